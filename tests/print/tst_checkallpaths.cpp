// The delivery page's check-all and the page's own steps that take or read
// the marks, while the user file is held by another writer: the window goes
// on, the steps wait for the marks without blocking, and a refused check-all
// says so.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/StatementTrace.h"
#include "WaitBounds.h"
#include "support/WriteLockHolder.h"

#include "common/widgets/OrderHeaderView.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryListReader.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"

#include <memory>

namespace {

// Orders U0..U2 (unsubmitted) and C0 (cancelled); their seq_ids.
QList<int> seedOrders(DeliveryFixture &fx)
{
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << fx.addOrder(QStringLiteral("U%1").arg(i), QStringLiteral("0"));
    ids << fx.addOrder(QStringLiteral("C0"), QStringLiteral("7"));
    return ids;
}

// The statements of a trace that took more SQLite steps than a read of the
// GUI thread may (a pass over the orders of a large file).
QStringList longRuns(const StatementTrace &trace)
{
    const int bound = int(PrintTheDelivery::kGuiReadSteps) + 1000;
    QStringList runs;
    for (const StatementTrace::Run &run : trace.runs())
        if (run.steps > bound)
            runs << QStringLiteral("%1 steps: %2").arg(run.steps).arg(run.sql.left(200));
    return runs;
}

bool waitSettled(PrintTheDelivery &page)
{
    return QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000);
}

QStringList shownTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

// The file is held by another writer until the holder lets it go.
bool holdFile(WriteLockHolder &lock)
{
    lock.start();
    return QTest::qWaitFor([&] { return lock.holding(); }, 5000);
}

// A main window's busy overlay, as the page reaches it: on or off, and a
// call made when it goes off.
class OverlayWindow : public QWidget
{
    Q_OBJECT

public:
    bool shown = false;
    std::function<void()> onStop;

public slots:
    void slot_startLoading() { shown = true; }
    void slot_stopLoading()
    {
        shown = false;
        if (onStop)
            onStop();
    }
};

} // namespace

class TestCheckAllPaths : public QObject
{
    Q_OBJECT

private slots:
    void refusedCheckAllSaysSo();
    void pageBuildTakesMarksOffTheGuiThread();
    void closeLeavesMarksToAPoolThread();
    void stepsWhileCheckAllRunsWaitForIt();
    void checkAllNowKeepsTheOrderAStepStores();
    void refusedCopyUnmarksOffTheGuiThread();
    void fileChangeLeavesTheRestToTheNextPage();
    void fewMarksOfALargeTableGoOffTheGuiThread();
    void refusedDeleteSaysHowManyWent();
    void overlayStaysUntilTheLastStepEnds();
    void searchListReadOffTheGuiThread();
    void emptySearchDeletesOffTheGuiThread();
};

void TestCheckAllPaths::refusedCheckAllSaysSo()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    DialogAnswers::queueMessageBox(0);
    page.m_headerView->setChecked(true); // the clerk's click on the box
    QVERIFY(!page.checkAllRunner()->isSettled());
    // Refused once the busy time-out passes: the clerk is told, and the box
    // and the rows show what is stored.
    QVERIFY(waitSettled(page));
    lock.release();
    // Told why, in the clerk's words: the file is in use.
    QCOMPARE(shownTexts(), QStringList{DatabaseOperator::busyText()});
    QVERIFY(!page.m_headerView->isChecked());
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
    for (int row = 0; row < page.model()->rowCount(); ++row)
        QVERIFY(!page.model()->isRowChecked(row));
}

void TestCheckAllPaths::pageBuildTakesMarksOffTheGuiThread()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    // A run left many orders checked (a few go at once).
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
        "insert into order_waybill (waybill_no, order_status) select 'M' || i, '1' from n"));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    QWidget mainWindow;
    QElapsedTimer clock;
    clock.start();
    PrintTheDelivery page(fx.db(), &mainWindow);
    // Built while the marks wait for the file.
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!page.checkAllRunner()->isSettled());
    lock.release();
    QVERIFY(waitSettled(page));
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
    for (int row = 0; row < page.model()->rowCount(); ++row)
        QVERIFY(!page.model()->isRowChecked(row));
    QVERIFY(shownTexts().isEmpty());
}

void TestCheckAllPaths::closeLeavesMarksToAPoolThread()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    QWidget mainWindow;
    auto page = std::make_unique<PrintTheDelivery>(fx.db(), &mainWindow);
    QVERIFY(waitSettled(*page));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    QElapsedTimer clock;
    clock.start();
    page.reset();
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    // The marks wait for the file, then go before it could be closed.
    QCOMPARE(fx.orderCount("select_status = 1"), 4);
    lock.release();
    fx.db()->waitForCheckpoint();
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
}

void TestCheckAllPaths::stepsWhileCheckAllRunsWaitForIt()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    page.m_headerView->setChecked(true);
    // 提交 twice while the check-all waits for the file: the window goes on.
    QElapsedTimer clock;
    clock.start();
    page.slot_orderCommitClicked();
    page.slot_orderCommitClicked();
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(shownTexts().isEmpty());
    DialogAnswers::queueMessageBox(0);
    lock.release();
    QVERIFY(waitSettled(page));
    // The step ran once, on the marks the check-all stored: the cancelled
    // order among them.
    QCOMPARE(fx.orderCount("select_status = 1"), 4);
    QCOMPARE(shownTexts(),
             QStringList{QStringLiteral("已撤销的订单不能打印，请去掉已撤销订单后重试！")});
}

void TestCheckAllPaths::checkAllNowKeepsTheOrderAStepStores()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const QList<int> ids = seedOrders(fx);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));

    page.checkAllNow(false, ids.at(1));
    QVERIFY(waitSettled(page));
    QCOMPARE(fx.column("select seq_id from order_waybill where select_status = 1"),
             QStringList{QString::number(ids.at(1))});
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:1  ")));
}

// 复制订单 with many unsubmitted orders among the checked ones: refused, and
// their marks go off the GUI thread; the orders with a number keep theirs.
void TestCheckAllPaths::refusedCopyUnmarksOffTheGuiThread()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
        "insert into order_waybill (order_id, order_status) select 'N' || i, 0 from n"));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.refreshStatusCounters();

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    QElapsedTimer clock;
    clock.start();
    page.slot_copy_order_clicked();
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!page.checkAllRunner()->isSettled());
    lock.release();
    QVERIFY(waitSettled(page));
    QCOMPARE(fx.orderCount("select_status = 1 and waybill_no is null"), 0);
    QCOMPARE(fx.orderCount("select_status = 1"), 4);
    QCOMPARE(fx.orderCount(), 2504); // nothing copied
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:4  ")));
}

// The user's file is opened again (a new login) while a closed page's marks
// still go: it does not wait for all of them, and the next page takes off
// what is left.
void TestCheckAllPaths::fileChangeLeavesTheRestToTheNextPage()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
        "insert into order_waybill (waybill_no, order_status) select 'KX' || i, '1' from n"));
    QWidget mainWindow;
    auto page = std::make_unique<PrintTheDelivery>(fx.db(), &mainWindow);
    QVERIFY(waitSettled(*page));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    page.reset(); // its marks wait for the file
    std::unique_ptr<QThread> releaser(QThread::create([&lock] {
        QThread::msleep(300);
        lock.release();
    }));
    releaser->start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(fx.db()->openUserDatabase(QStringLiteral("tester")));
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    releaser->wait();
    QVERIFY(fx.orderCount("select_status = 1") > 0);

    PrintTheDelivery next(fx.db(), &mainWindow);
    QVERIFY(waitSettled(next));
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QVERIFY(next.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
}

// A few marks, but a table large enough that the statement's pass over
// every row would be felt: the un-check goes off the GUI thread too.
void TestCheckAllPaths::fewMarksOfALargeTableGoOffTheGuiThread()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10500) "
        "insert into order_waybill (waybill_no, order_status) select 'KX' || i, '1' from n"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where rowid <= 3"));
    page.refreshStatusCounters();

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    QElapsedTimer clock;
    clock.start();
    page.checkAllNow(false);
    // Before a write on the held file would have been refused.
    QVERIFY2(clock.elapsed() < WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!page.checkAllRunner()->isSettled());
    lock.release();
    QVERIFY(waitSettled(page));
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
}

// 删除 of many checked orders, refused part-way (another program takes the
// file's lock between two slices and holds it past the busy time-out): the
// clerk is told how many went and that the rest did not, the log says so,
// and the refused slice gives up after one busy time-out, not two.
void TestCheckAllPaths::refusedDeleteSaysHowManyWent()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    const int count = 4000;
    QVERIFY(fx.db()->exec(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into order_waybill (order_id, order_status) "
            "select 'D' || i, '0' from n")
            .arg(count)));
    // Each row takes a while to go, so the delete runs in many slices.
    QVERIFY(fx.db()->exec(
        "create trigger slow_delete after delete on order_waybill begin "
        "select count(*) from (with recursive n(i) as (select 1 union all select i + 1 from n "
        "where i < 3000) select i from n); end"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.refreshStatusCounters();

    WriteLockHolder lock(fx.db());
    QElapsedTimer held;
    connect(page.orderJobs(), &OrderJobRunner::progress, &page, [&](int value, int) {
        if (value > 0 && !lock.isRunning() && !lock.isFinished()) {
            QVERIFY(holdFile(lock));
            held.start();
        }
    });
    DialogAnswers::queueMessageBox(1); // 确定删除
    DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;
    page.slot_orderDeleteClicked();
    QVERIFY(QTest::qWaitFor([&] { return shownTexts().size() == 2; }, 30000));
    const qint64 refusedAfter = held.elapsed();
    lock.release();
    QVERIFY(QTest::qWaitFor([&] { return page.orderJobs()->isSettled(); }, 5000));

    const int kept = fx.orderCount();
    const int gone = count - kept;
    QVERIFY2(gone > 0 && kept > 0, qPrintable(QString::number(kept)));
    QCOMPARE(shownTexts().at(0), QStringLiteral("确定删除选中的%1条订单吗？").arg(count));
    QCOMPARE(shownTexts().at(1),
             QStringLiteral("删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。\n")
                     .arg(gone)
                     .arg(kept)
                 + DatabaseOperator::busyText());
    QVERIFY(log.contains(QStringLiteral("删除本地未提交或已撤销订单未完成，已删除%1条订单，"
                                        "其余%2条订单未删除")
                             .arg(gone)
                             .arg(kept)));
    QVERIFY(!log.contains(QStringLiteral("总共删除")));
    // The rest keep their marks, and the selection line says so.
    QCOMPARE(fx.orderCount("select_status = 1"), kept);
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kept)));
    // One busy time-out, not a second one for a savepoint after it (which
    // would make two of them).
    QVERIFY2(refusedAfter < 2 * WaitBounds::kBusyTimeoutMs,
             qPrintable(QString::number(refusedAfter)));
}

// 删除 while a check-all runs waits for the marks, then reads the checked
// rows under the overlay: the overlay stays up from the check-all to the end
// of that reading, and goes down once nothing of the page runs.
void TestCheckAllPaths::overlayStaysUntilTheLastStepEnds()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    seedOrders(fx);
    OverlayWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    QVERIFY(waitSettled(page));
    QStringList stillRunning; // steps that ran on when the overlay went down
    mainWindow.onStop = [&] {
        if (!page.checkAllRunner()->isSettled())
            stillRunning << QStringLiteral("marks");
        if (!page.orderJobs()->isSettled())
            stillRunning << QStringLiteral("delete");
    };

    WriteLockHolder lock(fx.db());
    QVERIFY(holdFile(lock));
    page.m_headerView->setChecked(true);
    QVERIFY(mainWindow.shown);
    page.slot_orderDeleteClicked();    // waits for the marks
    DialogAnswers::queueMessageBox(0); // the question: 取消
    lock.release();
    QVERIFY(waitSettled(page));
    QVERIFY(QTest::qWaitFor(
        [&] { return page.orderJobs()->isSettled() && shownTexts().size() == 1; }, 10000));
    QCOMPARE(shownTexts().first(), QStringLiteral("确定删除选中的4条订单吗？"));
    QCOMPARE(stillRunning, QStringList());
    QVERIFY(!mainWindow.shown);
    QCOMPARE(fx.orderCount(), 4);
}

// A filter over a large file leaves a list of one order: the list is counted
// and its page found on the page's reader, under the overlay, and shown when
// the answer comes; check-all and un-check-all of that list then read its
// page again by its rows. No statement of the GUI thread's connection passes
// over the orders meanwhile (a bounded number of SQLite steps each).
void TestCheckAllPaths::searchListReadOffTheGuiThread()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000) "
        "insert into order_waybill (order_id, order_status, re_contact, create_time) select "
        "'N' || i, '0', '收件人' || (i % 50), '2026-12-10 10:00:00.000' from n"));
    fx.state()["orders"] = QJsonArray{QJsonObject{{"waybillNo", "KX1"},
                                                  {"waybillSubNo", "KX1"},
                                                  {"orderId", "O1"},
                                                  {"orderStatus", 1},
                                                  {"reContact", "林小满"},
                                                  {"createTime", 1765432109876.0}}};
    OverlayWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    QVERIFY(waitSettled(page));
    int answers = 0;
    connect(page.listReader(), &DeliveryListReader::ended, &page, [&] { ++answers; });
    QStringList overlayDown; // the overlay went down with a read still out
    mainWindow.onStop = [&] {
        if (page.listReader()->pending() > 0)
            overlayDown << QStringLiteral("list read");
    };
    // No statement of the GUI thread passes over the orders: the tiles'
    // counters come with the list's answer, those shown staying till then.

    StatementTrace trace(fx.db()->userDatabase());
    QJsonObject query;
    page.slot_filterOrderClicked(query, {QStringLiteral("re_contact like ?"), {"%林小满%"}});
    // (The test's own reads go after the trace is read.)
    QTRY_VERIFY_WITH_TIMEOUT(!page.requestThread()->isRunning() && page.listReader()->pending() == 0
                                 && answers > 0 && page.checkAllRunner()->isSettled(),
                             30000);
    QString runs = longRuns(trace).join(QLatin1Char('\n'));
    QVERIFY2(runs.isEmpty(), qPrintable(runs));
    // Nor does the storing of the orders found (its delete of the submitted
    // rows, its inserts and its commit): the page's job thread runs it.
    QStringList stores;
    for (const StatementTrace::Run &run : trace.runs()) {
        const QString sql = run.sql.simplified().toLower();
        if (sql.startsWith(QLatin1String("insert into order_waybill"))
            || sql.startsWith(QLatin1String("replace into order_waybill_route"))
            || sql.contains(QLatin1String("from order_waybill_sent s cross join")))
            stores << run.sql.left(120);
    }
    QVERIFY2(stores.isEmpty(), qPrintable(stores.join(QLatin1Char('\n'))));
    QCOMPARE(fx.orderCount("waybill_no = 'KX1'"), 1);
    QCOMPARE(overlayDown, QStringList());
    QVERIFY(!mainWindow.shown);
    QCOMPARE(page.totalPages(), 1);
    QCOMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.model()->record(0).value("waybill_no").toString(), QStringLiteral("KX1"));

    // The list is shown whole: check-all and un-check-all mark its row at
    // once, without slices over every order.
    trace.clear();
    page.m_headerView->setChecked(true);
    QVERIFY(page.checkAllRunner()->isSettled());
    QVERIFY(page.model()->isRowChecked(0));
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:1  ")));
    page.m_headerView->setChecked(false);
    QVERIFY(page.checkAllRunner()->isSettled());
    QVERIFY(!page.model()->isRowChecked(0));
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
    runs = longRuns(trace).join(QLatin1Char('\n'));
    QVERIFY2(runs.isEmpty(), qPrintable(runs));
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QCOMPARE(shownTexts(), QStringList());

    // 提交, 撤销, 删除 and 导出 read the list's checked rows along the checked
    // ones, not along every order of the file.
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where order_id = 'O1'"));
    trace.clear();
    QList<int> checked;
    page.selectedSeqIds(checked, false);
    QList<int> mainland, other;
    page.selectedSeqIdsByFlow(mainland, other);
    // A pass over the table's rows, in its own order or an index's.
    const QRegularExpression tableScan(QStringLiteral("^SCAN (TABLE )?order_waybill"));
    QStringList tableScans;
    // (A copy: asking for a plan adds a run to the trace.)
    const QList<StatementTrace::Run> reads = trace.runs();
    for (const StatementTrace::Run &run : reads)
        for (const QString &step : StatementTrace::plan(fx.db()->userDatabase(), run.sql))
            if (step.contains(tableScan) && !step.contains(QLatin1String("COVERING INDEX")))
                tableScans << run.sql.left(200);
    QVERIFY(reads.size() >= 2);
    QVERIFY2(tableScans.isEmpty(), qPrintable(tableScans.join(QLatin1Char('\n'))));
    const QList<int> found = {
        fx.column("select seq_id from order_waybill where order_id = 'O1'").value(0).toInt()};
    QCOMPARE(checked, found);
    QCOMPARE(mainland + other, found);
}

// A search that finds nothing leaves no submitted order behind: the delete
// of every submitted row passes over the file, so the page's job thread runs
// it under the overlay, and the list and tiles follow when it ends.
void TestCheckAllPaths::emptySearchDeletesOffTheGuiThread()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000) "
        "insert into order_waybill (order_id, waybill_no, order_status, re_contact, create_time) "
        "select 'S' || i, 'KX9' || i, '1', '收件人' || (i % 50), '2026-12-10 10:00:00.000' from n"));
    QVERIFY(fx.addOrder(QStringLiteral("U1"), QStringLiteral("0"), QStringLiteral("林小满")) > 0);
    fx.state()["orders"] = QJsonArray();
    OverlayWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    QVERIFY(waitSettled(page));
    bool overlayDuringStore = false;
    connect(page.orderJobs(), &OrderJobRunner::started, &page,
            [&] { overlayDuringStore = mainWindow.shown; });

    StatementTrace trace(fx.db()->userDatabase());
    QJsonObject query;
    page.slot_filterOrderClicked(query, {QStringLiteral("re_contact like ?"), {"%收件人%"}});
    QVERIFY(page.model()->rowCount() > 0);
    // (The test's own reads go after the trace is read.)
    QTRY_VERIFY_WITH_TIMEOUT(
        page.model()->rowCount() == 0 && !page.storingSearch() && page.orderJobs()->isSettled()
            && page.checkAllRunner()->isSettled() && page.listReader()->pending() == 0,
        30000);
    const QString runs = longRuns(trace).join(QLatin1Char('\n'));
    QVERIFY2(runs.isEmpty(), qPrintable(runs));
    QVERIFY(overlayDuringStore);
    QCOMPARE(fx.orderCount("order_status > 0"), 0);
    QCOMPARE(fx.orderCount(), 1);
    QCOMPARE(page.model()->rowCount(), 0);
    QCOMPARE(shownTexts(), QStringList());
    QVERIFY(!mainWindow.shown);
}

QTEST_MAIN(TestCheckAllPaths)
#include "tst_checkallpaths.moc"
