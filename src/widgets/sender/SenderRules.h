#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the sender panels check and change without a widget: the validation
// rules of the three panels, the abbreviated-name words, the 200-character
// address cut, the country items and the choice of a picked country.

// The texts of a sender panel at the moment of a check (line-edit texts
// simplified, the address as the editor holds it).
struct SenderInput
{
    QString name;
    QString phone;
    QString company;
    QString address;
    QString countryText;
    QString countryCode;
    QString postCode;
    QString taxNumber;
    QString email;
};

// The field a failed check points at.
enum class SenderField { None, Name, Phone, Company, Country, PostCode, TaxNumber, Email, Address };

// The outcome of a check: the first failing rule's message (Chinese source
// text, empty for a rule that only moves the focus) and field.
struct SenderVerdict
{
    bool ok = true;
    QString message;
    SenderField focus = SenderField::None;
    int rule = 0; // 1-based number of the failing rule, 0 when it passes
};

namespace SenderRules {

constexpr int kAddressLimit = 200;

SenderVerdict checkMainland(const SenderInput &input);
// knownCodes: the codes (values) of the country list.
SenderVerdict checkHmt(const SenderInput &input, const QStringList &knownCodes);
SenderVerdict checkOverseas(const SenderInput &input, const QStringList &knownCodes);

// The whole text is "-?[0-9]*" (an empty text included).
bool isAllDigits(const QString &text);
// The overseas length rule: with a CJK ideograph at least 4 characters,
// without one at least one blank (two words). Counted on the trimmed text.
bool overseasAddressLongEnough(const QString &address);
// One of the sixteen P.O. box spellings, case-insensitive.
bool isPostOfficeBox(const QString &address);
// The e-mail pattern (its "." is a literal dot).
bool isEmail(const QString &text);
// The word of the abbreviated-name list that the name contains or that
// contains the name; empty when none (or the name is empty).
QString abbreviationWord(const QString &name);

// The address cut: when text is longer than limit, the surplus ending at the
// cursor is removed (the characters entered last); when the cursor stands
// nearer the start than the surplus, the first limit characters are kept.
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
// The items of the list in its (name) order; hmtOnly keeps HK, TW, CN and MO.
QList<CountryItem> countryItems(const QMap<QString, QString> &countries, bool hmtOnly,
                                bool english);
// The item for a country picked from the address book: an item whose text,
// name or code equals it wins; else the first item whose text contains the
// picked text or is contained in it (an empty text gives the first item).
// -1 when none.
int pickedCountryIndex(const QList<CountryItem> &items, const QString &picked);

} // namespace SenderRules
