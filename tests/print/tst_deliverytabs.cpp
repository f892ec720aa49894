// The delivery page's status tiles, pages, check marks, counters and account
// combo on a temporary encrypted file with seeded orders.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "WaitBounds.h"
#include "support/WriteLockHolder.h"

#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryTabs.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"

namespace {

// Adds n orders of a status; returns their seq_ids.
QList<int> seed(DeliveryFixture &fx, int n, const QString &status, const QString &prefix)
{
    // Ids come back in insertion order, so first() belongs to the order named prefix + "0".
    // seed(fx, 3, "0", "U") adds U0, U1 and U2; with n = 0 nothing is added and the list is empty.
    QList<int> ids;
    for (int i = 0; i < n; ++i)
        ids << fx.addOrder(prefix + QString::number(i), status);
    return ids;
}

// Texts follow the order of statusTiles(), so an index here is the same tile number that
// clickTile() takes: 0 all, 1 unsubmitted, 2 unprinted, 3 printed, 4 cancelled.
QStringList tileCounts(const PrintTheDelivery &page)
{
    QStringList out;
    for (TableViewTitleLabel *tile : page.statusTiles())
        out << tile->countLabel->text();
    return out;
}

// Raises the tile's signal directly instead of sending a mouse event, so the page need not be
// visible. The list index is cast to Task_Status, which means the order of the tiles and the
// values of the enum have to agree.
void clickTile(PrintTheDelivery &page, int tile)
{
    emit page.statusTiles().at(tile)->clicked(Task_Status(tile));
}

// The header's check box, and the wait for its statement (off the GUI thread).
bool checkAllAndWait(PrintTheDelivery &page, bool checked)
{
    // Sends the signal without ticking the header's own box; a test that looks at the box
    // afterwards has to call setChecked() itself.
    emit page.m_headerView->checkStatus(checked);
    // qWaitFor keeps the event loop running, so the result of the background statement can reach
    // the GUI thread. It gives false after 10 seconds, which the callers turn into a failure with
    // QVERIFY.
    return QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 10000);
}

} // namespace

// Tests that touch the database build their own DeliveryFixture first and then the page on its
// connection. SQL run through the fixture goes past the page, so a test that changes rows under an
// open page must refresh the counters or jump to a page before it compares what is shown.
class TestDeliveryTabs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void pageMath_data();
    void pageMath();
    void pagesOfSeededList_data();
    void pagesOfSeededList();
    void pagerButtons();
    void tabSwitchKeepsOrClampsThePage();
    void emptyTableCounters();
    void countersAndPieces();
    void checkAllUnderOneTabKeepsOtherTabs();
    void checkMarksAcrossPages();
    void clicksWhileCheckAllRuns_data();
    void clicksWhileCheckAllRuns();
    void checkAllStaysInsideItsCondition_data();
    void checkAllStaysInsideItsCondition();
    void accountCombo_data();
    void accountCombo();
    void pageWithSixtyOrders();
    void batchImportCountsAndShowsUnsubmitted();
};

// Qt Test calls this after each test function and each data row. The two containers are globals
// shared by the whole program, so without clearing them the column and page size settings of one
// row would be seen by the next.
void TestDeliveryTabs::cleanup()
{
    displayColumnFlags.clear();
    displayColumnMap.clear();
}

// The second entry of the flags is the wanted page size, "rows" the length of the list, and "size"
// and "pages" what must come out.
void TestDeliveryTabs::pageMath_data()
{
    QTest::addColumn<QVariantList>("flags");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pages");
    // A list without rows still has one page, so the page number starts at 1 and not at 0.
    QTest::newRow("empty list") << QVariantList{true, 20} << 0 << 20 << 1;
    QTest::newRow("one full page") << QVariantList{true, 20} << 20 << 20 << 1;
    // Page counts round up: 21 rows at 20 a page need a second page for one row.
    QTest::newRow("one more row") << QVariantList{true, 20} << 21 << 20 << 2;
    QTest::newRow("ten a page") << QVariantList{true, 10} << 25 << 10 << 3;
    QTest::newRow("hundred a page") << QVariantList{true, 100} << 100000 << 100 << 1000;
    // This row and the three after it expect the fallback of 20 rows a page. 41 rows then make 20
    // + 20 + 1, so 3 pages.
    QTest::newRow("no settings") << QVariantList{} << 41 << 20 << 3;
    QTest::newRow("zero") << QVariantList{true, 0} << 41 << 20 << 3;
    // A positive number is not enough, it must be one of the offered sizes. Were 7 accepted, 41
    // rows would give 6 pages instead of 3.
    QTest::newRow("not a choice") << QVariantList{true, 7} << 41 << 20 << 3;
    QTest::newRow("not a number") << QVariantList{true, "x"} << 41 << 20 << 3;
}

// Needs no database, as both functions are static and work on their arguments. The page count is
// computed from the size pageSize() returned, so the fallback is tested through both steps.
void TestDeliveryTabs::pageMath()
{
    QFETCH(QVariantList, flags);
    QFETCH(int, rows);
    QFETCH(int, size);
    QFETCH(int, pages);
    QCOMPARE(DeliveryTabs::pageSize(flags), size);
    QCOMPARE(DeliveryTabs::pageCount(rows, DeliveryTabs::pageSize(flags)), pages);
}

// The rows sit at the limits of a 20 row page: nothing, exactly full, and one more, where 21 rows
// leave a single row on page 2.
void TestDeliveryTabs::pagesOfSeededList_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageRows");
    QTest::newRow("0 rows") << 0 << 1 << 0;
    QTest::newRow("20 rows") << 20 << 1 << 20;
    QTest::newRow("21 rows") << 21 << 2 << 1;
}

void TestDeliveryTabs::pagesOfSeededList()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, lastPageRows);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QCOMPARE(DeliveryTabs::pageSize(displayColumnFlags), 20); // the fresh file's setting
    seed(fx, rows, "1", "W");
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.totalPages(), pages);
    QCOMPARE(page.currentPage(), 1);
    // The first page holds at most 20 rows: of 21 orders 20 are shown here, and the last one after
    // the jump below.
    QCOMPARE(page.model()->rowCount(), qMin(rows, 20));
    // slot_pageJump() counts pages from 0 while currentPage() counts from 1. For 21 rows the jump
    // goes to 1 and the page reads 2; with a single page it jumps to 0, the page already shown.
    page.slot_pageJump(uint(pages - 1));
    QCOMPARE(page.currentPage(), pages);
    QCOMPARE(page.model()->rowCount(), lastPageRows);
}

// 45 orders at 20 a page give W44 to W25, W24 to W5 and W4 to W0. The first waybill number alone
// therefore tells which page was read.
void TestDeliveryTabs::pagerButtons()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // The minute is padded to two digits, so W7 gets 10:07 and sorts before W10 at 10:10. The
    // times differ for all 45 orders, which makes the order of the list certain.
    for (int i = 0; i < 45; ++i) // newest first: W44 .. W0
        fx.addOrder("W" + QString::number(i), "1", QString(), 0,
                    QString("2026-12-10 10:%1:00.000").arg(i, 2, 10, QChar('0')));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    mainWindow.show();
    PageJumper *pager = page.m_pageJumper;
    // Reads the model anew at each call, so the same helper can be used after every jump.
    auto firstWaybill = [&page] { return page.model()->record(0).value("waybill_no").toString(); };
    QCOMPARE(firstWaybill(), QString("W44"));

    QTest::mouseClick(pager->findChild<QPushButton *>("lastButton"), Qt::LeftButton);
    // The third page is the short one: 45 - 2 * 20 leaves 5 rows, starting with W4.
    QCOMPARE(page.currentPage(), 3);
    QCOMPARE(page.model()->rowCount(), 5);
    QCOMPARE(firstWaybill(), QString("W4"));
    // Row numbers and the list condition follow the page: the export uses it.
    QCOMPARE(page.listCondition(), page.model()->condition());

    QTest::mouseClick(pager->findChild<QPushButton *>("firstButton"), Qt::LeftButton);
    QCOMPARE(page.currentPage(), 1);
    QCOMPARE(firstWaybill(), QString("W44"));

    auto *edit = pager->findChild<QLineEdit *>("jumpEdit");
    // The number typed by the user counts from 1, unlike the argument of slot_pageJump(). Typing 2
    // must show the second page, which starts at W24.
    QTest::keyClicks(edit, "2");
    QTest::mouseClick(pager->findChild<QPushButton *>("jumpButton"), Qt::LeftButton);
    QCOMPARE(page.currentPage(), 2);
    QCOMPARE(firstWaybill(), QString("W24"));
}

// The page number is carried over to the new tab as far as that tab has so many pages. Both cases
// are run in a row: first a tab that is too short, then one that is long enough.
void TestDeliveryTabs::tabSwitchKeepsOrClampsThePage()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 110, "1", "S"); // submitted, never printed
    seed(fx, 30, "0", "U");  // unsubmitted: 2 pages
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // The first tab lists all 140 orders, and 140 / 20 gives 7 pages.
    QCOMPARE(page.totalPages(), 7);
    page.slot_pageJump(4);
    QCOMPARE(page.currentPage(), 5);

    // The 30 unsubmitted orders fill 2 pages, so page 5 does not exist here and the last page,
    // with its 10 rows, is shown instead.
    clickTile(page, 1);
    QCOMPARE(page.totalPages(), 2);
    QCOMPARE(page.currentPage(), 2);
    QCOMPARE(page.m_pageJumper->totalPages(), 2u);
    // The pager's own current page counts from 0, so 1 here is the same page as the 2 of
    // page.currentPage().
    QCOMPARE(page.m_pageJumper->currentPage(), 1u);
    QCOMPARE(page.model()->rowCount(), 10);
    QCOMPARE(page.model()->record(0).value("order_status").toString(), QString("0"));

    clickTile(page, 2); // 110 unprinted: the page number stays
    // 110 orders need 6 pages, as 5 full ones hold 100. Page 2 exists in this tab, so it stays,
    // although the visit began on page 5: the clamped number is the one carried on.
    QCOMPARE(page.totalPages(), 6);
    QCOMPARE(page.currentPage(), 2);
    QCOMPARE(page.model()->record(0).value("order_status").toString(), QString("1"));
    QVERIFY(page.statusTiles().at(2)->selected);
    QVERIFY(!page.statusTiles().at(1)->selected);
}

void TestDeliveryTabs::emptyTableCounters()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.totalPages(), 1);
    // The printed and the cancelled tile also show the number of pieces in brackets. With no rows
    // both must read 0 and not be blank, which a sum over nothing could lead to in SQL, where it
    // is NULL.
    QCOMPARE(tileCounts(page), (QStringList{"0", "0", "0", "0(子母件共0)", "0(子母件共0)"}));
    QCOMPARE(page.m_countLabel->text(),
             QString("已选:0  未提交:0  未打印:0  已打印:0(子母件共0)  已撤销:0(子母件共0)"));
}

// Gives each status group its own size (2, 3, 4 and 2 orders) and piece count, so that a counter
// reading the wrong group is likely to show a different number.
void TestDeliveryTabs::countersAndPieces()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const QList<int> unsubmitted = seed(fx, 2, "0", "U");
    seed(fx, 3, "1", "S");                            // submitted, never printed
    const QList<int> printed = seed(fx, 4, "1", "P"); // printed below
    const QList<int> cancelled = seed(fx, 2, "7", "C");
    // A printed parent/child shipment of 3 pieces and three single ones.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 1, parcel_quantity = 1 "
                          "where waybill_no like 'P%'"));
    // P0 now has 3 pieces and the other printed orders one each, so 4 orders make 3 + 1 + 1 + 1 =
    // 6 pieces on the printed tile.
    QVERIFY(fx.db()->exec("update order_waybill set parcel_quantity = 3 where waybill_no = 'P0'"));
    // Two cancelled orders of 2 pieces give the 4 on the cancelled tile.
    QVERIFY(fx.db()->exec("update order_waybill set parcel_quantity = 2 where order_status = 7"));
    // A print status that was never set must count as unprinted too. In SQL a comparison with NULL
    // is not true, so a plain test for 0 would lose S1 and the tile would read 4.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = NULL where waybill_no = 'S1'"));

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Never printed: the three submitted and the two cancelled orders.
    QCOMPARE(tileCounts(page), (QStringList{"11", "2", "5", "4(子母件共6)", "2(子母件共4)"}));

    // An unsubmitted, checked order counts as unsubmitted and unprinted in the
    // selection line (beside the never printed cancelled one), and the "未打印"
    // tile does not change.
    QVERIFY(fx.db()->exec(QString("update order_waybill set select_status = 1 where seq_id in "
                                  "(%1, %2, %3)")
                              .arg(unsubmitted.first())
                              .arg(printed.first())
                              .arg(cancelled.first())));
    // The marks were written past the page, so its labels have to be read again before they are
    // compared.
    page.refreshStatusCounters();
    QCOMPARE(tileCounts(page).at(2), QString("5"));
    // The three marks are U0, P0 and C0. P0 brings its 3 pieces and C0 its 2, while the unprinted
    // number 2 is U0 together with C0.
    QCOMPARE(page.m_countLabel->text(),
             QString("已选:3  未提交:1  未打印:2  已打印:1(子母件共3)  已撤销:1(子母件共2)"));

    // The single queries of each number give the same values.
    DatabaseOperator::OrderCounters c;
    // orderCounters() fills all the numbers in one call; the counts below state the rule behind
    // two of them in plain SQL.
    QVERIFY(fx.db()->orderCounters(c));
    // The tile leaves out unsubmitted orders through order_status > '0'.
    QCOMPARE(c.unprinted,
             fx.orderCount("(print_status = '0' or print_status = '' or print_status is NULL) "
                           "and order_status > '0'"));
    // The selection's number has no condition on order_status. That is why U0 is counted here but
    // not on the tile; the two conditions must not be merged.
    QCOMPARE(c.selectedUnprinted,
             fx.orderCount("(print_status = '0' or print_status = '' or print_status is NULL) "
                           "and  select_status = '1'"));
}

// The header's check box works on the orders of the current tab, not on the page's whole list, and
// the marks are kept in the file when the tab changes.
void TestDeliveryTabs::checkAllUnderOneTabKeepsOtherTabs()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 3, "0", "U");
    seed(fx, 2, "1", "P");
    // Print status 2 belongs to the printed tab just as 1 does, since that tab takes values above
    // 0.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 2 where waybill_no like 'P%'"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);

    clickTile(page, 1);
    // The box is ticked by hand because the helper sends just the signal. Without this the check
    // after the tab switch, that the box was cleared, would prove nothing.
    page.m_headerView->setChecked(true);
    QVERIFY(checkAllAndWait(page, true));
    QCOMPARE(fx.orderCount("select_status = 1"), 3);
    for (int row = 0; row < page.model()->rowCount(); ++row)
        QVERIFY(page.model()->isRowChecked(row));

    clickTile(page, 3);
    // Clearing the header's box on a tab switch must not run an uncheck-all: the three stored
    // marks are still there in the next line.
    QVERIFY(!page.m_headerView->isChecked());
    QCOMPARE(fx.orderCount("select_status = 1"), 3);
    QVERIFY(page.m_countLabel->text().startsWith("已选:3  未提交:3"));
    for (int row = 0; row < page.model()->rowCount(); ++row)
        QVERIFY(!page.model()->isRowChecked(row));

    // Two printed orders join the three unsubmitted ones, 3 + 2 = 5. Unchecking in the same tab
    // then takes away these two and leaves the first three.
    QVERIFY(checkAllAndWait(page, true));
    QCOMPARE(fx.orderCount("select_status = 1"), 5);
    QVERIFY(checkAllAndWait(page, false));
    QCOMPARE(fx.orderCount("select_status = 1 and order_status = 0"), 3);
    QCOMPARE(fx.orderCount("select_status = 1"), 3);
}

// A mark belongs to an order and not to a row number. 25 orders fill page 1 with 20 rows and page
// 2 with 5, so row 3 exists on both pages and stands for two different orders.
void TestDeliveryTabs::checkMarksAcrossPages()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 25, "1", "W");
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QCOMPARE(page.totalPages(), 2);

    // The id is kept because row 3 names another order as soon as the page changes.
    const int seqId = page.model()->record(3).value("seq_id").toInt();
    page.slot_checkBoxClicked(page.model()->index(3, 0));
    QVERIFY(page.model()->isRowChecked(3));
    // The mark has to be in the file and not merely in the model, since a page jump reads the rows
    // again.
    QCOMPARE(
        fx.column(QString("select select_status from order_waybill where seq_id = %1").arg(seqId)),
        QStringList{"1"});
    QVERIFY(page.m_countLabel->text().startsWith("已选:1  "));

    page.slot_pageJump(1);
    // The next page shows its own rows, also in the place of the row the
    // click read again.
    QVERIFY(page.model()->record(3).value("seq_id").toInt() != seqId);
    // Column 9 is the waybill number. What the table displays through data() must match the record
    // below it, so a row kept from the click on page 1 may not show through here.
    QCOMPARE(page.model()->data(page.model()->index(3, 9)).toString(),
             page.model()->record(3).value("waybill_no").toString());
    QVERIFY(!page.model()->isRowChecked(3));
    page.slot_checkBoxClicked(page.model()->index(0, 0));
    QVERIFY(page.m_countLabel->text().startsWith("已选:2  "));
    // Back on page 1 the mark of row 3 has to come from the file again.
    page.slot_pageJump(0);
    QCOMPARE(page.model()->record(3).value("seq_id").toInt(), seqId);
    QVERIFY(page.model()->isRowChecked(3));

    // A second click takes the mark off again.
    page.slot_checkBoxClicked(page.model()->index(3, 0));
    QVERIFY(!page.model()->isRowChecked(3));
    // The mark that remains is the one set on the second page.
    QCOMPARE(fx.orderCount("select_status = 1"), 1);
    QVERIFY(page.m_countLabel->text().startsWith("已选:1  "));

    // What is stored later (a submission's waybill number) shows at the next
    // read of the page, also in a row a click read again.
    QVERIFY(fx.db()->exec(
        QString("update order_waybill set waybill_no = 'KX0000009999' where seq_id = %1").arg(seqId)));
    // Jumping to the page already shown still reads it again, which is how changes stored
    // elsewhere become visible.
    page.slot_pageJump(0);
    QCOMPARE(page.model()->record(3).value("seq_id").toInt(), seqId);
    QCOMPARE(page.model()->data(page.model()->index(3, 9)).toString(), QString("KX0000009999"));
}

void TestDeliveryTabs::clicksWhileCheckAllRuns_data()
{
    // What comes while the statement waits for the file: a row's click
    // (column "click": row of the first page, -1 none), then a tile switch
    // ("tile": -1 none), then a second check-all ("again": 0 off, 1 on, -1 none).
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("again");
    // The last two columns hold the stored marks expected once everything has finished, out of 4
    // unsubmitted and 2 printed orders.
    QTest::addColumn<int>("selectedUnsubmitted");
    QTest::addColumn<int>("selectedPrinted");
    // All 4 are checked, then the click turns row 2 off again, which leaves 3. Run in the opposite
    // order the click would be lost and 4 would remain.
    QTest::newRow("check all, then a click") << true << 2 << -1 << -1 << 3 << 0;
    QTest::newRow("check all, a click, a tile switch") << true << 0 << 3 << -1 << 3 << 0;
    // The check-all keeps the condition of the tab it was started in: 4 unsubmitted orders are
    // marked and no printed one, although the printed tab is shown by then.
    QTest::newRow("check all, a tile switch") << true << -1 << 3 << -1 << 4 << 0;
    // U0 and P0 are marked beforehand. The uncheck-all clears U0 and the click then marks one row,
    // so one unsubmitted order is left whichever order stands in row 1. P0 lies outside the tab
    // and keeps its mark.
    QTest::newRow("uncheck all, then a click") << false << 1 << -1 << -1 << 1 << 1;
    QTest::newRow("check all, a tile switch, check all there")
        << true << -1 << 3 << 1 << 4 << 2;
}

// A second holder of the file's write lock keeps the check-all waiting while further clicks come
// in. After the lock is released the stored marks must be those of the actions done one after the
// other.
void TestDeliveryTabs::clicksWhileCheckAllRuns()
{
    QFETCH(bool, checked);
    QFETCH(int, click);
    QFETCH(int, tile);
    QFETCH(int, again);
    QFETCH(int, selectedUnsubmitted);
    QFETCH(int, selectedPrinted);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 4, "0", "U");
    seed(fx, 2, "1", "P");
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 1 where waybill_no like 'P%'"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    clickTile(page, 1);
    if (!checked) {
        // One unsubmitted and one printed order were checked before.
        QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 "
                              "where waybill_no in ('U0', 'P0')"));
        page.refreshCount();
    }
    QCOMPARE(page.model()->rowCount(), 4);
    // Read now, because a tile switch further down replaces the rows of the model.
    const int clickedSeqId =
        click >= 0 ? page.model()->record(click).value("seq_id").toInt() : -1;

    WriteLockHolder lock(fx.db());
    lock.start();
    // The check-all may not start before the lock is really held, otherwise it could finish at
    // once and nothing would be waiting.
    QVERIFY(QTest::qWaitFor([&] { return lock.holding(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    emit page.m_headerView->checkStatus(checked);
    // The window goes on while the statement waits for the file: before a
    // write on it would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    // Proves that the statement is still waiting, so the clicks below do arrive in the middle of
    // it.
    QVERIFY(!page.checkAllRunner()->isSettled());
    if (click >= 0)
        page.slot_checkBoxClicked(page.model()->index(click, 0));
    if (tile >= 0) {
        clickTile(page, tile);
        QVERIFY(!page.m_headerView->isChecked());
        // Reading goes on while the write is blocked: the new tab shows its printed orders at
        // once.
        QCOMPARE(page.model()->rowCount(), fx.orderCount("print_status > '0'"));
    }
    if (again >= 0)
        emit page.m_headerView->checkStatus(again == 1);
    // Runs the event loop for a moment with the lock still held; the check-all must not report
    // itself settled before its write went through.
    QTest::qWait(50);
    QVERIFY(!page.checkAllRunner()->isSettled());
    lock.release();
    QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 10000));
    // Lets the lock holder finish before the fixture it works on is destroyed at the end of the
    // test.
    lock.wait();

    // The clicked row was turned after the check-all, as a later click would.
    if (clickedSeqId >= 0)
        QCOMPARE(fx.column(QString("select select_status from order_waybill where seq_id = %1")
                               .arg(clickedSeqId)),
                 QStringList{checked ? "0" : "1"});
    QCOMPARE(fx.orderCount("select_status = 1 and order_status = '0'"), selectedUnsubmitted);
    QCOMPARE(fx.orderCount("select_status = 1 and print_status > '0'"), selectedPrinted);
    // The counters and the page shown are the stored ones.
    DatabaseOperator::OrderCounters fresh;
    QVERIFY(fx.db()->orderCounters(fresh));
    QCOMPARE(tileCounts(page), DeliveryTabs::tileTexts(fresh));
    QCOMPARE(page.m_countLabel->text(), DeliveryTabs::selectionText(fresh));
    // The rows on screen are compared with the file one by one, as right counters alone would not
    // show a mark drawn on the wrong row.
    for (int row = 0; row < page.model()->rowCount(); ++row) {
        const int seqId = page.model()->record(row).value("seq_id").toInt();
        QCOMPARE(page.model()->isRowChecked(row),
                 fx.column(QString("select select_status from order_waybill where seq_id = %1")
                               .arg(seqId))
                     == QStringList{"1"});
    }
}

// "inside" is the same condition written with its values in place, because it is handed to
// orderCount() as plain text. An empty "sql" stands for the condition of the unprinted tile.
void TestDeliveryTabs::checkAllStaysInsideItsCondition_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("inside");
    QTest::newRow("tab with or") << QString() << QVariantList{}
                                 << "(print_status = '0' or print_status = '' or print_status "
                                    "is NULL) and order_status > '0'";
    // In SQL "and" binds tighter than "or", so a condition like this one changes its meaning when
    // another term is added without brackets around it.
    QTest::newRow("or at the top")
        << "order_status = ? or waybill_no = ?" << QVariantList{"7", "U1"}
        << "order_status = 7 or waybill_no = 'U1'";
}

void TestDeliveryTabs::checkAllStaysInsideItsCondition()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, inside);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 3, "0", "U");
    seed(fx, 3, "1", "S");
    seed(fx, 2, "7", "C");
    // S2 is printed and drops out of the first condition, which leaves S0, S1, C0 and C1. The
    // second condition takes C0, C1 and U1.
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 1 where waybill_no = 'S2'"));
    const DatabaseOperator::ListCondition condition =
        sql.isEmpty() ? DeliveryTabs::tileCondition(2)
                      : DatabaseOperator::ListCondition{sql, values};
    const int expected = fx.orderCount(inside);
    // With an expected count of 0 the comparisons below would also hold if nothing had been
    // checked at all.
    QVERIFY(expected > 0);

    QVERIFY(fx.db()->checkOrdersUnder(condition, true));
    QCOMPARE(fx.orderCount("select_status = 1"), expected);
    QCOMPARE(fx.orderCount("select_status = 1 and not (" + inside + ")"), 0);
    // Unchecking under the condition leaves a row outside it checked.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where waybill_no = 'U2'"));
    // U2 lies outside both conditions, being unsubmitted and not the U1 named in the second, so it
    // must be the one mark left.
    QVERIFY(fx.db()->checkOrdersUnder(condition, false));
    QCOMPARE(fx.column("select waybill_no from order_waybill where select_status = 1"),
             QStringList{"U2"});
}

// The item data decides what is searched for: nothing for all accounts, 1 for the own account,
// otherwise the id of a department or of a member.
void TestDeliveryTabs::accountCombo_data()
{
    QTest::addColumn<int>("accountType");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantList>("data");
    const QStringList all{"全部", "本账号", "仓库", "仓库:小王", "仓库:小李", "门店", "门店:小张"};
    const QVariantList allData{QVariant(), 1, "D1", "u1", "u2", "D2", "u3"};
    QTest::newRow("main account") << 1 << "000000000000" << all << allData;
    QTest::newRow("sub-account, permission 0") << 2 << "100000000000" << all << allData;
    // With the second permission the list shrinks to the own account and the department passed to
    // fillAccountCombo(), here D2 with its one member. D1 and the entry for all accounts are gone.
    QTest::newRow("sub-account, permission 1")
        << 2 << "010000000000" << QStringList{"本账号", "门店", "门店:小张"}
        << QVariantList{1, "D2", "u3"};
}

void TestDeliveryTabs::accountCombo()
{
    QFETCH(int, accountType);
    QFETCH(QString, permissions);
    QFETCH(QStringList, texts);
    QFETCH(QVariantList, data);
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Account type, permissions and departments live in a shared object and are set before the
    // page is built, so the page finds them from the start.
    GlobalData *g = GlobalData::instance();
    g->accountType = accountType;
    g->setDataPermissions(permissions);
    g->setDepartments(
        {{"D1", "仓库", {{"u1", "小王"}, {"u2", "小李"}}}, {"D2", "门店", {{"u3", "小张"}}}});
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(page.m_accountCombo);
    int changes = 0;
    // Connected before the refill below, so a change signal sent while the combo is cleared or
    // filled would be counted.
    connect(page.m_accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
            [&changes](int) { ++changes; });
    page.fillAccountCombo("D2");
    QCOMPARE(changes, 0); // filling does not start a search
    QStringList shownTexts;
    QVariantList shownData;
    for (int i = 0; i < page.m_accountCombo->count(); ++i) {
        shownTexts << page.m_accountCombo->itemText(i);
        shownData << page.m_accountCombo->itemData(i);
    }
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownData, data);
    QCOMPARE(page.m_accountLabel->text(), QString("账户选择"));
}

void TestDeliveryTabs::pageWithSixtyOrders()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    // Multiples of 6 are unsubmitted, numbers ending in 9 are cancelled and the rest are
    // submitted: 12 gives status 0, 19 gives 7 and 20 gives 1.
    for (int i = 0; i < 60; ++i)
        fx.addOrder(QString("KX%1").arg(1000000 + i), i % 6 == 0 ? "0" : (i % 10 == 9 ? "7" : "1"),
                    QString("收件人%1").arg(i));
    QVERIFY(fx.db()->exec("update order_waybill set print_status = 1, parcel_quantity = 2 "
                          "where seq_id % 4 = 0 and order_status = 1"));
    // These marks are stored before the page exists. The selection line is expected to read 0 all
    // the same, so opening the page has to clear them.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where seq_id % 7 = 0"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1280, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The page starts with every order unchecked.
    QCOMPARE(page.m_countLabel->text(),
             QString("已选:0  未提交:0  未打印:0  已打印:0(子母件共0)  已撤销:0(子母件共0)"));
    page.slot_checkBoxClicked(page.model()->index(0, 0));
    page.slot_checkBoxClicked(page.model()->index(2, 0));
    QCOMPARE(page.totalPages(), 3);
    QVERIFY(page.m_countLabel->text().startsWith("已选:2  "));
    const QImage shot = page.grab().toImage();
    QVERIFY(!shot.isNull());
    // The picture is written just when the variable names a directory; otherwise the test ends
    // with the check that the page could be drawn.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + "/delivery_page_60.png"));
    }
}

void TestDeliveryTabs::batchImportCountsAndShowsUnsubmitted()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seed(fx, 2, "1", "S");
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    int runs = 0;
    // Takes the place of the modal dialog, which would otherwise wait for a user. It adds one
    // unsubmitted order, as an import would, and reports false.
    page.runBatchImportDialog = [&fx, &runs](QWidget *) {
        ++runs;
        fx.addOrder("NEW1", "0");
        return false;
    };
    // The recorder is a shared object that may already hold a count, so the test compares the
    // difference and not a fixed number.
    const int before = statistical_recorder::instance()->count(2);
    page.slot_BatchImportClicked();
    QCOMPARE(runs, 1);
    QCOMPARE(statistical_recorder::instance()->count(2), before + 1);
    // Although the dialog reported false, the page has moved to the unsubmitted tab and read it
    // again: NEW1 is listed and the two submitted orders are not.
    QVERIFY(page.statusTiles().at(1)->selected);
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.model()->record(0).value("waybill_no").toString(), QString("NEW1"));
    QCOMPARE(page.statusTiles().at(1)->countLabel->text(), QString("1"));
}

// The moc file has to be included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestDeliveryTabs)
#include "tst_deliverytabs.moc"
