/*
 * Mounts a tmpfs of fixed size on a folder and uses it up with one filler file until a write fails
 * with ENOSPC. The g_privateMounts flag decides whether that happens: enterPrivateMounts() sets
 * it, and while it is false the constructor mounts nothing and fill() returns false. fill() and
 * unfill() share the filler's path, and the destructor detaches the mount.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool g_privateMounts = false;

QString fillerPath(const QString &folder)
{
    return folder + QStringLiteral("/.filler");
}

} // namespace

bool SmallDisk::enterPrivateMounts()
{
    if (g_privateMounts)
        return true;
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Mounts made from now on stay in this process's namespace.
    g_privateMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_privateMounts;
}

bool SmallDisk::available()
{
    return g_privateMounts;
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes)
    : m_folder(QDir(folder).absolutePath())
{
    if (!g_privateMounts || !QDir().mkpath(m_folder))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = ::mount("nqp-small-disk", QFile::encodeName(m_folder).constData(), "tmpfs", 0,
                        options.constData())
                == 0;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount off the folder even while files on it are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 leftBytes)
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(fillerPath(m_folder));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    // A filler left by an earlier fill() is appended to, so its old length counts towards the
    // total.
    qint64 written = ::lseek(fd, 0, SEEK_END);
    int error = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        if (n <= 0) {
            error = errno;
            break;
        }
        written += n;
    }
    // Room given back down to leftBytes: tmpfs frees the pages cut off.
    const bool full = error == ENOSPC;
    // With 1048576 bytes written and 65536 to leave, the filler is cut to 983040.
    if (full && leftBytes > 0)
        ::ftruncate(fd, qMax<qint64>(0, written - leftBytes));
    ::close(fd);
    return full;
}

void SmallDisk::unfill()
{
    QFile::remove(fillerPath(m_folder));
}
