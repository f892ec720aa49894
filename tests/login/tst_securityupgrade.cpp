// The account upgrade question after login and the notice that follows it.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "TestSupport.h"
#include "support/SecurityFixture.h"
#include "GatewayTestSupport.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "login/security/QKXChangePwd.h"
#include "login/security/QSChangePwdResult.h"

namespace {
// Runs the upgrade question QKXChangePwd against a sandbox gateway and checks what each answer
// leaves behind. A row of answers_data pairs a button with a gateway fault; answers installs the
// fault through applyFault, clicks, waits for the outcome that row expects, then compares the
// dialog, the message boxes, the global flag and the request received. Two further tests run
// without a fault and cover repeated clicks and attempts to close the dialog by other means. The
// notice QSChangePwdResult is tested on its own. Faults and request counts are both keyed by this
// path, so it must match what the dialog posts to.
const QString kPath = QStringLiteral("/kx_nqp_authority/login/f13");

QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(name); }

// An empty name matches no branch and leaves the gateway answering normally. So does a misspelt
// one, so a new row needs its fault name added here too.
void applyFault(SandboxGateway &gateway, const QString &fault)
{
    // Both refusals carry the same error code, but only the first has a message. The second makes
    // the dialog fall back to its own text, 网络异常！.
    if (fault == "refused")
        gateway.setFault(kPath, SandboxFault::failure("A0020", "账户升级失败，请稍后再试"));
    else if (fault == "refusedSilently")
        gateway.setFault(kPath, SandboxFault::rawBody(R"({"success":false,"errorCode":"A0020"})"));
    else if (fault == "drop")
        gateway.setFault(kPath, SandboxFault::dropConnection());
    else if (fault == "delay")
        gateway.setFault(kPath, SandboxFault::delay(30000));
    else if (fault == "expired")
        gateway.setFault(kPath, SandboxFault::sessionExpired());
}
} // namespace

class TestSecurityUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void oneRequestPerClick();
    void onlyTheButtonsEndIt();
    void notice();
};

// "accepted" means the dialog closes with result 1, and "upgraded" is the value the global flag
// must end with. "box" is the title and text joined by "|", or empty when no box may appear.
void TestSecurityUpgrade::answers_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("upgraded");
    QTest::addColumn<QString>("box");

    QTest::newRow("upgrade done") << "upgradeButton" << "" << true << true << "";
    QTest::newRow("upgrade refused") << "upgradeButton" << "refused" << false << false
                                     << "提示|账户升级失败，请稍后再试";
    QTest::newRow("upgrade refused without message") << "upgradeButton" << "refusedSilently" << false << false
                                                     << "提示|网络异常！";
    QTest::newRow("upgrade, network down") << "upgradeButton" << "drop" << false << false
                                           << "错误|连接失败或者网络异常，请检查网络后重试！";
    QTest::newRow("upgrade, time-out") << "upgradeButton" << "delay" << false << false
                                       << "错误|连接失败或者网络异常，请检查网络后重试！";
    // An expired session shows no box and leaves the dialog open; the outcome is seen through
    // SessionEvents instead.
    QTest::newRow("upgrade, session expired") << "upgradeButton" << "expired" << false << false << "";
    // The skip rows are all accepted without a box, whatever the gateway does, and none of them
    // counts as upgraded.
    QTest::newRow("skip done") << "skipButton" << "" << true << false << "";
    QTest::newRow("skip refused") << "skipButton" << "refused" << true << false << "";
    // Without a network the question can still be left by skipping it.
    QTest::newRow("skip, network down") << "skipButton" << "drop" << true << false << "";
    QTest::newRow("skip, time-out") << "skipButton" << "delay" << true << false << "";
    QTest::newRow("skip, session expired") << "skipButton" << "expired" << true << false << "";
}

void TestSecurityUpgrade::answers()
{
    QFETCH(QString, choice);
    QFETCH(QString, fault);
    QFETCH(bool, accepted);
    QFETCH(bool, upgraded);
    QFETCH(QString, box);
    SecurityFixture fx;
    QVERIFY(fx.isValid());
    applyFault(fx.gateway(), fault);
    startTestSession(fx.gateway(), QStringLiteral("upgrade-token"));
    // Starting from true makes the rows that expect false meaningful: the flag has to be cleared
    // by the dialog, not merely left at a default.
    GlobalData::instance()->accountUpgraded = true; // from an earlier login
    QSignalSpy lost(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    SecurityLogCapture log;

    QKXChangePwd dialog;
    if (fault == "delay")
        // The dialog's time-out ends the wait long before the gateway's
        // delay, and leaves a loaded machine time to hand the request over.
        requestObjectsOf(&dialog).first()->setTimeout(3000);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // Queued before the click, because the box appears while the test is waiting further down.
    if (!box.isEmpty())
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(button(&dialog, choice.toLatin1().constData()), Qt::LeftButton);
    // Checked straight after the click, before the test waits for a reply, so the buttons must be
    // disabled by the click itself.
    QVERIFY(!button(&dialog, "upgradeButton")->isEnabled());
    QVERIFY(!button(&dialog, "skipButton")->isEnabled());
    QTRY_VERIFY(fx.gateway().requestCount(kPath) >= 1); // a dropped connection is retried once

    // (a time-out ends after the dialog's 3 s)
    if (accepted)
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    else if (fault == "expired")
        QTRY_COMPARE(lost.count(), 1);
    else
        QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, 20000);
    // The buttons come back after every outcome, even when the dialog has already closed. After a
    // failure this is what lets the clerk answer again.
    QTRY_VERIFY(button(&dialog, "upgradeButton")->isEnabled());
    QVERIFY(button(&dialog, "skipButton")->isEnabled());
    QCOMPARE(dialog.isVisible(), !accepted);
    // 0 is also the result of a dialog that was never finished, so it is read together with the
    // visibility check above.
    QCOMPARE(dialog.result(), accepted ? 1 : 0);
    QCOMPARE(shownBoxLines(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(GlobalData::instance()->accountUpgraded, upgraded);

    const SandboxRequest request = fx.gateway().lastRequest(kPath);
    QCOMPARE(request.method, QByteArray("POST"));
    // The whole body is compared, so an extra field fails the test. isMerge is sent as the text
    // "1" or "0", not as a number or a boolean.
    QCOMPARE(request.jsonBody(),
             QJsonObject({{"isMerge", choice == "upgradeButton" ? "1" : "0"}, {"operation", "login"}}));
    QCOMPARE(request.header("token"), QByteArray("upgrade-token"));
    if (fault == "drop" || fault == "delay")
        QVERIFY(log.contains(QStringLiteral("网络异常,")));
}

// The second and third clicks come before the test waits for the reply, so they meet disabled
// buttons. One request and a merged state of "1" show that the first answer stood and the later
// skip was ignored.
void TestSecurityUpgrade::oneRequestPerClick()
{
    SecurityFixture fx;
    QKXChangePwd dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTest::mouseClick(button(&dialog, "upgradeButton"), Qt::LeftButton);
    QTest::mouseClick(button(&dialog, "upgradeButton"), Qt::LeftButton);
    QTest::mouseClick(button(&dialog, "skipButton"), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(fx.gateway().requestCount(kPath), 1);
    QCOMPARE(fx.state().value("merged").toString(), QStringLiteral("1"));
}

void TestSecurityUpgrade::onlyTheButtonsEndIt()
{
    SecurityFixture fx;
    QKXChangePwd dialog;
    ModalScript script;
    // exec() blocks the test function, so the steps that act on the open dialog are handed over
    // beforehand. Escape and close() must both leave it visible; the skip click is what finally
    // ends it.
    script.add([](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        w->close();
        QVERIFY(w->isVisible());
        QTest::mouseClick(button(w, "skipButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), 1);
    // Shows that the scripted step really ran, and that exec() did not return without it.
    QCOMPARE(script.remaining(), 0);
    QCOMPARE(fx.gateway().requestCount(kPath), 1);
    QCOMPARE(fx.state().value("merged").toString(), QStringLiteral("0"));
    QVERIFY(!GlobalData::instance()->accountUpgraded);
}

void TestSecurityUpgrade::notice()
{
    QWidget owner;
    // The owner is the parent and deletes the notice when it goes out of scope, so there is no
    // delete here.
    auto *notice = new QSChangePwdResult(&owner);
    notice->titleText = QStringLiteral("账户升级成功");
    notice->messageText = QStringLiteral("第一行<br>第二行");
    notice->setupUi();
    notice->show();
    QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(notice->findChild<QLabel *>("titleLabel")->text(), QStringLiteral("账户升级成功"));
    QCOMPARE(notice->findChild<QLabel *>("messageLabel")->text(), QStringLiteral("第一行<br>第二行"));
    // Collects just the three product captions and passes over the title and message labels. The
    // comparison covers their order in findChildren as well as their presence.
    QStringList captions;
    for (QLabel *label : notice->findChildren<QLabel *>())
        if (label->text() == "云渡" || label->text() == "捷寄" || label->text() == "账期通")
            captions << label->text();
    QCOMPARE(captions, QStringList({"云渡", "捷寄", "账期通"}));
    QTest::mouseClick(notice->findChild<QPushButton *>("knownButton"), Qt::LeftButton);
    // The notice is still read after the click, so the button may hide it but must not delete it
    // on the spot.
    QVERIFY(!notice->isVisible());
}

NQP_TEST_MAIN(TestSecurityUpgrade)
#include "tst_securityupgrade.moc"
