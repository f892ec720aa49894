#include "SteadyClock.h"

#include <QDateTime>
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

namespace {

QHash<QString, qint64> &sentInRun()
{
    static QHash<QString, qint64> stamps;
    return stamps;
}

QHash<QString, qint64> &seenInRun()
{
    static QHash<QString, qint64> stamps;
    return stamps;
}

} // namespace

namespace TimeOut {

void noteSent(const QString &key)
{
    sentInRun().insert(key, SteadyClock::msecs());
}

qint64 msecs(const QString &key, const QDateTime &sentAt, const QDateTime &now)
{
    const qint64 steady = SteadyClock::msecs();
    const auto sent = sentInRun().constFind(key);
    if (sent != sentInRun().constEnd())
        return steady - *sent;
    const qint64 seen = steady - *seenInRun().insert(key, seenInRun().value(key, steady));
    return qMax(sentAt.msecsTo(now), seen);
}

} // namespace TimeOut
