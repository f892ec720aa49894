#include "Clock.h"

#include <atomic>

namespace {
Clock g_systemClock;
std::atomic<Clock *> g_clock{nullptr};
}

QDateTime Clock::now()
{
    Clock *clock = g_clock.load();
    return (clock ? clock : &g_systemClock)->currentDateTime();
}

void Clock::install(Clock *clock)
{
    g_clock.store(clock);
}
