// Generated table statements of the three database files; keep the texts as they are.
#include "SchemaStatements.h"

namespace SchemaStatements {

// Like the other statements here it has no IF NOT EXISTS, so it fails where the table already
// exists, and editing the text does not change existing databases; those need ALTER TABLE. Only
// seq_id is unique: a repeated order_id, waybill_no or ser_seq_id is accepted, so a writer that
// wants none must look first. SQLite enforces neither lengths such as VARCHAR(64) nor the three
// decimals of decimal(17,3). BOOLEAN columns have numeric affinity: the default 0 is stored as a
// number while 'Y' stays text, so code reading a flag must cope with both.
QString order_waybill()
{
    // The compiler joins the literals into one text, and fromUtf8 is needed for the Chinese in the
    // column comments. Those comments are part of the statement, and SQLite keeps them with it in
    // its schema table. When adding a column, put the comma before the comment, leave the last
    // column without one, and keep the closing comment mark out of the description, since it would
    // end the SQL comment early.
    return QString::fromUtf8(
    "CREATE TABLE order_waybill (\n"
    "    select_status BOOLEAN(1) DEFAULT (0), /* row ticked in the order list */\n"
    "    seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, /* local row id (本地逻辑主键) */\n"
    "    ser_seq_id VARCHAR(64), /* id of the order on the server (后台订单逻辑id) */\n"
    "    operation_msg VARCHAR, /* result text of the last operation on the order, such as the reason a submission failed */\n"
    "    order_status int(2), /* order status: 0 未提交, 1 已提交, 2 已揽收, 3 运输中, 4 派送中, 5 已签收, 6 异常, 7 已撤销 */\n"
    "    order_source VARCHAR(16), /* order source */\n"
    "    order_id VARCHAR(64), /* order number */\n"
    "    nqp_order_id VARCHAR(64), /* order number on the platform */\n"
    "    p_waybill_no VARCHAR(256), /* mother waybill number (母运单号) */\n"
    "    waybill_no VARCHAR(256), /* current waybill number (当前运单号) */\n"
    "    waybill_sub_no VARCHAR, /* all child waybill numbers (所有子运单号) */\n"
    "    commit_time DATETIME, /* submission time */\n"
    "    print_status int(2), /* number of times the waybill has been printed (0 not printed) */\n"
    "    print_time datetime, /* print time */\n"
    "    bar_code VARCHAR(32), /* scanner code (巴枪码) */\n"
    "    waybill_status VARCHAR(32), /* display name of the waybill status */\n"
    "    create_time DATETIME, /* creation time */\n"
    "    waybill_order_flow int(2), /* order flow: 0 mainland, 1 Hong Kong, Macao or Taiwan, 2 international */\n"
    "    de_country VARCHAR(350), /* sender country */\n"
    "    de_province VARCHAR(350), /* sender province */\n"
    "    de_city VARCHAR(350), /* sender city */\n"
    "    de_dist VARCHAR(350), /* sender district */\n"
    "    de_company VARCHAR(300), /* sender company */\n"
    "    de_contact VARCHAR(100), /* sender contact name */\n"
    "    de_tel VARCHAR(100), /* sender phone */\n"
    "    de_address VARCHAR(450), /* sender detailed address */\n"
    "    de_full_address VARCHAR, /* sender address */\n"
    "    de_postcode VARCHAR, /* sender post code */\n"
    "    de_mailbox VARCHAR, /* sender e-mail */\n"
    "    re_country VARCHAR(350), /* receiver country */\n"
    "    re_province VARCHAR(350), /* receiver province */\n"
    "    re_city VARCHAR(350), /* receiver city */\n"
    "    re_dist VARCHAR(350), /* receiver district */\n"
    "    re_company VARCHAR(300), /* receiver company */\n"
    "    re_contact VARCHAR(100), /* receiver contact name */\n"
    "    re_tel VARCHAR(100), /* receiver phone */\n"
    "    re_address VARCHAR(450), /* receiver detailed address */\n"
    "    re_full_address VARCHAR, /* receiver address */\n"
    "    re_postcode VARCHAR, /* receiver post code */\n"
    "    re_mailbox VARCHAR, /* receiver e-mail */\n"
    "    model_id VARCHAR(300), /* label template number */\n"
    "    model_name VARCHAR(300), /* label template name */\n"
    "    item_id VARCHAR(64), /* goods code */\n"
    "    item_name VARCHAR(300), /* goods title */\n"
    "    item_count VARCHAR, /* goods quantity */\n"
    "    item_price VARCHAR, /* goods unit price */\n"
    "    item_attr VARCHAR(300), /* goods attribute */\n"
    "    item_type VARCHAR(300), /* goods type */\n"
    "    item_msg VARCHAR(4000), /* goods information */\n"
    "    item_no VARCHAR(64), /* goods article number */\n"
    "    item_price_currency VARCHAR(64), /* goods currency; no operation writes it (the goods currency goes into reserved_field2) */\n"
    "    item_unit VARCHAR, /* goods unit */\n"
    "    employee VARCHAR(20), /* staff number of the collecting courier */\n"
    "    sender_sign VARCHAR(400), /* sender signature */\n"
    "    send_time VARCHAR(15), /* send date (\"**月**日\") */\n"
    "    sender_remark VARCHAR(400), /* sender remark */\n"
    "    is_pickup BOOLEAN (1) DEFAULT 0, /* collected: 0 no, 1 yes */\n"
    "    receive_time date, /* collection time */\n"
    "    is_receipted BOOLEAN (1) DEFAULT 0, /* picked up: 0 no, 1 yes */\n"
    "    cargo VARCHAR(400), /* consignment content (托寄物内容) */\n"
    "    cargo_count VARCHAR(400), /* consignment quantity */\n"
    "    cargo_sku VARCHAR(4000), /* consignment codes */\n"
    "    parcel_quantity int(5), /* number of parcels (one waybill number per parcel) */\n"
    "    pay_method VARCHAR (1), /* payment: 1 sender pays, monthly account; 2 sender pays cash; 3 receiver pays; 4 paid by a payer other than sender and receiver */\n"
    "    customer_code VARCHAR(32), /* monthly card number (月结卡号) */\n"
    "    third_pay_cust_code VARCHAR(20), /* monthly card number of that other payer (pay_method 4) */\n"
    "    actual_weight VARCHAR(20), /* actual weight */\n"
    "    chargeable_weight VARCHAR(20), /* chargeable weight */\n"
    "    express_type int(4), /* business type (prd_id of express_business_table) */\n"
    "    is_insure BOOLEAN (1) DEFAULT 0, /* insured (Y yes; N or empty no) */\n"
    "    insure_fee decimal(17,3) DEFAULT 0, /* declared value, yuan */\n"
    "    is_cod VARCHAR(5), /* cash on delivery (Y yes; N or empty no) */\n"
    "    cod_fee decimal(17,3), /* cash-on-delivery amount, yuan */\n"
    "    cod_card_no VARCHAR(20), /* cash-on-delivery card number */\n"
    "    is_std_fee BOOLEAN (1) DEFAULT 0, /* standard packing fee applies */\n"
    "    standard_pack decimal(17,3), /* standard packing fee, yuan */\n"
    "    is_ind_fee BOOLEAN (1) DEFAULT 0, /* individual packing fee applies */\n"
    "    individuality_pack decimal(17,3), /* individual packing fee, yuan */\n"
    "    is_fragile BOOLEAN (1) DEFAULT 0, /* fragile item (Y yes; N or empty no) */\n"
    "    fragile_fee decimal(17,3), /* fragile-item protection fee, yuan */\n"
    "    is_other_fee BOOLEAN (1) DEFAULT 0, /* other fees apply */\n"
    "    other_fee decimal(17,3) DEFAULT 0, /* other fees, yuan */\n"
    "    is_declare_service BOOLEAN (1) DEFAULT 0, /* customs declaration service */\n"
    "    is_sign_confirm BOOLEAN (1) DEFAULT 0, /* signing confirmation */\n"
    "    is_self_pickup BOOLEAN (1) DEFAULT 0, /* self pick-up (Y yes; N or empty no) */\n"
    "    is_return_receipt BOOLEAN (1) DEFAULT 0, /* sign-back (return receipt) waybill (Y yes; N or empty no) */\n"
    "    return_tracking_no VARCHAR(30), /* sign-back waybill number */\n"
    "    is_eleacceptance BOOLEAN (1) DEFAULT 0, /* electronic acceptance (Y yes; N or empty no) */\n"
    "    is_policy BOOLEAN (1) DEFAULT 0, /* policy delivery (Y yes; N or empty no) */\n"
    "    photo_type VARCHAR(10), /* photo type of the electronic acceptance */\n"
    "    is_photo_verification BOOLEAN (1) DEFAULT 0, /* photo verification (Y yes; N or empty no) */\n"
    "    is_fresh BOOLEAN (1) DEFAULT 0, /* fresh-keeping service (Y yes; N or empty no) */\n"
    "    is_bill BOOLEAN (1) DEFAULT 0, /* special delivery of bills (Y yes; N or empty no) */\n"
    "    is_overweight BOOLEAN (1) DEFAULT 0, /* over-length and over-weight service (Y yes; N or empty no) */\n"
    "    overweight_fee decimal(17,3), /* over-length and over-weight fee */\n"
    "    is_double_delivery BOOLEAN (1) DEFAULT 0, /* delivery by two persons (Y yes; N or empty no) */\n"
    "    cargo_length decimal(10,3), /* length, cm */\n"
    "    cargo_width decimal(10,3), /* width, cm */\n"
    "    cargo_height decimal(10,3), /* height, cm */\n"
    "    cargo_volume decimal(17,3), /* volume */\n"
    "    is_installation BOOLEAN (1) DEFAULT 0, /* installation at the door (Y yes; N or empty no) */\n"
    "    installation_type VARCHAR(20), /* installation type */\n"
    "    cust_field1 VARCHAR(400), /* extension field 1 */\n"
    "    cust_field2 VARCHAR(400), /* extension field 2 */\n"
    "    cust_field3 VARCHAR(400), /* extension field 3 */\n"
    "    cust_field4 VARCHAR(400), /* extension field 4 */\n"
    "    is_delete int(2), /* deleted: 0 no, 1 yes */\n"
    "    is_shield BOOLEAN (1) DEFAULT 0, /* waybill cancelled (Y yes; N or empty no) */\n"
    "    is_delivered BOOLEAN (1) DEFAULT 0, /* waybill delivered (Y yes; N or empty no) */\n"
    "    is_timing_delivery BOOLEAN (1) DEFAULT 0, /* timed delivery (Y yes; N or empty no) */\n"
    "    delivery_date VARCHAR(50), /* delivery date */\n"
    "    delivery_time VARCHAR(50), /* delivery time */\n"
    "    shipments_time datetime, /* shipping time */\n"
    "    shipments_status int(2), /* shipping status: 0 awaiting pick-up, 1 in transit, 2 out for delivery, 3 signed */\n"
    "    logistics_provider VARCHAR(300), /* logistics provider */\n"
    "    is_msg BOOLEAN (1) DEFAULT 0, /* SMS notice on signing (Y yes; N or empty no) */\n"
    "    is_sms BOOLEAN (1) DEFAULT 0, /* SMS when the parcel leaves for delivery (Y yes; N or empty no) */\n"
    "    is_pwd_sign BOOLEAN (1) DEFAULT 0, /* signing with a pass phrase given by the receiver (Y yes; N or empty no) */\n"
    "    freight_fee VARCHAR, /* freight */\n"
    "    warm_zone VARCHAR, /* temperature zone */\n"
    "    nqpRemark VARCHAR, /* peak-control code from the server: 1 peak control, 2 delay control, 3 surcharge control, 4 time-limit delay */\n"
    "    tax_pay_type VARCHAR, /* tax payment method */\n"
    "    tax_account VARCHAR, /* tax account */\n"
    "    declaration_batch VARCHAR, /* customs declaration batch */\n"
    "    item_origin VARCHAR, /* country of origin of the goods */\n"
    "    express_flow_code VARCHAR, /* express flow code; no operation writes it */\n"
    "    dest_Code VARCHAR, /* receiver city code */\n"
    "    origin_Code VARCHAR, /* sender city code */\n"
    "    reserved_field1 VARCHAR, /* name of the grab rule, for grabbed orders */\n"
    "    reserved_field2 VARCHAR, /* goods currency */\n"
    "    reserved_field3 VARCHAR, /* extension field 5 */\n"
    "    reserved_field4 VARCHAR, /* sender unified business number (Taiwan only) */\n"
    "    reserved_field5 VARCHAR, /* receiver unified business number (Taiwan only) */\n"
    "    reserved_field6 VARCHAR, /* identity document type: \"ID\" identity card, \"PASSPORT\" passport */\n"
    "    reserved_field7 VARCHAR, /* identity document number */\n"
    "    reserved_field8 VARCHAR, /* return of signed documents (签单返还) */\n"
    "    reserved_field9 VARCHAR, /* customs declaration service mode */\n"
    "    reserved_field10 VARCHAR, /* box numbers, for the accounts that enter them */\n"
    "    template_code VARCHAR, /* template code (grabbed orders) */\n"
    "    hk_remote_fee_payer int(2) DEFAULT 0, /* Hong Kong remote residential surcharge */\n"
    "    is_kej_server BOOLEAN (1) DEFAULT 0, /* KEJ service (Y yes; N or empty no) */\n"
    "    is_kej_plus_server BOOLEAN (1) DEFAULT 0, /* KEJ plus service (Y yes; N or empty no) */\n"
    "    is_freshService BOOLEAN (1) DEFAULT 0, /* fresh-keeping service (Y yes; N or empty no) */\n"
    "    call_Time datetime, /* pick-up time */\n"
    "    isTopayPreferential BOOLEAN (1), /* receiver-pays discount (a value-added service): 1 chosen */\n"
    "    topayPreferentialCustcode VARCHAR(32), /* monthly card number of the receiver-pays discount */\n"
    "    operation_status INTEGER DEFAULT 0 /* operation state; no operation writes it, so it stays 0 */\n"
    ");");
}

// waybillNo is the primary key, so a waybill has at most one route row and a second plain INSERT
// for it fails; newer route data needs an UPDATE or a REPLACE. The remaining columns have neither
// a default nor a NOT NULL rule, so what the writer leaves out is read back as NULL.
QString order_waybill_route()
{
    return QString::fromUtf8(
    "create table order_waybill_route (waybillNo VARCHAR(30) PRIMARY KEY, proCode VARCHAR(30), destRouteLabel VARCHAR(200), destTeamCode VARCHAR(60), codingMapping VARCHAR(60), sourceTransferCode VARCHAR(60), twoDimensionCode VARCHAR(600), abFlag VARCHAR(30), codingMappingOut VARCHAR(60), printIcon VARCHAR(30), xbFlag VARCHAR(30), sourceCityCode VARCHAR(60), sourceDeptCode VARCHAR(60), sourceTeamCode VARCHAR(60), destCityCode VARCHAR(60), destDeptCode VARCHAR(60), destDeptCodeMapping VARCHAR(60), destTeamCodeMapping VARCHAR(60), destTransferCode VARCHAR(60), proName VARCHAR(60), cargoTypeCode VARCHAR(30), limitTypeCode VARCHAR(30), expressTypeCode VARCHAR(30), printFlag VARCHAR(60), destRawTeamCode VARCHAR(100), sendAreaCode VARCHAR(30), destinationStationCode VARCHAR(30), checkCode VARCHAR(100), proIcon VARCHAR(100), fileIcon VARCHAR(100), fbaIcon VARCHAR(100), icsmIcon VARCHAR(100), destDeptVirtualCode VARCHAR(100));");
}

// AUTOINCREMENT keeps the seq_id of a deleted address from being given out again, so an id
// remembered elsewhere cannot come to mean another address. Nothing limits is_default to one row;
// a writer that wants a single default must clear the old one. is_change has no default and is
// NULL when left out, which a test for is_change = 0 does not match, while operate_type starts at
// 0.
QString user_address()
{
    return QString::fromUtf8(
    "CREATE TABLE user_address (is_select BOOLEAN DEFAULT (0), seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, user_id VARCHAR (64), country_code VARCHAR (32), country_name VARCHAR (32), province_code VARCHAR (30), province_name VARCHAR (64), city_code VARCHAR (32), city_name VARCHAR (64), district_code VARCHAR (32), district_name VARCHAR (64), dist_code VARCHAR (32), address VARCHAR (128), street_info VARCHAR (128), is_default BOOLEAN DEFAULT (0), addresser_name VARCHAR (32), address_type BOOLEAN DEFAULT (0), phone VARCHAR (64), mobile VARCHAR (32), is_enable BOOLEAN DEFAULT (0), compant VARCHAR (64), is_change INTEGER, group_id VARCHAR (128), remark VARCHAR (2048), operate_type INTEGER DEFAULT(0), dept_relate_code VARCHAR (128), order_user_id VARCHAR (128), user_name VARCHAR (128), email VARCHAR(128), post_code VARCHAR(32), serial_code VARCHAR(64), id_type VARCHAR(32), id_number VARCHAR(64), pinyin VARCHAR(16));");
}

// A default applies only to a column that the INSERT leaves out: start_row is then 2, but an
// explicit NULL is stored as NULL. For template_state, which is NOT NULL, an explicit NULL makes
// the insert fail. The BLOB columns keep the bytes as bound, so writer and reader must agree on
// their format.
QString order_import_template()
{
    return QString::fromUtf8(
    "CREATE TABLE order_import_template (seq_id INTEGER PRIMARY KEY AUTOINCREMENT, svr_key VARCHAR (64), template_name VARCHAR, import_file_name VARCHAR, notes VARCHAR, is_default BOOLEAN (1) DEFAULT (0), field_names TEXT, must_match BLOB, must_not_match BLOB, custom_define BLOB, overseas_match BLOB, is_sys_template INTEGER DEFAULT (0), template_state INTEGER NOT NULL DEFAULT (0), start_row INTEGER DEFAULT (2), default_sender BOOLEAN (1) DEFAULT (0), template_type BOOLEAN (1) DEFAULT (0));");
}

// template_name is UNIQUE, so inserting a template under a name already used, or renaming one to
// it, fails. template_type has integer affinity: the decimal text of a PrintTemplateRecord, such
// as "3", is stored as the number 3. is_enable has no field in that record, so a row whose INSERT
// does not name it starts as 1.
QString order_print_template()
{
    return QString::fromUtf8(
    "CREATE TABLE order_print_template (seq_id INTEGER PRIMARY KEY AUTOINCREMENT, template_id VARCHAR, template_name VARCHAR UNIQUE, template_remark VARCHAR, template_type INTEGER, is_default BOOLEAN (1) DEFAULT (0), is_enable BOOLEAN (1) DEFAULT (1), hide_info BLOB, bill_remark VARCHAR, create_time DATETIME, show_phone_actor VARCHAR, print_custom_2nd VARCHAR DEFAULT (''), print_custom_3rd VARCHAR DEFAULT (''));");
}

// There is no key or other constraint, so inserting the same card again adds a second row;
// refreshing the cards means updating or deleting the old rows first. The card number is text,
// which keeps leading zeros: '0123' stays '0123'.
QString cards_settings()
{
    return QString::fromUtf8(
    "CREATE TABLE cards_settings (monthly_seq_id VARCHAR, monthly_card_no VARCHAR, monthly_card_status VARCHAR, card_company_name VARCHAR, card_company_address VARCHAR, is_default BOOLEAN (1) DEFAULT (0), create_time DATETIME);");
}

// ON CONFLICT ROLLBACK makes a NULL template_name undo the whole open transaction, including
// statements that had already succeeded, so a caller inside a transaction has to begin it again.
// Names may repeat, as there is no UNIQUE rule. Neither time has a default; the writer supplies
// both.
QString order_default_settings()
{
    return QString::fromUtf8(
    "CREATE TABLE order_default_settings (seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, template_name VARCHAR NOT NULL ON CONFLICT ROLLBACK, template_data BLOB, create_time DATETIME, update_time DATETIME);");
}

// No column identifies a row and nothing holds the table to one, so a writer that inserts where it
// should update leaves several rows that cannot be told apart by a key. display_count becomes 10
// when the INSERT omits it, whereas the BLOB columns are then NULL.
QString order_display_settings()
{
    return QString::fromUtf8(
    "CREATE TABLE order_display_settings (order_info BLOB, goods_info BLOB, deliver_info BLOB, print_info BLOB, other_info BLOB, route_info VARCHAR(100), display_count INTEGER DEFAULT (10));");
}

// waybill_no is the key, not id: id is an ordinary column that SQLite neither fills nor keeps
// unique. Adding a waybill twice needs an UPDATE or a REPLACE, and a REPLACE deletes the old row,
// so columns it does not name fall back to their defaults, select_status to 0. Fees such as
// insure_fee are varchar here but decimal in order_waybill; as text '9' sorts after '10', so cast
// them before comparing or sorting by amount.
QString logistics_monitor()
{
    return QString::fromUtf8(
    "CREATE TABLE logistics_monitor (select_status BOOLEAN (1) DEFAULT (0), id INTEGER, waybill_no VARCHAR PRIMARY KEY, commit_time DATETIME, waybill_status VARCHAR, current_location VARCHAR, update_time DATETIME, current_monitor VARCHAR, waybillType varchar(20), deContact varchar(100), reCompany varchar(100), reContact varchar(100), reAddress varchar(250), reTel varchar(100), item_name varchar(200), express_type_code varchar(20), tax_pay_type INTEGER, actual_weight varchar(50), parcel_quantity INTEGER, chargeable_weight varchar(50), print_freight_fee varchar(50), is_insure BOOLEAN (1) DEFAULT (0), insure_fee varchar(50), is_cod BOOLEAN (1) DEFAULT (0), cod_fee varchar(50), cod_card_no varchar(50), standard_pack varchar(50), individuality_pack varchar(50), fragile_fee varchar(50), other_fee varchar(50), is_self_pickup BOOLEAN (1) DEFAULT (0), is_return_receipt BOOLEAN (1) DEFAULT (0), return_tracking_no varchar(50), is_policy varchar(50), photo_type varchar(50), is_photo_verification varchar(50), is_fragile varchar(50), is_bill varchar(50), is_overweight BOOLEAN (1) DEFAULT (0), is_merge BOOLEAN (1) DEFAULT (0), overweight_fee varchar(50), is_timing_delivery BOOLEAN (1) DEFAULT (0), delivery_date varchar(50), delivery_time varchar(50), is_msg BOOLEAN (1) DEFAULT (0), is_sms BOOLEAN (1) DEFAULT (0), is_word_sigin BOOLEAN (1) DEFAULT (0), is_installation BOOLEAN (1) DEFAULT (0), installation_type varchar(50), pay_method INTEGER, barOptCode varchar(30), de_tel varchar(30), de_address varchar(200));");
}

// A customer_code has one row and therefore one deliver_net_code, which an INSERT must supply
// because it is NOT NULL without a default. "default null" is what SQLite does anyway, so those
// columns are simply optional.
QString ti_hsr_authorization()
{
    return QString::fromUtf8(
    "CREATE TABLE ti_hsr_authorization (customer_code varchar primary key, user_name varchar default null, user_address varchar default null, deliver_net_name varchar default null, deliver_net_code varchar not null, active_time varchar default null);");
}

// seq_id is a varchar key, so unlike the INTEGER keys of other tables it is not numbered by
// SQLite; the writer brings its own ids. deadline must be given as well. Places left out are NULL,
// and a query has to use IS NULL to find them, as a comparison with = never matches NULL.
QString ti_hsr_deadline()
{
    return QString::fromUtf8(
    "create table ti_hsr_deadline (seq_id varchar primary key, source_city varchar default null, deliver_net_name varchar default null, deliver_net_code varchar default null, express_name varchar default null, deadline varchar not null, receive_province varchar default null, receive_city varchar default null, receive_district varchar default null);");
}

// The old and the new receiver stand side by side in one row, and contact, phone and address of
// both are NOT NULL without a default, so an INSERT that omits one of them fails, though an empty
// text passes. standard_address, fee, deal_status and update_time may be NULL and can be filled in
// later. A waybill may have several rows. select_staue and serveice_code are the real column
// names, and queries must spell them so.
QString order_waybill_change_recode()
{
    return QString::fromUtf8(
    "CREATE TABLE order_waybill_change_recode (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, select_staue INTEGER DEFAULT (0), waybill_no VARCHAR NOT NULL, express_type VARCHAR NOT NULL, serveice_code VARCHAR NOT NULL, source_re_contact VARCHAR NOT NULL, source_re_tel VARCHAR NOT NULL, source_re_address VARCHAR NOT NULL, new_re_contact VARCHAR NOT NULL, new_re_tel VARCHAR NOT NULL, new_re_address VARCHAR NOT NULL, standard_address VARCHAR, fee DECIMAL(17,3), deal_status VARCHAR, cusid VARCHAR NOT NULL, create_time DATETIME NOT NULL, update_time DATETIME);");
}

// One row of counters exists for each create_time. SQLite does not cut the value down to a day, so
// a writer that wants one row a day must bind the date without a time; a value with a time of day
// would make another row. The counters default to 0 because adding 1 to NULL gives NULL again, and
// the count would never start.
QString tb_statistical()
{
    return QString::fromUtf8(
    "create table tb_statistical (create_time date PRIMARY KEY, create_order_save integer default(0), create_order_cancel integer default(0), batch_import_order integer default(0), model_download integer default(0), create_import_model integer default(0), hk_tip_window_save integer default(0), hk_tip_window_cancel integer default(0), hk_tip_window_help integer default(0), grap_order_times integer default(0), grap_order_total integer default(0), grap_print_times integer default(0), print_bill_type varchar default(NULL), ip_addr varchar, mac_addr varchar);");
}

// Without a key, several exports with the same create_time each keep their own row. create_time is
// the one column that must be given. Date values are stored as the writer formats them, so sorting
// and range filters work only if that format stays the same.
QString tb_statistical_export_order()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_statistical_export_order (create_time date not null, export_conditions VARCHAR, order_records INTEGER, export_time DATETIME, export_type int);");
}

// The key is the pair of waybill_no and waybillType, so ('A12', 1) and ('A12', 2) can both exist,
// and another print of the same pair needs an UPDATE. print_counts has no default, so the first
// INSERT must carry a count. Because waybill_no is int, a number with letters stays text, but one
// of digits alone is stored as an integer: '0012' reads back as 12.
QString tb_job_print_counts()
{
    return QString::fromUtf8(
    "create table tb_job_print_counts (waybill_no int, print_counts int not null, print_time datetime, waybillType int, clientCode varchar, custormNo varchar, primary key(waybill_no,waybillType));");
}

// waybill_no is not unique, so the same waybill can be recorded more than once and rows should be
// addressed by seq_id. Weights and sizes are text; cast them before comparing by amount.
// submit_status has no default, and a condition such as submit_status <> 'x' passes over rows
// where it is NULL.
QString tb_weight_data_review()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_weight_data_review (select_status BOOLEAN(1) DEFAULT (0), seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ser_seq_id VARCHAR(64), operation_msg VARCHAR, submit_status VARCHAR(10), waybill_no VARCHAR(256), waybill_sub_no VARCHAR, bussiness_name VARCHAR, customer_code VARCHAR, orignDeptCode VARCHAR, employeeCode VARCHAR, submit_time DATETIME, parcel_quantity VARCHAR(10), actual_weight VARCHAR(20), is_light_weight VARCHAR(10), light_weight VARCHAR(256), cargo_length VARCHAR, cargo_width VARCHAR, cargo_height VARCHAR, cargo_volume VARCHAR, weight_time DATETIME, pay_method VARCHAR(32), express_type VARCHAR(4), weight_type VARCHAR);");
}

// Neither waybill_no nor order_no is unique, so an update meant for one record should go by
// seq_id. id_code is text, which preserves leading zeros and letters. Both times are left to the
// writer; a row inserted without submit_time has NULL there.
QString tb_id_picture_upload()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_id_picture_upload (select_status BOOLEAN(1) DEFAULT (0), seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ser_seq_id VARCHAR(64), operation_msg VARCHAR, waybill_no VARCHAR(256), order_no VARCHAR(256), sender_address VARCHAR, receiver_address VARCHAR, submit_status VARCHAR(10), customer_code VARCHAR, id_type VARCHAR, id_code VARCHAR, receiver_name VARCHAR, receiver_tel VARCHAR, create_time DATETIME, submit_time DATETIME);");
}

// id and fid are DOUBLE, so 110 is stored as 110.0; it still equals 110 in SQL, but turned into
// text it reads '110.0', which matters when ids are compared as strings. The table has no key, so
// loading the same regions twice doubles them, and this statement provides no index for lookups.
QString wb_region()
{
    return QString::fromUtf8(
    "CREATE TABLE wb_region (id DOUBLE, region_code VARCHAR (300), region_name VARCHAR (300), fid DOUBLE, region_name_en VARCHAR (300), region_shortname_en VARCHAR (30), level TINYINT (2));");
}

// order_waybill.express_type holds a prd_id of this table, but no foreign key checks it and prd_id
// is not unique. A join repeats an order if its prd_id occurs twice, and drops it if the row is
// gone unless it is a LEFT JOIN. Reloading the table therefore means emptying it first.
QString express_business_table()
{
    return QString::fromUtf8(
    "CREATE TABLE express_business_table (prd_id INT, business_name VARCHAR, business_en_name VARCHAR, cargo_type VARCHAR, prescription_type VARCHAR, express_del_type VARCHAR, is_ordering_display VARCHAR, is_weight_display VARCHAR, is_abroad VARCHAR, print_txt VARCHAR, display_id VARCHAR, unsupport_type VARCHAR, is_special_zone_use varchar, isCatchOrderUse VARCHAR);");
}

// SQLite takes the unquoted word in DEFAULT Chinese as the text 'Chinese', which a row gets when
// sys_language is left out. port_id is text and has to be converted before use as a number. No key
// holds the settings to one row, so saving them should update the existing row.
QString sys_settings_table()
{
    return QString::fromUtf8(
    "CREATE TABLE sys_settings_table (proxy_type INTEGER, proxy_name VARCHAR, server_name VARCHAR, port_id VARCHAR, server_user_name VARCHAR, server_user_pwd VARCHAR, sys_language VARCHAR DEFAULT Chinese);");
}

// version_code is a text key: in text order '10' comes before '9', so sorting by it does not find
// the newest version. No rule ties last_version to a single row; a writer that wants one row
// marked must reset the others. file_md5 and file_name must be present in the INSERT.
QString sys_version_table()
{
    return QString::fromUtf8(
    "CREATE TABLE sys_version_table (version_code VARCHAR PRIMARY KEY, file_md5 VARCHAR NOT NULL, file_name VARCHAR NOT NULL, last_version INT DEFAULT(0), update_type INT DEFAULT(0), download_time DATETIME, update_time DATETIME);");
}

// The counts default to 0, so a row can be inserted with just its time and user and have the
// counts added later. The new run_id can be read with last_insert_rowid on the same connection,
// before another insert there changes it.
QString print_history_table()
{
    return QString::fromUtf8(
    "CREATE TABLE print_history_table (run_id INTEGER PRIMARY KEY AUTOINCREMENT, print_time DATETIME NOT NULL, user_name VARCHAR NOT NULL, waybill_counts INT DEFAULT (0), mother_child_counts INT DEFAULT (0), mother_waybill_counts INT DEFAULT (0), child_waybill_counts INT DEFAULT (0), signback_waybill_counts INT DEFAULT (0), invoice_waybill_counts INT DEFAULT (0));");
}

// run_id has no foreign key to the column of that name in print_history_table: SQLite neither
// checks that such a row exists nor removes these rows along with it, so a clean-up has to treat
// both tables. print_sequence may repeat; id gives the order of insertion.
QString print_check_table()
{
    return QString::fromUtf8(
    "CREATE TABLE print_check_table (id INTEGER PRIMARY KEY AUTOINCREMENT, user_name VARCHAR NOT NULL, print_time DATETIME NOT NULL, print_sequence INT, print_lable VARCHAR, waybill_no VARCHAR, se_name VARCHAR, re_name VARCHAR, package_counts INT, is_signback_waybill BOOLEAN, is_invoice_waybill BOOLEAN, run_id INTEGER);");
}

// An account name has one row, and names that differ in case count as different, since SQLite
// compares text exactly by default. password holds the output of QKXAes::encrypt, so writers must
// encrypt first and readers decrypt; a row written under one key text cannot be read properly
// under another. Setting curr_user on one row does not clear it on the others.
QString user_info_table()
{
    return QString::fromUtf8(
    "CREATE TABLE user_info_table (name VARCHAR PRIMARY KEY, password VARCHAR, phone VARCHAR, login_status BOOLEAN DEFAULT (0), remember BOOLEAN DEFAULT (0), login_time DATETIME, logout_time DATETIME, token VARCHAR, curr_user INTEGER DEFAULT (0), userId VARCHAR, dept_relate_code VARCHAR);");
}

// The table starts out empty, and the default 0 appears only once a row is inserted, so a reader
// must handle having no row at all. There is no key: change the flag with an UPDATE, since a
// further INSERT adds a second row.
QString tb_pw_l2_flag()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_pw_l2_flag (encrypt_flag BOOLEAN DEFAULT (0));");
}

// The same warm_id may occur under several express types: (1, 2) and (2, 2) are different rows, so
// a name must be looked up with both values. The key's index also serves a search by express_type
// alone, but not one by warm_id alone, because express_type comes first.
QString tb_warm_zone()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_warm_zone (express_type int, warm_id int, warm_name varchar not null, primary key (express_type, warm_id));");
}

// SQLite evaluates the default at each INSERT, so a row given just control_msg gets the local time
// as text like YYYY-MM-DD HH:MM:SS; the outer parentheses are required around an expression used
// as a default. Local time can jump back when the clock changes, so sort by msg_id to get the
// order of writing.
QString tb_logs()
{
    return QString::fromUtf8(
    "create table tb_logs (msg_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, control_msg varchar, create_time datetime default (datetime('now', 'localtime')));");
}

// The key on file_id lets a file that was already imported be recognised: a second plain INSERT of
// the id fails, while INSERT OR IGNORE keeps the first row with its import_time. import_time has
// no default and is NULL unless supplied.
QString tb_import_records()
{
    return QString::fromUtf8(
    "create table tb_import_records (file_id varchar primary key, import_time datetime);");
}

// The name, customer, department and employee columns are spelled as in tb_weight_data_review, but
// nothing links the two tables, so changing a row here leaves the rows there as they were. The
// spellings bussiness_name and orignDeptCode belong to the schema and must be used in queries.
QString tb_weight_bussiness()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_weight_bussiness (select_status BOOLEAN(1) DEFAULT (0), seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ser_seq_id VARCHAR(64), bussiness_name VARCHAR, customer_code VARCHAR, orignDeptCode VARCHAR, employeeCode VARCHAR, remark VARCHAR);");
}

// The sizes are text and carry no unit, so writer and reader must agree on one. In SQL arithmetic
// SQLite converts them, '30' * '20' * '10' giving 6000, but a text that does not begin with a
// number counts as 0, so input needs checking before it is stored.
QString tb_weight_volume()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_weight_volume (select_status BOOLEAN(1) DEFAULT (0), seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ser_seq_id VARCHAR(64), cargo_name VARCHAR, cargo_length VARCHAR, cargo_width VARCHAR, cargo_height VARCHAR);");
}

// Unlike in order_print_template, template_name is not UNIQUE here, nor is templet_no, so
// refreshing a template means finding its row first; a plain INSERT would add a second copy.
// template_data is a text column, not a BLOB.
QString tb_cloud_print_template()
{
    return QString::fromUtf8(
    "CREATE TABLE tb_cloud_print_template (seq_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, templet_no VARCHAR, template_name VARCHAR, template_data VARCHAR);");
}

} // namespace SchemaStatements
