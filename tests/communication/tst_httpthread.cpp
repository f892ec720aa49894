/*
 * Drives HttpThread batches through a fixture gateway and checks a run from three sides: the
 * replies the thread collected, the requests the gateway recorded and the progress pairs that
 * reached the main window. Faults are set on the gateway by path before the thread starts, since
 * they decide how a request ends. The usual course is to queue addresses with their bodies, start
 * the thread and wait for finished() before reading the replies. A request can be counted without
 * being collected, so progress pairs and replies are checked apart.
 */
#include "support/GatewayFixture.h"
#include "GatewayTestSupport.h"
#include "WaitBounds.h"

#include "communication/HttpThread.h"
#include "communication/SendOnce.h"
#include "communication/SessionEvents.h"

#include <QSignalSpy>
#include <QScopeGuard>

namespace {
// Replies are told apart by their "obj": without a fault it is an object with "datas" for kA, an
// array for kB and an object with "types" for kC.
const QString kA = QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000");
const QString kB = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f50");
const QString kC = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70");
} // namespace

class HttpThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture.reset(new GatewayFixture);
        QVERIFY(m_fixture->isValid());
        startTestSession(m_fixture->gateway(), QStringLiteral("batch-token"));
        GlobalData::instance()->mainWindow = &m_window;
        // The window outlives the tests while the fixture does not, so its progress list has to be
        // emptied here or the exact comparisons would see earlier runs.
        m_window.progress.clear();
    }

    void cleanup() { m_fixture.reset(); }

    // A request answered with status 500 leaves no empty place in the replies: of three requests
    // two replies remain, and index 1 holds the answer to the third request, kC.
    void failedRequestIsCountedButNotCollected()
    {
        m_fixture->gateway().setFault(kB, SandboxFault::httpStatus(500));
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA), m_fixture->url(kB), m_fixture->url(kC)},
                           {QByteArray(), QByteArray(), R"({"customerCode":"7551234567"})"});
        thread.start();
        QVERIFY(finished.wait(10000));
        const QVector<QByteArray> replies = thread.getReplies();
        QCOMPARE(replies.size(), 2);
        QVERIFY(QJsonDocument::fromJson(replies.at(0)).object().value("obj").toObject().contains("datas"));
        QVERIFY(QJsonDocument::fromJson(replies.at(1)).object().value("obj").toObject().contains("types"));
        // Each pair is total and finished requests; the failed second request still moves the
        // count to {3, 2}.
        const QList<QPair<int, int>> expected{{3, 1}, {3, 2}, {3, 3}};
        QCOMPARE(m_window.progress, expected);

        // One at a time, in order; GET for an empty body, POST otherwise; the
        // gateway's token on each.
        const QList<SandboxRequest> sent = m_fixture->gateway().requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).path, kA);
        QCOMPARE(sent.at(0).method, QByteArray("GET"));
        QCOMPARE(sent.at(2).method, QByteArray("POST"));
        QCOMPARE(sent.at(2).header("token"), QByteArray("batch-token"));
        QCOMPARE(sent.at(2).header("content-type"), QByteArray("application/json"));
        QCOMPARE(thread.queuedCount(), 0);
    }

    // An empty body and JSON cut off after "obj": both give no reply, though each of the requests
    // counts as done in the progress.
    void emptyOrMalformedSuccessIsNotCollected()
    {
        m_fixture->gateway().setFault(kA, SandboxFault::rawBody(""));
        m_fixture->gateway().setFault(kB, SandboxFault::rawBody("{\"success\":true,\"obj\":"));
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA), m_fixture->url(kB)}, {QByteArray(), QByteArray()});
        thread.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(thread.getReplies().isEmpty());
        QCOMPARE(m_window.progress.size(), 2);
    }

    // The expired session on kB ends the run at once: kA's reply is kept, kB is neither collected
    // nor counted, and kC never reaches the gateway. The signal comes once for the batch.
    void sessionInvalidStopsTheBatch()
    {
        m_fixture->gateway().setFault(kB, SandboxFault::sessionExpired());
        QSignalSpy session(SessionEvents::instance(), &SessionEvents::sessionInvalid);
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA), m_fixture->url(kB), m_fixture->url(kC)},
                           {QByteArray(), QByteArray(), "{}"});
        thread.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(session.count(), 1);
        QCOMPARE(m_fixture->gateway().requestCount(kC), 0);
        const QList<QPair<int, int>> expected{{3, 1}};
        QCOMPARE(m_window.progress, expected);
        QCOMPARE(thread.getReplies().size(), 1);

        // The stopped run dropped what it had not sent; started again, the
        // thread sends the new requests only.
        QCOMPARE(thread.queuedCount(), 0);
        m_window.progress.clear();
        thread.addRequests({m_fixture->url(kC)}, {"{}"});
        thread.start();
        // QSignalSpy::wait() needs a new emission, so the finished() already recorded from the
        // first run does not satisfy it.
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_fixture->gateway().requestCount(kC), 1);
        QCOMPARE(m_fixture->gateway().requestCount(kA), 1);
        QCOMPARE(m_fixture->gateway().requestCount(kB), 1);
        QCOMPARE(thread.queuedCount(), 0);
        QCOMPARE(thread.getReplies().size(), 1);
        const QList<QPair<int, int>> again{{1, 1}};
        QCOMPARE(m_window.progress, again);
        QCOMPARE(session.count(), 1);
    }

    // stop() from the owner ends the run in the middle of a request; the
    // thread can be started again and then sends only what was added since.
    void stoppedThreadCanBeStartedAgain()
    {
        m_fixture->gateway().setFault(kA, SandboxFault::delay(3000));
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA), m_fixture->url(kB)}, {QByteArray(), QByteArray()});
        thread.start();
        // Stopping only after the gateway has the request puts stop() in the middle of it; the
        // 3000 ms delay keeps the answer away that long.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->gateway().requestCount(kA), 1, 5000);
        thread.stop();
        // The stopped run may end before a wait on the spy could begin.
        QVERIFY(thread.wait(5000));
        // The spy is connected directly and records in the emitting thread, so the count is right
        // although wait() ran no events here.
        QCOMPARE(finished.count(), 1);
        QCoreApplication::sendPostedEvents(); // nothing may be delivered
        QCOMPARE(m_fixture->gateway().requestCount(kB), 0);
        QCOMPARE(thread.queuedCount(), 0);
        QVERIFY(!thread.isStopped());
        QVERIFY(thread.getReplies().isEmpty());
        QVERIFY(m_window.progress.isEmpty()); // the cancelled request is nobody's answer

        // The owner reads the replies when finished() reaches its own thread.
        int seenAtFinish = -1;
        QObject owner;
        // The context object lives in this thread, so the lambda is queued here and runs only
        // while events are processed. The initial -1 tells "not called yet" from "called with no
        // replies".
        connect(&thread, &QThread::finished, &owner, [&] { seenAtFinish = thread.getReplies().size(); });
        thread.addRequests({m_fixture->url(kC), m_fixture->url(kB)},
                           {R"({"customerCode":"7551234567"})", QByteArray()});
        thread.start();
        QTRY_COMPARE_WITH_TIMEOUT(seenAtFinish, 2, 10000);
        // Still one request for kA from the first run, and one for kB, which is the new one: the
        // kB dropped by stop() was not sent later.
        QCOMPARE(m_fixture->gateway().requestCount(kA), 1);
        QCOMPARE(m_fixture->gateway().requestCount(kB), 1);
        QCOMPARE(m_fixture->gateway().requestCount(kC), 1);
        const QList<QPair<int, int>> expected{{2, 1}, {2, 2}};
        QCOMPARE(m_window.progress, expected);
    }

    // The request that times out is counted like one that failed: progress reaches {2, 2} with a
    // single reply, recognised as kB's because its "obj" is an array.
    void timeOutMovesOnToTheNextRequest()
    {
        LogCapture log;
        m_fixture->gateway().setFault(kA, SandboxFault::delay(WaitBounds::kHeldBackMs));
        HttpThread thread;
        // The next request shares it: long enough for its reply on a loaded
        // machine, far short of the reply held back.
        thread.setTimeout(3000);
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA), m_fixture->url(kB)}, {QByteArray(), QByteArray()});
        QElapsedTimer clock;
        clock.start();
        thread.start();
        QVERIFY(finished.wait(int(WaitBounds::kHeldBackMs)));
        // Gone on after its own time-out, not after the reply held back.
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), WaitBounds::kHeldBackMs),
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(log.contains(QStringLiteral("请求超时!")), qPrintable(log.all()));
        const QVector<QByteArray> replies = thread.getReplies();
        QCOMPARE(replies.size(), 1);
        QVERIFY(QJsonDocument::fromJson(replies.first()).object().value("obj").isArray());
        QCOMPARE(m_window.progress.size(), 2);
        QCOMPARE(m_window.progress.last(), qMakePair(2, 2));
    }

    // kB is added while kA is still unanswered, so the thread has to look at its queue again after
    // kA before it ends. One finished() covers both.
    void requestAddedWhileRunningIsSentInTheSameRun()
    {
        m_fixture->gateway().setFault(kA, SandboxFault::delay(200));
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kA)}, {QByteArray()});
        thread.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->gateway().requestCount(kA), 1, 5000);
        thread.addRequests({m_fixture->url(kB)}, {QByteArray()});
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_fixture->gateway().requestCount(kB), 1);
        QCOMPARE(thread.getReplies().size(), 2);
    }

    // Qt aborts the program when a QThread is destroyed while it runs, so HttpThread's destructor
    // has to end the run and wait for it first.
    void destroyingARunningThreadStopsIt()
    {
        m_fixture->gateway().setFault(kA, SandboxFault::delay(WaitBounds::kHeldBackMs));
        QElapsedTimer clock;
        {
            HttpThread thread;
            thread.addRequests({m_fixture->url(kA), m_fixture->url(kB)}, {QByteArray(), QByteArray()});
            thread.start();
            QTRY_COMPARE_WITH_TIMEOUT(m_fixture->gateway().requestCount(kA), 1, 5000);
            clock.start();
        }
        // Not waiting for the reply held back.
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), WaitBounds::kHeldBackMs),
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_fixture->gateway().requestCount(kB), 0);
    }

    // A POST whose connection closes after the gateway has read (and acted
    // on) it is sent once: the network layer would otherwise send it again
    // by itself and the gateway would act twice. A reply beyond the cap is
    // dropped unread as malformed; one within it is collected. Each
    // collected reply comes with its request's place and its parsed body.
    void repliesAreLostNeverRepeatedAndBounded_data()
    {
        QTest::addColumn<SandboxFault>("fault"); // on the POST, kC
        QTest::addColumn<int>("replySize");      // 0: the gateway's own reply
        QTest::addColumn<bool>("collected");     // the POST's reply
        QTest::addColumn<QString>("logged");
        // Dropped once only: a repeated request would be answered and show up as served twice.
        QTest::newRow("connection closed after the request")
            << SandboxFault::dropConnection().times(1) << 0 << false << "网络异常，";
        QTest::newRow("connection closed every time")
            << SandboxFault::dropConnection() << 0 << false << "网络异常，";
        // Against the cap of 64 * 1024 = 65536 bytes set in the test, 80 * 1024 = 81920 is over
        // and 60 * 1024 = 61440 is under.
        QTest::newRow("reply beyond the cap")
            << SandboxFault() << 80 * 1024 << false << "响应数据过大，已丢弃：";
        QTest::newRow("reply within the cap") << SandboxFault() << 60 * 1024 << true << QString();
    }

    void repliesAreLostNeverRepeatedAndBounded()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(int, replySize);
        QFETCH(bool, collected);
        QFETCH(QString, logged);
        if (replySize > 0) {
            QByteArray body = "{\"success\":true,\"obj\":\"";
            // The opening is 23 bytes and the closing 2, so a filler of replySize - 25 makes the
            // whole body exactly replySize bytes: 61440 holds 61415 times 'x'.
            body += QByteArray(replySize - body.size() - 2, 'x') + "\"}";
            fault = SandboxFault::rawBody(body);
        }
        m_fixture->gateway().setFault(kC, fault);
        ReplyLimit::setMaxBytes(64 * 1024);
        // The cap is not tied to one thread object. A failing check returns from the function
        // early, so a guard, not a last line, sets it back to 0.
        const auto restore = qScopeGuard([] { ReplyLimit::setMaxBytes(0); });
        LogCapture log;
        HttpThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({m_fixture->url(kC), m_fixture->url(kA)},
                           {R"({"customerCode":"7551234567"})", QByteArray()});
        thread.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(m_fixture->gateway().servedCount(kC), 1);
        QCOMPARE(m_fixture->gateway().servedCount(kA), 1);
        // Places count in the order the requests were added. When the POST at 0 is lost, kA keeps
        // place 1 rather than moving up.
        const QVector<int> places = collected ? QVector<int>{0, 1} : QVector<int>{1};
        QCOMPARE(thread.getReplyIndexes(), places);
        const QVector<QJsonDocument> documents = thread.getReplyDocuments();
        QCOMPARE(documents.size(), places.size());
        QCOMPARE(thread.getReplies().size(), places.size());
        QVERIFY(documents.last().object().value("obj").toObject().contains("datas"));
        if (collected)
            QCOMPARE(documents.first().object().value("obj").toString().size(), replySize - 25);
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
        QCOMPARE(m_window.progress.size(), 2);
    }

private:
    QScopedPointer<GatewayFixture> m_fixture;
    MainWindow m_window;
};

NQP_TEST_MAIN(HttpThreadTest)
#include "tst_httpthread.moc"
