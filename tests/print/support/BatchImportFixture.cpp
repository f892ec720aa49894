/*
 * Supplies the batch import tests with input and with ways to look at the result. The column
 * titles are the common key: their position gives the field in a template, and test rows are maps
 * from title to value that sheet() lays out as a header and cells. Order records are read and
 * changed by column name through field() and setFields(), so tests can state expectations as text.
 * The reference rows in the database and the in-memory lookups describe similar types, zones and
 * cards, for tests with and without a database. Workbooks are written and read by Python
 * libraries, independently of the program's own code.
 */
#include "BatchImportFixture.h"

#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/BatchImportParser.h"

namespace BatchImportFixture {

// The index in this list is the layout position that domesticTemplate() passes to fieldOfLayout(),
// so an entry added or moved here shifts the mapping of those after it. There are 56 titles, 0 to
// 55. The list is built on the first call and the reference stays valid afterwards.
const QStringList &domesticTitles()
{
    static const QStringList titles = {
        "寄方姓名",        "寄方联系方式",    "寄方地址",        "收方姓名",    "收方联系方式",
        "收方地址",        "商品名称",        "包裹件数",        "业务类型",    "支付方式",
        "月结卡号",        "订单号",          "运单号",          "子单号",      "签回单号",
        "寄方备注",        "商品数量",        "包裹重量/kg",     "代收金额/元", "代收卡号",
        "保价金额/元",     "寄方公司",        "收方公司",        "商品属性",    "商品编码",
        "商品单价/元",     "商品货号",        "是否签回单",      "派送日期",    "派送时段",
        "是否自取件",      "是否保单配送",    "是否票据专送",    "是否易碎宝",  "易碎宝服务费用/元",
        "是否签收确认",    "包装服务费用/元", "个性包装费用/元", "其它费用/元", "超长超重服务费/元",
        "是否双人派送",    "长(cm)",          "宽(cm)",          "高(cm)",      "扩展字段1",
        "扩展字段2",       "扩展字段3",       "扩展字段4",       "扩展字段5",   "温区",
        "签单返还范本",    "保鲜服务",        "KEJ基础",         "KEJ尊享",     "是否到付优惠",
        "到付优惠月结卡号"};
    return titles;
}

// Builds a template in which each field is mapped to its standard title, spread over the three
// lists by layout position.
ImportTemplateCopy domesticTemplate(int sysTemplate)
{
    ImportTemplateCopy tpl;
    tpl.svrKey = QStringLiteral("tpl-domestic");
    tpl.sysTemplate = sysTemplate;
    tpl.startRow = 1;
    // The bound has to match the number of titles, as at() does not accept an index past the end.
    for (int a = 0; a < 56; ++a) {
        // A negative result means that this system template has no such field. The position is
        // skipped, so the lists can be shorter than the ranges below suggest.
        const int f = fieldOfLayout(a, sysTemplate);
        if (f < 0)
            continue;
        // Positions 0 to 10 go to mustMatch, 11 to 47 to mustNotMatch and the rest to
        // customDefine: 月结卡号 (10) is the last of the first list, 扩展字段4 (47) the last of the
        // second.
        sColumnMapping m;
        m.fieldIndex = f;
        m.columnTitle = domesticTitles().at(a);
        (a <= 10 ? tpl.mustMatch : a <= 47 ? tpl.mustNotMatch : tpl.customDefine) << m;
    }
    return tpl;
}

// Finds the mapping for layout position a, so that a test can change it in place. The pointer
// leads into the template's own list and holds only until that list is resized or the template
// goes away. It is null when the template has no mapping for the position.
sColumnMapping *entry(ImportTemplateCopy &tpl, int a)
{
    const int f = fieldOfLayout(a, tpl.sysTemplate);
    // Pointers to the lists, not copies, since the result must refer to the template itself.
    for (QVector<sColumnMapping> *list : {&tpl.mustMatch, &tpl.mustNotMatch, &tpl.customDefine}) {
        for (sColumnMapping &m : *list) {
            if (m.fieldIndex == f)
                return &m;
        }
    }
    return nullptr;
}

// Stops at the first insert that fails and returns false; rows inserted before that stay.
bool seedReference(DatabaseOperator *db)
{
    const QList<QStringList> types = {{"1", "标准快递"}, {"30", "冷冻到家"}, {"151", "高铁次晨"}};
    // Numbers the types 1, 2, 3 in list order for display_id.
    int display = 1;
    for (const QStringList &t : types) {
        // prd_id, business_name, business_en_name, cargo_type, prescription_type,
        // express_del_type, is_ordering_display, is_weight_display, is_abroad,
        // print_txt, display_id, unsupport_type, is_special_zone_use, isCatchOrderUse
        if (!db->insertBusinessType({t[0], t[1], "en", "C1", "T1", "E1", "1", "1", "0", "印",
                                     QString::number(display++), "", "0", "0"}))
            return false;
    }
    // The one type marked as abroad. It also differs from those above in is_ordering_display, 0,
    // and is_special_zone_use, 1.
    if (!db->insertBusinessType(
            {"9", "国际标快", "en", "C1", "T1", "E1", "0", "1", "1", "印", "9", "", "1", "0"}))
        return false;
    // Each text holds the zone's name, its number and the express type it belongs to: 30 is 冷冻到家
    // above. validationLookups() has the same two zones.
    if (!db->replaceWarmZones({"冷冻-1-30", "冷藏-2-30"}))
        return false;
    // One default address, then two monthly cards: the first with status 1 and as the default, the
    // second with status 0 and not the default. The cards are inserted only if the address was.
    return db->exec(QStringLiteral(
                        "insert into user_address (addresser_name, phone, street_info, compant, "
                        "country_name, email, post_code, is_default, address_type, is_enable) "
                        "values (?, ?, ?, ?, ?, ?, ?, 1, 0, 1)"),
                    {"周默认", "13900000000", "广东省深圳市南山区科技园1号", "默认公司", "中国内地",
                     "zhou@example.com", "518000"})
           && db->exec(
               QStringLiteral("insert into cards_settings (monthly_card_no, monthly_card_status, "
                              "is_default) values (?, ?, ?), (?, ?, ?)"),
               {"7550000001", "1", 1, "7550000002", "0", 0});
}

// Holds just the filled columns; sheet() leaves the others blank. The quantity is a number and the
// weight a text, so both kinds of cell occur. Tests can change or remove single entries of the
// returned map.
QMap<QString, QVariant> validRow()
{
    return {{"寄方姓名", "王寄件"},
            {"寄方联系方式", "13800000001"},
            {"寄方地址", "广东省深圳市福田区华强北路1号"},
            {"收方姓名", "李收件"},
            {"收方联系方式", "13800000002"},
            {"收方地址", "北京市北京市朝阳区建国路2号"},
            {"商品名称", "手机"},
            {"包裹件数", 1.0},
            {"业务类型", "标准快递"},
            {"支付方式", "寄付现结"},
            {"包裹重量/kg", "2"}};
}

// Lays the rows out under the given titles: the header comes first, then one row of cells for each
// map. The titles alone decide the columns and their order, so a key that is not among them is
// dropped without notice.
ImportRows sheet(const QStringList &titles, const QList<QMap<QString, QVariant>> &rows)
{
    ImportRows out;
    QVariantList header;
    for (const QString &t : titles)
        header << t;
    out << header;
    for (const auto &row : rows) {
        QVariantList cells;
        // A missing value becomes an empty string, not an invalid variant, so every row has as
        // many cells as the header.
        for (const QString &t : titles)
            cells << (row.contains(t) ? row.value(t) : QVariant(QString()));
        out << cells;
    }
    return out;
}

// Returns the value of one column as text, so that tests can compare records with a table of names
// and strings. Sender, receiver and service are dereferenced at once and must be set, whichever
// column is asked for. The names are not quite those setFields() takes: de_full_address and
// cargo_volume, for example, can only be read.
QString field(const OrderRecord &o, const QString &c)
{
    const OrderAddressRecord &de = *o.sender;
    const OrderAddressRecord &re = *o.receiver;
    const OrderServiceRecord &s = *o.service;
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Some names say little about the member behind them: reserved_field3 is custField5, and
    // reserved_field4 and reserved_field5 are the tax numbers of sender and receiver. Numbers and
    // booleans are turned into text here.
    const QMap<QString, QString> fields = {
        {"de_contact", de.contact},
        {"de_tel", de.tel},
        {"de_address", de.address},
        {"de_full_address", de.fullAddress},
        {"de_company", de.company},
        {"de_mailbox", de.mail},
        {"de_postcode", de.postCode},
        {"de_country_text", de.countryText},
        {"de_country", de.country},
        {"re_country", re.country},
        {"re_contact", re.contact},
        {"re_tel", re.tel},
        {"re_address", re.address},
        {"re_company", re.company},
        {"re_postcode", re.postCode},
        {"re_mailbox", re.mail},
        {"reserved_field4", de.taxNo},
        {"reserved_field5", re.taxNo},
        {"reserved_field6", re.certType},
        {"reserved_field7", re.certNo},
        {"item_name", o.itemName},
        {"parcel_quantity", QString::number(o.parcelQuantity)},
        {"express_type", o.expressType},
        {"pay_method", o.payMethod},
        {"card", o.payCard},
        {"order_id", o.orderId},
        {"waybill_list", o.allWaybillNo},
        {"waybill_no", o.waybillNo},
        {"return_tracking_no", o.returnTrackingNo},
        {"sender_remark", o.senderRemark},
        {"item_count", o.itemCount},
        {"actual_weight", o.actualWeight},
        {"chargeable_weight", o.chargeableWeight},
        {"cod_fee", o.codFee},
        {"cod_card_no", o.codCardNo},
        {"insure_fee", o.insureFee},
        {"item_attr", o.itemAttr},
        {"item_id", o.itemId},
        {"item_price", o.itemPrice},
        {"item_no", o.itemNo},
        {"item_unit", o.itemUnit},
        {"is_return_receipt", o.isReturnReceipt},
        {"delivery_date", o.deliveryDate},
        {"delivery_time", o.deliveryTime},
        {"is_self_pickup", o.isSelfPickup},
        {"is_policy", o.isPolicy},
        {"is_bill", o.isBill},
        {"is_fragile", o.isFragile},
        {"fragile_fee", o.fragileFee},
        {"is_pwd_sign", o.isPwdSign},
        {"standard_pack", o.standardPack},
        {"individuality_pack", o.individualityPack},
        {"other_fee", o.otherFee},
        {"is_overweight", o.isOverweight},
        {"is_double_delivery", o.specialDeliveryTypeCode},
        {"cargo_length", o.cargoLength},
        {"cargo_width", o.cargoWidth},
        {"cargo_height", o.cargoHeight},
        {"cargo_volume", o.cargoVolume},
        {"cust_field1", o.custField1},
        {"cust_field4", o.custField4},
        {"reserved_field3", o.custField5},
        {"warm_zone", s.warmZone},
        {"reserved_field8", s.podModelAddress},
        {"is_freshService", flag(s.freshService)},
        {"is_kej_server", s.kejBasic},
        {"is_kej_plus_server", s.kejPlus},
        {"isTopayPreferential", flag(s.topayPreferential)},
        {"topayPreferentialCustcode", s.topayPreferentialCustcode},
        {"order_source", o.orderSource},
        {"goods_summary", o.itemText},
        {"waybill_order_flow", QString::number(o.waybillOrderFlow)},
        {"hk_remote_fee_payer", QString::number(o.hkRemoteFeePayer)},
        {"tax_pay_type", s.taxPayType},
        {"tax_account", s.taxAccount},
        {"reserved_field2", s.currency},
        {"item_origin", s.itemOrigin},
        {"is_sign_confirm", s.signConfirm},
        {"reserved_field9", s.customsService},
        {"declaration_batch", s.declarationBatch}};
    // A name that is not in the map gives a text that says so, not an empty string, so a misspelt
    // column cannot pass where an empty value is expected.
    return fields.value(c, QStringLiteral("<unknown column %1>").arg(c));
}

} // namespace BatchImportFixture

namespace BatchImportFixture {

// Applies changes written as "column=value;column=value". It returns false at the first part
// without a '=' or with an unknown column; the parts before it have been applied by then. As in
// field(), sender, receiver and service must be set.
bool setFields(OrderRecord &o, const QString &changes)
{
    OrderAddressRecord &de = *o.sender;
    OrderAddressRecord &re = *o.receiver;
    OrderServiceRecord &s = *o.service;
    // The pointers lead into the record itself, so assigning through them changes the order. The
    // map must not outlive this call.
    const QMap<QString, QString *> texts = {{"de_contact", &de.contact},
                                            {"de_tel", &de.tel},
                                            {"de_address", &de.address},
                                            {"de_company", &de.company},
                                            {"de_mailbox", &de.mail},
                                            {"de_postcode", &de.postCode},
                                            {"de_country_text", &de.countryText},
                                            {"de_country", &de.country},
                                            {"re_contact", &re.contact},
                                            {"re_tel", &re.tel},
                                            {"re_address", &re.address},
                                            {"re_company", &re.company},
                                            {"re_postcode", &re.postCode},
                                            {"re_mailbox", &re.mail},
                                            {"re_country_text", &re.countryText},
                                            {"re_country", &re.country},
                                            {"reserved_field4", &de.taxNo},
                                            {"reserved_field5", &re.taxNo},
                                            {"reserved_field6", &re.certType},
                                            {"reserved_field7", &re.certNo},
                                            {"item_name", &o.itemName},
                                            {"express_type", &o.expressType},
                                            {"pay_method", &o.payMethod},
                                            {"card", &o.payCard},
                                            {"order_id", &o.orderId},
                                            {"waybill_list", &o.allWaybillNo},
                                            {"waybill_no", &o.waybillNo},
                                            {"return_tracking_no", &o.returnTrackingNo},
                                            {"sender_remark", &o.senderRemark},
                                            {"item_count", &o.itemCount},
                                            {"actual_weight", &o.actualWeight},
                                            {"cod_fee", &o.codFee},
                                            {"cod_card_no", &o.codCardNo},
                                            {"insure_fee", &o.insureFee},
                                            {"item_attr", &o.itemAttr},
                                            {"item_id", &o.itemId},
                                            {"item_price", &o.itemPrice},
                                            {"item_no", &o.itemNo},
                                            {"item_unit", &o.itemUnit},
                                            {"is_return_receipt", &o.isReturnReceipt},
                                            {"delivery_date", &o.deliveryDate},
                                            {"delivery_time", &o.deliveryTime},
                                            {"is_self_pickup", &o.isSelfPickup},
                                            {"is_policy", &o.isPolicy},
                                            {"is_bill", &o.isBill},
                                            {"is_fragile", &o.isFragile},
                                            {"is_pwd_sign", &o.isPwdSign},
                                            {"standard_pack", &o.standardPack},
                                            {"individuality_pack", &o.individualityPack},
                                            {"other_fee", &o.otherFee},
                                            {"is_overweight", &o.isOverweight},
                                            {"is_double_delivery", &o.specialDeliveryTypeCode},
                                            {"cargo_length", &o.cargoLength},
                                            {"cargo_width", &o.cargoWidth},
                                            {"cargo_height", &o.cargoHeight},
                                            {"warm_zone", &s.warmZone},
                                            {"reserved_field8", &s.podModelAddress},
                                            {"is_kej_server", &s.kejBasic},
                                            {"is_kej_plus_server", &s.kejPlus},
                                            {"tax_pay_type", &s.taxPayType},
                                            {"tax_account", &s.taxAccount},
                                            {"reserved_field2", &s.currency},
                                            {"item_origin", &s.itemOrigin},
                                            {"is_sign_confirm", &s.signConfirm},
                                            {"reserved_field9", &s.customsService},
                                            {"declaration_batch", &s.declarationBatch}};
    // Splitting an empty string gives one empty part, which would fail below for want of a '='. A
    // semicolon at the end fails for that reason.
    if (changes.isEmpty())
        return true;
    for (const QString &change : changes.split(QLatin1Char(';'))) {
        // Only the first '=' separates: "a=b=c" sets a to "b=c". A value can hold no semicolon, as
        // the split has already cut there. "is_bill=" sets an empty text.
        const int eq = change.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        const QString column = change.left(eq);
        const QString value = change.mid(eq + 1);
        // The quantity is an int and so cannot be among the text pointers. A value that is no
        // number becomes 0.
        if (column == QLatin1String("parcel_quantity"))
            o.parcelQuantity = value.toInt();
        else if (QString *text = texts.value(column))
            *text = value;
        else
            return false;
    }
    return true;
}

// An order for tests to alter one field at a time. Its card and express type 1 are both listed in
// validationLookups(), so a change to either side may need one on the other. The flags at the end
// are set to empty texts explicitly.
std::unique_ptr<OrderRecord> validDomesticOrder()
{
    auto o = OrderRecord::createComplete();
    setFields(
        *o, "de_contact=王寄件;de_tel=13800000001;de_address=广东省深圳市福田区华强北路1号;"
            "re_contact=李收件;re_tel=13800000002;re_address=北京市朝阳区建国路2号;item_name=手机;"
            "express_type=1;pay_method=1;card=7550000001;actual_weight=1.5;item_count=2;"
            "is_return_receipt=;is_self_pickup=;is_policy=;is_bill=;is_fragile=;is_pwd_sign=;"
            "is_overweight=");
    return o;
}

// The in-memory counterpart to validDomesticOrder(). Card 7550000001 is monthly, active and the
// default at once, while 7554444444 appears only among the extra numbers. That lets a test tell
// the lists apart by the card it uses.
ImportLookups validationLookups()
{
    ImportLookups l;
    // Eleven switches, off except for 0, 1 and 8.
    l.features = QVector<bool>(11, false);
    l.features[0] = l.features[1] = l.features[8] = true;
    l.monthlyCards = QStringList{"7550000001"};
    l.activeCards = QStringList{"7550000001"};
    l.extraCardNumbers = QStringList{"7554444444"};
    l.defaultCard = QStringLiteral("7550000001");
    // Only express type 30 has warm zones; type 1, the one in the valid order, has none.
    l.warmZones[QStringLiteral("30")] = {{1, QStringLiteral("冷冻")}, {2, QStringLiteral("冷藏")}};
    l.businessTypes = {{1, QStringLiteral("标准快递")}, {30, QStringLiteral("冷冻到家")}};
    l.payMethodNames = importPayMethodNames();
    return l;
}

} // namespace BatchImportFixture

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

namespace BatchImportFixture {

namespace {

// Runs a script and returns what it printed. Empty bytes stand for each kind of failure: no start
// within 10 seconds, no end within 60, a crash or an exit code other than 0. A script must
// therefore print something for its success to be seen.
QByteArray runPython(const QString &script, const QStringList &arguments,
                     const QByteArray &input = {})
{
    QProcess process;
    // The arguments arrive in the script as sys.argv[1] onwards. No shell is involved, so paths
    // with spaces need no quoting.
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + arguments);
    if (!process.waitForStarted(10000))
        return {};
    // The scripts that take input read it to its end, so the channel must be closed after writing,
    // or they would wait for more until the timeout.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "python failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

// Writes the rows to the active sheet of a new workbook and returns true once it is saved. Rows
// travel as JSON, which keeps numbers and texts apart, so cells get the type the test gave them.
bool writeWorkbookWithOpenpyxl(const QString &path, const QList<QVariantList> &rows)
{
    QJsonArray table;
    for (const QVariantList &row : rows)
        table.append(QJsonArray::fromVariantList(row));
    // The script decodes standard input as UTF-8 itself, so Chinese text does not depend on the
    // locale. It prints "ok" after saving, which makes that word the proof that the file was
    // written.
    const QString script =
        QStringLiteral("import json, sys, openpyxl\n"
                       "rows = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                       "book = openpyxl.Workbook()\n"
                       "sheet = book.active\n"
                       "for row in rows:\n"
                       "    sheet.append(row)\n"
                       "book.save(sys.argv[1])\n"
                       "print('ok')\n");
    return runPython(script, {path}, QJsonDocument(table).toJson(QJsonDocument::Compact)).trimmed()
           == "ok";
}

// Joins title and text of each message box shown, as "title|text", so that a test can compare them
// all with one string list.
QStringList boxes()
{
    QStringList out;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        out << box.title + QLatin1Char('|') + box.text;
    return out;
}

// Reads the first sheet of a workbook, header included. A failed script leaves no JSON to parse,
// so the result is then an empty list, the same as for a sheet without rows.
QList<QVariantList> readWorkbookWithPython(const QString &path)
{
    // openpyxl does not read the old .xls format, so that goes to xlrd; ".xlsx" does not end in
    // ".xls" and takes the other branch. openpyxl gives None for an empty cell, which is turned
    // into '' as xlrd has it, so both formats compare alike. A date cell from openpyxl cannot be
    // written as JSON and makes the script fail.
    const QString script = QStringLiteral(
        "import json, sys\n"
        "path = sys.argv[1]\n"
        "if path.endswith('.xls'):\n"
        "    import xlrd\n"
        "    sheet = xlrd.open_workbook(path).sheet_by_index(0)\n"
        "    rows = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]\n"
        "else:\n"
        "    import openpyxl\n"
        "    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]\n"
        "    rows = [['' if v is None else v for v in row] for row in sheet.iter_rows(values_only=True)]\n"
        "sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=False).encode('utf-8'))\n");
    QList<QVariantList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(runPython(script, {path})).array())
        rows << row.toArray().toVariantList();
    return rows;
}

} // namespace BatchImportFixture
