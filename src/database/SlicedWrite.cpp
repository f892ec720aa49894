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
// it has the lock (or gave up).
constexpr qint64 kWaiterGoneNs = 3 * 1000000;
// How long a slice lets others go first at most.
constexpr qint64 kLongestYieldNs = 500 * 1000000LL;

// After a slice's commit: while another connection tries to take a lock,
// it goes first.
void letWaitingWritersIn(const void *self)
{
    const qint64 start = SqlCipherDriver::steadyNs();
    for (;;) {
        const SqlCipherDriver::LockWait wait = SqlCipherDriver::lastLockWait();
        const qint64 now = SqlCipherDriver::steadyNs();
        if (wait.handle == nullptr || wait.handle == self || now - wait.atNs > kWaiterGoneNs
            || now - start > kLongestYieldNs)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
    qint64 span = kFirstSpan;
    qint64 from = first;
    while (from <= last) {
        if (stop && stop->load())
            return false;
        const qint64 to = std::min(last + 1, from + span);
        // The time of the statement, not of the wait for the lock before it.
        qint64 tookNs = 0;
        const bool written = DatabaseOperator::inTransaction(db, [&] {
            const qint64 started = SqlCipherDriver::steadyNs();
            const bool ok = slice(from, to);
            tookNs = std::max<qint64>(SqlCipherDriver::steadyNs() - started, 100000);
            return ok;
        });
        if (!written)
            return false;
        // The next slice's span for about kSliceMs, growing or shrinking at
        // most fourfold at a time.
        const qint64 aim = span * (qint64(kSliceMs) * 1000000) / tookNs;
        span = std::clamp(aim, std::max(kMinSpan, span / 4), std::min(kMaxSpan, span * 4));
        from = to;
        if (from <= last)
            letWaitingWritersIn(self);
    }
    return true;
}

} // namespace SlicedWrite
