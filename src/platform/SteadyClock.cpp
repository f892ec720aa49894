#include "SteadyClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <atomic>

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
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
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
    return steady - *seenInRun().insert(key, seenInRun().value(key, steady));
}

} // namespace TimeOut
