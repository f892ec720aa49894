// "提交打印" when the network or the gateway misbehaves: a connection closed
// after the request, the same reply twice, a whole batch refused with HTTP
// 200, a reply beyond the size cap, a reply lost and the orders then found
// by a search. Each case shows one waybill per order at the sandbox gateway
// and the right rows and message here; and a submitted order's stored copy
// keeps the order's own fields.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"
#include "support/SubmitRun.h"

#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "printer/PrintBillDialog.h"

namespace {

using namespace SubmitRun;

const QString kMissing = QStringLiteral("提示|有1批订单没有收到提交结果，请查询后再试！");
const QString kNoReply = QStringLiteral("提示|连接失败或者网络异常，请检查网络后重试！");

QStringList column(DeliveryFixture &fx, const QString &sql)
{
    return fx.column(sql);
}

} // namespace

class TestSubmitFaults : public QObject
{
    Q_OBJECT

private slots:
    void gatewayFaults_data();
    void gatewayFaults();
    void lostReplyThenSearch();
    void storedCopyKeepsItsFields();
};

void TestSubmitFaults::gatewayFaults_data()
{
    QTest::addColumn<QJsonObject>("batchFaults"); // the gateway's faults by batch number
    QTest::addColumn<QString>("pathFault");       // "", "drop" or "oversized" (first f21 request)
    QTest::addColumn<int>("requests");            // f21 requests the gateway received
    QTest::addColumn<int>("made");                // orders the gateway made a waybill for
    QTest::addColumn<int>("submitted");           // submitted rows here afterwards
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message"); // operation_msg of the orders left unsubmitted
    QTest::addColumn<int>("failed");      // orders listed for the export of refused orders
    QTest::addColumn<QString>("logged");

    // 25 orders: a batch of 20, then one of 5.
    QTest::newRow("connection closed after the request")
        << QJsonObject() << "drop" << 2 << 25 << 5 << QStringList{kMissing} << "旧消息" << 0
        << "网络异常，";
    // The second batch is answered with the first batch's reply: its own 5
    // orders are left out of it, each says so, and so does a box.
    QTest::newRow("the same reply twice")
        << QJsonObject{{"2", "repeat"}} << "" << 2 << 20 << 20
        << QStringList{"提示|提交结果中缺少5单订单，可能已生成运单，请查询后再试！"}
        << PrintTheDelivery::omittedOrderMessage() << 5 << "运单已保存，不再保存：KX0000001000";
    QTest::newRow("the whole batch refused with HTTP 200")
        << QJsonObject{{"1", "refuse"}} << "" << 2 << 5 << 5
        << QStringList{"提示|订单提交失败：系统繁忙，请稍后再试"} << "系统繁忙，请稍后再试" << 20
        << "[响应] 提交订单被拒绝，20单：系统繁忙，请稍后再试";
    QTest::newRow("a reply beyond the size cap")
        << QJsonObject() << "oversized" << 2 << 25 << 5 << QStringList{kMissing} << "旧消息" << 0
        << "响应数据过大，已丢弃：";
}

void TestSubmitFaults::gatewayFaults()
{
    QFETCH(QJsonObject, batchFaults);
    QFETCH(QString, pathFault);
    QFETCH(int, requests);
    QFETCH(int, made);
    QFETCH(int, submitted);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(int, failed);
    QFETCH(QString, logged);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    for (int i = 0; i < 25; ++i)
        QVERIFY(addUnsubmitted(fx, i) > 0);
    QVERIFY(fx.db()->exec("update order_waybill set operation_msg = '旧消息'"));
    fx.gateway().state("submit")["batchFaults"] = batchFaults;
    // The gateway acts on the first batch, then its reply is lost or too long.
    if (pathFault == "drop")
        fx.gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    if (pathFault == "oversized")
        fx.gateway().setFault(kSubmitPath,
                              SandboxFault::rawBody(QByteArray(300 * 1024, ' ') + "{}").times(1));
    ReplyLimit::setMaxBytes(256 * 1024);
    const auto restore = qScopeGuard([] { ReplyLimit::setMaxBytes(0); });
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    Submission run(fx);
    run.page.requestThread()->setTimeout(10000);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());

    // Each batch reached the gateway once; no order has two waybills there.
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), requests);
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), made);
    for (auto it = atGateway.begin(); it != atGateway.end(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));

    // Here: one row per order, the answered ones submitted with their number.
    QCOMPARE(fx.orderCount(), 25);
    QCOMPARE(fx.orderCount("order_status = 1"), submitted);
    QCOMPARE(
        column(fx, "select count(distinct waybill_no) from order_waybill where order_status = 1"),
        QStringList{QString::number(submitted)});
    QCOMPARE(column(fx, "select distinct operation_msg from order_waybill where order_status = 0"),
             QStringList{message});
    QCOMPARE(run.printed.size(), submitted);
    QCOMPARE(run.page.printSeqIds().size(), submitted);
    QCOMPARE(run.page.failedMainlandSeqIds().size(), failed);
    QCOMPARE(shownBoxes(), boxes);
    QVERIFY2(log.contains(logged), qPrintable(logged));
}

// The gateway made the waybills but the reply was lost: the clerk searches,
// the found orders take the place of their unsubmitted rows, and a second
// submission sends nothing.
void TestSubmitFaults::lostReplyThenSearch()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    for (int i = 0; i < 3; ++i)
        QVERIFY(addUnsubmitted(fx, i) > 0);
    fx.gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    DialogAnswers::queueMessageBox(0);

    Submission run(fx);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), QStringList{kNoReply}, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(run.printRuns, 0);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 1);
    QCOMPARE(gatewayOrders(fx).size(), 3);
    QCOMPARE(fx.orderCount("order_status = 0"), 3);

    // The search of the submitted orders brings them (and the 3 demo orders).
    QJsonObject query{{"orderStatus", "1"}};
    run.page.slot_filterOrderClicked(query, {});
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("order_status = 1"), 6, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pageSettled(run.page), 20000);
    QCOMPARE(fx.orderCount("order_status = 0"), 0);
    QCOMPARE(
        column(fx, "select order_id from order_waybill where order_id like 'K%' order by order_id"),
        (QStringList{"K0000", "K0001", "K0002"}));

    // Submitting the same orders again sends nothing: they go to printing.
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 10000);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 1);
    QCOMPARE(run.printed.size(), 6);
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), 3);
    for (int count : atGateway)
        QCOMPARE(count, 1);
}

// What the gateway answers for a submitted order is stored as the order's
// own copy: pieces, weight, receiver, goods and services are those sent.
void TestSubmitFaults::storedCopyKeepsItsFields()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    const int seqId = addUnsubmitted(fx, 7);
    QVERIFY(seqId > 0);
    QVERIFY(fx.db()->exec(
        "update order_waybill set parcel_quantity = 3, actual_weight = '2.5', is_insure = 1, "
        "insure_fee = '500', re_address = '上海市浦东新区世纪大道100号', re_full_address = '上海市浦东新区世纪大道100号', item_name = '文件,样品', "
        "item_count = '2,1', cargo_length = '30', cargo_width = '20', cargo_height = '10' "
        "where seq_id = ?",
        {seqId}));

    Submission run(fx);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QCOMPARE(fx.orderCount("order_status = 1"), 1);
    QCOMPARE(column(fx,
                    "select parcel_quantity || '|' || actual_weight || '|' || re_contact || '|' "
                    "|| re_tel || '|' || re_address || '|' || item_name || '|' || item_count "
                    "|| '|' || is_insure || '|' || insure_fee || '|' || cargo_length "
                    "from order_waybill where order_status = 1"),
             QStringList{"3|2.5|收件人7|13800000007|上海市浦东新区世纪大道100号|文件,样品|2,1|1|"
                         "500|30"});
    // Three pieces: the mother number and two more, one routing row each,
    // routed to the receiver's city.
    QCOMPARE(column(fx, "select waybill_sub_no from order_waybill where order_status = 1")
                 .value(0)
                 .split(',')
                 .size(),
             2);
    QCOMPARE(column(fx, "select distinct destCityCode from order_waybill_route"),
             QStringList{"021"});
    QCOMPARE(column(fx, "select count(*) from order_waybill_route"), QStringList{"3"});
}

QTEST_MAIN(TestSubmitFaults)
#include "tst_submitfaults.moc"
