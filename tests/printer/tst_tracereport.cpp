// The traceability records of printed orders after the print dialog is gone:
// they wait with the orders in print_job_watch of the user's real encrypted
// file, then in trace_pending until the sandbox gateway took them over HTTPS
// once the orders' jobs printed (a start that finds them in the file
// included), one report at a time and each record once, and never for an
// order taken back. A report that failed, a logout or an exit leaves them in
// the file to go again. Also the store's upgrade of a file from before the
// records.

#include "DiskBudget.h"
#include "PrintRunFixture.h"
#include "WaitBounds.h"

#include "platform/DialogAnswers.h"
#include "printer/PrintedOrderStore.h"
#include "printer/TraceabilityUpload.h"
#include "printer/UnbookedPrints.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

using State = SpoolerJobInfo::State;

const QString kPath = QString::fromLatin1(PrintUpdateWork::path());

sTraceabilityInfo record(const QString &number)
{
    return sTraceabilityInfo{QStringLiteral("7551234567"), number, QStringLiteral("15"),
                             QStringLiteral("ITEM-") + number.right(2)};
}

// The waybill numbers of every report the gateway received, in order.
QStringList reported(const SandboxGateway &gateway)
{
    QStringList numbers;
    for (const SandboxRequest &request : gateway.requests(kPath))
        for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
            numbers << value.toObject().value(QStringLiteral("waybillNo")).toString();
    return numbers;
}

// print_job_watch as files kept it before the traceability records.
const char kOldTable[] =
    "CREATE TABLE print_job_watch (id INTEGER PRIMARY KEY AUTOINCREMENT, table_name VARCHAR NOT "
    "NULL, seq_id INTEGER NOT NULL DEFAULT -1, waybill_no VARCHAR NOT NULL DEFAULT '', booked "
    "INTEGER NOT NULL DEFAULT 1, print_time VARCHAR NOT NULL DEFAULT '', count_time VARCHAR NOT "
    "NULL DEFAULT '', before_time VARCHAR, ser_seq_id VARCHAR NOT NULL DEFAULT '', client_code "
    "VARCHAR NOT NULL DEFAULT '', customer_code VARCHAR NOT NULL DEFAULT '', user_name VARCHAR "
    "NOT NULL DEFAULT '', run_time VARCHAR NOT NULL DEFAULT '', checks TEXT NOT NULL DEFAULT "
    "'[]', counts TEXT NOT NULL DEFAULT '[0,0,0,0]', labels TEXT NOT NULL DEFAULT '[]', jobs "
    "TEXT NOT NULL DEFAULT '[]');";

} // namespace

class TestTraceReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    QString printer() const { return QString::fromLatin1(PrintRunFixture::kPrinter); }
    bool hasTraceColumn()
    {
        return fx->db()->userDatabase().record("print_job_watch").indexOf("trace") >= 0;
    }
    // An order of the fixture booked with one job of the printer, as a run
    // books it, with its record when given.
    PrintedOrder booked(int i, int jobId, const std::optional<sTraceabilityInfo> &trace)
    {
        PrintedOrder order;
        order.filePath = fx->db()->userDatabase().databaseName();
        order.tableName = QStringLiteral("order_waybill");
        order.number = PrintRunFixture::waybill(i);
        order.printTime = QStringLiteral("2026-03-02 10:00:00");
        order.countTime = order.printTime;
        order.labels = QStringList{order.number};
        PrintedOrder::Job job;
        job.printerName = printer();
        job.jobId = jobId;
        job.title = QStringLiteral("nqp-trace-%1").arg(jobId);
        job.labels = order.labels;
        order.jobs << job;
        order.trace = trace;
        return order;
    }
    // Orders 0..count-1 of the fixture (added here) booked with their
    // records and no job to follow: their records wait in trace_pending.
    void pend(int from, int count)
    {
        fx->addOrders(count, {}, QStringLiteral("order_waybill"), from);
        for (int i = from; i < from + count; ++i) {
            PrintedOrder order = booked(i, 0, record(PrintRunFixture::waybill(i)));
            order.jobs.clear();
            QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), order, true));
        }
    }
    int pendingRows() { return fx->scalar("select count(*) from trace_pending"); }
    static QStringList waybills(const QList<int> &indexes)
    {
        QStringList numbers;
        for (const int i : indexes)
            numbers << PrintRunFixture::waybill(i);
        return numbers;
    }
    // Waits until the watch has settled `count` orders and their report is
    // through.
    static bool settledAndReported(QSignalSpy &settled, int count)
    {
        const auto total = [&] {
            int n = 0;
            for (const QList<QVariant> &args : settled)
                n += args.at(0).toStringList().size() + args.at(1).toStringList().size();
            return n;
        };
        return QTest::qWaitFor([&] { return total() >= count; }, 20000)
               && QTest::qWaitFor(
                   [] { return !PrintJobWatch::instance()->traceReporter()->isBusy(); }, 20000);
    }

private slots:
    // Before any file opens: every connection goes through it.
    void initTestCase() { DiskBudget::install(); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
    }
    void cleanup()
    {
        PrintJobWatch::instance()->traceReporter()->setTimeout(30000);
        PrintJobWatch::instance()->traceReporter()->setRetryInterval(0);
        DiskBudget::lift();
        UnbookedPrints::instance()->clear();
        fx.reset();
        DialogAnswers::clear();
    }

    void followedFromTheFileAfterAStart();
    void heldBookingReportedOnceSettled_data();
    void heldBookingReportedOnceSettled();
    void upgradeOfAnOldTable_data();
    void upgradeOfAnOldTable();
    void recordsWaitForTheReportOut();
    void sessionEndEndsTheReport();
    void failedReportGoesAgain_data();
    void failedReportGoesAgain();
    void settledRecordOutlivesTheSession();
};

// The program ended while the queue held the jobs of two traced orders: the
// next start finds them in the file. The one whose job completed is reported
// once; the one whose job was cancelled never.
void TestTraceReport::followedFromTheFileAfterAStart()
{
    // Shared with the watch's thread, which may ask once more after the case.
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto asked = std::make_shared<std::atomic<int>>(0);
    PrintJobWatch::instance()->setJobInfo([=](const QString &, int jobId, SpoolerJobInfo *info) {
        ++*asked;
        if (!*ended)
            *info = WatchedSpooler::jobIn(State::Processing);
        else if (jobId == 41)
            *info = FakePrinterStatus::takenJob();
        else
            *info = WatchedSpooler::jobIn(State::Canceled, 12, {"job-canceled-by-user"});
        info->title = QStringLiteral("nqp-trace-%1").arg(jobId); // the job asked about
        return true;
    });
    fx->addOrders(2);
    PrintJobWatch::instance()->start(fx->db());
    for (int i = 0; i < 2; ++i) {
        PrintedOrder order = booked(i, 41 + i, record(PrintRunFixture::waybill(i)));
        QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), order));
        PrintJobWatch::instance()->follow(order);
    }
    QVERIFY(QTest::qWaitFor([&] { return *asked >= 6; }, 5000));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 2);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));
    QCOMPARE(fx->gateway.requestCount(kPath), 0);

    // Meanwhile the queue printed the first and a clerk cancelled the second.
    *ended = true;
    DialogAnswers::queueMessageBox(0); // the cancelled order is told
    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    PrintJobWatch::instance()->start(fx->db());
    QVERIFY(settledAndReported(settled, 2));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(reported(fx->gateway), QStringList{PrintRunFixture::waybill(0)});
    const SandboxRequest request = fx->gateway.lastRequest(kPath);
    QVERIFY(request.tls);
    QCOMPARE(request.header("token"), QByteArray("print-token"));
    QCOMPARE(QJsonDocument::fromJson(request.body).array().first().toObject(),
             (QJsonObject{{"customerCode", "7551234567"},
                          {"waybillNo", PrintRunFixture::waybill(0)},
                          {"expressType", "15"},
                          {"itemNo", "ITEM-00"}}));

    // Nothing of them is left in the file to report again.
    QCOMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(pendingRows(), 0);
}

void TestTraceReport::heldBookingReportedOnceSettled_data()
{
    QTest::addColumn<bool>("followed"); // its labels went as jobs the watch follows
    QTest::newRow("its job followed") << true;
    QTest::newRow("no job follows it") << false;
}

// A traceable run whose first booking the full disk refuses: that order is
// held with its jobs and its record, and the dialog does not report it. Its
// record goes once it is booked and settled: with a job to follow once the
// job has printed, else as it is booked; once.
void TestTraceReport::heldBookingReportedOnceSettled()
{
    QFETCH(bool, followed);
    GlobalData::instance()->setFeature(4, true);
    GlobalData::instance()->setBusinessConfig(R"({"isTraceable": 1})");
    if (followed)
        ns_print::setPrinterFactory({}); // the real layouts: each label a job of the queue
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    FakePrinterStatus::JobOutcome pending;
    pending.info = WatchedSpooler::jobIn(State::Pending);
    fx->spooler.setJobOutcomes(printer(), {pending});
    auto dialog = fx->dialog(fx->addOrders(2, {{"express_type", 15}}));
    QSqlQuery query(fx->db()->userDatabase());
    QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
    query.finish();
    DiskBudget::limitTo(0);
    DialogAnswers::queueMessageBox(0); // the booking refused
    dialog->onPrintClicked();
    DiskBudget::lift();
    const QStringList held = UnbookedPrints::instance()->labels(fx->db());
    QVERIFY(held.contains(PrintRunFixture::waybill(0)));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
    QCOMPARE(fx->gateway.requestCount(kPath), 0);
    QVERIFY(dialog->traceInfos().isEmpty());

    QSignalSpy ended(PrintJobWatch::instance()->traceReporter(), &TraceabilityReporter::reportEnded);
    QVERIFY(UnbookedPrints::instance()->book(fx->db()));
    if (followed) {
        QCOMPARE(PrintJobWatch::instance()->followedCount(), 1);
        const int asked = fx->spooler.askedAbout(1);
        QVERIFY(QTest::qWaitFor([&] { return fx->spooler.askedAbout(1) >= asked + 3; }, 5000));
        QCOMPARE(fx->gateway.requestCount(kPath), 0);
        fx->spooler.setJobState(1, FakePrinterStatus::takenJob());
    }
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.count(), 1); // one report of what was held
    QCOMPARE(reported(fx->gateway), held);
    // Booked again (nothing is held any more): nothing goes again.
    QVERIFY(UnbookedPrints::instance()->book(fx->db()));
    QVERIFY(!PrintJobWatch::instance()->traceReporter()->isBusy());
    QCOMPARE(fx->gateway.requestCount(kPath), 1);
}

void TestTraceReport::upgradeOfAnOldTable_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("the store") << "store";
    QTest::newRow("a start of the job watch") << "watch";
    QTest::newRow("a booking") << "booking";
}

// A file from before keeps print_job_watch without the records' column and
// an order followed in it. The table gains the column (once: a second
// upgrade changes nothing), the order stays as it was without a record, and
// an order booked with its record reads back with it, an empty one too.
void TestTraceReport::upgradeOfAnOldTable()
{
    QFETCH(QString, by);
    fx->addOrders(3);
    QSqlQuery query(fx->db()->userDatabase());
    QVERIFY(query.exec("drop table print_job_watch"));
    QVERIFY(query.exec("drop table trace_pending"));
    QVERIFY(query.exec(QString::fromLatin1(kOldTable)));
    QVERIFY(query.exec(QStringLiteral(
                           "insert into print_job_watch (table_name, waybill_no, print_time, "
                           "labels, jobs) values ('order_waybill', '%1', '2026-03-01 09:00:00', "
                           "'[\"%1\"]', '[{\"printer\":\"%2\",\"id\":40,\"title\":\"t\","
                           "\"labels\":[\"%1\"],\"state\":0,\"failure\":\"\"}]')")
                           .arg(PrintRunFixture::waybill(2), printer())));
    query.finish();
    QVERIFY(!hasTraceColumn());
    bool read = false;
    QVERIFY(fx->db()->userDatabase().record("trace_pending").isEmpty());
    QVERIFY(PrintedOrderStore::pendingTrace(fx->db()->userDatabase(), {}, &read).isEmpty());
    QVERIFY(read);

    QList<PrintedOrder> orders = PrintedOrderStore::load(fx->db()->userDatabase(), &read);
    QVERIFY(read);
    QCOMPARE(orders.size(), 1);
    QVERIFY(!orders.first().trace);

    PrintedOrder withRecord = booked(0, 44, record(PrintRunFixture::waybill(0)));
    if (by == "store") {
        QVERIFY(PrintedOrderStore::upgrade(fx->db()->userDatabase()));
    } else if (by == "watch") {
        const auto asked = std::make_shared<std::atomic<int>>(0);
        PrintJobWatch::instance()->setJobInfo([asked](const QString &, int, SpoolerJobInfo *info) {
            ++*asked;
            *info = WatchedSpooler::jobIn(State::Pending);
            info->title = QStringLiteral("t"); // the old row's job, still waiting
            return true;
        });
        PrintJobWatch::instance()->start(fx->db());
        QVERIFY(QTest::qWaitFor([&] { return *asked >= 1; }, 5000));
        QCOMPARE(PrintJobWatch::instance()->followedNumbers(),
                 QStringList{PrintRunFixture::waybill(2)});
    } else {
        QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), withRecord));
    }
    QVERIFY(hasTraceColumn());
    QVERIFY(!fx->db()->userDatabase().record("trace_pending").isEmpty());
    QVERIFY(PrintedOrderStore::upgrade(fx->db()->userDatabase()));
    if (by != "booking")
        QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), withRecord));
    PrintedOrder emptyRecord = booked(1, 45, sTraceabilityInfo{});
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), emptyRecord));

    orders = PrintedOrderStore::load(fx->db()->userDatabase(), &read);
    QVERIFY(read);
    QCOMPARE(orders.size(), 3);
    QCOMPARE(orders.at(0).number, PrintRunFixture::waybill(2));
    QVERIFY(!orders.at(0).trace);
    QCOMPARE(orders.at(0).jobs.size(), 1);
    QCOMPARE(orders.at(0).jobs.first().jobId, 40);
    QCOMPARE(orders.at(1).number, PrintRunFixture::waybill(0));
    QVERIFY(orders.at(1).trace);
    QCOMPARE(orders.at(1).trace->customerCode, QStringLiteral("7551234567"));
    QCOMPARE(orders.at(1).trace->waybillNo, PrintRunFixture::waybill(0));
    QCOMPARE(orders.at(1).trace->expressType, QStringLiteral("15"));
    QCOMPARE(orders.at(1).trace->itemNo, QStringLiteral("ITEM-00"));
    QVERIFY(orders.at(2).trace);
    QVERIFY(orders.at(2).trace->waybillNo.isEmpty());
    QVERIFY(orders.at(2).trace->customerCode.isEmpty());
}

// Records written while a report is out wait for it and go together in the
// next; each goes once and leaves the file when the gateway took it.
void TestTraceReport::recordsWaitForTheReportOut()
{
    SandboxFault slow = SandboxFault::delay(1500);
    slow.remaining = 1;
    fx->gateway.setFault(kPath, slow);
    pend(0, 1);
    TraceabilityReporter reporter;
    QSignalSpy ended(&reporter, &TraceabilityReporter::reportEnded);
    reporter.start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(fx->gateway.requestCount(kPath), 1, 20000);
    pend(1, 1);
    reporter.reportPending();
    pend(2, 2);
    reporter.reportPending();
    QCOMPARE(reporter.queuedCount(), 3);
    QVERIFY(reporter.isBusy());
    QCOMPARE(pendingRows(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(0), (QList<QVariant>{1, true}));
    QCOMPARE(ended.at(1), (QList<QVariant>{3, true}));
    QVERIFY(!reporter.isBusy());
    QCOMPARE(fx->gateway.requestCount(kPath), 2);
    QCOMPARE(reported(fx->gateway), waybills({0, 1, 2, 3}));
    QCOMPARE(fx->gateway.lastRequest(kPath).header("token"), QByteArray("print-token"));
    QCOMPARE(pendingRows(), 0);
    reporter.reportPending();
    QVERIFY(!reporter.isBusy());
    QCOMPARE(fx->gateway.requestCount(kPath), 2);
}

// The session ends while a report is out: the watch's stop ends it without
// waiting on the network, and its records and those written meanwhile stay
// in the file. The next session's start sends them with its own, in one
// report; the one whose reply never came goes again (the gateway cannot say
// what it holds: twice rather than never).
void TestTraceReport::sessionEndEndsTheReport()
{
    fx->gateway.setFault(kPath, SandboxFault::delay(60000));
    TraceabilityReporter *reporter = PrintJobWatch::instance()->traceReporter();
    pend(0, 1);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(fx->gateway.requestCount(kPath), 1, 20000);
    pend(1, 1);
    PrintJobWatch::instance()->reportPendingTrace();
    QElapsedTimer elapsed;
    elapsed.start();
    PrintJobWatch::instance()->stop();
    // Not waiting for the report's own time-out (30 s), nor the reply (60 s).
    QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(!reporter->isBusy());
    QCOMPARE(pendingRows(), 2);

    fx->gateway.clearFault(kPath);
    pend(2, 1);
    QSignalSpy ended(reporter, &TraceabilityReporter::reportEnded);
    PrintJobWatch::instance()->start(fx->db());
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first(), (QList<QVariant>{3, true}));
    QCOMPARE(fx->gateway.requestCount(kPath), 2);
    QCOMPARE(reported(fx->gateway), waybills({0, 0, 1, 2}));
    QCOMPARE(pendingRows(), 0);
}

void TestTraceReport::failedReportGoesAgain_data()
{
    QTest::addColumn<SandboxFault>("fault");
    QTest::newRow("refused") << SandboxFault::failure(QStringLiteral("E500"), "系统繁忙");
    QTest::newRow("server error") << SandboxFault::httpStatus(500);
    QTest::newRow("connection closed") << SandboxFault::dropConnection();
    // The gateway took it; its reply came too late.
    QTest::newRow("reply later than the time-out") << SandboxFault::delay(WaitBounds::kHeldBackMs);
}

// One report fails: its records stay in the file and go again on their own,
// once the gateway takes them; then nothing more goes.
void TestTraceReport::failedReportGoesAgain()
{
    QFETCH(SandboxFault, fault);
    TraceabilityReporter *reporter = PrintJobWatch::instance()->traceReporter();
    // The report that goes again must be answered within it, however slow a
    // loaded machine makes the reply.
    reporter->setTimeout(3000);
    reporter->setRetryInterval(300);
    fault.remaining = 1;
    fx->gateway.setFault(kPath, fault);
    pend(0, 2);
    QSignalSpy ended(reporter, &TraceabilityReporter::reportEnded);
    PrintJobWatch::instance()->start(fx->db());
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first(), (QList<QVariant>{2, false}));
    QCOMPARE(pendingRows(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(1), (QList<QVariant>{2, true}));
    QCOMPARE(pendingRows(), 0);
    QCOMPARE(fx->gateway.requestCount(kPath), 2);
    QCOMPARE(reported(fx->gateway), waybills({0, 1, 0, 1}));
    PrintJobWatch::instance()->reportPendingTrace();
    QVERIFY(!reporter->isBusy());
    QTest::qWait(600); // past the retry interval: nothing is due
    QCOMPARE(fx->gateway.requestCount(kPath), 2);
}

// An order whose job printed is settled while the gateway cannot be reached:
// its row in print_job_watch goes, its record stays in the file through the
// logout, and the next session reports it once.
void TestTraceReport::settledRecordOutlivesTheSession()
{
    PrintJobWatch::instance()->setJobInfo([](const QString &, int jobId, SpoolerJobInfo *info) {
        *info = FakePrinterStatus::takenJob();
        info->title = QStringLiteral("nqp-trace-%1").arg(jobId); // the job asked about
        return true;
    });
    fx->gateway.setFault(kPath, SandboxFault::dropConnection());
    fx->addOrders(1);
    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    QSignalSpy ended(PrintJobWatch::instance()->traceReporter(), &TraceabilityReporter::reportEnded);
    PrintJobWatch::instance()->start(fx->db());
    PrintedOrder order = booked(0, 41, record(PrintRunFixture::waybill(0)));
    QVERIFY(PrintedOrderStore::book(fx->db()->userDatabase(), order));
    PrintJobWatch::instance()->follow(order);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first(), (QList<QVariant>{1, false}));
    QCOMPARE(settled.count(), 1);
    QCOMPARE(fx->scalar("select count(*) from print_job_watch"), 0);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 1);
    QCOMPARE(pendingRows(), 1);
    QVERIFY(PrintJobWatch::instance()->stopAndWait(5000));

    fx->gateway.clearFault(kPath);
    PrintJobWatch::instance()->start(fx->db());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(1), (QList<QVariant>{1, true}));
    QCOMPARE(pendingRows(), 0);
    QCOMPARE(reported(fx->gateway), waybills({0, 0}));
    QCOMPARE(settled.count(), 1); // settled once
}

NQP_TEST_MAIN(TestTraceReport)
#include "tst_tracereport.moc"
