#pragma once

#include "PrinterStatus.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// PrinterStatus over the CUPS scheduler, asked over IPP on each call.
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
// printer's texts (name, device, model, description, location) in UTF-16.
class CupsPrinterStatus : public PrinterStatus
{
public:
    bool open(const QString &printerName, SpoolerHandle *handle) override;
    bool printerInfo(SpoolerHandle handle, quint32 bufferBytes, SpoolerPrinterInfo *info,
                     quint32 *neededBytes) override;
    bool jobStatuses(SpoolerHandle handle, quint32 first, quint32 count,
                     QVector<quint32> *statuses) override;
    void close(SpoolerHandle handle) override;
    quint32 lastError() const override { return m_lastError; }
    // printer-resolution-default of the queue (from its driver), in dots per inch.
    double dotsPerInch(const QString &printerName) override;

    // cupsCreateJob, cupsStartDocument, cupsWriteRequestData and
    // cupsFinishDocument on the scheduler's default connection.
    bool submitJob(const QString &printerName, const QString &title, const QString &filePath,
                   const JobOptions &options, int *jobId, QString *error) override;
    // Get-Job-Attributes: job-state, job-k-octets, job-state-reasons,
    // job-printer-state-message.
    bool jobInfo(const QString &printerName, int jobId, SpoolerJobInfo *info) override;

    // The table above: printer-state (IPP enum value), printer-is-accepting-jobs
    // and printer-state-reasons to the status word and the attributes.
    static void printerBits(int printerState, bool accepting, const QList<QByteArray> &reasons,
                            quint32 *status, quint32 *attributes);
    // job-state (IPP enum value) to the job's status word; false for a job
    // that is no longer queued.
    static bool jobBits(int jobState, quint32 *status);

private:
    QHash<SpoolerHandle, QByteArray> m_open; // handle -> printer URI
    SpoolerHandle m_nextHandle = 1;
    quint32 m_lastError = 0;
};
