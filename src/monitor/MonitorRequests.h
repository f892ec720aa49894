#pragma once

#include "common/AccountChoice.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// Addresses and bodies of the monitoring service's requests, and the account
// keys a date query carries. No widgets: the page hands in what its controls
// show.
namespace MonitorRequests {

// What a request of the page asks for; it comes back with its reply.
enum Kind { NumberSearch = 3, DateRange = 4, RouteDetail = 7 };

// The tag a request of the monitoring windows carries: the sender's running
// number of the request with the kind of what it asks (below kKindBits). A
// reply whose number is not the sender's latest belongs to a request that a
// newer one replaced.
constexpr int kKindBits = 16;
constexpr int requestTag(int number, int kind)
{
    return number * kKindBits + kind;
}
constexpr int tagKind(int tagged)
{
    return tagged % kKindBits;
}
constexpr int tagNumber(int tagged)
{
    return tagged / kKindBits;
}

constexpr int kRowsPerRequest = 1000;
constexpr int kMaxNumbers = 1000;
constexpr int kDefaultTimeout = 10000;

// A page of a query that is lost or malformed is asked again kPageRetries
// times, each after the pause; then the query ends and says the list is not
// whole. The pause is shared by every page (tests shorten it; 0 or less
// restores the default).
constexpr int kPageRetries = 2;
constexpr int kDefaultRetryPauseMs = 2000;
int retryPauseMs();
void setRetryPauseMs(int ms);

// Whether the "f00Bos" of a date-range page can be taken: "lists" an array
// and "pages" a whole number (as a number or a text). A page without them
// would end the query as if it were the last one. A page of a number search
// needs its "lists" array only.
bool datePageUsable(const QJsonObject &f00Bos);
bool numberPageUsable(const QJsonObject &f00Bos);

// The time-out of the page: "timeout" of 0 or below would fire without end.
int usableTimeout(int configured);

// base + "/f13/<page>/<rows>" and base + "/f20".
QString queryUrl(const QString &base, int page, int rows = kRowsPerRequest);
QString routeUrl(const QString &base);

// {"inputTimeStart": "yyyy-MM-dd hh:mm:00", "inputTimeEnd": "yyyy-MM-dd hh:mm:59"},
// the instants in China time, plus the account keys.
QByteArray dateBody(const QDateTime &start, const QDateTime &end, const QJsonObject &accountKeys);
QByteArray numbersBody(const QStringList &numbers);
// ["<number>"] as a JSON array.
QByteArray routeBody(const QString &waybillNo);

// The account choice of the page: the account's kind and permissions and
// the combo item selected (its stored kind and data).
struct AccountSelection
{
    int accountType = 0;           // 1 main account, 2 sub-account
    bool mayChooseAll = false;     // data permission 6
    bool mayChooseOwnDept = false; // data permission 7
    AccountChoice::Entry entry;
};
// Whether the account gets the account combo at all.
bool hasAccountChoice(int accountType, bool mayChooseAll, bool mayChooseOwnDept);
// At most one of "isLoginUser", "deptRelateCode" and "orderUserId".
QJsonObject accountKeys(const AccountSelection &choice);

// The five totals of a query reply, tiles 1..5.
struct StatusTotals
{
    int n[5] = {0, 0, 0, 0, 0};
    void add(const StatusTotals &other);
};
StatusTotals readTotals(const QJsonObject &obj);

} // namespace MonitorRequests
