#pragma once

#include "database/DatabaseOperator.h"

#include <QSqlTableModel>

// The model of the order lists: table order_waybill, manual submit, one page
// of rows under a typed condition (values bound), newest unsubmitted first.
class SqlTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    SqlTableModel(QObject *parent, const QSqlDatabase &db);

    // Shows rows offset .. offset+limit-1 under the condition.
    bool selectPage(const DatabaseOperator::ListCondition &condition, int limit, int offset);
    DatabaseOperator::ListCondition condition() const { return m_condition; }
    // select_status of a shown row.
    bool isRowChecked(int row) const;

    bool select() override;
    // Column 0 (select_status) shows its check picture only, not the number.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void sort_filter_changed(const QString &filter, int column);

protected:
    QString selectStatement() const override;

private:
    DatabaseOperator::ListCondition m_condition;
    int m_limit = 20;
    int m_offset = 0;
};
