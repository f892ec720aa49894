#include "receiver_table_model.h"

#include <QSqlRecord>

receiver_table_model::receiver_table_model(QObject *parent) : QSqlTableModel(parent) {}

QVariant receiver_table_model::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::UserRole && index.isValid() && index.column() == 0)
        return isSelected(index.row());
    return QSqlTableModel::data(index, role);
}

Qt::ItemFlags receiver_table_model::flags(const QModelIndex &index) const
{
    // No flags for the root: item views and QAbstractItemModelTester expect
    // none there (no drops are offered).
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void receiver_table_model::loadQuery(const QSqlQuery &query)
{
    if (query.isActive()) {
        setQuery(query);
        return;
    }
    // A failed statement: no rows, no columns.
    clear();
}

bool receiver_table_model::isSelected(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    return record(row).value(QStringLiteral("is_select")).toBool();
}
