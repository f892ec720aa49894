/*
 * Tests how a print queue's state becomes a verdict of ready or not, with its error text and log
 * lines. One group feeds status, attribute and job bits to the check through a fake queue; a
 * second checks how CUPS states and reasons turn into those bits; a third runs both steps against
 * a scheduler with real queues. initTestCase() starts that scheduler once and brings its queues
 * into different states, and the tests that need it skip with the stored reason if it could not
 * start. The fake is installed by each test that wants it and removed in cleanup(), so the later
 * tests reach CUPS.
 */
#include "TestSupport.h"
#include "support/BarcodeTools.h"
#include "support/CupsScheduler.h"

#include "platform/PrinterStatusCups.h"
#include "platform/PrinterStatusFake.h"
#include "printer/CBasePrinter.h"
#include "printer/CPrinter.h"
#include "printer/Code128.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace SpoolerBits;

namespace {

const QString kFake = QStringLiteral("Label-Printer-1");

// The fake queue's printers are unknown to the print system; take them as valid.
struct AcceptAll
{
    // Works as a guard: the accepting check holds only while the object lives.
    // printerUnknownToThePrintSystem() depends on this, as it needs the normal check.
    AcceptAll()
    {
        CPrinter::setAcceptCheck([](const QPrinter &, const QString &) { return true; });
    }
    // Runs also when a failed comparison returns from the test early, so the check cannot leak
    // into the next test.
    ~AcceptAll() { CPrinter::setAcceptCheck({}); }
};

} // namespace

// QTest runs the slots in the order declared here, with initTestCase() once at the start and
// init() before each data row. The scheduler and its queues are therefore shared by the tests of
// the last group, while the fake is new for each row.
class TestPrinterStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // the status rules, on a fake queue
    void queueRules_data();
    void queueRules();
    void unknownPrinterIsNotQueried();
    void printerUnknownToThePrintSystem();
    void noHandle();
    void printerRecordTooLarge();

    // the CUPS answers as status bits
    void cupsPrinterBits_data();
    void cupsPrinterBits();
    void cupsJobBits();

    // a real scheduler
    void realQueues_data();
    void realQueues();
    void cupsMapping();
    void cupsRecordSize();
    void cupsPrinterIdentity();
    void printsLabelPageThroughCupsPdf();

private:
    FakePrinterStatus m_fake;
    CupsScheduler m_cups;
    // Empty once the scheduler runs, otherwise the reason shown when a test skips.
    QString m_cupsWhy = QStringLiteral("not started");
    TestAppDir *m_app = nullptr;
};

void TestPrinterStatus::initTestCase()
{
    // An empty string means success, as it does for addQueue() and command() below. A reason is
    // stored and not treated as a failure, so the tests on the fake still run on a machine without
    // a usable scheduler.
    m_cupsWhy = m_cups.start();
    if (!m_cupsWhy.isEmpty())
        return;
    // One queue for each state, because the tests share them. Their names appear again in
    // realQueues_data() and cupsMapping().
    for (const char *queue : {"nqp_ready", "nqp_paused", "nqp_reject", "nqp_held", "nqp_pdf"}) {
        QCOMPARE(m_cups.addQueue(QString::fromLatin1(queue)), QString());
    }
    // cupsdisable stops the printer but lets it accept jobs, while cupsreject refuses new jobs and
    // leaves the printer idle. This gives one queue with only the paused status and one with only
    // the offline attribute.
    QCOMPARE(
        m_cups.command(QStringLiteral("/usr/sbin/cupsdisable"), {QStringLiteral("nqp_paused")}),
        QString());
    QCOMPARE(m_cups.command(QStringLiteral("/usr/sbin/cupsreject"), {QStringLiteral("nqp_reject")}),
             QString());
    const QString file = m_cups.path(QStringLiteral("foreign.txt"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("a job of another user\n");
    // QFile buffers its writes, so the file has to be closed before lp reads it.
    text.close();
    // The hold keeps the job in the queue for the whole run, so its state cannot change under the
    // tests. It is submitted under another user name because the check has to see the jobs of
    // other users too.
    QCOMPARE(m_cups.command(QStringLiteral("/usr/bin/lp"),
                            {QStringLiteral("-d"), QStringLiteral("nqp_held"), QStringLiteral("-U"),
                             QStringLiteral("someone-else"), QStringLiteral("-H"),
                             QStringLiteral("hold"), file}),
             QString());
}

void TestPrinterStatus::cleanupTestCase()
{
    // Reached also when start() gave a reason and the tests were skipped.
    m_cups.stop();
}

void TestPrinterStatus::init()
{
    m_app = new TestAppDir;
    // Only resets the fake. Installing it is left to the tests, since those on real queues must
    // not see it.
    m_fake = FakePrinterStatus();
}

void TestPrinterStatus::cleanup()
{
    // Takes the fake out before the next test, which may be one that asks the scheduler.
    PrinterStatus::install(nullptr);
    delete m_app;
    m_app = nullptr;
}

// "jobs" holds the status bits of the queued jobs in queue order. "logLines" are lines that must
// appear; queueRules() does not object to further ones.
void TestPrinterStatus::queueRules_data()
{
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<QVector<quint32>>("jobs");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("logLines");

    const QVector<quint32> none;
    QTest::newRow("empty queue") << 0u << 0u << none << true << "" << QStringList();
    // Bits that report a condition in which the printer can still print; even all four together
    // must not refuse it.
    QTest::newRow("harmless bits") << (PRINTER_STATUS_TONER_LOW | PRINTER_STATUS_WARMING_UP
                                       | PRINTER_STATUS_POWER_SAVE | PRINTER_STATUS_IO_ACTIVE)
                                   << 0u << none << true << "" << QStringList();
    // Same columns as the empty queue. queueRules() knows this row by its tag and enlarges the
    // printer record, so the tag must stay the same in both places.
    QTest::newRow("large printer record") << 0u << 0u << none << true << "" << QStringList();

    struct Row
    {
        quint32 bit;
        const char *error;
        const char *log;
    };
    // Each of these bits refuses the printer when set alone. The error text for the user and the
    // log line are separate strings and often differ: the paused bit gives 打印机已暂停！ to the user and
    // 打印暂停中... to the log.
    const Row printerRows[] = {
        {PRINTER_STATUS_PAUSED, "打印机已暂停！", "[打印机操作] 打印暂停中..."},
        {PRINTER_STATUS_BUSY, "打印机繁忙，被临时占用！", "[打印机操作] 打印机繁忙，被临时占用"},
        {PRINTER_STATUS_WAITING, "等待打印中！", "[打印机操作] 打印等待中..."},
        {PRINTER_STATUS_SERVER_OFFLINE, "未连接打印机服务器！", "[打印机操作] 未连接打印机服务器"},
        {PRINTER_STATUS_ERROR, "打印出错！", "[打印机操作] 打印出错！"},
        {PRINTER_STATUS_PAPER_JAM, "打印机卡纸！", "[打印机操作] 打印机卡纸！"},
        {PRINTER_STATUS_PAPER_OUT, "打印纸位置不正确！", "[打印机操作] 打印纸位置不正确！"},
        {PRINTER_STATUS_PAPER_PROBLEM, "打印纸出现问题！", "[打印机操作] 打印纸出现问题！"},
        {PRINTER_STATUS_OUTPUT_BIN_FULL, "打印输出已满！", "[打印机操作] 打印输出已满！"},
        {PRINTER_STATUS_NOT_AVAILABLE, "打印机不可用！", "[打印机操作] 打印机不可用！"},
        {PRINTER_STATUS_NO_TONER, "打印机没有墨粉！", "[打印机操作] 打印机没有墨粉！"},
        {PRINTER_STATUS_OUT_OF_MEMORY, "打印内存溢出！", "[打印机操作] 打印内存溢出！"},
        {PRINTER_STATUS_OFFLINE, "无法连接打印机，可能是打印机未启动！",
         "[打印机操作] 无法连接打印机，可能是打印机未启动！"},
        {PRINTER_STATUS_DOOR_OPEN, "打印机的门是开着的，请关闭！",
         "[打印机操作] 打印机的门是开着的，请关闭！"},
    };
    for (const Row &row : printerRows) {
        // The bit is written in hexadecimal to keep the tags apart: a value of 128 gives "printer
        // 0x80".
        QTest::newRow(qPrintable(QStringLiteral("printer 0x%1").arg(row.bit, 0, 16)))
            << row.bit << 0u << none << false << QString::fromUtf8(row.error)
            << QStringList{QString::fromUtf8(row.log)};
    }
    // the table's order decides when several bits are set
    QTest::newRow("paper out and paused")
        << (PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAUSED) << 0u << none << false
        << "打印机已暂停！" << QStringList{"[打印机操作] 打印暂停中..."};
    QTest::newRow("door open and jam")
        << (PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_PAPER_JAM) << 0u << none << false
        << "打印机卡纸！" << QStringList{"[打印机操作] 打印机卡纸！"};
    // The paused bit alone refuses the printer, but together with the printing bit the first job
    // decides. A printing job makes it ready here; the held job in the next row refuses it with
    // the text for the job, not the one for the printer.
    QTest::newRow("printing and paused, printing job")
        << (PRINTER_STATUS_PRINTING | PRINTER_STATUS_PAUSED) << 0u
        << QVector<quint32>{JOB_STATUS_PRINTING} << true << ""
        << QStringList{"[打印机操作] 正在打印..."};
    QTest::newRow("printing and paused, held job")
        << (PRINTER_STATUS_PRINTING | PRINTER_STATUS_PAUSED) << 0u
        << QVector<quint32>{JOB_STATUS_PAUSED} << false << "打印作业暂停！"
        << QStringList{"[打印机操作] 打印作业暂停!"};
    // Offline comes from the attributes, not the status, so a status of 0 does not yet mean ready.
    QTest::newRow("work offline") << 0u << PRINTER_ATTRIBUTE_WORK_OFFLINE << none << false
                                  << "打印机脱机状态, 请检查后重试!!"
                                  << QStringList{"[打印机操作] 打印机离线！"};
    // Only the first job counts: its status of 0 makes the printer busy although the second job is
    // printing. The next row swaps the two and is ready.
    QTest::newRow("first job queued, nothing reported")
        << 0u << 0u << QVector<quint32>{0, JOB_STATUS_PRINTING} << false
        << "打印机正忙，请稍后再试！" << QStringList{"[打印机操作] 无法连接到打印机！"};
    QTest::newRow("first job printing") << 0u << 0u << QVector<quint32>{JOB_STATUS_PRINTING, 0}
                                        << true << "" << QStringList{"[打印机操作] 正在打印..."};
    // A printing job with a fault is logged as printing first and then as an error. The user gets
    // the general 打印出错！, not the paper text that the same bit gives when it stands alone in the
    // table below.
    QTest::newRow("first job printing, paper out")
        << 0u << 0u << QVector<quint32>{JOB_STATUS_PRINTING | JOB_STATUS_PAPEROUT} << false
        << "打印出错！" << QStringList{"[打印机操作] 正在打印...", "[打印机操作] 打印出错！"};
    QTest::newRow("first job printing, blocked")
        << 0u << 0u << QVector<quint32>{JOB_STATUS_PRINTING | JOB_STATUS_BLOCKED_DEVQ} << false
        << "打印出错！" << QStringList{"[打印机操作] 打印出错！"};
    // Unlike the two faults above, a restart keeps its own text even when the job is printing.
    QTest::newRow("first job printing, restarting")
        << 0u << 0u << QVector<quint32>{JOB_STATUS_PRINTING | JOB_STATUS_RESTART} << false
        << "打印作业重新启动！" << QStringList{"[打印机操作] 打印作业重新启动!"};
    // The deleted bit alone means a cancelled job and refuses the printer; with the printed bit
    // set as well, the job counts as a success.
    QTest::newRow("printed and deleted")
        << 0u << 0u << QVector<quint32>{JOB_STATUS_PRINTED | JOB_STATUS_DELETED} << true << ""
        << QStringList{"[打印机操作] 打印成功！"};

    struct JobRow
    {
        quint32 bit;
        bool ready;
        const char *error;
        const char *log;
    };
    // Job bits set alone. Only the printed and complete bits leave the printer ready; the others
    // refuse it with a text of their own.
    const JobRow jobRows[] = {
        {JOB_STATUS_PRINTED, true, "", "[打印机操作] 打印成功！"},
        {JOB_STATUS_DELETED, false, "打印任务已取消！", "[打印机操作] 已取消打印！"},
        {JOB_STATUS_PAUSED, false, "打印作业暂停！", "[打印机操作] 打印作业暂停!"},
        {JOB_STATUS_ERROR, false, "windows打印驱动有误，请删除共享打印机后重新添加！",
         "[打印机操作] 打印作业出错!"},
        {JOB_STATUS_SPOOLING, false, "打印作业脱机！", "[打印机操作] 打印作业脱机!"},
        {JOB_STATUS_DELETING, false, "打印作业正在删除！", "[打印机操作] 打印作业正在删除!"},
        {JOB_STATUS_OFFLINE, false, "打印作业未连接！", "[打印机操作] 打印作业未连接!"},
        {JOB_STATUS_PAPEROUT, false, "打印纸位置不正确！", "[打印机操作] 打印纸位置不正确!"},
        {JOB_STATUS_BLOCKED_DEVQ, false, "打印纸阻塞！", "[打印机操作] 打印纸阻塞!"},
        {JOB_STATUS_USER_INTERVENTION, false, "用户干涉！", "[打印机操作] 用户干涉!"},
        {JOB_STATUS_RESTART, false, "打印作业重新启动！", "[打印机操作] 打印作业重新启动!"},
        {JOB_STATUS_COMPLETE, true, "", "[打印机操作] 打印完成!"},
    };
    for (const JobRow &row : jobRows) {
        QTest::newRow(qPrintable(QStringLiteral("job 0x%1").arg(row.bit, 0, 16)))
            << 0u << 0u << QVector<quint32>{row.bit} << row.ready << QString::fromUtf8(row.error)
            << QStringList{QString::fromUtf8(row.log)};
    }
    // bits outside the job table leave a non-empty status ready
    QTest::newRow("job 0x2000") << 0u << 0u << QVector<quint32>{0x2000} << true << ""
                                << QStringList();
}

void TestPrinterStatus::queueRules()
{
    QFETCH(quint32, status);
    QFETCH(quint32, attributes);
    QFETCH(QVector<quint32>, jobs);
    QFETCH(bool, ready);
    QFETCH(QString, errorText);
    QFETCH(QStringList, logLines);

    FakePrinterStatus::State state;
    state.status = status;
    state.attributes = attributes;
    state.jobs = jobs;
    // A record of 20,000 bytes does not fit a buffer of 8,192, the size printerRecordTooLarge()
    // reads with. The printer must come out ready all the same, so the size of its record may not
    // count as a fault.
    if (QByteArray(QTest::currentDataTag()) == "large printer record")
        state.recordBytes = 20000;
    m_fake.setPrinter(kFake, state);
    PrinterStatus::install(&m_fake);
    AcceptAll accept;

    CPrinter device(kFake);
    ClientLogCapture log;
    QCOMPARE(device.checkStatus(), ready);
    QCOMPARE(device.errorText(), errorText);
    for (const QString &line : logLines)
        QVERIFY2(log.contains(line), qPrintable(line + QLatin1Char('\n') + log.all()));
    // A printer reported ready must not leave an entry tagged as an error in the log.
    if (ready)
        QVERIFY2(!log.contains(QStringLiteral("[错误]")), qPrintable(log.all()));
    // Holds for each row, whichever rule decides: the check opens the queue once and closes the
    // handle on the way out, also when it refuses early.
    QCOMPARE(m_fake.openCount(), 1);
    QCOMPARE(m_fake.openHandles(), 0);
}

void TestPrinterStatus::unknownPrinterIsNotQueried()
{
    PrinterStatus::install(&m_fake);
    AcceptAll accept;
    CPrinter device(QStringLiteral("Nowhere"));
    ClientLogCapture log;
    QVERIFY(!device.checkStatus());
    QCOMPARE(device.errorText(), QStringLiteral("打印机打开错误"));
    QCOMPARE(log.count(QStringLiteral("[打印机操作] 打印机打开错误!")), 1);
    // The failed open has to end the check; neither the printer record nor the jobs may be asked
    // for without a handle.
    QCOMPARE(m_fake.printerInfoCount(), 0);
    QCOMPARE(m_fake.jobReadCount(), 0);
}

void TestPrinterStatus::printerUnknownToThePrintSystem()
{
    // The queue reports the printer ready, but the QPrinter does not print to it.
    m_fake.setPrinter(kFake, FakePrinterStatus::State());
    PrinterStatus::install(&m_fake);
    // No AcceptAll here, so the name meets the normal check of the print system and fails it.
    CPrinter device(kFake);
    ClientLogCapture log;
    QVERIFY(!device.checkStatus());
    QCOMPARE(device.errorText(), QStringLiteral("无效的打印机！"));
    // The log line ends with the printer's name, so the whole line is compared; the user's text
    // leaves the name out.
    QCOMPARE(log.count(QStringLiteral("[打印机操作] 无效的打印机， 打印机名：") + kFake), 1);
    QCOMPARE(m_fake.openHandles(), 0);
}

void TestPrinterStatus::noHandle()
{
    PrinterStatus::install(&m_fake);
    CPrinter device(kFake);
    ClientLogCapture log;
    // Calls queueStatus() directly with 0, the value a failed open leaves in the handle, as
    // cupsMapping() checks for CUPS. The return value is 0 as well, so the error text carries the
    // reason.
    QCOMPARE(device.queueStatus(0), 0);
    QCOMPARE(device.errorText(), QStringLiteral("打印机不存在！"));
    QCOMPARE(log.count(QStringLiteral("[打印机操作] 打印机不存在！")), 1);
}

void TestPrinterStatus::printerRecordTooLarge()
{
    // One read into a buffer of 8,192 bytes tells a record too large for it apart.
    FakePrinterStatus::State state;
    // One byte more than the buffer of the first read, the smallest record that has to fail.
    state.recordBytes = 8193;
    m_fake.setPrinter(kFake, state);
    SpoolerHandle handle = 0;
    QVERIFY(m_fake.open(kFake, &handle));
    SpoolerPrinterInfo info;
    quint32 needed = 0;
    QVERIFY(!m_fake.printerInfo(handle, 8192, &info, &needed));
    QCOMPARE(m_fake.lastError(), ERROR_INSUFFICIENT_BUFFER);
    QCOMPARE(needed, 8193u);
    // The failed read has reported the size it needs, and a second read with exactly that size
    // succeeds. This two-step read is the pattern callers have to follow.
    QVERIFY(m_fake.printerInfo(handle, needed, &info, &needed));
    m_fake.close(handle);
}

void TestPrinterStatus::cupsPrinterBits_data()
{
    // printer-state: 3 idle, 4 processing, 5 stopped
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<QList<QByteArray>>("reasons");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("attributes");
    using R = QList<QByteArray>;
    // IPP uses the keyword "none" for a printer without reasons, so it must not set a bit.
    QTest::newRow("idle") << 3 << true << R{"none"} << 0u << 0u;
    QTest::newRow("processing") << 4 << true << R{"none"} << PRINTER_STATUS_PRINTING << 0u;
    QTest::newRow("stopped") << 5 << true << R{"paused"} << PRINTER_STATUS_PAUSED << 0u;
    // Refusing jobs sets an attribute and leaves the status at 0, which leads to the offline rule
    // and not to one of the status texts.
    QTest::newRow("not accepting")
        << 3 << false << R{"none"} << 0u << PRINTER_ATTRIBUTE_WORK_OFFLINE;
    // These rows fix how the severity suffix is read: a reason counts without a suffix and with
    // -error or -report, but not with -warning. So media-empty-error sets the paper-out bit and
    // media-empty-warning sets nothing.
    QTest::newRow("media-empty") << 3 << true << R{"media-empty"} << PRINTER_STATUS_PAPER_OUT << 0u;
    QTest::newRow("media-empty-error")
        << 3 << true << R{"media-empty-error"} << PRINTER_STATUS_PAPER_OUT << 0u;
    QTest::newRow("media-empty-warning") << 3 << true << R{"media-empty-warning"} << 0u << 0u;
    QTest::newRow("media-jam-error")
        << 3 << true << R{"media-jam-error"} << PRINTER_STATUS_PAPER_JAM << 0u;
    QTest::newRow("door-open-report")
        << 3 << true << R{"door-open-report"} << PRINTER_STATUS_DOOR_OPEN << 0u;
    QTest::newRow("toner-empty-error")
        << 3 << true << R{"toner-empty-error"} << PRINTER_STATUS_NO_TONER << 0u;
    QTest::newRow("toner-low-warning") << 3 << true << R{"toner-low-warning"} << 0u << 0u;
    QTest::newRow("offline-report")
        << 3 << true << R{"offline-report"} << PRINTER_STATUS_OFFLINE << 0u;
    // A reason has to match as a whole once its suffix is removed. "offline-reported" begins like
    // "offline-report" but is another word, so a comparison by prefix would fail this row.
    QTest::newRow("similar names")
        << 3 << true << R{"media-empty-soon", "offline-reported", "door"} << 0u << 0u;
    // State, reasons and acceptance add up: the status bits are joined and the attribute is set
    // beside them.
    QTest::newRow("several") << 5 << false << R{"paused", "media-jam", "offline-report"}
                             << (PRINTER_STATUS_PAUSED | PRINTER_STATUS_PAPER_JAM
                                 | PRINTER_STATUS_OFFLINE)
                             << PRINTER_ATTRIBUTE_WORK_OFFLINE;
}

void TestPrinterStatus::cupsPrinterBits()
{
    QFETCH(int, state);
    QFETCH(bool, accepting);
    QFETCH(QList<QByteArray>, reasons);
    QFETCH(quint32, status);
    QFETCH(quint32, attributes);
    // Starts with all bits set, so an output that printerBits() did not write fails the
    // comparison, even where 0 is expected.
    quint32 gotStatus = 0xffffffff;
    quint32 gotAttributes = 0xffffffff;
    CupsPrinterStatus::printerBits(state, accepting, reasons, &gotStatus, &gotAttributes);
    QCOMPARE(gotStatus, status);
    QCOMPARE(gotAttributes, attributes);
}

void TestPrinterStatus::cupsJobBits()
{
    // job-state: 3 pending, 4 held, 5 processing, 6 stopped, 7 canceled, 8 aborted, 9 completed
    const struct
    {
        int state;
        bool queued;
        quint32 status;
    } rows[] = {{3, true, 0},
                {4, true, JOB_STATUS_PAUSED},
                {5, true, JOB_STATUS_PRINTING},
                {6, true, JOB_STATUS_PAUSED},
                {7, false, 0},
                {8, false, 0},
                {9, false, 0}};
    // The return value tells whether the job still stands in the queue. A pending job does but has
    // no bits, which is the status of 0 that queueRules() treats as busy; states 7 to 9 are
    // finished jobs, for which the status is not compared.
    for (const auto &row : rows) {
        quint32 status = 0xffffffff;
        QCOMPARE(CupsPrinterStatus::jobBits(row.state, &status), row.queued);
        if (row.queued)
            QCOMPARE(status, row.status);
    }
}

// The texts are those of the matching rows in queueRules_data(), reached here by way of CUPS. The
// held job, for example, has job-state 4, which becomes JOB_STATUS_PAUSED and then 打印作业暂停！.
void TestPrinterStatus::realQueues_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("logLines");
    QTest::newRow("ready") << "nqp_ready" << true << "" << QStringList();
    QTest::newRow("paused") << "nqp_paused" << false << "打印机已暂停！"
                            << QStringList{"[打印机操作] 打印暂停中..."};
    QTest::newRow("rejecting") << "nqp_reject" << false << "打印机脱机状态, 请检查后重试!!"
                               << QStringList{"[打印机操作] 打印机离线！"};
    QTest::newRow("held foreign job")
        << "nqp_held" << false << "打印作业暂停！" << QStringList{"[打印机操作] 打印作业暂停!"};
    // This queue is not created in initTestCase(), so opening it has to fail.
    QTest::newRow("unknown name") << "nqp_missing" << false << "打印机打开错误"
                                  << QStringList{"[打印机操作] 打印机打开错误!"};
}

void TestPrinterStatus::realQueues()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    QFETCH(QString, queue);
    QFETCH(bool, ready);
    QFETCH(QString, errorText);
    QFETCH(QStringList, logLines);
    // Neither the fake nor AcceptAll is in place, so the queue has to be known to the scheduler
    // and to the print system alike.
    CPrinter device(queue);
    ClientLogCapture log;
    QCOMPARE(device.checkStatus(), ready);
    QCOMPARE(device.errorText(), errorText);
    for (const QString &line : logLines)
        QVERIFY2(log.contains(line), qPrintable(line + QLatin1Char('\n') + log.all()));
}

void TestPrinterStatus::cupsMapping()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    // Asks the CUPS side directly, without CPrinter, so that a wrong bit shows up here and not
    // only as a wrong text in realQueues().
    CupsPrinterStatus cups;
    struct Expect
    {
        const char *queue;
        quint32 status;
        quint32 attributes;
        QVector<quint32> jobs;
    };
    // Each queue differs from the ready one in a single value: the status, the attributes or the
    // job list.
    const Expect expectations[] = {
        {"nqp_ready", 0, 0, {}},
        {"nqp_paused", PRINTER_STATUS_PAUSED, 0, {}},
        {"nqp_reject", 0, PRINTER_ATTRIBUTE_WORK_OFFLINE, {}},
        {"nqp_held", 0, 0, {JOB_STATUS_PAUSED}},
    };
    for (const Expect &expect : expectations) {
        SpoolerHandle handle = 0;
        QVERIFY2(cups.open(QString::fromLatin1(expect.queue), &handle), expect.queue);
        QVERIFY(handle != 0);
        SpoolerPrinterInfo info;
        quint32 needed = 0;
        QVERIFY(cups.printerInfo(handle, 8192, &info, &needed));
        QCOMPARE(info.status, expect.status);
        QCOMPARE(info.attributes, expect.attributes);
        // The printer record and the job list are read separately and must agree; for nqp_held
        // both have to include the other user's job.
        QCOMPARE(info.jobCount, quint32(expect.jobs.size()));
        QVector<quint32> jobs;
        QVERIFY(cups.jobStatuses(handle, 0, 10, &jobs));
        QCOMPARE(jobs, expect.jobs);
        cups.close(handle);
        // a closed handle reads nothing
        QVERIFY(!cups.printerInfo(handle, 8192, &info, &needed));
        QCOMPARE(cups.lastError(), ERROR_INVALID_HANDLE);
    }
    // an instance of a queue is the queue
    SpoolerHandle instance = 0;
    // CUPS writes an instance as queue/instance. The part after the slash only selects saved
    // options, so the paused status of the queue itself must come back.
    QVERIFY(cups.open(QStringLiteral("nqp_paused/labels"), &instance));
    SpoolerPrinterInfo info;
    quint32 needed = 0;
    QVERIFY(cups.printerInfo(instance, 8192, &info, &needed));
    QCOMPARE(info.status, PRINTER_STATUS_PAUSED);
    cups.close(instance);

    // Names that must not open a queue: one that does not exist, an empty one, one with nothing
    // before the slash and one with a space. The last has an existing queue after the slash, which
    // must not be taken for the queue's name.
    for (const QString &name :
         {QStringLiteral("nqp_missing"), QString(), QStringLiteral("/nqp_ready"),
          QStringLiteral("nqp ready"), QStringLiteral("nqp_missing/nqp_ready")}) {
        // Starts at 7, so the 0 expected below can only come from open() itself.
        SpoolerHandle handle = 7;
        QVERIFY(!cups.open(name, &handle));
        QCOMPARE(handle, SpoolerHandle(0));
        QCOMPARE(cups.lastError(), ERROR_INVALID_PRINTER_NAME);
    }
}

void TestPrinterStatus::cupsRecordSize()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    CupsPrinterStatus cups;
    SpoolerHandle handle = 0;
    QVERIFY(cups.open(QStringLiteral("nqp_ready"), &handle));
    SpoolerPrinterInfo info;
    quint32 needed = 0;
    // A size of 0 cannot hold the record, but the call still reports the size needed.
    QVERIFY(!cups.printerInfo(handle, 0, &info, &needed));
    QCOMPARE(cups.lastError(), ERROR_INSUFFICIENT_BUFFER);
    // the fixed part and at least the name "nqp_ready" and the device "cups-pdf:/"
    QVERIFY2(needed >= PRINTER_INFO_FIXED_BYTES + 2 * (9 + 1) + 2 * (10 + 1),
             qPrintable(QString::number(needed)));
    // Tests the limit from both sides: one byte less than needed fails and the exact size
    // succeeds.
    QVERIFY(!cups.printerInfo(handle, needed - 1, &info, &needed));
    QVERIFY(cups.printerInfo(handle, needed, &info, &needed));
    cups.close(handle);
}

// Each queue has an identity of its own at the scheduler, read alone and
// with the printer record; a queue deleted and added again under its name
// gets a new, higher one.
void TestPrinterStatus::cupsPrinterIdentity()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    CupsPrinterStatus cups;
    // Maps a failed lookup to -1, which no check for a positive identity can accept.
    const auto idOf = [&](const QString &name) {
        int id = -1;
        return cups.printerId(name, &id) ? id : -1;
    };
    const int ready = idOf(QStringLiteral("nqp_ready"));
    QVERIFY(ready > 0);
    // An instance shares the identity of its queue, just as it shares its status.
    QCOMPARE(idOf(QStringLiteral("nqp_ready/labels")), ready);
    SpoolerHandle handle = 0;
    QVERIFY(cups.open(QStringLiteral("nqp_ready"), &handle));
    SpoolerPrinterInfo info;
    quint32 needed = 0;
    QVERIFY(cups.printerInfo(handle, 8192, &info, &needed));
    QCOMPARE(info.printerId, ready);
    cups.close(handle);

    // A queue of its own, because it is deleted and added again below; the shared queues must keep
    // their state for the other tests.
    const QString queue = QStringLiteral("nqp_again");
    QCOMPARE(m_cups.addQueue(queue), QString());
    const int first = idOf(queue);
    QVERIFY(first > 0);
    QVERIFY(first != ready);
    // Set up again in place: the same printer.
    QCOMPARE(m_cups.addQueue(queue), QString());
    QCOMPARE(idOf(queue), first);
    // lpadmin -x deletes the queue, and from then on its name must be refused like one that never
    // existed.
    QCOMPARE(m_cups.command(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), queue}),
             QString());
    // Starts at -1, so the 0 checked below shows that the failed lookup has written the output.
    int id = -1;
    QVERIFY(!cups.printerId(queue, &id));
    QCOMPARE(cups.lastError(), ERROR_INVALID_PRINTER_NAME);
    QCOMPARE(id, 0);
    QCOMPARE(m_cups.addQueue(queue), QString());
    QVERIFY2(idOf(queue) > first, qPrintable(QString::number(idOf(queue))));
    // Removes the queue again, so that the scheduler is left with the queues of initTestCase().
    QCOMPARE(m_cups.command(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), queue}),
             QString());
}

void TestPrinterStatus::printsLabelPageThroughCupsPdf()
{
    if (!m_cupsWhy.isEmpty())
        QSKIP(qPrintable(m_cupsWhy));
    if (!m_cups.writesPdf())
        QSKIP(qPrintable(m_cups.whyNoPdf()));
    // These tools read the PDF back. Without one of them the result cannot be judged, so the test
    // skips before it prints.
    for (const char *program : {"/usr/bin/pdfinfo", "/usr/bin/pdftoppm", "/usr/bin/zbarimg"}) {
        if (const QString why = BarcodeTools::missing(QString::fromLatin1(program)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    const QString number = QStringLiteral("KX1234567890");
    // The fullwidth commas lie outside ASCII, so the QR code also shows whether the text survives
    // as UTF-8.
    const QString qrText = QStringLiteral("MMM={'k1':'755WE'，，，，1，，5e4c21a0，，，，，}");
    {
        // The block ends the painter and the device before the wait below, so nothing on the
        // printing side is still open while the queue works.
        CPrinter device(QStringLiteral("nqp_pdf"));
        QVERIFY2(device.checkStatus(), qPrintable(device.errorText()));
        QPrinter *printer = device.printer();
        // the 100 x 150 label
        printer->setPageSize(
            QPageSize(QSizeF(285.83, 424.5), QPageSize::Point, QString(), QPageSize::ExactMatch));
        printer->setPageOrientation(QPageLayout::Portrait);
        // Puts the painter's origin at the corner of the paper and not of the printable area, so
        // positions count from the label's edge.
        printer->setFullPage(true);
        printer->setDocName(QStringLiteral("label"));
        QPainter painter;
        QVERIFY(painter.begin(printer));
        drawCode128(encodeCode128(number, selectCode128Set(number)), &painter, QPoint(40, 60), 2.0,
                    60);
        ns_print::CBasePrinter::drawQrCode(&painter, QPoint(40, 200), 98.8, 98.8, qrText);
        QVERIFY(painter.end());
    }

    // The job is done when the queue is empty and the PDF is there.
    const QDir out(m_cups.outputFolder());
    CupsPrinterStatus cups;
    // Both conditions are needed: the queue is also empty before the job arrives, and the file can
    // exist while the job is still being written. A failed open or job read counts as not
    // finished, and the next poll asks again.
    auto finished = [&] {
        SpoolerHandle handle = 0;
        if (!cups.open(QStringLiteral("nqp_pdf"), &handle))
            return false;
        QVector<quint32> jobs;
        const bool idle = cups.jobStatuses(handle, 0, 10, &jobs) && jobs.isEmpty();
        // The lambda runs many times during the wait, so each run has to close the handle it
        // opened.
        cups.close(handle);
        return idle && !out.entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty();
    };
    // Polls for up to 60 seconds while events are still processed. On a timeout the last 20 lines
    // of the scheduler's error log serve as the message.
    QVERIFY2(QTest::qWaitFor(finished, 60000),
             qPrintable(QString::fromLocal8Bit(BarcodeTools::run(
                 QStringLiteral("tail"), {QStringLiteral("-20"), m_cups.path("log/error_log")}))));
    const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Nothing else prints to nqp_pdf, so a second file would mean that the label was sent twice or
    // split.
    QCOMPARE(pdfs.size(), 1);
    const QString pdf = out.filePath(pdfs.first());

    QString error;
    const QString info = QString::fromLocal8Bit(
        BarcodeTools::run(QStringLiteral("/usr/bin/pdfinfo"), {pdf}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Captures width and height. A size of 286 x 425 points, for instance, is 0.17 and 0.5 away
    // from the values set above and so within the tolerance of one point below.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    // The word boundary keeps a count such as 12 from passing as 1.
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    // The label's 285.83 x 424.5 points, to the point: the PostScript stage of
    // the queue writes whole points.
    QVERIFY2(qAbs(size.captured(1).toDouble() - 285.83) < 1.0
                 && qAbs(size.captured(2).toDouble() - 424.5) < 1.0,
             qPrintable(info));

    const QString prefix = m_cups.path(QStringLiteral("page"));
    // At 203 dots per inch the label becomes an image of about 806 x 1197 pixels, from 285.83 / 72
    // * 203 and 424.5 / 72 * 203. With -singlefile the name gets no page number, so the image is
    // the prefix plus ".png".
    BarcodeTools::run(QStringLiteral("/usr/bin/pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, prefix},
                      &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString png = prefix + QStringLiteral(".png");
    // Each list must hold exactly one entry, so a code that cannot be read fails the test, and so
    // does a second or a false one.
    const QList<QByteArray> bars = BarcodeTools::zbarDecodeFile(png, QStringLiteral("code128"));
    QCOMPARE(bars, QList<QByteArray>{number.toUtf8()});
    const QList<QByteArray> qr = BarcodeTools::zbarDecodeFile(png, QStringLiteral("qrcode"));
    QCOMPARE(qr, QList<QByteArray>{qrText.toUtf8()});
}

// As the class is declared in this .cpp file, its moc output has to be included after it.
NQP_TEST_MAIN(TestPrinterStatus)
#include "tst_printerstatus.moc"
