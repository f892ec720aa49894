// The delivery page's submission: "提交打印", the replies of the gateway and the
// hand-off of the submitted orders to the print dialog.
#include "PrintTheDelivery.h"

#include "common/ClientLog.h"
#include "common/message_box.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/OrderRecord.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>

namespace {

const QString kModule = QStringLiteral("打印发货");

} // namespace

void PrintTheDelivery::handleSubmitReply(const QJsonObject &reply)
{
    QString lastWaybill;
    QString lastAll;
    bool first = true;
    const QJsonArray orders =
        reply.value(QStringLiteral("obj")).toObject().value(QStringLiteral("f30Bos")).toArray();
    for (const QJsonValue &value : orders) {
        auto record = OrderRecord::createComplete();
        m_maskOrders = false;
        orderFromServerJson(*record, value.toObject());
        record->operationMsg = QStringLiteral("成功");
        if (!first && record->waybillNo == lastWaybill && record->allWaybillNo == lastAll)
            continue;
        first = false;
        lastWaybill = record->waybillNo;
        lastAll = record->allWaybillNo;
        if (!m_db)
            continue;
        if (!m_db->saveOrder(record.get(), false, false) || !m_db->saveRouteLabels(*record))
            CLIENT_LOG(QStringLiteral("错误"), kModule,
                       QStringLiteral("提交订单结果，插入本地订单表失败！ 运单号：")
                           + record->waybillNo);
        m_db->execLogged(
            QStringLiteral("delete from order_waybill where order_id = ? and order_status = '0'"),
            {record->orderId});
    }
}

void PrintTheDelivery::handleSubmitReplies(const QVector<QByteArray> &bodies, int batchesSent)
{
    QProgressBar *bar = m_busyOverlay ? m_busyOverlay->progressBar : nullptr;
    for (const QByteArray &body : bodies) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        handleSubmitReply(QJsonDocument::fromJson(body).object());
        if (bar)
            bar->setValue(bar->value() + 1);
    }
    const int missing = batchesSent - bodies.size();
    if (missing > 0) {
        CLIENT_LOG(QStringLiteral("错误"), kModule,
                   QStringLiteral("[响应] 提交订单，%1批订单没有收到回复").arg(missing));
        message_box::information(
            m_mainWindow, QStringLiteral("提示"),
            QStringLiteral("有%1批订单没有收到提交结果，请查询后再试！").arg(missing),
            QStringLiteral("确定"));
    }
    if (bar)
        bar->setValue(bar->maximum());
    refreshCount();
    slot_printBtnClicked();
}

void PrintTheDelivery::slot_orderCommitClicked() {}

void PrintTheDelivery::slot_printBtnClicked() {}
