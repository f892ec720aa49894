#pragma once

#include "PrinterStatus.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <functional>

// A print queue that answers what it is told, for tests. Each printer has a
// list of states; every open() of it moves to the next state (the last one
// stays), so a test can script what consecutive checks see. Its calls may
// come from any thread.
class FakePrinterStatus : public PrinterStatus
{
public:
    struct State
    {
        quint32 status = 0;
        quint32 attributes = 0;
        QVector<quint32> jobs;      // status words of the queued jobs, first job first
        quint32 recordBytes = 1024; // size of the printer record
        bool infoFails = false;     // the printer record cannot be read
        bool jobsFail = false;      // the job list cannot be read
    };

    // What the queue does with one job handed to it: refuse it (with the
    // queue's words), or take it and then report `info` of it (a job it
    // cannot be asked about when infoFails). `unanswered`: the server does
    // not answer the job's creation (no id), or, with `created`, it made the
    // job and did not answer the document's sending.
    struct JobOutcome
    {
        bool refused = false;
        QString error;
        SpoolerJobInfo info = takenJob();
        bool infoFails = false;
        bool unanswered = false;
        bool created = false;
    };
    // A job the queue took whole and printed.
    static SpoolerJobInfo takenJob();
    // A job handed to the queue: its printer, title, options and document.
    struct SubmittedJob
    {
        QString printerName;
        QString title;
        JobOptions options;
        QByteArray document;
        int jobId = 0;
    };

    FakePrinterStatus() = default;
    FakePrinterStatus(const FakePrinterStatus &other) { *this = other; }
    FakePrinterStatus &operator=(const FakePrinterStatus &other);

    void setPrinter(const QString &name, const State &state)
    {
        setPrinter(name, QList<State>{state});
    }
    // A printer set for the first time gets an identity of its own
    // (printerId(): 1, 2, ... in turn), kept as its states are set again;
    // removed and set again it gets a new one, as a print server gives a
    // queue deleted and added again.
    void setPrinter(const QString &name, const QList<State> &states);
    void removePrinter(const QString &name);
    // The identity the server gives the printer (one set) from now on (0:
    // none, as a server that does not tell it).
    void setPrinterId(const QString &name, int id);
    // Every call fails as a server that does not answer does.
    void setSilent(bool silent);

    bool open(const QString &printerName, SpoolerHandle *handle) override;
    bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                     quint32 *neededBytes) override;
    bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                     QVector<quint32> *statuses) override;
    void close(SpoolerHandle handle) override;
    quint32 lastError() const override;
    bool printerId(const QString &printerName, int *id) override;

    // The outcomes of the jobs handed to the printer, one per job in turn (the
    // last one stays); without any, every job is taken and printed.
    void setJobOutcomes(const QString &printerName, const QList<JobOutcome> &outcomes);
    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override;
    bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) override;
    bool findJob(const QString &printerName, const QString &title, int *jobId) override;
    bool cancelJob(const QString &printerName, int jobId) override;
    QString jobUser() const override { return QStringLiteral("tester"); }
    // A subscription covers the jobs of its printer made after it; its
    // notices are those of its jobs that ended (as jobInfo() would report
    // them), also once the queue forgot them.
    int subscribeJobEnds(const QString &printerName, int leaseSeconds,
                         const QByteArray &mark) override;
    bool jobEnds(int subscriptionId, QVector<SpoolerJobEnd> *ends, bool *gone) override;
    bool renewSubscription(int subscriptionId, int leaseSeconds) override;
    bool cancelSubscription(int subscriptionId) override;
    bool subscriptions(QVector<Subscription> *list) override;

    // From now on the queue reports `info` of the job (ids count from 1 in
    // submission order; any id for a job the test made up, named by
    // nameJob()). Without a title of its own the answer names the job asked.
    void setJobState(int jobId, const SpoolerJobInfo &info);
    // The queue's job of that id carries this title on this printer: one
    // the test made up (findJob() finds it by its title), or, for a job
    // handed over, another program's job that got its number (the server's
    // numbers began again).
    void nameJob(int jobId, const QString &printerName, const QString &title);
    // The queue no longer lists the jobs (its history was cut or cleared):
    // jobInfo() and findJob() do not know them; their notices stay.
    void forgetJobs(const QList<int> &jobIds);
    // Every subscription is gone (its lease ran out, the server was set up
    // anew): no notice of any job.
    void dropSubscriptions();
    // The changes `change` makes to what the queue says (leaveQueue, then
    // dropSubscriptions, say) are seen whole: no call of another thread is
    // answered while it runs, so a watch asking from its own thread sees the
    // queue as it was before or as it is after, never half changed. A change
    // made in several steps outside it may be seen between them.
    void atOnce(const std::function<void()> &change);
    // At once: the job ended as `end` and the queue no longer lists it (its
    // notice stays with the subscriptions that cover it).
    void leaveQueue(int jobId, const SpoolerJobInfo &end);
    // At once: the job ended as `end` and left the queue, and its number is
    // now another job's (`other`, titled `title` on `printerName`).
    void renumber(int jobId, const SpoolerJobInfo &end, const QString &printerName,
                  const QString &title, const SpoolerJobInfo &other);
    // The queue refuses to cancel jobs (cancelJob() false) while set.
    void refuseCancels(bool refuse);
    // Subscriptions made so far, and those it holds now.
    int subscriptionCount() const;
    int heldSubscriptionCount() const;
    // Sets lastError() of the calling thread (scripted failures).
    static void noteError(quint32 error);
    // The job the queue reports of an id, as jobInfo() would (false: none).
    static SpoolerJobInfo jobIn(SpoolerJobInfo::State state, qint64 kOctets = 12,
                                const QStringList &reasons = {});
    QList<SubmittedJob> submittedJobs() const;
    QList<int> cancelledJobs() const;

    int openCount() const;
    int printerInfoCount() const;
    int jobReadCount() const;
    // Handles opened and not closed yet.
    int openHandles() const;

private:
    struct Printer
    {
        QList<State> states;
        int opened = 0;
        int id = 0;
    };
    bool silent();
    class ChangeLock;

    // Recursive: the changes run inside atOnce() take it again.
    mutable QRecursiveMutex m_mutex;
    QHash<QString, Printer> m_printers;
    QHash<SpoolerHandle, State> m_handles;
    QHash<SpoolerHandle, int> m_handleIds; // the printer's identity when it was opened
    int m_nextPrinterId = 1;
    QHash<QString, QList<JobOutcome>> m_jobOutcomes;
    QHash<int, JobOutcome> m_jobs; // job id -> its outcome
    QHash<int, SpoolerJobInfo> m_later; // job id -> what the queue reports now
    QHash<int, QPair<QString, QString>> m_named; // job id -> (printer, title)
    QList<int> m_forgotten;
    QHash<int, SpoolerJobInfo> m_notices; // ends of jobs the queue no longer lists
    bool m_refuseCancels = false;
    struct FakeSubscription
    {
        int firstJob = 0; // the first job id it covers
        QString printerName;
        QByteArray mark;
    };
    QHash<int, FakeSubscription> m_subscriptions;
    int m_nextSubscription = 1;
    // What the queue reports of a job it knows now (under the lock).
    bool currentInfo(int jobId, SpoolerJobInfo *info) const;
    QList<SubmittedJob> m_submitted;
    QList<int> m_cancelled;
    SpoolerHandle m_nextHandle = 1;
    bool m_silent = false;
    int m_openCount = 0;
    int m_infoCount = 0;
    int m_jobReadCount = 0;
};
