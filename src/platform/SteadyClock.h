#pragma once

#include <QtGlobal>

class QDateTime;
class QString;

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

// How long requests that may still arrive at the gateway have been out, by a
// key of the caller's (the same key for the same request, also after a
// restart). A request sent in this run is timed from its sending on the steady
// clock; one of an earlier run by the longer of its recorded sending time and
// the steady time since this run first asked about it, so that neither a clock
// set forward nor one set back ends or stretches the wait. The GUI thread's
// alone.
namespace TimeOut {

// The request under key goes now.
void noteSent(const QString &key);

// Milliseconds the request under key has been out; sentAt is its recorded
// sending time, now the wall clock's.
qint64 msecs(const QString &key, const QDateTime &sentAt, const QDateTime &now);

} // namespace TimeOut
