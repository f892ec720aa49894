#include "WholeFileWrite.h"

#include "platform/DiskSpace.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The characters of the target's name kept in the temporary one: enough to tell
// whose it is, short enough for the name's limit with the rest added.
constexpr int kKeptNameLength = 40;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Syncs the folder's entry of a renamed file; a folder that cannot be synced
// (some file systems refuse it) keeps the rename all the same.
void syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

WholeFileWrite::WholeFileWrite(const QString &path) : m_path(path) {}

QString WholeFileWrite::temporaryTemplate(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString stem = (dot > 0 ? name.left(dot) : name).left(kKeptNameLength);
    return target.absolutePath() + QStringLiteral("/.~") + stem + QStringLiteral(".XXXXXX")
           + extension;
}

bool WholeFileWrite::writeFile(const QString &path, const QByteArray &bytes, QString *error,
                               int *errorNumber)
{
    const int number = WholeFile::write(path, bytes);
    if (number == 0)
        return true;
    if (error)
        *error = errnoText(number);
    if (errorNumber)
        *errorNumber = number;
    return false;
}

bool WholeFileWrite::fail(const QString &temporaryPath, const QString &error, int errorNumber)
{
    m_error = error;
    // Judged while the unfinished file still takes its room.
    const QString where =
        temporaryPath.isEmpty() ? QFileInfo(m_path).absolutePath() : temporaryPath;
    m_diskFull = (errorNumber != 0 && DiskSpace::isFullError(errorNumber, where))
                 || DiskSpace::isFull(where);
    if (!temporaryPath.isEmpty())
        QFile::remove(temporaryPath);
    return false;
}

bool WholeFileWrite::replace(const Make &make, const Check &check)
{
    m_error.clear();
    m_diskFull = false;
    if (m_path.isEmpty() || QFileInfo(m_path).isDir())
        return fail({}, QStringLiteral("no file name to write"));
    const QString folder = QFileInfo(m_path).absolutePath();

    QTemporaryFile temporary(temporaryTemplate(m_path));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return fail(
            {},
            QStringLiteral("cannot create a file in %1: %2").arg(folder, temporary.errorString()));
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    QString error;
    if (!make || !make(temporaryPath, &error))
        return fail(temporaryPath,
                    error.isEmpty() ? QStringLiteral("the new file was not made") : error);

    // What the writer left reaches the disk before it takes the old file's place.
    const QByteArray native = QFile::encodeName(temporaryPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(temporaryPath, errnoText(errno), errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || ::fsync(fd) != 0) {
        const int number = errno;
        ::close(fd);
        return fail(temporaryPath, errnoText(number), number);
    }
    ::close(fd);
    if (status.st_size <= 0)
        return fail(temporaryPath, QStringLiteral("the new file is empty"));
    if (check && !check(temporaryPath))
        return fail(temporaryPath, QStringLiteral("the new file is not whole"));

    // The new file keeps the old one's permissions, or gets the usual ones.
    QFile::setPermissions(temporaryPath, QFileInfo::exists(m_path)
                                             ? QFile::permissions(m_path)
                                             : QFile::ReadOwner | QFile::WriteOwner
                                                   | QFile::ReadUser | QFile::WriteUser
                                                   | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(native.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int number = errno;
        return fail(temporaryPath,
                    QStringLiteral("cannot replace %1: %2").arg(m_path, errnoText(number)), number);
    }
    syncFolder(folder);
    return true;
}

bool WholeFileWrite::replace(const QByteArray &bytes, const Check &check)
{
    int errorNumber = 0;
    const bool written = replace(
        [&](const QString &temporaryPath, QString *error) {
            return writeFile(temporaryPath, bytes, error, &errorNumber);
        },
        [&](const QString &temporaryPath) {
            return QFileInfo(temporaryPath).size() == bytes.size()
                   && (!check || check(temporaryPath));
        });
    // The reason the disk gave, where the write saw one.
    if (!written && errorNumber != 0 && DiskSpace::isFullError(errorNumber, m_path))
        m_diskFull = true;
    return written;
}
