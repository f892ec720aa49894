#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "main/HourlyPurge.h"
#include "platform/Clock.h"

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

private:
    QScopedPointer<ManualClock> m_clock;
    QScopedPointer<UserDbFixture> m_fixture;
};

NQP_TEST_MAIN(PurgeTest)
#include "tst_purge.moc"
