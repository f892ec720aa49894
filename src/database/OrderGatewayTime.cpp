/*
 * Stamps newly inserted orders with the gateway's clock and builds the age condition that reads
 * those stamps back. A caller takes lastSeqId before its inserts and passes it to note after them.
 */
#include "OrderGatewayTime.h"

#include <QSqlQuery>

namespace OrderGatewayTime {

qint64 lastSeqId(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // On an empty table max() still returns one row, holding NULL, which ifnull turns into 0.
    if (!query.exec(QStringLiteral("select ifnull(max(seq_id), 0) from order_waybill"))
        || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool note(const QSqlDatabase &db, qint64 afterSeqId, const QDateTime &gatewayNow)
{
    if (!gatewayNow.isValid() || afterSeqId < 0)
        return true;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral(
            "insert or replace into order_waybill_gateway_time (seq_id, gateway_time) "
            "select seq_id, ? from order_waybill where seq_id > ?")))
        return false;
    query.addBindValue(gatewayNow.toMSecsSinceEpoch());
    query.addBindValue(afterSeqId);
    return query.exec();
}

// The text comparison works because this date format sorts chronologically. A row whose
// create_time is before the cutoff but whose gateway_time is not yields 0 and stays out.
DatabaseOperator::ListCondition madeBefore(const QDateTime &cutoff)
{
    // Both clocks that stamped the order: create_time, and the noted time
    // where there is one (0 or 1; none: 1).
    return {QStringLiteral("create_time < ? and coalesce((select g.gateway_time < ? from "
                           "order_waybill_gateway_time g where g.seq_id = order_waybill.seq_id), 1)"),
            {cutoff.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
             cutoff.toMSecsSinceEpoch()}};
}

} // namespace OrderGatewayTime
