// The child waybills page when an add's answer never comes (the reply lost
// after the gateway made the children, held past the time-out, HTTP 500, no
// JSON, accepted without its list, or the add acted on after the time-out):
// the page asks the gateway what the mothers hold, stores and shows those
// children, ticks the ones the add made (told apart by what the gateway held
// before the add), tells the clerk, and never sends the add again blind, in
// this session or a later one, also when that query fails or finds nothing
// while the add may still arrive. Real sandbox over HTTPS, real encrypted
// files; the clock is the real one, as the gateway's is, unless a test moves
// the page's clock (and its steady clock, as time passing does) past the time
// an add may still arrive.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QSqlRecord>

#include <ctime>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"
#include "support/ToolFixture.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "print/SqlTableModel.h"
#include "tool/ChildAddSettler.h"
#include "tool/ChildPrintWidget.h"

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kAdd = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35");
const QString kArea = QStringLiteral("childPrint");
const QString kCode = QStringLiteral("7551234567");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The page's request time-out in these tests (the real one is 30 s).
constexpr int kTimeoutMs = 3000;

// An order of the gateway made hoursAgo hours ago (within today when
// hoursAgo < 24).
QJsonObject order(const QString &seqId, const QString &number, const QString &parent = {},
                  int hoursAgo = 1)
{
    // The page queries today's orders: one made within the day stays in
    // today when the test runs just after midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime made = now.addSecs(-hoursAgo * 3600LL);
    if (hoursAgo < 24 && made.date() != now.date())
        made = QDateTime(now.date(), QTime(0, 0));
    QJsonObject o = childOrder(seqId, number, parent, kCode, double(made.toMSecsSinceEpoch()));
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
    "已显示在列表中，其中%2条是这次增加的子单，已勾选。\n请核对后点击“打印”，"
    "不要再次增加，以免重复生成子单。");
const QString kUnknown = QStringLiteral(
    "提示|增加子单没有收到服务器的结果，查询母单的子单也没有成功，子单是否已生成未知。\n"
    "请稍后点击“查询”核对母单的子单后再增加，以免重复生成子单。");
// Found nothing, while the add may still arrive.
const QString kNotYet = QStringLiteral(
    "提示|增加子单没有收到服务器的结果，已向服务器查询母单的子单：暂未找到这次增加的子单，"
    "服务器可能仍在处理，母单%1的结果未知。\n请稍后点击“查询”核对母单的子单，不要重新提交，"
    "以免重复生成子单。");
// Found some, while the add may still make the others.
const QString kPartly = QStringLiteral(
    "提示|增加子单没有收到服务器的结果，已向服务器查询母单的子单：这次增加的子单还没有全部生成"
    "（已找到%1条，已勾选），服务器可能仍在处理，母单%2的结果未知。\n请稍后点击“查询”核对母单"
    "的子单，不要重新提交，以免重复生成子单。");
// Found nothing, and the add can no longer arrive.
const QString kNothingMade =
    QStringLiteral("提示|增加子单没有收到服务器的结果，已向服务器查询母单的子单：没有新生成的子单"
                   "（服务器上共有子单%1条，已显示在列表中）。\n如仍需增加子单，请重新提交。");
// An add held back: the earlier add of pending (of the first mother unless
// told) was settled first, and the add of mothers did not go.
QString held(const QString &shown, const QString &pending = {}, const QString &mothers = {})
{
    const QString first = childMother(1);
    const auto named = [](QString list) { return list.replace(QLatin1Char(','), QStringLiteral("、")); };
    return shown + QStringLiteral("\n\n")
           + QStringLiteral("母单%1上次增加子单的结果未知，已先向服务器查询（结果见上）；这次为母单%2"
                            "增加子单的请求没有提交。\n请核对后，只为仍需增加子单的母单重新提交。")
                 .arg(pending.isEmpty() ? first : pending, mothers.isEmpty() ? first : named(mothers));
}
const QString kWaiting =
    QStringLiteral("增加子单没有收到结果，正在向服务器查询母单的子单，请稍候…");
const QString kUnsettledNote =
    QStringLiteral("母单%1上次增加子单的结果未知：请稍后点击“查询”核对，不要重新提交");
const QString kAddWait = QStringLiteral("正在等待增加子单的回复…");

// The fault of an add whose answer never comes; the route acts first.
SandboxFault addFault(const QString &name)
{
    if (name == "lost")
        return SandboxFault::dropConnection().times(1);
    if (name == "late")
        return SandboxFault::delay(4 * kTimeoutMs).times(1); // acted at once, answered too late
    if (name == "500")
        return SandboxFault::httpStatus(500, "<html>500 Internal Server Error</html>").times(1);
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
    void olderChildIsNotNew_data();
    void olderChildIsNotNew();
    void clerksTicksKept_data();
    void clerksTicksKept();
    void settleQueryFails_data();
    void settleQueryFails();
    void queryOfTheMothersSettlesIt();
    void settleReadsEveryPage_data();
    void settleReadsEveryPage();
    void addActedAfterTheSettlingQuery_data();
    void addActedAfterTheSettlingQuery();
    void unsettledAddOutlivesThePage();
    void nothingNewIsFinalOnceTheAddCannotArrive();
    void gatewaysClockBoundsTheSettling_data();
    void gatewaysClockBoundsTheSettling();
    void clockAheadAfterARestartEndsNoWait();
    void eachMotherIsSettledOnItsOwn();
    void addWaitSaysWhatItWaitsFor();
    void fullDiskKeepsTheAddHome();

private:
    void seed(const QJsonArray &orders) { m_fx->gateway.state(kArea)["orders"] = orders; }
    void waitIdle(ChildPrintWidget &page) { QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 30000); }
    // The server keys of the children the gateway holds for a mother.
    QStringList gatewayChildren(const QString &number);
    void startAdd(ChildPrintWidget &page, const QString &count, const QString &numbers = {});
    // The fault on path from the add's arrival on (the query right before
    // the add is answered as ever).
    void faultAfterAdd(const QString &path, const SandboxFault &fault);
    // The mothers of the unsettled adds in the user file.
    QStringList unsettledInFile()
    {
        return column(m_fx->db(), "select mother from child_add_unsettled");
    }

    std::unique_ptr<PrintRunFixture> m_fx;
    std::unique_ptr<Clock> m_clock;
    // Time passing moves it with the wall clock; the page times an add out
    // by it.
    ManualSteadyClock m_steady;
};

void TestChildAddUnanswered::init()
{
    DiskBudget::install(); // before the fixture opens its files
    m_fx = std::make_unique<PrintRunFixture>();
    QVERIFY(m_fx->isValid());
    displayColumnFlags.clear();
    DialogAnswers::clear();
    GlobalData::instance()->setLastClientCodes(kCode); // no recent-codes request
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    SteadyClock::install(&m_steady);
}

void TestChildAddUnanswered::cleanup()
{
    Clock::install(nullptr);
    SteadyClock::install(nullptr);
    m_clock.reset();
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

void TestChildAddUnanswered::startAdd(ChildPrintWidget &page, const QString &count,
                                      const QString &numbers)
{
    page.numbersEdit()->setText(numbers.isEmpty() ? childMother(1) : numbers);
    page.countEdit()->setText(count);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
}

void TestChildAddUnanswered::faultAfterAdd(const QString &path, const SandboxFault &fault)
{
    auto *gateway = &m_fx->gateway;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(gateway, &SandboxGateway::requestReceived, gateway,
                          [gateway, path, fault, connection](const QString &, const QString &p) {
                              if (p != kAdd)
                                  return;
                              gateway->setFault(path, fault);
                              QObject::disconnect(*connection);
                          });
}

void TestChildAddUnanswered::unansweredAddIsSettled_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("childRowKept"); // else only the mother's shipment names it
    QTest::newRow("reply lost") << "lost" << true;
    QTest::newRow("reply lost, the child named by the shipment") << "lost" << false;
    QTest::newRow("reply after the time-out") << "late" << true;
    QTest::newRow("HTTP 500") << "500" << true;
    QTest::newRow("reply no JSON") << "garbled" << false;
    QTest::newRow("accepted without its list") << "emptyObj" << true;
}

// The mother had one child, kept in the file as a row or named by the
// mother's shipment (a query stored it so); the clerk ticked the mother. The
// add of two is made at the gateway but its answer never comes: the page asks
// for the mother's orders (while it waits it says so and a click starts
// nothing), stores exactly the gateway's three children, ticks the two the
// add made, keeps the clerk's tick on the mother, tells the clerk and prints
// nothing by itself; an order of another mother in the answer is not stored.
// The gateway got one add.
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
    // The settling query's answer waits a little and names a child of
    // another mother.
    SandboxFault query = SandboxFault::rewritten([](QJsonObject &reply) {
        QJsonObject obj = reply.value("obj").toObject();
        QJsonArray lists = obj.value("lists").toArray();
        lists.append(order("C9", "KX900000009", childMother(2)));
        obj["lists"] = lists;
        reply["obj"] = obj;
    });
    query.delayMs = 400; // long enough to see the page wait, right after it went
    faultAfterAdd(kQuery1, query.times(1));

    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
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
    // The query before the add, then the settling one.
    QTRY_VERIFY_WITH_TIMEOUT(m_fx->gateway.requestCount(kQuery1) == 2, 20000);
    QVERIFY(page.isBusy());
    QVERIFY(note(page) && !note(page)->isHidden());
    QCOMPARE(note(page)->text(), kWaiting);
    QCOMPARE(HttpCommObject::blockingRequestsWaiting(), 0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);

    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject asked = m_fx->gateway.lastRequest(kQuery1).jsonBody();
    QCOMPARE(asked.value("waybillNos"), QJsonValue(QJsonArray{childMother(1)}));
    // Every code; from a day before the add went to a day after it: the
    // gateway's clock stamps the children.
    QCOMPARE(asked.value("clientCode").toString(), QString());
    const QDateTime start = QDateTime::fromString(asked.value("startTime").toString(), kTimeFormat);
    const QDateTime end = QDateTime::fromString(asked.value("endTime").toString(), kTimeFormat);
    QVERIFY(start <= now.addDays(-1) && start >= now.addDays(-1).addSecs(-60));
    QVERIFY(end <= now.addDays(1) && end >= now.addDays(1).addSecs(-60));

    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 3);
    QCOMPARE(m_fx->gateway.state(kArea).value("orders").toArray().at(0).toObject().value(
                 "parcelQuantity"),
             QJsonValue(4));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where ser_seq_id != 'M1'"),
             children);
    QStringList made = children;
    made.removeAll("C0");
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1 and "
                                "ser_seq_id != 'M1'"),
             made);
    QCOMPARE(m_fx->scalar("select select_status from tb_child_print where ser_seq_id = 'M1'"), 1);
    QStringList listed = children + QStringList{"M1"};
    listed.sort();
    QCOMPARE(shownKeys(page), listed);
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(3).arg(2)});
    QVERIFY(note(page)->isHidden());
    QVERIFY(unsettledInFile().isEmpty());
    QCOMPARE(dialogs, 0);

    // The clerk prints what is ticked: the two new children and the mother
    // the clerk ticked.
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(dialogs, 1);
    QCOMPARE(handed.size(), 3);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
}

void TestChildAddUnanswered::olderChildIsNotNew_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("reply lost") << "lost";
    QTest::newRow("reply after the time-out") << "late";
    QTest::newRow("HTTP 500") << "500";
    QTest::newRow("reply no JSON") << "garbled";
    QTest::newRow("accepted without its list") << "emptyObj";
}

// The clerk queried another mother (the query empties the list), then adds
// two children to a mother that has one child from hours before, and the
// answer never comes. The old child is not taken for one the add made: it is
// stored unticked, not counted as new, and not printed again; the two the
// add made are ticked and printed.
void TestChildAddUnanswered::olderChildIsNotNew()
{
    QFETCH(QString, fault);
    QJsonObject m1 = order("M1", childMother(1), {}, 21);
    m1["allWaybillNo"] = childMother(1) + ",KX900000001";
    m1["parcelQuantity"] = 2;
    seed({m1, order("C0", "KX900000001", childMother(1), 20), order("M2", childMother(2))});
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    page.numbersEdit()->setText(childMother(2));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print"), QStringList{"M2"});

    m_fx->gateway.setFault(kAdd, addFault(fault));
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        handed = dialog->seqIds();
        return int(QDialog::Rejected);
    };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 3);
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(3).arg(2)});
    QStringList made = children;
    made.removeAll("C0");
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             made);
    QCOMPARE(m_fx->scalar("select select_status from tb_child_print where ser_seq_id = 'C0'"), 0);

    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(handed.size(), 2);
    QVERIFY(!handed.contains(
        m_fx->scalar("select seq_id from tb_child_print where ser_seq_id = 'C0'")));
}

void TestChildAddUnanswered::clerksTicksKept_data()
{
    QTest::addColumn<QString>("fault"); // empty: the add is answered
    QTest::newRow("answered") << "";
    QTest::newRow("reply lost") << "lost";
    QTest::newRow("accepted without its list") << "emptyObj";
}

// The list holds the mother and two older children; the clerk ticked the
// mother and one child. After an add, answered or settled by the query, the
// rows the list held keep the clerk's ticks and the child the add made is
// ticked.
void TestChildAddUnanswered::clerksTicksKept()
{
    QFETCH(QString, fault);
    QJsonObject m1 = order("M1", childMother(1));
    m1["allWaybillNo"] = childMother(1) + ",KX900000001,KX900000002";
    m1["parcelQuantity"] = 3;
    seed({m1, order("C1", "KX900000001", childMother(1)),
          order("C2", "KX900000002", childMother(1))});
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    page.numbersEdit()->setText(childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(page.model()->rowCount(), 3);
    for (const QString &key : {"M1", "C1"}) {
        int row = 0;
        while (page.model()->record(row).value("ser_seq_id").toString() != key)
            ++row;
        page.slot_checkBoxClicked(page.model()->index(row, 0));
    }
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             (QStringList{"C1", "M1"}));

    if (!fault.isEmpty()) {
        m_fx->gateway.setFault(kAdd, addFault(fault));
        DialogAnswers::queueMessageBox(0);
    }
    startAdd(page, "1");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 3);
    QStringList ticked = children;
    ticked.removeAll("C2");
    ticked << "M1";
    ticked.sort();
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             ticked);
    QCOMPARE(m_fx->scalar("select select_status from tb_child_print where ser_seq_id = 'C2'"), 0);
    QCOMPARE(toolShownBoxes(),
             fault.isEmpty() ? QStringList{} : QStringList{kSettled.arg(3).arg(1)});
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
// is told the outcome is unknown and to query first, the file keeps only the
// add's record, and the page says so. The next click on 提交并打印 asks the
// gateway first and adds nothing; the one after adds.
void TestChildAddUnanswered::settleQueryFails()
{
    QFETCH(QString, fault);
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    faultAfterAdd(kQuery1, fault == "refused" ? SandboxFault::failure("0002", "系统繁忙").times(1)
                                              : addFault(fault));
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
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
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 0);
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});
    QVERIFY(note(page) && !note(page)->isHidden());
    QCOMPARE(note(page)->text(), kUnsettledNote.arg(childMother(1)));

    // The clerk adds again: the page asks what the mother holds instead.
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 3);
    QCOMPARE(toolShownBoxes(), (QStringList{kUnknown, held(kSettled.arg(2).arg(2))}));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             gatewayChildren(childMother(1)));
    QVERIFY(note(page)->isHidden());
    QVERIFY(unsettledInFile().isEmpty());

    // Settled: the next add is sent and printed.
    startAdd(page, "1");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 3);
    QCOMPARE(dialogs, 1);
}

// After an unsettled add the clerk does as told: a query that lists another
// mother settles nothing; one that lists the add's mother over the time it
// was out does (the children it made ticked, the clerk told), and the next
// add is sent.
void TestChildAddUnanswered::queryOfTheMothersSettlesIt()
{
    seed({order("M1", childMother(1)), order("M2", childMother(2))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    faultAfterAdd(kQuery1, addFault("lost"));
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{kUnknown});

    page.numbersEdit()->setText(childMother(2));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(note(page)->text(), kUnsettledNote.arg(childMother(1)));
    QVERIFY(!note(page)->isHidden());
    QCOMPARE(toolShownBoxes(), QStringList{kUnknown});

    DialogAnswers::queueMessageBox(0);
    page.numbersEdit()->setText(childMother(2) + "," + childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QVERIFY(note(page)->isHidden());
    QVERIFY(unsettledInFile().isEmpty());
    QCOMPARE(toolShownBoxes(), (QStringList{kUnknown, kSettled.arg(2).arg(2)}));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where ser_seq_id like 'C%'"),
             gatewayChildren(childMother(1)));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             gatewayChildren(childMother(1)));

    startAdd(page, "1");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 5); // before, settling, two queries, before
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
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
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

void TestChildAddUnanswered::addActedAfterTheSettlingQuery_data()
{
    QTest::addColumn<bool>("byQuery"); // the clerk queries; else adds again
    QTest::newRow("the clerk adds again") << false;
    QTest::newRow("the clerk queries") << true;
}

// The add is held on its way: the gateway makes the children after the
// page's time-out and after its settling query, which finds nothing. That is
// no answer: the outcome stays unknown, the clerk is told to query later and
// not to submit again, and the add stays in the file. Once the children are
// made, the clerk's next 提交并打印 (or 查询) of the mother settles it: the
// children are found and ticked, and no second add goes out.
void TestChildAddUnanswered::addActedAfterTheSettlingQuery()
{
    QFETCH(bool, byQuery);
    seed({order("M1", childMother(1))});
    // Acted on 1.5 s after the page gave the answer up: after the settling
    // query, which goes at the time-out, was answered.
    m_fx->gateway.setFault(kAdd, SandboxFault::actLate(kTimeoutMs + 1500).times(1));
    ClientFontScope font;
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    page.resize(1400, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 0); // not made yet
    if (!byQuery)
        saveToolPicture(&page, QStringLiteral("child_add_unknown"));
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 2);
    QCOMPARE(toolShownBoxes(), QStringList{kNotYet.arg(childMother(1))});
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});
    QVERIFY(page.addUnsettled());
    QCOMPARE(note(page)->text(), kUnsettledNote.arg(childMother(1)));

    // The gateway acts on the add now.
    QTRY_COMPARE_WITH_TIMEOUT(gatewayChildren(childMother(1)).size(), 2, 20000);
    DialogAnswers::queueMessageBox(0);
    if (byQuery) {
        QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
    }
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 3);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    QCOMPARE(toolShownBoxes(), (QStringList{kNotYet.arg(childMother(1)), byQuery ? kSettled.arg(2).arg(2) : held(kSettled.arg(2).arg(2))}));
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             gatewayChildren(childMother(1)));
    QVERIFY(unsettledInFile().isEmpty());
    QVERIFY(note(page)->isHidden());
}

// The add's answer is lost and so is the settling query's; the add was in
// the user file before it went (a kill of the program meanwhile leaves it
// there). A new page on the same file (the next session) knows it: it says
// so, an add of another mother goes out as ever, and the next add of that
// mother settles it first: the gateway keeps the two children of the one
// add asked for.
void TestChildAddUnanswered::unsettledAddOutlivesThePage()
{
    seed({order("M1", childMother(1)), order("M2", childMother(2))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    faultAfterAdd(kQuery1, addFault("lost"));
    QStringList inFileAtAdd;
    connect(&m_fx->gateway, &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &path) {
                if (path == kAdd && inFileAtAdd.isEmpty())
                    inFileAtAdd = unsettledInFile();
            });
    {
        ChildPrintWidget page(m_fx->db());
        page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
        DialogAnswers::queueMessageBox(0);
        startAdd(page, "2");
        waitIdle(page);
        QCOMPARE(toolShownBoxes(), QStringList{kUnknown});
    }
    QCOMPARE(inFileAtAdd, QStringList{childMother(1)});
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    DialogAnswers::clear();

    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    QVERIFY(page.addUnsettled());
    QVERIFY(!note(page)->isHidden());
    QCOMPARE(note(page)->text(), kUnsettledNote.arg(childMother(1)));

    startAdd(page, "1", childMother(2));
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(2)).size(), 1);

    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
    QCOMPARE(toolShownBoxes(), QStringList{held(kSettled.arg(2).arg(2))});
    // Ticked: the children both adds made.
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             QStringList(gatewayChildren(childMother(1)) + gatewayChildren(childMother(2))));
    QVERIFY(unsettledInFile().isEmpty());
    QVERIFY(!page.addUnsettled());
}

// An add the gateway never acts on: within the time it may still arrive, a
// query that finds nothing leaves it unknown; once that time has passed,
// nothing new is final: the record goes, the clerk is told to submit again
// if needed, and the next add goes out.
void TestChildAddUnanswered::nothingNewIsFinalOnceTheAddCannotArrive()
{
    seed({order("M1", childMother(1))});
    // Acted on only long after the test.
    m_fx->gateway.setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{kNotYet.arg(childMother(1))});

    // A minute before the bound: still unknown.
    m_clock = std::make_unique<AheadClock>(ChildAddSettle::kMayArriveSecs - 60);
    Clock::install(m_clock.get());
    m_steady.advanceSecs(ChildAddSettle::kMayArriveSecs - 60);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(toolShownBoxes().last(), held(kNotYet.arg(childMother(1))));
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});

    // Past it: final.
    Clock::install(nullptr);
    m_clock = std::make_unique<AheadClock>(ChildAddSettle::kMayArriveSecs + 60);
    Clock::install(m_clock.get());
    m_steady.advanceSecs(120);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(toolShownBoxes().last(), held(kNothingMade.arg(0)));
    QVERIFY(unsettledInFile().isEmpty());
    QVERIFY(note(page)->isHidden());

    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 2);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
}

void TestChildAddUnanswered::gatewaysClockBoundsTheSettling_data()
{
    QTest::addColumn<QByteArray>("zone"); // this machine's
    QTest::addColumn<int>("offDays");     // this computer's clock against the gateway's
    QTest::addColumn<int>("movedDays");   // set forward while the add is out
    QTest::newRow("3 days behind") << QByteArray("Asia/Shanghai") << -3 << 0;
    QTest::newRow("3 days ahead") << QByteArray("Asia/Shanghai") << 3 << 0;
    QTest::newRow("2 days behind, UTC") << QByteArray("UTC") << -2 << 0;
    QTest::newRow("2 days behind, set 3 days on while the add is out")
        << QByteArray("Asia/Shanghai") << -2 << 3;
}

// The gateway stamps the children by its own clock: with this computer's
// clock days behind or ahead of it (or set forward while the add is out),
// the add whose answer is lost is settled at once by the gateway's time (the
// Date of its answers): the child it made is found and ticked, and the child
// the mother got two hours before the add is not taken for the add's.
void TestChildAddUnanswered::gatewaysClockBoundsTheSettling()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, offDays);
    QFETCH(int, movedDays);
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restoreZone = qScopeGuard([&] {
        qputenv("TZ", zoneBefore);
        tzset();
    });
    QJsonObject m1 = order("M1", childMother(1), {}, 3);
    m1["allWaybillNo"] = childMother(1) + ",KX900000001";
    m1["parcelQuantity"] = 2;
    seed({m1, order("C0", "KX900000001", childMother(1), 2)});
    auto *clock = new AheadClock(offDays * 24 * 3600LL);
    m_clock.reset(clock);
    Clock::install(clock);
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    connect(&m_fx->gateway, &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &path) {
                if (path == kAdd)
                    clock->setSecs((offDays + movedDays) * 24 * 3600LL);
            });
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "1");
    waitIdle(page);

    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    const QStringList children = gatewayChildren(childMother(1));
    QCOMPARE(children.size(), 2);
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(2).arg(1)});
    QStringList made = children;
    made.removeAll("C0");
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             made);
    QCOMPARE(m_fx->scalar("select select_status from tb_child_print where ser_seq_id = 'C0'"), 0);
    QVERIFY(unsettledInFile().isEmpty());
}

// An add held at the gateway, then the program killed; at the next start
// the clock is an hour ahead and the steady clock starts anew. The add of an
// earlier run waits its whole ten minutes on this run's steady clock: the
// clerk's next add finds nothing yet, leaves it unknown and does not go.
void TestChildAddUnanswered::clockAheadAfterARestartEndsNoWait()
{
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, SandboxFault::actLate(3600 * 1000).times(1));
    {
        ChildPrintWidget page(m_fx->db());
        page.requester()->setTimeout(kTimeoutMs);
        DialogAnswers::queueMessageBox(0);
        startAdd(page, "2");
        waitIdle(page);
        QCOMPARE(toolShownBoxes(), QStringList{kNotYet.arg(childMother(1))});
    }
    ManualSteadyClock nextRun(5000);
    SteadyClock::install(&nextRun);
    const auto restoreSteady = qScopeGuard([this] { SteadyClock::install(&m_steady); });
    m_clock = std::make_unique<AheadClock>(3600);
    Clock::install(m_clock.get());
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2");
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(toolShownBoxes().last(), held(kNotYet.arg(childMother(1))));
    QCOMPARE(unsettledInFile(), QStringList{childMother(1)});

    // Ten minutes of this run on: nothing came, the add is given up.
    nextRun.advanceSecs(ChildAddSettle::kMayArriveSecs + 1);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(toolShownBoxes().last(), held(kNothingMade.arg(0)));
    QVERIFY(unsettledInFile().isEmpty());
}

// One add of two children to two mothers, the second unknown to the gateway
// (it makes children for the first only), its answer lost: the first mother
// is settled and its children ticked; the second stays unknown while the add
// may arrive, and alone is asked for at the next add; after the bound it is
// given up.
void TestChildAddUnanswered::eachMotherIsSettledOnItsOwn()
{
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, addFault("lost"));
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    const QString both = childMother(1) + "," + childMother(9);
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2", both);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{kPartly.arg(2).arg(childMother(9))});
    QCOMPARE(unsettledInFile(), QStringList{childMother(9)});
    QCOMPARE(column(m_fx->db(), "select ser_seq_id from tb_child_print where select_status = 1"),
             gatewayChildren(childMother(1)));

    m_clock = std::make_unique<AheadClock>(ChildAddSettle::kMayArriveSecs + 60);
    Clock::install(m_clock.get());
    m_steady.advanceSecs(ChildAddSettle::kMayArriveSecs + 60);
    DialogAnswers::queueMessageBox(0);
    startAdd(page, "2", both);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    const QJsonObject asked = m_fx->gateway.lastRequest(kQuery1).jsonBody();
    QCOMPARE(asked.value("waybillNos"), QJsonValue(QJsonArray{childMother(9)}));
    QCOMPARE(toolShownBoxes().last(), held(kNothingMade.arg(0), childMother(9), both));
    QVERIFY(unsettledInFile().isEmpty());
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
}

// While the add is out the busy layer says what it waits for; its 取消 gives
// the answer up as the time-out does: the mother is asked for, the children
// the add made are found, and the late answer changes nothing.
void TestChildAddUnanswered::addWaitSaysWhatItWaitsFor()
{
    seed({order("M1", childMother(1))});
    m_fx->gateway.setFault(kAdd, SandboxFault::delay(5000).times(1));
    ClientFontScope font;
    ChildPrintWidget page(m_fx->db());
    page.resize(1400, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    startAdd(page, "2");
    QTRY_COMPARE_WITH_TIMEOUT(m_fx->gateway.requestCount(kAdd), 1, 20000);
    saveToolPicture(&page, QStringLiteral("child_add_wait"));
    QCOMPARE(page.waitText(), kAddWait);
    auto *overlay = page.findChild<WaitLoadingWidget *>();
    QVERIFY(overlay && overlay->isVisibleTo(&page));
    QCOMPARE(overlay->textLabel->text(), kAddWait);
    QVERIFY(overlay->cancelButton->isVisibleTo(overlay));

    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(overlay->cancelButton, Qt::LeftButton);
    waitIdle(page);
    QVERIFY(page.waitText().isNull());
    QVERIFY(!overlay->isVisibleTo(&page));
    QCOMPARE(overlay->textLabel->text(), QStringLiteral("正在处理中，请勿关闭客户端！"));
    QCOMPARE(toolShownBoxes(), QStringList{kSettled.arg(2).arg(2)});
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    QCOMPARE(gatewayChildren(childMother(1)).size(), 2);
}

// The add's record cannot be put in the user's file before the add goes (a
// full disk): the add does not go, and the clerk is told the disk is full.
void TestChildAddUnanswered::fullDiskKeepsTheAddHome()
{
    seed({order("M1", childMother(1))});
    ChildPrintWidget page(m_fx->db());
    page.requester()->setTimeout(kTimeoutMs);
    DialogAnswers::queueMessageBox(0);
    {
        // The log starts empty, so that the record needs room of its own.
        QSqlQuery checkpoint(m_fx->db()->userDatabase());
        QVERIFY(checkpoint.exec("pragma wal_checkpoint(truncate)") && checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0);
    }
    {
        const DiskBudget::Guard full(0);
        startAdd(page, "2");
        waitIdle(page);
        QVERIFY(DiskBudget::refusedWrites() > 0);
    }
    QCOMPARE(toolShownBoxes(), QStringList{QStringLiteral("提示|保存数据失败，请稍后再试！\n")
                                           + DatabaseOperator::diskFullText()});
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QVERIFY(unsettledInFile().isEmpty());
}

NQP_TEST_MAIN(TestChildAddUnanswered)
#include "tst_childaddunanswered.moc"
