#pragma once

#include <QString>

// Whether a write failed for want of room on its disk. A full disk shows as
// ENOSPC or EDQUOT, and on some file systems and devices as a plain I/O error
// (EIO) while the disk is full; both are told to the clerk as a full disk, so
// that space is freed instead of waited for.
namespace DiskSpace {

// The file system that holds `path` (or, for a path that does not exist yet,
// the nearest folder above it that does) has no block left for the user.
bool isFull(const QString &path);

// A write to `path` that failed with errno `error` failed for want of room:
// ENOSPC or EDQUOT, or EIO while isFull(path).
bool isFullError(int error, const QString &path);

} // namespace DiskSpace
