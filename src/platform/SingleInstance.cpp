#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString g_lockFolder;
}

SingleInstance::SingleInstance(const QString &name)
    : m_path(lockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock"))
{
}

// The note stays when the owner goes: it names the owner's process, and a
// note whose process no longer holds the lock means nothing.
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

QString SingleInstance::endingNotePath() const
{
    return m_path + QStringLiteral(".ending");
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
    if (m_owner)
        QFile::remove(endingNotePath());
    return m_owner;
}

bool SingleInstance::isOwner() const
{
    return m_owner;
}

bool SingleInstance::noteEnding(const QDateTime &until)
{
    if (!m_owner || !until.isValid())
        return false;
    QSaveFile note(endingNotePath());
    if (!note.open(QIODevice::WriteOnly))
        return false;
    note.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
               + QByteArray::number(until.toMSecsSinceEpoch()) + '\n');
    return note.commit();
}

SingleInstance::Holder SingleInstance::holder() const
{
    Holder holder;
    QLockFile probe(m_path);
    QString host;
    QString application;
    if (!QFileInfo::exists(m_path) || !probe.getLockInfo(&holder.pid, &host, &application))
        return Holder();
    QFile note(endingNotePath());
    if (!note.open(QIODevice::ReadOnly))
        return holder;
    const QList<QByteArray> lines = note.readAll().split('\n');
    bool pidOk = false;
    bool timeOk = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&pidOk);
    const qint64 until = lines.value(1).trimmed().toLongLong(&timeOk);
    if (pidOk && timeOk && pid == holder.pid)
        holder.endsBy = QDateTime::fromMSecsSinceEpoch(until);
    return holder;
}
