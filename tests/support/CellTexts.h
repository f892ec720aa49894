#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QModelIndex;
class QTableView;

// The text of a cell as the view shows it at its column's width: the style's
// text rectangle of the cell (beside the item's icon) less its margins, and the display text in the
// item's font, shortened with an ellipsis (the view's elide mode) where it
// is wider, as the style paints it.
QString shownCellText(const QTableView *view, const QModelIndex &index);

// The columns among these, shown, that are narrower than their title or than
// a cell of the rows the model holds: the column's width is less than the
// title's width in the header's font (QFontMetrics) or the cell's display text
// in the view's font, or the cell is shown shortened (shownCellText). Each as
// "column N: what (needed > width)".
QStringList cutColumns(const QTableView *view, const QList<int> &columns);
