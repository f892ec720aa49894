/*
 * Collects a phone number and an SMS code and saves them for the account named in the constructor.
 * OnAuthCode and OnSaveBtn each send through a request object of their own, and both replies meet
 * in OnFinishedNetWork, with m_handlingSaveReply telling it which one arrived. Only an accepted
 * save reply closes the dialog as accepted; after a refusal it stays open for another try. The
 * countdown for requesting a code runs on m_timer, independently of the replies.
 */
#include "ComplationWidget.h"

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

ComplationWidget::ComplationWidget(const QString &userName, QWidget *parent)
    : QDialog(parent), m_userName(userName)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("资料补全"));
    applySecurityBackground(this);

    // Must follow whatever sets the dialog's size, because setupUi reads width() once to place the
    // close button.
    setupUi();

    m_codeRequest = new HttpCommObject(this);
    m_saveRequest = new HttpCommObject(this);
    connect(m_codeRequest, &HttpCommObject::netWorkError, this, &ComplationWidget::OnNetWorkError);
    connect(m_saveRequest, &HttpCommObject::netWorkError, this, &ComplationWidget::OnNetWorkError);
    // The flag is set right before the handler runs, and the handler reads it before opening any
    // message box, so a reply arriving during such a box cannot change the outcome of this one.
    connect(m_codeRequest, &HttpCommObject::finishedNetWork, this, [this](const QByteArray &body) {
        m_handlingSaveReply = false;
        OnFinishedNetWork(QString::fromUtf8(body));
    });
    connect(m_saveRequest, &HttpCommObject::finishedNetWork, this, [this](const QByteArray &body) {
        m_handlingSaveReply = true;
        OnFinishedNetWork(QString::fromUtf8(body));
    });
}

void ComplationWidget::setupUi()
{
    const int w = width();

    m_closeButton = makeSecurityCloseButton(this);
    m_closeButton->move(w - 32, 12);
    // Closing a visible QDialog this way rejects it, so the caller of exec can tell it from a
    // successful save.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    m_logoLabel = makeSecurityLogo(this);
    m_logoLabel->move(120, 102);
    const QSize logo = m_logoLabel->size();

    m_titleLabel = new QLabel(tr("完善个人资料"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setStyleSheet(Styles::title(18));
    // Everything below the logo is placed relative to the widget above it, so the logo's height
    // moves the whole column. With a logo 40 high the title is at y 194, the explanation at 236,
    // the phone field at 287, the code field at 338 and the save button at 389.
    m_titleLabel->setGeometry(120, 102 + logo.height() + 52, 300, 30);

    m_explanationLabel = new QLabel(tr("为了您的帐户安全,请先绑定手机号码"), this);
    m_explanationLabel->setObjectName(QStringLiteral("explanationLabel"));
    m_explanationLabel->setStyleSheet(Styles::smallText("#a0a0a0"));
    m_explanationLabel->setGeometry(120, m_titleLabel->y() + 42, 600, 15);

    m_phoneEdit = new QLineEdit(this);
    m_phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    m_phoneEdit->setPlaceholderText(tr("请输入手机号"));
    // A validator still lets an unfinished entry stand: "138" can be typed and read back. That is
    // why both slots test the length again; 11 typed characters are then a 1 followed by ten
    // digits.
    m_phoneEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^1[0-9]{10}$")), m_phoneEdit));
    m_phoneEdit->setStyleSheet(SecurityStyles::edit());
    m_phoneEdit->setGeometry(120, m_explanationLabel->y() + 51, 236, 35);
    m_phoneEdit->setFocus();

    m_authCodeButton = new QPushButton(tr("获取验证码"), this);
    m_authCodeButton->setObjectName(QStringLiteral("authCodeButton"));
    m_authCodeButton->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press this one and request a code. Return belongs to m_returnShortcut, which saves.
    m_authCodeButton->setAutoDefault(false);
    m_authCodeButton->setStyleSheet(SecurityStyles::getCodeBlue());
    m_authCodeButton->setGeometry(376, m_phoneEdit->y(), 150, 35);

    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName(QStringLiteral("codeEdit"));
    m_codeEdit->setPlaceholderText(tr("请输入验证码"));
    m_codeEdit->setStyleSheet(SecurityStyles::edit());
    m_codeEdit->setGeometry(120, m_phoneEdit->y() + 51, 236, 35);

    m_saveButton = new QPushButton(tr("保存"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setFlat(true);
    m_saveButton->setAutoDefault(false);
    m_saveButton->setStyleSheet(SecurityStyles::primaryButton());
    m_saveButton->setGeometry(120, m_codeEdit->y() + 51, 150, 35);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    // Hands over the button and the timer, so both must exist by now. OnTimer only passes the
    // ticks on.
    m_countdown.attach(m_authCodeButton, m_timer);
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);

    connect(m_authCodeButton, &QPushButton::clicked, this, &ComplationWidget::OnAuthCode);
    connect(m_timer, &QTimer::timeout, this, &ComplationWidget::OnTimer);
    connect(m_saveButton, &QPushButton::clicked, this, &ComplationWidget::OnSaveBtn);
    connect(m_returnShortcut, &QShortcut::activated, this, &ComplationWidget::OnSaveBtn);
}

void ComplationWidget::OnAuthCode()
{
    const QString phone = m_phoneEdit->text();
    // An incomplete number is ignored without a message. The check also keeps the path below from
    // ending in a partial number.
    if (phone.size() != 11)
        return;
    m_codeRequest->get(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f30/") + phone,
                       QString());
    // Disabled without waiting for the reply, so a second click cannot request another code in the
    // meantime.
    m_authCodeButton->setEnabled(false);
    m_timer->start(1000);
}

void ComplationWidget::OnTimer()
{
    m_countdown.tick();
}

// Serves the button and the Return key. Missing input is ignored silently, so pressing Return in a
// half-filled form sends nothing.
void ComplationWidget::OnSaveBtn()
{
    const QString phone = m_phoneEdit->text();
    const QString code = m_codeEdit->text();
    if (phone.size() != 11 || code.isEmpty())
        return;
    // Building the body through QJsonObject escapes quotes and other special characters in the
    // typed code and the user name.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("telphone"), phone},
                                                      {QStringLiteral("smsCode"), code},
                                                      {QStringLiteral("userName"), m_userName}})
                                .toJson(QJsonDocument::Compact);
    m_saveRequest->post(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f40"), body,
                        QString(), true);
}

void ComplationWidget::OnFinishedNetWork(const QString &body)
{
    if (body.isEmpty())
        return;
    const GatewayReply reply = GatewayReply::read(body.toUtf8());
    // A reply that is empty or cannot be parsed holds nothing to show and leaves the dialog as it
    // was.
    if (reply.kind == GatewayReply::Empty || !reply.parseError.isEmpty())
        return;
    if (reply.accepted()) {
        // An accepted code request needs no reaction here: the user goes on to type the code.
        if (m_handlingSaveReply)
            accept();
        return;
    }
    // A refusal without an error code is passed over silently; otherwise the gateway's own message
    // is shown.
    if (!reply.errorCode.isEmpty())
        message_box::information(this, tr("提示"), reply.errorMessage, tr("确定"));
}

// Shared by both requests. The failure goes to the log and the dialog keeps its input.
void ComplationWidget::OnNetWorkError(const QString &text)
{
    CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常,") + text);
}

// The frameless window has no title bar to drag, so the three mouse handlers feed m_dragger, which
// moves the dialog. Each then calls the base class to keep the normal handling.
void ComplationWidget::mousePressEvent(QMouseEvent *event)
{
    m_dragger.press(event);
    QDialog::mousePressEvent(event);
}

void ComplationWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_dragger.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void ComplationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragger.release();
    QDialog::mouseReleaseEvent(event);
}
