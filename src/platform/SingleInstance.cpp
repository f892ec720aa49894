#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {
QString g_lockFolder;
}

SingleInstance::SingleInstance(const QString &name)
    : m_path(lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFolder()
{
    if (!g_lockFolder.isEmpty())
        return g_lockFolder;
    const QString env = qEnvironmentVariable("NQP_LOCK_DIR");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

void SingleInstance::setLockFolder(const QString &folder)
{
    g_lockFolder = folder;
}

bool SingleInstance::tryAcquire()
{
    if (m_owner)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_path);
    // A running instance may hold the lock for days: only a lock whose owner
    // process no longer exists counts as stale (QLockFile checks the PID).
    m_lock->setStaleLockTime(0);
    m_owner = m_lock->tryLock(0);
    return m_owner;
}

bool SingleInstance::isOwner() const
{
    return m_owner;
}
