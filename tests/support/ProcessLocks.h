#pragma once

#include <QList>
#include <QStringList>

// The locks on SQLite files as another process sees them. Asked by a
// program of its own (/usr/bin/python3): a descriptor this process opened
// and closed on a file would itself drop every lock the process holds on it.
namespace ProcessLocks {

// For each file, the process that holds a lock on SQLite's shared byte range
// (what every connection's shared lock takes: a connection in WAL mode holds
// one for as long as it is open): its pid, 0 when no process holds one.
// Empty when the question could not be asked.
QList<qint64> sharedLockHolders(const QStringList &paths);

// The same for log indexes (-shm files): the process that holds a lock on
// the index's byte that every connection that maps it holds for as long as
// it does (SQLite's DMS byte).
QList<qint64> indexLockHolders(const QStringList &paths);

} // namespace ProcessLocks
