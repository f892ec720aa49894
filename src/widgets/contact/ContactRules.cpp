/*
 * Checks and reshapes the text of contact fields, each function working only on its arguments and
 * returning a new value. The pattern checks go through wholeMatch(), while the box and
 * abbreviation checks search for substrings. cutAddress() and withoutUnderscores() return the new
 * text together with a cursor already moved to fit it, so a caller should apply both and can skip
 * the update when changed is false.
 */
#include "ContactRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace ContactRules {

namespace {

// Left without anchors because emailPattern() adds "^" and "$" itself, while isEmail() anchors it
// through wholeMatch().
const char kEmail[] = "[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9_-]+)+";

bool wholeMatch(const QString &pattern, const QString &text)
{
    // A bare "$" would also match before a final line break; the anchored form has to cover every
    // character.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

} // namespace

QString phonePattern()
{
    return QStringLiteral("(^[\\/\\+\\-\\s0-9]{1,30}$)");
}

QString emailPattern()
{
    return QLatin1Char('^') + QLatin1String(kEmail) + QLatin1Char('$');
}

bool isEmail(const QString &text)
{
    return wholeMatch(QLatin1String(kEmail), text);
}

bool isAllDigits(const QString &text)
{
    return wholeMatch(QStringLiteral("-?[0-9]*"), text);
}

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    }
    return false;
}

bool overseasAddressLongEnough(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    if (hasChinese(text))
        return text.size() >= 4;
    return text.contains(QLatin1Char(' '));
}

bool isPostOfficeBox(const QString &address)
{
    const QString upper = address.toUpper();
    // Two choices in each of four places give the sixteen spellings. "p.o.box" is found as
    // "P.O.BOX", with both dots and both letters O.
    for (const QString &first : {QStringLiteral("O"), QStringLiteral("0")}) {
        for (const QString &second : {QStringLiteral("O"), QStringLiteral("0")}) {
            for (const QString &dot1 : {QString(), QStringLiteral(".")}) {
                for (const QString &dot2 : {QString(), QStringLiteral(".")}) {
                    const QString spelling = QStringLiteral("P") + dot1 + first + dot2
                                             + QStringLiteral("B") + second + QStringLiteral("X");
                    if (upper.contains(spelling))
                        return true;
                }
            }
        }
    }
    return false;
}

QString abbreviationWord(const QString &name)
{
    if (name.isEmpty())
        return QString();
    static const QStringList words = {
        QStringLiteral("先生"), QStringLiteral("小姐"), QStringLiteral("女士"),
        QStringLiteral("Mr"),   QStringLiteral("Ms"),   QStringLiteral("MISS"),
        QStringLiteral("私人"), QStringLiteral("个人"), QStringLiteral("哥"),
        QStringLiteral("阿"),   QStringLiteral("氏")};
    for (const QString &word : words) {
        // Both directions count, so the single character "生" yields "先生". The first hit in list
        // order wins, and case matters.
        if (name.contains(word) || word.contains(name))
            return word;
    }
    return QString();
}

Cut cutAddress(const QString &text, int cursor, int limit)
{
    Cut cut;
    cut.text = text;
    cut.cursor = qBound(0, cursor, text.size());
    const int surplus = text.size() - limit;
    if (surplus <= 0)
        return cut;
    cut.changed = true;
    // With limit 200, a text of 205 and the cursor at 100, characters 95 to 99 go and the cursor
    // moves to 95. With the cursor at 3 there are not five characters before it, so the tail is
    // dropped instead.
    if (cut.cursor >= surplus) {
        cut.text.remove(cut.cursor - surplus, surplus);
        cut.cursor -= surplus;
    } else {
        cut.text = text.left(limit);
        // The bound matters for long pastes: 500 characters with the cursor at 250 have a surplus
        // of 300, and the cursor ends at 200.
        cut.cursor = qMin(cut.cursor, limit);
    }
    return cut;
}

Cut withoutUnderscores(const QString &text, int cursor)
{
    Cut cut;
    cut.cursor = qBound(0, cursor, text.size());
    cut.changed = text.contains(QLatin1Char('_'));
    cut.text = text;
    if (!cut.changed)
        return cut;
    // Counted on the original text, before the removal: "a_b_c" with the cursor at 4 becomes "abc"
    // with the cursor at 2.
    cut.cursor -= text.left(cut.cursor).count(QLatin1Char('_'));
    cut.text.remove(QLatin1Char('_'));
    return cut;
}

QList<CountryItem> countryItems(const QMap<QString, QString> &countries, bool hmtOnly, bool english)
{
    static const QStringList hmtCodes = {QStringLiteral("HK"), QStringLiteral("TW"),
                                         QStringLiteral("CN"), QStringLiteral("MO")};
    QList<CountryItem> items;
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
        // The filter compares codes, so it does not depend on the language of the names.
        if (hmtOnly && !hmtCodes.contains(it.value()))
            continue;
        CountryItem item;
        item.name = it.key();
        item.code = it.value();
        item.text =
            english ? it.key() + QLatin1Char('(') + it.value() + QLatin1Char(')') : it.key();
        items << item;
    }
    return items;
}

} // namespace ContactRules
