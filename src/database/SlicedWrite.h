#pragma once

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>

// A write over many rows that must not hold the file's write lock for
// seconds (a check-all, the delete of every checked order, the hourly
// purge): it runs in slices, each slice in a short transaction of its own, so
// a writer of another connection (a window's save on the GUI thread, a log
// line, a sync) waits for a short while at most instead of failing after the
// busy time-out.
//
// A slice is a few short statements (pieces, of about kPieceMs each) in one
// transaction of about kSliceMs, its commit included. Between two pieces the
// slice looks whether another connection waits for the lock
// (SqlCipherDriver::othersWaitForLock()): then it commits at once, and the
// next slice begins only once that writer has taken the lock
// (SqlCipherDriver::awaitOthersLockWaits()), not in a race with its next try.
// A writer thus waits for one piece and a commit, however long the slice
// would have run, and also when the machine is busy and the slice's thread
// gets less of a core than it was sized for, or the writer's thread gets its
// core late. Pieces are sized from the time the last one took; and once rows
// were written, never more units than the cheapest written row seen so far
// allows in kPieceMs, so a run of rows that are all written (after many that
// were only read, or a gap of rowids) cannot make a piece run long.
//
// What the slices write together is what the one statement would have
// written: every row that exists when the write starts is in exactly one
// slice. Rows added meanwhile (beyond the highest rowid at the start) are
// left alone, as if they came after it; a row another writer changes
// meanwhile ends as if that writer came before or after the slice that holds
// it. Readers may see some slices done and others not.
namespace SlicedWrite {

// The time one slice aims to hold the lock, its commit included, and one
// piece of it.
constexpr int kSliceMs = 10;
constexpr int kPieceMs = 2;

// Writes the piece [from, to) of the range; false on failure (the slice it
// is part of is then rolled back).
using Slice = std::function<bool(qint64 from, qint64 to)>;
// Told after each committed slice how far the write got (the slice's to);
// returning false ends the write there (the last slice ends it anyway).
using Reached = std::function<bool(qint64 to)>;

enum class Outcome { Done, Failed, Stopped };

// How the range is cut into pieces and slices.
struct Pace
{
    // Units of the first piece, which is a slice of its own (what a unit
    // costs is not known before it); pieces after it span minSpan..maxSpan.
    qint64 firstSpan = 256;
    qint64 minSpan = 8;
    qint64 maxSpan = qint64(1) << 20;
    qint64 sliceNs = kSliceMs * 1000000LL;
    qint64 pieceNs = kPieceMs * 1000000LL;
};

// What runRange() decides between two pieces, apart from the clock and the
// file: how many units the next piece spans, and whether the slice commits
// before it.
class Pacer
{
public:
    explicit Pacer(const Pace &pace);

    // Units of the next piece.
    qint64 span() const { return m_span; }
    // A piece of units units took ns and wrote rows rows (changed or
    // deleted); the next piece's span follows from it.
    void notePiece(qint64 units, qint64 ns, qint64 rows);
    // A commit took ns.
    void noteCommit(qint64 ns);
    // After a piece: the slice (held for heldNs so far, its statements
    // alone) commits now rather than run another piece. writerWaits: another
    // connection waits for the lock.
    bool commitNow(qint64 heldNs, bool writerWaits) const;
    // The slice has committed.
    void sliceDone() { m_firstSlice = false; }

private:
    Pace m_pace;
    qint64 m_span;
    qint64 m_commitNs = 0;
    // Rows written per second by the densest piece so far (slowly
    // forgotten); 0 before a row was written.
    double m_rowsPerSecond = 0;
    bool m_firstSlice = true;
};

// Runs slice(from, to) for consecutive pieces that together cover [first,
// end) (rowids, or places in a list of the caller's), a slice of them at a
// time in a transaction of its own on db (a savepoint when the caller
// already holds one). Failed: a piece failed and its slice was rolled back,
// the slices before it stay written. Stopped: reached said so.
Outcome runRange(const QSqlDatabase &db, qint64 first, qint64 end, const Slice &slice,
                 const Reached &reached, const Pace &pace);
Outcome runRange(const QSqlDatabase &db, qint64 first, qint64 end, const Slice &slice,
                 const Reached &reached = {}, qint64 firstSpan = 256, qint64 minSpan = 8,
                 qint64 maxSpan = qint64(1) << 20);

// The statement of a write over the rowids of a table, an update or a
// delete of the rows that meet a condition. The slicer writes its text, so
// that each slice reads the rows of its own range and no others, whatever the
// condition and the table's indexes: the table is NOT INDEXED (SQLite still
// seeks by rowid), and the condition is one term the planner cannot look rows
// up by (a unary plus over it, so a "seq_id = ?" or an "or" in it does not
// turn the range into another search either). Each slice then searches
// "rowid >= ? and rowid < ?" and tests the condition on those rows: the slices
// together pass over the table once. Left to the planner, an equality on an
// indexed column (a tile's "order_status = '0'") had every slice walk that
// index over every row of the tile.
struct RowStatement
{
    QString table; // the program's own name
    // An update's assignments ("select_status = ?"), with their values;
    // empty for a delete.
    QString set;
    QVariantList setValues;
    // Over the table's columns, one "?" per value; empty for every row.
    QString condition;
    QVariantList conditionValues;

    // "update T not indexed set S where rowid >= ? and rowid < ? and +(C)",
    // or "delete from T not indexed where ...", bound in the order setValues,
    // the slice's first rowid and its end, conditionValues.
    QString text() const;
};

// A RowStatement prepared on a connection; called with a piece's bounds it
// writes that piece (a Slice for run() and runRange()).
class RowSlices
{
public:
    RowSlices(const QSqlDatabase &db, RowStatement statement);

    bool isPrepared() const { return m_prepared; }
    const RowStatement &statement() const { return m_statement; }
    // The last slice's query, for the text of its error.
    const QSqlQuery &query() const { return m_query; }
    // Rows the slices have written so far (those of a slice rolled back
    // afterwards included).
    qint64 changed() const { return m_changed; }

    // Writes the rows of [from, to) that meet the condition; false on failure.
    bool operator()(qint64 from, qint64 to);

private:
    RowStatement m_statement;
    QSqlQuery m_query;
    bool m_prepared = false;
    qint64 m_changed = 0;
};

// runRange() over the rowids of table from the lowest to the highest when it
// starts; slice writes the rows of a slice through a RowSlices of the table
// (a caller may do more around it). stop is looked at before each slice.
// True when every slice ran; false when the bounds could not be read, a slice
// failed or stop was set. The commits do not wait for the disk meanwhile
// (RelaxedSync).
[[nodiscard]] bool run(const QSqlDatabase &db, const QString &table, const Slice &slice,
         const std::atomic<bool> *stop = nullptr);
// The same with the slices of rows alone; false too when the statement could
// not be prepared.
[[nodiscard]] bool run(const QSqlDatabase &db, RowSlices &rows, const std::atomic<bool> *stop = nullptr);

// While it lives, commits on db alone do not wait for the disk (synchronous
// NORMAL): what a commit wrote is in the file's log before it returns, so a
// killed program keeps it; a power cut may take the last commits back, never
// leave one half-written. The connection's usual setting comes back when it
// goes.
class RelaxedOwnSync
{
public:
    explicit RelaxedOwnSync(const QSqlDatabase &db);
    ~RelaxedOwnSync();
    RelaxedOwnSync(const RelaxedOwnSync &) = delete;
    RelaxedOwnSync &operator=(const RelaxedOwnSync &) = delete;

private:
    QSqlDatabase m_db;
    QVariant m_usual; // invalid: left as it was
};

// The same for db and for every other connection of the process (the GUI
// thread's small writes while slices run).
class RelaxedSync
{
public:
    explicit RelaxedSync(const QSqlDatabase &db) : m_own(db) {}

private:
    SqlCipherDriver::SyncRelax m_others;
    RelaxedOwnSync m_own;
};

} // namespace SlicedWrite
