#include "SteadyClock.h"

#include <QElapsedTimer>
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
