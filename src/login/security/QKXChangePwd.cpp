/*
 * Asks the user whether to upgrade the account and sends the choice to the gateway: both buttons
 * lead to send(), which locks them, notes the choice in m_pending and posts it. One of three
 * things then comes back: a reply, a network error or a lost session. Each unlocks the buttons and
 * clears GlobalData's accountUpgraded, which is set to true only for an accepted upgrade. A skip
 * ends the dialog whichever of the three arrives, while a failed upgrade leaves it open for
 * another try.
 */
#include "QKXChangePwd.h"

#include <QBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "communication/GatewayReply.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"

namespace {

QLabel *pictureLabel(QWidget *parent, const QString &picture, int w, int h)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(w, h);
    label->setPixmap(QPixmap(picture).scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The returned layout has no parent yet; the caller's addLayout() takes it over, while the labels
// already belong to parent. The stretch at the end pushes the contents up, so that columns with
// pictures 80 and 70 high still start at the same height.
QVBoxLayout *platformColumn(QWidget *parent, const QString &picture, const QString &caption, int w, int h)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(pictureLabel(parent, picture, w, h), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto *text = new QLabel(caption, parent);
    text->setFixedSize(70, 20);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return column;
}

} // namespace

QKXChangePwd::QKXChangePwd(QWidget *parent) : QDialog(parent)
{
    m_request = new HttpCommObject(this);
    connect(m_request, &HttpCommObject::finishedNetWork, this, &QKXChangePwd::onReplyFinished);
    connect(m_request, &HttpCommObject::netWorkError, this, &QKXChangePwd::onNetworkError);
    // A lost session answers neither signal: give the buttons back, and let a
    // skip end the dialog as it does with any answer.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
        setButtonsEnabled(true);
        GlobalData::instance()->accountUpgraded = false;
        // m_pending starts as Upgrade, so a session lost before any click leaves the dialog open.
        if (m_pending == Skip)
            accept();
    });
    setupUi();
}

void QKXChangePwd::setupUi()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(700, 450);
    setStyleSheet(QStringLiteral("QKXChangePwd{border-width: 2px;border-style: solid;border-color:#d9d9d9;}"));

    auto *box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->addSpacing(20);

    auto *title = new QLabel(tr("账户升级"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(QFont(QStringLiteral("宋体"), 15, 87));
    box->addWidget(title, 0, Qt::AlignHCenter);
    box->addSpacing(30);

    auto *message = new QLabel(
        tr("检测到您的账号在凌途以下平台设置不同密码，<br>由于凌途账号已经进行的全面升级，"
           "选择升级后此平台的账户和密码将会作为统一登录凭证。"),
        this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setTextFormat(Qt::RichText);
    message->setAlignment(Qt::AlignCenter);
    box->addWidget(message, 0, Qt::AlignHCenter);
    box->addSpacing(30);

    auto *platforms = new QHBoxLayout;
    // With spacing 0 only the explicit gaps count: 70 + 50 + 70 + 60 + 150 + 60 + 70 = 530 of the
    // 700 px width, and the stretches at both ends centre the row.
    platforms->setSpacing(0);
    platforms->addStretch();
    platforms->addLayout(platformColumn(this, QStringLiteral(":/images/login/login/YD.png"),
                                        QStringLiteral("云渡"), 70, 80));
    platforms->addSpacing(50);
    platforms->addLayout(platformColumn(this, QStringLiteral(":/images/login/login/ZQ.png"),
                                        QStringLiteral("账期通"), 70, 70));
    platforms->addSpacing(60);
    auto *arrow = new QVBoxLayout;
    arrow->setSpacing(0);
    // 15 px down plus half of the 40 px picture puts the arrow's middle at 35, the middle of the
    // 70 px high pictures beside it.
    arrow->addSpacing(15);
    arrow->addWidget(pictureLabel(this, QStringLiteral(":/images/login/login/JT.png"), 150, 40));
    arrow->addSpacing(2);
    auto *arrowCaption = new QLabel(tr("<p style='color: gray'>密码统一</p>"), this);
    arrowCaption->setFixedSize(150, 20);
    arrowCaption->setAlignment(Qt::AlignCenter);
    arrow->addWidget(arrowCaption);
    arrow->addStretch();
    platforms->addLayout(arrow);
    platforms->addSpacing(60);
    platforms->addLayout(platformColumn(this, QStringLiteral(":/images/login/login/JJ.png"),
                                        QStringLiteral("捷寄"), 70, 70));
    platforms->addStretch();
    box->addLayout(platforms);
    box->addSpacing(50);

    m_upgradeButton = new QPushButton(tr("确认升级"), this);
    m_upgradeButton->setObjectName(QStringLiteral("upgradeButton"));
    m_skipButton = new QPushButton(tr("跳过"), this);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    for (QPushButton *button : {m_upgradeButton, m_skipButton}) {
        button->setFixedSize(200, 30);
        // QDialog makes its push buttons auto-default; with that switched off, Enter does not
        // choose for the user.
        button->setAutoDefault(false);
        button->setStyleSheet(Styles::outlineButton());
    }
    box->addWidget(m_upgradeButton, 0, Qt::AlignHCenter);
    box->addSpacing(10);
    box->addWidget(m_skipButton, 0, Qt::AlignHCenter);
    box->addStretch();

    connect(m_upgradeButton, &QPushButton::clicked, this, &QKXChangePwd::onUpgradeClicked);
    connect(m_skipButton, &QPushButton::clicked, this, &QKXChangePwd::onSkipClicked);
}

// QDialog sends both Escape and close events through reject(), so this empty override stops both.
// That leaves accept() as the way out for either choice, and a caller has to read accountUpgraded,
// not the result of exec(), to learn what happened.
void QKXChangePwd::reject()
{
    // Only the two buttons end the question.
}

void QKXChangePwd::setButtonsEnabled(bool on)
{
    m_upgradeButton->setEnabled(on);
    m_skipButton->setEnabled(on);
}

void QKXChangePwd::send(PendingKind kind)
{
    // Locked and noted before the request goes out: the handlers rely on m_pending, and with both
    // buttons disabled no second click can overwrite it while an answer is due.
    setButtonsEnabled(false);
    m_pending = kind;
    // isMerge travels as a string; a skip sends {"isMerge":"0","operation":"login"}.
    const QJsonObject body{{QStringLiteral("isMerge"), kind == Upgrade ? QStringLiteral("1") : QStringLiteral("0")},
                           {QStringLiteral("operation"), QStringLiteral("login")}};
    m_request->sendRequest(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_authority/login/f13"),
                           QJsonDocument(body).toJson(QJsonDocument::Compact), true, false);
}

void QKXChangePwd::onUpgradeClicked()
{
    send(Upgrade);
}

void QKXChangePwd::onSkipClicked()
{
    send(Skip);
}

void QKXChangePwd::onReplyFinished(const QByteArray &body)
{
    setButtonsEnabled(true);
    // Cleared before any branch, so that every path but the accepted upgrade leaves it false.
    GlobalData::instance()->accountUpgraded = false;
    // For a skip the body is not even read: a refusal or a garbled reply ends the dialog just as
    // well.
    if (m_pending == Skip) {
        accept();
        return;
    }
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Empty || !reply.parseError.isEmpty()) {
        message_box::information(this, tr("提示"), tr("网络异常！"), tr("确定"));
        CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常."));
        return;
    }
    if (reply.accepted()) {
        GlobalData::instance()->accountUpgraded = true;
        accept();
        return;
    }
    // A readable refusal: the gateway's own text is shown if it gave one, otherwise the general
    // network notice. Neither closes the dialog, so the user can try again or skip.
    const QString message = reply.errorMessage;
    if (!message.isEmpty()) {
        CLIENT_LOG("错误", "用户登录", message);
        message_box::information(this, tr("提示"), message, tr("确定"));
    } else {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常."));
        message_box::information(this, tr("提示"), tr("网络异常！"), tr("确定"));
    }
}

void QKXChangePwd::onNetworkError(const QString &text)
{
    setButtonsEnabled(true);
    // The flag tells whether the last request upgraded the account; one that
    // got no answer did not.
    GlobalData::instance()->accountUpgraded = false;
    CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常,") + text);
    if (m_pending == Skip) {
        // Skipping needs no answer of the gateway: without a network the
        // dialog can still be left this way.
        accept();
        return;
    }
    message_box::information(this, tr("错误"), tr("连接失败或者网络异常，请检查网络后重试！"),
                             tr("确定"));
}
