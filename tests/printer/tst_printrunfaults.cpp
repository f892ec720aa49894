// Print runs that do not go as planned: a printer that refuses a batch, the
// hourly purge firing while labels come out, and a program killed in the
// middle of a run (a child process: this test program started again with
// "--print-child").

#include "CatalogueScope.h"
#include "DiskBudget.h"
#include "LabelFixture.h"
#include "NamedConnection.h"
#include "OtherProgramLock.h"
#include "PrintRunFixture.h"
#include "TableTranslator.h"

#include "common/JsonConfig.h"
#include "database/OrderJobRunner.h"
#include "main/HourlyPurge.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "printer/PrintJobSink.h"
#include "printer/PrintRunPlan.h"
#include "printer/PrintedOrderStore.h"
#include "printer/UnbookedPrints.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The printer's state that the check before each batch refuses while the
// check before the run lets it pass.
FakePrinterStatus::State paperOut()
{
    FakePrinterStatus::State state;
    state.status = SpoolerBits::PRINTER_STATUS_PAPER_OUT;
    return state;
}

QStringList boxTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.title + QLatin1Char('|') + box.text;
    return texts;
}

// ---- the child processes of the kill tests ----

// The start both children make: the configuration of appDir and the session
// of the user "tester" with its three files (null when they did not open).
std::unique_ptr<DatabaseOperator> openChildSession(const QString &appDir, const QString &token)
{
    AppPaths::setAppDir(appDir);
    if (!JsonConfig::instance()->load(appDir + QStringLiteral("/config.json")))
        return nullptr;
    SessionEvents::instance()->setSessionActive(true);
    g_sessionToken = token;
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    // Made once the configuration is read: it takes the files' key from it.
    auto db = std::make_unique<DatabaseOperator>();
    if (!db->openUserConfigDatabase() || !db->openSystemDatabase()
        || !db->openUserDatabase(QStringLiteral("tester")))
        return nullptr;
    return db;
}

// Prints every order of the user's order list, and once ready() holds says
// "READY" on its output and stops for good: the parent kills it there.
int printAllUntil(DatabaseOperator *db, const std::function<bool()> &ready)
{
    QList<int> ids;
    QSqlQuery query(db->userDatabase());
    if (!query.exec(QStringLiteral("select seq_id from order_waybill order by seq_id")))
        return 4;
    while (query.next())
        ids << query.value(0).toInt();

    PrintBillDialog dialog(db, QStringLiteral("order_waybill"));
    dialog.setSeqIds(ids);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ready())
            return;
        std::fputs("READY\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    });
    watch.start(0);
    dialog.onPrintClicked();
    std::fputs("DONE\n", stdout);
    std::fflush(stdout);
    return 0;
}

// Prints into a sink in sinkDir (the print queue) through the real 100x150
// layout, stopping between two labels once `stopAfter` labels are out.
int runPrintChild(const QString &appDir, const QString &sinkDir, const QString &token,
                  int stopAfter)
{
    const std::unique_ptr<DatabaseOperator> db = openChildSession(appDir, token);
    if (!db)
        return 3;
    FakePrinterStatus spooler;
    spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), FakePrinterStatus::State{});
    PrinterStatus::install(&spooler);
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    PrinterCatalogue::install(
        {[] { return QStringList{QString::fromLatin1(PrintRunFixture::kPrinter)}; },
         [] { return QString::fromLatin1(PrintRunFixture::kPrinter); }});
    PrintJobSink sink(sinkDir);
    sink.renderImages = false;
    CPrinter::setDefaultSink(&sink);
    const int result = printAllUntil(db.get(), [&] { return sink.jobs.size() >= stopAfter; });
    PrinterStatus::install(nullptr);
    CPrinter::setDefaultSink(nullptr);
    return result;
}

// Prints every order into a sink in sinkDir while SysConfig.db refuses the
// run's record: "busy", another connection of this program holds its write
// lock; "full", its disk has no room (the user's file's log long and started
// again, so that its bookings need none). With `kill`, it says "READY" and
// stops for good once `labels` labels are out (and booked); otherwise it
// ends as a program ends, writing nothing more.
int runOwedChild(const QString &appDir, const QString &sinkDir, const QString &token,
                 const QString &refusal, bool kill, int labels)
{
    const bool full = refusal == QLatin1String("full");
    if (full)
        DiskBudget::install();
    const std::unique_ptr<DatabaseOperator> db = openChildSession(appDir, token);
    if (!db)
        return 3;
    // Another program's hold: a process of its own (a lock of this
    // process's is its own, waited for as long as the busy time-out).
    OtherProgramLock holder;
    if (full) {
        QSqlQuery pad(db->userDatabase());
        if (!pad.exec("create table pad (x)") || !pad.exec("insert into pad values (randomblob(1000000))")
            || !pad.exec("drop table pad") || !pad.exec("pragma wal_checkpoint(restart)"))
            return 5;
        pad.finish();
        QSqlQuery system(db->systemDatabase());
        if (!system.exec("pragma wal_checkpoint(truncate)"))
            return 5;
        system.finish();
        DiskBudget::limitTo(0);
    } else {
        if (!holder.hold(db->systemDatabase().databaseName(), db->databaseKey()))
            return 5;
    }
    FakePrinterStatus spooler;
    spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), FakePrinterStatus::State{});
    PrinterStatus::install(&spooler);
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    PrinterCatalogue::install(
        {[] { return QStringList{QString::fromLatin1(PrintRunFixture::kPrinter)}; },
         [] { return QString::fromLatin1(PrintRunFixture::kPrinter); }});
    PrintJobSink sink(sinkDir);
    sink.renderImages = false;
    CPrinter::setDefaultSink(&sink);
    DialogAnswers::setScripted(true);
    DialogAnswers::queueMessageBox(0); // the run's box
    const int result = printAllUntil(db.get(), [&] { return kill && sink.jobs.size() >= labels; });
    // The end of a session: the job watch's thread ends first.
    if (!PrintJobWatch::instance()->stopAndWait(60000))
        return 6;
    PrinterStatus::install(nullptr);
    CPrinter::setDefaultSink(nullptr);
    return result;
}

// A print queue whose hand-over of the job numbered `hangAt` (counted from
// 1) never returns: the server took the jobs before it, and the program is
// killed while it waits for that one. With `taken` the server has taken
// that one too (its number and title go to the output, "TAKEN <id> <title>").
class HangingQueue : public WatchedSpooler
{
public:
    HangingQueue(int hangAt, bool taken) : m_hangAt(hangAt), m_taken(taken) {}
    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override
    {
        if (++m_calls >= m_hangAt) {
            if (m_taken && WatchedSpooler::submitJob(printerName, title, filePath, options, jobId,
                                                     error)) {
                std::fputs(qPrintable(QStringLiteral("TAKEN %1 %2\n").arg(*jobId).arg(title)),
                           stdout);
                std::fflush(stdout);
            }
            m_hung = true;
            for (;;)
                QThread::sleep(1);
        }
        return WatchedSpooler::submitJob(printerName, title, filePath, options, jobId, error);
    }
    bool hung() const { return m_hung; }

private:
    const int m_hangAt;
    const bool m_taken;
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_hung{false};
};

// Prints through the real layouts, one job of the print queue for each
// label, the queue keeping them waiting; the job numbered `hangAt` is never
// taken, and the child is killed while it waits for it.
int runQueueChild(const QString &appDir, const QString &token, int hangAt, bool taken)
{
    const std::unique_ptr<DatabaseOperator> db = openChildSession(appDir, token);
    if (!db)
        return 3;
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    HangingQueue spooler(hangAt, taken);
    spooler.setPrinter(printer, FakePrinterStatus::State{});
    FakePrinterStatus::JobOutcome waiting;
    waiting.info = FakePrinterStatus::jobIn(SpoolerJobInfo::State::Pending);
    spooler.setJobOutcomes(printer, {waiting});
    PrinterStatus::install(&spooler);
    CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    ns_print::CBasePrinter::setRetryPause([](int) {});
    PrinterCatalogue::install({[printer] { return QStringList{printer}; },
                               [printer] { return printer; }});
    return printAllUntil(db.get(), [&] { return spooler.hung(); });
}

// The titles of a print_job_watch row's jobs: those written down after
// their hand-over by id into *titles, those written down as it began (their
// id not known) returned.
QStringList jobTitles(const QString &jobs, QHash<int, QString> *titles)
{
    QStringList going;
    for (const QJsonValue &value : QJsonDocument::fromJson(jobs.toUtf8()).array()) {
        const QJsonObject job = value.toObject();
        if (job.value("going").toBool())
            going << job.value("title").toString();
        else
            titles->insert(job.value("id").toInt(), job.value("title").toString());
    }
    return going;
}

} // namespace

class TestPrintRunFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30))};

    int printed(const QString &condition = QStringLiteral("print_status > 0"))
    {
        return fx->scalar(QStringLiteral("select count(*) from order_waybill where ") + condition);
    }

    // Runs this program as a child with `arguments` and kills it (SIGKILL)
    // once it says "READY"; the parent's event loop serves the child's
    // route-label requests meanwhile.
    void killWhenReady(const QStringList &arguments)
    {
        QProcess child;
        QByteArray output;
        connect(&child, &QProcess::readyReadStandardOutput, this,
                [&] { output += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForStarted(10000));
        const bool ready = QTest::qWaitFor(
            [&] { return output.contains("READY") || child.state() == QProcess::NotRunning; }, 45000);
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(ready && output.contains("READY"), (output + errors.right(2000)).constData());
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        m_childOutput = QString::fromUtf8(output);
    }
    QString m_childOutput; // what the last child killed said

    // Runs this program as a child with `arguments` until it ends by itself;
    // the parent's event loop serves the child's requests meanwhile.
    void runToItsEnd(const QStringList &arguments)
    {
        QProcess child;
        QByteArray output;
        connect(&child, &QProcess::readyReadStandardOutput, this,
                [&] { output += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(child.waitForStarted(10000));
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000);
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(ended && output.contains("DONE"), (output + errors.right(2000)).constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // Runs the queue child until the print server hangs on job `hangAt`
    // (taking it first with `taken`) and kills it; then reads what it left in
    // print_job_watch: the orders, in order, the titles of the jobs written
    // down after their hand-over by id into *titles, and those written down
    // as their hand-over began into *going.
    void killOnJob(int hangAt, bool taken, QStringList *followed, QHash<int, QString> *titles,
                   QStringList *going)
    {
        QStringList arguments{QStringLiteral("--queue-child"), fx->data.app.path(),
                              QStringLiteral("print-token"), QString::number(hangAt)};
        if (taken)
            arguments << QStringLiteral("taken");
        killWhenReady(arguments);
        if (QTest::currentTestFailed())
            return;
        QSqlQuery rows(fx->db()->userDatabase());
        QVERIFY(rows.exec("select waybill_no, jobs from print_job_watch order by id"));
        while (rows.next()) {
            *followed << rows.value(0).toString();
            *going += jobTitles(rows.value(1).toString(), titles);
        }
    }

    // The reprint cases' order: three labels, a mother and two children, under
    // a template printed with the real layouts (a job for each label); with
    // printWholeFirst printed whole once, its labels taken at once (no job to
    // follow).
    struct ThreeLabelOrder
    {
        QString order;
        QStringList children;
        QList<int> ids;
    };
    void addThreeLabelOrder(bool printWholeFirst, ThreeLabelOrder *added)
    {
        DialogAnswers::setScripted(true);
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        ns_print::setPrinterFactory({}); // the real layouts: a job for each label
        added->order = PrintRunFixture::waybill(0);
        added->children = QStringList{QStringLiteral("KX7100000000011"),
                                      QStringLiteral("KX7100000000012")};
        const QString subNos = added->children.join(QLatin1Char(','));
        added->ids = fx->addOrders(1, {{"waybill_sub_no", subNos}});
        if (!printWholeFirst)
            return;
        QTemporaryDir sinkDir;
        PrintJobSink sink(sinkDir.path());
        sink.renderImages = false;
        CPrinter::setDefaultSink(&sink);
        fx->dialog(added->ids)->onPrintClicked();
        CPrinter::setDefaultSink(nullptr);
        QCOMPARE(sink.jobs.size(), 3);
        QCOMPARE(printed(), 1);
    }

private slots:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::clear();
    }
    void cleanup()
    {
        fx.reset();
        DialogAnswers::clear();
    }

    void printerRefusesTheOnlyBatch();
    void printerRefusesTheSecondBatch();
    void refusedRunUnderEnglish();
    void purgeWaitsForTheRun_data();
    void purgeWaitsForTheRun();
    void killedRunBookedWhatPrinted();
    void killedBetweenTwoLabelsOfAnOrder_data();
    void killedBetweenTwoLabelsOfAnOrder();
    void killedAsAnOrdersFirstLabelGoes_data();
    void killedAsAnOrdersFirstLabelGoes();
    void owedRecordAfterExitOrKill_data();
    void owedRecordAfterExitOrKill();
    void killedReprintLeavesTheEarlierPrint_data();
    void killedReprintLeavesTheEarlierPrint();
    void refusedReprintLeavesTheEarlierPrint_data();
    void refusedReprintLeavesTheEarlierPrint();
};

// The printer check of the batch fails: nothing of the run is booked,
// stored or reported, the clerk is told which orders did not print and the
// dialog stays open for another try.
void TestPrintRunFaults::printerRefusesTheOnlyBatch()
{
    GlobalData::instance()->setFeature(4, true);
    GlobalData::instance()->setBusinessConfig(R"({"isTraceable": 1})");
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3, {{"express_type", 15}}));
    fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), paperOut());
    DialogAnswers::queueMessageBox(0); // the printer's own message
    ClientLogCapture log;
    dialog->onPrintClicked();

    QCOMPARE(boxTexts(), QStringList{"错误提示|打印纸位置不正确！"});
    QVERIFY(fx->batches.isEmpty()); // nothing reached the printer
    const QStringList numbers{PrintRunFixture::waybill(0), PrintRunFixture::waybill(1),
                              PrintRunFixture::waybill(2)};
    QCOMPARE(dialog->unprintedWaybills(), numbers);
    QCOMPARE(dialog->lastTip(),
             QStringLiteral("打印机未就绪，以下3条订单未打印：") + numbers.join("，"));
    QVERIFY(log.contains(QStringLiteral("[打印操作] 打印机未就绪，本批3条订单未打印：")));
    QVERIFY(dialog->printButton()->isEnabled());
    QCOMPARE(printed(), 0);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 0);
    QVERIFY(dialog->traceInfos().isEmpty());
    QCOMPARE(dialog->counters.mainTotal, 0);
    // Not accepted: the page keeps its list as it was.
    QTest::qWait(800);
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(fx->gateway.requestCount(QStringLiteral("/kx_nqp_toolbox/toolBoxService/f30")), 0);

    // The printer is back: the same orders print, once.
    fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter),
                           FakePrinterStatus::State{});
    dialog->onPrintClicked();
    QVERIFY(dialog->unprintedWaybills().isEmpty());
    QCOMPARE(printed("print_status = 1"), 3);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 3);
    QCOMPARE(dialog->traceInfos().size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 20000);
}

// Under an English catalogue the clerk reads the printer's refusal and the
// unprinted orders in English; the user file's log keeps the source text.
void TestPrintRunFaults::refusedRunUnderEnglish()
{
    const TableTranslator english(
        {{{"CPrinter", QStringLiteral("打印纸位置不正确！")}, QStringLiteral("Paper not loaded!")},
         {{"printrun", QStringLiteral("打印机未就绪，以下%n条订单未打印：%1")},
          QStringLiteral("Printer not ready; %n orders did not print: %1")},
         {{"printrun", QStringLiteral("，")}, QStringLiteral(", ")}});
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(2, {{"express_type", 15}}));
    fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), paperOut());
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    QCOMPARE(boxTexts(), QStringList{"错误提示|Paper not loaded!"});
    const QStringList numbers{PrintRunFixture::waybill(0), PrintRunFixture::waybill(1)};
    QCOMPARE(dialog->lastTip(),
             QStringLiteral("Printer not ready; 2 orders did not print: ") + numbers.join(", "));
    const QStringList logs = fx->db()->recentDbLogs();
    QVERIFY(!logs.isEmpty());
    QVERIFY2(logs.first().endsWith(QStringLiteral("打印机未就绪，以下2条订单未打印：")
                                   + numbers.join("，")),
             qPrintable(logs.first()));
    QCOMPARE(printed(), 0);
}

// Of two batches the printer takes the first and refuses the second: the
// first is booked and stored, the second's orders stay unprinted and are
// named, and the run ends as a run that printed.
void TestPrintRunFaults::printerRefusesTheSecondBatch()
{
    GlobalData::instance()->setFeature(4, true);
    GlobalData::instance()->setBusinessConfig(R"({"isTraceable": 1})");
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(53, {{"express_type", 15}}));
    // The paper runs out once the first batch is through.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this] {
        if (fx->batches.size() == 1)
            fx->spooler.setPrinter(QString::fromLatin1(PrintRunFixture::kPrinter), paperOut());
    });
    watch.start(0);
    DialogAnswers::queueMessageBox(0); // the printer's own message
    DialogAnswers::queueMessageBox(0); // the orders that did not print
    dialog->onPrintClicked();
    watch.stop();

    QCOMPARE(fx->batchSizes(), QList<int>{50});
    QStringList unprinted;
    for (int i = 50; i < 53; ++i)
        unprinted << PrintRunFixture::waybill(i);
    QCOMPARE(dialog->unprintedWaybills(), unprinted);
    QCOMPARE(boxTexts(),
             (QStringList{"错误提示|打印纸位置不正确！",
                          "提示|打印机未就绪，以下3条订单未打印：" + unprinted.join("，")}));
    QCOMPARE(printed("print_status = 1"), 50);
    QCOMPARE(
        printed(
            QStringLiteral("print_status = 0 and waybill_no in ('%1')").arg(unprinted.join("','"))),
        3);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 50);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 50);
    QCOMPARE(fx->scalar("select mother_waybill_counts from print_history_table", true), 50);
    QCOMPARE(dialog->traceInfos().size(), 50);
    QCOMPARE(dialog->counters.mainTotal, 50);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 20000);
}

void TestPrintRunFaults::purgeWaitsForTheRun_data()
{
    QTest::addColumn<int>("firesAt"); // labels out when the purge timer fires
    QTest::newRow("during the first batch") << 20;
    QTest::newRow("between the batches") << 50;
    QTest::newRow("during the second batch") << 55;
}

// The hourly purge deletes submitted orders and route rows: fired while a
// run prints them, it waits for the run to end, so every order prints and is
// booked, and then it runs (the printed orders' rows stay while their counts
// wait).
void TestPrintRunFaults::purgeWaitsForTheRun()
{
    QFETCH(int, firesAt);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const int count = 60;
    // Submitted orders, as the order list prints them (the purge takes them).
    auto dialog = fx->dialog(fx->addOrders(count, {{"order_status", 1}}));
    QTemporaryDir sinkDir;
    PrintJobSink sink(sinkDir.path());
    sink.renderImages = false;
    ns_print::setPrinterFactory({});
    CPrinter::setDefaultSink(&sink);
    // The main window's hourly timer, due while the labels come out.
    QTimer purgeTimer;
    OrderJobRunner purgeRunner;
    connect(&purgeTimer, &QTimer::timeout, this,
            [this, &purgeRunner] { HourlyPurge::request(fx->db(), &purgeRunner); });
    QTimer watch;
    int firedAt = -1;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (firedAt < 0 && sink.jobs.size() >= firesAt) {
            firedAt = sink.jobs.size();
            purgeTimer.setSingleShot(true);
            purgeTimer.start(0);
        }
    });
    watch.start(0);
    dialog->onPrintClicked();
    watch.stop();
    CPrinter::setDefaultSink(nullptr);

    QVERIFY2(firedAt >= firesAt && firedAt < count, qPrintable(QString::number(firedAt)));
    QVERIFY(!purgeTimer.isActive()); // it fired during the run
    QCOMPARE(sink.jobs.size(), count);
    QCOMPARE(dialog->counters.mainPrinted, count);
    QCOMPARE(printed("print_status = 1"), count);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), count);
    QCOMPARE(fx->db()->orderRuns().waitingCount(), 1);

    // Once the run is over the purge does its work; the orders whose counts
    // wait keep their rows, printed, until the counts went.
    QTRY_COMPARE_WITH_TIMEOUT(fx->db()->orderRuns().waitingCount(), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(purgeRunner.isSettled(), 5000);
    QCOMPARE(fx->scalar("select count(*) from order_waybill_route"), 0);
    QCOMPARE(printed("print_status = 1"), count);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), count);
    QVERIFY(fx->db()->exec(QStringLiteral("delete from tb_job_print_counts")));
    HourlyPurge::run(fx->db());
    QCOMPARE(fx->scalar("select count(*) from order_waybill"), 0);
}

// A run killed between two labels: every label that reached the print queue
// has its order booked (print status and queued print count), no other, and
// is in the run's record (打印历史's run with its count, a 打印核对 line
// each), stored as the orders were booked.
void TestPrintRunFaults::killedRunBookedWhatPrinted()
{
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const int count = 30;
    const QList<int> ids = fx->addOrders(count);
    QTemporaryDir sinkDir;
    killWhenReady({QStringLiteral("--print-child"), fx->data.app.path(), sinkDir.path(),
                   QStringLiteral("print-token"), QStringLiteral("7")});
    if (QTest::currentTestFailed())
        return;

    const QStringList jobs =
        QDir(sinkDir.path()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    const int out = jobs.size();
    QVERIFY2(out >= 7 && out < count, qPrintable(QString::number(out)));
    // Labels come out in the order given: the first `out` orders printed.
    for (int i = 0; i < count; ++i) {
        const QString number = PrintRunFixture::waybill(i);
        QCOMPARE(fx->scalar(QStringLiteral(
                                "select print_status from order_waybill where waybill_no = '%1'")
                                .arg(number)),
                 i < out ? 1 : 0);
        QCOMPARE(fx->scalar(QStringLiteral(
                                "select count(*) from tb_job_print_counts where waybill_no = 'S%1'")
                                .arg(i)),
                 i < out ? 1 : 0);
    }
    QCOMPARE(ids.size(), count);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    QCOMPARE(fx->scalar("select waybill_counts from print_history_table where user_name = 'tester'",
                        true),
             out);
    QStringList checked;
    QSqlQuery labels(fx->data.db->systemDatabase());
    QVERIFY(labels.exec("select waybill_no from print_check_table where user_name = 'tester' and "
                        "run_id = (select run_id from print_history_table) order by print_sequence"));
    while (labels.next())
        checked << labels.value(0).toString().remove(QLatin1Char(' '));
    QStringList printedNumbers;
    for (int i = 0; i < out; ++i)
        printedNumbers << PrintRunFixture::waybill(i);
    QCOMPARE(checked, printedNumbers);
}

void TestPrintRunFaults::killedBetweenTwoLabelsOfAnOrder_data()
{
    QTest::addColumn<bool>("taken"); // the queue took the job the program was killed on
    QTest::newRow("while the queue takes the label") << false;
    QTest::newRow("after the queue took the label") << true;
}

// Two orders of three labels each, their jobs waiting in the queue; the
// program is killed while the queue takes the second order's second child
// (or once it took it, before the program wrote down its number), after it
// took her mother and first child. At the next start the jobs the program
// wrote down are followed, the last one looked for by the title written
// down as it began to go: the first order is counted once its jobs printed;
// of the second, the job the queue has not begun is cancelled, and the
// clerk is told once that it did not print whole, naming the labels on
// paper (the last one too when the queue has it and it printed), the one
// whose job the server does not know (whether it came out cannot be known,
// and it is never told as not printed) and the one that is not. It stays
// unprinted and uncounted.
void TestPrintRunFaults::killedBetweenTwoLabelsOfAnOrder()
{
    QFETCH(bool, taken);
    DialogAnswers::setScripted(true);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    ns_print::setPrinterFactory({}); // the real layouts: a job for each label
    const QString first = PrintRunFixture::waybill(0);
    const QString second = PrintRunFixture::waybill(1);
    const QStringList children{QStringLiteral("KX7100000000011"), QStringLiteral("KX7100000000012")};
    const QStringList others{QStringLiteral("KX7100000000021"), QStringLiteral("KX7100000000022")};
    fx->addOrders(1, {{"waybill_sub_no", children.join(QLatin1Char(','))}});
    fx->addOrders(1, {{"waybill_sub_no", others.join(QLatin1Char(','))}}, "order_waybill", 1);
    // The queue as the killed program left it: the five jobs it wrote down,
    // each known by the number and title the program kept with it, and the
    // sixth, written down by its title as its hand-over began.
    QStringList followed;
    QHash<int, QString> titles;
    QStringList going;
    killOnJob(6, taken, &followed, &titles, &going);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(followed, (QStringList{first, second}));
    QCOMPARE(titles.size(), 5);
    QCOMPARE(going.size(), 1);
    QVERIFY(!titles.values().contains(going.first()));
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    if (taken) {
        const QRegularExpressionMatch sixth =
            QRegularExpression(QStringLiteral("TAKEN 6 (.+)\n")).match(m_childOutput);
        QVERIFY2(sixth.hasMatch(), qPrintable(m_childOutput));
        QCOMPARE(sixth.captured(1), going.first());
        titles.insert(6, going.first());
    }
    for (auto job = titles.cbegin(); job != titles.cend(); ++job) {
        fx->spooler.nameJob(job.key(), printer, job.value());
        // The second order's first child still waits; the rest printed
        // (the sixth as well: it came out).
        fx->spooler.setJobState(job.key(), job.key() == 5
                                               ? FakePrinterStatus::jobIn(SpoolerJobInfo::State::Pending)
                                               : FakePrinterStatus::takenJob());
    }
    QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                            .arg(second)),
             0);

    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(fx->spooler.cancelledJobs(), QList<int>{5});
    QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                            .arg(first)),
             1);
    QCOMPARE(fx->scalar(QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                            .arg(second)),
             0);
    QCOMPARE(fx->countedKeys(), QStringList{"S0"});
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(QStringLiteral("以下1条订单只打出了部分面单")), qPrintable(box));
    const QString told =
        taken ? QStringLiteral("（已打出：") + second + QStringLiteral("、") + others.at(1)
                    + QStringLiteral("；未打出：") + others.at(0) + QStringLiteral("）")
              : QStringLiteral("（已打出：") + second + QStringLiteral("；是否打出无法得知：")
                    + others.at(1) + QStringLiteral("；未打出：") + others.at(0)
                    + QStringLiteral("）");
    QVERIFY2(box.contains(second + QStringLiteral("：打印途中程序已退出，订单未完整打出。") + told),
             qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("未交给打印服务器")), qPrintable(box));
    QVERIFY2(!box.contains(first), qPrintable(box));
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

void TestPrintRunFaults::killedAsAnOrdersFirstLabelGoes_data()
{
    QTest::addColumn<bool>("children"); // orders of three labels, else of one
    QTest::addColumn<bool>("taken");    // the queue took the job the program was killed on
    QTest::addColumn<int>("language");  // the box's; 0 中文简体, 1 中文繁体, 2 English
    // What the box says: its heading, then after the order's number its reason
    // and which of its labels are on paper, may be, and are not.
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("notOut");
    const QString zh = QStringLiteral("：打印途中程序已退出，订单未完整打出。（");
    QTest::newRow("one label, while the queue takes it")
        << false << false << 0 << "以下1条订单只打出了部分面单" << zh << "是否打出无法得知：" << "";
    QTest::newRow("one label, after the queue took it")
        << false << true << 0 << "以下1条订单只打出了部分面单" << zh << "已打出：" << "";
    QTest::newRow("first of three, while the queue takes it")
        << true << false << 0 << "以下1条订单只打出了部分面单" << zh << "是否打出无法得知：" << "；未打出：";
    QTest::newRow("one label, while the queue takes it, 中文繁体")
        << false << false << 1 << "以下1筆訂單只打出了部分面單"
        << "：列印途中程式已退出，訂單未完整打出。（" << "是否打出無法得知：" << "";
    QTest::newRow("first of three, after the queue took it, English")
        << true << true << 2 << "Only some labels of the following 1 order printed."
        << ": The program ended in the middle of the print, and the order did not print whole. ("
        << "printed: " << "; not printed: ";
}

// The program is killed while the queue takes the first label of the second
// order (or once it took it, before the program heard its number): the
// job's title was written down with the order as its hand-over began. At
// the next start the first order is counted once its jobs printed; the
// second is looked for at the print server by that title: a job found
// printed is told as on paper, one the server does not know as possibly
// out (never as not printed), and the labels after it, which never went, as
// not out. It stays unprinted and uncounted; the third is not named.
void TestPrintRunFaults::killedAsAnOrdersFirstLabelGoes()
{
    QFETCH(bool, children);
    QFETCH(bool, taken);
    QFETCH(int, language);
    QFETCH(QString, heading);
    QFETCH(QString, reason);
    QFETCH(QString, told);
    QFETCH(QString, notOut);
    DialogAnswers::setScripted(true);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    ns_print::setPrinterFactory({}); // the real layouts: a job for each label
    const QString second = PrintRunFixture::waybill(1);
    const QStringList others{QStringLiteral("KX7100000000021"), QStringLiteral("KX7100000000022")};
    if (children) {
        fx->addOrders(1, {{"waybill_sub_no", "KX7100000000011,KX7100000000012"}});
        fx->addOrders(1, {{"waybill_sub_no", others.join(QLatin1Char(','))}}, "order_waybill", 1);
    } else {
        fx->addOrders(3);
    }
    const int firstJobs = children ? 3 : 1;
    QStringList followed;
    QHash<int, QString> titles;
    QStringList going;
    killOnJob(firstJobs + 1, taken, &followed, &titles, &going);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(followed, (QStringList{PrintRunFixture::waybill(0), second}));
    QCOMPARE(titles.size(), firstJobs);
    QCOMPARE(going.size(), 1);
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    if (taken) {
        const QRegularExpressionMatch made =
            QRegularExpression(QStringLiteral("TAKEN %1 (.+)\n").arg(firstJobs + 1))
                .match(m_childOutput);
        QVERIFY2(made.hasMatch(), qPrintable(m_childOutput));
        QCOMPARE(made.captured(1), going.first());
        titles.insert(firstJobs + 1, going.first());
    }
    for (auto job = titles.cbegin(); job != titles.cend(); ++job) {
        fx->spooler.nameJob(job.key(), printer, job.value());
        fx->spooler.setJobState(job.key(), FakePrinterStatus::takenJob());
    }

    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(printed(), 1);
    QCOMPARE(fx->countedKeys(), QStringList{"S0"});
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    QVERIFY2(box.startsWith(heading), qPrintable(box));
    const QString labels = notOut.isEmpty()
                               ? QString()
                               : notOut + others.join(language == 2 ? QStringLiteral(", ")
                                                                    : QStringLiteral("、"));
    QVERIFY2(box.contains(second + reason + told + second + labels
                          + (language == 2 ? QStringLiteral(")") : QStringLiteral("）"))),
             qPrintable(box));
    QVERIFY2(!box.contains(PrintRunFixture::waybill(0)) && !box.contains(PrintRunFixture::waybill(2)),
             qPrintable(box));
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

// SysConfig.db refuses the run's record (held by another connection, or on
// a full disk) while every label is booked; the program then ends, as a
// program ends or killed. At the next start the run is in 打印历史 with its
// count and in 打印核对 with a line for each label, once; a second start
// adds nothing.
void TestPrintRunFaults::owedRecordAfterExitOrKill_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("kill");
    QTest::newRow("held, exit") << "busy" << false;
    QTest::newRow("held, killed") << "busy" << true;
    QTest::newRow("full, killed") << "full" << true;
}

void TestPrintRunFaults::owedRecordAfterExitOrKill()
{
    QFETCH(QString, refusal);
    QFETCH(bool, kill);
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const int count = 4;
    fx->addOrders(count);
    QTemporaryDir sinkDir;
    const QStringList arguments{QStringLiteral("--owed-child"), fx->data.app.path(), sinkDir.path(),
                                QStringLiteral("print-token"), refusal,
                                kill ? QStringLiteral("kill") : QStringLiteral("exit"),
                                QString::number(count)};
    if (kill)
        killWhenReady(arguments);
    else
        runToItsEnd(arguments);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QDir(sinkDir.path()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files).size(),
             count);
    QCOMPARE(printed(), count);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);

    const auto recordedOnce = [&] {
        QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
        QCOMPARE(fx->scalar("select waybill_counts from print_history_table", true), count);
        QStringList checked;
        QSqlQuery labels(fx->data.db->systemDatabase());
        QVERIFY(labels.exec("select waybill_no from print_check_table where user_name = 'tester' "
                            "and run_id = (select run_id from print_history_table) order by "
                            "print_sequence"));
        while (labels.next())
            checked << labels.value(0).toString().remove(QLatin1Char(' '));
        QStringList numbers;
        for (int i = 0; i < count; ++i)
            numbers << PrintRunFixture::waybill(i);
        QCOMPARE(checked, numbers);
        QCOMPARE(fx->scalar("select count(*) from print_check_table", true), count);
    };
    PrintJobWatch::instance()->start(fx->db());
    // Its parts go one by one: the last one written, the run is whole.
    QTRY_COMPARE(fx->scalar("select sum(waybill_counts) from print_history_table", true), count);
    recordedOnce();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(PrintJobWatch::instance()->stopAndWait(20000));
    PrintJobWatch::instance()->start(fx->db());
    QVERIFY(UnbookedPrints::instance()->book(fx->db()));
    recordedOnce();
}

void TestPrintRunFaults::killedReprintLeavesTheEarlierPrint_data()
{
    QTest::addColumn<bool>("printedBefore"); // else the control: never printed before
    QTest::addColumn<int>("language");        // the box's; 0 中文简体, 2 English
    // What the box says: its heading, and what follows the order's number.
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("told");
    QTest::newRow("printed before, 简体")
        << true << 0
        << "以下1条订单此前已完整打印，仍为已打印状态，无需再次打印；其后的一次打印没有完整打出："
        << "（已打出：%1；是否打出无法得知：%2）\n括号中列出的是没有完整打出的那次打印已打出或"
           "可能打出的面单，请作废。";
    QTest::newRow("printed before, English")
        << true << 2
        << "The following 1 order printed whole earlier and is still printed, so do not print it "
           "again; a later print of it did not print whole: "
        << " (printed: %1; not known whether printed: %2)\nThe labels listed in brackets "
           "came out, or may have, in the print that did not print whole: void them.";
    QTest::newRow("never printed before, 简体")
        << false << 0 << "以下1条订单只打出了部分面单，订单为未打印状态"
        << "：打印途中程序已退出，订单未完整打出。（已打出：%1；是否打出无法得知：%2；未打出：%3）";
}

// An order of three labels printed whole and booked (its count queued), the
// program started again since, then printed again and killed while the queue
// takes the second label of the reprint. At the next start the earlier print
// still stands: no box calls the order unprinted or asks to print it whole
// again; the box says it is printed, naming the labels of the print cut off
// to void. It stays printed once, counted once. The control, never printed
// before, is told unprinted as ever.
void TestPrintRunFaults::killedReprintLeavesTheEarlierPrint()
{
    QFETCH(bool, printedBefore);
    QFETCH(int, language);
    QFETCH(QString, heading);
    QFETCH(QString, told);
    ThreeLabelOrder added;
    addThreeLabelOrder(printedBefore, &added);
    if (QTest::currentTestFailed())
        return;
    const QString &order = added.order;
    const QStringList &children = added.children;
    if (printedBefore) {
        QCOMPARE(fx->countedKeys(), QStringList{"S0"});
        QVERIFY(PrintJobWatch::instance()->stopAndWait(20000));
        // A start between the two prints tidies the record of the prints.
        QVERIFY(PrintedOrderStore::tidyPrints(fx->db()->userDatabase()));
    }
    QStringList followed;
    QHash<int, QString> titles;
    QStringList going;
    killOnJob(2, false, &followed, &titles, &going);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(followed, QStringList{order});
    QCOMPARE(titles.size(), 1);
    QCOMPARE(going.size(), 1);
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    for (auto job = titles.cbegin(); job != titles.cend(); ++job) {
        fx->spooler.nameJob(job.key(), printer, job.value());
        fx->spooler.setJobState(job.key(), FakePrinterStatus::takenJob());
    }

    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    DialogAnswers::queueMessageBox(0);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QTRY_COMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    // The labels of the print cut off: on paper, not known, not out.
    const QString labels = printedBefore ? told.arg(order, children.at(0))
                                         : told.arg(order, children.at(0), children.at(1));
    const QString expected = printedBefore ? heading + order + labels : heading;
    QVERIFY2(box.startsWith(expected), qPrintable(box + QStringLiteral("\n---\n") + expected));
    if (printedBefore) {
        // Nothing tells it unprinted or to print it whole again.
        for (const QString &word : {QStringLiteral("未打印状态"), QStringLiteral("重新打印整单"),
                                    QStringLiteral("not printed"), QStringLiteral("whole again")})
            QVERIFY2(!box.contains(word), qPrintable(box));
        QCOMPARE(printed(), 1);
        QCOMPARE(fx->countedKeys(), QStringList{"S0"});
        QCOMPARE(fx->scalar("select sum(print_counts) from tb_job_print_counts"), 1);
    } else {
        QVERIFY2(box.contains(order + labels), qPrintable(box));
        QCOMPARE(printed(), 0);
        QCOMPARE(fx->countedKeys(), QStringList{});
    }
    QTRY_COMPARE(fx->scalar("select count(*) from print_notice"), 0);
}

void TestPrintRunFaults::refusedReprintLeavesTheEarlierPrint_data()
{
    QTest::addColumn<bool>("printedBefore"); // else the control: never printed before
    QTest::addColumn<int>("taken");           // labels the queue took before it refused one
    QTest::addColumn<int>("language");        // the box's; 0 中文简体, 2 English
    QTest::addColumn<QString>("told");        // what the box says of the order
    QTest::addColumn<QStringList>("notTold");
    const QStringList zhUnprinted{QStringLiteral("未打印状态"), QStringLiteral("重新打印整单")};
    QTest::newRow("printed before, nothing came out, 简体")
        << true << 0 << 0
        << "以下1条订单本次没有打印，此前的打印仍然有效，仍为已打印状态，无需再次打印：%1"
        << zhUnprinted;
    QTest::newRow("printed before, the mother came out, 简体")
        << true << 1 << 0
        << "订单%1已打出：%1；未打出：%2、%3\n以上订单此前已完整打印，仍为已打印状态，无需再次打印；"
           "请作废本次已打出的面单（可能还会打出的，打出后也请作废）。"
        << zhUnprinted;
    QTest::newRow("printed before, the mother came out, English")
        << true << 1 << 2
        << "Order %1 (printed: %1; not printed: %2, %3)\nThe orders above printed whole earlier "
           "and are still printed, so do not print them again; void the labels this print put "
           "on paper (and those that may still print, once they do)."
        << QStringList{QStringLiteral("unprinted"), QStringLiteral("whole again")};
    QTest::newRow("never printed before, the mother came out, 简体")
        << false << 1 << 0
        << "订单%1已打出：%1；未打出：%2、%3\n以上订单没有完整打出"
        << QStringList{QStringLiteral("仍为已打印状态")};
}

// An order of three labels printed whole and booked, then printed again:
// the queue refuses a label of the reprint (its first, or its second once
// the first came out). The run's box never calls the order unprinted or
// asks to print it whole again while its earlier print stands: it says the
// order is printed, naming what this print put on paper to void. The order
// stays printed once, counted once. The control, never printed before, is
// told it did not print whole, as ever.
void TestPrintRunFaults::refusedReprintLeavesTheEarlierPrint()
{
    QFETCH(bool, printedBefore);
    QFETCH(int, taken);
    QFETCH(int, language);
    QFETCH(QString, told);
    QFETCH(QStringList, notTold);
    ThreeLabelOrder added;
    addThreeLabelOrder(printedBefore, &added);
    if (QTest::currentTestFailed())
        return;
    if (printedBefore) {
        // A start between the two prints tidies the record of the prints.
        QVERIFY(PrintedOrderStore::tidyPrints(fx->db()->userDatabase()));
    }
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    QList<FakePrinterStatus::JobOutcome> outcomes;
    for (int i = 0; i < taken; ++i) {
        FakePrinterStatus::JobOutcome out;
        out.info = FakePrinterStatus::takenJob();
        outcomes << out;
    }
    FakePrinterStatus::JobOutcome refused;
    refused.refused = true;
    refused.error = QStringLiteral("Create-Job: Printer not accepting jobs. (client-error-not-accepting-jobs)");
    outcomes << refused;
    fx->spooler.setJobOutcomes(printer, outcomes);

    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    DialogAnswers::queueMessageBox(0);
    fx->dialog(added.ids)->onPrintClicked();
    QCOMPARE(DialogAnswers::shownTexts().size(), 1);
    const QString box = DialogAnswers::shownTexts().first();
    const QStringList &children = added.children;
    const QString expected = taken > 0 ? told.arg(added.order, children.at(0), children.at(1))
                                       : told.arg(added.order);
    QVERIFY2(box.contains(expected), qPrintable(box + QStringLiteral("\n---\n") + expected));
    for (const QString &word : notTold)
        QVERIFY2(!box.contains(word), qPrintable(box));
    QTRY_COMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(printed(), printedBefore ? 1 : 0);
    QCOMPARE(fx->countedKeys(), printedBefore ? QStringList{"S0"} : QStringList{});
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), printedBefore ? 1 : 0);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    nqpPrepareTestEnvironment();
    if (argc >= 5 && qstrcmp(argv[1], "--queue-child") == 0)
        return runQueueChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QByteArray(argv[4]).toInt(),
                             argc >= 6 && qstrcmp(argv[5], "taken") == 0);
    if (argc >= 8 && qstrcmp(argv[1], "--owed-child") == 0)
        return runOwedChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                            qstrcmp(argv[6], "kill") == 0, QByteArray(argv[7]).toInt());
    if (argc >= 6 && qstrcmp(argv[1], "--print-child") == 0)
        return runPrintChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]), QByteArray(argv[5]).toInt());
    TestPrintRunFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printrunfaults.moc"
