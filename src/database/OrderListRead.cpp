// The delivery page's list under a search's or a filter's condition, one
// page at a time under a limit of steps (the user's file).

#include "OrderListRead.h"

#include "DeliveryQueries.h"
#include "ReadLimit.h"
#include "SqlStatement.h"

#include <QSqlQuery>

#include <algorithm>

namespace OrderListRead {

DatabaseOperator::BookRead read(DatabaseOperator &db,
                                const DatabaseOperator::ListCondition &condition,
                                const QString &orderBy, int pageSize, bool count, Page &out,
                                const DatabaseOperator::BookReadLimit &limit)
{
    const int size = std::max(1, pageSize);
    // A row kept only for its print state is no answer to the search.
    const DatabaseOperator::ListCondition listed = DatabaseOperator::listedOrders() & condition;
    const QSqlDatabase connection = db.userDatabase();
    ReadLimit guard(connection, limit.maxSteps, limit.stop);
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    QString sql;
    // Each statement that fails tells the limit from a fault: a fault is logged.
    const auto failed = [&] {
        out.seqIds.clear();
        if (limit.steps)
            *limit.steps = guard.steps();
        if (guard.reached())
            return DatabaseOperator::BookRead::Stopped;
        DeliveryQueries::logFailure(sql, query);
        return DatabaseOperator::BookRead::Failed;
    };
    if (count) {
        sql = QStringLiteral("select count(seq_id) from order_waybill where ") + listed.clause();
        if (!runBound(query, sql, listed.values) || !query.next())
            return failed();
        out.rows = query.value(0).toInt();
        query.finish();
        const int pages = out.rows < size ? 1 : out.rows / size + (out.rows % size ? 1 : 0);
        out.page = std::min(out.page, pages - 1);
    }
    out.page = std::max(0, out.page);
    sql = QStringLiteral("select seq_id from order_waybill where ") + listed.clause();
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    sql += QStringLiteral(" limit ? offset ?");
    out.seqIds.clear();
    if (!runBound(query, sql, listed.values + QVariantList{size, out.page * size}))
        return failed();
    while (query.next())
        out.seqIds.append(query.value(0).toInt());
    if (query.lastError().isValid())
        return failed();
    if (limit.steps)
        *limit.steps = guard.steps();
    return DatabaseOperator::BookRead::Done;
}

} // namespace OrderListRead
