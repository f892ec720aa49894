// Phone binding after login and the profile completion after "A0009".
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "TestSupport.h"
#include "support/SecurityFixture.h"
#include "GatewayTestSupport.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "login/security/ComplationWidget.h"
#include "login/security/QKXbindPhone.h"

namespace {
// The binding dialog uses f70 to ask for a code and f100 to bind the number. f40 saves the profile
// for the other dialog, whose code request carries the phone number in its path.
const QString kCodePath = QStringLiteral("/kx_nqp_authority/login/f70");
const QString kBindPath = QStringLiteral("/kx_nqp_authority/login/f100");
const QString kProfileSavePath = QStringLiteral("/kx_nqp_authority/login/f40");
const QString kPhone = QStringLiteral("13900001111");
const QString kGoodCode = QStringLiteral("246810"); // the sandbox's code

QLineEdit *edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(name); }
QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }
QTimer *countdownTimer(QObject *w)
{
    // The timer is looked up by type, without a name. Searching direct children only keeps out
    // timers that belong to nested widgets.
    return w->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// Two dialogs are driven here through their named widgets: QKXbindPhone for binding and
// ComplationWidget for the profile. In both, the first request object asks for the code and the
// second one sends the form. Tests stop the countdown timer and call OnTimer() themselves, so the
// expected seconds don't depend on real time.
class TestSecurityPhone : public QObject
{
    Q_OBJECT

private slots:
    void bindingSucceeds();
    void phoneFieldAndLength_data();
    void phoneFieldAndLength();
    void keptPhoneIsBound();
    void codeMustHaveSixCharacters();
    void bindingReplies_data();
    void bindingReplies();
    void bindingCountdown();
    void leavingWithoutBindingSaysTheProgramEnds();
    void bindingShowsItsPictureOnce();

    void profilePhoneValidator();
    void profileCodeRequest();
    void profileSave_data();
    void profileSave();
    void profileCodeRequestRefused();
};

void TestSecurityPhone::bindingSucceeds()
{
    SecurityFixture fx;
    QVERIFY(fx.isValid());
    // The capture starts before the dialog exists, so the check at the end that the code is not
    // logged covers the whole run.
    SecurityLogCapture log;
    startTestSession(fx.gateway(), QStringLiteral("session-token-7"));
    QKXbindPhone dialog;
    dialog.show();
    QPushButton *codeButton = button(&dialog, "authCodeButton");
    QVERIFY(codeButton->isEnabled()); // usable at once
    QVERIFY(!countdownTimer(&dialog)->isActive());

    QTest::keyClicks(edit(&dialog, "phoneEdit"), kPhone);
    QTest::mouseClick(codeButton, Qt::LeftButton);
    // The countdown starts with the click and does not wait for the gateway's answer. It is
    // stopped at once so that no real tick can come in.
    QVERIFY(countdownTimer(&dialog)->isActive());
    countdownTimer(&dialog)->stop();
    QVERIFY(!codeButton->isEnabled());
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);
    SandboxRequest request = fx.gateway().lastRequest(kCodePath);
    // The code request sends the number as "userName", while the binding request below sends it as
    // "phoneNumber".
    QCOMPARE(request.jsonBody(), QJsonObject({{"userName", kPhone}}));
    QCOMPARE(request.header("token"), QByteArray("session-token-7"));
    QVERIFY(request.hasHeader("x-gray-flag"));

    QTest::keyClicks(edit(&dialog, "codeEdit"), kGoodCode);
    QTest::mouseClick(button(&dialog, "okButton"), Qt::LeftButton);
    // OK is locked while the request is under way, so a second click cannot send the binding
    // twice.
    QVERIFY(!button(&dialog, "okButton")->isEnabled()); // until the answer
    QCOMPARE(codeButton->text(), QStringLiteral("获取验证码"));
    // The answer arrives through the event loop, so the test polls until the dialog has closed
    // itself.
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    request = fx.gateway().lastRequest(kBindPath);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.jsonBody(), QJsonObject({{"phoneNumber", kPhone}, {"smsCode", kGoodCode}}));
    QCOMPARE(request.header("token"), QByteArray("session-token-7"));
    QVERIFY(request.hasHeader("x-gray-flag"));
    // The number must be stored on both sides: in GlobalData for the running program and in the
    // state of the gateway.
    QCOMPARE(GlobalData::instance()->boundPhone(), kPhone);
    QCOMPARE(fx.state().value("boundPhone").toString(), kPhone);
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    QVERIFY(!log.contains(kGoodCode));
}

void TestSecurityPhone::phoneFieldAndLength_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("requested");
    // Ten characters are too few for a request, and eleven are enough. The length is what counts,
    // as the rows with a plus sign show.
    QTest::newRow("10 digits") << "1390000111" << "1390000111" << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("11 digits") << kPhone << kPhone << true;
    QTest::newRow("13 with plus") << "+861390000111" << "+861390000111" << true;
    // The field holds 13 characters, plus sign included. Of the 14 typed here the last is dropped,
    // and the shortened number is still sent.
    QTest::newRow("14th refused") << "+8613900001111" << "+861390000111" << true;
    // Of 13 keystrokes the "a" and the "b" are refused, which leaves the eleven digits of kPhone.
    QTest::newRow("letters refused") << "139a0000b1111" << kPhone << true;
}

void TestSecurityPhone::phoneFieldAndLength()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, requested);
    SecurityFixture fx;
    QKXbindPhone dialog;
    dialog.show();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), typed);
    QCOMPARE(edit(&dialog, "phoneEdit")->text(), kept);
    // The format error opens its box inside the click, so the answer has to be queued beforehand.
    if (!requested)
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "authCodeButton"), Qt::LeftButton);
    if (requested) {
        countdownTimer(&dialog)->stop();
        QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);
        QCOMPARE(fx.gateway().lastRequest(kCodePath).jsonBody().value("userName").toString(), kept);
        QVERIFY(!button(&dialog, "authCodeButton")->isEnabled());
    } else {
        // A refused number must leave the dialog ready for a correction: the button stays enabled
        // and no countdown runs.
        QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("错误|手机号码格式不正确！")});
        QVERIFY(button(&dialog, "authCodeButton")->isEnabled());
        QVERIFY(!countdownTimer(&dialog)->isActive());
    }
    // The click keeps the number even when its format is refused: in the first row keptPhone()
    // holds the ten digits although nothing was sent.
    QCOMPARE(dialog.keptPhone(), kept);
}

void TestSecurityPhone::keptPhoneIsBound()
{
    SecurityFixture fx;
    QKXbindPhone dialog;
    dialog.show();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), kPhone);
    QTest::mouseClick(button(&dialog, "authCodeButton"), Qt::LeftButton);
    countdownTimer(&dialog)->stop();
    // The number is changed after the code has been requested. The binding must still use the
    // earlier one, because that is the number the code was sent for.
    edit(&dialog, "phoneEdit")->clear();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), "13711112222");
    QTest::keyClicks(edit(&dialog, "codeEdit"), kGoodCode);
    QTest::mouseClick(button(&dialog, "okButton"), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    // The field shows the second number at this point, so a dialog that read the field again on OK
    // would fail here.
    QCOMPARE(fx.gateway().lastRequest(kBindPath).jsonBody().value("phoneNumber").toString(), kPhone);
    QCOMPARE(GlobalData::instance()->boundPhone(), kPhone);
}

void TestSecurityPhone::codeMustHaveSixCharacters()
{
    SecurityFixture fx;
    QKXbindPhone dialog;
    dialog.show();
    // Five characters are refused by the dialog itself, and OK stays enabled for another try.
    QTest::keyClicks(edit(&dialog, "codeEdit"), "24681");
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("提示|验证码格式不正确！")});
    QVERIFY(button(&dialog, "okButton")->isEnabled());

    // Six characters go out even without a code request, with an empty number;
    // the gateway refuses that and the dialog stays as typed.
    DialogAnswers::clear();
    // Adding one character to the five already in the field makes the six that pass the length
    // check.
    QTest::keyClicks(edit(&dialog, "codeEdit"), "0");
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "okButton"), Qt::LeftButton);
    // The first refusal came from the dialog within the click. This one comes from the gateway, so
    // the box has to be waited for.
    QTRY_COMPARE(DialogAnswers::shownBoxes().size(), 1);
    // The phone number is taken over when a code is requested. Without that click it is empty, and
    // it is sent that way.
    QCOMPARE(fx.gateway().lastRequest(kBindPath).jsonBody(),
             QJsonObject({{"phoneNumber", ""}, {"smsCode", "246810"}}));
    QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("提示|手机号不能为空")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit(&dialog, "codeEdit")->text(), QStringLiteral("246810"));
    QVERIFY(GlobalData::instance()->boundPhone().isEmpty());
}

void TestSecurityPhone::bindingReplies_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("box");
    // The log text is separate from the box text, since the two differ where the dialog words the
    // error itself.
    QTest::addColumn<QString>("logLine");
    // The gateway's own text goes unchanged into both the box and the log.
    QTest::newRow("wrong code") << "" << "135790" << "提示|验证码错误或已失效" << "验证码错误或已失效";
    // An empty errorMessage makes the dialog use its own text, under the title of a refusal and
    // not under the one used for transport errors.
    QTest::newRow("refused without message") << "failure" << kGoodCode << "提示|网络异常！" << "网络异常.";
    // A dropped connection, HTTP 500 and a time-out look the same to the user; the three rows
    // share box and log line.
    QTest::newRow("dropped connection") << "drop" << kGoodCode << "错误|网络异常，请检查网络连接。"
                                        << "网络异常，错误： ";
    QTest::newRow("HTTP 500") << "500" << kGoodCode << "错误|网络异常，请检查网络连接。" << "网络异常，错误： ";
    QTest::newRow("time-out") << "delay" << kGoodCode << "错误|网络异常，请检查网络连接。" << "网络异常，错误： ";
    // No box and no log line are expected: an expired session is reported by the sessionInvalid
    // signal alone.
    QTest::newRow("session expired") << "expired" << kGoodCode << "" << "";
}

void TestSecurityPhone::bindingReplies()
{
    QFETCH(QString, fault);
    QFETCH(QString, code);
    QFETCH(QString, box);
    QFETCH(QString, logLine);
    SecurityFixture fx;
    if (fault == "failure")
        fx.gateway().setFault(kBindPath, SandboxFault::rawBody(R"({"success":false,"errorCode":"A0100","errorMessage":""})"));
    else if (fault == "drop")
        fx.gateway().setFault(kBindPath, SandboxFault::dropConnection());
    else if (fault == "500")
        fx.gateway().setFault(kBindPath, SandboxFault::httpStatus(500, "busy"));
    else if (fault == "delay")
        fx.gateway().setFault(kBindPath, SandboxFault::delay(30000));
    else if (fault == "expired")
        fx.gateway().setFault(kBindPath, SandboxFault::sessionExpired());
    SecurityLogCapture log;
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);

    QKXbindPhone dialog;
    // The second request object is the one that binds. Its time-out must be set before OK is
    // clicked, and the code request keeps its own.
    if (fault == "delay")
        // The dialog's time-out ends the wait long before the gateway's
        // delay, and leaves a loaded machine time to hand the request over.
        requestObjectsOf(&dialog).at(1)->setTimeout(3000);
    dialog.show();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), kPhone);
    QTest::mouseClick(button(&dialog, "authCodeButton"), Qt::LeftButton);
    QTRY_COMPARE(fx.gateway().requestCount(kCodePath), 1);
    countdownTimer(&dialog)->stop();
    // One tick by hand puts the countdown text on the button. Without it, the check below that the
    // caption has been restored would prove nothing.
    dialog.OnTimer();
    QVERIFY(!button(&dialog, "authCodeButton")->isEnabled());

    QTest::keyClicks(edit(&dialog, "codeEdit"), code);
    if (!box.isEmpty())
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "okButton"), Qt::LeftButton);
    // (a dropped connection may make the network layer send it once more)
    QTRY_VERIFY(fx.gateway().requestCount(kBindPath) >= 1);
    // The two branches wait for different signs of the end: the session signal where no box is
    // due, and the box itself in the other rows.
    if (box.isEmpty()) {
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    } else {
        // (a time-out ends after the dialog's 3 s)
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxLines(), QStringList{box}, 20000);
        QVERIFY(log.contains(logLine));
    }
    // The dialog stays open with its fields as typed, ready for another try.
    QVERIFY(dialog.isVisible());
    // The result is still 0, so a caller cannot take the failed attempt for a finished binding.
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(edit(&dialog, "phoneEdit")->text(), kPhone);
    QCOMPARE(edit(&dialog, "codeEdit")->text(), code);
    QVERIFY(button(&dialog, "okButton")->isEnabled());
    // A failed binding ends the countdown early: the button is usable and has its first caption
    // again, so a new code can be requested at once.
    QVERIFY(button(&dialog, "authCodeButton")->isEnabled());
    QCOMPARE(button(&dialog, "authCodeButton")->text(), QStringLiteral("获取验证码"));
    QVERIFY(GlobalData::instance()->boundPhone().isEmpty());
    QVERIFY(!log.contains(code));
}

void TestSecurityPhone::bindingCountdown()
{
    SecurityFixture fx;
    // The code request is refused on purpose, to show that the countdown runs on regardless and
    // that the refusal text is not shown.
    fx.gateway().setFault(kCodePath, SandboxFault::failure("A0011", "发送失败"));
    QKXbindPhone dialog;
    dialog.show();
    QPushButton *codeButton = button(&dialog, "authCodeButton");
    QTest::keyClicks(edit(&dialog, "phoneEdit"), kPhone);
    // The spy has to be connected before the click, or a fast reply could be missed. It is the
    // sole sign that the refusal has arrived, as nothing changes on screen.
    QSignalSpy replies(requestObjectsOf(&dialog).first(), &HttpCommObject::finishedNetWork);
    QTest::mouseClick(codeButton, Qt::LeftButton);
    countdownTimer(&dialog)->stop();
    QTRY_COMPARE(replies.count(), 1); // a refusal changes nothing
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("119s 重新获取"));
    // After the first tick has shown 119, this loop adds 118 more (i from 2 to 119), and 119 - 118
    // leaves 1.
    for (int i = 2; i < 120; ++i)
        dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("1s 重新获取"));
    QVERIFY(!codeButton->isEnabled());
    // The 120th tick restores the caption and enables the button, so "0s" is not shown.
    dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("获取验证码"));
    QVERIFY(codeButton->isEnabled());
}

void TestSecurityPhone::leavingWithoutBindingSaysTheProgramEnds()
{
    SecurityFixture fx;
    // The close button and the Escape key must lead to the same warning and the same result.
    // Escape is tried too because QDialog handles it by itself.
    for (bool escape : {false, true}) {
        // The recorded boxes outlive one pass of the loop; without clearing them the second pass
        // would also see the box of the first.
        DialogAnswers::clear();
        QKXbindPhone dialog;
        ModalScript script;
        script.add([escape](QWidget *w) {
            QTest::keyClicks(edit(w, "phoneEdit"), kPhone);
            // The warning opens while the key press or click is still being handled, so its answer
            // is queued first.
            DialogAnswers::queueMessageBox(0);
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QTest::mouseClick(button(w, "closeButton"), Qt::LeftButton);
        });
        // exec() blocks until the script has closed the dialog, which is why the step is added
        // before this call.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("提示|未绑定手机号，无法登录，程序即将退出！")});
        QVERIFY(GlobalData::instance()->boundPhone().isEmpty());
    }
    // This counts both passes: a typed number alone sends nothing.
    QCOMPARE(fx.gateway().requestCount(), 0);
}

void TestSecurityPhone::profilePhoneValidator()
{
    SecurityFixture fx;
    ComplationWidget dialog(QStringLiteral("demo"));
    dialog.show();
    QLineEdit *phone = edit(&dialog, "phoneEdit");
    // A number may not begin with 2, so the field stays empty. The binding dialog's field differs:
    // it also takes a plus sign and up to 13 characters.
    QTest::keyClicks(phone, "2");
    QCOMPARE(phone->text(), QString());
    // Twelve digits are typed and the last is refused, which leaves eleven.
    QTest::keyClicks(phone, "138000011112");
    QCOMPARE(phone->text(), QStringLiteral("13800001111"));
}

void TestSecurityPhone::profileCodeRequest()
{
    SecurityFixture fx;
    // A token is set on purpose, so that the missing header below shows that this request leaves
    // it out, and not merely that there was none to send.
    g_sessionToken = QStringLiteral("not-for-this");
    ComplationWidget dialog(QStringLiteral("demo"));
    dialog.show();
    QPushButton *codeButton = button(&dialog, "authCodeButton");
    QVERIFY(codeButton->isEnabled());
    // Ten digits are one too few: the click leaves the button enabled and starts no countdown. The
    // eleventh digit is typed below, into the same field.
    QTest::keyClicks(edit(&dialog, "phoneEdit"), "1380000111");
    QTest::mouseClick(codeButton, Qt::LeftButton);
    QVERIFY(codeButton->isEnabled());
    QVERIFY(!countdownTimer(&dialog)->isActive());

    QTest::keyClicks(edit(&dialog, "phoneEdit"), "1");
    QSignalSpy replies(requestObjectsOf(&dialog).first(), &HttpCommObject::finishedNetWork);
    QTest::mouseClick(codeButton, Qt::LeftButton);
    QVERIFY(countdownTimer(&dialog)->isActive());
    countdownTimer(&dialog)->stop();
    QVERIFY(!codeButton->isEnabled());
    QTRY_COMPARE(replies.count(), 1);
    // The number is part of the path of a GET here, while the binding dialog posts it as JSON.
    const QString path = QStringLiteral("/kx_nqp_authority/login/f30/13800001111");
    QCOMPARE(fx.gateway().requestCount(path), 1);
    const SandboxRequest request = fx.gateway().lastRequest(path);
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(!request.hasHeader("token"));
    QVERIFY(request.hasHeader("x-gray-flag"));
    QVERIFY(dialog.isVisible()); // a sent code closes nothing

    dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("59s 重新获取"));
    // The first tick shows 59, and 58 more (i from 2 to 59) bring it down to 1. The 60th tick
    // below restores the button. The binding dialog counts in the same way from 119.
    for (int i = 2; i < 60; ++i)
        dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("1s 重新获取"));
    QVERIFY(!codeButton->isEnabled());
    dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("获取验证码"));
    QVERIFY(codeButton->isEnabled());
    // The next countdown starts from 59 again.
    dialog.OnTimer();
    QCOMPARE(codeButton->text(), QStringLiteral("59s 重新获取"));
}

void TestSecurityPhone::profileSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("box");
    QTest::newRow("saved") << "" << kGoodCode << true << "";
    // A code of one character goes out and is refused by the gateway. This dialog has no check for
    // six characters, unlike the binding dialog.
    QTest::newRow("wrong code") << "" << "1" << false << "提示|验证码错误或已失效";
    // A refusal without an errorCode shows no box, even though the reply has an errorMessage. The
    // dialog just stays open.
    QTest::newRow("refused without errorCode") << "noCode" << kGoodCode << false << "";
    // A lost connection is silent for the user as well; it is visible in the log, which the test
    // checks for this row.
    QTest::newRow("dropped connection") << "drop" << kGoodCode << false << "";
    QTest::newRow("session expired") << "expired" << kGoodCode << false << "";
}

void TestSecurityPhone::profileSave()
{
    QFETCH(QString, fault);
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    QFETCH(QString, box);
    SecurityFixture fx;
    if (fault == "noCode")
        fx.gateway().setFault(kProfileSavePath, SandboxFault::rawBody(R"({"success":false,"errorMessage":"x"})"));
    else if (fault == "drop")
        fx.gateway().setFault(kProfileSavePath, SandboxFault::dropConnection());
    else if (fault == "expired")
        fx.gateway().setFault(kProfileSavePath, SandboxFault::sessionExpired());
    SecurityLogCapture log;
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    ComplationWidget dialog(QStringLiteral("demo-user"));
    dialog.show();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), "13800001111");
    // Without a code, Save sends nothing.
    QTest::mouseClick(button(&dialog, "saveButton"), Qt::LeftButton);
    QTest::keyClicks(edit(&dialog, "codeEdit"), code);
    HttpCommObject *saveRequest = requestObjectsOf(&dialog).at(1);
    // The spies are connected after the Save click without a code, so they count the answer to the
    // complete form alone.
    QSignalSpy replies(saveRequest, &HttpCommObject::finishedNetWork);
    QSignalSpy errors(saveRequest, &HttpCommObject::netWorkError);
    if (!box.isEmpty())
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "saveButton"), Qt::LeftButton);
    // At least one request is asked for, and not exactly one, because the network layer may repeat
    // a request after a dropped connection.
    QTRY_VERIFY(fx.gateway().requestCount(kProfileSavePath) >= 1);
    const SandboxRequest request = fx.gateway().lastRequest(kProfileSavePath);
    // The keys are compared exactly, including the spelling "telphone", which is what the dialog
    // sends. The user name comes from the constructor argument.
    QCOMPARE(request.jsonBody(),
             QJsonObject({{"telphone", "13800001111"}, {"smsCode", code}, {"userName", "demo-user"}}));
    QVERIFY(!request.hasHeader("token"));
    // An expired session is awaited through SessionEvents. In the other rows one of the two
    // signals of the request object must come, whichever fits the fault.
    if (fault == "expired")
        QTRY_COMPARE(lost.count(), 1);
    else
        QTRY_COMPARE(replies.count() + errors.count(), 1);
    // The dialog closes itself only for the accepted row; after a failure it stays open with
    // result 0.
    QTRY_COMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), accepted ? 1 : 0);
    QCOMPARE(shownBoxLines(), box.isEmpty() ? QStringList() : QStringList{box});
    if (fault == "drop")
        QVERIFY(log.contains(QStringLiteral("网络异常,")));
    if (accepted)
        QCOMPARE(fx.state().value("profilePhone").toString(), QStringLiteral("13800001111"));
}

// Opened over the login dialog, which is larger than the background picture,
// the dialog shows the picture once: its size, corners where the picture has them.
void TestSecurityPhone::bindingShowsItsPictureOnce()
{
    SecurityFixture fx;
    // Both images are converted to RGB32, so that the pixels below can be compared without
    // differences in format or alpha.
    const QImage picture =
        QImage(QStringLiteral(":/register/login/register/register.png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!picture.isNull());
    QWidget login;
    // The parent is 100 pixels wider and 50 taller than the picture, so a dialog that took its
    // parent's size would have to repeat the picture.
    login.setGeometry(100, 80, picture.width() + 100, picture.height() + 50);

    QKXbindPhone dialog(&login);
    QCOMPARE(dialog.size(), picture.size());
    // Equal minimum and maximum sizes mean that the window cannot be resized away from the size of
    // the picture.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.geometry().center(), login.geometry().center()); // centred over the login dialog

    dialog.show();
    // The window must really be on screen before it is grabbed, so that its layout and background
    // are in place.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), picture.size());
    // Inside the one-pixel frame, away from the widgets.
    const int right = picture.width() - 3;
    // The last row has the index height - 1, so this sample lies two rows inside the edge and
    // clear of the frame.
    const int bottom = picture.height() - 3;
    // Besides the four corners, one point on the lower edge and one on the right edge are
    // compared, where a second copy of the picture would begin to show.
    for (const QPoint &at : {QPoint(3, 3), QPoint(right, 3), QPoint(3, bottom), QPoint(right, bottom),
                             QPoint(picture.width() / 2, bottom), QPoint(right, picture.height() / 3)})
        QCOMPARE(QColor(shown.pixel(at)), QColor(picture.pixel(at)));
    // The picture's own corners differ: a repeated picture would show its top-left at the bottom right.
    QVERIFY(picture.pixel(right, bottom) != picture.pixel(3, 3));
}

void TestSecurityPhone::profileCodeRequestRefused()
{
    SecurityFixture fx;
    const QString path = QStringLiteral("/kx_nqp_authority/login/f30/13800001111");
    // The fault is tied to the full path with the number in it, so it works only if exactly this
    // number is typed below.
    fx.gateway().setFault(path, SandboxFault::failure("A0015", "今日短信次数已用完"));
    ComplationWidget dialog(QStringLiteral("demo"));
    dialog.show();
    QTest::keyClicks(edit(&dialog, "phoneEdit"), "13800001111");
    // The box opens when the reply comes in, after the click has returned; its answer must be
    // waiting by then.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, "authCodeButton"), Qt::LeftButton);
    countdownTimer(&dialog)->stop();
    // The gateway's own text is shown here, whereas the binding dialog passes over a refused code
    // request in silence.
    QTRY_COMPARE(shownBoxLines(), QStringList{QStringLiteral("提示|今日短信次数已用完")});
    QVERIFY(dialog.isVisible());
}

NQP_TEST_MAIN(TestSecurityPhone)
#include "tst_securityphone.moc"
