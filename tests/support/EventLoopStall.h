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
// (it neither ran nor waited for a processor, where the system tells):
// a loaded machine's or a sanitizer's slowness is no stall, a wait for a
// lock or a sleep is. A test compares the same steps on a file another
// program holds with those on a free file, measured in the same run.
inline qint64 longestStallMs(const std::function<void()> &steps, int afterMs = 50)
{
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer since;
    qint64 longestNs = 0;
    qint64 runAtNs = 0;
    const auto runNs = [](qint64 *ns) {
        qint64 onCpu = 0;
        qint64 waitingForCpu = 0;
        if (!threadRunNs(&onCpu, &waitingForCpu))
            return false;
        *ns = onCpu + waitingForCpu;
        return true;
    };
    const bool runKnown = runNs(&runAtNs);
    const auto measure = [&] {
        qint64 stretch = since.nsecsElapsed();
        since.restart();
        qint64 now = 0;
        if (runKnown && runNs(&now)) {
            stretch -= now - runAtNs;
            runAtNs = now;
        }
        longestNs = qMax(longestNs, stretch);
    };
    QObject::connect(&ticker, &QTimer::timeout, measure);
    QTimer::singleShot(0, &loop, [&] {
        measure();
        steps();
        measure();
        QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
    });
    since.start();
    ticker.start(5);
    loop.exec();
    measure();
    return longestNs / 1000000;
}

// The steps on a held file stalled the loop no more than the same steps on a
// free file, give or take 100 ms: ten times this run's idle loop gap where
// the machine is loaded so that the loop turns late, never more than a
// fifth of the busy time-out that a wait for the other program would take.
inline bool stallWithin(qint64 heldMs, qint64 freeMs)
{
    const qint64 allowance = qMin(WaitBounds::idleScaled(100, WaitBounds::idleLoopGapMs(), 10),
                                  WaitBounds::kBusyTimeoutMs / 5);
    return heldMs <= freeMs + allowance;
}
