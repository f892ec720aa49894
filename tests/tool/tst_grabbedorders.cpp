// Pages of the grab service written into the encrypted user file and read
// back column by column (TZ is Asia/Shanghai under ctest).
#include "support/GrabFixture.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlQuery>

#include "common/GlobalData.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"
#include "tool/GrabbedOrders.h"

namespace {

// Given to the writer as the time of the sync. It lies years after the 2020 stamps of the base
// order, so a column that fell back to it cannot be mistaken for one that took the order's own
// time.
const QDateTime kSyncTime(QDate(2026, 12, 13), QTime(9, 30, 0));

// One order as the service sends it: within the mainland, paid by card, with all the fields a
// plain row needs. The id is "S" plus the number, so KX7100000002 is later expected as
// SKX7100000002, while the orderId is GO1 for every number. The stamp 1600000000123 is in
// milliseconds and reads 2020-09-13 20:26:40.123 in Shanghai.
QJsonObject baseOrder(const QString &number = QStringLiteral("KX7100000001"))
{
    return QJsonObject{{"orderId", "GO1"},
                       {"seqId", QStringLiteral("S") + number},
                       {"waybillNo", number},
                       {"allWaybillNo", number},
                       {"waybillType", 0},
                       {"deContact", "林仓管"},
                       {"deTel", "0755-86001234"},
                       {"deCountry", "CN"},
                       {"deProvince", "广东省"},
                       {"deCity", "深圳市"},
                       {"deDist", "南山区"},
                       {"deAddress", "科技园1号"},
                       {"reContact", "顾客甲"},
                       {"reTel", "13912340001"},
                       {"reCountry", "CN"},
                       {"reProvince", "浙江省"},
                       {"reCity", "杭州市"},
                       {"reDist", "西湖区"},
                       {"reAddress", "幸福路2号"},
                       {"orderTime", 1600000000123.0},
                       {"createTime", 1600000000123.0},
                       {"payMethod", "1"},
                       {"customerCode", "0210001234"},
                       {"proCode", "T6"}};
}

// Works on its own copy, so the order passed in stays as it was. Changes go in first and removals
// come last: a key named in both ends up missing. Setting a key to null and removing it are
// different cases for the conversion, which is why both ways exist.
QJsonObject with(QJsonObject o, const QJsonObject &changes, const QStringList &removed = {})
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o.insert(it.key(), it.value());
    for (const QString &key : removed)
        o.remove(key);
    return o;
}

} // namespace

// Most tests write small pages through writeGrabbedOrders into a fixture's user database, then
// check both the counters it returns and the rows it left. The amounts, the page header, the flow
// and the sync time are checked on the functions themselves, without a database.
class TestGrabbedOrders : public QObject
{
    Q_OBJECT

private slots:
    void syncTimeIsTheGatewaysWhereKnown();
    void columnOfOneOrder_data();
    void columnOfOneOrder();
    void amountsOnTheRecord();
    void pageKeepsEachOrderOnce();
    void repeatOnTheNextPageReplacesTheRow();
    void syncKeepsTheHigherPrintCount();
    void waybillNumberShapes_data();
    void waybillNumberShapes();
    void newOrderWithoutIdWaitsForIt_data();
    void newOrderWithoutIdWaitsForIt();
    void childAndSignBackWaybills();
    void failingRouteRowRollsThePageBack();
    void pageHeader_data();
    void pageHeader();
    void flowFromCountries_data();
    void flowFromCountries();
};

void TestGrabbedOrders::columnOfOneOrder_data()
{
    QTest::addColumn<QJsonObject>("order");
    // The digits that say which fields are masked. With "16" the sender's contact and the
    // receiver's address are hidden, while the receiver's contact and the sender's address stay
    // readable, so the rows below check both sides of the choice.
    QTest::addColumn<QString>("maskDigits");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    const QJsonObject o = baseOrder();
    const QString none;
    QTest::newRow("masked sender contact") << o << "16"
                                           << "de_contact"
                                           << "***";
    QTest::newRow("masked receiver address") << o << "16"
                                             << "re_address"
                                             << "***省***市***区***街***号";
    QTest::newRow("unmasked receiver contact") << o << "16"
                                               << "re_contact"
                                               << "顾客甲";
    // The address column holds province, city, district and street joined without separators. The
    // province is also kept in a column of its own, as the next row shows for the receiver.
    QTest::newRow("sender address joined") << o << "16"
                                           << "de_address"
                                           << "广东省深圳市南山区科技园1号";
    QTest::newRow("receiver province") << o << none << "re_province"
                                       << "浙江省";
    QTest::newRow("masked phones") << o << "25"
                                   << "re_tel"
                                   << "***********";
    // The dialling code is turned into HK, and the flow is worked out from the converted country:
    // HK to CN gives 1, as in flowFromCountries.
    QTest::newRow("852 sender") << with(o, {{"deCountry", "852"}}) << none << "de_country"
                                << "HK";
    QTest::newRow("852 flow") << with(o, {{"deCountry", "852"}}) << none << "waybill_order_flow"
                              << "1";
    // The three lists run in parallel, split at commas. Tea has price 10 and count 2; Cup has
    // price 5 and an empty count, which is taken as 1. The empty remark does not replace the
    // summary.
    QTest::newRow("goods summary") << with(
        o, {{"itemName", "Tea,Cup"}, {"itemCount", "2,"}, {"itemPrice", "10,5"}, {"itemMsg", ""}})
                                   << none << "item_msg"
                                   << "Tea[10]*2,Cup[5]*1";
    // Without any goods the summary still has one entry, with no name and no price, and only its
    // default count of 1 is left to show.
    QTest::newRow("no goods") << o << none << "item_msg"
                              << "*1";
    QTest::newRow("goods remark wins")
        << with(o, {{"itemName", "Tea"}, {"itemMsg", "易碎品"}}) << none << "item_msg"
        << "易碎品";
    // The creation time keeps its milliseconds, whereas the order time from the same stamp is cut
    // to whole seconds.
    QTest::newRow("create time with ms") << o << none << "create_time"
                                         << "2020-09-13 20:26:40.123";
    QTest::newRow("order time") << o << none << "commit_time"
                                << "2020-09-13 20:26:40";
    QTest::newRow("order time as text")
        << with(o, {{"orderTime", "1600000000123"}}) << none << "commit_time"
        << "2020-09-13 20:26:40";
    QTest::newRow("no order time: creation time")
        << with(o, {{"createTime", 1600003600000.0}}, {"orderTime"}) << none << "commit_time"
        << "2020-09-13 21:26:40";
    QTest::newRow("no times: sync time")
        << with(o, {}, {"orderTime", "createTime"}) << none << "commit_time"
        << "2026-12-13 09:30:00";
    // Unlike the order time, a missing print time has no substitute: a date here would claim a
    // print that the order does not name.
    QTest::newRow("no print time") << o << none << "print_time"
                                   << "";
    // The 999 milliseconds are dropped, not rounded up to the next second.
    QTest::newRow("print time") << with(o, {{"printTime", 1600000000999.0}}) << none << "print_time"
                                << "2020-09-13 20:26:40";
    QTest::newRow("sign confirm number")
        << with(o, {{"isSignConfirm", 1}}) << none << "is_sign_confirm"
        << "1";
    // A count sent as text reads as the number.
    QTest::newRow("sign confirm text")
        << with(o, {{"isSignConfirm", "1"}}) << none << "is_sign_confirm"
        << "1";
    // A null zone and a missing one are stored differently: null gives an empty text, a missing
    // key gives 0.
    QTest::newRow("warm zone null")
        << with(o, {{"temperatureArea", QJsonValue()}}) << none << "warm_zone"
        << "";
    QTest::newRow("warm zone missing") << o << none << "warm_zone"
                                       << "0";
    QTest::newRow("warm zone 3") << with(o, {{"temperatureArea", 3}}) << none << "warm_zone"
                                 << "3";
    // The service sends the number of a slot and the column gets its hours. A number with no slot,
    // such as 7 in the next row, gives an empty text and does not fail the write.
    QTest::newRow("slot 3") << with(o, {{"deliveryTime", "3"}}) << none << "delivery_time"
                            << "13:00-15:00";
    QTest::newRow("slot 7") << with(o, {{"deliveryTime", "7"}}) << none << "delivery_time"
                            << "";
    // A date the calendar does not have is dropped; it is not moved on to March.
    QTest::newRow("no 30 February")
        << with(o, {{"deliveryDate", "2026-02-30"}}) << none << "delivery_date"
        << "";
    QTest::newRow("delivery date")
        << with(o, {{"deliveryDate", "2026-12-20"}}) << none << "delivery_date"
        << "2026-12-20";
    // PREM sets the plus flag alone. The two rows after this one make sure that the basic and the
    // two-person flags are left at 0.
    QTest::newRow("PREM plus") << with(o, {{"specialDeliveryTypeCode", "PREM"}}) << none
                               << "is_kej_plus_server"
                               << "1";
    QTest::newRow("PREM basic") << with(o, {{"specialDeliveryTypeCode", "PREM"}}) << none
                                << "is_kej_server"
                                << "0";
    QTest::newRow("PREM two-person")
        << with(o, {{"specialDeliveryTypeCode", "PREM"}}) << none << "is_double_delivery"
        << "0";
    // The same customerCode goes to a column chosen by payMethod: "1" puts it in customer_code,
    // "4" in third_pay_cust_code, and with "2" customer_code stays empty.
    QTest::newRow("monthly card") << o << none << "customer_code"
                                  << "0210001234";
    QTest::newRow("cash: no card") << with(o, {{"payMethod", "2"}}) << none << "customer_code"
                                   << "";
    QTest::newRow("third party card")
        << with(o, {{"payMethod", "4"}}) << none << "third_pay_cust_code"
        << "0210001234";
    // Custom fields are read from the attr keys. custField1 has no effect, either beside attr001
    // or alone, as the next row shows.
    QTest::newRow("custom field from attr")
        << with(o, {{"attr001", "A1"}, {"custField1", "C1"}}) << none << "cust_field1"
        << "A1";
    QTest::newRow("custField ignored") << with(o, {{"custField1", "C1"}}) << none << "cust_field1"
                                       << "";
    // The fifth custom field is stored in a reserved column, not in one of the cust_field kind.
    // The client code and the sender's tax number below also use reserved columns, so these must
    // not be given a second use.
    QTest::newRow("fifth custom field") << with(o, {{"attr005", "A5"}}) << none << "reserved_field3"
                                        << "A5";
    QTest::newRow("client code") << with(o, {{"clientCode", "KXSHOP01"}}) << none
                                 << "reserved_field1"
                                 << "KXSHOP01";
    QTest::newRow("template") << with(o, {{"template", "T9001"}}) << none << "template_code"
                              << "T9001";
    QTest::newRow("zip code") << with(o, {{"deZipCode", "518000"}}) << none << "de_postcode"
                              << "518000";
    QTest::newRow("mail") << with(o, {{"reEmail", "gu@example.com"}}) << none << "re_mailbox"
                          << "gu@example.com";
    QTest::newRow("sender tax") << with(o, {{"deTax", "TX1"}}) << none << "reserved_field4"
                                << "TX1";
    QTest::newRow("order status text") << with(o, {{"orderStatus", "2"}}) << none << "order_status"
                                       << "2";
    // The source sent by the service is not taken over, and neither is the nqpOrderId of the next
    // row.
    QTest::newRow("source stays 0") << with(o, {{"orderSource", "3"}}) << none << "order_source"
                                    << "0";
    QTest::newRow("no nqp order id") << with(o, {{"nqpOrderId", "N1"}}) << none << "nqp_order_id"
                                     << "";
    // The service's id has its own column, ser_seq_id. The table's seq_id is a different number,
    // given when the row is written.
    QTest::newRow("server seq id") << with(o, {{"seqId", "880001"}}) << none << "ser_seq_id"
                                   << "880001";
}

// Each data row writes a single order into a new fixture and reads one column back. Comparing with
// a list of one also proves that exactly one row was stored.
void TestGrabbedOrders::columnOfOneOrder()
{
    QFETCH(QJsonObject, order);
    QFETCH(QString, maskDigits);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const GrabbedPageWrite w =
        writeGrabbedOrders(f.db()->userDatabase(), writer, QJsonArray{order},
                           OrderMaskFlags::fromDigits(maskDigits, true), kSyncTime);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(w.orders, 1);
    // The column name is put into the statement as text because SQL cannot bind a name as a value.
    // It comes from the data rows above.
    QCOMPARE(f.column(QStringLiteral("select %1 from grab_order_waybill").arg(column)),
             QStringList{expected});
}

// Converts the order straight into a record and stores nothing. Both amounts come out as texts
// with two decimals: the number 12.5 as 12.50 and the text "3" as 3.00.
void TestGrabbedOrders::amountsOnTheRecord()
{
    // The row writer stores amounts as numbers (a zero as NULL): the text
    // the conversion gives is read on the record.
    auto record = OrderRecord::createComplete();
    // An amount may come as a number or as text.
    grabbedOrderFromJson(*record, with(baseOrder(), {{"insureFee", 12.5}, {"codFee", "3"}}),
                         OrderMaskFlags(), kSyncTime);
    QCOMPARE(record->insureFee, QStringLiteral("12.50"));
    QCOMPARE(record->codFee, QStringLiteral("3.00"));
    QCOMPARE(record->grabCustomerCode, QStringLiteral("0210001234"));
    // The base order names no goods, yet the record has one entry, in line with the "*1" expected
    // for such an order's goods text.
    QCOMPARE(int(record->goods.size()), 1);
}

// Six entries lead to one row. The second repeats the first apart from the contact and is skipped;
// the next three have no number. The last differs from the first only in allWaybillNo, which is
// enough for it not to count as a repeat, so it is written over the first.
void TestGrabbedOrders::pageKeepsEachOrderOnce()
{
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QJsonObject a = baseOrder(QStringLiteral("KX7100000001"));
    const QJsonObject noNumber = with(baseOrder(), {}, {"waybillNo", "allWaybillNo"});
    const QJsonArray page{a, with(a, {{"reContact", "别人"}}), noNumber,
                          with(noNumber, {{"orderId", "GO2"}}),
                          with(baseOrder(), {{"orderId", "GO3"}, {"waybillNo", QJsonValue()}}),
                          with(a, {{"allWaybillNo", "KX7100000001,KX7100000002"}})};
    const GrabbedPageWrite w =
        writeGrabbedOrders(f.db()->userDatabase(), writer, page, OrderMaskFlags(), kSyncTime);
    QVERIFY(w.ok);
    QCOMPARE(w.skipped, 1);
    // Orders without a waybill number (missing or null) are counted apart
    // and never stored: one would replace another's row.
    QCOMPARE(w.withoutNumber, 3);
    // The last kept order has the number of the first and replaces its row.
    QCOMPARE(f.column("select waybill_no || '|' || waybill_sub_no || '|' || re_contact from "
                      "grab_order_waybill order by seq_id"),
             (QStringList{"KX7100000001|KX7100000002|顾客甲"}));
    // There is one route row for each number of the order. KX7100000001 was written twice by this
    // page and is still listed once.
    QCOMPARE(f.column("select waybillNo from order_waybill_route order by waybillNo"),
             (QStringList{"KX7100000001", "KX7100000002"}));
}

void TestGrabbedOrders::repeatOnTheNextPageReplacesTheRow()
{
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QSqlDatabase db = f.db()->userDatabase();
    QVERIFY(writeGrabbedOrders(db, writer, {baseOrder()}, OrderMaskFlags(), kSyncTime).ok);
    // Marks the stored row, so that the check below can tell a new row from an updated one.
    QSqlQuery(db).exec("update grab_order_waybill set select_status = 1");
    const QString firstSeq = f.column("select seq_id from grab_order_waybill").value(0);
    QVERIFY(writeGrabbedOrders(db, writer, {with(baseOrder(), {{"printStatus", 2}})},
                               OrderMaskFlags(), kSyncTime)
                .ok);
    QCOMPARE(f.count("grab_order_waybill"), 1);
    // A repeated order gets a new seq_id, so a seq_id remembered before a sync may no longer find
    // its row afterwards. The selection mark is gone too, back to 0, while the print status 2
    // comes from the new order.
    QVERIFY(f.column("select seq_id from grab_order_waybill").value(0) != firstSeq);
    QCOMPARE(f.column("select select_status || '|' || print_status from grab_order_waybill"),
             QStringList{"0|2"});
}

// A sync never lowers the count of a row printed here: the service's count
// of a reply that left before the prints reached it is lower. A higher
// count of the service (prints elsewhere) is taken.
void TestGrabbedOrders::syncKeepsTheHigherPrintCount()
{
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QSqlDatabase db = f.db()->userDatabase();
    QVERIFY(writeGrabbedOrders(db, writer, {baseOrder("KX7100000001"), baseOrder("KX7100000002")},
                               OrderMaskFlags(), kSyncTime)
                .ok);
    // Two prints made here take the first order from 0 to 2, the later one at 09:41. The second
    // order is not printed here and stays at 0.
    QVERIFY(f.db()->raisePrintStatus("grab_order_waybill", "KX7100000001", "2026-12-13 09:40:00"));
    QVERIFY(f.db()->raisePrintStatus("grab_order_waybill", "KX7100000001", "2026-12-13 09:41:00"));
    // The service reports 1 with a print time for the first order: the lower count loses, and its
    // time is refused with it, so count and time still belong together. For the second order it
    // reports 3, sent as text, which beats the 0 stored here.
    QVERIFY(writeGrabbedOrders(
                db, writer,
                {with(baseOrder("KX7100000001"), {{"printStatus", 1}, {"printTime", 1600000000999.0}}),
                 with(baseOrder("KX7100000002"), {{"printStatus", "3"}})},
                OrderMaskFlags(), kSyncTime)
                .ok);
    // ifnull is needed for rows without a print time: in SQL, joining a NULL to a text makes the
    // whole result NULL.
    QCOMPARE(f.column("select waybill_no || '|' || print_status || '|' || ifnull(print_time, '') from "
                      "grab_order_waybill order by waybill_no"),
             (QStringList{"KX7100000001|2|2026-12-13 09:41:00", "KX7100000002|3|"}));
}

void TestGrabbedOrders::waybillNumberShapes_data()
{
    QTest::addColumn<QJsonValue>("number"); // the order's "waybillNo"
    QTest::addColumn<QString>("stored");    // the row it writes; empty: none
    QTest::newRow("text") << QJsonValue("7100000001") << "7100000001";
    // The value is above the range of a 32-bit integer, and it must come out with all its digits,
    // not in exponent form.
    QTest::newRow("number") << QJsonValue(7100000001.0) << "7100000001";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
    QTest::newRow("empty text") << QJsonValue("") << "";
    // The digits inside the object are not searched for: a value that is neither text nor number
    // counts as no number.
    QTest::newRow("object") << QJsonValue(QJsonObject{{"no", "7100000001"}}) << "";
}

// An order names its row by its waybill number, as text or as a number. One
// that names none writes nothing: not over a row without a number either.
void TestGrabbedOrders::waybillNumberShapes()
{
    QFETCH(QJsonValue, number);
    QFETCH(QString, stored);
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QSqlDatabase db = f.db()->userDatabase();
    QVERIFY(writeGrabbedOrders(db, writer, {baseOrder("7100000001")}, OrderMaskFlags(), kSyncTime)
                .ok);
    // The stored row has a print count of 1. The expected rows show 1 in every case, as the count
    // is kept even where the new order replaces the row.
    QVERIFY(f.db()->raisePrintStatus("grab_order_waybill", "7100000001", "2026-12-13 09:40:00"));
    // A row that has an empty number already. If an order without a number were stored under an
    // empty text, it would overwrite this row, and the comparison at the end would show the new
    // contact.
    QVERIFY(f.db()->exec("insert into grab_order_waybill (waybill_no, order_id, re_contact, "
                         "print_status) values ('', 'GO0', '无单号', 0)"));
    const GrabbedPageWrite w = writeGrabbedOrders(
        db, writer, {with(baseOrder(), {{"waybillNo", number}, {"reContact", "新收件人"}})},
        OrderMaskFlags(), kSyncTime);
    QVERIFY(w.ok);
    QCOMPARE(w.withoutNumber, stored.isEmpty() ? 1 : 0);
    // The empty number sorts before the digits, so the row without a number is first in the
    // expected list.
    QCOMPARE(f.column("select waybill_no || '|' || re_contact || '|' || print_status from "
                      "grab_order_waybill order by waybill_no"),
             (QStringList{"|无单号|0", stored.isEmpty() ? "7100000001|顾客甲|1"
                                                        : "7100000001|新收件人|1"}));
}

void TestGrabbedOrders::newOrderWithoutIdWaitsForIt_data()
{
    // An undefined value cannot be sent in JSON, so it serves as the sign to leave the key out
    // altogether.
    QTest::addColumn<QJsonValue>("id"); // the "seqId" the orders come with; undefined: none
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty text") << QJsonValue("");
    QTest::newRow("object") << QJsonValue(QJsonObject{{"id", 1}});
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
}

// An order the service names by no id on its first sync is not stored (its
// prints would be counted under no id and the service would never have
// them): it is counted, once however often the page names it, and the sync
// that names its id stores it. An order stored before keeps its id; one the
// same page also names with its id is stored, not counted.
void TestGrabbedOrders::newOrderWithoutIdWaitsForIt()
{
    QFETCH(QJsonValue, id);
    // Takes the id away in the manner of the data row: by removing the key, or by replacing its
    // value with one that names no id.
    auto withoutId = [&id](const QJsonObject &order) {
        return id.isUndefined() ? with(order, {}, {"seqId"}) : with(order, {{"seqId", id}});
    };
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QSqlDatabase db = f.db()->userDatabase();
    QVERIFY(writeGrabbedOrders(db, writer, {baseOrder("KX7100000001")}, OrderMaskFlags(), kSyncTime)
                .ok);
    const QJsonObject fresh = baseOrder("KX7100000002");
    const QJsonObject both = baseOrder("KX7100000003");
    // Five entries, three orders. The first is stored already, takes the new contact and keeps its
    // id. The second order comes twice without an id and is counted once. The third comes without
    // an id and then with one, so it is stored and not counted. That leaves withoutId at 1.
    GrabbedPageWrite w = writeGrabbedOrders(
        db, writer,
        {withoutId(with(baseOrder("KX7100000001"), {{"reContact", "新收件人"}})), withoutId(fresh),
         withoutId(with(fresh, {{"reContact", "再来一次"}})), withoutId(both), both},
        OrderMaskFlags(), kSyncTime);
    QVERIFY(w.ok);
    QCOMPARE(w.withoutId, 1);
    QCOMPARE(w.withoutNumber, 0);
    const QString rows = QStringLiteral("select waybill_no || '|' || ser_seq_id || '|' || "
                                        "re_contact from grab_order_waybill order by waybill_no");
    QCOMPARE(f.column(rows), (QStringList{"KX7100000001|SKX7100000001|新收件人",
                                          "KX7100000003|SKX7100000003|顾客甲"}));
    // An order that has to wait leaves no route row behind either, so nothing refers to an order
    // that is not in the table.
    QCOMPARE(f.count("order_waybill_route", "waybillNo = 'KX7100000002'"), 0);

    // The next sync names the id, and the waiting order is stored like any new one. The two rows
    // stored earlier must not change.
    w = writeGrabbedOrders(db, writer, {fresh}, OrderMaskFlags(), kSyncTime);
    QVERIFY(w.ok);
    QCOMPARE(w.withoutId, 0);
    QCOMPARE(f.column(rows), (QStringList{"KX7100000001|SKX7100000001|新收件人",
                                          "KX7100000002|SKX7100000002|顾客甲",
                                          "KX7100000003|SKX7100000003|顾客甲"}));
}

// The type decides what is written. The child waybill (1) leaves nothing, the sign-back waybill
// (2) only a route row, and the ordinary order its own row plus a route row for each of its three
// numbers: 1 order and 1 + 3 = 4 route rows.
void TestGrabbedOrders::childAndSignBackWaybills()
{
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QJsonArray page{
        with(baseOrder("KX7100000011"), {{"waybillType", 1}, {"parentWaybill", "KX7100000012"}}),
        with(baseOrder("KX7100000021"), {{"waybillType", 2}}),
        with(baseOrder("KX7100000031"),
             {{"allWaybillNo", "KX7100000031,KX7100000032,KX7100000033"}})};
    const GrabbedPageWrite w =
        writeGrabbedOrders(f.db()->userDatabase(), writer, page, OrderMaskFlags(), kSyncTime);
    QVERIFY(w.ok);
    QCOMPARE(w.orders, 1);
    QCOMPARE(w.routeRows, 4);
    QCOMPARE(f.column("select waybill_no from grab_order_waybill"), QStringList{"KX7100000031"});
    QCOMPARE(
        f.column("select waybillNo || '|' || proCode from order_waybill_route order by waybillNo"),
        (QStringList{"KX7100000021|T6", "KX7100000031|T6", "KX7100000032|T6", "KX7100000033|T6"}));
}

// With the route table renamed, the route rows cannot be written. The page is one unit: neither of
// its two orders may remain, since an order stored without its route rows would be incomplete. The
// caller gets ok false and an error text.
void TestGrabbedOrders::failingRouteRowRollsThePageBack()
{
    GrabFixture f(false);
    QVERIFY(f.isValid());
    OrderWaybillOperator writer;
    const QSqlDatabase db = f.db()->userDatabase();
    QVERIFY(QSqlQuery(db).exec("alter table order_waybill_route rename to route_aside"));
    const GrabbedPageWrite w =
        writeGrabbedOrders(db, writer, {baseOrder("KX7100000041"), baseOrder("KX7100000042")},
                           OrderMaskFlags(), kSyncTime);
    QVERIFY(!w.ok);
    QVERIFY(!w.error.isEmpty());
    QCOMPARE(f.count("grab_order_waybill"), 0);
}

void TestGrabbedOrders::pageHeader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("orders");
    // Tells an empty page from an unreadable one: true only if "lists" is an array, even an empty
    // one. The number of orders is 0 in both cases and cannot show the difference.
    QTest::addColumn<bool>("listsRead");
    QTest::newRow("page") << QByteArray(
        R"({"success":true,"obj":{"pages":3,"total":45,"lists":[{},{}]}})")
                          << 3 << 45 << 2 << true;
    QTest::newRow("empty list, more pages")
        << QByteArray(R"({"success":true,"obj":{"pages":3,"total":45,"lists":[]}})") << 3 << 45
        << 0 << true;
    // Counts as texts read as the numbers; 45 orders fill 3 pages even when
    // the page count is missing or null.
    QTest::newRow("pages as text")
        << QByteArray(R"({"success":true,"obj":{"pages":"3","total":"45"}})") << 3 << 45 << 0
        << false;
    // The blanks around the number are ignored as well.
    QTest::newRow("pages missing, total as text")
        << QByteArray(R"({"success":true,"obj":{"total":" 45 ","lists":[{}]}})") << 3 << 45 << 1
        << true;
    // 41 orders still need 3 pages, which fits twenty to a page: 20 + 20 + 1.
    QTest::newRow("pages null")
        << QByteArray(R"({"success":true,"obj":{"pages":null,"total":41}})") << 3 << 41 << 0
        << false;
    // A page count that is too low is raised to what the total needs, as otherwise the orders
    // after the first page would not be fetched.
    QTest::newRow("pages below the total's")
        << QByteArray(R"({"success":true,"obj":{"pages":1,"total":21}})") << 2 << 21 << 0 << false;
    // A page count beyond the total's never ends with empty pages.
    QTest::newRow("pages 1e9, total 45")
        << QByteArray(R"({"success":true,"obj":{"pages":1e9,"total":45,"lists":[]}})") << 3 << 45
        << 0 << true;
    // With no total there is nothing to limit the page count by, so it is passed on as sent.
    // Whoever loops over the pages cannot rely on it being small.
    QTest::newRow("pages 1e9, no total")
        << QByteArray(R"({"success":true,"obj":{"pages":1e9,"lists":[]}})") << 1000000000 << 0
        << 0 << true;
    // A word and a true are not counts: both read as 0, not as 1 for the true.
    QTest::newRow("counts not numbers")
        << QByteArray(R"({"success":true,"obj":{"pages":"三","total":true}})") << 0 << 0 << 0
        << false;
    QTest::newRow("lists an object")
        << QByteArray(R"({"success":true,"obj":{"pages":3,"total":45,"lists":{"a":{}}}})") << 3
        << 45 << 0 << false;
    QTest::newRow("lists null")
        << QByteArray(R"({"success":true,"obj":{"pages":3,"total":45,"lists":null}})") << 3 << 45
        << 0 << false;
    QTest::newRow("no obj") << QByteArray(R"({"success":true})") << 0 << 0 << 0 << false;
}

void TestGrabbedOrders::pageHeader()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, pages);
    QFETCH(int, total);
    QFETCH(int, orders);
    QFETCH(bool, listsRead);
    // A reply that is not valid JSON becomes an empty object here and reads like the "no obj" row,
    // so a slip in one of the raw texts above shows up as zeros rather than as a parse error.
    const GrabbedPage page = GrabbedPage::read(QJsonDocument::fromJson(reply).object());
    QCOMPARE(page.pages, pages);
    QCOMPARE(page.total, total);
    QCOMPARE(page.lists.size(), orders);
    QCOMPARE(page.listsRead, listsRead);
}

void TestGrabbedOrders::flowFromCountries_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("re");
    // In these rows 0 stands for an order within the mainland, 1 for one sent from HK or 台湾, and 2
    // for the other cases.
    QTest::addColumn<int>("flow");
    QTest::newRow("HK to mainland") << "HK"
                                    << "CN" << 1;
    QTest::newRow("mainland to abroad") << "CN"
                                        << "US" << 2;
    QTest::newRow("both empty") << ""
                                << "" << 0;
    // An empty country counts as the mainland, which is why this is 2 and two empty ones give 0.
    QTest::newRow("empty to HK") << ""
                                 << "HK" << 2;
    QTest::newRow("中国内地 to 中国") << "中国内地"
                                      << "中国" << 0;
    // The sender decides: the result is 1 although the receiver is not in the mainland.
    QTest::newRow("台湾 to 澳门") << "台湾"
                                  << "澳门" << 1;
    // Lower-case cn is not recognised as the mainland, so the two differ and give 2, where CN to
    // CN would be 0.
    QTest::newRow("case counts") << "cn"
                                 << "CN" << 2;
}

void TestGrabbedOrders::flowFromCountries()
{
    QFETCH(QString, de);
    QFETCH(QString, re);
    QFETCH(int, flow);
    QCOMPARE(grabbedOrderFlow(de, re), flow);
}

// An order that names no time of its own takes the time of its sync: the
// gateway's where the run has heard it (this computer's clock eight days
// behind would make it old enough for the page's purge), else this
// computer's.
void TestGrabbedOrders::syncTimeIsTheGatewaysWhereKnown()
{
    // 02:00 UTC is 10:00 in Shanghai, so a result left in UTC would show a different hour when
    // written as text.
    const QDateTime gateway(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC);
    ManualClock behind(gateway.addDays(-8).toLocalTime());
    Clock::install(&behind);
    // With both clocks set by hand no time passes between hearing the gateway and asking for the
    // sync time, so the checks can ask for equality to the millisecond.
    ManualSteadyClock steady(1000);
    SteadyClock::install(&steady);
    // The installed clocks are locals of this test. The guard is declared after them and so runs
    // before they are destroyed, also when a failed check returns early; otherwise later tests
    // would use pointers to dead objects or this test's gateway time.
    const auto restore = qScopeGuard([] {
        Clock::install(nullptr);
        SteadyClock::install(nullptr);
        GatewayClock::forget();
    });
    // Drops any gateway time heard earlier in the run; with one still known, the first check would
    // not see this computer's clock.
    GatewayClock::forget();
    QCOMPARE(grabSyncTime(), behind.now());
    GatewayClock::heard(gateway);
    QCOMPARE(grabSyncTime(), gateway);
    // Two QDateTime values are equal when they mean the same moment, whatever their zone, so the
    // comparison above would accept a UTC result. The local form is checked on its own because the
    // stored times are local texts.
    QCOMPARE(grabSyncTime().timeSpec(), Qt::LocalTime);
}

NQP_TEST_MAIN(TestGrabbedOrders)
#include "tst_grabbedorders.moc"
