#pragma once

#include "database/DatabaseOperator.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlTableModel>

// The model of every list of order rows: order_waybill on the delivery page,
// and scan_order_waybill, tb_child_print and grab_order_waybill in the toolbox
// (all with the column layout of order_waybill, addressed by column index).
//
// The owning page shows one page of rows: a typed condition (text with "?"
// and its bound values), an ORDER BY clause and a window (limit, offset). The
// three are kept apart, so a header click replaces only the ORDER BY and the
// window keeps its place. Codes are shown as the texts a clerk reads.
class SqlTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    SqlTableModel(QObject *parent, const QSqlDatabase &db);

    // Row -> check value recorded by setData on column 0 (only grows).
    QMap<int, bool> checkedRows;
    // Added to the section number of the vertical header labels.
    int headerBase = 0;
    // 1-based page on display and rows per page, written by the owning page;
    // they number the rows across pages.
    int currentPage = 0;
    int pageSize = 0;
    // The last ORDER BY clause built by sort().
    QString sortClause;

    // The order of a freshly opened list: unsubmitted first, newest first.
    static QString defaultOrderBy();

    // Sets the page query and selects: rows offset .. offset+limit-1 under
    // the condition, in the order of orderBy (the kept one when null, at first
    // defaultOrderBy(); an empty one orders nothing). A limit below 1 selects
    // every row.
    bool selectPage(const DatabaseOperator::ListCondition &condition, int limit, int offset,
                    const QString &orderBy = QString());
    DatabaseOperator::ListCondition condition() const { return m_condition; }
    QString orderBy() const { return m_orderBy; }
    int limit() const { return m_limit; }
    int offset() const { return m_offset; }
    // The page query as a readable text after WHERE: condition, " ORDER BY "
    // clause and " limit P offset O". The values stay bound apart.
    QString pageFilter() const;

    // select_status in the model's record of the row (stored or edited).
    bool isRowChecked(int row) const;
    // The order status of a stored order_status value, as the list reads it
    // ("01" is 1; empty is 0, 未提交).
    static int orderStatusCode(const QVariant &stored);
    // The stored order_status of the row is 0 (未提交): what decides whether
    // it may be edited, whatever the list shows for it in the language used.
    bool isRowUnsubmitted(int row) const;

    bool select() override;
    // Reads one row again from the table (by its primary key), leaving the
    // page query and the other rows as they are; false when it cannot. The
    // row read holds until the next select().
    bool refreshRow(int row);
    // The row as the model shows it: read again by refreshRow, else as the
    // page query read it (with any edit made through setData).
    QSqlRecord record(int row) const;
    QSqlRecord record() const { return QSqlTableModel::record(); }
    // Forgets the page query: the model then holds every row of the table.
    void setTable(const QString &tableName) override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Every text a column of coded values shows (订单状态, 来源, 支付方式), in
    // the interface language; empty for any other column.
    static QStringList codeTexts(int column);

    // Replaces the ORDER BY of the page query by the clicked column and
    // re-selects, keeping condition and window; does nothing without one.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sort_filter_changed(const QString &clause, int column = 0);

public slots:
    void slot_rowInserted(const QModelIndex &parent, int first, int last);

protected:
    QString selectStatement() const override;

private:
    QVariant displayText(const QModelIndex &index, const QVariant &stored) const;
    // The stored value of a cell, with the rows read again by refreshRow.
    QVariant storedValue(const QModelIndex &index, int role = Qt::DisplayRole) const;

    QSqlDatabase m_db;
    bool m_paged = false;
    // select() is dropping QSqlTableModel's cache: the statement reads no row.
    bool m_cacheDropping = false;
    // Rows read again by refreshRow, by row. QSqlTableModel::selectRow would
    // keep them in its own cache, which outlives the page query: the next page
    // would show them in place of its own rows.
    QHash<int, QSqlRecord> m_rereadRows;
    DatabaseOperator::ListCondition m_condition;
    QString m_orderBy;
    int m_limit = 0;
    int m_offset = 0;
};
