// A login while another program holds the file of users (UserConfig.db): the
// session runs as the clerk who logged in, whatever row of the file is still
// marked current (an earlier login's, of another clerk or of the same one).
#include "TestSupport.h"
#include "common/ClientLog.h"
#include "OtherProgramLock.h"
#include "support/MainGateway.h"

#include "CManager.h"
#include "MainWindow.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseKeys.h"
#include "database/OrderRecord.h"
#include "database/SysSettingsRecord.h"
#include "login/LoginWidget.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "communication/HttpThread.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlQuery>

class LoginHeldUsersTest : public QObject
{
    Q_OBJECT

    enum class Hold {
        None,
        // Taken before the login and let go once the login dialog ended
        // (about a second).
        DuringLogin,
        // Held on through the session's start, its start-up requests, its
        // first address-book synchronisation and an order sent (ten seconds
        // and more).
        ThroughTheStart,
    };

    struct Session
    {
        bool started = false;
        QString why;
        QString token;       // the token the login's answer carried
        QStringList tokens;  // the "token" header of each request after the login
        QStringList paths;   // their paths
        QString orderUserId; // the account the gateway booked the order sent under
        QStringList boxes; // those about the login's row and the user's file
    };

    static const QString kSubmitPath;
    static const QStringList kNewIndexes;

    // One run of the program in app: a login of user, the session's start,
    // an order sent from the delivery page, then the program's end.
    // heldFile: the file the other program holds (the file of users when
    // empty); sending: the first address-book synchronisation is waited for
    // and an order is sent; afterRelease: what the test asks of
    // the session once the hold has ended.
    static Session runSession(TestAppDir &app, SandboxGateway &gateway, const QString &user,
                              const QString &password, Hold hold, const QString &heldFile = {},
                              bool sending = true,
                              const std::function<void(CManager &)> &afterRelease = {})
    {
        Session run;
        DialogAnswers::clear();
        for (int i = 0; i < 4; ++i)
            DialogAnswers::queueMessageBox(0);
        GlobalData::instance()->resetForTest();
        SessionEvents::instance()->setSessionActive(true);
        OtherProgramLock other;
        int requestsBefore = 0;
        {
            CManager manager;
            manager.setLoginRunner([&](LoginWidget *dialog) {
                if (hold != Hold::None
                    && !other.hold(heldFile.isEmpty()
                                       ? manager.database()->userConfigDatabase().databaseName()
                                       : heldFile,
                                   manager.database()->databaseKey())) {
                    run.why = QStringLiteral("no hold: ") + other.why();
                    return 0;
                }
                requestsBefore = gateway.requests().size();
                QTimer::singleShot(0, dialog, [dialog, user, password] {
                    dialog->userCombo->setEditText(user);
                    dialog->passwordEdit->setText(password);
                    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
                });
                QTimer watchdog;
                watchdog.setSingleShot(true);
                QObject::connect(&watchdog, &QTimer::timeout, dialog, &QDialog::reject);
                watchdog.start(20000);
                const int result = dialog->exec();
                if (hold == Hold::DuringLogin)
                    other.release();
                return result;
            });
            run.started = manager.init();
            if (!run.started) {
                run.why += manager.errorText();
            } else {
                run.token = manager.loginWidget()->sessionToken();
                MainWindow *window = manager.mainWindow();
                QSignalSpy downloaded(window->initThread(), &QThread::finished);
                if (!window->initThread()->isFinished())
                    downloaded.wait(30000);
                QCoreApplication::sendPostedEvents();
                if (sending) {
                    if (!QTest::qWaitFor([&] { return firstSyncEnded(manager); }, 20000))
                        run.why += QStringLiteral("first synchronisation not ended; ");
                    sendOrder(manager, gateway, run);
                }
            }
            if (hold == Hold::ThroughTheStart)
                other.release();
            if (run.started && afterRelease)
                afterRelease(manager);
        }
        const QList<SandboxRequest> requests = gateway.requests();
        for (int i = requestsBefore; i < requests.size(); ++i) {
            // The login itself, and the public downloads of files (no session's).
            if (requests.at(i).path == QLatin1String("/user/auth/login")
                || requests.at(i).path.startsWith(QLatin1String("/files/")))
                continue;
            run.paths << requests.at(i).path;
            run.tokens << QString::fromUtf8(requests.at(i).header("token"));
        }
        // The boxes about the login's row of users and the user's file (a loaded machine's other
        // refusals, such as the start-up data's, are not this login's).
        for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
            if (box.text.contains(QStringLiteral("记住密码"))
                || box.text.contains(QStringLiteral("用户配置")))
                run.boxes << box.text;
        DialogAnswers::clear();
        return run;
    }

    // An unsubmitted order sent from the session's delivery page: the
    // account the gateway booked it under.
    static void sendOrder(CManager &manager, SandboxGateway &gateway, Session &run)
    {
        auto *page = qobject_cast<PrintTheDelivery *>(manager.mainWindow()->deliveryPage());
        if (!page) {
            run.why = QStringLiteral("no delivery page");
            return;
        }
        page->runPrintDialog = [](PrintBillDialog *) { return 0; };
        auto order = OrderRecord::createComplete();
        order->orderStatus = QStringLiteral("0");
        order->sender->contact = QStringLiteral("张三");
        order->sender->tel = QStringLiteral("0755-12345678");
        order->sender->address = QStringLiteral("广东省深圳市南山区科技园一路1号");
        order->sender->fullAddress = order->sender->address;
        const QString receiver = QStringLiteral("收件人") + run.token.right(6);
        order->receiver->contact = receiver;
        order->receiver->tel = QStringLiteral("13800001234");
        order->receiver->address = QStringLiteral("北京市朝阳区建国路1号");
        order->receiver->fullAddress = order->receiver->address;
        order->payMethod = QStringLiteral("1");
        order->payCard = QStringLiteral("7551234567");
        order->parcelQuantity = 1;
        order->expressType = QStringLiteral("1");
        order->itemName = QStringLiteral("文件");
        DatabaseOperator *db = manager.database();
        if (!db->saveOrder(order.get(), false, true)) {
            run.why = QStringLiteral("order not stored");
            return;
        }
        QSqlQuery last(db->userDatabase());
        if (!last.exec(QStringLiteral("select max(seq_id) from order_waybill")) || !last.next())
            return;
        const int sent = gateway.requests(kSubmitPath).size();
        page->submitOrders({last.value(0).toInt()}, false);
        if (!QTest::qWaitFor([&] { return gateway.requests(kSubmitPath).size() > sent; }, 20000))
            run.why += QStringLiteral("no submission; ");
        const auto booked = [&] {
            for (const QJsonValue &made :
                 gateway.state(QStringLiteral("delivery")).value(QStringLiteral("orders")).toArray())
                if (made.toObject().value(QStringLiteral("reContact")).toString() == receiver)
                    return made.toObject().value(QStringLiteral("userId")).toString();
            return QString();
        };
        if (!QTest::qWaitFor([&] { return !booked().isEmpty(); }, 20000))
            run.why += QStringLiteral("no order booked; ");
        run.orderUserId = booked();
        // The page's answer is taken in before the session ends.
        if (!QTest::qWaitFor(
                [&] { return !page->requestThread() || !page->requestThread()->isRunning(); }, 20000))
            run.why += QStringLiteral("submission not ended; ");
        QCoreApplication::sendPostedEvents();
    }

    static QString userIdOf(SandboxGateway &gateway, const QString &user)
    {
        return gateway.state(QStringLiteral("login"))
            .value(QStringLiteral("accounts"))
            .toObject()
            .value(user)
            .toObject()
            .value(QStringLiteral("userId"))
            .toString();
    }

    // Every request of the session carried the clerk's own token, and the
    // order went to the clerk's account.
    static void checkRunsAs(SandboxGateway &gateway, const Session &run, const QString &user,
                            bool sending = true)
    {
        QVERIFY2(run.started, qPrintable(run.why));
        QVERIFY(!run.token.isEmpty());
        QCOMPARE(gateway.userOfToken(run.token), user);
        QVERIFY(run.paths.size() >= 5);
        for (int i = 0; i < run.paths.size(); ++i)
            QVERIFY2(run.tokens.at(i) == run.token,
                     qPrintable(run.paths.at(i) + QStringLiteral(" carried ") + run.tokens.at(i)
                                + QStringLiteral(", not ") + run.token));
        if (!sending)
            return;
        QVERIFY2(run.paths.contains(kSubmitPath), qPrintable(run.why));
        QVERIFY(!userIdOf(gateway, user).isEmpty());
        QCOMPARE(run.orderUserId, userIdOf(gateway, user));
    }

    // The clerk's file made a file of the version before: without the five
    // indexes this version added, and without the tables named.
    static bool makeOlderUserFile(const QString &user, const QStringList &tables = {},
                                  const QString &language = QStringLiteral("0"))
    {
        DatabaseOperator db;
        if (!db.openUserConfigDatabase() || !db.openSystemDatabase() || !db.openUserDatabase(user))
            return false;
        // The language chosen on the login screen, as it stores it.
        SysSettingsRecord settings;
        settings.proxy_type = QStringLiteral("0");
        settings.sys_language = language;
        if (!db.saveSysSettings(settings))
            return false;
        QSqlQuery drop(db.userDatabase());
        for (const QString &index : kNewIndexes)
            if (!drop.exec(QStringLiteral("drop index ") + index))
                return false;
        for (const QString &table : tables)
            if (!drop.exec(QStringLiteral("drop table ") + table))
                return false;
        return true;
    }

private slots:
    void cleanup()
    {
        DialogAnswers::clear();
        ClientLog::closeLogFile();
    }

    void sessionIsTheClerksOwn_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("held during the login") << int(Hold::DuringLogin);
        QTest::newRow("held through the start") << int(Hold::ThroughTheStart);
    }

    // subok has a row from an earlier start; demo's login after it left demo's
    // row current. subok logs in on the held file: subok's session, subok's
    // account, one box; logging in again on the held file takes the new token.
    void sessionIsTheClerksOwn()
    {
        QFETCH(int, hold);
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));

        Session earlier = runSession(app, gateway, "subok", "subok123", Hold::None);
        checkRunsAs(gateway, earlier, "subok");
        const Session other = runSession(app, gateway, "demo", "demo123", Hold::None);
        checkRunsAs(gateway, other, "demo");
        QVERIFY2(other.boxes.isEmpty(), qPrintable(other.boxes.join(QLatin1Char('|'))));

        const Session held = runSession(app, gateway, "subok", "subok123", Hold(hold));
        checkRunsAs(gateway, held, "subok");
        QVERIFY(held.token != earlier.token);
        QVERIFY2(held.boxes.size() == 1, qPrintable(held.boxes.join(QLatin1Char('|'))));
        QVERIFY2(held.boxes.first().startsWith(
                     QStringLiteral("这次登录的账号和“记住密码”的选择没有保存")),
                 qPrintable(held.boxes.first()));
        QVERIFY(held.boxes.first().endsWith(DatabaseOperator::busyText()));

        // The same clerk again, on the held file: the row keeps the earlier token.
        const Session again = runSession(app, gateway, "subok", "subok123", Hold(hold));
        checkRunsAs(gateway, again, "subok");
        QVERIFY(again.token != held.token);
        QVERIFY2(again.boxes.size() == 1, qPrintable(again.boxes.join(QLatin1Char('|'))));
    }

    // A clerk's first login on this computer, on the held file: the row of
    // users is not kept, the session still runs as the clerk (their own file
    // made), with one box.
    void firstLoginOnAHeldFile()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        const Session other = runSession(app, gateway, "demo", "demo123", Hold::None);
        checkRunsAs(gateway, other, "demo");

        const Session held = runSession(app, gateway, "subok", "subok123", Hold::DuringLogin);
        checkRunsAs(gateway, held, "subok");
        QVERIFY2(held.boxes.size() == 1, qPrintable(held.boxes.join(QLatin1Char('|'))));
        QVERIFY(held.boxes.first().endsWith(DatabaseOperator::busyText()));
    }

    // The first start after the update: the clerk's file of the version
    // before, held by another program from before the login through the
    // session's start. The login goes on as the clerk's, the file opens
    // without the new indexes, which are made once the file is free.
    void olderUserFileHeldAtTheLogin()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        checkRunsAs(gateway, runSession(app, gateway, "subok", "subok123", Hold::None), "subok");
        QVERIFY(makeOlderUserFile("subok"));

        int owedAtStart = -1;
        bool made = false;
        const Session held = runSession(
            app, gateway, "subok", "subok123", Hold::ThroughTheStart,
            DatabaseOperator::userDatabasePath("subok"), false, [&](CManager &manager) {
                QSignalSpy done(manager.database(), &DatabaseOperator::owedIndexesMade);
                owedAtStart = manager.database()->owedIndexCount() + done.count();
                made = manager.database()->owedIndexCount() == 0 || done.wait(30000);
            });
        checkRunsAs(gateway, held, "subok", false);
        QVERIFY2(held.boxes.isEmpty(), qPrintable(held.boxes.join(QLatin1Char('|'))));
        QCOMPARE(owedAtStart, kNewIndexes.size());
        QVERIFY(made);
    }

    // A file older still, which lacks a table as well, is refused while it is
    // held: the clerk reads, in the language chosen, that the file is busy.
    void refusedUserFileIsToldAsBusy_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("中文简体") << "0" << QStringLiteral("初始用户配置出错。\n数据文件正在被占用，请稍后重试。");
        QTest::newRow("English") << "2"
                                 << QStringLiteral("Could not load the user settings.\nThe data file "
                                                   "is in use. Try again in a moment.");
    }

    void refusedUserFileIsToldAsBusy()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        // The catalogues beside the program, as installed.
        for (const char *catalogue : {"/zh_ch.qm", "/en_us.qm"})
            QVERIFY(QFile::copy(QStringLiteral(NQP_APP_DIR) + QLatin1String(catalogue),
                                app.path() + QLatin1String(catalogue)));
        checkRunsAs(gateway, runSession(app, gateway, "subok", "subok123", Hold::None), "subok");
        QVERIFY(makeOlderUserFile("subok", {QStringLiteral("trace_pending")}, language));
        const Session held = runSession(app, gateway, "subok", "subok123", Hold::ThroughTheStart,
                                        DatabaseOperator::userDatabasePath("subok"), false);
        QVERIFY(!held.started);
        QCOMPARE(held.why, expected);
    }

    // The system file of a version before, which lacks a table, held by
    // another program at the start: the start is refused as busy, not as a
    // broken installation.
    void heldSystemFileIsToldAsBusy()
    {
        TestAppDir app;
        QVERIFY(!writeTestConfig(app.path()).isEmpty());
        {
            CManager manager;
            manager.setLoginRunner([](LoginWidget *) { return 0; });
            QVERIFY(!manager.init());
            QVERIFY(manager.errorText().isEmpty());
            QSqlQuery drop(manager.database()->systemDatabase());
            QVERIFY(drop.exec(QStringLiteral("drop table print_check_table")));
            ClientLog::closeLogFile();
        }
        OtherProgramLock other;
        QVERIFY2(other.hold(app.file(QStringLiteral("SysConfig.db")), DatabaseKeys::databaseKey()),
                 qPrintable(other.why()));
        CManager manager;
        manager.setLoginRunner([](LoginWidget *) { return 0; });
        QVERIFY(!manager.init());
        QCOMPARE(manager.errorText(), DatabaseOperator::busyText());
        QVERIFY(other.release());
    }
};

const QStringList LoginHeldUsersTest::kNewIndexes{
    "order_waybill_waybill", "order_waybill_server_key", "tb_child_print_key",
    "print_job_watch_number", "print_job_watch_row"};

const QString LoginHeldUsersTest::kSubmitPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");

NQP_TEST_MAIN(LoginHeldUsersTest)
#include "tst_loginheldusers.moc"
