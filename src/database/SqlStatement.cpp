#include "SqlStatement.h"

#include <QSqlQuery>

bool execStatement(const QSqlDatabase &db, const SqlStatement &statement)
{
    QSqlQuery query(db);
    if (!query.prepare(statement.text))
        return false;
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    return query.exec();
}
