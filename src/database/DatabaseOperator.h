#pragma once

#include "DatabaseSchema.h"
#include "OrderWaybillOperator.h"
#include "UserInfo.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class OrderRecord;
class QThread;

// The program's one local store: three encrypted SQLite files.
//
//   "System"       SysConfig.db in the application folder
//   "SystemUsers"  UserConfig.db in the application folder
//   "Uers"         data/<md5 of the user name>.db, the logged-in user's file
//
// The connections under these names belong to the thread that created the
// operator (the GUI thread), which opens them. Every other thread that calls
// an operation gets connections of its own to the same files, named after the
// connection and the thread, keyed like the main ones and dropped when the
// thread finishes; the files run in WAL mode with a busy time-out, so the
// threads share them. Use the connection accessors (systemDatabase(),
// userDatabase(), userConfigDatabase()) to get the calling thread's one.
//
// Values are always bound, never pasted into statement texts. Writes of
// several statements run in one transaction that is rolled back on failure.
class DatabaseOperator : public QObject
{
    Q_OBJECT

public:
    using Rows = QList<QList<QVariant>>;

    explicit DatabaseOperator(QObject *parent = nullptr);
    ~DatabaseOperator() override;

    // Opening. Each creates the file's tables when it has none, completes a
    // file that lacks some of its tables, indexes or triggers, and hands the
    // key to the driver. False when the file cannot be opened, read with the
    // key or given its schema.
    bool openSystemDatabase();
    bool openUserConfigDatabase();
    // Only for a user who has a row in user_info_table. The current user name
    // changes only on success.
    bool openUserDatabase(const QString &userName);
    bool ensureSystemDatabaseOpen();
    bool ensureUserConfigDatabaseOpen();

    // The calling thread's connection to each file.
    QSqlDatabase systemDatabase();
    QSqlDatabase userDatabase();
    QSqlDatabase userConfigDatabase();

    // Generic access. query() runs on SysConfig.db when systemDb is true, else
    // on the user's file, and returns every result row (values in column
    // order); a failing statement is logged and gives no rows. exec() and
    // execLogged() run on the user's file; exec() logs nothing.
    Rows query(const QString &sql, bool systemDb);
    Rows query(const QString &sql, const QVariantList &values, bool systemDb);
    bool exec(const QString &sql);
    bool exec(const QString &sql, const QVariantList &values);
    bool execLogged(const QString &sql);
    bool execLogged(const QString &sql, const QVariantList &values);

    // Runs work in a transaction on db (a savepoint when db is already inside
    // one): kept when work returns true, rolled back otherwise.
    static bool inTransaction(const QSqlDatabase &db, const std::function<bool()> &work);

    // The operation record (tb_logs of the user's file).
    bool appendDbLog(const QString &text);
    QStringList recentDbLogs();

    QString userName() const;
    // application folder + "/data/" + MD5 hex of the name + ".db"
    static QString userDatabasePath(const QString &userName);
    // The key of the three files (config.json, with the installation's default).
    QString databaseKey() const { return m_key; }

    // Schemas (called by the open operations).
    bool createSystemTables();
    bool createUserConfigTables();
    bool createUserDatabase();
    bool upgradeUserDatabase();

    // Users (UserConfig.db).
    bool loadCurrentUser(sUserInfo &user);
    bool loadUser(const QString &name, sUserInfo &user);
    bool loadUsers(QVector<sUserInfo> &users);
    bool saveUser(const sUserInfo &user);

    // Orders (the user's file).
    OrderWaybillOperator &orderOperator() { return m_orders; }
    // Into scan_order_waybill when scan is true, else order_waybill.
    bool saveOrder(OrderRecord *record, bool scan, bool selected);
    bool deleteOrder(int seqId);
    bool deleteOrderByNqpOrderId(const QString &nqpOrderId);
    bool deleteSubmittedOrders();
    // One order_waybill_route row per waybill number of the record, in one
    // transaction. False when the record has no waybill number or a row fails.
    bool saveRouteLabels(const OrderRecord &record);

    // ---- Addresses, print counts, statistics, monitor and change records ----
    // (implemented in DatabaseOperator_Addresses.cpp, _PrintCounts.cpp, _Statistics.cpp, _Monitor.cpp)
    // ---- end of addresses, print counts, statistics, monitor ----

    // ---- Templates, display settings, reference data, rail and warm zones, weighing ----
    // (implemented in DatabaseOperator_Templates.cpp, _Reference.cpp, _Rail.cpp, _Weighing.cpp)
    // ---- end of templates, reference data, rail, weighing ----

    // Connection names of the GUI thread.
    static const char *systemConnectionName() { return "System"; }
    static const char *userConnectionName() { return "Uers"; }
    static const char *userConfigConnectionName() { return "SystemUsers"; }

private:
    enum FileId { SystemFile = 0, UserFile = 1, UserConfigFile = 2, FileCount = 3 };

    QSqlDatabase connection(FileId file);
    QSqlDatabase threadConnection(FileId file);
    void dropThreadConnections(QThread *thread);
    void setOpenPath(FileId file, const QString &path);
    QString openPath(FileId file) const;

    bool openSystemFile(FileId file, const QString &fileName,
                        const QVector<SchemaObject> &objects);
    bool createObjects(const QSqlDatabase &db, const QVector<SchemaObject> &objects);
    bool completeSchema(const QSqlDatabase &db, const QVector<SchemaObject> &objects);
    bool setKey(const QSqlDatabase &db) const;
    bool rekey(const QSqlDatabase &db) const;

    Rows runQuery(FileId file, const QString &sql, const QVariantList &values, bool logFailure);
    bool runStatement(FileId file, const QString &sql, const QVariantList &values,
                      bool logFailure);
    bool readUser(FileId file, const QString &sql, const QVariantList &values,
                  QVector<sUserInfo> &users, bool firstOnly);

    OrderWaybillOperator m_orders;
    QThread *m_ownerThread;
    QString m_key;
    QString m_userName;
    QString m_openingUserName; // while a new user file is being created

    mutable QMutex m_mutex; // guards the members below
    QString m_openPaths[FileCount];
    QHash<QThread *, QString> m_threadTags;
    int m_nextThreadTag = 0;
};
