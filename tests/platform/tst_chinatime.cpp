// Times of the gateway are China time whatever zone the machine is set to:
// the same instant reads and prints the same under every zone, including a
// wall time that this zone skips for daylight saving.

#include "TestSupport.h"

#include "platform/ChinaTime.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

class TestChinaTime : public QObject
{
    Q_OBJECT

    QByteArray m_zone;

    static void setZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void initTestCase() { m_zone = qgetenv("TZ"); }
    void cleanup() { setZone(m_zone); }

    void sameInstantInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const char *zone : {"UTC", "Asia/Shanghai", "America/New_York", "Pacific/Kiritimati"})
            QTest::newRow(zone) << QByteArray(zone);
    }
    void sameInstantInEveryZone()
    {
        QFETCH(QByteArray, zone);
        setZone(zone);
        // 2026-03-08 02:30 does not exist in New York; in China it is an
        // ordinary afternoon's instant of 2026-03-07 18:30 UTC.
        const QDateTime read = ChinaTime::parse(QStringLiteral("2026-03-08 02:30:00"));
        QVERIFY(read.isValid());
        QCOMPARE(read.toMSecsSinceEpoch(),
                 QDateTime(QDate(2026, 3, 7), QTime(18, 30), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(ChinaTime::text(read), QStringLiteral("2026-03-08 02:30:00"));
        QCOMPARE(ChinaTime::textOfMSecs(read.toMSecsSinceEpoch() + 123,
                                        QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                 QStringLiteral("2026-03-08 02:30:00.123"));
        QCOMPARE(ChinaTime::parse(QStringLiteral("2026-03-08 02:30:00.123")).toMSecsSinceEpoch(),
                 read.toMSecsSinceEpoch() + 123);
        QCOMPARE(ChinaTime::parse(QStringLiteral("2026-03-08")).toMSecsSinceEpoch(),
                 read.toMSecsSinceEpoch() - (2 * 3600 + 30 * 60) * 1000LL);
        // The gateway's Date header is UTC: 02:30 of that day too is an
        // instant (10:30 in China), not New York's missing hour.
        const QDateTime answered = ChinaTime::fromHttpDate("Sun, 08 Mar 2026 02:30:00 GMT");
        QVERIFY(answered.isValid());
        QCOMPARE(answered.toMSecsSinceEpoch(),
                 QDateTime(QDate(2026, 3, 8), QTime(2, 30), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(ChinaTime::text(answered), QStringLiteral("2026-03-08 10:30:00"));
        QCOMPARE(ChinaTime::httpDate(answered), QByteArray("Sun, 08 Mar 2026 02:30:00 GMT"));
    }

    void notATime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no day") << QStringLiteral("2026-02-30 10:00:00");
        QTest::newRow("T form") << QStringLiteral("2026-02-03T10:00:00");
        QTest::newRow("hour 24") << QStringLiteral("2026-02-03 24:00:00");
        QTest::newRow("digits") << QStringLiteral("1765843200000");
        QTest::newRow("header not in GMT") << QStringLiteral("Sun, 08 Mar 2026 02:30:00 EST");
        QTest::newRow("header of no day") << QStringLiteral("Mon, 30 Feb 2026 02:30:00 GMT");
    }
    void notATime()
    {
        QFETCH(QString, text);
        QVERIFY(!ChinaTime::parse(text).isValid());
        QVERIFY(!ChinaTime::fromHttpDate(text.toLatin1()).isValid());
    }
};

NQP_TEST_MAIN(TestChinaTime)
#include "tst_chinatime.moc"
