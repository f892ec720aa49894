// The delivery page's orders as the gateway knows them: the rows that pick-up,
// cancel and delete send, and the replies written back (the user's file).

#include "DatabaseOperator.h"
#include "SqlStatement.h"

#include <QSqlQuery>

// Runs one query per id, so the result follows the order of seqIds. An id whose row has status 0
// or no waybill number is left out, and the result can be shorter than the list; match entries by
// seqId, not by position.
QVector<DatabaseOperator::ServerOrderRef>
DatabaseOperator::submittedOrderRefs(const QList<int> &seqIds)
{
    QVector<ServerOrderRef> refs;
    const QString sql = QStringLiteral(
        "select ser_seq_id,waybill_order_flow,nqp_order_id,order_status from order_waybill where "
        "seq_id = ? and order_status>0 and waybill_no is not null;");
    for (const int seqId : seqIds) {
        const Rows rows = query(sql, {seqId}, false);
        for (const QList<QVariant> &row : rows) {
            ServerOrderRef ref;
            ref.seqId = seqId;
            ref.serSeqId = row.value(0).toString();
            ref.flow = row.value(1).toInt();
            ref.nqpOrderId = row.value(2).toString();
            ref.status = row.value(3).toString();
            refs << ref;
        }
    }
    return refs;
}

// Takes the rows ticked in the list whose status is 0 or 7, the value markOrderCancelled() writes.
// The parentheses in the condition matter: "and" binds tighter than "or", so without them every
// row with status 0 would be returned, ticked or not.
QVector<DatabaseOperator::ServerOrderRef> DatabaseOperator::checkedDeletableOrders()
{
    QVector<ServerOrderRef> refs;
    const Rows rows = query(QStringLiteral("select seq_id,order_status,ser_seq_id,nqp_order_id,"
                                           "waybill_order_flow from order_waybill where "
                                           "(order_status = 0 or order_status = 7) and "
                                           "select_status = 1;"),
                            false);
    for (const QList<QVariant> &row : rows) {
        ServerOrderRef ref;
        ref.seqId = row.value(0).toInt();
        ref.status = row.value(1).toString();
        ref.serSeqId = row.value(2).toString();
        ref.nqpOrderId = row.value(3).toString();
        ref.flow = row.value(4).toInt();
        refs << ref;
    }
    return refs;
}

// Narrows seqIds to the rows that both carry this nqp_order_id and already stand at status 7,
// keeping their order. A blank id matches nothing.
QList<int> DatabaseOperator::cancelledOrderRows(const QString &nqpOrderId, const QList<int> &seqIds)
{
    QList<int> rows;
    if (nqpOrderId.trimmed().isEmpty())
        return rows;
    const QString sql = QStringLiteral("select seq_id from order_waybill where seq_id = ? and "
                                       "nqp_order_id = ? and order_status = 7");
    for (const int seqId : seqIds) {
        if (!query(sql, {seqId, nqpOrderId}, false).isEmpty())
            rows << seqId;
    }
    return rows;
}

bool DatabaseOperator::setOperationMessage(const QString &serSeqId, const QString &message)
{
    // A reply's failure without its order's id names no row: the rows whose
    // own ser_seq_id is empty (every unsubmitted one) are not its rows.
    if (serSeqId.trimmed().isEmpty())
        return false;
    return runStatement(UserFile,
                        QStringLiteral("update order_waybill set operation_msg = ? where "
                                       "ser_seq_id = ?;"),
                        {boundText(message), boundText(serSeqId)}, true);
}

// Returns whether the statement ran, not whether an order was found: an unknown id gives true with
// *changed at 0. Callers that need a hit must look at the count.
bool DatabaseOperator::markOrderCancelled(const QString &serSeqId, int *changed)
{
    // Set before the first return so that every failure leaves 0 behind.
    if (changed)
        *changed = 0;
    if (serSeqId.trimmed().isEmpty())
        return false;
    QSqlQuery query(connection(UserFile));
    if (!query.prepare(QStringLiteral(
            "update order_waybill set order_status = 7 where ser_seq_id = ?")))
        return false;
    query.addBindValue(serSeqId);
    if (!query.exec())
        return false;
    // Qt reports -1 when the count is not known; that becomes 0. A row already at status 7 is
    // counted as well, because the update does not filter on the old status.
    if (changed)
        *changed = qMax(0, query.numRowsAffected());
    return true;
}
