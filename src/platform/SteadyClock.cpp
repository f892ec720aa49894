/*
 * Each static call uses the clock in g_steady, or g_systemSteady while none is installed, so the
 * time and the stamps kept with it switch together. TimeOut stores its sent and first-asked times
 * in the maps of that same clock, which keeps both ends of a difference on one time base.
 * Installing another clock hides the earlier stamps until the first is put back.
 */
#include "SteadyClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <atomic>

#include <time.h>

namespace {
SteadyClock g_systemSteady;
std::atomic<SteadyClock *> g_steady{nullptr};
} // namespace

qint64 SteadyClock::msecs()
{
    SteadyClock *clock = g_steady.load();
    return (clock ? clock : &g_systemSteady)->currentMSecs();
}

void SteadyClock::install(SteadyClock *clock)
{
    g_steady.store(clock);
}

qint64 SteadyClock::currentMSecs() const
{
    // Started by the first call, so readings count from then. The start in currentWithSleepMSecs()
    // is taken separately, so values of the two are not comparable, only differences within one.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

qint64 SteadyClock::withSleepMSecs()
{
    SteadyClock *clock = g_steady.load();
    return (clock ? clock : &g_systemSteady)->currentWithSleepMSecs();
}

namespace {

// CLOCK_BOOTTIME in milliseconds; -1 where the system has none.
qint64 bootMSecs()
{
#ifdef CLOCK_BOOTTIME
    timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    return -1;
}

} // namespace

qint64 SteadyClock::currentWithSleepMSecs() const
{
    static const qint64 start = bootMSecs();
    if (start >= 0) {
        const qint64 ms = bootMSecs();
        if (ms >= 0)
            return ms - start;
    }
    return currentMSecs();
}

SteadyClock::TimeOutStamps &SteadyClock::timeOutStamps()
{
    SteadyClock *clock = g_steady.load();
    return (clock ? clock : &g_systemSteady)->m_stamps;
}

SteadyClock::GatewayHeard &SteadyClock::gatewayHeard()
{
    SteadyClock *clock = g_steady.load();
    return (clock ? clock : &g_systemSteady)->m_gateway;
}

namespace {

QHash<QString, qint64> &sentInRun()
{
    return SteadyClock::timeOutStamps().sent;
}

QHash<QString, qint64> &seenInRun()
{
    return SteadyClock::timeOutStamps().seen;
}

} // namespace

namespace TimeOut {

void noteSent(const QString &key)
{
    sentInRun().insert(key, SteadyClock::msecs());
}

qint64 msecs(const QString &key)
{
    const qint64 steady = SteadyClock::msecs();
    const auto sent = sentInRun().constFind(key);
    if (sent != sentInRun().constEnd())
        return steady - *sent;
    // The first ask stores steady and gives 0; later asks write the stored value back unchanged.
    // Asked first at 5000 and again at 8000, a key gives 0, then 3000.
    return steady - *seenInRun().insert(key, seenInRun().value(key, steady));
}

} // namespace TimeOut
