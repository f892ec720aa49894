/*
 * Keeps the gateway's time between replies by storing the last believed Date together with the
 * steady counter's value at that moment. noteReply() filters and parses the header, heard()
 * decides whether to believe it, and now() adds the time counted since. earlierNow() and
 * purgeCutoff() build on now(). The state lives in SteadyClock::gatewayHeard() and is read and
 * written here under one mutex.
 */
#include "GatewayClock.h"

#include "NetworkSecurity.h"
#include "common/ClientLog.h"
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
    const qint64 said = at.toMSecsSinceEpoch();
    qint64 carried = 0;
    {
        QMutexLocker locker(&lock());
        SteadyClock::GatewayHeard &h = SteadyClock::gatewayHeard();
        const qint64 withSleep = SteadyClock::withSleepMSecs();
        const auto near = [said](qint64 ms) { return qAbs(said - ms) <= kContradictsMSecs; };
        bool believed = !h.known;
        if (!believed) {
            // The stored time is carried on by what the counter gained: 10:00 heard at counter
            // 5000 and read at 65000 gives 10:01.
            carried = h.gatewayMSecs + (withSleep - h.withSleepMSecs);
            // One agreement within a day is enough: with the carried time, with this computer's
            // clock, or with the doubted Date carried on in the same way.
            believed = near(carried) || near(Clock::currentMSecsSinceEpoch())
                       || (h.doubted
                           && near(h.doubtedGatewayMSecs + (withSleep - h.doubtedWithSleepMSecs)));
        }
        if (believed) {
            h.gatewayMSecs = said;
            h.withSleepMSecs = withSleep;
            h.known = true;
            h.doubted = false;
            return;
        }
        // The believed time stays as it was, so now() goes on from it. Only the latest doubted
        // Date is kept; a newer one that agrees with nothing replaces it.
        h.doubtedGatewayMSecs = said;
        h.doubtedWithSleepMSecs = withSleep;
        h.doubted = true;
    }
    // Written after the block has released the mutex, so that logging does not hold up the
    // readers.
    CLIENT_LOG(QStringLiteral("警告"), LogModule::kMainWindow,
               QStringLiteral("服务器应答的时间%1与此前服务器的时间%2和本机时间%3都相差一天以上，"
                              "待下一个应答印证前不采用")
                   .arg(ChinaTime::fromMSecs(said).toString(Qt::ISODate),
                        ChinaTime::fromMSecs(carried).toString(Qt::ISODate),
                        ChinaTime::now().toString(Qt::ISODate)));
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
    return ChinaTime::fromMSecs(h.gatewayMSecs + (SteadyClock::withSleepMSecs() - h.withSleepMSecs));
}

QDateTime earlierNow()
{
    // No lock is taken here: now() takes it, and a QMutex locked twice by the same thread would
    // block.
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
    // With days = 7 on the 20th the cut is 00:00 on the 13th; with days = 0 it is the start of
    // today.
    return QDateTime(now.date().addDays(-days), QTime(0, 0), Qt::OffsetFromUTC,
                     ChinaTime::kOffsetSeconds);
}

} // namespace GatewayClock
