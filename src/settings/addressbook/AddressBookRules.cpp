/*
 * Decides which accounts' entries an address-book view may list, and takes apart text typed or
 * pasted into an entry. For the selector, the session and address type give two permission
 * numbers; these settle whether a selector exists and how wide it is, and applyAccount() turns the
 * chosen entry into a database filter under the same test. The text functions are independent of
 * that: they classify a string, strip a country prefix, or sort pasted parts into address, phone
 * and name.
 */
#include "AddressBookRules.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "common/HelperFunctions.h"

namespace AddressBookRules {

Permissions Permissions::forBook(int addressType)
{
    return addressType == 0 ? Permissions{10, 9} : Permissions{2, 3};
}

namespace {
bool permitted(const Session &session, int index)
{
    // Calling an empty std::function would throw, so a session without the callback counts as
    // having no permission.
    return session.hasDataPermission && session.hasDataPermission(index);
}
} // namespace

bool selectorBuilt(int addressType, const Session &session)
{
    const Permissions p = Permissions::forBook(addressType);
    // A main account needs no permission; a sub-account needs either of the book's two. Any other
    // account type gets no selector.
    return session.accountType == 1
           || (session.accountType == 2
               && (permitted(session, p.unrestricted) || permitted(session, p.restricted)));
}

bool selectorUnrestricted(int addressType, const Session &session)
{
    return session.accountType == 1
           || (session.accountType == 2
               && permitted(session, Permissions::forBook(addressType).unrestricted));
}

QVector<AccountChoice::Item> accountItems(int addressType, const Session &session,
                                          const QString &ownUserId, const QString &deptCode,
                                          const QVector<DepartmentRecord> &departments)
{
    return AccountChoice::items(selectorUnrestricted(addressType, session),
                                QCoreApplication::translate("AddressBookRules", "全部"),
                                QCoreApplication::translate("AddressBookRules", "本账号"),
                                ownUserId, departments, deptCode);
}

void applyAccount(DatabaseOperator::AddressBookFilter &filter, int addressType,
                  const Session &session, const AccountChoice::Entry &entry)
{
    using Filter = DatabaseOperator::AddressBookFilter;
    // Reset before the early return, so that a reused filter keeps no account from an earlier
    // choice when the book has no selector.
    filter.account = Filter::AnyAccount;
    filter.accountValue.clear();
    if (!selectorBuilt(addressType, session))
        return;
    switch (entry.kind) {
    case AccountChoice::OwnAccount:
        // A main account's own rows belong to no department and no
        // sub-account; a sub-account's are those it entered.
        if (session.accountType == 1) {
            filter.account = Filter::OwnRows;
        } else {
            filter.account = Filter::OrderUser;
            filter.accountValue = entry.data.toString();
        }
        break;
    case AccountChoice::Department:
        filter.account = Filter::Department;
        filter.accountValue = entry.data.toString();
        break;
    case AccountChoice::User:
        filter.account = Filter::OrderUser;
        filter.accountValue = entry.data.toString();
        break;
    // Both keep the AnyAccount set above.
    case AccountChoice::Everyone:
    case AccountChoice::None:
        break;
    }
}

int classifyText(const QString &text, const QString &characters)
{
    // Blank text is settled first, so spaces alone give 1 even when characters contains a space.
    if (text.trimmed().isEmpty())
        return 1;
    // Listed characters win over digits: with "#" listed, "12#" gives 3, "12" gives 2 and "12a"
    // gives 0.
    for (const QChar c : text)
        if (characters.contains(c))
            return 3;
    for (const QChar c : text)
        if (!c.isDigit())
            return 0;
    return 2;
}

QString stripCountryWords(const QString &street)
{
    QString text = street;
    // The longest prefix is tried first; otherwise "中国大陆北京" would lose only two characters and
    // keep "大陆".
    if (text.startsWith(QStringLiteral("中国大陆")))
        text.remove(0, 4);
    else if (text.startsWith(QStringLiteral("中国")) || text.startsWith(QStringLiteral("大陆")))
        text.remove(0, 2);
    return text.trimmed();
}

Recognized recognize(const QString &input,
                     const std::function<void(const QString &, QStringList &)> &regions)
{
    Recognized result;
    // Line breaks and tabs become single spaces here, so text pasted over three lines splits like
    // text with spaces.
    const QString text = input.simplified();
    if (text.isEmpty())
        return result;
    QStringList parts;
    QString replaced = text;
    if (!text.contains(QChar(0xFF0C))) {
        parts = text.split(QLatin1Char(' '));
    } else {
        replaced.replace(QChar(0xFF0C), QLatin1Char(','));
        parts = replaced.split(QLatin1Char(','));
    }
    // Spaces did not give three parts, so commas are tried: "Li,555 0100,Main Road" splits into
    // four at spaces but three at commas.
    if (parts.size() != 3)
        parts = replaced.split(QLatin1Char(','));
    for (QString &part : parts)
        part = removeControlChars(part);

    QStringList found;
    for (int i = 0; i < parts.size(); ++i) {
        if (regions)
            regions(parts.at(i), found);
        if (found.size() > 1) {
            // The address leaves the list before the phone search, because the phone pattern is
            // anchored only at the start and would also match an address beginning with a number.
            result.address = parts.takeAt(i);
            break;
        }
    }
    static const QRegularExpression phonePattern(QStringLiteral("^[\\+\\-\\ 0-9]{1,30}"));
    for (int i = 0; i < parts.size(); ++i) {
        if (phonePattern.match(parts.at(i)).hasMatch()) {
            result.phone = parts.takeAt(i);
            break;
        }
    }
    int best = -1;
    for (int i = 0; i < parts.size(); ++i) {
        const int length = parts.at(i).size();
        if (length >= 10000)
            continue;
        // The shortest part left becomes the name, the first one on a tie: from "Li" and "office"
        // it takes "Li", and the other is dropped.
        if (best < 0 || length < parts.at(best).size())
            best = i;
    }
    if (best >= 0)
        result.name = parts.at(best);
    result.complete =
        !result.name.isEmpty() && !result.phone.isEmpty() && !result.address.isEmpty();
    return result;
}

} // namespace AddressBookRules
