#pragma once

#include "OwnHome.h"

#include <QDir>
#include <QString>

// A file in the home folder the test process made for itself (OwnHome), by
// its path below the home; empty, for the test to refuse to write, when that
// home is not the one in effect: a test never writes into another home.
inline QString ownHomeFilePath(const QString &relative)
{
    const QString home = QString::fromLocal8Bit(nqpTestHome());
    if (!nqpTestHomeInEffect() || QDir::homePath() != home)
        return QString();
    return QDir(home).filePath(relative);
}
