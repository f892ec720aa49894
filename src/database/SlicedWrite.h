#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// A write over many rows of one table that must not hold the file's write
// lock for seconds: it runs in slices of consecutive rowids, each slice in a
// short transaction of its own, so a writer of another connection (a window's
// save on the GUI thread, a log line, a sync) waits for one slice at most
// instead of failing after the busy time-out. Between two slices it lets a
// connection that waits for the lock in first. Slices are sized from the time
// the last one took, so each holds the lock for about kSliceMs whatever a row
// costs.
//
// What the slices write together is what the one statement would have
// written: every row that exists when the write starts is in exactly one
// slice. Rows added meanwhile (beyond the highest rowid at the start) are
// left alone, as if they came after it; a row another writer changes
// meanwhile ends as if that writer came before or after the slice that holds
// it. Readers may see some slices done and others not.
namespace SlicedWrite {

// The time one slice aims to hold the lock.
constexpr int kSliceMs = 10;

// Runs slice(from, to) for the rowid ranges [from, to) that together cover
// rowids from the lowest to the highest of table when it starts, each in a
// transaction of its own on db (a savepoint when the caller already holds
// one). slice runs its statement with "rowid >= ? and rowid < ?" added and
// returns false on failure. Returns false when a slice fails (it is rolled
// back; the slices before it stay written) or when stop is set, which is
// looked at between slices; true when every slice ran. The slices' commits
// do not wait for the disk (synchronous NORMAL on db meanwhile): a power cut
// may take the last slices back, never leave one half-written.
bool run(const QSqlDatabase &db, const QString &table,
         const std::function<bool(qint64 from, qint64 to)> &slice,
         const std::atomic<bool> *stop = nullptr);

} // namespace SlicedWrite
