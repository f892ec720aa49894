// The authorisation every export asks for: the two dialogs and the procedure
// against the gateway.
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "TestSupport.h"
#include "support/SecurityFixture.h"
#include "GatewayTestSupport.h"

#include "common/GlobalData.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "login/security/ExportAuthorization.h"
#include "login/security/VerifyTypeDialog.h"
#include "login/security/export_auth_box.h"

namespace {
const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
const QString kCode = QStringLiteral("246810");           // the sandbox's SMS code

// Gives the lowercase hex MD5 of the UTF-8 bytes. procedure_data() appends it to the f10 path, and
// procedure() searches the log for the same digest, so both sides must use this one form.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Searches by object name at any depth and gives null when nothing matches. Callers use the result
// unchecked, so the names here must equal the object names set in the dialogs.
QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }

// One scripted step per modal dialog: "password", "phone", "close" answer the
// choice; "type:<text>", "back", "close" answer the input box.
ModalScript::Step stepFor(const QString &action)
{
    // The action is captured by value because the step runs later, inside a modal loop, when the
    // string passed to stepFor() may be gone. A failing QVERIFY or QCOMPARE in here leaves just
    // the lambda; the test function itself goes on.
    return [action](QWidget *w) {
        if (action == "password") {
            // The password choice can be hidden by the stored switch or by the settings, so the
            // step first makes sure that the user could really click it.
            QVERIFY(button(w, "passwordButton")->isVisible());
            QTest::mouseClick(button(w, "passwordButton"), Qt::LeftButton);
        } else if (action == "phone") {
            QTest::mouseClick(button(w, "phoneButton"), Qt::LeftButton);
        } else if (action == "close") {
            // Both dialogs have a button of this name, so "close" works for the choice as well as
            // for the input box.
            QTest::mouseClick(button(w, "closeButton"), Qt::LeftButton);
        } else if (action == "back") {
            // "back" exists for the input box alone: it presses the cancel button there.
            QTest::mouseClick(button(w, "cancelButton"), Qt::LeftButton);
        } else if (action.startsWith("type:")) {
            auto *edit = w->findChild<QLineEdit *>("inputEdit");
            // The typed text is masked for the password and for the SMS code alike, so one step
            // serves both pages.
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // OK with nothing typed keeps the box open.
            QTest::mouseClick(button(w, "okButton"), Qt::LeftButton);
            QVERIFY(w->isVisible());
            // mid(5) cuts the five characters of "type:", so "type:wrong" types "wrong".
            QTest::keyClicks(edit, action.mid(5));
            QTest::mouseClick(button(w, "okButton"), Qt::LeftButton);
        }
    };
}
} // namespace

// The first four tests drive the two dialogs directly. The others run the whole authorisation
// against the gateway, with a ModalScript answering the modal dialogs in order. Slots ending in
// _data supply the rows of the slot with the same base name.
class TestSecurityExport : public QObject
{
    Q_OBJECT

private slots:
    void passwordChoiceFollowsSwitch_data();
    void passwordChoiceFollowsSwitch();
    void tipPlace_data();
    void tipPlace();
    void passwordPage();
    void smsPageCountdown();

    void procedure_data();
    void procedure();
    void backRepeatsUntilDecided();
    void passwordDigestOnlyOverVerifiedTls_data();
    void passwordDigestOnlyOverVerifiedTls();
};

void TestSecurityExport::passwordChoiceFollowsSwitch_data()
{
    QTest::addColumn<int>("stored"); // -2 no database, -1 no row, else the flag
    QTest::addColumn<bool>("offered");
    // Without a database the password choice is hidden, while a database that has no row yet
    // offers it: a missing setting counts as switched on.
    QTest::newRow("no database") << -2 << false;
    QTest::newRow("no row") << -1 << true;
    QTest::newRow("switched off") << 0 << false;
    QTest::newRow("switched on") << 1 << true;
}

void TestSecurityExport::passwordChoiceFollowsSwitch()
{
    QFETCH(int, stored);
    QFETCH(bool, offered);
    SecurityFixture fx;
    DatabaseOperator *db = nullptr;
    // Three kinds of row part here: -2 leaves db null, -1 opens the database but stores nothing,
    // and 0 or 1 also writes the flag.
    if (stored != -2) {
        db = fx.openUserDatabase();
        QVERIFY(db);
        if (stored >= 0)
            QVERIFY(db->setSecondPasswordFlag(stored == 1));
    }
    // The database is handed over after the flag has been written. It is null in the "no database"
    // row, so the dialog has to cope with a null pointer.
    VerifyTypeDialog dialog(nullptr, db);
    // isVisible() is false for a child whose window is not shown, so the dialog must be shown
    // before the buttons are checked.
    dialog.show();
    QCOMPARE(dialog.passwordButton->isVisible(), offered);
    QVERIFY(dialog.phoneButton->isVisible());
    // verifyType stays 0 until a choice is made. Clicking the phone button sets it to 2 and ends
    // the dialog with result 1, which lets the caller tell a choice from a closed window.
    QCOMPARE(dialog.verifyType, 0);
    QTest::mouseClick(dialog.phoneButton, Qt::LeftButton);
    QCOMPARE(dialog.verifyType, 2);
    QCOMPARE(dialog.result(), 1);
}

void TestSecurityExport::tipPlace_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("x");
    // Languages 0 and 1 share one position; language 2 moves the tip 60 pixels to the right, from
    // 215 to 275. Height, width and the vertical place are the same in the three rows.
    QTest::newRow("Chinese") << 0 << 215;
    QTest::newRow("traditional") << 1 << 215;
    QTest::newRow("English") << 2 << 275;
}

void TestSecurityExport::tipPlace()
{
    QFETCH(int, language);
    QFETCH(int, x);
    SecurityFixture fx;
    // The language is set before the dialog is built, because the geometry is read straight after
    // construction, without a show() in between.
    GlobalData::instance()->language = language;
    VerifyTypeDialog dialog;
    QCOMPARE(dialog.tip->geometry(), QRect(x, 72, 20, 22));
    QCOMPARE(dialog.tip->tipText,
             QStringLiteral("1.密码为母账号设置的二级密码\n2.手机验证码将发送至母账号的绑定手机号"));
}

void TestSecurityExport::passwordPage()
{
    TestAppDir app;
    // Asking for the text before setupUi() has created the input field must give an empty string
    // and not touch a missing widget.
    export_auth_box empty;
    QCOMPARE(empty.getInputText(), QString());

    export_auth_box box;
    // true builds the password page, which has no countdown label and leaves the timer idle;
    // false, used in smsPageCountdown(), builds the SMS page.
    box.setupUi(true);
    box.show();
    QVERIFY(!box.findChild<QLabel *>("countdownLabel"));
    QVERIFY(!box.timer()->isActive());
    auto *edit = box.findChild<QLineEdit *>("inputEdit");
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    const QString longText(40, QLatin1Char('p'));
    // 43 characters are typed: 40 letters, two ideographs and a digit. The ideographs are dropped
    // and the other 41 stay.
    typeText(edit, longText + QStringLiteral("密码") + "9");
    QCOMPARE(box.getInputText(), longText + "9"); // no length limit, no ideographs
    QTest::mouseClick(button(&box, "cancelButton"), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    // Cancel ends the box with 0, the same value as a rejected QDialog, whatever has been typed.
    QCOMPARE(box.result(), 0);
}

void TestSecurityExport::smsPageCountdown()
{
    SecurityFixture fx;
    // The number must be in GlobalData before the page is built, because the label text quotes it
    // as it stands, mask included.
    GlobalData::instance()->setPhoneNumber(QStringLiteral("137****0000"));
    export_auth_box box;
    box.setupUi(false);
    box.show();
    QCOMPARE(box.findChild<QLabel *>("sentLabel")->text(),
             QStringLiteral("系统已发送验证码到母账号绑定的手机!(137****0000)"));
    auto *label = box.findChild<QLabel *>("countdownLabel");
    // The first text already reads 119, before a single tick has come in.
    QCOMPARE(label->text(), QStringLiteral("119秒后请重试！"));
    QVERIFY(box.timer()->isActive());
    // With the timer stopped, the calls of is_invalid_time() below are the sole ticks, so the
    // expected numbers don't depend on the speed of the machine.
    box.timer()->stop(); // ticks driven below
    box.is_invalid_time();
    QCOMPARE(label->text(), QStringLiteral("118秒后请重试！"));
    // One tick has been made, and this loop adds 118 (i from 2 to 119). That makes 119 ticks in
    // all and takes the text from 119 to 0.
    for (int i = 2; i <= 119; ++i)
        box.is_invalid_time();
    QCOMPARE(label->text(), QStringLiteral("0秒后请重试！"));
    // The timer is started again to show that a tick at zero stops it by itself and that the count
    // does not go below zero.
    box.timer()->start();
    box.is_invalid_time();
    QCOMPARE(label->text(), QStringLiteral("0秒后请重试！"));
    QCOMPARE(box.countdown(), 0);
    QVERIFY(!box.timer()->isActive());

    auto *edit = box.findChild<QLineEdit *>("inputEdit");
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // The ideograph is dropped and the seven digits are cut to six, leaving "123456". Unlike the
    // password page, this page has a length limit.
    typeText(edit, QStringLiteral("12中34567"));
    QCOMPARE(box.getInputText(), QStringLiteral("123456"));
    // OK is accepted although the countdown has run out; the count does not limit how long a code
    // may be entered.
    QTest::mouseClick(button(&box, "okButton"), Qt::LeftButton);
    QCOMPARE(box.result(), 1);
}

void TestSecurityExport::procedure_data()
{
    QTest::addColumn<bool>("addressBook");
    // One entry per modal dialog, in the order in which they appear. A row whose flow ends early
    // must list fewer steps, since procedure() demands that none is left over.
    QTest::addColumn<QStringList>("script");
    // The fault hits this path alone, so earlier requests of the same row are answered normally.
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QString>("fault");
    // 1 means authorised. -2 means that the password box was left by back or close. Other endings
    // give -1 for orders and 0 for the address book.
    QTest::addColumn<int>("result");
    // The request paths expected at the gateway, in order. An empty list states that nothing may
    // be sent.
    QTest::addColumn<QStringList>("paths");
    // Title and text of the expected message box, joined by "|"; empty when no box may appear.
    QTest::addColumn<QString>("box");

    // The digest is the last segment of the path, so the plain password is not sent. The SMS code
    // takes the same place in the f81 and f60 paths.
    const QString f10 = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10/") + md5(kPassword);
    const QString f10Wrong = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10/") + md5("wrong");
    const QString f80 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f80");
    const QString f81 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81/") + kCode;
    // The address book has its own pair of SMS paths: f61 asks for a code and f60 checks it, as
    // f80 and f81 do for orders. The password check uses f10 in both flows.
    const QString f61 = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f61");
    const QString f60 = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f60/") + kCode;
    const QString network = QStringLiteral("错误|网络异常，请检查网络连接！");
    const QStringList password{"password", "type:" + kPassword};
    const QStringList sms{"phone", "type:" + kCode};

    QTest::newRow("password right") << false << password << "" << "" << 1 << QStringList{f10} << "";
    // No fault is set: the sandbox itself refuses the digest of another text. The request
    // therefore still shows up in the expected paths.
    QTest::newRow("password wrong") << false << QStringList{"password", "type:wrong"} << "" << "" << -1
                                    << QStringList{f10Wrong} << "错误|二级密码错误";
    // Leaving the password box sends nothing, so the path list is empty. The -2 is the result on
    // which authorizeExport() opens the choice again.
    QTest::newRow("password back") << false << QStringList{"password", "back"} << "" << "" << -2 << QStringList{}
                                   << "";
    QTest::newRow("password box closed") << false << QStringList{"password", "close"} << "" << "" << -2
                                         << QStringList{} << "";
    // Closing the first dialog gives -1 and not -2, so it ends the authorisation instead of
    // repeating it.
    QTest::newRow("choice closed") << false << QStringList{"close"} << "" << "" << -1 << QStringList{} << "";
    QTest::newRow("password check, network down") << false << password << f10 << "drop" << -1 << QStringList{f10}
                                                  << network;
    QTest::newRow("password check, HTTP 500") << false << password << f10 << "500" << -1 << QStringList{f10}
                                              << network;
    // An expired session shows no box. It is reported through SessionEvents::sessionInvalid, which
    // procedure() counts.
    QTest::newRow("password check, session expired") << false << password << f10 << "expired" << -1
                                                     << QStringList{f10} << "";
    // A refused password or code without a text of its own reads "验证码错误!";
    // a refused SMS request without one reads as a network failure.
    QTest::newRow("password check refused silently") << false << password << f10 << "noMessage" << -1
                                                     << QStringList{f10} << "错误|验证码错误!";
    QTest::newRow("sms check refused silently") << false << sms << f81 << "noMessage" << -1
                                                << QStringList{f80, f81} << "错误|验证码错误!";
    // The code is requested before the input box opens. When that request fails there is no second
    // dialog, hence the single step in the script.
    QTest::newRow("sms request refused silently") << false << QStringList{"phone"} << f80 << "noMessage" << -1
                                                  << QStringList{f80} << network;
    // An empty reply object ends the export without a box.
    QTest::newRow("password check, empty object") << false << password << f10 << "emptyObject" << -1
                                                  << QStringList{f10} << "";
    QTest::newRow("sms check, empty object") << false << sms << f81 << "emptyObject" << -1
                                             << QStringList{f80, f81} << "";
    QTest::newRow("sms request, empty object") << false << QStringList{"phone"} << f80 << "emptyObject" << -1
                                               << QStringList{f80} << "";
    QTest::newRow("sms right") << false << sms << "" << "" << 1 << QStringList{f80, f81} << "";
    QTest::newRow("sms wrong") << false << QStringList{"phone", "type:135790"} << "" << "" << -1
                               << QStringList{f80, QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81/135790")}
                               << "错误|验证码错误或已失效";
    // By the time the input box can be cancelled the f80 request is already out, so it is listed.
    // Back gives -1 here, unlike the -2 of the password page.
    QTest::newRow("sms back") << false << QStringList{"phone", "back"} << "" << "" << -1 << QStringList{f80} << "";
    // This refusal carries a text of its own, which is shown in place of the general network text.
    QTest::newRow("sms not sent") << false << QStringList{"phone"} << f80 << "refused" << -1 << QStringList{f80}
                                  << "错误|短信发送失败";
    QTest::newRow("sms request, network down") << false << QStringList{"phone"} << f80 << "drop" << -1
                                               << QStringList{f80} << network;
    QTest::newRow("sms request, session expired") << false << QStringList{"phone"} << f80 << "expired" << -1
                                                  << QStringList{f80} << "";
    QTest::newRow("sms check, network down") << false << sms << f81 << "drop" << -1 << QStringList{f80, f81}
                                             << network;
    // A 200 reply that is no JSON is no answer; its URL reaches the log without the code or digest.
    QTest::newRow("password check, non-JSON body") << false << password << f10 << "nonJson" << -1
                                                   << QStringList{f10} << network;
    QTest::newRow("password check, empty body") << false << password << f10 << "empty" << -1 << QStringList{f10}
                                                << network;
    QTest::newRow("sms check, non-JSON body") << false << sms << f81 << "nonJson" << -1 << QStringList{f80, f81}
                                              << network;
    QTest::newRow("sms check, empty body") << false << sms << f81 << "empty" << -1 << QStringList{f80, f81}
                                           << network;

    // The address book's wording lacks the final exclamation mark of the order text. The two must
    // stay separate, as the boxes are compared exactly.
    const QString addressNetwork = QStringLiteral("错误|网络异常，请检查网络连接");
    QTest::newRow("address book: sms right") << true << sms << "" << "" << 1 << QStringList{f61, f60} << "";
    QTest::newRow("address book: sms wrong") << true << QStringList{"phone", "type:135790"} << "" << "" << 0
                                             << QStringList{f61, QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f60/135790")}
                                             << "错误|验证码错误或已失效";
    // The same steps give -1 for orders; the address book reports a cancelled SMS check as 0.
    QTest::newRow("address book: sms back") << true << QStringList{"phone", "back"} << "" << "" << 0
                                            << QStringList{f61} << "";
    QTest::newRow("address book: password right") << true << password << "" << "" << 1 << QStringList{f10} << "";
    QTest::newRow("address book: password back") << true << QStringList{"password", "back"} << "" << "" << -2
                                                 << QStringList{} << "";
    QTest::newRow("address book: choice closed") << true << QStringList{"close"} << "" << "" << 0
                                                 << QStringList{} << "";
    QTest::newRow("address book: sms check refused silently") << true << sms << f60 << "noMessage" << 0
                                                              << QStringList{f61, f60} << "错误|验证码错误!";
    QTest::newRow("address book: password check, empty object") << true << password << f10 << "emptyObject" << 0
                                                                << QStringList{f10} << "";
    QTest::newRow("address book: sms request, network down") << true << QStringList{"phone"} << f61 << "drop" << 0
                                                             << QStringList{f61} << addressNetwork;
    QTest::newRow("address book: sms check, non-JSON body") << true << sms << f60 << "nonJson" << 0
                                                            << QStringList{f61, f60} << addressNetwork;
    QTest::newRow("address book: sms check, empty body") << true << sms << f60 << "empty" << 0
                                                         << QStringList{f61, f60} << addressNetwork;
    QTest::newRow("address book: password check, empty body") << true << password << f10 << "empty" << 0
                                                              << QStringList{f10} << addressNetwork;
}

void TestSecurityExport::procedure()
{
    QFETCH(bool, addressBook);
    QFETCH(QStringList, script);
    QFETCH(QString, faultPath);
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QStringList, paths);
    QFETCH(QString, box);

    SecurityFixture fx;
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.openUserDatabase();
    QVERIFY(db);
    // The session must be started before the run: each arriving request is checked below for
    // exactly this token.
    startTestSession(fx.gateway(), QStringLiteral("export-token"));
    if (fault == "drop")
        fx.gateway().setFault(faultPath, SandboxFault::dropConnection());
    else if (fault == "500")
        fx.gateway().setFault(faultPath, SandboxFault::httpStatus(500, "busy"));
    else if (fault == "expired")
        fx.gateway().setFault(faultPath, SandboxFault::sessionExpired());
    else if (fault == "refused")
        fx.gateway().setFault(faultPath, SandboxFault::failure("B0201", "短信发送失败"));
    else if (fault == "noMessage")
        fx.gateway().setFault(faultPath, SandboxFault::rawBody(R"({"success":false,"errorCode":"B0101"})"));
    else if (fault == "nonJson")
        fx.gateway().setFault(faultPath, SandboxFault::rawBody("<html>ok</html>"));
    else if (fault == "empty")
        fx.gateway().setFault(faultPath, SandboxFault::rawBody(""));
    else if (fault == "emptyObject")
        fx.gateway().setFault(faultPath, SandboxFault::rawBody("{}"));
    // The spy and the log capture are set up before the run, since neither can see what happened
    // earlier.
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    SecurityLogCapture log;

    // The steps are queued before runExportAuthorization() is called, because that call blocks in
    // modal loops and does not return until the dialogs have been answered.
    ModalScript modal;
    for (const QString &action : script)
        modal.add(stepFor(action));
    if (!box.isEmpty())
        DialogAnswers::queueMessageBox(0);

    QWidget page;
    const ExportAuthSettings settings =
        addressBook ? ExportAuthSettings::forAddressBook() : ExportAuthSettings::forOrders();
    QCOMPARE(runExportAuthorization(&page, db, settings), result);
    // An unused step means that an expected dialog did not open, even if the result happens to be
    // right.
    QCOMPARE(modal.remaining(), 0);

    QStringList arrived;
    for (const SandboxRequest &request : fx.gateway().requests()) {
        arrived << request.path;
        // The secret is part of the URL, so besides method, empty body and token the test also
        // makes sure that the request came over TLS.
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.body.isEmpty());
        QVERIFY(request.tls);
        QCOMPARE(request.header("token"), QByteArray("export-token"));
    }
    // A dropped keep-alive connection makes the network layer send a GET once more.
    arrived.removeDuplicates();
    // removeDuplicates() keeps the first occurrence of each path, so the order of the requests is
    // still compared.
    QCOMPARE(arrived, paths);
    QCOMPARE(shownBoxLines(), box.isEmpty() ? QStringList() : QStringList{box});
    // The session signal must come exactly once for an expired session and not at all for other
    // faults, such as HTTP 500.
    QCOMPARE(lost.count(), fault == "expired" ? 1 : 0);
    const QString logged = log.all();
    QVERIFY2(!logged.contains(kPassword), qPrintable(logged));
    QVERIFY2(!logged.contains(md5(kPassword)), qPrintable(logged));
    QVERIFY2(!logged.contains(kCode), qPrintable(logged));
    if (fault == "nonJson" || fault == "empty") {
        // The failure is logged with the path up to the secret segment.
        const QString kept = faultPath.left(faultPath.lastIndexOf(QLatin1Char('/')));
        // The cut at the last slash turns ".../f10/<digest>" into ".../f10". The log must name
        // this shortened URL, and the checks above make sure that the secret is absent.
        QVERIFY2(logged.contains(QStringLiteral("响应数据无效：") + fx.gateway().url(kept)), qPrintable(logged));
    }
}

void TestSecurityExport::backRepeatsUntilDecided()
{
    SecurityFixture fx;
    DatabaseOperator *db = fx.openUserDatabase();
    QVERIFY(db);
    ModalScript modal;
    // The first two pairs leave the password box, once by back and once by close, and each brings
    // the choice up again. The third pair decides by SMS, so six dialogs appear in turn.
    for (const QString &action : {QStringLiteral("password"), QStringLiteral("back"), QStringLiteral("password"),
                                  QStringLiteral("close"), QStringLiteral("phone"), "type:" + kCode})
        modal.add(stepFor(action));
    QWidget page;
    QVERIFY(authorizeExport(&page, db, ExportAuthSettings::forOrders()));
    QCOMPARE(modal.seen(), QStringList({"VerifyTypeDialog", "export_auth_box", "VerifyTypeDialog",
                                        "export_auth_box", "VerifyTypeDialog", "export_auth_box"}));
    // Just the SMS request and its check reach the gateway; the two abandoned password rounds send
    // nothing.
    QCOMPARE(fx.gateway().requestCount(), 2);

    // The address book may offer the SMS code only, whatever the switch says.
    ExportAuthSettings smsOnly = ExportAuthSettings::forAddressBook();
    // The same database offered the password in the steps above, so its absence below comes from
    // this setting and not from the stored switch.
    smsOnly.hidePasswordChoice = true;
    modal.add([](QWidget *w) {
        QVERIFY(!button(w, "passwordButton")->isVisible());
        QTest::mouseClick(button(w, "closeButton"), Qt::LeftButton);
    });
    // Closing the choice gives false at once; only leaving the password box starts another round.
    QVERIFY(!authorizeExport(&page, db, smsOnly));
    QCOMPARE(modal.remaining(), 0);
}

void TestSecurityExport::passwordDigestOnlyOverVerifiedTls_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trusted");
    // Each row takes away one of the two conditions, encryption or a trusted certificate, so each
    // is shown to be needed by itself.
    QTest::newRow("plain http gateway") << false << true;
    QTest::newRow("untrusted certificate") << true << false;
}

void TestSecurityExport::passwordDigestOnlyOverVerifiedTls()
{
    QFETCH(bool, tls);
    QFETCH(bool, trusted);
    // The fixture takes trusted first and tls second, the reverse of the column order above.
    SecurityFixture fx(trusted, tls);
    QVERIFY(fx.isValid());
    DatabaseOperator *db = fx.openUserDatabase();
    QVERIFY(db);
    ModalScript modal;
    modal.add(stepFor("password"));
    modal.add(stepFor("type:" + kPassword));
    DialogAnswers::queueMessageBox(0);
    QWidget page;
    QCOMPARE(runExportAuthorization(&page, db, ExportAuthSettings::forOrders()), -1);
    // The digest is part of the request path, so an error after sending would come too late. The
    // gateway must not have seen any request, and the user gets the ordinary network text.
    QCOMPARE(fx.gateway().requestCount(), 0);
    QCOMPARE(shownBoxLines(), QStringList{QStringLiteral("错误|网络异常，请检查网络连接！")});
}

NQP_TEST_MAIN(TestSecurityExport)
#include "tst_securityexport.moc"
