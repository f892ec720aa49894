/*
 * Builds the pieces of a server order search as plain data: terms cut from typed text, an SQL
 * condition with bound values, and the account key of the request body. parse feeds condition, and
 * applyAccount tells whether the result has to pass through restrictToSubmitted. The functions
 * keep no state of their own beyond constant column lists.
 */
#include "OrderSearchTerms.h"

#include <QJsonArray>

namespace OrderSearchTerms {

namespace {

const QString kSubmitted = QStringLiteral("order_status > '0'");

QString contains(const QString &term)
{
    return QLatin1Char('%') + term + QLatin1Char('%');
}

} // namespace

QStringList parse(const QString &text)
{
    QStringList terms;
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    // The loop works on a copy of each part, so the commas can be replaced in place. "A1,B2 C3"
    // gives A1, B2, C3; a lone "," between blanks gives nothing.
    for (QString part : parts) {
        if (!part.contains(QLatin1Char(',')) && !part.contains(QChar(0xFF0C))) {
            terms << part; // an empty text gives its one empty part here
            continue;
        }
        part.replace(QChar(0xFF0C), QLatin1Char(','));
        for (const QString &piece : part.split(QLatin1Char(',')))
            if (!piece.isEmpty())
                terms << piece;
    }
    return terms;
}

bool isLikeColumn(const QString &column)
{
    static const QStringList like{"re_contact", "re_address", "de_contact", "de_address",
                                  "item_name",  "item_attr",  "de_company", "re_company",
                                  "re_tel",     "de_tel"};
    return like.contains(column);
}

bool isMaskedColumn(const QString &column)
{
    static const QStringList masked{"re_contact", "re_address", "de_contact",
                                    "de_address", "re_tel",     "de_tel"};
    return masked.contains(column);
}

DatabaseOperator::ListCondition condition(const QString &column, const QStringList &terms,
                                          bool masked)
{
    QStringList used;
    for (const QString &term : terms)
        if (!term.isEmpty())
            used << term;
    DatabaseOperator::ListCondition c;
    if (used.isEmpty())
        return c;
    if (isLikeColumn(column)) {
        QStringList parts;
        // One placeholder and one value are added per turn, which keeps the values in placeholder
        // order.
        for (const QString &term : qAsConst(used)) {
            parts << column + QStringLiteral(" like ?");
            c.values << contains(term);
        }
        c.sql = parts.join(QStringLiteral(" or "));
        // Under masking the submitted rows hold masked texts, so the gateway's
        // search decides for them; unsubmitted rows are stored as typed and
        // must still match.
        if (masked && isMaskedColumn(column))
            c.sql = QStringLiteral("order_status > '0' or (") + c.sql + QLatin1Char(')');
        return c;
    }
    QStringList marks;
    QStringList alternatives;
    for (const QString &term : qAsConst(used)) {
        marks << QStringLiteral("?");
        c.values << term;
    }
    // This second loop must stay after the first: the "in" placeholders come first in the SQL, so
    // for A and B the values have to be A, B, %A%, %B%.
    for (const QString &term : qAsConst(used)) {
        alternatives << QStringLiteral(" waybill_sub_no like ?");
        c.values << contains(term);
    }
    c.sql = column + QStringLiteral(" in(") + marks.join(QLatin1Char(','))
            + QStringLiteral(") or (") + alternatives.join(QStringLiteral(" or "))
            + QStringLiteral(" )");
    return c;
}

bool applyAccount(QJsonObject &body, const AccountChoice::Entry &entry, const Account &account)
{
    // A sub-account without either data permission adds no key and leaves the list unrestricted.
    const bool main = account.accountType == 1;
    const bool sub = account.accountType == 2 && (account.allData || account.departmentData);
    if (!main && !sub)
        return false;
    const QString value = entry.data.toString();
    switch (entry.kind) {
    case AccountChoice::OwnAccount:
        body.insert(QStringLiteral("isLoginUser"), entry.data.toInt());
        return true;
    case AccountChoice::Department:
        body.insert(QStringLiteral("deptRelateCode"), value);
        // A main account is restricted for any department, a sub-account only for one other than
        // its own. The user case below follows the same pattern with the user id.
        return main || value != account.deptRelateCode;
    case AccountChoice::User:
        body.insert(QStringLiteral("orderUserId"), value);
        return main || value != account.userId;
    case AccountChoice::Everyone:
    case AccountChoice::None:
        break;
    }
    return false; // "全部", or no entry at all
}

DatabaseOperator::ListCondition restrictToSubmitted(const DatabaseOperator::ListCondition &c)
{
    if (c.isEmpty())
        return {kSubmitted, {}};
    // The parentheses are needed because "and" binds tighter than "or": without them only the last
    // alternative would be restricted. The added part has no placeholder, so the values pass
    // unchanged.
    return {QLatin1Char('(') + c.sql + QStringLiteral(") and ") + kSubmitted, c.values};
}

} // namespace OrderSearchTerms
