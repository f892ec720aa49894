#pragma once

// Shared by the delivery page's DatabaseOperator files (the order list and its
// submission); not for use outside src/database.

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace DeliveryQueries {

// The count of the listed rows (DatabaseOperator::listedOrders) under the
// condition (its clause and values): the rows under it, less the few kept
// out of the list among them, each found by its rowid (no index of the
// condition's is taken for them), so that the pass over the condition's
// rows costs no more than it did. Its values: the condition's, twice.
inline QString listedCount(const QString &clause)
{
    return QStringLiteral("select (select count(seq_id) from order_waybill where ") + clause
           + QStringLiteral(") - (select count(seq_id) from order_waybill not indexed where seq_id "
                            "in (select seq_id from order_waybill_kept) and ")
           + clause + QStringLiteral(")");
}

// The statement's text and the driver's error; never the bound values.
inline void logFailure(const QString &sql, const QSqlQuery &query)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("]，")
                   + query.lastError().text());
}

} // namespace DeliveryQueries
