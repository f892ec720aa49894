// Export of chosen orders into the two error workbooks (mainland and
// cross-border layouts).
#include "OrderWaybillOperator.h"

#include "BusinessTypes.h"
#include "DatabaseOperator.h"
#include "OrderMessages.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/OrderExportInfo.h"
#include "common/PayMethods.h"
#include "common/libxl_controller.h"
#include "common/statistical_recorder.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSqlQuery>

#include <functional>

namespace {

// Both paths start with a slash because exportFailedOrders appends them directly to
// AppPaths::appDir(). The first two rows of either workbook are its titles, which the export keeps
// above the data.
const QString kMainlandTemplate = QStringLiteral("/excel/commit_error.xls");
const QString kCrossBorderTemplate = QStringLiteral("/excel/commit_seas_error.xls");

// These markers cut up the freight_fee column, whose text looks like
// "freightFee-12,insureFee-3,cod-100". The first two are both 11 characters long, a length
// splitFeeText uses as a bare number, so changing either text means changing the offsets there as
// well.
const QString kFreightMarker = QStringLiteral("freightFee-");
const QString kInsureMarker = QStringLiteral(",insureFee-");
const QString kCodMarker = QStringLiteral(",cod-");
const QString kXcodMarker = QStringLiteral(",xcod-");

// %1 takes the table name, which SQL cannot bind as a value; forEachOrder checks it against
// isExportableTable first. The order of columns here is free, since Row reads them by name, but a
// column that domesticExportRows reads has to be listed or its cell comes out empty.
const QString kMainlandColumns = QStringLiteral(
    "select operation_msg, order_id, sender_remark, de_company,de_contact, de_tel, de_address, "
    "re_company,re_contact, re_tel, re_address, item_name,item_id, item_count, item_price, "
    "item_no,item_attr, parcel_quantity, express_type, pay_method,third_pay_cust_code, "
    "actual_weight, cod_fee, cod_card_no,insure_fee,is_return_receipt, delivery_date, "
    "delivery_time,is_self_pickup, is_policy, is_bill, is_fragile,fragile_fee, is_pwd_sign, "
    "standard_pack, individuality_pack,other_fee, overweight_fee, cargo_length, "
    "cargo_width,cargo_height, cust_field1, cust_field2, cust_field3, cust_field4,is_insure, "
    "waybill_no, waybill_sub_no, return_tracking_no, is_double_delivery, reserved_field3, "
    "warm_zone, reserved_field8, create_time, print_time,order_status,print_status,"
    "order_source,customer_code,is_freshService,is_kej_server,is_kej_plus_server,call_Time,"
    "re_full_address,isTopayPreferential,topayPreferentialCustcode from %1 where seq_id = ? ;");
const QString kAllColumns = QStringLiteral("select * from %1 where seq_id = ? ;");

// A text read as a whole number; 0 when it is not a number.
int wholeNumber(const QString &text)
{
    // toInt refuses a text such as "3.0", so a second attempt goes through double and
    // saturatedInt. An empty text fails both attempts and gives 0, which callers then use as an
    // ordinary key or status.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? saturatedInt(number) : 0;
}

// A text read as a decimal number; 0 when it is not a number.
double decimal(const QString &text)
{
    return text.trimmed().toDouble();
}

// True when the number rounds to 0 by half away from zero upwards (0.5 gives
// 1, -0.5 gives 0), NaN included; no conversion, so any size is safe.
bool roundsToZero(double value)
{
    // The test is written as a negation for the sake of NaN: both comparisons are false for it, so
    // the result is true. With 0.49 the result is true, with 0.5 it is false.
    return !(value >= 0.5 || value < -0.5);
}

// An empty or unreadable text still yields a number here: with two decimals "12.5" becomes "12.50"
// and "" becomes "0.00". Columns that should stay blank go through fixedOrEmpty instead.
QString fixed(const QString &text, int decimals)
{
    return QString::number(decimal(text), 'f', decimals);
}

// The emptiness test comes before any trimming, so a text of blanks counts as filled and is
// printed as zero.
QString fixedOrEmpty(const QString &text, int decimals)
{
    return text.isEmpty() ? QString() : fixed(text, decimals);
}

// "N" only for exactly "0"; everything else, an empty text too, is "Y".
QString yesNo(const QString &text)
{
    return text == QLatin1String("0") ? QStringLiteral("N") : QStringLiteral("Y");
}

// Not interchangeable with yesNo: a NULL or empty value gives "N" here, but "Y" there.
QString boolYesNo(const QVariant &value)
{
    return value.toBool() ? QStringLiteral("Y") : QStringLiteral("N");
}

// The first key, in key order, whose value is text; empty when none is.
QString reverseLookup(const QMap<QString, QString> &table, const QString &text)
{
    // QMap iterates in ascending key order, so when several keys share a value the lowest one
    // wins, the same on each run. The search is linear, which suits the small label tables it is
    // used on.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return QString();
}

// The piece of text from `from`, `length` characters; empty for a marker
// that was not found (negative position or length).
QString piece(const QString &text, int from, int length)
{
    // A negative length arises when the markers stand in an unexpected order, and QString::mid
    // would take it as "up to the end". The check turns that case into an empty piece. A length
    // running past the end is simply cut short by mid.
    if (from < 0 || length < 0 || from > text.size())
        return QString();
    return text.mid(from, length);
}

// A text that is not a number also counts as zero and is blanked. Other texts come back exactly as
// stored, without reformatting.
QString emptyWhenZero(const QString &text)
{
    return decimal(text) == 0 ? QString() : text;
}

// One order row read by name.
class Row
{
public:
    explicit Row(const QSqlQuery &query) : m_query(query) {}
    QVariant value(const char *column) const { return m_query.value(QLatin1String(column)); }
    // A NULL column reads as an empty text, which is what the isEmpty tests in the row builders
    // rely on.
    QString text(const char *column) const { return value(column).toString(); }

private:
    // Held by reference, so a Row shows whatever record the query currently stands on. It is valid
    // just for the duration of the build call in forEachOrder and must not be kept beyond it.
    const QSqlQuery &m_query;
};

// Runs the statement for each id on db and calls build with each row found.
void forEachOrder(const QString &statement, const QString &table, const QList<int> &orderIds,
                  QSqlDatabase *db, const std::function<void(const Row &, int id)> &build)
{
    // The table name becomes part of the SQL text, so this check has to come before statement.arg.
    // A null db ends the run silently, while a refused table is logged with at most 64 characters
    // of its name. In both cases build is never called.
    if (!db || !OrderWaybillOperator::isExportableTable(table)) {
        if (db)
            CLIENT_LOG("错误", "窗口主体",
                       QStringLiteral("导出订单: 不可导出的表 ") + table.left(64));
        return;
    }
    // The statement is prepared once and executed again with a new seq_id for each order, so rows
    // come out in the order of orderIds and an id listed twice gives two rows.
    QSqlQuery query(*db);
    if (!query.prepare(statement.arg(table)))
        return;
    for (int id : orderIds) {
        query.addBindValue(id);
        // An id that is no longer in the table, or whose query fails, is skipped without a
        // message. The caller can therefore get fewer rows than ids and has to count the rows.
        if (query.exec() && query.next())
            build(Row(query), id);
        // Ends the active result but keeps the statement prepared, so the next id can be bound and
        // no read stays open on the database between orders.
        query.finish();
    }
}

} // namespace

// The names are compared exactly, case included. This list guards the places in this code that
// paste a table name into a statement, so a further order table must be added here before it can
// be exported.
bool OrderWaybillOperator::isExportableTable(const QString &table)
{
    return table == QLatin1String("order_waybill") || table == QLatin1String("grab_order_waybill")
           || table == QLatin1String("scan_order_waybill");
}

// The workbook's words stay Chinese in every interface language, as its
// titles do; the marks keep them in the catalogues for a screen that shows them.
QString OrderWaybillOperator::orderStatusText(int status)
{
    // The position in the array is the stored status: 0 gives 未提交, 5 gives 已签收. Inserting a word
    // in the middle would relabel the statuses after it.
    static const char *const words[] = {
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "未提交"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "已提交"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "已揽收"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "运输中"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "派送中"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "已签收"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "异常"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "已撤销")};
    // The range check must precede the array access. The limit follows from the array's size, so
    // with eight words a status of 8 or -1 gives 未知.
    if (status < 0 || status >= int(sizeof words / sizeof *words))
        return QString::fromUtf8(QT_TRANSLATE_NOOP("OrderWaybillOperator", "未知"));
    return QString::fromUtf8(words[status]);
}

QString OrderWaybillOperator::orderSourceText(const QString &source)
{
    // Indexed by the digit stored in order_source, from "0" to "3".
    static const char *const words[] = {
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "手工新建"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "批量导入"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "小程序"),
        QT_TRANSLATE_NOOP("OrderWaybillOperator", "补打子单")};
    bool number = false;
    const int value = source.toInt(&number);
    // toInt alone would also accept texts such as "01" or "+1"; the size test restricts the match
    // to a single digit. An empty text fails the conversion and is 未知 too, unlike an empty
    // order_status, which wholeNumber turns into status 0.
    if (!number || source.size() != 1 || value < 0 || value >= int(sizeof words / sizeof *words))
        return QString::fromUtf8(QT_TRANSLATE_NOOP("OrderWaybillOperator", "未知"));
    return QString::fromUtf8(words[value]);
}

// Example: "freightFee-12,insureFee-3,cod-100" has its markers at j = 0, k = 13 and l = 25.
// Freight is 2 characters from 11 ("12"), the insured fee 1 character from 24 ("3"), and the
// collection everything from 30 ("100"). All three outputs are overwritten in each call, with an
// empty text where a marker is missing or the amount is zero.
void OrderWaybillOperator::splitFeeText(const QString &fee, bool insured, QString &freight,
                                        QString &insuredFee, QString &collection)
{
    const int j = fee.indexOf(kFreightMarker);
    const int k = fee.indexOf(kInsureMarker);
    // ",cod-" does not occur inside ",xcod-", because the x stands between comma and c, so the
    // right marker has to be chosen before searching. Both searches ignore case.
    const QString &codMarker =
        fee.contains(QLatin1String("xcod"), Qt::CaseInsensitive) ? kXcodMarker : kCodMarker;
    const int l = fee.indexOf(codMarker, 0, Qt::CaseInsensitive);

    // Freight ends where the insurance marker begins, so it needs both markers; 11 is the length
    // of "freightFee-".
    freight = (j < 0 || k < 0) ? QString() : emptyWhenZero(piece(fee, j + 11, k - j - 11));
    insuredFee =
        (k < 0 || l < 0 || !insured) ? QString() : emptyWhenZero(piece(fee, k + 11, l - k - 11));
    // The two collection markers differ in length (5 and 6 characters), hence size() instead of a
    // fixed offset. The amount is the whole rest of the text, so anything non-numeric after it
    // would blank the cell.
    collection = l < 0 ? QString() : emptyWhenZero(fee.mid(l + codMarker.size()));
}

// Fills the four fee cells of one order for both layouts. On an early return the outputs stay as
// the caller passed them, so the row builders hand in fresh empty strings. An order with status 0
// is not matched by the statement and thus shows blanks, while a matched order without fees has a
// total of "0.00".
void OrderWaybillOperator::feeTexts(QSqlDatabase *db, const QString &table, int orderId,
                                    QString &total, QString &freight, QString &insuredFee,
                                    QString &collection)
{
    if (!db || !isExportableTable(table))
        return;
    // A query of its own is needed: this runs inside forEachOrder's callback, where the outer
    // query still stands on the order's row and is read afterwards.
    QSqlQuery query(*db);
    if (!query.prepare(
            QStringLiteral("select * from %1 where seq_id = ? and order_status > 0").arg(table)))
        return;
    query.addBindValue(orderId);
    if (!query.exec() || !query.next())
        return;
    const Row row(query);
    // The insured fee is dropped when is_insure is off, even if the text holds an amount, and so
    // stays out of the total as well.
    splitFeeText(row.text("freight_fee"), row.value("is_insure").toBool(), freight, insuredFee,
                 collection);
    double sum = 0;
    for (const QString *part : {&freight, &insuredFee, &collection}) {
        if (!part->isEmpty())
            sum += decimal(*part);
    }
    // Each surcharge pairs an on/off column with an amount column, and their names do not follow
    // one pattern, so the pairs are spelled out.
    const struct
    {
        const char *flag;
        const char *amount;
    } extras[] = {
        {"is_fragile", "fragile_fee"},
        {"is_std_fee", "standard_pack"},
        {"is_ind_fee", "individuality_pack"},
        {"is_overweight", "overweight_fee"},
    };
    // A stored amount counts just when its flag is set. With freight 12, insured fee 3, collection
    // 100 and a flagged fragile_fee of 5, the total becomes "120.00".
    for (const auto &extra : extras) {
        if (row.value(extra.flag).toBool())
            sum += decimal(row.text(extra.amount));
    }
    total = QString::number(sum, 'f', 2);
}

void OrderWaybillOperator::domesticExportRows(const QString &table, const QList<int> &orderIds,
                                              QSqlDatabase *db, ExportRows &rows) const
{
    QMap<int, QString> businessTypes;
    {
        // The shared map is copied under the lock and the lock released at once, so it is not held
        // during the database reads that follow. The copy is cheap because QMap shares its data
        // until one side changes it.
        QMutexLocker lock(&businessTypesMutex);
        businessTypes = orderBusinessTypes;
    }
    const GlobalData *data = GlobalData::instance();
    forEachOrder(kMainlandColumns, table, orderIds, db, [&](const Row &r, int id) {
        QString total, freight, insuredFee, collection;
        feeTexts(db, table, id, total, freight, insuredFee, collection);
        // When customer_code is filled it takes precedence in column X; third_pay_cust_code is the
        // fallback.
        const QString customer = r.text("customer_code");
        QList<QVariant> cells;
        // The values go out by position, one per column of the template from A to BP; the letters
        // at the line ends mark the column reached. A value with nothing to show must still be
        // streamed as an empty text, since leaving one out or adding one shifts all later cells
        // under the wrong titles. Codes unknown to businessTypes or payMethodNames give an empty
        // cell.
        cells << OrderMessages::stored(r.text("operation_msg")) << r.text("order_id") << r.text("waybill_no")
              << r.text("waybill_sub_no") << r.text("return_tracking_no") << r.text("sender_remark")
              << r.text("de_company") << r.text("de_contact") << r.text("de_tel")
              << r.text("de_address") << r.text("re_company") << r.text("re_contact")
              << r.text("re_tel") << r.text("re_address") << r.text("item_name")
              << r.text("item_id") << r.text("item_count") << r.text("item_price")
              << r.text("item_no") << r.text("item_attr")
              << QString::number(wholeNumber(r.text("parcel_quantity")))         // U
              << businessTypes.value(wholeNumber(r.text("express_type")))        // V
              << payMethodNames.value(wholeNumber(r.text("pay_method")))         // W
              << (customer.isEmpty() ? r.text("third_pay_cust_code") : customer) // X
              << r.text("actual_weight")                                         // Y
              << fixedOrEmpty(r.text("cod_fee"), 2)                              // Z
              << r.text("cod_card_no")                                           // AA
              << (wholeNumber(r.text("is_insure")) != 0 ? fixed(r.text("insure_fee"), 2)
                                                        : QString()) // AB
              << yesNo(r.text("is_return_receipt")) << r.text("delivery_date")
              << r.text("delivery_time") << yesNo(r.text("is_self_pickup"))
              << yesNo(r.text("is_policy")) << yesNo(r.text("is_bill"))
              << yesNo(r.text("is_fragile")) // AI
              << fixed(r.text("fragile_fee"), 2) << yesNo(r.text("is_pwd_sign"))
              << fixed(r.text("standard_pack"), 2) << fixed(r.text("individuality_pack"), 2)
              << fixed(r.text("other_fee"), 2) << fixed(r.text("overweight_fee"), 2) // AO
              << boolYesNo(r.value("is_double_delivery"))                            // AP
              << fixedOrEmpty(r.text("cargo_length"), 3) << fixedOrEmpty(r.text("cargo_width"), 3)
              << fixedOrEmpty(r.text("cargo_height"), 3) // AS
              << r.text("cust_field1") << r.text("cust_field2") << r.text("cust_field3")
              << r.text("cust_field4") << r.text("reserved_field3")                // AX
              << warmZoneName(r.text("express_type"), r.text("warm_zone"))         // AY
              << data->signbackFilesFromKeys(r.text("reserved_field8"))            // AZ
              << r.text("create_time") << r.text("print_time") << freight << total // BD
              << orderStatusText(wholeNumber(r.text("order_status")))              // BE
              << QString::number(wholeNumber(r.text("print_status")))
              << orderSourceText(r.text("order_source")) << insuredFee << collection // BI
              << yesNo(r.text("is_freshService")) << yesNo(r.text("is_kej_server"))
              << yesNo(r.text("is_kej_plus_server")) << r.text("call_Time")
              << r.text("re_full_address") << yesNo(r.text("isTopayPreferential"))
              << r.text("topayPreferentialCustcode"); // BP
        rows.append(cells);
    });
}

void OrderWaybillOperator::overseasExportRows(const QString &table, const QList<int> &orderIds,
                                              QSqlDatabase *db, ExportRows &rows) const
{
    // Keyed by label with the stored code as value, the direction reverseLookup expects: a
    // tax_pay_type of "2" gives 到方付, and an unlisted code gives an empty cell.
    const QMap<QString, QString> payers{{QStringLiteral("寄方付"), QStringLiteral("1")},
                                        {QStringLiteral("到方付"), QStringLiteral("2")},
                                        {QStringLiteral("第三方付"), QStringLiteral("3")}};
    const QMap<QString, QString> identityTypes{
        {QStringLiteral("身份证"), QStringLiteral("ID")},
        {QStringLiteral("护照"), QStringLiteral("PASSPORT")}};
    const GlobalData *data = GlobalData::instance();
    // Turns the currency table into the same label-to-code shape. An entry with key CNY and value
    // 人民币, for instance, would be shown as 人民币CNY and found by the stored code CNY.
    QMap<QString, QString> currencyLabels;
    for (auto it = data->currencies.cbegin(); it != data->currencies.cend(); ++it)
        currencyLabels.insert(it.value() + it.key(), it.key());
    QMap<int, QString> businessTypes;
    // The conditions on db and table mirror those of forEachOrder: when it would read no row,
    // loading the names is pointless. Without m_lookups the map stays empty and column AG is
    // blank.
    if (m_lookups && db && isExportableTable(table))
        m_lookups->overseasBusinessTypes(businessTypes);
    const QMap<QString, QString> &countries = data->countries;

    forEachOrder(kAllColumns, table, orderIds, db, [&](const Row &r, int id) {
        QString total, freight, insuredFee, collection;
        feeTexts(db, table, id, total, freight, insuredFee, collection);
        const QString customer = r.text("customer_code");
        int payMethod = wholeNumber(r.text("pay_method"));
        // A pay method outside 1 to 4, including an empty one that reads as 0, is exported as
        // method 1. The mainland layout has no such default and leaves the cell to the lookup.
        if (payMethod < 1 || payMethod > 4)
            payMethod = 1;
        const QString customs = r.text("reserved_field9");
        QList<QVariant> cells;
        // The same positional rule as in domesticExportRows applies, here for columns A to BI. The
        // insurance amount in AO depends on its size and not on is_insure: 0.4 rounds to zero and
        // is left blank, 0.5 is written as "0.500". The return number in AX appears just when
        // is_return_receipt is exactly "1".
        cells << OrderMessages::stored(r.text("operation_msg")) << r.text("order_id") << r.text("waybill_no")
              << r.text("waybill_sub_no") << r.text("sender_remark") << r.text("de_company")
              << r.text("de_contact") << r.text("de_tel")
              << reverseLookup(countries, r.text("de_country")) // I
              << r.text("de_address") << r.text("de_postcode") << r.text("de_mailbox")
              << r.text("reserved_field4") << r.text("re_company") << r.text("re_contact")
              << r.text("re_tel") << reverseLookup(countries, r.text("re_country")) // Q
              << r.text("re_address") << r.text("re_postcode") << r.text("re_mailbox")
              << r.text("reserved_field5")
              << reverseLookup(identityTypes, r.text("reserved_field6")) // V
              << r.text("reserved_field7") << r.text("item_name") << r.text("item_count")
              << r.text("item_unit") << r.text("item_price")
              << reverseLookup(countries, r.text("item_origin"))          // AB
              << reverseLookup(currencyLabels, r.text("reserved_field2")) // AC
              << r.text("item_id") << r.text("item_attr")
              << QString::number(wholeNumber(r.text("parcel_quantity")))         // AF
              << businessTypes.value(wholeNumber(r.text("express_type")))        // AG
              << payMethodNames.value(payMethod)                                 // AH
              << (customer.isEmpty() ? r.text("third_pay_cust_code") : customer) // AI
              << reverseLookup(payers, r.text("tax_pay_type"))                   // AJ
              << r.text("tax_account") << r.text("actual_weight")
              << fixedOrEmpty(r.text("cod_fee"), 3) << r.text("cod_card_no") // AN
              << (roundsToZero(decimal(r.text("insure_fee"))) ? QString()
                                                              : fixed(r.text("insure_fee"), 3)) // AO
              << fixedOrEmpty(r.text("cargo_length"), 3) << fixedOrEmpty(r.text("cargo_width"), 3)
              << fixedOrEmpty(r.text("cargo_height"), 3) // AR
              << r.text("declaration_batch") << boolYesNo(r.value("is_sign_confirm"))
              << warmZoneName(r.text("express_type"), r.text("warm_zone")) // AU
              << yesNo(r.text("is_return_receipt"))                        // AV
              << (customs == QLatin1String("1")   ? QStringLiteral("出口简易报关")
                  : customs == QLatin1String("2") ? QStringLiteral("出口正式报关")
                                                  : QString()) // AW
              << (r.text("is_return_receipt") == QLatin1String("1") ? r.text("return_tracking_no")
                                                                    : QString())   // AX
              << r.text("create_time") << r.text("print_time") << freight << total // BB
              << orderStatusText(wholeNumber(r.text("order_status")))
              << QString::number(wholeNumber(r.text("print_status")))
              << orderSourceText(r.text("order_source")) << insuredFee << collection // BG
              << r.text("call_Time") << r.text("re_full_address");                   // BI
        rows.append(cells);
    });
}

QString OrderWaybillOperator::warmZoneName(const QString &businessType,
                                           const QString &warmZone) const
{
    // m_lookups may be null; the column is then left empty and the export goes on.
    if (!m_lookups)
        return QString();
    QMap<int, QString> zones;
    // The zones depend on the business type, so they are loaded anew for each row. A zone number
    // the type does not have gives an empty name.
    m_lookups->loadWarmZones(businessType, zones);
    return zones.value(wholeNumber(warmZone));
}

// Called after a successful write, with the number of order rows in the workbook, which can be
// lower than the number of orders chosen.
void OrderWaybillOperator::recordExportStatistic(int rowCount, const QString &conditions)
{
    OrderExportInfo info;
    info.exportTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.exportConditions = conditions;
    info.orderRecords = rowCount;
    info.exportType = 2;
    statistical_recorder::instance()->addExportRecord(info);
}

namespace {

// The two title rows of the export template; none when it cannot be read.
OrderWaybillOperator::ExportRows templateTitleRows(const QString &templatePath)
{
    QList<QVariantList> rows;
    // A missing template is no error: the caller then writes a workbook without title rows.
    if (!QFile::exists(templatePath) || !libxl_controller::importRows(templatePath, rows))
        return {};
    // mid copes with a template of fewer than two rows and returns those there are.
    return rows.mid(0, 2);
}

} // namespace

// Asks for a path, builds the rows, writes them and reports the outcome. The result is the number
// of orders written; 0 stands for a cancelled dialog, an empty selection, no rows found or a
// failed write alike.
int OrderWaybillOperator::exportFailedOrders(const QString &fileNamePrefix, const QString &table,
                                              const QList<int> &orderIds, QSqlDatabase *db,
                                              bool crossBorder, const QString &conditions)
{
    GlobalData *data = GlobalData::instance();
    const QString proposed = data->lastDirectory() + QLatin1Char('/') + fileNamePrefix
                             + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString path = ModalHooks::getSaveWorkbookName(
        ModalHooks::Parent::MainWindow, QString(), proposed, QStringLiteral("excel(*.xls *.xlsx)"));
    // An empty path means that no file was chosen, so the run ends without a message and the
    // remembered directory stays unchanged.
    if (path.isEmpty())
        return 0;
    // The directory is remembered before anything is written, so the next dialog starts there even
    // if this export fails.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    data->setLastDirectory(slash >= 0 ? path.left(slash) : QString());

    const QString title = QCoreApplication::translate("OrderWaybillOperator", "提示");
    const QString button = QCoreApplication::translate("OrderWaybillOperator", "确定");
    if (orderIds.isEmpty()) {
        ModalHooks::information(ModalHooks::Parent::MainWindow, title,
                                QCoreApplication::translate("OrderWaybillOperator", "导出失败！"),
                                button);
        return 0;
    }

    ExportRows rows;
    if (crossBorder)
        overseasExportRows(table, orderIds, db, rows);
    else
        domesticExportRows(table, orderIds, db, rows);
    // Reached when the table was refused, db is null or none of the ids was found. No workbook is
    // created and no statistic is recorded.
    if (rows.isEmpty())
        return 0;

    const QString templatePath =
        AppPaths::appDir() + (crossBorder ? kCrossBorderTemplate : kMainlandTemplate);
    // The names ending in .xls or .et can be made from a copy of the .xls template, which keeps
    // its layout; others go to the new workbook below.
    const bool binaryName =
        path.endsWith(QLatin1String(".xls")) || path.endsWith(QLatin1String(".et"));
    // The workbook is made whole beside the chosen path before it replaces a
    // file there; a refused write leaves that file as it was.
    bool written = false;
    bool diskFull = false;
    // The 2 makes the data start below the two title rows of the copy.
    if (binaryName && QFile::exists(templatePath))
        written = libxl_controller::exportIntoCopy(templatePath, path, 2, 0, rows, &diskFull);
    // A full disk rules out the second attempt, as it would write to the same place; the flag also
    // has to survive for the message at the end.
    if (!written && !diskFull) {
        // A new workbook (an .xlsx name, or the template could not take the
        // rows) starts with the template's two title rows, as the copy does.
        ExportRows table = templateTitleRows(templatePath);
        table += rows;
        written = libxl_controller::exportRows(path, 0, 0, table, true, &diskFull);
    }

    if (written)
        recordExportStatistic(rows.size(), conditions);
    ModalHooks::information(
        ModalHooks::Parent::None, title,
        written
            ? QCoreApplication::translate("OrderWaybillOperator", "订单导出成功!")
            : DatabaseOperator::refusalText(
                QCoreApplication::translate("OrderWaybillOperator", "订单导出失败！"), diskFull),
        button);
    return written ? int(rows.size()) : 0;
}
