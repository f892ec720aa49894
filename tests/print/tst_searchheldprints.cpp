// A search of the delivery page (查询 through the filter panel, and 搜索)
// while an order printed here still has its jobs followed or its print count
// waiting: the gateway's record, which knows a print only once its count has
// arrived, replaces the order's row but not the print state the program holds
// of it. Once the jobs ended and the count went, the gateway's record is
// taken. Against the sandbox gateway over HTTPS, on a real encrypted file,
// with the print bookings the print run and the job watch write. The row that
// holds the print state stays through the purge (at a start and every hour):
// what the list then shows in each language is the print made here.
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlRecord>

#include "CatalogueScope.h"
#include "ChinaNoon.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/widgets/SearchLine.h"
#include "communication/HttpThread.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "main/HourlyPurge.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/QOrderFilterWidget.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintedOrderStore.h"

namespace {

const QString kNumber = QStringLiteral("KX0000000137");
const QString kOther = QStringLiteral("KX0000000138");
const QString kLocal = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A submitted order of the gateway, made an hour ago, printed `prints` times
// as far as it knows.
QJsonObject gatewayOrder(const QString &number, const QString &seqId, int prints)
{
    QJsonObject order{{"waybillNo", number},
                      {"waybillSubNo", number},
                      {"allWaybillNo", number},
                      {"seqId", seqId},
                      {"orderId", QStringLiteral("O-") + number},
                      {"orderStatus", 1},
                      {"printStatus", prints},
                      {"reContact", QStringLiteral("钱多多")},
                      {"createTime", double(Clock::now().addSecs(-3600).toMSecsSinceEpoch())}};
    if (prints > 0)
        order["printTime"] = double(Clock::now().addSecs(-3000).toMSecsSinceEpoch());
    return order;
}

// Runs the page's search of the kind and waits until its orders are stored
// (the page logs its counters once they are).
void search(DeliveryFixture &fx, PrintTheDelivery &page, const QString &kind,
            const ClientLogCapture &log)
{
    const QString stored = QStringLiteral("订单查询结果，");
    const int searches = log.count(stored);
    const QString first = kind == QLatin1String("查询")
                              ? QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/20")
                              : QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/1");
    const QString pages = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100");
    const int before = fx.gateway().requestCount(pages);
    if (kind == QLatin1String("查询")) {
        page.filterWidget()->setExpanded(true);
        QTest::mouseClick(page.filterWidget()->queryButton, Qt::LeftButton);
    } else {
        page.m_searchLine->searchEdit()->clear();
        QTest::keyClicks(page.m_searchLine->searchEdit(), "KX00000001");
        emit page.m_searchLine->signalStartSearch();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count(stored), searches + 1, 20000);
    QCOMPARE(fx.gateway().requestCount(pages), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!page.requestThread()->isRunning(), 20000);
    QVERIFY(!page.storingSearch());
    QVERIFY(fx.gateway().requestCount(first) >= 1);
}

// What the list shows of the print state: the 未打印 and 已打印 tiles with
// their counts, and the list of the 已打印 tile: the 打印次数 column's title
// and the order's count in it.
QString shownPrintState(PrintTheDelivery &page, const QString &number)
{
    QStringList shown;
    for (int tile : {2, 3})
        shown << page.statusTiles().at(tile)->titleWithCount();
    emit page.statusTiles().at(3)->clicked(Task_Status(3));
    const QSqlRecord columns = page.model()->record();
    const int count = columns.indexOf(QStringLiteral("print_status"));
    const int waybill = columns.indexOf(QStringLiteral("waybill_no"));
    shown << page.model()->headerData(count, Qt::Horizontal).toString();
    for (int row = 0; row < page.model()->rowCount(); ++row)
        if (page.model()->record(row).value(waybill).toString() == number)
            shown << page.model()->index(row, count).data().toString();
    return shown.join(QLatin1Char('|'));
}

// print_status and print_time of the order's row, "|"-joined; "" without a row.
QString printState(DeliveryFixture &fx, const QString &number)
{
    return fx.column(QStringLiteral("select ifnull(print_status, '') || '|' || "
                                    "ifnull(print_time, '') from order_waybill where "
                                    "waybill_no = '%1'")
                         .arg(number))
        .join(QLatin1Char(';'));
}

} // namespace

class TestSearchHeldPrints : public QObject
{
    Q_OBJECT

private slots:
    void printStateOverSearch_data();
    void printStateOverSearch();
};

void TestSearchHeldPrints::printStateOverSearch_data()
{
    QTest::addColumn<QString>("kind");    // 查询 or 搜索
    QTest::addColumn<QString>("stage");   // where the order's print stands at the search
    QTest::addColumn<QString>("before");  // "", or the purge or a start before the search
    QTest::addColumn<int>("language");    // 0 中文简体, 2 English
    QTest::addColumn<bool>("held");       // the program's print state stays

    for (const char *kind : {"查询", "搜索"}) {
        const QString k = QString::fromUtf8(kind);
        // Its job is still in the queue, followed by the watch.
        QTest::newRow(qPrintable(k + "/job followed")) << k << "followed" << "" << 0 << true;
        // Its job printed; its count is out in a batch without an answer.
        QTest::newRow(qPrintable(k + "/count waits")) << k << "counting" << "" << 0 << true;
        // Its job printed and the page's upload before the search took its
        // count to the gateway: the gateway's record knows the print (and
        // one made on another computer since the last search).
        QTest::newRow(qPrintable(k + "/count went")) << k << "counted" << "" << 0 << false;
    }
    // The hourly purge, or the program closed and started again (its
    // purge at the start), between the print and the search.
    QTest::newRow("查询/job followed/purge/中文简体") << "查询" << "followed" << "purge" << 0 << true;
    QTest::newRow("查询/job followed/purge/English") << "查询" << "followed" << "purge" << 2 << true;
    QTest::newRow("查询/count waits/start/中文简体") << "查询" << "counting" << "start" << 0 << true;
    QTest::newRow("查询/count waits/start/English") << "查询" << "counting" << "start" << 2 << true;
    QTest::newRow("搜索/job followed/start/English") << "搜索" << "followed" << "start" << 2 << true;
    QTest::newRow("搜索/count waits/purge/中文简体") << "搜索" << "counting" << "purge" << 0 << true;
    QTest::newRow("查询/count went/start/English") << "查询" << "counted" << "start" << 2 << false;
    // A 查询 whose list leaves the order out (another range) keeps its row;
    // the next one that lists it keeps its print state.
    QTest::newRow("查询/job followed/left out") << "查询" << "followed" << "left out" << 0 << true;
    QTest::newRow("查询/count waits/left out") << "查询" << "counting" << "left out" << 0 << true;
}

void TestSearchHeldPrints::printStateOverSearch()
{
    QFETCH(QString, kind);
    QFETCH(QString, stage);
    QFETCH(QString, before);
    QFETCH(int, language);
    QFETCH(bool, held);

    ChinaNoonScope noon;
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    fx.state()["orders"] = QJsonArray{gatewayOrder(kNumber, "9137", 0),
                                      gatewayOrder(kOther, "9138", 0)};
    ClientLogCapture log;
    QWidget mainWindow;
    auto page = std::make_unique<PrintTheDelivery>(fx.db(), &mainWindow);
    page->requestThread()->setTimeout(10000);

    // The orders as a first search stored them: not printed.
    search(fx, *page, kind, log);
    QCOMPARE(printState(fx, kNumber), QStringLiteral("0|"));
    QCOMPARE(printState(fx, kOther), QStringLiteral("0|"));

    // A print on another computer, counted at the gateway since.
    if (stage == QLatin1String("counted")) {
        QJsonArray orders = fx.state()["orders"].toArray();
        orders[0] = gatewayOrder(kNumber, "9137", 1);
        fx.state()["orders"] = orders;
    }

    // The order printed here ten minutes ago, its labels in one job, booked
    // as the run books it.
    const QDateTime printed = Clock::now().addSecs(-600);
    PrintedOrder order;
    order.tableName = QStringLiteral("order_waybill");
    order.number = kNumber;
    order.printTime = printed.toString(kLocal);
    order.countTime = ChinaTime::text(printed);
    order.labels = QStringList{kNumber};
    PrintedOrder::Job job;
    job.printerName = QStringLiteral("凌途标签机");
    job.jobId = 41;
    job.title = QStringLiteral("凌途面单 ") + kNumber;
    job.labels = QStringList{kNumber};
    order.jobs = {job};
    const QSqlDatabase user = fx.db()->userDatabase();
    QVERIFY(PrintedOrderStore::book(user, order));
    const QString ours = QStringLiteral("1|") + printed.toString(kLocal);
    QCOMPARE(printState(fx, kNumber), ours);

    // Its job printed: the watch settles it and queues its count.
    if (stage != QLatin1String("followed")) {
        QVERIFY(PrintedOrderStore::settlePrinted(user, PrintedOrderStore::load(user).value(0)));
        QCOMPARE(fx.column("select count(*) from print_job_watch"), QStringList{"0"});
        QCOMPARE(fx.column("select print_counts from tb_job_print_counts where waybill_no = 9137"),
                 QStringList{"1"});
    }
    // Its count out in the background upload's batch, not answered yet.
    const int batchOut = 0;
    QList<PrintCountRecord> out;
    // Released also when a check fails: the claim is the process's.
    auto releaseOut = qScopeGuard([&] { PrintCountBatch::release(out, &batchOut); });
    if (stage == QLatin1String("counting")) {
        out = PrintCountBatch::claim(fx.db(), {0}, &batchOut);
        QCOMPARE(out.size(), 1);
    }

    if (before == QLatin1String("start")) {
        // The program ends (killed: nothing of it is written at its end) and
        // starts again on the same file; its first purge runs.
        page.reset();
        QVERIFY(fx.db()->openUserDatabase(QStringLiteral("tester")));
        page = std::make_unique<PrintTheDelivery>(fx.db(), &mainWindow);
        page->requestThread()->setTimeout(10000);
    }
    if (before == QLatin1String("left out")) {
        const QJsonArray listed = fx.state()["orders"].toArray();
        fx.state()["orders"] = QJsonArray{listed.at(1)};
        search(fx, *page, kind, log);
        QCOMPARE(printState(fx, kNumber), ours);
        QCOMPARE(printState(fx, kOther), QStringLiteral("0|"));
        fx.state()["orders"] = listed;
    } else if (!before.isEmpty()) {
        HourlyPurge::run(fx.db());
        // The row that holds what the program knows of the print stays (its
        // count still waits where it goes with the search); the other
        // submitted row goes.
        QCOMPARE(printState(fx, kNumber), ours);
        QCOMPARE(printState(fx, kOther), QString());
    }
    search(fx, *page, kind, log);
    releaseOut.dismiss();
    PrintCountBatch::release(out, &batchOut);

    if (held) {
        QCOMPARE(printState(fx, kNumber), ours);
        if (!before.isEmpty()) {
            const QString shown = language == 0
                                      ? QStringLiteral("未打印:1|已打印:1(子母件共%1)|打印次数|1")
                                      : QStringLiteral("Unprinted:1|Printed:1 (%1 pcs)|Print count|1");
            QCOMPARE(shownPrintState(*page, kNumber), shown.arg(0));
        }
        // The label comes out at last: the watch settles the order on the
        // row the search stored, which keeps the print until the next search
        // after its count went.
        if (stage == QLatin1String("followed")) {
            QVERIFY(PrintedOrderStore::settlePrinted(user, PrintedOrderStore::load(user).value(0)));
            QCOMPARE(printState(fx, kNumber), ours);
            search(fx, *page, kind, log);
            QCOMPARE(printState(fx, kNumber), ours);
        }
    } else {
        QCOMPARE(fx.column("select count(*) from tb_job_print_counts"), QStringList{"0"});
        // The gateway's record: the print made elsewhere and this one, at
        // this one's time (sent as China time, shown in this machine's).
        QCOMPARE(printState(fx, kNumber), QStringLiteral("2|") + printed.toString(kLocal));
    }
    // The other order has nothing owed: the gateway's record as it is.
    QCOMPARE(printState(fx, kOther), QStringLiteral("0|"));
    QCOMPARE(fx.orderCount("re_contact = '***' or re_contact = '钱多多'"), 2);
    QCOMPARE(shownBoxes(), QStringList{});
}

NQP_TEST_MAIN(TestSearchHeldPrints)
#include "tst_searchheldprints.moc"
