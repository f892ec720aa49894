// The traceability report of a traceable print run on a private CUPS
// scheduler (real queues, backends of the test's own) to the sandbox gateway
// over HTTPS: it goes only once the jobs of its orders completed, with those
// orders alone, each once; an order whose job the backend cancelled is never
// reported.

#include "CupsRun.h"
#include "PrintRunFixture.h"
#include "printer/PrintRunTally.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"
#include "support/SteppedQueue.h"

#include "platform/DialogAnswers.h"
#include "platform/PrinterStatusCups.h"
#include "printer/TraceabilityUpload.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

const QString kPath = QString::fromLatin1(PrintUpdateWork::path());

} // namespace

class TestTraceReportCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    QString cups(const QString &program, const QStringList &arguments)
    {
        return m_cups.command(program, arguments);
    }
    QString schedulerLog()
    {
        return QString::fromLocal8Bit(
            BarcodeTools::run("tail", {"-20", m_cups.path("log/error_log")}));
    }
    // The waybill numbers of every report the gateway received, in order.
    QStringList reported()
    {
        QStringList numbers;
        for (const SandboxRequest &request : fx->gateway.requests(kPath))
            for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
                numbers << value.toObject().value(QStringLiteral("waybillNo")).toString();
        return numbers;
    }

private slots:
    void initTestCase()
    {
        m_cupsWhy = m_cups.start();
        if (!m_cupsWhy.isEmpty())
            return;
        // Backends that cancel every job, or every second one, and print the others.
        QCOMPARE(m_cups.addCountingQueue("nqp_trace_prints", 1, 0), QString());
        QCOMPARE(m_cups.addCountingQueue("nqp_trace_cancels", 1, 5), QString());
        QCOMPARE(m_cups.addCountingQueue("nqp_trace_second", 2, 5), QString());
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
        GlobalData::instance()->setFeature(4, true);
        GlobalData::instance()->setBusinessConfig(R"({"isTraceable": 1})");
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        fx.reset(); // the watch ends with it
        CupsRun::release();
        m_queue.reset();
    }

    void reportedOnceTheJobsPrinted_data();
    void reportedOnceTheJobsPrinted();
};

void TestTraceReportCups::reportedOnceTheJobsPrinted_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QList<int>>("printed"); // of the three orders
    QTest::newRow("the queue prints every job") << "nqp_trace_prints" << QList<int>{0, 1, 2};
    QTest::newRow("the backend cancels every job") << "nqp_trace_cancels" << QList<int>{};
    QTest::newRow("the backend cancels every second job") << "nqp_trace_second" << QList<int>{0, 2};
}

// A traceable run of three orders whose jobs wait in a stopped queue: the
// dialog closes at once and nothing is reported while the jobs are out. The
// queue resumes and the backend prints or cancels each job: the orders
// printed are reported (each once), those cancelled never, also after the
// watch has settled every order and its report has ended.
void TestTraceReportCups::reportedOnceTheJobsPrinted()
{
    QFETCH(QString, queue);
    QFETCH(QList<int>, printed);
    m_queue->beforeJob = [&](int job) {
        if (job == 1)
            cups("/usr/sbin/cupsdisable", {queue});
    };
    for (int box = 0; box < 4; ++box)
        DialogAnswers::queueMessageBox(0); // the orders cancelled are told
    auto dialog = fx->dialog(fx->addOrders(3, {{"express_type", 15}}));
    QVERIFY(
        QTest::qWaitFor([&] { return dialog->printerCombo()->findText(queue) >= 0; }, kCupsWaitMs));
    dialog->printerCombo()->setCurrentText(queue);
    QCOMPARE(dialog->printerCombo()->currentText(), queue);
    dialog->onPrintClicked();
    QCOMPARE(dialog->counters.mainPrinted, 3);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);

    // The watch has found the jobs waiting again and again: nothing reported.
    const int asked = m_queue->asked;
    QVERIFY(QTest::qWaitFor([&] { return m_queue->asked >= asked + 6; }, kCupsWaitMs));
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 3);
    QCOMPARE(fx->gateway.requestCount(kPath), 0);
    // Every record went with its order: the dialog closed without a report.
    QVERIFY(dialog->traceInfos().isEmpty());
    // What the result windows read: all three wait in the queue.
    const std::shared_ptr<PrintRunTally> tally = dialog->tally();
    QCOMPARE(tally->count(PrintRunTally::Outcome::Waiting), 3);
    dialog.reset();

    QSignalSpy settled(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled);
    QCOMPARE(cups("/usr/sbin/cupsenable", {queue}), QString());
    QStringList printedNumbers;
    QStringList settledNumbers;
    const auto settledCount = [&] {
        settledNumbers.clear();
        printedNumbers.clear();
        for (const QList<QVariant> &args : qAsConst(settled)) {
            printedNumbers += args.at(0).toStringList();
            settledNumbers += args.at(0).toStringList() + args.at(1).toStringList();
        }
        return settledNumbers.size();
    };
    QVERIFY2(QTest::qWaitFor([&] { return settledCount() == 3; }, kCupsWaitMs),
             qPrintable(schedulerLog()));
    QTRY_VERIFY_WITH_TIMEOUT(!PrintJobWatch::instance()->traceReporter()->isBusy(), kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);

    QStringList expected;
    for (int i : printed)
        expected << PrintRunFixture::waybill(i);
    printedNumbers.sort();
    QCOMPARE(printedNumbers, expected);
    QStringList sent = reported();
    sent.sort();
    QCOMPARE(sent, expected);
    // Counted for the courier and told in the result windows the same, and
    // nothing of the records is left to report again.
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), expected.size());
    QCOMPARE(tally->numbers(PrintRunTally::Outcome::Printed), expected);
    QCOMPARE(tally->count(PrintRunTally::Outcome::Waiting), 0);
    QCOMPARE(tally->count(PrintRunTally::Outcome::NotPrinted), 3 - expected.size());
    QCOMPARE(fx->scalar("select count(*) from trace_pending"), 0);
    for (const SandboxRequest &request : fx->gateway.requests(kPath)) {
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), QByteArray("print-token"));
        for (const QJsonValue &value : QJsonDocument::fromJson(request.body).array())
            QCOMPARE(value.toObject().value("expressType").toString(), QStringLiteral("15"));
    }
}

NQP_TEST_MAIN(TestTraceReportCups)
#include "tst_tracereportcups.moc"
