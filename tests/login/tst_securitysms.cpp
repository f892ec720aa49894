// The SMS verification asked for after too many wrong passwords.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "TestSupport.h"
#include "support/SecurityFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "login/security/VerificationWidget.h"

namespace {
// The gateway counts, records and faults requests by this path, so if it differed from the path
// the dialog posts to, the waits on the request count would time out.
const QString kCodePath = QStringLiteral("/kx_nqp_authority/login/f70");
// Has the 11 digits that maskedPhone() needs for a non-empty mask, and is expected back unchanged
// as userName in the request body.
const QString kPhone = QStringLiteral("13812345678");

QPushButton *codeButton(QWidget *w) { return w->findChild<QPushButton *>("authCodeButton"); }
// The empty name matches a timer of any name. Only direct children are searched, so a timer owned
// by a widget inside the dialog is not taken for the countdown.
QTimer *countdownTimer(QObject *w)
{
    return w->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// Drives the VerificationWidget dialog through its named child widgets, while a SecurityFixture
// gateway plays the server and records what the dialog sends. Each test builds its own fixture and
// then its own dialog, so counters and faults do not carry over from one test to the next. The
// code request is followed from the click through the countdown to a reply, a refusal or a network
// failure. The remaining tests cover the code field and the ways to close the dialog, where result
// 1 means accepted and 0 means not accepted.
class TestSecuritySms : public QObject
{
    Q_OBJECT

private slots:
    void maskedPhone_data();
    void maskedPhone();
    void firstCodeAtOnceThenCountdown();
    void codeRequestBodyAndHeaders();
    void networkFailureFreesButton_data();
    void networkFailureFreesButton();
    void refusedOrExpiredReplyIsNotReported_data();
    void refusedOrExpiredReplyIsNotReported();
    void okNeedsACode_data();
    void okNeedsACode();
    void returnKeyAccepts();
    void codeFieldValidator_data();
    void codeFieldValidator();
    void execResults();
};

void TestSecuritySms::maskedPhone_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("shown");
    // The first three and last three digits stay and the five between become stars: 3 + 5 + 3 =
    // 11. The rows below expect an empty text for other lengths, not a partial mask.
    QTest::newRow("11 digits") << kPhone << "138*****678";
    QTest::newRow("10 digits") << "1381234567" << "";
    QTest::newRow("12 digits") << "138123456789" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSecuritySms::maskedPhone()
{
    QFETCH(QString, phone);
    QFETCH(QString, shown);
    SecurityFixture fx;
    VerificationWidget dialog(phone);
    QCOMPARE(VerificationWidget::maskedPhone(phone), shown);
    // With an empty mask the two halves of the sentence simply join, so the label is still shown
    // for a number that cannot be masked.
    QCOMPARE(dialog.findChild<QLabel *>("explanationLabel")->text(),
             QStringLiteral("您的密码连续错误超过5次，为了账号安全性需要向您认证手机号") + shown
                 + QStringLiteral("发送验证短信"));
}

void TestSecuritySms::firstCodeAtOnceThenCountdown()
{
    SecurityFixture fx;
    QVERIFY(fx.isValid());
    VerificationWidget dialog(kPhone);
    dialog.show();
    QPushButton *button = codeButton(&dialog);
    QTimer *timer = countdownTimer(&dialog);
    QVERIFY(timer);

    // The first code may be asked for as soon as the dialog shows.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(!timer->isActive());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(timer->isActive());
    // Stopping the timer leaves the dialog's count alone. A real tick between the calls below
    // would shift the expected text by one second.
    timer->stop(); // the ticks are driven below
    QVERIFY(!button->isEnabled());
    // The click disables the button but leaves its text; the remaining seconds appear with the
    // first tick.
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);

    dialog.OnTimer();
    QCOMPARE(button->text(), QStringLiteral("119s 重新获取"));
    QVERIFY(!button->isEnabled());
    // Makes ticks 2 to 119. After 119 ticks, 120 - 119 = 1 second is left and the button is still
    // disabled.
    for (int i = 2; i < 120; ++i)
        dialog.OnTimer();
    QCOMPARE(button->text(), QStringLiteral("1s 重新获取"));
    QVERIFY(!button->isEnabled());
    // Running again so that the inactive check below shows the last tick itself stops the timer,
    // not the stop() made by hand above.
    timer->start();
    dialog.OnTimer(); // the 120th tick
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(button->isEnabled());
    QVERIFY(!timer->isActive());

    // A second request counts the full 120 s again.
    QTest::mouseClick(button, Qt::LeftButton);
    timer->stop();
    dialog.OnTimer();
    QCOMPARE(button->text(), QStringLiteral("119s 重新获取"));
    // The gateway's count is cumulative, so 2 means one request for each click.
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 2);
}

void TestSecuritySms::codeRequestBodyAndHeaders()
{
    SecurityFixture fx;
    // Set so that the check for a missing token header means something: without a stored token the
    // header could be absent for that reason alone.
    g_sessionToken = QStringLiteral("session-token-1");
    GlobalData::instance()->grayFlag = true;
    VerificationWidget dialog(kPhone);
    dialog.show();
    QTest::mouseClick(codeButton(&dialog), Qt::LeftButton);
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);
    const SandboxRequest request = fx.gateway().lastRequest(kCodePath);
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.tls);
    QCOMPARE(request.jsonBody(), QJsonObject({{"userName", kPhone}}));
    // The login is not done yet: no session token goes with it.
    QVERIFY(!request.hasHeader("token"));
    QCOMPARE(request.header("x-gray-flag"), QByteArray("1"));
    QCOMPARE(fx.state().value("smsRequests").toInt(), 1);
}

void TestSecuritySms::networkFailureFreesButton_data()
{
    // Kinds 0 to 2 become a gateway fault for the code path. Kind 3 sets no fault and is passed to
    // the fixture's constructor instead.
    QTest::addColumn<int>("kind");
    QTest::newRow("dropped connection") << 0;
    QTest::newRow("HTTP 500") << 1;
    QTest::newRow("time-out") << 2;
    QTest::newRow("untrusted certificate") << 3;
}

void TestSecuritySms::networkFailureFreesButton()
{
    QFETCH(int, kind);
    SecurityFixture fx(kind != 3);
    if (kind == 0)
        fx.gateway().setFault(kCodePath, SandboxFault::dropConnection());
    else if (kind == 1)
        fx.gateway().setFault(kCodePath, SandboxFault::httpStatus(500, "oops"));
    else if (kind == 2)
        fx.gateway().setFault(kCodePath, SandboxFault::delay(3000));
    SecurityLogCapture log;
    VerificationWidget dialog(kPhone);
    // The 300 ms limit runs out well before the 3000 ms delayed reply. It has to be in place
    // before the click that starts the request.
    if (kind == 2)
        requestObjectsOf(&dialog).first()->setTimeout(300);
    dialog.show();
    QPushButton *button = codeButton(&dialog);
    // Queued ahead of the click, so the answer is ready when the failure opens its message box
    // during the wait below.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
    // All four kinds give the user this same text; the log line checked below is where the error
    // is recorded.
    QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("错误|网络异常，请检查网络连接。")});
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(!countdownTimer(&dialog)->isActive());
    QVERIFY(log.contains(QStringLiteral("网络异常，错误： ")));
    // The next request counts down from the start again.
    QTest::mouseClick(button, Qt::LeftButton);
    // One tick must give 119 again. A count left over from the failed request would show a
    // different number here.
    countdownTimer(&dialog)->stop();
    dialog.OnTimer();
    QCOMPARE(button->text(), QStringLiteral("119s 重新获取"));
}

void TestSecuritySms::refusedOrExpiredReplyIsNotReported_data()
{
    QTest::addColumn<bool>("expired");
    QTest::newRow("success false") << false;
    QTest::newRow("session expired") << true;
}

void TestSecuritySms::refusedOrExpiredReplyIsNotReported()
{
    QFETCH(bool, expired);
    SecurityFixture fx;
    fx.gateway().setFault(kCodePath, expired ? SandboxFault::sessionExpired()
                                             : SandboxFault::failure("A0011", "发送太频繁"));
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    VerificationWidget dialog(kPhone);
    // Attached before the click so that the finished signal cannot be missed.
    QSignalSpy replies(requestObjectsOf(&dialog).first(), &HttpCommObject::finishedNetWork);
    dialog.show();
    QTest::mouseClick(codeButton(&dialog), Qt::LeftButton);
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);
    // The request count only shows that the request arrived. Waiting for the signal that belongs
    // to each case makes sure the reply was handled before the absence of a message box is
    // checked.
    if (expired)
        QTRY_COMPARE(lost.count(), 1);
    else
        QTRY_COMPARE(replies.count(), 1);
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    // The countdown goes on as after any request.
    QVERIFY(!codeButton(&dialog)->isEnabled());
    QVERIFY(countdownTimer(&dialog)->isActive());
    QVERIFY(dialog.isVisible());
}

void TestSecuritySms::okNeedsACode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << false;
    // One character is enough: the OK button asks for a non-empty code, not for a full six
    // characters.
    QTest::newRow("one digit") << "7" << true;
    QTest::newRow("six mixed") << "a1B2c3" << true;
}

void TestSecuritySms::okNeedsACode()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    SecurityFixture fx;
    VerificationWidget dialog(kPhone);
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>("codeEdit"), typed);
    QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(dialog.inputText(), typed);
    // The dialog never logs in or checks the code by itself.
    QCOMPARE(fx.gateway().requestCount(), 0);
}

void TestSecuritySms::returnKeyAccepts()
{
    SecurityFixture fx;
    VerificationWidget dialog(kPhone);
    dialog.show();
    // Keyboard focus takes effect only in an active window, so the dialog is activated before the
    // field gets the focus.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *edit = dialog.findChild<QLineEdit *>("codeEdit");
    edit->setFocus();
    // Return on an empty field must leave the dialog open, the same rule as for the OK button.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible()); // nothing typed yet
    QTest::keyClicks(edit, "246810");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.inputText(), QStringLiteral("246810"));
}

void TestSecuritySms::codeFieldValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("seventh character refused") << "abc1234" << "abc123";
    // Only the refused character is dropped; the 3 typed after it still arrives.
    QTest::newRow("ideograph refused") << "12中3" << "123";
    QTest::newRow("punctuation refused") << "a-b c" << "abc";
    QTest::newRow("case kept") << "AbCdEf" << "AbCdEf";
}

void TestSecuritySms::codeFieldValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SecurityFixture fx;
    VerificationWidget dialog(kPhone);
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>("codeEdit");
    // QTest::keyClicks() sends Latin-1 characters, which would lose the ideograph of the second
    // row before it reached the validator.
    typeText(edit, typed);
    QCOMPARE(edit->text(), kept);
}

void TestSecuritySms::execResults()
{
    SecurityFixture fx;
    {
        VerificationWidget dialog(kPhone);
        ModalScript script;
        // The step is added before exec(), which blocks until the dialog closes, so it has to run
        // from inside that call.
        script.add([](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>("codeEdit"), "x9");
            QTest::mouseClick(w->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        });
        // Closing gives 0 even though a code was typed, so callers can rely on the result alone.
        QCOMPARE(dialog.exec(), 0);
        // Nothing left in the script shows that the step really ran.
        QCOMPARE(script.remaining(), 0);
    }
    {
        VerificationWidget dialog(kPhone);
        ModalScript script;
        script.add([](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>("codeEdit"), "x9");
            QTest::mouseClick(w->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), 1);
        // The typed code stays readable after exec() has returned, as long as the dialog object
        // lives.
        QCOMPARE(dialog.inputText(), QStringLiteral("x9"));
    }
}

NQP_TEST_MAIN(TestSecuritySms)
#include "tst_securitysms.moc"
