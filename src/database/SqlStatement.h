#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// A statement with its values bound by position ("?").
struct SqlStatement
{
    QString text;
    QVariantList values;
};

// Prepares and runs the statement on db; false when either fails. Nothing is
// logged here.
bool execStatement(const QSqlDatabase &db, const SqlStatement &statement);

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
