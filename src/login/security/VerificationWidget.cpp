/*
 * Builds a frameless dialog that requests an SMS code for a phone number and collects what the
 * user types. A click on the code button posts the number, disables the button and starts a
 * one-second timer, whose ticks run the shared countdown until the button is ready again. A
 * network error ends that countdown early. The dialog closes as accepted only with a non-empty
 * code, which stays readable through inputText().
 */
#include "VerificationWidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>

#include "SecurityDialogParts.h"
#include "SecurityStyles.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "communication/HttpCommObject.h"

VerificationWidget::VerificationWidget(const QString &phoneNumber, QWidget *parent)
    : QDialog(parent), m_phoneNumber(phoneNumber)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("资料补全"));
    // Must run before setupUi(), which places the close button by the dialog's width; the width is
    // fixed here when the picture loads.
    applySecurityBackground(this);

    setupUi();

    m_request = new HttpCommObject(this);
    connect(m_request, &HttpCommObject::netWorkError, this, &VerificationWidget::OnNetWorkError);
}

QString VerificationWidget::maskedPhone(const QString &phoneNumber)
{
    if (phoneNumber.size() != 11)
        return QString();
    QString masked = phoneNumber;
    // Replaces five characters from index 3, so 12345678901 becomes 123*****901. The size check
    // above guarantees that these positions exist.
    masked.replace(3, 5, QStringLiteral("*****"));
    return masked;
}

void VerificationWidget::setupUi()
{
    const int w = width();

    m_closeButton = makeSecurityCloseButton(this);
    m_closeButton->move(w - 32, 12);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    m_logoLabel = makeSecurityLogo(this);
    m_logoLabel->move(120, 102);
    const QSize logo = m_logoLabel->size();

    m_titleLabel = new QLabel(tr("NQP 安全验证"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setStyleSheet(Styles::title(20));
    // The logo's height sets this position, and each row below takes its y from the one above it.
    // Moving one row therefore shifts all the rows after it.
    m_titleLabel->setGeometry(120, 102 + logo.height() + 42, 300, 30);

    m_explanationLabel =
        new QLabel(tr("您的密码连续错误超过5次，为了账号安全性需要向您认证手机号%1发送验证短信")
                       .arg(maskedPhone(m_phoneNumber)),
                   this);
    m_explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    m_explanationLabel->setStyleSheet(Styles::smallText("#767676"));
    m_explanationLabel->setGeometry(120, m_titleLabel->y() + 45, 600, 40);

    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QStringLiteral("codeEdit"));
    m_codeEdit->setPlaceholderText(tr("请输入验证码"));
    // Accepts at most six ASCII letters or digits. The empty text also matches, which is why
    // OnLoginBtn() checks for it separately.
    m_codeEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9a-zA-Z]{0,6}")), m_codeEdit));
    m_codeEdit->setStyleSheet(SecurityStyles::edit());
    m_codeEdit->setGeometry(120, m_explanationLabel->y() + 60, 236, 35);
    m_codeEdit->setFocus();

    // The first code may be asked for at once: the countdown starts with a request.
    m_authCodeButton = new QPushButton(tr("获取验证码"), this);
    m_authCodeButton->setObjectName(QStringLiteral("authCodeButton"));
    m_authCodeButton->setFlat(true);
    // With autoDefault off, Return is left to the shortcut below, which confirms the code, and
    // does not request a new one.
    m_authCodeButton->setAutoDefault(false);
    m_authCodeButton->setStyleSheet(SecurityStyles::getCodeBlue());
    m_authCodeButton->setGeometry(m_codeEdit->x() + m_codeEdit->width() + 20, m_codeEdit->y(), 150, 35);

    m_okButton = new QPushButton(tr("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFlat(true);
    m_okButton->setAutoDefault(false);
    m_okButton->setStyleSheet(SecurityStyles::primaryButton());
    m_okButton->setGeometry(120, m_codeEdit->y() + 51, 150, 35);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // The countdown uses both pointers without a null check, so they are attached before a click
    // can start the timer.
    m_countdown.attach(m_authCodeButton, m_timer);
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);

    connect(m_authCodeButton, &QPushButton::clicked, this, &VerificationWidget::OnAuthCode);
    connect(m_timer, &QTimer::timeout, this, &VerificationWidget::OnTimer);
    connect(m_okButton, &QPushButton::clicked, this, &VerificationWidget::OnLoginBtn);
    connect(m_returnShortcut, &QShortcut::activated, this, &VerificationWidget::OnLoginBtn);
}

QString VerificationWidget::inputText() const
{
    return m_codeEdit->text();
}

void VerificationWidget::OnAuthCode()
{
    // The JSON object is built by Qt, so the number is quoted and escaped correctly whatever
    // characters it holds.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("userName"), m_phoneNumber}}).toJson(QJsonDocument::Compact);
    m_request->post(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f70"), body,
                    QString(), true);
    // The first tick comes a second later; disabling the button here prevents a second request in
    // that gap. Until then it keeps its text, and the first tick shows 119 s.
    m_authCodeButton->setEnabled(false);
    m_countdown.restart();
    m_timer->start(1000);
}

void VerificationWidget::OnTimer()
{
    m_countdown.tick();
}

void VerificationWidget::OnNetWorkError(const QString &text)
{
    CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常，错误： ") + text);
    showError();
    // Stops the timer and enables the button, so the user can ask again without waiting out the
    // rest of the 120 seconds.
    m_countdown.reset();
}

void VerificationWidget::showError()
{
    message_box::information(this, tr("错误"), tr("网络异常，请检查网络连接。"), tr("确定"));
}

void VerificationWidget::OnLoginBtn()
{
    // An empty field leaves the dialog open without a message. The length is not checked, so one
    // character is enough to accept.
    if (!m_codeEdit->text().isEmpty())
        accept();
}

void VerificationWidget::mousePressEvent(QMouseEvent *event)
{
    m_dragger.press(event);
    QDialog::mousePressEvent(event);
}

void VerificationWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_dragger.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void VerificationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragger.release();
    QDialog::mouseReleaseEvent(event);
}

void VerificationWidget::paintEvent(QPaintEvent *event)
{
    // The base class paints first so that the border ends up on top.
    QDialog::paintEvent(event);
    paintSecurityDialogBorder(this);
}
