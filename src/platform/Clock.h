#pragma once

#include <QDateTime>

// The one source of the current time. Production code asks Clock::now();
// a test installs its own Clock subclass and moves time as it likes.
class Clock
{
public:
    virtual ~Clock() = default;

    static QDateTime now();
    static qint64 currentSecsSinceEpoch() { return now().toSecsSinceEpoch(); }
    static qint64 currentMSecsSinceEpoch() { return now().toMSecsSinceEpoch(); }

    // Installs a clock (nullptr: the system clock). The caller keeps ownership
    // and must restore nullptr before destroying it.
    static void install(Clock *clock);

protected:
    virtual QDateTime currentDateTime() const { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told to move.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start) : m_now(start) {}
    void set(const QDateTime &when) { m_now = when; }
    void advanceSecs(qint64 secs) { m_now = m_now.addSecs(secs); }
    void advanceMSecs(qint64 ms) { m_now = m_now.addMSecs(ms); }

protected:
    QDateTime currentDateTime() const override { return m_now; }

private:
    QDateTime m_now;
};
