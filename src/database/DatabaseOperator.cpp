/*
 * Opens the encrypted system, user configuration and per-user SQLite files, brings their schemas
 * up to date and runs statements on them. Statements reach a file through connection(): the owner
 * thread has fixed connections, other threads get their own, opened at the path that a successful
 * open published. Files are opened on the owner thread, and the user configuration file must be
 * open before a user's file. m_mutex guards what threads share: paths, thread tags, the session
 * user and the counters of background work. Background work on a user's file is ended before that
 * file is exchanged or this object goes.
 */
#include "DatabaseOperator.h"

#include "PrintRunPages.h"

#include "DatabaseKeys.h"
#include "OrderRecord.h"
#include "QKXAes.h"

#include "common/ClientLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QThreadPool>

#include <sqlcipher/sqlite3.h>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

QString baseName(int file)
{
    switch (file) {
    case 0:
        return QString::fromLatin1(DatabaseOperator::systemConnectionName());
    case 1:
        return QString::fromLatin1(DatabaseOperator::userConnectionName());
    default:
        return QString::fromLatin1(DatabaseOperator::userConfigConnectionName());
    }
}

// A failed statement is logged with its text and the driver's error, never
// with its bound values: those are names, phones, addresses, and in the users
// table password cipher texts and tokens.
QString failedStatement(const QString &sql, const QSqlError &error)
{
    return QStringLiteral("数据库操作失败， SQL[") + sql + QStringLiteral("], 错误信息：") + error.text();
}

// A failed schema statement gives two lines: the statement with the driver's
// error, then the statement alone in the schema's own form.
void logSchemaFailure(const QString &statement, const QString &error)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败， SQL[") + statement + QStringLiteral("], 错误信息：")
                   + error);
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库操作失败, SQ\tL[") + statement + QLatin1Char(']'));
}

bool prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // Statements without values go straight to exec(). Otherwise the values fill the "?"
    // placeholders by position, so the list must follow their order in the SQL text.
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

QString decryptStoredPassword(const QString &stored)
{
    try {
        QByteArray plain = QKXAes::decrypt(stored.toUtf8());
        // The password ends at the first zero byte: decrypted bytes "abc" followed by zeros give
        // "abc". Without the cut the zeros would become characters of the text and a comparison
        // with the typed password would fail.
        const int zero = plain.indexOf('\0');
        if (zero >= 0)
            plain.truncate(zero);
        return QString::fromUtf8(plain);
    } catch (...) {
        // Stored in plain by an earlier installation.
        return stored;
    }
}

// Both keys of the store come from config.json. Without them no file is
// opened, so that none is ever created or written unencrypted; the keys
// themselves are never logged.
bool keysConfigured(const QString &databaseKey)
{
    if (!databaseKey.isEmpty() && !DatabaseKeys::passwordCipherKey().isEmpty())
        return true;
    CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
               QStringLiteral("数据库密钥未配置，请检查 config.json 的 database 设置"));
    return false;
}

} // namespace

DatabaseOperator::DatabaseOperator(QObject *parent)
    : QObject(parent), m_ownerThread(QThread::currentThread()), m_key(DatabaseKeys::databaseKey())
{
    // Must come before addDatabase(), which looks the driver up by its name at that moment. m_key
    // was read once above, so a later change of the database key in config.json does not reach
    // this object.
    SqlCipherDriver::registerAsDefaultSqlite();
    QSqlDatabase::addDatabase(kDriver, baseName(SystemFile));
    QSqlDatabase::addDatabase(kDriver, baseName(UserFile));
    QSqlDatabase::addDatabase(kDriver, baseName(UserConfigFile));
    m_orders.setLookups(this);
}

DatabaseOperator::~DatabaseOperator()
{
    // Background jobs use this object, its mutex and its connections, so they have to end before
    // anything is taken down.
    stopIndexBuilds();
    endLaterWork();
    for (FileId file : {UserFile, SystemFile, UserConfigFile}) {
        {
            // The inner block lets the handle go before removeDatabase(), which expects that no
            // QSqlDatabase copy of the connection is left. The false keeps Qt from opening a
            // closed connection just to close it.
            QSqlDatabase db = QSqlDatabase::database(baseName(file), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(baseName(file));
    }
    // Connections of threads that are still running: their threads no longer
    // reach this object.
    QMutexLocker lock(&m_mutex);
    for (QThread *thread : m_threadTags.keys()) {
        for (int file = 0; file < FileCount; ++file)
            QSqlDatabase::removeDatabase(baseName(file) + QLatin1Char('@') + m_threadTags.value(thread));
    }
}

// ---------------------------------------------------------------------------
// Connections

QSqlDatabase DatabaseOperator::connection(FileId file)
{
    // Qt allows a connection to be used only on the thread that created it, hence the split. The
    // false returns a closed connection as it is; Qt would otherwise open it by itself, without
    // the key.
    if (QThread::currentThread() == m_ownerThread)
        return QSqlDatabase::database(baseName(file), false);
    return threadConnection(file);
}

QSqlDatabase DatabaseOperator::systemDatabase()
{
    return connection(SystemFile);
}

QSqlDatabase DatabaseOperator::userDatabase()
{
    return connection(UserFile);
}

QSqlDatabase DatabaseOperator::userConfigDatabase()
{
    return connection(UserConfigFile);
}

QSqlDatabase DatabaseOperator::threadConnection(FileId file)
{
    QThread *thread = QThread::currentThread();
    QString tag;
    QString path;
    {
        // The lock covers the shared path and tag only. Opening the file happens outside it, on a
        // connection that belongs to this thread alone, so a slow open does not hold up other
        // threads.
        QMutexLocker lock(&m_mutex);
        path = m_openPaths[file];
        tag = m_threadTags.value(thread);
        if (tag.isEmpty()) {
            // The running number keeps names apart when threads share an object name: two threads
            // called "import" get, for example, "import#1" and "import#2", and their connections
            // end in "@import#1" and "@import#2".
            tag = (thread->objectName().isEmpty() ? QStringLiteral("thread") : thread->objectName())
                  + QLatin1Char('#') + QString::number(++m_nextThreadTag);
            m_threadTags.insert(thread, tag);
            // finished() is emitted on the ending thread, and the direct connection runs the
            // clean-up right there, where the connections were made. A queued call would close
            // them from the owner thread.
            connect(thread, &QThread::finished, this, [this, thread] { dropThreadConnections(thread); },
                    Qt::DirectConnection);
        }
    }
    const QString name = baseName(file) + QLatin1Char('@') + tag;
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(kDriver, name);
    // An empty path means that the file is not open or is just being exchanged. The caller gets a
    // closed connection, so its statements fail instead of reaching the former file.
    if (path.isEmpty()) {
        db.close();
        return db;
    }
    // A connection is reused as long as it points to the published path. After a change of user
    // the paths differ, and the thread's connection moves to the new file at its next use.
    if (db.isOpen() && db.databaseName() == path)
        return db;
    db.close();
    db.setDatabaseName(path);
    // A file whose key was refused is closed again, so isOpen() on the result also tells whether
    // the key was accepted.
    if (db.open() && !setKey(db))
        db.close();
    return db;
}

void DatabaseOperator::dropThreadConnections(QThread *thread)
{
    QString tag;
    {
        QMutexLocker lock(&m_mutex);
        tag = m_threadTags.take(thread);
    }
    // A QThread that runs a second time is connected a second time, so this is called twice when
    // it ends; the second call finds the tag already taken.
    if (tag.isEmpty())
        return;
    for (int file = 0; file < FileCount; ++file) {
        const QString name = baseName(file) + QLatin1Char('@') + tag;
        if (!QSqlDatabase::contains(name))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void DatabaseOperator::setOpenPath(FileId file, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_openPaths[file] = path;
}

QString DatabaseOperator::openPath(FileId file) const
{
    QMutexLocker lock(&m_mutex);
    return m_openPaths[file];
}

bool DatabaseOperator::setKey(const QSqlDatabase &db) const
{
    return sqlCipherSetKey(db, m_key);
}

bool DatabaseOperator::rekey(const QSqlDatabase &db) const
{
    return sqlCipherRekey(db, m_key);
}

QString DatabaseOperator::userName() const
{
    QMutexLocker lock(&m_mutex);
    return m_userName;
}

QString DatabaseOperator::userDatabasePath(const QString &userName)
{
    // The digest gives 32 hexadecimal characters whatever signs the name contains, so the result
    // is a valid file name. The bytes come from the system's local encoding: a name with non-ASCII
    // letters leads to another file under another encoding.
    const QByteArray digest =
        QCryptographicHash::hash(userName.toLocal8Bit(), QCryptographicHash::Md5).toHex();
    return AppPaths::appDir() + QStringLiteral("/data/") + QString::fromLatin1(digest)
           + QStringLiteral(".db");
}

// ---------------------------------------------------------------------------
// Opening and schemas

bool DatabaseOperator::createObjects(const QSqlDatabase &db, const QVector<SchemaObject> &objects)
{
    if (objects.isEmpty())
        return true;
    // All objects are made in one transaction, each CREATE followed by its fill statements. One
    // failure takes back the objects made before it, so no half-built schema stays in the file.
    return inTransaction(db, [&] {
        QSqlQuery query(db);
        for (const SchemaObject &object : objects) {
            QStringList statements{object.statement};
            statements += object.fill;
            for (const QString &statement : statements) {
                if (!query.exec(statement)) {
                    logSchemaFailure(statement, query.lastError().text());
                    return false;
                }
            }
        }
        return true;
    });
}

// Objects are matched by name. A table or index that exists is left as it is, even if its
// definition differs; only triggers are compared by their text and replaced.
bool DatabaseOperator::completeSchema(const QSqlDatabase &db, const QVector<SchemaObject> &objects)
{
    QSqlQuery query(db);
    const QString listing = QStringLiteral("select type, name, sql from sqlite_master");
    if (!query.exec(listing)) {
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   failedStatement(listing, query.lastError()));
        return false;
    }
    // SQLite keeps a CREATE text without its closing semicolon; compare
    // trigger texts with blanks and that semicolon evened out.
    const auto normalized = [](QString sql) {
        // Example: a declared text ending in "END;" and a stored one ending in "END", with
        // different line breaks between the words, both come out the same, so the trigger is not
        // replaced at each start.
        sql = sql.simplified();
        while (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        return sql;
    };
    QHash<QString, QString> present; // name -> stored CREATE text of triggers, "" otherwise
    while (query.next()) {
        const bool trigger = query.value(0).toString() == QLatin1String("trigger");
        present.insert(query.value(1).toString(), trigger ? normalized(query.value(2).toString()) : QString());
    }
    // Ends the read of sqlite_master before the schema is changed on the same connection.
    query.finish();
    QVector<SchemaObject> missing;
    QStringList outdatedTriggers;
    for (const SchemaObject &object : objects) {
        const auto found = present.constFind(object.name);
        if (found == present.cend()) {
            missing << object;
        } else if (object.type == QLatin1String("trigger")
                   && *found != normalized(object.statement)) {
            // A file from an older version keeps an older rule in this
            // trigger: replace it with the current one.
            outdatedTriggers << object.name;
            missing << object;
        }
    }
    if (outdatedTriggers.isEmpty())
        return createObjects(db, missing);
    // Dropping and creating share one transaction, so a failure leaves the older triggers in force
    // and not a file without them. createObjects() finds that transaction open and works in a
    // savepoint inside it.
    return inTransaction(db, [&] {
        QSqlQuery drop(db);
        for (const QString &name : outdatedTriggers) {
            const QString statement = QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name);
            if (!drop.exec(statement)) {
                logSchemaFailure(statement, drop.lastError().text());
                return false;
            }
        }
        return createObjects(db, missing);
    });
}

bool DatabaseOperator::createSystemTables()
{
    const QSqlDatabase db = connection(SystemFile);
    if (!createObjects(db, DatabaseSchema::systemObjects()))
        return false;
    rekey(db);
    return true;
}

bool DatabaseOperator::createUserConfigTables()
{
    const QSqlDatabase db = connection(UserConfigFile);
    if (!createObjects(db, DatabaseSchema::userConfigObjects()))
        return false;
    rekey(db);
    return true;
}

namespace {

// The open of db failed for want of room on its disk.
bool failedOnFullDisk(const QSqlDatabase &db)
{
    // Null when the connection does not use this driver; the disk then counts as not full.
    const SqlCipherDriver *driver = sqlCipherDriver(db);
    return driver && isDiskFull(driver->lastFailure());
}

QSqlError lastFailureOf(const QSqlDatabase &db)
{
    const SqlCipherDriver *driver = sqlCipherDriver(db);
    return driver ? driver->lastFailure() : db.lastError();
}

} // namespace

bool DatabaseOperator::openSystemFile(FileId file, const QString &fileName,
                                      const QVector<SchemaObject> &objects)
{
    // Reset first, so that a refusal further down without an error of its own does not show the
    // cause of an earlier open.
    m_lastOpenFull = false;
    m_lastOpenError = QSqlError();
    // Other threads are refused because the connection exchanged below belongs to the owner
    // thread. This refusal sets no m_lastOpenError.
    if (QThread::currentThread() != m_ownerThread || !keysConfigured(m_key))
        return false;
    QDir().mkpath(AppPaths::appDir() + QStringLiteral("/data"));
    // From here until setOpenPath() at the end, other threads find no path and get a closed
    // connection, so none of them works on a file whose schema is still being built.
    setOpenPath(file, QString());
    QSqlDatabase db = connection(file);
    db.close();
    const QString path = AppPaths::appDir() + fileName;
    db.setDatabaseName(path);
    if (!db.open()) {
        m_lastOpenFull = failedOnFullDisk(db);
        m_lastOpenError = lastFailureOf(db);
        return false;
    }
    bool ok = setKey(db);
    if (ok) {
        // A file without tables is taken as new and gets the whole schema. Any other is completed,
        // and the system file also has its print-run tables upgraded.
        if (db.tables(QSql::Tables).isEmpty())
            ok = file == SystemFile ? createSystemTables() : createUserConfigTables();
        else
            ok = completeSchema(db, objects)
                 && (file != SystemFile || PrintRunPages::upgradeTables(db));
    }
    // Creating the tables ends with a rekey, so the key is set once more before the connection is
    // used; a refusal here makes the whole open fail.
    if (ok)
        ok = setKey(db);
    if (!ok) {
        m_lastOpenFull = failedOnFullDisk(db);
        m_lastOpenError = lastFailureOf(db);
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("打开数据库失败， 文件：") + path);
        db.close();
        return false;
    }
    // Published last: a path that other threads can see stands for a file with its key accepted
    // and its schema complete.
    setOpenPath(file, path);
    return true;
}

bool DatabaseOperator::openSystemDatabase()
{
    return openSystemFile(SystemFile, QStringLiteral("/SysConfig.db"),
                          DatabaseSchema::systemObjects());
}

bool DatabaseOperator::openUserConfigDatabase()
{
    return openSystemFile(UserConfigFile, QStringLiteral("/UserConfig.db"),
                          DatabaseSchema::userConfigObjects());
}

bool DatabaseOperator::ensureSystemDatabaseOpen()
{
    if (connection(SystemFile).isOpen())
        return true;
    // Off the owner thread this gives false, as openSystemFile() refuses there; another thread can
    // use the file only after the owner has opened it.
    return openSystemDatabase();
}

bool DatabaseOperator::ensureUserConfigDatabaseOpen()
{
    if (connection(UserConfigFile).isOpen())
        return true;
    return openUserConfigDatabase();
}

bool DatabaseOperator::openUserDatabase(const QString &userName)
{
    m_lastOpenFull = false;
    m_lastOpenError = QSqlError();
    if (QThread::currentThread() != m_ownerThread || userName.isEmpty() || !keysConfigured(m_key))
        return false;
    // The list of known users lies in this file, so it has to be open first.
    const QSqlDatabase users = connection(UserConfigFile);
    if (!users.isOpen())
        return false;
    bool sessionClerk = false;
    {
        QMutexLocker lock(&m_mutex);
        // The clerk of the running session is accepted by the name held in memory and needs no row
        // in user_info_table. Any other name must have one, or no file is opened.
        sessionClerk = m_session == Session::Running && m_sessionUser.name == userName;
    }
    if (!sessionClerk) {
        QSqlQuery query(users);
        if (!prepareAndRun(query,
                           QStringLiteral("select name from user_info_table where name = ?"),
                           {boundText(userName)})
            || !query.next())
            return false;
    }

    // The order matters: jobs on the former file end first, then the path is withdrawn, then the
    // connection moves. A job still running would otherwise write to a file that is being closed.
    stopIndexBuilds();
    endLaterWork();
    setOpenPath(UserFile, QString());
    QSqlDatabase db = connection(UserFile);
    db.close();
    const QString path = userDatabasePath(userName);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_lastOpenFull = failedOnFullDisk(db);
        m_lastOpenError = lastFailureOf(db);
        return false;
    }
    bool ok = setKey(db);
    const bool newFile = ok && db.tables(QSql::Tables).isEmpty();
    if (newFile) {
        // m_userName changes only after success, so createUserDatabase() takes the name for its
        // log line from here.
        m_openingUserName = userName;
        ok = createUserDatabase() && setKey(db);
        m_openingUserName.clear();
    }
    // An older file opens without the speed-up indexes it lacks on its
    // tables: made on tables of many rows they would hold the window (and a
    // file another program holds, or a full disk, would refuse the open), so
    // they follow off the window's thread. A new file, or a table new to the
    // file, takes its indexes at once: its tables are empty.
    const QStringList tables = ok && !newFile ? db.tables(QSql::Tables) : QStringList();
    // Captures the table an index is made on: "CREATE INDEX i ON orders (day)" gives "orders". A
    // statement without a match gives an empty name, which is no table, so its object is made at
    // once.
    static const QRegularExpression indexedTable(QStringLiteral("\\bON\\s+(\\w+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QVector<SchemaObject> now;
    QVector<SchemaObject> speedUps;
    // For a new file the table list is empty, so everything goes into "now" and nothing is put
    // off.
    for (const SchemaObject &object : DatabaseSchema::userObjects())
        (object.speedUp && tables.contains(indexedTable.match(object.statement).captured(1))
             ? speedUps
             : now)
            << object;
    // Runs for a new file too: it adds whatever userObjects() lists beyond the objects the file
    // was created with.
    if (ok)
        ok = completeSchema(db, now);
    if (ok && newFile) {
        initDisplaySettings(true); // the default row of order_display_settings, read back
    } else if (ok) {
        initDisplaySettings(false);
        loadBusinessTypes();
    }
    // After a failure the path stays empty, so no thread reaches the file, while userName() still
    // gives the user opened before.
    if (!ok) {
        m_lastOpenFull = failedOnFullDisk(db);
        m_lastOpenError = lastFailureOf(db);
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("打开用户数据库失败， 用户名：") + userName);
        db.close();
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_userName = userName;
    }
    // Published before the index builds are handed over, since a thread other than the owner finds
    // the file by this path.
    setOpenPath(UserFile, path);
    completeIndexesLater(speedUps);
    return true;
}

bool DatabaseOperator::createUserDatabase()
{
    QSqlDatabase db = connection(UserFile);
    if (!db.isOpen() || !createObjects(db, DatabaseSchema::userCreationObjects())) {
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   QStringLiteral("创建用户数据库失败， 用户名：") + m_openingUserName);
        return false;
    }
    rekey(db);
    // Opening the file anew shows whether it can still be opened after the rekey; the log line
    // gives 1 or 0 for that. The new connection has no key yet: openUserDatabase() sets it right
    // after the return.
    db.close();
    const bool reopened = db.open();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMainWindow,
               QStringLiteral("数据加密状态: %1").arg(reopened ? 1 : 0));
    return reopened;
}

bool DatabaseOperator::upgradeUserDatabase()
{
    return completeSchema(connection(UserFile), DatabaseSchema::userObjects());
}

// ---------------------------------------------------------------------------
// Generic access

bool DatabaseOperator::inTransaction(const QSqlDatabase &db, const std::function<bool()> &work)
{
    // A copy, because transaction() and commit() are not const; it stands for the same connection.
    QSqlDatabase handle = db;
    if (handle.transaction()) {
        // The work's false and a refused commit both end in a rollback, so true means that the
        // changes are in the file.
        if (work() && handle.commit())
            return true;
        handle.rollback();
        return false;
    }
    // Already inside a transaction of the caller: a savepoint of our own. A
    // begin refused for another reason (the file's lock held elsewhere past
    // the busy time-out) is not tried again as a savepoint: its statements
    // would wait that long once more before they fail too.
    if (const SqlCipherDriver *driver = sqlCipherDriver(db); driver && !driver->isInTransaction())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SAVEPOINT nqp_write")))
        return false;
    // Releasing the savepoint does not write anything for good: the caller's outer transaction
    // still decides, and its rollback takes these changes back too.
    if (work() && query.exec(QStringLiteral("RELEASE nqp_write")))
        return true;
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it has to be released
    // as well. Nested calls can share the name, because SQLite takes the most recent savepoint
    // that bears it.
    query.exec(QStringLiteral("ROLLBACK TO nqp_write"));
    query.exec(QStringLiteral("RELEASE nqp_write"));
    return false;
}

// The macro only marks the text for the translators. diskFullText() looks the translation up at
// each call, so it follows the language set at that time.
const char *const DatabaseOperator::kDiskFullSource =
    QT_TRANSLATE_NOOP("DatabaseOperator", "磁盘空间已满，请清理磁盘后重试。");

QString DatabaseOperator::diskFullText()
{
    return QCoreApplication::translate("DatabaseOperator", kDiskFullSource);
}

// The error belongs to the calling thread's connection. It has to be asked for on the thread that
// did the write; another thread sees the state of its own connection.
QSqlError DatabaseOperator::userFileWriteError()
{
    const SqlCipherDriver *driver = sqlCipherDriver(userDatabase());
    return driver ? driver->lastWriteError() : QSqlError();
}

bool DatabaseOperator::userFileFull()
{
    return isDiskFull(userFileWriteError());
}

bool DatabaseOperator::systemFileFull()
{
    const SqlCipherDriver *driver = sqlCipherDriver(systemDatabase());
    return driver && isDiskFull(driver->lastWriteError());
}

bool DatabaseOperator::userFileWriteLost()
{
    const SqlCipherDriver *driver = sqlCipherDriver(userDatabase());
    // A full disk counts as lost even if the driver does not report the transaction itself as
    // lost.
    return driver && (driver->transactionLost() || isDiskFull(driver->lastWriteError()));
}

void DatabaseOperator::clearUserFileWriteError()
{
    if (SqlCipherDriver *driver = sqlCipherDriver(userDatabase()))
        driver->clearLastWriteError();
}

QString DatabaseOperator::busyText()
{
    return QCoreApplication::translate("DatabaseOperator",
                                       "数据文件正在被占用，请稍后重试。");
}

QString DatabaseOperator::readOnlyText()
{
    return QCoreApplication::translate("DatabaseOperator",
                                       "数据文件不允许写入，请检查文件和文件夹的权限。");
}

QString DatabaseOperator::refusalReason(const QSqlError &error)
{
    if (isDiskFull(error))
        return diskFullText();
    bool ok = false;
    // SQLite's extended codes keep the primary code in the low byte. SQLITE_BUSY_SNAPSHOT, for
    // example, is 517 = 2 * 256 + 5, and 517 & 0xff gives 5, SQLITE_BUSY. An error without a
    // numeric code leaves ok false and gives no reason.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return QString();
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return busyText();
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return readOnlyText();
    default:
        return QString();
    }
}

QString DatabaseOperator::failureReason(const QSqlError &error)
{
    // Unlike refusalReason(), this gives a text for causes it does not know as well, so it can be
    // shown as it is.
    const QString reason = refusalReason(error);
    return reason.isEmpty() ? QCoreApplication::translate("DatabaseOperator",
                                                          "数据没有写入本地数据库，请重试。")
                            : reason;
}

// A known reason takes the place of the given text, whereas refusalText() keeps the text and adds
// the reason on a line of its own.
QString DatabaseOperator::writeFailureText(const QString &otherwise)
{
    const QString reason = refusalReason(userFileWriteError());
    return reason.isEmpty() ? otherwise : reason;
}

QString DatabaseOperator::refusalText(const QString &text, bool diskFull)
{
    return diskFull ? text + QLatin1Char('\n') + diskFullText() : text;
}

QString DatabaseOperator::refusalText(const QString &text, const QSqlError &error)
{
    const QString reason = refusalReason(error);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

QString DatabaseOperator::refusalText(const QString &text)
{
    return refusalText(text, userFileWriteError());
}

bool DatabaseOperator::inLargeTransaction(const QSqlDatabase &db,
                                          const std::function<bool()> &work)
{
    // Room for 64 MiB of pages; memory is taken only for pages in use and
    // given back when the usual size returns.
    QSqlQuery query(db);
    // The size in use is read first, so that it can be put back. If it cannot be read, the cache
    // stays as it is and the work runs all the same.
    const QVariant usual = query.exec(QStringLiteral("PRAGMA cache_size")) && query.next()
                               ? query.value(0)
                               : QVariant();
    // A negative cache_size counts in KiB and a positive one in pages, so -65536 gives 65536 KiB =
    // 64 MiB whatever the page size.
    const bool grown = usual.isValid() && query.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    const bool done = inTransaction(db, work);
    // Reached after a failed transaction too. The old value goes back with its sign, so a size in
    // KiB such as -2000 is not turned into 2000 pages.
    if (grown)
        query.exec(QStringLiteral("PRAGMA cache_size = %1").arg(usual.toLongLong()));
    return done;
}

DatabaseOperator::DeferredCheckpoints::DeferredCheckpoints(const QSqlDatabase &db) : m_db(db)
{
    if (SqlCipherDriver *driver = sqlCipherDriver(m_db)) {
        // The former setting is kept so that these objects can be nested: an inner one puts back
        // "deferred", and the outermost one puts back what was set before it.
        m_usual = driver->checkpointsDeferred();
        driver->setCheckpointsDeferred(true);
    }
}

DatabaseOperator::DeferredCheckpoints::~DeferredCheckpoints()
{
    SqlCipherDriver *driver = sqlCipherDriver(m_db);
    // m_usual stays invalid if the constructor found no driver; there is then nothing to put back.
    if (driver && m_usual.isValid())
        driver->setCheckpointsDeferred(m_usual.toBool());
}

void DatabaseOperator::checkpointUserFileLater()
{
    QMutexLocker lock(&m_mutex);
    // Requests made during a run are merged: three calls in that time lead to one further round,
    // which begins after the last of them and so covers the writes before it.
    if (m_checkpointRunning) {
        m_checkpointAgain = true;
        return;
    }
    m_checkpointRunning = true;
    QThreadPool::globalInstance()->start([this] {
        for (;;) {
            {
                // connection() locks m_mutex itself, so the query has to come before the lock
                // below; m_mutex cannot be locked twice by one thread. It gives the pool thread a
                // connection of its own.
                QSqlQuery query(connection(UserFile));
                // PASSIVE copies what it can without waiting for readers or writers, so it does
                // not hold up work on the other connections.
                query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
            QMutexLocker again(&m_mutex);
            // Checking for another request and giving up the running mark happen under one lock. A
            // request thus either is seen here or finds no run and starts its own.
            if (!m_checkpointAgain) {
                m_checkpointRunning = false;
                m_checkpointDone.wakeAll();
                return;
            }
            m_checkpointAgain = false;
        }
    });
}

void DatabaseOperator::writeUserFileLater(
    std::function<void(DatabaseOperator &, const std::atomic<bool> &stop)> work)
{
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the job is handed over, so that waitForCheckpoint() also waits for a job
        // the pool has not begun yet.
        ++m_laterWrites;
    }
    QThreadPool::globalInstance()->start([this, work = std::move(work)] {
        // The job gets the stop flag and has to look at it by itself; endLaterWork() sets the flag
        // but still waits until the job returns.
        work(*this, m_stopLaterWrites);
        QMutexLocker lock(&m_mutex);
        --m_laterWrites;
        m_checkpointDone.wakeAll();
    });
}

void DatabaseOperator::endLaterWork()
{
    // The flag is raised, the running work is waited for, and the flag is lowered again, as work
    // for the next file would otherwise be told to stop at its start. Must not be called from such
    // a job: it would wait for itself.
    m_stopLaterWrites.store(true);
    waitForCheckpoint();
    m_stopLaterWrites.store(false);
}

void DatabaseOperator::waitForCheckpoint()
{
    QMutexLocker lock(&m_mutex);
    // Checked in a loop because the one condition serves both checkpoints and later writes: the
    // end of one wakes the waiter while the other may still be running.
    while (m_checkpointRunning || m_laterWrites > 0)
        m_checkpointDone.wait(&m_mutex);
}

DatabaseOperator::Rows DatabaseOperator::runQuery(FileId file, const QString &sql,
                                                  const QVariantList &values, bool logFailure)
{
    Rows rows;
    QSqlQuery query(connection(file));
    // A failed statement gives an empty list, just as a query without matches does; callers that
    // must tell them apart cannot do so by the result.
    if (!prepareAndRun(query, sql, values)) {
        if (logFailure)
            CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                       failedStatement(sql, query.lastError()));
        return rows;
    }
    // Rows are copied out completely, so the result no longer depends on the query or its
    // connection and holds the whole answer in memory.
    while (query.next()) {
        const QSqlRecord record = query.record();
        QList<QVariant> row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

bool DatabaseOperator::runStatement(FileId file, const QString &sql, const QVariantList &values,
                                    bool logFailure)
{
    // An empty text counts as a failure and is not logged, even when logFailure is set.
    if (sql.isEmpty())
        return false;
    QSqlQuery query(connection(file));
    if (prepareAndRun(query, sql, values))
        return true;
    if (logFailure)
        CLIENT_LOG(LogLevel::kError, LogModule::kMainWindow,
                   failedStatement(sql, query.lastError()));
    return false;
}

DatabaseOperator::Rows DatabaseOperator::query(const QString &sql, bool systemDb)
{
    return runQuery(systemDb ? SystemFile : UserFile, sql, {}, true);
}

DatabaseOperator::Rows DatabaseOperator::query(const QString &sql, const QVariantList &values,
                                               bool systemDb)
{
    return runQuery(systemDb ? SystemFile : UserFile, sql, values, true);
}

bool DatabaseOperator::exec(const QString &sql)
{
    // A failure shows in the return value only; execLogged() runs the same path and writes it to
    // the log as well.
    return runStatement(UserFile, sql, {}, false);
}

bool DatabaseOperator::exec(const QString &sql, const QVariantList &values)
{
    return runStatement(UserFile, sql, values, false);
}

bool DatabaseOperator::execLogged(const QString &sql)
{
    return runStatement(UserFile, sql, {}, true);
}

bool DatabaseOperator::execLogged(const QString &sql, const QVariantList &values)
{
    return runStatement(UserFile, sql, values, true);
}

bool DatabaseOperator::appendDbLog(const QString &text)
{
    const QDateTime now = Clock::now();
    const QDate d = now.date();
    const QTime t = now.time();
    // The text is appended after formatting, so a "%" in it is not read as a format sign. Month,
    // day and time are padded to two digits: the hour 9 becomes "09".
    const QString line = QString::asprintf("%d/%02d/%02d %02d:%02d:%02d [mivo] ", d.year(), d.month(),
                                           d.day(), t.hour(), t.minute(), t.second())
                         + text;
    return runStatement(UserFile, QStringLiteral("insert into tb_logs('control_msg') values(?)"),
                        {boundText(line)}, false);
}

QStringList DatabaseOperator::recentDbLogs()
{
    QStringList texts;
    // Newest first, at most 100 lines. The time alone may be equal for several lines, so msg_id
    // decides their order.
    const Rows rows = runQuery(UserFile,
                               QStringLiteral("select control_msg from tb_logs order by create_time "
                                              "desc, msg_id desc limit 100 offset 0"),
                               {}, false);
    for (const QList<QVariant> &row : rows)
        texts << row.value(0).toString();
    return texts;
}

// ---------------------------------------------------------------------------
// Users

bool DatabaseOperator::readUser(FileId file, const QString &sql, const QVariantList &values,
                                QVector<sUserInfo> &users, bool firstOnly)
{
    QSqlQuery query(connection(file));
    // False stands for a failed statement only. Finding no user is a success with nothing added to
    // the list, which is why the callers that need one user also check for an empty list.
    if (!prepareAndRun(query, sql, values))
        return false;
    while (query.next()) {
        sUserInfo user;
        user.name = query.value(QStringLiteral("name")).toString();
        // Callers get the password in plain text; saveUser() encrypts it again when the user is
        // written back.
        user.password = decryptStoredPassword(query.value(QStringLiteral("password")).toString());
        user.phone = query.value(QStringLiteral("phone")).toString();
        user.login_status = query.value(QStringLiteral("login_status")).toBool();
        user.remember = query.value(QStringLiteral("remember")).toBool();
        user.login_time = query.value(QStringLiteral("login_time")).toString();
        user.logout_time = query.value(QStringLiteral("logout_time")).toString();
        user.token = query.value(QStringLiteral("token")).toString();
        user.curr_user = query.value(QStringLiteral("curr_user")).toInt();
        user.userId = query.value(QStringLiteral("userId")).toString();
        user.dept_relate_code = query.value(QStringLiteral("dept_relate_code")).toString();
        users << user;
        if (firstOnly)
            break;
    }
    return true;
}

bool DatabaseOperator::loadCurrentUser(sUserInfo &user)
{
    {
        QMutexLocker lock(&m_mutex);
        // A running session answers from memory, without the file. An ended one gives no user even
        // if a row still has curr_user = 1. Only before the first beginSession() or endSession()
        // is that row read.
        if (m_session == Session::Running) {
            user = m_sessionUser;
            return true;
        }
        if (m_session == Session::Ended)
            return false;
    }
    QVector<sUserInfo> found;
    if (!readUser(UserConfigFile,
                  QStringLiteral("select * from user_info_table where curr_user = 1;"), {}, found,
                  true)
        || found.isEmpty())
        return false;
    user = found.first();
    return true;
}

void DatabaseOperator::beginSession(const sUserInfo &user)
{
    QMutexLocker lock(&m_mutex);
    m_sessionUser = user;
    m_session = Session::Running;
}

void DatabaseOperator::endSession()
{
    QMutexLocker lock(&m_mutex);
    // Drops the session's copy of the user, with its password and token.
    m_sessionUser = sUserInfo();
    m_session = Session::Ended;
}

bool DatabaseOperator::loadUser(const QString &name, sUserInfo &user)
{
    QVector<sUserInfo> found;
    if (!readUser(UserConfigFile, QStringLiteral("select * from user_info_table where name = ?;"),
                  {boundText(name)}, found, true)
        || found.isEmpty())
        return false;
    user = found.first();
    return true;
}

bool DatabaseOperator::loadUsers(QVector<sUserInfo> &users)
{
    return readUser(UserConfigFile, QStringLiteral("select * from user_info_table;"), {}, users,
                    false);
}

bool DatabaseOperator::saveUser(const sUserInfo &user)
{
    if (user.name.isEmpty())
        return false;
    const QSqlDatabase db = connection(UserConfigFile);
    // runStatement() takes the same thread's connection to this file, so both statements fall into
    // this transaction. If the second fails, the user marked as current before is still marked.
    return inTransaction(db, [&] {
        // The mark is cleared on all rows first, so at most the row written next carries it.
        // Saving a user whose curr_user is 0 therefore leaves no current user.
        if (!runStatement(UserConfigFile, QStringLiteral("update user_info_table set curr_user=0;"),
                          {}, true))
            return false;
        const QString cipher = QString::fromLatin1(QKXAes::encrypt(user.password.toUtf8()));
        // The statement names no columns: the 11 values go in by position and have to follow the
        // column order of user_info_table. A column added to the table needs a value here too.
        return runStatement(
            UserConfigFile,
            QStringLiteral("replace into user_info_table values(?,?,?,?,?,?,?,?,?,?,?);"),
            {boundText(user.name), boundText(cipher), boundText(user.phone),
             user.login_status ? 1 : 0, user.remember ? 1 : 0, boundText(user.login_time),
             boundText(user.logout_time), boundText(user.token), user.curr_user,
             boundText(user.userId), boundText(user.dept_relate_code)},
            true);
    });
}

// ---------------------------------------------------------------------------
// Orders

bool DatabaseOperator::saveOrder(OrderRecord *record, bool scan, bool selected)
{
    // Scanned and ordinary orders take the same writer and differ only in the table they go to.
    return m_orders.saveOrderRecord(connection(UserFile), record,
                                    scan ? QStringLiteral("scan_order_waybill")
                                         : QStringLiteral("order_waybill"),
                                    selected);
}

bool DatabaseOperator::deleteOrder(int seqId)
{
    // Deleting a seq_id that does not exist also gives true, since a statement without matching
    // rows is no failure.
    return runStatement(UserFile, QStringLiteral("delete  from order_waybill where seq_id = ?;"),
                        {seqId}, false);
}

bool DatabaseOperator::deleteOrderByNqpOrderId(const QString &nqpOrderId)
{
    // An empty id names no order: never the rows whose own id is empty.
    if (nqpOrderId.trimmed().isEmpty())
        return false;
    return runStatement(UserFile,
                        QStringLiteral("delete  from order_waybill where nqp_order_id = ?;"),
                        {boundText(nqpOrderId)}, true);
}

bool DatabaseOperator::deleteSubmittedOrders()
{
    // An order goes if it has a waybill number that is not NULL and a status above 0. With status
    // 0, with a NULL status or with a NULL number it stays; an empty number is not NULL and does
    // not keep it.
    QSqlQuery query(connection(UserFile));
    return query.prepare(QStringLiteral(
               "delete  from order_waybill where waybill_no is not null and order_status >0;"))
           && query.exec();
}

bool DatabaseOperator::saveRouteLabels(const OrderRecord &record)
{
    // The statements are built before the transaction begins. A record that yields none gives
    // false without touching the file.
    const QList<SqlStatement> statements = m_orders.routeLabelStatements(&record);
    if (statements.isEmpty())
        return false;
    const QSqlDatabase db = connection(UserFile);
    // The statements count as one change: if one of them fails, those run before it are rolled
    // back, so the labels are not stored in part.
    return inTransaction(db, [&] {
        for (const SqlStatement &statement : statements) {
            if (!execStatement(db, statement))
                return false;
        }
        return true;
    });
}
