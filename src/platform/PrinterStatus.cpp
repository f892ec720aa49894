/*
 * Chooses the print queue implementation callers get and holds the time limits for requests. An
 * installed object takes precedence over the built-in CUPS one. The pointer and both limits are
 * atomics, so threads can read them during a change.
 */
#include "PrinterStatus.h"

#include "PrinterStatusCups.h"

#include <atomic>

namespace {
// Read by the threads that ask the print server.
std::atomic<PrinterStatus *> g_installed{nullptr};
} // namespace

PrinterStatus *PrinterStatus::instance()
{
    if (PrinterStatus *installed = g_installed.load())
        return installed;
    return printSystem();
}

PrinterStatus *PrinterStatus::printSystem()
{
    static CupsPrinterStatus cups;
    return &cups;
}

void PrinterStatus::install(PrinterStatus *status)
{
    g_installed.store(status);
}

bool PrinterStatus::queuedJobs(SpoolerHandle handle, QVector<SpoolerQueuedJob> *jobs)
{
    jobs->clear();
    QVector<quint32> statuses;
    // The largest count asks for the whole queue. Jobs built from it keep id 0 and documents -1.
    if (!jobStatuses(handle, 0, 0xffffffffu, &statuses))
        return false;
    for (const quint32 status : qAsConst(statuses)) {
        SpoolerQueuedJob job;
        job.status = status;
        jobs->append(job);
    }
    return true;
}

namespace {
constexpr int kConnectMs = 3000;
constexpr int kAnswerMs = 5000;
std::atomic<int> g_connectMs{kConnectMs};
std::atomic<int> g_answerMs{kAnswerMs};
} // namespace

int PrinterStatus::connectMs()
{
    return g_connectMs.load();
}

int PrinterStatus::answerMs()
{
    return g_answerMs.load();
}

// With the defaults this is 3000 + 5000 + 1500 = 9500 ms.
int PrinterStatus::requestBoundMs()
{
    // The client library waits a second for an early answer before it
    // waits for the answer itself.
    return connectMs() + answerMs() + 1500;
}

void PrinterStatus::setTimeouts(int connectMs, int answerMs)
{
    g_connectMs.store(connectMs > 0 ? connectMs : kConnectMs);
    g_answerMs.store(answerMs > 0 ? answerMs : kAnswerMs);
}

QString PrinterStatus::queueOfUri(const QByteArray &uri)
{
    // Cut before decoding, so an encoded slash stays in the name: "printers/a%2Fb" gives "a/b".
    const int slash = uri.lastIndexOf('/');
    const QByteArray last = slash >= 0 ? uri.mid(slash + 1) : uri;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(last));
}
