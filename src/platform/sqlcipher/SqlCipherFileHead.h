#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// The first bytes of a database file (the salt of an encrypted file, the
// header of a plain one), read through SQLite's own handle on the file and
// never through a descriptor of our own.
//
// The locks SQLite takes on a file are POSIX record locks: they belong to
// the process, and closing ANY descriptor the process has on the file drops
// every one of them, whichever connection took it. A connection in WAL mode
// holds a shared lock on the file for as long as it is open; without it,
// another program that opens and closes the file takes itself for the last
// user, copies the log into the file and deletes the -wal and -shm files
// that this process still writes into. SQLite's unix layer knows every
// descriptor the process has on a file (one record per file in the
// process) and does not close one while a connection holds a lock on the
// file: it keeps it until the last lock goes. So nothing in this program
// opens a database file (or its -wal or -shm file) beside SQLite.
//
// The bytes are read as they lie on the disk: the cipher works above the
// file layer.
namespace SqlCipherFileHead {

// Up to size bytes from the start of the main file of the connection (fewer
// when the file is shorter), through the connection's own handle. False when
// the connection has no file (in memory) or the read fails. Reads nothing
// through the connection itself: a connection that is still to be keyed
// stays so. On the thread that uses the connection.
bool read(sqlite3 *db, int size, QByteArray *head);

// The same for the file at path, through a read-only connection of SQLite's
// own, opened for it and closed again. False for a missing file. From any
// thread.
bool read(const QString &path, int size, QByteArray *head);

} // namespace SqlCipherFileHead
