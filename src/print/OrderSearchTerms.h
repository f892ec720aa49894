#pragma once

#include "common/AccountChoice.h"
#include "database/DatabaseOperator.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The delivery page's server search without the page: the terms of the quick
// search, the local condition they select, and the account keys of the
// request bodies. Every typed text is a bound value of the condition.
namespace OrderSearchTerms {

// Terms of a quick-search text. The text is trimmed and simplified; blanks,
// "," and "，" separate terms and empty pieces between commas are dropped.
// An empty text gives one empty term; a text of nothing but commas and
// blanks gives no term at all (nothing is to be searched).
QStringList parse(const QString &text);

// Whether the column's local match is "like" (else the list form).
bool isLikeColumn(const QString &column);
// Whether the column holds masked text in stored server orders when the
// session masks contact data.
bool isMaskedColumn(const QString &column);

// The local condition of the terms on an order_waybill column (only the
// non-empty terms count):
//   like form: "re_contact like ? or re_contact like ?" with "%A%", "%B%";
//   list form: "waybill_no in(?,?) or ( waybill_sub_no like ? or  waybill_sub_no like ? )"
//              with "A", "B", "%A%", "%B%".
// Empty without a non-empty term, and empty for a masked column when masked
// is set (the gateway has filtered already; the local texts are masked).
DatabaseOperator::ListCondition condition(const QString &column, const QStringList &terms,
                                          bool masked);

// The logged-in account, as the account rule needs it.
struct Account
{
    int accountType = 0;        // 1 main account, 2 sub-account
    bool allData = false;       // data permission 0: the whole company
    bool departmentData = false; // data permission 1: the own department
    QString userId;
    QString deptRelateCode;
};

// Adds the account key of the entry to body ("isLoginUser" for "本账号",
// "deptRelateCode" for a department, "orderUserId" for a sub-user; nothing
// for "全部") and returns whether the list is to be restricted to submitted
// orders.
bool applyAccount(QJsonObject &body, const AccountChoice::Entry &entry, const Account &account);

// The condition restricted to submitted orders: "(...) and order_status > '0'",
// or "order_status > '0'" for the empty condition.
DatabaseOperator::ListCondition restrictToSubmitted(const DatabaseOperator::ListCondition &c);

} // namespace OrderSearchTerms
