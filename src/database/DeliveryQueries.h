#pragma once

// Shared by the delivery page's DatabaseOperator files (the order list and its
// submission); not for use outside src/database.

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace DeliveryQueries {

// The statement's text and the driver's error; never the bound values.
inline void logFailure(const QString &sql, const QSqlQuery &query)
{
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("]，")
                   + query.lastError().text());
}

} // namespace DeliveryQueries
