// The jobs of print runs followed to their end on a private CUPS scheduler
// (real queues, cups-pdf and backends of the test's own): a queue that
// refuses a later label of an order, a backend that cancels or aborts a job
// after taking it, jobs cancelled from outside during and after a run, a
// stopped queue whose jobs wait, and a start that finds jobs still followed.
// What is booked, counted, recorded, told and sent to the sandbox gateway is
// what came out of the queue.

#include "CupsRun.h"
#include "PrintRunFixture.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"
#include "support/SteppedQueue.h"

#include "platform/DialogAnswers.h"
#include "platform/PrinterStatusCups.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintConfirm.h"
#include "printer/PrintRunPlan.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using CupsRun::boxTexts;

const QString kChild1 = QStringLiteral("KX7100000000001");
const QString kChild2 = QStringLiteral("KX7100000000002");

} // namespace

class TestPrintJobWatchCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }
    int status(const QString &waybillNo)
    {
        return scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                          .arg(waybillNo));
    }
    QStringList column(const QString &sql, bool system = false)
    {
        QSqlQuery query(system ? fx->db()->systemDatabase() : fx->db()->userDatabase());
        QStringList values;
        if (query.exec(sql))
            while (query.next())
                values << query.value(0).toString();
        return values;
    }
    QStringList countedKeys()
    {
        return column("select waybill_no from tb_job_print_counts order by waybill_no");
    }
    QString cups(const QString &program, const QStringList &arguments)
    {
        return m_cups.command(program, arguments);
    }
    QStringList upload() { return CupsRun::upload(*fx); }
    // A run of the orders on the queue; the boxes it shows are answered.
    std::unique_ptr<PrintBillDialog> run(const QList<int> &ids, const QString &queue)
    {
        auto dialog = fx->dialog(ids);
        // The list comes when the print server answers.
        if (!QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; },
                             kCupsWaitMs))
            return nullptr;
        dialog->printerCombo()->setCurrentText(queue);
        if (dialog->printerCombo()->currentText() != queue)
            return nullptr;
        dialog->onPrintClicked();
        return dialog;
    }
    QString schedulerLog()
    {
        return QString::fromLocal8Bit(
            BarcodeTools::run("tail", {"-20", m_cups.path("log/error_log")}));
    }

private slots:
    void initTestCase()
    {
        m_cupsWhy = m_cups.start();
        if (!m_cupsWhy.isEmpty())
            return;
        for (const char *queue : {"nqp_refuse", "nqp_outside_mid", "nqp_outside_after",
                                  "nqp_stopped", "nqp_restart", "nqp_deleted"})
            QCOMPARE(m_cups.addQueue(QString::fromLatin1(queue)), QString());
        // The backends end every second job their own way, the others print.
        QCOMPARE(m_cups.addCountingQueue("nqp_cancels", 2, 5), QString());
        QCOMPARE(m_cups.addCountingQueue("nqp_aborts", 2, 1), QString());
        // Prints every first job and cancels every second, writing down the
        // number of each job it printed: the printer's output, read back.
        const QString count = m_cups.path(QStringLiteral("scratch/nqp_keeps"));
        QCOMPARE(m_cups.addScriptQueue(
                     QStringLiteral("nqp_keeps"),
                     QStringLiteral("cat > /dev/null\n"
                                    "n=$(cat '%1' 2>/dev/null || echo 0)\n"
                                    "n=$((n + 1)); echo $n > '%1'\n"
                                    "if [ $((n %% 2)) -eq 0 ]; then exit 5; fi\n"
                                    "echo \"$1\" >> '%1.out'\n"
                                    "exit 0\n")
                         .arg(count)
                         .replace(QStringLiteral("%%"), QStringLiteral("%"))
                         .toUtf8()),
                 QString());
    }
    void cleanupTestCase() { m_cups.stop(); }
    void init()
    {
        if (!m_cupsWhy.isEmpty())
            QSKIP(qPrintable(m_cupsWhy));
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_queue = std::make_unique<SteppedQueue>();
        CupsRun::printOn(m_queue.get());
        PrintConfirm::clearScripted();
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        fx.reset(); // the watch ends with it
        PrintConfirm::clearScripted();
        CupsRun::release();
        m_queue.reset();
    }

    void queueRefusesAChildLabel();
    void backendEndsTheJob_data();
    void backendEndsTheJob();
    void cancelledFromOutside_data();
    void cancelledFromOutside();
    void stoppedQueueHoldsTheCount();
    void followedAgainAfterAStart();
    void printerDeletedWhileJobsWait();
    void labelOutOfAnOrderNotPrinted();
    void printerDeletedAndAddedAgain_data();
    void printerDeletedAndAddedAgain();
};

// An order and then a mother with two children: the scheduler takes the
// mother's job and refuses her first child's (the queue stopped accepting
// jobs). The mother order is not booked, counted or recorded, her job is
// cancelled if it still waits, and the box says what is on paper, as the
// printer's output shows it: her label as printed only when it came out,
// her order as not printed only when nothing of it did.
void TestPrintJobWatchCups::queueRefusesAChildLabel()
{
    const QString queue = QStringLiteral("nqp_refuse");
    m_queue->beforeJob = [&](int job) {
        if (job == 3)
            cups("/usr/sbin/cupsreject", {queue});
    };
    const QList<int> ids = fx->addOrders(1) + fx->addOrders(1, {{"waybill_sub_no", kChild1 + "," + kChild2}},
                                                           "order_waybill", 1);
    const QDir out(m_cups.outputFolder());
    const int pdfsBefore = out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
    DialogAnswers::queueMessageBox(0);
    const auto dialog = run(ids, queue);
    QVERIFY(dialog);
    QCOMPARE(cups("/usr/sbin/cupsaccept", {queue}), QString());

    const QString mother = PrintRunFixture::waybill(1);
    QCOMPARE(dialog->notTakenWaybills(), QStringList{mother});
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(status(mother), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(column("select waybill_no from print_check_table", true),
                     QStringList{PrintRunFixture::waybill(0)});
    QCOMPARE(boxTexts().size(), 1);
    const QString box = boxTexts().first();
    const QString printed =
        QStringLiteral("订单%1已打出：%1；未打出：%2、%3").arg(mother, kChild1, kChild2);
    const QString mayBe =
        QStringLiteral("订单%1可能已打出或还会打出：%1；未打出：%2、%3").arg(mother, kChild1, kChild2);
    const QString none = QStringLiteral("以下1条订单未打印，仍为未打印状态，处理后可重新打印：") + mother;
    // One of the three, and only one.
    const int said = int(box.contains(printed)) + int(box.contains(mayBe)) + int(box.contains(none));
    QVERIFY2(said == 1, qPrintable(box));
    QCOMPARE(dialog->partlyPrinted(),
             box.contains(printed) ? QStringList{printed}
             : box.contains(mayBe) ? QStringList{mayBe}
                                   : QStringList());

    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(upload(), QStringList{"S0"});
    // What came out is the first order's label, and hers as the box said:
    // printed, or cancelled where it still waited.
    QCOMPARE(m_queue->made.size(), 2);
    SpoolerJobInfo mothers;
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->CupsPrinterStatus::jobInfo(queue, m_queue->made.at(1), &mothers)
                                 && (mothers.state == SpoolerJobInfo::State::Canceled
                                     || mothers.state == SpoolerJobInfo::State::Completed),
                             kCupsWaitMs);
    if (box.contains(printed))
        QCOMPARE(int(mothers.state), int(SpoolerJobInfo::State::Completed));
    if (box.contains(none))
        QCOMPARE(int(mothers.state), int(SpoolerJobInfo::State::Canceled));
    if (m_cups.writesPdf())
        QTRY_COMPARE_WITH_TIMEOUT(out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size(),
                                  pdfsBefore + 1
                                      + (mothers.state == SpoolerJobInfo::State::Completed ? 1 : 0),
                                  kCupsWaitMs);
}

void TestPrintJobWatchCups::backendEndsTheJob_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cancelled by the backend") << "nqp_cancels" << "打印任务已被取消";
    QTest::newRow("aborted by the backend") << "nqp_aborts" << "打印任务被打印系统中止";
}

// Four orders; the backend takes each job and ends every second one without
// printing, a moment after the queue took it. Those orders are taken back
// before anything of them is counted, and the clerk is told; the others are
// counted and reach the courier, each once.
void TestPrintJobWatchCups::backendEndsTheJob()
{
    QFETCH(QString, queue);
    QFETCH(QString, reason);
    // What the watch tells: one box for each round of questions that found
    // an order not printed.
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    auto dialog = run(fx->addOrders(4), queue);
    QVERIFY(dialog);
    QCOMPARE(dialog->counters.mainPrinted, 4);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();

    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    const QStringList printed{PrintRunFixture::waybill(0), PrintRunFixture::waybill(2)};
    const QStringList ended{PrintRunFixture::waybill(1), PrintRunFixture::waybill(3)};
    for (const QString &number : printed)
        QCOMPARE(status(number), 1);
    for (const QString &number : ended)
        QCOMPARE(status(number), 0);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S2"}));
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 2);
    QCOMPARE(column("select waybill_no from print_check_table order by id", true), printed);
    // Told as the watch found them (the box of a round comes after it).
    for (const QString &number : ended)
        QTRY_VERIFY2_WITH_TIMEOUT(boxTexts().join('\n').contains(number + "：" + reason),
                                  qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    QCOMPARE(upload(), (QStringList{"S0", "S2"}));
    QCOMPARE(upload(), QStringList());
}

void TestPrintJobWatchCups::cancelledFromOutside_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("midRun"); // else after the run
    QTest::newRow("mid-run") << "nqp_outside_mid" << true;
    QTest::newRow("after the run") << "nqp_outside_after" << false;
}

// The queue stops once the run has begun, so its jobs wait; `cancel -a`
// then cancels what it holds, during the run (before the third job) or
// after it. The cancelled orders are taken back and told; the jobs after
// the cancel print once the queue resumes, and only they are counted.
void TestPrintJobWatchCups::cancelledFromOutside()
{
    QFETCH(QString, queue);
    QFETCH(bool, midRun);
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
        if (job == 3 && midRun)
            cups("/usr/bin/cancel", {"-a", queue});
    };
    for (int box = 0; box < 4; ++box)
        DialogAnswers::queueMessageBox(0); // what the watch tells, a box a round
    auto dialog = run(fx->addOrders(4), queue);
    QVERIFY(dialog);
    QCOMPARE(dialog->counters.mainPrinted, 4);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    if (!midRun)
        QCOMPARE(cups("/usr/bin/cancel", {"-a", queue}), QString());
    const int cancelled = midRun ? 2 : 4;
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 4 - cancelled,
                              kCupsWaitMs);
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);

    QStringList counted;
    for (int i = 0; i < 4; ++i) {
        const bool printed = i >= cancelled;
        QCOMPARE(status(PrintRunFixture::waybill(i)), printed ? 1 : 0);
        if (printed)
            counted << QStringLiteral("S%1").arg(i);
    }
    QCOMPARE(countedKeys(), counted);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 4 - cancelled);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 4 - cancelled);
    for (int i = 0; i < cancelled; ++i)
        QTRY_VERIFY2_WITH_TIMEOUT(boxTexts().join('\n').contains(PrintRunFixture::waybill(i)),
                                  qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    QCOMPARE(upload(), counted);
}

// The queue stops after the printer check: the jobs wait, and so do their
// counts, through any number of uploads. Resumed, the queue prints them and
// each count goes once.
void TestPrintJobWatchCups::stoppedQueueHoldsTheCount()
{
    const QString queue = QStringLiteral("nqp_stopped");
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
    };
    auto dialog = run(fx->addOrders(2), queue);
    QVERIFY(dialog);
    QCOMPARE(scalar("select count(*) from order_waybill where print_status = 1"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    // The watch has asked again and again and found them waiting.
    const int asked = m_queue->asked;
    QVERIFY(QTest::qWaitFor([&] { return m_queue->asked >= asked + 6; }, kCupsWaitMs));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(upload(), QStringList());

    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(countedKeys(), (QStringList{"S0", "S1"}));
    QCOMPARE(upload(), (QStringList{"S0", "S1"}));
    QCOMPARE(upload(), QStringList());
    QCOMPARE(boxTexts(), QStringList());
}

// The program ends while the stopped queue holds the jobs. At the next start
// the orders are followed again: the job a clerk cancelled meanwhile takes
// its order back (from the stored run too), the other prints when the queue
// resumes and is counted once.
void TestPrintJobWatchCups::followedAgainAfterAStart()
{
    const QString queue = QStringLiteral("nqp_restart");
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
    };
    auto dialog = run(fx->addOrders(2), queue);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();
    QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    QCOMPARE(scalar("select count(*) from print_job_watch"), 2);

    // The second order's job, as the file keeps it, is cancelled.
    const QJsonArray jobs = QJsonDocument::fromJson(
                                column("select jobs from print_job_watch order by id").value(1).toUtf8())
                                .array();
    QCOMPARE(jobs.size(), 1);
    const int jobId = jobs.first().toObject().value("id").toInt();
    QVERIFY(jobId > 0);
    QCOMPARE(cups("/usr/bin/cancel", {QStringLiteral("%1-%2").arg(queue).arg(jobId)}), QString());

    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 1, kCupsWaitMs);
    QCOMPARE(status(PrintRunFixture::waybill(1)), 0);
    QCOMPARE(scalar("select waybill_counts from print_history_table", true), 1);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(status(PrintRunFixture::waybill(0)), 1);
    QCOMPARE(countedKeys(), QStringList{"S0"});
    QCOMPARE(upload(), QStringList{"S0"});
    QTRY_VERIFY_WITH_TIMEOUT(boxTexts().join('\n').contains(PrintRunFixture::waybill(1)),
                             kCupsWaitMs);
}

// The printer is deleted while its jobs wait in its stopped queue: the
// scheduler cancels them with it. Their orders are taken back and told,
// and nothing of them is counted or sent.
void TestPrintJobWatchCups::printerDeletedWhileJobsWait()
{
    const QString queue = QStringLiteral("nqp_deleted");
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
    };
    for (int box = 0; box < 4; ++box)
        DialogAnswers::queueMessageBox(0);
    auto dialog = run(fx->addOrders(3), queue);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 3);
    QCOMPARE(cups("/usr/sbin/lpadmin", {"-x", queue}), QString());
    // The scheduler ends the printer's subscription with it: nothing tells
    // how the jobs ended, so the orders wait for the clerk, neither booked
    // nor counted.
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->awaitingNumbers().size() == 3,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status(PrintRunFixture::waybill(i)), 0);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(upload(), QStringList());
    // The clerk reads that the printer was deleted, not that the server
    // restarted, and is asked: in one box, or in one for each round of the
    // watch that found some of the orders.
    const auto toldDeleted = [&] {
        const QString told = boxTexts().join('\n');
        if (!told.contains(QStringLiteral("已被删除")) || !told.contains(queue))
            return false;
        for (int i = 0; i < 3; ++i) {
            if (!told.contains(PrintRunFixture::waybill(i)))
                return false;
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(toldDeleted(), qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    // The watch asks as it finds the orders waiting: all three at once, or
    // the first found and then every one (the deletion may fall between
    // two of a round's questions to the server). The last question names
    // them all, and none is asked without a new one.
    const auto askedAboutAll = [] {
        const QString last =
            PrintConfirm::shownQuestions().value(PrintConfirm::shownQuestions().size() - 1);
        for (int i = 0; i < 3; ++i) {
            if (!last.contains(PrintRunFixture::waybill(i)))
                return false;
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        askedAboutAll(), qPrintable(PrintConfirm::shownQuestions().join("\n----\n")), kCupsWaitMs);
    QVERIFY2(PrintConfirm::shownQuestions().size() <= 3,
             qPrintable(PrintConfirm::shownQuestions().join("\n----\n")));
    for (const QString &text : PrintConfirm::shownQuestions() + boxTexts())
        QVERIFY2(!text.contains(QStringLiteral("重新启动")), qPrintable(text));

    // The clerk says none came out: they stay unprinted and leave the run's
    // records; the last box names them.
    const int toldBefore = boxTexts().size();
    PrintConfirm::queueAnswer({});
    PrintJobWatch::instance()->stop();
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->awaitingNumbers(), QStringList(),
                              kCupsWaitMs);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(status(PrintRunFixture::waybill(i)), 0);
    QCOMPARE(countedKeys(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(scalar("select waybill_counts from print_history_table", true), 0,
                              kCupsWaitMs);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 0);
    for (int i = 0; i < 3; ++i)
        QTRY_VERIFY2_WITH_TIMEOUT(
            boxTexts().mid(toldBefore).join('\n').contains(PrintRunFixture::waybill(i)),
            qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    QCOMPARE(upload(), QStringList());
}

// An order of a mother and a child: the queue prints the mother's job and
// its backend cancels the child's. The order is taken back, uncounted, and
// the box names the mother's label as on paper (as the printer's output
// shows) and the child's as not; it never says that nothing came out.
void TestPrintJobWatchCups::labelOutOfAnOrderNotPrinted()
{
    const QString queue = QStringLiteral("nqp_keeps");
    DialogAnswers::queueMessageBox(0);
    const QString mother = PrintRunFixture::waybill(0);
    auto dialog = run(fx->addOrders(1, {{"waybill_sub_no", kChild1}}), queue);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();
    QCOMPARE(m_queue->made.size(), 2);
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    // What came out: the mother's job alone.
    QFile output(m_cups.path(QStringLiteral("scratch/nqp_keeps.out")));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(output.readAll()).split('\n', Qt::SkipEmptyParts),
             QStringList{QString::number(m_queue->made.at(0))});
    QCOMPARE(status(mother), 0);
    QCOMPARE(countedKeys(), QStringList());
    QCOMPARE(upload(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts().size(), 1, kCupsWaitMs);
    const QString box = boxTexts().first();
    QVERIFY2(box.startsWith(QStringLiteral("以下1条订单只打出了部分面单")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("已打出：") + mother), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("未打出：") + kChild1), qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("面单没有打印出来")), qPrintable(box));
}

void TestPrintJobWatchCups::printerDeletedAndAddedAgain_data()
{
    // The program was closed while the printer was away: the watch finds
    // the printer of that name another one, by the identity kept with each
    // job in the user's file. Otherwise it may ask while the printer is away.
    QTest::addColumn<bool>("closed");
    QTest::newRow("while the jobs are followed") << false;
    QTest::newRow("while the program was closed") << true;
}

// A printer is deleted while a dozen of its jobs wait in its stopped queue,
// and added again at once. The server did not restart, and the clerk is
// told what the program saw: the queue was deleted and added again, its
// jobs went with it; each order once, counted as orders.
void TestPrintJobWatchCups::printerDeletedAndAddedAgain()
{
    QFETCH(bool, closed);
    const QString queue = QStringLiteral("nqp_readded");
    QCOMPARE(m_cups.addQueue(queue), QString());
    QString stopped = QStringLiteral("not stopped");
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            stopped = cups("/usr/sbin/cupsdisable", {queue});
    };
    constexpr int kOrders = PrintJobWatch::kWaitingAhead + 2;
    for (int box = 0; box < 4; ++box)
        DialogAnswers::queueMessageBox(0); // the run's orders may end over rounds
    auto dialog = run(fx->addOrders(kOrders), queue);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();
    QCOMPARE(stopped, QString());
    QCOMPARE(PrintJobWatch::instance()->followedCount(), kOrders);
    if (closed)
        QVERIFY(PrintJobWatch::instance()->stopAndWait(kCupsWaitMs));
    QCOMPARE(cups("/usr/sbin/lpadmin", {"-x", queue}), QString());
    QCOMPARE(m_cups.addQueue(queue), QString());
    if (closed)
        PrintJobWatch::instance()->start(fx->db());
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->awaitingNumbers().size() == kOrders,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    for (int i = 0; i < kOrders; ++i)
        QCOMPARE(status(PrintRunFixture::waybill(i)), 0);
    QCOMPARE(countedKeys(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!PrintConfirm::shownQuestions().isEmpty(), kCupsWaitMs);
    // The clerk reads that the printer was deleted (and added again, if the
    // watch asked once it was back): each box counts the orders it names
    // (ten at most, then "等"), and no order is named twice.
    const QString printerWords = QStringLiteral("打印机“%1”").arg(queue);
    const QRegularExpression count(QStringLiteral("无法得知以下(\\d+)条订单"));
    const auto counted = [&] {
        int n = 0;
        for (const QString &box : boxTexts())
            if (box.contains(printerWords))
                n += count.match(box).captured(1).toInt();
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(counted(), kOrders, kCupsWaitMs);
    for (const QString &box : boxTexts()) {
        if (!box.contains(printerWords))
            continue;
        const QString readded =
            QStringLiteral("%1在打印任务交出后被删除并重新添加").arg(printerWords);
        QVERIFY2(box.contains(readded)
                     || (!closed && box.contains(QStringLiteral("%1已被删除").arg(printerWords))),
                 qPrintable(box));
        int named = 0;
        for (int i = 0; i < kOrders; ++i)
            named += int(box.count(PrintRunFixture::waybill(i)));
        QCOMPARE(named, qMin(count.match(box).captured(1).toInt(), 10));
    }
    const QString told = boxTexts().join('\n');
    for (int i = 0; i < kOrders; ++i)
        QVERIFY(told.count(PrintRunFixture::waybill(i)) <= 1);
    for (const QString &text : PrintConfirm::shownQuestions() + boxTexts())
        QVERIFY2(!text.contains(QStringLiteral("重新启动")), qPrintable(text));
    QTRY_VERIFY2_WITH_TIMEOUT(PrintConfirm::shownQuestions().last().contains(
                                  QStringLiteral("以下%1条订单").arg(kOrders)),
                              qPrintable(PrintConfirm::shownQuestions().last()), kCupsWaitMs);
}

NQP_TEST_MAIN(TestPrintJobWatchCups)
#include "tst_printjobwatchcups.moc"
