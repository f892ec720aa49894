#pragma once

#include <QMap>
#include <QString>

class QFontMetrics;
class QTableView;

// The numbers a clerk looks up (waybill numbers, mobile numbers) shown whole
// in a list: their columns are at least as wide as a cell needs for a whole
// number in the view's own font and style, in every interface language.
namespace NumberColumns {

enum Kind {
    Waybill,       // "KX" and 13 digits
    MarkedWaybill, // a waybill number after the mark of a higher express type (a small icon)
    Phone,         // 11 digits
};

// The widest text of the kind in these metrics: every digit the widest one.
QString sample(Kind kind, const QFontMetrics &metrics);
// The width a cell of the view needs to show text whole: the text in the
// view's font, the item margins of the view's style and the grid line and,
// with an icon, the view's icon size beside the text.
int cellWidth(const QTableView *view, const QString &text, bool icon = false);
// Widens each shown column of the map narrower than a whole number of its
// kind, or than its title. Columns the header sizes itself (stretch, resize to
// contents) stay as they are.
void widen(QTableView *view, const QMap<int, Kind> &columns);

} // namespace NumberColumns
