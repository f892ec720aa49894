/*
 * Exercises the SQLCipher-backed QSQLITE driver through Qt's own SQL classes and checks the
 * resulting files from outside as well, by their raw bytes, with a bare library connection and
 * with the stock sqlite3 program. A test makes its file in a temporary folder, opens it through
 * Connection and reads the opened and keyed flags to learn how far the open got. Qt Test runs init
 * and cleanup around each test function and data row, so files do not carry over, while the driver
 * registration and the derivation count in SqlCipherKeys belong to the whole process. The cases
 * cover keying and rekeying, value and error conversion, metadata, cursors, locking between
 * connections, and the write-ahead log.
 */
#include "NamedConnection.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlCipherKeys.h"

// The define has to stand before the include: SQLCipher's header declares sqlite3_key_v2 only when
// SQLITE_HAS_CODEC is set, and LibraryConnection below would not compile without that declaration.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace {

const QString kKey = QStringLiteral("tqz947");

using Connection = NamedConnection;

// Returns the first 16 bytes of the file. In a plain database they are SQLite's fixed header text;
// in an encrypted one SQLCipher keeps the salt there, so one comparison with kPlainHeader tells
// the two apart.
QByteArray fileHead(const QString &path)
{
    return databaseFileBytes(path, 16);
}

// The length is given because the header includes a zero byte: 15 characters and the zero make 16.
// Without it QByteArray would stop at the zero, hold 15 bytes and differ from every 16-byte file
// head, so the checks for an encrypted file would pass on a plain one too.
const QByteArray kPlainHeader("SQLite format 3\0", 16);

// Counts through a query of its own, so the caller's open queries are not disturbed. A failed
// statement gives -1, which cannot be mistaken for an empty table. The table name goes into the
// SQL as it stands, so it must be a plain identifier.
qlonglong countRows(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Writes a small keyed file with one table of three rows.
bool writeKeyedFile(const QString &path, const QString &key)
{
    Connection c(QStringLiteral("writer"), path, key);
    if (!c.keyed)
        return false;
    // Declared after the connection and therefore destroyed before it, so no query is left on the
    // connection when it goes away at the return.
    QSqlQuery q(c.db);
    // The table starts empty, so the INTEGER PRIMARY KEY hands out 1, 2 and 3 in the order of the
    // values. Other tests rely on this: the row with id 2 is 乙, and the next row inserted gets id
    // 4.
    return q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"))
        && q.exec(QStringLiteral("INSERT INTO t(name) VALUES('甲'),('乙'),('丙')"));
}

// The library's own way of keying: a bare SQLCipher connection given the key
// text, as files of earlier builds were made and as other tools open them.
struct LibraryConnection
{
    // The key is set only if the open succeeded, since && stops at the first failure. An ok of
    // true does not mean that the key is right: sqlite3_key_v2 does not read the file, so a wrong
    // key shows itself at the first statement that does.
    LibraryConnection(const QString &path, const QByteArray &key)
    {
        // The temporary from encodeName lives until the end of the whole expression, so its
        // constData() stays valid during the open call. SQLITE_OPEN_CREATE lets the tests make a
        // new file in the library's way with the same constructor that opens an existing one.
        ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
                 == SQLITE_OK
             && sqlite3_key_v2(db, "main", key.constData(), key.size()) == SQLITE_OK;
    }
    // Closes whether or not ok is set, because SQLite normally hands out a handle even when the
    // open fails, and closing a null handle does nothing. sqlite3_close refuses while a statement
    // is unfinalized, which is why column() finalizes its own before it returns.
    ~LibraryConnection() { sqlite3_close(db); }
    // sqlite3_exec runs several statements divided by semicolons, so a test can create and fill a
    // table in one call. The Qt driver refuses such text, as the "two statements" row further down
    // checks.
    bool run(const char *sql)
    {
        return ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of every row, or {"error"} when the statement fails.
    QStringList column(const char *sql)
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        // Preparing a SELECT on a table makes SQLite read the schema, so an unreadable file
        // already fails here. The statement pointer is then still null and there is nothing to
        // finalize.
        if (!ok || sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("error")};
        // Kept outside the loop because its last value tells how the loop ended: SQLITE_DONE after
        // the last row, or an error code in the middle of the rows.
        int rc;
        // The text pointer is valid only until the next step, and fromUtf8 copies the text before
        // that. A NULL column would come out as an empty string.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        // After an error the rows read so far are dropped and the marker is returned instead, so a
        // partly readable file cannot look like a short but valid result.
        return rc == SQLITE_DONE ? values : QStringList{QStringLiteral("error")};
    }

    sqlite3 *db = nullptr;
    // Guards run() and column(): once the open or the keying has failed, both report failure
    // without touching the handle.
    bool ok = false;
};

// The names that writeKeyedFile inserts, in the order of their ids. Both names() and
// LibraryConnection::column() are compared with this list, so their queries need the ORDER BY id.
const QStringList kNames{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};

// Reads the names through the Qt driver. A refused statement gives the same one-entry "error" list
// as LibraryConnection::column(), so a test can check either way of reading against the same
// expected values.
QStringList names(const QSqlDatabase &db)
{
    QStringList values;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM t ORDER BY id")))
        return {QStringLiteral("error")};
    while (q.next())
        values << q.value(0).toString();
    return values;
}

} // namespace

// Each private slot is a test, except initTestCase, init and cleanup, which Qt Test calls around
// them, and the slots ending in _data, which fill the table of rows for the test they are named
// after. Connection names are global to the process in QSqlDatabase, so connections that are open
// at the same time within a test need different names.
class SqlCipherDriverTest : public QObject
{
    Q_OBJECT

private:
    // Owns the folder of the current test; path() is valid only between init() and cleanup(). A
    // fresh folder each time lets tests share file names such as "shared.db" and "secret.db"
    // without seeing each other's rows.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase()
    {
        // Done before any test adds a connection, because QSqlDatabase looks up the driver by its
        // type name at that moment. A connection added earlier would be served by whatever driver
        // had the name then.
        SqlCipherDriver::registerAsDefaultSqlite();
        SqlCipherDriver::registerAsDefaultSqlite(); // idempotent
    }

    void init()
    {
        // If the folder cannot be made, the check on the next line fails and Qt Test does not run
        // the test function, so no test works with an invalid path.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    // Runs after the test function has returned, also when a failed check made it return early.
    // Its local connections are destroyed by then, so the folder is not removed under an open
    // database.
    void cleanup() { m_dir.reset(); }

    void unfinishedReadLetsTheConnectionWrite_data()
    {
        // The two flags give four combinations: how the reading query keeps its rows, and whether
        // the write stands alone or within a transaction. The second matters because a transaction
        // may have to deal with the old read when it begins, before any write statement runs.
        QTest::addColumn<bool>("forwardOnly");
        QTest::addColumn<bool>("transaction");
        QTest::newRow("scrollable, statement") << false << false;
        QTest::newRow("scrollable, transaction") << false << true;
        QTest::newRow("forward only, statement") << true << false;
        QTest::newRow("forward only, transaction") << true << true;
    }

    // A query of a connection has read only its first rows (a model fetches
    // them as they are shown) when another connection commits: a write of
    // the first connection is not refused ("database is locked"), and the
    // query still gives every row of the state it began with.
    void unfinishedReadLetsTheConnectionWrite()
    {
        QFETCH(bool, forwardOnly);
        QFETCH(bool, transaction);
        const QString file = path("shared.db");
        QVERIFY(writeKeyedFile(file, kKey));
        Connection gui(QStringLiteral("gui"), file, kKey);
        Connection other(QStringLiteral("other"), file, kKey);
        QVERIFY(gui.keyed && other.keyed);
        // Adds 300 rows to the 3 of writeKeyedFile. No row is ever deleted, so the ids run from 1
        // to 303 without a gap, which the reading loop below depends on.
        QVERIFY(QSqlQuery(gui.db).exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO t(name) SELECT 'r' || i FROM n")));
        QSqlQuery read(gui.db);
        read.setForwardOnly(forwardOnly);
        QVERIFY(read.exec(QStringLiteral("SELECT id FROM t ORDER BY id")));
        // One row is fetched and the statement stays open, so this connection keeps reading the
        // state with 303 rows while the other one changes the file.
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toInt(), 1);

        // This commit adds id 304 and makes the open read out of date. In WAL mode SQLite refuses
        // to turn an outdated read into a write and reports it as busy at once, so waiting would
        // not help; the driver has to settle the open read before the write that follows.
        QVERIFY(QSqlQuery(other.db).exec(QStringLiteral("INSERT INTO t(name) VALUES('丁')")));
        QSqlQuery write(gui.db);
        if (transaction) {
            QVERIFY2(gui.db.transaction(), qPrintable(gui.db.lastError().text()));
            QVERIFY2(write.exec(QStringLiteral("UPDATE t SET name = '戊' WHERE id = 2")),
                     qPrintable(write.lastError().text()));
            QVERIFY(gui.db.commit());
        } else {
            QVERIFY2(write.exec(QStringLiteral("UPDATE t SET name = '戊' WHERE id = 2")),
                     qPrintable(write.lastError().text()));
        }
        QCOMPARE(write.numRowsAffected(), 1);

        // Both counters start at 1 because row 1 was read above. Comparing each id with last + 1
        // finds a skipped or repeated row, which a count alone could miss if one of each occurred.
        int rows = 1;
        int last = 1;
        while (read.next()) {
            QCOMPARE(read.value(0).toInt(), last + 1);
            last = read.value(0).toInt();
            ++rows;
        }
        QCOMPARE(rows, 303); // not the row committed after the read began
        QVERIFY(!read.lastError().isValid());
        // A scrollable query must still be able to return to its first row after the write. A
        // forward-only query cannot go back, so this is not asked of it.
        if (!forwardOnly) {
            QVERIFY(read.first());
            QCOMPARE(read.value(0).toInt(), 1);
        }
        // 303 rows and the one from the other connection make 304. The UPDATE adds none, and a new
        // query sees the row that the old read had to leave out.
        QCOMPARE(countRows(gui.db, QStringLiteral("t")), 304);
    }

    // While a long write relaxes the sync (SyncRelax), another connection's
    // writes do not wait for the disk either (its commit would make the disk
    // take every page the long write left in the log); its own setting comes
    // back at its first write after.
    void syncRelaxReachesEveryConnectionsWrites()
    {
        const QString file = path("relaxed.db");
        QVERIFY(writeKeyedFile(file, kKey));
        Connection gui(QStringLiteral("gui"), file, kKey);
        QVERIFY(gui.keyed);
        // Asks the connection itself for its current setting, as SQLite's number: 2 for FULL, 1
        // for NORMAL, and -1 here if the query fails. The query ends with the lambda, so no open
        // statement stays behind to influence the next write.
        const auto synchronous = [&gui] {
            QSqlQuery q(gui.db);
            return q.exec(QStringLiteral("PRAGMA synchronous")) && q.next() ? q.value(0).toInt()
                                                                          : -1;
        };
        // Sets FULL explicitly, so that the relaxed value 1 cannot be confused with a default the
        // connection might already have had.
        QVERIFY(QSqlQuery(gui.db).exec(QStringLiteral("PRAGMA synchronous = FULL")));
        QCOMPARE(synchronous(), 2);
        {
            // The relaxing lasts as long as this object, to the end of the block. Within it both
            // kinds of write are tried, a lone statement and a transaction, and the connection
            // reads 1 after either.
            const SqlCipherDriver::SyncRelax relax;
            QVERIFY(QSqlQuery(gui.db).exec(QStringLiteral("INSERT INTO t(name) VALUES('丁')")));
            QCOMPARE(synchronous(), 1);
            QVERIFY(gui.db.transaction());
            QVERIFY(QSqlQuery(gui.db).exec(QStringLiteral("INSERT INTO t(name) VALUES('戊')")));
            QVERIFY(gui.db.commit());
            QCOMPARE(synchronous(), 1);
        }
        QVERIFY(gui.db.transaction());
        // Checked directly after transaction() and before the insert, because SQLite does not let
        // the synchronous setting change inside a transaction. The driver therefore has to restore
        // FULL before it begins one, or this write would still run relaxed.
        QCOMPARE(synchronous(), 2);
        QVERIFY(QSqlQuery(gui.db).exec(QStringLiteral("INSERT INTO t(name) VALUES('己')")));
        QVERIFY(gui.db.commit());
        // Three rows from writeKeyedFile and one for each of the three inserts above make 6.
        QCOMPARE(countRows(gui.db, QStringLiteral("t")), 6);
    }

    void qsqliteIsOurDriver()
    {
        Connection c(QStringLiteral("c"), path("a.db"));
        QVERIFY(c.opened);
        QVERIFY(c.driver());
        QVERIFY(c.driver()->hasFeature(QSqlDriver::Transactions));
        QVERIFY(c.driver()->hasFeature(QSqlDriver::NamedPlaceholders));
        QVERIFY(c.driver()->hasFeature(QSqlDriver::PositionalPlaceholders));
        QVERIFY(c.driver()->hasFeature(QSqlDriver::BLOB));
        QVERIFY(c.driver()->hasFeature(QSqlDriver::LastInsertId));
        // SQLite finds its rows one step at a time and does not know their number in advance. This
        // agrees with size() giving -1 in scrollableAndForwardOnlyIteration.
        QVERIFY(!c.driver()->hasFeature(QSqlDriver::QuerySize));

        // The helpers refuse a connection of another driver.
        QTest::ignoreMessage(QtWarningMsg, "QSqlDatabase: QNOSUCHDRIVER driver not loaded");
        // Both messages are announced before addDatabase because that call prints them. Qt Test
        // also fails the test if an announced message does not come, so these lines check the
        // warnings as well as silencing them.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("available drivers"));
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QNOSUCHDRIVER"), QStringLiteral("other"));
        QVERIFY(!sqlCipherSetKey(other, kKey));
        QVERIFY(!sqlCipherRekey(other, kKey));
        // The variable has to let go of the connection before the name is removed; otherwise Qt
        // warns that the connection is still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void valuesRoundTripThroughEncryptedFile_data()
    {
        // "expected" is a column of its own because SQLite stores fewer types than QVariant knows:
        // an int comes back as a 64-bit integer and a bool as the integer 0 or 1. Text, doubles
        // and blobs are expected back as they were written.
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("text") << "TEXT" << QVariant(QStringLiteral("hello")) << QVariant(QStringLiteral("hello"));
        QTest::newRow("chinese text") << "VARCHAR(100)" << QVariant(QStringLiteral("凌途速运，寄件人：张三"))
                                      << QVariant(QStringLiteral("凌途速运，寄件人：张三"));
        QTest::newRow("empty text is not null") << "TEXT" << QVariant(QStringLiteral(""))
                                                << QVariant(QStringLiteral(""));
        QTest::newRow("integer") << "INTEGER" << QVariant(42) << QVariant(qlonglong(42));
        // The value is minus 2 to the power of 40. It does not fit into 32 bits, so binding or
        // reading it as a plain int would change it.
        QTest::newRow("large negative integer") << "INTEGER" << QVariant(qlonglong(-1099511627776LL))
                                                << QVariant(qlonglong(-1099511627776LL));
        QTest::newRow("double") << "REAL" << QVariant(3.25) << QVariant(3.25);
        QTest::newRow("bool true") << "BOOLEAN" << QVariant(true) << QVariant(qlonglong(1));
        QTest::newRow("bool false") << "BOOLEAN" << QVariant(false) << QVariant(qlonglong(0));
        // The length 5 is stated because the data begins with a zero byte, at which QByteArray
        // would otherwise stop. The bytes are 00, 01, ff, 00 and the letter z, so a driver that
        // treats blobs as C strings loses data here.
        QTest::newRow("blob with zero bytes") << "BLOB" << QVariant(QByteArray("\0\x01\xff\0z", 5))
                                              << QVariant(QByteArray("\0\x01\xff\0z", 5));
        QTest::newRow("empty blob is not null") << "BLOB" << QVariant(QByteArray(""))
                                                << QVariant(QByteArray(""));
        // A null that still has a type: the test compares types as well, so a NULL from a TEXT
        // column has to read back as a null string and not as an invalid QVariant.
        QTest::newRow("null") << "TEXT" << QVariant(QVariant::String) << QVariant(QVariant::String);
    }

    void valuesRoundTripThroughEncryptedFile()
    {
        QFETCH(QString, declared);
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        const QString file = path("round.db");
        {
            // The writing connection lives in this block only, so the bytes are examined and the
            // value is read back through a second connection after the first is gone. Nothing can
            // come from the first connection's cache.
            Connection c(QStringLiteral("w"), file, kKey);
            QVERIFY(c.keyed);
            QSqlQuery q(c.db);
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE v(x %1)").arg(declared)), qPrintable(q.lastError().text()));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO v(x) VALUES(?)")));
            q.addBindValue(written);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(QFileInfo(file).size() > 0);
        QVERIFY(fileHead(file) != kPlainHeader);
        // A plain database stores the CREATE TABLE statement as readable text in its schema table,
        // so finding that text would show that the pages were written unencrypted.
        QVERIFY(!databaseFileBytes(file).contains("CREATE TABLE"));

        Connection c(QStringLiteral("r"), file, kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("SELECT x FROM v")));
        QVERIFY(q.next());
        const QVariant read = q.value(0);
        // Null state and type are compared apart from the value because QVariant's comparison is
        // lenient: a null string equals an empty one, and an int 42 equals a 64-bit 42. The value
        // comparison alone would let both differences pass.
        QCOMPARE(read.isNull(), expected.isNull());
        QCOMPARE(read.type(), expected.type());
        QCOMPARE(read, expected);
        QCOMPARE(q.isNull(0), expected.isNull());
        QVERIFY(!q.next());
    }

    void fileCannotBeReadWithoutTheKey()
    {
        const QString file = path("secret.db");
        QVERIFY(writeKeyedFile(file, kKey));
        QVERIFY(fileHead(file) != kPlainHeader);

        {
            // SQLite opens a file without reading it, so opened is true even with a wrong key. The
            // refusal comes when the key is tried on the file, and the connection then stays open
            // but unable to read.
            Connection wrong(QStringLiteral("wrong"), file, QStringLiteral("wrong-key"));
            QVERIFY(wrong.opened);
            QVERIFY(!wrong.keyed);
            QVERIFY(wrong.db.lastError().databaseText().contains(QLatin1String("not a database")));
            QVERIFY(wrong.db.tables().isEmpty());
            QSqlQuery q(wrong.db);
            QVERIFY(!q.exec(QStringLiteral("SELECT name FROM t")));
            QVERIFY2(q.lastError().databaseText().contains(QLatin1String("not a database")),
                     qPrintable(q.lastError().text()));
        }
        {
            Connection none(QStringLiteral("none"), file);
            QVERIFY(none.opened);
            QVERIFY(none.db.tables().isEmpty());
            QSqlQuery q(none.db);
            QVERIFY(!q.exec(QStringLiteral("SELECT name FROM t")));
        }
        // Debian's stock sqlite3 (scripts/setup installs it) cannot read the file either.
        const bool stockReader = QFileInfo::exists(QStringLiteral("/usr/bin/sqlite3"));
        // The outside reader is optional. The checks that follow this block run without it too,
        // and the skip at the very end reports that this part was left out.
        if (stockReader) {
            QProcess stock;
            stock.start(QStringLiteral("/usr/bin/sqlite3"),
                        {file, QStringLiteral("SELECT name FROM t;")});
            QVERIFY(stock.waitForFinished(30000));
            const QByteArray out = stock.readAllStandardOutput();
            const QByteArray err = stock.readAllStandardError();
            // Looks at both streams: no row may reach the output, and the error must say that the
            // file is not a database. An error alone would not rule out that some rows were
            // printed first.
            QVERIFY(!out.contains("乙"));
            QVERIFY2(err.contains("not a database"), err.constData());
        }
        // Nothing above damaged the file.
        Connection right(QStringLiteral("right"), file, kKey);
        QVERIFY(right.keyed);
        QCOMPARE(right.db.tables(), QStringList{QStringLiteral("t")});
        QCOMPARE(countRows(right.db, QStringLiteral("t")), 3);
        if (!stockReader)
            QSKIP("/usr/bin/sqlite3 is missing (scripts/setup installs it): the file was not "
                  "tried with the stock reader");
    }

    // A file keyed the library's way with the key text opens through the raw
    // key the process derives: once per file, every later connection from the
    // cache, and the library reads the file with that raw key too.
    void fileKeyedWithTextOpensThroughItsRawKey()
    {
        const QString file = path("earlier.db");
        {
            // Made by the bare library in a block of its own, so the file is complete and closed
            // before its salt is read and the driver opens it.
            LibraryConnection made(file, kKey.toUtf8());
            QVERIFY(made.run("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO t(name) VALUES('甲'),('乙'),('丙');"));
        }
        QVERIFY(SqlCipherKeys::available());
        const QByteArray salt = SqlCipherKeys::fileSalt(file);
        QCOMPARE(salt, fileHead(file));
        QVERIFY(salt != kPlainHeader);

        // The count belongs to the process and earlier tests have raised it already, so the test
        // works with the difference and not with a fixed number.
        const int before = SqlCipherKeys::derivationCount();
        // Three connections are opened one after another with the same key. Together they may add
        // one derivation: the first derives the key for this file's salt and the other two find it
        // in the cache.
        for (const char *name : {"first", "second", "third"}) {
            Connection c(QLatin1String(name), file, kKey);
            QVERIFY2(c.keyed, qPrintable(c.db.lastError().text()));
            QCOMPARE(names(c.db), kNames);
        }
        QCOMPARE(SqlCipherKeys::derivationCount(), before + 1);
        QVERIFY(SqlCipherKeys::available()); // the raw key read the file itself

        const QByteArray rawKey = SqlCipherKeys::rawKeyText(kKey.toUtf8(), salt);
        // 64 hexadecimal digits are 32 bytes, a 256-bit key, written in the x'...' form that
        // SQLCipher takes as the key itself instead of as a passphrase to derive one from. The
        // bare library connection below is keyed with exactly this text.
        QVERIFY(QRegularExpression(QStringLiteral("^x'[0-9a-f]{64}'$"))
                    .match(QString::fromLatin1(rawKey))
                    .hasMatch());
        LibraryConnection raw(file, rawKey);
        QCOMPARE(raw.column("SELECT name FROM t ORDER BY id"), kNames);
    }

    // A wrong key still fails, and leaves raw keys in use for the right one.
    void wrongKeyFailsWithRawKeysInUse()
    {
        const QString file = path("secret.db");
        QVERIFY(writeKeyedFile(file, kKey));
        // The wrong key differs from the right one in its last character and is tried twice, so a
        // second attempt that finds something remembered from the first has to fail as well.
        for (const char *name : {"wrong", "wrong again"}) {
            Connection wrong(QLatin1String(name), file, QStringLiteral("tqz948"));
            QVERIFY(wrong.opened);
            QVERIFY(!wrong.keyed);
            QVERIFY(wrong.db.lastError().databaseText().contains(QLatin1String("not a database")));
            QCOMPARE(names(wrong.db), QStringList{QStringLiteral("error")});
        }
        QVERIFY(SqlCipherKeys::available());
        // Read after the wrong attempts, so that whatever they derived is left out of the
        // comparison. The two opens with the right key may then add one derivation between them.
        const int before = SqlCipherKeys::derivationCount();
        for (const char *name : {"right", "right again"}) {
            Connection right(QLatin1String(name), file, kKey);
            QVERIFY(right.keyed);
            QCOMPARE(names(right.db), kNames);
        }
        QCOMPARE(SqlCipherKeys::derivationCount(), before + 1);
        QVERIFY(SqlCipherKeys::available());
    }

    // A new file is still encrypted, and the library opens it with the key
    // text alone, as earlier builds and other tools do.
    void newFileOpensWithTheKeyText()
    {
        const QString file = path("new.db");
        QVERIFY(writeKeyedFile(file, kKey));
        QVERIFY(fileHead(file) != kPlainHeader);
        Connection again(QStringLiteral("again"), file, kKey);
        QVERIFY(again.keyed);
        QCOMPARE(names(again.db), kNames);

        // Bypasses the driver and hands the plain key text to the library. This shows that the
        // driver's use of raw keys does not change the format: the salt in the file and the key
        // text are enough to open it.
        LibraryConnection text(file, kKey.toUtf8());
        QCOMPARE(text.column("SELECT name FROM t ORDER BY id"), kNames);
        LibraryConnection none(file, QByteArray());
        QCOMPARE(none.column("SELECT name FROM t"), QStringList{QStringLiteral("error")});
    }

    // A derivation started ahead of the open (on a worker thread) is the one
    // the open uses: the key is derived once.
    void preparedKeyIsDerivedOnce()
    {
        const QString file = path("prepared.db");
        {
            LibraryConnection made(file, kKey.toUtf8());
            QVERIFY(made.run("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO t(name) VALUES('甲'),('乙'),('丙');"));
        }
        const int before = SqlCipherKeys::derivationCount();
        // The open follows at once, so the derivation may still be running on its worker. The open
        // has to take over its result, finished or not, and not start a second one.
        SqlCipherKeys::prepare(file, kKey);
        Connection c(QStringLiteral("c"), file, kKey);
        QVERIFY(c.keyed);
        QCOMPARE(names(c.db), kNames);
        // Waits until the pool is idle before reading the count, since a second derivation still
        // running there would otherwise be missed.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(SqlCipherKeys::derivationCount(), before + 1);

        // Nothing to prepare for a missing or a plain file.
        SqlCipherKeys::prepare(path("missing.db"), kKey);
        {
            Connection plain(QStringLiteral("plain"), path("plain.db"));
            QSqlQuery q(plain.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER)")));
        }
        QCOMPARE(fileHead(path("plain.db")), kPlainHeader);
        SqlCipherKeys::prepare(path("plain.db"), kKey);
        QThreadPool::globalInstance()->waitForDone();
        // Still one more than before: neither the missing file nor the plain one, which has no
        // salt at its head, caused a derivation.
        QCOMPARE(SqlCipherKeys::derivationCount(), before + 1);
    }

    void rekeyEncryptsPlainFileWithRowsIntact_data()
    {
        QTest::addColumn<bool>("keyTriedFirst");
        QTest::newRow("unkeyed connection") << false;
        QTest::newRow("key refused by the plain file") << true;
    }

    void rekeyEncryptsPlainFileWithRowsIntact()
    {
        QFETCH(bool, keyTriedFirst);
        const QString file = path("plain.db");
        // Zero bytes at the first and third place, so a copy of the rows that handles blobs as
        // text would cut them short. The length 4 is needed for the same reason.
        const QByteArray blob("\0\x10\0\x20", 4);
        {
            Connection c(QStringLiteral("plain"), file);
            QVERIFY(c.opened);
            QSqlQuery q(c.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, data BLOB)")));
            QVERIFY(q.exec(QStringLiteral("CREATE INDEX t_name ON t(name)")));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(name, data) VALUES(?, ?)")));
            // i runs from 0 to 49 while the ids run from 1 to 50, so the name's number is one
            // below the id. The row with id 7 is therefore expected further down to hold 收件人6.
            for (int i = 0; i < 50; ++i) {
                q.addBindValue(QStringLiteral("收件人%1").arg(i));
                q.addBindValue(blob);
                QVERIFY(q.exec());
            }
            // Ends the insert statement before the file is replaced by its encrypted form. The
            // query object itself is kept and has to work again after the rekey.
            q.finish();
            QCOMPARE(fileHead(file), kPlainHeader);
            // A plain file refuses the key. The second data row checks that this failed attempt
            // leaves the connection in a state from which rekey() still works.
            if (keyTriedFirst)
                QVERIFY(!c.driver()->setKey(kKey));

            // SQLCipher's own rekey changes the key of a database that is already encrypted and
            // does not encrypt a plain one, so the driver has to write the content anew. That is
            // why the test looks for rows, blobs and the index afterwards, and for a left-over
            // ".rekey" file.
            QVERIFY2(c.driver()->rekey(kKey), qPrintable(c.db.lastError().text()));
            // The connection goes on, keyed, on the encrypted file.
            QCOMPARE(countRows(c.db, QStringLiteral("t")), 50);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t(name) VALUES('after')")));
        }
        QVERIFY(fileHead(file) != kPlainHeader);
        QVERIFY(!databaseFileBytes(file).contains("收件人"));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".rekey")));

        Connection c(QStringLiteral("again"), file, kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("SELECT name, data FROM t WHERE id = 7")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("收件人6"));
        QCOMPARE(q.value(1).toByteArray(), blob);
        // The 50 rows from before the rekey and the one named "after", which was inserted through
        // the connection once it had become keyed.
        QCOMPARE(countRows(c.db, QStringLiteral("t")), 51);
        QCOMPARE(c.db.tables(), QStringList{QStringLiteral("t")});
        // Indexes have to be carried over together with the rows; a copy of the tables alone would
        // pass the row checks and still lose this one.
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("t_name"));
    }

    // The order of calls the program makes for a new user file: open, key,
    // no tables, reopen without a key, create tables, rekey, reopen, key.
    void newFileKeyedThenFilledUnkeyedThenRekeyed()
    {
        const QString file = path("data/user.db");
        // SQLite creates a missing file but not a missing folder, so the folder comes first.
        QVERIFY(QDir().mkpath(path("data")));
        Connection c(QStringLiteral("Uers"), file, kKey);
        QVERIFY(c.keyed);
        QVERIFY(c.db.tables(QSql::Tables).isEmpty());

        // Closing forgets the key, and the plain open() does not set it again, so the tables below
        // are created unencrypted. This works only if the keyed open before it wrote nothing: an
        // encrypted first page would make the CREATE TABLE fail.
        c.db.close();
        QVERIFY(c.db.open());
        {
            // The block ends the query before the rekey and the close, neither of which should
            // meet a statement that is still open.
            QSqlQuery q(c.db);
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE order_waybill(id INTEGER PRIMARY KEY, waybill_no TEXT)")),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO order_waybill(waybill_no) VALUES('KX1001')")));
        }
        QVERIFY2(sqlCipherRekey(c.db, kKey), qPrintable(c.db.lastError().text()));
        c.db.close();
        QVERIFY(c.db.open());
        // A reopened connection starts without a key, and the file is encrypted by now, so the key
        // has to be set before the first read, here the table list.
        QVERIFY(sqlCipherSetKey(c.db, kKey));
        QCOMPARE(c.db.tables(QSql::Tables), QStringList{QStringLiteral("order_waybill")});
        QCOMPARE(countRows(c.db, QStringLiteral("order_waybill")), 1);
        QVERIFY(fileHead(file) != kPlainHeader);
    }

    // The order of calls for a new system file: open, key, create tables on
    // the keyed connection, rekey with the same key, key again.
    void newFileFilledKeyedAndRekeyedWithSameKey()
    {
        const QString file = path("SysConfig.db");
        Connection c(QStringLiteral("System"), file, kKey);
        QVERIFY(c.keyed);
        QVERIFY(c.db.tables().isEmpty());
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE sys_settings_table(id INTEGER PRIMARY KEY, language INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO sys_settings_table(language) VALUES(0)")));
        // Rekeying with the key already in use has to succeed and leave the rows readable. The
        // query q exists throughout the rekey and the second setKey and is used again straight
        // afterwards.
        QVERIFY(sqlCipherRekey(c.db, kKey));
        QVERIFY(sqlCipherSetKey(c.db, kKey));
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")));
        QVERIFY(q.next());
        // The journal mode is WAL once the key has been set on a file that holds data. The mode is
        // recorded in the file and not tied to this one connection.
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QCOMPARE(countRows(c.db, QStringLiteral("sys_settings_table")), 1);
        q.finish();
        c.db.close();
        QVERIFY(fileHead(file) != kPlainHeader);
        QVERIFY(c.db.open());
        QVERIFY(sqlCipherSetKey(c.db, kKey));
        QCOMPARE(c.db.tables(), QStringList{QStringLiteral("sys_settings_table")});
    }

    void rekeyChangesTheKey()
    {
        const QString file = path("change.db");
        QVERIFY(writeKeyedFile(file, kKey));
        {
            Connection c(QStringLiteral("c"), file, kKey);
            QVERIFY(c.keyed);
            // The new key contains a single quote, which would end a string literal early if the
            // driver put the key into SQL text without escaping it.
            QVERIFY(sqlCipherRekey(c.db, QStringLiteral("new'key")));
            QCOMPARE(countRows(c.db, QStringLiteral("t")), 3);
        }
        {
            // The old key has to be refused after the change; otherwise the rekey would have
            // reported success without rewriting the file.
            Connection old(QStringLiteral("old"), file, kKey);
            QVERIFY(!old.keyed);
        }
        Connection now(QStringLiteral("now"), file, QStringLiteral("new'key"));
        QVERIFY(now.keyed);
        QCOMPARE(countRows(now.db, QStringLiteral("t")), 3);
    }

    void setKeyTwiceIsHarmless()
    {
        const QString file = path("twice.db");
        QVERIFY(writeKeyedFile(file, kKey));
        Connection c(QStringLiteral("c"), file, kKey);
        QVERIFY(c.keyed);
        // Prepared before the key is set again and run after it. Setting the same key a second
        // time must not invalidate statements that callers already hold.
        QSqlQuery prepared(c.db);
        QVERIFY(prepared.prepare(QStringLiteral("SELECT name FROM t WHERE id = ?")));
        QVERIFY(sqlCipherSetKey(c.db, kKey));
        prepared.addBindValue(2);
        QVERIFY2(prepared.exec(), qPrintable(prepared.lastError().text()));
        QVERIFY(prepared.next());
        QCOMPARE(prepared.value(0).toString(), QStringLiteral("乙"));
        prepared.finish();

        // A wrong key in between does not spoil the connection for the right one.
        QVERIFY(!sqlCipherSetKey(c.db, QStringLiteral("other")));
        // The refused key has to be undone completely: if the connection kept any part of it, the
        // right key or the count after it would fail.
        QVERIFY(sqlCipherSetKey(c.db, kKey));
        QCOMPARE(countRows(c.db, QStringLiteral("t")), 3);
    }

    void namedAndPositionalBinds()
    {
        Connection c(QStringLiteral("c"), path("binds.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE a(name TEXT, phone TEXT, n INTEGER)")));

        QVERIFY(q.prepare(QStringLiteral("INSERT INTO a(name, phone, n) VALUES(:name, :phone, :n)")));
        // The values are bound in another order than the placeholders stand in the statement, so a
        // driver that matched them by order would put the phone number into the name column. The
        // apostrophe in the name shows that values are bound and not pasted into the SQL.
        q.bindValue(QStringLiteral(":phone"), QStringLiteral("13800000000"));
        q.bindValue(QStringLiteral(":n"), 1);
        q.bindValue(QStringLiteral(":name"), QStringLiteral("王五's"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        QVERIFY(q.prepare(QStringLiteral("INSERT INTO a(name, phone, n) VALUES(?, ?, ?)")));
        // Positions 0, 2 and 1 are filled in that order: the number given to bindValue decides
        // where a value goes, not the order of the calls.
        q.bindValue(0, QStringLiteral("赵六"));
        q.bindValue(2, 2);
        q.bindValue(1, QStringLiteral("13900000000"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        // A name used twice, and a colon inside a literal that is no placeholder.
        QVERIFY(q.prepare(QStringLiteral(
            "SELECT name, ':keep' FROM a WHERE n = :n OR (n = :n + 1 AND phone = :phone) ORDER BY n")));
        // With :n = 1 the first half of the condition finds 王五's, and the second half asks for n =
        // 2 with the phone number of 赵六, so both rows come back. If the second :n stayed unbound,
        // only the first row would.
        q.bindValue(QStringLiteral(":n"), 1);
        q.bindValue(QStringLiteral(":phone"), QStringLiteral("13900000000"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("王五's"));
        QCOMPARE(q.value(1).toString(), QStringLiteral(":keep"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("赵六"));
        QVERIFY(!q.next());
        // The same statement again with new values: the name used twice
        // takes the new value at both places.
        q.bindValue(QStringLiteral(":n"), 2);
        // With :n = 2 the first half finds 赵六. The second half now asks for n = 3 and the phone
        // "none", which no row has, so exactly one row is expected.
        q.bindValue(QStringLiteral(":phone"), QStringLiteral("none"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("赵六"));
        QVERIFY(!q.next());

        // Re-executing a prepared statement with new values.
        QVERIFY(q.prepare(QStringLiteral("SELECT phone FROM a WHERE n = ?")));
        // addBindValue starts again at the first placeholder after each exec(), so the statement
        // takes one new value per round. The values run 2 then 1, so a result left over from the
        // previous round would be noticed.
        for (int n : {2, 1}) {
            q.addBindValue(n);
            QVERIFY(q.exec());
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), n == 1 ? QStringLiteral("13800000000") : QStringLiteral("13900000000"));
        }
    }

    void failedStatementCarriesSqliteMessage_data()
    {
        QTest::addColumn<QString>("sql");
        // Tells where the failure must arise. A unique constraint is checked only when the
        // statement runs, so in that row prepare() has to succeed and exec() has to fail; the
        // other rows go through exec() with the SQL text.
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table") << "SELECT * FROM no_such" << false << "no such table: no_such";
        // The literal ends after "it", and the rest, s'), is no valid SQL.
        QTest::newRow("unquoted single quote") << "INSERT INTO u(id, name) VALUES(5, 'it's')" << false
                                               << "syntax error";
        QTest::newRow("unique constraint at exec") << "INSERT INTO u(id, name) VALUES(1, 'x')" << true
                                                   << "UNIQUE constraint failed: u.id";
        QTest::newRow("not null constraint") << "INSERT INTO u(id, name) VALUES(9, NULL)" << false
                                             << "NOT NULL constraint failed: u.name";
        // SQLite compiles the first statement of a text and leaves the rest over. The driver has
        // to report the remainder, or the second statement would be dropped without a word.
        QTest::newRow("two statements") << "SELECT 1; SELECT 2" << false << "multiple statements";
    }

    void failedStatementCarriesSqliteMessage()
    {
        QFETCH(QString, sql);
        QFETCH(bool, prepared);
        QFETCH(QString, message);
        Connection c(QStringLiteral("c"), path("errors.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE u(id INTEGER PRIMARY KEY, name TEXT NOT NULL)")));
        // The row with id 1 is what the unique constraint row collides with. It is also the single
        // row that has to be left at the end.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO u VALUES(1, 'one')")));
        if (prepared) {
            QVERIFY(q.prepare(sql));
            QVERIFY(!q.exec());
        } else {
            QVERIFY(!q.exec(sql));
        }
        QVERIFY(q.lastError().isValid());
        QCOMPARE(q.lastError().type(), QSqlError::StatementError);
        QVERIFY2(q.lastError().text().contains(message), qPrintable(q.lastError().text()));
        QVERIFY(!q.isActive());
        // The failure left the table as it was.
        QCOMPARE(countRows(c.db, QStringLiteral("u")), 1);
    }

    void textsUtf8CannotCarryAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: stored as written
        // Together these two halves form one character: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
        // Alone or in the wrong order, neither has a valid UTF-8 form.
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("whole pair (emoji)")
            << QString(high) + low + QStringLiteral("收件人") << QString();
        QTest::newRow("lone high half")
            << QStringLiteral("张") + high + QStringLiteral("三")
            << QStringLiteral("unpaired surrogate U+D83D at character 2");
        QTest::newRow("lone low half first")
            << QString(low) + QStringLiteral("abc")
            << QStringLiteral("unpaired surrogate U+DE00 at character 1");
        QTest::newRow("high half at the end")
            << QStringLiteral("KX12") + high
            << QStringLiteral("unpaired surrogate U+D83D at character 5");
        // Both halves are misplaced here, and the message is expected to name the first one.
        // Positions in the messages count from 1, so the half after the four characters KX12 in
        // the row above is character 5.
        QTest::newRow("halves the wrong way round")
            << QString(low) + high << QStringLiteral("unpaired surrogate U+DE00 at character 1");
    }

    // Texts are stored as UTF-8, which cannot carry half of a surrogate pair:
    // such a text is refused with a message saying so, never stored as "?".
    void textsUtf8CannotCarryAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        Connection c(QStringLiteral("c"), path("halves.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER, v TEXT)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t(id, v) VALUES(?, ?)")));
        // The id takes the first placeholder, so the text is the second one. The message has to
        // say "parameter 2", which also shows that parameters are counted from 1.
        q.addBindValue(1);
        q.addBindValue(text);
        const bool stored = q.exec();
        if (refusal.isEmpty()) {
            QVERIFY2(stored, qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), text);
            return;
        }
        QVERIFY(!stored);
        QCOMPARE(q.lastError().type(), QSqlError::StatementError);
        QVERIFY2(q.lastError().text().contains(refusal), qPrintable(q.lastError().text()));
        QVERIFY2(q.lastError().text().contains(QLatin1String("parameter 2")),
                 qPrintable(q.lastError().text()));
        QCOMPARE(countRows(c.db, QStringLiteral("t")), 0);
        // A named placeholder is refused the same way.
        QVERIFY(q.prepare(QStringLiteral("UPDATE t SET v = :v")));
        // The table is empty at this point, so an UPDATE that ran would change no row and succeed.
        // The failure therefore has to come from binding the value, before SQLite runs the
        // statement.
        q.bindValue(QStringLiteral(":v"), text);
        QVERIFY(!q.exec());
        QVERIFY2(q.lastError().text().contains(refusal), qPrintable(q.lastError().text()));
    }

    void transactionsCommitAndRollBack()
    {
        const QString file = path("tx.db");
        {
            Connection c(QStringLiteral("c"), file, kKey);
            QVERIFY(c.keyed);
            QSqlQuery q(c.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(v INTEGER)")));

            QVERIFY(c.db.transaction());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES(1)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES(2)")));
            // Counted on the same connection, which sees its own uncommitted rows; another
            // connection would not see them yet.
            QCOMPARE(countRows(c.db, QStringLiteral("t")), 2);
            QVERIFY(c.db.rollback());
            QCOMPARE(countRows(c.db, QStringLiteral("t")), 0);

            QVERIFY(c.db.transaction());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES(3)")));
            // A statement that fails to compile does not end the transaction, so the row inserted
            // just before it can still be committed.
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO missing VALUES(4)")));
            QVERIFY(c.db.commit()); // what succeeded inside stays
            // No transaction is open any more, so a second commit must return false with SQLite's
            // own message and not pass as a harmless repeat.
            QVERIFY(!c.db.commit());
            QVERIFY2(c.db.lastError().text().contains(QLatin1String("no transaction is active")),
                     qPrintable(c.db.lastError().text()));
        }
        Connection c(QStringLiteral("c2"), file, kKey);
        // Read through a new connection to see what the file really holds: row 3 alone, as rows 1
        // and 2 were rolled back.
        QCOMPARE(countRows(c.db, QStringLiteral("t")), 1);
    }

    void recordsIndexesAndTableLists()
    {
        Connection c(QStringLiteral("c"), path("meta.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        // AUTOINCREMENT makes SQLite create its table sqlite_sequence, which the list of system
        // tables must contain further down. The declared types are chosen to give a different
        // QVariant type for most of the fields checked below.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TABLE order_waybill(id INTEGER PRIMARY KEY AUTOINCREMENT, waybill_no VARCHAR(64) NOT NULL,"
            " weight DOUBLE DEFAULT 1.5, printed BOOLEAN, picture BLOB, remark TEXT DEFAULT 'none')")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE counts(day TEXT, kind INTEGER, n INTEGER, PRIMARY KEY(kind, day))")));
        QVERIFY(q.exec(QStringLiteral("CREATE VIEW printed AS SELECT * FROM order_waybill WHERE printed = 1")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO order_waybill(waybill_no, printed) VALUES('KX1', 1)")));
        QCOMPARE(q.numRowsAffected(), 1);
        QCOMPARE(q.lastInsertId(), QVariant(qlonglong(1)));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO order_waybill(waybill_no) VALUES('KX2')")));
        QCOMPARE(q.lastInsertId(), QVariant(qlonglong(2)));
        QVERIFY(q.exec(QStringLiteral("UPDATE order_waybill SET remark = 'x'")));
        QCOMPARE(q.numRowsAffected(), 2);

        QCOMPARE(c.db.tables(QSql::Tables), (QStringList{QStringLiteral("order_waybill"), QStringLiteral("counts")}));
        QCOMPARE(c.db.tables(QSql::Views), QStringList{QStringLiteral("printed")});
        const QStringList system = c.db.tables(QSql::SystemTables);
        QVERIFY(system.contains(QStringLiteral("sqlite_master")));
        QVERIFY(system.contains(QStringLiteral("sqlite_sequence")));
        // The 3 stands for two tables and one view; the system tables are added by their actual
        // number, so the check does not depend on how many the driver lists.
        QCOMPARE(c.db.tables(QSql::AllTables).size(), 3 + system.size());

        const QSqlRecord rec = c.db.record(QStringLiteral("order_waybill"));
        QCOMPARE(rec.count(), 6);
        QCOMPARE(rec.fieldName(0), QStringLiteral("id"));
        QCOMPARE(rec.fieldName(5), QStringLiteral("remark"));
        QVERIFY(rec.field(0).isAutoValue());
        QCOMPARE(rec.field(1).requiredStatus(), QSqlField::Required);
        QCOMPARE(rec.field(1).type(), QVariant::String);
        QCOMPARE(rec.field(2).type(), QVariant::Double);
        QCOMPARE(rec.field(3).type(), QVariant::Bool);
        QCOMPARE(rec.field(4).type(), QVariant::ByteArray);
        // SQLite reports a default as it was written in the statement, with its quotes. The driver
        // has to return the value none without them.
        QCOMPARE(rec.field(5).defaultValue().toString(), QStringLiteral("none"));
        QVERIFY(c.db.record(QStringLiteral("no_such")).isEmpty());

        const QSqlIndex pk = c.db.primaryIndex(QStringLiteral("counts"));
        QCOMPARE(pk.count(), 2);
        // The table lists day before kind, but its key is declared as (kind, day). The index has
        // to follow the order of the key and not that of the columns.
        QCOMPARE(pk.fieldName(0), QStringLiteral("kind"));
        QCOMPARE(pk.fieldName(1), QStringLiteral("day"));

        QVERIFY(q.exec(QStringLiteral("SELECT waybill_no AS no, weight * 2, picture FROM order_waybill ORDER BY id")));
        // Taken before the first next(), so names and types must be available without a row having
        // been asked for. The alias "no" replaces the column name, and weight * 2 has no declared
        // type, yet Double is expected for it.
        const QSqlRecord result = q.record();
        QCOMPARE(result.count(), 3);
        QCOMPARE(result.fieldName(0), QStringLiteral("no"));
        QCOMPARE(result.field(1).type(), QVariant::Double);
        QCOMPARE(result.indexOf(QStringLiteral("picture")), 2);
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("no")).toString(), QStringLiteral("KX1"));
        // No weight was inserted, so the default 1.5 applies and twice that is 3.0. The picture
        // was not set either and has no default, so it is NULL.
        QCOMPARE(q.value(1).toDouble(), 3.0);
        QVERIFY(q.isNull(2));

        // A quote inside a name is doubled and the whole name quoted. A dot, as in the next check,
        // divides schema and table, and each part gets its own quotes.
        QCOMPARE(c.driver()->escapeIdentifier(QStringLiteral("my \"t\""), QSqlDriver::TableName),
                 QStringLiteral("\"my \"\"t\"\"\""));
        QCOMPARE(c.driver()->escapeIdentifier(QStringLiteral("main.t"), QSqlDriver::TableName),
                 QStringLiteral("\"main\".\"t\""));
    }

    void scrollableAndForwardOnlyIteration()
    {
        Connection c(QStringLiteral("c"), path("scroll.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery fill(c.db);
        QVERIFY(fill.exec(QStringLiteral("CREATE TABLE t(v INTEGER)")));
        QVERIFY(fill.exec(QStringLiteral("INSERT INTO t VALUES(10),(11),(12),(13),(14)")));

        QSqlQuery scroll(c.db);
        QVERIFY(scroll.exec(QStringLiteral("SELECT v FROM t ORDER BY v")));
        QCOMPARE(scroll.size(), -1);
        // Rows count from 0, so seek(2) lands on the third value, 12. The moves that follow go to
        // the end, one back and to the start, so the driver has to keep the rows it has already
        // read.
        QVERIFY(scroll.seek(2));
        QCOMPARE(scroll.value(0).toInt(), 12);
        QVERIFY(scroll.last());
        QCOMPARE(scroll.at(), 4);
        QCOMPARE(scroll.value(0).toInt(), 14);
        QVERIFY(scroll.previous());
        QCOMPARE(scroll.value(0).toInt(), 13);
        QVERIFY(scroll.first());
        QCOMPARE(scroll.value(0).toInt(), 10);
        // There are five rows, at positions 0 to 4. A seek beyond them fails and leaves the query
        // behind the last row, not where it stood before.
        QVERIFY(!scroll.seek(7));
        QCOMPARE(scroll.at(), int(QSql::AfterLastRow));

        QSqlQuery forward(c.db);
        forward.setForwardOnly(true);
        QVERIFY(forward.exec(QStringLiteral("SELECT v FROM t ORDER BY v")));
        QList<int> seen;
        while (forward.next())
            seen << forward.value(0).toInt();
        QCOMPARE(seen, (QList<int>{10, 11, 12, 13, 14}));

        QVERIFY(forward.exec(QStringLiteral("SELECT v FROM t ORDER BY v")));
        // A forward-only query can still seek ahead: from before the first row to position 3 the
        // driver steps over three rows and reads 13. last() then runs on to the end.
        QVERIFY(forward.seek(3));
        QCOMPARE(forward.value(0).toInt(), 13);
        QVERIFY(forward.last());
        QCOMPARE(forward.value(0).toInt(), 14);

        QVERIFY(forward.exec(QStringLiteral("SELECT v FROM t WHERE v > 100")));
        QVERIFY(!forward.next());
    }

    void readOnlyAndBusyTimeoutOptions()
    {
        const QString file = path("opts.db");
        QVERIFY(writeKeyedFile(file, kKey));

        // Setting the key has to work on a read-only connection as well, so keying must not depend
        // on being able to write to the file, for instance to change its journal mode.
        Connection ro(QStringLiteral("ro"), file, kKey, QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(ro.keyed);
        QCOMPARE(countRows(ro.db, QStringLiteral("t")), 3);
        QSqlQuery q(ro.db);
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(name) VALUES('丁')")));
        QVERIFY2(q.lastError().text().contains(QLatin1String("readonly")), qPrintable(q.lastError().text()));

        Connection writer(QStringLiteral("w"), file, kKey);
        QVERIFY(writer.keyed);
        // No statement is run inside this transaction, yet the other connection is refused below.
        // transaction() thus takes the write lock when it begins and not at the first write.
        QVERIFY(writer.db.transaction());
        // A busy time-out of 0 makes the refusal come at once. With a longer one the test would
        // just wait, since the lock is released by this same thread further down.
        Connection impatient(QStringLiteral("impatient"), file, kKey, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(impatient.keyed);
        QVERIFY(!impatient.db.transaction());
        QVERIFY2(impatient.db.lastError().text().contains(QLatin1String("locked")),
                 qPrintable(impatient.db.lastError().text()));
        QVERIFY(writer.db.commit());
        QVERIFY(impatient.db.transaction());
        QVERIFY(impatient.db.rollback());
    }

    // A read of the file as it lies, as a start on a full disk reads the
    // language: no -wal or -shm made, nothing written, writes refused; a WAL
    // file reads, and a name that a URI would misread opens.
    void immutableReadWritesNothing()
    {
        // In an SQLite URI a question mark starts the parameters, a number sign starts a fragment,
        // and %3F is decoded to a question mark. The name has all three and a space, so it opens
        // the right file only if the driver escapes it.
        const QString file = path(QStringLiteral("sys config %3F?#.db"));
        QVERIFY(writeKeyedFile(file, kKey));
        {
            Connection keyed(QStringLiteral("wal"), file, kKey); // switches a filled file to WAL
            QVERIFY(keyed.keyed);
        }
        QCOMPARE(int(fileHead(file).size()), 16);
        // Content and modification time are noted before the read and compared afterwards. The
        // time would reveal a write that put back the same bytes.
        const QByteArray before = databaseFileBytes(file);
        const QDateTime modified = QFileInfo(file).lastModified();
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
        {
            Connection reader(QStringLiteral("immutable"), file, kKey,
                              QStringLiteral("QSQLITE_OPEN_IMMUTABLE"));
            QVERIFY(reader.opened);
            QVERIFY(reader.keyed);
            QCOMPARE(countRows(reader.db, QStringLiteral("t")), 3);
            QSqlQuery q(reader.db);
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(name) VALUES('丁')")));
            // Checked while the reader is still open too: a normal connection removes these files
            // when it closes, so a look afterwards alone would miss that they had been there.
            QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
        }
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
        QCOMPARE(databaseFileBytes(file), before);
        QCOMPARE(QFileInfo(file).lastModified(), modified);

        // A file that does not exist is not made.
        Connection missing(QStringLiteral("missing"), path(QStringLiteral("none.db")), kKey,
                           QStringLiteral("QSQLITE_OPEN_IMMUTABLE"));
        QVERIFY(!missing.opened);
        QVERIFY(!QFile::exists(path(QStringLiteral("none.db"))));
    }

    void twoThreadsShareOneWalFile()
    {
        const QString file = path("shared.db");
        Connection main(QStringLiteral("main"), file, kKey);
        QVERIFY(main.keyed);
        {
            QSqlQuery q(main.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(source TEXT, n INTEGER)")));
        }
        QVERIFY(sqlCipherSetKey(main.db, kKey)); // the file holds data now: WAL
        {
            QSqlQuery q(main.db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        }

        const int rows = 200;
        QString workerError;
        // Opens its own connection because Qt allows a connection to be used only in the thread
        // that created it. Errors are returned as text, empty for success: the QVERIFY macros
        // return without a value, which does not fit this lambda, and the result has to travel
        // from the worker to the test.
        auto write = [&file](const QString &connection, const QString &source, int count) -> QString {
            Connection c(connection, file, kKey);
            if (!c.keyed)
                return QStringLiteral("not keyed");
            QSqlQuery q(c.db);
            for (int i = 0; i < count; ++i) {
                // Each row is a transaction of its own, so the two threads compete for the write
                // lock 200 times each. A lock refused instead of waited for ends the loop with its
                // message.
                if (!c.db.transaction())
                    return c.db.lastError().text();
                if (!q.prepare(QStringLiteral("INSERT INTO t VALUES(?, ?)")))
                    return q.lastError().text();
                q.addBindValue(source);
                q.addBindValue(i);
                if (!q.exec())
                    return q.lastError().text();
                if (!c.db.commit())
                    return c.db.lastError().text();
            }
            return QString();
        };
        std::unique_ptr<QThread> worker(QThread::create([&] {
            workerError = write(QStringLiteral("worker"), QStringLiteral("worker"), rows);
        }));
        worker->start();
        const QString mainError = write(QStringLiteral("main-writer"), QStringLiteral("main"), rows);
        // workerError is written by the worker and read here without a lock, so it must not be
        // looked at before the thread has ended.
        QVERIFY(worker->wait(60000));
        QVERIFY2(mainError.isEmpty(), qPrintable(mainError));
        QVERIFY2(workerError.isEmpty(), qPrintable(workerError));

        QSqlQuery q(main.db);
        // Ordered by source, so "main" comes before "worker". Each has to have its full 200 rows,
        // which shows that no commit of one thread was lost to the other.
        QVERIFY(q.exec(QStringLiteral("SELECT source, count(*) FROM t GROUP BY source ORDER BY source")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("main"));
        QCOMPARE(q.value(1).toInt(), rows);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("worker"));
        QCOMPARE(q.value(1).toInt(), rows);
    }

    // A commit that leaves the write-ahead log at 1,000 frames or more copies
    // it into the file, unless the connection defers it or a long write of
    // the process holds every connection's copies (it copies between its
    // slices).
    void commitsCopyTheLogUnlessDeferredOrHeld_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("copied");
        QTest::newRow("as usual") << "" << true;
        QTest::newRow("deferred") << "deferred" << false;
        QTest::newRow("held") << "held" << false;
    }

    void commitsCopyTheLogUnlessDeferredOrHeld()
    {
        QFETCH(QString, mode);
        QFETCH(bool, copied);
        const QString file = path("log.db");
        Connection c(QStringLiteral("log"), file, kKey);
        QVERIFY(c.keyed);
        {
            QSqlQuery q(c.db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(v TEXT)")));
        }
        QVERIFY(sqlCipherSetKey(c.db, kKey)); // the file holds data now: WAL
        // Taken once the table exists and the file is in WAL mode, so the growth measured below
        // comes from the large insert alone.
        const qint64 before = QFileInfo(file).size();
        c.driver()->setCheckpointsDeferred(mode == "deferred");
        // The hold lasts as long as the object. The optional lets the "held" row alone create one,
        // and lets the test end it while the connection is still open.
        std::optional<SqlCipherDriver::CheckpointHold> held;
        if (mode == "held")
            held.emplace();
        {
            // 3.6 MB of rows in one commit.
            QSqlQuery q(c.db);
            QVERIFY(q.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                "INSERT INTO t SELECT randomblob(3000) FROM n")));
        }
        // Makes sure in every row that the log really reached the limit. Without this, a file that
        // did not grow could simply mean that too little was written to cause a copy.
        QVERIFY(c.driver()->walFrames() >= SqlCipherDriver::checkpointFrames());
        // Copied: the rows are in the file itself.
        QCOMPARE(QFileInfo(file).size() > before + 3000000, copied);
        held.reset();
        c.driver()->setCheckpointsDeferred(false);
    }

    void queryModelOverEncryptedFile()
    {
        Connection c(QStringLiteral("c"), path("model.db"), kKey);
        QVERIFY(c.keyed);
        QSqlQuery q(c.db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE a(id INTEGER PRIMARY KEY, name TEXT, city TEXT)")));
        // One transaction around the 300 inserts spares a commit for each of them.
        QVERIFY(c.db.transaction());
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO a(name, city) VALUES(:name, :city)")));
        for (int i = 0; i < 300; ++i) {
            q.bindValue(QStringLiteral(":name"), QStringLiteral("联系人%1").arg(i));
            q.bindValue(QStringLiteral(":city"), i % 2 ? QStringLiteral("深圳市") : QStringLiteral("北京市"));
            QVERIFY(q.exec());
        }
        QVERIFY(c.db.commit());

        QSqlQueryModel model;
        // Watches the model from now on and reports any inconsistency in its signals, indexes or
        // row counts as a failure of this test. It is attached before setQuery so that the first
        // load is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setQuery(QStringLiteral("SELECT name, city FROM a ORDER BY id"), c.db);
        QVERIFY2(!model.lastError().isValid(), qPrintable(model.lastError().text()));
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("city"));
        // QSqlQueryModel loads 255 rows at a time when the driver cannot report the size of a
        // result, so the 300 rows need a further fetch. A row count taken before the loop would be
        // too small.
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), 300);
        QCOMPARE(model.data(model.index(299, 0)).toString(), QStringLiteral("联系人299"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("北京市"));
        // Row 151 comes from i = 151, which is odd and so got 深圳市; row 0 is even and got 北京市.
        QCOMPARE(model.data(model.index(151, 1)).toString(), QStringLiteral("深圳市"));
        model.clear();
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class.
NQP_TEST_MAIN(SqlCipherDriverTest)
#include "tst_sqlcipherdriver.moc"
