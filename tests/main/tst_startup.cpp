/*
 * Runs the real client as child processes to check that a second copy using the same lock folder
 * gives up, and that a killed copy does not block the next start. The crash test starts this same
 * binary again with a switch, so the crash happens in a process of its own; the parent then reads
 * the dump and log left in a temporary folder. The dump callback is also called directly, in the
 * test process. Since main is written out here, it can take the switch before any test runs.
 */
#include "TestSupport.h"

#include "Startup.h"
#include "common/ClientLog.h"
#include "platform/CrashHandler.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace {

QProcessEnvironment childEnvironment(const QString &lockDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("NQP_LOCK_DIR"), lockDir);
    return env;
}

int countOf(const QString &path, const QString &needle)
{
    return QString::fromUtf8(readAll(path)).count(needle);
}

// The child side of the crash test: log into the working folder, install the
// crash handler as the program does, and crash with a real invalid write (the
// undefined-behaviour checker of a sanitizer build must let it through).
[[noreturn]] __attribute__((no_sanitize("undefined"))) void crashChild(const char *folder)
{
    // The log name and the dump folder below are relative, so the folder must be entered first.
    // Leaving through _exit counts as a normal exit, which fails the parent's CrashExit check.
    if (chdir(folder) != 0)
        _exit(3);
    ClientLog::openLogFile(QStringLiteral("NQPClient.log"));
    qInstallMessageHandler(logMessageHandler);
    CrashHandler handler(QStringLiteral("."), dumpCallback, nullptr);
    // The volatile target keeps the compiler from dropping the write.
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    _exit(4);
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceIsRefused()
    {
        QTemporaryDir appDir;
        QTemporaryDir lockDir;
        const QString exe = appDir.filePath(QStringLiteral("NQPClient"));
        QVERIFY(QFile::copy(QStringLiteral(NQP_CLIENT_EXECUTABLE), exe));
        QVERIFY(!writeTestConfig(appDir.path()).isEmpty()); // the store's keys
        const QString log = appDir.filePath(QStringLiteral("NQPClient.log"));

        QProcess first;
        first.setProcessEnvironment(childEnvironment(lockDir.path()));
        first.setWorkingDirectory(appDir.path());
        first.start(exe, QStringList());
        QVERIFY(first.waitForStarted());
        // The first copy is up once its login dialog has collected the machine's name.
        const QString loginShown = QStringLiteral("计算机名称：");
        QTRY_VERIFY_WITH_TIMEOUT(countOf(log, loginShown) == 1, 30000);
        // Taken once the first copy is up. The later comparison covers both copies, so the first
        // must stay quiet meanwhile too.
        const QByteArray logBefore = readAll(log);

        QProcess second;
        QProcessEnvironment env = childEnvironment(lockDir.path());
        // Nobody can click in an offscreen child, so the answer to its message box is given in
        // advance.
        env.insert(QStringLiteral("NQP_DIALOG_ANSWERS"), QStringLiteral("0"));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(appDir.path());
        second.start(exe, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(second.readAllStandardError())
                     .contains(QStringLiteral("message box: 提示: 客户端正在运行中！")),
                 "the second copy did not say the client is running");
        QCOMPARE(readAll(log), logBefore); // the second copy wrote nothing to the log
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that died without cleaning up leaves its lock behind; the next
        // start recovers it.
        first.kill();
        // On Unix kill() sends SIGKILL, which leaves no chance to clean up. The wait ensures the
        // third copy meets a dead owner's lock, not a live one's.
        QVERIFY(first.waitForFinished(10000));
        QProcess third;
        third.setProcessEnvironment(childEnvironment(lockDir.path()));
        third.setWorkingDirectory(appDir.path());
        third.start(exe, QStringList());
        QVERIFY(third.waitForStarted());
        // The third copy appends to the same log: the first start left one such line, so two means
        // this one got as far.
        QTRY_VERIFY_WITH_TIMEOUT(countOf(log, loginShown) == 2, 30000);
        third.kill();
        third.waitForFinished(10000);
    }

    void crashLeavesDumpAndLogLine()
    {
        QTemporaryDir dir;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--crash-child"), dir.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QStringList dumps = QDir(dir.path()).entryList({QStringLiteral("*.dmp")}, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        const QByteArray dump = readAll(dir.filePath(dumps.first()));
        // Signal 11 is SIGSEGV on Linux, raised by the write through the null pointer.
        QVERIFY(dump.contains("signal: 11"));
        QVERIFY(dump.contains("backtrace:"));
        const QString log = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("NQPClient.log"))));
        QVERIFY2(log.contains(QStringLiteral("Create dump file success")), qPrintable(log));
    }

    void dumpCallbackReturnsItsFlag()
    {
        TestAppDir dir;
        QVERIFY(ClientLog::openLogFile(dir.file(QStringLiteral("NQPClient.log"))));
        qInstallMessageHandler(logMessageHandler);
        QVERIFY(dumpCallback(".", "id", nullptr, true));
        QVERIFY(!dumpCallback(".", "id", nullptr, false));
        qInstallMessageHandler(nullptr);
        ClientLog::closeLogFile();
        // The two texts stand back to back with no separator, and the match is exact: any other
        // message logged in between would fail it.
        QCOMPARE(readAll(dir.file(QStringLiteral("NQPClient.log"))),
                 QByteArray("Create dump file successCreate dump file failed"));
    }
};

int main(int argc, char *argv[])
{
    // crashChild never returns, so the child neither builds a QApplication nor runs the tests
    // again.
    if (argc == 3 && qstrcmp(argv[1], "--crash-child") == 0)
        crashChild(argv[2]);
    QApplication app(argc, argv);
    nqpPrepareTestEnvironment();
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
