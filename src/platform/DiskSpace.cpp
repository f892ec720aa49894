#include "DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>

namespace DiskSpace {

bool isFull(const QString &path)
{
    QFileInfo info(path);
    // The nearest folder that exists holds what the path will hold.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(info.absoluteFilePath()).constData(), &fs) != 0)
        return false;
    return fs.f_bavail == 0;
}

bool isFullError(int error, const QString &path)
{
    if (error == ENOSPC || error == EDQUOT)
        return true;
    return error == EIO && isFull(path);
}

} // namespace DiskSpace
