// "提交打印" of the delivery page: the checked unsubmitted orders go to the
// sandbox gateway over HTTPS in batches on the page's request thread, the
// replies are applied to a real encrypted file, and the print dialog gets the
// orders with a waybill number; then the result dialog and the export of the
// refused orders.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"

#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/DeliveryTabs.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "print/SubmitResult.h"
#include "printer/PrintBillDialog.h"
#include "printer/PrintRunTally.h"

namespace {

const QString kSubmitPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");
const QString kNoPhone = QStringLiteral("收件人电话不能为空");

// The main window's busy overlay, as far as the page calls it by name.
class FakeMainWindow : public QWidget
{
    Q_OBJECT
public:
    int loading = 0;
    int stopped = 0;
    int background = 0;
public slots:
    void slot_startLoading() { ++loading; }
    void slot_stopLoading() { ++stopped; }
    void slot_startBackground() { ++background; }
};

// The printer a finished run reports (printerName()); the run itself belongs
// to the dialog, so a test that stands in for it records the printer here.
struct RunPrinter : PrintBillDialog
{
    static void set(PrintBillDialog *dialog, const QString &name)
    {
        dialog->*(&RunPrinter::m_printerName) = name;
    }
};

struct OrderSpec
{
    int flow = 0;
    bool phone = true;
    int pieces = 1;
    QString express = QStringLiteral("1");
    QString senderAddress = QStringLiteral("广东省深圳市南山区科技园一路1号");
};

// A checked unsubmitted order; returns its seq_id.
int addUnsubmitted(DeliveryFixture &fx, int i, const OrderSpec &spec = OrderSpec())
{
    auto r = OrderRecord::createComplete();
    r->orderId = QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
    r->orderStatus = QStringLiteral("0");
    r->waybillOrderFlow = spec.flow;
    r->createTime = QStringLiteral("2026-12-10 10:00:00.000");
    r->sender->contact = QStringLiteral("张三");
    r->sender->tel = QStringLiteral("0755-12345678");
    r->sender->address = spec.senderAddress;
    r->sender->fullAddress = spec.senderAddress;
    r->sender->country = spec.flow == 0 ? QString() : QStringLiteral("中国内地");
    r->receiver->contact = QStringLiteral("收件人%1").arg(i);
    r->receiver->tel =
        spec.phone ? QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')) : QString();
    r->receiver->address = QStringLiteral("北京市朝阳区建国路%1号").arg(i);
    r->receiver->fullAddress = r->receiver->address;
    r->payMethod = QStringLiteral("1");
    r->payCard = QStringLiteral("7551234567");
    r->parcelQuantity = spec.pieces;
    r->expressType = spec.express;
    r->itemName = QStringLiteral("文件");
    if (!fx.db()->saveOrder(r.get(), false, true))
        return -1;
    const QStringList ids = fx.column(QStringLiteral("select max(seq_id) from order_waybill"));
    return ids.isEmpty() ? -1 : ids.first().toInt();
}

bool addTemplate(DeliveryFixture &fx)
{
    return fx.db()->exec(QStringLiteral("insert into order_print_template(template_id, "
                                        "template_name, template_type, is_enable) values "
                                        "('T1', '标准模板', 1, 1)"));
}

QList<int> ints(const QStringList &texts)
{
    QList<int> out;
    for (const QString &t : texts)
        out << t.toInt();
    return out;
}

QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// What the page handed to its print dialog.
struct PrintDialogSeen
{
    int runs = 0;
    QList<int> seqIds;
    QString summary;
    QString printer;
};

void rejectPrintDialog(PrintTheDelivery &page, PrintDialogSeen &seen)
{
    page.runPrintDialog = [&seen](PrintBillDialog *dialog) {
        ++seen.runs;
        seen.seqIds = dialog->seqIds();
        seen.summary = dialog->summaryLabel()->text();
        return int(QDialog::Rejected);
    };
}

QList<QByteArray> recordedBodies(DeliveryFixture &fx)
{
    QList<QByteArray> bodies;
    for (const SandboxRequest &request : fx.gateway().requests(kSubmitPath))
        bodies << request.body;
    return bodies;
}

QStringList workbookTexts(const QString &path)
{
    QList<QVariantList> rows;
    QStringList texts;
    if (!libxl_controller::importRows(path, rows))
        return texts;
    for (const QVariantList &row : rows)
        for (const QVariant &cell : row)
            texts << cell.toString();
    return texts;
}

} // namespace

class TestSubmit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void submitsInBatches_data();
    void submitsInBatches();
    void batchFaults_data();
    void batchFaults();
    void submissionWhileSearchRuns();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void railAreaCheck_data();
    void railAreaCheck();
    void failedStoreKeepsUnsubmittedRow_data();
    void failedStoreKeepsUnsubmittedRow();
    void replyFixtures_data();
    void replyFixtures();
    void printHandOff_data();
    void printHandOff();
    void acceptedRunWithoutNewRows_data();
    void acceptedRunWithoutNewRows();
    void purgeWaitsForTheSubmission();
    void screenshotAfterRefusal();
};

void TestSubmit::init()
{
    hsrDeadlinesByCity.clear();
}

void TestSubmit::cleanup()
{
    hsrDeadlinesByCity.clear();
}

void TestSubmit::submitsInBatches_data()
{
    QTest::addColumn<QByteArray>("config"); // the business configuration
    QTest::addColumn<int>("accountType");
    QTest::addColumn<int>("senders"); // address-book entries afterwards
    QTest::addColumn<int>("receivers");
    QTest::addColumn<QString>("entryUser"); // user_name of the entries

    QTest::newRow("address book on")
        << QByteArray(R"({"isSaveReceiverInfo":1})") << 1 << 1 << 26 << "";
    QTest::newRow("address book on, sub-account")
        << QByteArray(R"({"isSaveReceiverInfo":1})") << 2 << 1 << 26 << "tester";
    QTest::newRow("address book off")
        << QByteArray(R"({"isSaveReceiverInfo":0})") << 1 << 0 << 0 << "";
    QTest::newRow("no configuration") << QByteArray() << 1 << 0 << 0 << "";
    QTest::newRow("unparsable configuration")
        << QByteArray("{\"isSaveReceiverInfo\":") << 1 << 0 << 0 << "";
}

void TestSubmit::submitsInBatches()
{
    QFETCH(QByteArray, config);
    QFETCH(int, accountType);
    QFETCH(int, senders);
    QFETCH(int, receivers);
    QFETCH(QString, entryUser);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    GlobalData::instance()->setBusinessConfig(config);
    GlobalData::instance()->accountType = accountType;
    GlobalData::instance()->countries.insert(QStringLiteral("中国内地"), QStringLiteral("CN"));

    // 3 international orders first, then 25 mainland ones; one of each kind
    // has no receiver phone (refused), one mainland order has three pieces.
    QList<int> seas;
    QList<int> mainland;
    for (int i = 0; i < 3; ++i) {
        OrderSpec spec;
        spec.flow = 2;
        spec.phone = i != 1;
        seas << addUnsubmitted(fx, i, spec);
    }
    for (int i = 3; i < 28; ++i) {
        OrderSpec spec;
        spec.phone = i != 7;
        spec.pieces = i == 10 ? 3 : 1;
        mainland << addUnsubmitted(fx, i, spec);
    }
    QVERIFY(!seas.contains(-1) && !mainland.contains(-1));
    // What the builder makes of the rows: the bodies the gateway must receive.
    QList<QVariantMap> mainlandRows;
    QList<QVariantMap> seasRows;
    for (int id : mainland) {
        QVariantMap row;
        QCOMPARE(fx.db()->readUnsubmittedOrder(id, row), 1);
        mainlandRows << row;
    }
    for (int id : seas) {
        QVariantMap row;
        QCOMPARE(fx.db()->readUnsubmittedOrder(id, row), 1);
        seasRows << row;
    }
    const QList<QByteArray> expected = PrintTheDelivery::buildSubmitBatches(mainlandRows, false)
                                       + PrintTheDelivery::buildSubmitBatches(seasRows, true);
    QCOMPARE(expected.size(), 3);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);
    QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    QCOMPARE(mainWindow.loading, 1);

    // Three requests of 20, 5 and 3 orders, the bodies as built.
    const QList<QByteArray> bodies = recordedBodies(fx);
    QCOMPARE(bodies.size(), 3);
    QCOMPARE(bodies, expected);
    QList<int> sizes;
    for (const QByteArray &body : bodies)
        sizes << QJsonDocument::fromJson(body).array().size();
    QCOMPARE(sizes, (QList<int>{20, 5, 3}));

    // Refused: the unsubmitted row stays with the reason, without its "1:".
    const int refusedMainland = mainland.at(4);
    const int refusedSeas = seas.at(1);
    QCOMPARE(ints(fx.column("select seq_id from order_waybill where order_status = '0' "
                            "order by seq_id")),
             sorted({refusedMainland, refusedSeas}));
    QCOMPARE(fx.column("select distinct operation_msg from order_waybill where "
                       "order_status = '0'"),
             QStringList{kNoPhone});
    QCOMPARE(page.failedMainlandSeqIds(), QList<int>{refusedMainland});
    QCOMPARE(page.failedSeasSeqIds(), QList<int>{refusedSeas});

    // Accepted: new submitted rows with their numbers and "成功", the rows
    // sent removed, one routing row per waybill number (3 for the
    // three-piece order).
    QCOMPARE(fx.orderCount("order_status = '1'"), 26);
    QCOMPARE(
        fx.orderCount("order_status = '1' and operation_msg = '成功' and waybill_no like 'KX%'"),
        26);
    QCOMPARE(fx.orderCount(), 28);
    QCOMPARE(fx.column("select count(*) from order_waybill_route"), QStringList{"28"});
    QCOMPARE(fx.column("select waybill_sub_no from order_waybill where re_contact = '收件人10'")
                 .value(0)
                 .split(',')
                 .size(),
             2);
    // The print list: the new rows themselves, in reply order.
    const QList<int> stored = ints(
        fx.column("select seq_id from order_waybill where order_status = '1' order by seq_id"));
    QCOMPARE(page.printSeqIds(), stored);
    QCOMPARE(seen.seqIds, stored);
    QCOMPARE(seen.summary, QString("已选28条订单，26条获取运单号成功"));
    // This submission's orders: the refused ones and the new rows.
    QCOMPARE(sorted(page.submitSeqIds()),
             sorted(stored + QList<int>{refusedMainland, refusedSeas}));
    // An accepted submission shows the "未打印" list.
    QCOMPARE(page.statusFilter(), DeliveryTabs::tileCondition(2).sql);
    QVERIFY(page.statusTiles().at(2)->selected);
    // The accepted orders joined the gateway's order store (3 demo orders before).
    QCOMPARE(fx.state().value("orders").toArray().size(), 3 + 26);

    QCOMPARE(fx.column("select count(*) from user_address where address_type = 0"),
             QStringList{QString::number(senders)});
    QCOMPARE(fx.column("select count(*) from user_address where address_type = 1"),
             QStringList{QString::number(receivers)});
    if (receivers > 0) {
        QCOMPARE(fx.column("select distinct ifnull(user_name, '') from user_address"),
                 QStringList{entryUser});
        QCOMPARE(fx.column("select distinct country_name from user_address"),
                 QStringList{"中国内地"});
    }
}

void TestSubmit::batchFaults_data()
{
    QTest::addColumn<QJsonObject>("faults"); // batch number -> fault
    QTest::addColumn<int>("requests");       // f21 requests that arrived
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("printRuns");
    QTest::addColumn<int>("stored"); // submitted rows afterwards

    QTest::newRow("middle batch times out")
        << QJsonObject{{"2", "delay"}} << 3
        << QStringList{"提示|有1批订单没有收到提交结果，请查询后再试！"} << 1 << 23;
    QTest::newRow("no batch answered")
        << QJsonObject{{"1", "delay"}, {"2", "delay"}, {"3", "delay"}} << 3
        << QStringList{"提示|连接失败或者网络异常，请检查网络后重试！"} << 0 << 0;
    QTest::newRow("session expires at the second batch")
        << QJsonObject{{"2", "expire"}} << 2
        << QStringList{"提示|有2批订单没有收到提交结果，请查询后再试！"} << 1 << 20;
}

void TestSubmit::batchFaults()
{
    QFETCH(QJsonObject, faults);
    QFETCH(int, requests);
    QFETCH(QStringList, boxes);
    QFETCH(int, printRuns);
    QFETCH(int, stored);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    fx.gateway().state("submit")["batchFaults"] = faults;
    QList<int> ids;
    for (int i = 0; i < 25; ++i)
        ids << addUnsubmitted(fx, i);
    for (int i = 25; i < 28; ++i) {
        OrderSpec spec;
        spec.flow = 2;
        ids << addUnsubmitted(fx, i, spec);
    }
    QVERIFY(fx.db()->exec("update order_waybill set operation_msg = '旧消息'"));
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // A batch the gateway delays is held for a minute; the time-out leaves
    // the others' replies, however slow a loaded machine makes them, time to
    // come.
    page.requestThread()->setTimeout(5000);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), boxes, 50000);
    QTRY_VERIFY(!page.requestThread()->isRunning());
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), requests);
    QCOMPARE(seen.runs, printRuns);
    QCOMPARE(fx.orderCount("order_status = '1'"), stored);
    // Orders without a reply stay unsubmitted with their old message; they
    // are neither printed nor listed as refused.
    QCOMPARE(fx.orderCount("order_status = '0' and operation_msg = '旧消息'"), 28 - stored);
    QCOMPARE(page.printSeqIds().size(), stored);
    if (printRuns)
        QCOMPARE(seen.seqIds.size(), stored);
    QVERIFY(page.failedMainlandSeqIds().isEmpty());
    QVERIFY(page.failedSeasSeqIds().isEmpty());
    // The busy overlay went away.
    QVERIFY(mainWindow.stopped >= 1);
}

void TestSubmit::submissionWhileSearchRuns()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    const int local = addUnsubmitted(fx, 1);
    QVERIFY(local > 0);
    // The search's page request waits on the gateway while the clerk submits.
    const QString page1 = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100");
    fx.gateway().setFault(page1, SandboxFault::delay(800).times(1));
    DialogAnswers::queueMessageBox(0);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    QJsonObject query{{"orderStatus", "1"}};
    page.slot_filterOrderClicked(query, {});
    QTRY_VERIFY_WITH_TIMEOUT(fx.gateway().servedCount(page1) == 1, 20000);
    QVERIFY(page.requestThread()->isRunning());
    const int loadingBefore = mainWindow.loading;
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.slot_orderCommitClicked();
    QCOMPARE(shownBoxes(), QStringList{"提示|正在处理上一个请求，请稍后再试！"});
    QCOMPARE(mainWindow.loading, loadingBefore);

    // The search's replies still reach the search: the 3 demo orders are stored.
    QTRY_COMPARE_WITH_TIMEOUT(fx.orderCount("waybill_no like 'KX7001%'"), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pageSettled(page), 20000);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 0);
    QCOMPARE(seen.runs, 0);
    QCOMPARE(fx.orderCount("order_status = '0'"), 1);
    QCOMPARE(shownBoxes().size(), 1);
}

void TestSubmit::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("gotoPrint");

    QTest::newRow("a cancelled order among the checked ones")
        << "cancelled" << 0 << QStringList{"警告|已撤销的订单不能打印，请去掉已撤销订单后重试！"}
        << 0;
    QTest::newRow("no template, 是")
        << "noTemplate" << 1 << QStringList{"提示|您还没有设置面单模板，是否前往设置？"} << 1;
    QTest::newRow("no template, 否")
        << "noTemplate" << 0 << QStringList{"提示|您还没有设置面单模板，是否前往设置？"} << 0;
    QTest::newRow("a disabled template only")
        << "disabledTemplate" << 0 << QStringList{"提示|您还没有设置面单模板，是否前往设置？"} << 0;
    QTest::newRow("nothing checked") << "nothing" << 0 << QStringList{} << 0;
}

void TestSubmit::refusedBeforeSending()
{
    QFETCH(QString, case_);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(int, gotoPrint);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    if (case_ == "cancelled" || case_ == "nothing")
        QVERIFY(addTemplate(fx));
    if (case_ == "disabledTemplate") {
        QVERIFY(addTemplate(fx));
        QVERIFY(fx.db()->exec("update order_print_template set is_enable = 0"));
    }
    QVERIFY(addUnsubmitted(fx, 1) > 0);
    QVERIFY(addUnsubmitted(fx, 2) > 0);
    if (case_ == "cancelled")
        QVERIFY(fx.addOrder("KX0007", "7") > 0);
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(answer);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    if (case_ != "nothing")
        QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    QSignalSpy gotoSpy(&page, &PrintTheDelivery::gotoPrintWidget);
    page.slot_orderCommitClicked();
    QCOMPARE(shownBoxes(), boxes);
    QCOMPARE(gotoSpy.count(), gotoPrint);
    QVERIFY(!page.requestThread()->isRunning());
    QCOMPARE(mainWindow.loading, 0);
    QCOMPARE(seen.runs, 0);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), 0);
    QCOMPARE(fx.orderCount("order_status = '0'"), 2);
}

void TestSubmit::railAreaCheck_data()
{
    QTest::addColumn<bool>("railSwitch");
    QTest::addColumn<QStringList>("checked"); // the orders checked, by name
    QTest::addColumn<QStringList>("sent");    // temporaryIds sent, by name
    QTest::addColumn<QStringList>("refused"); // orders with the area message

    const QStringList all{"served", "otherCity", "noCity", "notRail"};
    QTest::newRow("switch on") << true << all << QStringList{"served", "notRail"}
                               << QStringList{"otherCity", "noCity"};
    QTest::newRow("switch off: no area check") << false << all << all << QStringList{};
    QTest::newRow("switch on, only a refused order")
        << true << QStringList{"otherCity"} << QStringList{} << QStringList{"otherCity"};
}

void TestSubmit::railAreaCheck()
{
    QFETCH(bool, railSwitch);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, refused);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.installCityData());
    QVERIFY(addTemplate(fx));
    GlobalData::instance()->setFeature(GlobalData::Feature_HighSpeedRail, railSwitch);
    HsrDeadlineRecord flow;
    flow.sourceCity = QStringLiteral("深圳市");
    flow.deadline = QStringLiteral("1700");
    hsrDeadlinesByCity.insert(flow.sourceCity, {flow});

    QMap<QString, int> ids;
    OrderSpec rail;
    rail.express = QStringLiteral("151");
    ids["served"] = addUnsubmitted(fx, 1, rail);
    rail.senderAddress = QStringLiteral("湖南省长沙市岳麓区麓山南路1号");
    ids["otherCity"] = addUnsubmitted(fx, 2, rail);
    rail.senderAddress = QStringLiteral("某某路一号大院");
    ids["noCity"] = addUnsubmitted(fx, 3, rail);
    OrderSpec plain;
    plain.senderAddress = rail.senderAddress;
    ids["notRail"] = addUnsubmitted(fx, 4, plain);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    // The page starts with nothing checked.
    for (const QString &name : checked)
        QVERIFY(fx.db()->exec("update order_waybill set select_status = 1 where seq_id = ?",
                              {ids.value(name)}));
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);

    QStringList sentIds;
    for (const QByteArray &body : recordedBodies(fx))
        for (const QJsonValue &v : QJsonDocument::fromJson(body).array())
            sentIds << v.toObject().value("temporaryId").toString();
    QStringList expectedIds;
    for (const QString &name : sent)
        expectedIds << QString::number(ids.value(name));
    QCOMPARE(sentIds, expectedIds);
    for (const QString &name : refused) {
        QCOMPARE(fx.column(QString("select operation_msg from order_waybill where seq_id = %1 and "
                                   "order_status = '0'")
                               .arg(ids.value(name))),
                 QStringList{"寄件地址不在dozev次晨服务范围!"});
    }
    QCOMPARE(fx.orderCount("operation_msg = '寄件地址不在dozev次晨服务范围!'"), refused.size());
    QCOMPARE(seen.seqIds.size(), sent.size());
    if (sent.isEmpty()) {
        // Nothing sent: the print dialog opens at once with nothing to print,
        // and the list shows the refusal message.
        QCOMPARE(seen.summary, QString("已选1条订单，0条获取运单号成功"));
        QCOMPARE(mainWindow.loading, 0);
        QStringList shown;
        for (int r = 0; r < page.model()->rowCount(); ++r) {
            if (page.model()->record(r).value("seq_id").toInt() == ids.value("otherCity"))
                shown << page.model()->record(r).value("operation_msg").toString();
        }
        QCOMPARE(shown, QStringList{"寄件地址不在dozev次晨服务范围!"});
    }
}

void TestSubmit::failedStoreKeepsUnsubmittedRow_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the order row is refused")
        << "create trigger refuse before insert on order_waybill when new.waybill_no = "
           "'KX0000001001' begin select raise(abort, 'refused'); end;";
    QTest::newRow("a routing row is refused")
        << "create trigger refuse before insert on order_waybill_route when new.waybillNo = "
           "'KX0000001001' begin select raise(abort, 'refused'); end;";
}

void TestSubmit::failedStoreKeepsUnsubmittedRow()
{
    QFETCH(QString, trigger);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << addUnsubmitted(fx, i);
    QVERIFY(fx.db()->exec(trigger));
    DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);

    // The second order's store failed as a whole: its unsubmitted row stays,
    // no row and no routing row carry its number; the others are stored.
    QCOMPARE(ints(fx.column("select seq_id from order_waybill where order_status = '0'")),
             QList<int>{ids.at(1)});
    QCOMPARE(fx.column("select waybill_no from order_waybill where order_status = '1' "
                       "order by seq_id"),
             (QStringList{"KX0000001000", "KX0000001002"}));
    QCOMPARE(fx.column("select waybillNo from order_waybill_route order by waybillNo"),
             (QStringList{"KX0000001000", "KX0000001002"}));
    QVERIFY(log.contains("提交订单结果，插入本地订单表失败！ 运单号：KX0000001001"));
    // The clerk is told which order has its waybill at the gateway but not
    // here; its note of sending stays, and the search of its number is set up.
    QCOMPARE(shownBoxes(),
             QStringList{"提示|1单订单已在服务器生成运单，但没能保存到本地：K0001。\n"
                         "请不要重新提交这些订单，点击“搜索”查询已填入搜索框的运单号，"
                         "查到的运单会保存到本地。"});
    QCOMPARE(page.unkeptOrders().size(), 1);
    QCOMPARE(page.unkeptOrders().first().seqId, ids.at(1));
    QCOMPARE(ints(fx.column("select seq_id from order_waybill_sent")), QList<int>{ids.at(1)});
    QCOMPARE(page.findChild<SearchLine *>()->text(), QStringLiteral("KX0000001001"));
    // Only the stored rows are printed, each once.
    const QList<int> stored = ints(
        fx.column("select seq_id from order_waybill where order_status = '1' order by seq_id"));
    QCOMPARE(page.printSeqIds(), stored);
    QCOMPARE(seen.seqIds, stored);
}

void TestSubmit::replyFixtures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("messages"); // operation_msg of rows 1..3
    QTest::addColumn<QList<int>>("mainland");  // failed lists afterwards
    QTest::addColumn<QList<int>>("seas");
    QTest::addColumn<QStringList>("waybills"); // submitted rows afterwards
    QTest::addColumn<int>("tile");             // the list shown afterwards

    QTest::newRow("a leading 1: is cut, others are kept")
        << QByteArray(R"({"success":true,"obj":{"f210Bos":[)"
                      R"({"temporaryId":"1","errorMessage":"1:截单时间11:30","orderType":0},)"
                      R"({"temporaryId":"2","errorMessage":"地址1:不详","orderType":2},)"
                      R"({"temporaryId":"3","errorMessage":"超区"}]}})")
        << QStringList{"截单时间11:30", "地址1:不详", "超区"} << QList<int>{1, 3} << QList<int>{2}
        << QStringList{} << 1;
    // The id comes back as a number or a text; anything else names no row.
    QTest::newRow("a refusal with its id as a number")
        << QByteArray(
               R"({"obj":{"f210Bos":[{"temporaryId":2,"errorMessage":"错误","orderType":1}]}})")
        << QStringList{"旧", "错误", "旧"} << QList<int>{} << QList<int>{2} << QStringList{} << 1;
    QTest::newRow("a refusal without a usable id changes no row")
        << QByteArray(R"({"obj":{"f210Bos":[)"
                      R"({"temporaryId":null,"errorMessage":"错误","orderType":1},)"
                      R"({"temporaryId":{"id":"2"},"errorMessage":"错误","orderType":1},)"
                      R"({"temporaryId":"","errorMessage":"错误","orderType":1},)"
                      R"({"temporaryId":2.5,"errorMessage":"错误","orderType":1}]}})")
        << QStringList{"旧", "旧", "旧"} << QList<int>{} << QList<int>{0, 0, 0, 0}
        << QStringList{} << 1;
    QTest::newRow("the same accepted order twice in a row is stored once")
        << QByteArray(
               R"({"obj":{"f30Bos":[)"
               R"({"temporaryId":"1","waybillNo":"KX1","allWaybillNo":"KX1","orderStatus":1},)"
               R"({"temporaryId":"2","waybillNo":"KX1","allWaybillNo":"KX1","orderStatus":1}]}})")
        << QStringList{"旧", "旧"} << QList<int>{} << QList<int>{} << QStringList{"KX1"} << 2;
    // A waybill already stored gets no second row, wherever it comes again;
    // the row of the order it was given to again stays as it was.
    QTest::newRow("the same waybill again after another is stored once")
        << QByteArray(
               R"({"obj":{"f30Bos":[)"
               R"({"temporaryId":"1","waybillNo":"KX1","allWaybillNo":"KX1","orderStatus":1},)"
               R"({"temporaryId":"2","waybillNo":"KX2","allWaybillNo":"KX2","orderStatus":1},)"
               R"({"temporaryId":"3","waybillNo":"KX1","allWaybillNo":"KX1","orderStatus":1}]}})")
        << QStringList{"旧"} << QList<int>{} << QList<int>{} << QStringList{"KX1", "KX2"} << 2;
    // A reply about an order whose unsubmitted row is gone (a reply that came
    // again, or a search replaced the row) stores nothing.
    QTest::newRow("an accepted order whose row is gone is not stored")
        << QByteArray(
               R"({"obj":{"f30Bos":[)"
               R"({"temporaryId":"9","waybillNo":"KX9","allWaybillNo":"KX9","orderStatus":1}]}})")
        << QStringList{"旧", "旧", "旧"} << QList<int>{} << QList<int>{} << QStringList{} << 2;
    QTest::newRow("an accepted order without numbers first is skipped")
        << QByteArray(R"({"obj":{"f30Bos":[{"temporaryId":"1","orderStatus":1}]}})")
        << QStringList{"旧", "旧", "旧"} << QList<int>{} << QList<int>{} << QStringList{} << 2;
    QTest::newRow("no obj") << QByteArray(R"({"success":true})") << QStringList{"旧", "旧", "旧"}
                            << QList<int>{} << QList<int>{} << QStringList{} << 1;
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{"旧", "旧", "旧"}
                              << QList<int>{} << QList<int>{} << QStringList{} << 1;
}

void TestSubmit::replyFixtures()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, mainland);
    QFETCH(QList<int>, seas);
    QFETCH(QStringList, waybills);
    QFETCH(int, tile);

    DeliveryFixture fx(false);
    QVERIFY(fx.isValid());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(addUnsubmitted(fx, i), i + 1);
    QVERIFY(fx.db()->exec("update order_waybill set operation_msg = '旧'"));
    QWidget mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.handleSubmitReply(QJsonDocument::fromJson(reply).object(), {1, 2, 3});

    QCOMPARE(fx.column("select operation_msg from order_waybill where order_status = '0' "
                       "order by seq_id"),
             messages);
    QCOMPARE(page.failedMainlandSeqIds(), mainland);
    QCOMPARE(page.failedSeasSeqIds(), seas);
    QCOMPARE(fx.column("select waybill_no from order_waybill where order_status = '1' "
                       "order by waybill_no"),
             waybills);
    QCOMPARE(fx.orderCount("order_status = '1' and operation_msg <> '成功'"), 0);
    QCOMPARE(page.printSeqIds().size(), waybills.size());
    QCOMPARE(page.statusFilter(), DeliveryTabs::tileCondition(tile).sql);
}

// The waybill numbers of the orders, in their order.
static QStringList waybillsOf(DeliveryFixture &fx, const QList<int> &seqIds)
{
    QStringList numbers;
    for (const int seqId : seqIds)
        numbers << fx.db()
                       ->query("select waybill_no from order_waybill where seq_id = ?", {seqId},
                               false)
                       .value(0)
                       .value(0)
                       .toString();
    return numbers;
}

void TestSubmit::printHandOff_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("print dialog accepted") << true;
    QTest::newRow("print dialog cancelled") << false;
}

void TestSubmit::printHandOff()
{
    QFETCH(bool, accept);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    fx.appDir().write("excel/commit_error.xls",
                      readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/commit_error.xls")));
    fx.appDir().write(
        "excel/commit_seas_error.xls",
        readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/commit_seas_error.xls")));
    // Checked: a submitted order, two mainland and two international
    // unsubmitted ones; one of each kind is refused.
    QVERIFY(fx.addOrder("KX9990001", "1", "已提交") > 0);
    OrderSpec noPhone;
    noPhone.phone = false;
    const int refusedMainland = addUnsubmitted(fx, 1, noPhone);
    QVERIFY(addUnsubmitted(fx, 2) > 0);
    noPhone.flow = 2;
    const int refusedSeas = addUnsubmitted(fx, 3, noPhone);
    OrderSpec seasOk;
    seasOk.flow = 2;
    QVERIFY(addUnsubmitted(fx, 4, seasOk) > 0);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    // The display options (the page reads them from the display settings):
    // no print check after a run, the result dialog.
    GlobalData::instance()->showPrintHistory = false;
    GlobalData::instance()->showPrintResult = true;
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    PrintDialogSeen seen;
    page.runPrintDialog = [&seen, &fx, accept](PrintBillDialog *dialog) {
        ++seen.runs;
        seen.seqIds = dialog->seqIds();
        seen.summary = dialog->summaryLabel()->text();
        if (!accept)
            return int(QDialog::Rejected);
        // The run: three orders handed over, two main labels attempted (the
        // printer refused the batch of the third) and printed (their rows
        // marked as the run marks them), one child label.
        for (int i = 0; i < 2 && i < dialog->seqIds().size(); ++i)
            [&] {
                QVERIFY(fx.db()->exec("update order_waybill set print_status = 1 where seq_id = ?",
                                      {dialog->seqIds().at(i)}));
            }();
        // No job follows them: printed as they went.
        dialog->tally()->addHandedOver(waybillsOf(fx, dialog->seqIds().mid(0, 2)), {});
        dialog->counters.mainTotal = 2;
        dialog->counters.mainPrinted = 2;
        dialog->counters.childTotal = 1;
        dialog->printerCombo()->addItem("Label-1");
        dialog->printerCombo()->setCurrentText("Label-1");
        RunPrinter::set(dialog, "Label-1");
        return int(QDialog::Accepted);
    };
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);
    QCOMPARE(seen.seqIds.size(), 3);
    QCOMPARE(seen.summary, QString("已选5条订单，3条获取运单号成功"));
    QCOMPARE(page.failedMainlandSeqIds(), QList<int>{refusedMainland});
    QCOMPARE(page.failedSeasSeqIds(), QList<int>{refusedSeas});
    QCOMPARE(mainWindow.background, 1);
    const int stopsAfterRun = mainWindow.stopped;
    QVERIFY(stopsAfterRun >= 1);

    if (!accept) {
        // Nothing changes but the overlay: the list of the reply, rows checked,
        // no result dialog, no printer remembered.
        QCOMPARE(page.statusFilter(), DeliveryTabs::tileCondition(2).sql);
        QCOMPARE(fx.orderCount("select_status = 1"), 5);
        QVERIFY(!page.submitResultDialog());
        QVERIFY(page.lastPrinterName().isEmpty());
        return;
    }

    // Accepted: the "已打印" list with its rows unchecked, the result of the run.
    QCOMPARE(page.statusFilter(), DeliveryTabs::tileCondition(3).sql);
    QVERIFY(page.statusTiles().at(3)->selected);
    QCOMPARE(page.model()->rowCount(), 2);
    QCOMPARE(fx.orderCount("print_status > '0' and select_status = 1"), 0);
    QCOMPARE(fx.orderCount("select_status = 1"), 3); // the other lists keep their marks
    QCOMPARE(page.lastPrinterName(), QString("Label-1"));
    SubmitResult *result = page.submitResultDialog();
    QVERIFY(result);
    QVERIFY(result->isVisible());
    // No waybill: the two refused of the five selected, not the orders that
    // did not print.
    QCOMPARE(result->failedLabel->text(), QString("获取失败单数:<font color='red'>2</font>条"));
    // Submitted: the three orders handed over with their labels, not the two
    // labels attempted.
    QCOMPARE(result->submittedLabel->text(), QString("提交打印单数:3条(包含子母件:3条)"));
    QCOMPARE(result->printedLabel->text(), QString("打印成功单数:<font color='green'>2</font>条"));
    QVERIFY(!result->unprintedLabel->isHidden());
    QCOMPARE(result->unprintedLabel->text(), QString("未打印单数:<font color='red'>1</font>条"));
    QVERIFY(result->exportButton->isEnabled());

    // The export of the refused orders: two files, the mainland one first.
    const QString mainlandFile = fx.appDir().file("out/mainland.xlsx");
    const QString seasFile = fx.appDir().file("out/seas.xlsx");
    QDir().mkpath(fx.appDir().file("out"));
    DialogAnswers::queueFileName(mainlandFile);
    DialogAnswers::queueFileName(seasFile);
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    emit result->signal_download();
    QCOMPARE(shownBoxes(), (QStringList{"提示|订单导出成功!", "提示|订单导出成功!"}));
    const QStringList mainlandTexts = workbookTexts(mainlandFile);
    const QStringList seasTexts = workbookTexts(seasFile);
    QVERIFY(mainlandTexts.contains("收件人1"));
    QVERIFY(!mainlandTexts.contains("收件人3"));
    QVERIFY(seasTexts.contains("收件人3"));
    QVERIFY(!seasTexts.contains("收件人1"));

    // Closing the result dialog hides the overlay; the next run of the same
    // orders preselects the printer and reuses the result dialog: all three
    // printed, and the two refused still have no waybill.
    emit result->signal_close();
    QCOMPARE(mainWindow.stopped, stopsAfterRun + 1);
    QString preselected;
    bool listed = false;
    page.runPrintDialog = [&preselected, &listed, &fx](PrintBillDialog *dialog) {
        preselected = dialog->printerCombo()->currentText();
        listed = dialog->printerCombo()->findText("Label-1") >= 0;
        dialog->tally()->addHandedOver(waybillsOf(fx, dialog->seqIds()), {});
        dialog->counters.mainTotal = 3;
        dialog->counters.mainPrinted = 3;
        return int(QDialog::Accepted);
    };
    page.slot_printBtnClicked();
    // The dialog lists the printers it finds; when it lists the last one, that
    // one is chosen.
    if (listed)
        QCOMPARE(preselected, QString("Label-1"));
    QCOMPARE(page.submitResultDialog(), result);
    QCOMPARE(result->failedLabel->text(), QString("获取失败单数:<font color='red'>2</font>条"));
    QCOMPARE(result->printedLabel->text(), QString("打印成功单数:<font color='green'>3</font>条"));
    QVERIFY(result->unprintedLabel->isHidden());
    QVERIFY(result->exportButton->isEnabled());
}

void TestSubmit::acceptedRunWithoutNewRows_data()
{
    QTest::addColumn<bool>("submitted"); // the checked orders are submitted already
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("printed"); // orders handed to the print dialog
    QTest::addColumn<int>("tile");    // the list shown afterwards
    QTest::addColumn<int>("stillChecked");

    // Nothing to send: straight to the print dialog with every checked order;
    // its accepted run shows "已打印" and unchecks the printed rows.
    QTest::newRow("all submitted already") << true << 0 << 2 << 3 << 0;
    // The only order is refused: an accepted run with nothing to print
    // neither switches the list nor unchecks.
    QTest::newRow("the only order refused") << false << 1 << 0 << 1 << 1;
}

void TestSubmit::acceptedRunWithoutNewRows()
{
    QFETCH(bool, submitted);
    QFETCH(int, requests);
    QFETCH(int, printed);
    QFETCH(int, tile);
    QFETCH(int, stillChecked);

    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    if (submitted) {
        QVERIFY(fx.addOrder("KX9990001", "1") > 0);
        QVERIFY(fx.addOrder("KX9990002", "1") > 0);
    } else {
        OrderSpec noPhone;
        noPhone.phone = false;
        QVERIFY(addUnsubmitted(fx, 1, noPhone) > 0);
    }
    ClientLogCapture log;
    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    GlobalData::instance()->showPrintHistory = false;
    GlobalData::instance()->showPrintResult = false;
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    PrintDialogSeen seen;
    page.runPrintDialog = [&seen, &fx](PrintBillDialog *dialog) {
        ++seen.runs;
        seen.seqIds = dialog->seqIds();
        for (int id : dialog->seqIds())
            [&] {
                QVERIFY(fx.db()->exec("update order_waybill set print_status = 1 where seq_id = ?",
                                      {id}));
            }();
        return int(QDialog::Accepted);
    };
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);
    QCOMPARE(fx.gateway().servedCount(kSubmitPath), requests);
    QCOMPARE(seen.seqIds.size(), printed);
    QCOMPARE(log.contains("无需上传订单，直接启动打印界面"), submitted);
    QCOMPARE(page.statusFilter(), DeliveryTabs::tileCondition(tile).sql);
    QCOMPARE(fx.orderCount("select_status = 1"), stillChecked);
    QVERIFY(!page.submitResultDialog()); // the result option is off
}

// Work that deletes orders wholesale (the hourly purge) asked for while a
// submission is out waits until its replies are stored and its orders have
// been through the print dialog.
void TestSubmit::purgeWaitsForTheSubmission()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    QVERIFY(addUnsubmitted(fx, 1) > 0);
    QVERIFY(addUnsubmitted(fx, 2) > 0);
    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    GlobalData::instance()->showPrintHistory = false;
    GlobalData::instance()->showPrintResult = false;
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    bool purged = false;
    bool purgedBeforePrinting = true;
    int handedOver = 0;
    PrintDialogSeen seen;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        ++seen.runs;
        purgedBeforePrinting = purged;
        for (int id : dialog->seqIds())
            handedOver += fx.orderCount(QStringLiteral("seq_id = %1").arg(id));
        return int(QDialog::Rejected);
    };
    page.slot_orderCommitClicked();
    QVERIFY(fx.db()->orderRuns().busy()); // the batches are out
    fx.db()->orderRuns().whenIdle(QStringLiteral("purge"), [&] {
        purged = true;
        QVERIFY(fx.db()->deleteSubmittedOrders());
    });
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);
    QVERIFY(!purgedBeforePrinting);
    QCOMPARE(handedOver, 2); // both submitted orders reached the dialog
    QTRY_VERIFY_WITH_TIMEOUT(purged, 5000);
    QVERIFY(!fx.db()->orderRuns().busy());
    QCOMPARE(fx.orderCount("order_status > 0"), 0);
}

void TestSubmit::screenshotAfterRefusal()
{
    DeliveryFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(addTemplate(fx));
    // The client's application font, as set at start-up.
    const QFont previousFont = QApplication::font();
    QFont font = previousFont;
    font.setPixelSize(14);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);
    QVERIFY(addUnsubmitted(fx, 1) > 0);
    OrderSpec noPhone;
    noPhone.phone = false;
    QVERIFY(addUnsubmitted(fx, 2, noPhone) > 0);
    QVERIFY(addUnsubmitted(fx, 3) > 0);

    FakeMainWindow mainWindow;
    PrintTheDelivery page(fx.db(), &mainWindow);
    page.resize(1280, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PrintDialogSeen seen;
    rejectPrintDialog(page, seen);
    QVERIFY(fx.db()->exec("update order_waybill set select_status = 1"));
    page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(seen.runs, 1, 30000);
    // The whole list: two submitted orders and the refused one with its reason.
    QTest::mouseClick(page.statusTiles().at(0), Qt::LeftButton);
    QCOMPARE(page.model()->rowCount(), 3);
    QStringList messages;
    for (int r = 0; r < page.model()->rowCount(); ++r)
        messages << page.model()->record(r).value("operation_msg").toString();
    QCOMPARE(messages.count(kNoPhone), 1);
    QCOMPARE(messages.count("成功"), 2);
    const QImage shot = page.grab().toImage();
    QVERIFY(!shot.isNull());
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + "/delivery_after_submit.png"));
    }
    QApplication::setFont(previousFont);
}

QTEST_MAIN(TestSubmit)
#include "tst_submit.moc"
