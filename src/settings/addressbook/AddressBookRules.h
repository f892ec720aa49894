#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "common/AccountChoice.h"
#include "common/DepartmentRecord.h"
#include "database/DatabaseOperator.h"

// The rules of the address-book pages and entry dialogs that need no widget.
namespace AddressBookRules {

// ---- account selector ----

// The data permissions that steer one book's account selector.
struct Permissions
{
    int unrestricted; // sender 10, receiver 2
    int restricted;   // sender 9, receiver 3
    static Permissions forBook(int addressType);
};

// Who is logged in, as the selector sees it.
struct Session
{
    int accountType = 0; // 1 main account, 2 sub-account
    std::function<bool(int)> hasDataPermission;
};

// Whether the book shows an account selector at all.
bool selectorBuilt(int addressType, const Session &session);
// Whether the selector offers every department ("全部" first).
bool selectorUnrestricted(int addressType, const Session &session);

// The items of the selector: "全部" (unrestricted only), "本账号" (data: the
// user's own id), then each shown department and its sub-accounts
// ("department:name").
QVector<AccountChoice::Item> accountItems(int addressType, const Session &session,
                                          const QString &ownUserId, const QString &deptCode,
                                          const QVector<DepartmentRecord> &departments);

// The account part of the filter for the chosen item (kind None: none).
void applyAccount(DatabaseOperator::AddressBookFilter &filter, int addressType,
                  const Session &session, const AccountChoice::Entry &entry);

// ---- entry dialog ----

// 1 empty (after trimming), 3 holds a listed character, 2 only decimal
// digits, 0 otherwise.
int classifyText(const QString &text, const QString &characters);
// The street without a leading "中国大陆", "中国" or "大陆", trimmed.
QString stripCountryWords(const QString &street);

struct Recognized
{
    QString name;
    QString phone;
    QString address;
    bool complete = false;
};
// Splits pasted "name, phone, address" text (full-width commas or spaces);
// regions appends the regions it recognises in one part.
Recognized recognize(const QString &text,
                     const std::function<void(const QString &, QStringList &)> &regions);

} // namespace AddressBookRules
