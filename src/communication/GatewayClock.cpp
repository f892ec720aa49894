#include "GatewayClock.h"

#include "NetworkSecurity.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

namespace GatewayClock {

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void noteReply(const QUrl &url, const QByteArray &dateHeader)
{
    if (dateHeader.isEmpty() || !NetworkSecurity::mayCarryToken(url))
        return;
    const QDateTime at = ChinaTime::fromHttpDate(dateHeader);
    if (at.isValid())
        heard(at);
}

void heard(const QDateTime &at)
{
    if (!at.isValid())
        return;
    QMutexLocker locker(&lock());
    SteadyClock::GatewayHeard &h = SteadyClock::gatewayHeard();
    h.gatewayMSecs = at.toMSecsSinceEpoch();
    h.steadyMSecs = SteadyClock::msecs();
    h.known = true;
}

void forget()
{
    QMutexLocker locker(&lock());
    SteadyClock::gatewayHeard() = SteadyClock::GatewayHeard();
}

bool isKnown()
{
    QMutexLocker locker(&lock());
    return SteadyClock::gatewayHeard().known;
}

QDateTime now()
{
    QMutexLocker locker(&lock());
    const SteadyClock::GatewayHeard &h = SteadyClock::gatewayHeard();
    if (!h.known)
        return QDateTime();
    return ChinaTime::fromMSecs(h.gatewayMSecs + (SteadyClock::msecs() - h.steadyMSecs));
}

QDateTime earlierNow()
{
    const QDateTime gateway = now();
    if (!gateway.isValid())
        return QDateTime();
    return ChinaTime::at(qMin(gateway, ChinaTime::now()));
}

QDateTime purgeCutoff(int days)
{
    const QDateTime now = earlierNow();
    if (!now.isValid())
        return QDateTime();
    return QDateTime(now.date().addDays(-days), QTime(0, 0), Qt::OffsetFromUTC,
                     ChinaTime::kOffsetSeconds);
}

} // namespace GatewayClock
