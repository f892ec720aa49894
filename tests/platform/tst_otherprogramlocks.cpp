#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "OtherProgramLock.h"
#include "TestSupport.h"
#include "WaitBounds.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <memory>

// A connection of the GUI thread waits only briefly for a lock another
// program holds, and is refused then as busy; a connection of another thread
// keeps its busy time-out. A lock of the process's own (another thread in a
// transaction, or stepping one long write) the GUI thread's connection waits
// for as before: a short wait must not make a write fail that another
// thread of the client lets in after its piece.

namespace {

const QString kKey = QStringLiteral("op4417");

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
    SqlCipherDriver *driver() const { return sqlCipherDriver(db); }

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

int rows(const QString &path)
{
    Connection c(QStringLiteral("counter"), path);
    QSqlQuery q(c.db);
    return c.ok && q.exec(QStringLiteral("select count(*) from t")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
}

// How long the write took, and whether it was taken.
struct Write
{
    bool taken = false;
    QSqlError error;
    qint64 ms = 0;
};
Write insertRow(const QSqlDatabase &db)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db);
    Write write;
    write.taken = q.exec(QStringLiteral("insert into t values (1)"));
    write.error = q.lastError();
    write.ms = timer.elapsed();
    return write;
}

// A statement of the holder's thread that, once it runs, lets the GUI
// thread's write begin, and returns only when that write has waited for it
// ten times the GUI thread's limit for another program's lock.
struct HeldStep
{
    QSemaphore entered;
    SqlCipherDriver *holder = nullptr;
    std::atomic<bool> sawWaiter{false};
};
void heldStep(sqlite3_context *context, int, sqlite3_value **)
{
    auto *step = static_cast<HeldStep *>(sqlite3_user_data(context));
    step->entered.release();
    QElapsedTimer since;
    since.start();
    while (!step->holder->othersWaitForLock() && since.elapsed() < 60000)
        QThread::msleep(1);
    step->sawWaiter = step->holder->othersWaitForLock();
    QThread::msleep(10 * SqlCipherDriver::kGuiOtherProgramWaitMs);
    sqlite3_result_int(context, 1);
}

} // namespace

class OtherProgramLocksTest : public QObject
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

    // Another program holds the file's write lock: the GUI thread's write
    // is refused after its short limit, long before its busy time-out, as
    // busy; a worker's write waits out its busy time-out.
    void anotherProgramsLockIsWaitedForBriefly()
    {
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection gui(QStringLiteral("gui"), file,
                       QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WaitBounds::kHeldBackMs));
        QVERIFY(gui.ok);
        QCOMPARE(gui.driver()->otherProgramWaitMs(), SqlCipherDriver::kGuiOtherProgramWaitMs);

        OtherProgramLock other;
        QVERIFY2(other.hold(file, kKey), qPrintable(other.why()));
        const Write refused = insertRow(gui.db);
        QVERIFY(!refused.taken);
        QVERIFY2(isLockBusy(refused.error), qPrintable(refused.error.text()));
        QVERIFY2(WaitBounds::wellBefore(refused.ms, WaitBounds::kHeldBackMs),
                 qPrintable(QString::number(refused.ms)));
        QCOMPARE(gui.driver()->otherProgramRefusals(), quint64(1));

        // A worker's connection has no such limit: it waits its busy
        // time-out (short here), not the GUI thread's.
        const int workerTimeoutMs = 20 * SqlCipherDriver::kGuiOtherProgramWaitMs;
        Write onWorker;
        int workerLimit = 0;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Connection c(QStringLiteral("worker"), file,
                         QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(workerTimeoutMs));
            workerLimit = c.driver()->otherProgramWaitMs();
            onWorker = insertRow(c.db);
        }));
        worker->start();
        QVERIFY(worker->wait(60000));
        QCOMPARE(workerLimit, -1);
        QVERIFY(!onWorker.taken);
        QVERIFY(isLockBusy(onWorker.error));
        QVERIFY2(onWorker.ms >= workerTimeoutMs, qPrintable(QString::number(onWorker.ms)));

        QVERIFY(other.release());
        QVERIFY(insertRow(gui.db).taken);
        QCOMPARE(rows(file), 2);
    }

    void ownLocksAreWaitedFor_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("waitedFirst"); // the holder's statement waited for the lock
        // Another thread's transaction holds the lock over the wait.
        QTest::newRow("a transaction") << true << false;
        // Another thread's one long write outside a transaction.
        QTest::newRow("one statement") << false << false;
        // That write waited for the lock first (a transaction of the GUI
        // thread's held it) and runs on with it: its wait ends only when
        // it returns, yet the lock is the process's own.
        QTest::newRow("one statement that waited first") << false << true;
    }
    // A lock of the process's own: the GUI thread's write waits for it past
    // its limit for another program's, and is taken.
    void ownLocksAreWaitedFor()
    {
        QFETCH(bool, inTransaction);
        QFETCH(bool, waitedFirst);
        const QString file = m_dir->filePath("a.db");
        QVERIFY(makeFile(file));
        Connection gui(QStringLiteral("gui"), file,
                       QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WaitBounds::kHeldBackMs));
        QVERIFY(gui.ok);
        Connection first(QStringLiteral("first"), file);
        QVERIFY(first.ok);
        if (waitedFirst)
            QVERIFY(first.db.transaction());

        HeldStep step;
        bool holderWrote = false;
        QSemaphore opened;
        std::unique_ptr<QThread> holder(QThread::create([&] {
            Connection c(QStringLiteral("holder"), file,
                         QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WaitBounds::kHeldBackMs));
            step.holder = c.driver();
            opened.release();
            auto *handle = static_cast<sqlite3 *>(c.db.driver()->handle().value<void *>());
            sqlite3_create_function(handle, "held_step", 0, SQLITE_UTF8, &step, &heldStep, nullptr,
                                    nullptr);
            QSqlQuery q(c.db);
            if (inTransaction)
                holderWrote = c.db.transaction() && q.exec(QStringLiteral("select held_step()"))
                              && q.exec(QStringLiteral("insert into t values (2)")) && c.db.commit();
            else
                holderWrote = q.exec(QStringLiteral("insert into t select held_step() + 1"));
            if (!holderWrote)
                step.entered.release();
        }));
        holder->start();
        QVERIFY(opened.tryAcquire(1, 60000));
        if (waitedFirst) {
            // The hand-over: the holder's statement waits for the lock.
            QTRY_VERIFY_WITH_TIMEOUT(step.holder->lockWaitsBegun() > 0, 60000);
            QVERIFY(first.db.commit());
        }
        QVERIFY(step.entered.tryAcquire(1, 60000));
        const Write write = insertRow(gui.db);
        QVERIFY(holder->wait(60000));
        QVERIFY(holderWrote);
        QVERIFY(step.sawWaiter);
        QVERIFY2(write.taken, qPrintable(write.error.text()));
        QCOMPARE(gui.driver()->otherProgramRefusals(), quint64(0));
        // It did wait past its limit for another program's lock.
        QVERIFY2(write.ms >= 10 * SqlCipherDriver::kGuiOtherProgramWaitMs,
                 qPrintable(QString::number(write.ms)));
        QCOMPARE(rows(file), 3);
    }
};

NQP_TEST_MAIN(OtherProgramLocksTest)
#include "tst_otherprogramlocks.moc"
