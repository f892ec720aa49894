#pragma once

#include "OwnHome.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// Whether two paths name one folder, however each is written ("//", "." or a
// "/" at the end, a link to it): folders are compared as folders, never as
// text. Neither names a folder that does not exist.
inline bool sameFolder(const QString &one, const QString &other)
{
    const QFileInfo first(one);
    const QFileInfo second(other);
    return first.isDir() && second.isDir()
        && first.canonicalFilePath() == second.canonicalFilePath();
}

// A file in the home folder the test process made for itself (OwnHome), by
// its path below the home; empty, for the test to refuse to write, when that
// home is not the one in effect: a test never writes into another home.
inline QString ownHomeFilePath(const QString &relative)
{
    const QString home = QString::fromLocal8Bit(nqpTestHome());
    if (!nqpTestHomeInEffect() || !sameFolder(QDir::homePath(), home))
        return QString();
    return QDir(home).filePath(relative);
}
