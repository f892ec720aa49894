#pragma once

#include "PrinterStatus.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

// PrinterStatus over the CUPS scheduler, asked over IPP on each call.
//
// Every request goes on a connection of its own, made for it (with
// httpConnect2, to the server that CUPS_SERVER or the client configuration
// name, encrypted as they say) and closed after it, so that no two threads
// share one; connecting and every wait for the server are bounded
// (PrinterStatus::connectMs, answerMs). The errors told are the server's
// answer to the request (its status-message and status code) or what the
// connection said, read before anything else runs.
//
// How the scheduler's answers become status bits:
//
//   CUPS                                           status bits
//   printer-state stopped                          PRINTER_STATUS_PAUSED
//   printer-state processing                       PRINTER_STATUS_PRINTING
//   printer-is-accepting-jobs false                attribute PRINTER_ATTRIBUTE_WORK_OFFLINE
//   printer-state-reasons media-empty              PRINTER_STATUS_PAPER_OUT
//                         media-jam                PRINTER_STATUS_PAPER_JAM
//                         door-open                PRINTER_STATUS_DOOR_OPEN
//                         toner-empty              PRINTER_STATUS_NO_TONER
//                         offline-report           PRINTER_STATUS_OFFLINE
//   (a reason counts bare or with "-error" or "-report"; "-warning" reasons
//    do not stop printing and set nothing)
//
//   job-state pending                              0
//   job-state held                                 JOB_STATUS_PAUSED
//   job-state processing                           JOB_STATUS_PRINTING
//   job-state stopped                              JOB_STATUS_PAUSED
//   completed, cancelled and aborted jobs are not part of the queue.
//
// The size of the printer record is reckoned as the fixed part plus the
// printer's texts (name, device, model, description, location) in UTF-16;
// its printerId is the queue's printer-id.
class CupsPrinterStatus : public PrinterStatus
{
public:
    bool open(const QString &printerName, SpoolerHandle *handle) override;
    bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                     quint32 *neededBytes) override;
    bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                     QVector<quint32> *statuses) override;
    // Get-Jobs (not completed, every user): job-id, job-state, job-name,
    // job-originating-user-name, job-state-reasons.
    bool queuedJobs(SpoolerHandle handle, QVector<SpoolerQueuedJob> *jobs) override;
    void close(SpoolerHandle handle) override;
    quint32 lastError() const override;
    // printer-resolution-default of the queue (from its driver), in dots per inch.
    double dotsPerInch(const QString &printerName) override;
    // printer-id (from the scheduler's NextPrinterId, which printers.conf
    // keeps); 0 when the server gives none.
    bool printerId(const QString &printerName, int *id) override;
    // The destinations as the client library lists them (cupsGetDests2 on a
    // connection of our own): the queues, the instances of the user's
    // lpoptions, the default among them.
    bool printers(QStringList *names, QString *defaultName) override;

    // Create-Job, then Send-Document with the file (each on a connection of
    // its own); a document refused or not sent whole is followed by
    // Cancel-Job.
    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override;
    // Get-Job-Attributes: job-state, job-k-octets, job-state-reasons,
    // job-printer-state-message, job-name and the queue of job-printer-uri
    // (percent-decoded: queueOfUri).
    bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) override;
    // Get-Jobs (all, my-jobs) and the job-name.
    bool findJob(const QString &printerName, const QString &title, int *jobId) override;
    // Cancel-Job (the job stays in the queue's history, cancelled).
    bool cancelJob(const QString &printerName, int jobId) override;
    // Create-Printer-Subscriptions on the printer's URI: job-completed events
    // (sent for every end of a job of that queue: completed, cancelled,
    // aborted), pulled ("ippget"), the mark as notify-user-data. The
    // scheduler ends the subscription with its printer (a printer deleted
    // with its jobs leaves no notice of them).
    int subscribeJobEnds(const QString &printerName, int leaseSeconds,
                         const QByteArray &mark) override;
    // Get-Notifications of the subscription from its first event kept. The
    // queue of a notice is its printer-name (notify-printer-uri decoded when
    // it has none).
    bool jobEnds(int subscriptionId, QVector<SpoolerJobEnd> *ends, bool *gone) override;
    // Renew-Subscription with the lease.
    bool renewSubscription(int subscriptionId, int leaseSeconds) override;
    // Cancel-Subscription.
    bool cancelSubscription(int subscriptionId) override;
    // Get-Subscriptions at the server with my-subscriptions: each with its
    // owner, notify-user-data and notify-printer-uri (decoded).
    bool subscriptions(QVector<Subscription> *list) override;
    // cupsUser(): the requesting-user-name of every request.
    QString jobUser() const override;

    // The table above: printer-state (IPP enum value), printer-is-accepting-jobs
    // and printer-state-reasons to the status word and the attributes.
    static void printerBits(int printerState, bool accepting, const QList<QByteArray> &reasons,
                            quint32 *status, quint32 *attributes);
    // job-state (IPP enum value) to the job's status word; false for a job
    // that is no longer queued.
    static bool jobBits(int jobState, quint32 *status);

private:
    QByteArray uriOf(SpoolerHandle handle);

    QMutex m_mutex; // guards the two below
    QHash<SpoolerHandle, QByteArray> m_open; // handle -> printer URI
    SpoolerHandle m_nextHandle = 1;
};
