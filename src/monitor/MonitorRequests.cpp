/*
 * Builds the addresses and JSON bodies of the monitoring queries, and judges and sums up what
 * comes back. For a date query, accountKeys() turns the selected account entry into a key that
 * dateBody() merges with the time window; number searches and route queries carry waybill numbers
 * alone. The functions work on their arguments only, apart from the retry pause, which is shared
 * by the whole process.
 */
#include "MonitorRequests.h"

#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "platform/ChinaTime.h"

#include <QJsonArray>
#include <atomic>
#include <QJsonDocument>

namespace MonitorRequests {

int usableTimeout(int configured)
{
    return configured > 0 ? configured : kDefaultTimeout;
}

QString queryUrl(const QString &base, int page, int rows)
{
    return base + QStringLiteral("/f13") + QStringLiteral("/%1/%2").arg(page).arg(rows);
}

QString routeUrl(const QString &base)
{
    return base + QStringLiteral("/f20");
}

QByteArray dateBody(const QDateTime &start, const QDateTime &end, const QJsonObject &accountKeys)
{
    // The gateway reads them as China time.
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
    // A copy, so the caller's object stays as it is. insert() replaces a key of the same name, so
    // the time window wins over an equal key in accountKeys.
    QJsonObject body = accountKeys;
    // The format stops at minutes and the seconds are appended: a start and an end both at 08:30
    // ask for 08:30:00 to 08:30:59, that whole minute.
    body.insert(QStringLiteral("inputTimeStart"),
                ChinaTime::text(start, format) + QStringLiteral(":00"));
    body.insert(QStringLiteral("inputTimeEnd"), ChinaTime::text(end, format) + QStringLiteral(":59"));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray numbersBody(const QStringList &numbers)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("waybillNos"), QJsonArray::fromStringList(numbers)}})
        .toJson(QJsonDocument::Compact);
}

QByteArray routeBody(const QString &waybillNo)
{
    return QJsonDocument(QJsonArray{waybillNo}).toJson(QJsonDocument::Compact);
}

bool hasAccountChoice(int accountType, bool mayChooseAll, bool mayChooseOwnDept)
{
    return accountType == 1 || (accountType == 2 && (mayChooseAll || mayChooseOwnDept));
}

QJsonObject accountKeys(const AccountSelection &choice)
{
    QJsonObject keys;
    // The right to choose is tested here as well, so an entry held by an account without the combo
    // adds nothing to the body.
    if (!hasAccountChoice(choice.accountType, choice.mayChooseAll, choice.mayChooseOwnDept))
        return keys;
    const AccountChoice::Entry &entry = choice.entry;
    switch (entry.kind) {
    case AccountChoice::OwnAccount:
        keys.insert(QStringLiteral("isLoginUser"), entry.data.toInt());
        break;
    case AccountChoice::Department:
        keys.insert(QStringLiteral("deptRelateCode"), entry.data.toString());
        break;
    case AccountChoice::User:
        keys.insert(QStringLiteral("orderUserId"), entry.data.toString());
        break;
    case AccountChoice::Everyone:
    case AccountChoice::None:
        break;
    }
    return keys;
}

void StatusTotals::add(const StatusTotals &other)
{
    for (int i = 0; i < 5; ++i)
        n[i] += other.n[i];
}

namespace {
// Atomic, so the pause can be set and read from different threads without a lock.
std::atomic_int g_retryPauseMs{kDefaultRetryPauseMs};
}

int retryPauseMs()
{
    return g_retryPauseMs.load();
}

void setRetryPauseMs(int ms)
{
    g_retryPauseMs.store(ms > 0 ? ms : kDefaultRetryPauseMs);
}

bool datePageUsable(const QJsonObject &f00Bos)
{
    // Judged as every list's page (PageReply): an empty one or one without
    // its list did not come.
    const PageReply page = PageReply::judgeList(f00Bos, PageReply::Asked());
    return page.came() && page.page.pagesRead;
}

bool numberPageUsable(const QJsonObject &f00Bos)
{
    return PageReply::judgeList(f00Bos, PageReply::Asked()).came();
}

StatusTotals readTotals(const QJsonObject &obj)
{
    StatusTotals totals;
    // The position of a key is its index in n: receiptedNum fills n[0], abnormalNum n[4]. add()
    // sums by index, so this order must stay fixed.
    const char *const keys[] = {"receiptedNum", "carriageNum", "deliveryNum", "signNum",
                                "abnormalNum"};
    for (int i = 0; i < 5; ++i)
        totals.n[i] = replyNumber(obj, QLatin1String(keys[i]), 0);
    return totals;
}

} // namespace MonitorRequests
