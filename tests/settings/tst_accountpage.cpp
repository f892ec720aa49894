// The account page against the sandbox gateway: account line, logout,
// password page, second-level password link, language, version and the
// business configuration saved on hide.
#include <QTimer>
#include <QApplication>
#include <QButtonGroup>
#include <QScopeGuard>
#include <QSet>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include "support/SettingsFixture.h"
#include "CatalogueScope.h"
#include "EventLoopStall.h"
#include "OtherProgramLock.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/SysSettingsRecord.h"
#include "platform/DialogAnswers.h"
#include "settings/AccountInfoWidget.h"
#include "settings/BusinessConfig.h"
#include "settings/SettingsWidget.h"

namespace {

// These paths serve to set faults, replace routes and count requests. Several tests expect a count
// of 0, which a mistyped path would satisfy too, so they must match what the page requests.
const QString kLogout = QStringLiteral("/user/auth/logout");
const QString kPasswordPage = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f11");
const QString kLoadConfig = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21");
const QString kSaveConfig = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20");

// Text that is not a JSON object gives an empty object, whose missing values then read as 0 or an
// empty string in the comparisons.
QJsonObject jsonOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Counts the save requests the page still holds as direct children, told apart by their
// requestKind property. Right after a hide, 0 means no save was started, with no need to wait for
// the gateway; waiting for it to fall to 0 shows that the reply has been dealt with.
int pendingSaves(AccountInfoWidget *page)
{
    int n = 0;
    for (HttpCommObject *request : page->findChildren<HttpCommObject *>(QString(), Qt::FindDirectChildrenOnly))
        if (request->property("requestKind").toInt() == AccountInfoWidget::SaveConfigRequest)
            ++n;
    return n;
}

} // namespace

// Runs the account page against a real client stack: a test sets up the fixture, the login, faults
// or cached configuration, then builds the page, acts on it and compares the gateway's requests,
// the cache and the widgets. The account line, version and language are checked on pages that were
// not shown, so whatever they depend on must be in place before makePage(). Functions ending in
// _data fill the table for the test of the same name, which Qt Test runs once per row.
class TestAccountPage : public QObject
{
    Q_OBJECT

private:
    // Owns the database the page points to, so it has to outlive the page. The tests keep the page
    // in a local variable, which is destroyed before cleanup() runs.
    std::unique_ptr<SettingsFixture> fixture;

    // The page is sized but not shown, because showing it can start the configuration read and a
    // test needs to choose that moment itself.
    std::unique_ptr<AccountInfoWidget> makePage()
    {
        auto page = std::make_unique<AccountInfoWidget>(fixture->database());
        page->resize(900, 1000);
        return page;
    }
    // Finds a child by type and object name. A missing one gives null after a warning with its
    // name; the callers use the result at once, so that warning is the hint to look for when a
    // test crashes here.
    template <typename T>
    static T *child(QObject *page, const char *name)
    {
        T *found = page->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }
    // The object name is "box_" followed by the configuration key of id, so it follows
    // BusinessConfig rather than a list kept here. A missing box gives null without a warning.
    static QCheckBox *box(QObject *page, int id)
    {
        return page->findChild<QCheckBox *>(QStringLiteral("box_") + BusinessConfig::key(id));
    }
    // Hiding is what makes the page send a changed configuration, so this is one full save cycle.
    // The hide comes after the window is exposed; if that fails, QVERIFY leaves this helper with
    // the page still shown and the calling test carries on.
    void showAndHide(QWidget *page)
    {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        page->hide();
    }

private slots:
    void init()
    {
        // The override puts a second-level password link into the configuration file. Tests that
        // need other settings replace the whole fixture, since the overrides are taken at
        // construction.
        fixture = std::make_unique<SettingsFixture>(
            QJsonObject{{"settings", QJsonObject{{"modify_l2_passwd", "https://www.lingtu.example.com/l2"}}}});
        QVERIFY(fixture->isValid());
    }
    // Leaves the pointer empty, so the next init() builds its fixture after the old one's
    // destructor has cleared the shared state, and not before.
    void cleanup() { fixture.reset(); }

    // ---------------------------------------------------------------- account line

    void accountLine_data()
    {
        // The main account shows its phone number with the middle hidden and may use the privacy
        // controls; the sub-account shows its user name and has them disabled.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("privacyEnabled");
        QTest::newRow("main account: masked phone") << "demo" << "demo123" << "138****0001" << true;
        QTest::newRow("sub-account: user name") << "subok" << "subok123" << "subok" << false;
    }
    void accountLine()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, line);
        QFETCH(bool, privacyEnabled);
        QVERIFY(fixture->login(user, password));
        auto page = makePage();
        QCOMPARE(child<QLabel>(page.get(), "accountLine")->text(), line);
        QCOMPARE(child<CheckBox>(page.get(), "privacySwitch")->isEnabled(), privacyEnabled);
        QCOMPARE(child<QPushButton>(page.get(), "privacyButton")->isEnabled(), privacyEnabled);
        // The hint about the 母账号 has to appear exactly when the controls are disabled, hence the
        // negated comparison.
        QCOMPARE(child<QLabel>(page.get(), "privacyText")->text().contains("母账号"), !privacyEnabled);
    }

    // The eleven-digit number keeps digits 1 to 3 and 8 to 11. With five digits nothing is left
    // after the hidden part, so the stars end the text, while three digits or none come back
    // unchanged.
    void maskedPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("11 digits") << "13912345678" << "139****5678";
        QTest::newRow("short") << "13912" << "139****";
        QTest::newRow("three") << "139" << "139";
        QTest::newRow("empty") << "" << "";
    }
    void maskedPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        sUserInfo user;
        user.name = "someone";
        user.phone = phone;
        // Called as a static function, without a login or a page. The second argument selects the
        // user name in place of the masked phone.
        QCOMPARE(AccountInfoWidget::accountLineText(user, false), shown);
        QCOMPARE(AccountInfoWidget::accountLineText(user, true), QString("someone"));
    }

    // ---------------------------------------------------------------- logout

    void logoutEndsSession_data()
    {
        // The four rows share one expectation: whatever the gateway does with the request, the
        // page emits userLogout exactly once.
        QTest::addColumn<QString>("fault");
        QTest::newRow("accepted") << "";
        QTest::newRow("refused") << "failure";
        QTest::newRow("http 500") << "500";
        QTest::newRow("connection dropped") << "drop";
    }
    void logoutEndsSession()
    {
        QFETCH(QString, fault);
        QVERIFY(fixture->login("demo", "demo123"));
        const QString token = fixture->loginReply.value("token").toString();
        if (fault == "failure")
            fixture->gateway().setFault(kLogout, SandboxFault::failure("A0500", "系统繁忙"));
        else if (fault == "500")
            fixture->gateway().setFault(kLogout, SandboxFault::httpStatus(500));
        else if (fault == "drop")
            fixture->gateway().setFault(kLogout, SandboxFault::dropConnection());
        auto page = makePage();
        QSignalSpy spy(page.get(), &AccountInfoWidget::userLogout);
        QTest::mouseClick(child<QPushButton>(page.get(), "logoutButton"), Qt::LeftButton);
        // wait() counts a signal that arrives while it is waiting. The test therefore also needs
        // the page to emit after the click has returned, once the request has ended.
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);

        const SandboxRequest request = fixture->gateway().lastRequest(kLogout);
        QCOMPARE(request.method, QByteArray("GET"));
        // The logout carries the token in its query and must not send it as a header as well.
        QCOMPARE(request.queryValue("token"), token);
        QVERIFY(!request.hasHeader("token"));
        if (fault.isEmpty()) // the gateway forgot the token
            QVERIFY(!fixture->gateway().state("login").value("tokens").toObject().contains(token));
    }

    // ---------------------------------------------------------------- password page

    void passwordPage_data()
    {
        // An empty link and a blank one differ: "" leaves the gateway's own route in place, while
        // " " installs a route that answers with the trimmed text, an empty link.
        QTest::addColumn<QString>("link");    // what the gateway answers; empty: its own route
        QTest::addColumn<bool>("refused");    // "success": false
        QTest::addColumn<bool>("opened");
        QTest::newRow("https link") << "" << false << true;
        QTest::newRow("http link") << "http://www.lingtu.example.com/pwd?token=x" << false << true;
        QTest::newRow("file link") << "file:///etc/passwd" << false << false;
        QTest::newRow("script link") << "javascript:alert(1)" << false << false;
        QTest::newRow("empty link") << " " << false << false;
        QTest::newRow("refused") << "" << true << false;
    }
    void passwordPage()
    {
        QFETCH(QString, link);
        QFETCH(bool, refused);
        QFETCH(bool, opened);
        QVERIFY(fixture->login("demo", "demo123"));
        const QString token = fixture->loginReply.value("token").toString();
        // The replacement keeps the session-in-query access, so the request still has to bring the
        // token to get the link.
        if (!link.isEmpty())
            fixture->gateway().addRoute(
                "GET", kPasswordPage,
                [link](const SandboxRequest &, SandboxGateway &) { return SandboxResponse::ok(link.trimmed()); },
                SandboxGateway::Access::SessionInQuery);
        if (refused) {
            fixture->gateway().setFault(kPasswordPage, SandboxFault::failure("A0401", "登录已失效，请重新登录"));
            // The answer is queued before the click, so it is ready when the refusal brings up the
            // box.
            DialogAnswers::queueMessageBox(0);
        }
        auto page = makePage();
        // The capture starts before the click so that the lines logged for the request itself are
        // covered by the token check at the end.
        ClientLogCapture log;
        QTest::mouseClick(child<QPushButton>(page.get(), "modifyPasswordButton"), Qt::LeftButton);
        // Arrival of the request says nothing yet about the reply. Each branch below therefore
        // waits for its own visible result: an opened link, a message box or a log line.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kPasswordPage), 1, 10000);
        if (opened) {
            QTRY_COMPARE_WITH_TIMEOUT(fixture->openedUrls.size(), 1, 10000);
            QVERIFY(fixture->openedUrls.first().scheme().startsWith("http"));
        } else if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 10000);
            QCOMPARE(DialogAnswers::shownBoxes().first().title, QString("提示"));
            QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("登录已失效，请重新登录"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("修改密码页面地址无效"), 10000);
        }
        // Checked after the branch has seen its result, so an empty list means the link was turned
        // down and not that the reply is still on its way.
        if (!opened)
            QVERIFY(fixture->openedUrls.isEmpty());
        const SandboxRequest request = fixture->gateway().lastRequest(kPasswordPage);
        QCOMPARE(request.queryValue("token"), token);
        QVERIFY(!request.hasHeader("token"));
        // The token in the link (and in the request) never reaches the log.
        QVERIFY(!log.all().contains(token));
    }

    // The token travels in the query of these two requests; like the session
    // header it goes only to the gateway over https. Over plain http the
    // requests go without it, and the logout still ends the session here.
    void tokenOnlyOverHttps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("logout") << kLogout;
        QTest::newRow("password page") << kPasswordPage;
    }
    void tokenOnlyOverHttps()
    {
        QFETCH(QString, path);
        // The old fixture must be gone before the new one is built. A plain assignment would run
        // the old destructor after the new constructor, and that destructor clears GlobalData, the
        // token and the link hook that the new fixture has just set.
        fixture.reset();
        fixture = std::make_unique<SettingsFixture>(QJsonObject{}, false);
        QVERIFY(fixture->isValid());
        QVERIFY(fixture->login("demo", "demo123"));
        const QString token = fixture->loginReply.value("token").toString();
        // The login has to yield a token over plain HTTP too, otherwise its absence from the
        // requests below would prove nothing.
        QVERIFY(!token.isEmpty());
        // This test is about what the client sends: the routes here answer
        // without a session, as the page's replies to a refusal are tested above.
        fixture->gateway().addRoute(
            "GET", kLogout, [](const SandboxRequest &, SandboxGateway &) { return SandboxResponse::ok(); },
            SandboxGateway::Access::Public);
        // Answers with a refusal, so the page ends in a message box that the test can wait for and
        // no link is opened.
        fixture->gateway().addRoute(
            "GET", kPasswordPage,
            [](const SandboxRequest &, SandboxGateway &) {
                return SandboxResponse::fail("A0401", "登录已失效，请重新登录");
            },
            SandboxGateway::Access::Public);
        auto page = makePage();
        QSignalSpy loggedOut(page.get(), &AccountInfoWidget::userLogout);
        // The two requests end differently: the logout in a signal, the password page in a box.
        // Waiting for that end guarantees that the request counted below has arrived.
        if (path == kLogout) {
            QTest::mouseClick(child<QPushButton>(page.get(), "logoutButton"), Qt::LeftButton);
            QVERIFY(loggedOut.wait(10000));
        } else {
            DialogAnswers::queueMessageBox(0);
            QTest::mouseClick(child<QPushButton>(page.get(), "modifyPasswordButton"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 10000);
            QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("登录已失效，请重新登录"));
            QVERIFY(fixture->openedUrls.isEmpty());
        }
        QCOMPARE(fixture->gateway().requestCount(path), 1);
        const SandboxRequest request = fixture->gateway().lastRequest(path);
        // Confirms that the plain-HTTP case is really being tested. The query is then searched for
        // the token's text as well as for a parameter named token, so the value under another name
        // would be caught.
        QVERIFY(!request.tls);
        QVERIFY(!request.query.contains(token));
        QVERIFY(request.queryValue("token").isEmpty());
        QVERIFY(!request.hasHeader("token"));
        // The gateway still knows the token: it never arrived.
        QVERIFY(fixture->gateway().state("login").value("tokens").toObject().contains(token));
    }

    // An empty setting and a local program path must open nothing; a web link is opened as
    // configured.
    void secondPasswordLink_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.lingtu.example.com/l2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a web link") << "C:/tools/l2.exe" << false;
    }
    void secondPasswordLink()
    {
        QFETCH(QString, configured);
        QFETCH(bool, opened);
        // The link comes from the configuration given at construction, so the fixture is rebuilt
        // for each row, with the old one released first.
        fixture.reset();
        fixture = std::make_unique<SettingsFixture>(
            QJsonObject{{"settings", QJsonObject{{"modify_l2_passwd", configured}}}});
        QVERIFY(fixture->login("demo", "demo123"));
        auto page = makePage();
        QTest::mouseClick(child<QPushButton>(page.get(), "privacyButton"), Qt::LeftButton);
        // Compared right after the click without waiting, because the page opens this link
        // directly and asks the gateway for nothing.
        QCOMPARE(fixture->openedUrls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(fixture->openedUrls.first(), QUrl(configured));
    }

    // ---------------------------------------------------------------- language

    void languageIsStoredInSysSettings()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        // The proxy fields get recognisable values so that a language save which rewrote the
        // record from defaults would show up in the comparisons below.
        SysSettingsRecord before;
        before.proxy_type = "2";
        before.proxy_name = "0";
        before.server_name = "proxy.example.com";
        before.port_id = "8080";
        before.sys_language = "1";
        QVERIFY(fixture->database()->saveSysSettings(before));

        auto page = makePage();
        auto *combo = child<QComboBox>(page.get(), "languageCombo");
        // The stored language "1" selects index 1, so the record has to be saved before the page
        // is built.
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->count(), 3);
        combo->setCurrentIndex(2);
        // The box comes up during the click, so its answer must be queued beforehand.
        DialogAnswers::queueMessageBox(0);
        ClientLogCapture log;
        QTest::mouseClick(child<QPushButton>(page.get(), "languageSaveButton"), Qt::LeftButton);

        SysSettingsRecord after;
        QVERIFY(fixture->database()->loadSysSettings(after));
        QCOMPARE(after.sys_language, QString("2"));
        QCOMPARE(after.server_name, before.server_name);
        QCOMPARE(after.port_id, before.port_id);
        QCOMPARE(after.proxy_type, before.proxy_type);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().title, QString("设置"));
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("语言切换成功, 重新启动客户端后生效！"));
        QVERIFY(log.contains("保存语言设置2"));
        // The capture began after the page was built, so this line shows that the old value 1 was
        // read again during the save, before 2 was written.
        QVERIFY(log.contains("获取语言设置1"));
    }

    // 保存 while another program holds the system file: the window stalls no
    // longer than the same save on a free file, and the clerk reads that the
    // language was not kept, and why.
    void languageSaveOnAFileAnotherProgramHolds()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        auto page = makePage();
        auto *combo = child<QComboBox>(page.get(), "languageCombo");
        auto *save = child<QPushButton>(page.get(), "languageSaveButton");
        combo->setCurrentIndex(1);
        DialogAnswers::queueMessageBox(0);
        // The save on the free file serves two ends: it measures the stall to compare with, and it
        // stores language 1 as the value that must survive the blocked save.
        const qint64 free =
            longestStallMs([&] { QTest::mouseClick(save, Qt::LeftButton); });
        SysSettingsRecord stored;
        QVERIFY(fixture->database()->loadSysSettings(stored));
        QCOMPARE(stored.sys_language, QString("1"));
        // Drops the box of the first save, so the count of 1 below belongs to the blocked save
        // alone.
        DialogAnswers::clear();

        combo->setCurrentIndex(2);
        DatabaseOperator *db = fixture->database();
        OtherProgramLock other;
        // The lock is taken on the system database's own file with the same key, and why()
        // explains a failure to get it.
        QVERIFY2(other.hold(db->systemDatabase().databaseName(), db->databaseKey()),
                 qPrintable(other.why()));
        DialogAnswers::queueMessageBox(0);
        const qint64 held =
            longestStallMs([&] { QTest::mouseClick(save, Qt::LeftButton); });
        // Released before the stored value is read back, so that the check itself does not meet
        // the lock.
        QVERIFY(other.release());
        // The limit is judged against the free save measured above rather than as a fixed time. A
        // failure prints both values, held / free.
        QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("设置失败！\n") + DatabaseOperator::busyText());
        QVERIFY(fixture->database()->loadSysSettings(stored));
        // Still the 1 from the first save: the 2 chosen in the combo box did not reach the file.
        QCOMPARE(stored.sys_language, QString("1"));
    }

    // The switch of 二级密码 after the identity check passed, while another
    // program holds the user's file: the change is not kept, the switch shows
    // what the file holds, and the clerk reads that it was not kept, and why,
    // in the clerk's language. Once the file is free the same change is kept
    // without a word.
    void secondPasswordOnAFileAnotherProgramHolds_data()
    {
        // The on column is the state the clerk asks for; the file starts with the opposite. In the
        // first row the file holds on and the clerk asks for off, so the message has to say that
        // the password is still on.
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("told");
        QTest::newRow("简体, off") << 0 << false
                                 << QStringLiteral("二级密码开关未能保存，二级密码仍为开启。\n"
                                                   "数据文件正在被占用，请稍后重试。");
        QTest::newRow("English, on") << 2 << true
                                     << QStringLiteral("The second password setting could not "
                                                       "be saved; the second password is still "
                                                       "off.\nThe data file is in use. Try again "
                                                       "in a moment.");
    }
    void secondPasswordOnAFileAnotherProgramHolds()
    {
        QFETCH(int, language);
        QFETCH(bool, on);
        QFETCH(QString, told);
        // Chosen before the page is built and kept until the test ends, so the message is produced
        // in the language of the row.
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(fixture->login("demo", "demo123"));
        DatabaseOperator *db = fixture->database();
        // The file is given the opposite of the wanted state, so a change that was kept can be
        // told from one that was not.
        QVERIFY(db->setSecondPasswordFlag(!on));
        auto page = makePage();
        auto *privacy = child<CheckBox>(page.get(), "privacySwitch");
        QCOMPARE(privacy->checked, !on);

        OtherProgramLock other;
        QVERIFY2(other.hold(db->userDatabase().databaseName(), db->databaseKey()),
                 qPrintable(other.why()));
        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(0);
        // Calls the step that follows the identity check directly, which leaves the check's own
        // dialog out of the test.
        page->onPrivacyVerified(on);
        QVERIFY(other.release());
        // Starts as the wanted value, so the comparison with !on can pass only if the read really
        // filled it in.
        bool stored = on;
        QVERIFY(db->secondPasswordFlag(stored));
        QCOMPARE(stored, !on);
        QCOMPARE(privacy->checked, !on);
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, told);

        // The earlier box is cleared and no answer is queued: the second attempt is expected to
        // succeed without showing anything.
        DialogAnswers::clear();
        page->onPrivacyVerified(on);
        QVERIFY(db->secondPasswordFlag(stored));
        QCOMPARE(stored, on);
        QCOMPARE(privacy->checked, on);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // ---------------------------------------------------------------- version

    void versionSection_data()
    {
        // The client counts as 2.5.6, as the row "same" shows. 2.5.10 must be offered because 10
        // is greater than 6; compared as text it would sort before 2.5.6 and be missed.
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("offered");
        QTest::newRow("none known") << "" << "已经是最新版本" << false;
        QTest::newRow("same") << "2.5.6" << "已经是最新版本" << false;
        QTest::newRow("older") << "2.4.9" << "已经是最新版本" << false;
        QTest::newRow("newer by number") << "2.5.10" << "最新版本：V2.5.10" << true;
        QTest::newRow("newer major") << "3.0.0" << "最新版本：V3.0.0" << true;
    }
    void versionSection()
    {
        QFETCH(QString, latest);
        QFETCH(QString, state);
        QFETCH(bool, offered);
        QVERIFY(fixture->login("demo", "demo123"));
        // Set after the login and before the page is built, since the label and button are checked
        // on the page as constructed.
        GlobalData::instance()->setLatestVersion(latest);
        auto page = makePage();
        QCOMPARE(child<QLabel>(page.get(), "versionLabel")->text(), QString("V2.5.SP6  程序版本: 64"));
        QCOMPARE(child<QLabel>(page.get(), "updateStateLabel")->text(), state);
        // isVisibleTo() asks whether the button would appear if the page did. The page is not
        // shown here, so isVisible() would be false in every row.
        QCOMPARE(child<QPushButton>(page.get(), "updateButton")->isVisibleTo(page.get()), offered);
    }

    // ---------------------------------------------------------------- business configuration

    void businessBoxesShown_data()
    {
        QTest::addColumn<bool>("traceability");
        QTest::newRow("traceability on") << true;
        QTest::newRow("traceability off") << false;
    }
    void businessBoxesShown()
    {
        QFETCH(bool, traceability);
        QVERIFY(fixture->login("demo", "demo123"));
        // Overrides the value the login has just taken from the reply for the same feature, so it
        // has to come after the login and before the page is built.
        GlobalData::instance()->setFeature(4, traceability);
        auto page = makePage();
        QCOMPARE(box(page.get(), BusinessConfig::Traceable)->isVisibleTo(page.get()), traceability);
        // The logo box stays hidden in both rows, yet it still takes its value from the
        // configuration, as the next test checks.
        QVERIFY(!box(page.get(), BusinessConfig::Logo)->isVisibleTo(page.get()));
        QVERIFY(box(page.get(), BusinessConfig::SaveReceiverInfo)->isVisibleTo(page.get()));
        QVERIFY(box(page.get(), BusinessConfig::CollectStubZhHk)->isVisibleTo(page.get()));
    }

    void loadsFromCacheWithoutRequest()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        // The values come in mixed forms: 1, "1" and true must each tick a box, 0 and a missing
        // key must leave it clear, and the unknown key "extra" must do no harm.
        GlobalData::instance()->setBusinessConfig(
            R"({"isSign":1,"isStamp":"1","otherInfo":true,"remark":"放门卫","isLogo":1,"isSignZhHk":0,"extra":5})");
        auto page = makePage();
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 0);
        QVERIFY(box(page.get(), BusinessConfig::Sign)->isChecked());
        QVERIFY(box(page.get(), BusinessConfig::Stamp)->isChecked());
        QVERIFY(box(page.get(), BusinessConfig::OtherInfo)->isChecked());
        QVERIFY(box(page.get(), BusinessConfig::Logo)->isChecked());
        QVERIFY(!box(page.get(), BusinessConfig::SignZhHk)->isChecked());
        // This key is missing from the cache, so the box stays clear. The sandbox's own
        // configuration has it set, so a tick here would mean the page had read from the gateway.
        QVERIFY(!box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked());
        auto *remark = child<QLineEdit>(page.get(), "remarkEdit");
        QCOMPARE(remark->text(), QString("放门卫"));
        // The remark can be edited because otherInfo is true in the cache.
        QVERIFY(remark->isEnabled());
    }

    // With the cache empty the page reads the configuration itself once it is
    // shown, and the first hide sends it once (the cache counts as all zeros);
    // afterwards the saved body is the cache and a hide without changes sends
    // nothing.
    void emptyCacheFetchesThenSavesOnce()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The sandbox's default configuration has this key set, so the tick is the sign that the
        // reply has been taken over. Other tests use the same box to tell gateway values from
        // cached ones.
        QTRY_VERIFY_WITH_TIMEOUT(box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked(), 10000);
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 1);
        QVERIFY(box(page.get(), BusinessConfig::SaveReceiverInfo)->isEnabled());
        // The page's own read fills the boxes but leaves the cache alone; here it is the
        // successful save that writes it.
        QVERIFY(GlobalData::instance()->businessConfig().isEmpty());

        page->hide();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 1, 10000);
        const QByteArray sent = fixture->gateway().lastRequest(kSaveConfig).body;
        QCOMPARE(fixture->gateway().lastRequest(kSaveConfig).method, QByteArray("POST"));
        // The body holds every key the page manages, clear boxes included, and not just the one
        // that is set.
        QCOMPARE(jsonOf(sent).size(), 14);
        QCOMPARE(jsonOf(sent).value("isSaveReceiverInfo").toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(GlobalData::instance()->businessConfig(), sent, 10000);
        // The first save must be finished before the next hide, or its request would be counted as
        // one that the second hide had sent.
        QTRY_COMPARE(pendingSaves(page.get()), 0);

        showAndHide(page.get());
        QCOMPARE(pendingSaves(page.get()), 0);
        QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 1);
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 1);
    }

    // When the configuration cannot be read, the unchecked boxes are never sent;
    // the page reads the configuration again when it is shown.
    void failedLoadNeverSavesEmptyBoxes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("http 500") << "500";
        QTest::newRow("refused") << "failure";
        QTest::newRow("not json") << "garbage";
    }
    void failedLoadNeverSavesEmptyBoxes()
    {
        QFETCH(QString, fault);
        QVERIFY(fixture->login("demo", "demo123"));
        // Three different ways to fail: an HTTP error status, a well-formed reply that says no,
        // and a body that cannot be parsed.
        fixture->gateway().setFault(kLoadConfig, fault == "500"       ? SandboxFault::httpStatus(500)
                                                 : fault == "failure" ? SandboxFault::failure("A0500", "系统繁忙")
                                                                      : SandboxFault::rawBody("<html>"));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kLoadConfig), 1, 10000);
        // The request has arrived by now; this second wait is for the page to have handled the bad
        // reply.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusinessConfigRequested(), 10000);
        QVERIFY(!page->isBusinessConfigLoaded());
        QVERIFY(!box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked());
        // The boxes stay disabled as well as clear, so the clerk cannot edit values that were
        // never read.
        QVERIFY(!box(page.get(), BusinessConfig::SaveReceiverInfo)->isEnabled());
        page->hide();
        QCOMPARE(pendingSaves(page.get()), 0);
        fixture->gateway().clearFaults();
        // With the cache filled, the next show takes its values from there. The read count
        // therefore stays at 1 even though the fault has been lifted.
        GlobalData::instance()->setBusinessConfig(R"({"isSign":1,"remark":""})");
        showAndHide(page.get());
        QVERIFY(box(page.get(), BusinessConfig::Sign)->isChecked());
        QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 0);
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 1);
    }

    // Building and showing the page handles no event: nothing waits in a
    // nested event loop for the gateway. Until the slow reply is in, the
    // business boxes are empty and cannot be changed; then they fill in.
    void slowReadNeverHoldsThePage()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        // state() returns a reference, so this changes what the sandbox will answer to the
        // configuration read.
        fixture->gateway().state("startup")["businessConfig"] =
            QJsonObject{{"isSign", 1}, {"otherInfo", 1}, {"remark", "门卫代收"}};
        fixture->gateway().setFault(kLoadConfig, SandboxFault::delay(1500));
        bool eventHandled = false;
        QObject probe;
        // A zero timer fires as soon as any event loop runs in this thread. If building or showing
        // the page started a nested loop, the flag would be set.
        QTimer::singleShot(0, &probe, [&] { eventHandled = true; });
        auto page = makePage();
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 0); // building reads nothing
        page->show();
        // Has to be checked before the wait below, because qWaitForWindowExposed() processes
        // events itself and lets the timer fire.
        QVERIFY(!eventHandled);
        QVERIFY(page->isBusinessConfigRequested());
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The reply is held back for 1500 ms, which leaves time to look at the page while it is
        // still waiting.
        QVERIFY(!page->isBusinessConfigLoaded());
        QVERIFY(!box(page.get(), BusinessConfig::Sign)->isChecked());
        QVERIFY(!box(page.get(), BusinessConfig::Sign)->isEnabled());
        QVERIFY(!child<QLineEdit>(page.get(), "remarkEdit")->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(page->isBusinessConfigLoaded(), 10000);
        QVERIFY(box(page.get(), BusinessConfig::Sign)->isChecked());
        QVERIFY(box(page.get(), BusinessConfig::Sign)->isEnabled());
        QCOMPARE(child<QLineEdit>(page.get(), "remarkEdit")->text(), QString("门卫代收"));
        // The remark becomes editable because otherInfo is 1 in the reply; before the reply it was
        // locked together with the boxes.
        QVERIFY(child<QLineEdit>(page.get(), "remarkEdit")->isEnabled());
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 1);
        QVERIFY(GlobalData::instance()->businessConfig().isEmpty());
    }

    // A read that comes back after the page has filled in from the cache (and
    // the user has changed a box) does not overwrite what the page shows.
    void lateReadKeepsWhatThePageShows()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        // The delay keeps the first read under way while the cache is filled and the page is
        // hidden and shown again.
        fixture->gateway().setFault(kLoadConfig, SandboxFault::delay(500));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(page->isBusinessConfigRequested());
        GlobalData::instance()->setBusinessConfig(R"({"isSign":1})");
        page->hide(); // not loaded yet: nothing is saved
        page->show();
        // Checked without waiting: showing the page with a filled cache loads it at once, even
        // though the earlier read is still open.
        QVERIFY(page->isBusinessConfigLoaded());
        // Clicks near the left edge, where the tick mark is. A check box ignores clicks beyond its
        // mark and label, so the centre of a wide one may miss.
        QTest::mouseClick(box(page.get(), BusinessConfig::Stamp), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Waits until the delayed reply has been handled; checked earlier, the boxes would be
        // right even if that reply were about to overwrite them.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusinessConfigRequested(), 10000);
        QVERIFY(box(page.get(), BusinessConfig::Sign)->isChecked());
        QVERIFY(box(page.get(), BusinessConfig::Stamp)->isChecked());
        QVERIFY(!box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked()); // the gateway's has it
        QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 0);
    }

    // While the start-up downloads read the configuration the page reads
    // nothing itself; once they have ended it fills in from the cache, or,
    // shown with the cache still empty, reads it then.
    void waitsForTheStartupRead_data()
    {
        // The loaded and reads columns follow from the first two. Shown without a cache means one
        // read by the page itself; hidden without a cache means no read and nothing loaded until
        // the next show.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("reads");
        QTest::newRow("shown, download arrived") << true << true << true << 0;
        QTest::newRow("shown, download failed") << true << false << true << 1;
        QTest::newRow("hidden, download arrived") << false << true << true << 0;
        QTest::newRow("hidden, download failed") << false << false << false << 0;
    }
    void waitsForTheStartupRead()
    {
        QFETCH(bool, shown);
        QFETCH(bool, cached);
        QFETCH(bool, loaded);
        QFETCH(int, reads);
        QVERIFY(fixture->login("demo", "demo123"));
        auto page = makePage();
        // Set before the show, since showing the page with an empty cache would otherwise start
        // its own read.
        page->setBusinessConfigPending(true);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(!page->isBusinessConfigRequested());
        QVERIFY(!page->isBusinessConfigLoaded());
        if (!shown)
            page->hide();
        if (cached)
            GlobalData::instance()->setBusinessConfig(R"({"isStampZhHk":1})");
        // The cache is filled before the pending mark is cleared, because clearing it is the
        // moment the page looks at the cache.
        page->setBusinessConfigPending(false);
        // For the last row the expected value already holds, so this returns at once; the lines
        // below then check that no read was started.
        QTRY_COMPARE_WITH_TIMEOUT(page->isBusinessConfigLoaded(), loaded, 10000);
        QCOMPARE(page->isBusinessConfigRequested(), false);
        QCOMPARE(fixture->gateway().requestCount(kLoadConfig), reads);
        // The two boxes show where the values came from: isStampZhHk is set in the cached text,
        // isSaveReceiverInfo in the sandbox's configuration.
        QCOMPARE(box(page.get(), BusinessConfig::StampZhHk)->isChecked(), cached);
        QCOMPARE(box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked(), reads == 1);
        if (!loaded) { // the next show reads it
            page->show();
            QTRY_VERIFY_WITH_TIMEOUT(page->isBusinessConfigLoaded(), 10000);
            QCOMPARE(fixture->gateway().requestCount(kLoadConfig), 1);
        }
    }

    // Replies that arrive after the session the page was built in has ended
    // change nothing: neither the page nor the next session's cache.
    void repliesAfterTheSessionEndedChangeNothing_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("read") << false;
        QTest::newRow("save") << true;
    }
    void repliesAfterTheSessionEndedChangeNothing()
    {
        QFETCH(bool, save);
        QVERIFY(fixture->login("demo", "demo123"));
        // Declared before the page, so it is destroyed after it. It is made the main window before
        // the page is built, so that the page belongs to a running session.
        QWidget sessionWindow;
        GlobalData::instance()->mainWindow = &sessionWindow;
        // A cached configuration lets the page load at once, so that a changed box can be saved.
        // Without it the page starts a read when shown, which is the other row.
        if (save)
            GlobalData::instance()->setBusinessConfig(R"({"isSaveReceiverInfo":1})");
        fixture->gateway().setFault(save ? kSaveConfig : kLoadConfig, SandboxFault::delay(300));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        if (save) {
            QTest::mouseClick(box(page.get(), BusinessConfig::Sign), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            page->hide();
            // The save is on its way but held back by the delay, so the session below ends between
            // the request and its reply.
            QCOMPARE(pendingSaves(page.get()), 1);
        } else {
            QVERIFY(page->isBusinessConfigRequested());
        }
        GlobalData::instance()->resetSession();

        if (save) {
            QTRY_COMPARE_WITH_TIMEOUT(pendingSaves(page.get()), 0, 10000);
            // The save itself did reach the gateway; what must not happen is that its reply puts
            // the old session's values into the cache.
            QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!page->isBusinessConfigRequested(), 10000);
            QVERIFY(!page->isBusinessConfigLoaded());
            QVERIFY(!box(page.get(), BusinessConfig::SaveReceiverInfo)->isChecked());
        }
        // Holds in both rows: the cache was emptied when the session ended, and the late reply
        // must not fill it again.
        QVERIFY(GlobalData::instance()->businessConfig().isEmpty());
    }

    // A read still on its way when the page goes is dropped with it.
    void readAfterThePageIsGone()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        fixture->gateway().setFault(kLoadConfig, SandboxFault::delay(300));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The page must go after the gateway has taken the request and before the delayed reply is
        // out, or the test would not meet the case it is about.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kLoadConfig), 1, 10000);
        page.reset();
        // A second read, sent later, comes back after the first one's reply.
        HttpCommObject probe;
        QSignalSpy answered(&probe, &HttpCommObject::finishedNetWork);
        QVERIFY(probe.sendRequest(fixture->gateway().url(kLoadConfig), QByteArray(), false, false));
        QVERIFY(answered.wait(10000));
        // By now the first reply has had its chance to arrive, so an empty cache and no save mean
        // that it was dropped and not merely late.
        QVERIFY(GlobalData::instance()->businessConfig().isEmpty());
        QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 0);
    }

    void hideSavesOnlyChanges()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        // Keys missing from the cache count as 0, the same as their clear boxes, so showing and
        // hiding the page is no change although the cache holds just three keys.
        GlobalData::instance()->setBusinessConfig(R"({"isSaveReceiverInfo":1,"isSign":1,"remark":""})");
        auto page = makePage();
        showAndHide(page.get());
        QCOMPARE(pendingSaves(page.get()), 0);

        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QTest::mouseClick(box(page.get(), BusinessConfig::SignZhHk), Qt::LeftButton,
                          Qt::NoModifier, QPoint(5, 5));
        QVERIFY(box(page.get(), BusinessConfig::SignZhHk)->isChecked());
        page->hide();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 1, 10000);
        const QJsonObject sent = jsonOf(fixture->gateway().lastRequest(kSaveConfig).body);
        QCOMPARE(sent.value("isSignZhHk").toInt(), 1);
        QCOMPARE(sent.value("isSign").toInt(), 1);
        QCOMPARE(sent.value("isSaveReceiverInfo").toInt(), 1);
        // A clear box is sent as 0 even though the cached text had no such key.
        QCOMPARE(sent.value("isStamp").toInt(), 0);
        // Compared as objects, so the order of keys and the spacing play no part.
        QTRY_COMPARE_WITH_TIMEOUT(jsonOf(GlobalData::instance()->businessConfig()), sent, 10000);

        // The gateway serves the saved configuration to the next reader.
        HttpCommObject reader;
        // A separate request object reads the configuration back, so the check does not depend on
        // what the page or the cache holds.
        QCOMPARE(reader.sendRequestSync(fixture->gateway().url(kLoadConfig), QByteArray(), false),
                 int(HttpCommObject::Done));
        QCOMPARE(jsonOf(reader.replyData()).value("obj").toObject().value("isSignZhHk").toInt(), 1);
    }

    // The cached configuration also carries keys the page does not show (the
    // order list's province groups); a save must not drop them.
    void saveKeepsKeysThePageDoesNotShow()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        const QString groups = QStringLiteral("[{\"name\":\"华东\",\"provinces\":\"上海,江苏\"}]");
        // Built through QJsonDocument because the groups are JSON text inside a string value,
        // whose quotes have to be escaped correctly.
        GlobalData::instance()->setBusinessConfig(
            QJsonDocument(QJsonObject{{"isSaveReceiverInfo", 1}, {"isSign", 1}, {"userDefinedAddressGroup", groups}})
                .toJson(QJsonDocument::Compact));
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // isSign is 1 in the cache, so the click clears the box and gives the page something to
        // save.
        QTest::mouseClick(box(page.get(), BusinessConfig::Sign), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        page->hide();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 1, 10000);
        // The extra key is kept in the local cache and is not sent to the gateway.
        QVERIFY(!jsonOf(fixture->gateway().lastRequest(kSaveConfig).body).contains("userDefinedAddressGroup"));
        // The cache held 1 until the reply was handled, so reading 0 shows that the save has been
        // merged in and the cache can be examined.
        QTRY_COMPARE_WITH_TIMEOUT(jsonOf(GlobalData::instance()->businessConfig()).value("isSign").toInt(), 0, 10000);
        const QJsonObject cached = jsonOf(GlobalData::instance()->businessConfig());
        QCOMPARE(cached.value("userDefinedAddressGroup").toString(), groups);
        QCOMPARE(cached.value("isSaveReceiverInfo").toInt(), 1);
        // The 14 keys the page sends plus the one it kept.
        QCOMPARE(cached.size(), 15);

        // The kept key does not count as a change: the next hide sends nothing.
        showAndHide(page.get());
        QCOMPARE(pendingSaves(page.get()), 0);
        QCOMPARE(fixture->gateway().requestCount(kSaveConfig), 1);
    }

    void remarkFollowsOtherBox()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        GlobalData::instance()->setBusinessConfig(R"({"isSaveReceiverInfo":1})");
        auto page = makePage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        auto *remark = child<QLineEdit>(page.get(), "remarkEdit");
        // The cached text has no otherInfo key, which counts as off, so the remark starts locked.
        QVERIFY(!remark->isEnabled());
        QTest::mouseClick(box(page.get(), BusinessConfig::OtherInfo), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(remark->isEnabled());
        QTest::keyClicks(remark, "call first");
        // The second click turns the option off again. It locks the field but must not clear what
        // was typed.
        QTest::mouseClick(box(page.get(), BusinessConfig::OtherInfo), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!remark->isEnabled());
        QCOMPARE(remark->text(), QString("call first"));
        page->hide();
        // otherInfo is back at its cached value, so the typed remark is the one difference, and it
        // is enough to cause a save.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 1, 10000);
        const QJsonObject sent = jsonOf(fixture->gateway().lastRequest(kSaveConfig).body);
        QCOMPARE(sent.value("otherInfo").toInt(), 0);
        QCOMPARE(sent.value("remark").toString(), QString("call first"));
    }

    void failedSaveKeepsCache_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused") << "failure";
        QTest::newRow("http 500") << "500";
    }
    void failedSaveKeepsCache()
    {
        QFETCH(QString, fault);
        QVERIFY(fixture->login("demo", "demo123"));
        const QByteArray cached = R"({"isSaveReceiverInfo":1})";
        GlobalData::instance()->setBusinessConfig(cached);
        fixture->gateway().setFault(kSaveConfig, fault == "failure"
                                                     ? SandboxFault::failure("0500", "保存失败")
                                                     : SandboxFault::httpStatus(500));
        auto page = makePage();
        // Changed before the page is first shown. The page took its values from the cache when
        // built, and showing it must not put the old value back over this one.
        box(page.get(), BusinessConfig::PrintInvoice)->setChecked(true);
        showAndHide(page.get());
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 1, 10000);
        // The request reaching the gateway is not the end of it; the page must also have handled
        // the failure before the cache is compared.
        QTRY_COMPARE(pendingSaves(page.get()), 0);
        QCOMPARE(GlobalData::instance()->businessConfig(), cached);
        // A failed save on hide is silent: the clerk gets no message box.
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());

        // The next hide sends again, and now it goes through.
        fixture->gateway().clearFaults();
        // No box is touched this time. The page still differs from the unchanged cache, and that
        // alone makes the hide send again.
        showAndHide(page.get());
        QTRY_COMPARE_WITH_TIMEOUT(fixture->gateway().requestCount(kSaveConfig), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(jsonOf(GlobalData::instance()->businessConfig()).value("isPrintInvoice").toInt(),
                                  1, 10000);
    }

    // A save still on its way when the password page is asked for: each reply
    // is taken for what it answers.
    void replyKinds()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        GlobalData::instance()->setBusinessConfig(R"({"isSaveReceiverInfo":1})");
        // The delay holds the save's reply back so that both requests are open at the same time.
        SandboxFault slow = SandboxFault::delay(400);
        fixture->gateway().setFault(kSaveConfig, slow);
        auto page = makePage();
        box(page.get(), BusinessConfig::Stamp)->setChecked(true);
        showAndHide(page.get());
        // Makes sure the save is still open when the password page is requested; otherwise the two
        // replies could not be mixed up.
        QCOMPARE(pendingSaves(page.get()), 1);
        QTest::mouseClick(child<QPushButton>(page.get(), "modifyPasswordButton"), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(fixture->openedUrls.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingSaves(page.get()), 0, 10000);
        QCOMPARE(jsonOf(GlobalData::instance()->businessConfig()).value("isStamp").toInt(), 1);
        // Checked again once the save's reply is in: it must not have been taken for a link, just
        // as the password reply must not have been taken for a saved configuration.
        QCOMPARE(fixture->openedUrls.size(), 1);
        QCOMPARE(fixture->openedUrls.first().path(), QString("/account/password"));
    }

    // ---------------------------------------------------------------- picture

    void renderPage()
    {
        QVERIFY(fixture->login("demo", "demo123"));
        GlobalData::instance()->setLatestVersion("2.5.10");
        GlobalData::instance()->setBusinessConfig(
            R"({"isSaveReceiverInfo":1,"isTraceable":1,"isSign":1,"otherInfo":1,"remark":"请致电收件人","isStampZhHk":1})");
        // The program's own font (main() sets it for the whole application).
        const QFont oldFont = QApplication::font();
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(14);
        QApplication::setFont(font);
        // Restores the font even when a QVERIFY below returns early; the font is application-wide
        // and would carry over into later tests.
        auto restoreFont = qScopeGuard([&] { QApplication::setFont(oldFont); });
        SettingsWidget settings(fixture->database());
        settings.slot_changedSystem();
        settings.resize(1100, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        const QImage image = settings.grab().toImage();
        // Not an exact match, because on a screen with a higher pixel ratio the grabbed image is
        // larger than the window's 1100 units.
        QVERIFY(image.width() >= 1100);
        // Something besides the white background was painted.
        QSet<QRgb> colours;
        // Every seventh pixel in both directions is enough: at 1100 by 800 that is 158 by 115
        // samples, or 18170 instead of 880000.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 10);
        // The picture is written to a file only when this variable names one, so an ordinary run
        // leaves nothing behind.
        const QByteArray target = qgetenv("NQP_SETTINGS_SHOT");
        if (!target.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(target)));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
NQP_TEST_MAIN(TestAccountPage)
#include "tst_accountpage.moc"
