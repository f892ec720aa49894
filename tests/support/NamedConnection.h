#pragma once

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlDatabase>
#include <QString>

// One named connection of the driver, keyed when a key is given, removed again
// when it goes out of scope. Queries on it must be declared after it so that
// they end first.
struct NamedConnection
{
    NamedConnection(const QString &name, const QString &path, const QString &key = QString(),
                    const QString &options = QString())
        : name(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        opened = db.open();
        if (opened && !key.isEmpty())
            keyed = sqlCipherSetKey(db, key);
    }
    ~NamedConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    NamedConnection(const NamedConnection &) = delete;
    NamedConnection &operator=(const NamedConnection &) = delete;

    SqlCipherDriver *driver() const { return qobject_cast<SqlCipherDriver *>(db.driver()); }

    QString name;
    QSqlDatabase db;
    bool opened = false;
    bool keyed = false;
};
