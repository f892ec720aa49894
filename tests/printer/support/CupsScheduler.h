#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The bound of each wait of a scheduler test for a state (of the scheduler,
// the job watch, the gateway or a window). The state ends the wait; the bound
// only ends a test that failed, far past what a loaded machine needs: cups-pdf
// takes a second or two a label alone, many times that with a dozen tests on
// two cores.
constexpr int kCupsWaitMs = 90000;

// A CUPS scheduler of a test's own: private configuration, state and spool
// below a temporary folder, one local socket (CUPS_SERVER of this process and
// its children points at it), and queues whose cups-pdf backend writes into
// the folder's "out". cups-pdf reads its configuration from a fixed system
// path, so the scheduler runs in a mount namespace of its own in which that
// file is the test's; where no namespace can be made the queues still work
// but write no PDF (writesPdf() says why).
class CupsScheduler
{
public:
    ~CupsScheduler();

    // Lines of the scheduler's configuration of a test's own
    // ("PreserveJobHistory No", "MaxJobs 10"), set before start().
    void setSettings(const QByteArray &lines) { m_settings = lines; }
    // Empty when it runs; otherwise why not (for QSKIP).
    QString start();
    void stop();
    // Stops it and starts it again with its queues and none of its jobs,
    // notices or subscriptions: its job numbers begin again from 1.
    QString startAnew();

    // The scheduler's process is killed (SIGKILL, as by a crash or a power
    // cut) and started again with what it had written of its state.
    QString crashAndStart();

    // Adds an enabled queue with the cups-pdf driver; empty when it succeeded.
    QString addQueue(const QString &name);
    // Runs a CUPS command against the scheduler; empty when it succeeded.
    QString command(const QString &program, const QStringList &arguments);

    // The scheduler's process stops (SIGSTOP) and goes on (SIGCONT): a print
    // server that takes connections and does not answer them meanwhile.
    // Callable from any thread.
    bool pause();
    bool resume();
    // Adds an enabled queue whose backend is `script` (a shell script the
    // scheduler runs for each job after the driver's filters; its exit code
    // ends the job: 0 printed, 1 failed, 5 cancelled) and whose
    // printer-error-policy is `policy`; empty when it succeeded.
    QString addScriptQueue(const QString &name, const QByteArray &script,
                           const QString &policy = QStringLiteral("abort-job"));
    // A script queue whose backend ends every `every`-th of its jobs with
    // `exitCode` (5: cancelled, 1: aborted) and prints the others.
    QString addCountingQueue(const QString &name, int every, int exitCode);

    bool writesPdf() const { return m_pdfWhy.isEmpty(); }
    QString whyNoPdf() const { return m_pdfWhy; }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString outputFolder() const { return path(QStringLiteral("out")); }
    QString socket() const { return path(QStringLiteral("cups.sock")); }
    static QString ppd() { return QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"); }

private:
    bool write(const QString &name, const QByteArray &content);
    // The scheduler's programs: the system's, with a backend folder of its
    // own that test queues add their backends to.
    bool makeServerBin();
    bool waitUntilUp();

    // A folder of this scheduler's own, under /tmp rather than the test's
    // temporary folder: its socket's path must stay short (a local socket's
    // name holds 107 bytes, and TMPDIR may be long), and the filters, which
    // run as another user, must reach it (the test's home is its owner's
    // alone).
    QTemporaryDir m_dir{QStringLiteral("/tmp/nqp-cups-XXXXXX")};
    QProcess m_process;
    qint64 m_pid = 0; // the scheduler's process while it runs
    QString m_pdfWhy;
    QByteArray m_settings;
};
