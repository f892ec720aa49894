#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "main/UpdateSwap.h"

#include <QCryptographicHash>

namespace {
// A package this system can start (an ELF header) and a Windows installer.
const QByteArray kNewProgram = QByteArrayLiteral("\x7f" "ELF new program");
const QByteArray kInstaller = QByteArrayLiteral("MZ new installer");
} // namespace

// The exit-time swap of a silently downloaded package.
class UpdateSwapTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_app.reset(new TestAppDir);
        m_exe = m_app->write("NQPClient", "old program");
        QVERIFY(QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFile::ExeOwner | QFile::ExeUser));
        m_package = m_app->write("download/NQPClient_new", kNewProgram);
        QVERIFY(!QFileInfo(m_package).isExecutable()); // as a download arrives
        m_md5 = QString::fromLatin1(
            QCryptographicHash::hash(kNewProgram, QCryptographicHash::Md5).toHex());
    }
    void cleanup()
    {
        UpdateSwap::setFailPackageRenameForTest(false);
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
        QTest::newRow("upper-case md5") << true << md5.toUpper() << true;
        QTest::newRow("wrong md5") << true << QString(32, QLatin1Char('0')) << false;
        QTest::newRow("empty md5") << true << QString() << false;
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
        QCOMPARE(log.count(QStringLiteral("程序退出， 再见！")), 1);
    }

    // A matching package that this system cannot start never replaces the program.
    void installerIsNotSwappedIn()
    {
        MainLogCapture log;
        const QString installer = m_app->write("download/setup.exe", kInstaller);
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
        m_app->write("NQPClient.old", "program of an earlier swap");
        UpdateSwap::apply(m_exe, false, QString(), QString());
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QCOMPARE(readAll(m_exe), QByteArray("old program"));

        // With a swap the new ".old" is the program that ran.
        m_app->write("NQPClient.old", "program of an earlier swap");
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::Swapped);
        QCOMPARE(readAll(m_exe + ".old"), QByteArray("old program"));
    }

    void failedSecondRenameRestoresTheProgram()
    {
        MainLogCapture log;
        UpdateSwap::setFailPackageRenameForTest(true);
        QCOMPARE(UpdateSwap::apply(m_exe, true, m_package, m_md5), UpdateSwap::Result::RenameFailed);
        QCOMPARE(readAll(m_exe), QByteArray("old program"));
        QVERIFY(!QFile::exists(m_exe + ".old"));
        QCOMPARE(readAll(m_package), kNewProgram);
        QCOMPARE(log.count(QStringLiteral("[系统升级] 执行静默升级时重命名失败.")), 1);
        QVERIFY(!log.contains(QStringLiteral("程序退出， 再见！")));
    }

    void failedBackupLeavesBothFiles()
    {
        MainLogCapture log;
        const QString missingExe = m_app->file("gone/NQPClient");
        QCOMPARE(UpdateSwap::apply(missingExe, true, m_package, m_md5),
                 UpdateSwap::Result::BackupFailed);
        QCOMPARE(readAll(m_package), kNewProgram);
        QCOMPARE(log.count(QStringLiteral("[系统升级] 执行静默升级时备份文件失败.")), 1);
        QVERIFY(!log.contains(QStringLiteral("程序退出， 再见！")));
    }

private:
    QScopedPointer<TestAppDir> m_app;
    QString m_exe;
    QString m_package;
    QString m_md5;
};

NQP_TEST_MAIN(UpdateSwapTest)
#include "tst_updateswap.moc"
