#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStyleOptionFrame>

class QFontMetrics;
class QLineEdit;
class QTableView;

// The numbers a clerk looks up (waybill numbers, phone numbers, times, order
// ids) shown whole in a list: their columns are at least as wide as a cell
// needs for a whole number in the view's own font and style, in every
// interface language; so are the columns of coded values for their texts, and
// a date field for its date.
namespace NumberColumns {

// The longest phone text the phone fields take: up to 30 digits, blanks, "+",
// "-" and "/" (a landline with its area code and extension, "/" and a mobile
// number: "0755-81000000-1234/13800000000").
constexpr int kPhoneLength = 30;

// The longest order id a list makes room for: the length order_id is
// declared with. Order ids are the customer's own (typed into the order
// window or imported, any printable ASCII) or the gateway's (an order
// grabbed or searched there); no length is checked on the way in, so a
// longer one is shown shortened.
constexpr int kOrderIdLength = 64;

// The longest collection (代收) card number a list makes room for: the
// gateway's card numbers on monitored waybills run to 16 digits (the order
// window takes 10).
constexpr int kCardLength = 16;

enum Kind {
    Waybill,         // "KX" and 13 digits
    MarkedWaybill,   // a waybill number after the mark of a higher express type (a small icon)
    Phone,           // kPhoneLength characters of a phone number
    DateTime,        // "yyyy-MM-dd hh:mm:ss"
    DateTimeMillis,  // "yyyy-MM-dd hh:mm:ss.zzz"
    DateTimeMinutes, // "yyyy-MM-dd hh:mm" (the date-range fields)
    CardNumber,      // kCardLength digits of a collection card number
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
// Widens the column, when shown, to the widest of the texts (each cut to
// maxLength characters when maxLength > 0) and to its title: a column of
// coded values takes every text its codes show, one of free numbers (order
// ids) the texts of the rows it holds. As widen, it never narrows a column.
void widenToTexts(QTableView *view, int column, const QStringList &texts, int maxLength = 0);
// The width a line edit needs to show the text whole, with and without the
// focus (a style sheet may draw a wider border while it has it): the text in
// the edit's font, the 2 px the edit keeps on each side of it, its text and
// contents margins and the frame its style draws.
int lineEditWidth(const QLineEdit *edit, const QString &text);
// The frame option of a line edit as the edit fills it for painting (its
// style sheet polished first), without the focus.
QStyleOptionFrame lineEditFrameOption(const QLineEdit *edit);

} // namespace NumberColumns
