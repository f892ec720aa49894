#pragma once

#include <QString>

class QModelIndex;
class QTableView;

// The text of a cell as the view shows it at its column's width: the style's
// text rectangle of the cell (beside the item's icon) less its margins, and the display text in the
// item's font, shortened with an ellipsis (the view's elide mode) where it
// is wider, as the style paints it.
QString shownCellText(const QTableView *view, const QModelIndex &index);
