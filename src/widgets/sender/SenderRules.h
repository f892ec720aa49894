#pragma once

#include "widgets/contact/ContactRules.h"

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

// The outcome of a check: the first failing rule's message (in the interface's
// language, empty for a rule that only moves the focus) and field.
struct SenderVerdict
{
    bool ok = true;
    QString message;
    SenderField focus = SenderField::None;
    int rule = 0; // 1-based number of the failing rule, 0 when it passes
};

namespace SenderRules {

constexpr int kAddressLimit = ContactRules::kAddressLimit;

SenderVerdict checkMainland(const SenderInput &input);
// knownCodes: the codes (values) of the country list.
SenderVerdict checkHmt(const SenderInput &input, const QStringList &knownCodes);
SenderVerdict checkOverseas(const SenderInput &input, const QStringList &knownCodes);

// The text rules every contact panel shares (ContactRules).
using ContactRules::Cut;
using ContactRules::cutAddress;
using ContactRules::isAllDigits;
using ContactRules::isEmail;
using ContactRules::isPostOfficeBox;
using ContactRules::overseasAddressLongEnough;
using ContactRules::withoutUnderscores;
// The abbreviated-name word of the simplified name (ContactRules).
QString abbreviationWord(const QString &name);
using ContactRules::CountryItem;
using ContactRules::countryItems;
// The item for a country picked from the address book: an item whose text,
// name or code equals it wins; else the first item whose text contains the
// picked text or is contained in it (an empty text gives the first item).
// -1 when none.
int pickedCountryIndex(const QList<CountryItem> &items, const QString &picked);

} // namespace SenderRules
