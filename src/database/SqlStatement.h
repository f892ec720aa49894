#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// A statement with its values bound by position ("?").
struct SqlStatement
{
    QString text;
    QVariantList values;
};

// Prepares and runs the statement on db; false when either fails. Nothing is
// logged here.
bool execStatement(const QSqlDatabase &db, const SqlStatement &statement);

// Prepares sql on query, binds values by position and runs it; false when
// either fails. Nothing is logged here.
bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values);

// A keyword matched anywhere in a column, literally: "%keyword%" with "\", "%"
// and "_" escaped for "like ? escape '\'".
QString likePattern(const QString &keyword);

// Logs a statement that failed: its text, never its values.
void logFailedStatement(const QString &sql);

// A text value bound as text, never as NULL: a null QString would otherwise
// bind as NULL.
inline QVariant boundText(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// NULL at this position.
inline QVariant boundNull()
{
    return QVariant(QVariant::String);
}
