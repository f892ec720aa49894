// "提交打印" when the disk fills while the replies are written back: the
// user's file goes through DiskBudget, which refuses writes past a budget as a
// full disk does, so that SQLite itself ends a reply's transaction (in the
// middle of it when its pages spill out of a small page cache, at its commit
// otherwise). The gateway made a waybill for every order; the file keeps the
// replies it could take whole. Only their rows go to the print dialog, each
// once, and its summary counts them; the clerk is told which orders the file
// could not keep, a new submission asks before it sends them, and the search
// set up for them stores them once the space is free.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"
#include "support/SubmitRun.h"

#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "print/SubmitWriteBack.h"
#include "printer/PrintBillDialog.h"

namespace {

using namespace SubmitRun;

QList<int> ints(const QStringList &texts)
{
    QList<int> out;
    for (const QString &text : texts)
        out << text.toInt();
    return out;
}

QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

bool distinct(const QList<int> &list)
{
    return QSet<int>(list.cbegin(), list.cend()).size() == list.size();
}

// count unsubmitted orders "K0000"...; one transaction.
bool addOrders(DeliveryFixture &fx, int count)
{
    return DatabaseOperator::inTransaction(fx.db()->userDatabase(), [&] {
        for (int i = 0; i < count; ++i) {
            if (addUnsubmitted(fx, i) <= 0)
                return false;
        }
        return true;
    });
}

// What the page handed to its print dialog, run after run.
struct PrintDialogSeen
{
    int runs = 0;
    QList<int> pageList; // the page's print list
    QList<int> seqIds;   // the dialog's
    QString summary;
};

void watchPrintDialog(PrintTheDelivery &page, PrintDialogSeen &seen)
{
    page.runPrintDialog = [&page, &seen](PrintBillDialog *dialog) {
        ++seen.runs;
        seen.pageList = page.printSeqIds();
        seen.seqIds = dialog->seqIds();
        seen.summary = dialog->summaryLabel()->text();
        return int(QDialog::Rejected);
    };
}

} // namespace

class TestSubmitDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void writeBackWholeOrNothing_data();
    void writeBackWholeOrNothing();
    void diskFillsDuringReplies_data();
    void diskFillsDuringReplies();
    void printDialogTakesEachOrderOnce();
    void failedWriteBackIsTold_data();
    void failedWriteBackIsTold();
    void sentMarkRefusedKeepsTheOrdersHome();
};

void TestSubmitDiskFull::initTestCase()
{
    // Before any file opens: every connection goes through the budget.
    DiskBudget::install();
}

void TestSubmitDiskFull::cleanup()
{
    DiskBudget::lift();
}

void TestSubmitDiskFull::writeBackWholeOrNothing_data()
{
    QTest::addColumn<qint64>("budget"); // -1: no limit
    QTest::addColumn<bool>("committed");
    QTest::newRow("room for the reply") << qint64(-1) << true;
    QTest::newRow("no room at all") << qint64(0) << false;
}

// One reply of three accepted orders and one refusal: in the file whole, or
// not at all, and told so.
void TestSubmitDiskFull::writeBackWholeOrNothing()
{
    QFETCH(qint64, budget);
    QFETCH(bool, committed);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(addOrders(fx, 4));
    QVERIFY(fx.db()->exec("update order_waybill set operation_msg = '旧'"));
    QVERIFY(fx.db()->markOrdersSent({1, 2, 3, 4}, QStringLiteral("2026-12-10 10:00:01")));
    QJsonArray accepted;
    for (int i = 1; i <= 3; ++i)
        accepted << QJsonObject{{"temporaryId", QString::number(i)},
                                {"waybillNo", QStringLiteral("KX000000200%1").arg(i)},
                                {"orderId", QStringLiteral("K%1").arg(i - 1, 4, 10, QChar('0'))},
                                {"orderType", 0},
                                {"orderStatus", 1}};
    const QJsonObject reply{
        {"success", true},
        {"obj", QJsonObject{{"f30Bos", accepted},
                            {"f210Bos", QJsonArray{QJsonObject{{"temporaryId", "4"},
                                                               {"errorMessage", "1:地址不详"},
                                                               {"orderType", 0}}}}}}};
    if (budget >= 0)
        DiskBudget::limitTo(budget);
    const SubmitWriteBack::Result result =
        SubmitWriteBack::apply(*fx.db(), reply, {1, 2, 3, 4}, {}, OrderMaskFlags());
    DiskBudget::lift();

    QCOMPARE(result.committed, committed);
    QCOMPARE(result.diskFull, !committed);
    QCOMPARE(result.stored.size(), committed ? 3 : 0);
    QCOMPARE(result.unkept.size(), committed ? 0 : 3);
    // The gateway refused order 4 whatever the file holds: it stays listed
    // for the export of the failed orders.
    QCOMPARE(result.refusedMainland, QList<int>{4});
    const QStringList submitted =
        fx.column("select waybill_no from order_waybill where order_status = 1 order by 1");
    const QStringList all{"KX0000002001", "KX0000002002", "KX0000002003"};
    QCOMPARE(submitted, committed ? all : QStringList());
    // Each stored row is the one handed on; each unkept order keeps its
    // unsubmitted row and its note of sending.
    QList<int> newRows;
    for (const SubmitWriteBack::Stored &order : result.stored)
        newRows << order.newSeqId;
    QCOMPARE(sorted(newRows),
             ints(fx.column("select seq_id from order_waybill where order_status = 1 order by 1")));
    QList<int> unkept;
    for (const SubmitWriteBack::Unkept &order : result.unkept)
        unkept << order.seqId;
    QCOMPARE(sorted(unkept), committed ? QList<int>{} : (QList<int>{1, 2, 3}));
    QCOMPARE(ints(fx.column("select seq_id from order_waybill_sent order by 1")),
             committed ? QList<int>{4} : (QList<int>{1, 2, 3, 4}));
    QCOMPARE(fx.column("select operation_msg from order_waybill where seq_id = 4"),
             QStringList{committed ? "地址不详" : "旧"});
    QCOMPARE(fx.column("pragma integrity_check"), QStringList{"ok"});
}

void TestSubmitDiskFull::diskFillsDuringReplies_data()
{
    QTest::addColumn<int>("orders");
    QTest::addColumn<int>("cachePages"); // the page's connection; 0: as it is
    QTest::addColumn<qint64>("budget");  // room left once the orders have gone

    // 50 replies of 20 orders; a reply's pages spill out of the small cache
    // into the log before its commit, so the full disk ends it half-way.
    QTest::newRow("pages spilled mid-reply") << 1000 << 40 << qint64(600 * 1024);
    // A reply's pages stay in the cache: the log refuses them at the commit.
    QTest::newRow("refused at the commit") << 400 << 0 << qint64(300 * 1024);
}

void TestSubmitDiskFull::diskFillsDuringReplies()
{
    QFETCH(int, orders);
    QFETCH(int, cachePages);
    QFETCH(qint64, budget);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    QVERIFY(addOrders(fx, orders));
    if (cachePages > 0)
        QVERIFY(fx.db()->exec(QStringLiteral("PRAGMA cache_size = %1").arg(cachePages)));
    DialogAnswers::queueMessageBox(0);

    Submission run(fx);
    PrintDialogSeen seen;
    watchPrintDialog(run.page, seen);
    run.page.requestThread()->setTimeout(20000);
    run.submitAll(fx);
    // The batches are out and noted as sent; the disk fills before the
    // replies are written back.
    QVERIFY(run.page.requestThread()->isRunning());
    // The log starts empty, so that each reply's pages need room of their own.
    QCOMPARE(fx.column("pragma wal_checkpoint(truncate)").value(0), QStringLiteral("0"));
    DiskBudget::limitTo(budget);
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 45000);
    QVERIFY(DiskBudget::refusedWrites() > 0);

    // The gateway made one waybill per order.
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), orders);
    for (auto it = atGateway.begin(); it != atGateway.end(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), orders / 20);

    // The file kept some replies and not others, each whole: every order is
    // either submitted here with its own number or still unsubmitted,
    // noted as sent and named to the clerk.
    const QList<int> kept =
        ints(fx.column("select seq_id from order_waybill where order_status = 1 order by 1"));
    QList<int> unkept;
    QStringList unkeptNumbers;
    for (const SubmitWriteBack::Unkept &order : run.page.unkeptOrders()) {
        unkept << order.seqId;
        unkeptNumbers << order.waybillNo;
    }
    QVERIFY2(!kept.isEmpty() && !unkept.isEmpty(),
             qPrintable(QStringLiteral("kept %1, unkept %2").arg(kept.size()).arg(unkept.size())));
    QCOMPARE(kept.size() + unkept.size(), orders);
    QVERIFY(distinct(unkept));
    QCOMPARE(fx.column("select count(distinct waybill_no) from order_waybill "
                       "where order_status = 1"),
             QStringList{QString::number(kept.size())});
    QCOMPARE(sorted(unkept),
             ints(fx.column("select seq_id from order_waybill where order_status = 0 order by 1")));
    QCOMPARE(sorted(unkept), ints(fx.column("select seq_id from order_waybill_sent order by 1")));
    const QStringList numbersHere = fx.column("select waybill_no from order_waybill");
    for (const QString &number : qAsConst(unkeptNumbers))
        QVERIFY2(!numbersHere.contains(number), qPrintable(number));

    // The print list holds the rows the file kept, each once, and the
    // dialog's summary counts them.
    QVERIFY(distinct(seen.pageList));
    QCOMPARE(sorted(seen.pageList), kept);
    QCOMPARE(seen.seqIds, seen.pageList);
    QCOMPARE(seen.summary,
             QStringLiteral("已选%1条订单，%2条获取运单号成功").arg(orders).arg(kept.size()));

    // The clerk is told: the full disk, how many orders and which, and the
    // search of their numbers is set up.
    const QStringList boxes = shownBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("提示|" + DatabaseOperator::diskFullText() + "\n"),
             qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(
                 QStringLiteral("%1单订单已在服务器生成运单，但没能保存到本地").arg(unkept.size())),
             qPrintable(boxes.first()));
    QVERIFY(boxes.first().contains(run.page.unkeptOrders().first().orderId));
    auto *searchLine = run.page.findChild<SearchLine *>();
    auto *searchType = run.page.findChild<BaseComboBox *>("searchTypeCombo");
    QVERIFY(searchLine && searchType);
    QCOMPARE(searchType->currentData().toString(), QStringLiteral("waybillNos"));
    QCOMPARE(searchLine->text().split(','), unkeptNumbers);
    QCOMPARE(fx.column("pragma integrity_check"), QStringList{"ok"});

    // With room again: a new submission of every order asks before it sends
    // the unkept ones; "否" keeps them here and sends nothing.
    DiskBudget::lift();
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(0);
    emit run.page.statusTiles().at(0)->clicked(Task_All);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 2, 10000);
    QCOMPARE(shownBoxes().size(), 1);
    QVERIFY2(shownBoxes().first().contains(
                 QStringLiteral("有%1单订单上次提交后没有收到结果").arg(unkept.size())),
             qPrintable(shownBoxes().first()));
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), orders / 20);
    QCOMPARE(sorted(seen.seqIds), kept);

    // The search set up for the clerk stores the unkept orders in place of
    // their unsubmitted rows.
    QTRY_VERIFY(run.page.checkAllRunner()->isSettled());
    QTest::mouseClick(searchLine->searchButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("order_status = 0"), 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(pageSettled(run.page), 30000);
    QCOMPARE(fx.column("select count(*) from order_waybill_sent"), QStringList{"0"});
    QStringList stored =
        fx.column("select waybill_no from order_waybill where order_status > 0 order by 1");
    std::sort(unkeptNumbers.begin(), unkeptNumbers.end());
    QCOMPARE(stored, unkeptNumbers);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), orders / 20);
    QCOMPARE(fx.column("pragma integrity_check"), QStringList{"ok"});
}

// The print dialog runs each order of the list it is handed once, in the
// order given.
void TestSubmitDiskFull::printDialogTakesEachOrderOnce()
{
    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    PrintBillDialog dialog(fx.db(), QStringLiteral("order_waybill"));
    dialog.setSeqIds({7, 3, 7, 9, 3, 7});
    QCOMPARE(dialog.seqIds(), (QList<int>{7, 3, 9}));
    dialog.setSeqIds({});
    QVERIFY(dialog.seqIds().isEmpty());
}

void TestSubmitDiskFull::failedWriteBackIsTold_data()
{
    QTest::addColumn<bool>("accepts"); // the reply accepts order 1 too
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("tab");      // the tab the page shows after the reply
    QTest::addColumn<QString>("told"); // the start of the box's text; empty: no box
    const QString full = DatabaseOperator::diskFullText() + QLatin1Char('\n');
    QTest::newRow("refusals only, disk full")
        << false << true << int(Task_Unsubmitted)
        << full + "提交结果保存失败：服务器返回的提交结果未能写入本地，订单的失败原因可能未更新。";
    QTest::newRow("refusals and a waybill, disk full")
        << true << true << int(Task_Unsubmitted)
        << full + "1单订单已在服务器生成运单，但没能保存到本地：K0000。";
    QTest::newRow("refusals only, room") << false << false << int(Task_Unsubmitted) << QString();
    QTest::newRow("refusals and a waybill, room")
        << true << false << int(Task_Unprinted) << QString();
}

// A reply whose write-back the file refuses is told even when it made no
// waybill the file lacks; the orders the gateway refused stay in the export
// of the failed orders, and the page shows what the file holds.
void TestSubmitDiskFull::failedWriteBackIsTold()
{
    QFETCH(bool, accepts);
    QFETCH(bool, full);
    QFETCH(int, tab);
    QFETCH(QString, told);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(addOrders(fx, 3));
    QVERIFY(fx.db()->markOrdersSent({1, 2, 3}, QStringLiteral("2026-12-10 10:00:01")));
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(0);
    Submission run(fx);
    QList<int> tabs;
    for (TableViewTitleLabel *tile : run.page.statusTiles())
        connect(tile, &TableViewTitleLabel::clicked, this,
                [&tabs](Task_Status status) { tabs << int(status); });

    QJsonObject obj{{"f210Bos", QJsonArray{QJsonObject{{"temporaryId", "2"},
                                                       {"errorMessage", "1:地址不详"},
                                                       {"orderType", 0}},
                                           QJsonObject{{"temporaryId", "3"},
                                                       {"errorMessage", "1:品名不符"},
                                                       {"orderType", 1}}}}};
    if (accepts)
        obj.insert("f30Bos", QJsonArray{QJsonObject{{"temporaryId", "1"},
                                                    {"waybillNo", "KX0000003001"},
                                                    {"orderId", "K0000"},
                                                    {"orderType", 0},
                                                    {"orderStatus", 1}}});
    const QByteArray body = QJsonDocument(QJsonObject{{"success", true}, {"obj", obj}}).toJson();
    if (full) {
        // The log starts empty: the reply's pages need room of their own.
        QCOMPARE(fx.column("pragma wal_checkpoint(truncate)").value(0), QStringLiteral("0"));
        DiskBudget::limitTo(0);
    }
    // Order 1 goes with the batch only when the reply answers it.
    run.page.handleSubmitReplies({body}, {accepts ? QList<int>{1, 2, 3} : QList<int>{2, 3}});
    DiskBudget::lift();

    QVERIFY(!tabs.isEmpty());
    QCOMPARE(tabs.first(), tab);
    QCOMPARE(run.page.failedMainlandSeqIds(), QList<int>{2});
    QCOMPARE(run.page.failedSeasSeqIds(), QList<int>{3});
    const QStringList boxes = shownBoxes();
    if (told.isEmpty()) {
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(' ')));
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith("提示|" + told), qPrintable(boxes.first()));
    }
    // The file holds the reply whole or not at all.
    QCOMPARE(fx.column("select count(*) from order_waybill where order_status = 1"),
             QStringList{QString::number(accepts && !full ? 1 : 0)});
    QCOMPARE(fx.column("select count(*) from order_waybill_sent"),
             QStringList{full ? "3" : accepts ? "0" : "1"});
}

// The orders cannot be noted as sent before they go (a full disk): nothing
// goes, and the clerk is told the disk is full.
void TestSubmitDiskFull::sentMarkRefusedKeepsTheOrdersHome()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    QVERIFY(addOrders(fx, 3));
    DialogAnswers::queueMessageBox(0);
    Submission run(fx);
    QTRY_VERIFY(run.page.checkAllRunner()->isSettled());
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    // The log starts empty, so that the mark needs room of its own.
    QCOMPARE(fx.column("pragma wal_checkpoint(truncate)").value(0), QStringLiteral("0"));
    DiskBudget::limitTo(0);
    run.page.slot_orderCommitClicked();
    QVERIFY(DiskBudget::refusedWrites() > 0);
    DiskBudget::lift();
    QCOMPARE(shownBoxes(), QStringList{"错误|保存订单提交状态失败，订单未提交，请重试！\n"
                                       + DatabaseOperator::diskFullText()});
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 0);
    QCOMPARE(fx.column("select count(*) from order_waybill_sent"), QStringList{"0"});
}

QTEST_MAIN(TestSubmitDiskFull)
#include "tst_submitdiskfull.moc"
