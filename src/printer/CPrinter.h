#pragma once

#include "platform/PrinterStatus.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <functional>

class PrintJobSink;
class QPaintDevice;
class QPainter;
class QPrinter;

// The printer device of one printer object: the QPrinter the layouts paint on
// (96 dots per inch, no margins, custom paper) and the check whether the print
// queue reports the printer ready. When it is not, errorText() says why.
class CPrinter
{
    Q_DECLARE_TR_FUNCTIONS(CPrinter)

public:
    explicit CPrinter(const QString &printerName);
    ~CPrinter();
    CPrinter(const CPrinter &) = delete;
    CPrinter &operator=(const CPrinter &) = delete;

    QPrinter *printer() const { return m_printer; }

    // Opens the printer in the print queue and checks printer and queue; true = ready.
    bool checkStatus();
    // Whether the QPrinter took the printer: it is valid and prints to the
    // printer of that name (Qt falls back to another printer or to PDF output
    // for a name it does not know).
    bool acceptsPrinter() const;
    QString errorText() const { return m_errorText; }

    // 1 ready, 0 not ready: the printer's status and that of its first job.
    int queueStatus(SpoolerHandle handle);
    // Reads the printer record and the job list; 1 done, 0 failed.
    int printerJobs(SpoolerHandle handle, QVector<quint32> *jobs, quint32 *jobCount,
                    quint32 *printerStatus);

    // ---- print jobs ----
    // Every label, sheet or page is one job: a painter is begun, the job is
    // painted on it and the painter is ended.
    enum class JobResult { Printed, NotBegun, NotEnded };
    using PaintFn = std::function<void(QPainter *painter)>;

    // One job on the printer with its current page set-up; with a sink
    // installed the job goes to the sink instead of the print system. The
    // barcodes of a job for the print system lie on the printer's dots.
    JobResult printJob(const PaintFn &paint);
    // The dots per inch the printer prints with, asked of the print queue
    // once; 0 when it does not say.
    double dotsPerInch();
    // One job on any paint device.
    static JobResult printJob(QPaintDevice *device, const PaintFn &paint);
    // Starts the next page of the job the painter draws (printer, PDF or a
    // sink's image); false when the painter's device has no pages.
    static bool newPage(QPainter *painter);

    // Hands every job of this printer to `sink` (null: the print system).
    void setSink(PrintJobSink *sink) { m_sink = sink; }
    PrintJobSink *sink() const { return m_sink; }
    // The sink that printers constructed from now on start with.
    static void setDefaultSink(PrintJobSink *sink);

    // Replaces acceptsPrinter() (tests whose print queue is a fake that the
    // print system does not know); empty: the real check.
    using AcceptFn = std::function<bool(const QPrinter &printer, const QString &printerName)>;
    static void setAcceptCheck(AcceptFn check);

private:
    QString m_printerName;
    QString m_errorText;
    QPrinter *m_printer = nullptr;
    PrintJobSink *m_sink = nullptr;
    double m_dotsPerInch = -1; // not asked yet
};
