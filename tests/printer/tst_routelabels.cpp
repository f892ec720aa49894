/*
 * Puts order rows into a database, has RouteLabelFetcher ask a local gateway for their route data,
 * and compares both the JSON that was sent and the rows stored from the reply. A test calls
 * addOrders or insertOrder for row ids, passes them to fetch, then reads the traffic through
 * batches and sentNumbers and the result through the fixture's route and routeCount. Fixture,
 * gateway and HTTP object are shared by these helpers and built anew by init for each test, so
 * counts start from zero. Faults and gateway state must be set before fetch, because the gateway
 * applies them as it answers.
 */
#include <QTest>

#include "GatewayTestSupport.h"
#include "PrintDataFixture.h"

#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "printer/PrintRecord.h"
#include "printer/printdata/LabelPrintDataBuilder.h"
#include "printer/printdata/RouteLabelFetcher.h"

#include <QJsonDocument>

namespace {

// The gateway's recorded requests, request counts and faults are all looked up by this path, so a
// fetch sent to another path would show here as no request.
const QString kPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24");
// The full-width comma U+FF0C, which separates the fields inside the QR text; an ASCII comma would
// not match it.
const QChar kFullComma(0xFF0C);

// Pads i to two digits, so number(7) is KX1000000000007 and number(30) is KX1000000000030. With
// equal lengths, text order equals numeric order up to 99, which the check for ascending numbers
// relies on.
QString number(int i)
{
    return QStringLiteral("KX10000000000%1").arg(i, 2, 10, QLatin1Char('0'));
}

} // namespace

// The route-label fetch over HTTPS against the sandbox gateway, with the rows
// it stores in a real encrypted file.
class TestRouteLabels : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintDataFixture> m_fixture;
    std::unique_ptr<SandboxGateway> m_gateway;
    std::unique_ptr<HttpCommObject> m_http;

    // Inserts count orders numbered number(0) upwards and returns their row ids in that order. The
    // same changes go into every row, so a value that must differ between orders needs its own
    // insertOrder call, as in childPageRowsShareTheMother.
    QList<int> addOrders(int count, const QVariantMap &changes = {},
                         const QString &table = QStringLiteral("order_waybill"))
    {
        QList<int> ids;
        for (int i = 0; i < count; ++i)
            ids << m_fixture->insertOrder(
                withValues(baseOrder(), withValues({{"waybill_no", number(i)}}, changes)), table);
        return ids;
    }

    // Builds a new fetcher for each call, so a second fetch in one test starts without the members
    // of the first and meets its results in the database.
    RouteLabelFetcher::Outcome fetch(const QList<int> &seqIds,
                                     const QString &table = QStringLiteral("order_waybill"))
    {
        RouteLabelFetcher fetcher(m_fixture->db.get(), m_http.get(), table);
        return fetcher.ensureRouteInfo(seqIds);
    }

    // The request bodies sent, each an array of objects.
    QList<QJsonArray> batches() const
    {
        // A body that is not a JSON array becomes an empty array here. Callers take
        // batches().value(0), which also yields an empty array when nothing was sent, so a missing
        // request fails a comparison instead of an index assertion.
        QList<QJsonArray> out;
        for (const SandboxRequest &request : m_gateway->requests(kPath))
            out << QJsonDocument::fromJson(request.body).array();
        return out;
    }

    // Flattens all batches into one list in sending order. Duplicates are kept, which is how the
    // tests see that a number was asked for only once.
    QStringList sentNumbers() const
    {
        QStringList numbers;
        for (const QJsonArray &batch : batches())
            for (const QJsonValue &item : batch)
                numbers << item.toObject().value("waybillNo").toString();
        return numbers;
    }

private slots:
    void init()
    {
        // The order matters: the gateway is started with the fixture's application path, and the
        // session is started on the running gateway. Qt Test runs this before each test function
        // and again for each data row.
        m_fixture = std::make_unique<PrintDataFixture>();
        QVERIFY(m_fixture->open());
        m_gateway = std::make_unique<SandboxGateway>();
        QVERIFY(startTestGateway(*m_gateway, m_fixture->app.path()));
        startTestSession(*m_gateway, QStringLiteral("route-token"));
        SessionEvents::instance()->setSessionActive(true);
        m_http = std::make_unique<HttpCommObject>();
        m_http->setTimeout(10000);
    }

    void cleanup()
    {
        // Takes things down in the reverse order of init. The database connections are dropped
        // last, after the fixture that holds the open database is gone.
        m_http.reset();
        m_gateway.reset();
        m_fixture.reset();
        dropDatabaseConnections();
    }

    // A request carries at most 20 numbers here, so 45 orders go out as 20, 20 and 5.
    void fortyFiveOrdersInThreeBatches()
    {
        const QList<int> ids = addOrders(45);
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        const QList<QJsonArray> sent = batches();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).size(), 20);
        QCOMPARE(sent.at(1).size(), 20);
        QCOMPARE(sent.at(2).size(), 5);
        const SandboxRequest first = m_gateway->requests(kPath).first();
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.header("token"), QByteArray("route-token"));
        QVERIFY(first.body.contains("\n    {")); // indented
        // Numbers in ascending order, each object with the request's keys.
        QStringList expected;
        for (int i = 0; i < 45; ++i)
            expected << number(i);
        QCOMPARE(sentNumbers(), expected);
        const QJsonObject object = sent.at(0).at(0).toObject();
        // The plain order table gives 29 keys and no isCatchOrder; grabbedOrdersAreMarked expects
        // that key as the thirtieth. A key added to the request changes both counts.
        QCOMPARE(object.size(), 29);
        // These comparisons fix the JSON type as well as the value: toString() gives an empty
        // string for a JSON number, so "0" must have been sent as text. The two pack fields below
        // must be real numbers instead.
        QCOMPARE(object.value("isReturn").toString(), QStringLiteral("0"));
        QVERIFY(!object.contains("isCatchOrder"));
        QCOMPARE(object.value("reAddress").toString(), QStringLiteral("北京市朝阳区建国路88号"));
        QCOMPARE(object.value("deAddress").toString(),
                 QStringLiteral("广东省深圳市南山区科技园路1号"));
        QCOMPARE(object.value("destCode").toString(), QStringLiteral("010"));
        QCOMPARE(object.value("expressType").toString(), QStringLiteral("1"));
        QCOMPARE(object.value("isWordSigin").toString(), QStringLiteral("0"));
        QCOMPARE(object.value("payMethod").toString(), QStringLiteral("1"));
        QVERIFY(object.value("standardPack").isDouble());
        QVERIFY(object.value("individualityPack").isDouble());
        // Every number got its row from the reply.
        QCOMPARE(m_fixture->routeCount(), 45);
        const QMap<QString, QString> row = m_fixture->route(number(7));
        QVERIFY(row.value("twoDimensionCode").startsWith(QStringLiteral("MMM={")));
        // The separators on both sides show that the number is a whole field of the QR text and
        // not part of a longer one.
        QVERIFY(row.value("twoDimensionCode").contains(kFullComma + number(7) + kFullComma));
        QCOMPARE(row.value("proCode"), QStringLiteral("T6"));
        QVERIFY(!row.value("destRouteLabel").isEmpty());
        QVERIFY(!row.value("destDeptVirtualCode").isEmpty());
    }

    void returnNumberWithoutRow()
    {
        // One order yields two request objects, its own number first and then the return number.
        // The changed re_address shows that the second object is filled from this order.
        const QList<int> ids = addOrders(1, {{"is_return_receipt", 1},
                                             {"return_tracking_no", "KX7000000000001"},
                                             {"re_address", "上海市浦东新区1号"}});
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        const QJsonArray sent = batches().value(0);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value("waybillNo").toString(), number(0));
        QCOMPARE(sent.at(0).toObject().value("isReturn").toString(), QStringLiteral("0"));
        // The return number travels with its order's data and the order's sign-back flag.
        const QJsonObject back = sent.at(1).toObject();
        QCOMPARE(back.value("waybillNo").toString(), QStringLiteral("KX7000000000001"));
        QCOMPARE(back.value("isReturn").toString(), QStringLiteral("1"));
        QCOMPARE(back.value("reAddress").toString(), QStringLiteral("上海市浦东新区1号"));
        // The gateway answers T4 for the return number and T6 for the order's own, so the two rows
        // cannot have been copied from each other.
        QCOMPARE(m_fixture->route("KX7000000000001").value("proCode"), QStringLiteral("T4"));
        QCOMPARE(m_fixture->route(number(0)).value("proCode"), QStringLiteral("T6"));

        // With its row in place the return number is not asked for again.
        m_gateway->clearRequests();
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        // The order's own number is sent again although its row exists; a stored row spares only
        // the return number.
        QCOMPARE(sentNumbers(), QStringList{number(0)});
    }

    void childRows()
    {
        const QList<int> ids =
            addOrders(1, {{"waybill_sub_no", "KX2000000000001,KX2000000000002"}});
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(sentNumbers(), QStringList{number(0)}); // children are not asked for
        // One row for the order and one for each of the two numbers in the comma-separated
        // waybill_sub_no.
        QCOMPARE(m_fixture->routeCount(), 3);
        QMap<QString, QString> main = m_fixture->route(number(0));
        for (const QString &child :
             {QStringLiteral("KX2000000000001"), QStringLiteral("KX2000000000002")}) {
            QMap<QString, QString> row = m_fixture->route(child);
            QCOMPARE(row.value("waybillNo"), child);
            // A child's row must equal the main row in every column but the number, so the number
            // is checked first and then taken out of both maps. Removing it from main again in the
            // second round does nothing.
            row.remove("waybillNo");
            main.remove("waybillNo");
            QCOMPARE(row, main);
        }
    }

    // The child waybills page files each child as a row of its own under the
    // mother's number (waybill_sub_no the child's number): the mother is asked
    // for once and every child gets the route row the labels print.
    void childPageRowsShareTheMother()
    {
        // Two order rows carry the same waybill_no, so this also covers merging duplicate numbers
        // within one fetch. The route rows still come to three: the mother and two children.
        QList<int> ids;
        for (const char *child : {"KX2000000000001", "KX2000000000002"})
            ids << m_fixture->insertOrder(
                withValues(baseOrder(),
                           {{"waybill_no", number(0)}, {"waybill_sub_no", QString(child)}}),
                QStringLiteral("tb_child_print"));
        QCOMPARE(fetch(ids, QStringLiteral("tb_child_print")),
                 RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(sentNumbers(), QStringList{number(0)});
        QCOMPARE(batches().value(0).at(0).toObject().value("reAddress").toString(),
                 QStringLiteral("北京市朝阳区建国路88号"));
        QCOMPARE(m_fixture->routeCount(), 3);
        const QString label = m_fixture->route(number(0)).value("destRouteLabel");
        QVERIFY(!label.isEmpty());
        for (const QString &child :
             {QStringLiteral("KX2000000000001"), QStringLiteral("KX2000000000002")})
            QCOMPARE(m_fixture->route(child).value("destRouteLabel"), label);
    }

    void emptyChildPartGetsARow()
    {
        const QList<int> ids =
            addOrders(1, {{"waybill_sub_no", "KX2000000000001,,KX2000000000002"}});
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        // The part between the two commas counts too: the mother plus three parts make four rows.
        QCOMPARE(m_fixture->routeCount(), 4);
        QVERIFY(!m_fixture->route(QString("")).isEmpty());
    }

    void grabbedOrdersAreMarked()
    {
        // Only the table differs from an ordinary fetch, so it is the table name that makes the
        // fetcher add isCatchOrder.
        const QList<int> ids = addOrders(3, {}, QStringLiteral("grab_order_waybill"));
        QCOMPARE(fetch(ids, QStringLiteral("grab_order_waybill")),
                 RouteLabelFetcher::Outcome::Finished);
        const QJsonArray sent = batches().value(0);
        QCOMPARE(sent.size(), 3);
        for (const QJsonValue &item : sent) {
            QCOMPARE(item.toObject().value("isCatchOrder").toString(), QStringLiteral("1"));
            QCOMPARE(item.toObject().size(), 30);
        }
        QCOMPARE(m_fixture->routeCount(), 3);
    }

    void apostrophes()
    {
        // The gateway's route data of this number has apostrophes in the QR
        // text and in the route label; the order has one in its address.
        const QString quoted = QStringLiteral("KX1234567890128");
        const int id = m_fixture->insertOrder(
            withValues(baseOrder(), {{"waybill_no", quoted}, {"re_address", "O'Brien Road 5"}}));
        QCOMPARE(fetch({id}), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(batches().value(0).at(0).toObject().value("reAddress").toString(),
                 QStringLiteral("O'Brien Road 5"));
        // Two separators in a row leave an empty field before the closing brace, and it must
        // survive storing and printing.
        const QString original = QStringLiteral("MMM={'k1':'755WE'") + kFullComma
                                 + QStringLiteral("'k2':'010A'") + kFullComma + quoted + kFullComma
                                 + kFullComma + QStringLiteral("}");
        const QMap<QString, QString> row = m_fixture->route(quoted);
        // The QR text is stored with each apostrophe turned into a double quote, so 'k1' is kept
        // as "k1", while the route label keeps its apostrophe. Code that reads the column directly
        // sees the changed form.
        QCOMPARE(row.value("twoDimensionCode"), QString(original).replace('\'', '"'));
        QCOMPARE(row.value("destRouteLabel"), QStringLiteral("010WE-D'A"));

        // Printed, the QR text is the gateway's again.
        LabelDataState state;
        state.database = m_fixture->db.get();
        state.hideBits = QBitArray(40);
        PrintRunRecord run;
        bool trace = false;
        bool invoice = false;
        PrintRecord record;
        // Runs the stored row through the label builder and the print record, where "k1" becomes
        // 'k1' again. Storing and printing must change together, or the printed code differs from
        // the gateway's.
        record.load(
            buildLabelPrintData(state, m_fixture->row(id), 0, false, &trace, &invoice, &run),
            false);
        QCOMPARE(record.twoDimensionCode, original);
        QCOMPARE(record.destRouteLabel, QStringLiteral("010WE-D'A"));
    }

    void nothingToFetch()
    {
        QCOMPARE(fetch({}), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(fetch({4711, 4712}), RouteLabelFetcher::Outcome::Finished); // no such rows
        const QList<int> ids = addOrders(2);
        // These two orders exist, unlike the ids above, so the table name alone explains why
        // nothing is sent. The request count below covers all three calls.
        QCOMPARE(fetch(ids, QStringLiteral("order_waybill; drop table order_waybill")),
                 RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(m_gateway->requestCount(kPath), 0);
        QCOMPARE(m_fixture->routeCount(), 0);
    }

    void oneFailingBatch()
    {
        const QList<int> ids = addOrders(45);
        // A row stored earlier for a number of the failing batch stays as it was.
        QVERIFY(m_fixture->addRoute(number(25)));
        // The batches hold numbers 0 to 19, 20 to 39 and 40 to 44, so number 30 fails the second
        // one. The run still goes on to the third and ends as Finished.
        m_gateway->state("routes")["failWhen"] = QJsonArray{number(30)};
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(m_gateway->requestCount(kPath), 3);
        // 20 rows from the first batch, 5 from the third and the 1 added beforehand.
        QCOMPARE(m_fixture->routeCount(), 26); // batches 1 and 3, and the earlier row
        // addRoute's rows carry "proCode-" plus the number, where the gateway sends codes such as
        // T6, so the value tells whether the row was overwritten.
        QCOMPARE(m_fixture->route(number(25)).value("proCode"),
                 QStringLiteral("proCode-") + number(25));
        QVERIFY(m_fixture->route(number(30)).isEmpty());
        QVERIFY(!m_fixture->route(number(19)).isEmpty());
        QVERIFY(!m_fixture->route(number(40)).isEmpty());
    }

    void failedReplyStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The item is complete and names number(0), so only the success flag can keep it from
        // being stored.
        QTest::newRow("success false") << QByteArray(
            R"({"success":false,"errorCode":"1","obj":[{"waybillNo":"KX1000000000000","proCode":"X"}]})");
        QTest::newRow("no obj array")
            << QByteArray(R"({"success":true,"obj":{"waybillNo":"KX1000000000000"}})");
        QTest::newRow("not json") << QByteArray("<html>busy</html>");
        QTest::newRow("item without number")
            << QByteArray(R"({"success":true,"obj":[{"proCode":"X"}]})");
    }
    void failedReplyStoresNothing()
    {
        QFETCH(QByteArray, body);
        const QList<int> ids = addOrders(1);
        // With a row already there, the test catches a bad reply that overwrites or deletes it as
        // well as one that adds a row.
        QVERIFY(m_fixture->addRoute(number(0)));
        m_gateway->setFault(kPath, SandboxFault::rawBody(body));
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(m_fixture->routeCount(), 1);
        QCOMPARE(m_fixture->route(number(0)).value("proCode"),
                 QStringLiteral("proCode-") + number(0));
    }

    void numberShapes_data()
    {
        QTest::addColumn<QJsonValue>("number"); // the reply item's "waybillNo"
        QTest::addColumn<bool>("stored");
        QTest::newRow("text") << QJsonValue("7100000001") << true;
        // This value is beyond a 32-bit integer, and QString::number with its default format would
        // give "7.1e+09". The row must be found under the plain digits 7100000001.
        QTest::newRow("number") << QJsonValue(7100000001.0) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("empty text") << QJsonValue("") << false;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"no", "7100000001"}}) << false;
    }

    // A numeric waybill (the order service sends some) comes back as text or
    // as a number; an item that names none stores nothing.
    void numberShapes()
    {
        QFETCH(QJsonValue, number);
        QFETCH(bool, stored);
        const int id = m_fixture->insertOrder(
            withValues(baseOrder(), {{"waybill_no", "7100000001"}}), "order_waybill");
        // Changes only the number in an otherwise good reply. Qt's JSON values are copies, so the
        // changed item goes back into the array and the array back into the reply; without both
        // steps the reply would stay as it was.
        m_gateway->setFault(kPath, SandboxFault::rewritten([number](QJsonObject &reply) {
                                QJsonArray items = reply.value("obj").toArray();
                                QJsonObject first = items.at(0).toObject();
                                first["waybillNo"] = number;
                                items[0] = first;
                                reply["obj"] = items;
                            }));
        QCOMPARE(fetch({id}), RouteLabelFetcher::Outcome::Finished);
        QCOMPARE(sentNumbers(), QStringList{"7100000001"});
        QCOMPARE(m_fixture->routeCount(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(m_fixture->route("7100000001").value("proCode"), QStringLiteral("T6"));
    }

    void sessionExpiredStops()
    {
        const QList<int> ids = addOrders(45);
        // The fault applies to one request only, so a fetcher that carried on would get good
        // replies for the second and third batches. One request and no rows therefore prove that
        // it stopped at once.
        m_gateway->setFault(kPath, SandboxFault::sessionExpired().times(1));
        // An expired session is the failure that callers can tell from the outcome; a failed batch
        // or an unusable reply still gives Finished.
        QCOMPARE(fetch(ids), RouteLabelFetcher::Outcome::SessionInvalid);
        QCOMPARE(m_gateway->requestCount(kPath), 1);
        QCOMPARE(m_fixture->routeCount(), 0);
    }
};

// Runs the tests under a QCoreApplication, which supplies an event loop without needing a display.
QTEST_GUILESS_MAIN(TestRouteLabels)
#include "tst_routelabels.moc"
