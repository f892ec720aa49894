/*
 * Tests a start field and an end field tied together by a DateTimeCouple, with the clock under the
 * test's control. init() builds a fresh page, fields and couple before a test function or data row
 * runs, and cleanup() takes them down again. A typical test binds the fields with setEditLines(),
 * fills them with setRecentDays(), then picks days and compares texts, instants, tips and calendar
 * limits. Outside the preset of 8, a start stands at 00:00 of its day and an end at 23:59. The two
 * zone tests install an InstantClock of their own and put m_clock back at their end.
 */
#include "ProcessZone.h"
#include "TestSupport.h"

#include "common/widgets/DateTimeCouple.h"
#include "platform/Clock.h"

#include <QTimer>
#include <QCalendarWidget>
#include <QSignalSpy>

// The start/end date-time fields and their controller.
class TestDateTimeRange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bindingNeedsOneOfEachRole();
    void unboundRangeIsNull();
    void calendarLimits();
    void pickStartLaterThanEndIsRefused();
    void pickEndSameDayAsStartIsAccepted();
    void pickEndBeforeStartIsRefused();
    void pickAfterTodayIsRefused();
    void recentDays_data();
    void recentDays();
    void recentDaysEightRewritesTexts();
    void tipHidesAfterOneSecond();
    void daysAreChinasInAnyZone_data();
    void daysAreChinasInAnyZone();
    void rangeFollowsChinasToday_data();
    void rangeFollowsChinasToday();

private:
    // What a person does: open the field's calendar and click a date.
    static void pick(DateTimeEditLine *field, const QDate &date)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->calendar()->isVisible());
        field->calendar()->setSelectedDate(date);
        // setSelectedDate() does not emit clicked(), so the signal is sent by hand, as a real
        // click on the day would do.
        emit field->calendar()->clicked(date);
        QVERIFY(!field->calendar()->isVisible());
    }

    // Owned here and lent to Clock; cleanup() takes it out of Clock before deleting it.
    ManualClock *m_clock = nullptr;
    QWidget *m_page = nullptr;
    DateTimeEditLine *m_start = nullptr;
    DateTimeEditLine *m_end = nullptr;
    DateTimeCouple *m_couple = nullptr;
};

void TestDateTimeRange::init()
{
    m_clock = new ManualClock(QDateTime(QDate(2024, 5, 20), QTime(10, 30)));
    Clock::install(m_clock);
    m_page = new QWidget;
    // true makes a start field and false an end field; setEditLines() wants one of each, in either
    // order.
    m_start = new DateTimeEditLine(true, m_page);
    m_end = new DateTimeEditLine(false, m_page);
    m_end->move(150, 0);
    m_couple = new DateTimeCouple(m_page);
    m_page->resize(300, 60);
    m_page->show();
    // A child widget counts as visible only while its page is shown, and the tests check
    // isVisible() on parts of the fields.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void TestDateTimeRange::cleanup()
{
    // The page goes while the clock is still installed, and the clock is deleted last, after Clock
    // has dropped its pointer.
    delete m_page;
    Clock::install(nullptr);
    delete m_clock;
}

void TestDateTimeRange::bindingNeedsOneOfEachRole()
{
    DateTimeEditLine otherStart(true);
    QVERIFY(!m_couple->setEditLines(m_start, &otherStart));
    QVERIFY(!m_couple->setEditLines(m_start, nullptr));
    // Nothing was bound: a pick changes nothing.
    pick(m_start, QDate(2024, 5, 1));
    QVERIFY(m_start->text().isEmpty());

    // End first, start second binds correctly.
    QVERIFY(m_couple->setEditLines(m_end, m_start));
    // Three days back from 2024-05-20 is 2024-05-17; the end is today's last minute.
    QVERIFY(m_couple->setRecentDays(3));
    QCOMPARE(m_couple->startDateTime(), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    QCOMPARE(m_couple->endDateTime(), QDateTime(QDate(2024, 5, 20), QTime(23, 59)));
}

void TestDateTimeRange::unboundRangeIsNull()
{
    QVERIFY(m_couple->startDateTime().isNull());
    QVERIFY(m_couple->endDateTime().isNull());
    QVERIFY(!m_couple->setRecentDays(3));
    // Fields start at "now" with an empty text.
    QCOMPARE(m_start->dateTime(), Clock::now());
    // The field's value and its text are separate: dateTime() already gives the clock's time while
    // the text is still empty.
    QVERIFY(m_start->text().isEmpty());
    QVERIFY(m_start->isReadOnly());
}

void TestDateTimeRange::calendarLimits()
{
    // The calendar offers the three months up to today, both ends included.
    QCOMPARE(m_start->calendar()->minimumDate(), QDate(2024, 2, 20));
    QCOMPARE(m_start->calendar()->maximumDate(), QDate(2024, 5, 20));
}

void TestDateTimeRange::pickStartLaterThanEndIsRefused()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(7));
    const QString startText = m_start->text();
    // Move the end back to 2024-05-15 23:59, then pick a start after it.
    pick(m_end, QDate(2024, 5, 15));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-15 23:59"));
    // The start would be 2024-05-18 00:00, later than the end at 2024-05-15 23:59. A refused pick
    // leaves both the text and the value at the preset's 2024-05-13 and shows a red tip.
    pick(m_start, QDate(2024, 5, 18));
    QCOMPARE(m_start->text(), startText);
    QCOMPARE(m_couple->startDateTime(), QDateTime(QDate(2024, 5, 13), QTime(0, 0)));
    QVERIFY(m_start->tip()->isVisible());
    QCOMPARE(m_start->tip()->styleSheet(), QStringLiteral("QLabel{color:red;}"));
    QVERIFY(!m_start->tip()->text().isEmpty());
}

void TestDateTimeRange::pickEndSameDayAsStartIsAccepted()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(7));
    pick(m_start, QDate(2024, 5, 16));
    QCOMPARE(m_start->text(), QStringLiteral("2024-05-16 00:00"));
    // Picking one day in both fields gives 00:00 to 23:59, so the start still comes before the
    // end.
    pick(m_end, QDate(2024, 5, 16));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-16 23:59"));
    QCOMPARE(m_couple->endDateTime(), QDateTime(QDate(2024, 5, 16), QTime(23, 59)));
    QCOMPARE(m_end->calendar()->selectedDate(), QDate(2024, 5, 16));
}

void TestDateTimeRange::pickEndBeforeStartIsRefused()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(3));
    // 2024-05-10 23:59 lies before the preset's start, 2024-05-17 00:00, so the end keeps its
    // text.
    pick(m_end, QDate(2024, 5, 10));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-20 23:59"));
    QCOMPARE(m_end->tip()->styleSheet(), QStringLiteral("QLabel{color:red;}"));
}

void TestDateTimeRange::pickAfterTodayIsRefused()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(3));
    // The slot is called directly because the calendar ends at today and would not let pick()
    // select the 21st. false stands for the end field.
    m_couple->slotSelected(false, QStringLiteral("2024-05-21 23:59"));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-20 23:59"));
    QCOMPARE(m_end->tip()->text(), QStringLiteral("不能超过今日!"));
    QCOMPARE(m_end->tip()->styleSheet(), QStringLiteral("QLabel{color:red;}"));
}

void TestDateTimeRange::recentDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("startText");
    QTest::newRow("0") << 0 << false << QString();
    QTest::newRow("-2") << -2 << false << QString();
    QTest::newRow("1: yesterday") << 1 << true << QStringLiteral("2024-05-19 00:00");
    // April has 30 days, so 30 days before May 20 is April 20.
    QTest::newRow("30") << 30 << true << QStringLiteral("2024-04-20 00:00");
}

void TestDateTimeRange::recentDays()
{
    QFETCH(int, days);
    QFETCH(bool, ok);
    QFETCH(QString, startText);
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QCOMPARE(m_couple->setRecentDays(days), ok);
    // Checked before the early return, so the refused rows also prove that the start field was
    // left empty.
    QCOMPARE(m_start->text(), startText);
    if (!ok)
        return;
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-20 23:59"));
    QCOMPARE(m_start->tip()->text(), QStringLiteral("开始时间-%1天前").arg(days));
    QCOMPARE(m_end->tip()->text(), QStringLiteral("结束时间-现在"));
    QCOMPARE(m_end->tip()->styleSheet(), QStringLiteral("QLabel{color:#1c81db;}"));
}

void TestDateTimeRange::recentDaysEightRewritesTexts()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    // Eight is a case of its own: both fields take the clock's time, 10:30 today, instead of day
    // bounds, and the start field shows no tip.
    QVERIFY(m_couple->setRecentDays(8));
    QCOMPARE(m_start->text(), QStringLiteral("2024-05-20 10:30"));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-20 10:30"));
    QVERIFY(!m_start->tip()->isVisible());
}

void TestDateTimeRange::tipHidesAfterOneSecond()
{
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    m_start->showTip(QStringLiteral("a"), false);
    QVERIFY(m_start->tip()->isVisible());
    QCOMPARE(m_start->tip()->size(),
             QSize(QFontMetrics(m_start->font()).horizontalAdvance(QStringLiteral("a")) + 10, 25));
    // A new tip restarts the second.
    m_start->showTip(QStringLiteral("b"), true);
    // An inactive timer reports -1, so more than 900 ms left shows that it is running with nearly
    // its whole second to go.
    QVERIFY(m_start->tip()->timer()->remainingTime() > 900);
    QCOMPARE(m_start->tip()->text(), QStringLiteral("b"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_start->tip()->isVisible(), 3000);
    QVERIFY(m_start->tip()->text().isEmpty());
}

void TestDateTimeRange::daysAreChinasInAnyZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("China") << QByteArray("Asia/Shanghai");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// 17:00 UTC is 01:00 of the next day in China: that day is today, offered by
// the calendar, taken by the presets and accepted when picked.
void TestDateTimeRange::daysAreChinasInAnyZone()
{
    QFETCH(QByteArray, zone);
    ProcessZone scope(zone);
    // For the New York row this is 13:00 on May 20, and for UTC 17:00 on the same day; a day taken
    // from the local zone would be the 20th instead of China's 21st.
    InstantClock clock(QDateTime(QDate(2024, 5, 20), QTime(17, 0), Qt::UTC));
    Clock::install(&clock);
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(3));
    QCOMPARE(m_start->text(), QStringLiteral("2024-05-18 00:00"));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-21 23:59"));
    // The same instants whatever this machine's zone: China's wall times.
    QCOMPARE(m_couple->endDateTime().toUTC(),
             QDateTime(QDate(2024, 5, 21), QTime(15, 59), Qt::UTC));
    // init() built the fields under the clock of May 20, so limits of February 21 to May 21 show
    // that they have been renewed since.
    QTest::mouseClick(m_end, Qt::LeftButton);
    QCOMPARE(m_end->calendar()->maximumDate(), QDate(2024, 5, 21));
    QCOMPARE(m_end->calendar()->minimumDate(), QDate(2024, 2, 21));
    // pick() clicks the field and expects the calendar to open, so it has to start from a closed
    // one.
    m_end->calendar()->hide();
    pick(m_end, QDate(2024, 5, 21));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-21 23:59"));
    QCOMPARE(m_end->tip()->text(), QStringLiteral("结束时间-现在")); // no refusal
    m_couple->slotSelected(false, QStringLiteral("2024-05-22 23:59"));
    QCOMPARE(m_end->text(), QStringLiteral("2024-05-21 23:59"));
    QCOMPARE(m_end->tip()->text(), QStringLiteral("不能超过今日!"));
    // The local clock dies when this function returns, so Clock must stop pointing to it first.
    Clock::install(m_clock);
}

void TestDateTimeRange::rangeFollowsChinasToday_data()
{
    QTest::addColumn<int>("preset");   // setRecentDays first
    // An invalid date means that no end is picked and the preset stays as it is.
    QTest::addColumn<QDate>("endPick"); // then an end picked, when valid
    QTest::addColumn<int>("hoursOn");   // the clock moved on
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // 10:30 plus 14 hours is 00:30 of May 21 in China, so both ends of the preset move on by a
    // day; with 13 hours it is 23:30 of May 20 and nothing moves.
    QTest::newRow("preset, next day") << 3 << QDate() << 14 << true << "2024-05-18 00:00"
                                      << "2024-05-21 23:59";
    QTest::newRow("preset, same day") << 3 << QDate() << 13 << false << "2024-05-17 00:00"
                                      << "2024-05-20 23:59";
    // After an end was picked on today, the end follows the new day but the start stays at May 13.
    QTest::newRow("end picked on today") << 7 << QDate(2024, 5, 20) << 14 << true
                                         << "2024-05-13 00:00" << "2024-05-21 23:59";
    QTest::newRow("end picked before today") << 7 << QDate(2024, 5, 19) << 40 << false
                                             << "2024-05-13 00:00" << "2024-05-19 23:59";
}

// A range up to China's today stays so once China's midnight passed.
void TestDateTimeRange::rangeFollowsChinasToday()
{
    QFETCH(int, preset);
    QFETCH(QDate, endPick);
    QFETCH(int, hoursOn);
    QFETCH(bool, moved);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // 10:30 in China, whatever this machine's zone.
    InstantClock clock(QDateTime(QDate(2024, 5, 20), QTime(2, 30), Qt::UTC));
    Clock::install(&clock);
    QVERIFY(m_couple->setEditLines(m_start, m_end));
    QVERIFY(m_couple->setRecentDays(preset));
    if (endPick.isValid())
        pick(m_end, endPick);
    clock.advanceSecs(hoursOn * 3600);
    QCOMPARE(m_couple->followToday(), moved);
    QCOMPARE(m_start->text(), start);
    QCOMPARE(m_end->text(), end);
    // A second call finds the range already up to today, so it reports no move.
    QCOMPARE(m_couple->followToday(), false);
    Clock::install(m_clock);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included below, after
// the definition it needs.
NQP_TEST_MAIN(TestDateTimeRange)
#include "tst_datetimerange.moc"
