// Print jobs that do not go: a print jobs folder on a full disk (a real
// tmpfs, in a mount namespace of this test's own) in front of a private CUPS
// scheduler, a queue that takes a job and then reports it failed, and a
// document the scheduler refuses. Nothing of such a job is booked, counted or
// recorded, the run stops there and the clerk hears which orders did not
// print and why; once there is room the same orders print once.

#include "LabelFixture.h"
#include "PrintRunFixture.h"
#include "support/CupsScheduler.h"
#include "SmallDisk.h"

#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "platform/DiskSpace.h"
#include "platform/PrinterStatusCups.h"
#include "printer/PrintJobFolder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Every job the scheduler holds for the queue, finished or not.
int queueJobs(const QString &queue)
{
    const QString out = QString::fromLocal8Bit(BarcodeTools::run(
        QStringLiteral("/usr/bin/lpstat"),
        {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue}));
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

FakePrinterStatus::JobOutcome reported(SpoolerJobInfo::State state, qint64 kOctets,
                                       const QStringList &reasons)
{
    FakePrinterStatus::JobOutcome outcome;
    outcome.info.state = state;
    outcome.info.kOctets = kOctets;
    outcome.info.reasons = reasons;
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(FakePrinterStatus::JobOutcome)

class TestPrintJobRefusal : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;
    QString m_cupsWhy = QStringLiteral("not started");
    std::unique_ptr<PrintRunFixture> fx;
    std::unique_ptr<SmallDisk> m_disk;
    std::function<void()> m_restoreTmp;

private slots:
    void initTestCase()
    {
        m_cupsWhy = m_cups.start();
        if (m_cupsWhy.isEmpty())
            QCOMPARE(m_cups.addQueue(QStringLiteral("nqp_jobs")), QString());
    }
    void cleanupTestCase() { m_cups.stop(); }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::clear();
        // The real layouts; the jobs go to the print system, no sink.
        ns_print::setPrinterFactory({});
    }
    void cleanup()
    {
        m_disk.reset();
        if (m_restoreTmp)
            m_restoreTmp();
        m_restoreTmp = nullptr;
        fx.reset();
        DialogAnswers::clear();
    }

    void fullJobFolder();
    void queueReportsTheJob_data();
    void queueReportsTheJob();
    void schedulerRefusesAnEmptyDocument();
};

// The print jobs folder is a tmpfs with no room left: no job reaches the
// queue, nothing is booked or counted, and the clerk is told of the full disk
// and of every order. Made larger, the same orders print and count once.
void TestPrintJobRefusal::fullJobFolder()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    if (!SmallDisk::available())
        QSKIP("no mount namespace of this test's own for a tmpfs (it needs root)");
    PrinterStatus::install(nullptr);
    CPrinter::setAcceptCheck({});
    PrinterCatalogue::install({});

    // The folder as the start leaves it: the process's folder for temporary files.
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    QVERIFY(PrintJobFolder::prepare(fx->data.app.path()));
    const QString folder = PrintJobFolder::current();
    QCOMPARE(folder, QDir(PrintJobFolder::path(fx->data.app.path())).absolutePath());
    m_restoreTmp = [tmpBefore] {
        if (tmpBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpBefore);
    };
    m_disk = std::make_unique<SmallDisk>(folder, 4 * 1024 * 1024);
    QVERIFY(m_disk->isMounted());
    QVERIFY(m_disk->fill());
    QVERIFY(DiskSpace::isFull(folder));
    QVERIFY(DiskSpace::isFullError(EIO, folder));

    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> ids = fx->addOrders(3);
    const QStringList numbers{PrintRunFixture::waybill(0), PrintRunFixture::waybill(1),
                              PrintRunFixture::waybill(2)};
    auto dialog = fx->dialog(ids);
    QTRY_VERIFY(dialog->printerCombo()->findText(QStringLiteral("nqp_jobs")) >= 0);
    dialog->printerCombo()->setCurrentText(QStringLiteral("nqp_jobs"));
    QCOMPARE(dialog->printerCombo()->currentText(), QStringLiteral("nqp_jobs"));
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    QCOMPARE(fx->scalar("select sum(print_status) from order_waybill"), 0);
    QCOMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 0);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 0);
    QCOMPARE(dialog->counters.mainPrinted, 0);
    QCOMPARE(dialog->notTakenWaybills(), numbers);
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(DatabaseOperator::diskFullText()), qPrintable(boxes.first()));
    for (const QString &number : numbers)
        QVERIFY2(boxes.first().contains(number), qPrintable(boxes.first()));
    QVERIFY(dialog->printButton()->isEnabled());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(queueJobs(QStringLiteral("nqp_jobs")), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

    // Room again: the same orders print, each once.
    m_disk->unfill();
    QVERIFY(!DiskSpace::isFull(folder));
    QVERIFY(!DiskSpace::isFullError(EIO, folder));
    DialogAnswers::clear();
    dialog->onPrintClicked();
    QCOMPARE(DialogAnswers::shownTexts(), QStringList());
    QVERIFY(dialog->notTakenWaybills().isEmpty());
    QCOMPARE(dialog->counters.mainPrinted, 3);
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), 3);
    // The counts wait for the queue to print the jobs.
    QTRY_COMPARE_WITH_TIMEOUT(fx->scalar("select count(*) from tb_job_print_counts"), 3, 90000);
    QCOMPARE(fx->scalar("select count(*) from print_history_table", true), 1);
    QCOMPARE(queueJobs(QStringLiteral("nqp_jobs")), 3);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 3000);
}

void TestPrintJobRefusal::queueReportsTheJob_data()
{
    using State = SpoolerJobInfo::State;
    QTest::addColumn<FakePrinterStatus::JobOutcome>("second");
    QTest::addColumn<QString>("reason");
    FakePrinterStatus::JobOutcome refused;
    refused.refused = true;
    refused.error = QStringLiteral("Send-Document: No file in print request. "
                                   "(client-error-bad-request)");
    // The server's words stay in the log; the clerk reads that it was not taken.
    QTest::newRow("document refused") << refused << "打印机未接收打印任务。";
    QTest::newRow("aborted") << reported(State::Aborted, 12, {"aborted-by-system"})
                             << "打印任务被打印系统中止";
    QTest::newRow("cancelled") << reported(State::Canceled, 12, {"job-canceled-by-user"})
                               << "打印任务已被用户取消";
    QTest::newRow("completed, nothing received")
        << reported(State::Completed, 0, {"job-completed-successfully"}) << "打印机未收到打印内容";
    QTest::newRow("document unprintable")
        << reported(State::Completed, 3, {"document-unprintable-error"})
        << "打印机未能处理打印内容";
}

// The queue takes the first label and not the second: the run stops at the
// second, the first order alone is booked, counted and recorded, and the
// clerk hears why the other two did not print.
void TestPrintJobRefusal::queueReportsTheJob()
{
    QFETCH(FakePrinterStatus::JobOutcome, second);
    QFETCH(QString, reason);
    const QString printer = QString::fromLatin1(PrintRunFixture::kPrinter);
    fx->spooler.setJobOutcomes(printer, {FakePrinterStatus::JobOutcome(), second});
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    auto dialog = fx->dialog(fx->addOrders(3));
    DialogAnswers::queueMessageBox(0);
    dialog->onPrintClicked();

    // Two jobs went to the queue, each a whole PDF on the label's paper.
    QCOMPARE(fx->spooler.submittedJobs().size(), 2);
    for (const FakePrinterStatus::SubmittedJob &job : fx->spooler.submittedJobs()) {
        QVERIFY(job.document.startsWith("%PDF-"));
        QVERIFY(job.document.trimmed().endsWith("%%EOF"));
        QVERIFY(job.options.contains({"sides", "one-sided"}));
        QVERIFY(std::any_of(job.options.cbegin(), job.options.cend(),
                            [](const auto &option) { return option.first == "media"; }));
    }
    QCOMPARE(dialog->notTakenWaybills(),
             (QStringList{PrintRunFixture::waybill(1), PrintRunFixture::waybill(2)}));
    QVERIFY2(dialog->jobFailure().contains(reason), qPrintable(dialog->jobFailure()));
    QVERIFY2(!dialog->jobFailure().contains(QStringLiteral("Send-Document"))
                 && !dialog->jobFailure().contains(QStringLiteral("client-error")),
             qPrintable(dialog->jobFailure()));
    QCOMPARE(dialog->counters.mainPrinted, 1);
    QCOMPARE(dialog->counters.mainTotal, 2);
    QCOMPARE(fx->scalar("select count(*) from order_waybill where print_status = 1"), 1);
    QCOMPARE(fx->scalar("select print_status from order_waybill where waybill_no = '"
                        + PrintRunFixture::waybill(0) + "'"),
             1);
    // Its count waits for its job's end, which the job watch finds.
    QTRY_COMPARE(fx->scalar("select count(*) from tb_job_print_counts"), 1);
    QCOMPARE(fx->scalar("select waybill_counts from print_history_table", true), 1);
    const QStringList boxes = DialogAnswers::shownTexts();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(reason), qPrintable(boxes.first()));
    QVERIFY(boxes.first().contains(PrintRunFixture::waybill(2)));
    QVERIFY(!boxes.first().contains(PrintRunFixture::waybill(0)));
    QVERIFY(PrintJobFolder::current().isEmpty()
            || QDir(PrintJobFolder::current()).entryList(QDir::Files).isEmpty());
}

// The real scheduler refuses a job whose document is empty (the job file a
// full disk leaves), and takes a whole one.
void TestPrintJobRefusal::schedulerRefusesAnEmptyDocument()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    CupsPrinterStatus queue;
    const QString empty = fx->data.app.write(QStringLiteral("empty.pdf"), QByteArray());
    int jobId = -1;
    QString error;
    QVERIFY(!queue.submitJob(QStringLiteral("nqp_jobs"), QStringLiteral("empty"), empty, {}, &jobId,
                             &error));
    QVERIFY2(error.contains(QStringLiteral("Send-Document")), qPrintable(error));

    const QString whole = fx->data.app.file(QStringLiteral("whole.pdf"));
    {
        QPdfWriter writer(whole);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("KX7000000000009"));
    }
    QVERIFY2(queue.submitJob(QStringLiteral("nqp_jobs"), QStringLiteral("whole"), whole,
                             {{"media", "A4"}}, &jobId, &error),
             qPrintable(error));
    SpoolerJobInfo info;
    QVERIFY(queue.jobInfo(QStringLiteral("nqp_jobs"), jobId, &info));
    QVERIFY(info.kOctets >= 1);
    QCOMPARE(CPrinter::jobInfoFailure(info), QString());
}

NQP_SMALL_DISK_TEST_MAIN(TestPrintJobRefusal)
#include "tst_printjobrefusal.moc"
