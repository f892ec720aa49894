#pragma once

#include "DiskWaits.h"
#include "WaitBounds.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>

#include <time.h>

// The stall checks take the GUI thread's waits for the disk out of its stalls.
inline const bool nqpStallChecksTimeTheDisk = DiskWaits::want();

// What a test of "the window does not wait for a file another program
// holds" measures: not a duration compared with a busy time-out (a wait of a
// second or two on the GUI thread would pass that), but the time the GUI
// thread itself spent waiting for a file's lock, as the database driver
// counts it (SqlCipherDriver::lockWaitNsOfThread: from the first try of its
// busy handler until the statement returned), and the longest stretch its
// event loop stood still apart from those waits, compared with the same
// steps with the file free. Neither grows with a loaded machine's slowness
// as a step's duration does, and both see any wait of a second.

// The time the GUI thread spent waiting for any file's lock since the
// process began (0 before the application object exists).
inline qint64 guiThreadLockWaitMs()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? SqlCipherDriver::lockWaitNsOfThread(app->thread()) / 1000000 : 0;
}

// The waits for a lock the GUI thread began since the process began.
inline quint64 guiThreadLockWaits()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? SqlCipherDriver::lockWaitsOfThread(app->thread()) : 0;
}

// The time every other thread of the process (a worker, the job watch)
// spent waiting for a lock since the process began: a window that waits
// for such a thread's work waits for its lock as well.
inline qint64 otherThreadsLockWaitMs()
{
    const QCoreApplication *app = QCoreApplication::instance();
    const qint64 gui = app ? SqlCipherDriver::lockWaitNsOfThread(app->thread()) : 0;
    return (SqlCipherDriver::lockWaitNsOfProcess() - gui) / 1000000;
}

// The slack a stall bound allows a loaded machine: 100 ms on a quiet one,
// five times this run's idle event-loop gap where that is more
// (WaitBounds::idleScaled), never more than kStallSlackCapMs: a wait of a
// second, which a stall check is made to catch, stays well beyond it
// however loaded the machine.
constexpr qint64 kStallSlackCapMs = 300;
inline qint64 stallSlackMs(qint64 idleGapMs)
{
    return qMin(WaitBounds::idleScaled(100, idleGapMs, 5), kStallSlackCapMs);
}

// The calling thread's time on a processor (CLOCK_THREAD_CPUTIME_ID, up to
// now) and waiting for one (Linux's schedstat, complete while the thread
// runs) since it began, in nanoseconds; false where the system does not
// tell.
inline bool threadRunNs(qint64 *onCpuNs, qint64 *waitingForCpuNs)
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> parts = file.readAll().simplified().split(' ');
    bool waitRead = false;
    *waitingForCpuNs = parts.value(1).toLongLong(&waitRead);
    timespec cpu{};
    if (!waitRead || clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0)
        return false;
    *onCpuNs = qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
    return true;
}

// The calling thread's clocks at one moment: the steady clock, its time
// running or runnable (where the system tells), and its waits for a file's
// lock and for the disk. A stretch between two readings is a stall for the
// part of it in which the thread waited for none of these.
struct ThreadClocks
{
    qint64 wallNs = 0;
    qint64 runNs = 0; // on a processor or waiting for one
    bool runKnown = false;
    qint64 lockNs = 0;
    qint64 diskNs = 0;

    static ThreadClocks now()
    {
        ThreadClocks c;
        c.lockNs = SqlCipherDriver::lockWaitNsOfCurrentThread();
        c.diskNs = DiskWaits::ofThisThreadNs();
        // The thread may lose its processor between reading the clock and
        // the schedstat: that wait would count in one and not the other.
        // Read again until both came within a millisecond.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const qint64 before = SqlCipherDriver::steadyNs();
            qint64 onCpu = 0;
            qint64 waitingForCpu = 0;
            c.runKnown = threadRunNs(&onCpu, &waitingForCpu);
            c.wallNs = SqlCipherDriver::steadyNs();
            c.runNs = onCpu + waitingForCpu;
            if (!c.runKnown || c.wallNs - before < 1000000)
                break;
        }
        return c;
    }
    // The time from earlier to this reading in which the thread waited
    // neither for a lock nor for the disk: the part of it neither running
    // nor runnable where the system tells, else all of it.
    qint64 stallSinceNs(const ThreadClocks &earlier) const
    {
        const qint64 apart = (wallNs - earlier.wallNs) - (lockNs - earlier.lockNs)
                             - (diskNs - earlier.diskNs);
        const qint64 run = runKnown && earlier.runKnown ? runNs - earlier.runNs : 0;
        return qMax<qint64>(0, apart - run);
    }
};

// Steps run on the GUI thread, measured with a ticker of 10 ms on its event
// loop (also in the nested loops the steps run): the thread's lock waits over
// the steps, and the longest stretch in which the loop stood still. A stall
// is the part of such a stretch in which the thread waited (neither ran nor
// waited for a processor: a loaded machine's slowness is no stall), its
// waits for a lock and for the disk apart (DiskWaits: a busy disk that
// makes a commit's sync slow is none either); where the system does not
// tell, the stretch less those waits.
class GuiStalls
{
public:
    void step(const std::function<void()> &work)
    {
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        m_at = ThreadClocks::now();
        const ThreadClocks before = m_at;
        const quint64 waitsBefore = guiThreadLockWaits();
        takeLongestNs();
        ticker.start(10);
        work();
        tick();
        ticker.stop();
        m_lockNs += m_at.lockNs - before.lockNs;
        m_diskNs += m_at.diskNs - before.diskNs;
        m_waits += guiThreadLockWaits() - waitsBefore;
        m_longestWaitNs = qMax(m_longestWaitNs, takeLongestNs());
    }

    // The longest stall (see above), and the longest stretch without a turn
    // of the event loop, its lock waits apart.
    qint64 longestStallMs() const { return m_longestStallNs / 1000000; }
    qint64 longestGapMs() const { return m_longestGapNs / 1000000; }
    // The GUI thread's lock waits over the steps: their time, number and
    // the longest of them.
    qint64 lockWaitMs() const { return m_lockNs / 1000000; }
    quint64 lockWaits() const { return m_waits; }
    qint64 longestLockWaitMs() const { return m_longestWaitNs / 1000000; }
    // Its waits for the disk over the steps.
    qint64 diskWaitMs() const { return m_diskNs / 1000000; }
    // Each wait within the program's short wait (shortWaitMs), a loaded
    // machine's lateness aside (slackMs).
    bool lockWaitsWithin(qint64 shortWaitMs, qint64 slackMs) const
    {
        return longestLockWaitMs() <= shortWaitMs + slackMs;
    }
    QString describe() const
    {
        return QStringLiteral("longest stall %1 ms (loop gap %2 ms), %3 lock waits of %4 ms in "
                              "all, the longest %5 ms; %6 ms waiting for the disk")
            .arg(longestStallMs())
            .arg(longestGapMs())
            .arg(m_waits)
            .arg(lockWaitMs())
            .arg(longestLockWaitMs())
            .arg(diskWaitMs());
    }

private:
    static qint64 takeLongestNs()
    {
        const QCoreApplication *app = QCoreApplication::instance();
        return app ? SqlCipherDriver::takeLongestLockWaitNs(app->thread()) : 0;
    }
    void tick()
    {
        const ThreadClocks now = ThreadClocks::now();
        m_longestGapNs =
            qMax(m_longestGapNs, (now.wallNs - m_at.wallNs) - (now.lockNs - m_at.lockNs));
        m_longestStallNs = qMax(m_longestStallNs, now.stallSinceNs(m_at));
        m_at = now;
    }

    ThreadClocks m_at; // the last tick's reading
    qint64 m_lockNs = 0;
    qint64 m_diskNs = 0;
    quint64 m_waits = 0;
    qint64 m_longestWaitNs = 0;
    qint64 m_longestGapNs = 0;
    qint64 m_longestStallNs = 0;
};
