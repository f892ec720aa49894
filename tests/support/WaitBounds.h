#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

// A duration a test compares is never a guess at this machine's speed: a
// loaded machine of two cores makes any step slow. It is compared with the
// wait that the fault being caught would make, which the test or the
// program sets in the same run (a reply the sandbox holds back, a lock
// another connection holds, a time-out of the program's): a step that must
// not wait for it ends before it. Where the test sets that wait, it makes it
// long (tens of seconds), and the step must end within half of it.
namespace WaitBounds {

// How long a write on a file another connection holds waits before it is
// refused: the driver's busy time-out when the connection names none
// (QSQLITE_BUSY_TIMEOUT).
constexpr qint64 kBusyTimeoutMs = 5000;

// A wait the test makes for a step that must not wait for it: a reply held
// back, a request the sandbox delays.
constexpr qint64 kHeldBackMs = 30000;

// The step took well under the fault's wait: half of it at most.
inline bool wellBefore(qint64 elapsedMs, qint64 faultWaitMs)
{
    return elapsedMs * 2 < faultWaitMs;
}

// The longest this thread's event loop stands still with nothing to do,
// measured now over stretchMs with a ticker of 10 ms: how late this machine,
// as loaded as it is, turns a loop. Where a test's bound is a stall of the
// GUI thread with no wait of the program's to compare with, the bound
// grows with it (see idleScaled).
inline qint64 idleLoopGapMs(int stretchMs = 300)
{
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer since;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = qMax(longest, since.restart()); });
    QTimer::singleShot(stretchMs, &loop, &QEventLoop::quit);
    since.start();
    ticker.start(10);
    loop.exec();
    return qMax(longest, since.elapsed());
}

// A bound of boundMs on a quiet machine, and factor times the idle loop's
// gap of this run where that is more.
inline qint64 idleScaled(qint64 boundMs, qint64 idleGapMs, int factor = 20)
{
    return qMax(boundMs, idleGapMs * factor);
}

// This machine's pace in this run, as loaded as it is: how long unzipping
// 64 MiB takes. A read refused at a size limit reads no further than that
// before its limit is hit, so its bound is a multiple of this pace (or its
// quiet-machine figure where that is more).
inline qint64 unzipPaceMs()
{
    static const QByteArray packed = qCompress(QByteArray(64 * 1024 * 1024, ' '), 1);
    QElapsedTimer timer;
    timer.start();
    const qint64 size = qUncompress(packed).size();
    return size > 0 ? qMax<qint64>(1, timer.elapsed()) : 0;
}

} // namespace WaitBounds
