#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// What the printing code asks of the print queue: open a printer by name,
// read its status word and attributes, read the status words of its first
// jobs, close it; hand it a print job and ask what became of it. The
// answers use the status bits below, so the printer checks test one set of
// values whatever system answers them.
//
// The default implementation asks the CUPS scheduler (CUPS_SERVER or the
// client configuration decide which one). Tests install a FakePrinterStatus.

namespace SpoolerBits {

// Printer status word.
constexpr quint32 PRINTER_STATUS_PAUSED = 0x1;
constexpr quint32 PRINTER_STATUS_ERROR = 0x2;
constexpr quint32 PRINTER_STATUS_PENDING_DELETION = 0x4;
constexpr quint32 PRINTER_STATUS_PAPER_JAM = 0x8;
constexpr quint32 PRINTER_STATUS_PAPER_OUT = 0x10;
constexpr quint32 PRINTER_STATUS_MANUAL_FEED = 0x20;
constexpr quint32 PRINTER_STATUS_PAPER_PROBLEM = 0x40;
constexpr quint32 PRINTER_STATUS_OFFLINE = 0x80;
constexpr quint32 PRINTER_STATUS_IO_ACTIVE = 0x100;
constexpr quint32 PRINTER_STATUS_BUSY = 0x200;
constexpr quint32 PRINTER_STATUS_PRINTING = 0x400;
constexpr quint32 PRINTER_STATUS_OUTPUT_BIN_FULL = 0x800;
constexpr quint32 PRINTER_STATUS_NOT_AVAILABLE = 0x1000;
constexpr quint32 PRINTER_STATUS_WAITING = 0x2000;
constexpr quint32 PRINTER_STATUS_PROCESSING = 0x4000;
constexpr quint32 PRINTER_STATUS_INITIALIZING = 0x8000;
constexpr quint32 PRINTER_STATUS_WARMING_UP = 0x10000;
constexpr quint32 PRINTER_STATUS_TONER_LOW = 0x20000;
constexpr quint32 PRINTER_STATUS_NO_TONER = 0x40000;
constexpr quint32 PRINTER_STATUS_PAGE_PUNT = 0x80000;
constexpr quint32 PRINTER_STATUS_USER_INTERVENTION = 0x100000;
constexpr quint32 PRINTER_STATUS_OUT_OF_MEMORY = 0x200000;
constexpr quint32 PRINTER_STATUS_DOOR_OPEN = 0x400000;
constexpr quint32 PRINTER_STATUS_SERVER_UNKNOWN = 0x800000;
constexpr quint32 PRINTER_STATUS_POWER_SAVE = 0x1000000;
constexpr quint32 PRINTER_STATUS_SERVER_OFFLINE = 0x2000000;

// Printer attributes.
constexpr quint32 PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x400;

// Job status word.
constexpr quint32 JOB_STATUS_PAUSED = 0x1;
constexpr quint32 JOB_STATUS_ERROR = 0x2;
constexpr quint32 JOB_STATUS_DELETING = 0x4;
constexpr quint32 JOB_STATUS_SPOOLING = 0x8;
constexpr quint32 JOB_STATUS_PRINTING = 0x10;
constexpr quint32 JOB_STATUS_OFFLINE = 0x20;
constexpr quint32 JOB_STATUS_PAPEROUT = 0x40;
constexpr quint32 JOB_STATUS_PRINTED = 0x80;
constexpr quint32 JOB_STATUS_DELETED = 0x100;
constexpr quint32 JOB_STATUS_BLOCKED_DEVQ = 0x200;
constexpr quint32 JOB_STATUS_USER_INTERVENTION = 0x400;
constexpr quint32 JOB_STATUS_RESTART = 0x800;
constexpr quint32 JOB_STATUS_COMPLETE = 0x1000;

// Error numbers of lastError().
constexpr quint32 ERROR_SUCCESS = 0;
constexpr quint32 ERROR_INVALID_HANDLE = 6;
constexpr quint32 ERROR_INSUFFICIENT_BUFFER = 122;
constexpr quint32 ERROR_INVALID_PRINTER_NAME = 1801;
constexpr quint32 ERROR_NOT_READY = 21; // the queue could not be asked
constexpr quint32 ERROR_TIMEOUT = 1460;  // the print server did not answer in time
// The print server could not be reached at all (nothing was sent to it: it
// is not running, or refused the connection).
constexpr quint32 ERROR_NO_SERVER = 1722;

// Size of the fixed part of one printer record; the texts of the record come
// on top of it as UTF-16 with a terminating zero each.
constexpr quint32 PRINTER_INFO_FIXED_BYTES = 136;

} // namespace SpoolerBits

// Handle of an open printer; 0 is no printer.
using SpoolerHandle = quintptr;

// What the queue reports of one job it was given.
struct SpoolerJobInfo
{
    enum class State { Unknown, Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };
    State state = State::Unknown;
    qint64 kOctets = -1; // job-k-octets: the document as received, in KiB rounded up; -1 unknown
    // number-of-documents: the documents the server holds whole for the job
    // (a document still on its way is not counted); -1 unknown.
    int documents = -1;
    QStringList reasons; // job-state-reasons
    QString message;     // job-printer-state-message
    // Which job the answer is about: its title (job-name, empty when the
    // server does not tell it to this user) and its queue.
    QString title;
    QString printerName;
};

// The print server's notice of a job's end, kept for a subscriber (of the
// subscription the job was made under) also after the job left the queue's
// history.
struct SpoolerJobEnd
{
    int jobId = 0;
    QString title;       // job-name
    QString printerName; // printer-name
    SpoolerJobInfo info; // its end: completed, cancelled or aborted, and why
};

// One job of a printer's queue (not yet completed), as the checks see it.
struct SpoolerQueuedJob
{
    int id = 0;
    quint32 status = 0; // the job's status word
    QString title;      // job-name
    QString user;       // job-originating-user-name
    QStringList reasons; // job-state-reasons
    int documents = -1;  // number-of-documents; -1 unknown
};

// The printer record the checks read.
struct SpoolerPrinterInfo
{
    quint32 attributes = 0;
    quint32 status = 0;
    quint32 jobCount = 0;
    // The queue's identity at the print server (PrinterStatus::printerId);
    // 0 when the server gives none.
    int printerId = 0;
};

// Every call may be made from any thread, and every call that asks the print
// server is bounded in time: a server that does not answer makes the call fail
// with lastError() ERROR_TIMEOUT after a few seconds.
class PrinterStatus
{
public:
    virtual ~PrinterStatus() = default;

    // Opens the printer; false (and *handle 0) when there is no such printer
    // or the queue cannot be reached.
    virtual bool open(const QString &printerName, SpoolerHandle *handle) = 0;

    // Reads the printer record into a buffer of bufferBytes. *neededBytes
    // always receives the size the record takes. When the buffer is too small
    // the result is false and lastError() is ERROR_INSUFFICIENT_BUFFER; a
    // buffer of 0 bytes thus asks for the size alone.
    virtual bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                             quint32 *neededBytes) = 0;

    // The status words of at most `count` jobs from position `first` of the
    // queue, in queue order. False when the queue cannot be read.
    virtual bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                             QVector<quint32> *statuses) = 0;

    // Every job of the queue not yet completed, in queue order, with its
    // title and user where the queue tells them (by default the status words
    // of jobStatuses() alone). False when the queue cannot be read.
    virtual bool queuedJobs(SpoolerHandle handle, QVector<SpoolerQueuedJob> *jobs);

    virtual void close(SpoolerHandle handle) = 0;

    // The error number of the last failed call of this thread
    // (SpoolerBits::ERROR_*).
    virtual quint32 lastError() const = 0;

    // The dots per inch the printer prints with by default (its print head or
    // its driver's default resolution, across the paper); 0 when unknown.
    virtual double dotsPerInch(const QString &printerName)
    {
        Q_UNUSED(printerName)
        return 0;
    }

    // The print server's identity of the printer of that name as it stands:
    // each queue the server adds gets a number of its own, kept over the
    // server's restarts, and a queue deleted and added again gets a new,
    // higher one (a server set up anew gives the numbers out again from the
    // start). True when the server answered, with *id 0 when it gives none;
    // false when it could not be asked or has no such printer (lastError():
    // ERROR_INVALID_PRINTER_NAME).
    virtual bool printerId(const QString &printerName, int *id)
    {
        Q_UNUSED(printerName)
        *id = 0;
        return true;
    }

    // The printers a print dialog lists (queues and their saved option sets
    // as "queue/instance") and the default one (empty when none). False when
    // the print server could not be asked (lastError() tells why).
    virtual bool printers(QStringList *names, QString *defaultName)
    {
        Q_UNUSED(names)
        Q_UNUSED(defaultName)
        return false;
    }

    // ---- print jobs ----
    // Options of a job (name, value), as `lp -o` takes them.
    using JobOptions = QList<QPair<QByteArray, QByteArray>>;

    // Hands the PDF document at filePath to the printer as one job: the job
    // is created, the whole file is sent and the queue's answer to each step
    // is checked. True with *jobId when the queue took the document; false
    // with *error (the queue's own words) when it refused a step or the file
    // could not be read whole. A job whose document was refused is cancelled.
    // False with lastError() ERROR_TIMEOUT when the server did not answer a
    // step: whether the job exists, and whether it has its document, is then
    // unknown; *jobId is the job's id when the server had answered its
    // creation, else 0 (the job is found by its title: findJob()). False
    // with lastError() ERROR_NO_SERVER when the server could not be reached
    // for a step (*jobId tells whether the job was made before).
    virtual bool submitJob(const QString &printerName, const QString &title,
                           const QString &filePath, const JobOptions &options, int *jobId,
                           QString *error) = 0;

    // What the queue reports of a job submitJob() made; false (and *info
    // untouched) when the queue could not be asked or does not know the job
    // (lastError(): ERROR_TIMEOUT no answer, ERROR_INVALID_PRINTER_NAME no
    // such job or printer, ERROR_NOT_READY another failure). The answer names
    // the job it is about (info->title, info->printerName): after a restart
    // of the server its number may belong to another job.
    virtual bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) = 0;

    // The job of this user titled `title` on the printer, finished or not
    // (as long as the queue keeps it): true with *jobId when the server
    // answered, *jobId 0 when it holds no such job; false when it could not
    // be asked.
    virtual bool findJob(const QString &printerName, const QString &title, int *jobId)
    {
        Q_UNUSED(printerName)
        Q_UNUSED(title)
        *jobId = 0;
        return false;
    }

    // Cancels a job of this user; true when the queue ended it or it had
    // already ended.
    virtual bool cancelJob(const QString &printerName, int jobId)
    {
        Q_UNUSED(printerName)
        Q_UNUSED(jobId)
        return false;
    }

    // ---- the ends of jobs, kept for a subscriber ----
    // A subscription to the print server's notices of the ends of the jobs
    // of one printer (pulled by the subscriber, of every user's jobs on that
    // queue: completed, cancelled, aborted), leased for leaseSeconds and
    // carrying `mark` (at most kSubscriptionMarkBytes) for Get-Subscriptions
    // to tell it by: its id; 0 when none was made (lastError() why:
    // ERROR_TIMEOUT no answer, ERROR_NOT_READY refused, as by a server that
    // holds as many subscriptions as it takes).
    static constexpr int kSubscriptionMarkBytes = 63;
    virtual int subscribeJobEnds(const QString &printerName, int leaseSeconds,
                                 const QByteArray &mark)
    {
        Q_UNUSED(printerName)
        Q_UNUSED(leaseSeconds)
        Q_UNUSED(mark)
        return 0;
    }
    // The notices of job ends the subscription holds (of the jobs that ended
    // since it was made, as many as the server keeps). True when the server
    // answered: *ends empty when it holds none, and *gone too when it no
    // longer holds the subscription (its lease ran out, it was ended, the
    // server was set up anew, the number is another user's now); false when
    // it could not be asked. No subscription (id 0) holds no notice and is
    // not gone.
    virtual bool jobEnds(int subscriptionId, QVector<SpoolerJobEnd> *ends, bool *gone)
    {
        Q_UNUSED(subscriptionId)
        ends->clear();
        *gone = false;
        return true;
    }
    // Starts the lease of the subscription anew; false when the server did
    // not (lastError(): ERROR_INVALID_PRINTER_NAME it holds no such
    // subscription of this user).
    virtual bool renewSubscription(int subscriptionId, int leaseSeconds)
    {
        Q_UNUSED(subscriptionId)
        Q_UNUSED(leaseSeconds)
        return false;
    }
    // Ends a subscription of this user (Cancel-Subscription): true when the
    // server ended it or holds none of that id.
    virtual bool cancelSubscription(int subscriptionId)
    {
        Q_UNUSED(subscriptionId)
        return false;
    }
    // The subscriptions the server holds for this user (jobUser()); false
    // when it could not be asked.
    struct Subscription
    {
        int id = 0;
        QString user;        // notify-subscriber-user-name
        QByteArray mark;     // notify-user-data
        QString printerName; // of a printer's subscription; empty: the server's or a job's
        int jobId = 0;       // of a job's subscription
    };
    virtual bool subscriptions(QVector<Subscription> *list)
    {
        list->clear();
        return false;
    }

    // The queue's name in a printer URI of the server's answers
    // ("ipp://host/printers/%E9%9D%A2%E5%8D%95"), as the server means it:
    // the last part of the path, percent-decoded, in UTF-8 ("面单").
    static QString queueOfUri(const QByteArray &uri);

    // The user name this program's jobs are made under.
    virtual QString jobUser() const { return {}; }

    // How long a call waits for the print server: to connect, and for each
    // answer (each pause in the middle of one). A request that the server
    // does not answer thus ends after answerMs() and a little more.
    static int connectMs();
    static int answerMs();
    // The longest one request takes when the server does not answer.
    static int requestBoundMs();
    // Tests shorten the waits; 0 restores the defaults (3 s, 5 s).
    static void setTimeouts(int connectMs, int answerMs);

    // The installed implementation; the CUPS one unless a test installed its own.
    static PrinterStatus *instance();
    // The CUPS one, whatever is installed (the printer list of the print
    // dialogs, which tests replace on their own: PrinterCatalogue).
    static PrinterStatus *printSystem();
    // Installs an implementation (nullptr: the CUPS one). The caller keeps
    // ownership and restores nullptr before destroying it.
    static void install(PrinterStatus *status);
};
