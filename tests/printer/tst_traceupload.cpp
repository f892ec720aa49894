// The traceability report after a print run, against the sandbox gateway.
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>

#include "WaitBounds.h"
#include "support/UploadFixture.h"

#include "printer/TraceabilityUpload.h"

namespace {

// The gateway's recorded requests and its faults are both looked up by this path; it is taken from
// the client's own work class, so the tests follow it if it changes.
const QString kPath = QString::fromLatin1(PrintUpdateWork::path());

// Builds a record whose numbers end in n: record("2") has waybill KX2 and item ITEM2. The
// initialiser is positional (customer, waybill, express type, item), so reordering the struct's
// fields would silently swap values here.
sTraceabilityInfo record(const QString &n)
{
    return sTraceabilityInfo{QStringLiteral("7551234567"), QStringLiteral("KX") + n,
                             QStringLiteral("1"), QStringLiteral("ITEM") + n};
}

} // namespace

// Each test builds its own gateway fixture and upload, appends records, starts, and waits for
// finished. The checks then read what the gateway received and what the client logged. A run can
// still count as running when finished arrives, which is why isRunning() is polled afterwards
// rather than checked once.
class TestTraceUpload : public QObject
{
    Q_OBJECT

private slots:
    void nothingToReport();
    void bodyInPrintOrder();
    void noTokenToAnHttpHost();
    void secondRunResends();
    void failures_data();
    void failures();
    void destructorDoesNotWaitForTheReply();
    void destructorLetsABusyThreadEnd();
};

void TestTraceUpload::nothingToReport()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    TraceabilityUpload upload;
    QSignalSpy finished(&upload, &TraceabilityUpload::finished);
    // With no records start() returns false, and neither a signal nor a request follows, so a
    // caller must not wait for finished after a false return.
    QVERIFY(!upload.start());
    QVERIFY(!upload.isRunning());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(fx.gateway().requestCount(kPath), 0);
}

void TestTraceUpload::bodyInPrintOrder()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    GlobalData::instance()->grayFlag = true;
    ClientLogCapture log;
    TraceabilityUpload upload;
    QSignalSpy finished(&upload, &TraceabilityUpload::finished);
    // Appended as 2, blank, 1 to show that the body keeps the order given instead of sorting, and
    // that a blank record is sent as an object of empty strings, not skipped.
    upload.append({record("2"), sTraceabilityInfo{}, record("1")});
    QVERIFY(upload.start());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(fx.gateway().requestCount(kPath), 1);
    const SandboxRequest request = fx.gateway().lastRequest(kPath);
    QVERIFY(request.tls);
    QCOMPARE(request.header("token"), QByteArray(UploadFixture::kToken));
    QCOMPARE(request.header("x-gray-flag"), QByteArray("1"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    // A byte comparison works because QJsonObject keeps its keys sorted: customerCode comes first
    // and waybillNo last, whatever order the client inserts them in.
    QCOMPARE(
        request.body,
        QByteArray(
            R"([{"customerCode":"7551234567","expressType":"1","itemNo":"ITEM2","waybillNo":"KX2"},)"
            R"({"customerCode":"","expressType":"","itemNo":"","waybillNo":""},)"
            R"({"customerCode":"7551234567","expressType":"1","itemNo":"ITEM1","waybillNo":"KX1"}])"));
    // Three records travelled in one request, and the gateway holds one entry for it.
    QCOMPARE(fx.state().value("trace").toArray().size(), 1);
    QVERIFY(log.contains(QStringLiteral("溯源回传完成!")));
    QVERIFY(!log.contains(QStringLiteral("[错误]")));
    QTRY_VERIFY(!upload.isRunning());
}

void TestTraceUpload::noTokenToAnHttpHost()
{
    // false gives a gateway on plain HTTP: the report still goes out with its record, but its
    // token header must be empty.
    UploadFixture fx(false);
    QVERIFY(fx.isValid());
    TraceabilityUpload upload;
    QSignalSpy finished(&upload, &TraceabilityUpload::finished);
    upload.append({record("1")});
    QVERIFY(upload.start());
    QVERIFY(finished.wait(20000));
    const SandboxRequest request = fx.gateway().lastRequest(kPath);
    QVERIFY(!request.tls);
    QVERIFY(request.header("token").isEmpty());
    QCOMPARE(QJsonDocument::fromJson(request.body).array().size(), 1);
}

// The records of a dialog are never dropped: its next run reports them again.
void TestTraceUpload::secondRunResends()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    TraceabilityUpload upload;
    QSignalSpy finished(&upload, &TraceabilityUpload::finished);
    upload.append({record("1")});
    QVERIFY(upload.start());
    QVERIFY(finished.wait(20000));
    // finished alone does not show that the first run has ended, so the second start waits for
    // isRunning() to turn false.
    QTRY_VERIFY(!upload.isRunning());
    upload.append({record("2")});
    QVERIFY(upload.start());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
    // The last body holds KX1 and then KX2: the second run sends the kept record again, ahead of
    // the new one.
    const QJsonArray second = QJsonDocument::fromJson(fx.gateway().lastRequest(kPath).body).array();
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.at(0).toObject().value("waybillNo").toString(), QStringLiteral("KX1"));
    QCOMPARE(second.at(1).toObject().value("waybillNo").toString(), QStringLiteral("KX2"));
    QCOMPARE(upload.traceInfos().size(), 2);
    QCOMPARE(fx.gateway().requestCount(kPath), 2);
}

void TestTraceUpload::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged");
    // Only the start of the message is given, so the test does not depend on which network error
    // code follows.
    QTest::newRow("network down") << "drop"
                                  << "网络异常, 错误码: ";
    QTest::newRow("time-out") << "slow"
                              << "[请求] 溯源回传超时！";
    QTest::newRow("success false") << "refused"
                                   << "溯源回传失败, 错误码: 0001, 错误信息: 参数错误";
}

// Every failure is logged, and the dialog still closes.
void TestTraceUpload::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    UploadFixture fx;
    QVERIFY(fx.isValid());
    // Closed before the upload starts, so the request finds no gateway at all; the other two
    // faults leave it listening and change only its answer.
    if (fault == "drop")
        fx.gateway().close();
    else if (fault == "slow")
        fx.gateway().setFault(kPath, SandboxFault::delay(WaitBounds::kHeldBackMs));
    else
        fx.gateway().setFault(kPath, SandboxFault::failure("0001", "参数错误"));
    ClientLogCapture log;
    TraceabilityUpload upload;
    // Ends the wait for a reply held back long before the gateway's delay,
    // and leaves a refusal, however slow a loaded machine makes it, time to
    // come.
    upload.setTimeout(3000);
    QSignalSpy finished(&upload, &TraceabilityUpload::finished);
    upload.append({record("1")});
    QVERIFY(upload.start());
    QVERIFY(finished.wait(20000));
    QVERIFY2(log.contains(logged), qPrintable(log.all()));
    // The completion line is logged after a failure too, so it does not tell that the report was
    // accepted.
    QVERIFY(log.contains(QStringLiteral("溯源回传完成!")));
    QVERIFY(!log.contains(QString::fromLatin1(UploadFixture::kToken)));
    QTRY_VERIFY(!upload.isRunning());
    // Counted after the run has ended, so a second signal sent during the run would show up here.
    QCOMPARE(finished.count(), 1);
}

void TestTraceUpload::destructorDoesNotWaitForTheReply()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    // The reply is held back for a minute, so it cannot be what ends the request while the upload
    // is being deleted.
    fx.gateway().setFault(kPath, SandboxFault::delay(60000));
    auto *upload = new TraceabilityUpload;
    upload->append({record("1")});
    QVERIFY(upload->start());
    // Deleting before the request has reached the gateway would not test a destructor that meets a
    // pending reply.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(kPath), 1, 20000);
    QElapsedTimer elapsed;
    elapsed.start();
    delete upload; // its own time-out is 30 s, the reply's 60 s
    QVERIFY(elapsed.elapsed() < 30000);
}

// The upload thread is asked to end, never cut off: work still running on
// it (here a step longer than any fixed wait) finishes first, and the thread
// then ends by itself, its request aborted.
void TestTraceUpload::destructorLetsABusyThreadEnd()
{
    UploadFixture fx;
    QVERIFY(fx.isValid());
    fx.gateway().setFault(kPath, SandboxFault::delay(60000));
    ClientLogCapture log;
    auto *upload = new TraceabilityUpload;
    QSignalSpy finished(upload, &TraceabilityUpload::finished);
    upload->append({record("1")});
    QVERIFY(upload->start());
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(kPath), 1, 20000);
    // A step of the upload thread that takes its time.
    QAtomicInt entered;
    QAtomicInt left;
    QObject busy;
    // The functor below runs in the thread of its context object, so moving busy there queues the
    // step on the upload thread's event loop.
    busy.moveToThread(upload->uploadThread());
    QMetaObject::invokeMethod(&busy, [&] {
        entered.storeRelease(1);
        QThread::msleep(6000);
        left.storeRelease(1);
    });
    // The step must have begun before the delete; otherwise the thread could end without running
    // it, and left would stay 0.
    QTRY_VERIFY_WITH_TIMEOUT(entered.loadAcquire() == 1, 20000);
    delete upload;
    // Already 1 when delete returns: the destructor waited out the 6 s step. The step also writes
    // to locals of this test, so it must not outlive them.
    QVERIFY(left.loadAcquire() == 1);
    QVERIFY2(!log.contains(QStringLiteral("溯源回传线程未能结束")), qPrintable(log.all()));
    QCOMPARE(finished.count(), 0); // the dialog is gone: nothing to close
}

NQP_TEST_MAIN(TestTraceUpload)
#include "tst_traceupload.moc"
