#pragma once

#include "TestSupport.h"

#include "database/DatabaseOperator.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>

// A temporary application folder with a DatabaseOperator whose two system
// files are open; openUser() adds a user and opens the user's file.
class DbFixture
{
public:
    DbFixture();
    ~DbFixture();

    bool openSystemFiles();
    bool openUser(const QString &name = QStringLiteral("tester"));
    // Destroys the operator and makes a new one over the same folder.
    void restart();

    TestAppDir app;
    std::unique_ptr<DatabaseOperator> db;
};

// The schema of a connection, one line per column
// ("table|cid|name|type|notnull|dflt|pk"), then "index|name|table" and
// "trigger|name|table" lines; sorted, sqlite_sequence left out.
QStringList schemaSnapshot(const QSqlDatabase &db);

// Column names of a table in order.
QStringList columnNames(const QSqlDatabase &db, const QString &table);

// Lines of a snapshot file in tests/database/data (empty lines dropped).
QStringList snapshotFile(const QString &name);

// True when the file does not start with SQLite's plain header.
bool fileLooksEncrypted(const QString &path);

// Collects the debug messages (log entries) while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList entries() const;
    bool contains(const QString &text) const;
};

// Runs a statement on a connection and returns the first column of every row.
QVariantList column(const QSqlDatabase &db, const QString &sql);
