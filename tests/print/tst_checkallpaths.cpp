// The delivery page's check-all and the page's own steps that take or read
// the marks, while the user file is held by another writer: the window goes
// on, the steps wait for the marks without blocking, and a refused check-all
// says so.
#include <QElapsedTimer>
#include <QLabel>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/WriteLockHolder.h"

#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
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
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("后台正在处理数据，请稍后再试！")});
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
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!page.checkAllRunner()->isSettled());
    lock.release();
    QVERIFY(waitSettled(page));
    QCOMPARE(fx.orderCount("select_status = 1"), 0);
    QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
}

QTEST_MAIN(TestCheckAllPaths)
#include "tst_checkallpaths.moc"
