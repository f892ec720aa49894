#pragma once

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
// (WaitBounds::idleScaled). A wait of a second is well beyond either.
inline qint64 stallSlackMs(qint64 idleGapMs)
{
    return WaitBounds::idleScaled(100, idleGapMs, 5);
}

// The calling thread's time on a processor and waiting for one since it
// began (Linux's schedstat), in nanoseconds; false where the system does not
// tell.
inline bool threadRunNs(qint64 *onCpuNs, qint64 *waitingForCpuNs)
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> parts = file.readAll().simplified().split(' ');
    bool cpuRead = false;
    bool waitRead = false;
    *onCpuNs = parts.value(0).toLongLong(&cpuRead);
    *waitingForCpuNs = parts.value(1).toLongLong(&waitRead);
    return cpuRead && waitRead;
}

// Steps run on the GUI thread, measured with a ticker of 10 ms on its event
// loop (also in the nested loops the steps run): the thread's lock waits over
// the steps, and the longest stretch in which the loop stood still. A stall
// is the part of such a stretch in which the thread waited (neither ran nor
// waited for a processor: a loaded machine's slowness is no stall), its
// lock waits apart; where the system does not tell, the stretch less its
// lock waits.
class GuiStalls
{
public:
    void step(const std::function<void()> &work)
    {
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        m_since.start();
        m_lockAt = lockNs();
        m_runKnown = threadRunNs(&m_cpuAt, &m_cpuWaitAt);
        const qint64 lockBefore = m_lockAt;
        const quint64 waitsBefore = guiThreadLockWaits();
        takeLongestNs();
        ticker.start(10);
        work();
        tick();
        ticker.stop();
        m_lockNs += lockNs() - lockBefore;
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
    // Each wait within the program's short wait (shortWaitMs), a loaded
    // machine's lateness aside (slackMs).
    bool lockWaitsWithin(qint64 shortWaitMs, qint64 slackMs) const
    {
        return longestLockWaitMs() <= shortWaitMs + slackMs;
    }
    QString describe() const
    {
        return QStringLiteral("longest stall %1 ms (loop gap %2 ms), %3 lock waits of %4 ms in "
                              "all, the longest %5 ms")
            .arg(longestStallMs())
            .arg(longestGapMs())
            .arg(m_waits)
            .arg(lockWaitMs())
            .arg(longestLockWaitMs());
    }

private:
    static qint64 takeLongestNs()
    {
        const QCoreApplication *app = QCoreApplication::instance();
        return app ? SqlCipherDriver::takeLongestLockWaitNs(app->thread()) : 0;
    }
    static qint64 lockNs()
    {
        const QCoreApplication *app = QCoreApplication::instance();
        return app ? SqlCipherDriver::lockWaitNsOfThread(app->thread()) : 0;
    }
    void tick()
    {
        const qint64 gap = m_since.nsecsElapsed();
        m_since.restart();
        const qint64 lock = lockNs();
        const qint64 lockApart = gap - (lock - m_lockAt);
        m_lockAt = lock;
        qint64 stall = lockApart;
        qint64 cpu = 0;
        qint64 cpuWait = 0;
        if (m_runKnown && threadRunNs(&cpu, &cpuWait)) {
            stall = qMax<qint64>(0, lockApart - (cpu - m_cpuAt) - (cpuWait - m_cpuWaitAt));
            m_cpuAt = cpu;
            m_cpuWaitAt = cpuWait;
        }
        m_longestGapNs = qMax(m_longestGapNs, lockApart);
        m_longestStallNs = qMax(m_longestStallNs, stall);
    }

    QElapsedTimer m_since;
    qint64 m_lockAt = 0;
    qint64 m_lockNs = 0;
    quint64 m_waits = 0;
    qint64 m_longestWaitNs = 0;
    bool m_runKnown = false;
    qint64 m_cpuAt = 0;
    qint64 m_cpuWaitAt = 0;
    qint64 m_longestGapNs = 0;
    qint64 m_longestStallNs = 0;
};
