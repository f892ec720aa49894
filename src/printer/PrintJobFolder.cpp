#include "PrintJobFolder.h"

#include "common/ClientLog.h"

#include <QDir>
#include <QFile>

namespace PrintJobFolder {

QString path(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("printjobs"));
}

bool prepare(const QString &appDir)
{
    const QString folder = path(appDir);
    QDir dir(folder);
    if (dir.exists() && !dir.removeRecursively())
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("清理打印临时目录失败：") + folder);
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("创建打印临时目录失败：") + folder);
        return false;
    }
    qputenv("TMPDIR", QFile::encodeName(QDir(folder).absolutePath()));
    return true;
}

} // namespace PrintJobFolder
