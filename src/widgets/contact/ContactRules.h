#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The text rules the sender and the receiver panels share: the phone and
// e-mail patterns, the checks of names, addresses and numbers, the
// 200-character cut of an address editor and the texts of the country list.
namespace ContactRules {

constexpr int kAddressLimit = 200;

// The phone pattern of every panel: 1 to 30 digits, "/", "+", "-" and
// blanks, the whole field.
QString phonePattern();
// The e-mail pattern of the editors, anchored with "^" and "$" (its "." is
// a literal dot).
QString emailPattern();
// The e-mail pattern matched by the whole text.
bool isEmail(const QString &text);
// The whole text is "-?[0-9]*" (an empty text included).
bool isAllDigits(const QString &text);
// A character of U+4E00..U+9FA5.
bool hasChinese(const QString &text);
// The overseas length rule: with a CJK ideograph at least 4 characters,
// without one at least one blank (two words). Counted on the trimmed text.
bool overseasAddressLongEnough(const QString &address);
// One of the sixteen spellings of a post-office box, case-insensitive.
bool isPostOfficeBox(const QString &address);
// The word of the abbreviated-name list that the name contains or that
// contains the name; empty when none (or the name is empty).
QString abbreviationWord(const QString &name);

// The address cut: when text is longer than limit, the surplus ending at the
// cursor is removed (the characters entered last); when the cursor stands
// nearer the start than the surplus, the first limit characters are kept and
// the cursor stays (at most limit).
struct Cut
{
    QString text;
    int cursor = 0;
    bool changed = false;
};
Cut cutAddress(const QString &text, int cursor, int limit = kAddressLimit);
// The text without "_", with the cursor moved back by the "_" before it.
Cut withoutUnderscores(const QString &text, int cursor);

// One combo item of the country list.
struct CountryItem
{
    QString name;
    QString code;
    QString text; // name, or "name(code)" in English
};
// The items of the list (name -> code) in its (name) order; hmtOnly keeps
// HK, TW, CN and MO.
QList<CountryItem> countryItems(const QMap<QString, QString> &countries, bool hmtOnly,
                                bool english);

} // namespace ContactRules
