// The delivery page's counters after check marks, pages, tiles and a filter
// search: always what a fresh count of the table gives; a check click reads
// its own row and no other; the page's counts, counters and pages run over
// the file's indexes. On a real encrypted file (and the sandbox gateway for
// the filter search).
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSqlRecord>

#include "CatalogueScope.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"
#include "support/StatementTrace.h"

#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/DeliveryCounters.h"
#include "print/DeliveryTabs.h"
#include "print/OrderFilterCondition.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"

namespace {

// rows orders in the list, one in ten of status 0, the others of status 1,
// created a second apart.
bool insertOrders(DeliveryFixture &fx, int rows)
{
    // The first i is selected before the limit is looked at, so even rows = 0 would insert one
    // order. Subtracting i from the time makes KX1 the newest. With 4000 rows, i = 10, 20 up to
    // 4000 gives 400 orders of status 0 and 3600 of status 1.
    return fx.db()->exec(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into order_waybill (waybill_no, order_status, create_time) "
            "select 'KX' || i, case i % 10 when 0 then '0' else '1' end, "
            "datetime(1765432109 - i, 'unixepoch') from n")
            .arg(rows));
}


QStringList tileCounts(const PrintTheDelivery &page)
{
    // The texts come in the order of statusTiles(), since the caller compares the whole list with
    // DeliveryTabs::tileTexts() entry by entry.
    QStringList out;
    for (TableViewTitleLabel *tile : page.statusTiles())
        out << tile->countLabel->text();
    return out;
}

// The fourteen numbers, each from its own query over the whole table.
DatabaseOperator::OrderCounters freshCount(DeliveryFixture &fx)
{
    // Text that is no number becomes 0. A SUM over no rows is NULL in SQL, so the piece counts
    // come out as 0 when no order matches.
    const auto n = [&fx](const char *sql) {
        return fx.column(QString::fromUtf8(sql)).value(0).toInt();
    };
    // An order that was never printed can be stored in three ways, and NULL has to be asked for by
    // name because no comparison with it is true.
    const char never[] = "(print_status = '0' or print_status = '' or print_status is NULL)";
    DatabaseOperator::OrderCounters c;
    c.total = n("select count(seq_id) from order_waybill");
    c.unsubmitted = n("select count(seq_id) from order_waybill where order_status = '0'");
    // Orders of status 0 are left out here because they are counted as unsubmitted. Cancelled ones
    // (7) stay in as long as they were never printed.
    c.unprinted = fx.column(QStringLiteral("select count(seq_id) from order_waybill where %1 "
                                           "and order_status > '0'")
                                .arg(never))
                      .value(0)
                      .toInt();
    // Only the print count decides, so a cancelled order that was printed counts here and among
    // the cancelled as well.
    c.printed = n("select count(seq_id) from order_waybill where print_status > '0'");
    c.printedPieces = n("select SUM(parcel_quantity) from order_waybill where print_status > '0'");
    c.cancelled = n("select count(seq_id) from order_waybill where order_status = '7'");
    c.cancelledPieces =
        n("select SUM(parcel_quantity) from order_waybill where order_status = '7'");
    c.selected = n("select count(seq_id) from order_waybill where select_status = '1'");
    c.selectedUnsubmitted = n("select count(seq_id) from order_waybill where order_status = '0' "
                              "and select_status = '1'");
    // Unlike the unprinted total above, this one sets no condition on order_status: a checked
    // order of status 0 without a print counts both here and in selectedUnsubmitted.
    c.selectedUnprinted = fx.column(QStringLiteral("select count(seq_id) from order_waybill "
                                                   "where %1 and select_status = '1'")
                                        .arg(never))
                              .value(0)
                              .toInt();
    c.selectedPrinted = n("select count(seq_id) from order_waybill where print_status > '0' and "
                          "select_status = '1'");
    c.selectedPrintedPieces = n("select SUM(parcel_quantity) from order_waybill where "
                                "print_status > '0' and select_status = '1'");
    c.selectedCancelled = n("select count(seq_id) from order_waybill where order_status = '7' "
                            "and select_status = '1'");
    c.selectedCancelledPieces = n("select SUM(parcel_quantity) from order_waybill where "
                                  "order_status = '7' and select_status = '1'");
    return c;
}

// 25 orders (two pages) of every tile, with print counts stored as 0, 1, 2,
// '' and NULL, some of several pieces, and a cancelled order that was
// printed.
void seedMix(DeliveryFixture &fx)
{
    // Status 0 goes to i = 0, 5, 10, 15 and 20. The 7 goes to 7 and 23 only, as 15 is already
    // taken by the first test. The other 18 orders are of status 1. The number also serves as the
    // minute, so W7 is created at 10:07 and each order has its own time.
    for (int i = 0; i < 25; ++i) {
        const QString status = i % 5 == 0 ? "0" : (i % 8 == 7 ? "7" : "1");
        fx.addOrder(QStringLiteral("W%1").arg(i), status, QStringLiteral("收件人%1").arg(i), 0,
                    QStringLiteral("2026-12-10 10:%1:00.000").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Ties the pieces to the print count: 0 prints go with 1 piece, 1 with 2, and 2 with 3, so a
    // sum of pieces can't be mistaken for a count of orders. It has to run before the next two
    // updates, because W1 and W2 are of status 1 and would lose their '' and NULL to it.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = seq_id % 3, parcel_quantity = 1 + "
                          "seq_id % 3 where order_status = 1"));
    QVERIFY(fx.db()->exec("update order_waybill set print_status = '' where waybill_no = 'W1'"));
    QVERIFY(fx.db()->exec("update order_waybill set print_status = NULL where waybill_no = 'W2'"));
    // W7 is of status 7, which the first update passed over. This makes it the order that is both
    // cancelled and printed.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 1, parcel_quantity = 2 where "
                          "waybill_no = 'W7'"));
}

// Orders as the gateway's search lists them.
QJsonArray serverOrders(int count)
{
    // With count = 30, the orders 5, 11, 17, 23 and 29 are cancelled and 25 are submitted, the
    // number the filter step waits for. createTime is in milliseconds and written as a double,
    // since it is too large for a 32-bit int but still exact in a double.
    QJsonArray orders;
    for (int i = 0; i < count; ++i)
        orders.append(
            QJsonObject{{"waybillNo", QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {"allWaybillNo", QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'))},
                        {"orderId", QStringLiteral("O%1").arg(i)},
                        {"orderStatus", i % 6 == 5 ? 7 : 1},
                        {"printStatus", i % 3},
                        {"reContact", QStringLiteral("收件人%1").arg(i)},
                        {"createTime", 1765432109876.0 + i}});
    return orders;
}

} // namespace

// Two kinds of check share the fixture. Some compare what the page shows with freshCount(), which
// takes nothing from the page. The others trace the statements on the page's own connection and
// judge their steps or their query plans.
class TestDeliveryCounters : public QObject
{
    Q_OBJECT

private slots:
    void countersFollowEveryChange_data();
    void countersFollowEveryChange();
    void clickReadsOnlyItsRow();
    void countsAndPagesUseIndexes();
    void pageBuildPassesOverTheOrdersOnce();
    void largeCountsShowWhole_data();
    void largeCountsShowWhole();
};

void TestDeliveryCounters::countersFollowEveryChange_data()
{
    // A row is a script of steps parted by semicolons, each a verb and at most one argument:
    // "check n" clicks row n of the list shown, "all on" or "all off" works the header box, "page
    // n" and "tab n" move, and "filter" searches.
    QTest::addColumn<QString>("steps");
    QTest::newRow("check") << "check 0";
    QTest::newRow("check, uncheck") << "check 0;check 0";
    QTest::newRow("check all, uncheck one") << "check 1;all on;check 3";
    QTest::newRow("check all, uncheck all") << "check 2;check 5;all on;all off";
    // The 25 orders make one page of 20 and one of 5, so the row numbers stay below 5 to be valid
    // on either page.
    QTest::newRow("page change") << "check 0;page 1;check 2;check 4;page 0;check 0;check 1";
    QTest::newRow("tab change")
        << "check 0;tab 3;check 0;all on;tab 1;check 1;tab 4;all off;check 0;tab 2;check 0";
    QTest::newRow("filter change") << "check 0;check 3;filter;check 0;check 1;all on;check 2";
}

void TestDeliveryCounters::countersFollowEveryChange()
{
    QFETCH(QString, steps);
    // Only the script with a search needs the fixture's gateway, so the others run on the file
    // alone.
    const bool filter = steps.contains("filter");
    DeliveryFixture fx(filter);
    QVERIFY(fx.isValid());
    seedMix(fx);
    if (filter)
        fx.state()["orders"] = serverOrders(30);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.totalPages(), 2);

    for (const QString &step : steps.split(';')) {
        // A verb without a number, as in "filter" or "all on", gives n = 0, which those branches
        // don't use.
        const QString verb = step.section(' ', 0, 0);
        const int n = step.section(' ', 1, 1).toInt();
        if (verb == "check") {
            QVERIFY2(n < page.model()->rowCount(), qPrintable(step));
            // The key and the old mark are taken before the click. Afterwards the model shows the
            // new mark, and the key finds the same order in the file, whatever its row.
            const int seqId = page.model()->record(n).value("seq_id").toInt();
            const bool before = page.model()->isRowChecked(n);
            page.slot_checkBoxClicked(page.model()->index(n, 0));
            QCOMPARE(page.model()->isRowChecked(n), !before);
            // The mark has to be in the file too, not just in the model, as freshCount() reads the
            // file.
            QCOMPARE(fx.column(QString("select select_status from order_waybill where seq_id = %1")
                                   .arg(seqId)),
                     QStringList{before ? "0" : "1"});
        } else if (verb == "all") {
            // The header's signal is sent directly, so the page gets the request as from the box
            // without a mouse event. Only "all on" ends in "on", so "all off" sends false.
            emit page.m_headerView->checkStatus(step.endsWith("on"));
            // The statement runs off the GUI thread; the page follows its end.
            QTRY_VERIFY(page.checkAllRunner()->isSettled());
        } else if (verb == "page") {
            page.slot_pageJump(uint(n));
        } else if (verb == "tab") {
            // One number serves as both the tile's place in statusTiles() and its Task_Status
            // value, so the two orders have to agree.
            emit page.statusTiles().at(n)->clicked(Task_Status(n));
        } else if (verb == "filter") {
            page.requestThread()->setTimeout(5000);
            QJsonObject query{{"orderStatus", "1"}};
            // The search takes two forms of the filter: the query for the gateway, and an SQL
            // condition for the local list whose ? is filled from the value list.
            page.slot_filterOrderClicked(query, {QStringLiteral("re_contact like '%' || ? || '%'"),
                                                 {QStringLiteral("收件人1")}});
            // The gateway answers with its 25 submitted orders.
            QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), 25, 20000);
            // The search's store and its un-tick run off the GUI thread; the
            // page follows their end.
            QTRY_VERIFY_WITH_TIMEOUT(pageSettled(page), 20000);
            // Comparing rows with a count over the whole table works only while the matches fit
            // one page. 收件人1 also matches 10 to 19: 11 seeded orders, and 9 from the gateway
            // because 11 and 17 are cancelled there. That is at most 20, a full page; more
            // matching orders in the seed would break this.
            QCOMPARE(page.model()->rowCount(), fx.orderCount("re_contact like '%收件人1%'"));
            QVERIFY(page.model()->rowCount() > 3);
        }
        // Checked after every step, so a counter that drifts is caught at the step that caused it
        // and not at the end of the script.
        const DatabaseOperator::OrderCounters fresh = freshCount(fx);
        // Failed queries would read as zeros, so an empty total is refused before anything is
        // compared with it.
        QVERIFY2(fresh.total > 0, qPrintable(step));
        QCOMPARE(tileCounts(page), DeliveryTabs::tileTexts(fresh));
        QCOMPARE(page.m_countLabel->text(), DeliveryTabs::selectionText(fresh));
        DatabaseOperator::OrderCounters counted;
        // The labels could agree while the query behind orderCounters() is wrong, or the other way
        // round, so the query's own result is compared as well.
        QVERIFY(fx.db()->orderCounters(counted));
        QVERIFY2(counted == fresh, qPrintable(step));
    }
}

// A click on a table of many rows reads and writes its row: fewer
// statement steps in all than the table has rows.
void TestDeliveryCounters::clickReadsOnlyItsRow()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int rows = 4000;
    QVERIFY(fx.db()->exec(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into order_waybill (waybill_no, order_id, order_status, print_status, "
            "parcel_quantity, create_time, select_status) select 'KX' || i, 'O' || i, case i % 10 "
            "when 0 then '0' when 9 then '7' else '1' end, i % 3, 1 + i % 4, "
            "datetime(1765432109 - i, 'unixepoch'), 0 from n")
            .arg(rows)));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    for (int click = 0; click < 2; ++click) {
        // Begun after the page is built, so the pass over all orders made then is not charged to
        // the click. Each click gets a trace of its own.
        StatementTrace trace(fx.db()->userDatabase());
        page.slot_checkBoxClicked(page.model()->index(3, 0));
        // A trace that recorded nothing would have zero steps and pass the limit below.
        QVERIFY(!trace.runs().isEmpty());
        QString statements;
        for (const StatementTrace::Run &run : trace.runs())
            statements += QString::number(run.steps) + ": " + run.sql + "\n";
        // One walk over the table takes at least a step for each of the 4000 orders, so a total
        // below that rules it out. The total has to be read before freshCount() runs below, whose
        // full scans go over the same connection.
        QVERIFY2(trace.totalSteps() < rows, qPrintable(statements));
        // The first click checks the row and the second takes the mark off again, so both
        // directions are measured.
        QCOMPARE(page.model()->isRowChecked(3), click == 0);
        QCOMPARE(page.m_countLabel->text(), DeliveryTabs::selectionText(freshCount(fx)));
    }
}

// Building the page (the list of every order) reads its number of pages and
// the tiles' counters in one pass over the orders, not one pass each.
void TestDeliveryCounters::pageBuildPassesOverTheOrdersOnce()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int rows = 4000;
    QVERIFY(insertOrders(fx, rows));
    // The trace has to begin before the page is constructed, since the statements under test run
    // while it is being built.
    StatementTrace trace(fx.db()->userDatabase());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QString statements;
    int passes = 0;
    for (const StatementTrace::Run &run : trace.runs()) {
        statements += QString::number(run.steps) + ": " + run.sql + "\n";
        // A statement counts as a pass when it names the order table and takes at least one step
        // per order. Short reads, such as one page of the list, stay below that.
        if (run.steps >= rows && run.sql.contains(QStringLiteral("order_waybill")))
            ++passes;
    }
    QVERIFY2(passes == 1, qPrintable(statements));
    // 4000 is a multiple of the page size of 20, giving exactly 200 pages; a number that is not
    // would be rounded down by this division.
    QCOMPARE(page.totalPages(), rows / 20);
    QCOMPARE(page.m_countLabel->text(), DeliveryTabs::selectionText(freshCount(fx)));
    QCOMPARE(page.statusTiles().at(0)->countLabel->text(), QString::number(rows));
}

void TestDeliveryCounters::largeCountsShowWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
}

// A file of 100,000 orders and more: every tile shows its whole count in the
// page.
void TestDeliveryCounters::largeCountsShowWhole()
{
    QFETCH(int, language);
    // Declared ahead of the page, so the language is in place when the texts are made and stays
    // until the page is destroyed.
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int rows = 100000;
    QVERIFY(insertOrders(fx, rows));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1400, 800);
    page.show();
    // The widths below mean something only once the window is shown and its layout has been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.statusTiles().at(0)->countLabel->text(), QString::number(rows));
    for (TableViewTitleLabel *tile : page.statusTiles()) {
        const QLabel *count = tile->countLabel;
        const int needed = count->fontMetrics().horizontalAdvance(count->text());
        // The label has to be as wide as its text, and it has to end inside the tile. right() is
        // the last pixel column, so a label at x = 10 with a width of 50 ends at 59 and just fits
        // a tile 60 wide.
        QVERIFY2(count->width() >= needed && count->geometry().right() < tile->width(),
                 qPrintable(QStringLiteral("%1%2: %3 < %4")
                                .arg(tile->titleLabel->text(), count->text())
                                .arg(count->width())
                                .arg(needed)));
    }
    // The picture is taken only when the variable is set; a failed save then fails the test.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page.grab().save(dir + QStringLiteral("/delivery-tiles-%1.png").arg(language)));
}

// Every select of the page (counts, pages, counters, a click) over the
// order table reads it through an index and sorts nothing; the counters
// read their index alone.
void TestDeliveryCounters::countsAndPagesUseIndexes()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedMix(fx);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    const QSqlDatabase db = fx.db()->userDatabase();
    QList<StatementTrace::Run> runs;
    {
        // The trace ends with this block, so the plan queries made further down are not recorded
        // among the page's statements.
        StatementTrace trace(db);
        for (int tile : {1, 2, 3, 4, 0}) {
            emit page.statusTiles().at(tile)->clicked(Task_Status(tile));
            page.slot_pageJump(1);
            page.slot_checkBoxClicked(page.model()->index(0, 0));
        }
        // A filter of the panel: three months, a status and a receiver's name.
        OrderFilterInput input;
        // W1 meets all the conditions: it is of status 1, was created on 2026-12-10 at 10:01 and
        // has this receiver, so the count below can't be zero.
        input.receiver = QStringLiteral("收件人1");
        input.createFrom = QDateTime(QDate(2026, 9, 10), QTime(0, 0));
        input.createTo = QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59));
        input.orderStatus = "1";
        const DatabaseOperator::ListCondition filter = buildOrderFilter(input).condition;
        QVERIFY(page.model()->selectPage(filter, 20, 0));
        QVERIFY(fx.db()->countOrders(filter) > 0);
        runs = trace.runs();
    }
    int counters = 0;
    int checked = 0;
    for (const StatementTrace::Run &run : runs) {
        // Line breaks and runs of spaces are folded to single spaces, or the text searches below
        // would miss a statement that is laid out differently.
        const QString sql = run.sql.simplified();
        if (!sql.startsWith("select", Qt::CaseInsensitive)
            || !sql.contains("from order_waybill", Qt::CaseInsensitive))
            continue;
        const QStringList plan = StatementTrace::plan(db, sql);
        const QString shown = sql + "\n  " + plan.join("\n  ");
        for (const QString &step : plan) {
            // SQLite names a temporary B-tree in the plan when it has to sort or group rows that
            // no index delivers in order.
            QVERIFY2(!step.contains("TEMP B-TREE"), qPrintable(shown));
            if (step.contains("TABLE order_waybill"))
                QVERIFY2(step.contains("INDEX") || step.contains("PRIMARY KEY"), qPrintable(shown));
        }
        // The counters' statement is known by its grouping. A change to that text in the database
        // code has to be made here too, or the count of them stays at zero and the test fails at
        // its end.
        if (sql.contains("group by order_status, print_status, select_status")) {
            ++counters;
            // A covering index holds all the columns the statement needs, so the rows of the table
            // are not read at all.
            QVERIFY2(plan.join(' ').contains("USING COVERING INDEX order_waybill_counters"),
                     qPrintable(shown));
        }
        ++checked;
    }
    // These lower bounds keep the loop from passing because it matched nothing: at least one read
    // of the counters for each of the five tiles, and more than 20 selects examined in all.
    QVERIFY(counters >= 5);
    QVERIFY(checked > 20);
}

NQP_TEST_MAIN(TestDeliveryCounters)
#include "tst_deliverycounters.moc"
