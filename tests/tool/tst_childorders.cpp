// The child waybills page's rules without its widgets: the order objects of
// the child-waybill service stored into tb_child_print of an encrypted user
// file and read back column by column, the mother numbers, the paging, the add
// reply and the recent client codes.
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"

#include "common/GlobalData.h"
#include "database/OrderRecord.h"
#include "platform/SteadyClock.h"
#include "tool/ChildAddSettler.h"
#include "tool/ChildPrintRules.h"
#include "tool/ChildPrintWidget.h"

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The stored row of a server key, column -> text.
QVariantMap storedRow(DatabaseOperator *db, const QString &serSeqId)
{
    QSqlQuery q(db->userDatabase());
    q.prepare(QStringLiteral("select * from tb_child_print where ser_seq_id = ?"));
    q.addBindValue(serSeqId);
    QVariantMap row;
    if (!q.exec() || !q.next())
        return row;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i), q.value(i).toString());
    return row;
}

} // namespace

class TestChildOrders : public QObject
{
    Q_OBJECT

private slots:
    void parseAndStore_data();
    void parseAndStore();
    void recordOnlyFields();
    void numbers_data();
    void numbers();
    void paging_data();
    void paging();
    void addReply_data();
    void addReply();
    void recentCodes_data();
    void recentCodes();
    void unansweredAddCoverage_data();
    void unansweredAddCoverage();
    void settlementByWhatWasBefore_data();
    void settlementByWhatWasBefore();
};

void TestChildOrders::parseAndStore_data()
{
    QTest::addColumn<QString>("digits"); // the account's masking digits
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QVariantMap>("columns"); // expected texts of tb_child_print

    QTest::newRow("852 and 853 are HK and MO, flow 1")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","deCountry":"852","reCountry":"853"})")
        << QVariantMap{{"de_country", "HK"}, {"re_country", "MO"}, {"waybill_order_flow", "1"}};
    QTest::newRow("886 is TW")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","deCountry":"886","reCountry":"TW"})")
        << QVariantMap{{"de_country", "TW"}, {"waybill_order_flow", "1"}};
    QTest::newRow("CN to nowhere is mainland")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","deCountry":"CN","reCountry":""})")
        << QVariantMap{{"waybill_order_flow", "0"}};
    QTest::newRow("中国内地 to 中国 is mainland")
        << ""
        << json(R"({"seqId":"A1","waybillNo":"KX1","deCountry":"中国内地","reCountry":"中国"})")
        << QVariantMap{{"waybill_order_flow", "0"}};
    QTest::newRow("HK to nowhere is international")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","deCountry":"HK","reCountry":""})")
        << QVariantMap{{"waybill_order_flow", "2"}};
    QTest::newRow("CN to US is international, whatever orderType says")
        << ""
        << json(
               R"({"seqId":"A1","waybillNo":"KX1","deCountry":"CN","reCountry":"US","orderType":0})")
        << QVariantMap{{"waybill_order_flow", "2"}};
    QTest::newRow("masks 25: both telephones only")
        << "25"
        << json(
               R"({"seqId":"A1","waybillNo":"KX1","deContact":"甲","deTel":"0755-1","deAddress":"深圳",
                    "reContact":"乙","reTel":"138","reAddress":"北京"})")
        << QVariantMap{{"de_contact", "甲"}, {"de_tel", "***********"}, {"de_address", "深圳"},
                       {"re_contact", "乙"}, {"re_tel", "***********"}, {"re_address", "北京"}};
    QTest::newRow("masks 1346: contacts and addresses")
        << "1346"
        << json(
               R"({"seqId":"A1","waybillNo":"KX1","deContact":"甲","deTel":"0755-1","deAddress":"深圳",
                    "reContact":"乙","reTel":"138","reAddress":"北京"})")
        << QVariantMap{{"de_contact", "***"},
                       {"de_tel", "0755-1"},
                       {"de_address", "***省***市***区***街***号"},
                       {"re_contact", "***"},
                       {"re_address", "***省***市***区***街***号"}};
    QTest::newRow("goods a*2,b*1")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","itemName":"a,b","itemCount":"2"})")
        << QVariantMap{{"item_msg", "a*2,b*1"}, {"item_name", "a,b"}};
    QTest::newRow("no goods: *1") << "" << json(R"({"seqId":"A1","waybillNo":"KX1"})")
                                  << QVariantMap{{"item_msg", "*1"}};
    QTest::newRow("goods remark wins over the summary")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","itemName":"a","itemMsg":"易碎"})")
        << QVariantMap{{"item_msg", "易碎"}};
    QTest::newRow("times: missing createTime is the epoch, missing printTime empty")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1"})")
        << QVariantMap{{"create_time", "1970-01-01 08:00:00"}, {"print_time", ""}};
    QTest::newRow("times as numbers and texts, milliseconds dropped")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","createTime":1765432109876,
                    "printTime":"1765435709000","inputTime":1765432109000})")
        << QVariantMap{{"create_time", "2025-12-11 13:48:29"},
                       {"print_time", "2025-12-11 14:48:29"},
                       {"commit_time", "2025-12-11 13:48:29"}};
    QTest::newRow("child is stored under its mother")
        << "" << json(R"({"seqId":"A1","waybillType":1,"parentWaybill":"KX100","waybillNo":"KX101",
                    "allWaybillNo":"KX100,KX101"})")
        << QVariantMap{{"waybill_no", "KX100"}, {"p_waybill_no", ""}, {"waybill_sub_no", "KX101"}};
    QTest::newRow("amounts and the monthly card of pay method 1")
        << ""
        << json(R"({"seqId":"A1","waybillNo":"KX1","insureFee":12.5,"isCod":"1","payMethod":"1",
                    "customerCode":"7551234567","thirdPayCustCode":"7559999999"})")
        << QVariantMap{{"insure_fee", "12.5"}, {"cod_fee", "0"}, {"customer_code", "7551234567"}};
    QTest::newRow("pay method 2 reads no card, isCod 0 no fee")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1","isCod":"0","codFee":3,"payMethod":"2",
                    "customerCode":"7551234567"})")
        << QVariantMap{{"cod_fee", ""}, {"customer_code", ""}};
    QTest::newRow("defaults: temperature 0, status 0, empty source")
        << "" << json(R"({"seqId":"A1","waybillNo":"KX1"})")
        << QVariantMap{{"warm_zone", "0"}, {"order_status", "0"}, {"order_source", ""}};
    QTest::newRow("delivery slot and date")
        << ""
        << json(
               R"({"seqId":"A1","waybillNo":"KX1","deliveryTime":"3","deliveryDate":"2026-12-20"})")
        << QVariantMap{{"delivery_time", "13:00-15:00"}, {"delivery_date", "2026-12-20"}};
}

void TestChildOrders::parseAndStore()
{
    QFETCH(QString, digits);
    QFETCH(QJsonObject, order);
    QFETCH(QVariantMap, columns);

    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    GlobalData::instance()->setChildEncrypt(digits);
    QList<OrderRecord *> records =
        ChildPrintRules::recordsOf({order, json(R"({"seqId":"OTHER","waybillNo":"KX9"})")});
    QVERIFY(fx.db()->saveChildPrintOrders(records, true));
    ChildPrintRules::releaseRecords(records);
    const QVariantMap row = storedRow(fx.db(), QStringLiteral("A1"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value("select_status").toString(), QStringLiteral("0"));
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QVERIFY2(row.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(row.value(it.key()).toString() + " <" + it.key(),
                 it.value().toString() + " <" + it.key());
    }
    QCOMPARE(storedRow(fx.db(), QStringLiteral("OTHER")).value("waybill_no").toString(),
             QStringLiteral("KX9"));
}

// The fields that no column of tb_child_print holds, and a row that replaces
// the one of the same server key.
void TestChildOrders::recordOnlyFields()
{
    GlobalData::instance()->setChildEncrypt(QStringLiteral("5"));
    auto r = OrderRecord::createComplete();
    ChildPrintWidget::parseOrder(
        r.get(), json(R"({"waybillType":2,"parentWaybill":"P","waybillNo":"Q","rePhone":"139",
                          "dePhone":"137","twoDimensionCode":"MMM={'k':'v'}",
                          "specialDeliveryTypeCode":"PREM","isCod":"1","insureFee":12.5})"));
    QCOMPARE(r->waybillType, 2); // not a child: kept
    QCOMPARE(r->waybillNo, QStringLiteral("Q"));
    QCOMPARE(r->parentWaybill, QStringLiteral("P"));
    QCOMPARE(r->twoDimensionCode, QStringLiteral(R"(MMM={"k":"v"})"));
    QCOMPARE(r->receiver->phone, QStringLiteral("***********"));
    QCOMPARE(r->sender->phone, QStringLiteral("137"));
    QCOMPARE(r->codFee, QStringLiteral("0.00")); // cash on delivery without a fee
    QCOMPARE(r->insureFee, QStringLiteral("12.50"));
    r->releaseParts();

    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    for (const char *name : {"第一次", "第二次"}) {
        QJsonObject o = json(R"({"seqId":"S7","waybillNo":"KX7"})");
        o.insert("deContact", QString::fromUtf8(name));
        QList<OrderRecord *> records = ChildPrintRules::recordsOf({o});
        QVERIFY(fx.db()->saveChildPrintOrders(records, false));
        ChildPrintRules::releaseRecords(records);
    }
    QCOMPARE(fx.scalar("select count(*) from tb_child_print"), 1);
    QCOMPARE(storedRow(fx.db(), "S7").value("de_contact").toString(), QStringLiteral("第二次"));
    QCOMPARE(storedRow(fx.db(), "S7").value("select_status").toString(), QStringLiteral("1"));
}

void TestChildOrders::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("empty field") << "" << 1 << QStringList{};
    QTest::newRow("two with an empty piece between")
        << "KX1,,KX2" << 3 << QStringList{"KX1", "KX2"};
    QTest::newRow("full-width comma") << "KX1，KX2" << 2 << QStringList{"KX1", "KX2"};
    QTest::newRow("20 pieces, some empty") << QString(",").repeated(19) << 20 << QStringList{};
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("KX1");
    QTest::newRow("21 pieces") << QString("KX1,").repeated(20) + "KX2" << 21
                               << (QStringList() << many << "KX2");
    // What the validator keeps out never reaches SQL if it gets in anyway.
    QTest::newRow("a quote") << "KX1,KX2' or '1'='1" << 2 << QStringList{"KX1"};
}

void TestChildOrders::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, pieces);
    QFETCH(QStringList, numbers);
    const QStringList p = ChildPrintRules::pieces(text);
    QCOMPARE(p.size(), pieces);
    QCOMPARE(ChildPrintRules::motherNumbers(p), numbers);
    const DatabaseOperator::ListCondition c = ChildPrintRules::condition(numbers);
    QCOMPARE(c.values.size(), numbers.size());
    QCOMPARE(c.isEmpty(), numbers.isEmpty());
    for (const QString &n : numbers)
        QVERIFY(!c.sql.contains(n)); // bound, not pasted
}

void TestChildOrders::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pages");
    QTest::newRow("0 rows") << 0 << 20 << 1;
    QTest::newRow("19 rows") << 19 << 20 << 1;
    QTest::newRow("20 rows") << 20 << 20 << 1;
    QTest::newRow("21 rows") << 21 << 20 << 2;
    QTest::newRow("101 rows of 50") << 101 << 50 << 3;
}

void TestChildOrders::paging()
{
    QFETCH(int, rows);
    QFETCH(int, size);
    QFETCH(int, pages);
    QCOMPARE(ChildPrintRules::pageCount(rows, size), pages);
}

void TestChildOrders::addReply_data()
{
    QTest::addColumn<QJsonObject>("obj");
    QTest::addColumn<QStringList>("created"); // seqIds
    QTest::addColumn<QString>("message");     // empty: none

    QTest::newRow("2 created") << json(
        R"({"succCount":2,"failCount":0,"succGenerate":[{"seqId":"C1"},{"seqId":"C2"}],
                    "failGenerate":[]})")
                               << QStringList{"C1", "C2"} << "";
    QTest::newRow("1 refused") << json(R"({"succCount":0,"failCount":1,"succGenerate":[],
                    "failGenerate":[{"waybillNo":"KX5","opRemark":"母单不存在"}]})")
                               << QStringList{}
                               << "提交成功0条，失败1条。错误列表：\n\n[KX5: 母单不存在]\n";
    QTest::newRow("counts past the arrays")
        << json(R"({"succCount":3,"failCount":2,"succGenerate":[{"seqId":"C1"}],
                    "failGenerate":[{"waybillNo":"KX5","opRemark":"已作废"}]})")
        << QStringList{"C1"} << "提交成功3条，失败2条。错误列表：\n\n[KX5: 已作废]\n";
}

void TestChildOrders::addReply()
{
    QFETCH(QJsonObject, obj);
    QFETCH(QStringList, created);
    QFETCH(QString, message);
    const ChildPrintRules::AddReply r = ChildPrintRules::readAddReply(obj);
    QStringList ids;
    for (const QJsonObject &o : r.created)
        ids << o.value("seqId").toString();
    QCOMPARE(ids, created);
    QCOMPARE(r.errorText.isEmpty() ? QString() : ChildPrintRules::addFailureText(r), message);
}

void TestChildOrders::recentCodes_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("joined"); // null: nothing sent
    QTest::addColumn<QString>("path");

    QTest::newRow("none stored") << QStringList{} << "A"
                                 << "A"
                                 << "A";
    QTest::newRow("D before A,B,E") << QStringList{"A", "B", "E"} << "D"
                                    << "D,A,B"
                                    << "D,A,B";
    QTest::newRow("B before A,B,E") << QStringList{"A", "B", "E"} << "B"
                                    << "B,A,E"
                                    << "B,A,E";
    QTest::newRow("A already first") << QStringList{"A", "B", "E"} << "A" << QString() << "";
    QTest::newRow("one empty stored code") << QStringList{""} << "A"
                                           << "A,"
                                           << "A,";
    QTest::newRow("codes are percent-encoded") << QStringList{"A"} << "X/Y 1"
                                               << "X/Y 1,A"
                                               << "X%2FY%201,A";
}

void TestChildOrders::recentCodes()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, code);
    QFETCH(QString, joined);
    QFETCH(QString, path);
    const QString j = ChildPrintRules::joinRecentCodes(code, stored);
    QCOMPARE(j.isNull(), joined.isNull());
    QCOMPARE(j, joined);
    if (!joined.isNull())
        QCOMPARE(ChildPrintRules::recentCodesPath(j),
                 QStringLiteral("/kx_nqp_authority/login/f81/") + path);
}

void TestChildOrders::unansweredAddCoverage_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("listed"); // mothers whose own order the query listed
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("covered");
    const QStringList both{"KX1", "KX2"};
    QTest::newRow("its mothers, its code, the whole day")
        << QStringList{"KX3", "KX2", "KX1"} << "C1" << both
        << "2026-12-12 00:00:00"
        << "2026-12-12 23:59:59" << both;
    QTest::newRow("to the second it went out, to the second of the query")
        << both << "C1" << both
        << "2026-12-12 09:30:05"
        << "2026-12-12 09:40:00" << both;
    QTest::newRow("one mother missing") << QStringList{"KX1"} << "C1" << both
                                        << "2026-12-12 00:00:00"
                                        << "2026-12-12 23:59:59" << QStringList{"KX1"};
    QTest::newRow("every mother (none named)") << QStringList{} << "C1" << both
                                               << "2026-12-12 00:00:00"
                                               << "2026-12-12 23:59:59" << both;
    QTest::newRow("every client code") << both << "" << QStringList{}
                                       << "2026-12-12 00:00:00"
                                       << "2026-12-12 23:59:59" << both;
    QTest::newRow("another client code") << both << "C2" << both
                                         << "2026-12-12 00:00:00"
                                         << "2026-12-12 23:59:59" << QStringList{};
    // The add's code may not be the mother's: its children are then listed
    // under the mother's code only.
    QTest::newRow("its code, one mother not listed under it")
        << both << "C1" << QStringList{"KX2"}
        << "2026-12-12 00:00:00"
        << "2026-12-12 23:59:59" << QStringList{"KX2"};
    QTest::newRow("starts after it went out") << both << "C1" << both
                                              << "2026-12-12 09:30:06"
                                              << "2026-12-12 23:59:59" << QStringList{};
    QTest::newRow("ends before the query was made") << both << "C1" << both
                                                    << "2026-12-12 00:00:00"
                                                    << "2026-12-12 09:39:59" << QStringList{};
    // The list before the add began six days before it went: an older child
    // would pass for new.
    QTest::newRow("from the second the list before began")
        << both << "C1" << both << "2026-12-06 09:30:05"
        << "2026-12-12 23:59:59" << both;
    QTest::newRow("starts before the list before began")
        << both << "C1" << both << "2026-12-06 09:30:04"
        << "2026-12-12 23:59:59" << QStringList{};
}

// A query settles the unanswered add of a mother only when it lists every
// child the add can have made: the mother, every client code or the add's
// when that is the mother's own, from the time the add went to the time of
// the query (times to the second, as the page's range shows them), yet not
// from before the list taken before the add. Each mother of an add is
// covered on its own.
void TestChildOrders::unansweredAddCoverage()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, code);
    QFETCH(QStringList, listed);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, covered);
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 40, 0, 300));
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QList<QJsonObject> orders;
    for (const QString &mother : listed)
        orders << QJsonObject{{"seqId", "M" + mother}, {"waybillNo", mother}, {"waybillType", 0}};
    // A child under the code does not show that the mother's code is the add's.
    orders << QJsonObject{{"seqId", "C9"}, {"waybillNo", "KX9"}, {"waybillType", 1},
                          {"parentWaybill", "KX1"}};
    QStringList found;
    for (const QString &mother : {QStringLiteral("KX1"), QStringLiteral("KX2")}) {
        UnsettledChildAdd add;
        add.mother = mother;
        add.clientCode = QStringLiteral("C1");
        add.count = 2;
        add.sentAt = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 5, 700));
        if (ChildAddSettle::covers(add, numbers, code, QDateTime::fromString(start, format),
                                   QDateTime::fromString(end, format), now, orders))
            found << mother;
    }
    QCOMPARE(found, covered);
}

void TestChildOrders::settlementByWhatWasBefore_data()
{
    QTest::addColumn<QStringList>("listed"); // children the query lists, by number
    // The query, this long (on this run's steady clock) after this run first
    // looked at the adds, and what the wall clock then says of the time since
    // they went.
    QTest::addColumn<int>("secsAfter");
    QTest::addColumn<int>("clockSecs");
    QTest::addColumn<QStringList>("made");   // stored ticked, by key
    QTest::addColumn<QStringList>("others"); // stored with the file's tick, by key
    QTest::addColumn<QStringList>("settled");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("givenUp");
    QTest::addColumn<int>("madeTotal");
    QTest::addColumn<QStringList>("unclear");
    const QStringList all{"KX91", "KX92", "KX93", "KX93", "KX95", "KX99"};
    QTest::newRow("every child made")
        << all << 60 << 60 << QStringList{"C92", "C93"} << QStringList{"C91", "C95", "M1"}
        << QStringList{"KX1", "KX2"} << QStringList{} << QStringList{} << 3 << QStringList{};
    QTest::newRow("one of two made, the add may still arrive")
        << QStringList{"KX91", "KX92"} << 60 << 60 << QStringList{"C92"}
        << QStringList{"C91", "M1"} << QStringList{"KX2"} << QStringList{"KX1"} << QStringList{}
        << 2 << QStringList{};
    QTest::newRow("one of two made, it can no longer arrive")
        << QStringList{"KX91", "KX92"} << 601 << 601 << QStringList{"C92"}
        << QStringList{"C91", "M1"} << QStringList{"KX2"} << QStringList{} << QStringList{"KX1"}
        << 2 << QStringList{};
    // The wall clock an hour on (set forward, or the program started again
    // with it ahead) ends no wait.
    QTest::newRow("one of two made, the clock an hour ahead")
        << QStringList{"KX91", "KX92"} << 60 << 3600 << QStringList{"C92"}
        << QStringList{"C91", "M1"} << QStringList{"KX2"} << QStringList{"KX1"} << QStringList{}
        << 2 << QStringList{};
    QTest::newRow("only the child from before")
        << QStringList{"KX91"} << 599 << 599 << QStringList{} << QStringList{"C91", "M1"}
        << QStringList{"KX2"} << QStringList{"KX1"} << QStringList{} << 1 << QStringList{};
    // Another add (another account, another workstation) made children of
    // the same mothers meanwhile: more new than asked, none ticked.
    QTest::newRow("three new for two asked")
        << QStringList{"KX91", "KX92", "KX93", "KX94"} << 60 << 60 << QStringList{}
        << QStringList{"C91", "C92", "C93", "C94", "M1"} << QStringList{"KX2"} << QStringList{}
        << QStringList{} << 1 << QStringList{"KX1"};
    QTest::newRow("two new for the one asked, one found before")
        << QStringList{"KX95", "KX96"} << 60 << 60 << QStringList{}
        << QStringList{"C95", "C96", "M1"} << QStringList{} << QStringList{"KX1"}
        << QStringList{} << 0 << QStringList{"KX2"};
}

// What an add made is what the gateway did not hold before it: a child the
// list before named is never counted, one an earlier settling found counts
// and keeps its tick; each mother is settled on its own by the count asked,
// short of it pending while the add may still arrive (ten minutes on the
// steady clock, whatever the wall clock says), then given up; more new
// children than asked are none of them ticked (someone else added to the
// mother too). Orders of other mothers are left out; a key listed twice
// counts once.
void TestChildOrders::settlementByWhatWasBefore()
{
    QFETCH(QStringList, listed);
    QFETCH(int, secsAfter);
    QFETCH(int, clockSecs);
    QFETCH(QStringList, made);
    QFETCH(QStringList, others);
    QFETCH(QStringList, settled);
    QFETCH(QStringList, pending);
    QFETCH(QStringList, givenUp);
    QFETCH(int, madeTotal);
    QFETCH(QStringList, unclear);
    const QDateTime sent(QDate(2026, 12, 12), QTime(9, 30, 5));
    UnsettledChildAdd first;
    first.mother = QStringLiteral("KX1");
    first.count = 2;
    first.sentAt = sent;
    first.before = QStringList{"KX91"};
    UnsettledChildAdd second = first;
    second.mother = QStringLiteral("KX2");
    second.count = 1;
    second.before.clear();
    second.found = QStringList{"KX95"};
    const auto child = [](const QString &number) {
        const QString mother = number == "KX95" || number == "KX96" ? "KX2"
                               : number == "KX99"                   ? "KX7"
                                                                    : "KX1";
        return QJsonObject{{"seqId", "C" + number.mid(2)},
                           {"waybillNo", number},
                           {"waybillType", 1},
                           {"parentWaybill", mother}};
    };
    QList<QJsonObject> orders{
        QJsonObject{{"seqId", "M1"}, {"waybillNo", "KX1"}, {"waybillType", 0}}};
    for (const QString &number : listed)
        orders << child(number);
    // The adds are of an earlier run: this run times them on its steady
    // clock from its first look.
    ManualSteadyClock steady(5000);
    SteadyClock::install(&steady);
    const auto restoreSteady = qScopeGuard([] { SteadyClock::install(nullptr); });
    ChildAddSettle::settle(orders, {first, second}, sent);
    steady.advanceSecs(secsAfter);
    const ChildAddSettle::Outcome o =
        ChildAddSettle::settle(orders, {first, second}, sent.addSecs(clockSecs));
    const auto keys = [](const QList<QJsonObject> &list) {
        QStringList out;
        for (const QJsonObject &x : list)
            out << x.value("seqId").toString();
        out.sort();
        return out;
    };
    QCOMPARE(keys(o.made), made);
    QCOMPARE(keys(o.others), others);
    QCOMPARE(o.settled, settled);
    QCOMPARE(o.pending, pending);
    QCOMPARE(o.givenUp, givenUp);
    QCOMPARE(o.madeTotal, madeTotal);
    QCOMPARE(o.unclear, unclear);
    // An unclear mother stays held while the add may still arrive.
    QStringList dropped = settled + givenUp;
    QStringList gone = o.drop;
    dropped.sort();
    gone.sort();
    QCOMPARE(gone, dropped);
    QStringList kept;
    for (const UnsettledChildAdd &k : o.keep) {
        kept << k.mother;
        if (k.mother != QStringLiteral("KX1"))
            continue;
        QCOMPARE(k.before, QStringList{"KX91"});
        QCOMPARE(k.found, listed.contains("KX92") && unclear.isEmpty() ? QStringList{"KX92"}
                                                                        : QStringList{});
    }
    kept.sort();
    QStringList held = pending + unclear;
    held.sort();
    QCOMPARE(kept, held);
}

NQP_TEST_MAIN(TestChildOrders)
#include "tst_childorders.moc"
