#include "SubmitWriteBack.h"

#include "OrderOperations.h"
#include "common/ClientLog.h"
#include "common/ReplyValues.h"
#include "database/DatabaseOperator.h"
#include "database/OrderMessages.h"
#include "database/OrderRecord.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>

namespace SubmitWriteBack {

QStringList Result::storedNumbers() const
{
    QStringList numbers;
    for (const Stored &order : stored) {
        if (!order.waybillNo.isEmpty())
            numbers << order.waybillNo;
    }
    return numbers;
}

namespace {

// The first failure of the reply's writes, as the connection tells it.
void noteFailure(DatabaseOperator &db, Result &result)
{
    if (!result.failure.isEmpty())
        return;
    const QSqlError error = db.userFileWriteError();
    result.failure = error.text().trimmed();
    if (result.failure.isEmpty())
        result.failure = QStringLiteral("未知原因");
    result.diskFull = isDiskFull(error);
    result.reason = DatabaseOperator::refusalReason(error);
}

} // namespace

Result apply(DatabaseOperator &db, const QJsonObject &reply, const QList<int> &sentSeqIds,
             const QSet<QString> &storedBefore, const OrderMaskFlags &mask)
{
    Result result;
    // The order an answer is about: one its batch sent. Any other id (an
    // unsubmitted row the batch did not send, a row of an earlier batch)
    // reads as no id at all, 0, which no row has.
    const QSet<int> sent(sentSeqIds.cbegin(), sentSeqIds.cend());
    const auto sentOrder = [&sent](const QJsonValue &temporaryId) {
        const int seqId = OrderOperations::echoedSeqId(temporaryId);
        if (seqId == 0 || sent.contains(seqId))
            return seqId;
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单结果中的订单不在本批提交中，不处理，seq_id：%1")
                       .arg(seqId));
        return 0;
    };
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    const QJsonArray refusals = obj.value(QStringLiteral("f210Bos")).toArray();
    const QJsonArray accepted = obj.value(QStringLiteral("f30Bos")).toArray();
    result.accepted = !accepted.isEmpty();
    if (refusals.isEmpty() && accepted.isEmpty())
        return result;

    db.clearUserFileWriteError();
    QSqlDatabase handle = db.userDatabase();
    const bool began = handle.transaction();
    QSet<int> refused; // each order once
    for (const QJsonValue &value : refusals) {
        const QJsonObject refusal = value.toObject();
        const int seqId = sentOrder(refusal.value(QStringLiteral("temporaryId")));
        if (seqId > 0 && refused.contains(seqId))
            continue;
        refused.insert(seqId);
        QString message = refusal.value(QStringLiteral("errorMessage")).toString();
        if (message.startsWith(QLatin1String("1:")))
            message.remove(0, 2);
        (refusal.value(QStringLiteral("orderType")).toInt() == 0 ? result.refusedMainland
                                                                 : result.refusedSeas)
            .append(seqId);
        if (seqId > 0 && !db.setOrderOperationMessage(seqId, message))
            noteFailure(db, result);
    }

    QSet<QString> storedNow;
    QString lastWaybill;
    QString lastAll;
    for (const QJsonValue &value : accepted) {
        const QJsonObject order = value.toObject();
        const int seqId = sentOrder(order.value(QStringLiteral("temporaryId")));
        auto record = OrderRecord::createComplete();
        orderFromServerJson(*record, order, mask);
        record->operationMsg = OrderMessages::success();
        if (record->waybillNo == lastWaybill && record->allWaybillNo == lastAll)
            continue; // the element before it again
        lastWaybill = record->waybillNo;
        lastAll = record->allWaybillNo;
        // A waybill this submission stored already (a reply that came
        // again, or the same number for another order) gets no second row.
        if (!record->waybillNo.isEmpty()
            && (storedBefore.contains(record->waybillNo)
                || storedNow.contains(record->waybillNo))) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("提交订单结果，运单已保存，不再保存：") + record->waybillNo);
            continue;
        }
        int newSeqId = -1;
        if (!db.storeAcceptedOrder(record.get(), seqId, &newSeqId)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("提交订单结果，插入本地订单表失败！ 运单号：")
                           + record->waybillNo);
            noteFailure(db, result);
            // Its unsubmitted row stays, noted as sent.
            if (seqId > 0)
                result.unkept << Unkept{seqId, record->orderId, record->waybillNo};
            continue;
        }
        // Its unsubmitted row was gone: a repeated reply.
        if (newSeqId < 0) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("提交订单结果，订单已不在未提交列表，不再保存：")
                           + record->waybillNo);
            continue;
        }
        if (!record->waybillNo.isEmpty())
            storedNow.insert(record->waybillNo);
        result.stored << Stored{seqId, newSeqId, record->orderId, record->waybillNo};
    }
    if (began && !handle.commit()) {
        noteFailure(db, result);
        // What the transaction held is gone with it: the orders it stored
        // are back to their unsubmitted rows.
        handle.rollback();
        result.committed = false;
        // The refusals stay listed: the gateway refused those orders
        // whatever the file holds (only their messages are lost).
        for (const Stored &order : qAsConst(result.stored))
            result.unkept << Unkept{order.sentSeqId, order.orderId, order.waybillNo};
        result.stored.clear();
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("提交订单结果，提交事务失败：") + result.failure);
    }
    return result;
}

} // namespace SubmitWriteBack
