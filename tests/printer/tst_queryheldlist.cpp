// A slow printer, then the next 查询: the order list prints a set whose
// labels stay in the print queue (its jobs followed by the watch), and the
// clerk's 查询 (or 搜索) of the next set finds only that set at the gateway.
// The rows of the earlier set stay for the print state they hold, but they
// are no answer to that 查询: the list, its tiles, 全选 and the selection
// line, and the 提交打印 that follows hold the next set alone, so nothing of
// the earlier set is printed again. Through the real page, its search
// against the sandbox gateway, the real print dialog and the scripted print
// queue, read in 简体 and English.

#include "PrintRunFixture.h"

#include "CatalogueScope.h"
#include "ModalSteps.h"
#include "TestSupport.h"

#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpThread.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/QOrderFilterWidget.h"
#include "print/SqlTableModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSqlRecord>
#include <QTest>

namespace {

// The next set: three submitted orders of the gateway, made an hour ago and
// never printed.
QJsonArray nextSet()
{
    QJsonArray orders;
    for (int i = 3; i < 6; ++i) {
        const QString number = PrintRunFixture::waybill(i);
        orders.append(QJsonObject{
            {"waybillNo", number},
            {"waybillSubNo", number},
            {"allWaybillNo", number},
            {"seqId", QStringLiteral("S%1").arg(i)},
            {"orderId", QStringLiteral("O-") + number},
            {"orderStatus", 1},
            {"printStatus", 0},
            {"parcelQuantity", 1},
            {"expressType", "1"},
            {"deContact", QStringLiteral("张三丰")},
            {"deTel", "13812345678"},
            {"deAddress", QStringLiteral("广东省深圳市南山区科技园路1号")},
            {"reContact", QStringLiteral("李四")},
            {"reTel", "13987654321"},
            {"reAddress", QStringLiteral("北京市朝阳区建国路88号")},
            {"createTime", double(Clock::now().addSecs(-3600).toMSecsSinceEpoch())}});
    }
    return orders;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << PrintRunFixture::waybill(i);
    return out;
}

// The waybill numbers of the rows the list shows, in order.
QStringList listed(PrintTheDelivery &page)
{
    const int column = page.model()->record().indexOf(QStringLiteral("waybill_no"));
    QStringList shown;
    for (int row = 0; row < page.model()->rowCount(); ++row)
        shown << page.model()->record(row).value(column).toString();
    shown.sort();
    return shown;
}

QStringList tiles(PrintTheDelivery &page)
{
    QStringList shown;
    for (TableViewTitleLabel *tile : page.statusTiles())
        shown << tile->titleWithCount();
    return shown;
}

// The print dialog's result once its run's report let it close.
int acceptedResult(PrintBillDialog *dialog)
{
    if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 20000))
        qWarning("the print dialog was not accepted");
    return dialog->result();
}

} // namespace

// The main window's busy overlay, as far as the page calls it by name.
class ListMainWindow : public QWidget
{
    Q_OBJECT
public slots:
    void slot_startLoading() {}
    void slot_stopLoading() {}
    void slot_startBackground() {}
};

class TestQueryHeldList : public QObject
{
    Q_OBJECT

private slots:
    void nextSetAlone_data();
    void nextSetAlone();
};

void TestQueryHeldList::nextSetAlone_data()
{
    QTest::addColumn<QString>("kind"); // 查询 or 搜索
    QTest::addColumn<int>("language"); // 0 中文简体, 2 English
    QTest::addColumn<QStringList>("tilesShown");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("summary");

    const QStringList zh{"订单数:3", "未提交:0", "未打印:3", "已打印:0(子母件共0)",
                         "已撤销:0(子母件共0)"};
    const QString zhSelection = QStringLiteral("已选:3  未提交:0  未打印:3  已打印:0(子母件共0)  "
                                               "已撤销:0(子母件共0)");
    const QString zhSummary = QStringLiteral("已选3条订单，3条获取运单号成功");
    const QStringList en{"Orders:3", "Unsubmitted:0", "Unprinted:3", "Printed:0 (0 pcs)",
                         "Cancelled:0 (0 pcs)"};
    const QString enSelection = QStringLiteral(
        "Selected:3  Unsubmitted:0  Unprinted:3  Printed:0 (0 pcs)  Cancelled:0 (0 pcs)");
    const QString enSummary = QStringLiteral("Selected: 3, with waybill no.: 3");
    QTest::newRow("查询/中文简体") << "查询" << 0 << zh << zhSelection << zhSummary;
    QTest::newRow("查询/English") << "查询" << 2 << en << enSelection << enSummary;
    QTest::newRow("搜索/中文简体") << "搜索" << 0 << zh << zhSelection << zhSummary;
    QTest::newRow("搜索/English") << "搜索" << 2 << en << enSelection << enSummary;
}

void TestQueryHeldList::nextSetAlone()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    QFETCH(QStringList, tilesShown);
    QFETCH(QString, selection);
    QFETCH(QString, summary);

    PrintRunFixture fx;
    QVERIFY(fx.isValid());
    DialogAnswers::clear();
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    // The real layouts: each label a job the queue holds (a slow printer).
    ns_print::setPrinterFactory({});
    QVERIFY(fx.addTemplate("一联单", 4, {}, true) > 0);
    FakePrinterStatus::JobOutcome pending;
    pending.info.state = SpoolerJobInfo::State::Pending;
    pending.info.kOctets = 12;
    fx.spooler.setJobOutcomes(QString::fromLatin1(PrintRunFixture::kPrinter), {pending});

    // The earlier set: three submitted orders, all ticked and printed.
    QCOMPARE(fx.addOrders(3, {{"order_status", "1"}}).size(), 3);
    ClientLogCapture log;
    ListMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);
    // The display options (the page reads them from the display settings):
    // no window after a run.
    GlobalData::instance()->showPrintHistory = false;
    GlobalData::instance()->showPrintResult = false;
    QStringList handedOver;
    QString summaryShown;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        handedOver.clear();
        for (const int seqId : dialog->seqIds())
            handedOver << fx.db()
                              ->query(QStringLiteral("select waybill_no from order_waybill "
                                                     "where seq_id = ?"),
                                      {seqId}, false)
                              .value(0)
                              .value(0)
                              .toString();
        handedOver.sort();
        summaryShown = dialog->summaryLabel()->text();
        dialog->onPrintClicked();
        return acceptedResult(dialog);
    };
    QTRY_VERIFY_WITH_TIMEOUT(page.checkAllRunner()->isSettled(), 5000);
    page.m_headerView->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(page.checkAllRunner()->isSettled(), 5000);
    page.slot_orderCommitClicked();
    QCOMPARE(handedOver, numbers(0, 3));
    const QString earlier = QStringLiteral(
        "select group_concat(print_status || '/' || ifnull(print_time, ''), ',') from "
        "(select print_status, print_time from order_waybill where waybill_no in ('%1') order "
        "by waybill_no)")
                                .arg(numbers(0, 3).join(QStringLiteral("','")));
    const QString earlierPrinted = fx.db()->query(earlier, false).value(0).value(0).toString();
    QCOMPARE(fx.scalar("select count(*) from order_waybill where print_status = 1"), 3);
    // Its labels wait in the queue: the watch follows each order.
    QCOMPARE(fx.scalar("select count(*) from print_job_watch"), 3);
    const int jobs = fx.spooler.submittedCount();
    QVERIFY(jobs >= 3);

    // The gateway's answer to the clerk's next search is the next set.
    fx.gateway.state(QStringLiteral("delivery"))[QStringLiteral("orders")] = nextSet();
    const QString stored = QStringLiteral("订单查询结果，");
    const int searches = log.count(stored);
    if (kind == QLatin1String("查询")) {
        page.filterWidget()->setExpanded(true);
        QTest::mouseClick(page.filterWidget()->queryButton, Qt::LeftButton);
    } else {
        // An empty line: every order of the account, as the gateway has them.
        page.m_searchLine->searchEdit()->clear();
        emit page.m_searchLine->signalStartSearch();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count(stored), searches + 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.requestThread()->isRunning() && !page.storingSearch()
                                 && page.checkAllRunner()->isSettled(),
                             20000);

    // The earlier set's rows stay with the print made here (issue of the
    // print state); they are not listed, counted or ticked.
    QCOMPARE(fx.db()->query(earlier, false).value(0).value(0).toString(), earlierPrinted);
    QCOMPARE(fx.scalar("select count(*) from order_waybill"), 6);
    QCOMPARE(listed(page), numbers(3, 6));
    QCOMPARE(page.totalPages(), 1);
    QCOMPARE(tiles(page), tilesShown);

    // 全选 ticks the next set alone.
    page.m_headerView->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(page.checkAllRunner()->isSettled(), 5000);
    QCOMPARE(page.m_countLabel->text(), selection);
    QCOMPARE(fx.scalar("select count(*) from order_waybill where select_status = 1"), 3);

    // 提交打印 hands over and prints the next set alone: the earlier set is
    // printed once, as before.
    page.slot_orderCommitClicked();
    QCOMPARE(handedOver, numbers(3, 6));
    QCOMPARE(summaryShown, summary);
    QCOMPARE(fx.db()->query(earlier, false).value(0).value(0).toString(), earlierPrinted);
    QCOMPARE(fx.scalar(QStringLiteral("select count(*) from order_waybill where print_status = 1 "
                                      "and waybill_no in ('%1')")
                           .arg(numbers(3, 6).join(QStringLiteral("','")))),
             3);
    QCOMPARE(fx.scalar("select count(*) from print_job_watch"), 6);
    QCOMPARE(fx.scalar(QStringLiteral("select count(*) from print_job_watch where waybill_no in "
                                      "('%1')")
                           .arg(numbers(0, 3).join(QStringLiteral("','")))),
             3);
    QCOMPARE(fx.spooler.submittedCount(), 2 * jobs);
    QCOMPARE(shownBoxes(), QStringList{});
}

NQP_TEST_MAIN(TestQueryHeldList)
#include "tst_queryheldlist.moc"
