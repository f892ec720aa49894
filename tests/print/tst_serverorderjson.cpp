// The order objects of the order service turned into order records, stored
// by the row writers and read back from a real encrypted file.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <time.h>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "print/ServerOrderJson.h"

namespace {

// The fields a row of order_waybill does not keep (or keeps as numbers),
// read from the record.
QString recordField(const OrderRecord &r, const QString &name)
{
    // The values are handed back as text, so conversion() can compare them with the right-hand
    // side of a check in the same way as a column.
    if (name == "goods")
        return QString::number(r.goods.size());
    if (name == "goods1.count")
        return r.goods.size() > 1 ? r.goods.at(1)->count : QStringLiteral("<none>");
    // The amount in the record and the one in the column differ in form: for 5 the record gives
    // "5.00" and the insure_fee column "5". That is why the amounts are checked on both sides.
    if (name == "insureFee")
        return r.insureFee;
    if (name == "standardPack")
        return r.standardPack;
    if (name == "codFee")
        return r.codFee;
    if (name == "routeWaybillNo")
        return r.routeWaybillNo;
    if (name == "parentWaybill")
        return r.parentWaybill;
    if (name == "waybillType")
        return QString::number(r.waybillType);
    // The sender, the receiver and the service are reached through pointers without a test for
    // null, so the record has to come from OrderRecord::createComplete(), as it does in
    // conversion().
    if (name == "de.phone")
        return r.sender->phone;
    if (name == "re.phone")
        return r.receiver->phone;
    if (name == "specialDeliveryTypeCode")
        return r.specialDeliveryTypeCode;
    if (name == "kejPlus")
        return r.service->kejPlus;
    if (name == "payCard")
        return r.payCard;
    // A name that matches none of the above gives a text that no row expects, so a misspelt
    // "record:" check fails and does not pass as an empty value.
    return QStringLiteral("<unknown field>");
}

} // namespace

// Checks how an order object of the service becomes a record and then rows. conversion() takes the
// whole path: JSON, orderFromServerJson(), the two save calls, then a select on the user database.
// creationTimeAtGateway() stops at the record, and maskFlagsFromDigits() looks at the flags alone.
// The tests share the process's TZ variable, so a test that changes it must put it back before it
// can return.
class TestServerOrderJson : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test. The expected texts of conversion_data() hold
    // at UTC+8 alone: the instant 0, for one, reads there as 1970-01-01 08:00:00.
    void initTestCase()
    {
        // The stored times are local times: the test's zone is fixed.
        qputenv("TZ", "Asia/Shanghai");
        // The C library takes a changed TZ into account for certain after tzset(), so the call
        // follows each change of the variable.
        tzset();
    }

    // Qt Test pairs the slots by name: it calls the one ending in _data first, then runs its
    // partner once per row of the table. Renaming one of the two breaks the pair.
    void conversion_data();
    void conversion();
    void maskFlagsFromDigits_data();
    void maskFlagsFromDigits();
    void creationTimeAtGateway_data();
    void creationTimeAtGateway();
};

// Each row sets a zone, the createTime as sent, and the two texts expected in the record. An empty
// "local" means that the local time is not compared in that row; an empty "atGateway" is compared
// and means that no time is held.
void TestServerOrderJson::creationTimeAtGateway_data()
{
    QTest::addColumn<QByteArray>("zone");  // this machine's
    QTest::addColumn<QString>("json");     // "createTime" of the order
    QTest::addColumn<QString>("local");    // create_time: the local time of the instant
    QTest::addColumn<QString>("atGateway"); // the record's time as the gateway holds it

    const QString china = QStringLiteral("2025-12-11 13:48:29.876");
    QTest::newRow("ms, China") << QByteArray("Asia/Shanghai") << R"({"createTime":1765432109876})"
                               << china << china;
    // 1765432109876 is the instant 05:48:29.876 UTC on 11 December 2025. Eight hours on, it is
    // 13:48:29.876 in China, the text the gateway holds in all three zones of the millisecond
    // rows.
    QTest::newRow("ms, UTC") << QByteArray("UTC") << R"({"createTime":1765432109876})"
                             << "2025-12-11 05:48:29.876" << china;
    // New York is five hours behind UTC in December, so 05:48:29.876 becomes 00:48:29.876 on the
    // same day. The milliseconds come as text here and must read the same as the number.
    QTest::newRow("ms as text, New York")
        << QByteArray("America/New_York") << R"({"createTime":"1765432109876"})"
        << "2025-12-11 00:48:29.876" << china;
    // The client sent China time: given back, it is stored as the same
    // instant in this machine's zone, and held as it stands.
    QTest::newRow("text sent, UTC") << QByteArray("UTC")
                                    << R"({"createTime":"2026-12-10 10:00:00.000"})"
                                    << "2026-12-10 02:00:00.000" << "2026-12-10 10:00:00.000";
    // A text without milliseconds keeps that form in both results: 10:00:00 in China is stored as
    // 02:00:00 in UTC, with no ".000" added.
    QTest::newRow("text in seconds, UTC")
        << QByteArray("UTC") << R"({"createTime":"2026-12-10 10:00:00"})"
        << "2026-12-10 02:00:00" << "2026-12-10 10:00:00";
    QTest::newRow("text sent, China") << QByteArray("Asia/Shanghai")
                                      << R"({"createTime":"2026-12-10 10:00:00.000"})"
                                      << "2026-12-10 10:00:00.000" << "2026-12-10 10:00:00.000";
    // A time the clocks of New York skip: still the time the client sent.
    QTest::newRow("text in a skipped hour, New York")
        << QByteArray("America/New_York") << R"({"createTime":"2026-03-08 02:30:00.125"})"
        << "" << "2026-03-08 02:30:00.125";
    // "x" is neither a number nor a time, so the record must hold an empty gateway time. The local
    // time is left out of the comparison here.
    QTest::newRow("no time") << QByteArray("UTC") << R"({"createTime":"x"})" << ""
                             << "";
}

// The creation time the gateway holds is China time whatever this machine's
// zone; the stored one stays the local time of that instant.
void TestServerOrderJson::creationTimeAtGateway()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, json);
    QFETCH(QString, local);
    QFETCH(QString, atGateway);
    // initTestCase() has set TZ, so there is a definite value to go back to after the conversion.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    QJsonObject order{{"waybillNo", "W1"}, {"allWaybillNo", "W1"}, {"orderId", "O1"}};
    const QJsonObject extra = QJsonDocument::fromJson(json.toUtf8()).object();
    // insert() replaces the value of a key that is there already, so a row may override the base
    // order's keys as well as add new ones.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.insert(it.key(), it.value());
    auto record = OrderRecord::createComplete();
    // No digits and no masking are passed, so the times are converted with the masks out of play.
    orderFromServerJson(*record, order, OrderMaskFlags::fromDigits(QString(), false));
    // Both results are copied before the zone is put back and compared after that. A failing
    // QCOMPARE returns from the function at once; with the comparison first, the zone of this row
    // would stay on for the tests that follow.
    const QString created = record->createTime;
    const QString held = record->submitCreateTime;
    qputenv("TZ", before);
    tzset();
    if (!local.isEmpty())
        QCOMPARE(created, local);
    QCOMPARE(held, atGateway);
}

// The keys of a row are laid over a base order whose waybillNo and allWaybillNo are both W1. In a
// check, nothing after the "=" means that the value must read as empty.
void TestServerOrderJson::conversion_data()
{
    QTest::addColumn<QString>("json");   // keys added to a base order W1
    QTest::addColumn<QString>("digits"); // masking digits
    QTest::addColumn<bool>("masking");   // search import (true) or submit reply
    QTest::addColumn<QStringList>(
        "checks"); // "column=value", "route:<no>:column=value", "record:field=value"

    // Calling codes turn into letter codes, 853 into MO, while a country that comes as letters,
    // such as CN, is kept.
    QTest::newRow("country codes") << R"({"deCountry":"853","reCountry":"CN"})"
                                   << "" << false << QStringList{"de_country=MO", "re_country=CN"};
    QTest::newRow("852 and 886") << R"({"deCountry":"852","reCountry":"886"})"
                                 << "" << false << QStringList{"de_country=HK", "re_country=TW"};
    // Without an inputTime the commit time falls back to the instant 0, which is 08:00 at UTC+8. A
    // print time that was not sent stays empty instead.
    QTest::newRow("times") << R"({"createTime":1765432109876})"
                           << "" << false
                           << QStringList{"create_time=2025-12-11 13:48:29.876",
                                          "commit_time=1970-01-01 08:00:00", "print_time="};
    // Milliseconds as text are read like the number, and an inputTime of "x" ends at the same
    // instant 0 as one that was not sent.
    QTest::newRow("times as text")
        << R"({"createTime":"1765432109876","printTime":"1765432109000","inputTime":"x"})"
        << "" << false
        << QStringList{"create_time=2025-12-11 13:48:29.876", "print_time=2025-12-11 13:48:29",
                       "commit_time=1970-01-01 08:00:00"};
    QTest::newRow("amounts") << R"({"insureFee":5,"standardPack":2.5})"
                             << "" << false
                             << QStringList{"insure_fee=5", "record:insureFee=5.00",
                                            "record:standardPack=2.50"};
    // An amount may come as text.
    QTest::newRow("amount sent as text")
        << R"({"insureFee":"5"})"
        << "" << false << QStringList{"record:insureFee=5.00", "insure_fee=5"};
    // The fee of 12 is dropped when isCod is "0", in the column and in the record. The next row
    // sends the same fee with "1" and keeps it.
    QTest::newRow("no cash on delivery")
        << R"({"isCod":"0","codFee":12})"
        << "" << false << QStringList{"cod_fee=", "record:codFee=", "is_cod=0"};
    QTest::newRow("cash on delivery")
        << R"({"isCod":"1","codFee":12})"
        << "" << false << QStringList{"cod_fee=12", "record:codFee=12.00", "is_cod=1"};
    QTest::newRow("cash payment ignores the card")
        << R"({"payMethod":"2","customerCode":"7551234567"})"
        << "" << false << QStringList{"customer_code=", "pay_method=2"};
    // The pay method decides which card survives: "1" keeps customerCode and clears the
    // third-party one even though both were sent; "4" in the next row does the opposite.
    QTest::newRow("monthly card")
        << R"({"payMethod":"1","customerCode":"7551234567","thirdPayCustCode":"X"})"
        << "" << false << QStringList{"customer_code=7551234567", "third_pay_cust_code="};
    // payCard follows the card that was kept, here the third-party number 0201999.
    QTest::newRow("third-party card")
        << R"({"payMethod":"4","customerCode":"7551234567","thirdPayCustCode":"0201999"})"
        << "" << false
        << QStringList{"customer_code=", "third_pay_cust_code=0201999", "record:payCard=0201999"};
    // The names are split at the comma, but the single count belongs to the first: 书 gets 3 and
    // the count of 笔 stays empty in the record. The goods text writes an empty count as 1, hence
    // 笔*1.
    QTest::newRow("two names, one count")
        << R"({"itemName":"书,笔","itemCount":"3"})"
        << "" << false
        << QStringList{"item_msg=书*3,笔*1", "record:goods=2", "record:goods1.count="};
    // An order without goods still gets one entry with an empty name, which is why the text is
    // just "*1".
    QTest::newRow("no goods") << R"({})"
                              << "" << false << QStringList{"item_msg=*1", "record:goods=1"};
    // The goods text is put together as name, [id], [unit] and *count; the brackets appear when
    // the parts were sent, as the rows above without them show.
    QTest::newRow("id and unit") << R"({"itemName":"茶","itemId":"T01","itemUnit":"盒"})"
                                 << "" << false << QStringList{"item_msg=茶[T01][盒]*1"};
    // A goods text sent in itemMsg is stored as it stands, in place of one built from the name.
    QTest::newRow("server goods text wins") << R"({"itemName":"茶","itemMsg":"茶叶一盒"})"
                                            << "" << false << QStringList{"item_msg=茶叶一盒"};
    // The slot comes as a code and is stored as its hours: 3 becomes 13:00-15:00.
    QTest::newRow("delivery slot")
        << R"({"deliveryTime":"3","deliveryDate":"2026-12-01"})"
        << "" << false << QStringList{"delivery_time=13:00-15:00", "delivery_date=2026-12-01"};
    // A code without a slot, and a date that carries a time of day, are both stored as empty and
    // do not let the raw text through.
    QTest::newRow("unknown slot, date with time")
        << R"({"deliveryTime":"7","deliveryDate":"2026-12-01 10:00:00"})"
        << "" << false << QStringList{"delivery_time=", "delivery_date="};
    // PREM turns into the plus flag and is then cleared as a type code, so the record does not
    // carry the same choice twice. The other two service flags stay 0.
    QTest::newRow("plus service") << R"({"specialDeliveryTypeCode":"PREM"})"
                                  << "" << false
                                  << QStringList{
                                         "is_kej_plus_server=1", "is_kej_server=0",
                                         "is_double_delivery=0",
                                         "record:specialDeliveryTypeCode=", "record:kejPlus=true"};
    QTest::newRow("two-person delivery")
        << R"({"specialDeliveryTypeCode":"2"})"
        << "" << false << QStringList{"is_double_delivery=1", "is_kej_server=0"};
    // The first number of allWaybillNo is the order's own, so the sub number column gets W1C
    // alone. Both numbers get a route row with the same label, and the single quotes in
    // twoDimensionCode become double ones, which makes it valid JSON.
    QTest::newRow("route rows")
        << R"({"allWaybillNo":"W1,W1C","destRouteLabel":"755W-A","twoDimensionCode":"{'k':'v'}"})"
        << "" << false
        << QStringList{"waybill_sub_no=W1C", "route:W1:destRouteLabel=755W-A",
                       "route:W1C:destRouteLabel=755W-A",
                       "route:W1:twoDimensionCode={\"k\":\"v\"}"};
    // An order that comes in as child W2 is stored under its parent W1. The child's number
    // survives as routeWaybillNo, while the parent field and the type are reset, so the record
    // reads as an ordinary order.
    QTest::newRow("child waybill")
        << R"({"waybillType":1,"waybillNo":"W2","parentWaybill":"W1","allWaybillNo":"W1,W2"})"
        << "" << false
        << QStringList{"waybill_no=W1", "record:routeWaybillNo=W2",
                       "record:parentWaybill=", "record:waybillType=0"};
    // Digit 2 covers both numbers of the sender and digit 5 both of the receiver. The mask has a
    // fixed length, so "138" and "0755-1" come out alike. Names and addresses stay readable, as
    // their digits are not set.
    QTest::newRow("masked phones")
        << R"({"deContact":"张三","deTel":"0755-1","dePhone":"138","reTel":"020-2","rePhone":"139","reAddress":"广州市天河路1号"})"
        << "25" << true
        << QStringList{"de_contact=张三",
                       "de_tel=***********",
                       "re_tel=***********",
                       "record:de.phone=***********",
                       "record:re.phone=***********",
                       "re_address=广州市天河路1号"};
    // The digits 1 and 4 mask the contacts, 3 and 6 the addresses. The receiver's telephone stays
    // as sent because 5 is not among them.
    QTest::newRow("masks 1 3 4 6")
        << R"({"deContact":"张三","deAddress":"深圳市","reContact":"李四","reAddress":"广州市","reTel":"020-2"})"
        << "1346" << true
        << QStringList{"de_contact=***", "de_address=***省***市***区***街***号", "re_contact=***",
                       "re_address=***省***市***区***街***号", "re_tel=020-2"};
    // All six digits are set here, but masking is false, and that alone keeps the names and
    // numbers as sent.
    QTest::newRow("submit replies are never masked")
        << R"({"deContact":"张三","reTel":"020-2"})"
        << "123456" << false << QStringList{"de_contact=张三", "re_tel=020-2"};
    // A text field sent as a number reads as its digits.
    QTest::newRow("text sent as number") << R"({"actualWeight":1.5})"
                                         << "" << false << QStringList{"actual_weight=1.5"};
    // Counts read a JSON number or a text that holds one.
    QTest::newRow("numbers sent as text")
        << R"({"orderType":"1","orderStatus":"2","printStatus":"3","parcelQuantity":"4","temperatureArea":" 2 "})"
        << "" << false
        << QStringList{"waybill_order_flow=1", "order_status=2", "print_status=3",
                       "parcel_quantity=4", "warm_zone=2"};
    // A text counts as a number as a whole or not at all: "4件" gives 0 and not 4. "inf" gives 0
    // too, although a floating-point parser may accept it.
    QTest::newRow("texts that are no number")
        << R"({"orderStatus":"二","printStatus":"","parcelQuantity":"4件","temperatureArea":"inf"})"
        << "" << false
        << QStringList{"order_status=0", "print_status=0", "parcel_quantity=0", "warm_zone=0"};
    // The same values as in the row of numbers sent as text, now as JSON numbers; both forms must
    // store the same.
    QTest::newRow("numbers")
        << R"({"orderType":1,"orderStatus":2,"printStatus":3,"parcelQuantity":4,"temperatureArea":2})"
        << "" << false
        << QStringList{"waybill_order_flow=1", "order_status=2", "print_status=3",
                       "parcel_quantity=4", "warm_zone=2"};
    // Numbers beyond the integers they are read as end at the range's edge
    // (a plain conversion is undefined there).
    QTest::newRow("numbers beyond the range")
        << R"({"orderType":1e300,"orderStatus":3e9,"printStatus":-3e9,"parcelQuantity":-1e300,"inputTime":1e300})"
        << "" << false
        << QStringList{"waybill_order_flow=2147483647", "order_status=2147483647",
                       "print_status=-2147483648", "parcel_quantity=-2147483648",
                       "commit_time=1970-01-01 08:00:00"};
    // This text is 2 to the power of 64 minus 1, more than a signed 64-bit count of milliseconds
    // can hold, so the commit time falls back to the instant 0.
    QTest::newRow("time beyond the clock's range")
        << R"({"inputTime":"18446744073709551615"})"
        << "" << false << QStringList{"commit_time=1970-01-01 08:00:00"};
}

// Builds the order, converts it, saves it and then walks through the checks. The columns are read
// back from the database, while the "record:" checks look at the object in memory, which shows
// values that the row does not keep.
void TestServerOrderJson::conversion()
{
    QFETCH(QString, json);
    QFETCH(QString, digits);
    QFETCH(bool, masking);
    QFETCH(QStringList, checks);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QJsonObject order{{"waybillNo", "W1"}, {"allWaybillNo", "W1"}, {"orderId", "O1"}};
    const QJsonObject extra = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.insert(it.key(), it.value());

    auto record = OrderRecord::createComplete();
    orderFromServerJson(*record, order, OrderMaskFlags::fromDigits(digits, masking));
    QVERIFY(fx.db()->saveOrder(record.get(), false, false));
    // The route rows live in a table of their own, order_waybill_route, so the "route:" checks
    // depend on this second call.
    QVERIFY(fx.db()->saveRouteLabels(*record));

    QSqlQuery row(fx.db()->userDatabase());
    QVERIFY(row.exec("select * from order_waybill"));
    QVERIFY(row.next());
    for (const QString &check : checks) {
        // The split is at the first "=", so an expected value may hold further ones.
        const int eq = check.indexOf('=');
        const QString name = check.left(eq);
        const QString expected = check.mid(eq + 1);
        if (name.startsWith("record:")) {
            // "record:" is 7 characters long; what follows is the name recordField() knows.
            QCOMPARE(recordField(*record, name.mid(7)), expected);
        } else if (name.startsWith("route:")) {
            // "route:W1:destRouteLabel" gives the number at 1 and the column at 2. The colons
            // within an expected value, as in {"k":"v"}, do no harm, because the value was cut off
            // before this split.
            const QStringList parts = name.split(':');
            QSqlQuery route(fx.db()->userDatabase());
            // A column name cannot be bound, so it is joined into the statement; the waybill
            // number is a value and is bound.
            QVERIFY(route.prepare("select " + parts.at(2)
                                  + " from order_waybill_route where waybillNo = ?"));
            route.addBindValue(parts.at(1));
            QVERIFY(route.exec());
            QVERIFY2(route.next(), qPrintable(check));
            QCOMPARE(route.value(0).toString(), expected);
        } else {
            // value() on an unknown column gives an invalid variant, which reads as an empty text.
            // Without this line a misspelt column would pass a check that expects nothing.
            QVERIFY2(row.record().indexOf(name) >= 0, qPrintable(name));
            QCOMPARE(row.value(name).toString(), expected);
        }
    }
    QVERIFY(!row.next()); // one row per order
}

// The flags are written in the order of the digits: "135" sets the first, third and fifth, giving
// 101010, that is sender contact, sender address and receiver phone.
void TestServerOrderJson::maskFlagsFromDigits_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("flags"); // 1 or 0 per flag, sender contact .. receiver address
    QTest::newRow("none") << ""
                          << "000000";
    QTest::newRow("135") << "135"
                         << "101010";
    // The order of the digits must not matter: "654321" sets the same six flags as "123456" would.
    QTest::newRow("all, any order") << "654321"
                                    << "111111";
    // Characters other than 1 to 6 set nothing and do not upset the rest.
    QTest::newRow("other characters") << "7,9"
                                      << "000000";
}

void TestServerOrderJson::maskFlagsFromDigits()
{
    QFETCH(QString, digits);
    QFETCH(QString, flags);
    // Without a second argument the digits are still read into the flags, but active stays false,
    // which the last check pins down. conversion() passes the argument itself.
    const OrderMaskFlags f = OrderMaskFlags::fromDigits(digits);
    const QString actual = QStringLiteral("%1%2%3%4%5%6")
                               .arg(int(f.senderContact))
                               .arg(int(f.senderPhone))
                               .arg(int(f.senderAddress))
                               .arg(int(f.receiverContact))
                               .arg(int(f.receiverPhone))
                               .arg(int(f.receiverAddress));
    QCOMPARE(actual, flags);
    QVERIFY(!f.active);
}

NQP_TEST_MAIN(TestServerOrderJson)
#include "tst_serverorderjson.moc"
