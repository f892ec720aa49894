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

#include <memory>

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

// A temporary application folder with the configuration and the user
// "bench"'s files open in it: the set-up most database benchmarks start with.
// The database is made after the folder and dropped before it.
class BenchUserFile
{
public:
    // False, with the reason written to out, when a step fails.
    bool open(QTextStream &out)
    {
        if (!prepareBenchFolder(m_folder, out))
            return false;
        m_db = std::make_unique<DatabaseOperator>();
        return openBenchUser(*m_db, out);
    }

    DatabaseOperator &db() { return *m_db; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseOperator> m_db;
};
