#pragma once

// The set-up the database benchmarks share: a temporary application folder,
// the shipped configuration (the store's keys) and the files of a user
// "bench", opened as the program opens them.

#include "common/JsonConfig.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/AppPaths.h"

#include <QTemporaryDir>
#include <QTextStream>

// The folder and the configuration; before the DatabaseOperator is made, as
// it reads its keys when it is made. False, with the reason written to out.
inline bool prepareBenchFolder(const QString &folder, QTextStream &out)
{
    AppPaths::setAppDir(folder);
    if (!JsonConfig::instance()->load(QStringLiteral(NQP_SOURCE_DIR "/resources/config.json"))) {
        out << "cannot load config.json\n";
        return false;
    }
    return true;
}

inline bool prepareBenchFolder(const QTemporaryDir &folder, QTextStream &out)
{
    return prepareBenchFolder(folder.path(), out);
}

// The system files and the user "bench"'s file.
inline bool openBenchUser(DatabaseOperator &db, QTextStream &out)
{
    sUserInfo user;
    user.name = QStringLiteral("bench");
    user.curr_user = 1;
    if (!db.openUserConfigDatabase() || !db.openSystemDatabase() || !db.saveUser(user)
        || !db.openUserDatabase(user.name)) {
        out << "cannot open the databases\n";
        return false;
    }
    return true;
}
