/*
 * Runs a private cupsd for the tests, with its configuration, spool, logs and backends in a
 * temporary folder. start() writes that folder and launches the process, waitUntilUp() records its
 * process id in m_pid, and the signalling methods act on that id. Queues are added through
 * lpadmin, which finds this scheduler through the CUPS_SERVER variable set by start(), so a queue
 * can be added only after a successful start. Methods that return a QString give an empty one on
 * success and the reason otherwise.
 */
#include "CupsScheduler.h"

#include "BarcodeTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// Destroying a running QProcess kills it, so stop() first gives the scheduler its chance to end in
// order.
CupsScheduler::~CupsScheduler()
{
    stop();
}

// Checks the needed programs, lays out the folder, writes the configuration and launches cupsd,
// first with a private cups-pdf configuration and then without it. It can run again on the same
// folder: the folders are kept and the configuration files are written afresh.
QString CupsScheduler::start()
{
    for (const char *program : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsdisable",
                                "/usr/sbin/cupsreject", "/usr/bin/lp", "/usr/bin/lpstat"}) {
        if (const QString why = BarcodeTools::missing(QString::fromLatin1(program)); !why.isEmpty())
            return why;
    }
    if (!QFileInfo::exists(ppd()))
        return QStringLiteral("the cups-pdf driver (%1) is not installed").arg(ppd());
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // The scheduler's filters run as an unprivileged user and must reach the folder.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::ExeOther;
    // QTemporaryDir creates its folder for the owner alone, so the top folder has to be opened as
    // well as the ones below it.
    QFile::setPermissions(m_dir.path(), open);
    for (const char *sub : {"root", "spool", "cache", "state", "log", "out"}) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path(QString::fromLatin1(sub)), open);
    }
    // The policy names no user or authentication requirement, so lpadmin needs no password. The
    // lines of m_settings are copied in as they are, and a change to them takes effect at the next
    // start.
    const QByteArray cupsd =
        "Listen " + socket().toUtf8()
        + "\n"
          "LogLevel warn\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
        + m_settings + "\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Every path the scheduler writes to lies in the temporary folder; only DataDir points at the
    // system's files. ServerBin is the folder built by makeServerBin(), which lets tests add
    // backends of their own.
    const QByteArray files =
        "ServerRoot " + path("root").toUtf8() + "\nRequestRoot " + path("spool").toUtf8()
        + "\nCacheDir " + path("cache").toUtf8() + "\nStateDir " + path("state").toUtf8()
        + "\nErrorLog " + path("log/error_log").toUtf8() + "\nAccessLog "
        + path("log/access_log").toUtf8() + "\nPageLog " + path("log/page_log").toUtf8()
        + "\nServerBin " + path("serverbin").toUtf8() + "\nDataDir /usr/share/cups\nFileDevice No\n";
    // Out and AnonDirName name the same folder, so a PDF lands there whether or not cups-pdf knows
    // the job's user.
    const QByteArray pdf = "Out " + outputFolder().toUtf8() + "\nAnonDirName "
                           + outputFolder().toUtf8() + "\nSpool " + path("pdfspool").toUtf8()
                           + "\nLog " + path("log").toUtf8() + "\n";
    if (!makeServerBin())
        return QStringLiteral("cannot make the scheduler's program folder");
    if (!write(QStringLiteral("cupsd.conf"), cupsd)
        || !write(QStringLiteral("cups-files.conf"), files)
        || !write(QStringLiteral("cups-pdf.conf"), pdf))
        return QStringLiteral("cannot write the scheduler's configuration");

    // Every CUPS client of this process and its children talks to this scheduler.
    qputenv("CUPS_SERVER", socket().toUtf8());

    // With exec the shell becomes cupsd, and -f keeps cupsd in the foreground. Without either,
    // m_process would not be the scheduler and its process id could not be used for signals.
    const QString run = QStringLiteral("exec /usr/sbin/cupsd -f -c '%1' -s '%2'")
                            .arg(path("cupsd.conf"), path("cups-files.conf"));
    if (!BarcodeTools::missing(QStringLiteral("unshare")).isEmpty()) {
        m_pdfWhy = QStringLiteral("unshare is not installed");
    } else {
        // The bind mount puts this folder's cups-pdf.conf over the one in /etc inside a mount
        // namespace of its own, so the rest of the machine keeps its configuration. The && keeps
        // cupsd from starting when the mount fails.
        m_process.start(QStringLiteral("unshare"),
                        {QStringLiteral("-m"), QStringLiteral("--propagation"),
                         QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount --bind '%1' /etc/cups/cups-pdf.conf && %2")
                             .arg(path("cups-pdf.conf"), run)});
        if (waitUntilUp())
            return {};
        // The scheduler is still useful without the mount, so the reason is kept in m_pdfWhy and
        // the plain start below is tried; start() then succeeds if that one comes up.
        m_pdfWhy = QStringLiteral("no private mount namespace for the cups-pdf configuration: ")
                   + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        stop();
    }
    m_process.start(QStringLiteral("sh"), {QStringLiteral("-c"), run});
    if (waitUntilUp())
        return {};
    const QString why = QStringLiteral("cupsd did not start: ")
                        + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    stop();
    return why;
}

// Returns at once when nothing runs. Otherwise it waits for the process to end, so that a
// following start() can use m_process and the socket again.
void CupsScheduler::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume(); // a stopped process does not take its SIGTERM
    // It ends once it has written its state; a busy machine may take long.
    m_process.terminate();
    if (!m_process.waitForFinished(kCupsWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(kCupsWaitMs);
    }
    m_pid = 0;
}

// Restarts with jobs, caches and subscriptions gone. The rest of root is kept, as are the backends
// in serverbin and the counts in scratch.
QString CupsScheduler::startAnew()
{
    stop();
    for (const char *sub : {"spool", "cache", "state"}) {
        QDir dir(path(QString::fromLatin1(sub)));
        // Only the contents are removed, so the three folders keep the permissions set by start().
        // A folder named tmp stays too.
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QFileInfo(dir.filePath(entry)).isDir())
                dir.remove(entry);
            else if (entry != QLatin1String("tmp"))
                QDir(dir.filePath(entry)).removeRecursively();
        }
    }
    // The scheduler reads the backup copy of a file that is missing.
    QFile::remove(path(QStringLiteral("root/subscriptions.conf")));
    QFile::remove(path(QStringLiteral("root/subscriptions.conf.O")));
    return start();
}

// SIGKILL cannot be caught, so the scheduler gets no chance to write its state, and start() meets
// the files just as they were at that moment.
QString CupsScheduler::crashAndStart()
{
    if (m_pid <= 0 || ::kill(pid_t(m_pid), SIGKILL) != 0)
        return QStringLiteral("the scheduler does not run");
    // The process must be seen to end first: QProcess refuses to start while it is still running.
    m_process.waitForFinished(kCupsWaitMs);
    m_pid = 0;
    return start();
}

QString CupsScheduler::addQueue(const QString &name)
{
    return command(QStringLiteral("/usr/sbin/lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd()});
}

// Mirrors /usr/lib/cups with links, except that backend is a real folder holding one link per
// system backend. Script backends can therefore be added there without touching the system's
// folder.
bool CupsScheduler::makeServerBin()
{
    const QDir system(QStringLiteral("/usr/lib/cups"));
    QDir own(path(QStringLiteral("serverbin")));
    if (!own.mkpath(QStringLiteral("backend")))
        return false;
    for (const QString &entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // Made by an earlier start of the same scheduler.
        if (entry == QLatin1String("backend") || QFileInfo(own.filePath(entry)).isSymLink())
            continue;
        if (!QFile::link(system.filePath(entry), own.filePath(entry)))
            return false;
    }
    const QDir backends(system.filePath(QStringLiteral("backend")));
    for (const QString &entry : backends.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString link = own.filePath(QStringLiteral("backend/") + entry);
        // Links left by an earlier start are kept, since QFile::link() fails when the name is
        // taken.
        if (!QFileInfo(link).isSymLink() && !QFile::link(backends.filePath(entry), link))
            return false;
    }
    return true;
}

// Adds a queue whose backend swallows each job and fails every so many jobs. With every = 3 and
// exitCode = 1, jobs 1 and 2 exit with 0 and job 3 exits with 1, then the pattern repeats.
QString CupsScheduler::addCountingQueue(const QString &name, int every, int exitCode)
{
    // The count lives where the backend's user may write it.
    const QString scratch = path(QStringLiteral("scratch"));
    if (!QDir().mkpath(scratch)
        || !QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::WriteGroup
                                               | QFile::ExeGroup | QFile::ReadOther
                                               | QFile::WriteOther | QFile::ExeOther))
        return QStringLiteral("cannot make ") + scratch;
    const QString count = QDir(scratch).filePath(name);
    // The job is read to its end before anything else, so the filter feeding the backend can
    // finish writing. A missing count file counts as 0. The doubled percent signs become the
    // shell's single remainder sign once the numbers are filled in.
    const QByteArray script = QStringLiteral("cat > /dev/null\n"
                                             "n=$(cat '%1' 2>/dev/null || echo 0)\n"
                                             "n=$((n + 1)); echo $n > '%1'\n"
                                             "if [ $((n %% %2)) -eq 0 ]; then exit %3; fi\n"
                                             "exit 0\n")
                                  .arg(count)
                                  .arg(every)
                                  .arg(exitCode)
                                  .replace(QStringLiteral("%%"), QStringLiteral("%"))
                                  .toUtf8();
    return addScriptQueue(name, script);
}

QString CupsScheduler::addScriptQueue(const QString &name, const QByteArray &script,
                                      const QString &policy)
{
    // CUPS picks the backend by the scheme of the device URI, so the file name and the scheme must
    // agree: Slow_Q gives the file nqpslowq and the URI nqpslowq:/. Names that differ only in case
    // or underscores share one backend file.
    const QString backend = QStringLiteral("nqp") + name.toLower().remove(QLatin1Char('_'));
    const QString file = path(QStringLiteral("serverbin/backend/") + backend);
    // Without arguments a backend lists the devices it serves.
    const QByteArray whole = "#!/bin/sh\nif [ $# -eq 0 ]; then echo 'direct " + backend.toUtf8()
                             + " \"Test\" \"Test\"'; exit 0; fi\n" + script;
    if (!write(QStringLiteral("serverbin/backend/") + backend, whole)
        || !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::ExeOther))
        return QStringLiteral("cannot write the backend %1").arg(file);
    // The policy decides what the scheduler does with the queue and the job when the script exits
    // with an error.
    return command(QStringLiteral("/usr/sbin/lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    backend + QStringLiteral(":/"), QStringLiteral("-P"), ppd(),
                    QStringLiteral("-o"), QStringLiteral("printer-error-policy=") + policy});
}

QString CupsScheduler::command(const QString &program, const QStringList &arguments)
{
    QString error;
    BarcodeTools::run(program, arguments, &error);
    return error;
}

bool CupsScheduler::write(const QString &name, const QByteArray &content)
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The wait ends early when the process dies, so a failed start does not use up the whole time; the
// state is then checked again to tell the two outcomes apart.
bool CupsScheduler::waitUntilUp()
{
    if (!m_process.waitForStarted(kCupsWaitMs))
        return false;
    // The scheduler is up when its socket answers; give up when it ended.
    const bool answered = QTest::qWaitFor(
        [this] {
            return m_process.state() == QProcess::NotRunning
                   || (QFileInfo::exists(socket())
                       && command(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-r")})
                              .isEmpty());
        },
        kCupsWaitMs);
    // The shell execs the scheduler: its process is the one started.
    m_pid = answered && m_process.state() == QProcess::Running ? m_process.processId() : 0;
    return m_pid > 0;
}

// Freezes the scheduler without ending it, so its socket stays but nothing answers until resume().
// The check on m_pid matters because kill() with 0 would signal the test's own process group.
bool CupsScheduler::pause()
{
    return m_pid > 0 && ::kill(pid_t(m_pid), SIGSTOP) == 0;
}

bool CupsScheduler::resume()
{
    return m_pid > 0 && ::kill(pid_t(m_pid), SIGCONT) == 0;
}
