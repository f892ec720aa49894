#include "platform/sqlcipher/SqlCipherDriver.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QVariant>

#include <atomic>
#include <chrono>
#include <thread>

// Waiting for another connection's lock, the log's copies into the file and
// the relaxed sync of long writes.

namespace {

std::atomic<qint64> lastWaitAtNs{0};
std::atomic<const void *> lastWaitHandle{nullptr};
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

SqlCipherDriver::LockWait SqlCipherDriver::lastLockWait()
{
    LockWait wait;
    wait.handle = lastWaitHandle.load();
    wait.atNs = lastWaitAtNs.load();
    return wait;
}

// A connection that finds the file locked by another (a long write that runs
// in short transactions on a worker thread) looks again every half
// millisecond until the busy time-out has passed: it gets the lock in the
// short pause between two of the other's transactions instead of sleeping
// through them with ever longer naps. Each try is noted, so that the long
// write lets it in first.
int SqlCipherDriver::waitForLock(void *driver, int tries)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    const qint64 now = steadyNs();
    if (tries == 0)
        self->m_waitingSinceNs = now;
    if (now - self->m_waitingSinceNs >= qint64(self->m_busyTimeoutMs) * 1000000)
        return 0; // SQLITE_BUSY for the statement
    lastWaitHandle.store(self->m_db);
    lastWaitAtNs.store(now);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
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

