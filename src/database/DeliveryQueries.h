#pragma once

// Shared by the delivery page's DatabaseOperator files (the order list and its
// submission); not for use outside src/database.

#include "common/ClientLog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace DeliveryQueries {

// The log module of the delivery page.
inline const QString kModule = QStringLiteral("打印发货");

inline bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

// The statement's text and the driver's error; never the bound values.
inline void logFailure(const QString &sql, const QSqlQuery &query)
{
    CLIENT_LOG(QStringLiteral("错误"), kModule,
               QStringLiteral("数据库操作失败，SQL[") + sql + QStringLiteral("]，")
                   + query.lastError().text());
}

} // namespace DeliveryQueries
