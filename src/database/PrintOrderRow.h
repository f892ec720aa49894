#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One order row read with "select *" from an order table (order_waybill or one
// of its copies with the same columns), values in column order, with the
// column names to reach them by.
struct PrintOrderRow
{
    QVariantList values;
    QSharedPointer<const QHash<QString, int>> columns; // column name -> position

    // The value of a column; an invalid variant for a column the row lacks.
    QVariant value(const QString &column) const
    {
        const int at = columns ? columns->value(column, -1) : -1;
        return at >= 0 && at < values.size() ? values.at(at) : QVariant();
    }
    QString text(const QString &column) const { return value(column).toString(); }
    int number(const QString &column) const { return value(column).toInt(); }
    bool flag(const QString &column) const { return value(column).toBool(); }
};
