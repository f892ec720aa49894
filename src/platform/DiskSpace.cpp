/*
 * Asks statvfs() about the nearest existing folder at or above a path, and uses the answer to tell
 * whether a failed write ran out of room.
 */
#include "platform/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <sys/statvfs.h>

namespace DiskSpace {

qint64 freeBytes(const QString &path)
{
    if (path.isEmpty())
        return -1;
    // The folder that holds the file, or the nearest one above it that exists.
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        // The root is its own parent; without this test the loop could run forever.
        if (above == folder)
            return -1;
        folder = above;
    }
    struct statvfs stats = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &stats) != 0)
        return -1;
    return qint64(stats.f_bavail) * qint64(stats.f_frsize ? stats.f_frsize : stats.f_bsize);
}

bool isFull(const QString &path)
{
    const qint64 free = freeBytes(path);
    // -1 means unknown and must not pass as full.
    return free >= 0 && free < kFullMargin;
}

bool isFullError(int error, const QString &path)
{
    if (error == ENOSPC || error == EDQUOT)
        return true;
    // EIO has other causes too, so the free space must confirm it.
    return error == EIO && isFull(path);
}

} // namespace DiskSpace
