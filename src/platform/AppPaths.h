#pragma once

#include <QString>

// The application folder: where config.json, the databases, the log and the
// data files live. It is the executable's folder unless a test points it
// elsewhere.
class AppPaths
{
public:
    static QString appDir();
    static void setAppDir(const QString &dir);
    // Back to the executable's folder.
    static void reset();
    // appDir() + "/" + relative
    static QString file(const QString &relative);
};
