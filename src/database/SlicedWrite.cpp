#include "SlicedWrite.h"

#include "DatabaseOperator.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// How long a slice lets others go first at most. A connection that waits for
// the lock ends its wait by its own busy time-out at the latest (5 s unless
// set otherwise); this bounds the slice's yield only if it waits behind a lock
// of a third.
constexpr qint64 kLongestYieldNs = 5000 * 1000000LL;
// Before a row was written, a piece spans at most this many units: a gap in
// the rowids costs nothing to pass, and what a written row costs is not
// known yet.
constexpr qint64 kBlindSpan = 4096;
// Each piece keeps this share of the densest rate seen before it, so that
// rows that came to cost more (a colder cache, a busier machine) are not
// taken for cheap ones for long.
constexpr double kRateKept = 0.98;
// A piece's time is counted as at least this (a piece over no rows).
constexpr qint64 kShortestPieceNs = 10000;
// Between slices the log is copied into the file once it holds this many
// frames (about 8 MiB; it grows to that size meanwhile).
constexpr int kCheckpointFrames = 8192;
// The copy of the log into the file at the end of a write tries this many
// times while a reader keeps it from copying every frame.
constexpr int kCheckpointTries = 20;

// Another connection waits for the file's lock (held by the slice).
bool writerWaits(const SqlCipherDriver *driver)
{
    return driver && driver->othersWaitForLock();
}

// Copies the log into the file (PASSIVE: holding no lock a writer needs),
// trying again for a while when a reader of an older state of the file keeps
// some frames from it; true when every frame was copied.
bool checkpoint(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (int tries = 0; tries < kCheckpointTries; ++tries) {
        if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !query.next())
            return false;
        const int frames = query.value(1).toInt();
        const int copied = query.value(2).toInt();
        query.finish();
        if (frames >= 0 && copied >= frames)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The last copy of a write: every frame into the file, then (beginAnew) the
// log begun anew here. The first commit after a whole copy begins the log
// anew, and that commit waits for the disk to take the log's new header
// (holding the write lock): left to the next writer, that was often the GUI
// thread's small write, which then took 100 ms and more on a busy disk. A
// write of the file's user version as it stands (a change of nothing) is
// that commit on this thread. A write that failed (most likely refused the
// lock) or was stopped does not wait for the lock once more for it.
void copyAndBeginAnew(const QSqlDatabase &db, bool beginAnew)
{
    if (!checkpoint(db) || !beginAnew)
        return;
    // Only the timing of the log's new header: refused, the next writer
    // begins it as before.
    refusalChangesNothing(DatabaseOperator::inTransaction(db, [&db] {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return false;
        const qint64 version = query.value(0).toLongLong();
        query.finish();
        return query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    }));
}

// After a slice's commit: the connections that wait for the lock now go
// first. The next slice begins once each has taken it (or given up): it then
// waits for their commits in its own begin. Not when the caller holds a
// transaction of its own around the write (the slice's commit let go of
// nothing).
void letWaitingWritersIn(const SqlCipherDriver *driver)
{
    if (driver && !driver->isInTransaction() && driver->othersWaitForLock())
        driver->awaitOthersLockWaits(kLongestYieldNs);
}

} // namespace

namespace SlicedWrite {

Pacer::Pacer(const Pace &pace)
    : m_pace(pace), m_span(std::clamp(pace.firstSpan, pace.minSpan, pace.maxSpan))
{
}

void Pacer::notePiece(qint64 units, qint64 ns, qint64 rows)
{
    ns = std::max(ns, kShortestPieceNs);
    if (rows > 0)
        m_rowsPerSecond = std::max(rows * 1e9 / ns, m_rowsPerSecond * kRateKept);
    else
        m_rowsPerSecond *= kRateKept;
    // Toward kPieceMs at the rate of this piece, growing at most twofold at
    // a time (shrinking at once).
    const double aim = double(std::max<qint64>(units, 1)) * m_pace.pieceNs / ns;
    qint64 next = qint64(std::min(aim, double(m_span) * 2));
    // Even if every unit of the next piece were a row written at the best
    // rate seen, it would still end within kPieceMs.
    const double rowsInPiece = m_rowsPerSecond * m_pace.pieceNs / 1e9;
    next = std::min(next, m_rowsPerSecond > 0 ? qint64(rowsInPiece) : kBlindSpan);
    m_span = std::clamp(next, m_pace.minSpan, m_pace.maxSpan);
}

void Pacer::noteCommit(qint64 ns)
{
    m_commitNs = ns;
}

bool Pacer::commitNow(qint64 heldNs, bool writerWaits) const
{
    // The first piece is a slice of its own; a waiting writer goes first;
    // else another piece as long as it should take, and the commit after
    // it, must still fit in the slice.
    return m_firstSlice || writerWaits || heldNs + m_pace.pieceNs + m_commitNs > m_pace.sliceNs;
}

Outcome runRange(const QSqlDatabase &db, qint64 first, qint64 end, const Slice &slice,
                 const Reached &reached, qint64 firstSpan, qint64 minSpan, qint64 maxSpan)
{
    Pace pace;
    pace.firstSpan = firstSpan;
    pace.minSpan = minSpan;
    pace.maxSpan = maxSpan;
    return runRange(db, first, end, slice, reached, pace);
}

Outcome runRange(const QSqlDatabase &db, qint64 first, qint64 end, const Slice &slice,
                 const Reached &reached, const Pace &pace)
{
    // The log is copied into the file on this thread: between two slices
    // once it holds kCheckpointFrames, and when the write ends (however it
    // ends). No commit copies it meanwhile: a copy at a commit holds the
    // write lock (a writer that waits for it waits for the copy too), and
    // another connection's commit would copy it on that connection's thread
    // (the GUI thread's small write then takes as long). Each copy makes the
    // disk take the log and the file, and the commit that begins the log
    // anew after it waits for the disk as well, holding the write lock: at
    // SQLite's 1,000 frames that came every few slices, and a writer waited
    // for a busy disk often.
    const SqlCipherDriver::CheckpointHold held;
    struct CopyAtEnd
    {
        const QSqlDatabase &db;
        bool done = false;
        ~CopyAtEnd() { copyAndBeginAnew(db, done); }
    } copyAtEnd{db};
    SqlCipherDriver *driver = sqlCipherDriver(db);
    const auto changes = [driver] { return driver ? driver->totalChanges() : 0u; };
    Pacer pacer(pace);
    qint64 from = first;
    while (from < end) {
        // The time the lock is held counts from the slice's begin: the wait
        // for the lock before it is not the slice's.
        qint64 to = from;
        qint64 commitStart = 0;
        const bool written = DatabaseOperator::inTransaction(db, [&] {
            const qint64 began = SqlCipherDriver::steadyNs();
            for (;;) {
                const qint64 pieceEnd = std::min(end, to + pacer.span());
                const quint32 changesBefore = changes();
                const qint64 pieceStart = SqlCipherDriver::steadyNs();
                if (!slice(to, pieceEnd))
                    return false;
                const qint64 now = SqlCipherDriver::steadyNs();
                pacer.notePiece(pieceEnd - to, now - pieceStart,
                                qint64(quint32(changes() - changesBefore)));
                to = pieceEnd;
                if (to >= end || pacer.commitNow(now - began, writerWaits(driver)))
                    break;
            }
            commitStart = SqlCipherDriver::steadyNs();
            return true;
        });
        if (!written)
            return Outcome::Failed;
        pacer.noteCommit(SqlCipherDriver::steadyNs() - commitStart);
        pacer.sliceDone();
        if (reached && !reached(to) && to < end)
            return Outcome::Stopped;
        from = to;
        if (from >= end)
            break;
        letWaitingWritersIn(driver);
        if (driver && driver->walFrames() >= kCheckpointFrames)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    copyAtEnd.done = true;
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
