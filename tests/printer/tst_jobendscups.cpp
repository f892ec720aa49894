// Print jobs that leave the scheduler's list before the job watch saw their
// end, on a private CUPS scheduler set up anew for each case: one that keeps
// no history of ended jobs, one whose history is cut by MaxJobs while the
// program is closed (with a backend that cancels every second job), and one
// set up anew while the program is closed, whose job numbers begin again
// from 1 and belong to other programs' jobs. Only what the scheduler told of each of this
// program's jobs decides: labels out = booked = counted for the courier,
// each once, and the clerk says which came out of those it cannot tell.

#include "CupsRun.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"

#include "printer/OwnPrintJobs.h"
#include "printer/PrintConfirm.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

#include <cups/cups.h>

#include <memory>

namespace {

using CupsRun::boxTexts;

} // namespace

class TestJobEndsCups : public QObject
{
    Q_OBJECT

    // One scheduler (the client library keeps to the socket it first used),
    // started anew with each case's settings.
    CupsScheduler m_scheduler;
    CupsScheduler *m_cups = &m_scheduler;
    QString m_why = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(const QString &waybillNo)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(waybillNo));
    }
    QStringList countedKeys() { return fx->countedKeys(); }
    QList<int> followedJobIds()
    {
        QSqlQuery query(fx->db()->userDatabase());
        QList<int> ids;
        if (query.exec("select jobs from print_job_watch order by id"))
            while (query.next())
                for (const QJsonValue &job :
                     QJsonDocument::fromJson(query.value(0).toString().toUtf8()).array())
                    ids << job.toObject().value("id").toInt();
        return ids;
    }
    QString cups(const QString &program, const QStringList &arguments)
    {
        return m_cups->command(program, arguments);
    }
    // The scheduler with these settings, its queues and none of its jobs.
    bool startAnew(const QByteArray &settings)
    {
        m_scheduler.setSettings(settings);
        QString why = m_scheduler.startAnew();
        OwnPrintJobs::forgetSubscriptions();
        // Made again: a scheduler stopped in a hurry may not have written them.
        for (const char *queue : {"nqp_plain", "nqp_others", "nqp_labels", "nqp_office"}) {
            if (why.isEmpty())
                why = m_scheduler.addQueue(QString::fromLatin1(queue));
        }
        // Its backend cancels every second job and prints the others.
        if (why.isEmpty())
            why = m_scheduler.addCountingQueue("nqp_cancels", 2, 5);
        if (!why.isEmpty())
            qWarning("%s", qPrintable(why));
        return why.isEmpty();
    }
    int pdfs() const
    {
        return QDir(m_cups->outputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
    }
    // Jobs the scheduler lists on the queue that have not ended.
    int waiting(const QString &queue)
    {
        return QString::fromLocal8Bit(
                   BarcodeTools::run("/usr/bin/lpstat", {"-W", "not-completed", "-o", queue}))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }
    bool listed(int jobId)
    {
        SpoolerJobInfo info;
        return m_queue->CupsPrinterStatus::jobInfo(QStringLiteral("any"), jobId, &info);
    }
    QStringList upload() { return CupsRun::upload(*fx); }
    // A run of `count` orders on the queue, ended; the queue stopped before
    // its first job when `stopped`.
    bool run(int count, const QString &queue, bool stopped, int from = 0)
    {
        m_queue->beforeJob = [this, queue, stopped](int) {
            if (stopped)
                cups("/usr/sbin/cupsdisable", {queue});
        };
        auto dialog = fx->dialog(fx->addOrders(count, {}, QStringLiteral("order_waybill"), from));
        if (!QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; },
                             kCupsWaitMs))
            return false;
        dialog->printerCombo()->setCurrentText(queue);
        if (dialog->printerCombo()->currentText() != queue)
            return false;
        dialog->onPrintClicked();
        return QTest::qWaitFor([&] { return dialog->result() == QDialog::Accepted; }, kCupsWaitMs);
    }
    // Other programs' jobs on the queue, of a few bytes each.
    void othersPrint(const QString &queue, int count)
    {
        for (int i = 0; i < count; ++i)
            BarcodeTools::run("/bin/sh", {"-c", QStringLiteral("echo x | /usr/bin/lp -d %1 -t report-%2")
                                                    .arg(queue)
                                                    .arg(i)});
    }
    // Other programs' jobs on the queue, made and never sent a document.
    void othersMake(const QString &queue, int count)
    {
        // On a connection of its own: the scheduler was started anew.
        http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 10000, nullptr);
        for (int i = 0; http && i < count; ++i)
            cupsCreateJob(http, queue.toUtf8().constData(),
                          QStringLiteral("report-%1").arg(i).toUtf8().constData(), 0, nullptr);
        httpClose(http);
    }
    QString schedulerLog()
    {
        return QString::fromLocal8Bit(
            BarcodeTools::run("tail", {"-20", m_cups->path("log/error_log")}));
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
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        fx.reset(); // the watch ends with it
        CupsRun::release();
        m_queue.reset();
    }

    void noHistoryOfEndedJobs();
    void historyCutWhileClosed();
    void othersJobsEndedWhileClosed();
    void numbersBeganAgainWhileClosed();
    void queueNamedInChinese_data();
    void queueNamedInChinese();
};

// A scheduler that keeps no ended job: each job leaves its list the moment
// it completes. Its end is read from the scheduler's notices: all three
// orders are booked and counted once, and nothing is told.
void TestJobEndsCups::noHistoryOfEndedJobs()
{
    QVERIFY(startAnew("PreserveJobHistory No"));
    const int before = pdfs();
    QVERIFY(run(3, "nqp_plain", false));
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status(PrintRunFixture::waybill(i)), 1);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1", "S2"}));
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 3);
    if (m_cups->writesPdf())
        QTRY_COMPARE_WITH_TIMEOUT(pdfs(), before + 3, kCupsWaitMs);
    QCOMPARE(boxTexts(), QStringList());
    QCOMPARE(upload(), (QStringList{"S0", "S1", "S2"}));
    QCOMPARE(upload(), QStringList());
}

// The program closes while four jobs wait in a stopped queue. Meanwhile the
// queue resumes, its backend cancels every second job, and other programs'
// jobs push all four out of the scheduler's history. At the next start the
// notices tell each end: two orders counted, two taken back and told.
void TestJobEndsCups::historyCutWhileClosed()
{
    QVERIFY(startAnew("MaxJobs 6"));
    const QString queue = QStringLiteral("nqp_cancels");
    QVERIFY(run(4, queue, true));
    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    const QList<int> ours = followedJobIds();
    QCOMPARE(ours.size(), 4);

    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(waiting(queue), 0, kCupsWaitMs);
    othersPrint("nqp_others", 6);
    QTRY_COMPARE_WITH_TIMEOUT(waiting("nqp_others"), 0, kCupsWaitMs);
    for (int id : ours)
        QVERIFY2(!listed(id), qPrintable(QString::number(id)));

    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    // Read from the file first, then settled.
    QTRY_VERIFY2_WITH_TIMEOUT(scalar("select count(*) from print_job_watch") == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 0, kCupsWaitMs);
    const QStringList printed{PrintRunFixture::waybill(0), PrintRunFixture::waybill(2)};
    const QStringList cancelled{PrintRunFixture::waybill(1), PrintRunFixture::waybill(3)};
    for (const QString &number : printed)
        QCOMPARE(status(number), 1);
    for (const QString &number : cancelled)
        QCOMPARE(status(number), 0);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S2"}));
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, kCupsWaitMs);
    for (const QString &number : cancelled)
        QVERIFY2(boxTexts().first().contains(number + "：打印任务已被用户取消"),
                 qPrintable(boxTexts().first()));
    for (const QString &number : printed)
        QVERIFY2(!boxTexts().first().contains(number), qPrintable(boxTexts().first()));
    QCOMPARE(upload(), (QStringList{"S0", "S2"}));
    QCOMPARE(upload(), QStringList());
}

// The program closes while two jobs wait in a stopped queue. Meanwhile the
// queue resumes and its backend cancels the second job; then 160 other jobs
// end on another queue, and the history of ended jobs is cut. At the next
// start the notices of this program's jobs are still there: one order
// counted, one taken back and told.
void TestJobEndsCups::othersJobsEndedWhileClosed()
{
    QVERIFY(startAnew("MaxJobs 50"));
    const QString queue = QStringLiteral("nqp_cancels");
    QVERIFY(run(2, queue, true));
    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    OwnPrintJobs::forgetSubscriptions(); // the program ended
    const QList<int> ours = followedJobIds();
    QCOMPARE(ours.size(), 2);

    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(waiting(queue), 0, kCupsWaitMs);
    // Forty at a time, ended as they wait: four times.
    for (int batch = 0; batch < 4; ++batch) {
        othersMake("nqp_others", 40);
        QCOMPARE(waiting("nqp_others"), 40);
        QCOMPARE(cups("/usr/bin/cancel", {"-a", "nqp_others"}), QString());
        QTRY_COMPARE_WITH_TIMEOUT(waiting("nqp_others"), 0, kCupsWaitMs);
    }
    for (int id : ours)
        QVERIFY2(!listed(id), qPrintable(QString::number(id)));

    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_VERIFY2_WITH_TIMEOUT(scalar("select count(*) from print_job_watch") == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 0, kCupsWaitMs);
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(PrintRunFixture::waybill(1)), 0);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, kCupsWaitMs);
    QVERIFY2(boxTexts().first().contains(PrintRunFixture::waybill(1) + "：打印任务已"),
             qPrintable(boxTexts().first()));
    QVERIFY2(!boxTexts().first().contains(PrintRunFixture::waybill(0)), qPrintable(boxTexts().first()));
    QCOMPARE(upload(), QStringList{"S0"});
}

// Two labels print while the program is closed; then the scheduler is set up
// anew and other programs' jobs, on another queue with other titles, get
// their numbers and are cancelled. At the next start those answers are no
// answer about this program's jobs: its orders are not taken back; with no
// notice kept they are neither booked nor counted on a guess, and the clerk
// is asked, told that the server appears to have started anew. Both came
// out, the clerk says: both are booked and counted, once.
void TestJobEndsCups::numbersBeganAgainWhileClosed()
{
    QVERIFY(startAnew(""));
    const QString queue = QStringLiteral("nqp_labels");
    const int before = pdfs();
    QVERIFY(run(2, queue, true));
    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    const QList<int> ours = followedJobIds();
    QCOMPARE(ours.size(), 2);
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(waiting(queue), 0, kCupsWaitMs);
    if (m_cups->writesPdf())
        QTRY_COMPARE_WITH_TIMEOUT(pdfs(), before + 2, kCupsWaitMs);

    QVERIFY(startAnew(""));
    QCOMPARE(cups("/usr/sbin/cupsdisable", {"nqp_office"}), QString());
    othersPrint("nqp_office", ours.last());
    for (int id : ours)
        QVERIFY2(listed(id), qPrintable(QString::number(id))); // another job's number now
    QCOMPARE(cups("/usr/bin/cancel", {"-a", "nqp_office"}), QString());
    QCOMPARE(cups("/usr/sbin/cupsenable", {"nqp_office"}), QString());

    DialogAnswers::queueMessageBox(0);
    PrintConfirm::clearScripted();
    PrintConfirm::queueAnswer({PrintRunFixture::waybill(0), PrintRunFixture::waybill(1)});
    PrintJobWatch::instance()->start(fx->db());
    // Read from the file first, then asked, then settled as the clerk said.
    QTRY_VERIFY2_WITH_TIMEOUT(scalar("select count(*) from print_job_watch") == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 0, kCupsWaitMs);
    QCOMPARE(PrintConfirm::shownQuestions().size(), 1);
    const QString question = PrintConfirm::shownQuestions().first();
    QVERIFY2(question.contains(QStringLiteral("打印服务器似乎已重新启动")), qPrintable(question));
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(question.contains(PrintRunFixture::waybill(i)), qPrintable(question));
        QCOMPARE(status(PrintRunFixture::waybill(i)), 1);
    }
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1"}));
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, kCupsWaitMs);
    const QString text = boxTexts().first();
    QVERIFY2(text.contains(QStringLiteral("已按您的确认记为已打印")), qPrintable(text));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(text.contains(PrintRunFixture::waybill(i)), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("没有打印出来")), qPrintable(text));
    QCOMPARE(upload(), (QStringList{"S0", "S1"}));
    QCOMPARE(upload(), QStringList());
}

void TestJobEndsCups::queueNamedInChinese_data()
{
    QTest::addColumn<QString>("queue");
    QTest::newRow("ascii") << QStringLiteral("nqp_plain");
    QTest::newRow("chinese") << QStringLiteral("面单打印机");
}

// Two orders wait in the stopped queue: round after round they stay
// followed, booked and not counted, and nothing is told. Cancelled, both are
// taken back and told. A run that prints is booked and counted once. The
// same whatever the queue is named.
void TestJobEndsCups::queueNamedInChinese()
{
    QFETCH(QString, queue);
    QVERIFY(startAnew(""));
    QCOMPARE(m_scheduler.addQueue(QStringLiteral("面单打印机")), QString());
    QVERIFY(run(2, queue, true));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    const int asked = m_queue->asked;
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->asked >= asked + 2 * (PrintJobWatch::kUnseenRounds + 2),
                             kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(boxTexts(), QStringList());

    // One box, or two where the cancels are seen in two rounds.
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    QCOMPARE(cups("/usr/bin/cancel", {"-a", queue}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 0, kCupsWaitMs);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(status(PrintRunFixture::waybill(i)), 0);
    // Both are told, each once: in one box, or in two where a busy machine
    // sees the two cancels in two rounds (an order whose jobs only wait does
    // not hold its run's box back).
    const auto toldCancelled = [](int i) {
        return boxTexts().join('\n').count(PrintRunFixture::waybill(i) + "：打印任务已");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(toldCancelled(0) == 1 && toldCancelled(1) == 1,
                              qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    const int told = boxTexts().size();
    QVERIFY(told <= 2);

    const int before = pdfs();
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QVERIFY(run(1, queue, false, 2));
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(status(PrintRunFixture::waybill(2)), 1);
    QCOMPARE(countedKeys(), QStringList{"S2"});
    QCOMPARE(scalar("select sum(waybill_counts) from print_history_table", true), 1);
    if (m_cups->writesPdf())
        QTRY_COMPARE_WITH_TIMEOUT(pdfs(), before + 1, kCupsWaitMs);
    QCOMPARE(boxTexts().size(), told);
    QCOMPARE(upload(), QStringList{"S2"});
    QCOMPARE(upload(), QStringList());
}

NQP_TEST_MAIN(TestJobEndsCups)
#include "tst_jobendscups.moc"
