#pragma once

// For tests whose data is made some time before now and then looked for in a
// range of China's day (today, the last few days): this machine's clock moved
// to noon of China's today, so that such a test runs alike at any hour, past
// China's midnight as well as just before it.

#include <QDateTime>

#include "SandboxGateway.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"

// Milliseconds from the real now to noon (China time) of China's date now.
inline qint64 msecsToChinaNoon()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QDate chinaDate =
        QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, ChinaTime::kOffsetSeconds).date();
    return QDateTime(chinaDate, QTime(12, 0), Qt::OffsetFromUTC, ChinaTime::kOffsetSeconds)
               .toMSecsSinceEpoch()
        - now;
}

// The real clock moved by a fixed time, taken when the clock is made: noon of
// China's today then, running on from there (it never jumps while a test
// runs).
class ChinaNoonClock : public Clock
{
public:
    ChinaNoonClock() : m_offset(msecsToChinaNoon()) {}
    qint64 offsetMSecs() const { return m_offset; }

protected:
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime().addMSecs(m_offset); }

private:
    qint64 m_offset;
};

// For the scope, this machine's clock and the gateway's agree at noon of
// China's today and run on from there.
class ChinaNoonScope
{
public:
    ChinaNoonScope()
    {
        Clock::install(&m_clock);
        sandboxSetClockOffset(m_clock.offsetMSecs());
    }
    ~ChinaNoonScope()
    {
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
    }
    ChinaNoonScope(const ChinaNoonScope &) = delete;
    ChinaNoonScope &operator=(const ChinaNoonScope &) = delete;

private:
    ChinaNoonClock m_clock;
};
