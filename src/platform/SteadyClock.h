#pragma once

#include <QtGlobal>

// Milliseconds on a clock that no change of the wall clock moves, counted
// from a point in this run (the monotonic clock of QElapsedTimer). How long
// something has lasted within one run is told by it, not by Clock::now(),
// which the clerk or the system may set forward or back. A test installs its
// own and moves it as time passes.
class SteadyClock
{
public:
    virtual ~SteadyClock() = default;

    static qint64 msecs();

    // Installs a clock (nullptr: the system's). The caller keeps ownership
    // and must restore nullptr before destroying it.
    static void install(SteadyClock *clock);

protected:
    virtual qint64 currentMSecs() const;
};

// A steady clock that stands still until told to move.
class ManualSteadyClock : public SteadyClock
{
public:
    explicit ManualSteadyClock(qint64 start = 0) : m_ms(start) {}
    void advanceSecs(qint64 secs) { m_ms += secs * 1000; }
    void advanceMSecs(qint64 ms) { m_ms += ms; }

protected:
    qint64 currentMSecs() const override { return m_ms; }

private:
    qint64 m_ms;
};
