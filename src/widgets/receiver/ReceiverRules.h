#pragma once

#include "widgets/contact/ContactRules.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The rules of the receiver panels that need no widget: the receiver key,
// recognition of pasted receiver text, the validation of the three entry
// forms and the small text rules (200-character cut, abbreviated names).

namespace ReceiverRules {

// stringMd5Hex of name + phone + address, each trimmed, no separator.
QString receiverKey(const QString &name, const QString &phone, const QString &address);

// "name phone address\n收件人已添加！" (the three trimmed).
QString duplicateMessage(const QString &name, const QString &phone, const QString &address);

// What a pasted text gives the mainland and Hmt panels. An address or phone
// that was not found is left as the panel had it; the name is always set
// (empty when no part is left).
struct Recognised
{
    bool hasAddress = false;
    QString address;
    bool hasPhone = false;
    QString phone;
    QString name;
};
Recognised recognise(const QString &text);

// The overseas variant (省/市/区 for the address, a mainland phone pattern):
// filled only when name, phone and address were all found.
struct SeasRecognised
{
    bool found = false;
    QString name;
    QString phone;
    QString address;
};
SeasRecognised recogniseSeas(const QString &text);

// The text rules every contact panel shares (ContactRules).
using ContactRules::abbreviationWord;
using ContactRules::hasChinese;
using ContactRules::isAllDigits;
using ContactRules::isEmail;
using ContactRules::overseasAddressLongEnough;
// One of the 16 spellings of a post-office box, case-insensitive.
bool containsPoBox(const QString &text);

// The cut of an address longer than 200 characters: the surplus that ends at
// the cursor is dropped. When the cursor is nearer the start than the
// surplus, the first 200 characters are kept. Returns the new text and sets
// cursor to where the dropped stretch began.
QString cutTo200(const QString &text, int &cursor);
constexpr int kMaxAddressLength = ContactRules::kAddressLimit;

// The field a failed check moves the focus to.
enum class Field { None, Name, Phone, Company, Address, PostCode, Country, TaxNumber, Email };

struct Check
{
    bool ok = true;
    QString message; // empty: the focus alone tells
    Field focus = Field::None;
    // The tax number field is disabled and holds text: the panel empties it
    // (set when the check got that far).
    bool clearTaxNumber = false;

    static Check pass() { return {}; }
    static Check fail(const QString &message, Field focus)
    {
        Check c;
        c.ok = false;
        c.message = message;
        c.focus = focus;
        return c;
    }
};

// The entry of a receiver panel as its checks read it. Name, phone, company,
// tax number, post code and e-mail as the labelled fields give them
// (simplified); the address as the editor's plain text.
struct Entry
{
    QString name;
    QString phone;
    QString company;
    QString address;
    QString countryText;
    QString countryCode;
    QString senderCountryCode;
    QString postCode;
    QString email;
    QString taxNumber;
    bool taxNumberEnabled = false;
};

Check checkMainland(const Entry &entry);
// countries: name -> code, the known countries.
Check checkHmt(const Entry &entry, const QMap<QString, QString> &countries);
Check checkSeas(const Entry &entry, const QMap<QString, QString> &countries);

// The four codes of the Hmt region and the mainland.
bool isRegionCode(const QString &code);
// Destinations that need an e-mail address.
bool needsEmail(const QString &code);

// Index of the item a picked row's country selects, from the item texts and
// codes: an item whose text or code equals the country wins; else the last
// item whose text occurs in the country or contains it (every item for an
// empty country); -1 when none.
int pickedCountryIndex(const QStringList &texts, const QStringList &codes, const QString &country);

} // namespace ReceiverRules
