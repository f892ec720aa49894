/*
 * Measures whether table cells, column titles and line edits have room for their texts, and
 * describes those that do not. shownCellText rebuilds the style option and the shortening a view
 * uses when it paints; cutColumns and the non-wrapping branch of cutCells compare its result with
 * the full text. lineEditTextRoom does the measuring for cutLineEditText.
 */
#include "CellTexts.h"

#include "common/widgets/NumberColumns.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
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
    // A style sheet can change the font, so it is applied before any font or metric is read.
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
    // The index's own data now fill in the text, icon and font over the view's defaults. This has
    // to come before the text rectangle is asked for, since an icon narrows it.
    OptionProbe().initStyleOption(&option, index);
    // The style keeps this margin on both sides of the text: with a focus margin of 2 it is 3, so
    // a text rectangle 100 wide leaves 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const qreal room =
        style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).width() - 2 * margin;
    const QFontMetricsF metrics(option.font);
    if (metrics.horizontalAdvance(option.text) <= room)
        return option.text;
    return metrics.elidedText(option.text, option.textElideMode, room);
}

QStringList cutColumns(const QTableView *view, const QList<int> &columns)
{
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    // A missing model gives an entry of its own, so it cannot pass for a view without cut columns.
    if (!model)
        return {QStringLiteral("(no model)")};
    QHeaderView *header = view->horizontalHeader();
    header->ensurePolished();
    const_cast<QTableView *>(view)->ensurePolished();
    for (const int column : columns) {
        if (view->isColumnHidden(column))
            continue;
        const int width = view->columnWidth(column);
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const int titleWidth = header->fontMetrics().horizontalAdvance(title);
        if (titleWidth > width)
            cut << QStringLiteral("column %1: title \"%2\" (%3 > %4)")
                       .arg(column)
                       .arg(title)
                       .arg(titleWidth)
                       .arg(width);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, column);
            const QString text = cell.data().toString();
            const int textWidth = view->fontMetrics().horizontalAdvance(text);
            const QString shown = shownCellText(view, cell);
            // The second test catches texts that fit the column but not the room inside it: 95
            // wide in a column of 100 passes the first, yet with margins of 3 at most 94 is left
            // and the text comes back shortened.
            if (textWidth > width || shown != text)
                cut << QStringLiteral("column %1: \"%2\" shown as \"%3\" (%4 > %5)")
                           .arg(column)
                           .arg(text, shown)
                           .arg(textWidth)
                           .arg(width);
        }
    }
    return cut;
}

int lineEditTextRoom(const QLineEdit *edit)
{
    QStyleOptionFrame option = NumberColumns::lineEditFrameOption(edit);
    // Minus one stands for no measurement yet. Contents 100 wide without the focus and 98 with it
    // give 96, then 94, and 94 is returned.
    int room = -1;
    for (const bool focus : {false, true}) {
        option.state.setFlag(QStyle::State_HasFocus, focus);
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        const int width = contents.width() - 2 * 2;
        room = room < 0 ? width : qMin(room, width);
    }
    return room;
}

QString cutLineEditText(const QLineEdit *edit)
{
    const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    const int room = lineEditTextRoom(edit);
    if (needed <= room)
        return QString();
    return QStringLiteral("%1: \"%2\" (%3 > %4)")
        .arg(edit->objectName(), text)
        .arg(needed)
        .arg(room);
}

QStringList cutCells(const QTableView *view, int column)
{
    QStringList cut;
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return cut;
    const_cast<QTableView *>(view)->ensurePolished();
    const QFontMetrics metrics = view->fontMetrics();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->columnWidth(column) - 2 * margin;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        if (!view->wordWrap()) {
            if (shownCellText(view, index) != text)
                cut << QStringLiteral("row %1: \"%2\" (shown as \"%3\")")
                           .arg(row)
                           .arg(text, shownCellText(view, index));
            continue;
        }
        // The rectangle is practically unlimited in height, so the result tells how high the
        // wrapped text needs to be: a text needing 48 is reported in a row of 40. Wrapping breaks
        // only between words, so one word wider than the room shows up as excess width.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text);
        if (needed.width() > room || needed.height() > view->rowHeight(row))
            cut << QStringLiteral("row %1: \"%2\" (%3x%4 > %5x%6)")
                       .arg(row)
                       .arg(text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room)
                       .arg(view->rowHeight(row));
    }
    return cut;
}
