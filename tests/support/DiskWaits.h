#pragma once

#include <QtGlobal>

// The time each thread of the process spent waiting for the disk under
// SQLite: an SQLite VFS that wraps the process's default one, registered as
// the default in its place, and times each call that goes to the disk
// (open, read, write, sync, truncate, close, delete, a file's growth, the
// log's shared memory), apart from the part of it that the driver counts as
// a wait for a file's lock (the statement that waited reads and writes once
// it has the lock). A lock's own calls (SQLite takes and tries locks
// without waiting) and its sleeps between tries are not timed: no wait for
// another program's lock is ever counted here.
//
// The stall checks (GuiLockWait.h, EventLoopStall.h) take a thread's waits
// for the disk out of its stalls as they take its lock waits: a busy disk
// that makes a commit's sync slow is no stall of the kind they look for.
// Their header asks for it (want()); the test's main installs it then,
// before the test opens any file. Connections opened before install() do
// not go through it.
namespace DiskWaits {

// Asks for the layer in this program (from a static initialiser); true.
bool want();
// Installs the layer once per process when a part of the program asked for
// it (the test's main calls it).
void installIfWanted();
void install();
bool installed();
// The calling thread's time waiting for the disk since it began, in
// nanoseconds (0 without the layer).
qint64 ofThisThreadNs();

} // namespace DiskWaits
