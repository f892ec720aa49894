#pragma once

// The bare baseline of the benchmarks that store order rows: a table shaped
// as order_waybill and one prepared, bound INSERT per row in one transaction.

#include "database/DatabaseOperator.h"
#include "database/OrderWaybillOperator.h"

#include <QList>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariantList>

// "bench_orders", empty, with the columns of order_waybill. False, with the
// reason written to out.
inline bool createBareOrderTable(DatabaseOperator &db, QTextStream &out)
{
    if (db.exec(QStringLiteral("create table bench_orders as select * from order_waybill where 0")))
        return true;
    out << "cannot create the baseline table\n";
    return false;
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
