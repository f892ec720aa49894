#pragma once

#include <QHash>
#include <QString>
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

    // Milliseconds on the same kind of clock, from a point in this run, that
    // also counts the time this computer slept: msecs() stands still while
    // the system is suspended, this clock does not (Linux's CLOCK_BOOTTIME;
    // msecs() where the system has no such clock). What is carried on from a
    // moment of this run to now whatever happened in between (the gateway's
    // time heard) moves on by it.
    static qint64 withSleepMSecs();

    // Installs a clock (nullptr: the system's). The caller keeps ownership
    // and must restore nullptr before destroying it.
    static void install(SteadyClock *clock);

    // What TimeOut noted on this clock, by key: when a request went, and
    // when one of an earlier run was first asked about. A clock is one run:
    // a test that installs a fresh one starts the next run.
    struct TimeOutStamps
    {
        QHash<QString, qint64> sent;
        QHash<QString, qint64> seen;
    };
    static TimeOutStamps &timeOutStamps();

    // The gateway's time as GatewayClock last heard it on this clock: the
    // instant its answer named, and this clock's msecs() then. A fresh clock
    // (the next run) has heard nothing.
    // A Date that contradicted every clock of the run waits as doubted
    // until another agrees with it (GatewayClock).
    struct GatewayHeard
    {
        qint64 gatewayMSecs = 0;   // since the epoch
        qint64 withSleepMSecs = 0; // withSleepMSecs() then
        bool known = false;
        qint64 doubtedGatewayMSecs = 0;
        qint64 doubtedWithSleepMSecs = 0;
        bool doubted = false;
    };
    static GatewayHeard &gatewayHeard();

protected:
    virtual qint64 currentMSecs() const;
    virtual qint64 currentWithSleepMSecs() const;

private:
    TimeOutStamps m_stamps;
    GatewayHeard m_gateway;
};

// A steady clock that stands still until told to move. advance*() is time
// awake (both readings move); sleepSecs() a suspend of the computer, which
// moves withSleepMSecs() only.
class ManualSteadyClock : public SteadyClock
{
public:
    explicit ManualSteadyClock(qint64 start = 0) : m_ms(start) {}
    void advanceSecs(qint64 secs) { m_ms += secs * 1000; }
    void advanceMSecs(qint64 ms) { m_ms += ms; }
    void sleepSecs(qint64 secs) { m_sleptMs += secs * 1000; }

protected:
    qint64 currentMSecs() const override { return m_ms; }
    qint64 currentWithSleepMSecs() const override { return m_ms + m_sleptMs; }

private:
    qint64 m_ms;
    qint64 m_sleptMs = 0;
};

// How long requests that may still arrive at the gateway have been out, by a
// key of the caller's (the same key for the same request, also after a
// restart). A request sent in this run is timed from its sending on the steady
// clock; one of an earlier run from the first time this run asked about it,
// also on the steady clock. The wall clock takes no part: set forward while a
// request was held (or between a kill and the next start), it would end the
// wait before the request could no longer arrive; set back, it would stretch
// it. A request of an earlier run therefore waits its whole time again in
// each run, unless the gateway's own list settles it first. The GUI
// thread's alone.
namespace TimeOut {

// The request under key goes now.
void noteSent(const QString &key);

// Milliseconds the request under key has been out, as far as this run can
// tell: since it was sent in this run, else since this run first asked.
qint64 msecs(const QString &key);

} // namespace TimeOut
