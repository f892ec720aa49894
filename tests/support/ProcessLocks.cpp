#include "ProcessLocks.h"

#include <QProcess>

namespace ProcessLocks {

namespace {

// F_GETLK for a write lock over the bytes (start, length) of each file: the
// kernel names a process whose lock stands in the way.
const char kScript[] = R"(
import fcntl, os, struct, sys
layout = 'hhqqixxxx'
start, length = int(sys.argv[1]), int(sys.argv[2])
for path in sys.argv[3:]:
    fd = os.open(path, os.O_RDONLY)
    ask = struct.pack(layout, fcntl.F_WRLCK, os.SEEK_SET, start, length, 0)
    kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(fd, fcntl.F_GETLK, ask))
    os.close(fd)
    print(0 if kind == fcntl.F_UNLCK else pid)
)";

QList<qint64> lockHolders(qint64 start, qint64 length, const QStringList &paths)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript),
                             QString::number(start), QString::number(length)}
                     + paths);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        qWarning("ProcessLocks: %s", python.readAllStandardError().constData());
        return {};
    }
    QList<qint64> holders;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool ok = false;
        holders << line.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
    }
    if (holders.size() != paths.size())
        return {};
    return holders;
}

} // namespace

QList<qint64> sharedLockHolders(const QStringList &paths)
{
    // SQLite's PENDING_BYTE 0x40000000 + 2, 510 bytes.
    return lockHolders(0x40000002, 510, paths);
}

QList<qint64> indexLockHolders(const QStringList &paths)
{
    // The byte after the index's eight locks (at 120): 128.
    return lockHolders(128, 1, paths);
}

} // namespace ProcessLocks
