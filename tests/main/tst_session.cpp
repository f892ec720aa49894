#include "TestSupport.h"
#include "support/MainGateway.h"

#include "CManager.h"
#include "MainWindow.h"
#include "NewbieGuide.h"
#include "UpdateSwap.h"
#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/TitleBarWidget.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "database/UserInfo.h"
#include "login/LoginWidget.h"
#include "login/sys_notification_t.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "printer/CPrintCountsProcesser.h"
#include "settings/addressbook/Controller.h"

#include <QEventLoop>
#include <QTimer>
#include <QSignalSpy>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>

// The whole session cycle of the manager against the sandbox gateway: start,
// login, user file, main window, start-up data, session loss, re-login and
// logout.
class SessionTest : public QObject
{
    Q_OBJECT

    struct Login
    {
        QString user;
        QString password;
    };

    // The logins the manager will ask for, in order; an empty queue closes
    // the dialog.
    QList<Login> m_logins;
    QStringList m_sessionActiveDuringLogin;
    int m_quits = 0;

    // Runs the real login dialog modally and types the next queued login into it.
    int runLogin(LoginWidget *dialog)
    {
        // While the login waits after a lost session, further reports are ignored.
        SessionEvents *events = SessionEvents::instance();
        m_sessionActiveDuringLogin << (events->isSessionActive()       ? QStringLiteral("active")
                                       : events->reportSessionInvalid() ? QStringLiteral("reported")
                                                                        : QStringLiteral("ignored"));
        if (m_logins.isEmpty())
            return 0;
        const Login login = m_logins.takeFirst();
        QTimer::singleShot(0, dialog, [dialog, login] {
            dialog->userCombo->setEditText(login.user);
            dialog->passwordEdit->setText(login.password);
            QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
        });
        // A login that never completes fails the test instead of hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, dialog, &QDialog::reject);
        watchdog.start(20000);
        return dialog->exec();
    }

    QStringList userRow(CManager &manager, const QString &name)
    {
        QSqlQuery q(manager.database()->userConfigDatabase());
        q.prepare(QStringLiteral("select curr_user, token = '', logout_time from user_info_table "
                                 "where name = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }

private slots:
    void init()
    {
        m_logins.clear();
        m_sessionActiveDuringLogin.clear();
        m_quits = 0;
        GlobalData::instance()->resetForTest();
        SessionEvents::instance()->setSessionActive(true);
        UpdateSwap::setQuitHandler([this] { ++m_quits; });
    }

    void cleanup()
    {
        Clock::install(nullptr);
        UpdateSwap::setQuitHandler({});
        ClientLog::closeLogFile();
    }

    void sessionEndText_data()
    {
        QTest::addColumn<QString>("loginTime");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("takenOver");

        QTest::newRow("just now") << "2026-12-01 09:00:00" << qint64(0) << true;
        QTest::newRow("86,400 s") << "2026-12-01 09:00:00" << qint64(86400) << true;
        QTest::newRow("86,401 s") << "2026-12-01 09:00:00" << qint64(86401) << false;
        QTest::newRow("in the future") << "2026-12-01 09:00:00" << qint64(-5) << false;
        QTest::newRow("missing") << "" << qint64(10) << false;
        QTest::newRow("unreadable") << "yesterday" << qint64(10) << false;
    }

    void sessionEndText()
    {
        QFETCH(QString, loginTime);
        QFETCH(qint64, elapsed);
        QFETCH(bool, takenOver);
        const QDateTime base(QDate(2026, 12, 1), QTime(9, 0));
        const QString text = CManager::sessionEndText(loginTime, base.addSecs(elapsed));
        QCOMPARE(text, takenOver ? QStringLiteral("您的账号在别处登录，您已被迫下线，若不是您本人操作请及时更改账号密码。")
                                 : QStringLiteral("登录超过24小时，请重新登录"));
    }

    void closingTheLoginEndsStartWithoutText()
    {
        TestAppDir app;
        QVERIFY(!writeTestConfig(app.path()).isEmpty());
        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        QVERIFY(!manager.init());
        QVERIFY(manager.errorText().isEmpty());
        QVERIFY(!manager.mainWindow());
        QVERIFY(manager.uploadTimer() && manager.uploadTimer()->isActive());
        QCOMPARE(manager.uploadTimer()->interval(), 300000);
        // Before any login the timer has nothing to start.
        manager.onTimeout();
        QVERIFY(!manager.printCountUploader());
        QVERIFY(QDir(app.path()).entryList({"*.db"}, QDir::Files, QDir::Name)
                == (QStringList{"SysConfig.db", "UserConfig.db"}));
    }

    // The region table, which only the assistance dialog uses, is read after
    // the main window's first frame and taken once the read is done.
    void regionTableFollowsTheFirstFrame()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        app.write(QStringLiteral("pcd.csv"), QByteArray("广东省,深圳市,南山区\n"));
        g_regionTable.clear();

        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        m_logins = {{"demo", "demo123"}};
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QVERIFY(manager.mainWindow() && manager.mainWindow()->isVisible());
        QVERIFY(!CManager::regionTableReadPending());
        QVERIFY(g_regionTable.isEmpty());
        QTRY_COMPARE(QStringList(g_regionTable.keys()), QStringList{QStringLiteral("广东省")});
        QCOMPARE(g_regionTable.value(QStringLiteral("广东省")).value(QStringLiteral("深圳市")),
                 QStringList{QStringLiteral("南山区")});
        QVERIFY(!CManager::regionTableReadPending());
        g_regionTable.clear();
    }

    // Login, first main window, start-up data, then the gateway ends the
    // session after the given time and the clerk logs in again.
    void loginSessionLossAndRelogin_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken over within a day")
            << qint64(86400) << "您的账号在别处登录，您已被迫下线，若不是您本人操作请及时更改账号密码。";
        QTest::newRow("older than a day") << qint64(86401) << "登录超过24小时，请重新登录";
    }

    void loginSessionLossAndRelogin()
    {
        QFETCH(qint64, elapsed);
        QFETCH(QString, message);

        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        ManualClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        Clock::install(&clock);

        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        m_logins = {{"demo", "demo123"}};
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        // The login's announcement follows the window's first frame.
        const auto announcement = [&manager] {
            return manager.loginWidget()->findChild<sys_notification_t *>();
        };
        QVERIFY(!announcement());
        // So do the session's workers.
        QVERIFY(!manager.addressSyncController());
        QVERIFY(!manager.printCountUploader());
        QTRY_VERIFY(announcement() && announcement()->isVisible());
        QCOMPARE(manager.loginTime(), QStringLiteral("2026-12-01 09:00:00"));
        QCOMPARE(manager.loginToken(), manager.loginWidget()->sessionToken());
        QVERIFY(!manager.loginToken().isEmpty());

        // First login on this computer: the user file now exists, the window
        // opens at normal size with the guide over it.
        QVERIFY(QFileInfo(app.file("data/" + stringMd5Hex("demo") + ".db")).isFile());
        QPointer<MainWindow> first = manager.mainWindow();
        QVERIFY(first && first->isVisible());
        QVERIFY(!first->isMaximized());
        QVERIFY(first->newbieGuide() && first->newbieGuide()->isVisible());
        QCOMPARE(first->minimumSize(), QSize(1024, 680));
        QCOMPARE(first->maximumSize(), QSize(1920, 1080));
        QStringList tabs;
        for (ToolButton *tab : first->titleBar()->tabs())
            tabs << tab->text().trimmed();
        QCOMPARE(tabs, (QStringList{"打印发货", "物流监控", "工具箱", "设置"}));
        // The settings page follows the window's first frame.
        QTRY_COMPARE(first->pageStack()->count(), 4);

        // Workers of the session.
        QVERIFY(manager.addressSyncController() && manager.addressSyncController()->isStarted());
        QVERIFY(manager.printCountUploader() && !manager.printCountUploader()->isRunning());
        manager.onTimeout();
        QVERIFY(manager.printCountUploader()->wait(5000));

        // The start-up downloads land in the tables.
        QSignalSpy downloaded(first->initThread(), &QThread::finished);
        QVERIFY(first->initThread()->isFinished() || downloaded.wait(30000));
        QCoreApplication::sendPostedEvents(); // replies still queued to this thread
        QSqlQuery cards(manager.database()->userDatabase());
        QVERIFY(cards.exec("select count(*) from cards_settings") && cards.next());
        QCOMPARE(cards.value(0).toInt(), 3);
        QSqlQuery types(manager.database()->systemDatabase());
        QVERIFY(types.exec("select count(*) from express_business_table") && types.next());
        QCOMPARE(types.value(0).toInt(), 7);
        QCOMPARE(GlobalData::instance()->monthlyCards(), (QStringList{"7551234567", "7557654321"}));

        // The gateway ends the session; a second report meanwhile changes nothing.
        clock.advanceSecs(elapsed);
        QPointer<Controller> oldSync = manager.addressSyncController();
        DialogAnswers::queueMessageBox(0);
        m_logins = {{"subok", "subok123"}};
        const QString path = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12");
        gateway.setFault(path, SandboxFault::sessionExpired());
        HttpCommObject request;
        request.sendRequest(gateway.url(path), QByteArray(), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(manager.mainWindow() && manager.mainWindow() != first.data(), 20000);
        QTRY_VERIFY(!first);

        const auto boxes = DialogAnswers::shownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("连接断开"));
        QCOMPARE(boxes.first().text, message);
        QCOMPARE(m_sessionActiveDuringLogin.last(), QStringLiteral("ignored"));
        QVERIFY(SessionEvents::instance()->isSessionActive());

        // The second session: another user's file, maximised window, fresh workers.
        QVERIFY(QFileInfo(app.file("data/" + stringMd5Hex("subok") + ".db")).isFile());
        QVERIFY(manager.mainWindow()->isMaximized());
        QVERIFY(!manager.mainWindow()->newbieGuide());
        QVERIFY(!oldSync);
        // The new session's workers follow its window's first frame.
        QTRY_VERIFY(manager.addressSyncController() && manager.addressSyncController()->isStarted());
        QCOMPARE(m_quits, 0);
        QSignalSpy again(manager.mainWindow()->initThread(), &QThread::finished);
        QVERIFY(manager.mainWindow()->initThread()->isFinished() || again.wait(30000));
        QCoreApplication::sendPostedEvents(); // replies still queued to this thread
    }

    // A report that arrives while a dialog of the window waits in its own
    // event loop ends the session only after the dialog has returned.
    void sessionEndWaitsForTheWindowsDialog()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        m_logins = {{"demo", "demo123"}};
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QPointer<MainWindow> first = manager.mainWindow();
        QSignalSpy downloaded(first->initThread(), &QThread::finished);
        QVERIFY(first->initThread()->isFinished() || downloaded.wait(30000));
        QCoreApplication::sendPostedEvents(); // replies still queued to this thread

        DialogAnswers::queueMessageBox(0);
        m_logins = {{"demo", "demo123"}};
        QPointer<QDialog> dialog = new QDialog(first);
        bool windowKept = false;
        QTimer::singleShot(0, dialog, [&] {
            SessionEvents::instance()->reportSessionInvalid();
            // Two retries of the manager pass while the dialog is open.
            QTimer::singleShot(2 * CManager::kSessionEndRetryMs + 50, dialog, [&] {
                windowKept = first && first->isVisible() && DialogAnswers::shownBoxes().isEmpty();
                dialog->accept();
            });
        });
        dialog->exec();
        QVERIFY(windowKept);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QVERIFY(manager.mainWindow());
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    }

    // A new login while the delivery page is up: the closed window goes
    // only once the event loop is back, after the login, the user file and
    // the next window; the marks the clerk sets on the next page meanwhile
    // stay, since the closed page's work ended with its session.
    void closedPageLeavesTheNextPagesMarks()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        m_logins = {{"demo", "demo123"}};
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QSignalSpy downloaded(manager.mainWindow()->initThread(), &QThread::finished);
        QVERIFY(manager.mainWindow()->initThread()->isFinished() || downloaded.wait(30000));
        QCoreApplication::sendPostedEvents();
        DatabaseOperator *db = manager.database();
        QVERIFY(db->exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 50) "
            "insert into order_waybill (waybill_no, order_status) select 'KX' || i, '1' from n"));
        const auto ticked = [db] {
            QSqlQuery q(db->userDatabase());
            return q.exec("select count(*) from order_waybill where select_status = 1") && q.next()
                       ? q.value(0).toInt()
                       : -1;
        };

        QPointer<MainWindow> first = manager.mainWindow();
        m_logins = {{"demo", "demo123"}};
        // As in the program: the logout comes from the window inside the
        // event loop, the next login's dialog runs a loop of its own.
        PrintTheDelivery *page = nullptr;
        bool firstKept = false;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            emit first->userLogout();
            firstKept = !first.isNull(); // deleteLater: still there
            page = qobject_cast<PrintTheDelivery *>(manager.mainWindow()->deliveryPage());
            if (page && page->checkAllRunner()->isSettled() && page->model()->rowCount() >= 5) {
                for (int row = 0; row < 5; ++row)
                    page->slot_checkBoxClicked(page->model()->index(row, 0));
            }
            loop.quit();
        });
        loop.exec();
        QVERIFY(firstKept);
        QVERIFY(page);
        QCOMPARE(ticked(), 5);

        QTRY_VERIFY(!first);
        db->waitForCheckpoint();
        QVERIFY(QTest::qWaitFor([&] { return page->checkAllRunner()->isSettled(); }, 10000));
        QCOMPARE(ticked(), 5);
        QVERIFY(page->m_countLabel->text().startsWith(QStringLiteral("已选:5  ")));
    }

    void logoutRecordsAndOpensLogin()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        ManualClock clock(QDateTime(QDate(2026, 12, 2), QTime(8, 30)));
        Clock::install(&clock);

        CManager manager;
        manager.setLoginRunner([this](LoginWidget *dialog) { return runLogin(dialog); });
        m_logins = {{"demo", "demo123"}};
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        QVERIFY(!manager.mainWindow()->isMaximized());
        QSignalSpy downloaded(manager.mainWindow()->initThread(), &QThread::finished);
        QVERIFY(manager.mainWindow()->initThread()->isFinished() || downloaded.wait(30000));
        QCoreApplication::sendPostedEvents(); // replies still queued to this thread

        // Logging out shows no message, records the logout and opens the
        // login at once; the same user comes back to a maximised window.
        clock.advanceSecs(600);
        QPointer<MainWindow> first = manager.mainWindow();
        m_logins = {{"demo", "demo123"}};
        emit first->userLogout();
        QTRY_VERIFY(!first);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QVERIFY(manager.mainWindow() && manager.mainWindow()->isMaximized());
        QSignalSpy again(manager.mainWindow()->initThread(), &QThread::finished);
        QVERIFY(manager.mainWindow()->initThread()->isFinished() || again.wait(30000));
        QCoreApplication::sendPostedEvents(); // replies still queued to this thread

        // Logging out and closing the dialog leaves nothing: the program ends.
        clock.advanceSecs(60);
        QPointer<MainWindow> second = manager.mainWindow();
        emit second->userLogout();
        QTRY_VERIFY(!second);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QCOMPARE(userRow(manager, "demo"), (QStringList{"0", "1", "2026-12-02 08:41:00"}));
        QCOMPARE(m_quits, 1);
        QVERIFY(!manager.mainWindow());
        QVERIFY(!manager.addressSyncController());
        QVERIFY(!manager.printCountUploader());
    }
};

NQP_TEST_MAIN(SessionTest)
#include "tst_session.moc"
