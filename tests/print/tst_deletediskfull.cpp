// 删除 of the checked orders and check-all on a full disk: the counts the
// clerk is told are the rows the file lost (a slice whose commit the disk
// refused deleted nothing), and the full disk is named, so that room is made
// rather than waited for.
#include <QLabel>
#include <QSqlQuery>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/widgets/OrderHeaderView.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"

namespace {

QStringList shownTexts()
{
    QStringList texts;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        texts << box.text;
    return texts;
}

// count orders of about a kilobyte each.
bool seedOrders(DeliveryFixture &fx, int count)
{
    return fx.db()->exec(QStringLiteral(
                             "with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < %1) insert into order_waybill (order_id, order_status, "
                             "de_address) select 'D' || i, '0', "
                             "hex(randomblob(500)) from n")
                             .arg(count));
}

// The log copied into the file and cut to nothing, so that every page a
// later write changes grows it.
bool truncateLog(DeliveryFixture &fx)
{
    QSqlQuery checkpoint(fx.db()->userDatabase());
    return checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace

class TestDeleteDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DiskBudget::install(); }
    void cleanup() { DiskBudget::lift(); }

    void deleteTellsWhatWentAndNamesTheDisk_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("no room at all") << qint64(0);
        QTest::newRow("room for some slices") << qint64(400 * 1024);
    }

    void deleteTellsWhatWentAndNamesTheDisk()
    {
        QFETCH(qint64, room);
        constexpr int kCount = 3000;
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        QVERIFY(seedOrders(fx, kCount));
        QWidget mainWindow;
        PrintTheDelivery page(fx.db(), &mainWindow);
        QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000));
        // Checked once the page is built (which takes the marks of the last
        // session off).
        QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set select_status = 1")));
        page.refreshStatusCounters();
        QVERIFY(truncateLog(fx));

        DialogAnswers::queueMessageBox(1); // 确定删除
        DialogAnswers::queueMessageBox(0);
        ClientLogCapture log;
        {
            DiskBudget::Guard full(room);
            page.slot_orderDeleteClicked();
            QVERIFY2(QTest::qWaitFor([&] { return shownTexts().size() == 2; }, 30000),
                     qPrintable(shownTexts().join('|')));
            QVERIFY(QTest::qWaitFor([&] { return page.orderJobs()->isSettled(); }, 5000));
        }
        QVERIFY(DiskBudget::refusedWrites() > 0);
        const int kept = fx.orderCount();
        const int gone = kCount - kept;
        QVERIFY2(kept > 0, qPrintable(QString::number(kept)));
        if (room == 0)
            QCOMPARE(gone, 0);
        else
            QVERIFY2(gone > 0, qPrintable(QString::number(gone)));
        QCOMPARE(shownTexts().at(1),
                 QStringLiteral("删除未全部完成：已删除%1条订单，其余%2条订单未删除，仍为选中状态。\n")
                         .arg(gone)
                         .arg(kept)
                     + DatabaseOperator::diskFullText());
        QVERIFY(log.contains(QStringLiteral("已删除%1条订单，其余%2条订单未删除（磁盘已满）")
                                 .arg(gone)
                                 .arg(kept)));
        QCOMPARE(fx.orderCount("select_status = 1"), kept);
    }

    // A check-all the disk refuses names the full disk, and the box and the
    // rows show what is stored.
    void refusedCheckAllNamesTheDisk()
    {
        DeliveryFixture fx(false);
        QVERIFY(fx.isValid());
        QVERIFY(seedOrders(fx, 2000));
        QWidget mainWindow;
        PrintTheDelivery page(fx.db(), &mainWindow);
        QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000));
        QVERIFY(truncateLog(fx));

        DialogAnswers::queueMessageBox(0);
        {
            DiskBudget::Guard full(0);
            page.m_headerView->setChecked(true); // the clerk's click on the box
            QVERIFY(QTest::qWaitFor([&] { return page.checkAllRunner()->isSettled(); }, 15000));
        }
        QCOMPARE(shownTexts(), QStringList{DatabaseOperator::diskFullText()});
        QVERIFY(!page.m_headerView->isChecked());
        QCOMPARE(fx.orderCount("select_status = 1"), 0);
        QVERIFY(page.m_countLabel->text().startsWith(QStringLiteral("已选:0  ")));
    }
};

NQP_TEST_MAIN(TestDeleteDiskFull)
#include "tst_deletediskfull.moc"
