// The child waybills page against the sandbox gateway over HTTPS, on real
// encrypted files, driven as a clerk does: the query with its result pages,
// the add request and its reply, the recent client codes, the ticks, the
// local pages and the print through the print dialog (recording printer).
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTextDocument>

#include "TestSupport.h"
#include "../printer/PrintRunFixture.h"
#include "support/ChildFixture.h"
#include "support/ToolFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "tool/ChildPrintRules.h"
#include "tool/ChildPrintWidget.h"

namespace {

const QString kQuery1 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/1/20");
const QString kAdd = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35");
const QString kCounts = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
const QString kArea = QStringLiteral("childPrint");
const QDateTime kNow(QDate(2026, 12, 12), QTime(9, 30));

// An order of the gateway, created today at noon.
QJsonObject order(const QString &seqId, const QString &number, const QString &parent = {},
                  const QString &clientCode = QStringLiteral("7551234567"))
{
    return childOrder(seqId, number, parent, clientCode,
                      double(QDateTime(kNow.date(), QTime(12, 0)).toMSecsSinceEpoch()));
}

void typeNumbers(ChildPrintWidget &page, const QString &text)
{
    page.numbersEdit()->clear();
    page.numbersEdit()->setText(text); // the validator takes "，" too
}

} // namespace

class TestChildPrint : public QObject
{
    Q_OBJECT

private slots:
    // The gateway's clock agrees with this computer's, fixed at kNow (it
    // runs on from there); tst_childaddunanswered sets them apart.
    void initTestCase()
    {
        Clock::install(&m_clock);
        sandboxSetClockOffset(kNow.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    }
    void cleanupTestCase()
    {
        sandboxSetClockOffset(0);
        Clock::install(nullptr);
    }
    void init();
    void cleanup();

    void layout();
    void queryPages();
    void queryRefusals_data();
    void queryRefusals();
    void queryStopsEarly_data();
    void queryStopsEarly();
    void localPages_data();
    void localPages();
    void headerTickAcrossPages();
    void refusedTicksTold();
    void refusedListTold();
    void addReplies_data();
    void addReplies();
    void listBeforeFollowsTheGatewaysClock_data();
    void listBeforeFollowsTheGatewaysClock();
    void recentCodes_data();
    void recentCodes();
    void printChecks_data();
    void printChecks();
    void rejectedDialogKeepsPrinter();
    void resultSaysWhatDidNotPrint();
    void secondClickStartsNothing();
    void addPrintsOneLabelPerChild();
    void secondAddPrintsItsOwnChildren();
    void shipmentPieces_data();
    void shipmentPieces();
    void addReplyIdShapes_data();
    void addReplyIdShapes();
    void childrenWithoutIdsAreToldNotPrinted();
    void childNamedTwicePrintsOnce();
    void queryLeavesOutOrdersWithoutIds();

private:
    void seed(const QJsonArray &orders) { m_fx->gateway.state(kArea)["orders"] = orders; }
    void waitIdle(ChildPrintWidget &page) { QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000); }

    ManualClock m_clock{kNow};
    std::unique_ptr<PrintRunFixture> m_fx;
};

namespace {

QString bare(QString number)
{
    return number.remove(QLatin1Char(' '));
}

// "number k/n 包裹件数" of each printed label, as the clerk reads them.
QStringList labelsOf(const QList<RecordedBatch> &batches)
{
    QStringList out;
    for (const RecordedBatch &b : batches)
        for (const PrintRecord &r : b.records)
            out << QStringLiteral("%1 %2/%3 %4 %5")
                       .arg(bare(r.waybillNo))
                       .arg(r.pieceIndex + 1)
                       .arg(r.waybillCount)
                       .arg(bare(r.motherWaybillNo))
                       .arg(r.customTexts.value(25));
    return out;
}

// The counts queued for the gateway: key -> count.
QMap<QString, int> queuedCounts(DatabaseOperator *db)
{
    QMap<QString, int> out;
    for (const PrintCountRecord &r : db->loadPrintCounts(PrintCountFilter::ofTypes({0, 1})))
        out.insert(r.waybillNo, r.printCounts);
    return out;
}

} // namespace

void TestChildPrint::init()
{
    m_fx = std::make_unique<PrintRunFixture>();
    QVERIFY(m_fx->isValid());
    displayColumnFlags.clear(); // the page size falls back to 20
    DialogAnswers::clear();
}

void TestChildPrint::cleanup()
{
    DialogAnswers::clear();
    m_fx.reset();
}

void TestChildPrint::layout()
{
    GlobalData::instance()->setLastClientCodes(QStringLiteral(",7551234567,C2"));
    ChildPrintWidget page(m_fx->db());
    QVERIFY(page.countEdit()->text().isEmpty());
    QCOMPARE(page.clientCodeBox()->count(), 2);
    QCOMPARE(page.clientCodeBox()->currentText(), QString());
    QCOMPARE(page.startEdit()->dateTime(), QDateTime(kNow.date(), QTime(0, 0)));
    QCOMPARE(page.endEdit()->dateTime(), QDateTime(kNow.date(), QTime(23, 59, 59)));
    QCOMPARE(page.startEdit()->minimumDateTime(), kNow.addDays(-6));
    QVERIFY(page.tableView()->isColumnHidden(133));
    page.countEdit()->setText("12");
    page.clearCount();
    QVERIFY(page.countEdit()->text().isEmpty());
    page.show();
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    QVERIFY(page.isHidden());
}

// Counts first, then page 1, then pages 2 and 3 as "pages" says; the rows of
// all three are stored unticked, the counts sent show in the stored rows.
void TestChildPrint::queryPages()
{
    QJsonArray orders;
    for (int i = 0; i < 45; ++i)
        orders.append(order(QStringLiteral("S%1").arg(i), childMother(i)));
    orders.append(order("OLD", childMother(99))); // not asked for
    seed(orders);
    QVERIFY(m_fx->db()->incrementPrintCount("S3", "2026-12-12 09:00:00", "1", "", ""));
    QVERIFY(m_fx->db()->exec(
        "insert into tb_child_print (waybill_no, ser_seq_id) values ('KX7', 'X')"));

    ChildPrintWidget page(m_fx->db());
    QStringList numbers;
    for (int i = 0; i < 15; ++i)
        numbers << childMother(i) << QString(); // 30 pieces: too many
    typeNumbers(page, numbers.join(","));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|最大只支持20张运单查询，请调整后重试!"});
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 0);

    // Every mother of the range: an empty field sends an empty list.
    typeNumbers(page, "");
    page.clientCodeBox()->setEditText("7551234567");
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QStringList paths;
    for (const SandboxRequest &r : m_fx->gateway.requests())
        if (r.path.startsWith("/kx_nqp_toolbox") || r.path == kCounts)
            paths << r.path;
    QCOMPARE(paths, (QStringList{kCounts, kQuery1, "/kx_nqp_toolbox/toolBoxService/f36/2/20",
                                 "/kx_nqp_toolbox/toolBoxService/f36/3/20"}));
    const SandboxRequest last =
        m_fx->gateway.lastRequest("/kx_nqp_toolbox/toolBoxService/f36/3/20");
    QVERIFY(last.tls);
    QCOMPARE(last.jsonBody(), (QJsonObject{{"waybillNos", QJsonArray{}},
                                           {"startTime", "2026-12-12 00:00:00"},
                                           {"endTime", "2026-12-12 23:59:59"},
                                           {"clientCode", "7551234567"}}));
    QVERIFY(last.body.contains('\n')); // written indented
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 46);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where waybill_no = 'KX7'"), 0);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where select_status = 1"), 0);
    // The gateway held one print of S3 and adds the one uploaded before the query.
    QCOMPARE(m_fx->scalar("select print_status from tb_child_print where ser_seq_id = 'S3'"), 2);
    QCOMPARE(m_fx->db()->loadPrintCounts(PrintCountFilter::ofTypes({1})).size(), 0);
    QCOMPARE(page.pageCount(), 3);
    QCOMPARE(page.pageJumper()->totalPages(), 3u);
    QCOMPARE(page.model()->rowCount(), 20);

    // Two mothers, one of them with a child: the child is listed under its mother.
    orders = QJsonArray{order("M1", childMother(1)), order("C1", "KX900000001", childMother(1)),
                        order("M2", childMother(2))};
    seed(orders);
    typeNumbers(page, childMother(1) + "，" + childMother(3));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.lastRequest(kQuery1).jsonBody().value("waybillNos"),
             QJsonValue(QJsonArray{childMother(1), childMother(3)}));
    QCOMPARE(userColumn(m_fx->db(), "select waybill_no from tb_child_print order by seq_id"),
             (QStringList{childMother(1), childMother(1)}));
    QCOMPARE(page.model()->rowCount(), 2);
    QCOMPARE(page.pageCount(), 1);
}

void TestChildPrint::queryRefusals_data()
{
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<bool>("endFirst");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("sent"); // numbers of the request; empty: none

    QTest::newRow("end before start")
        << childMother(1) << true << QStringList{"提示|开始时间不能大于结束时间！"}
        << QStringList{};
    QTest::newRow("21 pieces, some empty")
        << QString(",").repeated(19) + childMother(1) + "," + childMother(2) << false
        << QStringList{"提示|最大只支持20张运单查询，请调整后重试!"} << QStringList{};
    QTest::newRow("20 pieces, some empty: the numbers only")
        << QString(",").repeated(18) + childMother(1) + "," + childMother(2) << false
        << QStringList{} << QStringList{childMother(1), childMother(2)};
}

// A refused query still uploads the counts and empties the table first; the
// list then shows what the table holds.
void TestChildPrint::queryRefusals()
{
    QFETCH(QString, numbers);
    QFETCH(bool, endFirst);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, sent);
    seed({});
    QVERIFY(m_fx->db()->incrementPrintCount("S3", "2026-12-12 09:00:00", "1", "", ""));
    QVERIFY(m_fx->db()->exec(
        "insert into tb_child_print (waybill_no, ser_seq_id) values ('KX7', 'X')"));
    ChildPrintWidget page(m_fx->db());
    QCOMPARE(page.model()->rowCount(), 1);
    typeNumbers(page, numbers);
    if (endFirst)
        page.endEdit()->setDateTime(page.startEdit()->dateTime().addSecs(-1));
    for (int i = 0; i < shown.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), shown);
    QCOMPARE(m_fx->gateway.requestCount(kCounts), 1);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 0);
    QCOMPARE(page.model()->rowCount(), 0);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty())
        QCOMPARE(m_fx->gateway.lastRequest(kQuery1).jsonBody().value("waybillNos"),
                 QJsonValue(QJsonArray::fromStringList(sent)));
}

void TestChildPrint::queryStopsEarly_data()
{
    QTest::addColumn<QString>("fault"); // on page 2
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("log");
    // The box says what became of page 2 and that the list holds page 1 only.
    const QString onlyFirst = QStringLiteral("\n") + listPagesCameText(1);
    QTest::newRow("refused") << "refused" << QStringList{"提示|系统繁忙" + onlyFirst}
                             << "[响应] 查询失败，错误：系统繁忙";
    QTest::newRow("empty obj") << "emptyObj" << QStringList{"提示|服务器数据异常。" + onlyFirst}
                               << "[响应] 服务器数据异常，obj为空！";
    QTest::newRow("no JSON") << "garbled" << QStringList{"提示|服务器数据异常。" + onlyFirst}
                             << "[响应] 查询失败，服务器数据异常!";
    QTest::newRow("network") << "http500" << QStringList{"提示|网络异常，请稍后再试！" + onlyFirst}
                             << "网络异常,";
    QTest::newRow("lost") << "lost" << QStringList{"提示|网络异常，请稍后再试！" + onlyFirst}
                          << "网络异常,";
    QTest::newRow("session ended") << "expired" << QStringList{} << "";
    // Accepted, but without its list, or with fewer orders than it says: a
    // page that did not come, told alike (also of three pages, where page 3
    // is not asked for).
    QTest::newRow("no list") << "noList" << QStringList{"提示|服务器数据异常。" + onlyFirst}
                             << "[响应] 查询子单第2页：没有lists";
    QTest::newRow("no list, page 2 of 3")
        << "noList3" << QStringList{"提示|服务器数据异常。" + onlyFirst}
        << "[响应] 查询子单第2页：没有lists";
    QTest::newRow("empty obj, page 2 of 3")
        << "emptyObj3" << QStringList{"提示|服务器数据异常。" + onlyFirst}
        << "[响应] 服务器数据异常，obj为空！";
    QTest::newRow("short last page") << "short" << QStringList{"提示|服务器数据异常。" + onlyFirst}
                                     << "[响应] 查询子单第2页：";
    QTest::newRow("short page 2 of 3")
        << "short3" << QStringList{"提示|服务器数据异常。" + onlyFirst} << "[响应] 查询子单第2页：";
    QTest::newRow("upload fails: no query")
        << "counts" << QStringList{"网络异常|网络异常，请稍后再试！"} << "";
}

// A query that stops on the way shows what the table holds: the first page's
// rows, never the rows the query removed; the box says that the list holds
// the first page only.
void TestChildPrint::queryStopsEarly()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, shown);
    QFETCH(QString, log);
    // Two pages, or three for the faults named so.
    const bool threePages = fault.endsWith('3');
    if (threePages)
        fault.chop(1);
    QJsonArray orders;
    for (int i = 0; i < (threePages ? 45 : 25); ++i)
        orders.append(order(QStringLiteral("S%1").arg(i), childMother(i)));
    seed(orders);
    QVERIFY(m_fx->db()->exec(
        "insert into tb_child_print (waybill_no, ser_seq_id) values ('KX7', 'X')"));
    const QString page2 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/2/20");
    const QString page3 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/3/20");
    if (fault == "noList" || fault == "short")
        m_fx->gateway.setFault(page2, SandboxFault::rewritten([fault](QJsonObject &reply) {
                                   QJsonObject obj = reply.value("obj").toObject();
                                   QJsonArray lists = obj.value("lists").toArray();
                                   lists.removeLast();
                                   if (fault == "noList")
                                       obj.remove("lists");
                                   else
                                       obj["lists"] = lists;
                                   reply["obj"] = obj;
                               }));
    else if (fault == "refused")
        m_fx->gateway.setFault(page2, SandboxFault::failure("0002", "系统繁忙"));
    else if (fault == "emptyObj")
        m_fx->gateway.setFault(page2, SandboxFault::rawBody(R"({"success":true,"obj":{}})"));
    else if (fault == "garbled")
        m_fx->gateway.setFault(page2, SandboxFault::rawBody("<html>busy</html>"));
    else if (fault == "expired")
        m_fx->gateway.setFault(page2, SandboxFault::sessionExpired());
    else if (fault == "http500")
        m_fx->gateway.setFault(page2, SandboxFault::httpStatus(500));
    else if (fault == "lost")
        m_fx->gateway.setFault(page2, SandboxFault::dropConnection());
    else if (fault == "counts") {
        QVERIFY(m_fx->db()->incrementPrintCount("S3", "2026-12-12 09:00:00", "1", "", ""));
        m_fx->gateway.setFault(kCounts, SandboxFault::httpStatus(500));
    }
    for (int i = 0; i < shown.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture capture;
    ChildPrintWidget page(m_fx->db());
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), shown);
    if (fault == "counts") {
        QCOMPARE(m_fx->gateway.requestCount(kQuery1), 0);
        QCOMPARE(page.model()->rowCount(), 1); // the table as it was
        return;
    }
    QVERIFY2(capture.contains(log), qPrintable(capture.all()));
    QCOMPARE(m_fx->gateway.requestCount(page3), 0);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 20);
    QCOMPARE(page.model()->rowCount(), 20);
    QCOMPARE(page.pageCount(), 1);
}

void TestChildPrint::localPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("shown"); // rows of the last page
    QTest::newRow("0 rows") << 0 << 1 << 0;
    QTest::newRow("19 rows") << 19 << 1 << 19;
    QTest::newRow("20 rows") << 20 << 1 << 20;
    QTest::newRow("21 rows") << 21 << 2 << 1;
}

void TestChildPrint::localPages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, shown);
    for (int i = 0; i < 45; ++i)
        QVERIFY(
            m_fx->db()->exec("insert into tb_child_print (waybill_no, ser_seq_id) values (?, ?)",
                             {childMother(i), QStringLiteral("S%1").arg(i)}));
    ChildPrintWidget page(m_fx->db());
    QCOMPARE(page.pageCount(), 3);
    page.slot_pageJump(2); // the third page
    QCOMPARE(page.currentPage(), 3);
    QCOMPARE(page.model()->rowCount(), 5);
    QVERIFY(m_fx->db()->exec("delete from tb_child_print where seq_id > ?", {rows}));
    page.refreshView();
    QCOMPARE(page.pageCount(), pages);
    QCOMPARE(page.pageJumper()->totalPages(), uint(pages));
    QCOMPARE(page.currentPage(), pages); // beyond the new count: the last page
    QCOMPARE(page.model()->rowCount(), shown);
}

// The header tick reaches every row of the mothers asked for, on every page,
// and no other row; the print takes them all.
void TestChildPrint::headerTickAcrossPages()
{
    QJsonArray orders{order("M1", childMother(1))};
    for (int i = 0; i < 24; ++i)
        orders.append(
            order(QStringLiteral("C%1").arg(i), QStringLiteral("KX9%1").arg(i), childMother(1)));
    orders.append(order("M2", childMother(2)));
    seed(orders);
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    ChildPrintWidget page(m_fx->db());
    typeNumbers(page, childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 25);
    QVERIFY(m_fx->db()->exec("insert into tb_child_print (waybill_no, ser_seq_id) values (?, 'Z')",
                             {childMother(2)}));
    QCOMPARE(page.pageCount(), 2);
    page.resize(1200, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.headerView()->viewport(), Qt::LeftButton, {},
                      QPoint(page.headerView()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where select_status = 1"), 25);
    QCOMPARE(m_fx->scalar("select select_status from tb_child_print where ser_seq_id = 'Z'"), 0);
    QVERIFY(page.model()->isRowChecked(0));

    // One row unticked by its box, on the second page.
    page.slot_pageJump(1);
    QCOMPARE(page.model()->rowCount(), 5);
    page.slot_checkBoxClicked(page.model()->index(0, 0));
    QVERIFY(!page.model()->isRowChecked(0));
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where select_status = 1"), 24);

    QList<int> handed;
    page.runPrintDialog = [&handed](PrintBillDialog *dialog) {
        handed = dialog->seqIds();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(handed.size(), 24);
}

// A tick and the header's box the read-only file refuses: each is told with
// why, and the list shows the ticks the file holds, which the print takes.
void TestChildPrint::refusedTicksTold()
{
    seed({order("M1", childMother(1)), order("C1", "KX91", childMother(1))});
    ChildPrintWidget page(m_fx->db());
    typeNumbers(page, childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(page.model()->rowCount(), 2);
    page.resize(1200, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.slot_checkBoxClicked(page.model()->index(1, 0));
    QVERIFY(page.model()->isRowChecked(1));
    QSqlQuery readOnly(m_fx->db()->userDatabase());
    QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
    const QString told = QStringLiteral("提示|勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    for (const int row : {0, 1}) {
        DialogAnswers::queueMessageBox(0);
        TableView *view = page.tableView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(page.model()->index(row, 0)).center());
        QCOMPARE(toolShownBoxes().size(), row + 1);
        QCOMPARE(toolShownBoxes().last(), told);
        QVERIFY(!page.model()->isRowChecked(0));
        QVERIFY(page.model()->isRowChecked(1));
    }
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.headerView()->viewport(), Qt::LeftButton, {},
                      QPoint(page.headerView()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(toolShownBoxes(), (QStringList{told, told, told}));
    QVERIFY(!page.headerView()->isChecked());
    QVERIFY(!page.model()->isRowChecked(0));
    QVERIFY(page.model()->isRowChecked(1));
    QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where select_status = 1"), 1);
}

// A query the file refuses (a read-only file) is told with why, and nothing
// is asked; a result page the file refuses (a trigger of this connection
// refuses its rows) is told, and nothing of it is stored. The same query
// stores it once the file takes it.
void TestChildPrint::refusedListTold()
{
    seed({order("M1", childMother(1)), order("C1", "KX91", childMother(1))});
    ChildPrintWidget page(m_fx->db());
    typeNumbers(page, childMother(1));
    QSqlQuery query(m_fx->db()->userDatabase());
    QVERIFY(query.exec("PRAGMA query_only = 1"));
    DialogAnswers::setScripted(true);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{QStringLiteral("提示|本地数据库更新失败，没有查询。\n")
                                           + DatabaseOperator::readOnlyText()});
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 0);
    QVERIFY(query.exec("PRAGMA query_only = 0"));

    QVERIFY(query.exec("create temp trigger refuse_rows before insert on tb_child_print "
                       "begin select raise(abort, 'refused'); end"));
    DialogAnswers::clear();
    DialogAnswers::setScripted(true);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    QCOMPARE(toolShownBoxes(),
             QStringList{QStringLiteral("提示|查询结果未能保存到本机，列表不完整。")});
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 0);
    QCOMPARE(page.model()->rowCount(), 0);

    QVERIFY(query.exec("drop trigger refuse_rows"));
    DialogAnswers::clear();
    DialogAnswers::setScripted(true);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList());
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print"), 2);
    QCOMPARE(page.model()->rowCount(), 2);
}

void TestChildPrint::addReplies_data()
{
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("fault"); // a raw reply of f35
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("stored");  // ticked rows stored
    QTest::addColumn<int>("printed"); // ids handed to the print dialog; -1 no dialog

    QTest::newRow("2 children") << childMother(1) << "2"
                                << "" << QStringList{} << 2 << 2;
    QTest::newRow("1 child is accepted") << childMother(1) << "1"
                                         << "" << QStringList{} << 1 << 1;
    QTest::newRow("unknown mother") << childMother(5) << "2"
                                    << ""
                                    << QStringList{"提交失败|提交成功0条，失败1条。错误列表：\n\n["
                                                   + childMother(5) + ": 母单不存在]\n"}
                                    << 0 << -1;
    QTest::newRow("succCount past the array")
        << childMother(1) << "2"
        << R"({"success":true,"obj":{"succCount":3,"failCount":0,"succGenerate":[{"seqId":"N1","waybillNo":"KX91","waybillType":1,"parentWaybill":"KX800000001"}],"failGenerate":[]}})"
        << QStringList{} << 1 << 1;
    QTest::newRow("no count") << childMother(1) << ""
                              << ""
                              << QStringList{"提示|请输入需要打印的运单号和需要增加的子单数量!"}
                              << 0 << -1;
    QTest::newRow("count 0") << childMother(1) << "0"
                             << "" << QStringList{"提示|请输入合法值, 子单数范围应大于1！"} << 0
                             << -1;
    QTest::newRow("21 pieces") << QString(childMother(1) + ",").repeated(20) + childMother(1) << "2"
                               << ""
                               << QStringList{"提示|最大只支持20张运单同时增加子单，请调整后重试!"}
                               << 0 << -1;
}

void TestChildPrint::addReplies()
{
    QFETCH(QString, numbers);
    QFETCH(QString, count);
    QFETCH(QString, fault);
    QFETCH(QStringList, shown);
    QFETCH(int, stored);
    QFETCH(int, printed);
    seed({order("M1", childMother(1))});
    if (!fault.isEmpty())
        m_fx->gateway.setFault(kAdd, SandboxFault::rawBody(fault.toUtf8()));
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    // The mother itself, ticked before, is listed under the new condition too;
    // the add prints only the children it made.
    QVERIFY(m_fx->db()->exec("insert into tb_child_print (waybill_no, ser_seq_id, select_status) "
                             "values (?, 'M1', 1)",
                             {childMother(1)}));
    ChildPrintWidget page(m_fx->db());
    typeNumbers(page, numbers);
    page.countEdit()->setText(count);
    for (int i = 0; i < shown.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    int dialogs = 0;
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        ++dialogs;
        handed = dialog->seqIds();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), shown);
    const bool sent = printed >= 0 || numbers == childMother(5);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), sent ? 1 : 0);
    if (sent)
        QCOMPARE(m_fx->gateway.lastRequest(kAdd).jsonBody(),
                 (QJsonObject{
                     {"waybillNos", QJsonArray::fromStringList(ChildPrintRules::pieces(numbers))},
                     {"parcelQuantity", count.toInt()},
                     {"clientCode", "7551234567"}}));
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where select_status = 1") - 1,
             stored);
    QCOMPARE(m_fx->scalar("select count(*) from tb_child_print where ser_seq_id != 'M1' and "
                          "(waybill_no is null or waybill_no = '')"),
             0);
    QCOMPARE(dialogs, printed < 0 ? 0 : 1);
    if (printed >= 0)
        QCOMPARE(handed.size(), printed);
    // Right before the add, one query of its mothers' children (what they
    // held before it, should its answer not come).
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), sent ? 1 : 0);
    if (sent)
        QCOMPARE(m_fx->gateway.lastRequest(kQuery1).jsonBody().value("waybillNos"),
                 QJsonValue(QJsonArray::fromStringList(ChildPrintRules::pieces(numbers))));
    // The code was first already: no recent-codes request.
    QCOMPARE(m_fx->gateway.requestCount(), m_fx->gateway.requestCount(kAdd)
                                               + m_fx->gateway.requestCount(kCounts)
                                               + m_fx->gateway.requestCount(kQuery1));
    // Answered: nothing of the add is left unsettled.
    QCOMPARE(m_fx->scalar("select count(*) from child_add_unsettled"), 0);
}

void TestChildPrint::listBeforeFollowsTheGatewaysClock_data()
{
    QTest::addColumn<int>("days"); // the gateway's clock against this computer's
    QTest::newRow("gateway 3 days ahead") << 3;
    QTest::newRow("gateway a week behind") << -7;
}

// With the gateway's clock days off this computer's, the list before the
// first add is asked again around the gateway's time (the Date of its
// answer); the next add of the page asks it once, around the gateway's time
// it has learnt.
void TestChildPrint::listBeforeFollowsTheGatewaysClock()
{
    QFETCH(int, days);
    sandboxSetClockOffset(kNow.addDays(days).toMSecsSinceEpoch()
                          - QDateTime::currentMSecsSinceEpoch());
    const auto restore = qScopeGuard([] {
        sandboxSetClockOffset(kNow.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
    });
    seed({order("M1", childMother(1))});
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    typeNumbers(page, childMother(1));
    const QString gatewayEnd = ChinaTime::text(kNow.addDays(days + 1)).left(10);
    for (int add = 1; add <= 2; ++add) {
        page.countEdit()->setText("1");
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        waitIdle(page);
        QCOMPARE(m_fx->gateway.requestCount(kAdd), add);
        QCOMPARE(m_fx->gateway.requestCount(kQuery1), add + 1);
        QCOMPARE(m_fx->gateway.lastRequest(kQuery1).jsonBody().value("endTime").toString().left(10),
                 gatewayEnd);
    }
    QCOMPARE(toolShownBoxes(), QStringList{});
    QCOMPARE(m_fx->scalar("select count(*) from child_add_unsettled"), 0);
}

void TestChildPrint::recentCodes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sent"); // empty: no request
    QTest::addColumn<QStringList>("items");
    QTest::newRow("none stored") << ""
                                 << "A"
                                 << "A" << QStringList{"A"};
    QTest::newRow("D before A,B,E") << "A,B,E"
                                    << "D"
                                    << "D,A,B" << QStringList{"D", "A", "B"};
    QTest::newRow("B before A,B,E") << "A,B,E"
                                    << "B"
                                    << "B,A,E" << QStringList{"B", "A", "E"};
    QTest::newRow("A already first") << "A,B,E"
                                     << "A"
                                     << "" << QStringList{"A", "B", "E"};
}

void TestChildPrint::recentCodes()
{
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(QString, sent);
    QFETCH(QStringList, items);
    seed({order("M1", childMother(1), {}, code)});
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    if (!stored.isEmpty()) // else the list the fixture starts with: no code at all
        GlobalData::instance()->setLastClientCodes(stored);
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *) { return int(QDialog::Rejected); };
    typeNumbers(page, childMother(1));
    page.countEdit()->setText("1");
    page.clientCodeBox()->setEditText(code);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    const QString path = QStringLiteral("/kx_nqp_authority/login/f81/") + sent;
    QCOMPARE(m_fx->gateway.requestCount(path), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        QCOMPARE(m_fx->gateway.lastRequest(path).method, QByteArray("POST"));
        QVERIFY(m_fx->gateway.lastRequest(path).body.isEmpty());
        QCOMPARE(GlobalData::instance()->lastClientCodes(), sent.split(","));
    }
    QStringList shownItems;
    for (int i = 0; i < page.clientCodeBox()->count(); ++i)
        shownItems << page.clientCodeBox()->itemText(i);
    QCOMPARE(shownItems, items);
}

void TestChildPrint::printChecks_data()
{
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing ticked") << true << false << QStringList{"提示|请选择需要打印的订单！"};
    QTest::newRow("no template") << false << true
                                 << QStringList{"提示|您还没有设置面单模板，请先设置!"};
}

void TestChildPrint::printChecks()
{
    QFETCH(bool, withTemplate);
    QFETCH(bool, ticked);
    QFETCH(QStringList, shown);
    if (withTemplate)
        QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    else
        QVERIFY(m_fx->addTemplate("停用", 4, {}, true, false) > 0);
    m_fx->addOrders(2, {{"select_status", ticked ? 1 : 0}}, "tb_child_print");
    ChildPrintWidget page(m_fx->db());
    int dialogs = 0;
    page.runPrintDialog = [&dialogs](PrintBillDialog *) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), shown);
    QCOMPARE(dialogs, 0);
}

// A real run on the recording printer remembers its printer; a dialog closed
// without printing keeps it, and the next one is preset with it.
void TestChildPrint::rejectedDialogKeepsPrinter()
{
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    m_fx->addOrders(2, {{"select_status", 1}}, "tb_child_print");
    ChildPrintWidget page(m_fx->db());
    QStringList preset;
    int run = 0;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        preset << dialog->printerCombo()->currentText();
        if (++run == 2)
            return int(QDialog::Rejected);
        dialog->onPrintClicked();
        // The dialog closes once the run's uploads are through.
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    for (int i = 0; i < 3; ++i) // the two runs' results, and one to spare
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->batchSizes(), QList<int>{2});
    QCOMPARE(toolShownBoxes().size(), 1);
    QVERIFY2(
        toolShownBoxes().first().startsWith("打印完成|获取失败单数:<font color='red'>0</font>条<br>"
                                            "提交打印单数:2条"),
        qPrintable(toolShownBoxes().first()));
    // The box shows the text as a label does, rich for the coloured counts:
    // three lines.
    {
        const QString text = DialogAnswers::shownBoxes().first().text;
        QVERIFY(Qt::mightBeRichText(text));
        QTextDocument shown;
        shown.setHtml(text);
        const QStringList lines = shown.toPlainText().trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("获取失败单数:0条"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("提交打印单数:2条(包含子母件:")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral(")打印成功单数:")), qPrintable(lines.at(2)));
    }
    QCOMPARE(page.lastPrinter(), QString::fromLatin1(PrintRunFixture::kPrinter));
    // Each print counted as a reprint (kind 1), uploaded before the next print.
    QCOMPARE(m_fx->db()->loadPrintCounts(PrintCountFilter::ofTypes({1})).size(), 2);

    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kCounts), 1);
    QCOMPARE(m_fx->db()->loadPrintCounts(PrintCountFilter::ofTypes({1})).size(), 0);
    QCOMPARE(page.lastPrinter(), QString::fromLatin1(PrintRunFixture::kPrinter));
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(run, 3);
    QCOMPARE(preset.at(2), QString::fromLatin1(PrintRunFixture::kPrinter));
    QCOMPARE(toolShownBoxes().size(), 2);
}

// A run in which a label did not print: the box counts each row handed over
// as one label, and says how many did not print.
void TestChildPrint::resultSaysWhatDidNotPrint()
{
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    m_fx->addOrders(3, {{"select_status", 1}}, "tb_child_print");
    m_fx->failing << PrintRunFixture::waybill(1);
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [](PrintBillDialog *dialog) {
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    for (int i = 0; i < 3; ++i)
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    const QStringList boxes = toolShownBoxes();
    QVERIFY(!boxes.isEmpty());
    QTextDocument shown;
    shown.setHtml(DialogAnswers::shownBoxes().last().text);
    const QStringList lines = shown.toPlainText().trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines, (QStringList{QStringLiteral("获取失败单数:0条"),
                                 QStringLiteral("提交打印单数:3条(包含子母件:3条"),
                                 QStringLiteral(")打印成功单数:2条"),
                                 QStringLiteral("未打印单数:1条")}));
}

// While the counts go up, a second click of any action starts nothing; the
// first action runs once they were taken.
void TestChildPrint::secondClickStartsNothing()
{
    seed({order("M1", childMother(1))});
    for (int i = 0; i < 25; ++i)
        QVERIFY(m_fx->db()->incrementPrintCount(QStringLiteral("S%1").arg(i), "2026-12-12 09:00:00",
                                                "1", "", ""));
    m_fx->gateway.setFault(kCounts, SandboxFault::delay(300).times(1));
    ChildPrintWidget page(m_fx->db());
    typeNumbers(page, childMother(1));
    page.countEdit()->setText("2");
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    QVERIFY(page.isBusy());
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kCounts), 2); // 20 and 5, once
    QCOMPARE(m_fx->gateway.requestCount(kQuery1), 1);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 0);
    QCOMPARE(toolShownBoxes(), QStringList{});
    QCOMPARE(page.model()->rowCount(), 1);
}

// Two children added to a one-piece mother print two labels, 2/3 and 3/3,
// each with 包裹件数:3, and no mother label; each label is booked under its
// own row and its own server key. The mother's label prints when the clerk
// ticks its row: 1/3, booked under the mother.
void TestChildPrint::addPrintsOneLabelPerChild()
{
    QJsonObject first = order("M1", childMother(1));
    first["parcelQuantity"] = 1;
    seed({first});
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    int dialogs = 0;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        ++dialogs;
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    for (int i = 0; i < 4; ++i)
        DialogAnswers::queueMessageBox(0); // "打印完成" of each print

    // The mother is listed first, printed once before (says the gateway).
    typeNumbers(page, childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(userColumn(m_fx->db(), "select print_status from tb_child_print"), QStringList{"1"});

    page.countEdit()->setText("2");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(dialogs, 1);
    // The gateway's next waybill numbers.
    const QString c1 = QStringLiteral("KX0000001000");
    const QString c2 = QStringLiteral("KX0000001001");
    // The gateway's keys of the two children.
    const QString k1 = QStringLiteral("C0000001000");
    const QString k2 = QStringLiteral("C0000001001");
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c1 + " 2/3 " + childMother(1) + " 包裹件数:3; ",
                          c2 + " 3/3 " + childMother(1) + " 包裹件数:3; "}));
    // Each row its own count; the mother's row is untouched.
    QCOMPARE(
        userColumn(m_fx->db(),
                   "select ser_seq_id || ':' || print_status from tb_child_print order by seq_id"),
        (QStringList{"M1:1", k1 + ":1", k2 + ":1"}));
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{k1, 1}, {k2, 1}}));
    // The result box counts the two child labels as printed.
    QCOMPARE(toolShownBoxes().size(), 1);
    QVERIFY2(toolShownBoxes().last().contains(
                 QStringLiteral("(包含子母件:2条<br>)"
                                "打印成功单数:<font color='green'>2</font>条")),
             qPrintable(toolShownBoxes().last()));

    // The clerk asks for the mother's label. The print sends each count
    // under its own key first.
    m_fx->batches.clear();
    QVERIFY(m_fx->db()->exec("update tb_child_print set select_status = (ser_seq_id = 'M1')"));
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kCounts), 1);
    QMap<QString, int> sent;
    for (const QJsonValue &v :
         QJsonDocument::fromJson(m_fx->gateway.lastRequest(kCounts).body).array())
        sent.insert(v.toObject().value("seqId").toString(),
                    v.toObject().value("printStatus").toInt());
    QCOMPARE(sent, (QMap<QString, int>{{k1, 1}, {k2, 1}}));
    // The mother's label: 1/3, booked under the mother alone.
    QCOMPARE(dialogs, 2);
    QCOMPARE(labelsOf(m_fx->batches), (QStringList{childMother(1) + " 1/3  包裹件数:3; "}));
    QCOMPARE(toolShownBoxes().size(), 2);
    QVERIFY2(toolShownBoxes().last().contains(
                 QStringLiteral("(包含子母件:1条<br>)"
                                "打印成功单数:<font color='green'>1</font>条")),
             qPrintable(toolShownBoxes().last()));
    QCOMPARE(userColumn(m_fx->db(), "select ser_seq_id || ':' || print_status from tb_child_print "
                                    "order by ser_seq_id"),
             (QStringList{k1 + ":1", k2 + ":1", "M1:2"}));
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{"M1", 1}}));
    // The run's check records name each label's own number and count.
    QCOMPARE(m_fx->scalar("select count(*) from print_check_table where waybill_no in ('" + c1
                              + "','" + c2 + "') and package_counts = 3",
                          true),
             2);
}

// Two adds in a row on one mother: 2 children, then 1 more. The second add
// prints, books and counts its own child alone (4/4); the children of the
// first add keep their one print, here and at the gateway.
void TestChildPrint::secondAddPrintsItsOwnChildren()
{
    QJsonObject first = order("M1", childMother(1));
    first["parcelQuantity"] = 1;
    seed({first});
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    int dialogs = 0;
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        ++dialogs;
        handed = dialog->seqIds();
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    for (int i = 0; i < 2; ++i)
        DialogAnswers::queueMessageBox(0); // "打印完成" of each add
    typeNumbers(page, childMother(1));

    const QString c1 = QStringLiteral("KX0000001000");
    const QString c2 = QStringLiteral("KX0000001001");
    const QString c3 = QStringLiteral("KX0000001002");
    const QString k1 = QStringLiteral("C0000001000");
    const QString k2 = QStringLiteral("C0000001001");
    const QString k3 = QStringLiteral("C0000001002");

    page.countEdit()->setText("2");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(dialogs, 1);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c1 + " 2/3 " + childMother(1) + " 包裹件数:3; ",
                          c2 + " 3/3 " + childMother(1) + " 包裹件数:3; "}));

    // The second add sends the first add's counts first.
    m_fx->batches.clear();
    page.countEdit()->setText("1");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(dialogs, 2);
    QCOMPARE(handed.size(), 1);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c3 + " 4/4 " + childMother(1) + " 包裹件数:4; "}));
    QCOMPARE(
        userColumn(m_fx->db(),
                   "select ser_seq_id || ':' || print_status from tb_child_print order by seq_id"),
        (QStringList{k1 + ":1", k2 + ":1", k3 + ":1"}));
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{k3, 1}}));
    QCOMPARE(toolShownBoxes().size(), 2);
    QVERIFY2(toolShownBoxes().last().contains(
                 QStringLiteral("(包含子母件:1条<br>)"
                                "打印成功单数:<font color='green'>1</font>条")),
             qPrintable(toolShownBoxes().last()));

    // The next action sends the second add's count; every child was printed
    // once, at the gateway too.
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kCounts), 2);
    QMap<QString, int> uploaded;
    for (const SandboxRequest &request : m_fx->gateway.requests(kCounts))
        for (const QJsonValue &v : QJsonDocument::fromJson(request.body).array())
            uploaded[v.toObject().value("seqId").toString()] +=
                v.toObject().value("printStatus").toInt();
    QCOMPARE(uploaded, (QMap<QString, int>{{k1, 1}, {k2, 1}, {k3, 1}}));
    QVERIFY(queuedCounts(m_fx->db()).isEmpty());
}

void TestChildPrint::shipmentPieces_data()
{
    QTest::addColumn<QJsonArray>("orders");
    QTest::addColumn<QStringList>("known"); // the kept shipment of KX800000001
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("pieces"); // "key number k/n"

    const QString m = childMother(1);
    auto child = [&](const QString &key, const QString &number, const QJsonValue &parcels,
                     const QString &all = {}) {
        QJsonObject o = order(key, number, m);
        if (!all.isEmpty())
            o["allWaybillNo"] = all;
        if (!parcels.isNull())
            o["parcelQuantity"] = parcels;
        return o;
    };
    QTest::newRow("two added to one piece")
        << QJsonArray{child("C1", "KX91", 1), child("C2", "KX92", 1)} << QStringList{} << true
        << QStringList{"C1 KX91 2/3", "C2 KX92 3/3"};
    // Earlier pieces not known here still count: the child says the mother
    // had 3 pieces (a number or a text of digits).
    QTest::newRow("earlier pieces unknown") << QJsonArray{child("C3", "KX93", "3")} << QStringList{}
                                            << true << QStringList{"C3 KX93 4/4"};
    QTest::newRow("earlier pieces kept")
        << QJsonArray{child("C3", "KX93", 3)} << QStringList{m, "KX91", "KX92"} << true
        << QStringList{"C3 KX93 4/4"};
    QTest::newRow("whole shipment in the reply")
        << QJsonArray{child("C3", "KX93", 3, m + ",KX91,KX92,KX93")} << QStringList{} << true
        << QStringList{"C3 KX93 4/4"};
    QJsonObject listed = order("M1", m);
    listed["allWaybillNo"] = m + ", KX91,KX92";
    listed["parcelQuantity"] = 3;
    QTest::newRow("query: mother and children")
        << QJsonArray{child("C2", "KX92", 1), listed, child("C1", "KX91", 1)} << QStringList{}
        << false << QStringList{"C2 KX92 3/3", "M1 " + m + " 1/3", "C1 KX91 2/3"};
    QTest::newRow("query: a child without its mother")
        << QJsonArray{child("C2", "KX92", 1)} << QStringList{} << false
        << QStringList{"C2 KX92 2/2"};
    QTest::newRow("query: mother with pieces not listed") << QJsonArray{[&] {
        QJsonObject o = order("M1", m);
        o["parcelQuantity"] = 2;
        return o;
    }()} << QStringList{} << false << QStringList{"M1 " + m + " 1/2"};
}

void TestChildPrint::shipmentPieces()
{
    QFETCH(QJsonArray, orders);
    QFETCH(QStringList, known);
    QFETCH(bool, added);
    QFETCH(QStringList, pieces);
    QList<QJsonObject> objects;
    for (const QJsonValue &v : orders)
        objects << v.toObject();
    QHash<QString, QStringList> kept;
    if (!known.isEmpty())
        kept.insert(childMother(1), known);
    QStringList out;
    for (const ChildPrintRules::ChildPiece &p : ChildPrintRules::piecesOf(objects, kept, added))
        out << QStringLiteral("%1 %2 %3/%4")
                   .arg(p.serSeqId, p.number)
                   .arg(p.index())
                   .arg(p.count());
    QCOMPARE(out, pieces);
}

void TestChildPrint::addReplyIdShapes_data()
{
    QTest::addColumn<QString>("shape"); // of the new child's "seqId" in the add's reply
    QTest::addColumn<QString>("key");   // its row's ser_seq_id
    QTest::newRow("text") << "text"
                          << "C0000001000";
    QTest::newRow("number") << "number"
                            << "900000001000";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("empty text") << "empty"
                                << "";
    QTest::newRow("object") << "object"
                            << "";
    QTest::newRow("array") << "array"
                           << "";
}

// The add's reply names the new child by "seqId" as the gateway may. A child
// named by a number prints as its shipment's piece; one named by nothing is
// not kept (the clerk is told), prints nothing and leaves a row that has no
// id of its own (an earlier one) as it was.
void TestChildPrint::addReplyIdShapes()
{
    QFETCH(QString, shape);
    QFETCH(QString, key);
    QJsonObject first = order("M1", childMother(1));
    first["parcelQuantity"] = 1;
    seed({first});
    m_fx->gateway.state(kArea)["idsAsNumbers"] = shape == "number";
    const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                           {"empty", QString()},
                                           {"object", QJsonObject{{"id", 1}}},
                                           {"array", QJsonArray{"C0000001000"}}};
    if (other.contains(shape)) {
        const QJsonValue id = other.value(shape);
        m_fx->gateway.setFault(kAdd, SandboxFault::rewritten([id](QJsonObject &reply) {
                                   QJsonObject obj = reply.value("obj").toObject();
                                   QJsonArray created = obj.value("succGenerate").toArray();
                                   QJsonObject child = created.at(0).toObject();
                                   child["seqId"] = id;
                                   created[0] = child;
                                   obj["succGenerate"] = created;
                                   reply["obj"] = obj;
                               }));
    }
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    QVERIFY(m_fx->db()->exec("insert into tb_child_print (ser_seq_id, waybill_no, print_status, "
                             "select_status) values ('', 'KX0000000777', 0, 0)"));
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        handed = dialog->seqIds();
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    DialogAnswers::queueMessageBox(0);
    typeNumbers(page, childMother(1));
    page.countEdit()->setText("1");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(m_fx->gateway.requestCount(kAdd), 1);
    const QString c1 = QStringLiteral("KX0000001000");
    if (key.isEmpty()) {
        QVERIFY(handed.isEmpty());
        QVERIFY(m_fx->batches.isEmpty());
        QCOMPARE(toolShownBoxes(),
                 QStringList{"提示|1条子单未返回编号，未保存也未打印，请稍后查询后补打。"});
        QCOMPARE(userColumn(m_fx->db(),
                            "select waybill_no || ':' || ser_seq_id || ':' || print_status "
                            "|| ':' || select_status from tb_child_print order by seq_id"),
                 QStringList{"KX0000000777::0:0"});
        QVERIFY(queuedCounts(m_fx->db()).isEmpty());
        return;
    }
    QCOMPARE(handed.size(), 1);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c1 + " 2/2 " + childMother(1) + " 包裹件数:2; "}));
    QCOMPARE(
        userColumn(m_fx->db(),
                   "select ser_seq_id || ':' || print_status from tb_child_print order by seq_id"),
        (QStringList{":0", key + ":1"}));
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{key, 1}}));
}

// The gateway makes five children but sends four of them back without their
// ids (null, "", an object, an array). The clerk is told how many; the one
// with its id prints as its piece of the six, alone, then and on a later
// print, and each print reaches the gateway under its own id. A query later
// brings all of them with their ids.
void TestChildPrint::childrenWithoutIdsAreToldNotPrinted()
{
    QJsonObject first = order("M1", childMother(1));
    first["parcelQuantity"] = 1;
    seed({first});
    m_fx->gateway.state(kArea)["childrenWithoutIds"] = true;
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        handed = dialog->seqIds();
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    for (int i = 0; i < 3; ++i)
        DialogAnswers::queueMessageBox(0);
    typeNumbers(page, childMother(1));
    page.countEdit()->setText("5");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    const QString c1 = QStringLiteral("KX0000001000");
    const QString k1 = QStringLiteral("C0000001000");
    QCOMPARE(toolShownBoxes().size(), 2);
    QCOMPARE(toolShownBoxes().first(),
             QStringLiteral("提示|4条子单未返回编号，未保存也未打印，请稍后查询后补打。"));
    QVERIFY2(toolShownBoxes().last().contains(
                 QStringLiteral("提交打印单数:1条(包含子母件:1条<br>)"
                                "打印成功单数:<font color='green'>1</font>条")),
             qPrintable(toolShownBoxes().last()));
    QCOMPARE(handed.size(), 1);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c1 + " 2/6 " + childMother(1) + " 包裹件数:6; "}));
    QCOMPARE(userColumn(m_fx->db(), "select ser_seq_id || ':' || print_status || ':' || "
                                    "select_status from tb_child_print order by seq_id"),
             QStringList{k1 + ":1:1"});
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{k1, 1}}));

    // Later the clerk prints what is ticked: the one child again, as itself.
    m_fx->batches.clear();
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{c1 + " 2/6 " + childMother(1) + " 包裹件数:6; "}));
    QCOMPARE(toolShownBoxes().size(), 3);
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{k1, 1}}));

    // The query sends that print first and lists every child with its id
    // and the gateway's count (the children made on the query's day).
    QJsonArray made = m_fx->gateway.state(kArea).value("orders").toArray();
    for (int i = 0; i < made.size(); ++i) {
        QJsonObject o = made.at(i).toObject();
        o["createTime"] = first.value("createTime");
        made[i] = o;
    }
    seed(made);
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes().size(), 3);
    QVERIFY(queuedCounts(m_fx->db()).isEmpty());
    QCOMPARE(userColumn(m_fx->db(), "select ser_seq_id || ':' || print_status from tb_child_print "
                                    "order by ser_seq_id"),
             (QStringList{k1 + ":2", "C0000001001:0", "C0000001002:0", "C0000001003:0",
                          "C0000001004:0", "M1:1"}));
}

// A reply that names one new child twice: one row, one label, one count.
void TestChildPrint::childNamedTwicePrintsOnce()
{
    QJsonObject first = order("M1", childMother(1));
    first["parcelQuantity"] = 1;
    seed({first});
    m_fx->gateway.setFault(kAdd, SandboxFault::rewritten([](QJsonObject &reply) {
                               QJsonObject obj = reply.value("obj").toObject();
                               QJsonArray created = obj.value("succGenerate").toArray();
                               created.append(created.at(0));
                               obj["succGenerate"] = created;
                               obj["succCount"] = created.size();
                               reply["obj"] = obj;
                           }));
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    GlobalData::instance()->setLastClientCodes(QStringLiteral("7551234567"));
    ChildPrintWidget page(m_fx->db());
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    DialogAnswers::queueMessageBox(0);
    typeNumbers(page, childMother(1));
    page.countEdit()->setText("1");
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    waitIdle(page);
    const QString k1 = QStringLiteral("C0000001000");
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{"KX0000001000 2/2 " + childMother(1) + " 包裹件数:2; "}));
    QCOMPARE(userColumn(m_fx->db(), "select ser_seq_id || ':' || print_status from tb_child_print"),
             QStringList{k1 + ":1"});
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{k1, 1}}));
}

// Orders the query's pages name by no id are left out and counted, the
// others stored; a child with its id keeps its place in the whole shipment.
void TestChildPrint::queryLeavesOutOrdersWithoutIds()
{
    QJsonObject m1 = order("M1", childMother(1));
    m1["allWaybillNo"] =
        childMother(1) + ",KX900000001,KX900000002,KX900000003,KX900000004,KX900000005";
    m1["parcelQuantity"] = 6;
    QJsonArray orders{m1};
    const QJsonValue noIds[] = {QJsonValue::Null, QString(), QJsonObject{{"id", "C2"}},
                                QJsonArray{"C3"}};
    for (int i = 1; i <= 5; ++i) {
        QJsonObject child = order(QStringLiteral("C%1").arg(i),
                                  QStringLiteral("KX90000000%1").arg(i), childMother(1));
        if (i > 1)
            child["seqId"] = noIds[i - 2];
        orders.append(child);
    }
    seed(orders);
    QVERIFY(m_fx->addTemplate("一联单", 4, {}, true) > 0);
    ChildPrintWidget page(m_fx->db());
    DialogAnswers::queueMessageBox(0);
    typeNumbers(page, childMother(1));
    QTest::mouseClick(page.queryButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|4条数据缺少编号，未保存"});
    QCOMPARE(userColumn(m_fx->db(), "select ser_seq_id from tb_child_print order by seq_id"),
             (QStringList{"M1", "C1"}));

    // The clerk ticks both and prints: the mother's and the child's own labels.
    QList<int> handed;
    page.runPrintDialog = [&](PrintBillDialog *dialog) {
        handed = dialog->seqIds();
        dialog->onPrintClicked();
        if (!QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 15000))
            return int(QDialog::Rejected);
        return dialog->result();
    };
    DialogAnswers::queueMessageBox(0);
    QVERIFY(m_fx->db()->exec("update tb_child_print set select_status = 1"));
    QTest::mouseClick(page.printButton(), Qt::LeftButton);
    waitIdle(page);
    QCOMPARE(handed.size(), 2);
    QCOMPARE(labelsOf(m_fx->batches),
             (QStringList{childMother(1) + " 1/6  包裹件数:6; ",
                          "KX900000001 2/6 " + childMother(1) + " 包裹件数:6; "}));
    QCOMPARE(queuedCounts(m_fx->db()), (QMap<QString, int>{{"M1", 1}, {"C1", 1}}));
}

NQP_TEST_MAIN(TestChildPrint)
#include "tst_childprint.moc"
