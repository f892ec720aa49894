/*
 * Writes a byte array to a file with plain POSIX calls and returns 0 or the errno of the first
 * step that failed: open, write, sync, close, and at the end a stat that compares the length on
 * disk.
 */
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

int write(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    const char *at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (written == 0) {
            error = EIO;
            break;
        }
        at += written;
        left -= written;
    }
    // EINVAL is what fsync gives for a file that has no sync at all, such as a pipe, so it does
    // not count as a failed write.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return error;
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        return errno;
    return qint64(info.st_size) == qint64(bytes.size()) ? 0 : EIO;
}

} // namespace WholeFile
