/*
 * Checks InitThread against the fixture gateway: how a request path stands for a task, and how an
 * answer is reported through a signal with its bytes and that task. The thread works through its
 * queue in order; an error goes to netWorkError and a reply to initFinishFinished, and neither
 * ends the run. The last test moves the thread object to an owner that handles no events, to show
 * that the worker does not depend on it.
 */
#include "support/GatewayFixture.h"
#include "GatewayTestSupport.h"

#include "communication/InitThread.h"
#include <QSignalSpy>

class InitThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture.reset(new GatewayFixture);
        QVERIFY(m_fixture->isValid());
        startTestSession(m_fixture->gateway(), QStringLiteral("init-token"));
    }

    void cleanup() { m_fixture.reset(); }

    // Walks the task numbers 0 to 22 both ways, number to path and back to the same number, so two
    // tasks sharing a path would be noticed. Of the 23 numbers three have no path, which leaves
    // 20.
    void mapsEveryPathToItsTask()
    {
        InitThread thread;
        const QList<int> unused{0, 11, 13};
        int mapped = 0;
        for (int task = 0; task <= 22; ++task) {
            const QString path = thread.pathForTask(InitThread::InitThread_Task(task));
            if (unused.contains(task)) {
                QVERIFY(path.isEmpty());
                continue;
            }
            QVERIFY2(!path.isEmpty(), qPrintable(QString::number(task)));
            QCOMPARE(int(thread.taskForPath(path)), task);
            ++mapped;
        }
        QCOMPARE(mapped, 20);
        QCOMPARE(thread.taskForPath("/kx_nqp_sysbar/tiUserAddress/f70"), InitThread::Task_AddressF70);
        // The page size at the end is part of the path that is matched: 51 belongs to no task.
        QCOMPARE(thread.taskForPath("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/51"), InitThread::Task_None);
    }

    // Five requests give one error, for the 500 answer, and three replies; the failed and the
    // unmapped one leave no gap, so replies 0, 1 and 2 belong to requests 1, 3 and 5.
    void reportsEachReplyWithItsTaskInQueueOrder()
    {
        InitThread thread;
        QSignalSpy replies(&thread, &InitThread::initFinishFinished);
        QSignalSpy errors(&thread, &InitThread::netWorkError);
        QSignalSpy finished(&thread, &QThread::finished);
        m_fixture->gateway().setFault("/kx_nqp_deliver/sendOrderWaybill/f62", SandboxFault::httpStatus(500));
        const QString base = GlobalData::hostUrl();
        thread.addRequests({base + "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50",
                            base + "/kx_nqp_deliver/sendOrderWaybill/f62",
                            base + "/kx_nqp_sysbar/tiUserAddress/f70",
                            base + "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/20",
                            base + "/kx_nqp_sysbar/tiOrderDefaultSetting/f50"},
                           {QByteArray(), QByteArray(), QByteArray(), QByteArray(), R"({"version":"1"})"});
        thread.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(errors.count(), 1);
        // The unmapped page size gives no report.
        QCOMPARE(replies.count(), 3);
        QCOMPARE(replies.at(0).at(1).value<InitThread::InitThread_Task>(), InitThread::Task_MonthlyCards);
        QCOMPARE(replies.at(1).at(1).value<InitThread::InitThread_Task>(), InitThread::Task_AddressF70);
        QCOMPARE(replies.at(2).at(1).value<InitThread::InitThread_Task>(), InitThread::Task_CloudTemplates);
        const QJsonObject cards = QJsonDocument::fromJson(replies.at(0).at(0).toByteArray()).object();
        QCOMPARE(cards.value("obj").toObject().value("lists").toArray().size(), 3);
        QCOMPARE(m_fixture->gateway().lastRequest("/kx_nqp_sysbar/tiOrderDefaultSetting/f50").method,
                 QByteArray("POST"));
    }

    // An expired session is reported as one network error and the run goes on to the second
    // request, whereas HttpThread ends its batch there.
    void sessionCodeIsAnOrdinaryErrorHere()
    {
        m_fixture->gateway().setFault("/kx_nqp_authority/dept/f00", SandboxFault::sessionExpired());
        InitThread thread;
        QSignalSpy replies(&thread, &InitThread::initFinishFinished);
        QSignalSpy errors(&thread, &InitThread::netWorkError);
        QSignalSpy finished(&thread, &QThread::finished);
        thread.addRequests({GlobalData::hostUrl() + "/kx_nqp_authority/dept/f00",
                            GlobalData::hostUrl() + "/kx_nqp_toolbox/toolBoxService/f21"},
                           {QByteArray(), QByteArray()});
        thread.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(replies.count(), 1);
        QCOMPARE(replies.first().at(1).value<InitThread::InitThread_Task>(), InitThread::Task_BusinessConfig);
    }

    // The worker sends the whole queue without waiting for the owner's thread
    // (blocked here, as the GUI thread is while a window closes); stopping
    // and deleting the thread with its deliveries still pending is safe.
    void workerNeverWaitsForTheOwnersThread()
    {
        QThread idleOwner; // never started: nothing is delivered
        auto *thread = new InitThread;
        thread->moveToThread(&idleOwner);
        const QString path = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f70");
        const QString other = QStringLiteral("/kx_nqp_authority/dept/f00");
        thread->addRequests({GlobalData::hostUrl() + path, GlobalData::hostUrl() + other},
                            {QByteArray(), QByteArray()});
        QSignalSpy replies(thread, &InitThread::initFinishFinished);
        thread->start();
        // Polling keeps this thread's events running, which the gateway needs to answer; a
        // blocking wait() here would hold up the requests.
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000); // the gateway answers on this thread
        QCOMPARE(m_fixture->gateway().requestCount(path), 1);
        QCOMPARE(m_fixture->gateway().requestCount(other), 1);
        // A spy records directly in the emitting thread, so a count of 0 means the worker itself
        // did not emit the signal; the delivery waits in the owner's thread.
        QCOMPARE(replies.count(), 0);
        thread->stop();
        // Deleted directly: deleteLater() would need the events of a thread that never runs.
        delete thread;
    }

private:
    QScopedPointer<GatewayFixture> m_fixture;
};

NQP_TEST_MAIN(InitThreadTest)
#include "tst_initthread.moc"

