/*
 * Runs SQL with values bound by position and builds literal search patterns. execStatement makes a
 * query for one statement and passes it to runBound, which also takes a caller's own query, so
 * results can be read from it afterwards.
 */
#include "SqlStatement.h"

#include "common/ClientLog.h"

#include <QSqlQuery>

bool execStatement(const QSqlDatabase &db, const SqlStatement &statement)
{
    QSqlQuery query(db);
    return runBound(query, statement.text, statement.values);
}

bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QString likePattern(const QString &keyword)
{
    QString escaped = keyword;
    // The backslash goes first; later it would double the ones added for "%" and "_". "5%_a"
    // becomes "%5\%\_a%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void logFailedStatement(const QString &sql)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败, SQ\tL[") + sql + QLatin1Char(']'));
}
