// The delivery page's export: which orders of the list go into the workbooks
// (the user's file).

#include "DatabaseOperator.h"

QList<int> DatabaseOperator::exportOrderSeqIds(const ListCondition &condition,
                                               const QString &orderBy, bool checkedOnly,
                                               QList<int> *flows)
{
    const ListCondition listed = listedOrders() & condition;
    const ListCondition rows = checkedOnly ? checkedOrders() & listed : listed;
    QString sql = QStringLiteral("select seq_id, waybill_order_flow from order_waybill where ")
                  + rows.clause();
    // seq_id last: rows the list's order leaves tied keep one order.
    sql += QStringLiteral(" order by ")
           + (orderBy.trimmed().isEmpty() ? QString() : orderBy + QStringLiteral(", "))
           + QStringLiteral("seq_id");
    QList<int> ids;
    const Rows found = runQuery(UserFile, sql, rows.values, true);
    for (const QList<QVariant> &row : found) {
        ids << row.value(0).toInt();
        if (flows)
            flows->append(row.value(1).toInt());
    }
    return ids;
}
