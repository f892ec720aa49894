#include "OtherProgramLock.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QElapsedTimer>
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

    // Each thread's waits are its own account, from the first try until the
    // statement returned: the GUI thread's refused write counts its time-out
    // (and no more than the statement took), a worker's wait is counted for
    // the process (while it goes on, and after the thread ended), never for
    // the GUI thread.
    void eachThreadsWaitsAreCounted()
    {
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection holder(QStringLiteral("holder"), file);
        Connection here(QStringLiteral("here"), file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        QVERIFY(holder.ok && here.ok);
        QVERIFY(holder.db.transaction());
        QVERIFY(QSqlQuery(holder.db).exec(QStringLiteral("update t set v = 2")));

        const QThread *gui = QThread::currentThread();
        const qint64 guiBefore = SqlCipherDriver::lockWaitNsOfThread(gui);
        const quint64 guiWaitsBefore = SqlCipherDriver::lockWaitsOfThread(gui);
        const qint64 processBefore = SqlCipherDriver::lockWaitNsOfProcess();
        QElapsedTimer took;
        took.start();
        QVERIFY(!QSqlQuery(here.db).exec(QStringLiteral("insert into t values (3)")));
        const qint64 tookNs = took.nsecsElapsed();
        const qint64 guiWaited = SqlCipherDriver::lockWaitNsOfThread(gui) - guiBefore;
        QVERIFY2(guiWaited >= 200 * 1000000 && guiWaited <= tookNs,
                 qPrintable(QString::number(guiWaited)));
        QCOMPARE(SqlCipherDriver::lockWaitsOfThread(gui), guiWaitsBefore + 1);
        // The longest wait since the last take: this one, then none.
        const qint64 longest = SqlCipherDriver::takeLongestLockWaitNs(gui);
        QVERIFY2(longest >= 200 * 1000000 && longest <= guiWaited, qPrintable(QString::number(longest)));
        QCOMPARE(SqlCipherDriver::takeLongestLockWaitNs(gui), qint64(0));

        // A worker's wait, counted while it lasts.
        const qint64 guiAfter = SqlCipherDriver::lockWaitNsOfThread(gui);
        const qint64 processAfter = SqlCipherDriver::lockWaitNsOfProcess();
        QVERIFY(processAfter - processBefore >= guiWaited);
        {
            Writer writer(file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
            QVERIFY(QTest::qWaitFor([&] { return holder.driver()->othersWaitForLock(); }, 60000));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return SqlCipherDriver::lockWaitNsOfProcess() - processAfter >= 100 * 1000000;
                },
                60000));
            QVERIFY(holder.db.commit());
            QVERIFY(writer.finish());
            QVERIFY2(writer.wrote, qPrintable(writer.error));
        }
        // Its thread ended: its time stays the process's, never the GUI's.
        QVERIFY(SqlCipherDriver::lockWaitNsOfProcess() - processAfter >= 100 * 1000000);
        QCOMPARE(SqlCipherDriver::lockWaitNsOfThread(gui), guiAfter);
    }

    // A connection's short wait (otherProgramWaitMs) is for a lock no
    // connection of the process holds: another program's hold (a process of
    // its own) refuses the write after the short wait; a connection of the
    // process in a transaction, begun with transaction() or by a statement
    // of its own, is the program's own writer, waited for as long as the
    // busy time-out, and the write goes in. The thread's account tells how
    // long the GUI thread waited.
    void shortWaitIsForOtherPrograms_data()
    {
        QTest::addColumn<QString>("holdBy"); // "other", "transaction" or "statement"
        QTest::newRow("another program's hold") << QStringLiteral("other");
        QTest::newRow("own writer, transaction()") << QStringLiteral("transaction");
        QTest::newRow("own writer, BEGIN IMMEDIATE") << QStringLiteral("statement");
    }

    void shortWaitIsForOtherPrograms()
    {
        QFETCH(QString, holdBy);
        const bool ownWriter = holdBy != QLatin1String("other");
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection here(QStringLiteral("here"), file);
        QVERIFY(here.ok);
        // The GUI thread's connections have it already; set as a worker's
        // ShortLockWait sets it.
        QCOMPARE(sqlCipherDriver(here.db)->otherProgramWaitMs(),
                 SqlCipherDriver::kGuiOtherProgramWaitMs);
        sqlCipherDriver(here.db)->setOtherProgramWaitMs(50);
        const QThread *gui = QThread::currentThread();
        const qint64 before = SqlCipherDriver::lockWaitNsOfThread(gui);

        OtherProgramLock other;
        QSemaphore holding;
        QSemaphore done;
        std::unique_ptr<QThread> holder;
        if (ownWriter) {
            holder.reset(QThread::create([&] {
                {
                    Connection c(QStringLiteral("holder"), file);
                    QSqlQuery q(c.db);
                    const bool held = holdBy == QLatin1String("transaction")
                                          ? c.db.transaction()
                                          : q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                    holding.release();
                    if (held) {
                        // Held well past the short wait, then let go.
                        // (After the time the write goes in or is refused all the same.)
                        const bool waited = QTest::qWaitFor(
                            [&] {
                                return SqlCipherDriver::lockWaitNsOfThread(gui) - before
                                       >= 300 * 1000000;
                            },
                            60000);
                        if (holdBy == QLatin1String("transaction"))
                            c.db.commit();
                        else
                            q.exec(QStringLiteral("COMMIT"));
                        Q_UNUSED(waited)
                    }
                }
                done.release();
            }));
            holder->start();
            QVERIFY(holding.tryAcquire(1, 60000));
        } else {
            QVERIFY2(other.hold(file, kKey), qPrintable(other.why()));
        }
        const bool wrote = QSqlQuery(here.db).exec(QStringLiteral("insert into t values (5)"));
        if (ownWriter) {
            QVERIFY(done.tryAcquire(1, 60000));
            QVERIFY(holder->wait(60000));
        } else {
            QVERIFY(other.release());
        }
        QCOMPARE(wrote, ownWriter);
        const qint64 waited = SqlCipherDriver::lockWaitNsOfThread(gui) - before;
        if (ownWriter)
            QVERIFY2(waited >= 300 * 1000000, qPrintable(QString::number(waited)));
        else
            QVERIFY2(waited >= 50 * 1000000 && waited < 300 * 1000000,
                     qPrintable(QString::number(waited)));
    }
};

NQP_TEST_MAIN(LockWaitsTest)
#include "tst_lockwaits.moc"
