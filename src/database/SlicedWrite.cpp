#include "SlicedWrite.h"

#include "DatabaseOperator.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A waiting connection tries every half millisecond: no try for this long
// means it gave up, or waits for another file.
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
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (dataVersion(query) != version)
            return;
        wait = SqlCipherDriver::lastLockWait();
        const qint64 now = SqlCipherDriver::steadyNs();
        if (now - wait.atNs > kWaiterGoneNs || now - start > kLongestYieldNs)
            return;
    }
}

} // namespace

namespace SlicedWrite {

Outcome runRange(const QSqlDatabase &db, qint64 first, qint64 end, const Slice &slice,
                 const Reached &reached, qint64 firstSpan, qint64 minSpan, qint64 maxSpan)
{
    const void *self = db.driver() ? db.driver()->handle().value<void *>() : nullptr;
    // The log is copied into the file between two slices, when no lock is
    // held, instead of at the commit that fills it: a copy at a commit holds
    // the write lock meanwhile (a writer that waits for it waits for the copy
    // too), and another connection's commit would copy it on that
    // connection's thread (the GUI thread's small write then takes as long).
    const SqlCipherDriver::CheckpointHold held;
    SqlCipherDriver *driver = sqlCipherDriver(db);
    qint64 span = std::clamp(firstSpan, minSpan, maxSpan);
    qint64 from = first;
    while (from < end) {
        const qint64 to = std::min(end, from + span);
        // The time the lock was held: the statement and the commit, not the
        // wait for the lock before them.
        const qint64 sliceStart = SqlCipherDriver::steadyNs();
        qint64 started = 0;
        const bool written = DatabaseOperator::inTransaction(db, [&] {
            started = SqlCipherDriver::steadyNs();
            return slice(from, to);
        });
        if (!written)
            return Outcome::Failed;
        const qint64 tookNs = std::max<qint64>(SqlCipherDriver::steadyNs() - started, 100000);
        if (reached && !reached(to) && to < end)
            return Outcome::Stopped;
        // The next slice's span for about kSliceMs, growing or shrinking at
        // most fourfold at a time.
        const qint64 aim = span * (qint64(kSliceMs) * 1000000) / tookNs;
        span = std::clamp(aim, std::max(minSpan, span / 4), std::min(maxSpan, span * 4));
        from = to;
        if (from >= end)
            break;
        letWaitingWritersIn(db, self, sliceStart);
        if (driver && driver->walFrames() >= SqlCipherDriver::checkpointFrames())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    return Outcome::Done;
}

bool run(const QSqlDatabase &db, const QString &table, const Slice &slice,
         const std::atomic<bool> *stop)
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
    if (stop && stop->load())
        return false;
    const RelaxedSync relaxed(db);
    const Reached goOn = [stop](qint64) { return !stop || !stop->load(); };
    return runRange(db, first, last + 1, slice, goOn) == Outcome::Done;
}

bool run(const QSqlDatabase &db, RowSlices &rows, const std::atomic<bool> *stop)
{
    if (!rows.isPrepared())
        return false;
    return run(
        db, rows.statement().table, [&rows](qint64 from, qint64 to) { return rows(from, to); },
        stop);
}

QString RowStatement::text() const
{
    QString sql = set.isEmpty() ? QStringLiteral("delete from %1 not indexed").arg(table)
                                : QStringLiteral("update %1 not indexed set %2").arg(table, set);
    sql += QStringLiteral(" where rowid >= ? and rowid < ?");
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" and +(") + condition + QLatin1Char(')');
    return sql;
}

RowSlices::RowSlices(const QSqlDatabase &db, RowStatement statement)
    : m_statement(std::move(statement)), m_query(db)
{
    m_prepared = m_query.prepare(m_statement.text());
}

bool RowSlices::operator()(qint64 from, qint64 to)
{
    if (!m_prepared)
        return false;
    int at = 0;
    for (const QVariant &value : qAsConst(m_statement.setValues))
        m_query.bindValue(at++, value);
    m_query.bindValue(at++, from);
    m_query.bindValue(at++, to);
    for (const QVariant &value : qAsConst(m_statement.conditionValues))
        m_query.bindValue(at++, value);
    if (!m_query.exec())
        return false;
    m_changed += std::max(0, m_query.numRowsAffected());
    m_query.finish();
    return true;
}

RelaxedOwnSync::RelaxedOwnSync(const QSqlDatabase &db) : m_db(db)
{
    QSqlQuery pragma(m_db);
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous")) || !pragma.next())
        return;
    const QVariant usual = pragma.value(0);
    pragma.finish();
    if (usual.toInt() > 1 && pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
        m_usual = usual;
}

RelaxedOwnSync::~RelaxedOwnSync()
{
    if (!m_usual.isValid())
        return;
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_usual.toInt()));
}

} // namespace SlicedWrite
