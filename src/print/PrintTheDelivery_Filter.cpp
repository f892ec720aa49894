// The delivery page's province groups and business configuration, the
// replies of the page's requests handed to the part that asked, and the
// loading indicator.
#include "PrintTheDelivery.h"

#include "QOrderFilterWidget.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/SearchLine.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/NetworkSecurity.h"

#include <QJsonDocument>
#include <QJsonObject>

// ---- province groups ----

void PrintTheDelivery::slot_groupProvinceData(const QByteArray &body)
{
    m_requestType = Request_ProvinceGroups;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20"),
                             body, true, true, Request_ProvinceGroups);
}

void PrintTheDelivery::slot_groupProvinceGetData()
{
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();
    m_filterWidget->setProvinceGroups(
        config.value(QStringLiteral("userDefinedAddressGroup")).toString());
}

void PrintTheDelivery::handleProvinceGroupReply(const QJsonObject &reply)
{
    if (reply.value(QStringLiteral("success")).toBool()) {
        m_filterWidget->refreshGroupCombo();
        message_box::information(m_mainWindow, tr("提示"), tr("更新省份编组成功！"), tr("确定"));
        refreshBusinessConfig();
        return;
    }
    // The panel keeps what was edited; the gateway keeps the old groups.
    message_box::information(m_mainWindow, tr("错误"),
                             reply.value(QStringLiteral("errorMessage")).toString(), tr("确定"));
}

void PrintTheDelivery::handleAddressGroupReply(const QJsonObject &reply)
{
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    if (!obj.isEmpty())
        m_filterWidget->setProvinceGroups(
            obj.value(QStringLiteral("userDefinedAddressGroup")).toString());
}

void PrintTheDelivery::refreshBusinessConfig()
{
    // Runs behind the clerk's back: the reply comes back by its own kind, and
    // the page's current request kind stays as it is.
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21"),
                             QByteArray(), false, false, Request_BusinessConfig);
}

void PrintTheDelivery::handleBusinessConfigReply(const GatewayReply &reply)
{
    // Only a configuration the gateway vouches for replaces the cached one.
    if (reply.accepted() && reply.obj.isObject()) {
        GlobalData::instance()->setBusinessConfig(
            QJsonDocument(reply.objObject()).toJson(QJsonDocument::Compact));
        return;
    }
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[响应] 更新业务配置失败，保留原配置。") + reply.errorMessage);
}

// ---- replies ----

void PrintTheDelivery::slot_networkFinished(int kind, const QByteArray &body)
{
    const int type = requestTypeOfKind(kind);
    if (type != Request_Search && type != Request_Filter && type != Request_Pages
        && !NetworkSecurity::isJsonBody(body)) {
        // Only the search reads a body that is no JSON (its first reply as a
        // malformed reply, a page as no page); for every other request it is
        // one that failed.
        slot_networkError(kind, QStringLiteral("服务器返回的数据无效"));
        return;
    }
    const GatewayReply reply = GatewayReply::read(body);
    // What this reply's own request sent (nothing for a reply that came again).
    const OrderOperations::SentIds sent = m_sentRequests.take(kind);
    switch (type) {
    case Request_Search:
    case Request_Filter:
        handleListReply(reply);
        break;
    case Request_Pages:
        importServerOrders(reply); // logs and drops anything but a page
        break;
    case Request_MainlandWorkbook:
    case Request_OverseasWorkbook:
        downloadImportWorkbook(reply.envelope, type == Request_OverseasWorkbook);
        break;
    case Request_Pickup:
        handlePickupReply(reply.envelope, sent.ids);
        break;
    case Request_DeleteCancelled:
        handleDeleteCancelledReply(reply.envelope, sent);
        break;
    case Request_ProvinceGroups:
        handleProvinceGroupReply(reply.envelope);
        break;
    case Request_AddressGroups:
        handleAddressGroupReply(reply.envelope);
        break;
    case Request_BusinessConfig:
        handleBusinessConfigReply(reply);
        break;
    default:
        break;
    }
}

QString PrintTheDelivery::networkErrorText()
{
    return tr("连接失败或者网络异常，请检查网络后重试！");
}

void PrintTheDelivery::slot_networkError(int kind, const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint, QStringLiteral("网络异常,") + text);
    const int type = requestTypeOfKind(kind);
    // The configuration read after a saved group runs behind the clerk's back:
    // the save was reported, the cached configuration stays, and whatever the
    // clerk started meanwhile goes on.
    if (type == Request_BusinessConfig)
        return;
    if (m_requestType != Request_Submit)
        stopLoading();
    m_searchLine->searchRunning = false;
    // No answer: the gateway may have done it or not; the rows stay as they
    // were, and the clerk learns which.
    const bool tracked = m_sentRequests.contains(kind);
    const OrderOperations::SentIds sent = m_sentRequests.take(kind);
    QString shown = networkErrorText();
    if (tracked && type == Request_DeleteCancelled) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单没有收到结果，%1单保留：")
                           .arg(sent.ids.size())
                       + OrderOperations::idListText(sent.ids));
        shown = tr("没有收到删除结果，%n单已撤销订单仍保留在本地，请查询订单确认。", nullptr,
                   sent.ids.size());
    } else if (tracked && type == Request_Pickup) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 通知揽收没有收到结果，%1单：").arg(sent.ids.size())
                       + OrderOperations::idListText(sent.ids));
        shown = tr("没有收到通知揽收结果，%n单订单是否已通知揽收未知，请查询订单确认。", nullptr,
                   sent.ids.size());
    }
    message_box::information(m_mainWindow, tr("错误"), shown, tr("确定"));
}

void PrintTheDelivery::slot_threadFinished()
{
    const QVector<QByteArray> bodies = m_requestThread->getReplies();
    stopLoading();
    switch (m_requestType) {
    case Request_Filter:
    case Request_Pages:
        importSearchPages(m_requestThread->getReplyDocuments(), m_pagesQueued);
        break;
    case Request_Submit:
        handleSubmitReplies(m_requestThread->getReplyDocuments(),
                            m_requestThread->getReplyIndexes(), m_batchesSent);
        break;
    case Request_Cancel:
        handleCancelReplies(bodies, m_requestThread->getReplyIndexes());
        break;
    default:
        break;
    }
    m_submitHold.release(); // a submission whose replies went elsewhere
}

void PrintTheDelivery::startLoading()
{
    holdOverlay(OverlayRequests, true);
}

void PrintTheDelivery::stopLoading()
{
    holdOverlay(OverlayRequests, false);
}

void PrintTheDelivery::holdOverlay(int owner, bool held)
{
    if (held)
        m_overlayHolds |= owner;
    else
        m_overlayHolds &= ~owner;
    // Up while any of the page's steps runs (shown again when something
    // else took it down meanwhile); down when the last one ends.
    const char *slot = m_overlayHolds != 0 ? "slot_startLoading" : "slot_stopLoading";
    if (m_mainWindow
        && m_mainWindow->metaObject()->indexOfSlot(QByteArray(slot) + QByteArrayLiteral("()")) >= 0)
        QMetaObject::invokeMethod(m_mainWindow, slot, Qt::DirectConnection);
}
