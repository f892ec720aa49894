// The system announcement after a login, its dismissal per machine, and a
// picture of the login dialog.
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "EventLoopStall.h"
#include "OtherProgramLock.h"
#include "support/LoginFixture.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "database/DatabaseOperator.h"
#include "login/LoginWidget.h"
#include "login/sys_notification_t.h"
#include "platform/DialogAnswers.h"

// Each test gets its own gateway, application folder and database from the fixture. The tests log
// in through the real dialog, then look at the announcement window, the stored dismissal and the
// scripted message boxes.
class AnnouncementTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginFixture> m_fixture;

    // Fills in and submits the login dialog, then waits up to ten seconds for it to be accepted. A
    // null result means that the login did not go through, so callers check it before use.
    std::unique_ptr<LoginWidget> loggedIn(const QString &user, const QString &password)
    {
        std::unique_ptr<LoginWidget> login(new LoginWidget(m_fixture->database()));
        login->userCombo->setEditText(user);
        login->passwordEdit->setText(password);
        // The spy must exist before the click, or an early signal would be missed.
        QSignalSpy accepted(login.get(), &QDialog::accepted);
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        if (!accepted.wait(10000))
            return nullptr;
        return login;
    }

    // Finds announcement windows among the owner's children, so a window drops out of the count
    // once it is deleted.
    static QList<sys_notification_t *> popups(QWidget *owner)
    {
        return owner->findChildren<sys_notification_t *>();
    }

private slots:
    void init()
    {
        // This flag is global and outlives the widgets of a test, so it is put back before each
        // one.
        loginInProgress = false;
        m_fixture.reset(new LoginFixture);
        QVERIFY(m_fixture->isValid());
    }
    // Ends the old fixture before init() builds the next. Its destructor clears the global hooks
    // and the session token, which would otherwise hit the new fixture.
    void cleanup() { m_fixture.reset(); }

    void shownUntilDismissed()
    {
        auto login = loggedIn("demo", "demo123");
        QVERIFY(login);
        login->showAnnouncement();
        QCOMPARE(popups(login.get()).size(), 1);
        sys_notification_t *popup = popups(login.get()).first();
        QCOMPARE(popup->titleLabel()->text(), QString("系统维护通知"));
        QVERIFY(popup->detailView()->toPlainText().contains("系统维护"));
        QCOMPARE(popup->actionButton()->text(), QString("确定")); // jumpd 0
        // Checking and unchecking again: still shown next time.
        QTest::mouseClick(popup->hideBox(), Qt::LeftButton);
        QTest::mouseClick(popup->hideBox(), Qt::LeftButton);
        // Two clicks cancel each other out, so nothing is kept yet. The third click leaves the box
        // checked, and that is stored at once, before the window is closed.
        QVERIFY(!m_fixture->database()->notificationShown("notice-2026-01"));
        QTest::mouseClick(popup->hideBox(), Qt::LeftButton);
        QVERIFY(m_fixture->database()->notificationShown("notice-2026-01"));
        QTest::mouseClick(popup->actionButton(), Qt::LeftButton);
        // Retries while events are processed, since the window need not be gone when the click
        // returns.
        QTRY_COMPARE(popups(login.get()).size(), 0);

        // A second dialog on the same database: the dismissal must come from the file, not from
        // the first dialog.
        auto again = loggedIn("demo", "demo123");
        QVERIFY(again);
        again->showAnnouncement();
        QCOMPARE(popups(again.get()).size(), 0);
    }

    // 不再提示这条 while another program holds the system file: the window
    // stalls no longer than the same tick on a free file, the box shows what
    // the file keeps and the clerk reads that the choice was not kept; with
    // the file free again, the tick is kept.
    void refusedDismissalIsTold()
    {
        auto login = loggedIn("demo", "demo123");
        QVERIFY(login);
        login->showAnnouncement();
        QCOMPARE(popups(login.get()).size(), 1);
        sys_notification_t *popup = popups(login.get()).first();
        DatabaseOperator *db = m_fixture->database();
        const auto tick = [&] { QTest::mouseClick(popup->hideBox(), Qt::LeftButton); };
        // The timed click on the free file gives the figure to compare with, and it leaves the box
        // checked. The click after it brings the box and the file back to unchecked.
        const qint64 free = longestStallMs(tick);
        QVERIFY(db->notificationShown("notice-2026-01"));
        tick();
        QVERIFY(!db->notificationShown("notice-2026-01"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());

        // First round: the box is clear, the refused tick must leave it clear and the notice not
        // dismissed. Second round: the box is ticked on a free file, and the refused untick must
        // leave it ticked and the notice dismissed. The expected state is therefore !checked in
        // both.
        for (const bool checked : {true, false}) {
            if (!checked) {
                // Ticked on a free file; untick refused.
                tick();
                QVERIFY(db->notificationShown("notice-2026-01"));
            }
            OtherProgramLock other;
            QVERIFY2(other.hold(db->systemDatabase().databaseName(), db->databaseKey()),
                     qPrintable(other.why()));
            // Queues the answer in advance, so the message box raised during the timed click does
            // not wait for a person.
            DialogAnswers::queueMessageBox(0);
            const qint64 held = longestStallMs(tick);
            // Released before the checks, because notificationShown() has to read the same file.
            QVERIFY(other.release());
            QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
            QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
            QCOMPARE(DialogAnswers::shownBoxes().first().text,
                     (checked ? QStringLiteral("“不再提示这条”未能保存，下次登录仍会显示此公告。\n")
                              : QStringLiteral("“不再提示这条”未能取消，下次登录不再显示此公告。\n"))
                         + DatabaseOperator::busyText());
            QCOMPARE(popup->hideBox()->checked, !checked);
            QCOMPARE(db->notificationShown("notice-2026-01"), !checked);
            // Empties the record of shown boxes, so the next round again expects exactly one.
            DialogAnswers::clear();
        }
        // The file free again: the next tick is kept.
        tick();
        // The second round ended with the box ticked, so this click unticks it, and the file must
        // follow.
        QVERIFY(!db->notificationShown("notice-2026-01"));
        QVERIFY(!popup->hideBox()->checked);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // A login while another program holds the file of users: the window
    // stalls no longer than the same login on a free file, and the clerk
    // reads that the login's row (with 记住密码) was not kept, and why.
    void loginOnAUserFileAnotherProgramHolds()
    {
        DatabaseOperator *db = m_fixture->database();
        // Declared outside the lambda so that the dialog is still there after the timed call.
        std::unique_ptr<LoginWidget> login;
        const auto logIn = [&] { login = loggedIn("demo", "demo123"); };
        const qint64 free = longestStallMs(logIn);
        QVERIFY(login);
        sUserInfo user;
        QVERIFY(db->loadUser("demo", user));
        QVERIFY(!user.login_time.isEmpty());
        // A mark that a login of this second would not write.
        const QString firstLogin = QStringLiteral("2001-01-01 00:00:00");
        // An old time stands in the row before the second login. If it is still there afterwards,
        // that login wrote nothing.
        user.login_time = firstLogin;
        QVERIFY(db->saveUser(user));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        // Clears away the first dialog and its flag, so the second login starts from the same
        // state as the first.
        login.reset();
        loginInProgress = false;

        OtherProgramLock other;
        QVERIFY2(other.hold(db->userConfigDatabase().databaseName(), db->databaseKey()),
                 qPrintable(other.why()));
        DialogAnswers::queueMessageBox(0);
        const qint64 held = longestStallMs(logIn);
        QVERIFY(other.release());
        // The login itself must succeed although its row could not be stored; only the message box
        // tells of the loss.
        QVERIFY(login);
        QVERIFY2(stallWithin(held, free), qPrintable(QString("%1 / %2").arg(held).arg(free)));
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text,
                 QStringLiteral("这次登录的账号和“记住密码”的选择没有保存，下次启动仍按之前保存的显示。\n")
                     + DatabaseOperator::busyText());
        QVERIFY(db->loadUser("demo", user));
        QCOMPARE(user.login_time, firstLogin);
    }

    void replyWithoutAnnouncementShowsNothing()
    {
        auto login = loggedIn("subok", "subok123");
        QVERIFY(login);
        login->showAnnouncement();
        QCOMPARE(popups(login.get()).size(), 0);
    }

    void announcementWithoutSeqIdNeverShows()
    {
        // QJsonObject hands out copies, so the changed notice has to be put back level by level:
        // into demo, into accounts and then into the gateway's state.
        QJsonObject accounts = m_fixture->gateway().state("login").value("accounts").toObject();
        QJsonObject demo = accounts.value("demo").toObject();
        QJsonObject notice = demo.value("announcement").toObject();
        notice.remove("seqId");
        demo["announcement"] = notice;
        accounts["demo"] = demo;
        m_fixture->gateway().state("login")["accounts"] = accounts;
        auto login = loggedIn("demo", "demo123");
        QVERIFY(login);
        login->showAnnouncement();
        QCOMPARE(popups(login.get()).size(), 0);
    }

    void jumpWithoutLinkIsRefused()
    {
        // The popup is built directly with the jump flag set and an empty link. The button then
        // offers the jump, and the click must end in a message box.
        sys_notification_t popup("t", "d", true, QString(), "s1");
        popup.setDatabase(m_fixture->database());
        QCOMPARE(popup.actionButton()->text(), QString("立即前往"));
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(popup.actionButton(), Qt::LeftButton);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, QString("跳转失败，URL不合法！"));
    }

    void loginDialogPicture()
    {
        LoginWidget login(m_fixture->database());
        login.show();
        QCOMPARE(login.size(), QSize(900, 550));
        const QImage picture = login.grab().toImage();
        QVERIFY(!picture.isNull());
        // The form sits inside the white group panel, right of the carousel.
        QVERIFY(login.loginButton->geometry().right() < login.width() - 74);
        // At a width of 900 the login button must end left of x = 826 and the user field must
        // start right of x = 450.
        QVERIFY(login.userCombo->geometry().left() > login.width() / 2);
        QCOMPARE(picture.pixelColor(login.loginButton->geometry().center() + QPoint(-80, 0)),
                 QColor("#1c81db"));
        // The picture is written only when this variable names a folder; the result of the test
        // does not depend on it.
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            picture.save(dir + "/login-dialog.png");
    }
};

NQP_TEST_MAIN(AnnouncementTest)
#include "tst_announcement.moc"
