#include "support/DbTestSupport.h"

#include "database/OrderRecord.h"
#include "database/StatementCache.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <sqlcipher/sqlite3.h>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

// Statements kept for reuse: they serve only the connection that prepared
// them, and never after that connection was closed, reopened or replaced.
class TestStatementCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statementsBelongToTheirConnection();
    void invalidatedStatementsArePreparedAgain_data();
    void invalidatedStatementsArePreparedAgain();
    void failedPrepareKeepsNothing();

    void writerPreparesOncePerConnectionAndTable();
    void writerFollowsTheUserFile();
    void writerAfterTheConnectionWasReopened();
    void eachThreadWritesThroughItsOwnConnection();

private:
    // A second connection of this thread to the current user's file.
    QSqlDatabase openOwnConnection(const QString &name) const;
    static qlonglong scalar(QSqlQuery *query, const QVariant &value);
    int rows(const QString &table) const;
    static int preparedStatements(const QSqlDatabase &db, const QString &prefix);

    std::unique_ptr<DbFixture> f;
};

// One fixture for the run: keying files is slow on purpose.
void TestStatementCache::initTestCase()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser(QStringLiteral("first")));
}

void TestStatementCache::cleanupTestCase()
{
    f.reset();
}

QSqlDatabase TestStatementCache::openOwnConnection(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(f->db->userDatabase().databaseName());
    if (!db.open() || !sqlCipherSetKey(db, f->db->databaseKey()))
        db.close();
    return db;
}

qlonglong TestStatementCache::scalar(QSqlQuery *query, const QVariant &value)
{
    if (!query)
        return -1;
    query->bindValue(0, value);
    if (!query->exec() || !query->next())
        return -1;
    const qlonglong result = query->value(0).toLongLong();
    query->finish();
    return result;
}

int TestStatementCache::rows(const QString &table) const
{
    return column(f->db->userDatabase(), QStringLiteral("select count(*) from ") + table).value(0).toInt();
}

// The statements that db holds prepared whose text starts with prefix.
int TestStatementCache::preparedStatements(const QSqlDatabase &db, const QString &prefix)
{
    auto *handle = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
    if (!handle)
        return -1;
    int count = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s)) {
        if (QString::fromUtf8(sqlite3_sql(s)).startsWith(prefix))
            ++count;
    }
    return count;
}

void TestStatementCache::statementsBelongToTheirConnection()
{
    StatementCache cache;
    const QSqlDatabase main = f->db->userDatabase();
    const QString text = QStringLiteral("select ? + 1");
    QSqlQuery *kept = cache.prepare(main, QStringLiteral("plus"), text);
    QVERIFY(kept);
    QCOMPARE(cache.find(main, QStringLiteral("plus")), kept);
    QCOMPARE(scalar(cache.find(main, QStringLiteral("plus")), 41), 42);
    // Run again: still the same statement.
    QCOMPARE(cache.find(main, QStringLiteral("plus")), kept);
    QCOMPARE(scalar(kept, 1), 2);
    QVERIFY(!cache.find(main, QStringLiteral("other")));

    {
        const QSqlDatabase second = openOwnConnection(QStringLiteral("cache-second"));
        QVERIFY(second.isOpen());
        QVERIFY(!cache.find(second, QStringLiteral("plus")));
        QSqlQuery *own = cache.prepare(second, QStringLiteral("plus"), text);
        QVERIFY(own);
        QVERIFY(own != kept);
        QCOMPARE(cache.find(second, QStringLiteral("plus")), own);
        QCOMPARE(cache.find(main, QStringLiteral("plus")), kept);
        QVERIFY(own->driver() == second.driver());
        QVERIFY(kept->driver() == main.driver());
        QCOMPARE(cache.size(), 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cache-second"));
    // The statement of the removed connection goes with the next one kept;
    // destroying it after its connection must not touch the dead driver.
    QVERIFY(cache.prepare(main, QStringLiteral("minus"), QStringLiteral("select ? - 1")));
    QCOMPARE(cache.size(), 2);
    QCOMPARE(scalar(cache.find(main, QStringLiteral("minus")), 1), 0);

    // Not open: nothing found, nothing kept.
    QVERIFY(!cache.find(QSqlDatabase(), QStringLiteral("plus")));
    QVERIFY(!cache.prepare(QSqlDatabase(), QStringLiteral("plus"), text));
}

void TestStatementCache::invalidatedStatementsArePreparedAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closed and opened again") << QStringLiteral("reopen");
    QTest::newRow("keyed anew") << QStringLiteral("rekey");
    QTest::newRow("removed and added under the same name") << QStringLiteral("replace");
}

void TestStatementCache::invalidatedStatementsArePreparedAgain()
{
    QFETCH(QString, how);
    const QString name = QStringLiteral("cache-") + how;
    StatementCache cache;
    {
        QSqlDatabase db = openOwnConnection(name);
        QVERIFY(db.isOpen());
        QVERIFY(cache.prepare(db, QStringLiteral("plus"), QStringLiteral("select ? + 1")));
        QCOMPARE(scalar(cache.find(db, QStringLiteral("plus")), 1), 2);
        if (how == QLatin1String("reopen")) {
            db.close();
            QVERIFY(!cache.find(db, QStringLiteral("plus"))); // a closed connection has none
            QVERIFY(db.open());
            QVERIFY(sqlCipherSetKey(db, f->db->databaseKey()));
        } else if (how == QLatin1String("rekey")) {
            // Another key reopens the handle; so does the right one after it.
            QVERIFY(!sqlCipherSetKey(db, QStringLiteral("not the key")));
            QVERIFY(sqlCipherSetKey(db, f->db->databaseKey()));
        }
    }
    if (how == QLatin1String("replace")) {
        QSqlDatabase::removeDatabase(name);
        QVERIFY(openOwnConnection(name).isOpen());
    }
    {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        QVERIFY(db.isOpen());
        // The kept statement went with the old handle: it is prepared anew,
        // and the old one is dropped.
        QVERIFY(!cache.find(db, QStringLiteral("plus")));
        QSqlQuery *fresh = cache.prepare(db, QStringLiteral("plus"), QStringLiteral("select ? + 1"));
        QCOMPARE(scalar(fresh, 2), 3);
        QCOMPARE(cache.find(db, QStringLiteral("plus")), fresh);
        QCOMPARE(cache.size(), 1);
    }
    QSqlDatabase::removeDatabase(name);
}

void TestStatementCache::failedPrepareKeepsNothing()
{
    StatementCache cache;
    const QSqlDatabase db = f->db->userDatabase();
    QVERIFY(!cache.prepare(db, QStringLiteral("bad"), QStringLiteral("select * from no_such_table")));
    QVERIFY(!cache.find(db, QStringLiteral("bad")));
    QCOMPARE(cache.size(), 0);
}

// One statement per connection and table serves every record.
void TestStatementCache::writerPreparesOncePerConnectionAndTable()
{
    const QSqlDatabase db = f->db->userDatabase();
    const QString intoOrders = QStringLiteral("INSERT INTO tb_child_print (");
    const QString intoScans = QStringLiteral("replace INTO scan_order_waybill (");
    auto r = OrderRecord::createComplete();
    for (int i = 0; i < 3; ++i) {
        r->waybillNo = QStringLiteral("KX%1").arg(i);
        QVERIFY(f->db->orderOperator().saveOrderRecord(db, r.get(), QStringLiteral("tb_child_print"), false));
        QVERIFY(f->db->saveOrder(r.get(), true, false));
    }
    QCOMPARE(preparedStatements(db, intoOrders), 1);
    QCOMPARE(preparedStatements(db, intoScans), 1);

    // Another thread's connection gets one of its own.
    int workerStatements = -1;
    QThread *worker = QThread::create([&] {
        const QSqlDatabase own = f->db->userDatabase();
        auto w = OrderRecord::createComplete();
        bool ok = true;
        for (int i = 0; i < 2; ++i)
            ok = f->db->orderOperator().saveOrderRecord(own, w.get(), QStringLiteral("tb_child_print"), false) && ok;
        workerStatements = ok ? preparedStatements(own, intoOrders) : -1;
    });
    worker->start();
    QVERIFY(worker->wait(20000));
    delete worker;
    QCOMPARE(workerStatements, 1);
    QCOMPARE(preparedStatements(db, intoOrders), 1);
    QCOMPARE(rows(QStringLiteral("tb_child_print")), 5);
}

// The user's connection is closed and opened on another file at login: the
// writer's kept statement of the old file must not be used (it would fail,
// or write into the file of the user who left).
void TestStatementCache::writerFollowsTheUserFile()
{
    auto r = OrderRecord::createComplete();
    r->waybillNo = QStringLiteral("KX1");
    QVERIFY(f->db->exec(QStringLiteral("delete from order_waybill")));
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    QCOMPARE(rows(QStringLiteral("order_waybill")), 1);

    QVERIFY(f->openUser(QStringLiteral("second")));
    QCOMPARE(rows(QStringLiteral("order_waybill")), 0);
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    QCOMPARE(rows(QStringLiteral("order_waybill")), 2);

    QVERIFY(f->db->openUserDatabase(QStringLiteral("first")));
    QCOMPARE(rows(QStringLiteral("order_waybill")), 1);
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    QCOMPARE(rows(QStringLiteral("order_waybill")), 2);
}

void TestStatementCache::writerAfterTheConnectionWasReopened()
{
    auto r = OrderRecord::createComplete();
    r->waybillNo = QStringLiteral("KX2");
    QVERIFY(f->db->exec(QStringLiteral("delete from scan_order_waybill")));
    QVERIFY(f->db->saveOrder(r.get(), true, false));
    // The same file opened again (a second login of the same user).
    QVERIFY(f->db->openUserDatabase(f->db->userName()));
    QVERIFY(f->db->saveOrder(r.get(), true, false));
    // Closed under the writer and opened by hand.
    QSqlDatabase db = f->db->userDatabase();
    const QString path = db.databaseName();
    db.close();
    auto other = OrderRecord::createComplete();
    other->waybillNo = QStringLiteral("KX3");
    QVERIFY(!f->db->saveOrder(other.get(), true, false));
    QVERIFY(db.open());
    QVERIFY(sqlCipherSetKey(db, f->db->databaseKey()));
    QCOMPARE(db.databaseName(), path);
    QVERIFY(f->db->saveOrder(other.get(), true, false));
    QCOMPARE(column(db, QStringLiteral("select waybill_no from scan_order_waybill order by seq_id")),
             (QVariantList{QStringLiteral("KX2"), QStringLiteral("KX2"), QStringLiteral("KX3")}));
}

// The writer is shared by the threads; a worker's record goes through the
// worker's own connection, so the worker's transaction decides about it.
void TestStatementCache::eachThreadWritesThroughItsOwnConnection()
{
    DatabaseOperator *db = f->db.get();
    QVERIFY(db->exec(QStringLiteral("delete from grab_order_waybill")));
    auto mine = OrderRecord::createComplete();
    mine->waybillNo = QStringLiteral("GUI1");
    const QString table = QStringLiteral("grab_order_waybill");
    QVERIFY(db->orderOperator().saveOrderRecord(db->userDatabase(), mine.get(), table, false));

    bool rolledBack = false;
    bool kept = false;
    QThread *worker = QThread::create([&] {
        const QSqlDatabase own = db->userDatabase();
        auto r = OrderRecord::createComplete();
        r->waybillNo = QStringLiteral("UNDONE");
        bool written = false;
        rolledBack = !DatabaseOperator::inTransaction(own, [&] {
            written = db->orderOperator().saveOrderRecord(own, r.get(), table, false);
            return false;
        }) && written;
        r->waybillNo = QStringLiteral("KEPT");
        kept = DatabaseOperator::inTransaction(own, [&] {
            return db->orderOperator().saveOrderRecord(own, r.get(), table, false);
        });
    });
    worker->start();
    QVERIFY(worker->wait(20000));
    delete worker;
    QVERIFY(rolledBack);
    QVERIFY(kept);
    QCOMPARE(column(db->userDatabase(), QStringLiteral("select waybill_no from grab_order_waybill order by waybill_no")),
             (QVariantList{QStringLiteral("GUI1"), QStringLiteral("KEPT")}));
    // The worker's connection is gone with its thread; the GUI thread's
    // statement still serves.
    mine->waybillNo = QStringLiteral("GUI2");
    QVERIFY(db->orderOperator().saveOrderRecord(db->userDatabase(), mine.get(), table, false));
    QCOMPARE(rows(table), 3);
}

NQP_TEST_MAIN(TestStatementCache)
#include "tst_statementcache.moc"
