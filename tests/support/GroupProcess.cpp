#include "GroupProcess.h"

#include <QUrl>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

GroupProcess::GroupProcess(QObject *parent) : QProcess(parent)
{
    // Kept for after the launcher's end, when processId() no longer tells.
    connect(this, &QProcess::started, this, [this] { m_group = processId(); });
}

GroupProcess::~GroupProcess()
{
    killGroup();
}

void GroupProcess::setupChildProcess()
{
    // In the child, before the program: the group is named by its id.
    ::setpgid(0, 0);
}

void GroupProcess::killGroup()
{
    const qint64 id = processId();
    if (id > 0)
        m_group = id;
    // The launcher may have ended already while what it started runs on in
    // its group, so the group is killed even when the child is gone.
    if (m_group > 0 && ::kill(-pid_t(m_group), SIGKILL) != 0 && errno != ESRCH)
        qWarning("GroupProcess: cannot kill process group %lld", m_group);
    if (state() != QProcess::NotRunning)
        waitForFinished(-1);
}

QString officeProfileOption(const QString &folder)
{
    return QStringLiteral("-env:UserInstallation=")
           + QString::fromLatin1(QUrl::fromLocalFile(folder).toEncoded());
}
