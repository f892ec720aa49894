#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>

// The connections of the process that wait for a file's lock: one counts from
// the first try of its busy handler until its statement returns (with the
// lock, or refused after its busy time-out), for its own file alone, and the
// holder of the lock can wait until every one that waits has had its turn.

namespace {

const QString kKey = QStringLiteral("lw5821");

// One named connection of the thread that makes it, removed again when it
// goes out of scope.
struct Connection
{
    Connection(const QString &name, const QString &path, const QString &options = QString())
        : name(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        ok = db.open() && sqlCipherSetKey(db, kKey);
    }
    ~Connection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    const SqlCipherDriver *driver() const { return sqlCipherDriver(db); }

    QString name;
    QSqlDatabase db;
    bool ok = false;
};

bool makeFile(const QString &path)
{
    Connection c(QStringLiteral("maker"), path);
    QSqlQuery q(c.db);
    return c.ok && q.exec(QStringLiteral("create table t (v int)"))
           && q.exec(QStringLiteral("insert into t values (0)"));
}

// A writer on a thread of its own: a transaction begun (waiting for the lock
// if need be), a row inserted and committed. Its end is handed over by a
// semaphore once its connection is closed; the thread is never left running
// when the writer goes, also when a check fails before finish() (its
// statement returns at the latest after its busy time-out).
class Writer
{
public:
    Writer(const QString &path, const QString &options)
    {
        m_thread.reset(QThread::create([this, path, options] {
            {
                Connection c(QStringLiteral("writer"), path, options);
                if (c.ok) {
                    began = c.db.transaction();
                    if (began)
                        wrote = QSqlQuery(c.db).exec(QStringLiteral("insert into t values (1)"))
                                && c.db.commit();
                    error = c.db.lastError().text();
                }
            }
            m_ended.release();
        }));
        m_thread->start();
    }
    ~Writer() { m_thread->wait(); }
    bool finish() { return m_ended.tryAcquire(1, 60000) && m_thread->wait(); }

    bool began = false;
    bool wrote = false;
    QString error;

private:
    QSemaphore m_ended;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

class LockWaitsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase() { SqlCipherDriver::registerAsDefaultSqlite(); }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void waitEndsWhenTheStatementReturns_data()
    {
        QTest::addColumn<QString>("options"); // the waiter's
        QTest::addColumn<bool>("holderLetsGo");
        // The holder commits once it sees the waiter: the waiter's wait ends
        // with the lock, its write goes in.
        QTest::newRow("takes the lock") << QString() << true;
        // The holder keeps the lock: the waiter's wait ends with its refusal.
        QTest::newRow("refused after its time-out")
            << QStringLiteral("QSQLITE_BUSY_TIMEOUT=200") << false;
    }

    // A writer that waits for the lock counts from its first try; the holder
    // that waits for its turn goes on once the writer's statement returned.
    void waitEndsWhenTheStatementReturns()
    {
        QFETCH(QString, options);
        QFETCH(bool, holderLetsGo);
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection holder(QStringLiteral("holder"), file);
        QVERIFY(holder.ok);
        QVERIFY(!holder.driver()->othersWaitForLock());
        QVERIFY(holder.db.transaction());
        QVERIFY(QSqlQuery(holder.db).exec(QStringLiteral("update t set v = 2")));

        Writer writer(file, options);
        QVERIFY(QTest::qWaitFor([&] { return holder.driver()->othersWaitForLock(); }, 60000));
        if (holderLetsGo)
            QVERIFY(holder.db.commit());
        // Its turn: taken, or given up (the holder still holds the lock).
        QVERIFY(holder.driver()->awaitOthersLockWaits(60 * qint64(1000000000)));
        QVERIFY(!holder.driver()->othersWaitForLock());
        QVERIFY(writer.finish());
        QCOMPARE(writer.began, holderLetsGo);
        QCOMPARE(writer.wrote, holderLetsGo);
        if (!holderLetsGo) {
            QVERIFY2(writer.error.contains(QLatin1String("locked")), qPrintable(writer.error));
            QVERIFY(holder.db.commit());
        }
        QSqlQuery q(holder.db);
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")) && q.next());
        QCOMPARE(q.value(0).toInt(), holderLetsGo ? 2 : 1);
    }

    // While a writer still waits, the holder's wait for its turn ends after
    // the time it was given, and says so.
    void holderGivesUpWaitingForATurn()
    {
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection holder(QStringLiteral("holder"), file);
        QVERIFY(holder.ok);
        QVERIFY(holder.db.transaction());
        QVERIFY(QSqlQuery(holder.db).exec(QStringLiteral("update t set v = 2")));
        Writer writer(file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        QVERIFY(QTest::qWaitFor([&] { return holder.driver()->othersWaitForLock(); }, 60000));
        QVERIFY(!holder.driver()->awaitOthersLockWaits(20 * 1000000));
        QVERIFY(holder.driver()->othersWaitForLock());
        QVERIFY(holder.db.commit());
        QVERIFY(holder.driver()->awaitOthersLockWaits(60 * qint64(1000000000)));
        QVERIFY(writer.finish());
        QVERIFY2(writer.wrote, qPrintable(writer.error));
    }

    // A writer that waits for another file's lock is not one of this file's.
    void waitsAreTheirFilesOwn()
    {
        const QString fileA = m_dir->filePath("a.db");
        const QString fileB = m_dir->filePath("b.db");
        QVERIFY(makeFile(fileA));
        QVERIFY(makeFile(fileB));
        Connection holderA(QStringLiteral("holderA"), fileA);
        Connection onB(QStringLiteral("onB"), fileB);
        QVERIFY(holderA.ok && onB.ok);
        QVERIFY(holderA.db.transaction());
        QVERIFY(QSqlQuery(holderA.db).exec(QStringLiteral("update t set v = 2")));
        Writer writer(fileA, QString());
        QVERIFY(QTest::qWaitFor([&] { return holderA.driver()->othersWaitForLock(); }, 60000));
        QVERIFY(!onB.driver()->othersWaitForLock());
        // Nothing of b's to wait for.
        QVERIFY(onB.driver()->awaitOthersLockWaits(0));
        QVERIFY(holderA.db.commit());
        QVERIFY(writer.finish());
        QVERIFY2(writer.wrote, qPrintable(writer.error));
        QVERIFY(!holderA.driver()->othersWaitForLock());
    }
};

NQP_TEST_MAIN(LockWaitsTest)
#include "tst_lockwaits.moc"
