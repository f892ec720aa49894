#include "CellTexts.h"

#include <QFontMetricsF>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// The item options as a styled delegate fills them for painting.
class OptionProbe : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::initStyleOption;
};

} // namespace

QString shownCellText(const QTableView *view, const QModelIndex &index)
{
    const_cast<QTableView *>(view)->ensurePolished();
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.textElideMode = view->textElideMode();
    option.rect = view->visualRect(index);
    const QStyle *style = view->style();
    // The icon room as the view gives it to its items.
    const int side = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(side, side);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    OptionProbe().initStyleOption(&option, index);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const qreal room =
        style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).width() - 2 * margin;
    const QFontMetricsF metrics(option.font);
    if (metrics.horizontalAdvance(option.text) <= room)
        return option.text;
    return metrics.elidedText(option.text, option.textElideMode, room);
}
