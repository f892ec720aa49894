#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

class receiver_table_model;

// The check column (column 0) of the receiver picker: paints the row's
// is_select as a check picture and reports a left-button release as
// clicked(index). It changes nothing itself; the picker writes the flag.
class cb_delegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit cb_delegate(receiver_table_model *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The style's check indicator size centred in the cell.
    static QRect checkIndicatorRect(const QStyleOptionViewItem &option);

signals:
    void clicked(const QModelIndex &index);

private:
    QIcon m_checkedIcon;
    QIcon m_uncheckedIcon;
    receiver_table_model *m_model = nullptr;
};
