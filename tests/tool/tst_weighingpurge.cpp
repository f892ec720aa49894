// 称重's purge when the page opens: submitted records weighed before China's
// today go (one weighed at its 00:00:00 is today's), today taken by the
// earlier of this computer's clock and the gateway's (as the login heard
// it), whatever this machine's zone; records kept for review stay, however
// old.
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"

#include "ProcessZone.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "tool/WeighingPage.h"

namespace {

// The gateway's time at the opening: 00:30 of 2026-12-17 in China.
const QDateTime kGateway(QDate(2026, 12, 16), QTime(16, 30), Qt::UTC);

} // namespace

class WeighingPurgeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;

    DatabaseOperator *db() { return m_f->database(); }

    // A record of the waybill in the state, weighed at the China time.
    void addRecord(const QString &waybill, const QString &state, const QString &weighed)
    {
        QVERIFY(m_f->addRecord(waybill, state, weighed));
    }

private slots:
    void initTestCase()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
    }

    void cleanupTestCase() { m_f.reset(); }

    void init()
    {
        for (const char *table : {"tb_weight_data_review", "weighing_out"})
            QVERIFY(db()->exec(QStringLiteral("delete from %1").arg(QLatin1String(table))));
    }

    void cleanup()
    {
        Clock::install(nullptr);
        sandboxSetClockOffset(0);
    }

    void keepsChinasToday_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("aheadDays"); // this computer's clock against the gateway's
        QTest::addColumn<QStringList>("left");
        const QList<QPair<QString, QByteArray>> zones{{"China", "Asia/Shanghai"},
                                                      {"UTC", "UTC"},
                                                      {"New York", "America/New_York"},
                                                      {"Tokyo", "Asia/Tokyo"}};
        for (const auto &zone : zones) {
            const QByteArray name = zone.first.toUtf8();
            QTest::newRow(name + ", agreeing")
                << zone.second << 0 << QStringList{"KX1000000031", "KX1000000032", "KX1000000033"};
            QTest::newRow(name + ", three days ahead")
                << zone.second << 3 << QStringList{"KX1000000031", "KX1000000032", "KX1000000033"};
            // China's today by this computer's clock is 2026-12-09.
            QTest::newRow(name + ", eight days behind")
                << zone.second << -8
                << QStringList{"KX1000000030", "KX1000000031", "KX1000000032", "KX1000000033"};
        }
    }

    void keepsChinasToday()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, aheadDays);
        QFETCH(QStringList, left);
        ProcessZone scope(zone);
        InstantClock clock(kGateway.addSecs(qint64(aheadDays) * 86400));
        Clock::install(&clock);
        QVERIFY(m_f->gatewayAt(kGateway));
        addRecord("KX1000000030", "1", "2026-12-16 23:59:59");
        addRecord("KX1000000031", "1", "2026-12-17 00:00:00");
        addRecord("KX1000000032", "1", "2026-12-17 00:20:00");
        addRecord("KX1000000033", "2", "2026-11-01 10:00:00");
        QKXWeightAction page(db());
        QCOMPARE(m_f->records("waybill_no"), left);
    }

    // A run that has not heard the gateway's time deletes nothing.
    void nothingBeforeTheGatewayIsHeard()
    {
        GatewayClock::forget();
        addRecord("KX1000000040", "1", "2020-01-01 10:00:00");
        QKXWeightAction page(db());
        QCOMPARE(m_f->records("waybill_no"), QStringList{"KX1000000040"});
    }
};

NQP_TEST_MAIN(WeighingPurgeTest)
#include "tst_weighingpurge.moc"
