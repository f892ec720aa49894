// The ranges the weighing and identity-picture pages ask of the gateway:
// China's wall time in every zone of this machine (also a wall time the
// machine's zone skips for daylight saving), the limits of a page at a China
// time, and the range moved on when China's day has changed under an open
// page.
#include <ctime>

#include "TestSupport.h"
#include "platform/Clock.h"
#include "tool/ChinaRange.h"

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QDateTime wallAt(const char *text)
{
    QDateTime t = QDateTime::fromString(QLatin1String(text), kFormat);
    t.setTimeSpec(Qt::UTC);
    return t;
}

struct ZoneScope
{
    explicit ZoneScope(const QByteArray &zone) : old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", old);
        tzset();
    }
    QByteArray old;
};

} // namespace

class ChinaRangeTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::install(nullptr); }

    // 2026-03-07 18:30 UTC is 02:30 in China on the 8th, a wall time New
    // York's clock skips that night; the edits hold it as it is.
    void wallTimeInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("China") << QByteArray("Asia/Shanghai");
    }

    void wallTimeInEveryZone()
    {
        QFETCH(QByteArray, zone);
        const ZoneScope scope(zone);
        ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(18, 30), Qt::UTC).toLocalTime());
        Clock::install(&clock);
        const QDateTime now = ChinaRange::wallNow();
        QCOMPARE(ChinaRange::text(now), QStringLiteral("2026-03-08 02:30:00"));
        QCOMPARE(ChinaRange::text(ChinaRange::endOfDay(now)), QStringLiteral("2026-03-08 23:59:59"));
        const ChinaRange::Limits pictures = ChinaRange::limits(now, 3, 0, 1);
        QCOMPARE(ChinaRange::text(pictures.minimum), QStringLiteral("2025-12-09 02:30:00"));
        QCOMPARE(ChinaRange::text(pictures.maximum), QStringLiteral("2026-03-08 23:59:59"));
        const ChinaRange::Limits weighings = ChinaRange::limits(now, 0, 1);
        QCOMPARE(ChinaRange::text(weighings.minimum), QStringLiteral("2025-03-08 02:30:00"));
    }

    // Made on the 15th, searched on the 16th (China's days).
    void movedOn_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("movedStart");
        QTest::addColumn<QString>("movedEnd");
        QTest::newRow("end at the end of the day that was today follows")
            << "2026-12-12 00:00:00" << "2026-12-15 23:59:59"
            << "2026-12-12 00:00:00" << "2026-12-16 23:59:59";
        QTest::newRow("an end the clerk chose stays")
            << "2026-12-12 00:00:00" << "2026-12-14 12:00:00"
            << "2026-12-12 00:00:00" << "2026-12-14 12:00:00";
        QTest::newRow("a start below the new limit is raised")
            << "2026-09-16 23:50:00" << "2026-12-15 23:59:59"
            << "2026-09-17 00:30:00" << "2026-12-16 23:59:59";
        QTest::newRow("an end below the new limit takes the start with it")
            << "2026-09-16 23:50:00" << "2026-09-17 00:00:00"
            << "2026-09-17 00:30:00" << "2026-09-17 00:30:00";
    }

    void movedOn()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, movedStart);
        QFETCH(QString, movedEnd);
        const ChinaRange::Limits before = ChinaRange::limits(wallAt("2026-12-15 23:50:00"), 3, 0, 1);
        const ChinaRange::Limits now = ChinaRange::limits(wallAt("2026-12-16 00:30:00"), 3, 0, 1);
        QCOMPARE(ChinaRange::text(before.minimum), QStringLiteral("2026-09-16 23:50:00"));
        const ChinaRange::Range moved = ChinaRange::movedOn(
            {wallAt(qPrintable(start)), wallAt(qPrintable(end))}, before, now);
        QCOMPARE(ChinaRange::text(moved.start), movedStart);
        QCOMPARE(ChinaRange::text(moved.end), movedEnd);
    }
};

NQP_TEST_MAIN(ChinaRangeTest)
#include "tst_chinarange.moc"
