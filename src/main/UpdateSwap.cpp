#include "UpdateSwap.h"

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "login/UpdateCheck.h"
#include "platform/SystemHooks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace UpdateSwap {

namespace {
bool g_failPackageRename = false;
std::function<void()> g_quitHandler;
std::function<void(const QString &)> g_stepObserver;

void step(const char *name)
{
    if (g_stepObserver)
        g_stepObserver(QString::fromLatin1(name));
}

void logError(const QString &text)
{
    CLIENT_LOG("错误", "窗口主体", text);
}

// rename(2): replaces an existing target in one step (QFile::rename refuses
// an existing target).
bool renameReplacing(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// "<exe>.old" as a second name of the executable, so the executable itself
// never moves; a copy where the file system knows no second names.
bool makeBackup(const QString &exePath, const QString &oldPath)
{
    if (::link(QFile::encodeName(exePath).constData(), QFile::encodeName(oldPath).constData()) == 0)
        return true;
    return QFile::copy(exePath, oldPath);
}

// Puts the package at exePath in one rename. A package on another file
// system is first copied beside the executable, then renamed.
bool replaceProgram(const QString &packagePath, const QString &exePath)
{
    if (g_failPackageRename)
        return false;
    if (renameReplacing(packagePath, exePath))
        return true;
    if (errno != EXDEV)
        return false;
    const QString staged = exePath + QStringLiteral(".new");
    QFile::remove(staged);
    if (!QFile::copy(packagePath, staged))
        return false;
    step("staged");
    if (!renameReplacing(staged, exePath)) {
        QFile::remove(staged);
        return false;
    }
    QFile::remove(packagePath);
    return true;
}

// After a failed replace: exePath still names the old program, so only the
// extra name goes. Should exePath have vanished meanwhile, the ".old" name
// takes its place again.
void undoBackup(const QString &exePath, const QString &oldPath)
{
    const bool undone = QFileInfo::exists(exePath) ? QFile::remove(oldPath)
                                                   : renameReplacing(oldPath, exePath);
    if (!undone) {
        logError(QStringLiteral("[系统升级] 恢复原程序文件失败：") + exePath);
        return;
    }
    step("undone");
}
} // namespace

QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

void requestQuit()
{
    if (g_quitHandler)
        g_quitHandler();
    else
        QCoreApplication::quit();
}

void setQuitHandler(std::function<void()> handler)
{
    g_quitHandler = std::move(handler);
}

void setFailPackageRenameForTest(bool fail)
{
    g_failPackageRename = fail;
}

void setStepObserverForTest(std::function<void(const QString &)> observer)
{
    g_stepObserver = std::move(observer);
}

Result apply(const QString &exePath, bool hasDownload, const QString &packagePath,
             const QString &expectedMd5)
{
    const QString oldPath = exePath + QStringLiteral(".old");
    QFile::remove(oldPath);
    // A copy staged by a swap that was cut short.
    QFile::remove(exePath + QStringLiteral(".new"));

    Result result = Result::NothingToSwap;
    if (hasDownload && !packagePath.isEmpty() && !expectedMd5.isEmpty()) {
        const QString actual = QString::fromLatin1(fileMd5Hex(packagePath));
        const bool matches =
            !actual.isEmpty() && actual.compare(expectedMd5, Qt::CaseInsensitive) == 0;
        if (matches && !SystemHooks::isRunnableProgram(packagePath)) {
            // Taking its place would leave nothing that starts.
            logError(QStringLiteral("[系统升级] 升级包不是本系统可运行的程序，未替换."));
            result = Result::NotRunnable;
        } else if (matches) {
            // A downloaded file carries no execute bits; the new program takes
            // those of the one it replaces, or the next start would fail.
            if (!QFile::setPermissions(packagePath,
                                       QFile::permissions(exePath) | QFile::permissions(packagePath))) {
                logError(QStringLiteral("[系统升级] 执行静默升级时重命名失败."));
                return Result::RenameFailed;
            }
            if (!makeBackup(exePath, oldPath)) {
                logError(QStringLiteral("[系统升级] 执行静默升级时备份文件失败."));
                return Result::BackupFailed;
            }
            step("backup");
            if (!replaceProgram(packagePath, exePath)) {
                logError(QStringLiteral("[系统升级] 执行静默升级时重命名失败."));
                undoBackup(exePath, oldPath);
                return Result::RenameFailed;
            }
            step("replaced");
            CLIENT_LOG("运行", "窗口主体", QStringLiteral("[系统升级] 执行静默升级成功!"));
            result = Result::Swapped;
        }
    }
    CLIENT_LOG("运行", "窗口主体", QStringLiteral("程序退出， 再见！"));
    return result;
}

Result applyDownloaded()
{
    const QString exe = programPath();
    if (exe.isEmpty())
        return Result::NothingToSwap;
    QString fileName;
    QString md5;
    const bool ready = SilentUpgradeResult::instance()->get(fileName, md5);
    return apply(exe, ready, fileName, md5);
}

} // namespace UpdateSwap
