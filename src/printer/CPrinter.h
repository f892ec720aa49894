#pragma once

#include "PrintWords.h"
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
//
// What asks the print server (the check, the job's hand-over and first look,
// the printer's resolution) runs on a thread of the print server's calls
// while the calling thread, when it is the windows' thread, waits in a local
// event loop that paints but takes no user input (SpoolerCall). A server
// that does not answer ends each wait after a few seconds.
class CPrinter
{
    Q_DECLARE_TR_FUNCTIONS(CPrinter)

public:
    explicit CPrinter(const QString &printerName);
    ~CPrinter();
    CPrinter(const CPrinter &) = delete;
    CPrinter &operator=(const CPrinter &) = delete;

    // The printer device the layouts set their page on. Made by the check
    // on a thread of the print server's calls (Qt's printer asks the print
    // server about the printer when it is made); a printer never checked
    // makes it here, on the calling thread.
    QPrinter *printer();

    // Opens the printer in the print queue and checks printer and queue; true = ready.
    // The queue's jobs of this program (OwnPrintJobs) do not count, and those
    // of them that never got their document are cancelled first. Makes the
    // printer device first when it is not made yet.
    // The check also reads the printer's identity at the print server, kept
    // with each job that goes after it (SpooledJob::printerId).
    bool checkStatus();
    // The last check ended because the print server did not answer in time
    // (errorText() says so).
    bool checkUnanswered() const { return m_checkUnanswered; }
    // Whether the QPrinter took the printer: it is valid and prints to the
    // printer of that name (Qt falls back to another printer or to PDF output
    // for a name it does not know).
    bool acceptsPrinter() const;
    QString errorText() const { return m_errorText; }

    // 1 ready, 0 not ready: the printer's status and that of its first job
    // (asked on the calling thread).
    int queueStatus(SpoolerHandle handle);
    // Reads the printer record and the job list (without this program's
    // jobs); 1 done, 0 failed.
    int printerJobs(SpoolerHandle handle, QVector<quint32> *jobs, quint32 *jobCount,
                    quint32 *printerStatus);

    // ---- print jobs ----
    // Every label, sheet or page is one job: a painter is begun, the job is
    // painted on it and the painter is ended.
    // NotTaken: painted, but the job's file could not be written whole, the
    // print server did not answer the subscription the job is made under (no
    // job was made), or the print queue did not take it (jobFailure() says
    // why).
    // Unanswered: the job went to the print server but it did not answer in
    // time; whether the queue took it is not known yet (lastJob() names it,
    // to be settled by the job's state once the server answers). Like
    // NotTaken, it stops this printer's jobs: later ones are NotTaken at
    // once, and jobFailure() says that the print server did not answer.
    enum class JobResult { Printed, NotBegun, NotEnded, NotTaken, Unanswered };

    // The last job handed to the print system: the printer, the queue's job
    // id (0 while not known: the request that makes it was not answered) and
    // the job's title, which names this job alone (found by it at the queue
    // when its id was never heard: PrinterStatus::findJob). Set by every job
    // that reached the hand-over: Printed and NotTaken by the queue with the
    // id of a job the queue took (0 when it refused the job), Unanswered
    // with the id when the server had answered the job's creation, else 0.
    struct SpooledJob
    {
        QString printerName;
        int jobId = 0;
        QString title;
        // The subscription to the server's notices of job ends the job was
        // made under (OwnPrintJobs::endSubscription); 0: none.
        int subscription = 0;
        // The printer's identity at the print server (PrinterStatus::printerId)
        // as the batch's check read it; 0: not known.
        int printerId = 0;
    };
    const SpooledJob &lastJob() const { return m_lastJob; }
    // Called as each job's hand-over to the print server begins, with the
    // job as it is known then (its printer and title; id 0; the
    // subscription of the printer's job before it, which the next job is
    // most likely made under): what it carries is written down before the
    // server can take it, so that an end of the program during the hand-over
    // leaves the job to be looked for by its title.
    using GoingFn = std::function<void(const SpooledJob &job)>;
    void setOnJobGoing(GoingFn hook) { m_onJobGoing = std::move(hook); }
    using PaintFn = std::function<void(QPainter *painter)>;

    // One job on the printer with its current page set-up; with a sink
    // installed the job goes to the sink instead of the print system. The
    // barcodes of a job for the print system lie on the printer's dots.
    //
    // For the print system the job is painted into a PDF of its own in the
    // print jobs folder (PrintJobFolder::current()), the file is checked to
    // be whole, handed to the queue (PrinterStatus::submitJob) and the queue
    // is asked what it made of it; the file is removed after. Printed only
    // when the queue took the whole document and reports the job neither
    // ended without it nor aborted or cancelled. After a job that did not
    // go, no further job of this printer is attempted (NotTaken at once).
    JobResult printJob(const PaintFn &paint);
    // A job of this printer did not go: why, for the clerk (or as the
    // operation record keeps it, in Chinese); and whether it was the full
    // disk of the job's file.
    bool jobRefused() const { return !m_jobFailure.isEmpty(); }
    QString jobFailure(Wording wording = Wording::Clerk) const
    {
        return wording == Wording::Clerk ? m_jobFailure : m_jobFailureRecord;
    }
    bool jobDiskFull() const { return m_jobDiskFull; }
    // What the queue's report of a job it took says against it: the reason
    // for the clerk as it is stored (PrintFailures: in Chinese, shown with
    // PrintFailures::shown), or empty when the job counts as printed.
    static QString jobInfoFailure(const SpoolerJobInfo &info);
    // The options the job is created with (those Qt's CUPS print engine
    // passes): the paper's media name, the sides, landscape when turned.
    static PrinterStatus::JobOptions jobOptions(const QPrinter &printer);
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

    // The longest the window's thread waits for one job's hand-over and
    // first look, and for one printer check.
    static int jobBoundMs();
    static int checkBoundMs();

private:
    struct QueueReading;
    // The printer record and the queue, read on the calling thread.
    static void readQueue(PrinterStatus *spooler, SpoolerHandle handle, QueueReading *reading);
    // 1 ready, 0 not ready, from what was read (texts and log lines).
    int judgeQueue(const QueueReading &reading);
    void tellNoAnswer(const char *what);
    // Qt's printer for the printer's name, set up for the layouts.
    static QPrinter *makeDevice(const QString &printerName);
    // The job for the print system (see printJob).
    JobResult spoolJob(const PaintFn &paint);
    void refuseJobs(const QString &failure, const QString &record, const QString &log,
                    bool diskFull = false);

    QString m_printerName;
    QString m_jobFailure;
    QString m_jobFailureRecord;
    bool m_jobDiskFull = false;
    QString m_errorText;
    bool m_checkUnanswered = false;
    QPrinter *m_printer = nullptr; // made by the check, or by printer()
    PrintJobSink *m_sink = nullptr;
    double m_dotsPerInch = -1; // not asked yet
    int m_printerId = 0;       // as the last check read it; 0: not known
    SpooledJob m_lastJob;
    GoingFn m_onJobGoing;
};
