/*
 * Resolves the application folder: an override shared by all threads under a mutex, else the
 * executable's folder, else the working directory.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_appDirMutex;
QString g_override;
}

QString AppPaths::appDir()
{
    {
        QMutexLocker lock(&g_appDirMutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    // applicationDirPath needs an application object, so earlier callers get the working
    // directory.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void AppPaths::setAppDir(const QString &dir)
{
    QMutexLocker lock(&g_appDirMutex);
    g_override = QDir::cleanPath(dir);
}

void AppPaths::reset()
{
    QMutexLocker lock(&g_appDirMutex);
    g_override.clear();
}

QString AppPaths::file(const QString &relative)
{
    return appDir() + QLatin1Char('/') + relative;
}
