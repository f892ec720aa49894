#pragma once

#include <QtGlobal>

class QString;

// Room left on the disk that holds a file. A failure SQLite or a writer
// reports as an I/O error (a -shm file that cannot grow, a file that cannot
// be created or read) is a full disk when the disk has no room left; the
// clerk is then told to free space rather than to reinstall or wait.
namespace DiskSpace {

// Below this many free bytes the disk counts as full: SQLite's smallest
// growth (a 32 KiB piece of the -shm, a few pages of the log) no longer
// fits with room to spare.
constexpr qint64 kFullMargin = 1024 * 1024;

// Bytes an unprivileged writer may still use on the file system holding
// path (a file or folder; one that does not exist yet is judged by the
// nearest folder above it that does). -1 when that cannot be told.
qint64 freeBytes(const QString &path);

// The disk holding path has no room left: no free blocks for an
// unprivileged writer, or fewer than kFullMargin bytes. False when it
// cannot be told.
bool isFull(const QString &path);

// A write to path that failed with errno `error` failed for want of room:
// ENOSPC or EDQUOT, or EIO while isFull(path).
bool isFullError(int error, const QString &path);

} // namespace DiskSpace
