#include "DatabaseSchema.h"

#include "OrderWaybillOperator.h"
#include "SchemaStatements.h"

namespace {

SchemaObject table(const QString &name, const QString &statement, const QStringList &fill = {})
{
    return SchemaObject{QStringLiteral("table"), name, statement, fill};
}

SchemaObject index(const QString &name, const QString &statement)
{
    return SchemaObject{QStringLiteral("index"), name, statement, {}};
}

// An index made for speed alone (SchemaObject::speedUp).
SchemaObject speedUpIndex(const QString &name, const QString &statement)
{
    return SchemaObject{QStringLiteral("index"), name, statement, {}, true};
}

SchemaObject trigger(const QString &name, const QString &statement)
{
    return SchemaObject{QStringLiteral("trigger"), name, statement, {}};
}

} // namespace

namespace DatabaseSchema {

QVector<SchemaObject> systemObjects()
{
    using namespace SchemaStatements;
    return {
        table(QStringLiteral("wb_region"), wb_region()),
        table(QStringLiteral("express_business_table"), express_business_table()),
        table(QStringLiteral("sys_settings_table"), sys_settings_table()),
        table(QStringLiteral("sys_version_table"), sys_version_table()),
        table(QStringLiteral("sys_notification"),
              QStringLiteral("create table sys_notification(seq_id varchar primary key, is_show bool);")),
        table(QStringLiteral("print_history_table"), print_history_table()),
        table(QStringLiteral("print_check_table"), print_check_table()),
    };
}

QVector<SchemaObject> userConfigObjects()
{
    return {table(QStringLiteral("user_info_table"), SchemaStatements::user_info_table())};
}

QVector<SchemaObject> userCreationObjects()
{
    using namespace SchemaStatements;
    const OrderWaybillOperator orders;
    return {
        table(QStringLiteral("order_waybill"), orders.createStatement()),
        table(QStringLiteral("scan_order_waybill"),
              orders.createStatement(QStringLiteral("scan_order_waybill"))),
        table(QStringLiteral("tb_child_print"),
              orders.createStatement(QStringLiteral("scan_order_waybill"))
                  .replace(QStringLiteral("scan_order_waybill"), QStringLiteral("tb_child_print"))),
        index(QStringLiteral("Waybill_index"),
              QStringLiteral("CREATE INDEX Waybill_index ON order_waybill ( order_status ASC,create_time DESC);")),
        table(QStringLiteral("user_address"), user_address()),
        table(QStringLiteral("user_address_sync_time"),
              QStringLiteral("create table user_address_sync_time (last_time  varchar);"),
              {QStringLiteral("insert into user_address_sync_time values('');")}),
        trigger(QStringLiteral("address_book_insert_default_trg"),
                QStringLiteral("CREATE TRIGGER address_book_insert_default_trg BEFORE INSERT ON "
                               "user_address FOR EACH ROW WHEN new.is_default = 1 BEGIN UPDATE "
                               "user_address SET is_default = 0 WHERE address_type = "
                               "new.address_type AND is_default = 1;END;")),
        trigger(QStringLiteral("address_book_update_trg"),
                QStringLiteral("CREATE TRIGGER address_book_update_trg AFTER UPDATE ON user_address "
                               "WHEN new.operate_type = 2 BEGIN UPDATE user_address SET operate_type "
                               "= 1 WHERE user_id IS NULL OR user_id = '';END;")),
        trigger(QStringLiteral("address_book_default_trg"),
                QStringLiteral("CREATE TRIGGER address_book_default_trg BEFORE UPDATE OF is_default "
                               "ON user_address FOR EACH ROW WHEN new.is_default = 1 BEGIN UPDATE "
                               "user_address SET is_default = 0 WHERE address_type = "
                               "new.address_type AND is_default = 1 AND seq_id <> old.seq_id;END;")),
        index(QStringLiteral("address_book_index"),
              QStringLiteral("CREATE UNIQUE INDEX address_book_index ON user_address "
                             "(street_info,addresser_name,phone, address_type);")),
        index(QStringLiteral("address_book_delete_index"),
              QStringLiteral("CREATE  INDEX address_book_delete_index ON user_address (user_id);")),
        // The entries waiting for their upload, by book and seq_id: the
        // upload reads them a page at a time, whatever the book's size.
        index(QStringLiteral("address_book_upload_index"),
              QStringLiteral("CREATE INDEX address_book_upload_index ON user_address "
                             "(address_type, seq_id) WHERE operate_type = 1 AND "
                             "(user_id IS NULL OR user_id = '');")),
        // The ticked entries of each book: a page takes its ticks off when it
        // opens and closes without passing over every entry.
        index(QStringLiteral("address_book_select_index"),
              QStringLiteral("CREATE INDEX address_book_select_index ON user_address "
                             "(address_type) WHERE is_select = 1;")),
        // The default entry of each book: the default triggers (and the
        // status line's question) find it without passing over the book.
        index(QStringLiteral("address_book_default_index"),
              QStringLiteral("CREATE INDEX address_book_default_index ON user_address "
                             "(address_type) WHERE is_default = 1;")),
        table(QStringLiteral("order_import_template"), order_import_template()),
        trigger(QStringLiteral("insert_import_template_default_trg"),
                QStringLiteral("CREATE TRIGGER insert_import_template_default_trg BEFORE INSERT ON "
                               "order_import_template FOR EACH ROW WHEN new.is_default = 1 BEGIN "
                               "UPDATE order_import_template SET is_default = 0;END;")),
        trigger(QStringLiteral("update_import_template_default_trg"),
                QStringLiteral("CREATE TRIGGER update_import_template_default_trg BEFORE UPDATE OF "
                               "is_default ON order_import_template FOR EACH ROW WHEN new.is_default "
                               "= 1 BEGIN UPDATE order_import_template SET is_default = 0; END;")),
        table(QStringLiteral("order_print_template"), order_print_template()),
        trigger(QStringLiteral("update_default"),
                QStringLiteral("CREATE TRIGGER update_default BEFORE UPDATE OF is_default ON "
                               "order_print_template FOR EACH ROW WHEN new.is_default =1   BEGIN "
                               "update order_print_template set is_default = 0; END;")),
        trigger(QStringLiteral("insert_default"),
                QStringLiteral("CREATE TRIGGER insert_default BEFORE INSERT ON order_print_template "
                               "FOR EACH ROW WHEN new.is_default = 1 BEGIN UPDATE "
                               "order_print_template SET is_default = 0; END;")),
        table(QStringLiteral("cards_settings"), cards_settings()),
        trigger(QStringLiteral("update_default_card"),
                QStringLiteral("CREATE TRIGGER update_default_card BEFORE UPDATE OF is_default ON "
                               "cards_settings FOR EACH ROW WHEN new.is_default =1   BEGIN update "
                               "cards_settings set is_default = 0; END;")),
        trigger(QStringLiteral("insert_default_card"),
                QStringLiteral("CREATE TRIGGER insert_default_card BEFORE INSERT ON cards_settings "
                               "FOR EACH ROW WHEN new.is_default = 1 BEGIN UPDATE cards_settings SET "
                               "is_default = 0; END;")),
        table(QStringLiteral("order_default_settings"), order_default_settings()),
        table(QStringLiteral("order_display_settings"), order_display_settings()),
        table(QStringLiteral("logistics_monitor"), logistics_monitor()),
        table(QStringLiteral("ti_hsr_authorization"), ti_hsr_authorization()),
        table(QStringLiteral("ti_hsr_deadline"), ti_hsr_deadline()),
        table(QStringLiteral("tb_pw_l2_flag"), tb_pw_l2_flag()),
        table(QStringLiteral("order_waybill_route"), order_waybill_route()),
        table(QStringLiteral("order_waybill_change_recode"), order_waybill_change_recode()),
        table(QStringLiteral("tb_statistical"), tb_statistical()),
        table(QStringLiteral("tb_statistical_export_order"), tb_statistical_export_order()),
        table(QStringLiteral("tb_warm_zone"), tb_warm_zone()),
        table(QStringLiteral("tb_job_print_counts"), tb_job_print_counts()),
        table(QStringLiteral("tb_logs"), tb_logs()),
        table(QStringLiteral("tb_import_records"), tb_import_records()),
    };
}

QVector<SchemaObject> userUpgradeObjects()
{
    using namespace SchemaStatements;
    const OrderWaybillOperator orders;
    return {
        table(QStringLiteral("grab_order_waybill"),
              orders.createStatement(QStringLiteral("grab_order_waybill"))),
        index(QStringLiteral("waybill_unique"),
              QStringLiteral("CREATE UNIQUE INDEX waybill_unique ON grab_order_waybill (                "
                             "waybill_no            );")),
        table(QStringLiteral("tb_weight_bussiness"), tb_weight_bussiness()),
        table(QStringLiteral("tb_weight_data_review"), tb_weight_data_review()),
        table(QStringLiteral("tb_weight_volume"), tb_weight_volume()),
        table(QStringLiteral("tb_cloud_print_template"), tb_cloud_print_template()),
        table(QStringLiteral("tb_id_picture_upload"), tb_id_picture_upload()),
        // The delivery page's counters: one pass over this index, in its
        // order, gives every tile and the selection line.
        speedUpIndex(QStringLiteral("order_waybill_counters"),
                     QStringLiteral("CREATE INDEX order_waybill_counters ON order_waybill (order_status, "
                                    "print_status, select_status, parcel_quantity);")),
        // The list's pages in their order (status, newest first) with the
        // print count beside: the print tiles and a date range are tested on
        // the index, and only the rows of the page are read from the table.
        speedUpIndex(QStringLiteral("order_waybill_pages"),
                     QStringLiteral("CREATE INDEX order_waybill_pages ON order_waybill (order_status, "
                                    "create_time DESC, print_status);")),
        // Unsubmitted orders whose submission went out without an answer about
        // them: the gateway may have made their waybills (DatabaseOperator_Submit).
        table(QStringLiteral("order_waybill_sent"),
              QStringLiteral("CREATE TABLE order_waybill_sent (seq_id INTEGER PRIMARY KEY NOT NULL, "
                             "sent_time DATETIME);")),
        // Address-book entries sent in an upload page whose answer was not
        // read: the gateway may hold them (DatabaseOperator_AddressUpload).
        table(QStringLiteral("user_address_sent"),
              QStringLiteral("CREATE TABLE user_address_sent (seq_id INTEGER PRIMARY KEY NOT NULL, "
                             "state INTEGER NOT NULL DEFAULT 1);")),
        // Entries a complete synchronisation run checked without finding the
        // gateway's copy (full: a run that asked for every entry): such an
        // entry refused as present at the gateway is not sent in a loop.
        table(QStringLiteral("user_address_checked"),
              QStringLiteral("CREATE TABLE user_address_checked (seq_id INTEGER PRIMARY KEY NOT "
                             "NULL, full INTEGER NOT NULL DEFAULT 0);")),
        // Entries the gateway holds and the book does not want, until the
        // gateway has confirmed their deletion (user_id): second copies an
        // upload made, and the copy of an entry the clerk deleted while it
        // was noted as sent there. Such an entry's key (seq_id and the
        // fields) waits with its note for a synchronisation to bring the
        // copy, which then is deleted instead of stored again.
        table(QStringLiteral("user_address_dropped"),
              QStringLiteral("CREATE TABLE user_address_dropped (seq_id INTEGER UNIQUE, "
                             "address_type INTEGER, addresser_name VARCHAR, phone VARCHAR, "
                             "street_info VARCHAR, user_id VARCHAR NOT NULL DEFAULT '');")),
        // A change the clerk made to an entry sent without an answer yet, by
        // the entry's seq_id, until the entry has its server id and the
        // change has gone to the gateway as an edit (the entry's fields as a
        // JSON object).
        table(QStringLiteral("user_address_pending_edit"),
              QStringLiteral("CREATE TABLE user_address_pending_edit (seq_id INTEGER PRIMARY KEY "
                             "NOT NULL, address_type INTEGER NOT NULL, entry TEXT NOT NULL);")),
        // An entry held as at the gateway (its id unknown) whose row took a
        // change of the clerk's: the key (name, phone, street) it had when
        // the gateway refused it as present, which the gateway's copy
        // carries. A synchronisation that brings the copy finds the entry
        // by it; a deletion of the entry leaves it as its key.
        table(QStringLiteral("user_address_held_key"),
              QStringLiteral("CREATE TABLE user_address_held_key (seq_id INTEGER PRIMARY KEY NOT "
                             "NULL, addresser_name VARCHAR, phone VARCHAR, street_info "
                             "VARCHAR);")),
        // The child waybills page: the row's own number and the numbers of
        // its shipment (mother first, "" for a piece not known), by the
        // row's server key.
        table(QStringLiteral("tb_child_print_piece"),
              QStringLiteral("CREATE TABLE tb_child_print_piece (ser_seq_id VARCHAR PRIMARY KEY, "
                             "piece_no VARCHAR, shipment VARCHAR);")),
        // The child waybills page's rows whose prints the gateway does not
        // know yet, by the row's server key while the table is emptied for
        // a 查询: the row's seq_id, number and print state
        // (HeldPrintState::keepChildren).
        table(QStringLiteral("tb_child_print_held"),
              QStringLiteral("CREATE TABLE tb_child_print_held (ser_seq_id VARCHAR PRIMARY KEY "
                             "NOT NULL, seq_id INTEGER NOT NULL, waybill_no VARCHAR, print_status "
                             "INTEGER, print_time VARCHAR);")),
        // The scan-print page's rows whose prints the gateway does not know
        // yet, by number while the page empties its table at a start: the
        // row's server key and print state (HeldPrintState::keepScanned).
        table(QStringLiteral("scan_order_waybill_held"),
              QStringLiteral("CREATE TABLE scan_order_waybill_held (waybill_no VARCHAR PRIMARY KEY "
                             "NOT NULL, ser_seq_id VARCHAR, print_status INTEGER, print_time "
                             "VARCHAR);")),
        // A weighing record replaces the earlier one of its waybill.
        speedUpIndex(QStringLiteral("tb_weight_data_review_waybill"),
                     QStringLiteral("CREATE INDEX tb_weight_data_review_waybill ON tb_weight_data_review "
                                    "(waybill_no);")),
        // The monitoring result's pages, newest submission first: a page
        // reads its rows from the index's order instead of sorting the table
        // on every page jump and check click.
        speedUpIndex(QStringLiteral("logistics_monitor_commit_time"),
                     QStringLiteral("CREATE INDEX logistics_monitor_commit_time ON logistics_monitor "
                                    "(commit_time);")),
        // Scan-print: a scanned number is looked up among the stored ones, and
        // the checked rows are read by their print and order status.
        speedUpIndex(QStringLiteral("scan_order_waybill_waybill"),
                     QStringLiteral("CREATE INDEX scan_order_waybill_waybill ON scan_order_waybill "
                                    "(waybill_no);")),
        speedUpIndex(QStringLiteral("scan_order_waybill_status"),
                     QStringLiteral("CREATE INDEX scan_order_waybill_status ON scan_order_waybill "
                                    "(select_status, print_status, order_status);")),
        // An order's rows by its number and by its server key: the rows a
        // search's records take the place of, and those holding a print state
        // (by a followed job's number, by a waiting count's key) that is put
        // back on them (HeldPrintState); a child waybill's row by its server
        // key, by which 补打子单's pages replace rows and keep their print
        // state.
        speedUpIndex(QStringLiteral("order_waybill_waybill"),
                     QStringLiteral("CREATE INDEX order_waybill_waybill ON order_waybill (waybill_no);")),
        speedUpIndex(QStringLiteral("order_waybill_server_key"),
                     QStringLiteral("CREATE INDEX order_waybill_server_key ON order_waybill "
                                    "(ser_seq_id);")),
        speedUpIndex(QStringLiteral("tb_child_print_key"),
                     QStringLiteral("CREATE INDEX tb_child_print_key ON tb_child_print (ser_seq_id);")),
        // The grabbed orders' list by status, newest first.
        speedUpIndex(QStringLiteral("grab_order_waybill_pages"),
                     QStringLiteral("CREATE INDEX grab_order_waybill_pages ON grab_order_waybill "
                                    "(order_status, create_time);")),
        // Beside an order's create_time (this computer's clock): the
        // gateway's time when it was made, in ms since the epoch, by which
        // the order ages (OrderGatewayTime). It goes with its order.
        table(QStringLiteral("order_waybill_gateway_time"),
              QStringLiteral("CREATE TABLE order_waybill_gateway_time (seq_id INTEGER PRIMARY KEY "
                             "NOT NULL, gateway_time INTEGER NOT NULL);")),
        trigger(QStringLiteral("order_waybill_gateway_time_drop"),
                QStringLiteral("CREATE TRIGGER order_waybill_gateway_time_drop AFTER DELETE ON "
                               "order_waybill BEGIN DELETE FROM order_waybill_gateway_time WHERE "
                               "seq_id = old.seq_id; END;")),
        // Submitted rows a 查询 or 搜索 did not bring back, kept only for the
        // print state they hold (HeldPrintState): the order list, its counts
        // and the actions on its rows leave them out. The mark goes with its
        // row.
        table(QStringLiteral("order_waybill_kept"),
              QStringLiteral("CREATE TABLE order_waybill_kept (seq_id INTEGER PRIMARY KEY NOT "
                             "NULL);")),
        trigger(QStringLiteral("order_waybill_kept_drop"),
                QStringLiteral("CREATE TRIGGER order_waybill_kept_drop AFTER DELETE ON "
                               "order_waybill BEGIN DELETE FROM order_waybill_kept WHERE seq_id "
                               "= old.seq_id; END;")),
    };
}

QVector<SchemaObject> childAddObjects()
{
    // The child waybills page: a mother of an add whose answer never came,
    // until a query of the mother settled what the add made
    // (UnsettledChildAdds). sent_at in ms since the epoch; the two lists of
    // child numbers as JSON arrays.
    return {table(QStringLiteral("child_add_unsettled"),
                  QStringLiteral("CREATE TABLE child_add_unsettled (mother VARCHAR PRIMARY KEY NOT "
                                 "NULL, client_code VARCHAR NOT NULL DEFAULT '', parcel_count "
                                 "INTEGER NOT NULL, sent_at INTEGER NOT NULL, before_children TEXT "
                                 "NOT NULL DEFAULT '[]', found_children TEXT NOT NULL DEFAULT "
                                 "'[]');")),
            // Beside a record: its list before by the gateway's clock (ms
            // since the epoch), kept apart so that a file that has the
            // first table gains it.
            table(QStringLiteral("child_add_gateway_time"),
                  QStringLiteral("CREATE TABLE child_add_gateway_time (mother VARCHAR PRIMARY KEY "
                                 "NOT NULL, list_from INTEGER NOT NULL, list_to INTEGER NOT NULL, "
                                 "gateway_at INTEGER NOT NULL);"))};
}

QVector<SchemaObject> weighingOutObjects()
{
    // The weighing tool's requests whose answer never came, from before they
    // go until a read of the gateway's records settles them. weighing_out:
    // a weighing sent (its record is the waybill's row of
    // tb_weight_data_review; weight_time names the weighing, before_id is the
    // server id of the waybill's record before it went). weighing_business_out:
    // an add, edit or delete of business configurations (kind 1, 2, 3), the
    // server ids and the five texts it sent as JSON arrays. sent_at in ms
    // since the epoch. weighing_lapsed: a weighing whose wait ended without
    // its record found (kept unsubmitted): the gateway may still have taken
    // it late, so it is looked for once more before its record goes again.
    return {table(QStringLiteral("weighing_out"),
                  QStringLiteral("CREATE TABLE weighing_out (waybill_no VARCHAR PRIMARY KEY NOT "
                                 "NULL, weight_time VARCHAR NOT NULL DEFAULT '', before_id VARCHAR "
                                 "NOT NULL DEFAULT '', sent_at INTEGER NOT NULL);")),
            table(QStringLiteral("weighing_lapsed"),
                  QStringLiteral("CREATE TABLE weighing_lapsed (waybill_no VARCHAR PRIMARY KEY "
                                 "NOT NULL, weight_time VARCHAR NOT NULL DEFAULT '', before_id "
                                 "VARCHAR NOT NULL DEFAULT '', sent_at INTEGER NOT NULL);")),
            // Beside a mark or a note (kept_in names its table): what the
            // weighing's request carried of its record (the weighing object,
            // compact JSON). Kept apart so that a file that has the tables
            // above gains it.
            table(QStringLiteral("weighing_sent_values"),
                  QStringLiteral("CREATE TABLE weighing_sent_values (kept_in VARCHAR NOT NULL, "
                                 "waybill_no VARCHAR NOT NULL, sent TEXT NOT NULL DEFAULT '', "
                                 "PRIMARY KEY (kept_in, waybill_no));")),
            // Beside a weighing made on this computer: the gateway's time
            // then (ms since the epoch), by which its record ages as well as
            // by its weight_time (WeighingGatewayTime).
            table(QStringLiteral("weighing_gateway_time"),
                  QStringLiteral("CREATE TABLE weighing_gateway_time (waybill_no VARCHAR PRIMARY "
                                 "KEY NOT NULL, gateway_time INTEGER NOT NULL);")),
            table(QStringLiteral("weighing_business_out"),
                  QStringLiteral("CREATE TABLE weighing_business_out (seq_id INTEGER PRIMARY KEY "
                                 "NOT NULL, kind INTEGER NOT NULL, ser_seq_ids TEXT NOT NULL "
                                 "DEFAULT '[]', texts TEXT NOT NULL DEFAULT '[]', sent_at INTEGER "
                                 "NOT NULL);"))};
}

QVector<SchemaObject> printJobObjects()
{
    // The orders whose labels went to the print system, until every job that
    // carried them has ended (PrintedOrderStore): the order (its table, its
    // row for a piece, its number), whether it is booked yet, this machine's
    // print time and the same instant in China time (its count's), its
    // print_time before, its count's key and codes, its part of the run's
    // records (user, run time, check rows as JSON [[print_sequence,
    // waybill_no]], counts as JSON [mother, child, signback, invoice]), its
    // labels and its jobs as JSON arrays.
    //
    // A file that gains it kept its counts' times in this machine's zone:
    // they are read as such once, and kept in China time from then on, as
    // every count is made now.
    return {table(QStringLiteral("print_job_watch"),
                  QStringLiteral("CREATE TABLE print_job_watch (id INTEGER PRIMARY KEY "
                                 "AUTOINCREMENT, table_name VARCHAR NOT NULL, seq_id INTEGER NOT "
                                 "NULL DEFAULT -1, waybill_no VARCHAR NOT NULL DEFAULT '', booked "
                                 "INTEGER NOT NULL DEFAULT 1, print_time VARCHAR NOT NULL DEFAULT "
                                 "'', count_time VARCHAR NOT NULL DEFAULT '', before_time VARCHAR, "
                                 "ser_seq_id VARCHAR NOT NULL DEFAULT '', client_code VARCHAR NOT "
                                 "NULL DEFAULT '', customer_code VARCHAR NOT NULL DEFAULT '', "
                                 "user_name VARCHAR NOT NULL DEFAULT '', run_time VARCHAR NOT NULL "
                                 "DEFAULT '', checks TEXT NOT NULL DEFAULT '[]', counts TEXT NOT "
                                 "NULL DEFAULT '[0,0,0,0]', labels TEXT NOT NULL DEFAULT '[]', jobs "
                                 "TEXT NOT NULL DEFAULT '[]', trace TEXT);"),
                  {QStringLiteral(
                      "UPDATE tb_job_print_counts SET print_time = strftime('%Y-%m-%d %H:%M:%S', "
                      "print_time, 'utc', '+8 hours') WHERE print_time GLOB "
                      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'")}),
            // The followed orders of a table by number and by row: the tests
            // of a print state held (HeldPrintState) over a table's rows.
            speedUpIndex(QStringLiteral("print_job_watch_number"),
                         QStringLiteral("CREATE INDEX print_job_watch_number ON print_job_watch "
                                        "(table_name, waybill_no, seq_id);")),
            speedUpIndex(QStringLiteral("print_job_watch_row"),
                         QStringLiteral("CREATE INDEX print_job_watch_row ON print_job_watch "
                                        "(table_name, seq_id);")),
            // The traceability records of orders settled printed, each a
            // JSON object, until the gateway has taken them
            // (PrintedOrderStore::pendingTrace).
            table(QStringLiteral("trace_pending"),
                  QStringLiteral("CREATE TABLE trace_pending (id INTEGER PRIMARY KEY "
                                 "AUTOINCREMENT, record TEXT NOT NULL);"))};
}

QVector<SchemaObject> userObjects()
{
    return userCreationObjects() + userUpgradeObjects() + childAddObjects() + weighingOutObjects()
           + printJobObjects();
}

} // namespace DatabaseSchema
