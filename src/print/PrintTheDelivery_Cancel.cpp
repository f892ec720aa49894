// The delivery page's pick-up notification, cancellation and deletion.
#include "PrintTheDelivery.h"

#include "common/ClientLog.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"

#include <QJsonArray>

namespace {

const QString kModule = QStringLiteral("打印发货");

} // namespace

void PrintTheDelivery::slot_orderLanshouClicked() {}

void PrintTheDelivery::handlePickupReply(const QJsonObject &) {}

void PrintTheDelivery::slot_orderCancelLanshouClicked() {}

void PrintTheDelivery::handleCancelReplies(const QVector<QByteArray> &) {}

void PrintTheDelivery::slot_orderDeleteClicked() {}

void PrintTheDelivery::handleDeleteCancelledReply(const QJsonObject &reply)
{
    const QString message = reply.value(QStringLiteral("errorMessage")).toString();
    if (reply.value(QStringLiteral("success")).toBool() != true) {
        message_box::information(m_mainWindow, QStringLiteral("提示"), message,
                                 QStringLiteral("确定"));
        CLIENT_LOG(QStringLiteral("运行"), kModule,
                   QStringLiteral("[响应] 删除已撤销订单失败, ") + message);
        return;
    }
    const QJsonArray ids = reply.value(QStringLiteral("obj")).toArray();
    if (m_db) {
        DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
            for (const QJsonValue &id : ids) {
                if (!m_db->deleteOrderByNqpOrderId(id.toString()))
                    return false;
            }
            return true;
        });
    }
    refreshCount();
    m_headerView->setChecked(false);
    message_box::information(m_mainWindow, QStringLiteral("提示"),
                             message.isEmpty() ? QStringLiteral("删除已撤销订单成功！") : message,
                             QStringLiteral("确定"));
    CLIENT_LOG(QStringLiteral("运行"), kModule, QStringLiteral("[响应] 删除已撤销订单成功！"));
}
