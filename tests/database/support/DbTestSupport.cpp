/*
 * Sets up a DatabaseOperator over a temporary application folder and gives the tests plain views
 * of the result: schema lines, column names, query columns, file heads and log entries. The
 * fixture writes the configuration before it makes the operator. The schema lines of a connection
 * and of a snapshot file are both sorted, so they can be compared as lists.
 */
#include "DbTestSupport.h"

#include "platform/sqlcipher/SqlCipherFileHead.h"

#include <QFileInfo>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>

DbFixture::DbFixture()
{
    writeTestConfig(app.path());
    db = std::make_unique<DatabaseOperator>();
}

DbFixture::~DbFixture()
{
    db.reset();
}

bool DbFixture::openSystemFiles()
{
    return db->openUserConfigDatabase() && db->openSystemDatabase();
}

bool DbFixture::openUser(const QString &name)
{
    sUserInfo user;
    user.name = name;
    user.curr_user = 1;
    return db->saveUser(user) && db->openUserDatabase(name);
}

void DbFixture::restart()
{
    // The old operator has to go first: make_unique runs before the assignment would destroy it,
    // and two operators would exist over the same folder.
    db.reset();
    db = std::make_unique<DatabaseOperator>();
}

QStringList schemaSnapshot(const QSqlDatabase &db)
{
    QStringList lines;
    QSqlQuery objects(db);
    // The sqlite_ filter also leaves out the indexes SQLite makes by itself for unique and primary
    // keys, which carry generated names.
    objects.exec(QStringLiteral("select type, name, tbl_name from sqlite_master "
                                "where name not like 'sqlite_%' order by name"));
    QStringList tables;
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        if (type == QLatin1String("table"))
            tables << objects.value(1).toString();
        else
            lines << type + QLatin1Char('|') + objects.value(1).toString() + QLatin1Char('|')
                         + objects.value(2).toString();
    }
    for (const QString &table : tables) {
        QSqlQuery info(db);
        info.exec(QStringLiteral("pragma table_info(%1)").arg(table));
        while (info.next()) {
            QStringList cells{table};
            for (int i = 0; i < 6; ++i)
                cells << info.value(i).toString();
            lines << cells.join(QLatin1Char('|'));
        }
    }
    lines.sort();
    return lines;
}

QStringList columnNames(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery info(db);
    info.exec(QStringLiteral("pragma table_info(%1)").arg(table));
    while (info.next())
        names << info.value(1).toString();
    return names;
}

QStringList snapshotFile(const QString &name)
{
    QStringList lines;
    const QString text = QString::fromUtf8(readAll(testDataPath(name)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    lines.sort();
    return lines;
}

bool fileLooksEncrypted(const QString &path)
{
    // Through SQLite's handle: a descriptor of the test's own, closed again,
    // would drop the locks of the connections that have the file open.
    QByteArray head;
    // A missing or very short file counts as not encrypted, so an unwritten database does not pass
    // the check.
    if (QFileInfo(path).size() < 1024 || !SqlCipherFileHead::read(path, 16, &head))
        return false;
    return head.size() == 16 && !head.startsWith("SQLite format 3");
}

namespace {
// Messages can come from worker threads, hence the lock. The list and the previous handler exist
// once, so only one LogCapture may live at a time.
QMutex g_captureMutex;
QStringList g_captured;
QtMessageHandler g_previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug messages are kept and not passed on; the other kinds go to the previous handler.
    if (type == QtDebugMsg) {
        QMutexLocker lock(&g_captureMutex);
        g_captured << message;
    }
    if (g_previous && type != QtDebugMsg)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_captureMutex);
    g_captured.clear();
    g_previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
}

QStringList LogCapture::entries() const
{
    QMutexLocker lock(&g_captureMutex);
    return g_captured;
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &entry : entries()) {
        if (entry.contains(text))
            return true;
    }
    return false;
}

QVariantList column(const QSqlDatabase &db, const QString &sql)
{
    QVariantList values;
    QSqlQuery query(db);
    // A statement that fails gives an empty list, the same as one without rows.
    if (!query.exec(sql))
        return values;
    while (query.next())
        values << query.value(0);
    return values;
}
