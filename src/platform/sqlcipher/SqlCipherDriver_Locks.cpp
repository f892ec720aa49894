#include "platform/sqlcipher/SqlCipherDriver.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Waiting for another connection's lock, the log's copies into the file and
// the relaxed sync of long writes.

namespace {

// The waits for a lock of every connection of the process that waits now,
// each numbered in the order they began.
struct LockWait
{
    quint64 number;
    const void *driver;
    QByteArray file;
};
struct LockWaits
{
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<LockWait> waits;
    quint64 lastNumber = 0;
};
LockWaits &lockWaits()
{
    static LockWaits waits;
    return waits;
}
// How many waits there are (read without the mutex: most of the time none).
std::atomic<int> waitCount{0};

// Waits of connections other than self on file, numbered up to upTo.
bool othersWait(const LockWaits &all, const void *self, const QByteArray &file, quint64 upTo)
{
    return std::any_of(all.waits.begin(), all.waits.end(), [&](const LockWait &wait) {
        return wait.driver != self && wait.number <= upTo && wait.file == file;
    });
}
// The time each thread spent waiting for a lock (see lockWaitNsOfThread()).
struct ThreadAccount
{
    const QThread *thread = nullptr;
    qint64 endedNs = 0; // the waits that ended
    qint64 sinceNs = 0; // the first try of the wait going on; 0: none
    quint64 waits = 0;
    qint64 longestNs = 0; // of the waits that ended since the last take
};
struct ThreadAccounts
{
    std::mutex mutex;
    std::vector<ThreadAccount *> live;
    qint64 goneNs = 0; // of the threads that ended
};
ThreadAccounts &threadAccounts()
{
    // Never destroyed: a thread that ends after the statics went still
    // leaves its account.
    static auto *accounts = new ThreadAccounts;
    return *accounts;
}
// The thread's own account, listed from its first wait until it ends.
struct OwnAccount
{
    ThreadAccount account;
    bool listed = false;
    ~OwnAccount()
    {
        if (!listed)
            return;
        ThreadAccounts &all = threadAccounts();
        const std::lock_guard<std::mutex> lock(all.mutex);
        all.goneNs += account.endedNs;
        all.live.erase(std::remove(all.live.begin(), all.live.end(), &account), all.live.end());
    }
};
thread_local OwnAccount ownAccount;

void beginThreadWait(qint64 sinceNs)
{
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    if (!ownAccount.listed) {
        ownAccount.account.thread = QThread::currentThread();
        all.live.push_back(&ownAccount.account);
        ownAccount.listed = true;
    }
    ownAccount.account.sinceNs = sinceNs;
    ++ownAccount.account.waits;
}

void endThreadWait(qint64 nowNs)
{
    if (!ownAccount.listed || ownAccount.account.sinceNs == 0)
        return;
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    const qint64 waited = nowNs - ownAccount.account.sinceNs;
    ownAccount.account.endedNs += waited;
    ownAccount.account.longestNs = std::max(ownAccount.account.longestNs, waited);
    ownAccount.account.sinceNs = 0;
}

qint64 spentNs(const ThreadAccount &account, qint64 nowNs)
{
    return account.endedNs + (account.sinceNs != 0 ? nowNs - account.sinceNs : 0);
}

// The open connections of the process, by file: those whose state a wait
// reads to tell a lock of the process's own from another program's.
struct Connections
{
    std::mutex mutex;
    std::vector<const SqlCipherDriver *> open;
};
Connections &connections()
{
    static Connections all;
    return all;
}
std::atomic<int> checkpointHolds{0};
std::atomic<int> syncRelaxes{0};
// The log's length at which a commit copies it into the file (SQLite's own
// default for its automatic checkpoint).
constexpr int kCheckpointFrames = 1000;

} // namespace

qint64 SqlCipherDriver::steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A connection that finds the file locked by another (a long write that runs
// in short transactions on a worker thread) looks again every half
// millisecond until the busy time-out has passed: it gets the lock in the
// short pause between two of the other's transactions instead of sleeping
// through them with ever longer naps. From its first try it is among the
// waits of the process, so that the long write ends its transaction and lets
// it in first; the statement's return ends the wait (endLockWait()).
//
// A connection with a limit for another program's locks (the GUI thread's)
// counts the time it waited while no connection of the process held the
// lock: a time between two tries each of which saw none. Past the limit it
// gives up, whatever its busy time-out; the time a connection of the
// process held the lock is not counted, so that a long write of another
// thread, which lets it in between two of its transactions, makes it wait
// no less than before.
int SqlCipherDriver::waitForLock(void *driver, int tries)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    struct InBusyHandler
    {
        SqlCipherDriver *self;
        explicit InBusyHandler(SqlCipherDriver *self) : self(self) { self->m_inBusyHandler = true; }
        ~InBusyHandler()
        {
            self->m_leftBusyHandlerNs = steadyNs();
            self->m_inBusyHandler = false;
        }
    } const inBusyHandler(self);
    const qint64 now = steadyNs();
    if (tries == 0) {
        self->m_waitingSinceNs = now;
        self->m_otherProgramNs = 0;
    }
    if (now - self->m_waitingSinceNs >= qint64(self->m_busyTimeoutMs) * 1000000)
        return 0; // SQLITE_BUSY for the statement
    if (self->m_otherProgramWaitMs >= 0) {
        const bool own = self->processMayHoldLock();
        if (tries > 0 && !own && !self->m_lastTryOwnHolder)
            self->m_otherProgramNs += now - self->m_lastTryNs;
        self->m_lastTryNs = now;
        self->m_lastTryOwnHolder = own;
        if (self->m_otherProgramNs >= qint64(self->m_otherProgramWaitMs) * 1000000) {
            ++self->m_otherProgramRefusals;
            return 0;
        }
    }
    if (self->m_lockWait == 0) {
        LockWaits &all = lockWaits();
        const std::lock_guard<std::mutex> lock(all.mutex);
        self->m_lockWait = ++all.lastNumber;
        all.waits.push_back({self->m_lockWait, self, self->m_file});
        ++self->m_lockWaitsBegun;
        ++waitCount;
        self->m_waiting = true;
        beginThreadWait(self->m_waitingSinceNs);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
}

// A connection that waits for a lock tries again within microseconds of its
// busy handler's return: out of it for longer, its statement runs on with
// the lock (its wait ends only when the statement returns).
constexpr qint64 kRetryNs = 2000000;

bool SqlCipherDriver::processMayHoldLock() const
{
    const qint64 now = steadyNs();
    Connections &all = connections();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return std::any_of(all.open.begin(), all.open.end(), [this, now](const SqlCipherDriver *other) {
        const bool waits = other->m_waiting.load()
                           && (other->m_inBusyHandler.load()
                               || now - other->m_leftBusyHandlerNs.load() < kRetryNs);
        return other != this && other->m_file == m_file && !waits
               && (other->m_inWriteTransaction.load() || other->m_writeStep.load());
    });
}

void SqlCipherDriver::listAsHolder(bool listed)
{
    Connections &all = connections();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.open.erase(std::remove(all.open.begin(), all.open.end(), this), all.open.end());
    if (listed)
        all.open.push_back(this);
}

void SqlCipherDriver::noteHeldLock()
{
    m_inWriteTransaction = m_db && !m_readOnly && !sqlite3_get_autocommit(m_db);
}

void SqlCipherDriver::forgetLockWait()
{
    LockWaits &all = lockWaits();
    {
        const std::lock_guard<std::mutex> lock(all.mutex);
        const quint64 number = m_lockWait;
        all.waits.erase(std::remove_if(all.waits.begin(), all.waits.end(),
                                       [number](const LockWait &wait) {
                                           return wait.number == number;
                                       }),
                        all.waits.end());
        --waitCount;
        m_lockWait = 0;
        m_waiting = false;
    }
    all.ended.notify_all();
    endThreadWait(steadyNs());
}

qint64 SqlCipherDriver::lockWaitNsOfThread(const QThread *thread)
{
    const qint64 now = steadyNs();
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    qint64 ns = 0;
    for (const ThreadAccount *account : all.live)
        if (account->thread == thread)
            ns += spentNs(*account, now);
    return ns;
}

quint64 SqlCipherDriver::lockWaitsOfThread(const QThread *thread)
{
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    quint64 waits = 0;
    for (const ThreadAccount *account : all.live)
        if (account->thread == thread)
            waits += account->waits;
    return waits;
}

qint64 SqlCipherDriver::takeLongestLockWaitNs(const QThread *thread)
{
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    qint64 longest = 0;
    for (ThreadAccount *account : all.live) {
        if (account->thread != thread)
            continue;
        longest = std::max(longest, account->longestNs);
        account->longestNs = 0;
    }
    return longest;
}

qint64 SqlCipherDriver::lockWaitNsOfCurrentThread()
{
    return ownAccount.listed ? spentNs(ownAccount.account, steadyNs()) : 0;
}

qint64 SqlCipherDriver::lockWaitNsOfProcess()
{
    const qint64 now = steadyNs();
    ThreadAccounts &all = threadAccounts();
    const std::lock_guard<std::mutex> lock(all.mutex);
    qint64 ns = all.goneNs;
    for (const ThreadAccount *account : all.live)
        ns += spentNs(*account, now);
    return ns;
}

bool SqlCipherDriver::othersWaitForLock() const
{
    if (waitCount.load() == 0 || m_file.isEmpty())
        return false;
    LockWaits &all = lockWaits();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return othersWait(all, this, m_file, all.lastNumber);
}

bool SqlCipherDriver::awaitOthersLockWaits(qint64 longestNs) const
{
    if (waitCount.load() == 0 || m_file.isEmpty())
        return true;
    LockWaits &all = lockWaits();
    std::unique_lock<std::mutex> lock(all.mutex);
    // Those that wait now; one that begins to wait meanwhile waits for the
    // caller's next transaction like any other.
    const quint64 upTo = all.lastNumber;
    return all.ended.wait_for(lock, std::chrono::nanoseconds(longestNs), [&] {
        return !othersWait(all, this, m_file, upTo);
    });
}

// SQLite's automatic checkpoint, with two ways to leave it to someone else:
// a connection that defers its own, and a hold that stops every
// connection's while a long write copies the log between its slices.
int SqlCipherDriver::afterCommit(void *driver, sqlite3 *db, const char *name, int frames)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    self->m_walFrames = frames;
    if (frames >= kCheckpointFrames && !self->m_checkpointsDeferred
        && checkpointHolds.load() == 0)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

SqlCipherDriver::SyncRelax::SyncRelax()
{
    ++syncRelaxes;
}

SqlCipherDriver::SyncRelax::~SyncRelax()
{
    --syncRelaxes;
}

void SqlCipherDriver::followSyncRelax()
{
    const bool relax = syncRelaxes.load() > 0;
    if (relax == m_syncRelaxed || !m_db || m_readOnly || !m_used
        || !sqlite3_get_autocommit(m_db))
        return;
    if (relax) {
        QVariant usual;
        if (!runInternal("PRAGMA synchronous", {}, &usual))
            return;
        m_usualSync = usual.toInt();
        if (m_usualSync > 1 && !runInternal("PRAGMA synchronous = NORMAL"))
            return;
        m_syncRelaxed = true;
    } else {
        if (m_usualSync > 1) {
            const QByteArray sql = "PRAGMA synchronous = " + QByteArray::number(m_usualSync);
            if (!runInternal(sql.constData()))
                return;
        }
        m_syncRelaxed = false;
    }
}

SqlCipherDriver::CheckpointHold::CheckpointHold()
{
    ++checkpointHolds;
}

SqlCipherDriver::CheckpointHold::~CheckpointHold()
{
    --checkpointHolds;
}

int SqlCipherDriver::checkpointFrames()
{
    return kCheckpointFrames;
}

