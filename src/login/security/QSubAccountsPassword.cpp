/*
 * Lets a sub-account replace its initial password. The password field is a line edit with a
 * built-in button that switches between masked and plain text. On submit the text goes through
 * subAccountPasswordProblem(), which returns the first broken rule; that message is shown as a tip
 * beneath the field and the dialog stays open. A password without a problem is emitted by
 * submitNewPassword() and the dialog is accepted. setAccount() has to supply the initial password
 * beforehand, as one rule compares against it.
 */
#include "QSubAccountsPassword.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include "common/Styles.h"
#include "common/TitleBar.h"
#include <QCoreApplication>

namespace {

// Each style is named after the state of the field it goes with. The selectors find the button by
// its object name, so PwdButton here must match the name set in QPasswordEdit.
const char *const kMaskedStyle =
    "QPushButton#PwdButton{border-image:url(:/login/login/login/pwdVisible32.png);}"
    "QPushButton#PwdButton:pressed{border-image:url(:/login/login/login/pwdVisible32.png);}";
const char *const kPlainStyle =
    "QPushButton#PwdButton{border-image:url(:/login/login/login/pwdUnvisible32.png);}"
    "QPushButton#PwdButton:pressed{border-image:url(:/login/login/login/pwdUnvisible32.png);}";

// Digits, lower-case letters, upper-case letters; everything else (a blank
// included) is a symbol.
int characterClasses(const QString &text)
{
    // Each flag records presence, not number: "abcdefg1" gives 2, "Abcdefg1" gives 3 and an empty
    // text 0. Letters without case count as symbols.
    bool digit = false, lower = false, upper = false, symbol = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c.isLower())
            lower = true;
        else if (c.isUpper())
            upper = true;
        else
            symbol = true;
    }
    return int(digit) + int(lower) + int(upper) + int(symbol);
}

} // namespace

QPasswordEdit::QPasswordEdit(QWidget *parent) : QLineEdit(parent)
{
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("PwdButton"));
    m_button->setFlat(true);
    m_button->setMaximumWidth(25);
    m_button->setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the focus, and so the cursor, in the field.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_button);
    // The right margin equals the button's maximum width, so that long text does not run under it.
    setTextMargins(0, 1, 25, 1);
    connect(m_button, &QPushButton::clicked, this, &QPasswordEdit::toggleEchoMode);
    // Starts from plain so that the first toggle masks the field.
    m_masked = false;
    toggleEchoMode();
}

// Changes picture, echo mode and m_masked together, so that isMasked() agrees with what is shown.
void QPasswordEdit::toggleEchoMode()
{
    if (m_masked) {
        m_button->setStyleSheet(QString::fromLatin1(kPlainStyle));
        setEchoMode(QLineEdit::Normal);
        m_masked = false;
    } else {
        m_button->setStyleSheet(QString::fromLatin1(kMaskedStyle));
        setEchoMode(QLineEdit::Password);
        m_masked = true;
    }
}

// The first failure wins, so the order decides the message: "abc" is reported as too short, not as
// too weak. Being no member, the function names the dialog's translation context itself.
QString subAccountPasswordProblem(const QString &password, const QString &initialPassword)
{
    if (password.isEmpty())
        return QCoreApplication::translate("QSubAccountsPassword", "新密码不能为空");
    if (password.size() < 8)
        return QCoreApplication::translate("QSubAccountsPassword", "新密码不能少于8位");
    // The dialog's field already stops at kMaxLength, so this test matters for other callers. The
    // message spells out 128 and has to change with the constant.
    if (password.size() > QSubAccountsPassword::kMaxLength)
        return QCoreApplication::translate("QSubAccountsPassword", "新密码不能大于128位");
    if (characterClasses(password) < 3)
        return QCoreApplication::translate("QSubAccountsPassword", "密码强度不够，请重新输入");
    if (password == initialPassword)
        return QCoreApplication::translate("QSubAccountsPassword", "新密码不能和初始密码一样");
    return QString();
}

QSubAccountsPassword::QSubAccountsPassword(QWidget *parent) : QDialog(parent)
{
    setupUi();
    retranslateUi();
    connect(m_submitButton, &QPushButton::clicked, this, &QSubAccountsPassword::onSubmitClicked);
}

void QSubAccountsPassword::setupUi()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_titleBar = new TitleBar(QString(), QString(), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());
    m_titleBar->setFixedHeight(40);

    m_content = new QWidget(this);
    auto *grid = new QGridLayout(m_content);
    grid->setContentsMargins(10, 30, 10, 5);

    m_captionLabel = new QLabel(m_content);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_passwordEdit = new QPasswordEdit(m_content);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setStyleSheet(Styles::field());
    m_passwordEdit->setMaxLength(kMaxLength);
    // The negated class refuses characters from U+4E00 to U+9FA5 as they are entered; letters,
    // digits, blanks and ordinary symbols pass.
    m_passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^\\x{4e00}-\\x{9fa5}]*$")), m_passwordEdit));
    grid->addWidget(m_captionLabel, 0, 0, 1, 2);
    grid->addWidget(m_passwordEdit, 0, 2, 1, 6);

    m_ruleLabel = new QLabel(m_content);
    m_ruleLabel->setObjectName(QStringLiteral("ruleLabel"));
    m_ruleLabel->setWordWrap(true);
    m_ruleLabel->setStyleSheet(QStringLiteral("color:#1c81db;"));
    grid->addWidget(m_ruleLabel, 1, 0, 1, 8);

    m_submitButton = new QPushButton(m_content);
    m_submitButton->setObjectName(QStringLiteral("submitButton"));
    m_submitButton->setMinimumSize(100, 40);
    m_submitButton->setAutoDefault(false);
    m_submitButton->setStyleSheet(QStringLiteral("background-color:#1c81db;color:#ffffff;border-radius:2px;"));
    // Columns 3 and 4 are the middle two of the grid's eight, which puts the button below the
    // middle of the rule text.
    grid->addWidget(m_submitButton, 2, 3, 1, 2);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar);
    outer->addWidget(m_content);
}

void QSubAccountsPassword::retranslateUi()
{
    m_titleBar->setTitle(tr("\t\t 账号激活"));
    m_captionLabel->setText(tr("输入新密码:"));
    m_ruleLabel->setText(
        tr("密码规则提醒：大写字母，小写字母，数字，符号（任选3种，不少于8位）。"));
    m_submitButton->setText(tr("提交"));
}

void QSubAccountsPassword::setAccount(const QString &account, const QString &initialPassword)
{
    m_account = account;
    m_initialPassword = initialPassword;
}

void QSubAccountsPassword::onSubmitClicked()
{
    const QString password = m_passwordEdit->text();
    const QString problem = subAccountPasswordProblem(password, m_initialPassword);
    if (!problem.isEmpty()) {
        showTip(problem);
        return;
    }
    // Emitted before accept(), so a directly connected slot gets the password, and can ask
    // account(), while the dialog is still open.
    emit submitNewPassword(password);
    accept();
}

void QSubAccountsPassword::showTip(const QString &text)
{
    // The field's lower left corner on the screen, its top left plus its height, so that the tip
    // does not cover the input.
    const QPoint at = m_passwordEdit->mapToGlobal(QPoint(0, 0)) + QPoint(0, m_passwordEdit->height());
    QToolTip::showText(at, text, m_passwordEdit);
    QPalette pal = QToolTip::palette();
    pal.setBrush(QPalette::All, QPalette::ToolTipText, QBrush(Qt::red));
    QToolTip::setPalette(pal);
}
