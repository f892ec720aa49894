/*
 * Supplies the current time from the installed clock, or from a static system clock while none is
 * installed. The pointer is atomic, so threads can read it during an install, and clockStampText
 * skips its per-thread cache while a clock is installed.
 */
#include "Clock.h"
#include "ClockStamp.h"

#include <atomic>
#include <limits>

namespace {
Clock g_systemClock;
std::atomic<Clock *> g_clock{nullptr};
}

QDateTime Clock::now()
{
    Clock *clock = g_clock.load();
    return (clock ? clock : &g_systemClock)->currentDateTime();
}

QString clockStampText()
{
    static const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
    if (g_clock.load())
        return Clock::now().toString(format);
    struct Second
    {
        qint64 second = std::numeric_limits<qint64>::min();
        QString text; // "yyyy-MM-dd hh:mm:ss."
    };
    thread_local Second last;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before the epoch too, keeping milliseconds within 0 to 999: ms -1 gives second
    // -1 and 999, where plain division would give 0 and -1.
    const qint64 second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const int milliseconds = int(ms - second * 1000);
    if (second != last.second) {
        // A local time moves to another offset only on a whole second.
        last.text = QDateTime::fromMSecsSinceEpoch(second * 1000)
                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss."));
        last.second = second;
    }
    QString text = last.text;
    text.reserve(text.size() + 3);
    text.append(QLatin1Char(char('0' + milliseconds / 100)))
        .append(QLatin1Char(char('0' + milliseconds / 10 % 10)))
        .append(QLatin1Char(char('0' + milliseconds % 10)));
    return text;
}

void Clock::install(Clock *clock)
{
    g_clock.store(clock);
}
