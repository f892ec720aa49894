#pragma once

// The bare baseline of the benchmarks that store order rows: a table shaped
// as order_waybill, with its indexes, and one prepared, bound INSERT per row
// in one transaction.

#include "database/DatabaseOperator.h"
#include "database/OrderWaybillOperator.h"

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariantList>

// copy, empty, with the columns and the indexes of source, so that a bare
// statement on it pays the index work the program's statements pay. False,
// with the reason written to out.
inline bool createBareCopy(DatabaseOperator &db, const QString &source, const QString &copy,
                           QTextStream &out)
{
    if (!db.exec(QStringLiteral("create table %1 as select * from %2 where 0").arg(copy, source))) {
        out << "cannot create the baseline table " << copy << "\n";
        return false;
    }
    const auto indexes = db.query(
        QStringLiteral("select sql from sqlite_master where type = 'index' and tbl_name = ? "
                       "and sql is not null"),
        {source}, false);
    // "create [unique] index [if not exists] NAME on SOURCE (...)"
    const QRegularExpression head(
        QStringLiteral("^(\\s*create\\s+(?:unique\\s+)?index\\s+(?:if\\s+not\\s+exists\\s+)?)"
                       "(\\S+)(\\s+on\\s+)(\\S+?)(\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto &row : indexes) {
        QString sql = row.value(0).toString();
        const QRegularExpressionMatch match = head.match(sql);
        if (!match.hasMatch()) {
            out << "cannot copy the index " << sql << "\n";
            return false;
        }
        QString name = match.captured(2);
        name.remove(QLatin1Char('"'));
        sql.replace(0, match.capturedLength(0),
                    match.captured(1) + copy + QLatin1Char('_') + name + match.captured(3) + copy
                        + match.captured(5));
        if (!db.exec(sql)) {
            out << "cannot copy the index " << sql << "\n";
            return false;
        }
    }
    return true;
}

// "bench_orders", empty, with the columns and indexes of order_waybill.
inline bool createBareOrderTable(DatabaseOperator &db, QTextStream &out)
{
    return createBareCopy(db, QStringLiteral("order_waybill"), QStringLiteral("bench_orders"), out);
}

// The rows (values in order_waybill's column order) into bench_orders.
inline bool bareInsert(DatabaseOperator &db, const QList<QVariantList> &rows)
{
    const QSqlDatabase conn = db.userDatabase();
    return DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(OrderWaybillOperator::insertStatement(QStringLiteral("bench_orders"))))
            return false;
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

// Order i as the gateway's order search lists it: a submitted mainland order
// with its waybill, routing label and goods.
inline QJsonObject serverOrder(int i)
{
    const QString number = QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
    return QJsonObject{{"waybillNo", number},
                       {"waybillSubNo", number},
                       {"allWaybillNo", number},
                       {"orderId", QStringLiteral("ORD%1").arg(i)},
                       {"nqpOrderId", QStringLiteral("N%1").arg(i)},
                       {"orderType", 0},
                       {"orderStatus", 1},
                       {"printStatus", i % 3},
                       {"createTime", 1765432109876.0 + i},
                       {"inputTime", 1765432109876.0 + i},
                       {"deContact", "张三"},
                       {"deTel", "0755-12345678"},
                       {"deAddress", "广东省深圳市南山区科技园一路1号"},
                       {"deCompany", "凌途科技"},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"rePhone", "13800001234"},
                       {"reAddress", "北京市朝阳区建国路88号"},
                       {"payMethod", "1"},
                       {"customerCode", "7551234567"},
                       {"expressType", "1"},
                       {"itemName", "茶叶,书"},
                       {"itemCount", "2,1"},
                       {"insureFee", 5},
                       {"destRouteLabel", "010W-A"},
                       {"twoDimensionCode", "{'k':'v'}"},
                       {"proCode", "T4"}};
}
