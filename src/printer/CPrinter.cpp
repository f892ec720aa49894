/*
 * Decides whether a printer can take a job now, and runs paint functions as jobs on it or on a
 * substitute sink. checkStatus() makes the spooler requests through SpoolerCall under a time
 * limit, collects the answers in a shared record, and passes the queue reading to judgeQueue(),
 * which turns status bits into a yes or no and an error text in m_errorText. The QPrinter is made
 * once, by whichever of checkStatus() and printer() needs it first, and is then reused. The accept
 * check and the default sink are process-wide, and a printer takes its sink when it is
 * constructed.
 */
#include "CPrinter.h"

#include "Code128.h"
#include "OwnPrintJobs.h"
#include "PrintJobSink.h"
#include "PrinterCheck.h"
#include "common/ClientLog.h"
#include "platform/SpoolerCall.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

#include <atomic>
#include <memory>

using namespace SpoolerBits;

namespace {

// One printer status bit and what is told about it. errorText is marked for translation in the
// context "CPrinter", so tr(row.errorText) can look it up at run time; logText goes to the log
// untranslated, as UTF-8.
struct StatusRow
{
    quint32 bit;
    const char *errorText;
    const char *logText;
};

// Printer status bits that stop printing, in the order they are tested.
const StatusRow kPrinterRows[] = {
    {PRINTER_STATUS_PAUSED, QT_TRANSLATE_NOOP("CPrinter", "打印机已暂停！"),
     "[打印机操作] 打印暂停中..."},
    {PRINTER_STATUS_BUSY, QT_TRANSLATE_NOOP("CPrinter", "打印机繁忙，被临时占用！"),
     "[打印机操作] 打印机繁忙，被临时占用"},
    {PRINTER_STATUS_WAITING, QT_TRANSLATE_NOOP("CPrinter", "等待打印中！"),
     "[打印机操作] 打印等待中..."},
    {PRINTER_STATUS_SERVER_OFFLINE, QT_TRANSLATE_NOOP("CPrinter", "未连接打印机服务器！"),
     "[打印机操作] 未连接打印机服务器"},
    {PRINTER_STATUS_ERROR, QT_TRANSLATE_NOOP("CPrinter", "打印出错！"), "[打印机操作] 打印出错！"},
    {PRINTER_STATUS_PAPER_JAM, QT_TRANSLATE_NOOP("CPrinter", "打印机卡纸！"),
     "[打印机操作] 打印机卡纸！"},
    {PRINTER_STATUS_PAPER_OUT, QT_TRANSLATE_NOOP("CPrinter", "打印纸位置不正确！"),
     "[打印机操作] 打印纸位置不正确！"},
    {PRINTER_STATUS_PAPER_PROBLEM, QT_TRANSLATE_NOOP("CPrinter", "打印纸出现问题！"),
     "[打印机操作] 打印纸出现问题！"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, QT_TRANSLATE_NOOP("CPrinter", "打印输出已满！"),
     "[打印机操作] 打印输出已满！"},
    {PRINTER_STATUS_NOT_AVAILABLE, QT_TRANSLATE_NOOP("CPrinter", "打印机不可用！"),
     "[打印机操作] 打印机不可用！"},
    {PRINTER_STATUS_NO_TONER, QT_TRANSLATE_NOOP("CPrinter", "打印机没有墨粉！"),
     "[打印机操作] 打印机没有墨粉！"},
    {PRINTER_STATUS_OUT_OF_MEMORY, QT_TRANSLATE_NOOP("CPrinter", "打印内存溢出！"),
     "[打印机操作] 打印内存溢出！"},
    {PRINTER_STATUS_OFFLINE, QT_TRANSLATE_NOOP("CPrinter", "无法连接打印机，可能是打印机未启动！"),
     "[打印机操作] 无法连接打印机，可能是打印机未启动！"},
    {PRINTER_STATUS_DOOR_OPEN, QT_TRANSLATE_NOOP("CPrinter", "打印机的门是开着的，请关闭！"),
     "[打印机操作] 打印机的门是开着的，请关闭！"},
};

// One job status bit with its verdict: judgeQueue() returns result as it stands, so 0 stops
// printing and 1 lets it go on. The log level is kept apart from the result, because a cancelled
// job gives 0 but is logged as normal running.
struct JobRow
{
    quint32 bit;
    int result;
    const char *errorText; // null: unchanged
    const char *logText;
    const char *level;
};

// Job status bits of the first job, in the order they are tested.
const JobRow kJobRows[] = {
    {JOB_STATUS_PRINTED, 1, nullptr, "[打印机操作] 打印成功！", "运行"},
    {JOB_STATUS_DELETED, 0, QT_TRANSLATE_NOOP("CPrinter", "打印任务已取消！"),
     "[打印机操作] 已取消打印！", "运行"},
    {JOB_STATUS_PAUSED, 0, QT_TRANSLATE_NOOP("CPrinter", "打印作业暂停！"),
     "[打印机操作] 打印作业暂停!", "错误"},
    {JOB_STATUS_ERROR, 0,
     QT_TRANSLATE_NOOP("CPrinter", "windows打印驱动有误，请删除共享打印机后重新添加！"),
     "[打印机操作] 打印作业出错!", "错误"},
    {JOB_STATUS_SPOOLING, 0, QT_TRANSLATE_NOOP("CPrinter", "打印作业脱机！"),
     "[打印机操作] 打印作业脱机!", "错误"},
    {JOB_STATUS_DELETING, 0, QT_TRANSLATE_NOOP("CPrinter", "打印作业正在删除！"),
     "[打印机操作] 打印作业正在删除!", "错误"},
    {JOB_STATUS_OFFLINE, 0, QT_TRANSLATE_NOOP("CPrinter", "打印作业未连接！"),
     "[打印机操作] 打印作业未连接!", "错误"},
    {JOB_STATUS_PAPEROUT, 0, QT_TRANSLATE_NOOP("CPrinter", "打印纸位置不正确！"),
     "[打印机操作] 打印纸位置不正确!", "错误"},
    {JOB_STATUS_BLOCKED_DEVQ, 0, QT_TRANSLATE_NOOP("CPrinter", "打印纸阻塞！"),
     "[打印机操作] 打印纸阻塞!", "错误"},
    {JOB_STATUS_USER_INTERVENTION, 0, QT_TRANSLATE_NOOP("CPrinter", "用户干涉！"),
     "[打印机操作] 用户干涉!", "错误"},
    {JOB_STATUS_RESTART, 0, QT_TRANSLATE_NOOP("CPrinter", "打印作业重新启动！"),
     "[打印机操作] 打印作业重新启动!", "错误"},
    {JOB_STATUS_COMPLETE, 1, nullptr, "[打印机操作] 打印完成!", "运行"},
};

// Faults that stop printing even while the first job is printing. They are tested before kJobRows,
// so PRINTING with PAPEROUT gives the general error text; the row's own text appears only when
// PRINTING is not set.
constexpr quint32 kPrintingJobFaults =
    JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT | JOB_STATUS_BLOCKED_DEVQ;

// Returns a reference so that setAcceptCheck() can assign through it. An empty function means that
// acceptsPrinter() applies its own test.
CPrinter::AcceptFn &acceptCheck()
{
    static CPrinter::AcceptFn check;
    return check;
}

// A reference to the one shared pointer; null means that jobs go to the spooler.
PrintJobSink *&defaultSink()
{
    static PrintJobSink *sink = nullptr;
    return sink;
}

} // namespace

// Reaches only printers constructed afterwards, since the constructor copies the pointer. The sink
// is not owned here and has to outlive the printers that hold it.
void CPrinter::setDefaultSink(PrintJobSink *sink)
{
    defaultSink() = sink;
}

double CPrinter::dotsPerInch()
{
    // A negative value means not asked yet. Zero counts as an answer, so a printer that stayed
    // silent costs the wait just once.
    if (m_dotsPerInch >= 0)
        return m_dotsPerInch;
    PrinterStatus *spooler = PrinterStatus::instance();
    const QString name = m_printerName;
    // Shared with the lambda, which may still be running after the wait is given up: a late answer
    // then writes to storage that still exists instead of to this stack frame.
    const auto dots = std::make_shared<std::atomic<double>>(0.0);
    // Unanswered: not known (0), and not asked again for this printer.
    const bool ended =
        SpoolerCall::run([spooler, name, dots] { dots->store(spooler->dotsPerInch(name)); },
                         PrinterStatus::requestBoundMs() + 1000);
    m_dotsPerInch = ended ? dots->load() : 0;
    return m_dotsPerInch;
}

CPrinter::JobResult CPrinter::printJob(const PaintFn &paint)
{
    if (!m_sink)
        return spoolJob(paint);
    // Set by the sink once the job has begun. It separates a failure that put nothing out
    // (NotBegun) from one where part of the job may already be out (NotEnded).
    bool began = false;
    const bool ok = m_sink->run(printer()->pageLayout(), paint, &began);
    return ok ? JobResult::Printed : began ? JobResult::NotEnded : JobResult::NotBegun;
}

CPrinter::JobResult CPrinter::printJob(QPaintDevice *device, const PaintFn &paint)
{
    QPainter painter;
    if (!device || !painter.begin(device))
        return JobResult::NotBegun;
    paint(&painter);
    // The end of painting can itself fail, so the job counts as printed only when end() succeeds.
    return painter.end() ? JobResult::Printed : JobResult::NotEnded;
}

bool CPrinter::newPage(QPainter *painter)
{
    if (!painter || !painter->isActive())
        return false;
    // A painter on a sink's image gets its next page from the sink; other painters need a paged
    // device. On any other device the cast gives null and the result is false.
    if (PrintJobSink::nextImagePage(painter))
        return true;
    auto *paged = dynamic_cast<QPagedPaintDevice *>(painter->device());
    return paged && paged->newPage();
}

void CPrinter::setAcceptCheck(AcceptFn check)
{
    acceptCheck() = std::move(check);
}

// Judges the device already made and does not make one, so it is false until checkStatus() or
// printer() has run. An installed check replaces the built-in test entirely. The built-in test
// also compares names, so a device that ended up on another printer is refused.
bool CPrinter::acceptsPrinter() const
{
    if (!m_printer)
        return false;
    if (acceptCheck())
        return acceptCheck()(*m_printer, m_printerName);
    return m_printer->isValid() && m_printer->printerName() == m_printerName;
}

CPrinter::CPrinter(const QString &printerName) : m_printerName(printerName), m_sink(defaultSink())
{
}

// The caller owns the result. It is static and touches no member, which lets checkStatus() run it
// on another thread. The log line shows the driver's values before they are overridden below.
QPrinter *CPrinter::makeDevice(const QString &printerName)
{
    auto *printer = new QPrinter(QPrinter::ScreenResolution);
    printer->setPrinterName(printerName);
    CLIENT_LOG("运行", LogModule::kPrint,
               QStringLiteral("iResolution:%1,iLogicalDpiX:%2,iLogicalDpiY:%3")
                   .arg(printer->resolution())
                   .arg(printer->logicalDpiX())
                   .arg(printer->logicalDpiY()));
    // Fixes the scale for the layouts: at 96 dpi a millimetre is 96 / 25.4, about 3.78 dots,
    // whatever resolution the driver reported.
    printer->setResolution(96);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    // Custom paper: the layouts set the page size of each job themselves.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    printer->setPaperSize(QPagedPaintDevice::Custom);
    QT_WARNING_POP
    return printer;
}

// Makes the device on the calling thread if there is none yet. After a checkStatus() that ended in
// time the device is already there, and this returns at once.
QPrinter *CPrinter::printer()
{
    if (!m_printer)
        m_printer = makeDevice(m_printerName);
    return m_printer;
}

CPrinter::~CPrinter()
{
    delete m_printer;
}

// What one read of the printer record and the queue found.
struct CPrinter::QueueReading
{
    // Set last by readQueue(), so when it is true both status and jobs are filled. It stays false
    // for an offline printer, which is why offline has to be tested first.
    bool read = false;    // the record and the job list were read
    bool offline = false; // the printer works offline (nothing more was read)
    quint32 error = ERROR_SUCCESS;
    quint32 status = 0;
    int printerId = 0;              // the printer's identity at the print server; 0: not known
    QVector<SpoolerQueuedJob> jobs; // the queue, first job first
};

// Upper limit for sending one job. With a request bound of 5000 ms, for example, it is 4 × 5000 +
// 10000 = 30000 ms.
int CPrinter::jobBoundMs()
{
    // The file made whole on the disk, the job created, its document sent,
    // the first look; and a cancel of a refused document.
    return 4 * PrinterStatus::requestBoundMs() + 10000;
}

int CPrinter::checkBoundMs()
{
    // Open, the record (twice), the jobs, the cancels of this program's
    // unfinished jobs: each request ends by itself when unanswered, and the
    // first that fails ends the check.
    return 6 * PrinterStatus::requestBoundMs() + 2000;
}

// Records that the print server was silent, as distinct from a printer that answered and was
// refused. checkStatus() clears the flag at the start of each check.
void CPrinter::tellNoAnswer(const char *what)
{
    m_checkUnanswered = true;
    m_errorText = PrinterCheck::noAnswerText();
    CLIENT_LOG("错误", LogModule::kPrint,
               QStringLiteral("[打印机操作] 打印服务器无应答（%1），打印机：%2")
                   .arg(QLatin1String(what), m_printerName));
}

bool CPrinter::checkStatus()
{
    PrinterStatus *spooler = PrinterStatus::instance();
    const QString name = m_printerName;
    struct Check
    {
        std::unique_ptr<QPrinter> device; // made here; deleted with the check when too late
        bool opened = false;
        quint32 openError = ERROR_SUCCESS;
        QueueReading reading;
        QStringList cancelled;
        QStringList kept;
    };
    // Held by both this function and the lambda. If the wait runs out, the call can finish later
    // and write here without touching this object, and the last holder frees the record and any
    // device in it.
    const auto check = std::make_shared<Check>();
    // Read before the call so that the lambda needs no access to this object. The name hides the
    // static method, hence the qualified call inside.
    const bool makeDevice = !m_printer;
    m_checkUnanswered = false;
    m_printerId = 0;
    const bool ended = SpoolerCall::run(
        [spooler, name, check, makeDevice] {
            // Qt's printer asks the print server about the printer while it
            // is made: never on the window's thread.
            if (makeDevice)
                check->device.reset(CPrinter::makeDevice(name));
            SpoolerHandle handle = 0;
            if (!spooler->open(name, &handle)) {
                check->openError = spooler->lastError();
                return;
            }
            check->opened = true;
            readQueue(spooler, handle, &check->reading);
            spooler->close(handle);
            // The judged list is the one settle() returns, not the raw queue. Without a complete
            // reading there is nothing to settle.
            if (check->reading.read)
                check->reading.jobs = OwnPrintJobs::settle(spooler, name, check->reading.jobs,
                                                           &check->cancelled, &check->kept);
        },
        checkBoundMs());
    // Ownership passes to m_printer, even if opening the printer failed, so the next check need
    // not make it again. When the call has not ended, the record must not be read: the other
    // thread may still be writing it.
    if (ended && check->device)
        m_printer = check->device.release();
    if (ended)
        m_printerId = check->reading.printerId;
    // A time-out while opening is told as silence, not as a failure to open. The order of the
    // tests matters, because the record may be read only once the call has ended.
    if (!ended || (!check->opened && check->openError == ERROR_TIMEOUT)) {
        tellNoAnswer("打开打印机");
        return false;
    }
    if (!check->opened) {
        m_errorText = tr("打印机打开错误");
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 打印机打开错误!");
        return false;
    }
    // Logged before the queue is judged, so the cancels are on record even when the check then
    // fails.
    for (const QString &title : qAsConst(check->cancelled))
        CLIENT_LOG("运行", LogModule::kPrint,
                   QStringLiteral("[打印机操作] 已取消未完成的打印任务：%1，打印机：%2")
                       .arg(title, name));
    for (const QString &title : qAsConst(check->kept))
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("[打印机操作] 未能取消未完成的打印任务：%1，打印机：%2")
                       .arg(title, name));
    // Caught before judgeQueue(), which would report any failed reading with its general text and
    // leave m_checkUnanswered unset.
    if (!check->reading.read && check->reading.error == ERROR_TIMEOUT) {
        tellNoAnswer("读取打印机状态");
        return false;
    }
    if (judgeQueue(check->reading) == 0)
        return false;
    if (acceptsPrinter())
        return true;
    m_errorText = tr("无效的打印机！");
    CLIENT_LOG("错误", LogModule::kPrint,
               QStringLiteral("[打印机操作] 无效的打印机， 打印机名：") + name);
    return false;
}

void CPrinter::readQueue(PrinterStatus *spooler, SpoolerHandle handle, QueueReading *reading)
{
    // Two-step query: the first call, with size 0, is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER and to give the needed size; the second fetches the record. Any
    // other error ends the reading.
    quint32 needed = 0;
    SpoolerPrinterInfo info;
    if (!spooler->printerInfo(handle, 0, &info, &needed)
        && spooler->lastError() != ERROR_INSUFFICIENT_BUFFER) {
        reading->error = spooler->lastError();
        return;
    }
    if (!spooler->printerInfo(handle, needed, &info, &needed)) {
        reading->error = spooler->lastError();
        return;
    }
    reading->printerId = info.printerId;
    // Leaves error at ERROR_SUCCESS and read at false, so judgeQueue() tells the printer is
    // offline and not that the reading failed.
    if (info.attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) {
        reading->offline = true;
        return;
    }
    if (!spooler->queuedJobs(handle, &reading->jobs)) {
        reading->error = spooler->lastError();
        return;
    }
    reading->status = info.status;
    reading->read = true;
}

// Judges the queue of a printer the caller has opened; the handle stays open. Unlike
// checkStatus(), it makes its requests directly on the calling thread.
int CPrinter::queueStatus(SpoolerHandle handle)
{
    if (handle == 0) {
        m_errorText = tr("打印机不存在！");
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 打印机不存在！");
        return 0;
    }
    QueueReading reading;
    PrinterStatus *spooler = PrinterStatus::instance();
    readQueue(spooler, handle, &reading);
    reading.jobs = OwnPrintJobs::others(reading.jobs, spooler->jobUser());
    return judgeQueue(reading);
}

int CPrinter::judgeQueue(const QueueReading &reading)
{
    if (reading.offline) {
        // Found offline, nothing more was read: that is the cause told.
        m_errorText = tr("打印机脱机状态, 请检查后重试!!");
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 打印机离线！");
        return 0;
    }
    if (!reading.read) {
        m_errorText = tr("获取打印机任务失败！");
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 获取打印机任务失败！");
        return 0;
    }
    const quint32 status = reading.status;

    // A printing device skips the table: PRINTING with BUSY goes on to the jobs, while BUSY alone
    // stops here. In the table the first match wins, so PAUSED with OFFLINE is told as paused.
    if (status & PRINTER_STATUS_PRINTING) {
        CLIENT_LOG("运行", LogModule::kPrint, "[打印机操作] 正在打印...");
    } else {
        for (const StatusRow &row : kPrinterRows) {
            if (status & row.bit) {
                CLIENT_LOG("错误", LogModule::kPrint, QString::fromUtf8(row.logText));
                m_errorText = tr(row.errorText);
                return 0;
            }
        }
    }

    if (reading.jobs.isEmpty())
        return 1;

    const quint32 job = reading.jobs.first().status;
    // A first job without any status bit is queued but not moving, which counts as a busy printer.
    if (job == 0) {
        m_errorText = tr("打印机正忙，请稍后再试！");
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 无法连接到打印机！");
        return 0;
    }
    if (job & JOB_STATUS_PRINTING) {
        CLIENT_LOG("运行", LogModule::kPrint, "[打印机操作] 正在打印...");
        if (job & kPrintingJobFaults) {
            m_errorText = tr("打印出错！");
            CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 打印出错！");
            return 0;
        }
    }
    // The first matching row decides: PRINTED with DELETED gives 1, since PRINTED comes first.
    // PRINTING alone matches no row and ends at the 1 below.
    for (const JobRow &row : kJobRows) {
        if (job & row.bit) {
            CLIENT_LOG(row.level, LogModule::kPrint, QString::fromUtf8(row.logText));
            if (row.errorText)
                m_errorText = tr(row.errorText);
            return row.result;
        }
    }
    return 1;
}

// Returns 0 and leaves the three outputs untouched when the queue could not be read or the printer
// is offline. The count covers the jobs that OwnPrintJobs::others() returns, so it can differ from
// the length of the queue.
int CPrinter::printerJobs(SpoolerHandle handle, QVector<quint32> *jobs, quint32 *jobCount,
                          quint32 *printerStatus)
{
    PrinterStatus *spooler = PrinterStatus::instance();
    QueueReading reading;
    readQueue(spooler, handle, &reading);
    if (reading.offline)
        CLIENT_LOG("错误", LogModule::kPrint, "[打印机操作] 打印机离线！");
    if (!reading.read)
        return 0;
    jobs->clear();
    for (const SpoolerQueuedJob &job : OwnPrintJobs::others(reading.jobs, spooler->jobUser()))
        jobs->append(job.status);
    *jobCount = quint32(jobs->size());
    *printerStatus = reading.status;
    return 1;
}
