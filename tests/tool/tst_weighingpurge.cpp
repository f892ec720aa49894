// 称重's purge when the page opens: submitted records weighed before China's
// today go (one weighed at its 00:00:00 is today's), today taken by the
// earlier of this computer's clock and the gateway's (as the login heard
// it), whatever this machine's zone; records kept for review stay, however
// old. A weighing made while this computer's clock was days behind is as old
// as the gateway's time then says: the clock put right, it stays for the day.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"

#include "ProcessZone.h"
#include "communication/GatewayClock.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/DialogAnswers.h"
#include "tool/WeighingPage.h"

using namespace WeighingTest;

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
        for (const char *table : {"tb_weight_data_review", "weighing_out",
                                  "weighing_gateway_time", "tb_weight_bussiness"})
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

    // Weighed on the page with this computer's clock two days behind the
    // gateway's (its record's weight_time two days back, as sent), answered
    // by the gateway (refused for the card, or taken); the clock put right,
    // the next start keeps the record of the gateway's today, whatever this
    // machine's zone. Once both clocks are a day on, it goes.
    void lateClockWeighingStaysForTheDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("stored");
        const QList<QPair<QString, QByteArray>> zones{{"China", "Asia/Shanghai"},
                                                      {"UTC", "UTC"},
                                                      {"New York", "America/New_York"}};
        for (const auto &zone : zones) {
            const QByteArray name = zone.first.toUtf8();
            QTest::newRow(name + ", refused") << zone.second << QStringLiteral("755123456")
                                              << QStringLiteral("0|月结卡号不正确");
            QTest::newRow(name + ", taken")
                << zone.second << QStringLiteral("7551234567") << QStringLiteral("1|");
        }
    }

    void lateClockWeighingStaysForTheDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, card);
        QFETCH(QString, stored);
        ProcessZone scope(zone);
        InstantClock clock(kGateway.addDays(-2));
        Clock::install(&clock);
        // A run that first hears the gateway now (its login).
        GatewayClock::forget();
        QVERIFY(m_f->gatewayAt(kGateway));
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), card, "755A", "01234567"));
        // Made before the table was noted: it ages by its weight_time alone.
        addRecord("KX1000000050", "1", ChinaTime::text(kGateway.addDays(-2)));
        {
            QKXWeightAction page(db());
            page.resize(1400, 800);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            child<QComboBox>(&page, "weighWayBox")->setCurrentIndex(2);
            child<QLineEdit>(&page, "weightEdit")->setText(QStringLiteral("1.25"));
            child<QLineEdit>(&page, "waybillEdit")->setText(QStringLiteral("KX1000000051"));
            QTest::mouseClick(child<QPushButton>(&page, "submitButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.weighingsOnTheirWay(), 60000);
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 (QStringList{"KX1000000050|1|", "KX1000000051|" + stored}));
        // Its weight_time is the time sent: this computer's clock, two days back.
        const QString weighed = ChinaTime::text(kGateway.addDays(-2)).left(10);
        QCOMPARE(m_f->records("weight_time").value(1).left(10), weighed);

        // The clock put right: the record weighed today by the gateway's
        // clock stays; the one only this computer's clock dated goes.
        clock.set(kGateway);
        {
            QKXWeightAction page(db());
        }
        QCOMPARE(m_f->records("waybill_no,submit_status,operation_msg"),
                 QStringList{"KX1000000051|" + stored});

        // A day on by both clocks it was weighed before today.
        clock.set(kGateway.addDays(1));
        QVERIFY(m_f->gatewayAt(kGateway.addDays(1)));
        {
            QKXWeightAction page(db());
        }
        QCOMPARE(m_f->records("waybill_no"), QStringList());
        QCOMPARE(m_f->count(QStringLiteral("weighing_gateway_time")), 0);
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
