#include "SmallDisk.h"
#include "TestSupport.h"
#include "support/MainGateway.h"

#include "CManager.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/SysSettingsRecord.h"

#include <QCoreApplication>
#include <QFile>

// A start and a login on a disk that has run out (a small tmpfs under the
// application folder or its data folder): the clerk is told the disk is
// full, not to reinstall, in the language the clerk chose; a file that
// cannot be read for another cause still gets the usual advice.

namespace {

constexpr qint64 kDiskBytes = 16 * 1024 * 1024;

const QString kReinstall =
    QStringLiteral("初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！");

} // namespace

class FullDiskStartTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
    }

    void cleanup()
    {
        ClientLog::closeLogFile();
        GlobalData::instance()->language = GlobalData::Language_SimplifiedChinese;
    }

    void start_data()
    {
        QTest::addColumn<bool>("startedBefore"); // the system files exist, in WAL mode
        QTest::addColumn<QString>("blocker");    // a file that is no database
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first start, the files cannot be made")
            << false << "" << true << DatabaseOperator::diskFullText();
        QTest::newRow("files of a start before, their -shm cannot grow")
            << true << "" << true << DatabaseOperator::diskFullText();
        QTest::newRow("no room, but the users file is no database")
            << false << "UserConfig.db" << true << kReinstall;
        QTest::newRow("room left, the system file is no database")
            << false << "SysConfig.db" << false << kReinstall;
    }

    void start()
    {
        QFETCH(bool, startedBefore);
        QFETCH(QString, blocker);
        QFETCH(bool, fill);
        QFETCH(QString, expected);
        TestAppDir dir;
        SmallDisk disk(dir.path(), kDiskBytes);
        QVERIFY(disk.isMounted());
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        if (startedBefore) {
            CManager manager;
            manager.setLoginRunner([](LoginWidget *) { return 0; });
            QVERIFY(!manager.init());
            QVERIFY(manager.errorText().isEmpty());
            ClientLog::closeLogFile();
        }
        if (!blocker.isEmpty())
            dir.write(blocker, QByteArray(4096, 'x'));
        if (fill)
            QVERIFY(disk.fill());

        CManager manager;
        bool reachedLogin = false;
        manager.setLoginRunner([&reachedLogin](LoginWidget *) {
            reachedLogin = true;
            return 0;
        });
        QVERIFY(!manager.init());
        QVERIFY(!reachedLogin);
        QCOMPARE(manager.errorText(), expected);
    }

    // The language chosen in an earlier start tells the full disk, and the
    // start's box (提示, 确定) speaks it too.
    void startInTheClerksLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("button");
        QTest::newRow("中文简体") << "0" << QStringLiteral("磁盘空间已满，请清理磁盘后重试。")
                              << QStringLiteral("确定");
        QTest::newRow("中文繁体") << "1" << QStringLiteral("磁碟空間已滿，請清理磁碟後重試。")
                              << QStringLiteral("確定");
        QTest::newRow("English")
            << "2" << QStringLiteral("The disk is full. Free some disk space and try again.")
            << QStringLiteral("OK");
    }

    void startInTheClerksLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QFETCH(QString, button);
        TestAppDir dir;
        SmallDisk disk(dir.path(), kDiskBytes);
        QVERIFY(disk.isMounted());
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        // The catalogues beside the program, as installed.
        for (const char *catalogue : {"/zh_ch.qm", "/en_us.qm"})
            QVERIFY(QFile::copy(QStringLiteral(NQP_APP_DIR) + QLatin1String(catalogue),
                                dir.path() + QLatin1String(catalogue)));
        {
            CManager manager;
            manager.setLoginRunner([](LoginWidget *) { return 0; });
            QVERIFY(!manager.init());
            QVERIFY(manager.errorText().isEmpty());
            // As the login screen's settings store it.
            SysSettingsRecord settings;
            settings.proxy_type = QStringLiteral("0");
            settings.sys_language = language;
            QVERIFY(manager.database()->saveSysSettings(settings));
            ClientLog::closeLogFile();
        }
        QVERIFY(disk.fill());

        CManager manager;
        manager.setLoginRunner([](LoginWidget *) { return 0; });
        QVERIFY(!manager.init());
        QVERIFY(manager.database()->lastOpenFull());
        QCOMPARE(manager.errorText(), expected);
        QCOMPARE(DatabaseOperator::diskFullText(), expected);
        QCOMPARE(QCoreApplication::translate("Startup", "确定"), button);
    }

    // The login succeeds, and the user's file cannot be made on the full
    // disk of the data folder.
    void loginOnAFullDisk()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        SmallDisk data(app.file(QStringLiteral("data")), kDiskBytes);
        QVERIFY(data.isMounted());
        QVERIFY(data.fill());

        CManager manager;
        manager.setLoginRunner(loginAsDemo);
        QVERIFY(!manager.init());
        QVERIFY(!manager.mainWindow());
        QCOMPARE(manager.errorText(), QStringLiteral("初始用户配置出错。\n")
                                          + DatabaseOperator::diskFullText());
        QVERIFY(manager.database()->lastOpenFull());
        SessionEvents::instance()->setSessionActive(true);
    }
};

NQP_SMALL_DISK_TEST_MAIN(FullDiskStartTest)
#include "tst_fulldiskstart.moc"
