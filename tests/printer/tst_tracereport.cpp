// The traceability records of printed orders after the print dialog is gone:
// they wait with the orders in print_job_watch of the user's real encrypted
// file, go to the sandbox gateway over HTTPS once the orders' jobs printed
// (a start that finds them in the file included), one report at a time and
// each record once, and never for an order taken back. Also the store's
// upgrade of a table from before the records.

#include "DiskBudget.h"
#include "PrintRunFixture.h"
#include "support/UploadFixture.h"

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
    QList<PrintedOrder> orders = PrintedOrderStore::load(fx->db()->userDatabase(), &read);
    QVERIFY(read);
    QCOMPARE(orders.size(), 1);
    QVERIFY(!orders.first().trace);

    PrintedOrder withRecord = booked(0, 44, record(PrintRunFixture::waybill(0)));
    if (by == "store") {
        QVERIFY(PrintedOrderStore::upgrade(fx->db()->userDatabase()));
    } else if (by == "watch") {
        const auto asked = std::make_shared<std::atomic<int>>(0);
        PrintJobWatch::instance()->setJobInfo([asked](const QString &, int jobId, SpoolerJobInfo *info) {
            ++*asked;
            *info = WatchedSpooler::jobIn(State::Pending);
            info->title = QStringLiteral("nqp-trace-%1").arg(jobId); // the job asked about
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

// Records handed over while a report is out wait for it and go together in
// the next; each goes once.
void TestTraceReport::recordsWaitForTheReportOut()
{
    fx.reset(); // the upload folder of its own
    UploadFixture up;
    QVERIFY(up.isValid());
    SandboxFault slow = SandboxFault::delay(1500);
    slow.remaining = 1;
    up.gateway().setFault(kPath, slow);
    TraceabilityReporter reporter;
    QSignalSpy ended(&reporter, &TraceabilityReporter::reportEnded);
    reporter.report({record("KX1")});
    QTRY_COMPARE_WITH_TIMEOUT(up.gateway().requestCount(kPath), 1, 20000);
    reporter.report({record("KX2")});
    reporter.report({record("KX3"), record("KX4")});
    QCOMPARE(reporter.queuedCount(), 3);
    QVERIFY(reporter.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
    QCOMPARE(ended.at(0).at(0).toInt(), 1);
    QCOMPARE(ended.at(1).at(0).toInt(), 3);
    QVERIFY(!reporter.isBusy());
    QCOMPARE(up.gateway().requestCount(kPath), 2);
    QCOMPARE(reported(up.gateway()), (QStringList{"KX1", "KX2", "KX3", "KX4"}));
    QCOMPARE(up.gateway().lastRequest(kPath).header("token"), QByteArray(UploadFixture::kToken));
}

// The session ends while a report is out: the watch's stop ends it without
// waiting on the network, and what was queued is dropped. A report of the
// next session carries only its own records.
void TestTraceReport::sessionEndEndsTheReport()
{
    fx.reset();
    UploadFixture up;
    QVERIFY(up.isValid());
    up.gateway().setFault(kPath, SandboxFault::delay(60000));
    TraceabilityReporter *reporter = PrintJobWatch::instance()->traceReporter();
    PrintJobWatch::instance()->reportTrace({record("KX1")});
    QTRY_COMPARE_WITH_TIMEOUT(up.gateway().requestCount(kPath), 1, 20000);
    PrintJobWatch::instance()->reportTrace({record("KX2")});
    QElapsedTimer elapsed;
    elapsed.start();
    PrintJobWatch::instance()->stop();
    QVERIFY(elapsed.elapsed() < 20000); // the report's own time-out is 30 s, the reply's 60 s
    QVERIFY(!reporter->isBusy());

    up.gateway().clearFault(kPath);
    QSignalSpy ended(reporter, &TraceabilityReporter::reportEnded);
    PrintJobWatch::instance()->reportTrace({record("KX3")});
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(up.gateway().requestCount(kPath), 2);
    QCOMPARE(reported(up.gateway()), (QStringList{"KX1", "KX3"}));
}

NQP_TEST_MAIN(TestTraceReport)
#include "tst_tracereport.moc"
