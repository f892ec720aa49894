#include "UpdateSwap.h"

#include "common/ClientLog.h"
#include "platform/SystemHooks.h"
#include "common/HelperFunctions.h"

#include <QCoreApplication>
#include <QFile>

namespace UpdateSwap {

namespace {
bool g_failPackageRename = false;
std::function<void()> g_quitHandler;

bool renamePackage(const QString &packagePath, const QString &exePath)
{
    if (g_failPackageRename)
        return false;
    return QFile::rename(packagePath, exePath);
}
} // namespace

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

Result apply(const QString &exePath, bool hasDownload, const QString &packagePath,
             const QString &expectedMd5)
{
    const QString oldPath = exePath + QStringLiteral(".old");
    QFile::remove(oldPath);

    Result result = Result::NothingToSwap;
    if (hasDownload && !packagePath.isEmpty() && !expectedMd5.isEmpty()) {
        const QString actual = QString::fromLatin1(fileMd5Hex(packagePath));
        if (!actual.isEmpty() && actual.compare(expectedMd5, Qt::CaseInsensitive) == 0
            && !SystemHooks::isRunnableProgram(packagePath)) {
            // Taking its place would leave nothing that starts.
            CLIENT_LOG("错误", "窗口主体", QStringLiteral("[系统升级] 升级包不是本系统可运行的程序，未替换."));
            result = Result::NotRunnable;
        } else if (!actual.isEmpty() && actual.compare(expectedMd5, Qt::CaseInsensitive) == 0) {
            // A downloaded file carries no execute bits; the new program takes
            // those of the one it replaces, or the next start would fail.
            if (!QFile::setPermissions(packagePath, QFile::permissions(exePath) | QFile::permissions(packagePath))) {
                CLIENT_LOG("错误", "窗口主体", QStringLiteral("[系统升级] 执行静默升级时重命名失败."));
                return Result::RenameFailed;
            }
            if (!QFile::rename(exePath, oldPath)) {
                CLIENT_LOG("错误", "窗口主体", QStringLiteral("[系统升级] 执行静默升级时备份文件失败."));
                return Result::BackupFailed;
            }
            if (!renamePackage(packagePath, exePath)) {
                // Never leave the installation without its program.
                QFile::rename(oldPath, exePath);
                CLIENT_LOG("错误", "窗口主体", QStringLiteral("[系统升级] 执行静默升级时重命名失败."));
                return Result::RenameFailed;
            }
            CLIENT_LOG("运行", "窗口主体", QStringLiteral("[系统升级] 执行静默升级成功!"));
            result = Result::Swapped;
        }
    }
    CLIENT_LOG("运行", "窗口主体", QStringLiteral("程序退出， 再见！"));
    return result;
}

} // namespace UpdateSwap
