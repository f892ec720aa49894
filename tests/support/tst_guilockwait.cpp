// The stall checks of GuiLockWait see what they name: a wait of a second on
// the GUI thread, for a file's lock or for anything else, fails them; the
// program's short wait for a lock, and an event loop that turns, pass.

#include "GuiLockWait.h"
#include "NamedConnection.h"
#include "TestSupport.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The program's short wait for a lock on the GUI thread.
constexpr qint64 kShortWaitMs = SqlCipherDriver::kGuiOtherProgramWaitMs;

} // namespace

class TestGuiLockWait : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    qint64 m_idleGapMs = 0;

private slots:
    void initTestCase()
    {
        SqlCipherDriver::registerAsDefaultSqlite();
        m_idleGapMs = WaitBounds::idleLoopGapMs();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_file = m_dir->filePath(QStringLiteral("a.db"));
        NamedConnection maker(QStringLiteral("maker"), m_file);
        QVERIFY(maker.opened);
        QVERIFY(QSqlQuery(maker.db).exec(QStringLiteral("create table t (v int)")));
    }
    void cleanup() { m_dir.reset(); }

    void secondLongWaitsFail_data()
    {
        QTest::addColumn<int>("lockWaitMs"); // the GUI thread's write waits that long; 0: none
        QTest::addColumn<int>("sleepMs");    // then the GUI thread sleeps that long
        QTest::addColumn<bool>("passes");
        QTest::newRow("an event loop that turns") << 0 << 0 << true;
        QTest::newRow("the short wait for a lock") << int(kShortWaitMs) << 0 << true;
        QTest::newRow("a second's wait for a lock") << 1000 << 0 << false;
        QTest::newRow("a second's sleep") << 0 << 1000 << false;
    }

    // A step against the same step with the file free: its lock waits each
    // within the short wait, and its longest stall (lock waits apart) within
    // the slack of the free step's.
    void secondLongWaitsFail()
    {
        QFETCH(int, lockWaitMs);
        QFETCH(int, sleepMs);
        QFETCH(bool, passes);
        const auto turn = [] { QTest::qWait(30); };
        GuiStalls free;
        free.step(turn);

        // A holder of this process: its lock is the program's own, which
        // the write waits for its whole busy time-out (lockWaitMs).
        NamedConnection holder(QStringLiteral("holder"), m_file);
        NamedConnection here(QStringLiteral("here"), m_file, QString(),
                             QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(lockWaitMs, 1)));
        QVERIFY(holder.opened && here.opened);
        QSqlQuery hold(holder.db);
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const qint64 guiBefore = guiThreadLockWaitMs();
        const qint64 othersBefore = otherThreadsLockWaitMs();
        GuiStalls stalls;
        stalls.step([&] {
            turn();
            if (lockWaitMs > 0)
                QVERIFY(!QSqlQuery(here.db).exec(QStringLiteral("insert into t values (1)")));
            if (sleepMs > 0)
                QThread::msleep(sleepMs);
            turn();
        });
        QVERIFY(hold.exec(QStringLiteral("COMMIT")));

        const qint64 slack = stallSlackMs(qMax(m_idleGapMs, WaitBounds::idleLoopGapMs(500)));
        const bool within = stalls.lockWaitsWithin(kShortWaitMs, slack)
                            && stalls.longestStallMs() <= free.longestStallMs() + slack;
        QVERIFY2(within == passes, qPrintable(stalls.describe() + QStringLiteral("; free: ")
                                              + free.describe()));
        QCOMPARE(stalls.lockWaits(), quint64(lockWaitMs > 0 ? 1 : 0));
        QVERIFY(stalls.lockWaitMs() >= lockWaitMs);
        QCOMPARE(stalls.longestLockWaitMs(), stalls.lockWaitMs());
        QVERIFY(guiThreadLockWaitMs() - guiBefore >= lockWaitMs);
        // The GUI thread's wait is its own, not another thread's.
        QCOMPARE(otherThreadsLockWaitMs(), othersBefore);
    }
};

NQP_TEST_MAIN(TestGuiLockWait)
#include "tst_guilockwait.moc"
