/*
 * Checks what the database layer writes for a day's usage and hands out later. Before each test
 * init() installs a manual clock and then opens a new fixture, so the tests choose the day and
 * start with empty tables. A test calls the statistic methods of f->db, then reads the result back
 * with plain SQL or, for past days, through loadPendingStatistics(). The day is taken from the
 * clock at the moment of the call, so the clock has to be set before a counter or export is
 * recorded.
 */
#include "support/DbTestSupport.h"

#include "common/HelperFunctions.h"
#include "platform/Clock.h"

#include <QSqlQuery>

// Daily usage counters (tb_statistical) and export records
// (tb_statistical_export_order); the day comes from the clock.
class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void countersOfADay_data();
    void countersOfADay();
    void wrongTypeWritesNothing_data();
    void wrongTypeWritesNothing();
    void printBillType();
    void exports();
    void pendingDaysCarryTheirOwnExports();
    void deleteDays();

private:
    QVariantList col(const QString &sql) const { return column(f->db->userDatabase(), sql); }
    // Moves only the clock, within May 2024; rows already written keep the day they were stored
    // under.
    void setDay(int day, int hour = 10) { clock->set(QDateTime(QDate(2024, 5, day), QTime(hour, 0))); }
    // Takes its export time from the clock, so setDay() must come before it: after setDay(3) the
    // time reads 2024-05-03 10:00:00.
    OrderExportInfo exportOf(const QString &conditions, int rows, int type) const
    {
        return OrderExportInfo{Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                               conditions, rows, type};
    }

    std::unique_ptr<DbFixture> f;
    // Owned here, while Clock holds a plain pointer to it. Members are destroyed in reverse order,
    // which would end the clock before the fixture, so cleanup() releases both explicitly.
    std::unique_ptr<ManualClock> clock;
};

// Qt Test runs this before every data row too, so no row sees the counters of the one before it.
// The clock is installed first, so that opening the fixture already happens on 2024-05-06.
void TestStatistics::init()
{
    clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    Clock::install(clock.get());
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
}

// Reverse of init(): the fixture closes while the clock still works, and the clock is uninstalled
// before it is destroyed, so Clock never points to a dead object.
void TestStatistics::cleanup()
{
    f.reset();
    Clock::install(nullptr);
    clock.reset();
}

void TestStatistics::countersOfADay_data()
{
    // Events as "type" (count one) or "type+amount"; expected column value.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("value");
    QTest::newRow("first save") << QStringList{"0"} << "create_order_save" << 1;
    QTest::newRow("second save") << QStringList{"0", "0"} << "create_order_save" << 2;
    QTest::newRow("last counted type") << QStringList{"8", "8", "8"} << "grap_order_times" << 3;
    // No row exists for the day yet, so adding an amount has to create it, just as counting does.
    QTest::newRow("amount starts the day") << QStringList{"9+5"} << "grap_order_total" << 5;
    QTest::newRow("amounts add up") << QStringList{"9+5", "9+3"} << "grap_order_total" << 8;
    // Both kinds of event must land in the same row: the sum over the counters is then 1 + 4 = 5.
    QTest::newRow("amount after a count") << QStringList{"0", "10+4"} << "grap_print_times" << 4;
}

void TestStatistics::countersOfADay()
{
    QFETCH(QStringList, events);
    QFETCH(QString, counter);
    QFETCH(int, value);
    for (const QString &e : events) {
        // "9+5" splits into type 9 and amount 5; "0" has no plus sign and is counted once.
        if (e.contains(QLatin1Char('+')))
            QVERIFY(f->db->addStatistic(e.section(QLatin1Char('+'), 0, 0).toInt(), e.section(QLatin1Char('+'), 1).toInt()));
        else
            QVERIFY(f->db->incrementStatistic(e.toInt()));
    }
    QSqlQuery row(f->db->userDatabase());
    // The column name goes in as text because SQL can't bind an identifier. The sum also proves
    // that no counter is NULL: a single NULL would make the whole sum NULL, which reads as 0 and
    // misses the total.
    QVERIFY(row.exec(QStringLiteral("select %1, create_order_save + create_order_cancel + "
                                    "batch_import_order + model_download + create_import_model + "
                                    "hk_tip_window_save + hk_tip_window_cancel + hk_tip_window_help "
                                    "+ grap_order_times + grap_order_total + grap_print_times, "
                                    "print_bill_type, ip_addr, mac_addr, create_time from "
                                    "tb_statistical").arg(counter)));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), value);
    int total = 0;
    for (const QString &e : events)
        total += e.contains(QLatin1Char('+')) ? e.section(QLatin1Char('+'), 1).toInt() : 1;
    QCOMPARE(row.value(1).toInt(), total); // every other counter stayed 0
    QVERIFY(row.value(2).isNull());
    QCOMPARE(row.value(3).toString(), localIPv4Address());
    QCOMPARE(row.value(4).toString(), localMacAddress());
    QCOMPARE(row.value(5).toString(), QStringLiteral("2024-05-06"));
    // All events of one day share one row.
    QVERIFY(!row.next());
}

void TestStatistics::wrongTypeWritesNothing_data()
{
    QTest::addColumn<bool>("amount");
    QTest::addColumn<int>("type");
    // Types 9 and 10 take amounts and must not be counted; the reverse case below passes type 3,
    // which is counted, with an amount.
    QTest::newRow("count of an amount type") << false << 9;
    QTest::newRow("count of an unknown type") << false << -1;
    QTest::newRow("amount of a counted type") << true << 3;
    QTest::newRow("amount of an unknown type") << true << 11;
}

void TestStatistics::wrongTypeWritesNothing()
{
    QFETCH(bool, amount);
    QFETCH(int, type);
    // Must exist before the call to catch the message logged during it.
    LogCapture log;
    // Refused: nothing is written, and the caller hears so.
    if (amount)
        QVERIFY(!f->db->addStatistic(type, 2));
    else
        QVERIFY(!f->db->incrementStatistic(type));
    QVERIFY(log.contains(QStringLiteral("更新埋点信息错误, 未知类型: %1").arg(type)));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical")).value(0).toInt(), 0);
}

void TestStatistics::printBillType()
{
    // An empty type is accepted but must not create a row for the day.
    QVERIFY(f->db->recordPrintBillType(QString()));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical")).value(0).toInt(), 0);
    QVERIFY(f->db->recordPrintBillType(QStringLiteral("100mm*150mm")));
    // The comparison with a one-element list also checks that there is one row, and a NULL counter
    // would turn the joined text into NULL.
    QCOMPARE(col(QStringLiteral("select print_bill_type || ':' || create_order_save from tb_statistical")),
             (QVariantList{QStringLiteral("100mm*150mm:0")}));
    QVERIFY(f->db->incrementStatistic(0));
    QVERIFY(f->db->recordPrintBillType(QStringLiteral("Secret_A4")));
    // The later type replaces the earlier one, and the count made in between survives.
    QCOMPARE(col(QStringLiteral("select print_bill_type || ':' || create_order_save from tb_statistical")),
             (QVariantList{QStringLiteral("Secret_A4:1")}));
}

void TestStatistics::exports()
{
    // An export of no records reports success and leaves no trace.
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("all"), 0, 0)));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical_export_order")).value(0).toInt(), 0);
    // Both kinds of quotes have to come back unchanged, so the text must reach the table as a
    // value and not as part of the statement.
    const QString conditions = QStringLiteral("收件人 = \"O'Neil\" and 状态 = '已签收'");
    QVERIFY(f->db->insertExportStatistic(exportOf(conditions, 12, 1)));
    QSqlQuery row(f->db->userDatabase());
    QVERIFY(row.exec(QStringLiteral("select create_time, export_conditions, order_records, "
                                    "export_time, export_type from tb_statistical_export_order")));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("2024-05-06"));
    QCOMPARE(row.value(1).toString(), conditions);
    QCOMPARE(row.value(2).toInt(), 12);
    QCOMPARE(row.value(3).toString(), QStringLiteral("2024-05-06 10:00:00"));
    QCOMPARE(row.value(4).toInt(), 1);
}

void TestStatistics::pendingDaysCarryTheirOwnExports()
{
    // Only today: nothing pending.
    QVERIFY(f->db->incrementStatistic(1));
    QList<StatisticalDayInfo> pending;
    f->db->loadPendingStatistics(pending);
    QVERIFY(pending.isEmpty());

    // Day 3: counters and two exports; day 4: an export only (no counters);
    // day 5: counters and one export; today (6): counters and an export.
    setDay(3);
    QVERIFY(f->db->incrementStatistic(0));
    QVERIFY(f->db->recordPrintBillType(QStringLiteral("100mm*180mm")));
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("a"), 1, 0)));
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("b"), 2, 3)));
    setDay(4);
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("lonely"), 4, 0)));
    // An hour before midnight still belongs to day 5.
    setDay(5, 23);
    QVERIFY(f->db->addStatistic(10, 7));
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("c"), 3, 2)));
    setDay(6);
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("today"), 9, 0)));

    // The blank entry shows that loading appends: 1 + 3 pending days = 4. Today stays out although
    // it has both counters and an export.
    pending = {StatisticalDayInfo()};
    f->db->loadPendingStatistics(pending);
    QCOMPARE(pending.size(), 4); // appended, by day
    QVERIFY(pending.at(0).orderExportInfo.isEmpty());
    // d3, d4 and d5 refer into pending, so the list must not change until deleteStatistics() has
    // used them.
    const StatisticalDayInfo &d3 = pending.at(1);
    QCOMPARE(d3.create_time, QStringLiteral("2024-05-03"));
    QCOMPARE(d3.create_order_save, 1);
    QCOMPARE(d3.print_bill_type, QStringLiteral("100mm*180mm"));
    QCOMPARE(d3.ip_addr, localIPv4Address());
    QCOMPARE(d3.orderExportInfo.size(), 2);
    QCOMPARE(d3.orderExportInfo.at(0).exportConditions, QStringLiteral("a"));
    QCOMPARE(d3.orderExportInfo.at(1).exportType, 3);
    QCOMPARE(d3.orderExportInfo.at(1).orderRecords, 2);
    QCOMPARE(d3.orderExportInfo.at(1).exportTime, QStringLiteral("2024-05-03 10:00:00"));
    // The day of exports only: zero counters, this machine, its export.
    const StatisticalDayInfo &d4 = pending.at(2);
    QCOMPARE(d4.create_time, QStringLiteral("2024-05-04"));
    QCOMPARE(d4.create_order_save, 0);
    QCOMPARE(d4.grap_print_times, 0);
    // Passes for a null string as well as an empty one, since QString compares them equal.
    QCOMPARE(d4.print_bill_type, QString());
    QCOMPARE(d4.ip_addr, localIPv4Address());
    QCOMPARE(d4.mac_addr, localMacAddress());
    QCOMPARE(d4.orderExportInfo.size(), 1);
    QCOMPARE(d4.orderExportInfo.at(0).exportConditions, QStringLiteral("lonely"));
    QCOMPARE(d4.orderExportInfo.at(0).orderRecords, 4);
    const StatisticalDayInfo &d5 = pending.at(3);
    QCOMPARE(d5.create_time, QStringLiteral("2024-05-05"));
    QCOMPARE(d5.grap_print_times, 7);
    QCOMPARE(d5.create_order_save, 0);
    QCOMPARE(d5.orderExportInfo.size(), 1);
    QCOMPARE(d5.orderExportInfo.at(0).exportConditions, QStringLiteral("c"));

    // A day not yet taken keeps its rows; the taken days go, exports and all.
    QVERIFY(f->db->deleteStatistics({d3.create_time, d5.create_time}));
    QCOMPARE(col(QStringLiteral("select export_conditions from tb_statistical_export_order order by create_time")),
             (QVariantList{QStringLiteral("lonely"), QStringLiteral("today")}));
    QVERIFY(f->db->deleteStatistics({d4.create_time}));
    QCOMPARE(col(QStringLiteral("select create_time from tb_statistical")),
             (QVariantList{QStringLiteral("2024-05-06")}));
    QCOMPARE(col(QStringLiteral("select export_conditions from tb_statistical_export_order order by create_time")),
             (QVariantList{QStringLiteral("today")}));
    // Today's export alone is not pending yet.
    pending.clear();
    f->db->loadPendingStatistics(pending);
    QVERIFY(pending.isEmpty());
}

void TestStatistics::deleteDays()
{
    setDay(2);
    QVERIFY(f->db->incrementStatistic(0));
    QVERIFY(f->db->insertExportStatistic(exportOf(QStringLiteral("x"), 1, 0)));
    // An empty list deletes nothing; it doesn't mean all days.
    QVERIFY(f->db->deleteStatistics({}));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical")).value(0).toInt(), 1);
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical_export_order")).value(0).toInt(), 1);
    // With the stray quote the text equals no stored day: the call succeeds and the row stays.
    QVERIFY(f->db->deleteStatistics({QStringLiteral("2024-05-02'")}));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical")).value(0).toInt(), 1);
    QVERIFY(f->db->deleteStatistics({QStringLiteral("2024-05-02")}));
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical")).value(0).toInt(), 0);
    QCOMPARE(col(QStringLiteral("select count(*) from tb_statistical_export_order")).value(0).toInt(), 0);
}

NQP_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
