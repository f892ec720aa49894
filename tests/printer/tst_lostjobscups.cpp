// A print server that lost the jobs of a run: a private CUPS scheduler is
// killed while the run's jobs wait behind its stopped queue and started
// again, with its job history kept and without. The scheduler can tell
// nothing of the jobs: no order is booked or counted on a guess, the clerk
// is asked (told that the server appears to have restarted), and only what
// the clerk says came out is booked and counted, once; the question outlives
// a restart of the watch.

#include "CupsRun.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"

#include "printer/OwnPrintJobs.h"
#include "printer/PrintConfirm.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

using CupsRun::boxTexts;

} // namespace

class TestLostJobsCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_scheduler;
    QString m_why = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(int i)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(PrintRunFixture::waybill(i)));
    }
    QStringList countedKeys() { return fx->countedKeys(); }
    QString cups(const QString &program, const QStringList &arguments)
    {
        return m_scheduler.command(program, arguments);
    }
    bool startAnew(const QByteArray &settings)
    {
        m_scheduler.setSettings(settings);
        QString why = m_scheduler.startAnew();
        OwnPrintJobs::forgetSubscriptions();
        if (why.isEmpty())
            why = m_scheduler.addQueue(QStringLiteral("nqp_busy"));
        // The queue is set up long before the crash: its printer is written
        // (the scheduler writes it late, as it does its jobs' states).
        if (why.isEmpty()) {
            m_scheduler.stop();
            why = m_scheduler.start();
        }
        if (!why.isEmpty())
            qWarning("%s", qPrintable(why));
        return why.isEmpty();
    }
    QString schedulerLog()
    {
        return QString::fromLocal8Bit(
            BarcodeTools::run("tail", {"-20", m_scheduler.path("log/error_log")}));
    }

private slots:
    void initTestCase() { m_why = m_scheduler.start(); }
    void cleanupTestCase() { m_scheduler.stop(); }
    void init()
    {
        if (!m_why.isEmpty())
            QSKIP(qPrintable(m_why));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_queue = std::make_unique<SteppedQueue>();
        CupsRun::printOn(m_queue.get());
        PrintConfirm::clearScripted();
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        fx.reset();
        CupsRun::release();
        PrintConfirm::clearScripted();
        m_queue.reset();
    }

    void serverKilledWhileJobsWait_data();
    void serverKilledWhileJobsWait();
};

void TestLostJobsCups::serverKilledWhileJobsWait_data()
{
    QTest::addColumn<QByteArray>("settings");
    // The scheduler writes its jobs' state a while after they change.
    QTest::newRow("job history kept") << QByteArray("DirtyCleanInterval 30");
    QTest::newRow("no job history") << QByteArray("DirtyCleanInterval 30\nPreserveJobHistory No");
}

void TestLostJobsCups::serverKilledWhileJobsWait()
{
    QFETCH(QByteArray, settings);
    QVERIFY(startAnew(settings));
    const QString queue = QStringLiteral("nqp_busy");
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
    };
    auto dialog = fx->dialog(fx->addOrders(4));
    QVERIFY(
        QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; }, kCupsWaitMs));
    dialog->printerCombo()->setCurrentText(queue);
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 4);

    QCOMPARE(m_scheduler.crashAndStart(), QString());
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->awaitingNumbers().size() == 4,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    // Nothing booked or counted on a guess; the run's records wait.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(status(i), 0);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(CupsRun::upload(*fx), QStringList());
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 4);
    // On a busy machine the jobs may be found lost over two rounds: the
    // question then grows, and its last form names all four.
    const auto namesAll = [](const QString &text) {
        for (int i = 0; i < 4; ++i)
            if (!text.contains(PrintRunFixture::waybill(i)))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!PrintConfirm::shownQuestions().isEmpty()
                                 && namesAll(PrintConfirm::shownQuestions().last()),
                             kCupsWaitMs);
    const int shown = PrintConfirm::shownQuestions().size();
    const QString question = PrintConfirm::shownQuestions().last();
    QVERIFY2(question.contains(QStringLiteral("打印服务器似乎已重新启动")), qPrintable(question));
    QVERIFY2(!question.contains(QStringLiteral("请勿")), qPrintable(question));
    QCOMPARE(boxTexts(), QStringList());

    qint64 first = 0; // the row of the first order's print
    for (const PrintedOrder &order : PrintJobWatch::instance()->awaitingClerk())
        if (order.number == PrintRunFixture::waybill(0))
            first = order.id;
    QVERIFY(first > 0);
    // The program ends before the clerk answered: asked again at the start.
    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    QCOMPARE(countedKeys(), QStringList());
    PrintConfirm::queueAnswer({PrintRunFixture::waybill(0)});
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(scalar("select count(*) from print_job_watch"), 0, kCupsWaitMs);
    QCOMPARE(PrintConfirm::shownQuestions().size(), shown + 1);
    QCOMPARE(status(0), 1);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(status(i), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    // The run's record follows the user's file once that took the answer.
    QTRY_COMPARE_WITH_TIMEOUT(scalar("select waybill_counts from print_history_table", true), 1,
                              kCupsWaitMs);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, kCupsWaitMs);
    const QString told = boxTexts().last();
    QVERIFY2(told.contains(QStringLiteral("已按您的确认记为已打印")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("已按您的确认改回未打印")), qPrintable(told));
    for (int i = 1; i < 4; ++i)
        QVERIFY2(told.contains(PrintRunFixture::waybill(i)), qPrintable(told));
    QCOMPARE(CupsRun::upload(*fx), QStringList{"S0"});
    QCOMPARE(CupsRun::upload(*fx), QStringList());
    // The same answer once more (a second window's): the watch takes it in
    // and books and counts nothing more.
    PrintJobWatch::instance()->answerClerk({first}, {});
    QTRY_VERIFY_WITH_TIMEOUT(!PrintJobWatch::instance()->answersPending(), kCupsWaitMs);
    QCoreApplication::sendPostedEvents(); // what it settled, told
    QCOMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList());
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(status(0), 1);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(boxTexts().size(), 1);
    QCOMPARE(CupsRun::upload(*fx), QStringList());
    // The printer is the one the jobs went to: nothing tells it deleted and
    // added again (a restarted scheduler sets its printers up anew).
    for (const QString &text : PrintConfirm::shownQuestions() + boxTexts())
        QVERIFY2(!text.contains(QStringLiteral("删除")), qPrintable(text));
}

NQP_TEST_MAIN(TestLostJobsCups)
#include "tst_lostjobscups.moc"
