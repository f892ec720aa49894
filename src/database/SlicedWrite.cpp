#include "SlicedWrite.h"

#include "DatabaseOperator.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr qint64 kFirstSpan = 2048;
constexpr qint64 kMinSpan = 64;
constexpr qint64 kMaxSpan = qint64(1) << 20;
// A waiting connection tries every millisecond: no try for this long means
// it gave up, or waits for another file.
constexpr qint64 kWaiterGoneNs = 50 * 1000000LL;
// How long a slice lets others go first at most.
constexpr qint64 kLongestYieldNs = 500 * 1000000LL;

// The file's change counter as this connection sees it: it moves when another
// connection commits.
qint64 dataVersion(QSqlQuery &query)
{
    return query.exec(QStringLiteral("PRAGMA data_version")) && query.next()
               ? query.value(0).toLongLong()
               : -1;
}

// After a slice's commit: when another connection tried to take a lock while
// the slice held it (since sliceStartNs), it goes first: the next slice waits
// until it has committed (or has given up trying).
void letWaitingWritersIn(const QSqlDatabase &db, const void *self, qint64 sliceStartNs)
{
    SqlCipherDriver::LockWait wait = SqlCipherDriver::lastLockWait();
    if (wait.handle == nullptr || wait.handle == self || wait.atNs < sliceStartNs)
        return;
    QSqlQuery query(db);
    const qint64 version = dataVersion(query);
    const qint64 start = SqlCipherDriver::steadyNs();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (dataVersion(query) != version)
            return;
        wait = SqlCipherDriver::lastLockWait();
        const qint64 now = SqlCipherDriver::steadyNs();
        if (now - wait.atNs > kWaiterGoneNs || now - start > kLongestYieldNs)
            return;
    }
}

// Slices from first to last, each span sized from the time the last one
// held the lock.
bool runSlices(const QSqlDatabase &db, qint64 first, qint64 last, const void *self,
               const std::function<bool(qint64 from, qint64 to)> &slice,
               const std::atomic<bool> *stop)
{
    qint64 span = kFirstSpan;
    qint64 from = first;
    while (from <= last) {
        if (stop && stop->load())
            return false;
        const qint64 to = std::min(last + 1, from + span);
        // The time the lock was held: the statement and the commit, not the
        // wait for the lock before them.
        const qint64 sliceStart = SqlCipherDriver::steadyNs();
        qint64 started = 0;
        const bool written = DatabaseOperator::inTransaction(db, [&] {
            started = SqlCipherDriver::steadyNs();
            return slice(from, to);
        });
        if (!written)
            return false;
        const qint64 tookNs = std::max<qint64>(SqlCipherDriver::steadyNs() - started, 100000);
        // The next slice's span for about kSliceMs, growing or shrinking at
        // most fourfold at a time.
        const qint64 aim = span * (qint64(SlicedWrite::kSliceMs) * 1000000) / tookNs;
        span = std::clamp(aim, std::max(kMinSpan, span / 4), std::min(kMaxSpan, span * 4));
        from = to;
        if (from <= last)
            letWaitingWritersIn(db, self, sliceStart);
    }
    return true;
}

} // namespace

namespace SlicedWrite {

bool run(const QSqlDatabase &db, const QString &table,
         const std::function<bool(qint64 from, qint64 to)> &slice, const std::atomic<bool> *stop)
{
    qint64 first = 0;
    qint64 last = -1;
    {
        QSqlQuery bounds(db);
        bounds.setForwardOnly(true);
        if (!bounds.exec(QStringLiteral("select min(rowid), max(rowid) from ") + table))
            return false;
        if (!bounds.next())
            return false;
        if (bounds.value(0).isNull())
            return true; // no rows: nothing to write
        first = bounds.value(0).toLongLong();
        last = bounds.value(1).toLongLong();
    }
    const void *self = db.driver() ? db.driver()->handle().value<void *>() : nullptr;
    // The slices' commits do not wait for the disk: a power cut may take the
    // last slices back, never leave one half-written.
    QSqlQuery pragma(db);
    const QVariant usualSync = pragma.exec(QStringLiteral("PRAGMA synchronous")) && pragma.next()
                                   ? pragma.value(0)
                                   : QVariant();
    pragma.finish();
    const bool relaxed =
        usualSync.isValid() && usualSync.toInt() > 1
        && pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    const bool done = runSlices(db, first, last, self, slice, stop);
    if (relaxed)
        pragma.exec(QStringLiteral("PRAGMA synchronous = %1").arg(usualSync.toInt()));
    return done;
}

} // namespace SlicedWrite
