#pragma once

#include <QMap>
#include <QString>

class QFontMetrics;
class QTableView;

// The numbers a clerk looks up (waybill numbers, phone numbers, times) shown
// whole in a list: their columns are at least as wide as a cell needs for a
// whole number in the view's own font and style, in every interface language.
namespace NumberColumns {

// The longest phone text the phone fields take: up to 30 digits, blanks, "+",
// "-" and "/" (a landline with its area code and extension, "/" and a mobile
// number: "0755-81000000-1234/13800000000").
constexpr int kPhoneLength = 30;

enum Kind {
    Waybill,        // "KX" and 13 digits
    MarkedWaybill,  // a waybill number after the mark of a higher express type (a small icon)
    Phone,          // kPhoneLength characters of a phone number
    DateTime,       // "yyyy-MM-dd hh:mm:ss"
    DateTimeMillis, // "yyyy-MM-dd hh:mm:ss.zzz"
};

// The widest text of the kind in these metrics: every digit the widest one
// (a phone's first character "+" where that is wider).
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
