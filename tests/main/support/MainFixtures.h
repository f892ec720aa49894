/*
 * Gives tests a scratch set of user databases, a recorder of log messages and a JSON reply body in
 * the gateway's shape. UserDbFixture::open() has to succeed before column(), rows() or run(),
 * because they use the database object it creates. MainLogCapture swaps Qt's process-wide message
 * handler for its own, so its lock, its lines and the replaced handler are statics shared by the
 * whole class.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "database/DatabaseOperator.h"

// A temporary application folder with the three database files open for one
// user. GlobalData starts fresh.
struct UserDbFixture
{
    TestAppDir app;
    // Declared after app, so it is destroyed first, before the folder that holds its files.
    std::unique_ptr<DatabaseOperator> db;

    bool open(const QString &name = QStringLiteral("tester"), const QString &token = QString())
    {
        GlobalData::instance()->resetForTest();
        if (writeTestConfig(app.path()).isEmpty())
            return false;
        db = std::make_unique<DatabaseOperator>();
        if (!db->openUserConfigDatabase() || !db->openSystemDatabase())
            return false;
        sUserInfo user;
        user.name = name;
        user.curr_user = 1;
        user.token = token;
        // The user is saved before the file of that name is opened; a failed save skips the
        // opening.
        return db->saveUser(user) && db->openUserDatabase(name);
    }

    // First column of every row of a statement on the user's file (or the system file).
    QVariantList column(const QString &sql, bool system = false) const
    {
        QVariantList out;
        QSqlQuery q(system ? db->systemDatabase() : db->userDatabase());
        // A statement that fails gives an empty list, the same as one that finds no rows.
        if (!q.exec(sql))
            return out;
        while (q.next())
            out << q.value(0);
        return out;
    }

    // Every row of a statement, values joined by "|".
    QStringList rows(const QString &sql, bool system = false) const
    {
        QStringList out;
        QSqlQuery q(system ? db->systemDatabase() : db->userDatabase());
        if (!q.exec(sql))
            return out;
        while (q.next()) {
            QStringList cells;
            // A NULL becomes an empty cell: 'a', NULL, 3 gives "a||3".
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Values go to the placeholders by position, on the user's file only.
    bool run(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(db->userDatabase());
        if (!q.prepare(sql))
            return false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }
};

// Captures the debug messages (the client log) while it lives.
class MainLogCapture
{
public:
    // One capture at a time: a second would empty the lines and overwrite the saved handler.
    MainLogCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(handler);
    }
    ~MainLogCapture() { qInstallMessageHandler(previous()); }

    QStringList captured() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : captured())
            if (line.contains(text))
                ++n;
        return n;
    }
    bool contains(const QString &text) const { return count(text) > 0; }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // Released before the message is passed on, since the mutex is not recursive and the
            // earlier handler may log too.
            QMutexLocker lock(&mutex());
            lines().append(message);
        }
        // Debug messages stop here; warnings and worse are recorded and still reach the earlier
        // handler.
        if (type != QtDebugMsg && previous())
            previous()(type, context, message);
    }
};

inline QByteArray envelope(bool success, const QJsonValue &obj, const QString &message = QString())
{
    QJsonObject o{{"success", success}, {"errorCode", success ? "" : "0101"}, {"errorMessage", message}};
    // An undefined value leaves "obj" out, while a null one is sent as "obj":null.
    if (!obj.isUndefined())
        o.insert("obj", obj);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
