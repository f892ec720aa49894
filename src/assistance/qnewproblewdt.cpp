/*
 * Fetches the address of the user's problem page and opens it in the browser. A click on the link
 * disables the dialog, posts the user name and starts the timer; a reply, a network error or the
 * timeout then undoes both. Each of these three handlers must enable the dialog itself, as nothing
 * else here does so.
 */
#include "qnewproblewdt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "assistance/AssistReplies.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/message_box.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"

QNewProbleWdt::QNewProbleWdt(QWidget *parent) : QWidget(parent)
{
    m_host = JsonConfig::instance()->newProbleHost();
    const bool english = GlobalData::instance()->language == 2;

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("problemPicture"));
    m_picture->setPixmap(QPixmap(QStringLiteral(":/images/feedback/feedBackProblem.png")));
    // Picture and link share a vertical axis: in English 240 + 200 / 2 and 75 + 530 / 2 are both
    // 340, otherwise 180 + 100 and 155 + 125 are both 280. Change the two positions together.
    m_picture->setGeometry(english ? 240 : 180, 20, 200, 200);

    m_link = new LabButton(this);
    m_link->setObjectName(QStringLiteral("problemLink"));
    m_link->setText(tr("点击此处反馈问题/查看问题处理情况"));
    if (english)
        m_link->setGeometry(75, 210, 530, 50);
    else
        m_link->setGeometry(155, 210, 250, 50);
    m_link->setNormalStyleSheet(QStringLiteral(
        "background:transparent;border-width:0;border-style:outset;font-size:20px;color:#1c81db;"));
    m_link->setHoverUnderline(true);
    // At 20 px the text is wider than the link: it wraps onto a second line.
    m_link->setWordWrap(true);
    m_link->setAlignment(Qt::AlignCenter);

    m_request = new HttpCommObject(this);
    // Empty and malformed bodies are judged (and logged) here.
    m_request->setDeliverMalformedBodies(true);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("problemTimer"));
    m_timer->setInterval(JsonConfig::instance()->feedbackTimeout());

    connect(m_link, &LabButton::clicked, this, &QNewProbleWdt::slot_labBtnClick);
    connect(m_request, &HttpCommObject::netWorkError, this, &QNewProbleWdt::slotNetWorkError);
    connect(m_request, &HttpCommObject::finishedNetWork, this, &QNewProbleWdt::slotFinishedNetWork);
    connect(m_timer, &QTimer::timeout, this, &QNewProbleWdt::onTimeout);
}

// m_dialog is a QPointer, so it reads as null when no dialog was set or the dialog has been
// destroyed; the call then does nothing.
void QNewProbleWdt::setDialogEnabled(bool enabled)
{
    if (m_dialog)
        m_dialog->setEnabled(enabled);
}

void QNewProbleWdt::slot_labBtnClick()
{
    setDialogEnabled(false);
    // The body is a JSON object with one member: for the user name abc it holds "name": "abc".
    const QJsonObject body{{QStringLiteral("name"), GlobalData::instance()->userName()}};
    m_request->sendRequest(m_host + requestPath(), QJsonDocument(body).toJson(QJsonDocument::Indented),
                           true, true);
    m_timer->start();
}

void QNewProbleWdt::slotFinishedNetWork(const QByteArray &body)
{
    setDialogEnabled(true);
    m_timer->stop();
    QString failure;
    const QString address = problemPageAddress(body, &failure);
    // The failure text decides, not the address: if it is filled, the reason is logged and no
    // browser opens.
    if (!failure.isEmpty()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kHelp, failure);
        return;
    }
    openWebUrl(address);
}

void QNewProbleWdt::slotNetWorkError(const QString &text)
{
    setDialogEnabled(true);
    m_timer->stop();
    CLIENT_LOG(LogLevel::kError, LogModule::kHelp, QStringLiteral("网络异常!") + text);
    message_box::information(this, tr("提示"), tr("网络连接错误!"), tr("确定"));
}

void QNewProbleWdt::onTimeout()
{
    // The timer repeats; left running, it would report the same timeout again after the next
    // interval.
    m_timer->stop();
    setDialogEnabled(true);
    message_box::information(this, tr("提示"), tr("网络连接超时!"), tr("确定"));
}
