#pragma once

#include <QSqlQuery>
#include <QSqlTableModel>

// The table model of the address-book pickers. It shows the rows of one
// page statement (no table name is set): every cell centred, nothing
// editable. In the receiver picker column 0 is is_select, which the user role
// gives as a bool; the check delegate paints it.
class receiver_table_model : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit receiver_table_model(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows the rows of an executed statement; an inactive one empties the
    // model.
    void loadQuery(const QSqlQuery &query);
    // is_select of the row.
    bool isSelected(int row) const;
};
