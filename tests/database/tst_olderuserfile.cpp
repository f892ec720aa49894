// The first open of a user's file of the version before, which lacks the
// speed-up indexes of this one: the file opens without them, held by another
// program or on a full disk as well, and gains them later off the window's
// thread; an open that a held file or a full disk does refuse says so.
#include "support/DbTestSupport.h"

#include "DiskBudget.h"
#include "GuiLockWait.h"
#include "OtherProgramLock.h"
#include "database/ShortLockWait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The indexes the version before did not have.
const QStringList kNewIndexes{"order_waybill_waybill", "order_waybill_server_key",
                              "tb_child_print_key", "print_job_watch_number",
                              "print_job_watch_row"};

QStringList presentOf(const QSqlDatabase &db, const QStringList &names)
{
    QStringList present;
    for (const QVariant &name :
         column(db, QStringLiteral("select name from sqlite_master where type = 'index'")))
        if (names.contains(name.toString()))
            present << name.toString();
    present.sort();
    return present;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The GUI thread's time on a processor over work, in ms.
qint64 cpuMsOf(const std::function<void()> &work)
{
    qint64 cpuBefore = 0;
    qint64 waitBefore = 0;
    qint64 cpuAfter = 0;
    qint64 waitAfter = 0;
    const bool known = threadRunNs(&cpuBefore, &waitBefore);
    work();
    if (!known || !threadRunNs(&cpuAfter, &waitAfter))
        return -1;
    return (cpuAfter - cpuBefore) / 1000000;
}

} // namespace

class OlderUserFileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> m_fixture;

    DatabaseOperator *db() { return m_fixture->db.get(); }
    QString userFile() { return DatabaseOperator::userDatabasePath(QStringLiteral("tester")); }

    // The user's file made as this version makes it, with orders rows in
    // order_waybill, then brought back to the version before (without its
    // five new indexes; dropped: further objects), and opened again by a
    // fresh operator that has opened the system files only.
    bool makeOlderFile(int orders, const QStringList &dropped = {})
    {
        if (!m_fixture->openSystemFiles() || !m_fixture->openUser())
            return false;
        QSqlQuery query(db()->userDatabase());
        if (orders > 0
            && !query.exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into order_waybill (waybill_no, ser_seq_id, order_status, create_time) "
                "select 'KX' || (700000000 + i), 'S' || i, '1', '2026-12-01 10:00:00' from n")
                               .arg(orders))) {
            qWarning() << query.lastError().text();
            return false;
        }
        for (const QString &name : kNewIndexes + dropped) {
            const QString kind = dropped.contains(name) ? QStringLiteral("table")
                                                        : QStringLiteral("index");
            if (!query.exec(QStringLiteral("drop %1 %2").arg(kind, name))) {
                qWarning() << name << query.lastError().text();
                return false;
            }
        }
        query.finish();
        m_fixture->restart();
        return m_fixture->openSystemFiles();
    }

private slots:
    void initTestCase() { DiskBudget::install(); }

    void init() { m_fixture = std::make_unique<DbFixture>(); }

    void cleanup()
    {
        DiskBudget::lift();
        m_fixture.reset();
    }

    // Held while it opens: the open goes on without the indexes (the window
    // waits no longer than its short wait), which are refused while the
    // file is held and made once it is free; held over one try, and over
    // several.
    void heldFileOpensAndGainsTheIndexesLater_data()
    {
        QTest::addColumn<int>("refusedTries");
        QTest::newRow("held over one try") << 1;
        QTest::newRow("held over two tries") << 2;
    }

    void heldFileOpensAndGainsTheIndexesLater()
    {
        QFETCH(int, refusedTries);
        QVERIFY(makeOlderFile(100));
        OtherProgramLock other;
        QVERIFY2(other.hold(userFile(), db()->databaseKey()), qPrintable(other.why()));
        QSignalSpy made(db(), &DatabaseOperator::owedIndexesMade);
        GuiStalls stalls;
        bool opened = false;
        stalls.step([&] { opened = db()->openUserDatabase(QStringLiteral("tester")); });
        QVERIFY2(opened, qPrintable(db()->lastOpenRefusal()));
        QVERIFY2(stalls.lockWaitsWithin(kShortLockWaitMs, stallSlackMs(0)), qPrintable(stalls.describe()));
        QCOMPARE(db()->owedIndexCount(), kNewIndexes.size());
        QTRY_VERIFY_WITH_TIMEOUT(db()->indexBuildRefusals() >= refusedTries, 30000);
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), QStringList());
        QCOMPARE(made.count(), 0);
        // The file works meanwhile: a read of its orders.
        QCOMPARE(column(db()->userDatabase(), "select count(*) from order_waybill").value(0).toInt(), 100);

        QVERIFY(other.release());
        QVERIFY(made.wait(70000));
        QCOMPARE(db()->owedIndexCount(), 0);
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), sorted(kNewIndexes));
    }

    // A full disk: the open goes on without the indexes, made once the disk
    // has room again.
    void fullDiskOpensAndGainsTheIndexesLater()
    {
        QVERIFY(makeOlderFile(100));
        QSignalSpy made(db(), &DatabaseOperator::owedIndexesMade);
        DiskBudget::limitTo(0);
        QVERIFY2(db()->openUserDatabase(QStringLiteral("tester")), qPrintable(db()->lastOpenRefusal()));
        QCOMPARE(db()->owedIndexCount(), kNewIndexes.size());
        QTRY_VERIFY_WITH_TIMEOUT(db()->indexBuildRefusals() >= 1, 30000);
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), QStringList());
        DiskBudget::lift();
        QVERIFY(made.wait(70000));
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), sorted(kNewIndexes));
    }

    // An open that must write (a file that lacks a table) and is refused
    // names why: the busy file, the full disk.
    void refusedOpenNamesWhy_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("held") << false;
        QTest::newRow("full disk") << true;
    }

    void refusedOpenNamesWhy()
    {
        QFETCH(bool, diskFull);
        QVERIFY(makeOlderFile(0, {QStringLiteral("trace_pending")}));
        OtherProgramLock other;
        if (diskFull)
            DiskBudget::limitTo(0);
        else
            QVERIFY2(other.hold(userFile(), db()->databaseKey()), qPrintable(other.why()));
        QVERIFY(!db()->openUserDatabase(QStringLiteral("tester")));
        QCOMPARE(db()->lastOpenFull(), diskFull);
        QCOMPARE(db()->lastOpenRefusal(),
                 diskFull ? DatabaseOperator::diskFullText() : DatabaseOperator::busyText());
    }

    // A file of many orders. Its open takes no more of the window's thread
    // than the open of the same file with its indexes: they are made on a
    // pool thread. And while they are made, the window's writes to the file
    // do not wait for the build: it gives way to them and goes again once
    // they are done; a write waits at most for the build's step in hand and
    // its commit, against the whole build it would wait for otherwise (as
    // long as the build itself, measured in the same run on the same file).
    void fileOfManyOrders()
    {
        QVERIFY(makeOlderFile(120000));
        QElapsedTimer building;
        bool opened = false;
        qint64 without = 0;
        {
            QSignalSpy made(db(), &DatabaseOperator::owedIndexesMade);
            building.start();
            without = cpuMsOf([&] { opened = db()->openUserDatabase(QStringLiteral("tester")); });
            QVERIFY(opened);
            QVERIFY(made.wait(70000));
        }
        const qint64 buildMs = building.elapsed();
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), sorted(kNewIndexes));
        m_fixture->restart();
        QVERIFY(m_fixture->openSystemFiles());
        const qint64 with = cpuMsOf([&] { opened = db()->openUserDatabase(QStringLiteral("tester")); });
        QVERIFY(opened);
        QCOMPARE(db()->owedIndexCount(), 0);
        QVERIFY2(without >= 0 && with >= 0, "the system does not tell a thread's time");
        QVERIFY2(without <= with + 100, qPrintable(QString("%1 ms / %2 ms").arg(without).arg(with)));

        // The version before again.
        {
            QSqlQuery drop(db()->userDatabase());
            for (const QString &index : kNewIndexes)
                QVERIFY(drop.exec(QStringLiteral("drop index ") + index));
        }
        m_fixture->restart();
        QVERIFY(m_fixture->openSystemFiles());
        QSignalSpy made(db(), &DatabaseOperator::owedIndexesMade);
        QVERIFY(db()->openUserDatabase(QStringLiteral("tester")));
        QCOMPARE(db()->owedIndexCount(), kNewIndexes.size());
        const qint64 idleGap = WaitBounds::idleLoopGapMs();
        GuiStalls stalls;
        int writes = 0;
        bool taken = true;
        // Until the build has given way once (and for ten seconds at most).
        QElapsedTimer since;
        since.start();
        while (db()->indexBuildRefusals() == 0 && made.isEmpty() && since.elapsed() < 10000) {
            stalls.step([&] { taken = db()->appendDbLog(QStringLiteral("写入 %1").arg(++writes)) && taken; });
            QTest::qWait(5);
        }
        QVERIFY(taken);
        QVERIFY2(db()->indexBuildRefusals() >= 1, qPrintable(QString("%1 writes").arg(writes)));
        QVERIFY2(stalls.longestLockWaitMs()
                     <= qMax(kShortLockWaitMs + stallSlackMs(idleGap), buildMs / 3),
                 qPrintable(stalls.describe() + QStringLiteral("; the build %1 ms").arg(buildMs)));
        QVERIFY(made.wait(70000));
        QCOMPARE(presentOf(db()->userDatabase(), kNewIndexes), sorted(kNewIndexes));
    }
};

NQP_TEST_MAIN(OlderUserFileTest)
#include "tst_olderuserfile.moc"
