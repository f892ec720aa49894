// Logging in through the dialog against the sandbox gateway: one account of
// each kind, the refusals and the security steps, the stored user row.
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "WaitBounds.h"
#include "support/LoginFixture.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "database/DatabaseOperator.h"
#include "login/LoginWidget.h"
#include "login/MachineInfo.h"
#include "login/UpdateCheck.h"
#include "login/downloadUpdateDialog.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

namespace {
// The gateway's faults, request counts and recorded requests are all looked up by path, so a test
// that sets a fault and one that counts posts must name the same path.
const char *const kLoginPath = "/user/auth/login";
}

// Each test builds its dialog with makeDialog() on the fixture that init() has just made, sets the
// members that steer the hooks, then drives the form through type() and submit() or
// loginAccepted(). What happened is read from three places: the dialog, the process-wide
// GlobalData, and the requests the gateway recorded.
class LoginFlowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginFixture> m_fixture;
    // Declared after the fixture, so it is destroyed before it: the dialog is built on the
    // fixture's database and must not outlive it.
    std::unique_ptr<LoginWidget> m_login;
    int m_upgradeRuns = 0;
    int m_bindRuns = 0;
    // What the bindPhone hook returns: 1 stands for a bound phone and lets the login go on, 0 for
    // a refusal, after which the program ends.
    int m_bindResult = 1;
    QStringList m_profileRuns;
    QStringList m_smsPhones;
    // Empty makes the SMS hook report 0, as if the step was given up; otherwise the hook hands
    // this code over and reports 1.
    QString m_smsCode;
    QString m_newPassword;
    QString m_noticeTitle;

    // A dialog whose security steps answer at once.
    void makeDialog()
    {
        // reset() takes the finished new dialog before it deletes the old one, so a second call
        // would have both alive for a moment. A test that reopens the dialog resets m_login first.
        m_login.reset(new LoginWidget(m_fixture->database()));
        LoginDialogHooks &hooks = m_login->hooks;
        hooks.accountUpgrade = [this](LoginWidget *) { ++m_upgradeRuns; return 1; };
        // The hook reads m_bindResult when it is called, so a test may still change the value
        // after makeDialog(). On success it stores the number itself, which is why the "phone
        // binding" row expects 13912345678.
        hooks.bindPhone = [this](LoginWidget *) {
            ++m_bindRuns;
            if (m_bindResult == 1)
                GlobalData::instance()->setBoundPhone("13912345678");
            return m_bindResult;
        };
        hooks.completeProfile = [this](LoginWidget *, const QString &user) {
            m_profileRuns.append(user);
            return 0;
        };
        hooks.smsVerification = [this](LoginWidget *, const QString &phone, QString *code) {
            m_smsPhones.append(phone);
            *code = m_smsCode;
            return m_smsCode.isEmpty() ? 0 : 1;
        };
        // The password change is started from inside the hook through subChangePassword(), so its
        // request may still be under way when the hook returns 1. Without a new password nothing
        // is sent and the step reports 0.
        hooks.firstPassword = [this](LoginWidget *login, const QString &, const QString &) {
            if (!m_newPassword.isEmpty())
                login->subChangePassword(m_newPassword);
            return m_newPassword.isEmpty() ? 0 : 1;
        };
        hooks.upgradeNotice = [this](LoginWidget *, const QString &title, const QString &) {
            m_noticeTitle = title;
        };
        // The dialog has to be shown, because isVisible() is false for a child of a hidden window
        // and the captcha checks rely on it.
        m_login->show();
    }

    void type(const QString &user, const QString &password, bool remember = false)
    {
        // The user goes in before the password: changing the user can clear the password field, as
        // passwordIsStoredOnlyWhenRemembered() checks.
        m_login->userCombo->setEditText(user);
        m_login->passwordEdit->setText(password);
        // With the default false, a box that the dialog ticked for a remembered user is unticked
        // here, so every login states its own choice.
        if (m_login->rememberBox->checked != remember)
            m_login->rememberBox->setChecked(remember);
    }

    // Submits and waits until the dialog is idle again (accepted or not).
    void submit()
    {
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        // This works because the click itself already puts the dialog into its busy state;
        // otherwise the condition would hold at once. A failing QTRY leaves only submit(), not the
        // test that called it. What comes from a later request, such as the version check, needs a
        // wait of its own in the test.
        QTRY_VERIFY_WITH_TIMEOUT(!loginInProgress && m_login->loginButton->isEnabled(), 10000);
    }

    // Logs in and waits for the version check to accept the dialog.
    bool loginAccepted(const QString &user, const QString &password, bool remember = false)
    {
        type(user, password, remember);
        // The spy must exist before the click, or a signal emitted during the click would be lost.
        QSignalSpy accepted(m_login.get(), &QDialog::accepted);
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        // wait() sees only signals that arrive after it starts, so the count is looked at first.
        // The result is false when ten seconds pass without acceptance.
        return accepted.count() > 0 || accepted.wait(10000);
    }

private slots:
    // Runs before every test function and every data row. If the QVERIFY here fails, Qt Test skips
    // the test function itself.
    void init()
    {
        loginInProgress = false;
        m_fixture.reset(new LoginFixture);
        QVERIFY(m_fixture->isValid());
        // The machine values are fixed before any dialog exists. The name is compared with the
        // login body, and the 64 is the last part of the version check's path, so another value
        // would make the path lookups miss.
        MachineInfo::setComputerNameProvider([] { return QStringLiteral("FRONT-DESK-07"); });
        MachineInfo::setSystemBitsProvider([] { return 64; });
        m_upgradeRuns = m_bindRuns = 0;
        m_bindResult = 1;
        m_profileRuns.clear();
        m_smsPhones.clear();
        m_smsCode.clear();
        m_newPassword.clear();
        m_noticeTitle.clear();
        // The download result and the channels belong to the process, not to the fixture. Left
        // alone, a finished download of an earlier test would look like the result of the next
        // one.
        SilentUpgradeResult::instance()->reset();
        LoginChannels::current() = LoginChannels();
    }

    void cleanup()
    {
        // The order matters: the dialog goes while the fixture's database and gateway still exist,
        // the fixture after it.
        m_login.reset();
        MachineInfo::setComputerNameProvider({});
        MachineInfo::setSystemBitsProvider({});
        m_fixture.reset();
        loginInProgress = false;
    }

    // The rows differ in what follows the password check. Reset flag "1" runs the upgrade hook
    // once; flag "2" does not run it, but leaves a notice for later; "bindme" runs the binding
    // hook once and ends with the hook's phone number instead of one from the reply.
    void accountKinds_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("accountType");
        QTest::addColumn<QString>("buttonPermissions");
        QTest::addColumn<int>("upgrades");
        QTest::addColumn<int>("bindings");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("resetFlag");
        QTest::newRow("plain") << "demo" << "demo123" << 1 << "0000" << 0 << 0 << "13800000001" << "0";
        QTest::newRow("sub-account") << "subok" << "subok123" << 2 << "0101" << 0 << 0 << "13800000003" << "0";
        QTest::newRow("upgrade offered") << "upgrade" << "upgrade123" << 1 << "0000" << 1 << 0 << "13800000005" << "1";
        QTest::newRow("notice") << "notice" << "notice123" << 1 << "0000" << 0 << 0 << "13800000006" << "2";
        QTest::newRow("phone binding") << "bindme" << "bind123" << 1 << "0000" << 0 << 1 << "13912345678" << "0";
    }

    void accountKinds()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, accountType);
        QFETCH(QString, buttonPermissions);
        QFETCH(int, upgrades);
        QFETCH(int, bindings);
        QFETCH(QString, phone);
        QFETCH(QString, resetFlag);
        makeDialog();
        // The name has two spaces before it and one after, "  demo " for the first row. That lets
        // the checks below tell the trimmed name in the request from the typed one in the
        // database.
        QVERIFY(loginAccepted("  " + user + " ", password, true));

        GlobalData *data = GlobalData::instance();
        QCOMPARE(data->accountType, accountType);
        QCOMPARE(data->buttonPermissions, buttonPermissions);
        QCOMPARE(data->userName(), user);
        QCOMPARE(data->phoneNumber(), phone);
        QCOMPARE(data->resetPwdFlag(), resetFlag);
        QCOMPARE(data->childEncrypt(), QString("4"));
        QCOMPARE(data->latestVersion(), QString("3.0.0"));
        QVERIFY(data->installerUrl().startsWith(m_fixture->gateway().baseUrl()));
        QVERIFY(data->hasFeature(5));
        QVERIFY(data->hasFeature(6));
        QVERIFY(data->hasFeature(7));
        QVERIFY(!data->hasFeature(10)); // "isQuorvia" 0
        QCOMPARE(data->higherExpressTypes(), (QVector<int>{3, 7}));
        QCOMPARE(LoginChannels::current().primaryChannels.keys(), (QStringList{"云渡", "捷寄"}));
        QCOMPARE(m_upgradeRuns, upgrades);
        QCOMPARE(m_bindRuns, bindings);
        // The token names its user, "tk-demo-" and more for demo, so a token left over from
        // another row would not pass.
        QVERIFY(g_sessionToken.startsWith("tk-" + user + "-"));
        QCOMPARE(m_login->sessionToken(), g_sessionToken);

        // The request: trimmed user, the configured key, the machine; no token header.
        const SandboxRequest request = m_fixture->gateway().lastRequest(kLoginPath);
        const QJsonObject body = request.jsonBody();
        QCOMPARE(body.value("userName").toString(), user);
        QCOMPARE(body.value("appKey").toString(), QString("wyr_tamoge"));
        QCOMPARE(body.value("computerName").toString(), QString("FRONT-DESK-07"));
        QVERIFY(request.tls);
        QVERIFY(!request.hasHeader("token"));
        QVERIFY(!request.hasHeader("x-gray-flag"));
        // The version check carries the new token.
        const SandboxRequest version =
            m_fixture->gateway().lastRequest("/kx_nqp_sysbar/tcUpgradeVersion/f10/2.5.6/64");
        // The token arrives with the login reply, so finding it here also shows that the version
        // check was sent after the session was stored.
        QCOMPARE(QString::fromUtf8(version.header("token")), g_sessionToken);

        // The stored row: the name as typed in the combo, current, remembered.
        sUserInfo row;
        QVERIFY(m_fixture->database()->loadCurrentUser(row));
        // The row keeps the spaces, unlike userName() and the request body. Code that looks a user
        // up by name has to use the same form that was stored.
        QCOMPARE(row.name, "  " + user + " ");
        QCOMPARE(row.password, password);
        QVERIFY(row.remember);
        QCOMPARE(row.token, g_sessionToken);

        // The notice the application core shows afterwards.
        m_login->showAccountUpgradeNotice();
        // Only flag "2" brings a title. For "0" and "1" the hook must leave m_noticeTitle empty,
        // as init() set it.
        QCOMPARE(m_noticeTitle, resetFlag == "2" ? QString("登陆成功") : QString());
    }

    // The dialog opens its connection to the gateway as it is built, before
    // anything is sent; the login and the version check that follows it use
    // that one connection.
    void loginAndVersionCheckShareOneConnection()
    {
        makeDialog();
        // The manager is found as a child of the dialog, so this test depends on the dialog
        // staying its parent.
        auto *network = m_login->findChild<QNetworkAccessManager *>();
        QVERIFY(network);
        // The opening ends when the connection is ready (TLS done). A request
        // sent before that, while the gateway has taken the connection and
        // the handshake goes on, may be given a second connection of its own.
        QSignalSpy opened(network, &QNetworkAccessManager::finished);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->gateway().connectionCount(), 1,
                                  int(WaitBounds::kHeldBackMs));
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() > 0, int(WaitBounds::kHeldBackMs));
        // Opening the connection must not count as a request; the counts of one below rest on
        // starting from zero.
        QCOMPARE(m_fixture->gateway().requestCount(), 0);
        QVERIFY(loginAccepted("demo", "demo123"));
        QCOMPARE(m_fixture->gateway().requestCount(kLoginPath), 1);
        QCOMPARE(m_fixture->gateway().requestCount("/kx_nqp_sysbar/tcUpgradeVersion/f10/2.5.6/64"),
                 1);
        // Still one after two requests: the login took the connection opened in advance and the
        // version check used it again.
        QCOMPARE(m_fixture->gateway().connectionCount(), 1);
    }

    // After a login the hidden dialog gives its window back; the next login
    // shows it again, painted, where it was.
    void releasedWindowShowsAgainWhereItWas()
    {
        makeDialog();
        m_login->move(120, 80);
        m_login->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_login.get()));
        m_login->hide();
        m_login->releaseWindow();
        // A null handle shows that the native window is really gone and not just hidden. The
        // position must then come from the widget, since no window is left to ask.
        QVERIFY(!m_login->windowHandle());
        QCOMPARE(m_login->pos(), QPoint(120, 80));

        m_login->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_login.get()));
        QCOMPARE(m_login->pos(), QPoint(120, 80));
        // grab() paints the widget into a pixmap measured in device pixels, so the two sizes agree
        // at a pixel ratio of 1.
        QCOMPARE(m_login->grab().size(), m_login->size());
        m_login->hide();
    }

    void passwordIsStoredOnlyWhenRemembered()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)));
        Clock::install(&clock);
        // The clock lives on this function's stack. The guard is declared after it and so runs
        // first, also when a QVERIFY returns early, and no pointer to a dead clock stays
        // installed.
        auto restore = qScopeGuard([] { Clock::install(nullptr); });
        makeDialog();
        QVERIFY(loginAccepted("demo", "demo123", false));
        sUserInfo row;
        QVERIFY(m_fixture->database()->loadUser("demo", row));
        // The row itself is stored even without "remember"; only its password is left out.
        QVERIFY(row.password.isEmpty());
        QVERIFY(!row.remember);

        // Remembered: a new dialog preselects the latest user and fills the password.
        clock.advanceSecs(60);
        // The logins are dated 09:00:00 and 09:01:00. Without the minute between them there would
        // be no clear latest user to preselect.
        QVERIFY(loginAccepted("subok", "subok123", true));
        m_login.reset();
        makeDialog();
        QCOMPARE(m_login->userCombo->currentText(), QString("subok"));
        QCOMPARE(m_login->passwordEdit->text(), QString("subok123"));
        QVERIFY(m_login->rememberBox->checked);
        // Both users are listed, demo too, although its password was not kept.
        QCOMPARE(m_login->userCombo->count(), 2);
        // Choosing the other user clears the password.
        m_login->userCombo->setCurrentText("demo");
        QVERIFY(m_login->passwordEdit->text().isEmpty());
    }

    void subAccountSetsItsFirstPassword()
    {
        makeDialog();
        m_newPassword = "Fresh#2026";
        // The answer is queued before the submission, so it is ready whenever the box comes up.
        DialogAnswers::queueMessageBox(0);
        type("subnew", "sub123");
        submit();
        // submit() may return while the password change is still on its way, so the request and
        // then the box are each waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->gateway().requestCount("/kx_nqp_authority/login/f80"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 10000);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("密码修改成功，请用新密码重新登录"));
        QVERIFY(m_login->passwordEdit->text().isEmpty());
        QVERIFY(m_login->result() != QDialog::Accepted);
        // No session was kept; the change carried the sub-account's token once.
        QVERIFY(g_sessionToken.isEmpty());
        const SandboxRequest change = m_fixture->gateway().lastRequest("/kx_nqp_authority/login/f80");
        QVERIFY(change.header("token").startsWith("tk-subnew-"));
        // "Fresh#2026" has ten characters but 32 are sent, so the new password does not travel as
        // typed.
        QCOMPARE(change.jsonBody().value("newPassword").toString().size(), 32);
        QVERIFY(m_login->sessionToken().isEmpty());

        // The same dialog must be usable for the login with the new password: the refused round
        // may leave neither a token nor a busy state behind.
        QVERIFY(loginAccepted("subnew", "Fresh#2026"));
        QCOMPARE(GlobalData::instance()->accountType, 2);
        QCOMPARE(GlobalData::instance()->dataPermissions, QString("110011001100"));
    }

    void wrongPasswordsLeadToCaptchaThenSms()
    {
        makeDialog();
        type("demo", "wrong-1");
        submit();
        QCOMPARE(m_login->errorLabel->text(), QString("用户名或密码错误"));
        // One wrong password is enough to bring up the code field and its picture, and the typed
        // password is cleared.
        QVERIFY(m_login->captchaEdit->isVisible());
        QVERIFY(m_login->captchaPicture->isVisible());
        QVERIFY(!m_login->captchaPicture->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(m_login->passwordEdit->text().isEmpty());

        // A visible but empty code field stops the submission silently.
        m_login->passwordEdit->setText("demo123");
        const int before = m_fixture->gateway().requestCount(kLoginPath);
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        QCOMPARE(m_fixture->gateway().requestCount(kLoginPath), before);
        // The flag is checked as well as the count, because a request just sent might not have
        // reached the gateway yet.
        QVERIFY(!loginInProgress);

        // A wrong code.
        QTest::keyClicks(m_login->captchaEdit, "zzzz");
        // The right password is in the form here, yet a wrong code alone gets the login refused.
        submit();
        QCOMPARE(m_login->errorLabel->text(), QString("验证码错误"));

        // Two more wrong passwords with the right code lock the account.
        m_smsCode = "246810";
        // With the first attempt above this makes three wrong passwords. The SMS hook answers at
        // once during the last round, so m_smsCode has to be set before the loop.
        for (int i = 0; i < 2; ++i) {
            m_login->passwordEdit->setText("wrong");
            m_login->captchaEdit->setText("a1b2");
            submit();
        }
        QCOMPARE(m_smsPhones, QStringList{"13800000001"});
        QVERIFY(!m_login->captchaEdit->isVisible());
        // The SMS code is put into the same field as the picture code, but the field is hidden.
        // The next login reads it from there and sends it as authCode.
        QCOMPARE(m_login->captchaEdit->text(), QString("246810"));
        QVERIFY(m_login->passwordEdit->text().isEmpty());

        // The next login sends the SMS code with the retyped password.
        QSignalSpy accepted(m_login.get(), &QDialog::accepted);
        m_login->passwordEdit->setText("demo123");
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        QVERIFY(accepted.wait(10000));
        QCOMPARE(m_fixture->gateway().lastRequest(kLoginPath).jsonBody().value("authCode").toString(),
                 QString("246810"));
    }

    // An incomplete profile is handled by its hook and leaves the red line empty; a disabled
    // account gets the red line and no hook.
    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("redLine");
        QTest::addColumn<int>("profileRuns");
        QTest::newRow("profile incomplete") << "profile" << "profile123" << "" << 1;
        QTest::newRow("disabled") << "disabled" << "disabled123" << "账号已停用，请联系管理员" << 0;
    }

    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, redLine);
        QFETCH(int, profileRuns);
        makeDialog();
        type(user, password);
        submit();
        QCOMPARE(m_login->errorLabel->text(), redLine);
        QCOMPARE(m_profileRuns.size(), profileRuns);
        QVERIFY(m_login->result() != QDialog::Accepted);
        QVERIFY(g_sessionToken.isEmpty());
        // While a login runs the button reads "正在登录...", so its old text shows that the form was
        // reset.
        QCOMPARE(m_login->loginButton->text(), QString("登录"));
    }

    // Only the first row is a well-formed refusal, and its own message reaches the user. The
    // others break the envelope: a key is absent, "success" is text, the message is a number or
    // null, or the body is no JSON. They all end in the same general text, even where an obj with
    // a token is present.
    void unknownCodeAndMalformedReplyShowABox_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown code")
            << QByteArray(R"({"success":false,"errorCode":"B0100","errorMessage":"服务维护中","obj":null})")
            << "服务维护中";
        QTest::newRow("missing obj") << QByteArray(R"({"success":true,"errorCode":"","errorMessage":""})")
                                     << "服务器数据异常。";
        QTest::newRow("success as text")
            << QByteArray(R"({"success":"true","errorCode":"","errorMessage":"","obj":{"token":"t"}})")
            << "服务器数据异常。";
        QTest::newRow("message not a text")
            << QByteArray(R"({"success":false,"errorCode":"B0100","errorMessage":500,"obj":null})")
            << "服务器数据异常。";
        QTest::newRow("message null")
            << QByteArray(R"({"success":false,"errorCode":"B0100","errorMessage":null,"obj":null})")
            << "服务器数据异常。";
        QTest::newRow("not json") << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                  << "服务器数据异常。";
    }

    void unknownCodeAndMalformedReplyShowABox()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        makeDialog();
        // The capture has to start before the submission, because the line it looks for is written
        // while the reply is handled.
        LoginLogCapture log;
        m_fixture->gateway().setFault(kLoginPath, SandboxFault::rawBody(body));
        DialogAnswers::queueMessageBox(0);
        type("demo", "demo123");
        submit();
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QString("错误"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, text);
        QVERIFY(m_login->result() != QDialog::Accepted);
        QVERIFY(g_sessionToken.isEmpty());
        QCOMPARE(m_login->loginButton->text(), QString("登录"));
        // An unreadable body is logged with the parser's words.
        const bool json = !QJsonDocument::fromJson(body).isNull();
        // Of the six rows only "not json" fails to parse, so only there must the log line appear.
        // The other bodies are readable JSON and must not produce it.
        QCOMPARE(log.contains("[响应] 请求系统版本失败，错误: "), !json);
    }

    // An empty body is no answer at all: no box, the form is usable again.
    void emptyReplyShowsNothing()
    {
        makeDialog();
        m_fixture->gateway().setFault(kLoginPath, SandboxFault::rawBody(QByteArray()));
        type("demo", "demo123");
        submit();
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QVERIFY(m_login->result() != QDialog::Accepted);
        QVERIFY(g_sessionToken.isEmpty());
        QVERIFY(m_login->loginButton->isEnabled());
    }

    void refusedPhoneBindingEndsTheProgram()
    {
        makeDialog();
        // The password is accepted by the gateway here; it is the refused binding that stops the
        // login.
        m_bindResult = 0;
        type("bindme", "bind123");
        submit();
        QCOMPARE(m_fixture->exitCodes, QList<int>{0});
        // The binding step comes before the version check, so a refusal must leave that request
        // unsent.
        QCOMPARE(m_fixture->gateway().requestCount("/kx_nqp_sysbar/tcUpgradeVersion/f10/2.5.6/64"), 0);
        QVERIFY(m_login->result() != QDialog::Accepted);
    }

    void returnTwicePostsOnce()
    {
        makeDialog();
        // The reply is held back for 300 ms so that the second Return falls into the running
        // login. With a quick reply the test could pass without ever meeting that case.
        m_fixture->gateway().setFault(kLoginPath, SandboxFault::delay(300));
        type("demo", "demo123");
        QSignalSpy accepted(m_login.get(), &QDialog::accepted);
        QTest::keyClick(m_login.get(), Qt::Key_Return);
        QTest::keyClick(m_login.get(), Qt::Key_Return);
        QCOMPARE(m_login->loginButton->text(), QString("正在登录..."));
        QVERIFY(!m_login->loginButton->isEnabled());
        QVERIFY(accepted.wait(10000));
        QCOMPARE(m_fixture->gateway().requestCount(kLoginPath), 1);
    }

    void emptyFieldsSendNothing()
    {
        makeDialog();
        type("", "demo123");
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        type("demo", "");
        QTest::mouseClick(m_login->loginButton, Qt::LeftButton);
        // Each click leaves out one field, first the user, then the password; neither may reach
        // the gateway.
        QCOMPARE(m_fixture->gateway().requestCount(kLoginPath), 0);
        QVERIFY(!loginInProgress);
    }

    void timeOutReturnsToIdle()
    {
        makeDialog();
        // The dialog gives up after 300 ms while the gateway waits 3000 ms, so the time-out comes
        // first by a wide margin.
        m_login->setRequestTimeout(300);
        m_fixture->gateway().setFault(kLoginPath, SandboxFault::delay(3000));
        DialogAnswers::queueMessageBox(0);
        type("demo", "demo123");
        submit();
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("网络异常，请检查网络连接"));
        QCOMPARE(m_login->loginButton->text(), QString("登录"));
    }

    void versionCheckFailureKeepsTheDialogOpen()
    {
        makeDialog();
        // The login succeeds, and the version reply is an accepted envelope too; it is its
        // content, with an empty md5Code, that the dialog must treat as a server error.
        m_fixture->gateway().setFault("/kx_nqp_sysbar/tcUpgradeVersion/f10/2.5.6/64",
                                      SandboxFault::rawBody(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"updateType":0,"versionNo":"2.5.6","md5Code":""}})"));
        DialogAnswers::queueMessageBox(0);
        type("demo", "demo123");
        submit();
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 10000);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("服务器数据异常。"));
        QVERIFY(m_login->result() != QDialog::Accepted);
    }

    void silentUpdateAcceptsAtOnceAndDownloads()
    {
        makeDialog();
        QVERIFY(loginAccepted("silent", "silent123"));
        QVERIFY(m_login->silentDownload());
        QSignalSpy done(m_login->silentDownload(), &SilentDownload::done);
        QString file, md5;
        // The download runs on after the dialog is accepted and may be finished before the spy is
        // attached. Asking for the result first avoids waiting for a signal that has already
        // passed.
        if (!SilentUpgradeResult::instance()->get(file, md5))
            QVERIFY(done.wait(10000));
        QVERIFY(SilentUpgradeResult::instance()->get(file, md5));
        QCOMPARE(md5, GlobalData::instance()->installerMd5());
        // The file is named after its checksum, so for a checksum "abc" it would be
        // "abc.download.data" in the application directory.
        QCOMPARE(file, m_fixture->appDir().path() + "/" + md5 + ".download.data");
        QVERIFY(QFile::exists(file));
    }

    void forcedUpdateEndsTheProgram()
    {
        makeDialog();
        int runs = 0;
        // Set after makeDialog(), which installs no hook for this step. Returning 0 ends the
        // program with exit code 0 instead of accepting the dialog.
        m_login->hooks.forcedUpdate = [&runs](LoginWidget *, downloadUpdateDialog *) { ++runs; return 0; };
        type("forced", "forced123");
        submit();
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
        QCOMPARE(m_fixture->exitCodes, QList<int>{0});
        QVERIFY(m_login->result() != QDialog::Accepted);
    }

    void forgotPasswordOpensTheReturnedLink()
    {
        makeDialog();
        // The slot is called by its name as text, so renaming it breaks this test at run time and
        // not when it is compiled.
        QMetaObject::invokeMethod(m_login.get(), "OnForgetPasswdClicked");
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->openedUrls.size(), 1, 10000);
        QCOMPARE(m_fixture->openedUrls.first().toString(),
                 QString("https://www.lingtu.example.com/account/forgot-password"));
    }
};

NQP_TEST_MAIN(LoginFlowTest)
#include "tst_loginflow.moc"
