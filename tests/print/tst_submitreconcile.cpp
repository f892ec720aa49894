// Orders whose submission got no answer about them: a search puts the
// gateway's order in place of exactly the local row that sent it (by the
// "temporaryId" the gateway keeps, else the order id), never a row that was
// not sent; a submission of one that no search found asks the clerk first; a
// reply that leaves orders out says so for each of them. One waybill per
// order at the sandbox gateway unless the clerk chose otherwise.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/SubmitRun.h"

#include "communication/HttpThread.h"
#include "platform/DialogAnswers.h"

namespace {

using namespace SubmitRun;

const QString kMissing = QStringLiteral("提示|有1批订单没有收到提交结果，请查询后再试！");
const QString kNoReply = QStringLiteral("提示|连接失败或者网络异常，请检查网络后重试！");

QString omittedBox(int n)
{
    return QStringLiteral("提示|提交结果中缺少%1单订单，可能已生成运单，请查询后再试！").arg(n);
}

QString questionBox(int n)
{
    return QStringLiteral("提示|有%1单订单上次提交后没有收到结果，可能已经生成运单，重新提交可能"
                          "重复下单。建议先查询订单确认。是否仍要重新提交？")
        .arg(n);
}

// The gateway's stored orders without the key it echoes: a gateway that does
// not keep "temporaryId".
void forgetSubmitKeys(DeliveryFixture &fx)
{
    QJsonArray orders = fx.state().value(QStringLiteral("orders")).toArray();
    for (int i = 0; i < orders.size(); ++i) {
        QJsonObject order = orders.at(i).toObject();
        order.remove(QStringLiteral("temporaryId"));
        orders[i] = order;
    }
    fx.state()[QStringLiteral("orders")] = orders;
}

// The search of the submitted orders, stored when its pages are in.
bool searchSubmitted(DeliveryFixture &fx, Submission &run, int submitted)
{
    QJsonObject query{{"orderStatus", "1"}};
    run.page.slot_filterOrderClicked(query, {});
    return QTest::qWaitFor(
               [&] {
                   return fx.orderCount("order_status = 1") == submitted
                          && !run.page.requestThread()->isRunning()
                          && !run.page.storingSearch();
               },
               20000);
}

// Submits the checked rows: those whose receiver is not in `unchecked`.
void submitExcept(DeliveryFixture &fx, Submission &run, const QStringList &unchecked)
{
    // The un-tick a search left running goes first, as a clerk's ticks wait for it.
    QTRY_VERIFY(run.page.checkAllRunner()->isSettled());
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    for (const QString &receiver : unchecked)
        QVERIFY(fx.db()->exec("update order_waybill set select_status = 0 where re_contact = ?",
                              {receiver}));
    run.page.slot_orderCommitClicked();
}

} // namespace

class TestSubmitReconcile : public QObject
{
    Q_OBJECT

private slots:
    void init() { DialogAnswers::clear(); }
    void lostReplyThenSearch_data();
    void lostReplyThenSearch();
    void replyLeavesOrdersOut_data();
    void replyLeavesOrdersOut();
    void answeredOrdersGoAgainWithoutQuestion_data();
    void answeredOrdersGoAgainWithoutQuestion();
    void enterKeepsUnansweredOrders_data();
    void enterKeepsUnansweredOrders();
};

void TestSubmitReconcile::lostReplyThenSearch_data()
{
    QTest::addColumn<bool>("withOrderId");
    QTest::addColumn<bool>("keepsKey"); // the gateway keeps "temporaryId"
    QTest::addColumn<int>("answer");    // to the question on the new submission; -1: none asked
    QTest::addColumn<bool>("reconciled");

    QTest::newRow("order ids, key kept") << true << true << -1 << true;
    QTest::newRow("order ids, no key") << true << false << -1 << true;
    QTest::newRow("no order ids, key kept") << false << true << -1 << true;
    QTest::newRow("no order ids, no key, held back") << false << false << 0 << false;
    QTest::newRow("no order ids, no key, sent again") << false << false << 1 << false;
}

// 25 orders, the reply to the first batch of 20 lost after the gateway made
// their waybills. Two more orders, never sent, share the order ids of two of
// them. The search replaces the 20 when it can tell them; else the next
// submission asks before sending them again.
void TestSubmitReconcile::lostReplyThenSearch()
{
    QFETCH(bool, withOrderId);
    QFETCH(bool, keepsKey);
    QFETCH(int, answer);
    QFETCH(bool, reconciled);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    for (int i = 0; i < 25; ++i)
        QVERIFY(addUnsubmitted(fx, i, withOrderId ? QStringLiteral("*") : QString()) > 0);
    fx.gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    DialogAnswers::queueMessageBox(0);

    Submission run(fx);
    run.page.requestThread()->setTimeout(10000);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(shownBoxes(), QStringList{kMissing});
    QCOMPARE(fx.orderCount("order_status = 0"), 20);
    QCOMPARE(gatewayOrders(fx).size(), 25);

    // Copies made afterwards, never sent: same order ids, other receivers.
    const QStringList copies{"收件人100", "收件人101"};
    QVERIFY(addUnsubmitted(fx, 100, withOrderId ? QStringLiteral("K0000") : QString()) > 0);
    QVERIFY(addUnsubmitted(fx, 101, withOrderId ? QStringLiteral("K0001") : QString()) > 0);
    if (!keepsKey)
        forgetSubmitKeys(fx);

    QVERIFY(searchSubmitted(fx, run, 28)); // with the 3 demo orders
    QCOMPARE(fx.orderCount("order_status = 0"), reconciled ? 2 : 22);
    QCOMPARE(fx.column("select re_contact from order_waybill where order_status = 0 and "
                       "re_contact in ('收件人100', '收件人101') order by re_contact"),
             copies);

    // The same orders once more (the copies left unchecked).
    DialogAnswers::clear();
    if (answer >= 0)
        DialogAnswers::queueMessageBox(answer);
    submitExcept(fx, run, copies);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 2, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(shownBoxes(), answer >= 0 ? QStringList{questionBox(20)} : QStringList{});

    const bool sentAgain = answer == 1;
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), sentAgain ? 3 : 2);
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), 25);
    int twice = 0;
    for (int count : atGateway)
        twice += count == 2 ? 1 : 0;
    QCOMPARE(twice, sentAgain ? 20 : 0);
    QCOMPARE(fx.orderCount("order_status = 0"), 2 + (answer == 0 ? 20 : 0));
    if (answer == 0)
        QCOMPARE(fx.column("select distinct operation_msg from order_waybill where "
                           "order_status = 0 and re_contact not in ('收件人100', '收件人101')"),
                 QStringList{PrintTheDelivery::unansweredOrderMessage()});
}

void TestSubmitReconcile::replyLeavesOrdersOut_data()
{
    QTest::addColumn<QString>("reply"); // the body in place of the gateway's; %1: the first seq_id
    QTest::addColumn<int>("omitted");

    QTest::newRow("no order answered")
        << R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f210Bos":[],"f30Bos":[]}})"
        << 3;
    QTest::newRow("accepted without obj") << R"({"success":true})" << 3;
    QTest::newRow("one of three answered")
        << R"({"success":true,"obj":{"f30Bos":[{"temporaryId":"%1","waybillNo":"KX0000001000",)"
           R"("allWaybillNo":"KX0000001000","orderStatus":1,"reContact":"收件人0",)"
           R"("reTel":"13800000000","reAddress":"北京市朝阳区建国路0号"}]}})"
        << 2;
}

// The gateway made the three waybills; its reply names fewer orders. Those
// left out say so, are offered for the export of refused orders, and stay
// known as sent: the search then finds them, and nothing goes twice.
void TestSubmitReconcile::replyLeavesOrdersOut()
{
    QFETCH(QString, reply);
    QFETCH(int, omitted);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << addUnsubmitted(fx, i, QString());
    QVERIFY(!ids.contains(-1));
    QVERIFY(fx.db()->exec("update order_waybill set operation_msg = '旧消息'"));
    fx.gateway().setFault(kSubmitPath,
                          SandboxFault::rawBody(reply.arg(ids.first()).toUtf8()).times(1));
    DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    Submission run(fx);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(shownBoxes(), QStringList{omittedBox(omitted)});
    QCOMPARE(fx.orderCount("order_status = 0"), omitted);
    QCOMPARE(fx.orderCount("order_status = 1"), 3 - omitted);
    QCOMPARE(fx.column("select distinct operation_msg from order_waybill where order_status = 0"),
             QStringList{PrintTheDelivery::omittedOrderMessage()});
    QCOMPARE(run.page.failedMainlandSeqIds().size(), omitted);
    QCOMPARE(run.printed.size(), 3 - omitted);
    QVERIFY2(log.contains(QStringLiteral("[响应] 提交订单结果缺少%1单").arg(omitted)),
             qPrintable(log.all()));

    QVERIFY(searchSubmitted(fx, run, 6));
    QCOMPARE(fx.orderCount("order_status = 0"), 0);
    DialogAnswers::clear();
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 2, 30000);
    QCOMPARE(shownBoxes(), QStringList{});
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 1);
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), 3);
    for (int count : atGateway)
        QCOMPARE(count, 1);
}

void TestSubmitReconcile::answeredOrdersGoAgainWithoutQuestion_data()
{
    QTest::addColumn<QJsonObject>("batchFaults");
    QTest::addColumn<QString>("receiverTel"); // of the order
    QTest::addColumn<QString>("box");         // after the first submission; empty: none

    QTest::newRow("refused alone") << QJsonObject() << "" << "";
    QTest::newRow("refused with its batch")
        << QJsonObject{{"1", "refuse"}} << "13800000000"
        << "提示|订单提交失败：系统繁忙，请稍后再试";
}

// A refusal says the gateway made nothing: the order goes again unasked.
void TestSubmitReconcile::answeredOrdersGoAgainWithoutQuestion()
{
    QFETCH(QJsonObject, batchFaults);
    QFETCH(QString, receiverTel);
    QFETCH(QString, box);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    const int seqId = addUnsubmitted(fx, 0, QString());
    QVERIFY(seqId > 0);
    QVERIFY(fx.db()->exec("update order_waybill set re_tel = ? where seq_id = ?",
                          {receiverTel, seqId}));
    fx.gateway().state("submit")["batchFaults"] = batchFaults;
    if (!box.isEmpty())
        DialogAnswers::queueMessageBox(0);

    Submission run(fx);
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(shownBoxes(), box.isEmpty() ? QStringList{} : QStringList{box});
    QCOMPARE(fx.orderCount("order_status = 0"), 1);
    QCOMPARE(gatewayOrders(fx).size(), 0);

    DialogAnswers::clear();
    QVERIFY(fx.db()->exec("update order_waybill set re_tel = '13800000000'"));
    run.submitAll(fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 2, 30000);
    QCOMPARE(shownBoxes(), QStringList{});
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 2);
    QCOMPARE(gatewayOrders(fx).value("收件人0"), 1);
    QCOMPARE(fx.orderCount("order_status = 0"), 0);
}

void TestSubmitReconcile::enterKeepsUnansweredOrders_data()
{
    QTest::addColumn<bool>("withOrderId");
    QTest::newRow("no order ids") << false;
    QTest::newRow("order ids") << true;
}

// The reply to a submission is lost after the gateway made the waybills; the
// program is started again and the clerk clicks 提交 without a search. The
// question comes up and Enter answers it: the orders stay unsubmitted with
// their message and nothing goes to the gateway a second time.
void TestSubmitReconcile::enterKeepsUnansweredOrders()
{
    QFETCH(bool, withOrderId);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    for (int i = 0; i < 3; ++i)
        QVERIFY(addUnsubmitted(fx, i, withOrderId ? QStringLiteral("*") : QString()) > 0);
    fx.gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    {
        DialogAnswers::queueMessageBox(0);
        Submission lost(fx);
        lost.page.requestThread()->setTimeout(10000);
        lost.submitAll(fx);
        QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), 30000);
        QTRY_VERIFY(!lost.page.requestThread()->isRunning());
        QCOMPARE(shownBoxes(), QStringList{kNoReply});
        QCOMPARE(lost.printRuns, 0); // nothing came back to print
    }
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 1);
    QCOMPARE(gatewayOrders(fx).size(), 3);
    QCOMPARE(fx.orderCount("order_status = 0"), 3);

    DialogAnswers::clear();
    DialogAnswers::queueEnter();
    Submission again(fx);
    again.submitAll(fx);
    QTRY_VERIFY(!again.page.requestThread()->isRunning());
    QCOMPARE(shownBoxes(), QStringList{questionBox(3)});
    QCOMPARE(DialogAnswers::shownBoxes().first().enterAnswer, 0);
    QCOMPARE(DialogAnswers::shownBoxes().first().answer, 0);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 1);
    const QMap<QString, int> atGateway = gatewayOrders(fx);
    QCOMPARE(atGateway.size(), 3);
    for (int count : atGateway)
        QCOMPARE(count, 1);
    QCOMPARE(fx.orderCount("order_status = 0"), 3);
    QCOMPARE(fx.column("select distinct operation_msg from order_waybill where order_status = 0"),
             QStringList{PrintTheDelivery::unansweredOrderMessage()});
    QCOMPARE(again.printRuns, 0);
}

NQP_TEST_MAIN(TestSubmitReconcile)
#include "tst_submitreconcile.moc"
