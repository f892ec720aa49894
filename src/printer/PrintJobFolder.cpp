/*
 * Clears and recreates an owner-only folder for print files, then points TMPDIR at it. prepare()
 * keeps the absolute path in a function-local static; current() returns that path while the
 * directory still exists, and otherwise falls back to the folder under AppPaths::appDir(),
 * creating it if missing.
 */
#include "PrintJobFolder.h"

#include "common/ClientLog.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PrintJobFolder {

namespace {
QString &prepared()
{
    static QString folder;
    return folder;
}
} // namespace

QString path(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("printjobs"));
}

bool prepare(const QString &appDir)
{
    const QString folder = path(appDir);
    QDir dir(folder);
    // A failed clearing is only logged: mkpath() also succeeds on an existing folder, so leftovers
    // alone do not make prepare() return false.
    if (dir.exists() && !dir.removeRecursively())
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("清理打印临时目录失败：") + folder);
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("创建打印临时目录失败：") + folder);
        return false;
    }
    qputenv("TMPDIR", QFile::encodeName(QDir(folder).absolutePath()));
    prepared() = QDir(folder).absolutePath();
    return true;
}

QString current()
{
    if (!prepared().isEmpty() && QFileInfo(prepared()).isDir())
        return prepared();
    const QString folder = path(AppPaths::appDir());
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace PrintJobFolder
