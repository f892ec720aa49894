// A print server that does not answer, on a private CUPS scheduler behind a
// relay of the test's own: the scheduler stopped in the middle of a run, an
// answer to a job's creation lost on the way, a server silent at the
// printer check and while the print dialog lists the printers. The window's
// event loop keeps running throughout, the run stops at the job that got no
// answer and tells the clerk, nothing of it is booked; the job the server
// made meanwhile is readable once it answers again, and the next run cancels
// it (it never got its document) and prints. The queue's refusals read as
// the server gave them. On a fake queue: what a job without an answer makes
// of the printer device.

#include "LabelFixture.h"
#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"
#include "support/SchedulerRelay.h"

#include "common/JsonConfig.h"
#include "platform/DialogAnswers.h"
#include "platform/PrinterStatusCups.h"
#include "printer/OwnPrintJobs.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrinterCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cups/ipp.h>

#include <atomic>
#include <thread>

using namespace SpoolerBits;

namespace {

// The answer waits of the test: a silent server ends a request after about
// three seconds.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;

// The longest time the event loop of this thread did not turn: a timer of
// 10 ms notes each gap between its turns.
class LoopGaps
{
public:
    LoopGaps()
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_ticker.start(10);
    }
    void note()
    {
        m_longest = qMax(m_longest, m_clock.restart());
        ++m_turns;
    }
    qint64 longestMs()
    {
        note();
        return m_longest;
    }
    int turns() const { return m_turns; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_longest = 0;
    int m_turns = 0;
};

// Whether the loop turned while the run waited for a server that does not
// answer: its longest gap stayed well below the wait, both measured in the
// same run. A loop that stood through the wait shows one gap as long as the
// wait itself; half of it leaves a loaded machine room for slow turns.
bool turnedThrough(qint64 longestGap, qint64 waitMs)
{
    return longestGap * 2 < waitMs;
}

QByteArray gapText(qint64 longestGap, qint64 waitMs)
{
    return QStringLiteral("gap %1 ms in a wait of %2 ms").arg(longestGap).arg(waitMs).toUtf8();
}

// This program's jobs on the queue that never got their document.
QVector<SpoolerQueuedJob> incomingJobs(const QString &queue)
{
    CupsPrinterStatus cups;
    QVector<SpoolerQueuedJob> found;
    SpoolerHandle handle = 0;
    if (!cups.open(queue, &handle))
        return found;
    QVector<SpoolerQueuedJob> jobs;
    if (cups.queuedJobs(handle, &jobs)) {
        for (const SpoolerQueuedJob &job : qAsConst(jobs)) {
            if (OwnPrintJobs::isOwn(job, cups.jobUser())
                && job.reasons.contains(QStringLiteral("job-incoming")))
                found << job;
        }
    }
    cups.close(handle);
    return found;
}

bool setSavedPrinter(const QString &appDir, const QString &name)
{
    const QString path = appDir + QStringLiteral("/config.json");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject printer = root.value("printer").toObject();
    printer.insert("printer_name", name);
    root.insert("printer", printer);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) <= 0)
        return false;
    out.close();
    return JsonConfig::instance()->load(path);
}

QString writePdf(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("KX7000000000009"));
    return path;
}

} // namespace

class TestPrintServerSilent : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    std::unique_ptr<SchedulerRelay> m_relay;
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;

    // The fixture with the real printer classes, print queue and catalogue.
    void realPrinting()
    {
        ns_print::setPrinterFactory({});
        PrinterStatus::install(nullptr);
        CPrinter::setAcceptCheck({});
        PrinterCatalogue::install({});
    }
    bool needsScheduler()
    {
        if (m_cupsWhy.isEmpty())
            return true;
        return false;
    }
    // A dialog on the orders with the queue chosen from the listed printers.
    std::unique_ptr<PrintBillDialog> dialogOn(const QList<int> &ids, const QString &queue)
    {
        auto dialog = fx->dialog(ids);
        if (!QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; }, 20000))
            return {};
        dialog->printerCombo()->setCurrentText(queue);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        PrinterStatus::setTimeouts(kConnectMs, kAnswerMs);
        m_cupsWhy = m_cups.start();
        if (!m_cupsWhy.isEmpty())
            return;
        for (const char *queue : {"nqp_silent", "nqp_batches", "nqp_lost", "nqp_check", "nqp_rejecting",
                                  "nqp_deleted", "nqp_own"})
            QCOMPARE(m_cups.addQueue(QString::fromLatin1(queue)), QString());
        QCOMPARE(m_cups.command("/usr/sbin/cupsreject", {"nqp_rejecting"}), QString());
        // Every request of this process goes through the relay, from the first.
        m_relay = std::make_unique<SchedulerRelay>(m_cups.socket());
        QCOMPARE(m_relay->start(m_cups.path("relay.sock")), QString());
        qputenv("CUPS_SERVER", m_relay->socket().toUtf8());
    }
    void cleanupTestCase()
    {
        m_cups.resume();
        m_relay.reset();
        m_cups.stop();
        PrinterStatus::setTimeouts(0, 0);
    }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::clear();
    }
    void cleanup()
    {
        if (m_relay) {
            m_relay->setSilent(false);
            m_relay->setOnRequest({});
        }
        m_cups.resume();
        fx.reset();
        DialogAnswers::clear();
    }

    void serverStopsAnsweringMidRun_data();
    void serverStopsAnsweringMidRun();
    void silentAtThePrinterCheck();
    void silentBetweenBatches();
    void printerListOfASilentServer();
    void ownJobsAreNotThePrintersState_data();
    void ownJobsAreNotThePrintersState();
    void refusalsReadAsTheServerGaveThem_data();
    void refusalsReadAsTheServerGaveThem();
    void callsFromManyThreads();
    void jobWithoutAnswer_data();
    void jobWithoutAnswer();
};

void TestPrintServerSilent::serverStopsAnsweringMidRun_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("stopScheduler"); // else the answer is lost on the way
    QTest::addColumn<int>("unansweredLabel"); // the label whose creation gets no answer
    QTest::newRow("scheduler stopped at the second label") << "nqp_silent" << true << 2;
    QTest::newRow("answer to the first label lost") << "nqp_lost" << false << 1;
}

// Three orders; the server does not answer the creation of one label's job.
// The window's loop keeps turning, the run stops there and tells, the orders
// before it are booked once and no other. Once the server answers again the
// job it made is readable, and the next run cancels it and prints the rest.
void TestPrintServerSilent::serverStopsAnsweringMidRun()
{
    QFETCH(QString, queue);
    QFETCH(bool, stopScheduler);
    QFETCH(int, unansweredLabel);
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    realPrinting();
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> ids = fx->addOrders(3);
    auto dialog = dialogOn(ids, queue);
    QVERIFY(dialog);

    const int before = m_relay->requests(IPP_OP_CREATE_JOB);
    const int silentAt = before + unansweredLabel;
    if (stopScheduler) {
        m_relay->setOnRequest([this, silentAt](int operation, int number) {
            if (operation == IPP_OP_CREATE_JOB && number == silentAt)
                m_cups.pause();
        });
    } else {
        m_relay->loseAnswers(IPP_OP_CREATE_JOB, 1);
    }
    // The run's box, and the job watch's when it settles the unanswered
    // label (right after the run when no job of it was made).
    for (int i = 0; i < 3; ++i)
        DialogAnswers::queueMessageBox(0);
    LoopGaps gaps;
    QElapsedTimer run;
    run.start();
    dialog->onPrintClicked();
    const qint64 runMs = run.elapsed();
    const qint64 longestGap = gaps.longestMs();
    m_relay->setOnRequest({});
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_JOB), silentAt);

    // The run waited for the server, and the window's loop turned meanwhile.
    QVERIFY2(runMs >= kAnswerMs, qPrintable(QString::number(runMs)));
    QVERIFY2(turnedThrough(longestGap, runMs), gapText(longestGap, runMs).constData());
    QVERIFY(gaps.turns() > 2);

    // Booked: the labels before the unanswered one, once; told: the others.
    const int booked = unansweredLabel - 1;
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), booked);
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), booked);
    // A booked label counts once its job has ended, which the silent server
    // cannot say yet.
    QVERIFY(fx->scalar("select count(*) from tb_job_print_counts") <= booked);
    // The unanswered label's order waits for its job's state; the orders
    // after it were not reached.
    QCOMPARE(dialog->awaitingWaybills(), QStringList{PrintRunFixture::waybill(booked)});
    QStringList notPrinted;
    for (int i = booked + 1; i < 3; ++i)
        notPrinted << PrintRunFixture::waybill(i);
    QCOMPARE(dialog->notTakenWaybills(), notPrinted);
    QVERIFY2(dialog->jobFailure().contains(QStringLiteral("打印服务器无应答")),
             qPrintable(dialog->jobFailure()));
    const QStringList boxes = DialogAnswers::shownTexts();
    QVERIFY(!boxes.isEmpty()); // the run's first
    QVERIFY2(boxes.first().contains(QStringLiteral("打印服务器无应答")), qPrintable(boxes.first()));
    for (const QString &number : notPrinted)
        QVERIFY2(boxes.first().contains(number), qPrintable(boxes.first()));
    // The unanswered label's order: the run's box, which comes after the
    // watch's first look since the run, tells it as waiting while that look
    // left it so (its hand-over still went on, or the server was silent);
    // what that look settled the watch's box alone tells.
    const bool toldWaiting = boxes.first().contains(PrintRunFixture::waybill(booked));
    QCOMPARE(boxes.first().contains(QStringLiteral("请勿重复打印")), toldWaiting);

    // The server answers again: the job it made of the unanswered creation
    // is there, never given its document, and its state can be read.
    QVERIFY(m_cups.resume() || !stopScheduler);
    // The job watch settles what the run left: the label booked counts once
    // its job ended, the unanswered one is told as not printed (a box of its
    // own, after the run's).
    QTRY_COMPARE_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount(), 0, 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(DialogAnswers::shownTexts().size() == 2 && DialogAnswers::shownTexts().last().contains(
                                  PrintRunFixture::waybill(booked)),
                              qPrintable(DialogAnswers::shownTexts().join(QLatin1Char('\n'))), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(fx->scalar("select count(*) from tb_job_print_counts"), booked,
                              20000);
    // The server made the job and never got its document: it was cancelled.
    // A scheduler stopped before the request reached it finds, once it runs
    // again, the request beside a connection the client closed long since:
    // it may drop it unread, and then no job was made at all.
    const QString watchBox = DialogAnswers::shownTexts().last();
    const bool cancelledWithoutDocument = watchBox.contains(QStringLiteral("打印服务器未收到完整的打印内容"));
    const bool neverMade = watchBox.contains(QStringLiteral("打印任务未能建立"));
    QVERIFY2(cancelledWithoutDocument || (stopScheduler && neverMade), qPrintable(watchBox));
    QCOMPARE(DialogAnswers::shownTexts().last().contains(QStringLiteral("取代此前")), toldWaiting);
    QCOMPARE(DialogAnswers::shownTexts().last().count(PrintRunFixture::waybill(booked)), 1);
    // With the answer lost on the way, the server made the job at once: the
    // watch found it by its title and cancelled it.
    if (!stopScheduler)
        QVERIFY(incomingJobs(queue).isEmpty());

    // The next run of the orders that did not print: the job the server may
    // have made of the unanswered creation never got its document, and the
    // watch (when it found it) or the printer check cancelled it; they print.
    DialogAnswers::clear();
    dialog->setSeqIds(ids.mid(booked));
    dialog->onPrintClicked();
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    QVERIFY(dialog->jobFailure().isEmpty());
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(fx->scalar("select count(*) from tb_job_print_counts"), 3, 20000);
    QVERIFY(incomingJobs(queue).isEmpty());
}

// A scheduler that does not answer when the run checks the printer: the run
// stops at the check and says so; the window's loop keeps turning.
void TestPrintServerSilent::silentAtThePrinterCheck()
{
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    realPrinting();
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = dialogOn(fx->addOrders(2), QStringLiteral("nqp_check"));
    QVERIFY(dialog);
    QVERIFY(m_cups.pause());
    LoopGaps gaps;
    QElapsedTimer run;
    run.start();
    dialog->onPrintClicked();
    const qint64 runMs = run.elapsed();
    const qint64 longestGap = gaps.longestMs();
    QVERIFY(m_cups.resume());

    QVERIFY2(runMs >= kAnswerMs, qPrintable(QString::number(runMs)));
    QVERIFY2(turnedThrough(longestGap, runMs), gapText(longestGap, runMs).constData());
    // The cause found stays what the clerk reads.
    QCOMPARE(dialog->shownTips(), QStringList{PrinterCheck::noAnswerText()});
    QVERIFY(dialog->printButton()->isEnabled());
    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
}

// A run of two batches whose server goes silent once the first batch's last
// job went: the second batch's printer (Qt's, which asks the server while it
// is made) and its check are waited for while the window paints. The run
// stops there and tells; the first batch is booked and counted once its jobs
// end, the second batch's order is not booked.
void TestPrintServerSilent::silentBetweenBatches()
{
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    realPrinting();
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> ids = fx->addOrders(51);
    auto dialog = dialogOn(ids, QStringLiteral("nqp_batches"));
    QVERIFY(dialog);

    // Past the first batch's last document, the first request that is not
    // a job's own (the next batch's printer or check) finds the server
    // stopped.
    const int sentBefore = m_relay->requests(IPP_OP_SEND_DOCUMENT);
    auto sent = std::make_shared<std::atomic<int>>(0);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // When the server went silent, on the run's clock.
    QElapsedTimer run;
    auto stoppedAtMs = std::make_shared<std::atomic<qint64>>(0);
    m_relay->setOnRequest([this, sentBefore, sent, stopped, &run, stoppedAtMs](int operation,
                                                                           int number) {
        if (operation == IPP_OP_SEND_DOCUMENT)
            sent->store(number - sentBefore);
        else if (sent->load() >= 50 && operation != IPP_OP_CREATE_JOB
                 && operation != IPP_OP_GET_JOB_ATTRIBUTES && !stopped->exchange(true)) {
            stoppedAtMs->store(run.elapsed());
            m_cups.pause();
        }
    });
    for (int i = 0; i < 3; ++i)
        DialogAnswers::queueMessageBox(0);
    LoopGaps gaps;
    run.start();
    dialog->onPrintClicked();
    const qint64 waitMs = run.elapsed() - stoppedAtMs->load();
    const qint64 longestGap = gaps.longestMs();
    m_relay->setOnRequest({});
    QVERIFY(stopped->load());
    QCOMPARE(sent->load(), 50);
    QVERIFY2(waitMs >= kAnswerMs, qPrintable(QString::number(waitMs)));
    QVERIFY2(turnedThrough(longestGap, waitMs), gapText(longestGap, waitMs).constData());

    QCOMPARE(dialog->notTakenWaybills(), QStringList{PrintRunFixture::waybill(50)});
    QCOMPARE(dialog->jobFailure(), PrinterCheck::noAnswerText());
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(PrinterCheck::noAnswerText())
                 && boxes.first().contains(PrintRunFixture::waybill(50)),
             qPrintable(boxes.first()));
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), 50);
    QCOMPARE(fx->scalar("select print_status from order_waybill where waybill_no = '"
                        + PrintRunFixture::waybill(50) + "'"),
             0);

    // Each of the first batch's orders is counted once its job has ended:
    // those the queue printed before the server stopped, or followed still.
    const int counted = fx->scalar("select count(*) from tb_job_print_counts");
    QCOMPARE(counted + PrintJobWatch::instance()->followedCount(), 50);
    QVERIFY(!PrintJobWatch::instance()->followedNumbers().contains(PrintRunFixture::waybill(50)));
    // Answering again, the watch goes on counting them as they end.
    QVERIFY(m_cups.resume());
    QTRY_VERIFY_WITH_TIMEOUT(fx->scalar("select count(*) from tb_job_print_counts") > counted
                                 || counted == 50,
                             20000);
}

// The print dialog opens at once on a silent server, with the remembered
// printer; the list's request ends and the dialog says why no list came.
void TestPrintServerSilent::printerListOfASilentServer()
{
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    realPrinting();
    QVERIFY(setSavedPrinter(fx->data.app.path(), QStringLiteral("nqp_check")));
    QFile config(fx->data.app.file("config.json"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray before = config.readAll();
    config.close();

    m_relay->setSilent(true);
    LoopGaps gaps;
    QElapsedTimer build;
    build.start();
    auto dialog = fx->dialog(fx->addOrders(1));
    const qint64 buildMs = build.elapsed();
    // Built before the list's request ended: no answer, nor its want, yet.
    QVERIFY(dialog->shownTips().isEmpty());
    QCOMPARE(dialog->printerCombo()->currentText(), QStringLiteral("nqp_check"));
    const QString why = QStringLiteral("打印服务器无应答，未能读取打印机列表。");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->shownTips(), QStringList{why}, 20000);
    // The list's request waited for the silent server while the window's
    // loop turned, and the window was not built in that wait.
    const qint64 waitMs = build.elapsed();
    const qint64 longestGap = gaps.longestMs();
    QVERIFY2(turnedThrough(buildMs, waitMs), gapText(buildMs, waitMs).constData());
    QVERIFY2(turnedThrough(longestGap, waitMs), gapText(longestGap, waitMs).constData());
    QCOMPARE(dialog->printerCombo()->count(), 1);
    QCOMPARE(dialog->printerCombo()->toolTip(), why);
    const QString shots = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        dialog->show();
        QVERIFY(dialog->grab().save(QDir(shots).filePath("print-dialog-silent-server.png")));
    }
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), before);
    config.close();

    // Answering again: a new dialog lists the queues.
    m_relay->setSilent(false);
    auto next = fx->dialog(fx->addOrders(1, {}, QStringLiteral("order_waybill"), 1));
    QTRY_VERIFY_WITH_TIMEOUT(next->printerCombo()->count() > 1, 20000);
    QCOMPARE(next->printerCombo()->currentText(), QStringLiteral("nqp_check"));
    QVERIFY(next->shownTips().isEmpty());
}

void TestPrintServerSilent::ownJobsAreNotThePrintersState_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("ready");
    QTest::newRow("a held job of this program") << true << true;
    QTest::newRow("a held job of another user") << false << false;
}

// A job that waits in the queue is the printer's business when someone else
// made it; this program's own jobs do not stop its next check.
void TestPrintServerSilent::ownJobsAreNotThePrintersState()
{
    QFETCH(bool, own);
    QFETCH(bool, ready);
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    realPrinting();
    const QString queue = QStringLiteral("nqp_own");
    QCOMPARE(m_cups.command("/usr/bin/cancel", {"-a", queue}), QString());
    const QString file = writePdf(fx->data.app.file("held.pdf"));
    QStringList arguments{"-d", queue, "-H", "hold", "-t", OwnPrintJobs::newTitle({})};
    if (!own)
        arguments << "-U" << "someone-else";
    QCOMPARE(m_cups.command("/usr/bin/lp", arguments << file), QString());

    CPrinter device(queue);
    ClientLogCapture log;
    QCOMPARE(device.checkStatus(), ready);
    if (!ready)
        QCOMPARE(device.errorText(), QStringLiteral("打印作业暂停！"));
    // Held with its document: not cancelled.
    CupsPrinterStatus cups;
    SpoolerHandle handle = 0;
    QVERIFY(cups.open(queue, &handle));
    QVector<SpoolerQueuedJob> jobs;
    QVERIFY(cups.queuedJobs(handle, &jobs));
    cups.close(handle);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first().status, JOB_STATUS_PAUSED);
    QCOMPARE(m_cups.command("/usr/bin/cancel", {"-a", queue}), QString());
}

void TestPrintServerSilent::refusalsReadAsTheServerGaveThem_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<quint32>("error");
    QTest::addColumn<QString>("words");
    QTest::newRow("queue not accepting jobs")
        << "nqp_rejecting" << false << ERROR_NOT_READY
        << "Create-Job: Destination \"nqp_rejecting\" is not accepting jobs. "
           "(server-error-not-accepting-jobs)";
    QTest::newRow("queue deleted") << "nqp_deleted" << false << ERROR_INVALID_PRINTER_NAME
                                   << "Create-Job: The printer or class does not exist. "
                                      "(client-error-not-found)";
    QTest::newRow("server silent") << "nqp_check" << true << ERROR_TIMEOUT
                                   << "Create-Job: the print server did not answer within 2000 ms";
}

// A job the scheduler refuses, or does not answer, is told in the words of
// the scheduler's answer, or as no answer.
void TestPrintServerSilent::refusalsReadAsTheServerGaveThem()
{
    QFETCH(QString, queue);
    QFETCH(bool, silent);
    QFETCH(quint32, error);
    QFETCH(QString, words);
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    if (queue == QLatin1String("nqp_deleted"))
        m_cups.command("/usr/sbin/lpadmin", {"-x", queue});
    const QString file = writePdf(fx->data.app.file("job.pdf"));
    m_relay->setSilent(silent);
    CupsPrinterStatus cups;
    int jobId = -1;
    QString text;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!cups.submitJob(queue, OwnPrintJobs::newTitle({}), file, {}, &jobId, &text));
    QCOMPARE(text, words);
    QCOMPARE(cups.lastError(), error);
    QCOMPARE(jobId, 0);
    // Ended by its own bound, not by the server: a loaded machine may end it
    // a little after the bound, a request without one never.
    QVERIFY2(clock.elapsed() < 4 * PrinterStatus::requestBoundMs(),
             qPrintable(QString::number(clock.elapsed())));
}

// Every call may come from any thread: several threads ask at once, each on
// connections of its own, and each gets its answers.
void TestPrintServerSilent::callsFromManyThreads()
{
    if (!needsScheduler())
        QSKIP(qPrintable(m_cupsWhy));
    CupsPrinterStatus cups;
    const QString file = writePdf(fx->data.app.file("threads.pdf"));
    std::atomic<int> failures{0};
    std::atomic<int> jobs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                SpoolerHandle handle = 0;
                SpoolerPrinterInfo info;
                quint32 needed = 0;
                QVector<SpoolerQueuedJob> queued;
                if (!cups.open(QStringLiteral("nqp_own"), &handle)
                    || !cups.printerInfo(handle, 8192, &info, &needed)
                    || !cups.queuedJobs(handle, &queued) || cups.lastError() != ERROR_SUCCESS)
                    ++failures;
                cups.close(handle);
                if (i % 5 == t % 5) {
                    int id = 0;
                    QString error;
                    SpoolerJobInfo job;
                    if (cups.submitJob(QStringLiteral("nqp_own"), OwnPrintJobs::newTitle({}), file,
                                       {}, &id, &error)
                        && cups.jobInfo(QStringLiteral("nqp_own"), id, &job))
                        ++jobs;
                    else
                        ++failures;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(jobs.load(), 18);
    QCOMPARE(m_cups.command("/usr/bin/cancel", {"-a", "nqp_own"}), QString());
}

void TestPrintServerSilent::jobWithoutAnswer_data()
{
    QTest::addColumn<bool>("created");
    QTest::newRow("creation unanswered") << false;
    QTest::newRow("document unanswered") << true;
}

// On a fake queue: a job the server does not answer is Unanswered, named by
// lastJob() (its id once its creation was answered, its own title), told in
// jobFailure(), and no later job of the printer is tried.
void TestPrintServerSilent::jobWithoutAnswer()
{
    QFETCH(bool, created);
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    FakePrinterStatus::JobOutcome silent;
    silent.unanswered = true;
    silent.created = created;
    fx->spooler.setJobOutcomes(printer, {FakePrinterStatus::JobOutcome(), silent});
    CPrinter device(printer);
    const auto paint = [](QPainter *painter) { painter->drawText(10, 10, QStringLiteral("KX7")); };

    QCOMPARE(device.printJob(paint), CPrinter::JobResult::Printed);
    const CPrinter::SpooledJob first = device.lastJob();
    QCOMPARE(first.printerName, printer);
    QCOMPARE(first.jobId, 1);

    QCOMPARE(device.printJob(paint), CPrinter::JobResult::Unanswered);
    const CPrinter::SpooledJob second = device.lastJob();
    QCOMPARE(second.printerName, printer);
    QCOMPARE(second.jobId, created ? 2 : 0);
    QVERIFY(second.title != first.title);
    const QRegularExpression form(QStringLiteral("^面单 #[0-9a-f]{4}-[0-9a-f]{8}$"));
    QVERIFY2(form.match(first.title).hasMatch(), qPrintable(first.title));
    QVERIFY2(form.match(second.title).hasMatch(), qPrintable(second.title));
    QCOMPARE(fx->spooler.submittedJobs().value(1).title, second.title);
    QVERIFY(device.jobRefused());
    QVERIFY2(device.jobFailure().contains(QStringLiteral("打印服务器无应答")),
             qPrintable(device.jobFailure()));

    // The next job of this printer goes nowhere.
    QCOMPARE(device.printJob(paint), CPrinter::JobResult::NotTaken);
    QCOMPARE(fx->spooler.submittedJobs().size(), 2);
    QCOMPARE(device.lastJob().title, second.title);
}

NQP_TEST_MAIN(TestPrintServerSilent)
#include "tst_printserversilent.moc"
