#pragma once

#include "SqlStatement.h"
#include "StatementCache.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class OrderRecord;

// The order tables: holds the CREATE TABLE text of order_waybill, from which
// scan_order_waybill, tb_child_print and grab_order_waybill are made, and
// writes order records as rows of any of them. Plain object; each owner
// (the database operator, the order-grabbing worker) embeds its own and passes
// the connection of its thread.
class OrderWaybillOperator
{
public:
    OrderWaybillOperator();

    // CREATE TABLE of order_waybill.
    const QString &createStatement() const { return m_createStatement; }
    // The same statement for another order table.
    QString createStatement(const QString &table) const;

    // The 143 columns that the row writer fills, in statement order.
    static const QStringList &insertColumns();

    // The values of one row, in the order of insertColumns(). Applies the
    // remark rule to record->operationMsg. The record must have its parts.
    static QVariantList rowValues(OrderRecord *record, bool selected);

    // The write statement for a table: "replace" for grab_order_waybill and
    // scan_order_waybill (whose rows replace rows of the same waybill number
    // or key), "INSERT" elsewhere.
    static QString insertStatement(const QString &table);

    // Writes the record as one row of table. False for a null record, a main
    // waybill record without its sender, receiver or service part, or a
    // failing statement; a record that is not a main waybill (waybillType
    // other than 0) is skipped with true. Opens no transaction: callers that
    // write many records wrap them in one. The statement of a table is
    // prepared once per connection and kept for the next records.
    bool saveOrderRecord(const QSqlDatabase &db, OrderRecord *record, const QString &table,
                         bool selected) const;

    // One statement per waybill number of allWaybillNo (split at ","), each
    // writing the record's routing-label block into order_waybill_route.
    // Empty for a null record or an empty allWaybillNo.
    QList<SqlStatement> routeLabelStatements(const OrderRecord *record) const;

private:
    QString m_createStatement;
    mutable StatementCache m_statements; // insert statements by table
};
