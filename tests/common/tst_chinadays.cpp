// China's days on this machine's clock, and date-time edits whose latest time
// is the end of China's today, in China's zone and in others.
#include <QDateTimeEdit>

#include "ProcessZone.h"
#include "TestSupport.h"

#include "common/ChinaDays.h"
#include "common/widgets/ChinaDayEdits.h"

namespace {

QDateTime utc(int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class TestChinaDays : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::install(nullptr); }
    void daysOfAnInstant_data();
    void daysOfAnInstant();
    void followLatest_data();
    void followLatest();
    void editsTakeTheWindowOfNow_data();
    void editsTakeTheWindowOfNow();
};

void TestChinaDays::daysOfAnInstant_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("startShown"); // China's 00:00 on this machine's clock
    QTest::addColumn<QString>("endShown");
    QTest::newRow("China, evening") << QByteArray("Asia/Shanghai") << utc(12, 16, 10, 0)
                                    << QDate(2026, 12, 16) << "2026-12-16 00:00:00"
                                    << "2026-12-16 23:59:59";
    QTest::newRow("UTC, before China's midnight")
        << QByteArray("UTC") << utc(12, 16, 15, 59, 59) << QDate(2026, 12, 16)
        << "2026-12-15 16:00:00" << "2026-12-16 15:59:59";
    QTest::newRow("UTC, just past China's midnight")
        << QByteArray("UTC") << utc(12, 16, 16, 5) << QDate(2026, 12, 17) << "2026-12-16 16:00:00"
        << "2026-12-17 15:59:59";
    QTest::newRow("New York, winter") << QByteArray("America/New_York") << utc(12, 16, 17, 0)
                                      << QDate(2026, 12, 17) << "2026-12-16 11:00:00"
                                      << "2026-12-17 10:59:59";
    // New York's clocks go forward at 02:00 on 8 March: China's midnight
    // falls in the hours around it all the same.
    QTest::newRow("New York, daylight saving begins")
        << QByteArray("America/New_York") << utc(3, 8, 7, 30) << QDate(2026, 3, 8)
        << "2026-03-07 11:00:00" << "2026-03-08 11:59:59";
}

void TestChinaDays::daysOfAnInstant()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(QDate, today);
    QFETCH(QString, startShown);
    QFETCH(QString, endShown);
    ProcessZone scope(zone);
    InstantClock clock(now);
    Clock::install(&clock);
    QCOMPARE(ChinaDays::today(), today);
    QCOMPARE(ChinaDays::dateOf(now), today);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QCOMPARE(ChinaDays::startOf(today).timeSpec(), Qt::LocalTime);
    QCOMPARE(ChinaDays::startOf(today).toString(format), startShown);
    QCOMPARE(ChinaDays::endOf(today).toString(format), endShown);
    QCOMPARE(ChinaDays::endOfToday(), ChinaDays::endOf(today));
    QCOMPARE(ChinaDays::dateOf(ChinaDays::startOf(today)), today);
    QCOMPARE(ChinaDays::dateOf(ChinaDays::endOf(today)), today);
    QCOMPARE(ChinaDays::dateOf(ChinaDays::endOf(today).addSecs(1)), today.addDays(1));
}

void TestChinaDays::followLatest_data()
{
    const QDateTime oldLatest = utc(12, 16, 15, 59, 59);
    const QDateTime newLatest = utc(12, 17, 15, 59, 59);
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QDateTime>("result");
    QTest::newRow("on the old latest") << oldLatest << oldLatest << newLatest << newLatest;
    QTest::newRow("before it") << oldLatest.addSecs(-1) << oldLatest << newLatest
                               << oldLatest.addSecs(-1);
    QTest::newRow("latest moved back") << newLatest << newLatest << oldLatest << newLatest;
    QTest::newRow("no latest yet") << oldLatest << QDateTime() << newLatest << oldLatest;
    QTest::newRow("same latest") << oldLatest << oldLatest << oldLatest << oldLatest;
}

void TestChinaDays::followLatest()
{
    QFETCH(QDateTime, value);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QDateTime, result);
    QCOMPARE(ChinaDays::followLatest(value, from, to), result);
}

void TestChinaDays::editsTakeTheWindowOfNow_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// Edits made at 23:50 China time and pressed at 00:05: the latest is the end
// of China's new day, the end that stood on the old latest moves on, the
// start and the earliest stay; the whole window asks for the earliest again.
void TestChinaDays::editsTakeTheWindowOfNow()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    InstantClock clock(utc(12, 16, 15, 50));
    Clock::install(&clock);
    QWidget page;
    auto *from = new QDateTimeEdit(&page);
    auto *to = new QDateTimeEdit(&page);
    auto *other = new QDateTimeEdit(&page);
    ChinaDayEdits edits({from}, {to}, [] { return Clock::now().addDays(-6); }, &page);
    from->setDateTime(ChinaDays::startOf(ChinaDays::today()));
    to->setDateTime(to->maximumDateTime());
    auto *late = new QDateTimeEdit(&page); // a start on the latest stays there
    ChinaDayEdits lateEdits({late}, {}, {}, &page);
    late->setDateTime(late->maximumDateTime());
    QCOMPARE(to->maximumDateTime().toUTC(), utc(12, 16, 15, 59, 59));
    QCOMPARE(from->minimumDateTime().toUTC(), utc(12, 10, 15, 50));

    clock.set(utc(12, 16, 16, 5));
    QTest::mousePress(to, Qt::LeftButton);
    QCOMPARE(to->maximumDateTime().toUTC(), utc(12, 17, 15, 59, 59));
    QCOMPARE(to->dateTime().toUTC(), utc(12, 17, 15, 59, 59));
    QCOMPARE(from->maximumDateTime().toUTC(), utc(12, 17, 15, 59, 59));
    QCOMPARE(from->dateTime().toUTC(), utc(12, 15, 16, 0));
    QCOMPARE(from->minimumDateTime().toUTC(), utc(12, 10, 15, 50));
    QTest::mousePress(late, Qt::LeftButton);
    QCOMPARE(late->maximumDateTime().toUTC(), utc(12, 17, 15, 59, 59));
    QCOMPARE(late->dateTime().toUTC(), utc(12, 16, 15, 59, 59));
    edits.takeWindow();
    QCOMPARE(from->minimumDateTime().toUTC(), utc(12, 10, 16, 5));
    QCOMPARE(to->maximumDateTime().toUTC(), utc(12, 17, 15, 59, 59));
    // Only the edits it was given.
    QCOMPARE(other->maximumDateTime(), QDateTimeEdit().maximumDateTime());

    // A day on, asked by the page (before its search).
    clock.set(utc(12, 17, 16, 30));
    edits.refresh();
    QCOMPARE(to->dateTime().toUTC(), utc(12, 18, 15, 59, 59));
    // An end picked before the latest stays where it was put.
    to->setDateTime(to->dateTime().addSecs(-3600));
    clock.set(utc(12, 18, 16, 30));
    edits.refresh();
    QCOMPARE(to->maximumDateTime().toUTC(), utc(12, 19, 15, 59, 59));
    QCOMPARE(to->dateTime().toUTC(), utc(12, 18, 14, 59, 59));
}

NQP_TEST_MAIN(TestChinaDays)
#include "tst_chinadays.moc"
