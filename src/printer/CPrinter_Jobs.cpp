// The print system's side of a print job: the job's PDF written whole into
// the print jobs folder, handed to the queue and the queue's report of it.

#include "CPrinter.h"

#include "Code128.h"
#include "OwnPrintJobs.h"
#include "PrintFailures.h"
#include "PrintJobFolder.h"
#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "platform/DiskSpace.h"
#include "platform/SpoolerCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kLayoutDpi = 96;

// The file of one job on the disk: its descriptor while it is written, its
// first write failure, and its removal (at the latest when the last owner
// lets it go). Plain, so that the thread that hands the job over may finish
// and remove it.
class JobFileOnDisk
{
public:
    ~JobFileOnDisk()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        remove();
    }

    bool create(const QString &folder)
    {
        m_name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("job-XXXXXX.pdf")));
        m_fd = ::mkstemps(m_name.data(), 4);
        if (m_fd < 0) {
            m_error = errno;
            m_name.clear();
            return false;
        }
        return true;
    }

    bool write(const char *data, qint64 length)
    {
        if (m_error != 0)
            return false;
        qint64 left = length;
        while (left > 0) {
            const ssize_t done = ::write(m_fd, data, size_t(left));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                m_error = done < 0 ? errno : ENOSPC;
                return false;
            }
            data += done;
            left -= done;
            m_written += done;
        }
        return true;
    }

    // On the disk whole: synced and closed without an error, as long as
    // what was written, a PDF from "%PDF-" to "%%EOF".
    bool finish()
    {
        if (m_fd < 0)
            return false;
        if (m_error == 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
            m_error = errno;
        if (::close(m_fd) != 0 && m_error == 0)
            m_error = errno;
        m_fd = -1;
        if (m_error != 0)
            return false;
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly) || file.size() != m_written) {
            m_error = EIO;
            return false;
        }
        const QByteArray head = file.read(5);
        file.seek(qMax<qint64>(0, file.size() - 32));
        const QByteArray tail = file.readAll().trimmed();
        return head == "%PDF-" && tail.endsWith("%%EOF");
    }

    void remove()
    {
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
        m_name.clear();
    }

    QString path() const { return QFile::decodeName(m_name); }
    int error() const { return m_error; }
    qint64 written() const { return m_written; }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
    qint64 m_written = 0;
};

// The device the PDF writer writes the job's file through, on the thread
// that paints: every write is checked and the first failure's errno kept.
class JobFile : public QIODevice
{
public:
    explicit JobFile(std::shared_ptr<JobFileOnDisk> disk) : m_disk(std::move(disk)) {}

    bool create(const QString &folder)
    {
        return m_disk->create(folder) && open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        return m_disk->write(data, length) ? length : -1;
    }

private:
    std::shared_ptr<JobFileOnDisk> m_disk;
};

// One job's hand-over, on a thread of the print server's calls: the file
// made whole, the job submitted, the first look at it. Shared with the
// thread that waits for it, which may stop waiting first.
struct JobHandOver
{
    std::shared_ptr<JobFileOnDisk> file;
    PrinterStatus *queue = nullptr;
    QString printerName;
    QString title;
    PrinterStatus::JobOptions options;

    std::atomic<int> subscription{0};
    bool whole = false;
    // The subscription was not answered: no job was made.
    bool subscriptionSilent = false;
    bool taken = false;
    quint32 submitError = SpoolerBits::ERROR_SUCCESS;
    int jobId = 0;
    QString queueError;
    bool looked = false;
    quint32 lookError = SpoolerBits::ERROR_SUCCESS;
    SpoolerJobInfo info;

    void run()
    {
        whole = file->finish();
        if (!whole)
            return;
        OwnPrintJobs::sending(title);
        // The server's notices of job ends are subscribed to before the job
        // is made: they tell its end once the queue no longer lists it. A
        // server that does not answer that is not handed the job either.
        bool silent = false;
        subscription = OwnPrintJobs::endSubscription(queue, printerName, &silent);
        if (silent) {
            subscriptionSilent = true;
            submitError = SpoolerBits::ERROR_TIMEOUT;
            queueError = QStringLiteral("Create-Printer-Subscriptions: the print server did not answer");
            file->remove();
            OwnPrintJobs::sent(title);
            return;
        }
        taken = queue->submitJob(printerName, title, file->path(), options, &jobId, &queueError);
        submitError = taken ? SpoolerBits::ERROR_SUCCESS : queue->lastError();
        file->remove();
        if (taken) {
            looked = queue->jobInfo(printerName, jobId, &info);
            lookError = looked ? SpoolerBits::ERROR_SUCCESS : queue->lastError();
        }
        OwnPrintJobs::sent(title);
    }
};

// The print system's words for why a job ended (job-state-reasons, and the
// printer's message), for the log.
QString reasonsText(const SpoolerJobInfo &info)
{
    QStringList parts = info.reasons;
    if (!info.message.isEmpty())
        parts.prepend(info.message);
    return parts.join(QStringLiteral(", "));
}

struct ClerkReason
{
    const char *reason;
    const char *text;
};

// Why the queue did not take a job, in the clerk's words (the source, of
// CPrinter's context): the print server could not be reached, the printer
// is gone, or the server refused it (with the reason where it means
// something to a clerk).
const char *notTakenText(quint32 error, const QString &serverWords)
{
    if (error == SpoolerBits::ERROR_NO_SERVER)
        return QT_TRANSLATE_NOOP(
            "CPrinter", "无法连接打印服务器，打印任务未交给打印机。请检查打印服务是否已启动后重试。");
    if (error == SpoolerBits::ERROR_INVALID_PRINTER_NAME)
        return QT_TRANSLATE_NOOP("CPrinter", "打印机不存在（可能已被删除），打印任务未交给打印机。");
    static const ClerkReason refusals[] = {
        {"-not-accepting-jobs",
         QT_TRANSLATE_NOOP("CPrinter", "打印机未接收打印任务（打印机已设为拒绝接收打印任务）。")},
        {"-document-format-not-supported",
         QT_TRANSLATE_NOOP("CPrinter", "打印机未接收打印任务（打印机不支持该打印内容格式）。")},
    };
    for (const ClerkReason &refusal : refusals) {
        if (serverWords.contains(QLatin1String(refusal.reason)))
            return refusal.text;
    }
    return QT_TRANSLATE_NOOP("CPrinter", "打印机未接收打印任务。");
}

// Why a job did not go, of CPrinter's context.
const char *const kNoAnswer =
    QT_TRANSLATE_NOOP("CPrinter", "打印服务器无应答，未能确认打印任务是否已交给打印机。");
const char *const kFileIncomplete = QT_TRANSLATE_NOOP("CPrinter", "打印文件生成不完整。");
const char *const kFileUnwritable = QT_TRANSLATE_NOOP("CPrinter", "打印文件无法写入：");
const char *const kFolderUnwritable =
    QT_TRANSLATE_NOOP("CPrinter", "打印文件无法写入打印任务文件夹，请检查该文件夹后重试。");
const char *const kNothingSent =
    QT_TRANSLATE_NOOP("CPrinter", "打印服务器无应答，此后的面单均未发给打印机。");

QString recorded(const char *source)
{
    return said(Wording::Record, "CPrinter", source);
}

} // namespace

PrinterStatus::JobOptions CPrinter::jobOptions(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    PrinterStatus::JobOptions options;
    options.append({QByteArrayLiteral("media"), layout.pageSize().key().toLocal8Bit()});
    if (printer.copyCount() > 1) {
        options.append({QByteArrayLiteral("copies"), QByteArray::number(printer.copyCount())});
        if (printer.collateCopies())
            options.append({QByteArrayLiteral("Collate"), QByteArrayLiteral("True")});
    }
    QByteArray sides = QByteArrayLiteral("one-sided");
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexAuto:
        sides = layout.orientation() == QPageLayout::Portrait
                    ? QByteArrayLiteral("two-sided-long-edge")
                    : QByteArrayLiteral("two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        sides = QByteArrayLiteral("two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        sides = QByteArrayLiteral("two-sided-short-edge");
        break;
    }
    options.append({QByteArrayLiteral("sides"), sides});
    if (layout.orientation() == QPageLayout::Landscape)
        options.append({QByteArrayLiteral("landscape"), QByteArray()});
    return options;
}

QString CPrinter::jobInfoFailure(const SpoolerJobInfo &info)
{
    return PrintFailures::ofJob(info);
}

void CPrinter::refuseJobs(const QString &failure, const QString &record, const QString &log,
                          bool diskFull)
{
    m_jobFailure = failure;
    m_jobFailureRecord = record;
    m_jobDiskFull = diskFull;
    CLIENT_LOG("错误", LogModule::kPrint,
               QStringLiteral("[打印机操作] 打印任务未交给打印机，打印机：%1，%2")
                   .arg(m_printerName, log));
}

CPrinter::JobResult CPrinter::spoolJob(const PaintFn &paint)
{
    if (jobRefused())
        return JobResult::NotTaken;

    QPrinter *device = printer();
    const QString folder = PrintJobFolder::current();
    auto handOver = std::make_shared<JobHandOver>();
    handOver->file = std::make_shared<JobFileOnDisk>();
    bool created = false;
    {
        JobFile file(handOver->file);
        created = file.create(folder);
        if (created) {
            QPdfWriter writer(&file);
            writer.setResolution(kLayoutDpi);
            writer.setPageLayout(device->pageLayout());
            writer.setTitle(device->docName());
            const DeviceDots::Scope dots(&writer, dotsPerInch());
            const JobResult painted = printJob(&writer, paint);
            if (painted != JobResult::Printed)
                return painted;
        }
    }
    handOver->queue = PrinterStatus::instance();
    handOver->printerName = m_printerName;
    handOver->title = OwnPrintJobs::newTitle(device->docName());
    handOver->options = jobOptions(*device);
    if (created && m_onJobGoing)
        m_onJobGoing({m_printerName, 0, handOver->title,
                      m_lastJob.printerName == m_printerName ? m_lastJob.subscription : 0,
                      m_printerId});
    // The window paints on while the file is made whole and the print
    // server takes the job (or does not answer).
    const bool ended = !created || SpoolerCall::run([handOver] { handOver->run(); }, jobBoundMs());
    if (!ended) {
        // The hand-over goes on by itself; what the server made of it is told
        // by the job's state once it answers.
        m_lastJob = {m_printerName, 0, handOver->title, handOver->subscription, m_printerId};
        refuseJobs(tr(kNoAnswer), recorded(kNoAnswer),
                   QStringLiteral("打印服务器无应答，打印任务：%1").arg(handOver->title));
        return JobResult::Unanswered;
    }
    const JobFileOnDisk &file = *handOver->file;
    if (!created || !handOver->whole) {
        const int error = file.error();
        if (error == 0) {
            refuseJobs(tr(kFileIncomplete), recorded(kFileIncomplete),
                       QStringLiteral("打印文件不完整，%1字节").arg(file.written()));
            return JobResult::NotTaken;
        }
        const bool full = DiskSpace::isFullError(error, folder);
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        refuseJobs(full ? tr(kFileUnwritable) + DatabaseOperator::diskFullText()
                        : tr(kFolderUnwritable),
                   full ? recorded(kFileUnwritable) + QString::fromUtf8(DatabaseOperator::kDiskFullSource)
                        : recorded(kFolderUnwritable),
                   QStringLiteral("写入打印文件失败：%1，目录：%2").arg(why, folder), full);
        return JobResult::NotTaken;
    }

    const int jobId = handOver->jobId;
    const QString &title = handOver->title;
    if (handOver->subscriptionSilent) {
        // Nothing of the job was sent: the print server made none, and no
        // later label of this printer goes either.
        m_lastJob = {m_printerName, 0, title, 0, m_printerId};
        refuseJobs(tr(kNothingSent), recorded(kNothingSent),
                   QStringLiteral("打印服务器无应答，打印任务未建立：%1，%2")
                       .arg(title, handOver->queueError));
        return JobResult::NotTaken;
    }
    if (!handOver->taken && handOver->submitError == SpoolerBits::ERROR_TIMEOUT) {
        // The server's own words stay in the log.
        m_lastJob = {m_printerName, jobId, title, handOver->subscription, m_printerId};
        refuseJobs(tr(kNoAnswer), recorded(kNoAnswer),
                   QStringLiteral("打印服务器无应答，打印任务：%1，任务号：%2，%3")
                       .arg(title)
                       .arg(jobId)
                       .arg(handOver->queueError));
        return JobResult::Unanswered;
    }
    m_lastJob = {m_printerName, handOver->taken ? jobId : 0, title, handOver->subscription,
                 m_printerId};
    if (!handOver->taken) {
        // The clerk reads what happened; the operation and the server's or
        // the system's own words stay in the log.
        const char *why = notTakenText(handOver->submitError, handOver->queueError);
        refuseJobs(tr(why), recorded(why),
                   QStringLiteral("打印机未接收打印任务：%1（任务号：%2）")
                       .arg(handOver->queueError)
                       .arg(jobId));
        return JobResult::NotTaken;
    }
    if (!handOver->looked) {
        // The queue took the whole document; only its report is missing.
        CLIENT_LOG("警告", LogModule::kPrint,
                   QStringLiteral("[打印机操作] 无法获取打印任务%1的状态%2")
                       .arg(jobId)
                       .arg(handOver->lookError == SpoolerBits::ERROR_TIMEOUT
                                ? QStringLiteral("（打印服务器无应答）")
                                : QString()));
        return JobResult::Printed;
    }
    const QString failure = jobInfoFailure(handOver->info);
    if (!failure.isEmpty()) {
        refuseJobs(PrintFailures::shown(failure), failure,
                   QStringLiteral("打印任务%1：%2（%3）")
                       .arg(jobId)
                       .arg(failure, reasonsText(handOver->info)));
        return JobResult::NotTaken;
    }
    return JobResult::Printed;
}
