#pragma once

// For tests of a machine set to another zone than China's: the process's
// zone for one scope, and a clock that stands at a fixed instant shown in the
// zone in force when it is asked.

#include <QByteArray>
#include <QDateTime>

#include <ctime>

#include "platform/Clock.h"

// TZ for the scope; the zone before it comes back at its end.
class ProcessZone
{
public:
    explicit ProcessZone(const QByteArray &zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ProcessZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ProcessZone(const ProcessZone &) = delete;
    ProcessZone &operator=(const ProcessZone &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

// A clock at an instant, as this machine's local time in the zone of the
// moment: a test may change the zone after setting the time.
class InstantClock : public Clock
{
public:
    explicit InstantClock(const QDateTime &instant) : m_msecs(instant.toMSecsSinceEpoch()) {}
    void set(const QDateTime &instant) { m_msecs = instant.toMSecsSinceEpoch(); }
    void advanceSecs(qint64 secs) { m_msecs += secs * 1000; }

protected:
    QDateTime currentDateTime() const override
    {
        return QDateTime::fromMSecsSinceEpoch(m_msecs, Qt::LocalTime);
    }

private:
    qint64 m_msecs;
};
