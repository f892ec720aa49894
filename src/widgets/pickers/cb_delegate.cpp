/*
 * Draws column 0 as a check picture and turns a left-button release there into a signal, while the
 * other columns go to the standard delegate. The state is read anew at each paint, so whoever
 * handles the signal must change the data and get the view repainted.
 */
#include "cb_delegate.h"

#include "receiver_table_model.h"

#include "common/widgets/OrderHeaderView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

cb_delegate::cb_delegate(receiver_table_model *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_checkedIcon(QStringLiteral(":/show_setting/show_setting/check.png"))
    , m_uncheckedIcon(QStringLiteral(":/show_setting/show_setting/uncheck.png"))
    , m_model(model)
{
}

QRect cb_delegate::checkIndicatorRect(const QStyleOptionViewItem &option)
{
    QStyleOptionButton check;
    // An option without a widget falls back to the application's style.
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QRect indicator =
        style->subElementRect(QStyle::SE_CheckBoxIndicator, &check, option.widget);
    // Integer halves centre the box: a cell at x 100, 50 wide, with a 13-wide indicator gives 100
    // + 25 - 6 = 119.
    return QRect(option.rect.x() + option.rect.width() / 2 - indicator.width() / 2,
                 option.rect.y() + option.rect.height() / 2 - indicator.height() / 2,
                 indicator.width(), indicator.height());
}

void cb_delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    if (index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Without a model the user role is asked instead; receiver_table_model answers it from the
    // same flag in column 0.
    const bool checked =
        m_model ? m_model->isSelected(index.row()) : index.data(Qt::UserRole).toBool();
    drawCheckPicture(painter, option.rect, checked ? m_checkedIcon : m_uncheckedIcon, true, checked,
                     option.widget);
}

QWidget *cb_delegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (index.column() == 0)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

bool cb_delegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit clicked(index);
        // True marks the release as handled; other events in column 0 are declined without
        // reaching the base's handling.
        return true;
    }
    return false;
}
