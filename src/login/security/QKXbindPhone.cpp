/*
 * Binds a phone number to the account in two requests: OnAuthCode() keeps the number and asks for
 * an SMS code through m_codeRequest, then OnLoginBtn() sends that kept number with the typed code
 * through m_bindRequest. In between, m_timer drives m_countdown on the code button. OnFinished()
 * hears only the bind request and accepts the dialog once the gateway agrees, while
 * OnNetWorkError() serves both requests. Since the window has no frame, the mouse handlers pass
 * its dragging to m_dragger.
 */
#include "QKXbindPhone.h"

#include <QBoxLayout>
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
#include "communication/GatewayReply.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"

namespace {
// A row that starts with 120 px of space and ends with a stretch.
QHBoxLayout *indentedRow(QWidget *first, QWidget *second = nullptr)
{
    // The layout is handed back without a parent, so the caller must add it to one. Sharing the
    // 120 px indent keeps the left edges of logo, texts, fields and OK button in line.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(120);
    row->addWidget(first);
    if (second)
        row->addWidget(second);
    row->addStretch();
    return row;
}
} // namespace

QKXbindPhone::QKXbindPhone(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("资料补全"));
    // The picture is shown once at its own size, centred over the parent; only
    // without the picture does the dialog take the parent's whole geometry.
    const bool pictureSized = applySecurityBackground(this);
    // The centring uses width() and height(), so the background must have sized the dialog first.
    // With a parent at x 100 that is 1000 wide and a dialog 600 wide, x becomes 100 + 400 / 2 =
    // 300. Without a parent the window is not moved.
    if (parent) {
        const QRect area = parent->geometry();
        if (pictureSized)
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        else
            setGeometry(area);
    }

    // Has to come before the connections below, whose handlers use the buttons and the countdown
    // prepared here.
    setupUi();

    m_codeRequest = new HttpCommObject(this);
    m_bindRequest = new HttpCommObject(this);
    connect(m_codeRequest, &HttpCommObject::netWorkError, this, &QKXbindPhone::OnNetWorkError);
    connect(m_bindRequest, &HttpCommObject::finishedNetWork, this, &QKXbindPhone::OnFinished);
    connect(m_bindRequest, &HttpCommObject::netWorkError, this, &QKXbindPhone::OnNetWorkError);
    // A lost session answers neither signal; the buttons must not stay disabled.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
        m_okButton->setEnabled(true);
        resetCountdown();
    });
}

void QKXbindPhone::setupUi()
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addSpacing(5);

    m_closeButton = makeSecurityCloseButton(this);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(m_closeButton);
    box->addLayout(closeRow);
    box->addSpacing(50);

    m_logoLabel = makeSecurityLogo(this);
    box->addLayout(indentedRow(m_logoLabel));
    box->addSpacing(60);

    m_titleLabel = new QLabel(tr("手机绑定"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFixedSize(300, 30);
    m_titleLabel->setStyleSheet(Styles::title(20));
    box->addLayout(indentedRow(m_titleLabel));
    box->addSpacing(30);

    m_explanationLabel = new QLabel(tr("检测到该账户下没有绑定手机号，请您绑定手机号！"), this);
    m_explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    m_explanationLabel->setFixedSize(600, 40);
    m_explanationLabel->setStyleSheet(Styles::smallText("#767676"));
    box->addLayout(indentedRow(m_explanationLabel));
    box->addSpacing(30);

    m_phoneEdit = new QLineEdit(this);
    m_phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    m_phoneEdit->setFixedSize(236, 35);
    m_phoneEdit->setPlaceholderText(tr("请输入手机号"));
    // Typing is limited to 13 digits or plus signs; an "x" is not taken at all. The pattern sets
    // no lower limit, so OnAuthCode() checks for at least 11 characters.
    m_phoneEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9+]{0,13}")), m_phoneEdit));
    m_phoneEdit->setStyleSheet(SecurityStyles::edit());
    box->addLayout(indentedRow(m_phoneEdit));

    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QStringLiteral("codeEdit"));
    m_codeEdit->setFixedSize(236, 35);
    m_codeEdit->setPlaceholderText(tr("请输入验证码"));
    m_codeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9a-zA-Z]{0,6}")), m_codeEdit));
    m_codeEdit->setStyleSheet(SecurityStyles::edit());

    m_authCodeButton = new QPushButton(tr("获取验证码"), this);
    m_authCodeButton->setObjectName(QStringLiteral("authCodeButton"));
    m_authCodeButton->setFlat(true);
    m_authCodeButton->setAutoDefault(false);
    m_authCodeButton->setFixedSize(150, 35);
    m_authCodeButton->setStyleSheet(SecurityStyles::getCodeBlue());
    box->addLayout(indentedRow(m_codeEdit, m_authCodeButton));
    box->addSpacing(30);

    m_okButton = new QPushButton(tr("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFlat(true);
    m_okButton->setAutoDefault(false);
    m_okButton->setFixedSize(150, 35);
    m_okButton->setStyleSheet(SecurityStyles::primaryButton());
    box->addLayout(indentedRow(m_okButton));
    box->addStretch();

    m_phoneEdit->setFocus();

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // Needs both the button and the timer, so it follows their creation; OnTimer() and
    // resetCountdown() work through it from here on.
    m_countdown.attach(m_authCodeButton, m_timer);
    // Return submits wherever the focus is in this window. The keypad's Enter is a separate key in
    // Qt and does not trigger it.
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);

    // A call through the pointer to QDialog::reject still dispatches virtually, so the override
    // below with its notice runs.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_authCodeButton, &QPushButton::clicked, this, &QKXbindPhone::OnAuthCode);
    connect(m_timer, &QTimer::timeout, this, &QKXbindPhone::OnTimer);
    connect(m_okButton, &QPushButton::clicked, this, &QKXbindPhone::OnLoginBtn);
    connect(m_returnShortcut, &QShortcut::activated, this, &QKXbindPhone::OnLoginBtn);
}

// Reached by the close button and Escape; a successful binding leaves through accept() and shows
// no such notice.
void QKXbindPhone::reject()
{
    // Without a bound phone the session cannot start: the login ends the
    // program when this dialog is left, so say so first.
    showError(tr("提示"), tr("未绑定手机号，无法登录，程序即将退出！"));
    QDialog::reject();
}

void QKXbindPhone::showError(const QString &title, const QString &text)
{
    message_box::information(this, title, text, tr("确定"));
}

void QKXbindPhone::OnAuthCode()
{
    m_authCodeButton->setEnabled(false);
    // Keeps the number the code is sent to. Binding uses this copy, so editing the field
    // afterwards does not pair the code with another number.
    m_keptPhone = m_phoneEdit->text();
    if (m_keptPhone.size() < 11) {
        showError(tr("错误"), tr("手机号码格式不正确！"));
        m_authCodeButton->setEnabled(true);
        return;
    }
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("userName"), m_keptPhone}}).toJson(QJsonDocument::Compact);
    m_codeRequest->post(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f70"), body,
                        g_sessionToken, true);
    // The countdown begins with the request rather than with a reply; should the network fail,
    // OnNetWorkError() resets it.
    m_timer->start(1000);
}

void QKXbindPhone::OnTimer()
{
    m_countdown.tick();
}

void QKXbindPhone::resetCountdown()
{
    m_countdown.reset();
}

void QKXbindPhone::OnLoginBtn()
{
    const QString code = m_codeEdit->text();
    // Checked before anything is disabled, so a code such as "12a4" leaves the buttons and the
    // countdown as they were.
    if (code.size() != 6) {
        showError(tr("提示"), tr("验证码格式不正确！"));
        return;
    }
    m_okButton->setEnabled(false);
    // Ticks stop while the bind request is under way; whichever handler ends it calls
    // resetCountdown().
    m_timer->stop();
    m_authCodeButton->setText(tr("获取验证码"));
    m_authCodeButton->setStyleSheet(SecurityStyles::getCodeBlue());
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("phoneNumber"), m_keptPhone},
                                                      {QStringLiteral("smsCode"), code}})
                                .toJson(QJsonDocument::Compact);
    m_bindRequest->sendRequest(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f100"), body,
                               true, false);
}

void QKXbindPhone::OnFinished(const QByteArray &body)
{
    // Restored before the reply is read, since a refusal keeps the dialog open and the user must
    // be able to try again.
    m_okButton->setEnabled(true);
    m_authCodeButton->setEnabled(true);
    resetCountdown();

    const GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Empty || !reply.parseError.isEmpty()) {
        showError(tr("提示"), tr("网络异常！"));
        CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常."));
        return;
    }
    if (reply.accepted()) {
        // Stored before accept(), so the number is there when exec() returns.
        GlobalData::instance()->setBoundPhone(m_keptPhone);
        accept();
        return;
    }
    const QString message = reply.errorMessage;
    if (!message.isEmpty()) {
        CLIENT_LOG("错误", "用户登录", message);
        showError(tr("提示"), message);
    } else {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常."));
        showError(tr("提示"), tr("网络异常！"));
    }
}

// Connected to both requests, so it has to undo the state of either: the OK button for a bind, the
// countdown for a code.
void QKXbindPhone::OnNetWorkError(const QString &text)
{
    m_okButton->setEnabled(true);
    CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常，错误： ") + text);
    showError(tr("错误"), tr("网络异常，请检查网络连接。"));
    resetCountdown();
}

void QKXbindPhone::mousePressEvent(QMouseEvent *event)
{
    // The dragger gets the event first, then QDialog handles it too, as in the two handlers below.
    m_dragger.press(event);
    QDialog::mousePressEvent(event);
}

void QKXbindPhone::mouseMoveEvent(QMouseEvent *event)
{
    m_dragger.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void QKXbindPhone::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragger.release();
    QDialog::mouseReleaseEvent(event);
}

void QKXbindPhone::paintEvent(QPaintEvent *event)
{
    // The base paints first, so that the border ends up on top.
    QDialog::paintEvent(event);
    paintSecurityDialogBorder(this);
}
