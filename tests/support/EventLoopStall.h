#pragma once

#include "GuiLockWait.h"
#include "WaitBounds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <functional>

// The longest time this thread's event loop stood still while steps ran
// (a step that runs inline, a click that writes, counts as a stall of its
// whole length), and for afterMs after them: what a clerk would feel as a
// frozen window. Of each stretch only the time the thread waited counts
// (it neither ran nor waited for a processor, where the system tells), its
// waits for the disk apart (DiskWaits) and its waits for a lock that the
// driver counts apart: a loaded machine's or a sanitizer's slowness, or a
// busy disk's, is no stall, a sleep or a wait for anything else is. A test
// compares the same steps on a file another program holds with those on a
// free file, measured in the same run; where the program's own wait for
// the lock is the point, GuiStalls counts it too.
inline qint64 longestStallMs(const std::function<void()> &steps, int afterMs = 50)
{
    QEventLoop loop;
    QTimer ticker;
    qint64 longestNs = 0;
    ThreadClocks at;
    const auto measure = [&] {
        const ThreadClocks now = ThreadClocks::now();
        longestNs = qMax(longestNs, now.stallSinceNs(at) + (now.lockNs - at.lockNs));
        at = now;
    };
    QObject::connect(&ticker, &QTimer::timeout, measure);
    QTimer::singleShot(0, &loop, [&] {
        measure();
        steps();
        measure();
        QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
    });
    at = ThreadClocks::now();
    ticker.start(5);
    loop.exec();
    measure();
    return longestNs / 1000000;
}

// The steps on a held file stalled the loop no more than the same steps on a
// free file, give or take 100 ms: ten times this run's idle loop gap where
// the machine is loaded so that the loop turns late, never more than
// kStallSlackCapMs, well below the wait of a second that a wait for the
// other program would take.
inline bool stallWithin(qint64 heldMs, qint64 freeMs)
{
    const qint64 allowance =
        qMin(WaitBounds::idleScaled(100, WaitBounds::idleLoopGapMs(), 10), kStallSlackCapMs);
    return heldMs <= freeMs + allowance;
}
