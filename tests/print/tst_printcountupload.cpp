// The print-count uploads that a page's next query waits for, against the
// sandbox gateway over HTTPS, on a real encrypted file: the order list's
// (kind 0, driven by the delivery page's search), the child waybills' (kind 1)
// and the grabbed orders' (kind 2), the last two driven on a request thread
// as their pages do.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutexLocker>
#include <QSignalSpy>

#include <ctime>

#include <memory>
#include <numeric>

#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "print/PrintCountUpload.h"
#include "print/PrintTheDelivery.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintCountPost.h"
#include "printer/PrintRunPlan.h"

namespace {

const QString kPath = PrintCountUpload::kindPath(PrintCountUpload::Listed);

QString number(int i)
{
    return QStringLiteral("KX%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Runs an upload the way a page does: each batch on the request thread, the
// next one sent from the completion of the last. Gives the result.
bool runUpload(PrintCountUpload &upload, HttpThread &thread)
{
    if (!upload.begin())
        return upload.result();
    const QMetaObject::Connection watch = QObject::connect(
        SessionEvents::instance(), &SessionEvents::sessionInvalid, [&] { upload.sessionLost(); });
    bool more = true;
    while (more) {
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({GlobalData::hostUrl() + upload.path()}, {upload.currentBody()});
        thread.start();
        if (!finished.wait(20000))
            break;
        QCoreApplication::processEvents(); // the replies handed off to this thread
        const QVector<QByteArray> replies = thread.getReplies();
        more = !upload.isFinished()
               && upload.handleReply(replies.isEmpty() ? nullptr : &replies.first());
        thread.wait();
    }
    QObject::disconnect(watch);
    return upload.isFinished() && upload.result();
}

} // namespace

class TestPrintCountUpload : public QObject
{
    Q_OBJECT

private slots:
    void batches();
    void upload_data();
    void upload();
    void refusedKeyForms_data();
    void refusedKeyForms();
    void oneSearchAtATime();
    void printedOrderReadsPrintedAtTheGateway();
    void countAfterTwoUploadsAndASearch();
    void backgroundAndPageSendEachCountOnce_data();
    void backgroundAndPageSendEachCountOnce();
    void grabbedCountNeverGoesDown_data();
    void grabbedCountNeverGoesDown();
    void grabbedCountNeverBelowTheOrders();
    void batchOutlivesItsPage_data();
    void batchOutlivesItsPage();
};

void TestPrintCountUpload::batches()
{
    QList<PrintCountRecord> records;
    for (int i = 0; i < 45; ++i)
        records << PrintCountRecord{number(i), i % 3 + 1, "2026-12-10 10:00:00", "0", "", ""};
    const auto batches = PrintCountUpload::batches(records);
    QCOMPARE(batches.size(), 3);
    QCOMPARE(batches.at(0).size(), 20);
    QCOMPARE(batches.at(2).size(), 5);
    QCOMPARE(batches.at(2).first().waybillNo, number(40));
    QCOMPARE(
        QString::fromUtf8(PrintCountUpload::body(batches.at(2).mid(0, 1))),
        QStringLiteral(
            R"([{"printStatus":2,"printTime":"2026-12-10 10:00:00","printType":"0","seqId":"KX00040"}])"));
    QVERIFY(PrintCountUpload::batches({}).isEmpty());
    {
        // The print time is kept in China time when the print is counted,
        // and sent as it stands: a machine now in another zone sends the
        // same instant.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        const QString sent = QString::fromUtf8(PrintCountUpload::body(batches.at(2).mid(0, 1)));
        qputenv("TZ", zone);
        tzset();
        QVERIFY2(sent.contains(QLatin1String(R"("printTime":"2026-12-10 10:00:00")")), qPrintable(sent));
    }
    // Grabbed orders: 50 at a time, with their codes instead of the kind.
    QCOMPARE(PrintCountUpload::kindBatchSize(PrintCountUpload::Grabbed), 50);
    QCOMPARE(PrintCountUpload::kindBatchSize(PrintCountUpload::Child), 20);
    QCOMPARE(PrintCountUpload::kindPath(PrintCountUpload::Child),
             QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60"));
    QCOMPARE(PrintCountUpload::kindPath(PrintCountUpload::Grabbed),
             QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum"));
    QCOMPARE(PrintCountUpload::batches(records, 50).size(), 1);
    QCOMPARE(QString::fromUtf8(PrintCountUpload::body(
                 {PrintCountRecord{"S9", 3, "2026-12-10 10:00:00", "2", "C01", "7551234567"}},
                 PrintCountUpload::Grabbed)),
             QStringLiteral(R"([{"clientCode":"C01","customerCode":"7551234567","printStatus":3,)"
                            R"("printTime":"2026-12-10 10:00:00","seqId":"S9"}])"));
}

void TestPrintCountUpload::upload_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("fault"); // on the second request unless "first:" ...
    QTest::addColumn<QStringList>("refuse");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("sent"); // records per request
    QTest::addColumn<int>("left");        // kind-0 rows left
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("summary"); // empty: no summary

    const QString network = QStringLiteral("网络异常|网络异常，请稍后再试！");
    const QString refused = QStringLiteral("网络异常|数据同步失败, 请重试！");
    const QString unreadable = QStringLiteral("网络异常|数据异常, 请稍后再试！");
    // The order list's and the child waybills' counts take the same rules.
    for (const int kind : {0, 1}) {
        const auto row = [kind](const char *name) {
            return &QTest::addRow("kind %d: %s", kind, name);
        };
        *row("nothing to send") << kind << 0 << "" << QStringList{} << true << QList<int>{} << 0
                                << QStringList{} << "";
        *row("45 records") << kind << 45 << "" << QStringList{} << true << QList<int>{20, 20, 5}
                           << 0 << QStringList{} << "总共: 45, 错误数: 0, 成功数: 45";
        *row("second batch times out")
            << kind << 45 << "timeout" << QStringList{} << false << QList<int>{20, 20} << 25
            << QStringList{network} << "总共: 40, 错误数: 20, 成功数: 20";
        *row("partial refusal") << kind << 20 << "" << QStringList{number(3), number(7)} << false
                                << QList<int>{20} << 2 << QStringList{refused}
                                << "总共: 20, 错误数: 2, 成功数: 18";
        *row("refusal without the refused numbers")
            << kind << 20 << "noParams" << QStringList{number(3)} << false << QList<int>{20} << 20
            << QStringList{refused} << "总共: 20, 错误数: 1, 成功数: 19";
        *row("counts without refusals are taken")
            << kind << 25 << "first:zeroFailures" << QStringList{} << true << QList<int>{20, 5} << 0
            << QStringList{} << "总共: 25, 错误数: 0, 成功数: 25";
        *row("refused without counts")
            << kind << 25 << "first:refused" << QStringList{} << false << QList<int>{20} << 25
            << QStringList{unreadable} << "总共: 20, 错误数: 20, 成功数: 0";
        *row("counts without success")
            << kind << 25 << "first:noSuccess" << QStringList{} << false << QList<int>{20} << 25
            << QStringList{unreadable} << "总共: 20, 错误数: 20, 成功数: 0";
        *row("session lost") << kind << 25 << "first:expired" << QStringList{} << false
                             << QList<int>{20} << 25 << QStringList{} << "";
        *row("garbled reply") << kind << 25 << "first:garbled" << QStringList{} << false
                              << QList<int>{20} << 25 << QStringList{"*"}
                              << "总共: 20, 错误数: 20, 成功数: 0";
    }
    // Grabbed orders go elsewhere, 50 at a time, with their codes.
    QTest::newRow("kind 2: 120 records")
        << 2 << 120 << "" << QStringList{} << true << QList<int>{50, 50, 20} << 0 << QStringList{}
        << "总共: 120, 错误数: 0, 成功数: 120";
    QTest::newRow("kind 2: partial refusal")
        << 2 << 60 << "" << QStringList{number(3), number(7)} << false << QList<int>{50} << 12
        << QStringList{refused} << "总共: 50, 错误数: 2, 成功数: 48";
    QTest::newRow("kind 2: refused without counts")
        << 2 << 60 << "first:refused" << QStringList{} << false << QList<int>{50} << 60
        << QStringList{unreadable} << "总共: 50, 错误数: 50, 成功数: 0";
}

void TestPrintCountUpload::upload()
{
    QFETCH(int, kind);
    QFETCH(int, records);
    QFETCH(QString, fault);
    QFETCH(QStringList, refuse);
    QFETCH(bool, result);
    QFETCH(QList<int>, sent);
    QFETCH(int, left);
    QFETCH(QStringList, boxes);
    QFETCH(QString, summary);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const QString type = QString::number(kind);
    for (int i = 0; i < records; ++i)
        QVERIFY(
            db->incrementPrintCount(number(i), "2026-12-10 10:00:00", type, "C01", "7551234567"));
    // A count of another kind of the same number is not this upload's: it
    // never leaves here.
    const int other = kind == 0 ? 1 : 0;
    QVERIFY(
        db->incrementPrintCount(number(0), "2026-12-10 10:00:00", QString::number(other), "", ""));
    const QString path = PrintCountUpload::kindPath(kind);
    QJsonObject &state = kind == 2 ? fx.gateway().state(QStringLiteral("printUpload")) : fx.state();
    state["refuse"] = QJsonArray::fromStringList(refuse);
    state["refuseWithoutParams"] = fault == "noParams";
    if (fault == "first:refused")
        fx.gateway().setFault(path, SandboxFault::failure("0001", "参数错误"));
    else if (fault == "first:expired")
        fx.gateway().setFault(path, SandboxFault::sessionExpired());
    else if (fault == "first:noSuccess")
        fx.gateway().setFault(
            path, SandboxFault::rawBody(R"({"obj":{"successcCount":20,"failureCount":0}})"));
    else if (fault == "first:zeroFailures")
        fx.gateway().setFault(
            path,
            SandboxFault::rawBody(
                R"({"success":false,"obj":{"successcCount":20,"failureCount":0},"params":[]})")
                .times(1));
    else if (fault == "first:garbled")
        fx.gateway().setFault(path, SandboxFault::rawBody("<html>busy</html>"));
    int arrived = 0;
    connect(&fx.gateway(), &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &p) {
                if (p == path && ++arrived == 2 && fault == "timeout")
                    fx.gateway().setFault(path, SandboxFault::delay(WaitBounds::kHeldBackMs));
            });
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);

    // The first batch is answered within the time-out however slow a loaded
    // machine makes its reply; the second is held far longer.
    const int timeoutMs = fault == "timeout" ? 3000 : 10000;
    QWidget mainWindow;
    bool ok = !result;
    if (kind == 0) {
        PrintTheDelivery page(db, &mainWindow);
        page.requestThread()->setTimeout(timeoutMs);
        bool done = false;
        page.uploadPrintCounts([&](bool r) {
            done = true;
            ok = r;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!page.isUploadingPrintCounts());
    } else {
        PrintCountUpload upload(db, &mainWindow, kind);
        QCOMPARE(upload.batchSize(), kind == 2 ? 50 : 20);
        HttpThread thread;
        thread.setTimeout(timeoutMs);
        ok = runUpload(upload, thread);
    }
    QCOMPARE(ok, result);

    QList<int> sizes;
    QStringList order;
    for (const SandboxRequest &request : fx.gateway().requests(path)) {
        QVERIFY(request.tls);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("token"), QByteArray("delivery-session"));
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        for (const QJsonValue &v : body) {
            const QJsonObject o = v.toObject();
            QVERIFY(o.value("printStatus").isDouble());
            order << o.value("seqId").toString();
            if (kind == 2) {
                QCOMPARE(o.keys(), (QStringList{"clientCode", "customerCode", "printStatus",
                                                "printTime", "seqId"}));
                QCOMPARE(o.value("clientCode").toString(), QStringLiteral("C01"));
                QCOMPARE(o.value("customerCode").toString(), QStringLiteral("7551234567"));
            } else {
                QCOMPARE(o.keys(), (QStringList{"printStatus", "printTime", "printType", "seqId"}));
                QCOMPARE(o.value("printType").toString(), type);
            }
        }
        sizes << body.size();
    }
    QCOMPARE(sizes, sent);
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order.at(i), number(i)); // in load order
    QCOMPARE(db->loadPrintCounts(PrintCountFilter::ofTypes({kind})).size(), left);
    QCOMPARE(db->loadPrintCounts(PrintCountFilter::ofTypes({other})).size(), 1);
    if (boxes == QStringList{"*"})
        QCOMPARE(shownBoxes().size(), 1);
    else
        QCOMPARE(shownBoxes(), boxes);
    QCOMPARE(lost.count(), fault == "first:expired" ? 1 : 0);
    const QString line = QStringLiteral("[响应] 同步本地打印次数完成, ") + summary;
    if (summary.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("同步本地打印次数完成")));
        QVERIFY(!db->recentDbLogs().join('\n').contains(QStringLiteral("同步本地打印次数完成")));
    } else {
        QVERIFY2(log.contains(line), qPrintable(log.all()));
        QVERIFY(db->recentDbLogs().join('\n').contains(line));
    }
    if (!refuse.isEmpty() && fault != "noParams") {
        // The refused numbers stay with their counts; the others are gone.
        QStringList stayed;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({kind})))
            stayed << r.waybillNo;
        stayed = stayed.mid(0, refuse.size());
        QCOMPARE(stayed, refuse);
    }
    DialogAnswers::clear();
}

void TestPrintCountUpload::refusedKeyForms_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("form"); // the switch of the gateway's state; empty: as sent
    QTest::addColumn<QString>("named"); // the refusal line's list
    QTest::addColumn<bool>("kept");     // every row stays (else only the refused one)
    for (const int kind : {0, 1, 2}) {
        const auto row = [kind](const char *name) {
            return &QTest::addRow("kind %d: %s", kind, name);
        };
        *row("as sent") << kind << "" << number(3) + "," << false;
        *row("blanks around the key")
            << kind << "refusedWithBlanks" << " " + number(3) + " ," << true;
        *row("key in another case") << kind << "refusedInOtherCase" << "kx00003," << true;
        *row("key not sent") << kind << "refusedAsUnsent" << number(3) + "9," << true;
    }
}

// A partial refusal that names the refused number in another form than the
// batch sent it, or names a number the batch did not send, says nothing of
// which rows were refused: the whole batch stays, with its counts, for the
// next upload, and "数据同步失败, 请重试！" has something to retry. A refused
// number named as sent keeps only its own row.
void TestPrintCountUpload::refusedKeyForms()
{
    QFETCH(int, kind);
    QFETCH(QString, form);
    QFETCH(QString, named);
    QFETCH(bool, kept);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    QStringList all;
    for (int i = 0; i < 5; ++i) {
        all << number(i);
        QVERIFY(db->incrementPrintCount(number(i), "2026-12-10 10:00:00", QString::number(kind),
                                        "C01", "7551234567"));
    }
    QJsonObject &state = kind == 2 ? fx.gateway().state(QStringLiteral("printUpload")) : fx.state();
    state["refuse"] = QJsonArray{number(3)};
    if (!form.isEmpty())
        state[form] = true;
    DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    QWidget mainWindow;
    bool ok = true;
    if (kind == 0) {
        PrintTheDelivery page(db, &mainWindow);
        bool done = false;
        page.uploadPrintCounts([&](bool r) {
            done = true;
            ok = r;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    } else {
        PrintCountUpload upload(db, &mainWindow, kind);
        HttpThread thread;
        thread.setTimeout(10000);
        ok = runUpload(upload, thread);
    }
    QVERIFY(!ok);
    QCOMPARE(fx.gateway().requestCount(PrintCountUpload::kindPath(kind)), 1);
    QCOMPARE(shownBoxes(), QStringList{"网络异常|数据同步失败, 请重试！"});
    QVERIFY2(log.contains(QStringLiteral("失败列表 : [") + named + "]"), qPrintable(log.all()));
    QVERIFY2(log.contains(QStringLiteral("总共: 5, 错误数: 1, 成功数: 4")), qPrintable(log.all()));
    QStringList left;
    for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({kind}))) {
        left << r.waybillNo;
        QCOMPARE(r.printCounts, 1);
    }
    left.sort();
    QCOMPARE(left, kept ? all : QStringList{number(3)});
    DialogAnswers::clear();
}

// A second search while the upload of the first runs starts nothing; the
// first goes on once its upload is through.
void TestPrintCountUpload::oneSearchAtATime()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    for (int i = 0; i < 25; ++i)
        QVERIFY(fx.db()->incrementPrintCount(number(i), "2026-12-10 10:00:00", "0", "", ""));
    fx.gateway().setFault(kPath, SandboxFault::delay(300).times(1));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QJsonObject first{{"orderIds", QJsonArray{"A"}}};
    QJsonObject second{{"orderIds", QJsonArray{"B"}}};
    page.slot_filterOrderClicked(first, {});
    QVERIFY(page.isUploadingPrintCounts());
    page.slot_filterOrderClicked(second, {});
    const QString search = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/20");
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(search), 1, 20000);
    QCOMPARE(fx.gateway().requestCount(kPath), 2); // 20 and 5, once
    QTRY_VERIFY(!page.requestThread()->isRunning() && !page.isUploadingPrintCounts());
    QCOMPARE(fx.gateway().requestCount(search), 1);
    QCOMPARE(fx.gateway().lastRequest(search).body, QByteArray(R"({"orderIds":["A"]})"));
    QCOMPARE(fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({0})).size(), 0);
}

// A label printed from the list is counted under the order's server sequence
// number; once uploaded, the gateway's copy of that order reads printed, so a
// later search does not bring it back as unprinted.
void TestPrintCountUpload::printedOrderReadsPrintedAtTheGateway()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    const QString waybill = QStringLiteral("KX0000005001");
    const int seqId = fx.addOrder(waybill, "1", QStringLiteral("周敏"));
    QVERIFY(seqId > 0);
    QVERIFY(
        fx.db()->exec("update order_waybill set ser_seq_id = '880001' where seq_id = ?", {seqId}));
    fx.state()["orders"] = QJsonArray{QJsonObject{
        {"seqId", "880001"}, {"waybillNo", waybill}, {"orderStatus", 1}, {"printStatus", 0}}};

    QVERIFY(printrun::recordPrintedWaybill(fx.db(), QStringLiteral("order_waybill"), waybill));
    QCOMPARE(fx.column("select print_status from order_waybill"), QStringList{"1"});

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    bool done = false;
    bool ok = false;
    page.uploadPrintCounts([&](bool r) {
        done = true;
        ok = r;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(ok);
    const QJsonObject order = fx.state().value("orders").toArray().first().toObject();
    QCOMPARE(order.value("printStatus").toInt(), 1);
    QVERIFY(order.value("printTime").toDouble() > 0);
}

// Each upload carries the prints made since the last one (the rows it sent
// are gone): the gateway adds them up, so a search after a print, a search,
// another print and a search brings the order back printed twice.
void TestPrintCountUpload::countAfterTwoUploadsAndASearch()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    const QString waybill = QStringLiteral("KX0000005002");
    const int seqId = fx.addOrder(waybill, "1", QStringLiteral("周敏"));
    QVERIFY(seqId > 0);
    QVERIFY(
        fx.db()->exec("update order_waybill set ser_seq_id = '880002' where seq_id = ?", {seqId}));
    fx.state()["orders"] = QJsonArray{QJsonObject{{"seqId", "880002"},
                                                  {"waybillNo", waybill},
                                                  {"allWaybillNo", waybill},
                                                  {"orderId", "O5002"},
                                                  {"orderStatus", 1},
                                                  {"printStatus", 0}}};
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    const QString pages = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100");
    for (int search = 1; search <= 2; ++search) {
        QVERIFY(printrun::recordPrintedWaybill(fx.db(), QStringLiteral("order_waybill"), waybill));
        QCOMPARE(fx.db()->loadPrintCounts(PrintCountFilter::ofTypes({0})).size(), 1);
        QJsonObject query{{"orderStatus", "1"}};
        page.slot_filterOrderClicked(query, {});
        QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(pages), search, 20000);
        QTRY_VERIFY(!page.requestThread()->isRunning() && !page.isUploadingPrintCounts());
        // The pages' run has ended; its finished() is posted: the page takes
        // the pages in before the next print and search.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(fx.gateway().requestCount(kPath), search);
        // The order came back from the gateway with every print counted.
        QTRY_COMPARE(fx.column("select print_status from order_waybill where waybill_no = '"
                               + waybill + "'"),
                     QStringList{QString::number(search)});
        // The search ends when its orders are stored and shown: the next
        // search is the clerk's next click, not one dropped as a second
        // search while the first still runs.
        QTRY_VERIFY_WITH_TIMEOUT(!page.storingSearch(), 20000);
    }
    QCOMPARE(fx.state().value("orders").toArray().first().toObject().value("printStatus"),
             QJsonValue(2));
    QCOMPARE(shownBoxes(), QStringList{});
}

namespace {

// The records the gateway took on the path, by key, in arrival order.
QMap<QString, QList<int>> takenCounts(SandboxGateway &gateway, int kind)
{
    const QJsonArray taken =
        kind == PrintCountUpload::Grabbed
            ? gateway.state(QStringLiteral("printUpload")).value("grabbedCounts").toArray()
            : gateway.state(QStringLiteral("delivery")).value("printCounts").toArray();
    QMap<QString, QList<int>> out;
    for (const QJsonValue &v : taken)
        out[v.toObject().value("seqId").toString()] << v.toObject().value("printStatus").toInt();
    return out;
}

} // namespace

void TestPrintCountUpload::backgroundAndPageSendEachCountOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("refused"); // the background's first batch is refused
    QTest::newRow("order list") << 0 << false;
    QTest::newRow("order list, background refused") << 0 << true;
    QTest::newRow("grabbed orders") << 2 << false;
    QTest::newRow("grabbed orders, background refused") << 2 << true;
}

// The five-minute upload has its first batch out (the gateway has taken it,
// its reply is on its way) when a page's query starts its own upload: the
// page sends only what is not out (the rest, and a print made meanwhile), the
// background leaves out what the page sent, so every count reaches the
// gateway once.
// A refused batch is not lost: its rows go with the next upload.
void TestPrintCountUpload::backgroundAndPageSendEachCountOnce()
{
    QFETCH(int, kind);
    QFETCH(bool, refused);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const QString type = QString::number(kind);
    const QString path = PrintCountUpload::kindPath(kind);
    QMap<QString, int> printed; // prints per key, made locally
    const auto print = [&](int i) {
        QMutexLocker lock(&printCountsMutex);
        QVERIFY(db->incrementPrintCount(number(i), "2026-12-10 10:00:00", type, "C01",
                                        "7551234567"));
        ++printed[number(i)];
    };
    for (int i = 0; i < 25; ++i)
        print(i);
    QJsonObject &state =
        kind == 2 ? fx.gateway().state(QStringLiteral("printUpload")) : fx.state();
    QStringList firstBatch;
    for (int i = 0; i < 20; ++i)
        firstBatch << number(i);
    if (refused)
        state["refuse"] = QJsonArray::fromStringList(firstBatch);
    fx.gateway().setFault(path, SandboxFault::delay(1500).times(1));

    CPrintCountsProcesser background(db);
    background.startUpload(QStringLiteral("delivery-session"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(path), 1, 20000);
    if (refused)
        state["refuse"] = QJsonArray();
    // Meanwhile: a print of a row that is out, and one of a new number.
    print(0);
    print(99);

    QWidget mainWindow;
    {
        PrintCountUpload page(db, &mainWindow, kind);
        HttpThread thread;
        thread.setTimeout(10000);
        QVERIFY(runUpload(page, thread));
    }
    QVERIFY(QTest::qWaitFor([&] { return background.isFinished(); }, 20000));
    // The background's first batch and the page's one, which holds what was
    // not out: the background's second batch had not gone yet, and is left
    // out once the page has sent it.
    QCOMPARE(fx.gateway().requestCount(path), 2);
    QStringList pageSent;
    for (const SandboxRequest &request : fx.gateway().requests(path)) {
        const QJsonArray body = QJsonDocument::fromJson(request.body).array();
        for (const QJsonValue &v : body)
            if (v.toObject().value("seqId").toString() == number(99))
                for (const QJsonValue &w : body)
                    pageSent << w.toObject().value("seqId").toString();
    }
    QCOMPARE(pageSent, (QStringList{number(20), number(21), number(22), number(23), number(24),
                                    number(99)}));

    // What is left goes with the next upload, once.
    {
        PrintCountUpload page(db, &mainWindow, kind);
        HttpThread thread;
        thread.setTimeout(10000);
        QVERIFY(runUpload(page, thread));
    }
    QVERIFY(db->loadPrintCounts(PrintCountFilter::ofTypes({kind})).isEmpty());
    const QMap<QString, QList<int>> taken = takenCounts(fx.gateway(), kind);
    QCOMPARE(taken.keys(), printed.keys());
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        const QList<int> counts = taken.value(it.key());
        // number(0) was printed again while its first count was out: that
        // print goes on its own (the order list) or with the whole count
        // (grabbed orders); every other count goes once.
        QCOMPARE(counts.size(), it.key() == number(0) && !refused ? 2 : 1);
        if (kind == 2)
            QCOMPARE(counts.last(), it.value());
        else
            QCOMPARE(std::accumulate(counts.cbegin(), counts.cend(), 0), it.value());
    }
}

void TestPrintCountUpload::grabbedCountNeverGoesDown_data()
{
    QTest::addColumn<bool>("background"); // the five-minute upload, else the grab page's
    QTest::newRow("grab page") << false;
    QTest::newRow("background") << true;
}

// A grabbed order printed twice is uploaded; a third print comes while the
// count is out. The order service takes each count as the order's whole
// count: after the next upload it reads 3, never 1.
void TestPrintCountUpload::grabbedCountNeverGoesDown()
{
    QFETCH(bool, background);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const QString waybill = QStringLiteral("KX0000007001");
    QVERIFY(db->exec("insert into grab_order_waybill (waybill_no, ser_seq_id, reserved_field1, "
                     "customer_code, print_status, order_status) values (?, '770001', 'C01', "
                     "'7551234567', 0, '1')",
                     {waybill}));
    QJsonObject &service = fx.gateway().state(QStringLiteral("grabOrders"));
    service["orders"] = QJsonArray{QJsonObject{{"seqId", "770001"}, {"printStatus", 0}}};
    const QString table = QStringLiteral("grab_order_waybill");
    QVERIFY(printrun::recordPrintedWaybill(db, table, waybill));
    QVERIFY(printrun::recordPrintedWaybill(db, table, waybill));
    const QString path = PrintCountUpload::kindPath(PrintCountUpload::Grabbed);
    fx.gateway().setFault(path, SandboxFault::delay(500).times(1));
    bool printedMeanwhile = false;
    bool recordedMeanwhile = false;
    connect(&fx.gateway(), &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &p) {
                if (p == path && !printedMeanwhile) {
                    printedMeanwhile = true;
                    recordedMeanwhile = printrun::recordPrintedWaybill(db, table, waybill);
                }
            });
    const auto upload = [&] {
        if (background) {
            CPrintCountsProcesser uploader(db);
            uploader.startUpload(QStringLiteral("delivery-session"));
            return QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000);
        }
        QWidget mainWindow;
        PrintCountUpload page(db, &mainWindow, PrintCountUpload::Grabbed);
        HttpThread thread;
        thread.setTimeout(10000);
        return runUpload(page, thread);
    };
    const auto serviceCount = [&] {
        return service.value("orders").toArray().first().toObject().value("printStatus").toInt();
    };
    QVERIFY(upload());
    QVERIFY(printedMeanwhile);
    QVERIFY(recordedMeanwhile);
    QCOMPARE(serviceCount(), 2);
    QCOMPARE(fx.column("select print_status from grab_order_waybill"), QStringList{"3"});
    // The row keeps the whole count for the next upload.
    const QList<PrintCountRecord> left = db->loadPrintCounts(PrintCountFilter::ofTypes({2}));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().printCounts, 3);
    QVERIFY(upload());
    QCOMPARE(serviceCount(), 3);
    QVERIFY(db->loadPrintCounts(PrintCountFilter::ofTypes({2})).isEmpty());
}

// Two prints here wait for an upload when a grab sync brings the order's
// count of 5 (prints elsewhere) down from the service: the order reads 5. The
// waiting count goes as 5 or more, never as 2; a print after the sync makes 6.
void TestPrintCountUpload::grabbedCountNeverBelowTheOrders()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const QString waybill = QStringLiteral("KX0000007002");
    QVERIFY(db->exec("insert into grab_order_waybill (waybill_no, ser_seq_id, reserved_field1, "
                     "customer_code, print_status, order_status) values (?, '770002', 'C01', "
                     "'7551234567', 0, '1')",
                     {waybill}));
    QJsonObject &service = fx.gateway().state(QStringLiteral("grabOrders"));
    service["orders"] = QJsonArray{QJsonObject{{"seqId", "770002"}, {"printStatus", 5}}};
    const QString table = QStringLiteral("grab_order_waybill");
    QVERIFY(printrun::recordPrintedWaybill(db, table, waybill));
    QVERIFY(printrun::recordPrintedWaybill(db, table, waybill));
    // The sync keeps the higher count: the service's.
    QVERIFY(db->exec("update grab_order_waybill set print_status = 5 where ser_seq_id = '770002'"));
    const auto serviceCount = [&] {
        return service.value("orders").toArray().first().toObject().value("printStatus").toInt();
    };
    const auto upload = [&] {
        QWidget mainWindow;
        PrintCountUpload page(db, &mainWindow, PrintCountUpload::Grabbed);
        HttpThread thread;
        thread.setTimeout(10000);
        return runUpload(page, thread);
    };
    QVERIFY(upload());
    QCOMPARE(serviceCount(), 5);
    QVERIFY(printrun::recordPrintedWaybill(db, table, waybill));
    QCOMPARE(db->loadPrintCounts(PrintCountFilter::ofTypes({2})).value(0).printCounts, 6);
    QVERIFY(upload());
    QCOMPARE(serviceCount(), 6);
}

NQP_TEST_MAIN(TestPrintCountUpload)
#include "tst_printcountupload.moc"

void TestPrintCountUpload::batchOutlivesItsPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("answered"); // within the batch's time-out
    for (const int kind : {0, 1, 2}) {
        QTest::addRow("kind %d, answered late", kind) << kind << true;
        QTest::addRow("kind %d, never answered", kind) << kind << false;
    }
}

// A page's batch is out when the session ends and the page goes (the order
// list's page through its end; the child-reprint and grab pages are simply
// destroyed, after the next login). Nothing waits for the reply; the next
// user logs in, whose file holds counts of the same numbers. The reply,
// slower than a second, still settles the batch: what the gateway took
// leaves the first user's file, the next user's file is untouched, and the
// gateway holds each count once. A batch whose answer never came keeps its
// rows, which a later upload may send again.
void TestPrintCountUpload::batchOutlivesItsPage()
{
    QFETCH(int, kind);
    QFETCH(bool, answered);
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.db();
    const QString type = QString::number(kind);
    const QString path = PrintCountUpload::kindPath(kind);
    QStringList printed;
    const auto printAll = [&] {
        QMutexLocker lock(&printCountsMutex);
        for (int i = 0; i < 3; ++i)
            QVERIFY(db->incrementPrintCount(number(i), "2026-12-10 10:00:00", type, "C01",
                                            "7551234567"));
    };
    printAll();
    for (int i = 0; i < 3; ++i)
        printed << number(i) + QStringLiteral(":1");
    // An answered batch's reply comes within its time-out; an unanswered
    // one reaches the gateway before its time-out, and is held far longer.
    fx.gateway().setFault(path, SandboxFault::delay(answered ? 2500 : WaitBounds::kHeldBackMs));
    const int timeout = answered ? 20000 : 3000;

    QWidget mainWindow;
    bool called = false;
    {
        QObject owner;
        std::unique_ptr<PrintTheDelivery> page;
        std::unique_ptr<PrintCountUpload> upload;
        if (kind == 0) {
            page = std::make_unique<PrintTheDelivery>(db, &mainWindow);
            page->requestThread()->setTimeout(timeout);
            page->uploadPrintCounts([&](bool) { called = true; });
        } else {
            // As the child-reprint and grab pages send their batches.
            upload = std::make_unique<PrintCountUpload>(db, &mainWindow, kind);
            upload->setTimeout(timeout);
            QVERIFY(upload->begin());
            upload->sendCurrent(&owner, [&](bool) { called = true; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(path), 1, 20000);
        if (page)
            page->endWork();
        else
            upload->sessionLost();
    }
    QCOMPARE(PrintCountPost::workLeft(), 1);

    // The next user's file, with counts of the same numbers.
    sUserInfo next;
    next.name = QStringLiteral("next");
    QVERIFY(db->saveUser(next) && db->openUserDatabase(next.name));
    printAll();
    if (answered)
        QCOMPARE(PrintCountPost::workLeft(), 1); // the reply is still out
    QTRY_COMPARE_WITH_TIMEOUT(PrintCountPost::workLeft(), 0, 20000);
    QVERIFY(!called); // the page's end spoke for it
    const auto rows = [db, kind] {
        QStringList out;
        for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({kind})))
            out << r.waybillNo + QLatin1Char(':') + QString::number(r.printCounts);
        out.sort();
        return out;
    };
    QCOMPARE(rows(), printed);

    QVERIFY(db->openUserDatabase(QStringLiteral("tester")));
    QCOMPARE(rows(), answered ? QStringList() : printed);
    QCOMPARE(fx.gateway().requestCount(path), 1);
    const QMap<QString, QList<int>> taken = takenCounts(fx.gateway(), kind);
    QCOMPARE(taken.size(), 3);
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        QVERIFY2(it.value() == QList<int>{1}, qPrintable(it.key()));
    // Nothing holds the rows any more: a later upload reads what is left.
    PrintCountUpload later(db, &mainWindow, kind);
    QCOMPARE(later.begin(), !answered);
}
