#include "ProcessLocks.h"

#include <QProcess>

namespace ProcessLocks {

namespace {

// F_GETLK for a write lock over SQLite's shared range (its PENDING_BYTE
// 0x40000000 + 2, 510 bytes): the kernel names a process whose lock stands
// in the way.
const char kScript[] = R"(
import fcntl, os, struct, sys
layout = 'hhqqixxxx'
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    ask = struct.pack(layout, fcntl.F_WRLCK, os.SEEK_SET, 0x40000002, 510, 0)
    kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(fd, fcntl.F_GETLK, ask))
    os.close(fd)
    print(0 if kind == fcntl.F_UNLCK else pid)
)";

} // namespace

QList<qint64> sharedLockHolders(const QStringList &paths)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromLatin1(kScript)} + paths);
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

} // namespace ProcessLocks
