/*
 * Brings a transaction to the point where SQLite has rolled it back by itself, and checks that the
 * driver refuses further statements until the caller ends that transaction. Each test starts from
 * a new encrypted file with one committed row, 'kept', and a trigger that can roll back;
 * loseTheTransaction() then causes the loss through that trigger or through a limit on disk space.
 * What really reached the file is counted by rows() on a second connection. The disk limit is held
 * outside the connections, so it has to be lifted again before they go on working.
 */
#include "DiskBudget.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlTransactionState.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

Q_DECLARE_METATYPE(SqlTransactionState::Kind)

namespace {

// Owns one named connection for its lifetime. ok is true only if the file was opened and the key
// accepted, so it has to be checked before db is used.
struct Connection
{
    Connection(const QString &name, const QString &path) : name(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open() && sqlCipherSetKey(db, QStringLiteral("kx55a1"));
    }
    ~Connection()
    {
        // The order matters: Qt wants no QSqlDatabase handle left when a connection is removed, so
        // the member is replaced with an empty one first. Queries on the connection must be gone
        // by then too.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    SqlCipherDriver *driver() const { return sqlCipherDriver(db); }
    QString name;
    QSqlDatabase db;
    bool ok = false;
};

// Returns the number of committed rows, or -1 if the connection or the query fails, so a failure
// cannot pass for an empty table.
qlonglong rows(const QSqlDatabase &db)
{
    // Counted on a connection of its own: the one under test may refuse.
    static int serial = 0;
    // A new name each time, because addDatabase() with a name in use would replace that
    // connection.
    const QString name = QStringLiteral("count%1").arg(++serial);
    Connection c(name, db.databaseName());
    // Declared after the connection and so destroyed before it, as the connection's removal
    // requires.
    QSqlQuery q(c.db);
    return c.ok && q.exec(QStringLiteral("SELECT count(*) FROM t")) && q.next()
               ? q.value(0).toLongLong()
               : -1;
}

// A SHA-512 hash is 128 hex digits, so eight repeats give 1024 characters. The text differs with
// i, which keeps the UNIQUE column from refusing a row before the disk is full.
QString body(int i)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha512).toHex())
        .repeated(8);
}

enum class Cause { DiskFull, TriggerRollback };

} // namespace

// The macro specializes a Qt template and must stand at global scope, so the unnamed namespace is
// closed before it and opened again after it.
Q_DECLARE_METATYPE(Cause)

namespace {

// Writes rows in the connection's open transaction until SQLite ends it:
// past the page cache on a full disk, or through a trigger that rolls the
// transaction back. The failed statement's error.
QSqlError loseTheTransaction(QSqlDatabase db, Cause cause)
{
    // The copied QSqlDatabase refers to the same connection, so the query runs inside the caller's
    // transaction.
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO t(body) VALUES(?)")))
        return q.lastError();
    if (cause == Cause::TriggerRollback) {
        // This row passes the trigger, so the transaction has work to lose when 'refuse' rolls it
        // back. After exec() the next addBindValue() fills the first placeholder again.
        q.addBindValue(QStringLiteral("one"));
        q.exec();
        q.addBindValue(QStringLiteral("refuse"));
        q.exec();
        return q.lastError();
    }
    // The rows would come to 20000 * 1024 bytes of text, about 20 MB against a budget of 256 KiB.
    // The loop's bound only ends the test if no insert fails; the error returned is then not
    // valid, which the caller checks.
    DiskBudget::limitTo(256 * 1024);
    for (int i = 0; i < 20000; ++i) {
        q.addBindValue(body(i));
        if (!q.exec())
            break;
    }
    // Lifted before returning, so that the caller's later statements and the counting connection
    // do not meet the limit. The query keeps the error of its failed insert.
    DiskBudget::lift();
    return q.lastError();
}

} // namespace

class SqlCipherLostTransactionTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the connection so that it is destroyed after it: the file is closed before
    // its directory goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_c;

private slots:
    void initTestCase()
    {
        SqlCipherDriver::registerAsDefaultSqlite();
        DiskBudget::install();
        qRegisterMetaType<SqlTransactionState::Kind>();
    }

    // Qt Test runs this before every data row as well, so no row sees the file of another.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // reset() builds the new object before it deletes the old one. cleanup() must have emptied
        // m_c, or the old destructor would remove the new connection called "main".
        m_c.reset(new Connection(QStringLiteral("main"), m_dir->filePath(QStringLiteral("u.db"))));
        QVERIFY(m_c->ok);
        QSqlQuery q(m_c->db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT UNIQUE)")));
        // The trigger fires for this one value only; other inserts go through. RAISE(ROLLBACK)
        // ends the whole transaction, not just the statement.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.body = "
                                      "'refuse' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END")));
        // Committed at once, as no transaction is open. This is the one row that later counts
        // expect to survive.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('kept')")));
    }

    void cleanup()
    {
        DiskBudget::lift();
        m_c.reset();
        m_dir.reset();
    }

    // Keywords match in either case, and names are expected in upper case without their quotes,
    // since SQLite compares savepoint names without regard to case.
    void transactionStatementsAreKnown_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<SqlTransactionState::Kind>("kind");
        QTest::addColumn<QByteArray>("name");
        using K = SqlTransactionState::Kind;
        QTest::newRow("insert") << QByteArray("INSERT INTO t VALUES(1)") << K::Other << QByteArray();
        QTest::newRow("select") << QByteArray("select 1") << K::Other << QByteArray();
        QTest::newRow("begin") << QByteArray("  begin immediate") << K::Begin << QByteArray();
        QTest::newRow("commit") << QByteArray("COMMIT TRANSACTION;") << K::Commit << QByteArray();
        // END is SQLite's other word for COMMIT.
        QTest::newRow("end") << QByteArray("end") << K::Commit << QByteArray();
        QTest::newRow("rollback") << QByteArray("ROLLBACK") << K::Rollback << QByteArray();
        QTest::newRow("rollback to") << QByteArray("rollback transaction to savepoint nqp_write")
                                     << K::RollbackTo << QByteArray("NQP_WRITE");
        QTest::newRow("savepoint") << QByteArray("/* a */ SAVEPOINT \"Step 1\"") << K::Savepoint
                                   << QByteArray("STEP 1");
        QTest::newRow("release") << QByteArray("RELEASE nqp_write") << K::Release
                                 << QByteArray("NQP_WRITE");
        QTest::newRow("release savepoint") << QByteArray("-- x\nrelease savepoint a") << K::Release
                                           << QByteArray("A");
        QTest::newRow("savepoints table") << QByteArray("SELECT * FROM savepoints") << K::Other
                                          << QByteArray();
        // The "to b" stands in a comment, so this is a full ROLLBACK and not a ROLLBACK TO.
        QTest::newRow("rollback then comment")
            << QByteArray("ROLLBACK /* to b */;") << K::Rollback << QByteArray();
        QTest::newRow("savepoint without name") << QByteArray("SAVEPOINT;") << K::Other
                                                << QByteArray();
    }

    void transactionStatementsAreKnown()
    {
        QFETCH(QByteArray, sql);
        QFETCH(SqlTransactionState::Kind, kind);
        QFETCH(QByteArray, name);
        const SqlTransactionState::Statement s = SqlTransactionState::classify(sql);
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.name, name);
    }

    void lostTransactionWritesNothingAfterIt_data()
    {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<bool>("endWithCommit");
        QTest::newRow("full disk, rollback") << Cause::DiskFull << false;
        QTest::newRow("full disk, commit") << Cause::DiskFull << true;
        QTest::newRow("trigger, rollback") << Cause::TriggerRollback << false;
        QTest::newRow("trigger, commit") << Cause::TriggerRollback << true;
    }

    // Once SQLite has rolled the transaction back by itself, nothing the
    // caller runs afterwards is written on its own: every statement is
    // refused with the first failure's cause until the caller ends the
    // transaction, and the commit is not told as a success.
    void lostTransactionWritesNothingAfterIt()
    {
        QFETCH(Cause, cause);
        QFETCH(bool, endWithCommit);
        QSqlDatabase db = m_c->db;
        QVERIFY(db.transaction());
        const QSqlError failure = loseTheTransaction(db, cause);
        QVERIFY(failure.isValid());
        QCOMPARE(isDiskFull(failure), cause == Cause::DiskFull);
        QVERIFY(m_c->driver()->transactionLost());
        // For the caller the transaction is still open, although SQLite has already ended it: only
        // its own commit or rollback closes it.
        QVERIFY(m_c->driver()->isInTransaction());

        QSqlQuery q(db);
        for (const QString &sql : {QStringLiteral("INSERT INTO t(body) VALUES('after 1')"),
                                   QStringLiteral("INSERT INTO t(body) VALUES('after 2')"),
                                   QStringLiteral("SELECT count(*) FROM t")}) {
            QVERIFY2(!q.exec(sql), qPrintable(sql));
            QCOMPARE(q.lastError().nativeErrorCode(), failure.nativeErrorCode());
            QCOMPARE(isDiskFull(q.lastError()), cause == Cause::DiskFull);
        }
        // Not a new transaction in the lost one's place, and the refusal is
        // the connection's last write failure.
        m_c->driver()->clearLastWriteError();
        QVERIFY(!db.transaction());
        // Only 'kept' is there: neither the rows written before the loss nor the two inserts after
        // it.
        QCOMPARE(rows(db), 1);
        QCOMPARE(m_c->driver()->lastWriteError().nativeErrorCode(), failure.nativeErrorCode());
        QCOMPARE(isDiskFull(m_c->driver()->lastWriteError()), cause == Cause::DiskFull);

        if (endWithCommit) {
            // The commit fails because its work is gone, yet it ends the transaction: the checks
            // below hold for both branches.
            QVERIFY(!db.commit());
            QCOMPARE(isDiskFull(db.lastError()), cause == Cause::DiskFull);
        } else {
            QVERIFY(db.rollback());
        }
        QVERIFY(!m_c->driver()->transactionLost());
        QVERIFY(!m_c->driver()->isInTransaction());
        QCOMPARE(rows(db), 1);
        // The connection works again.
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('later')")),
                 qPrintable(q.lastError().text()));
        QCOMPARE(rows(db), 2);
    }

    void savepointsOfALostTransaction_data()
    {
        QTest::addColumn<bool>("outerTransaction");
        QTest::addColumn<bool>("rollBackToFirst");
        QTest::newRow("inner, rolled back") << true << true;
        QTest::newRow("inner, released") << true << false;
        QTest::newRow("outermost, rolled back") << false << true;
        QTest::newRow("outermost, released") << false << false;
    }

    // ROLLBACK TO and RELEASE drop a savepoint's work and succeed; a RELEASE
    // that would keep the work fails. Inside an outer transaction the loss
    // goes on until the outer transaction ends.
    void savepointsOfALostTransaction()
    {
        QFETCH(bool, outerTransaction);
        QFETCH(bool, rollBackToFirst);
        QSqlDatabase db = m_c->db;
        QSqlQuery q(db);
        if (outerTransaction) {
            QVERIFY(db.transaction());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('outer')")));
        }
        // Without a BEGIN before it, the SAVEPOINT itself opens the transaction.
        QVERIFY(q.exec(QStringLiteral("SAVEPOINT nqp_write")));
        loseTheTransaction(db, Cause::TriggerRollback);
        QVERIFY(m_c->driver()->transactionLost());

        if (rollBackToFirst) {
            // ROLLBACK TO leaves the savepoint in place, so a RELEASE has to follow. That one
            // succeeds, as the caller has already given up the work.
            QVERIFY(q.exec(QStringLiteral("ROLLBACK TO nqp_write")));
            QVERIFY(q.exec(QStringLiteral("RELEASE nqp_write")));
        } else {
            QVERIFY(!q.exec(QStringLiteral("RELEASE nqp_write")));
        }
        // With no outer transaction, ending the savepoint ends the loss too.
        QCOMPARE(m_c->driver()->transactionLost(), outerTransaction);
        if (outerTransaction) {
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(body) VALUES('outer again')")));
            // The row 'outer' was lost with the rest, so the outer commit must not succeed either.
            QVERIFY(!db.commit());
        }
        QVERIFY(!m_c->driver()->transactionLost());
        QCOMPARE(rows(db), 1);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('later')")));
        QCOMPARE(rows(db), 2);
    }

    // A statement that fails on its own (a unique value twice) leaves the
    // transaction open: the caller may go on and commit.
    void failedStatementKeepsItsTransaction()
    {
        QSqlDatabase db = m_c->db;
        QSqlQuery q(db);
        QVERIFY(db.transaction());
        // 'kept' is already in the UNIQUE column. SQLite undoes just this statement by default and
        // leaves the transaction open.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO t(body) VALUES('kept')")));
        QVERIFY(!m_c->driver()->transactionLost());
        QVERIFY(!isDiskFull(q.lastError()));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t(body) VALUES('second')")));
        QVERIFY(db.commit());
        QCOMPARE(rows(db), 2);
    }
};

NQP_TEST_MAIN(SqlCipherLostTransactionTest)
#include "tst_sqlcipherlosttransaction.moc"
