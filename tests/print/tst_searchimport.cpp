// Orders of a filter search: the first page, then every page of 100 on the
// page's request thread, stored in place of the submitted local orders.
// Against the sandbox gateway over HTTPS, on a real encrypted file.
#include <QJsonArray>
#include <QJsonObject>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "communication/ListPage.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"

namespace {

QJsonObject order(int i, const QString &waybill = QString())
{
    const QString number =
        waybill.isEmpty() ? QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')) : waybill;
    return QJsonObject{{"waybillNo", number},
                       {"allWaybillNo", number},
                       {"orderId", QStringLiteral("O%1").arg(i)},
                       {"orderStatus", 1},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"createTime", 1765432109876.0 + i}};
}

} // namespace

class TestSearchImport : public QObject
{
    Q_OBJECT

private slots:
    void importPages_data();
    void importPages();
    void quickSearch();
};

void TestSearchImport::importPages_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("submitted"); // submitted rows afterwards
    QTest::addColumn<bool>("oldKept");

    QTest::newRow("two pages, a duplicate across them") << "" << QStringList{} << 100 << false;
    QTest::newRow("a page goes missing")
        << "drop" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("a garbled page")
        << "garbled" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("a refused page with a list")
        << "refused" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("a page without lists")
        << "noLists" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    // Accepted, but not the page it says: without its list, or with fewer
    // orders than it holds (the first page, a full one, or the last, by the
    // total).
    QTest::newRow("a later page without its list, its counts kept")
        << "listless" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("the first page an order short")
        << "short1" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("the last page an order short")
        << "short2" << QStringList{"提示|订单查询结果不完整，请重新查询！\n" + listNotRefreshedText()} << 1 << true;
    QTest::newRow("an order cannot be written")
        << "write" << QStringList{"错误|保存查询到的订单失败！"} << 1 << true;
    QTest::newRow("a routing label cannot be written") << "route" << QStringList{} << 100 << false;
    // The first page comes with 25 orders whose "waybillNo" is null: they are
    // counted and left out, their rows keep their numbers, and no submitted
    // row goes for them (the second page brings S0000 with its number).
    QTest::newRow("orders without their waybill numbers")
        << "noNumbers" << QStringList{"提示|25个订单没有运单号，未保存。"} << 101 << true;
}

void TestSearchImport::importPages()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    QFETCH(int, submitted);
    QFETCH(bool, oldKept);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    GlobalData::instance()->setChildEncrypt("4");
    // 101 orders on the server; the last repeats the first: two pages of 100.
    QJsonArray orders;
    for (int i = 0; i < 100; ++i)
        orders.append(order(i));
    orders.append(order(0));
    fx.state()["orders"] = orders;
    const QString page2 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/2/100");
    if (fault == "drop")
        fx.gateway().setFault(page2, SandboxFault::dropConnection());
    else if (fault == "garbled")
        fx.gateway().setFault(
            page2, SandboxFault::rawBody("{\"success\":true,\"obj\":{\"lists\":[{\"waybi"));
    else if (fault == "refused")
        fx.gateway().setFault(page2, SandboxFault::rawBody(
                                         R"({"success":false,"errorMessage":"忙","obj":)"
                                         R"({"lists":[],"total":101}})"));
    else if (fault == "noLists")
        fx.gateway().setFault(page2, SandboxFault::rawBody("{\"success\":true,\"obj\":{}}"));
    else if (fault == "listless" || fault == "short1" || fault == "short2")
        fx.gateway().setFault(fault == "short1"
                                  ? QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100")
                                  : page2,
                              SandboxFault::rewritten([fault](QJsonObject &reply) {
                                  QJsonObject obj = reply.value("obj").toObject();
                                  QJsonArray lists = obj.value("lists").toArray();
                                  lists.removeLast();
                                  if (fault == "listless")
                                      obj.remove("lists");
                                  else
                                      obj["lists"] = lists;
                                  reply["obj"] = obj;
                              }));
    else if (fault == "route")
        QVERIFY(fx.db()->exec(
            "create trigger refuse_route before insert on order_waybill_route when new.waybillNo = "
            "'S0042' begin select raise(abort, 'refused'); end;"));
    else if (fault == "write")
        QVERIFY(fx.db()->exec(
            "create trigger refuse_order before insert on order_waybill when new.waybill_no = "
            "'S0042' begin select raise(abort, 'refused'); end;"));
    const bool stored = boxes.isEmpty() || fault == "noNumbers";
    if (fault == "noNumbers") {
        // The gateway's reply of page 1, rewritten on its way.
        fx.gateway().setFault(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100"),
                              SandboxFault::rewritten([](QJsonObject &reply) {
                                  QJsonObject obj = reply.value("obj").toObject();
                                  QJsonArray lists = obj.value("lists").toArray();
                                  for (int i = 0; i < 25; ++i) {
                                      QJsonObject o = lists.at(i).toObject();
                                      o["waybillNo"] = QJsonValue();
                                      lists[i] = o;
                                  }
                                  obj["lists"] = lists;
                                  reply["obj"] = obj;
                              }));
        // An earlier search stored them with their numbers.
        for (int i = 0; i < 25; ++i)
            QVERIFY(fx.addOrder(order(i).value("waybillNo").toString(), "1", "已有运单号") > 0);
    }

    QVERIFY(fx.addOrder("", "0", "本地未提交") > 0);
    QVERIFY(fx.addOrder("OLD1", "1", "旧订单") > 0);
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.requestThread()->setTimeout(5000);
    QCOMPARE(fx.orderCount("select_status = 1"), 0); // the page starts with nothing checked
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    QJsonObject query{{"orderStatus", "1"}};
    page.slot_filterOrderClicked(
        query, {QStringLiteral("re_contact like '%' || ? || '%'"), {QStringLiteral("张三")}});
    // The log line of a filter names no receiver: the typed texts are bound values.
    QVERIFY(log.contains(QStringLiteral(" 查询订单，查询条件[re_contact like '%' || ? || '%']")));
    QVERIFY(!log.contains(QStringLiteral("张三")));
    QTRY_VERIFY_WITH_TIMEOUT(fx.gateway().requestCount(page2) >= 1, 20000);
    if (boxes.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), 100, 20000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), boxes, 20000);
    QCOMPARE(shownBoxes(), boxes);
    QTRY_VERIFY(!page.requestThread()->isRunning());
    // The orders are stored off the GUI thread, and so runs the un-tick after them.
    QTRY_VERIFY_WITH_TIMEOUT(!page.storingSearch(), 20000);
    QTRY_VERIFY(page.checkAllRunner()->isSettled());

    // The first request asks for 20, the pages for 100, with the query as sent.
    const auto first = fx.gateway().requests("/kx_nqp_deliver/sendOrderWaybill/f31/1/20");
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().body, QByteArray(R"({"orderStatus":"1"})"));
    QCOMPARE(fx.gateway().requests("/kx_nqp_deliver/sendOrderWaybill/f31/1/100").size(), 1);

    QCOMPARE(fx.orderCount("order_status > '0'"), submitted);
    QCOMPARE(fx.orderCount("waybill_no = 'OLD1'"), oldKept ? 1 : 0);
    QCOMPARE(fx.orderCount("order_status = '0'"), 1); // the unsubmitted order survives every search
    if (fault == "noNumbers") {
        QCOMPARE(fx.orderCount("waybill_no like 'S%'"), 100);
        QCOMPARE(fx.orderCount("order_status > '0' and ifnull(waybill_no, '') = ''"), 0);
        QCOMPARE(fx.orderCount("re_contact = '已有运单号'"), 24); // S0001 .. S0024
        QCOMPARE(fx.orderCount("waybill_no = 'S0000' and re_contact = '***'"), 1);
        QVERIFY(log.contains(QStringLiteral("订单查询结果中25个订单没有运单号，未保存，订单号：[O0,O1,")));
    } else if (stored) {
        QCOMPARE(fx.orderCount("waybill_no = 'S0000'"), 1);
        QCOMPARE(fx.orderCount("select_status = 1"), 0);
        // A sub-account without the receiver's name sees it masked.
        QCOMPARE(
            fx.column("select distinct re_contact from order_waybill where waybill_no like 'S%'"),
            QStringList{"***"});
        // A routing label that cannot be written is logged and left out; the order stays.
        QCOMPARE(fx.column("select count(*) from order_waybill_route where waybillNo like 'S%'"),
                 QStringList{fault == "route" ? "99" : "100"});
        QCOMPARE(log.contains(QStringLiteral("搜索订单信息，插入本地订单表失败！ 运单号：S0042")),
                 fault == "route");
        QVERIFY(page.listCondition().isEmpty());
    } else {
        QCOMPARE(fx.orderCount("waybill_no like 'S%'"), 0);
        QCOMPARE(fx.orderCount("select_status = 1"), 2); // nothing changed
    }
    DialogAnswers::clear();
}

// The quick search asks for one order first, then every page of 100.
void TestSearchImport::quickSearch()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QJsonArray orders;
    for (int i = 0; i < 150; ++i)
        orders.append(order(i));
    fx.state()["orders"] = orders;
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // The gateway finds every order whose number holds the term.
    page.m_searchTypeCombo->setCurrentIndex(0); // 运单号
    QTest::keyClicks(page.m_searchLine->searchEdit(), "S0");
    emit page.m_searchLine->signalStartSearch();
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'S%'"), 150, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.storingSearch(), 20000);
    const auto first = fx.gateway().requests("/kx_nqp_deliver/sendOrderWaybill/f31/1/1");
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().body, QByteArray(R"({"waybillNos":["S0"]})"));
    QCOMPARE(fx.gateway().requestCount("/kx_nqp_deliver/sendOrderWaybill/f31/2/100"), 1);
    QCOMPARE(fx.gateway().requestCount("/kx_nqp_deliver/sendOrderWaybill/f31/3/100"), 0);
    QVERIFY(!page.m_searchLine->searchRunning);
}

NQP_TEST_MAIN(TestSearchImport)
#include "tst_searchimport.moc"
