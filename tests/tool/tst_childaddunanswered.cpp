// The child waybills page when an add's answer never comes (the reply lost
// after the gateway made the children, held past the time-out, no JSON, or
// accepted without its list): the page asks the gateway what the mothers hold,
// stores and shows those children, tells the clerk, and never sends the add
// again blind, also when that query fails. Real sandbox over HTTPS, real
// encrypted files; the clock is the real one, as the gateway's is.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"
#include "support/ToolFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpCommObject.h"
#include "database/DisplaySettings.h"
#include "platform/DialogAnswers.h"
#include "print/SqlTableModel.h"
#include "tool/ChildPrintWidget.h"

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kAdd = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35");
const QString kArea = QStringLiteral("childPrint");
const QString kCode = QStringLiteral("7551234567");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// An order of the gateway made an hour ago.
QJsonObject order(const QString &seqId, const QString &number, const QString &parent = {})
{
    QJsonObject o = childOrder(seqId, number, parent, kCode,
                               double(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000));
    o["parcelQuantity"] = 1;
    return o;
}

QStringList column(DatabaseOperator *db, const QString &sql)
{
    QStringList out = userColumn(db, sql);
    out.sort();
    return out;
}

// The server keys of the rows the list shows.
QStringList shownKeys(ChildPrintWidget &page)
{
    QStringList out;
    for (int row = 0; row < page.model()->rowCount(); ++row)
        out << page.model()->record(row).value(QStringLiteral("ser_seq_id")).toString();
    out.sort();
    return out;
}

QLabel *note(ChildPrintWidget &page)
{
    return page.findChild<QLabel *>(QStringLiteral("settleNote"));
}

const QString kSettled = QStringLiteral(
    "提示|增加子单没有收到服务器的结果，已向服务器查询母单的子单：服务器上共有子单%1条，"
    "已显示在列表中，其中%2条原来不在列表中，已勾选。\n请核对后点击“打印”，"
    "不要再次增加，以免重复生成子单。");
const QString kUnknown = QStringLiteral(
    "提示|增加子单没有收到服务器的结果，查询母单的子单也没有成功，子单是否已生成未知。\n"
    "请稍后点击“查询”核对母单的子单后再增加，以免重复生成子单。");
const QString kWaiting =
    QStringLiteral("增加子单没有收到结果，正在向服务器查询母单的子单，请稍候…");
const QString kUnsettledNote = QStringLiteral("上次增加子单的结果未知，请先查询母单的子单");

// The fault of an add whose answer never comes; the route acts first.
SandboxFault addFault(const QString &name)
{
    if (name == "lost")
        return SandboxFault::dropConnection().times(1);
    if (name == "late")
        return SandboxFault::delay(12000).times(1); // the page gives up after 4 s
    if (name == "garbled")
        return SandboxFault::rawBody("<html>502 Bad Gateway</html>").times(1);
    return SandboxFault::rewritten([](QJsonObject &reply) { reply["obj"] = QJsonObject(); })
        .times(1);
}

} // namespace

class TestChildAddUnanswered : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unansweredAddIsSettled_data();
    void unansweredAddIsSettled();
    void settleQueryFails_data();
    void settleQueryFails();
    void queryOfTheMothersSettlesIt();
    void settleReadsEveryPage_data();
    void settleReadsEveryPage();

private:
    void seed(const QJsonArray &orders) { m_fx->gateway.state(kArea)["orders"] = orders; }
    void waitIdle(ChildPrintWidget &page) { QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 30000); }
    // The server keys of the children the gateway holds for a mother.
    QStringList gatewayChildren(const QString &number);
    void startAdd(ChildPrintWidget &page, const QString &count);

    std::unique_ptr<PrintRunFixture> m_fx;
};

void TestChildAddUnanswered::init()
{
    m_fx = std::make_unique<PrintRunFixture>();
    QVERIFY(m_fx->isValid());
    displayColumnFlags.clear();
    DialogAnswers::clear();
    GlobalData::instance()->setLastClientCodes(kCode); // no recent-codes request
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
}

void TestChildAddUnanswered::cleanup()
{
    DialogAnswers::clear();
    m_fx.reset();
}

QStringList TestChildAddUnanswered::gatewayChildren(const QString &number)
{
    QStringList out;
    for (const QJsonValue &v : m_fx->gateway.state(kArea).value("orders").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("waybillType").toInt() == 1 && o.value("parentWaybill").toString() == number)
            out << o.value("seqId").toString();
    }
    out.sort();
    return out;
}

void TestChildAddUnanswered::startAdd(ChildPrintWidget &page, const QString &count)
{
    page.numbersEdit()->setText(childMother(1));
    page.countEdit()->setText(count);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
}

void TestChildAddUnanswered::unansweredAddIsSettled_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("childRowKept"); // else only the mother's shipment names it
    QTest::newRow("reply lost") << "lost" << true;
    QTest::newRow("reply lost, the child named by the shipment") << "lost" << false;
    QTest::newRow("reply after the time-out") << "late" << true;
    QTest::newRow("reply no JSON") << "garbled" << false;
    QTest::newRow("accepted without its list") << "emptyObj" << true;
}

// The mother had one child, kept in the file as a row or named by the
// mother's shipment (a query stored it so). The add of two is made at the
// gateway but its answer never comes: the page asks for the mother's orders
// (while it waits it says so and a click starts nothing), stores exactly the
// gateway's three children, ticks the two the file did not hold, tells the
// clerk and prints nothing by itself; an order of another mother in the
// answer is not stored. The gateway got one add.
void TestChildAddUnanswered::unansweredAddIsSettled()
{
    QFETCH(QString, fault);
    QFETCH(bool, childRowKept);
    QJsonObject m1 = order("M1", childMother(1));
    m1["allWaybillNo"] = childMother(1) + ",KX900000001";
    m1["parcelQuantity"] = 2;
    seed({m1, order("C0", "KX900000001", childMother(1)), order("M2", childMother(2))});
    QVERIFY(m_fx->db()->exec("insert into tb_child_print (waybill_no, ser_seq_id, select_status) "
                             "values (?, 'M1', 1)",
                             {childMother(1)}));
    QVERIFY(m_fx->db()->exec(
        "insert into tb_child_print_piece (ser_seq_id, piece_no, shipment) values ('M1', ?, ?)",
        {childMother(1), childMother(1) + ",KX900000001"}));
    if (childRowKept)
        QVERIFY(m_fx->db()->exec(
            "insert into tb_child_print (waybill_no, ser_seq_id, select_status) values (?, 'C0', 0)",
            {childMother(1)}));
    m_fx->gateway.setFault(kAdd, addFault(fault));
    // The query's answer waits a little and names a child of another mother.
    SandboxFault query = SandboxFault::rewritten([](QJsonObject &reply) {
        QJsonObject obj = reply.value("obj").toObject();
        QJsonArray lists = obj.value("lists").toArray();
        lists.append(order("C9", "KX900000009", childMother(2)));
        obj["lists"] = lists;
        reply["obj"] = obj;
    });
    query.delayMs = 1500;
    m_fx->gateway.setFault(kQuery1, query.times(1));

    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(4000);
    int dialogs = 0;
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        ++dialogs;
        handed = dialog->seqIds();
        return int(QDialog::Rejected);
    };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    QTest::mouseClick(page.addButton(), Qt::LeftButton); // a second click while it is out
    QTRY_VERIFY_WITH_TIMEOUT(m_fx->gateway.requestCount(kQuery1) == 1, 20000);
    QVERIFY(page.isBusy());
    QVERIFY(note(page) && !note(page)->isHidden());
    QCOMPARE(note(page)->text(), kWaiting);
    QCOMPARE(HttpCommObject::blockingRequestsWaiting(), 0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);

    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject asked = m_fx->gateway.lastRequest(kQuery1).jsonBody();
    QCOMPARE(asked.value("waybillNos"), QJsonValue(QJsonArray{childMother(1)}));
    QCOMPARE(asked.value("clientCode").toString(), kCode);
    QVERIFY(QDateTime::fromString(asked.value("startTime").toString(), kTimeFormat)
            <= now.addDays(-6).addSecs(60));
    QCOMPARE(asked.value("endTime").toString(),
             QDateTime(now.date(), QTime(23, 59, 59)).toString(kTimeFormat));

    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 3);
    QCOMPARE(m_fx->gateway.state(kArea).value("orders").toArray().at(0).toObject().value(
                 "parcelQuantity"),
             QJsonValue(4));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where ser_seq_id != 'M1'"),
             children);
    QStringList fresh = children;
    fresh.removeAll("C0");
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             fresh);
    QStringList listed = children + QStringList{"M1"};
    listed.sort();
    QCOMPARE(shownKeys(page), listed);
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(3).arg(2)});
    QVERIFY(note(page)->isHidden());
    QCOMPARE(dialogs, 0);

    // The clerk prints what is ticked: the two new children.
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(dialogs, 1);
    QCOMPARE(handed.size(), 2);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
}

void TestChildAddUnanswered::settleQueryFails_data()
{
    QTest::addColumn<QString>("fault"); // of the query that settles the add
    QTest::newRow("query lost") << "lost";
    QTest::newRow("query after the time-out") << "late";
    QTest::newRow("query refused") << "refused";
    QTest::newRow("query no JSON") << "garbled";
}

// The add's answer is lost and the query of its mother fails too: the clerk
// is told the outcome is unknown and to query first, the file is left as it
// was, and the page says so. The next click on 提交并打印 asks the gateway
// first and adds nothing; the one after adds.
void TestChildAddUnanswered::settleQueryFails()
{
    QFETCH(QString, fault);
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    m_fx->gateway.setFault(kQuery1, fault == "refused"
                                        ? SandboxFault::failure("0002", "系统繁忙").times(1)
                                        : addFault(fault));
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(4000);
    int dialogs = 0;
    page.runPrintDialog = [&](PrintBillDialog *) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{kUnknown});
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 0);
    QVERIFY(note(page) && !note(page)->isHidden());
    QCOMPARE(note(page)->text(), kUnsettledNote);

    // The clerk adds again: the page asks what the mother holds instead.
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
    QCOMPARE(toolShownBoxes(), (QStringList{kUnknown, kSettled.arg(2).arg(2)}));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             gatewayChildren(childMother(1)));
    QVERIFY(note(page)->isHidden());

    // Settled: the next add is sent and printed.
    startAdd(page, "1");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 3);
    QCOMPARE(dialogs, 1);
}

// After an unsettled add the clerk does as told: a query that lists another
// mother settles nothing; one that lists the add's mother over the time it
// was out does, and the next add is sent.
void TestChildAddUnanswered::queryOfTheMothersSettlesIt()
{
    seed({order("M1", childMother(1)), order("M2", childMother(2))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    m_fx->gateway.setFault(kQuery1, addFault("lost"));
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{kUnknown});

    page.numbersEdit()->setText(childMother(2));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(note(page)->text(), kUnsettledNote);
    QVERIFY(!note(page)->isHidden());

    page.numbersEdit()->setText(childMother(2) + "," + childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QVERIFY(note(page)->isHidden());
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where ser_seq_id like 'C%'"),
             gatewayChildren(childMother(1)));

    startAdd(page, "1");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 3);
    QCOMPARE(toolShownBoxes(), QStringList{kUnknown});
}

void TestChildAddUnanswered::settleReadsEveryPage_data()
{
    QTest::addColumn<bool>("secondPageEmpty");
    QTest::newRow("two pages") << false;
    QTest::newRow("the second page empty") << true;
}

// 25 children of a lost add fill two pages of the query: the page reads both
// before it stores anything; a second page that comes back empty leaves what
// the mother holds unknown, and nothing is stored.
void TestChildAddUnanswered::settleReadsEveryPage()
{
    QFETCH(bool, secondPageEmpty);
    const QString page2 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/2/20");
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    if (secondPageEmpty)
        m_fx->gateway.setFault(page2, SandboxFault::rewritten([](QJsonObject &reply) {
                                   QJsonObject obj = reply.value("obj").toObject();
                                   obj["lists"] = QJsonArray();
                                   reply["obj"] = obj;
                               }));
    ChildPrintWidget page(m_fx->db());
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "25");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    QCOMPARE(m_fx->gateway.requestCount(page2), 1);
    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 25);
    if (secondPageEmpty) {
        QCOMPARE(toolShownBoxes(), QStringList{kUnknown});
        QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 0);
        return;
    }
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(25).arg(25)});
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             children);
    QCOMPARE(page.pageCount(), 2);
}

NQP_TEST_MAIN(TestChildAddUnanswered)
#include "tst_childaddunanswered.moc"
