// A search of the delivery page (查询 through the filter panel, and 搜索)
// while an order printed here still has its jobs followed or its print count
// waiting: the gateway's record, which knows a print only once its count has
// arrived, replaces the order's row but not the print state the program holds
// of it. Once the jobs ended and the count went, the gateway's record is
// taken. Against the sandbox gateway over HTTPS, on a real encrypted file,
// with the print bookings the print run and the job watch write.
#include <QJsonArray>
#include <QJsonObject>

#include "ChinaNoon.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/widgets/SearchLine.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "print/PrintTheDelivery.h"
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
    QTest::addColumn<bool>("held");       // the program's print state stays

    for (const char *kind : {"查询", "搜索"}) {
        const QString k = QString::fromUtf8(kind);
        // Its job is still in the queue, followed by the watch.
        QTest::newRow(qPrintable(k + "/job followed")) << k << "followed" << true;
        // Its job printed; its count is out in a batch without an answer.
        QTest::newRow(qPrintable(k + "/count waits")) << k << "counting" << true;
        // Its job printed and the page's upload before the search took its
        // count to the gateway: the gateway's record knows the print (and
        // one made on another computer since the last search).
        QTest::newRow(qPrintable(k + "/count went")) << k << "counted" << false;
    }
}

void TestSearchHeldPrints::printStateOverSearch()
{
    QFETCH(QString, kind);
    QFETCH(QString, stage);
    QFETCH(bool, held);

    ChinaNoonScope noon;
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    fx.state()["orders"] = QJsonArray{gatewayOrder(kNumber, "9137", 0),
                                      gatewayOrder(kOther, "9138", 0)};
    ClientLogCapture log;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(10000);

    // The orders as a first search stored them: not printed.
    search(fx, page, kind, log);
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
    if (stage == QLatin1String("counting")) {
        out = PrintCountBatch::claim(fx.db(), {0}, &batchOut);
        QCOMPARE(out.size(), 1);
    }

    search(fx, page, kind, log);
    PrintCountBatch::release(out, &batchOut);

    if (held) {
        QCOMPARE(printState(fx, kNumber), ours);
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
