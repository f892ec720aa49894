// The order-grabbing worker against the sandbox gateway over HTTPS, writing
// the encrypted user file of a temporary application folder.
#include "support/GrabFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include "ReplyRewriter.h"
#include "WaitBounds.h"
#include "communication/ListPage.h"
#include "communication/SendOnce.h"
#include "communication/SessionEvents.h"
#include "SandboxGrab.h"
#include "database/DatabaseOperator.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintRunPlan.h"
#include "tool/GrabWork.h"

namespace {

const QString kPath = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo");

QString pagePath(int page)
{
    return kPath + QStringLiteral("/%1/20").arg(page);
}

// The query of the shop rule from a day before the process started to a day
// after, so that it holds the orders of every case however long the run
// takes (the sandbox keeps to the range); the same text for every call of a
// test case (the worker goes on at its page only for the same query).
QByteArray query(const QString &client = QStringLiteral("KXSHOP01"))
{
    static const QDateTime now = QDateTime::currentDateTime();
    return QJsonDocument(QJsonObject{{"startTime", now.addDays(-1).toString("yyyy-MM-dd hh:mm:ss")},
                                     {"endTime", now.addDays(1).toString("yyyy-MM-dd hh:mm:ss")},
                                     {"clientCode", client}})
        .toJson(QJsonDocument::Compact);
}

// Each stored order as "waybill|server id", by waybill number.
const QString kIdsQuery = QStringLiteral(
    "select waybill_no || '|' || ser_seq_id from grab_order_waybill order by waybill_no");

// The print counts the user's file queued go up, and the service then holds
// the waybill as printed once.
void checkCountReachesService(GrabFixture &f, const QString &waybill)
{
    CPrintCountsProcesser uploader(f.db());
    uploader.startUpload(QStringLiteral("grab-session"));
    QVERIFY(QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000));
    int serviceCount = -1;
    for (const QJsonValue &v : f.state().value("orders").toArray())
        if (v.toObject().value("waybillNo") == QJsonValue(waybill))
            serviceCount = v.toObject().value("printStatus").toInt();
    QCOMPARE(serviceCount, 1);
}

// The pages the gateway was asked for, in order.
QList<int> askedPages(SandboxGateway &gw)
{
    QList<int> pages;
    for (const SandboxRequest &r : gw.requests())
        if (r.path.startsWith(kPath))
            pages << r.path.section(QLatin1Char('/'), -2, -2).toInt();
    return pages;
}

// How a scripted order service sends its numbers.
enum class GrabNumbers {
    TextCounts,        // "pages" and "total" as texts
    TotalOnly,         // no "pages", "total" as text
    NumericWaybills    // waybill numbers as JSON numbers
};

// The order service with 45 orders of the shop rule, in pages of 20.
SandboxGateway::Handler scriptedOrders(GrabNumbers numbers)
{
    return [numbers](const SandboxRequest &request, SandboxGateway &) {
        const int page = request.pathParams.value(QStringLiteral("page")).toInt();
        const int total = 45;
        QJsonArray lists;
        for (int i = (page - 1) * 20; i < total && i < page * 20; ++i) {
            QJsonObject order = sandboxGrabbedOrder(
                i + 1, QStringLiteral("KXSHOP01"), QStringLiteral("0210001234"), QString(),
                QDateTime::currentMSecsSinceEpoch() - i * 1000);
            if (numbers == GrabNumbers::NumericWaybills) {
                order.insert("waybillNo", 7100000000.0 + i + 1);
                order.insert("allWaybillNo", 7100000000.0 + i + 1);
            }
            lists.append(order);
        }
        QJsonObject obj{{"lists", lists}, {"pageNum", page}, {"pageSize", 20}};
        switch (numbers) {
        case GrabNumbers::TextCounts:
            obj.insert("pages", QStringLiteral("3"));
            obj.insert("total", QStringLiteral("45"));
            break;
        case GrabNumbers::TotalOnly:
            obj.insert("total", QStringLiteral("45"));
            break;
        case GrabNumbers::NumericWaybills:
            obj.insert("pages", 3);
            obj.insert("total", total);
            break;
        }
        return SandboxResponse::ok(obj);
    };
}

// How the rewriting proxy changes the order service's pages.
enum class OddShape {
    ListsAnObject,      // page 2: "lists" an object
    ListsNull,          // page 2: "lists" null
    HugePageCount,      // every page: "pages" 1e9
    HugePageCountAlone, // every page: "pages" 1e9 and no "total"
    NumbersNull         // every order: "waybillNo" null
};

} // namespace

Q_DECLARE_METATYPE(GrabNumbers)
Q_DECLARE_METATYPE(OddShape)

class TestGrabWork : public QObject
{
    Q_OBJECT

private slots:
    void pagesThroughTheQueryAndEndsOnce();
    void emptyQueryEndsAfterOneRequest();
    void failedPageIsAskedAgainAfterAPause();
    void stopKeepsThePageForTheSameQueryOnly();
    void unusableReplyEndsWithAFailure_data();
    void unusableReplyEndsWithAFailure();
    void expiredSessionIsHandedOn();
    void destroyingTheControllerJoinsTheThread();
    void emptyBodyIsSentAsGet();
    void numbersAsTextsOrNumbers_data();
    void numbersAsTextsOrNumbers();
    void stalledPageIsReportedAfterItsRetries();
    void oversizedReplyIsRefused();
    void oddShapesOfTheService_data();
    void oddShapesOfTheService();
    void printedOrderKeepsItsCountOverASync();
    void serviceIdShapes_data();
    void serviceIdShapes();
    void resyncWithoutIdsKeepsTheStoredIds_data();
    void resyncWithoutIdsKeepsTheStoredIds();
    void newOrdersWithoutIdsWaitForTheirIds_data();
    void newOrdersWithoutIdsWaitForTheirIds();
};

void TestGrabWork::pagesThroughTheQueryAndEndsOnce()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    GrabController controller(f.db());
    QSignalSpy progress(&controller, &GrabController::showProcess);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QSignalSpy failed(&controller, &GrabController::grabFailed);

    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 3}));
    QCOMPARE(progress.count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(progress.at(i), (QList<QVariant>{i + 1, 45}));
    QCOMPARE(f.count("grab_order_waybill"), 45);
    QCOMPARE(f.count("order_waybill_route", "waybillNo like 'KX71%'"), 45);
    // Every request carried the session and the query unchanged.
    for (const SandboxRequest &r : f.gateway().requests(pagePath(2))) {
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("token"), QByteArray("grab-session"));
        QVERIFY(r.hasHeader("x-gray-flag"));
        QCOMPARE(r.body, query());
    }

    // The ended sync starts over at page 1.
    f.gateway().clearRequests();
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 3}));
}

void TestGrabWork::emptyQueryEndsAfterOneRequest()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(0, QDateTime::currentDateTime());
    GrabController controller(f.db());
    QSignalSpy progress(&controller, &GrabController::showProcess);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QTest::qWait(50);
    QCOMPARE(askedPages(f.gateway()), QList<int>{1});
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0), (QList<QVariant>{1, 0}));
    QCOMPARE(finished.count(), 1);
}

void TestGrabWork::failedPageIsAskedAgainAfterAPause()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    f.state()["failPages"] = QJsonObject{{"2", 2}}; // the service fails page 2 twice
    GrabController controller(f.db());
    controller.worker()->setRetryPauses(40, 60);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QElapsedTimer clock;
    clock.start();
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 2, 2, 3}));
    // Two pauses, 40 ms and then 60 ms.
    QVERIFY2(clock.elapsed() >= 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.count("grab_order_waybill"), 45);
}

void TestGrabWork::stopKeepsThePageForTheSameQueryOnly()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    f.gateway().setFault(pagePath(2), SandboxFault::delay(300).times(1));
    GrabController controller(f.db());
    QSignalSpy progress(&controller, &GrabController::showProcess);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QSignalSpy arrived(&f.gateway(), &SandboxGateway::requestReceived);
    controller.startSync(f.gateway().url(kPath), query());
    QTRY_VERIFY_WITH_TIMEOUT(f.gateway().requestCount(pagePath(2)) == 1, 20000);
    controller.syncButtonClicked(false); // the clerk unchecks the button

    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 2, 20000);
    QTest::qWait(300);
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2}));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(f.count("grab_order_waybill"), 40); // page 2 was written

    // The same query goes on at page 3.
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 3}));
    QCOMPARE(f.count("grab_order_waybill"), 45);

    // A stop, then another query: it starts at page 1.
    f.gateway().clearRequests();
    f.gateway().setFault(pagePath(2), SandboxFault::delay(300).times(1));
    controller.startSync(f.gateway().url(kPath), query());
    QTRY_VERIFY_WITH_TIMEOUT(f.gateway().requestCount(pagePath(2)) == 1, 20000);
    controller.syncButtonClicked(false);
    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 5, 20000);
    QTest::qWait(100);
    controller.startSync(f.gateway().url(kPath), query(QStringLiteral("0210001234")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 1, 2, 3}));
}

void TestGrabWork::unusableReplyEndsWithAFailure_data()
{
    QTest::addColumn<SandboxFault>("fault");
    QTest::addColumn<bool>("openUser");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refusal") << SandboxFault::failure("E100", "规则已停用") << true
                             << QStringLiteral("规则已停用");
    QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>") << true
                              << QStringLiteral("服务器返回的数据无法识别");
    QTest::newRow("JSON array") << SandboxFault::rawBody("[1,2]") << true
                                << QStringLiteral("服务器返回的数据无法识别");
    QTest::newRow("success missing") << SandboxFault::rawBody("{\"obj\":{\"pages\":1}}") << true
                                     << QStringLiteral("服务器拒绝了抓单请求");
    QTest::newRow("user file not open")
        << SandboxFault() << false << QStringLiteral("无法打开用户数据库");
}

void TestGrabWork::unusableReplyEndsWithAFailure()
{
    QFETCH(SandboxFault, fault);
    QFETCH(bool, openUser);
    QFETCH(QString, reason);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(25, QDateTime::currentDateTime());
    f.gateway().setFault(pagePath(1), fault);
    if (!openUser) {
        // The worker's own connection finds a folder where the user file was;
        // the page's connection keeps the file it opened.
        const QString path = DatabaseOperator::userDatabasePath(QStringLiteral("tester"));
        QVERIFY(QFile::rename(path, path + QStringLiteral(".aside")));
        QVERIFY(QDir().mkpath(path));
    }
    GrabController controller(f.db());
    QSignalSpy progress(&controller, &GrabController::showProcess);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(failed.wait(20000));
    QTest::qWait(100);
    QCOMPARE(failed.at(0).at(0).toString().endsWith(reason), true);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(askedPages(f.gateway()), QList<int>{1});
    QCOMPARE(f.count("grab_order_waybill"), 0);
    QVERIFY(controller.worker()->isStopped());
}

void TestGrabWork::expiredSessionIsHandedOn()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, QDateTime::currentDateTime());
    f.gateway().setFault(pagePath(1), SandboxFault::sessionExpired());
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    GrabController controller(f.db());
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(failed.wait(20000));
    QTRY_COMPARE(lost.count(), 1);
    QTest::qWait(100);
    QCOMPARE(askedPages(f.gateway()), QList<int>{1}); // not asked again
    QCOMPARE(f.count("grab_order_waybill"), 0);
}

void TestGrabWork::destroyingTheControllerJoinsTheThread()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    f.gateway().setFault(pagePath(1), SandboxFault::delay(200).times(1));
    auto *controller = new GrabController(f.db());
    QThread *thread = controller->workerThread();
    QPointer<GrabWork> worker = controller->worker();
    QSignalSpy progress(controller, &GrabController::showProcess);
    controller->startSync(f.gateway().url(kPath), query());
    QTRY_VERIFY_WITH_TIMEOUT(f.gateway().requestCount(pagePath(1)) == 1, 20000);
    QVERIFY(thread->isRunning());
    delete controller; // returns once the thread has ended
    QVERIFY(worker.isNull());
    QTest::qWait(400);
    QCOMPARE(askedPages(f.gateway()), QList<int>{1});
}

void TestGrabWork::emptyBodyIsSentAsGet()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    GrabController controller(f.db());
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), QByteArray());
    QVERIFY(failed.wait(20000)); // the service refuses a query without a condition
    const SandboxRequest r = f.gateway().lastRequest(pagePath(1));
    QCOMPARE(r.method, QByteArray("GET"));
    QVERIFY(r.body.isEmpty());
}

// The service's counts come as numbers or texts, its waybill numbers as
// texts or numbers: all 45 orders of three pages arrive, each in a row of
// its own.
void TestGrabWork::numbersAsTextsOrNumbers_data()
{
    QTest::addColumn<GrabNumbers>("numbers");
    QTest::addColumn<QString>("firstNumber");
    QTest::newRow("counts as texts") << GrabNumbers::TextCounts << QStringLiteral("KX7100000001");
    QTest::newRow("no page count, total as text")
        << GrabNumbers::TotalOnly << QStringLiteral("KX7100000001");
    QTest::newRow("waybill numbers as numbers")
        << GrabNumbers::NumericWaybills << QStringLiteral("7100000001");
}

void TestGrabWork::numbersAsTextsOrNumbers()
{
    QFETCH(GrabNumbers, numbers);
    QFETCH(QString, firstNumber);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.gateway().addRoute(kPath + QStringLiteral("/{page}/{size}"), scriptedOrders(numbers));
    GrabController controller(f.db());
    QSignalSpy progress(&controller, &GrabController::showProcess);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QTest::qWait(50);
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 2, 3}));
    QCOMPARE(progress.last(), (QList<QVariant>{3, 45}));
    QCOMPARE(f.count("grab_order_waybill"), 45);
    QCOMPARE(f.count("grab_order_waybill", QStringLiteral("waybill_no = '%1'").arg(firstNumber)), 1);
}

// A page that never answers counts as failed after the request time-out; it
// is asked again kMaxRetries times and then reported, instead of holding the
// sync for ever. The pages before stay written.
void TestGrabWork::stalledPageIsReportedAfterItsRetries()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    f.gateway().setFault(pagePath(2), SandboxFault::delay(WaitBounds::kHeldBackMs));
    GrabController controller(f.db());
    controller.worker()->setRetryPauses(10, 20);
    // Page 1 is answered within it on a loaded machine, and every try of
    // page 2 reaches the gateway before it ends.
    controller.worker()->setRequestTimeout(3000);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), query());
    // (one time-out for each of the 1 + kMaxRetries tries)
    QVERIFY(failed.wait(60000));
    QCOMPARE(failed.at(0).at(0).toString().contains(QStringLiteral("第2页")), true);
    QCOMPARE(finished.count(), 0);
    QList<int> asked{1};
    for (int i = 0; i <= GrabWork::kMaxRetries; ++i)
        asked << 2;
    QCOMPARE(askedPages(f.gateway()), asked);
    QCOMPARE(f.count("grab_order_waybill"), 20);
    QVERIFY(controller.worker()->isStopped());
}

// A reply longer than the cap of the request thread is dropped as it comes
// and ends the sync; nothing of it is written.
void TestGrabWork::oversizedReplyIsRefused()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    ReplyLimit::setMaxBytes(4096);
    GrabController controller(f.db());
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), query());
    const bool gotFailure = failed.wait(20000);
    ReplyLimit::setMaxBytes(0);
    QVERIFY(gotFailure);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("服务器返回的数据过大"));
    QCOMPARE(askedPages(f.gateway()), QList<int>{1});
    QCOMPARE(f.count("grab_order_waybill"), 0);
}

// The sandbox's own pages of 45 orders, changed by the rewriting proxy. A
// page without its "lists" array is asked again and then reported; a page
// count of 1e9 is bounded by the total, and without a total the first page
// with fewer orders than a page holds ends the sync as incomplete; orders without a waybill number are left
// out and counted, never stored over one another.
void TestGrabWork::oddShapesOfTheService_data()
{
    QTest::addColumn<OddShape>("shape");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("failure"); // empty: the sync finishes
    QTest::addColumn<int>("withoutNumber");
    QList<int> retried{1};
    for (int i = 0; i <= GrabWork::kMaxRetries; ++i)
        retried << 2;
    const QString retriesText = QStringLiteral("第2页已重试%1次仍未取得").arg(GrabWork::kMaxRetries);
    QTest::newRow("lists an object") << OddShape::ListsAnObject << retried << 20 << retriesText << 0;
    QTest::newRow("lists null") << OddShape::ListsNull << retried << 20 << retriesText << 0;
    QTest::newRow("page count 1e9") << OddShape::HugePageCount << QList<int>{1, 2, 3} << 45
                                    << QString() << 0;
    QTest::newRow("page count 1e9 without a total")
        << OddShape::HugePageCountAlone << QList<int>{1, 2, 3} << 45 << listShortPageText(3)
        << 0;
    QTest::newRow("waybill numbers null")
        << OddShape::NumbersNull << QList<int>{1, 2, 3} << 0 << QString() << 45;
}

void TestGrabWork::oddShapesOfTheService()
{
    QFETCH(OddShape, shape);
    QFETCH(QList<int>, asked);
    QFETCH(int, stored);
    QFETCH(QString, failure);
    QFETCH(int, withoutNumber);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, QDateTime::currentDateTime());
    QVERIFY(rewriteReplies(
        f.gateway(), QByteArray(), kPath + QStringLiteral("/{page}/{size}"),
        [shape](const SandboxRequest &request, QJsonObject &envelope) {
            const int page = request.pathParams.value(QStringLiteral("page")).toInt();
            editObjectAt(envelope, {"obj"}, [&](QJsonObject &obj) {
                switch (shape) {
                case OddShape::ListsAnObject:
                    if (page == 2)
                        obj.insert("lists", QJsonObject{{"0", obj.value("lists")}});
                    break;
                case OddShape::ListsNull:
                    if (page == 2)
                        obj.insert("lists", QJsonValue());
                    break;
                case OddShape::HugePageCount:
                    obj.insert("pages", 1e9);
                    break;
                case OddShape::HugePageCountAlone:
                    obj.insert("pages", 1e9);
                    obj.remove("total");
                    break;
                case OddShape::NumbersNull: {
                    QJsonArray lists = obj.value("lists").toArray();
                    for (int i = 0; i < lists.size(); ++i) {
                        QJsonObject order = lists.at(i).toObject();
                        order.insert("waybillNo", QJsonValue());
                        lists.replace(i, order);
                    }
                    obj.insert("lists", lists);
                    break;
                }
                }
            });
        }));
    GrabController controller(f.db());
    controller.worker()->setRetryPauses(5, 10);
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    QSignalSpy failed(&controller, &GrabController::grabFailed);
    controller.startSync(f.gateway().url(kPath), query());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() == 1, 20000);
    QTest::qWait(50);
    QCOMPARE(askedPages(f.gateway()), asked);
    QCOMPARE(f.count("grab_order_waybill"), stored);
    QCOMPARE(f.count("grab_order_waybill", "ifnull(waybill_no, '') = ''"), 0);
    if (failure.isEmpty()) {
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.at(0).at(0).toInt(), withoutNumber);
    } else {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.at(0).at(0).toString(), failure);
    }
}

// A print on the grab page, then the background sync before any query (it
// repeats every five minutes): the service has not had the print yet and
// still says 0, the row keeps its count and time, and the count waits in
// the queue for its upload.
void TestGrabWork::printedOrderKeepsItsCountOverASync()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, QDateTime::currentDateTime());
    GrabController controller(f.db());
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QVERIFY(printrun::recordPrintedWaybill(f.db(), QStringLiteral("grab_order_waybill"),
                                       QStringLiteral("KX7100000002")));
    const QStringList printed =
        f.column("select print_status || '|' || print_time from grab_order_waybill "
                 "where waybill_no = 'KX7100000002'");
    QCOMPARE(printed.value(0).section('|', 0, 0), QStringLiteral("1"));

    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(askedPages(f.gateway()), (QList<int>{1, 1}));
    QCOMPARE(f.column("select print_status || '|' || print_time from grab_order_waybill "
                      "where waybill_no = 'KX7100000002'"),
             printed);
    QCOMPARE(f.count("grab_order_waybill", "print_status = 0"), 4);
    QCOMPARE(f.column("select waybill_no || '|' || print_counts || '|' || waybillType from "
                      "tb_job_print_counts"),
             QStringList{"880002|1|2"});
}

void TestGrabWork::serviceIdShapes_data()
{
    QTest::addColumn<QString>("shape"); // of the second order's "seqId"
    QTest::addColumn<QString>("key");   // its ser_seq_id; empty: none
    QTest::newRow("text") << "text" << "880002";
    QTest::newRow("number") << "number" << "880002";
    QTest::newRow("null") << "null" << "";
    QTest::newRow("empty text") << "empty" << "";
    QTest::newRow("object") << "object" << "";
}

// The service names an order by "seqId" as text or as a number; its prints are
// counted under that id and reach the service. An order it names by nothing on
// its first sync is not stored (its prints would be counted under no id and
// never reach the service): the sync counts it for the clerk.
void TestGrabWork::serviceIdShapes()
{
    QFETCH(QString, shape);
    QFETCH(QString, key);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, QDateTime::currentDateTime());
    f.state()["idsAsNumbers"] = shape == "number";
    const QHash<QString, QJsonValue> other{
        {"null", QJsonValue::Null}, {"empty", QString()}, {"object", QJsonObject{{"id", 1}}}};
    if (other.contains(shape)) {
        const QJsonValue id = other.value(shape);
        f.gateway().setFault(pagePath(1), SandboxFault::rewritten([id](QJsonObject &reply) {
                                 QJsonObject obj = reply.value("obj").toObject();
                                 QJsonArray lists = obj.value("lists").toArray();
                                 for (int i = 0; i < lists.size(); ++i) {
                                     QJsonObject o = lists.at(i).toObject();
                                     if (o.value("waybillNo") == QJsonValue("KX7100000002"))
                                         o["seqId"] = id;
                                     lists[i] = o;
                                 }
                                 obj["lists"] = lists;
                                 reply["obj"] = obj;
                             }));
    }
    GrabController controller(f.db());
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toInt(), key.isEmpty() ? 1 : 0);
    QCOMPARE(f.count("grab_order_waybill"), key.isEmpty() ? 4 : 5);
    QCOMPARE(f.column("select ifnull(ser_seq_id, '') from grab_order_waybill where waybill_no = "
                      "'KX7100000002'"),
             key.isEmpty() ? QStringList() : QStringList{key});
    if (key.isEmpty())
        return;
    QVERIFY(printrun::recordPrintedWaybill(f.db(), QStringLiteral("grab_order_waybill"),
                                       QStringLiteral("KX7100000002")));
    QCOMPARE(f.count("grab_order_waybill", "print_status = 1"), 1);
    QCOMPARE(f.column("select waybill_no || '|' || print_counts from tb_job_print_counts"),
             QStringList{key + "|1"});

    checkCountReachesService(f, QStringLiteral("KX7100000002"));
    QCOMPARE(f.gateway().requestCount(CPrintCountsProcesser::path(true)), 1);
}

void TestGrabWork::resyncWithoutIdsKeepsTheStoredIds_data()
{
    QTest::addColumn<QString>("fault"); // the service's switch: every "seqId" so
    QTest::newRow("null") << "seqIdsNull";
    QTest::newRow("empty text") << "seqIdsEmpty";
    QTest::newRow("object") << "seqIdsAsObjects";
}

// The service sends orders it named before by no id on a later sync: each row
// keeps its id, so a print after that sync is counted under it and reaches
// the service.
void TestGrabWork::resyncWithoutIdsKeepsTheStoredIds()
{
    QFETCH(QString, fault);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, QDateTime::currentDateTime());
    GrabController controller(f.db());
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    const QStringList before = f.column(kIdsQuery);
    QCOMPARE(before.size(), 5);
    QCOMPARE(before.value(1), QStringLiteral("KX7100000002|880002"));

    f.state()[fault] = true;
    f.state()["orders"] = [&] {
        // The service's own change to the order, which the sync takes.
        QJsonArray orders = f.state().value("orders").toArray();
        QJsonObject o = orders.at(1).toObject();
        o["reContact"] = QStringLiteral("李四");
        orders[1] = o;
        return orders;
    }();
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().at(0).toInt(), 0);
    QCOMPARE(f.column(kIdsQuery), before);
    QCOMPARE(f.column("select re_contact from grab_order_waybill where waybill_no = "
                      "'KX7100000002'"),
             QStringList{QStringLiteral("李四")});

    QVERIFY(printrun::recordPrintedWaybill(f.db(), QStringLiteral("grab_order_waybill"),
                                       QStringLiteral("KX7100000002")));
    QCOMPARE(f.column("select waybill_no || '|' || print_counts from tb_job_print_counts"),
             QStringList{"880002|1"});
    checkCountReachesService(f, QStringLiteral("KX7100000002"));
}

void TestGrabWork::newOrdersWithoutIdsWaitForTheirIds_data()
{
    QTest::addColumn<QString>("fault"); // the service's switch: every "seqId" so
    QTest::newRow("null") << "seqIdsNull";
    QTest::newRow("empty text") << "seqIdsEmpty";
    QTest::newRow("object") << "seqIdsAsObjects";
    QTest::newRow("missing") << "seqIdsMissing";
}

// Orders the service names by no id on their first sync are not stored (a
// print would queue no count and the service would read 0): the sync counts
// them for the clerk, the orders stored before keep their ids, and the next
// sync that names the ids stores them; a print then reaches the service.
void TestGrabWork::newOrdersWithoutIdsWaitForTheirIds()
{
    QFETCH(QString, fault);
    GrabFixture f;
    QVERIFY(f.isValid());
    const QDateTime orderTime = QDateTime::currentDateTime();
    f.setOrders(3, orderTime);
    GrabController controller(f.db());
    QSignalSpy finished(&controller, &GrabController::grabFinished);
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    const QStringList known = f.column(kIdsQuery);
    QCOMPARE(known.size(), 3);

    f.setOrders(5, orderTime);
    f.state()[fault] = true;
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().at(0).toInt(), 2);
    QCOMPARE(f.column(kIdsQuery), known);
    QCOMPARE(f.count("grab_order_waybill", "ifnull(ser_seq_id, '') = ''"), 0);

    f.state()[fault] = false;
    controller.startSync(f.gateway().url(kPath), query());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().at(0).toInt(), 0);
    QCOMPARE(f.column(kIdsQuery),
             known + QStringList({"KX7100000004|880004", "KX7100000005|880005"}));

    QVERIFY(printrun::recordPrintedWaybill(f.db(), QStringLiteral("grab_order_waybill"),
                                       QStringLiteral("KX7100000004")));
    QCOMPARE(f.column("select waybill_no || '|' || print_counts from tb_job_print_counts"),
             QStringList{"880004|1"});
    checkCountReachesService(f, QStringLiteral("KX7100000004"));
}

NQP_TEST_MAIN(TestGrabWork)
#include "tst_grabwork.moc"
