/*
 * Checks the exchange of the program file for a downloaded package when the client exits. A swap
 * backs the program up under ".old", puts the package at the program's path, and undoes the backup
 * if that second step fails. The tests call UpdateSwap::apply on files in a temporary folder and
 * compare its result, the files and the log. A forced failure and a step observer let them look at
 * the states in between. One test starts this same binary as a child process, where main runs the
 * swap instead of the tests and returns the result as exit code.
 */
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "login/UpdateCheck.h"
#include "main/UpdateSwap.h"

#include <QCryptographicHash>
#include <QProcess>
#include <sys/stat.h>

namespace {
// A package this system can start (an ELF header) and a Windows installer.
const QByteArray kNewProgram = QByteArrayLiteral("\x7f" "ELF new program");
// The literal of kNewProgram is split after \x7f because the E that follows is a hex digit and
// would become part of the escape.
const QByteArray kInstaller = QByteArrayLiteral("MZ new installer");
} // namespace

// The exit-time swap of a silently downloaded package.
class UpdateSwapTest : public QObject
{
    Q_OBJECT

private slots:
    // Lays out the state before an exit: an executable program, a package without the executable
    // bit in the download folder, and the package's MD5 as lower-case hex.
    void init()
    {
        m_app.reset(new TestAppDir);
        m_exe = m_app->write("NQPClient", "old program");
        // The old program must be executable, since the tests check that whatever stands at its
        // path can be started.
        QVERIFY(QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFile::ExeOwner | QFile::ExeUser));
        m_package = m_app->write("download/NQPClient_new", kNewProgram);
        QVERIFY(!QFileInfo(m_package).isExecutable()); // as a download arrives
        m_md5 = QString::fromLatin1(
            QCryptographicHash::hash(kNewProgram, QCryptographicHash::Md5).toHex());
    }
    void cleanup()
    {
        // Both hooks outlive a test. An observer left in place would refer to local variables of a
        // test that has returned, and a forced failure would spoil the next swap.
        UpdateSwap::setFailPackageRenameForTest(false);
        UpdateSwap::setStepObserverForTest({});
        m_app.reset();
    }

    void swapsOnlyAMatchingPackage_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<bool>("swapped");
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(kNewProgram, QCryptographicHash::Md5).toHex());
        QTest::newRow("matching") << true << md5 << true;
        // The hash is compared without regard to case.
        QTest::newRow("upper-case md5") << true << md5.toUpper() << true;
        QTest::newRow("wrong md5") << true << QString(32, QLatin1Char('0')) << false;
        QTest::newRow("empty md5") << true << QString() << false;
        // Package and hash are right here, so the ready flag alone decides.
        QTest::newRow("no finished download") << false << md5 << false;
    }

    void swapsOnlyAMatchingPackage()
    {
        QFETCH(bool, ready);
        QFETCH(QString, md5);
        QFETCH(bool, swapped);
        MainLogCapture log;
        const UpdateSwap::Result result = UpdateSwap::apply(m_exe, ready, m_package, md5);
        QCOMPARE(result, swapped ? UpdateSwap::Result::Swapped : UpdateSwap::Result::NothingToSwap);
        if (swapped) {
            QCOMPARE(readAll(m_exe), kNewProgram);
            // The new program can be started like the one it replaced.
            QVERIFY(QFileInfo(m_exe).isExecutable());
            // The replaced program survives as ".old", and the package is gone from the download
            // folder because it was moved and not copied.
            QCOMPARE(readAll(m_exe + ".old"), QByteArray("old program"));
            QVERIFY(!QFile::exists(m_package));
            QCOMPARE(log.count(QStringLiteral("[系统升级] 执行静默升级成功!")), 1);
        } else {
            QCOMPARE(readAll(m_exe), QByteArray("old program"));
            QVERIFY(QFile::exists(m_package));
            QVERIFY(!QFile::exists(m_exe + ".old"));
            // A wrong package is skipped silently.
            QVERIFY(!log.contains(QStringLiteral("[系统升级]")));
        }
        // The closing line is logged with or without a swap. The tests of a failed backup and a
        // failed rename expect it to be absent.
        QCOMPARE(log.count(QStringLiteral("程序退出， 再见！")), 1);
    }

    // A matching package that this system cannot start never replaces the program.
    void installerIsNotSwappedIn()
    {
        MainLogCapture log;
        const QString installer = m_app->write("download/setup.exe", kInstaller);
        // The hash is that of the installer itself, so the package passes the hash check and is
        // stopped by the look at its content.
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(kInstaller, QCryptographicHash::Md5).toHex());
        QCOMPARE(UpdateSwap::apply(m_exe, true, installer, md5), UpdateSwap::Result::NotRunnable);
        QCOMPARE(readAll(m_exe), QByteArray("old program"));
        QCOMPARE(readAll(installer), kInstaller);
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QCOMPARE(log.count(QStringLiteral("[系统升级] 升级包不是本系统可运行的程序，未替换.")), 1);
        QCOMPARE(log.count(QStringLiteral("程序退出， 再见！")), 1);
    }

    void leftoverOldFileIsDeletedAtEveryExit()
    {
        // Both files lie beside m_exe, under its name with ".old" and ".new" added.
        m_app->write("NQPClient.old", "program of an earlier swap");
        m_app->write("NQPClient.new", "copy staged by an interrupted swap");
        // Nothing is ready and the path is empty, yet the leftovers must go: clearing them does
        // not depend on a swap.
        UpdateSwap::apply(m_exe, false, QString(), QString());
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QVERIFY(!QFile::exists(m_exe + ".new"));
        QCOMPARE(readAll(m_exe), QByteArray("old program"));

        // With a swap the new ".old" is the program that ran.
        m_app->write("NQPClient.old", "program of an earlier swap");
        // The backup needs the name ".old" that the stale file holds. Reading "old program" there
        // shows that the stale one made way.
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::Swapped);
        QCOMPARE(readAll(m_exe + ".old"), QByteArray("old program"));
    }

    void failedSecondRenameRestoresTheProgram()
    {
        MainLogCapture log;
        // Lets the backup succeed and makes the following rename of the package fail, which is the
        // moment when an undo is needed.
        UpdateSwap::setFailPackageRenameForTest(true);
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::RenameFailed);
        QCOMPARE(readAll(m_exe), QByteArray("old program"));
        // The undo takes the ".old" name away again and leaves the package where it was.
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QCOMPARE(readAll(m_package), kNewProgram);
        QCOMPARE(log.count(QStringLiteral("[系统升级] 执行静默升级时重命名失败.")), 1);
        QVERIFY(!log.contains(QStringLiteral("程序退出， 再见！")));
    }

    // Whenever the swap is cut short, the program's path names a program
    // that starts: the old one or the new one.
    void programStandsAtItsPathAtEveryStep_data()
    {
        QTest::addColumn<bool>("failReplace");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<QStringList>("steps");
        // The lists are the steps reported to the observer. A plain swap gives backup and
        // replaced; a failed one ends in undone.
        QTest::newRow("swap") << false << false << QStringList{"backup", "replaced"};
        QTest::newRow("failed replace") << true << false << QStringList{"backup", "undone"};
        // A rename cannot cross file systems. The package is therefore first copied next to the
        // program, which adds the step staged before the replace.
        QTest::newRow("package on another file system")
            << false << true << QStringList{"backup", "staged", "replaced"};
    }
    void programStandsAtItsPathAtEveryStep()
    {
        QFETCH(bool, failReplace);
        QFETCH(bool, otherFileSystem);
        QFETCH(QStringList, steps);
        QScopedPointer<QTemporaryDir> elsewhere;
        QString package = m_package;
        if (otherFileSystem) {
            elsewhere.reset(new QTemporaryDir(QStringLiteral("/dev/shm/nqp-swap-XXXXXX")));
            // Equal device numbers would mean that both folders share a file system. The row would
            // then repeat the plain swap, so it is skipped.
            struct stat a, b;
            if (!elsewhere->isValid() || ::stat(QFile::encodeName(elsewhere->path()).constData(), &a) != 0
                || ::stat(QFile::encodeName(m_app->path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
                QSKIP("no second file system at hand");
            package = elsewhere->filePath(QStringLiteral("NQPClient_new"));
            // QFile::rename falls back to copying and deleting when the file systems differ, so
            // the package really moves there.
            QVERIFY(QFile::rename(m_package, package));
        }
        UpdateSwap::setFailPackageRenameForTest(failReplace);
        QStringList seen;
        // The observer is called in the middle of apply. A failed check inside it leaves just the
        // lambda: the failure is recorded while the swap goes on.
        UpdateSwap::setStepObserverForTest([&](const QString &step) {
            seen << step;
            const QByteArray atPath = readAll(m_exe);
            QVERIFY2(atPath == "old program" || atPath == kNewProgram, qPrintable(step));
            QVERIFY2(QFileInfo(m_exe).isExecutable(), qPrintable(step));
            // At undone the backup has already been taken back, so ".old" is checked at the other
            // steps only.
            if (step != QLatin1String("undone"))
                QCOMPARE(readAll(m_exe + ".old"), QByteArray("old program"));
        });
        const UpdateSwap::Result result = UpdateSwap::apply(m_exe, true, package, m_md5);
        QCOMPARE(seen, steps);
        QCOMPARE(result, failReplace ? UpdateSwap::Result::RenameFailed : UpdateSwap::Result::Swapped);
        QCOMPARE(readAll(m_exe), failReplace ? QByteArray("old program") : kNewProgram);
        // A package left behind goes with a failed replace, and a missing one with a successful
        // swap.
        QCOMPARE(QFile::exists(package), failReplace);
        QVERIFY(!QFile::exists(m_exe + ".new"));
    }

    // Should the program's name vanish before a failed replace, the undo
    // puts the old program back under it instead of dropping its last name.
    void undoRestoresAVanishedProgram()
    {
        MainLogCapture log;
        UpdateSwap::setFailPackageRenameForTest(true);
        // At this step the program has two names, its own and ".old". Removing the first leaves
        // the backup as the sole way to the old program.
        UpdateSwap::setStepObserverForTest([&](const QString &step) {
            if (step == QLatin1String("backup"))
                QVERIFY(QFile::remove(m_exe));
        });
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::RenameFailed);
        QCOMPARE(readAll(m_exe), QByteArray("old program"));
        QVERIFY(QFileInfo(m_exe).isExecutable());
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QVERIFY(!log.contains(QStringLiteral("恢复原程序文件失败")));

        // With both names gone there is nothing to put back: said in the log.
        UpdateSwap::setStepObserverForTest([&](const QString &step) {
            // This run builds on the first: the program is back at its path, the package is
            // untouched and the forced failure still applies. Both removals must succeed, or the
            // undo would have something to restore.
            if (step == QLatin1String("backup"))
                QVERIFY(QFile::remove(m_exe) && QFile::remove(m_exe + ".old"));
        });
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::RenameFailed);
        QCOMPARE(log.count(QStringLiteral("[系统升级] 恢复原程序文件失败：") + m_exe), 1);
    }

    // The swap works on the file the system started, not on the first
    // argument: started under a bare name from a folder that holds a file of
    // that name, a copy of this program replaces itself and leaves that file.
    void swapsTheRunningProgramNotItsFirstArgument()
    {
        // Two folders hold a file called NQPClient: bin has a runnable copy of this test program,
        // work has a plain text file. The child runs the first while its working directory is the
        // second.
        const QString program = m_app->file(QStringLiteral("bin/NQPClient"));
        QVERIFY(QDir().mkpath(m_app->file(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const QByteArray programBytes = readAll(program);
        const QString decoy = m_app->write(QStringLiteral("work/NQPClient"), "a file of the working folder");

        QProcess child;
        child.setWorkingDirectory(m_app->file(QStringLiteral("work")));
        // After the script, bash takes the program path as $0, the package as $1 and the hash as
        // $2. exec -a starts $0 with the bare name NQPClient as first argument, so the child sees
        // four arguments and main takes its swap branch.
        child.start(QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"), QStringLiteral("exec -a NQPClient \"$0\" --swap-child \"$1\" \"$2\""),
                     program, m_package, m_md5});
        QVERIFY(child.waitForFinished(30000));
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == int(UpdateSwap::Result::Swapped), child.readAllStandardError().constData());
        QCOMPARE(readAll(program), kNewProgram);
        QVERIFY(readAll(program + ".old") == programBytes);
        QCOMPARE(readAll(decoy), QByteArray("a file of the working folder"));
        QVERIFY(!QFile::exists(decoy + ".old"));
    }

    void failedBackupLeavesBothFiles()
    {
        MainLogCapture log;
        // The folder "gone" does not exist, so the backup fails before the package is touched.
        const QString missingExe = m_app->file("gone/NQPClient");
        QCOMPARE(UpdateSwap::apply(missingExe, true, m_package, m_md5),
                 UpdateSwap::Result::BackupFailed);
        QCOMPARE(readAll(m_package), kNewProgram);
        QCOMPARE(log.count(QStringLiteral("[系统升级] 执行静默升级时备份文件失败.")), 1);
        QVERIFY(!log.contains(QStringLiteral("程序退出， 再见！")));
    }

private:
    QScopedPointer<TestAppDir> m_app;
    // Path of the program to be replaced; its ".old" and ".new" companions are formed by appending
    // to it.
    QString m_exe;
    QString m_package;
    QString m_md5;
};

// Written by hand because the child has to branch off before the test environment is prepared.
int main(int argc, char *argv[])
{
    // The child side of swapsTheRunningProgramNotItsFirstArgument: the exit
    // swap as the client runs it, with the given download.
    if (argc == 4 && qstrcmp(argv[1], "--swap-child") == 0) {
        QCoreApplication app(argc, argv);
        // Hands the package and its hash over the way a finished download would, since
        // applyDownloaded takes no arguments. The returned number is compared with Result::Swapped
        // by the parent.
        SilentUpgradeResult::instance()->set(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]));
        return int(UpdateSwap::applyDownloaded());
    }
    QApplication app(argc, argv);
    nqpPrepareTestEnvironment();
    UpdateSwapTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updateswap.moc"
