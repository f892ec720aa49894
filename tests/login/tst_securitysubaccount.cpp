// The first password of a sub-account.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include "TestSupport.h"
#include "support/SecurityFixture.h"

#include "login/security/QSubAccountsPassword.h"

// Checks the rules for a new sub-account password and the dialog that enforces them. The table in
// rules_data() feeds both subAccountPasswordProblem() and the dialog, so the function's message
// and the dialog's tool tip must agree. A valid password leaves the dialog through
// submitNewPassword, and closing the dialog emits nothing. The other tests cover the password
// field: its length limit, the characters it refuses and its show and hide button.
class TestSecuritySubAccount : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void longestPassword();
    void fieldRefusesIdeographs();
    void showHideButton();
    void closingSendsNothing();
};

void TestSecuritySubAccount::rules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("initial");
    // An empty problem means the password is accepted; rules() chooses its branch by it.
    QTest::addColumn<QString>("problem");
    QTest::newRow("upper, lower, digits") << "Abcdefg1" << "Init#0001" << "";
    // Two character classes are too few, while the row above passes with three.
    QTest::newRow("lower and digits only") << "abcdefg1" << "Init#0001" << "密码强度不够，请重新输入";
    // Four classes do not make up for a missing character: seven is refused for length.
    QTest::newRow("seven characters, four classes") << "Ab1!xyz" << "Init#0001" << "新密码不能少于8位";
    QTest::newRow("empty") << "" << "Init#0001" << "新密码不能为空";
    // The comparison with the initial password is case-sensitive, so this one counts as different.
    QTest::newRow("initial in other case") << "INIT#0001" << "init#0001" << "";
    QTest::newRow("initial again") << "Init#0001" << "Init#0001" << "新密码不能和初始密码一样";
    // Eight characters in three classes, because the blank counts as a symbol beside letters and
    // digits.
    QTest::newRow("blank is a symbol") << "abc 1234" << "Init#0001" << "";
    // Breaks two rules at once, which fixes the order: the length message wins over the one for
    // equality.
    QTest::newRow("length before equality") << "Ab1!xyz" << "Ab1!xyz" << "新密码不能少于8位";
    QTest::newRow("symbols and digits only") << "1234!@#$" << "Init#0001" << "密码强度不够，请重新输入";
}

void TestSecuritySubAccount::rules()
{
    QFETCH(QString, typed);
    QFETCH(QString, initial);
    QFETCH(QString, problem);
    QSubAccountsPassword dialog;
    dialog.setAccount(QStringLiteral("sub01"), initial);
    dialog.resize(400, 250);
    dialog.show();
    QSignalSpy submitted(&dialog, &QSubAccountsPassword::submitNewPassword);
    auto *field = dialog.findChild<QPasswordEdit *>("passwordEdit");
    QTest::keyClicks(field, typed);
    QTest::mouseClick(dialog.findChild<QPushButton *>("submitButton"), Qt::LeftButton);
    QCOMPARE(subAccountPasswordProblem(typed, initial), problem);
    if (problem.isEmpty()) {
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.first().first().toString(), typed);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 1);
    } else {
        QCOMPARE(submitted.count(), 0);
        QVERIFY(dialog.isVisible());
        // A refused password stays in the field, so the user can correct it instead of typing it
        // again.
        QCOMPARE(field->text(), typed);
        QCOMPARE(QToolTip::text(), problem);
        QCOMPARE(QToolTip::palette().color(QPalette::Active, QPalette::ToolTipText), QColor(Qt::red));
    }
}

void TestSecuritySubAccount::longestPassword()
{
    // 3 + 125 = 128 characters, the longest length allowed; one more gives the message below.
    const QString longest = QStringLiteral("Aa1") + QString(125, QLatin1Char('x'));
    QCOMPARE(subAccountPasswordProblem(longest, QString()), QString());
    QCOMPARE(subAccountPasswordProblem(longest + "y", QString()), QStringLiteral("新密码不能大于128位"));
    QSubAccountsPassword dialog;
    dialog.show();
    auto *field = dialog.findChild<QPasswordEdit *>("passwordEdit");
    QTest::keyClicks(field, longest + "yz");
    QCOMPARE(field->text(), longest); // the 129th character cannot be typed
}

void TestSecuritySubAccount::fieldRefusesIdeographs()
{
    QSubAccountsPassword dialog;
    dialog.show();
    auto *field = dialog.findChild<QPasswordEdit *>("passwordEdit");
    typeText(field, QStringLiteral("Ab中1文！"));
    // The full-width exclamation mark stays while both ideographs go, so the field is not limited
    // to ASCII.
    QCOMPARE(field->text(), QStringLiteral("Ab1！"));
}

void TestSecuritySubAccount::showHideButton()
{
    QPasswordEdit field;
    field.show();
    QVERIFY(field.isMasked());
    QCOMPARE(field.echoMode(), QLineEdit::Password);
    auto *toggle = field.findChild<QPushButton *>("PwdButton");
    // The style sheet names pwdVisible32.png while the text is masked and pwdUnvisible32.png while
    // it is readable.
    QVERIFY(toggle->styleSheet().contains("pwdVisible32.png"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!field.isMasked());
    QCOMPARE(field.echoMode(), QLineEdit::Normal);
    QVERIFY(toggle->styleSheet().contains("pwdUnvisible32.png"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(field.echoMode(), QLineEdit::Password);
    QVERIFY(field.isMasked());
}

void TestSecuritySubAccount::closingSendsNothing()
{
    TestAppDir app;
    QSubAccountsPassword dialog;
    dialog.setAccount(QStringLiteral("sub01"), QStringLiteral("Init#0001"));
    QSignalSpy submitted(&dialog, &QSubAccountsPassword::submitNewPassword);
    ModalScript script;
    // The typed password would pass the rules, so the missing signal is due to closing and not to
    // a refusal.
    script.add([](QWidget *w) {
        QTest::keyClicks(w->findChild<QPasswordEdit *>("passwordEdit"), "Abcdefg1");
        QTest::mouseClick(w->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(submitted.count(), 0);
    QCOMPARE(script.remaining(), 0);
}

NQP_TEST_MAIN(TestSecuritySubAccount)
#include "tst_securitysubaccount.moc"
