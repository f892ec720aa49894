#include "ProcessLocks.h"
#include "TestSupport.h"

#include "CManager.h"
#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"

#include <QFontDatabase>

class ManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ClientLog::closeLogFile(); }

    void initOpensLogAndSystemFilesBeforeLogin()
    {
        TestAppDir dir;
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        {
            // The login dialog is closed at once: the start ends without a text.
            CManager manager;
            manager.setLoginRunner([](LoginWidget *) { return 0; });
            QVERIFY(!manager.init());
            QVERIFY(manager.errorText().isEmpty());
            QVERIFY(manager.database());
        }
        QVERIFY(QFileInfo(dir.file(QStringLiteral("NQPClient.log"))).isFile());
        QVERIFY(QFileInfo(dir.file(QStringLiteral("data"))).isDir());
        for (const QString &name : {QStringLiteral("SysConfig.db"), QStringLiteral("UserConfig.db")}) {
            const QByteArray head = databaseFileBytes(dir.file(name), 16);
            QVERIFY2(!head.isEmpty(), qPrintable(name));
            QVERIFY2(!head.startsWith("SQLite format 3"), qPrintable(name + QStringLiteral(" is not encrypted")));
        }

        // A second start finds the files and keeps them.
        ClientLog::closeLogFile();
        const QByteArray system = databaseFileBytes(dir.file(QStringLiteral("SysConfig.db")), 4096);
        CManager again;
        again.setLoginRunner([](LoginWidget *) { return 0; });
        QVERIFY(!again.init());
        QVERIFY(again.errorText().isEmpty());
        QCOMPARE(databaseFileBytes(dir.file(QStringLiteral("SysConfig.db")), 4096), system);
        // Looking at the file while the start has it open leaves the
        // process's locks on it.
        QCOMPARE(ProcessLocks::sharedLockHolders({dir.file(QStringLiteral("SysConfig.db"))}),
                 QList<qint64>{QCoreApplication::applicationPid()});
    }

    // The program sets its font in the step before the login dialog: the
    // log and both system files are open by then (a worker meanwhile reads
    // the system's fonts), the dialog is not built yet.
    void beforeLoginDialogRunsOnceTheSystemFilesAreOpen()
    {
        TestAppDir dir;
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        CManager manager;
        QStringList seen;
        manager.setBeforeLoginDialog([&] {
            seen << QStringLiteral("before");
            if (QFileInfo(dir.file(QStringLiteral("NQPClient.log"))).isFile())
                seen << QStringLiteral("log");
            if (manager.database() && manager.database()->ensureSystemDatabaseOpen()
                && QFileInfo(dir.file(QStringLiteral("UserConfig.db"))).size() > 0
                && QFileInfo(dir.file(QStringLiteral("SysConfig.db"))).size() > 0)
                seen << QStringLiteral("files");
            if (!manager.loginWidget())
                seen << QStringLiteral("no dialog");
        });
        manager.setLoginRunner([&seen](LoginWidget *) {
            seen << QStringLiteral("dialog");
            return 0;
        });
        QVERIFY(!manager.init());
        QCOMPARE(seen, (QStringList{"before", "log", "files", "no dialog", "dialog"}));
    }

    // The worker prepareStart() starts reads the system's fonts; once
    // waitForFontDatabase() returns the font database is filled. The region
    // table is no part of it: its read would compete with the start.
    void fontDatabaseIsReadByTheStart()
    {
        TestAppDir dir;
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        dir.write(QStringLiteral("pcd.csv"), QByteArray("广东省,深圳市,南山区\n"));
        CManager::prepareStart();
        QVERIFY(!CManager::regionTableReadPending());
        CManager::waitForFontDatabase();
        QVERIFY(!QFontDatabase().families().isEmpty());
    }

    void initFailures_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands in the way
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<QString>("expected");

        QTest::newRow("log file cannot be opened")
            << QStringLiteral("NQPClient.log") << true
            << QStringLiteral("初始化日志失败，请联系系统管理员放开捷寄客户端安装目录读写权限后再启动！");
        QTest::newRow("users file is no database")
            << QStringLiteral("UserConfig.db") << false
            << QStringLiteral("初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！");
        QTest::newRow("system file is no database")
            << QStringLiteral("SysConfig.db") << false
            << QStringLiteral("初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！");
    }

    void initFailures()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, asFolder);
        QFETCH(QString, expected);
        TestAppDir dir;
        // The store's keys of its own: only the blocker may stop the start.
        QVERIFY(!writeTestConfig(dir.path()).isEmpty());
        const QByteArray garbage(4096, 'x');
        if (asFolder)
            QVERIFY(QDir(dir.path()).mkpath(blocker));
        else
            dir.write(blocker, garbage);

        ClientLogCapture log;
        CManager manager;
        bool reachedLogin = false;
        manager.setLoginRunner([&reachedLogin](LoginWidget *) {
            reachedLogin = true;
            return 0;
        });
        bool beforeLoginDialog = false;
        manager.setBeforeLoginDialog([&beforeLoginDialog] { beforeLoginDialog = true; });
        QVERIFY(!manager.init());
        QVERIFY(!reachedLogin);
        QVERIFY(!beforeLoginDialog);
        QCOMPARE(manager.errorText(), expected);
        QVERIFY2(!log.contains(QStringLiteral("数据库密钥未配置")), qPrintable(log.all()));
        if (!asFolder) {
            // The blocker stopped the open, and it is left as it was.
            QVERIFY2(log.contains(QStringLiteral("打开数据库失败， 文件：") + dir.file(blocker)),
                     qPrintable(log.all()));
            QCOMPARE(databaseFileBytes(dir.file(blocker)), garbage);
        }
    }

    void userDatabaseExists()
    {
        TestAppDir dir;
        const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        QVERIFY(!CManager::userDatabaseExists(md5));
        dir.write(QStringLiteral("data/") + md5 + QStringLiteral(".db"), "x");
        QVERIFY(CManager::userDatabaseExists(md5));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data/folder.db")));
        QVERIFY(!CManager::userDatabaseExists(QStringLiteral("folder")));
        QVERIFY(CManager::userDatabaseExists(QString())); // an empty name counts as existing
    }

    void hideWidgetTreeHidesEverything()
    {
        QWidget top;
        auto *child = new QWidget(&top);
        auto *grandChild = new QWidget(child);
        top.show();
        QVERIFY(grandChild->isVisible());
        CManager::hideWidgetTree(&top);
        QVERIFY(top.isHidden());
        QVERIFY(child->isHidden());
        QVERIFY(grandChild->isHidden());
        CManager::hideWidgetTree(nullptr);
    }
};

NQP_TEST_MAIN(ManagerTest)
#include "tst_manager.moc"
