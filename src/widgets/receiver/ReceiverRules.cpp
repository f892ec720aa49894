/*
 * Holds the receiver rules as functions on plain strings and Entry values, without touching a
 * widget. Pasted text is split into parts, which are then sorted into name, phone and address,
 * loosely by recognise and strictly by recogniseSeas. The three entry checks, for mainland, Hmt
 * and overseas receivers, stop at the first broken rule and return a Check with a message and the
 * field concerned. The order of the tests therefore decides which failure the user meets first.
 * Some failures carry an empty message and only name the field, so callers must cope with both
 * kinds.
 */
#include "ReceiverRules.h"

#include "common/HelperFunctions.h"
#include "widgets/address/AddressParser.h"

#include <QCoreApplication>
#include <QRegExp>

namespace ReceiverRules {

namespace {

// The list is built on the first call and lives until the program ends, so returning a reference
// is fine.
const QStringList &regionCodes()
{
    static const QStringList codes = {QStringLiteral("CN"), QStringLiteral("TW"),
                                      QStringLiteral("MO"), QStringLiteral("HK")};
    return codes;
}

// Splits as the paste boxes do: full-width commas first, else blanks; a
// result of other than three parts is split on commas instead.
QStringList splitPasted(const QString &text)
{
    // Runs of blanks, tabs and line breaks become one blank, so the split on blanks below yields
    // no empty parts between words.
    QString t = text.simplified().trimmed();
    QStringList parts;
    if (t.contains(QChar(0xFF0C))) {
        // Replaced in the text itself, because the fallback split below looks for plain commas.
        t.replace(QChar(0xFF0C), QLatin1Char(','));
        parts = t.split(QLatin1Char(','), Qt::KeepEmptyParts);
    } else {
        parts = t.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    }
    // For example "A B,12345,C D 7" gives four parts on blanks, so it is split again into "A B",
    // "12345" and "C D 7". Four words without a comma end up as one single part.
    if (parts.size() != 3)
        parts = t.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return parts;
}

} // namespace

// Blanks at the ends do not make a new receiver, but letter case and inner blanks do: "12 34" and
// "1234" give different keys.
QString receiverKey(const QString &name, const QString &phone, const QString &address)
{
    return stringMd5Hex(name.trimmed() + phone.trimmed() + address.trimmed());
}

QString duplicateMessage(const QString &name, const QString &phone, const QString &address)
{
    // One arg call with three texts fills the placeholders in a single pass, so a "%2" inside a
    // name is not replaced.
    return QCoreApplication::translate("ReceiverRules", "%1 %2 %3\n收件人已添加！")
        .arg(name.trimmed(), phone.trimmed(), address.trimmed());
}

// Looks for the address, then the phone, then the name. Each find is taken out of the parts, so a
// later step cannot use it again. The name has no pattern of its own and comes from what is left.
Recognised recognise(const QString &text)
{
    QStringList parts = splitPasted(text);
    for (QString &part : parts)
        part = removeControlChars(part);

    Recognised result;
    QStringList regions;
    for (int i = 0; i < parts.size(); ++i) {
        splitAddressRegions(parts.at(i), regions);
        // A part counts as the address once at least two regions are recognised. The loop ends
        // right after takeAt, since removing a part shifts the indexes.
        if (regions.size() >= 2) {
            result.hasAddress = true;
            result.address = parts.takeAt(i);
            break;
        }
    }

    // Anchored at the start only: one leading digit, plus, minus or blank is enough, and the whole
    // part becomes the phone, so "12345x" is taken as it stands.
    const QRegExp phonePattern(QStringLiteral("(^[\\+\\-\\ 0-9]{1,30})"), Qt::CaseSensitive);
    for (int i = 0; i < parts.size(); ++i) {
        if (phonePattern.indexIn(parts.at(i)) != -1) {
            result.hasPhone = true;
            result.phone = parts.takeAt(i);
            break;
        }
    }

    // The shortest remaining part becomes the name, the first one on a tie: from "ABC" and "DE" it
    // is "DE". Parts of 10000 characters or more are passed over, and with no candidate the name
    // is empty.
    int shortest = -1;
    for (int i = 0; i < parts.size(); ++i) {
        const int length = parts.at(i).size();
        if (length < 10000 && (shortest < 0 || length < parts.at(shortest).size()))
            shortest = i;
    }
    result.name = shortest < 0 ? QString() : parts.at(shortest);
    return result;
}

// All or nothing: found is set only if name, phone and address all turn up. When several parts fit
// the same kind, the last one wins.
SeasRecognised recogniseSeas(const QString &text)
{
    const QStringList parts = splitPasted(text);
    SeasRecognised result;
    if (parts.size() < 3)
        return result;
    // Here the whole part must match: either a landline with optional area code and extension, or
    // eleven digits starting with 1 with an optional three-digit prefix.
    const QRegExp phonePattern(
        QStringLiteral("(^(0[0-9]{2,3}\\-)?([2-9][0-9]{6,7})+(\\-[0-9]{1,4})?$)|"
                       "(^((\\(\\d{3}\\))|(\\d{3}\\-))?(1[0-9]\\d{9})$)"));
    QString name;
    QString phone;
    QString address;
    for (const QString &raw : parts) {
        const QString part = raw.simplified().trimmed();
        if (part.isEmpty())
            continue;
        // Tested first, so a company name containing one of these characters counts as the
        // address. Other parts with the word for company are dropped rather than taken as the
        // name.
        if (part.contains(QStringLiteral("省")) || part.contains(QStringLiteral("市"))
            || part.contains(QStringLiteral("区")))
            address = part;
        else if (phonePattern.indexIn(part) != -1)
            phone = part;
        else if (!part.contains(QStringLiteral("公司")))
            name = part;
    }
    if (name.isEmpty() || phone.isEmpty() || address.isEmpty())
        return result;
    result.found = true;
    result.name = name;
    result.phone = phone;
    result.address = address;
    return result;
}

bool containsPoBox(const QString &text)
{
    return ContactRules::isPostOfficeBox(text);
}

// The cursor goes in as the position in the uncut text and comes out as the one to restore; it is
// untouched if nothing was cut. With a limit of 200 and 210 characters, a cursor at 5 is below 10
// and moves to 200, while one at 50 gets the position cutAddress worked out.
QString cutTo200(const QString &text, int &cursor)
{
    const ContactRules::Cut cut = ContactRules::cutAddress(text, cursor, kMaxAddressLength);
    if (cut.changed)
        cursor = cursor < text.size() - kMaxAddressLength ? kMaxAddressLength : cut.cursor;
    return cut.text;
}

bool isRegionCode(const QString &code)
{
    return regionCodes().contains(code);
}

bool needsEmail(const QString &code)
{
    static const QStringList codes = {
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("HR"),
        QStringLiteral("CY"), QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"),
        QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("GR"),
        QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LV"),
        QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("MT"), QStringLiteral("NL"),
        QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SK"),
        QStringLiteral("SI"), QStringLiteral("ES"), QStringLiteral("SE"), QStringLiteral("GB"),
        QStringLiteral("IN")};
    if (code.isEmpty())
        return false;
    // A substring test that respects case: a longer code containing "DE" counts, "de" does not.
    for (const QString &c : codes) {
        if (code.contains(c))
            return true;
    }
    return false;
}

// An exact match on text or code wins over a partial one. With "Niger" and "Nigeria" listed,
// "Niger" gives 0, where the partial pass alone would give 1 because it keeps the last hit. The
// result is -1 if nothing fits, so callers must test for it.
int pickedCountryIndex(const QStringList &texts, const QStringList &codes, const QString &country)
{
    if (!country.isEmpty()) {
        for (int i = 0; i < texts.size(); ++i) {
            // Using value() instead of at() lets codes be shorter than texts; a missing code reads
            // as empty.
            if (texts.at(i) == country || codes.value(i) == country)
                return i;
        }
    }
    int found = -1;
    for (int i = 0; i < texts.size(); ++i) {
        if (country.contains(texts.at(i)) || texts.at(i).contains(country))
            found = i;
    }
    return found;
}

namespace {

// Only marked for translation here; the lookup happens at each use, when the translator has been
// installed.
const char *const kEnglishOnly = QT_TRANSLATE_NOOP(
    "ReceiverRules",
    "寄件人或收件人的国家/地区是海外时，收件人的姓名、公司名称、收件地址必须是英文！");

// Chinese text is accepted only if both ends lie in CN, TW, MO or HK. From CN to HK it passes,
// from CN to US it is refused. An empty code on either side counts as overseas.
bool englishOnlyRefused(const Entry &e)
{
    if (isRegionCode(e.countryCode) && isRegionCode(e.senderCountryCode))
        return false;
    return hasChinese(e.name) || hasChinese(e.company) || hasChinese(e.address);
}

Check checkName(const Entry &e)
{
    if (e.name.isEmpty())
        return Check::fail(QCoreApplication::translate("ReceiverRules", "收件人姓名不能为空！"),
                           Field::None);
    if (e.name.size() < 2)
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人姓名不能小于2个字符！"),
            Field::None);
    return Check::pass();
}

// The map's values are the codes, so a text that is filled in still fails when its code is not
// among them. An empty map refuses every country.
Check checkCountry(const Entry &e, const QMap<QString, QString> &countries)
{
    if (e.countryText.isEmpty())
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人的国家/地区不能为空"), Field::None);
    bool known = false;
    for (auto it = countries.cbegin(); it != countries.cend() && !known; ++it)
        known = it.value() == e.countryCode;
    if (!known)
        return Check::fail(QCoreApplication::translate("ReceiverRules", "收件人的国家/地区不合法"),
                           Field::None);
    return Check::pass();
}

} // namespace

// Missing name, missing phone and an address under 8 characters fail with a field but no message.
// Only the all-digits address brings a text of its own.
Check checkMainland(const Entry &e)
{
    if (e.name.isEmpty())
        return Check::fail(QString(), Field::Name);
    if (e.phone.isEmpty())
        return Check::fail(QString(), Field::Phone);
    const QString address = e.address.trimmed();
    if (address.size() < 8)
        return Check::fail(QString(), Field::Address);
    if (isAllDigits(e.address.trimmed()))
        return Check::fail(QCoreApplication::translate("ReceiverRules", "地址不能全为数字"),
                           Field::Address);
    return Check::pass();
}

Check checkHmt(const Entry &e, const QMap<QString, QString> &countries)
{
    if (englishOnlyRefused(e))
        return Check::fail(QCoreApplication::translate("ReceiverRules", kEnglishOnly), Field::None);
    Check c = checkName(e);
    if (!c.ok)
        return c;
    if (e.phone.isEmpty())
        return Check::fail(QString(), Field::Phone);
    if (e.address.trimmed().size() < 5)
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人的地址不能小于5字符。"),
            Field::Address);
    if (!e.company.isEmpty() && e.company.size() < 5)
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人公司名称不小于5个字符"),
            Field::Company);
    c = checkCountry(e, countries);
    if (!c.ok)
        return c;

    // A number left in a disabled field is treated as absent. With "123" in a disabled field, HK
    // passes this test, while TW still fails for want of a number; both ask the caller to clear
    // the field.
    const bool clearTax = !e.taxNumberEnabled && !e.taxNumber.isEmpty();
    const QString tax = clearTax ? QString() : e.taxNumber;
    Check result;
    if ((e.countryCode == QLatin1String("TW") || e.taxNumberEnabled) && tax.isEmpty())
        result = Check::fail(QCoreApplication::translate(
                                 "ReceiverRules", "需要填写公司税号或者身份证号或者护照号码!"),
                             Field::TaxNumber);
    else if (isAllDigits(e.address.trimmed()))
        result = Check::fail(QCoreApplication::translate("ReceiverRules", "地址不能全为数字"),
                             Field::Address);
    // Set after the branches because assigning Check::fail would overwrite it. The early returns
    // above do not carry the request.
    result.clearTaxNumber = clearTax;
    return result;
}

// Follows the order of checkHmt, with the post code, e-mail and post office box rules added and a
// looser address length.
Check checkSeas(const Entry &e, const QMap<QString, QString> &countries)
{
    if (englishOnlyRefused(e))
        return Check::fail(QCoreApplication::translate("ReceiverRules", kEnglishOnly), Field::None);
    Check c = checkName(e);
    if (!c.ok)
        return c;
    if (e.phone.isEmpty())
        return Check::fail(QString(), Field::Phone);
    if (!overseasAddressLongEnough(e.address))
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人的地址不能小于4字符或两个单词。"),
            Field::Address);
    if (!e.company.isEmpty() && e.company.size() < 5)
        return Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人公司名称不小于5个字符"),
            Field::Company);
    // Only receivers outside CN, TW, MO and HK must give a post code.
    if (e.postCode.isEmpty() && !isRegionCode(e.countryCode))
        return Check::fail(QCoreApplication::translate("ReceiverRules", "收件人的邮政编码不能为空"),
                           Field::PostCode);
    c = checkCountry(e, countries);
    if (!c.ok)
        return c;

    const bool clearTax = !e.taxNumberEnabled && !e.taxNumber.isEmpty();
    const QString tax = clearTax ? QString() : e.taxNumber;
    const bool taxRequired = e.countryCode == QLatin1String("TW")
                             || e.countryCode == QLatin1String("IN") || e.taxNumberEnabled;
    Check result;
    // One chain, so the first broken rule is reported. For IN, tax numbers of 5 and of 20
    // characters still pass, 4 and 21 fail. A missing e-mail matters only for the countries of
    // needsEmail, whereas a malformed one is refused everywhere but TW.
    if (taxRequired && tax.isEmpty())
        result = Check::fail(
            QCoreApplication::translate("ReceiverRules",
                                        "收件人统编号需要填写公司税号或者身份证号或者护照号码!"),
            Field::TaxNumber);
    else if (taxRequired && e.countryCode == QLatin1String("IN")
             && (tax.size() < 5 || tax.size() > 20))
        result = Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人统编号长度不得小于5或者大于20!"),
            Field::TaxNumber);
    else if (e.email.isEmpty() && needsEmail(e.countryCode))
        result = Check::fail(QCoreApplication::translate("ReceiverRules", "收件人的邮箱不能为空。"),
                             Field::Email);
    else if (!e.email.isEmpty() && !isEmail(e.email) && e.countryCode != QLatin1String("TW"))
        result = Check::fail(
            QCoreApplication::translate("ReceiverRules", "收件人的邮箱格式不正确。"), Field::Email);
    else if (isAllDigits(e.company))
        result = Check::fail(QCoreApplication::translate("ReceiverRules", "请输入正确的公司名称！"),
                             Field::Company);
    else if (isAllDigits(e.address.trimmed()))
        result = Check::fail(QCoreApplication::translate("ReceiverRules", "地址不能全为数字"),
                             Field::Address);
    else if (containsPoBox(e.address))
        result = Check::fail(QCoreApplication::translate("ReceiverRules", "暂不支持P.O.BOX地址"),
                             Field::None);
    result.clearTaxNumber = clearTax;
    return result;
}

} // namespace ReceiverRules
