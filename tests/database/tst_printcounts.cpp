/*
 * Drives the database layer against real user and system files and checks what ends up in them. A
 * fresh fixture is opened before each test with "tester" as the current user, because the history
 * readers are given no user name of their own. Count tests write through print() and read back
 * with plain SQL or loadPrintCounts(). Run tests write history and labels together through
 * PrintRunPages::storeRun(), whose returned run id then picks out one run among several of the
 * same second. The upgrade test swaps in tables of an older layout and reopens the files, since
 * the conversion is expected on opening.
 */
#include "support/DbTestSupport.h"

#include "common/GlobalData.h"
#include "database/OrderRecord.h"
#include "database/PrintRunPages.h"
#include "platform/Clock.h"

#include <QSqlQuery>

// Print counts (tb_job_print_counts), child prints (tb_child_print), import
// records of the user's file, and print history and print checks of
// SysConfig.db.
class TestPrintCounts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void incrementCountsItsOwnKind_data();
    void incrementCountsItsOwnKind();
    void grabbedOrderStartsAtItsPrintStatus_data();
    void grabbedOrderStartsAtItsPrintStatus();
    void loadByKinds_data();
    void loadByKinds();
    void deleteTakesOffWhatWasSent();
    void childPrintOrders();
    void printHistory();
    void printChecks();
    void runsOfOneSecondKeepTheirRows();
    void olderRunTablesUpgradedKeepingRows();
    void importRecords();

private:
    // Reads the user file by plain SQL, so that a test of the write side does not lean on the
    // loaders that other tests check.
    QVariantList userColumn(const QString &sql) const { return column(f->db->userDatabase(), sql); }
    // Counts one print with a fixed client code C1 and customer number M1, which loadByKinds()
    // expects back. QVERIFY returns from this helper only: a failed increment marks the test as
    // failed, yet the calling test runs on.
    void print(const QString &number, const QString &type, const QString &time = QStringLiteral("t"))
    {
        // The increment runs under printCountsMutex, and the lock ends with this helper.
        // deleteTakesOffWhatWasSent() takes the same mutex for its delete, and does so only after
        // its last print() has returned.
        QMutexLocker lock(&printCountsMutex);
        QVERIFY(f->db->incrementPrintCount(number, time, type, QStringLiteral("C1"), QStringLiteral("M1")));
    }

    // Set in init() and dropped in cleanup(), so a test body can use it without a null check.
    std::unique_ptr<DbFixture> f;
};

// Qt Test calls this before every test function and again before every data row, so each row
// starts from newly opened files and no counts of the row before.
void TestPrintCounts::init()
{
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
    // The name is global state outside the fixture. Runs stored for "tester" are visible to
    // loadPrintHistory() and the other readers because it matches; with another name here the
    // history tests would find nothing.
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
}

void TestPrintCounts::cleanup()
{
    // Without this, the next init() would build its new fixture while the old one was still alive,
    // as the assignment destroys the old one only afterwards.
    f.reset();
}

void TestPrintCounts::incrementCountsItsOwnKind_data()
{
    // Prints as "waybill:kind" in order; expected rows "waybill|kind|count".
    QTest::addColumn<QStringList>("prints");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("first print") << QStringList{"KX1:0"} << QStringList{"KX1|0|1"};
    QTest::newRow("second print") << QStringList{"KX1:0", "KX1:0"} << QStringList{"KX1|0|2"};
    QTest::newRow("order list, then child page")
        << QStringList{"KX1:0", "KX1:1"} << QStringList{"KX1|0|1", "KX1|1|1"};
    QTest::newRow("third print counts its own kind only")
        << QStringList{"KX1:0", "KX1:1", "KX1:1"} << QStringList{"KX1|0|1", "KX1|1|2"};
    QTest::newRow("other waybills untouched")
        << QStringList{"KX1:0", "KX2:0", "KX1:0"} << QStringList{"KX1|0|2", "KX2|0|1"};
    // Printed twice on purpose: the quote has to survive both the creation of the row and the
    // later raise of its count.
    QTest::newRow("quote in the number") << QStringList{"A'1:0", "A'1:0"} << QStringList{"A'1|0|2"};
}

// Splits each entry at the colon, so "KX1:0" becomes number KX1 and kind 0, and prints them in
// order. A row is identified by number and kind together.
void TestPrintCounts::incrementCountsItsOwnKind()
{
    QFETCH(QStringList, prints);
    QFETCH(QStringList, rows);
    // Stands in for the print time: the first print gets "1", the second "2". The data rows stay
    // below ten prints, so the largest time is the same whether compared as text or as numbers.
    int n = 0;
    for (const QString &p : prints)
        print(p.section(QLatin1Char(':'), 0, 0), p.section(QLatin1Char(':'), 1), QString::number(++n));
    QStringList got;
    for (const QVariant &v : userColumn(QStringLiteral(
             "select waybill_no || '|' || waybillType || '|' || print_counts from "
             "tb_job_print_counts order by waybill_no, waybillType")))
        got << v.toString();
    QCOMPARE(got, rows);
    // The time is that of the row's last print.
    const QVariantList times = userColumn(QStringLiteral("select max(print_time) from tb_job_print_counts"));
    // In the row "second print" the only table row was created at "1" and must now say "2". An
    // increment that raised the count but left the time alone would fail here.
    QCOMPARE(times.value(0).toString(), QString::number(prints.size()));
}

void TestPrintCounts::grabbedOrderStartsAtItsPrintStatus_data()
{
    QTest::addColumn<int>("printStatus"); // -1: no grab_order_waybill row
    // The count expected after the first print. The second print must then give one more.
    QTest::addColumn<int>("first");
    // The first print stores 3, the print status itself and not 4; the second gives 4. Without a
    // grabbed order the counts are 1 and 2.
    QTest::newRow("printed three times") << 3 << 3;
    QTest::newRow("no grabbed row") << -1 << 1;
}

void TestPrintCounts::grabbedOrderStartsAtItsPrintStatus()
{
    QFETCH(int, printStatus);
    QFETCH(int, first);
    if (printStatus >= 0) {
        auto order = OrderRecord::createComplete();
        // The print below passes this id and not the waybill number KX77, so the grabbed order has
        // to be found by its serSeqId.
        order->serSeqId = QStringLiteral("G-77");
        order->waybillNo = QStringLiteral("KX77");
        order->printStatus = printStatus;
        QVERIFY(f->db->orderOperator().saveOrderRecord(f->db->userDatabase(), order.get(),
                                                       QStringLiteral("grab_order_waybill"), false));
    }
    print(QStringLiteral("G-77"), QStringLiteral("2"));
    QCOMPARE(userColumn(QStringLiteral("select print_counts from tb_job_print_counts")).value(0).toInt(), first);
    print(QStringLiteral("G-77"), QStringLiteral("2"));
    // From the second print on the row's own count is raised. The order still has its old status,
    // so taking the status again would give 3 here instead of 4.
    QCOMPARE(userColumn(QStringLiteral("select print_counts from tb_job_print_counts")).value(0).toInt(), first + 1);
}

void TestPrintCounts::loadByKinds_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("uploader: order list and child") << QList<int>{0, 1} << QStringList{"A", "B"};
    QTest::newRow("grab page") << QList<int>{2} << QStringList{"C"};
    QTest::newRow("order list") << QList<int>{0} << QStringList{"A"};
    // An empty list switches the filter off; it does not mean "match nothing".
    QTest::newRow("no kinds: all") << QList<int>{} << QStringList{"A", "B", "C"};
}

void TestPrintCounts::loadByKinds()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, numbers);
    // One row of each kind, and A alone with a real time, as its fields are compared one by one
    // below.
    print(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("2024-05-06 10:00:00"));
    print(QStringLiteral("B"), QStringLiteral("1"));
    print(QStringLiteral("C"), QStringLiteral("2"));
    const QList<PrintCountRecord> records = f->db->loadPrintCounts(PrintCountFilter::ofTypes(kinds));
    QStringList got;
    for (const PrintCountRecord &r : records)
        got << r.waybillNo;
    QCOMPARE(got, numbers);
    // first() needs a non-empty list. The comparison above guarantees one, since every data row
    // expects at least one number and a mismatch has already left the test.
    const PrintCountRecord &a = records.first();
    // The kinds {2} load C alone, so the field check runs just for the data rows that bring A to
    // the front.
    if (a.waybillNo == QLatin1String("A")) {
        QCOMPARE(a.printCounts, 1);
        QCOMPARE(a.printTime, QStringLiteral("2024-05-06 10:00:00"));
        QCOMPARE(a.waybillType, QStringLiteral("0"));
        QCOMPARE(a.clientCode, QStringLiteral("C1"));
        QCOMPARE(a.custormNo, QStringLiteral("M1"));
    }
}

// Deleting subtracts the counts that were read instead of dropping the rows, so a print made
// between reading and acknowledging is not lost. A row disappears once nothing is left of it.
void TestPrintCounts::deleteTakesOffWhatWasSent()
{
    print(QStringLiteral("A"), QStringLiteral("0"));
    print(QStringLiteral("A"), QStringLiteral("0"));
    print(QStringLiteral("A"), QStringLiteral("1"));
    print(QStringLiteral("B"), QStringLiteral("0"));
    print(QStringLiteral("C"), QStringLiteral("0"));
    print(QStringLiteral("7540000000123"), QStringLiteral("0")); // stored as a number

    // An empty list succeeds and removes nothing. The five rows are A of kind 0, A of kind 1, B, C
    // and the numeric waybill; A's two prints of kind 0 share one row.
    QVERIFY(f->db->deletePrintCounts({}));
    QCOMPARE(userColumn(QStringLiteral("select count(*) from tb_job_print_counts")).value(0).toInt(), 5);

    // The uploader read the order-list rows, then A was printed once more.
    const QList<PrintCountRecord> sent = f->db->loadPrintCounts(PrintCountFilter::ofTypes({0}));
    // A, B, C and the numeric waybill in the order they were first printed. A's row of kind 1 is
    // filtered out. The delete below picks records by these positions.
    QCOMPARE(sent.size(), 4);
    // Although stored as a number, the waybill must come back with the same digits, and the delete
    // must find its row again from that text.
    QCOMPARE(sent.at(3).waybillNo, QStringLiteral("7540000000123"));
    // Raises A of kind 0 from 2 to 3, while the record in sent still says 2.
    print(QStringLiteral("A"), QStringLiteral("0"));
    {
        // Positions 0, 1 and 3 are passed on and position 2, which is C, is left out. The mutex is
        // held over the delete just as print() holds it over an increment.
        QMutexLocker lock(&printCountsMutex);
        // A, B and the numeric waybill acknowledged; C was refused.
        QVERIFY(f->db->deletePrintCounts(sent.mid(0, 2) + sent.mid(3, 1)));
    }
    // Worked through: A of kind 0 had 3 and loses the 2 that were sent, leaving 1. B and the
    // numeric waybill had 1 and lose 1, so their rows are gone. A of kind 1 and C were not in the
    // list.
    QStringList got;
    for (const QVariant &v : userColumn(QStringLiteral(
             "select waybill_no || '|' || waybillType || '|' || print_counts from "
             "tb_job_print_counts order by waybill_no, waybillType")))
        got << v.toString();
    // A keeps the print counted after reading, A's child row and C stay.
    QCOMPARE(got, (QStringList{"A|0|1", "A|1|1", "C|0|1"}));
}

void TestPrintCounts::childPrintOrders()
{
    // The returned pointers own the orders. saveChildPrintOrders() is handed raw pointers, so the
    // owners have to stay in scope during the call.
    auto makeOrder = [](const QString &ser, const QString &waybill) {
        auto r = OrderRecord::createComplete();
        r->serSeqId = ser;
        r->waybillNo = waybill;
        return r;
    };
    auto a = makeOrder(QStringLiteral("S1"), QStringLiteral("KX1"));
    auto b = makeOrder(QStringLiteral("S'2"), QStringLiteral("KX2"));
    // With true the rows are stored with select_status 0, with false further down they get 1. The
    // quote in S'2 checks that ids reach the table unharmed.
    QVERIFY(f->db->saveChildPrintOrders({a.get(), b.get()}, true));
    QCOMPARE(userColumn(QStringLiteral("select sum(select_status) from tb_child_print")).value(0).toInt(), 0);

    // The other reply stores its rows ticked and replaces rows of the same id.
    auto a2 = makeOrder(QStringLiteral("S1"), QStringLiteral("KX1-new"));
    QVERIFY(f->db->saveChildPrintOrders({a2.get()}, false));
    // Saving replaces by serSeqId and does not empty the table first: S1 now has the new waybill
    // and is ticked, while S'2, absent from the second call, keeps KX2 and its 0.
    QCOMPARE(userColumn(QStringLiteral("select waybill_no || ':' || select_status from tb_child_print "
                                       "order by waybill_no")),
             (QVariantList{QStringLiteral("KX1-new:1"), QStringLiteral("KX2:0")}));
    QVERIFY(f->db->saveChildPrintOrders({}, false));

    QVERIFY(f->db->clearChildPrint());
    QCOMPARE(userColumn(QStringLiteral("select count(*) from tb_child_print")).value(0).toInt(), 0);
}

// Checks which run a history query picks and which counts it fills in. The figures within a run
// all differ, so two mixed-up columns would show.
void TestPrintCounts::printHistory()
{
    DatabaseOperator *db = f->db.get();
    const QString user = QStringLiteral("tester");
    PrintHistoryRecord run{QStringLiteral("2024-05-06 10:00:00"), "5", "4", "3", "2", "1", "0"};
    // A value above 0 is the id of the stored run; 0 means nothing was stored, as
    // runsOfOneSecondKeepTheirRows() shows.
    QVERIFY(PrintRunPages::storeRun(db, run, {}, user) > 0);
    PrintHistoryRecord later{QStringLiteral("2024-05-06 11:00:00"), "9", "8", "7", "6", "5", "4"};
    QVERIFY(PrintRunPages::storeRun(db, later, {}, user) > 0);
    // A second run of the same second keeps its own row.
    QVERIFY(PrintRunPages::storeRun(db, run, {}, user) > 0);
    QCOMPARE(column(f->db->systemDatabase(),
                    QStringLiteral("select count(*) from print_history_table where print_time = "
                                   "'2024-05-06 10:00:00'"))
                 .value(0)
                 .toInt(),
             2);
    // Another user's run is not shown to this one.
    QVERIFY(PrintRunPages::storeRun(
                db, {QStringLiteral("2024-05-06 12:00:00"), "1", "1", "1", "1", "1", "1"}, {},
                QStringLiteral("other"))
            > 0);

    PrintHistoryRecord latest;
    // With true and no time the newest run is wanted. That is the one of 11:00, although a run of
    // 10:00 was stored after it, so the print time decides before the order of storing. The 12:00
    // run belongs to "other" and is passed over.
    QVERIFY(f->db->loadPrintHistory(QString(), latest, true));
    QCOMPARE(latest.printTime, later.printTime);
    QCOMPARE(latest.waybillCounts, QStringLiteral("9"));
    QCOMPARE(latest.motherWaybillCounts, QStringLiteral("7"));
    QCOMPARE(latest.invoiceWaybillCounts, QStringLiteral("4"));
    QVERIFY(latest.motherChildCounts.isEmpty()); // not read

    PrintHistoryRecord first;
    // With false the given time selects the run. Two runs share this second, but they carry the
    // same figures, so the checks hold for either of them.
    QVERIFY(f->db->loadPrintHistory(run.printTime, first, false));
    QCOMPARE(first.childWaybillCounts, QStringLiteral("2"));
    QCOMPARE(first.signbackWaybillCounts, QStringLiteral("1"));

    PrintHistoryRecord none;
    none.waybillCounts = QStringLiteral("untouched");
    // A time without a run still returns true and leaves the record as it was. A caller cannot
    // tell from the return value that nothing was found.
    QVERIFY(f->db->loadPrintHistory(QStringLiteral("1999-01-01 00:00:00"), none, false));
    QCOMPARE(none.waybillCounts, QStringLiteral("untouched"));
}

void TestPrintCounts::printChecks()
{
    const QString time = QStringLiteral("2024-05-06 10:00:00");
    QList<PrintCheckRecord> labels;
    // Sequence 2 is put in before sequence 1, so the expected order below can come only from
    // sorting and not from the order of insertion.
    labels << PrintCheckRecord{time, "2", "2-1", "KX2", "O'Brien", "李四", "1", false, true};
    labels << PrintCheckRecord{time, "1", "1-1", "KX1", "张三", "王五", "2", true, false};
    QVERIFY(PrintRunPages::storeRun(f->db.get(), {time, "2", "1", "1", "0", "1", "1"}, labels,
                                    QStringLiteral("tester"))
            > 0);

    // Starts with a leftover row. The size of 2 after loading shows that the loader replaces the
    // content and does not append to it.
    QList<QList<QVariant>> rows{{1}};
    QVERIFY(f->db->loadPrintChecks(time, rows));
    QCOMPARE(rows.size(), 2);
    // The positions form a contract with whoever displays the rows: 0 is the sequence, 1 the
    // label, 2 the time, 3 the waybill number, 4 the se_name, 7 and 8 the two flags.
    QCOMPARE(rows.at(0).size(), 9);
    QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("1"));
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("1-1"));
    QCOMPARE(rows.at(0).at(2).toString(), time);
    QCOMPARE(rows.at(0).at(3).toString(), QStringLiteral("KX1"));
    // The two flags come back in different forms: position 7 as the word 是 or 否, position 8 as
    // plain 1 or 0. KX1 was stored with true and false, so it reads 是 and 0.
    QCOMPARE(rows.at(0).at(7).toString(), QStringLiteral("是"));
    QCOMPARE(rows.at(0).at(8).toString(), QStringLiteral("0"));
    QCOMPARE(rows.at(1).at(4).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(rows.at(1).at(7).toString(), QStringLiteral("否"));
    QCOMPARE(rows.at(1).at(8).toString(), QStringLiteral("1"));

    LogCapture log;
    // Unlike loadPrintHistory(), a time without labels counts as a failure here: false is
    // returned, a message is logged, and the rows of the previous call are cleared.
    QVERIFY(!f->db->loadPrintChecks(QStringLiteral("2000-01-01 00:00:00"), rows));
    QVERIFY(rows.isEmpty());
    QVERIFY(log.contains(QStringLiteral("查询数据为空")));
}

// Two runs in the same second: each keeps its history row, its own labels
// and its own place in the history pages.
void TestPrintCounts::runsOfOneSecondKeepTheirRows()
{
    DatabaseOperator *db = f->db.get();
    const QString time = QStringLiteral("2024-05-06 10:00:00");
    // Each run as a print stores it: history and labels in one transaction.
    const auto storeRun = [&](const PrintHistoryRecord &run, const QList<PrintCheckRecord> &labels) {
        return PrintRunPages::storeRun(db, run, labels, QStringLiteral("tester"));
    };
    // The first run gets two labels and the second one, all with the same time, so the time alone
    // could not tell whose labels are whose.
    const qint64 first = storeRun(
        {time, "2", "2", "1", "1", "0", "0"},
        {PrintCheckRecord{time, "1", "1-1", "KX1", "张三", "王五", "2", false, false},
         PrintCheckRecord{time, "2", "2-1", "KX1-2", "张三", "王五", "2", false, false}});
    const qint64 second = storeRun(
        {time, "1", "1", "1", "0", "0", "0"},
        {PrintCheckRecord{time, "1", "1-2", "KX9", "李四", "赵六", "1", false, false}});
    QVERIFY(first > 0);
    // Ids grow with each stored run. That is what puts runs of the same second in order.
    QVERIFY(second > first);

    QList<QList<QVariant>> rows;
    QVERIFY(PrintRunPages::runLabels(db, time, first, rows));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(3).toString(), QStringLiteral("KX1-2"));
    QCOMPARE(rows.at(1).at(7).toString(), QStringLiteral("否"));
    // The list still holds the first run's two labels; a size of 1 shows that they were replaced.
    QVERIFY(PrintRunPages::runLabels(db, time, second, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(3).toString(), QStringLiteral("KX9"));
    QCOMPARE(PrintRunPages::checkCount(db, time, first), 2);
    QCOMPARE(PrintRunPages::checkCount(db, time, second), 1);
    QSqlQuery labels;
    // With the run id as last argument the page is limited to that run: KX9 is its only row,
    // although three labels share this time.
    QVERIFY(PrintRunPages::checkPage(db, time, 0, 50, labels, second));
    QVERIFY(labels.next());
    QCOMPARE(labels.value(QStringLiteral("waybill_no")).toString(), QStringLiteral("KX9"));
    QVERIFY(!labels.next());

    PrintHistoryRecord byRun;
    QVERIFY(PrintRunPages::loadRun(db, first, byRun));
    QCOMPARE(byRun.waybillCounts, QStringLiteral("2"));
    QCOMPARE(byRun.printTime, time);
    QVERIFY(PrintRunPages::loadRun(db, second, byRun));
    QCOMPARE(byRun.waybillCounts, QStringLiteral("1"));
    PrintHistoryRecord latest;
    // Both runs have the same print time, so the higher run id breaks the tie and the second run,
    // with count 1, is the latest.
    QVERIFY(db->loadPrintHistory(QString(), latest, true));
    QCOMPARE(latest.waybillCounts, QStringLiteral("1"));

    // The pages number both runs, the later one first.
    QCOMPARE(PrintRunPages::historyCount(db), 2);
    QSqlQuery page;
    QVERIFY(PrintRunPages::historyPage(db, 0, 50, page));
    // Row numbers start at 1 with the newest run, so the entries read "row:count": 1:1 for the
    // second run and 2:2 for the first.
    QStringList shown;
    while (page.next())
        shown << page.value(QStringLiteral("rowNum")).toString() + QLatin1Char(':')
                     + page.value(QStringLiteral("waybill_counts")).toString();
    QCOMPARE(shown, (QStringList{QStringLiteral("1:1"), QStringLiteral("2:2")}));
    // Turns a row number of the history pages back into a run id. Row 3 lies past the last of the
    // two runs and gives 0, which no stored run has.
    QCOMPARE(PrintRunPages::historyRunId(db, 1), second);
    QCOMPARE(PrintRunPages::historyRunId(db, 2), first);
    QCOMPARE(PrintRunPages::historyRunId(db, 3), qint64(0));

    // A run the file refuses is logged and not reported as stored.
    {
        // The block ends the query before the next store, so that no statement stays open on the
        // connection. With the table gone, storing the history row must fail.
        QSqlQuery drop(db->systemDatabase());
        QVERIFY(drop.exec(QStringLiteral("drop table print_history_table")));
    }
    LogCapture log;
    // Passes a label along with the run on purpose: its table still exists, so only the shared
    // transaction keeps KX7 out of it.
    QCOMPARE(storeRun({time, "1", "1", "1", "0", "0", "0"},
                      {PrintCheckRecord{time, "1", "1-3", "KX7", "李四", "赵六", "1", false, false}}),
             qint64(0));
    QVERIFY(log.contains(QStringLiteral("数据库操作失败， SQL[insert into print_history_table]")));
    // Nothing of the run is kept, its labels neither.
    QCOMPARE(column(db->systemDatabase(),
                    QStringLiteral("select count(*) from print_check_table where waybill_no = 'KX7'"))
                 .value(0)
                 .toInt(),
             0);
}

// A SysConfig.db of an older version, its history keyed by the print time:
// opening it keeps every run and label, and then two runs of one second fit.
void TestPrintCounts::olderRunTablesUpgradedKeepingRows()
{
    {
        // Removes the current tables that init() had created and builds the older ones by hand.
        // The query has to be gone before restart(), hence the block.
        QSqlQuery s(f->db->systemDatabase());
        QVERIFY(s.exec(QStringLiteral("drop table print_history_table")));
        QVERIFY(s.exec(QStringLiteral("drop table print_check_table")));
        // There is no run id, and the primary key on print_time allows one run per second.
        QVERIFY(s.exec(QStringLiteral(
            "CREATE TABLE print_history_table (print_time DATETIME PRIMARY KEY, user_name VARCHAR "
            "NOT NULL, waybill_counts INT DEFAULT (0), mother_child_counts INT DEFAULT (0), "
            "mother_waybill_counts INT DEFAULT (0), child_waybill_counts INT DEFAULT (0), "
            "signback_waybill_counts INT DEFAULT (0), invoice_waybill_counts INT DEFAULT (0));")));
        // Labels are tied to their run by print_time alone, so the upgraded file has nothing else
        // to find them by.
        QVERIFY(s.exec(QStringLiteral(
            "CREATE TABLE print_check_table (id INTEGER PRIMARY KEY AUTOINCREMENT, user_name "
            "VARCHAR NOT NULL, print_time DATETIME NOT NULL, print_sequence INT, print_lable "
            "VARCHAR, waybill_no VARCHAR, se_name VARCHAR, re_name VARCHAR, package_counts INT, "
            "is_signback_waybill BOOLEAN, is_invoice_waybill BOOLEAN);")));
        // The later run goes in first. The ids expected below therefore show that the upgrade
        // numbers the runs by time and not by their place in the old table.
        QVERIFY(s.exec(QStringLiteral(
            "insert into print_history_table values ('2024-05-06 11:00:00', 'tester', 3, 3, 1, 2, "
            "0, 0), ('2024-05-06 10:00:00', 'tester', 1, 1, 1, 0, 0, 0)")));
        QVERIFY(s.exec(QStringLiteral(
            "insert into print_check_table (user_name, print_time, print_sequence, print_lable, "
            "waybill_no, se_name, re_name, package_counts, is_signback_waybill, "
            "is_invoice_waybill) values ('tester', '2024-05-06 10:00:00', 1, '1-1', 'KX1', "
            "'张三', '王五', 1, 0, 0)")));
    }
    f->restart();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
    // The upgraded tables must match the stored schema snapshot, so a change to the schema has to
    // reach both the upgrade and schema_sysconfig.txt.
    QCOMPARE(schemaSnapshot(f->db->systemDatabase()),
             snapshotFile(QStringLiteral("schema_sysconfig.txt")));
    // The run of 10:00 becomes run 1 with count 1, the run of 11:00 becomes run 2 with count 3.
    QCOMPARE(column(f->db->systemDatabase(),
                    QStringLiteral("select run_id || ' ' || print_time || ' ' || waybill_counts "
                                   "from print_history_table order by run_id")),
             (QVariantList{QStringLiteral("1 2024-05-06 10:00:00 1"),
                           QStringLiteral("2 2024-05-06 11:00:00 3")}));
    // The kept label is found for its run by its time.
    QList<QList<QVariant>> rows;
    QVERIFY(PrintRunPages::runLabels(f->db.get(), QStringLiteral("2024-05-06 10:00:00"), 1, rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(3).toString(), QStringLiteral("KX1"));
    // A new run of an existing second keeps its row.
    QCOMPARE(PrintRunPages::storeRun(f->db.get(),
                                     {QStringLiteral("2024-05-06 11:00:00"), "1", "1", "1", "0",
                                      "0", "0"},
                                     {}, QStringLiteral("tester")),
             qint64(3));
    // Runs 2 and 3 now share 11:00, and the higher id wins.
    QCOMPARE(PrintRunPages::newestRunAt(f->db.get(), QStringLiteral("2024-05-06 11:00:00")),
             qint64(3));
    // Opening again changes nothing.
    f->restart();
    // The upgrade must recognise a file that is already converted. Three rows are the two old runs
    // plus the one stored above.
    QVERIFY(f->openSystemFiles());
    QCOMPARE(column(f->db->systemDatabase(),
                    QStringLiteral("select count(*) from print_history_table"))
                 .value(0)
                 .toInt(),
             3);
}

void TestPrintCounts::importRecords()
{
    // A fixed clock makes the recorded import times exact and lets the test move on an hour
    // without waiting.
    ManualClock clock(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 0)));
    Clock::install(&clock);
    // Declared after the clock, so it is destroyed before it, and the global pointer is taken back
    // while the clock still exists. It also runs when a failed check leaves the test early.
    struct Restore { ~Restore() { Clock::install(nullptr); } } restore;
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // An unknown file gives a null string, which is how a caller can tell "never imported" from a
    // time.
    QVERIFY(f->db->importTime(md5).isNull());
    QVERIFY(f->db->recordImport(md5));
    QCOMPARE(f->db->importTime(md5), QStringLiteral("2024-05-06 09:30:00"));
    clock.advanceSecs(3600);
    QVERIFY(f->db->recordImport(md5)); // replaced, not added
    QCOMPARE(f->db->importTime(md5), QStringLiteral("2024-05-06 10:30:00"));
    QCOMPARE(userColumn(QStringLiteral("select count(*) from tb_import_records")).value(0).toInt(), 1);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included below it or the test will not link.
NQP_TEST_MAIN(TestPrintCounts)
#include "tst_printcounts.moc"
