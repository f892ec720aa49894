#include "TestSupport.h"
#include <QSqlQuery>

#include <algorithm>
#include "support/MainFixtures.h"

#include "database/OrderJobRunner.h"
#include "database/SlicedDelete.h"
#include "database/SlicedWrite.h"
#include "main/HourlyPurge.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

// The hourly purge of the user's order tables.
class PurgeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_clock.reset(new ManualClock(QDateTime(QDate(2024, 3, 15), QTime(10, 0))));
        Clock::install(m_clock.data());
        m_fixture.reset(new UserDbFixture);
        QVERIFY(m_fixture->open());
    }
    void cleanup()
    {
        m_fixture.reset();
        Clock::install(nullptr);
        m_clock.reset();
    }

    void removesTheRowsOutsideTheWorkingWindow()
    {
        QCOMPARE(HourlyPurge::cutoffDate(), QStringLiteral("2024-03-08"));
        struct Row { const char *id; QVariant created; int status; QVariant waybill; bool stays; };
        const QList<Row> rows{
            {"A edge day", "2024-03-08 00:00:00", 0, QVariant(), true},
            {"B day before", "2024-03-07 23:59:59", 0, QVariant(), false},
            {"C old submitted", "2024-03-01 10:00:00", 1, QVariant(), false},
            {"D today with waybill", "2024-03-15 09:00:00", 1, "KX100", false},
            {"E waybill unsubmitted", "2024-03-15 09:00:00", 0, "KX200", true},
            {"F empty time", "", 0, QVariant(), false},
            {"G null time", QVariant(), 0, QVariant(), true},
            {"H today no waybill", "2024-03-15 09:00:00", 2, QVariant(), true},
        };
        for (const Row &r : rows)
            QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, "
                                                  "order_status, waybill_no) values (?, ?, ?, ?)"),
                                   {QString::fromUtf8(r.id), r.created, r.status, r.waybill}));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill_route (waybillNo) values ('KX100')")));
        QVERIFY(m_fixture->run(QStringLiteral("insert into tb_child_print (order_id, create_time) "
                                              "values ('child', '2024-03-15 09:00:00')")));

        HourlyPurge::run(m_fixture->db.get());

        QStringList expected;
        for (const Row &r : rows)
            if (r.stays)
                expected << QString::fromUtf8(r.id);
        QStringList left;
        for (const QVariant &v : m_fixture->column(QStringLiteral("select order_id from order_waybill order by seq_id")))
            left << v.toString();
        QCOMPARE(left, expected);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_route")).value(0).toInt(), 0);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from tb_child_print")).value(0).toInt(), 0);

        // An hour later nothing changes; a day later the edge day has left the window.
        m_clock->advanceSecs(3600);
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 4);
        m_clock->advanceSecs(24 * 3600);
        HourlyPurge::run(m_fixture->db.get());
        left.clear();
        for (const QVariant &v : m_fixture->column(QStringLiteral("select order_id from order_waybill order by seq_id")))
            left << v.toString();
        QCOMPARE(left, (QStringList{"E waybill unsubmitted", "G null time", "H today no waybill"}));
    }

    void aFailingStepDoesNotStopTheOthers()
    {
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill (order_id, create_time, order_status) "
                                              "values ('old', '2020-01-01 00:00:00', 0)")));
        QVERIFY(m_fixture->run(QStringLiteral("drop table order_waybill_route")));
        HourlyPurge::run(m_fixture->db.get());
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
    }

    // The steps of a purge whose slice fails: the slices before it stay
    // deleted, the failing one and the rest of its step stay, the next steps
    // run; the run reports the failure.
    void aFailingSliceKeepsTheRestOfItsStep()
    {
        QVERIFY(addOrders(3000, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(m_fixture->run(QStringLiteral("update order_waybill set order_id = 'kept' where seq_id = 2500")));
        QVERIFY(m_fixture->run(QStringLiteral(
            "create trigger keep_one before delete on order_waybill when old.order_id = 'kept' "
            "begin select raise(abort, 'kept'); end")));
        QVERIFY(m_fixture->run(QStringLiteral("insert into order_waybill_route (waybillNo) values ('KX1')")));
        SlicedDelete purge = HourlyPurge::plan();
        QVERIFY(!purge.run(m_fixture->db.get()));
        const QVariantList left = m_fixture->column(QStringLiteral("select seq_id from order_waybill order by seq_id"));
        QVERIFY(!left.isEmpty());
        QVERIFY2(left.first().toInt() > 1 && left.first().toInt() <= 2500, qPrintable(left.first().toString()));
        // What is left is the failing slice on: no gaps.
        QCOMPARE(left.size(), 3000 - left.first().toInt() + 1);
        QCOMPARE(left.last().toInt(), 3000);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill_route")).value(0).toInt(), 0);
        QVERIFY(purge.deleted() >= left.first().toInt() - 1);
    }

    // A missing table fails its step; the others still run.
    void aMissingTableFailsItsStepOnly()
    {
        QVERIFY(addOrders(10, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(m_fixture->run(QStringLiteral("drop table tb_child_print")));
        SlicedDelete purge = HourlyPurge::plan();
        QVERIFY(!purge.run(m_fixture->db.get()));
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
    }

    // The purge the timer asks for runs on a pool thread under the runner:
    // started, its share done rising to the whole, then done on the GUI
    // thread and settled; it removes what the purge on the GUI thread did.
    void requestRunsOffTheGuiThread()
    {
        QVERIFY(addOrders(4000, 1, "2024-03-15 09:00:00", QStringLiteral("KX")));
        QVERIFY(addOrders(500, 0, "2024-03-15 09:00:00", QString()));
        OrderJobRunner runner;
        QSignalSpy started(&runner, &OrderJobRunner::started);
        QSignalSpy settled(&runner, &OrderJobRunner::settled);
        QList<int> shares;
        int maximum = 0;
        connect(&runner, &OrderJobRunner::progress, this, [&](int value, int max) {
            shares << value;
            maximum = max;
        });
        QThread *doneOn = nullptr;
        bool settledBeforeDone = false;
        HourlyPurge::request(m_fixture->db.get(), &runner, [&] {
            doneOn = QThread::currentThread();
            settledBeforeDone = !settled.isEmpty();
        });
        QCOMPARE(started.size(), 1);
        QVERIFY(!runner.isSettled());
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(doneOn, QThread::currentThread());
        QVERIFY(!settledBeforeDone);
        QVERIFY(!shares.isEmpty());
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        QCOMPARE(shares.last(), maximum);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 500);
    }

    // A write of the GUI thread while a long purge runs neither fails nor
    // waits for the whole purge: it waits for one slice at most.
    void aGuiWriterInterleavesWithThePurge()
    {
        // Rows of some size, as real orders are: the purge takes a while.
        QVERIFY(addOrders(20000, 1, "2024-03-15 09:00:00", QStringLiteral("KX"), 600));
        OrderJobRunner runner;
        bool purged = false;
        QElapsedTimer purgeTime;
        purgeTime.start();
        HourlyPurge::request(m_fixture->db.get(), &runner, [&] { purged = true; });
        qint64 purgeMs = 0;
        qint64 longestWriteMs = 0;
        int writes = 0, failed = 0;
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            QElapsedTimer write;
            write.start();
            ++writes;
            if (!m_fixture->db->appendDbLog(QStringLiteral("written meanwhile")))
                ++failed;
            longestWriteMs = std::max(longestWriteMs, write.elapsed());
        });
        writer.start(2);
        QTRY_VERIFY_WITH_TIMEOUT(purged, 30000);
        purgeMs = purgeTime.elapsed();
        writer.stop();
        QCOMPARE(failed, 0);
        QVERIFY2(writes >= 3, qPrintable(QString::number(writes)));
        // Long enough for slices to matter, and no write waited for more than
        // a small part of it (nor slept through the pauses between slices).
        QVERIFY2(purgeMs >= 8 * SlicedWrite::kSliceMs, qPrintable(QString::number(purgeMs)));
        QVERIFY2(longestWriteMs * 4 < purgeMs,
                 qPrintable(QStringLiteral("write %1 ms, purge %2 ms").arg(longestWriteMs).arg(purgeMs)));
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from order_waybill")).value(0).toInt(), 0);
        QCOMPARE(m_fixture->column(QStringLiteral("select count(*) from tb_logs where control_msg like '%written meanwhile'")).value(0).toInt(), writes);
    }

private:
    // count orders of this status and creation time, with waybill numbers
    // prefix + n when a prefix is given, and a filler text of padding
    // characters; in one transaction.
    bool addOrders(int count, int status, const char *created, const QString &prefix,
                   int padding = 0)
    {
        const QString filler(padding, QLatin1Char('x'));
        return DatabaseOperator::inTransaction(m_fixture->db->userDatabase(), [&] {
            QSqlQuery q(m_fixture->db->userDatabase());
            if (!q.prepare(QStringLiteral("insert into order_waybill (order_id, create_time, order_status, "
                                          "waybill_no, re_address) values (?, ?, ?, ?, ?)")))
                return false;
            for (int i = 0; i < count; ++i) {
                q.addBindValue(QStringLiteral("O%1").arg(i));
                q.addBindValue(QString::fromLatin1(created));
                q.addBindValue(status);
                q.addBindValue(prefix.isEmpty() ? QVariant() : QVariant(prefix + QString::number(i)));
                q.addBindValue(filler);
                if (!q.exec())
                    return false;
            }
            return true;
        });
    }

    QScopedPointer<ManualClock> m_clock;
    QScopedPointer<UserDbFixture> m_fixture;
};

NQP_TEST_MAIN(PurgeTest)
#include "tst_purge.moc"
