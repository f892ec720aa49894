// The stall checks of GuiLockWait see what they name: a wait of a second on
// the GUI thread, for a file's lock or for anything else, fails them, also
// on a processor another thread keeps busy; the program's short wait for a
// lock, an event loop that turns, and work that waits for its turn on a busy
// processor pass.

#include "EventLoopStall.h"
#include "GuiLockWait.h"
#include "NamedConnection.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <sqlcipher/sqlite3.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

// The program's short wait for a lock on the GUI thread.
constexpr qint64 kShortWaitMs = SqlCipherDriver::kGuiOtherProgramWaitMs;

// The calling thread's time on a processor, in milliseconds.
qint64 threadCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000;
}

// However loaded the machine, the slack stays well below the wait of a
// second that the checks are made to catch.
static_assert(kStallSlackCapMs * 3 <= 1000, "the slack may hide a second's wait");

// Keeps ms of the calling thread's processor time busy.
void workFor(qint64 ms)
{
    const qint64 until = threadCpuMs() + ms;
    volatile quint64 sink = 0;
    while (threadCpuMs() < until)
        for (int i = 0; i < 10000; ++i)
            sink = sink + quint64(i);
}

// While one lives, the calling thread (the GUI thread) shares one processor
// with a thread that keeps it busy: the GUI thread is runnable for much of
// the time it does not run. Its processors are given back at the end.
class BusyProcessor
{
public:
    BusyProcessor()
    {
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &m_before))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return;
        m_pinned = true;
        m_spinner = std::thread([this, one] {
            m_spinnerPinned = sched_setaffinity(0, sizeof one, &one) == 0;
            m_started = true;
            volatile quint64 sink = 0;
            while (!m_stop.load())
                sink = sink + 1;
        });
        // The hand-over: the busy thread runs on the processor.
        while (!m_started.load())
            QThread::yieldCurrentThread();
    }
    ~BusyProcessor()
    {
        m_stop = true;
        if (m_spinner.joinable())
            m_spinner.join();
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    bool isValid() const { return m_pinned && m_spinnerPinned.load(); }

private:
    cpu_set_t m_before{};
    bool m_pinned = false;
    std::atomic<bool> m_spinnerPinned{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    std::thread m_spinner;
};

// A disk that keeps the next write under SQLite waiting (a busy disk): its
// system calls for writing, as SQLite's unix layer makes them, wait
// slowMs once before they write. They are SQLite's own again at the end.
class SlowDisk
{
public:
    explicit SlowDisk(int slowMs)
    {
        s_slowMs = slowMs;
        m_vfs = sqlite3_vfs_find(nullptr);
        for (const char *name : {"pwrite", "pwrite64", "write"}) {
            const sqlite3_syscall_ptr real = m_vfs->xGetSystemCall(m_vfs, name);
            if (!real)
                continue;
            if (std::strcmp(name, "write") == 0) {
                s_write = reinterpret_cast<WriteCall>(real);
                m_set += m_vfs->xSetSystemCall(m_vfs, name, sqlite3_syscall_ptr(slowWrite)) == SQLITE_OK;
            } else if (std::strcmp(name, "pwrite") == 0) {
                s_pwrite = reinterpret_cast<PwriteCall>(real);
                m_set += m_vfs->xSetSystemCall(m_vfs, name, sqlite3_syscall_ptr(slowPwrite)) == SQLITE_OK;
            } else {
                s_pwrite64 = reinterpret_cast<Pwrite64Call>(real);
                m_set += m_vfs->xSetSystemCall(m_vfs, name, sqlite3_syscall_ptr(slowPwrite64)) == SQLITE_OK;
            }
        }
    }
    ~SlowDisk()
    {
        for (const char *name : {"pwrite", "pwrite64", "write"})
            if (m_vfs->xGetSystemCall(m_vfs, name))
                m_vfs->xSetSystemCall(m_vfs, name, nullptr);
    }
    bool isValid() const { return m_set > 0; }
    // The write that waited did.
    static bool waited() { return s_slowMs.load() == 0; }

private:
    using WriteCall = ssize_t (*)(int, const void *, size_t);
    using PwriteCall = ssize_t (*)(int, const void *, size_t, off_t);
    using Pwrite64Call = ssize_t (*)(int, const void *, size_t, off64_t);
    static void waitOnce() { QThread::msleep(ulong(qMax(0, s_slowMs.exchange(0)))); }
    static ssize_t slowWrite(int fd, const void *data, size_t size)
    {
        waitOnce();
        return s_write(fd, data, size);
    }
    static ssize_t slowPwrite(int fd, const void *data, size_t size, off_t at)
    {
        waitOnce();
        return s_pwrite(fd, data, size, at);
    }
    static ssize_t slowPwrite64(int fd, const void *data, size_t size, off64_t at)
    {
        waitOnce();
        return s_pwrite64(fd, data, size, at);
    }

    static inline std::atomic<int> s_slowMs{0};
    static inline WriteCall s_write = nullptr;
    static inline PwriteCall s_pwrite = nullptr;
    static inline Pwrite64Call s_pwrite64 = nullptr;
    sqlite3_vfs *m_vfs = nullptr;
    int m_set = 0;
};

} // namespace

class TestGuiLockWait : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    qint64 m_idleGapMs = 0;

private slots:
    void initTestCase()
    {
        SqlCipherDriver::registerAsDefaultSqlite();
        m_idleGapMs = WaitBounds::idleLoopGapMs();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_file = m_dir->filePath(QStringLiteral("a.db"));
        NamedConnection maker(QStringLiteral("maker"), m_file);
        QVERIFY(maker.opened);
        QVERIFY(QSqlQuery(maker.db).exec(QStringLiteral("create table t (v int)")));
    }
    void cleanup() { m_dir.reset(); }

    void secondLongWaitsFail_data()
    {
        QTest::addColumn<int>("lockWaitMs"); // the GUI thread's write waits that long; 0: none
        QTest::addColumn<int>("sleepMs");    // then the GUI thread sleeps that long
        QTest::addColumn<int>("workMs");     // then it keeps a processor busy that long
        QTest::addColumn<bool>("busyCores"); // on a processor another thread keeps busy
        QTest::addColumn<bool>("passes");
        QTest::newRow("an event loop that turns") << 0 << 0 << 0 << false << true;
        QTest::newRow("the short wait for a lock") << int(kShortWaitMs) << 0 << 0 << false << true;
        QTest::newRow("a second's wait for a lock") << 1000 << 0 << 0 << false << false;
        QTest::newRow("a second's sleep") << 0 << 1000 << 0 << false << false;
        // Runnable but not running, for the busy thread's turns: no stall,
        // though the step's stretch lasts twice its work and more.
        QTest::newRow("work on a busy processor") << 0 << 0 << 500 << true << true;
        QTest::newRow("a second's sleep on a busy processor") << 0 << 1000 << 0 << true << false;
    }

    // A step against the same step with the file free: its lock waits each
    // within the short wait, and its longest stall (lock waits apart) within
    // the slack of the free step's.
    void secondLongWaitsFail()
    {
        QFETCH(int, lockWaitMs);
        QFETCH(int, sleepMs);
        QFETCH(int, workMs);
        QFETCH(bool, busyCores);
        QFETCH(bool, passes);
        const auto turn = [] { QTest::qWait(30); };
        GuiStalls free;
        free.step(turn);
        std::unique_ptr<BusyProcessor> busy;
        if (busyCores) {
            busy = std::make_unique<BusyProcessor>();
            QVERIFY(busy->isValid());
        }

        // A holder of this process: its lock is the program's own, which
        // the write waits for its whole busy time-out (lockWaitMs).
        NamedConnection holder(QStringLiteral("holder"), m_file);
        NamedConnection here(QStringLiteral("here"), m_file, QString(),
                             QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(lockWaitMs, 1)));
        QVERIFY(holder.opened && here.opened);
        QSqlQuery hold(holder.db);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const qint64 guiBefore = guiThreadLockWaitMs();
        const qint64 othersBefore = otherThreadsLockWaitMs();
        GuiStalls stalls;
        stalls.step([&] {
            turn();
            if (lockWaitMs > 0)
                QVERIFY(!QSqlQuery(here.db).exec(QStringLiteral("insert into t values (1)")));
            if (sleepMs > 0)
                QThread::msleep(sleepMs);
            if (workMs > 0)
                workFor(workMs);
            turn();
        });
        const qint64 stretchMs = stalls.longestGapMs();
        busy.reset();
        QVERIFY(hold.exec(QStringLiteral("COMMIT")));

        const qint64 slack = stallSlackMs(qMax(m_idleGapMs, WaitBounds::idleLoopGapMs(500)));
        const bool within = stalls.lockWaitsWithin(kShortWaitMs, slack)
                            && stalls.longestStallMs() <= free.longestStallMs() + slack;
        const QString told = stalls.describe() + QStringLiteral("; free: ") + free.describe();
        QVERIFY2(within == passes, qPrintable(told));
        // A wait is measured whole, whatever the load: a second's sleep as a
        // stall of a second, well beyond the slack.
        QVERIFY2(stalls.longestStallMs() >= sleepMs * 9 / 10, qPrintable(told));
        // The busy thread took its turns: the work's stretch lasted half as
        // long again as the work at least (twice, where the two share the
        // processor alone), yet was no stall.
        if (workMs > 0)
            QVERIFY2(stretchMs >= workMs * 3 / 2, qPrintable(told));
        QCOMPARE(stalls.lockWaits(), quint64(lockWaitMs > 0 ? 1 : 0));
        QVERIFY(stalls.lockWaitMs() >= lockWaitMs);
        QCOMPARE(stalls.longestLockWaitMs(), stalls.lockWaitMs());
        QVERIFY(guiThreadLockWaitMs() - guiBefore >= lockWaitMs);
        // The GUI thread's wait is its own, not another thread's.
        QCOMPARE(otherThreadsLockWaitMs(), othersBefore);
    }

    // A write on the GUI thread whose disk keeps it a second (a busy disk
    // that makes a commit's sync slow) waited for no lock and no other
    // program: it is no stall, and its wait is told apart; a second's sleep
    // beside it still is one.
    void slowDiskIsNoStall_data()
    {
        QTest::addColumn<int>("sleepMs");
        QTest::addColumn<bool>("passes");
        QTest::newRow("a second's wait for the disk") << 0 << true;
        QTest::newRow("and a second's sleep") << 1000 << false;
    }

    void slowDiskIsNoStall()
    {
        QFETCH(int, sleepMs);
        QFETCH(bool, passes);
        QVERIFY(DiskWaits::installed());
        NamedConnection here(QStringLiteral("here"), m_file);
        QVERIFY(here.opened);
        const auto write = [&] {
            QTest::qWait(30);
            QVERIFY(QSqlQuery(here.db).exec(QStringLiteral("insert into t values (1)")));
            QTest::qWait(30);
        };
        GuiStalls free;
        free.step(write);

        GuiStalls stalls;
        {
            const SlowDisk slow(1000);
            QVERIFY(slow.isValid());
            stalls.step([&] {
                write();
                if (sleepMs > 0)
                    QThread::msleep(sleepMs);
            });
            QVERIFY(SlowDisk::waited());
        }
        const qint64 slack = stallSlackMs(qMax(m_idleGapMs, WaitBounds::idleLoopGapMs(500)));
        const QString told = stalls.describe() + QStringLiteral("; free: ") + free.describe();
        QVERIFY2(stalls.diskWaitMs() >= 1000, qPrintable(told));
        QCOMPARE(stalls.lockWaits(), quint64(0));
        QVERIFY2((stalls.longestStallMs() <= free.longestStallMs() + slack) == passes,
                 qPrintable(told));
        QVERIFY2(stalls.longestStallMs() >= sleepMs * 9 / 10, qPrintable(told));

        // The event loop's own measure (EventLoopStall.h) tells them apart
        // the same way.
        const qint64 freeLoop = longestStallMs(write);
        qint64 heldLoop = 0;
        {
            const SlowDisk slow(1000);
            heldLoop = longestStallMs([&] {
                write();
                if (sleepMs > 0)
                    QThread::msleep(sleepMs);
            });
            QVERIFY(SlowDisk::waited());
        }
        QVERIFY2(stallWithin(heldLoop, freeLoop) == passes,
                 qPrintable(QStringLiteral("%1 / %2").arg(heldLoop).arg(freeLoop)));
    }
};

NQP_TEST_MAIN(TestGuiLockWait)
#include "tst_guilockwait.moc"
