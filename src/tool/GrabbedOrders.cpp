/*
 * Turns pages of the grab service's JSON into rows of the user's database and ages old rows out.
 * GrabbedPage::read takes the envelope apart, and writeGrabbedOrders then runs its orders through
 * one transaction, letting grabbedOrderFromJson fill a fresh record for each before deciding
 * whether to keep it. What the local row already holds (print count, print time, id) is merged in
 * before the row is replaced, so a sync does not undo local work. The functions share no state of
 * their own: connection, mask and sync time come from the caller, and grabSyncTime supplies such a
 * time.
 */
#include "GrabbedOrders.h"

#include "common/HelperFunctions.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "database/SqlStatement.h"
#include "platform/Clock.h"

#include <QDate>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Codes are compared as texts: "1" gives "09:00-11:00" and "6" gives "19:00-21:00", while "7",
// "01" or an empty code gives an empty slot.
QString deliverySlot(const QString &code)
{
    static const char *const kSlots[] = {"09:00-11:00", "11:00-13:00", "13:00-15:00",
                                         "15:00-17:00", "17:00-19:00", "19:00-21:00"};
    for (int i = 0; i < 6; ++i)
        if (code == QString::number(i + 1))
            return QString::fromLatin1(kSlots[i]);
    return QStringLiteral("");
}

// Whether the value holds milliseconds (a number, or a text of digits).
bool holdsTime(const ServerOrderFields::Reader &j, const char *key)
{
    bool ok = false;
    // The conversion fails on an empty text, a sign of minus or a formatted date, so the caller
    // can fall back to another time.
    j.rawText(key).toULongLong(&ok);
    return ok;
}

} // namespace

// A reply without an "obj" object is read as an empty page, so callers check listsRead before
// using lists. With a total of 45, lastPage gives 3 pages of 20.
GrabbedPage GrabbedPage::read(const QJsonObject &reply)
{
    GrabbedPage grabbed;
    grabbed.page = ListPage::read(reply.value(QStringLiteral("obj")).toObject());
    grabbed.pages = grabbed.page.lastPage(kGrabbedPageSize);
    grabbed.total = grabbed.page.totalRead ? grabbed.page.total : 0;
    grabbed.lists = grabbed.page.lists;
    grabbed.listsRead = grabbed.page.listsRead;
    return grabbed;
}

// The narrower mainland test comes first because "CN" stands in both lists: "CN" with "中国" gives
// 0, "CN" with "HK" gives 1, and "CN" with "US" gives 2.
int grabbedOrderFlow(const QString &de, const QString &re)
{
    static const QStringList mainland = {QStringLiteral("CN"), QStringLiteral("中国"),
                                         QStringLiteral("中国内地"), QStringLiteral("")};
    static const QStringList region = {
        QStringLiteral("CN"),       QStringLiteral("中国台湾"), QStringLiteral("台湾"),
        QStringLiteral("中国香港"), QStringLiteral("香港"),     QStringLiteral("中国澳门"),
        QStringLiteral("澳门"),     QStringLiteral("中国内地"), QStringLiteral("中国"),
        QStringLiteral("TW"),       QStringLiteral("MO"),       QStringLiteral("HK")};
    const QString d = de.isNull() ? QStringLiteral("") : de;
    const QString r = re.isNull() ? QStringLiteral("") : re;
    if (mainland.contains(d) && mainland.contains(r))
        return 0;
    if (region.contains(d) && region.contains(r))
        return 1;
    return 2;
}

// The record's sender and receiver are dereferenced here, so they must exist before the call.
void grabbedOrderFromJson(OrderRecord &r, const QJsonObject &order, const OrderMaskFlags &mask,
                          const QDateTime &syncTime)
{
    using namespace ServerOrderFields;
    readShared(r, order, mask, Numbers::Stored, Keys::Grabbed);
    // Uses the same number and key modes as readShared, so the fields read below follow the same
    // rules as the shared ones.
    const Reader j(order, Numbers::Stored, Keys::Grabbed);

    r.orderStatus = j.text("orderStatus");
    // Without a print time in the order, the record's value is left as it is.
    if (!j.rawText("printTime").isEmpty())
        r.printTime = j.time("printTime");
    // The page ages rows out by their order time: an order without one takes
    // its creation time, else the time of the sync, never 1970.
    if (holdsTime(j, "orderTime"))
        r.commitTime = j.time("orderTime");
    else if (holdsTime(j, "createTime"))
        r.commitTime = j.time("createTime");
    else
        r.commitTime = syncTime.toString(kDateTimeFormat);
    r.isReceipted = j.text("isReceipted");
    r.grabCustomerCode = j.text("customerCode");
    // Only these two payment methods take the customer code as the paying card; for others payCard
    // is not touched here.
    if (r.payMethod == QLatin1String("1") || r.payMethod == QLatin1String("4"))
        r.payCard = r.grabCustomerCode;
    r.codFee = j.amount("codFee");
    // An impossible day such as 31 April does not parse and ends as an empty date.
    const QDate date = QDate::fromString(j.text("deliveryDate"), QStringLiteral("yyyy-MM-dd"));
    r.deliveryDate =
        date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    r.deliveryTime = deliverySlot(j.text("deliveryTime"));
    r.freightFee = j.text("printFreightFee");
    r.twoDimensionCode = j.text("twoDimensionCode");
    r.allWaybillNo = j.text("allWaybillNo");
    r.applySpecialDeliveryTypeCode(j.text("specialDeliveryTypeCode"));
    r.clientCode = j.text("clientCode");
    r.templateCode = j.text("template");
    r.waybillOrderFlow = grabbedOrderFlow(r.sender->country, r.receiver->country);

    // The goods are built first because the summary is taken from the record that holds them.
    r.buildGoodsFromItemTexts();
    r.itemText = goodsSummary(r);
}

GrabbedPageWrite writeGrabbedOrders(const QSqlDatabase &db, const OrderWaybillOperator &writer,
                                    const QJsonArray &lists, const OrderMaskFlags &mask,
                                    const QDateTime &syncTime)
{
    GrabbedPageWrite result;
    // The page's kept orders: waybill number and number list.
    std::vector<std::pair<QString, QString>> kept;
    // Waybill numbers of new orders left out for want of an id.
    QSet<QString> withoutId;
    QString failure;
    // Returning false from the lambda abandons the whole page; result and failure are captured by
    // reference, so they outlive the rollback.
    const bool ok = DatabaseOperator::inTransaction(db, [&] {
        QSqlQuery printed(db);
        if (!printed.prepare(QStringLiteral(
                "select print_status, print_time, ser_seq_id from grab_order_waybill where "
                "waybill_no = ?"))) {
            failure = printed.lastError().text();
            return false;
        }
        // The order of the checks decides the count: a child waybill without a number counts as
        // skipped, not as withoutNumber.
        for (const QJsonValue &value : lists) {
            std::unique_ptr<OrderRecord> record = OrderRecord::createComplete();
            grabbedOrderFromJson(*record, value.toObject(), mask, syncTime);
            if (record->waybillType == 1) {
                ++result.skipped;
                continue;
            }
            if (record->waybillNo.isEmpty()) {
                ++result.withoutNumber;
                continue;
            }
            // Prints counted here and not uploaded yet stay on the row.
            printed.addBindValue(record->waybillNo);
            // The select runs inside the transaction, so it also finds a row saved earlier from
            // this same page.
            if (!printed.exec()) {
                failure = printed.lastError().text();
                return false;
            }
            const bool stored = printed.next();
            if (stored) {
                // With 2 prints on the row and 1 from the service, the row's 2 and its time are
                // kept; with 3 from the service, or an equal count, the service's values stand.
                if (printed.value(0).toInt() > record->printStatus) {
                    record->printStatus = printed.value(0).toInt();
                    record->printTime = printed.value(1).toString();
                }
                // An order the service names by no id keeps the id its row
                // has: its prints are counted under it.
                if (record->serSeqId.isEmpty())
                    record->serSeqId = printed.value(2).toString();
            }
            // Releases the result before the row is written, while the prepared statement stays
            // usable for the next order.
            printed.finish();
            if (!stored && record->serSeqId.isEmpty() && record->waybillType == 0) {
                // A new order named by no id waits for the sync that names
                // it: stored without one, its prints would be counted under
                // none and never reach the service.
                withoutId.insert(record->waybillNo);
                continue;
            }
            // The number list is part of the key, so one waybill number with two different lists
            // is written twice: orders grows by 2, storedNumbers by 1.
            const std::pair<QString, QString> key{record->waybillNo, record->allWaybillNo};
            if (std::find(kept.begin(), kept.end(), key) != kept.end()) {
                ++result.skipped;
                continue;
            }
            kept.push_back(key);
            if (!writer.saveOrderRecord(db, record.get(), QStringLiteral("grab_order_waybill"),
                                        false)) {
                failure = db.lastError().text();
                return false;
            }
            if (record->waybillType == 0) {
                ++result.orders;
                if (!result.storedNumbers.contains(record->waybillNo))
                    result.storedNumbers << record->waybillNo;
            }
            // Route rows are written for sign-back waybills too, although those are not counted as
            // orders.
            for (const SqlStatement &statement : writer.routeLabelStatements(record.get())) {
                if (!execStatement(db, statement)) {
                    failure = QStringLiteral("order_waybill_route");
                    return false;
                }
                ++result.routeRows;
            }
        }
        return true;
    });
    result.ok = ok;
    // An order of the page that came again with its id was stored after all.
    for (const auto &key : kept)
        withoutId.remove(key.first);
    result.withoutId = withoutId.size();
    // The rolled-back rows no longer count as written. When no statement left a text in failure,
    // the connection's last error is reported.
    if (!ok) {
        result.orders = 0;
        result.storedNumbers.clear();
        result.routeRows = 0;
        result.error = failure.isEmpty() ? db.lastError().text() : failure;
    }
    return result;
}

bool purgeOldGrabbedOrders(const QSqlDatabase &db)
{
    const QDateTime cutoff = GatewayClock::purgeCutoff(kGrabbedKeptDays);
    // An unknown gateway time is no failure: nothing is deleted and the caller gets true.
    if (!cutoff.isValid())
        return true;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("delete from grab_order_waybill where commit_time < ?")))
        return false;
    // commit_time is compared as text, so the cutoff must have the zone and format in which the
    // order times are stored.
    query.addBindValue(cutoff.toLocalTime().toString(kDateTimeFormat));
    return query.exec();
}

// Both branches give local time, which grabbedOrderFromJson writes as text without converting it.
QDateTime grabSyncTime()
{
    const QDateTime gateway = GatewayClock::now();
    return gateway.isValid() ? gateway.toLocalTime() : Clock::now();
}
