#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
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

// The rows of the column whose text the view does not show whole: in a view
// that wraps, the text wrapped at the words (Qt::TextWordWrap, the view's
// font) within the cell's text room (the column's width less the style's
// text margins on both sides) is wider than that room, or higher than the
// row; in one that does not, shownCellText is not the whole text. Each as
// "row N: \"text\" (needed > room)".
QStringList cutCells(const QTableView *view, int column);

// The room a line edit has for its text, as it paints it: the style's
// contents rectangle of the edit (inside the frame it draws), less its text
// margins and the 2 px it keeps on each side of the text; the smaller of the
// rooms with and without the focus (a style sheet may draw a wider border
// while it has it).
int lineEditTextRoom(const QLineEdit *edit);

// Empty when the edit shows its text whole (its placeholder when it holds no
// text): the text's width in the edit's font (QFontMetrics) within
// lineEditTextRoom. Else "name: \"text\" (needed > room)".
QString cutLineEditText(const QLineEdit *edit);
