#pragma once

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

} // namespace WaitBounds
