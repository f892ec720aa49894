#pragma once

#include "WaitBounds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <functional>

// The longest time this thread's event loop stood still while steps ran
// (a step that runs inline, a click that writes, counts as a stall of its
// whole length), and for afterMs after them: what a clerk would feel as a
// frozen window. A test compares the same steps on a file another program
// holds with those on a free file, measured in the same run.
inline qint64 longestStallMs(const std::function<void()> &steps, int afterMs = 50)
{
    QEventLoop loop;
    QTimer ticker;
    QElapsedTimer since;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = qMax(longest, since.restart()); });
    QTimer::singleShot(0, &loop, [&] {
        longest = qMax(longest, since.restart());
        steps();
        longest = qMax(longest, since.restart());
        QTimer::singleShot(afterMs, &loop, &QEventLoop::quit);
    });
    since.start();
    ticker.start(5);
    loop.exec();
    return qMax(longest, since.elapsed());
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
