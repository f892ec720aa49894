// A print server that goes away while a run hands its jobs over, on a
// private CUPS scheduler behind a relay of the test's own:
// - it stops and starts again after it made a job and before it took the
//   job's document: the job it keeps, held without a document, can never
//   print. The program cancels it and takes its order back, told as not
//   printed; nothing is told as sent that the server did not take, and the
//   labels that came out are booked and counted once;
// - it cannot be reached when a job is to be made: the clerk reads in the
//   desk's words, in Chinese and in English, that the print server could
//   not be reached (the operation and the system's words stay in the log).

#include "CatalogueScope.h"
#include "CupsRun.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"
#include "support/SchedulerRelay.h"

#include "printer/OwnPrintJobs.h"
#include "printer/PrintConfirm.h"

#include <QTest>

#include <cups/ipp.h>

#include <memory>

namespace {

constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 2000;
constexpr const char *kQueue = "nqp_restart";

using CupsRun::boxTexts;

} // namespace

class TestServerRestartCups : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    std::unique_ptr<SchedulerRelay> m_relay;
    QString m_why = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SteppedQueue> m_queue;

    int status(int order)
    {
        return fx->scalar(
            QStringLiteral("select print_status from order_waybill where waybill_no = '%1'")
                .arg(PrintRunFixture::waybill(order)));
    }
    // Every request of this process goes through the relay.
    QString startRelay()
    {
        m_relay = std::make_unique<SchedulerRelay>(m_cups.socket());
        const QString why = m_relay->start(m_cups.path("relay.sock"));
        qputenv("CUPS_SERVER", m_relay->socket().toUtf8());
        return why;
    }
    // The scheduler's jobs of the queue not yet ended.
    int unended()
    {
        CupsPrinterStatus cups;
        SpoolerHandle handle = 0;
        QVector<SpoolerQueuedJob> jobs;
        if (!cups.open(QString::fromLatin1(kQueue), &handle))
            return -1;
        const bool read = cups.queuedJobs(handle, &jobs);
        cups.close(handle);
        return read ? jobs.size() : -1;
    }
    QString schedulerLog()
    {
        return QString::fromLocal8Bit(
            BarcodeTools::run("tail", {"-20", m_cups.path("log/error_log")}));
    }
    std::unique_ptr<PrintBillDialog> runOf(int orders)
    {
        auto dialog = fx->dialog(fx->addOrders(orders));
        if (!QTest::qWaitFor(
                [&] { return dialog->printerCombo()->findText(QString::fromLatin1(kQueue)) >= 0; },
                kCupsWaitMs))
            return {};
        dialog->printerCombo()->setCurrentText(QString::fromLatin1(kQueue));
        return dialog;
    }

private slots:
    void initTestCase()
    {
        PrinterStatus::setTimeouts(kConnectMs, kAnswerMs);
        m_why = m_cups.start();
        if (!m_why.isEmpty())
            return;
        QCOMPARE(m_cups.addQueue(QString::fromLatin1(kQueue)), QString());
        QCOMPARE(startRelay(), QString());
    }
    void cleanupTestCase()
    {
        m_relay.reset();
        m_cups.stop();
        PrinterStatus::setTimeouts(0, 0);
    }
    void init()
    {
        if (!m_why.isEmpty())
            QSKIP(qPrintable(m_why));
        if (!m_relay)
            QCOMPARE(startRelay(), QString());
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_queue = std::make_unique<SteppedQueue>();
        CupsRun::printOn(m_queue.get());
        PrintConfirm::clearScripted();
        OwnPrintJobs::forgetSubscriptions();
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    }
    void cleanup()
    {
        fx.reset();
        CupsRun::release();
        PrintConfirm::clearScripted();
        if (m_relay) {
            m_relay->setSilent(false);
            m_relay->setOnRequest({});
        }
        m_queue.reset();
    }

    void stoppedBeforeTheDocument_data();
    void stoppedBeforeTheDocument();
    void unreachableInTheClerksWords_data();
    void unreachableInTheClerksWords();
};

void TestServerRestartCups::stoppedBeforeTheDocument_data()
{
    QTest::addColumn<bool>("numbered"); // the job's number came back
    QTest::newRow("document unanswered") << true;
    QTest::newRow("creation unanswered") << false;
}

// The server makes the second job and stops before it took its document
// (having answered the job's creation or not); started again, it holds that
// job without a document. The first order printed and is counted once; the
// second is cancelled at the server and taken back with a plain word; the
// third never went.
void TestServerRestartCups::stoppedBeforeTheDocument()
{
    QFETCH(bool, numbered);
    const int before = m_relay->requests(IPP_OP_CREATE_JOB);
    SchedulerRelay *relay = m_relay.get();
    // From the second job's creation on, the server takes no new connection:
    // its document never reaches it.
    m_relay->setOnRequest([relay, before, numbered](int operation, int number) {
        if (operation == IPP_OP_CREATE_JOB && number == before + 1 && !numbered)
            relay->loseAnswers(IPP_OP_CREATE_JOB, 1); // the next one's
        if (operation == IPP_OP_CREATE_JOB && number == before + 2)
            relay->setSilent(true);
    });
    for (int box = 0; box < 3; ++box)
        DialogAnswers::queueMessageBox(0);
    auto dialog = runOf(3);
    QVERIFY(dialog);
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    dialog.reset();
    QCOMPARE(m_relay->requests(IPP_OP_CREATE_JOB), before + 2);
    QCOMPARE(m_queue->made.size(), numbered ? 2 : 1);
    const QString runBox = boxTexts().join('\n');
    QVERIFY2(runBox.contains(PrintRunFixture::waybill(1)), qPrintable(runBox));
    QVERIFY2(!runBox.contains(QStringLiteral("已发出")), qPrintable(runBox));

    // The server stops and starts again with what it holds.
    m_relay->setOnRequest({});
    m_cups.stop();
    QCOMPARE(m_cups.start(), QString());
    qputenv("CUPS_SERVER", m_relay->socket().toUtf8());
    m_relay->setSilent(false);

    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(PrintJobWatch::instance()->awaitingNumbers(), QStringList());
    QCOMPARE(PrintConfirm::shownQuestions(), QStringList());
    // Nothing of the run is left at the server.
    QTRY_COMPARE_WITH_TIMEOUT(unended(), 0, kCupsWaitMs);
    QCOMPARE(status(0), 1);
    QCOMPARE(status(1), 0);
    QCOMPARE(status(2), 0);
    QCOMPARE(fx->countedKeys(), QStringList{"S0"});
    QCOMPARE(CupsRun::upload(*fx), QStringList{"S0"});
    QCOMPARE(CupsRun::upload(*fx), QStringList());
    // The run's record follows the user's file once that took the settlings.
    QTRY_COMPARE_WITH_TIMEOUT(fx->scalar("select waybill_counts from print_history_table", true), 1,
                              kCupsWaitMs);
    QCOMPARE(fx->scalar("select count(*) from print_check_table", true), 1);
    // The last box names the second order as not printed.
    QTRY_VERIFY2_WITH_TIMEOUT(boxTexts().last().contains(PrintRunFixture::waybill(1)),
                              qPrintable(boxTexts().join('\n')), kCupsWaitMs);
    const QString told = boxTexts().last();
    QVERIFY2(told.contains(QStringLiteral("没有打印出来")), qPrintable(told));
    // One word of the order at a time: the run's box told it not to be
    // printed again while the server might still print it; the box that
    // tells it not printed says that it replaces that.
    QCOMPARE(told.contains(PrintRunFixture::waybill(1)
                           + QStringLiteral("：打印服务器未收到完整的打印内容，打印任务已取消。"
                                            "（以此取代此前“请勿重复打印”的提示）")),
             runBox.contains(QStringLiteral("请勿重复打印")));
    QVERIFY(runBox.contains(QStringLiteral("请勿重复打印")) || !numbered);
    QVERIFY2(!told.contains(PrintRunFixture::waybill(0)), qPrintable(told));
    for (const QString &box : boxTexts())
        QVERIFY2(!box.contains(QStringLiteral("已发出")), qPrintable(box));
}

void TestServerRestartCups::unreachableInTheClerksWords_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("words");
    QTest::newRow("中文简体") << 0 << "无法连接打印服务器";
    QTest::newRow("English") << 2 << "The print server could not be reached";
}

// The server goes away between the printer's check and the first job: the
// run stops there, nothing is booked, counted or left at the server, and
// the box says so in the clerk's words alone.
void TestServerRestartCups::unreachableInTheClerksWords()
{
    QFETCH(int, language);
    QFETCH(QString, words);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    m_queue->beforeJob = [this](int job) {
        if (job == 1)
            m_relay.reset(); // nothing listens at the server's address
    };
    DialogAnswers::queueMessageBox(0);
    auto dialog = runOf(2);
    QVERIFY(dialog);
    dialog->onPrintClicked();
    QVERIFY(!m_relay);
    QCOMPARE(m_queue->made, QList<int>());
    QCOMPARE(PrintJobWatch::instance()->followedCount(), 0);
    QCOMPARE(status(0), 0);
    QCOMPARE(status(1), 0);
    QCOMPARE(fx->countedKeys(), QStringList());

    const QStringList boxes = boxTexts();
    QCOMPARE(boxes.size(), 1);
    const QString box = boxes.first();
    QVERIFY2(box.contains(words), qPrintable(box));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(box.contains(PrintRunFixture::waybill(i)), qPrintable(box));
    // No operation of the print server, no words of the system.
    for (const char *foreign : {"Create-", "Send-", "IPP", "cannot connect", "descriptor",
                                "No such file", "refused", "cups"})
        QVERIFY2(!box.contains(QLatin1String(foreign), Qt::CaseInsensitive), qPrintable(box));

    // The server back, the same orders print, each counted once.
    QCOMPARE(startRelay(), QString());
    m_queue->beforeJob = {};
    DialogAnswers::clear();
    dialog->onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), kCupsWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(PrintJobWatch::instance()->followedCount() == 0,
                              qPrintable(schedulerLog()), kCupsWaitMs);
    QCOMPARE(status(0), 1);
    QCOMPARE(status(1), 1);
    QCOMPARE(fx->countedKeys(), (QStringList{"S0", "S1"}));
    QCOMPARE(CupsRun::upload(*fx), (QStringList{"S0", "S1"}));
    QCOMPARE(boxTexts(), QStringList());
}

NQP_TEST_MAIN(TestServerRestartCups)
#include "tst_serverrestartcups.moc"
