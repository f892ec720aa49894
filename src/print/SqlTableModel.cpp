#include "SqlTableModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

SqlTableModel::SqlTableModel(QObject *parent, const QSqlDatabase &db) : QSqlTableModel(parent, db)
{
    setTable(QStringLiteral("order_waybill"));
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

QString SqlTableModel::selectStatement() const
{
    return QStringLiteral("select * from order_waybill where ") + m_condition.clause()
           + QStringLiteral(" ORDER BY order_status ASC, create_time DESC limit ? offset ?");
}

bool SqlTableModel::select()
{
    revertAll();
    QSqlQuery query(database());
    if (!query.prepare(selectStatement()))
        return false;
    const QVariantList values = m_condition.values + QVariantList{m_limit, m_offset};
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return false;
    setQuery(query);
    while (canFetchMore())
        fetchMore();
    return true;
}

bool SqlTableModel::selectPage(const DatabaseOperator::ListCondition &condition, int limit,
                               int offset)
{
    m_condition = condition;
    m_limit = limit;
    m_offset = offset;
    const bool ok = select();
    emit sort_filter_changed(m_condition.sql, -1);
    return ok;
}

bool SqlTableModel::isRowChecked(int row) const
{
    return record(row).value(QStringLiteral("select_status")).toInt() == 1;
}

QVariant SqlTableModel::data(const QModelIndex &index, int role) const
{
    if (index.column() == 0 && role == Qt::DisplayRole)
        return QVariant();
    return QSqlTableModel::data(index, role);
}
