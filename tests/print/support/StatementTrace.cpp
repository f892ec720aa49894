/*
 * Records each statement SQLite finishes on one connection, with its SQL and virtual machine
 * steps, from construction to destruction. Separately, plan() asks for a query's plan without
 * running the query.
 */
#include "StatementTrace.h"

#include <sqlcipher/sqlite3.h>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

StatementTrace::StatementTrace(const QSqlDatabase &db)
    : m_handle(static_cast<sqlite3 *>(db.driver()->handle().value<void *>()))
{
    // SQLite keeps this pointer and one trace callback per connection, so a second trace on the
    // same connection replaces the first.
    if (m_handle)
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &StatementTrace::record, this);
}

StatementTrace::~StatementTrace()
{
    // Unregisters the callback, which would otherwise be called with a dangling pointer.
    if (m_handle)
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
}

int StatementTrace::record(unsigned type, void *context, void *statement, void *)
{
    if (type != SQLITE_TRACE_PROFILE)
        return 0;
    auto *self = static_cast<StatementTrace *>(context);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    Run run;
    // Null when memory or the length limit runs out; the SQL with its placeholders is used then.
    char *expanded = sqlite3_expanded_sql(stmt);
    run.sql = QString::fromUtf8(expanded ? expanded : sqlite3_sql(stmt));
    sqlite3_free(expanded);
    // Counted from zero again for the statement's next run.
    run.steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
    self->m_runs.append(run);
    return 0;
}

int StatementTrace::totalSteps() const
{
    int total = 0;
    for (const Run &run : m_runs)
        total += run.steps;
    return total;
}

QStringList StatementTrace::plan(const QSqlDatabase &db, const QString &sql)
{
    QStringList steps;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("explain query plan ") + sql))
        return {QStringLiteral("no plan: ") + sql};
    // Column 3 holds the readable detail of a plan step.
    while (query.next())
        steps << query.value(3).toString();
    return steps;
}
