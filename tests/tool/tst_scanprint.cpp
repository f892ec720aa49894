// The scan-print page on a temporary encrypted user file against the sandbox
// gateway over HTTPS: lookups, storing the replies, printing through the real
// print dialog with recording printers, selection, paging, counts, export.
#include "support/ToolFixture.h"

#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"
#include "print/ServerOrderJson.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "tool/ScanPrintRules.h"
#include "tool/ScanPrintWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QJsonDocument>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Lookup path asked when the print mode is 1 (each scan prints at once). kF13 is asked in mode 2
// (collect first, print with the button). Faults are set by path, so a test must name the one that
// its print mode uses.
const QString kF12 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f12");
const QString kF13 = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f13");

// Builds a fixed-width waybill number by padding i to three digits: number(1) is KX7800000000001
// and number(12) is KX7800000000012. Being free of spaces, it compares directly with the database
// and with printedNumbers().
QString number(int i)
{
    return QStringLiteral("KX7800000000%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A submitted order as the gateway keeps it.
QJsonObject serverOrder(int i, const QJsonObject &changes = {})
{
    // The defaults describe an unprinted single parcel of waybill type 0, with the order's own
    // number as its one entry in allWaybillNo. Tests that need a mother and a child, a printed or
    // a cancelled order pass the differing keys in changes.
    QJsonObject o{{"waybillNo", number(i)},
                  {"allWaybillNo", number(i)},
                  {"orderId", QStringLiteral("ORD-%1").arg(i)},
                  {"userId", "u0001"},
                  {"orderType", 0},
                  {"orderStatus", 1},
                  {"printStatus", 0},
                  {"waybillType", 0},
                  {"parcelQuantity", 1},
                  {"createTime", 1765432109876.0},
                  {"inputTime", 1765432109876.0},
                  {"callTime", 1765432109876.0},
                  {"deContact", "张三"},
                  {"deTel", "0755-12345678"},
                  {"dePhone", "13800001111"},
                  {"deAddress", "广东省深圳市南山区科技园一路1号"},
                  {"reContact", "李雷"},
                  {"reTel", "010-87654321"},
                  {"rePhone", "13900002222"},
                  {"reAddress", "北京市朝阳区建国路88号"},
                  {"payMethod", "1"},
                  {"customerCode", "7551234567"},
                  {"itemName", "文件"},
                  {"expressType", "1"}};
    // Applied last, so a change replaces the default under the same key: {"printStatus", 2} turns
    // the 0 above into 2. A key that the defaults lack, such as cargoLength, is added.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Drives a real ScanPrintWidget over one fixture per test, which holds the user database, the
// sandbox gateway and the recorded print batches. A typical test puts orders on the gateway, makes
// a page, scans through scanAndWait() and then compares table rows, shown boxes and recorded
// prints. Answers to message boxes must be queued before the action that raises them.
class TestScanPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    // Counts how often the page opened the print dialog, accepted or not. Comparing it with
    // printedNumbers() tells a print through the dialog from one that skipped it.
    int m_dialogRuns = 0;

    void setServerOrders(const QJsonArray &orders)
    {
        // Replaces the gateway's whole order list, so orders from an earlier call in the same test
        // are gone unless given again.
        fx->gateway.state("delivery")["orders"] = orders;
    }

    // Makes a page on the fixture's database. With acceptDialog false the dialog is counted but
    // turned down, which suits tests that are about lookup and storing. Tests that put rows
    // straight into scan_order_waybill do so after this call, since making a page empties that
    // table.
    std::unique_ptr<ScanPrintWidget> makePage(bool acceptDialog = true)
    {
        // The page works on fx's database and must be destroyed before fx. Tests keep it in a
        // local variable, so it goes when the test function returns, ahead of cleanup().
        auto page = std::make_unique<ScanPrintWidget>(fx->db());
        page->resize(1200, 700);
        // The print dialog prints as a clerk's "打印订单" does and closes.
        page->runPrintDialog = [this, acceptDialog](PrintBillDialog *dialog) {
            // Counted before the accept check, so a rejected dialog counts too.
            ++m_dialogRuns;
            if (!acceptDialog)
                return int(QDialog::Rejected);
            // Printing goes through the dialog's own print handler, which fills fx->batches. The
            // Accepted returned afterwards is what the page takes as a finished print.
            dialog->onPrintClicked();
            return int(QDialog::Accepted);
        };
        return page;
    }
    // Types the text into the scan line and presses Return, as a scanner does.
    void scan(ScanPrintWidget &page, const QString &text)
    {
        // Key events reach the line edit reliably once its window is active and has the focus.
        // Showing the page here also serves tests that never call show() themselves. A failed
        // QVERIFY leaves this helper alone; the calling test goes on with the failure recorded.
        if (!page.isActiveWindow()) {
            page.show();
            QApplication::setActiveWindow(&page);
            QVERIFY(QTest::qWaitForWindowActive(&page));
        }
        // Selecting the old text makes the first typed key replace it, so two scans in a row do
        // not run together.
        QLineEdit *edit = page.scanLine()->searchEdit();
        edit->setFocus();
        edit->selectAll();
        // Typing nothing would leave the selected old text in place, and Return would then look
        // that up again; an empty scan therefore has to clear the line.
        if (text.isEmpty())
            edit->clear();
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Scans and waits for the reply to be handled.
    void scanAndWait(ScanPrintWidget &page, const QString &text)
    {
        // Taken before the scan, because a quick reply could otherwise be counted already and the
        // wait would never see the number rise. The second wait is needed as well: the gateway has
        // served the reply before the page has stored and printed it. Do not use this for a scan
        // that sends nothing, as the first wait would run out.
        const int before = fx->gateway.servedCount();
        scan(page, text);
        QTRY_VERIFY(fx->gateway.servedCount() > before);
        QTRY_VERIFY(!page.scanLine()->searchRunning);
    }
    int scalar(const QString &sql) { return fx->scalar(sql); }
    QStringList printedNumbers() const
    {
        // Flattens the recorded batches in the order they were printed, a reprint appearing again.
        // Spaces are taken out so that the numbers equal those of number(). Tests use mid(n) on
        // the result to look past earlier prints.
        QStringList out;
        for (const RecordedBatch &b : fx->batches)
            for (const PrintRecord &r : b.records)
                out << QString(r.waybillNo).remove(QLatin1Char(' '));
        return out;
    }

private slots:
    void init()
    {
        // A new fixture for each test and for each data row, so stored orders, gateway faults and
        // recorded batches do not carry over.
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        // Loads the display settings that the page reads; paging() counts on the 20 rows per page
        // found in them.
        fx->db()->initDisplaySettings(true);
        DialogAnswers::clear();
        m_dialogRuns = 0;
        // The setting lives in a process-wide object that a new fixture does not replace.
        // childMaskingAndDimensions() sets it and does not put it back, so without this line the
        // tests after it would run with masking on.
        GlobalData::instance()->setChildEncrypt(QString());
    }
    void cleanup() { fx.reset(); }

    // Qt Test runs a function once for each row of the _data function of the same name, with
    // init() and cleanup() around each row.
    void lookupRequest_data();
    void lookupRequest();
    void scanLineReadiness();
    void printEachStoresOnceAndPrints();
    void printEachUnderStatusFilter();
    void otherWaybillTypeTakesNoRow();
    void collectModeSelectsUnprinted();
    void cancelledOrderRefused();
    void childMaskingAndDimensions();
    void dimensionsAndCallTime_data();
    void dimensionsAndCallTime();
    void duplicateInOneReply();
    void orderWithoutNumberTakesNoRow_data();
    void orderWithoutNumberTakesNoRow();
    void missingOrderExplained_data();
    void missingOrderExplained();
    void paging_data();
    void paging();
    void countLineAndCheckAll();
    void refusedTicksTold();
    void exportByFlowAfterIdentity();
    void exportIdentityEnds();
};

// Crosses the two code types with the two print modes. The code type decides which field of the
// body carries the scanned text, while the print mode decides the path; the two do not affect each
// other.
void TestScanPrint::lookupRequest_data()
{
    QTest::addColumn<int>("codeType");
    QTest::addColumn<int>("printMode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // Both keys are sent, the unused one as empty text. The bodies are compared byte for byte, so
    // they are compact and have orderId before waybillNo, the sorted order in which QJsonObject
    // writes its keys.
    QTest::newRow("waybill, each")
        << 0 << 1 << kF12 << QByteArray(R"({"orderId":"","waybillNo":"KX999"})");
    QTest::newRow("waybill, collect")
        << 0 << 2 << kF13 << QByteArray(R"({"orderId":"","waybillNo":"KX999"})");
    QTest::newRow("order id, each")
        << 1 << 1 << kF12 << QByteArray(R"({"orderId":"KX999","waybillNo":""})");
    QTest::newRow("order id, collect")
        << 1 << 2 << kF13 << QByteArray(R"({"orderId":"KX999","waybillNo":""})");
}

void TestScanPrint::lookupRequest()
{
    QFETCH(int, codeType);
    QFETCH(int, printMode);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // Checks the rule on its own first; the same bytes are then expected in the request that the
    // page really sends.
    QCOMPARE(ScanPrintRules::lookupBody(codeType, "KX999"), body);
    // The gateway has an order, but not KX999, so the lookup is answered without a match and the
    // path for a missing order runs.
    setServerOrders({serverOrder(1)});
    auto page = makePage();
    page->show();
    page->codeTypeBox()->setCurrentIndex(codeType);
    // Modes count from 1 and the box from 0: mode 2 (collect) is index 1. The print button is
    // shown in that mode alone, as mode 1 prints on the scan itself.
    page->printModeBox()->setCurrentIndex(printMode - 1);
    QCOMPARE(page->printButton()->isVisible(), printMode == 2);
    QVERIFY(!page->scanLine()->searchButton()->isVisible());
    // Forgets whatever was requested before this point, so that the count below belongs to the one
    // scan.
    fx->gateway.clearRequests();
    DialogAnswers::queueMessageBox(0);
    scanAndWait(*page, "KX999");
    const SandboxRequest request = fx->gateway.lastRequest(path);
    QCOMPARE(fx->gateway.requestCount(path), 1);
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.tls);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("token"), QByteArray("print-token"));
    // Nothing found at the gateway nor here; the table stays as it was.
    QCOMPARE(toolShownBoxes(), QStringList{"提示|订单信息不可用，请重新扫描！"});
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 0);
    // The text that was not found stays in the line, where the clerk can see what was read.
    QCOMPARE(page->scanLine()->text(), QString("KX999"));
}

// Follows searchRunning, the flag that blocks a second lookup while one is under way. It must drop
// after an empty line, a reply and a failed request alike; if one of these left it set, the
// scanner would be dead from then on.
void TestScanPrint::scanLineReadiness()
{
    setServerOrders({serverOrder(1)});
    auto page = makePage(false);
    page->show();
    page->printModeBox()->setCurrentIndex(1);
    fx->gateway.clearRequests();
    // Return in an empty line sends nothing and leaves the line ready.
    scan(*page, QString());
    // Counts requests on any path, so nothing at all may have gone out, not just no lookup.
    QCOMPARE(fx->gateway.requestCount(), 0);
    QVERIFY(!page->scanLine()->searchRunning);

    // A second Return before the reply starts nothing.
    fx->gateway.setFault(kF13, SandboxFault::delay(400));
    // The 400 ms delay keeps the first lookup open while the second Return arrives. Plain scan()
    // is used because scanAndWait() would not return until the reply was handled, too late for
    // that second key.
    scan(*page, number(1));
    QTest::keyClick(page->scanLine()->searchEdit(), Qt::Key_Return);
    QTRY_VERIFY(!page->scanLine()->searchRunning);
    QCOMPARE(fx->gateway.requestCount(kF13), 1);
    // After the reply the next scan goes out; after a network error too.
    fx->gateway.setFault(kF13, SandboxFault::httpStatus(502, "bad gateway"));
    // Captures the log from before the failing scan. The failure is expected in the log and not in
    // a box, which the check for no shown boxes at the end confirms.
    ClientLogCapture log;
    scanAndWait(*page, number(1));
    QCOMPARE(fx->gateway.requestCount(kF13), 2);
    QVERIFY(log.contains("网络异常，"));
    fx->gateway.clearFault(kF13);
    scanAndWait(*page, number(1));
    QCOMPARE(fx->gateway.requestCount(kF13), 3);
    QVERIFY(toolShownBoxes().isEmpty());
}

void TestScanPrint::printEachStoresOnceAndPrints()
{
    // Order 1 is unprinted and order 2 already has print status 2 on the gateway, so the reprint
    // question can arise both from a print made here and from what the gateway reports.
    setServerOrders({serverOrder(1), serverOrder(2, {{"printStatus", 2}})});
    auto page = makePage();
    page->show();
    // The first print shows the dialog.
    scanAndWait(*page, number(1));
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 1);
    QCOMPARE(m_dialogRuns, 1);
    // The accepted mode is remembered. Later scans in the same mode print without the dialog,
    // which is why m_dialogRuns stays at 1 while the list of printed numbers grows.
    QCOMPARE(page->lastAcceptedPrintMode(), 1);
    QCOMPARE(printedNumbers(), QStringList{number(1)});
    QCOMPARE(scalar("select print_status from scan_order_waybill"), 1);
    // Printed rows are unselected after the print.
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 0);

    // The same order again: stored once, the re-print question, printed at once.
    DialogAnswers::queueMessageBox(1);
    scanAndWait(*page, number(1));
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 1);
    QCOMPARE(toolShownBoxes(),
             QStringList{"提示|您选择的订单中有: 1 条订单已经被打印过,是否需要再次打印？"});
    QCOMPARE(m_dialogRuns, 1);
    QCOMPARE(printedNumbers(), QStringList({number(1), number(1)}));

    // "否" with only printed rows selected prints nothing and says nothing more.
    DialogAnswers::clear();
    // Answer 0 is "否" and 1 is "是". After "否" the printed rows drop out, and as the single
    // selected row was a printed one, nothing remains to print.
    DialogAnswers::queueMessageBox(0);
    scanAndWait(*page, number(1));
    QCOMPARE(toolShownBoxes().size(), 1);
    QCOMPARE(printedNumbers().size(), 2);

    // A row the clerk selected before is printed with the scanned one; the
    // question counts both printed rows.
    page->model()->select();
    // The click toggles the row. It was unselected after the prints above, so it becomes selected,
    // and the count of 1 below proves the starting point for the next scan.
    page->slot_checkBoxClicked(page->model()->index(0, 0));
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 1);
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(1);
    scanAndWait(*page, number(2)); // printed twice before, says the gateway
    QCOMPARE(toolShownBoxes(),
             QStringList{"提示|您选择的订单中有: 2 条订单已经被打印过,是否需要再次打印？"});
    // Two prints of order 1 came earlier, so mid(2) starts at the third number. Row 1 goes before
    // row 2, the selected row along with the scanned one.
    QCOMPARE(printedNumbers().mid(2), QStringList({number(1), number(2)}));
}

void TestScanPrint::printEachUnderStatusFilter()
{
    setServerOrders({serverOrder(1), serverOrder(2)});
    auto page = makePage();
    page->show();
    // A new order has print status 0, so the "已打印" filter does not show it. Storing depends on the
    // reply, while selecting and printing depend on what the filter shows.
    page->statusBox()->setCurrentIndex(2); // "已打印"
    scanAndWait(*page, number(1));
    // Stored, but the filter hides it: not selected, not printed.
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 1);
    QCOMPARE(m_dialogRuns, 0);
    QVERIFY(fx->batches.isEmpty());
    QCOMPARE(page->model()->rowCount(), 0);
    page->statusBox()->setCurrentIndex(1); // "未打印"
    // Order 1 is visible under this filter too, but it was never selected, so the print contains
    // order 2 alone. This is also the first print of the test, hence one dialog run.
    scanAndWait(*page, number(2));
    QCOMPARE(m_dialogRuns, 1);
    // Every selected row that the filter shows, the earlier one too.
    QCOMPARE(printedNumbers(), QStringList({number(2)}));
}

// A lookup may answer an order of another waybill type, which the row writer
// does not keep: no row of it, and no earlier order is taken for it.
void TestScanPrint::otherWaybillTypeTakesNoRow()
{
    // Order 1 is stored and printed first so that there is an earlier row which the second reply
    // could be mistaken for. In an empty table such a mix-up would not show.
    setServerOrders({serverOrder(1)});
    auto page = makePage();
    page->show();
    scanAndWait(*page, number(1));
    QCOMPARE(m_dialogRuns, 1);
    QCOMPARE(printedNumbers(), QStringList{number(1)});

    // A successful reply written by hand, because the point is what the page does with an order of
    // type 2 when the gateway does answer one. It is set on kF12, the path of the default mode in
    // which each scan prints.
    const QJsonObject reply{{"success", true},
                            {"errorCode", QJsonValue::Null},
                            {"errorMessage", QJsonValue::Null},
                            {"obj", QJsonArray{serverOrder(5, {{"waybillType", 2}})}}};
    fx->gateway.setFault(kF12, SandboxFault::rawBody(QJsonDocument(reply).toJson()));
    scanAndWait(*page, number(5));
    // No re-print question for the earlier order, no print, no row.
    QCOMPARE(toolShownBoxes(), QStringList());
    QCOMPARE(m_dialogRuns, 1);
    QCOMPARE(printedNumbers(), QStringList{number(1)});
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 1);
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 0);
}

// Collecting stores and selects without printing; the button then prints the selection as one run.
// Each order here has one parcel, so the count line gives the same figure for orders and for
// parcels: 3 stored, 2 selected.
void TestScanPrint::collectModeSelectsUnprinted()
{
    setServerOrders({serverOrder(1), serverOrder(2), serverOrder(3, {{"printStatus", 1}})});
    auto page = makePage();
    page->show();
    page->printModeBox()->setCurrentIndex(1);
    // Three scans with no box answers queued: storing an already printed order raises no question,
    // which comes only when printing.
    for (int i : {1, 2, 3})
        scanAndWait(*page, number(i));
    QVERIFY(fx->batches.isEmpty());
    QCOMPARE(m_dialogRuns, 0);
    // The unprinted ones are selected, the printed one is not.
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 2);
    QCOMPARE(page->countLabel()->text(),
             QString("订单数:3  （子母件共：3）已选择:2  （子母件共：2）"));

    // Both selected orders are unprinted, so the print starts with the dialog and without the
    // reprint question.
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QCOMPARE(m_dialogRuns, 1);
    QCOMPARE(printedNumbers(), QStringList({number(1), number(2)}));
    QCOMPARE(page->lastAcceptedPrintMode(), 2);

    // Nothing selected: the print button says so.
    page->slot_headviewCheckbox(false);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|请选择一个需要打印的订单"});

    // Three selected of which two printed: "否" prints the unprinted one only.
    QVERIFY(fx->db()->exec("update scan_order_waybill set print_status = 0 where waybill_no = ?",
                           {number(2)}));
    // Orders 1 and 3 are printed and order 2 was just set back to unprinted, so selecting the
    // whole list gives three rows and the question names 2. With "否" the two printed ones are left
    // out and order 2 still prints.
    page->slot_headviewCheckbox(true);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QCOMPARE(toolShownBoxes().last(),
             QString("提示|您选择的订单中有: 2 条订单已经被打印过,是否需要再次打印？"));
    QCOMPARE(printedNumbers().mid(2), QStringList{number(2)});
}

void TestScanPrint::cancelledOrderRefused()
{
    // Order status 7 is the cancelled state. The row is stored with that status even though the
    // print is refused, so the list shows what the gateway answered.
    setServerOrders({serverOrder(1, {{"orderStatus", 7}})});
    auto page = makePage();
    DialogAnswers::queueMessageBox(0);
    scanAndWait(*page, number(1));
    QCOMPARE(toolShownBoxes(), QStringList{"提示|已撤销订单不能打印，请重新扫描！"});
    QVERIFY(fx->batches.isEmpty());
    QCOMPARE(m_dialogRuns, 0);
    QCOMPARE(scalar("select order_status from scan_order_waybill"), 7);
    // A cancelled row does not stay selected.
    QCOMPARE(scalar("select select_status from scan_order_waybill"), 0);
}

void TestScanPrint::childMaskingAndDimensions()
{
    // With this setting both telephone columns are stored as asterisks, while contacts and
    // addresses stay readable. The masking is checked in the table itself, so the plain numbers
    // never reach the file by this way.
    GlobalData::instance()->setChildEncrypt("25");
    // One order of two parcels: 002 is the mother and 003 the child, both listed in allWaybillNo.
    // The three dimensions differ in kind on purpose: a fraction, a number given as text and a
    // whole number. The volume is absent.
    setServerOrders({serverOrder(2, {{"allWaybillNo", number(2) + "," + number(3)},
                                     {"parcelQuantity", 2},
                                     {"cargoLength", 12.5},
                                     {"cargoWidth", "12"},
                                     {"cargoHeight", 30}})});
    auto page = makePage(false);
    page->printModeBox()->setCurrentIndex(1);
    scanAndWait(*page, number(3)); // the child's number
    QSqlQuery q(fx->db()->userDatabase());
    QVERIFY(
        q.exec("select waybill_no, de_tel, re_tel, de_contact, re_contact, de_address, re_address, "
               "cargo_length, cargo_width, cargo_height, cargo_volume, call_Time, parcel_quantity "
               "from scan_order_waybill"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), number(2)); // stored under its mother
    QCOMPARE(q.value(1).toString(), QString("***********"));
    QCOMPARE(q.value(2).toString(), QString("***********"));
    QCOMPARE(q.value(3).toString(), QString("张三"));
    QCOMPARE(q.value(4).toString(), QString("李雷"));
    QCOMPARE(q.value(5).toString(), QString("广东省深圳市南山区科技园一路1号"));
    QCOMPARE(q.value(6).toString(), QString("北京市朝阳区建国路88号"));
    // The columns are decimal: "12.5", "0.0", "30.0" and "0.0" as numbers.
    QCOMPARE(q.value(7).toDouble(), 12.5);
    // The width came as the text "12", and the scan page takes dimensions from JSON numbers only,
    // so it is stored as 0. The absent volume ends as 0 in the same way.
    QCOMPARE(q.value(8).toDouble(), 0.0);
    QCOMPARE(q.value(9).toDouble(), 30.0);
    QCOMPARE(q.value(10).toDouble(), 0.0);
    // Empty although the order carries a callTime: the scan page does not take that field over.
    QCOMPARE(q.value(11).toString(), QString());
    QCOMPARE(q.value(12).toInt(), 2);
    // One scan of a two-parcel order gives one row; the child is counted in parcel_quantity and
    // gets no row of its own.
    QVERIFY(!q.next());
    // The mother's own number now finds the stored row.
    scanAndWait(*page, number(2));
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 1);
}

// Pairs each JSON value with its two readings. The scan page formats numbers with one decimal, so
// 12 becomes "12.0" and 12.34 becomes "12.3", and anything that is not a number becomes "0.0". The
// order list keeps 12.34 as it is, takes text over and leaves a missing value empty.
void TestScanPrint::dimensionsAndCallTime_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("listed");
    // The order list reads a number as its digits.
    QTest::newRow("12.5") << QJsonValue(12.5) << "12.5"
                          << "12.5";
    QTest::newRow("12") << QJsonValue(12) << "12.0"
                        << "12";
    QTest::newRow("12.34") << QJsonValue(12.34) << "12.3"
                           << "12.34";
    QTest::newRow("text 12") << QJsonValue("12") << "0.0"
                             << "12";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "0.0"
                            << "";
    QTest::newRow("null") << QJsonValue() << "0.0"
                          << "";
}

void TestScanPrint::dimensionsAndCallTime()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, scanned);
    QFETCH(QString, listed);
    QJsonObject order = serverOrder(1);
    // The four fields get the same value, so a single expected text covers them all. An undefined
    // value stands for the row "absent": the key is not added.
    for (const char *key : {"cargoLength", "cargoWidth", "cargoHeight", "cargoVolume"})
        if (!value.isUndefined())
            order.insert(key, value);
    ServerOrderOptions scan;
    // These two options make up the scan page's reading. Calling orderFromServerJson() without
    // them gives the order list's reading, so a change to the defaults would alter the list and
    // not the scan.
    scan.numericDimensions = true;
    scan.readCallTime = false;
    auto a = OrderRecord::createComplete();
    orderFromServerJson(*a, order, OrderMaskFlags(), scan);
    QCOMPARE(QStringList({a->cargoLength, a->cargoWidth, a->cargoHeight, a->cargoVolume}),
             QStringList({scanned, scanned, scanned, scanned}));
    QCOMPARE(a->callTime, QString());
    // The order list's reading is unchanged.
    auto b = OrderRecord::createComplete();
    orderFromServerJson(*b, order, OrderMaskFlags());
    QCOMPARE(b->cargoLength, listed);
    QVERIFY(!b->callTime.isEmpty());
}

void TestScanPrint::duplicateInOneReply()
{
    // The gateway lists the same order twice under one order id.
    setServerOrders({serverOrder(5, {{"orderId", "ORD-DUP"}}),
                     serverOrder(5, {{"orderId", "ORD-DUP"}}),
                     serverOrder(6, {{"orderId", "ORD-DUP"}})});
    auto page = makePage(false);
    page->printModeBox()->setCurrentIndex(1);
    // Code type 1 looks up by order id, which lets a single reply carry several waybills. Of the
    // three orders two share number 5, so two rows are expected.
    page->codeTypeBox()->setCurrentIndex(1);
    scanAndWait(*page, "ORD-DUP");
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 2);
    QCOMPARE(page->model()->rowCount(), 2);
}

// Different ways for waybillNo to hold no usable text. An object or an array that contains a
// number still counts as none.
void TestScanPrint::orderWithoutNumberTakesNoRow_data()
{
    QTest::addColumn<QJsonValue>("shape"); // "waybillNo" of the answered order
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty text") << QJsonValue("");
    QTest::newRow("object") << QJsonValue(QJsonObject{{"no", "KX9"}});
    QTest::newRow("array") << QJsonValue(QJsonArray{"KX9"});
}

// The lookup answers an order that names no waybill: the clerk is told, no
// row is kept and nothing prints, the second time neither (it is not taken
// for the row of the first).
void TestScanPrint::orderWithoutNumberTakesNoRow()
{
    QFETCH(QJsonValue, shape);
    // Both number fields get the same shape, so the page cannot fall back from waybillNo to
    // allWaybillNo. The envelope says success, so the refusal must come from the order itself and
    // not from a failed lookup.
    const QJsonObject reply{
        {"success", true},
        {"errorCode", QJsonValue::Null},
        {"errorMessage", QJsonValue::Null},
        {"obj", QJsonArray{serverOrder(5, {{"waybillNo", shape}, {"allWaybillNo", shape}})}}};
    fx->gateway.setFault(kF12, SandboxFault::rawBody(QJsonDocument(reply).toJson()));
    auto page = makePage();
    page->show();
    // One answer for each of the two scans; the fault stays set, so the second scan gets the same
    // reply.
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    scanAndWait(*page, number(5));
    scanAndWait(*page, number(5));
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 0);
    QCOMPARE(m_dialogRuns, 0);
    QVERIFY(printedNumbers().isEmpty());
    QCOMPARE(toolShownBoxes(),
             (QStringList{"提示|1条数据缺少编号，未保存", "提示|1条数据缺少编号，未保存"}));
}

// When the gateway knows nothing, the message depends on the local orders. A waybill number
// matches on a part: "7555" lies within KX7555000000001 and "66600" within KX7666000000001. An
// order id must match whole, so "LOCAL" does not find LOCAL-1. Characters with a meaning in SQL
// are taken as plain text.
void TestScanPrint::missingOrderExplained_data()
{
    QTest::addColumn<int>("codeType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("part of an unsubmitted number") << 0 << "7555"
                                                   << "订单没有提交，请先提交打印再进行扫描！";
    QTest::newRow("part of a submitted number") << 0 << "66600"
                                                << "未知错误";
    QTest::newRow("no local order") << 0 << "KX9"
                                    << "订单信息不可用，请重新扫描！";
    QTest::newRow("a wildcard matches nothing") << 0 << "%"
                                                << "订单信息不可用，请重新扫描！";
    QTest::newRow("a quote matches nothing") << 0 << "7555'--"
                                             << "订单信息不可用，请重新扫描！";
    QTest::newRow("order id") << 1 << "LOCAL-1"
                              << "订单没有提交，请先提交打印再进行扫描！";
    QTest::newRow("part of an order id") << 1 << "LOCAL"
                                         << "订单信息不可用，请重新扫描！";
}

void TestScanPrint::missingOrderExplained()
{
    QFETCH(int, codeType);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Local orders go into the order table and not into the scan table, so the final count of 0
    // shows that explaining a missing order copies nothing over.
    fx->addOrders(
        1, {{"waybill_no", "KX7555000000001"}, {"order_id", "LOCAL-1"}, {"order_status", 0}});
    fx->addOrders(1,
                  {{"waybill_no", "KX7666000000001"}, {"order_id", "LOCAL-2"}, {"order_status", 2}},
                  "order_waybill", 1);
    // An empty gateway forces the lookup to fail, so the message can come only from the local
    // orders.
    setServerOrders({});
    auto page = makePage();
    page->codeTypeBox()->setCurrentIndex(codeType);
    DialogAnswers::queueMessageBox(0);
    scanAndWait(*page, text);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|" + message});
    QCOMPARE(scalar("select count(*) from scan_order_waybill"), 0);
}

// Chosen around the page size of 20: an empty table still has one page, 40 rows fill two pages
// exactly without a third empty one, and 41 rows put a single row on page 3.
void TestScanPrint::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageRows");
    QTest::newRow("0 rows") << 0 << 1 << 0;
    QTest::newRow("40 rows") << 40 << 2 << 20;
    QTest::newRow("41 rows") << 41 << 3 << 1;
}

void TestScanPrint::paging()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, lastPageRows);
    // The page size is the last entry of the display settings. The figures in the data rows are
    // worked out for 20, so this fails first if the default changes.
    QCOMPARE(displayColumnFlags.last().toInt(), 20);
    auto page = makePage();
    fx->addOrders(rows, {}, "scan_order_waybill");
    // The rows were inserted behind the page's back; the counts and the pager learn of them
    // through this call.
    page->refreshCount();
    QCOMPARE(page->pageCount(), pages);
    QCOMPARE(page->pager()->totalPages(), uint(pages));
    QCOMPARE(page->model()->rowCount(), qMin(rows, 20));
    // slot_pageJump() counts from 0 while currentPage() counts from 1. With 41 rows the jump goes
    // to 2 and the current page reads 3, whose first row is the 41st: the smallest seq_id plus 40.
    page->slot_pageJump(uint(pages - 1));
    QCOMPARE(page->currentPage(), pages);
    QCOMPARE(page->model()->rowCount(), lastPageRows);
    if (rows > 0)
        QCOMPARE(page->model()->record(0).value("seq_id").toInt(),
                 scalar("select min(seq_id) from scan_order_waybill") + (pages - 1) * 20);
    // A column sort survives a page change.
    page->model()->sort(1, Qt::DescendingOrder);
    // The sort must cover the whole table and not just the rows on show: back on the first page,
    // the top row has the largest seq_id of the table.
    page->slot_pageJump(0);
    if (rows > 0)
        QCOMPARE(page->model()->record(0).value("seq_id").toInt(),
                 scalar("select max(seq_id) from scan_order_waybill"));
    // The table shrinks to one page: the current page follows.
    page->slot_pageJump(uint(pages - 1));
    QVERIFY(fx->db()->exec(
                "delete from scan_order_waybill where seq_id not in (select seq_id from scan_order_waybill "
                "order by seq_id limit 5)"));
    // Five rows are left while the page stands on the last one. Without moving back, a page 3 of 1
    // would show an empty list; the page has to end on 1 with the five rows visible.
    page->refreshCount();
    QCOMPARE(page->pageCount(), 1);
    QCOMPARE(page->currentPage(), 1);
    QCOMPARE(page->model()->rowCount(), qMin(rows, 5));
}

void TestScanPrint::countLineAndCheckAll()
{
    auto page = makePage();
    QCOMPARE(page->countLabel()->text(),
             QString("订单数:0  （子母件共：0）已选择:0  （子母件共：0）"));
    // Three unprinted orders of two parcels each and two printed ones of one parcel: 5 orders, 3 ×
    // 2 + 2 × 1 = 8 parcels. The last argument of the second call continues the numbering after
    // the first three.
    fx->addOrders(3, {{"parcel_quantity", 2}, {"print_status", 0}}, "scan_order_waybill");
    fx->addOrders(2, {{"parcel_quantity", 1}, {"print_status", 1}}, "scan_order_waybill", 3);
    page->refreshCount();
    // Check-all under "已打印" selects the two printed rows only.
    page->statusBox()->setCurrentIndex(2);
    page->headerView()->setChecked(true);
    page->slot_headviewCheckbox(true);
    QCOMPARE(page->countLabel()->text(),
             QString("订单数:2  （子母件共：2）已选择:2  （子母件共：2）"));
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 2);
    // Switching the filter first unselects what the old filter covered.
    page->statusBox()->setCurrentIndex(0);
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 0);
    page->slot_headviewCheckbox(true);
    QCOMPARE(page->countLabel()->text(),
             QString("订单数:5  （子母件共：8）已选择:5  （子母件共：8）"));
    // Row 0 is one of the two-parcel orders, so unticking it takes one from the orders and two
    // from the parcels: 5 and 8 become 4 and 6.
    page->slot_checkBoxClicked(page->model()->index(0, 0));
    QCOMPARE(page->countLabel()->text(),
             QString("订单数:5  （子母件共：8）已选择:4  （子母件共：6）"));
    QVERIFY(!page->model()->isRowChecked(0));
}

// A tick and the header's box the read-only file refuses: each is told with
// why, the list and the count line show the ticks the file holds, and the
// print takes them.
void TestScanPrint::refusedTicksTold()
{
    auto page = makePage();
    fx->addOrders(2, {{"parcel_quantity", 1}, {"print_status", 0}}, "scan_order_waybill");
    // The inner comparison yields 1 for the newest row and 0 for the other, so one row is ticked
    // and one is not. The clicks below then try both directions, setting a tick and taking one
    // away.
    QVERIFY(fx->db()->exec("update scan_order_waybill set select_status = (seq_id = (select "
                           "max(seq_id) from scan_order_waybill))"));
    page->refreshCount();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Reads the ticks as the model shows them, not as the file holds them, so that a tick left on
    // screen after a refused write is noticed.
    const auto drawn = [&] {
        QList<int> rows;
        for (int r = 0; r < page->model()->rowCount(); ++r)
            if (page->model()->isRowChecked(r))
                rows << r;
        return rows;
    };
    const QList<int> before = drawn();
    QCOMPARE(before.size(), 1);
    page->updateCountLabel();
    const QString line = page->countLabel()->text();
    QCOMPARE(line, QString("订单数:2  （子母件共：2）已选择:1  （子母件共：1）"));
    QSqlQuery readOnly(fx->db()->userDatabase());
    QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
    const QString told = QStringLiteral("提示|勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    // Shown boxes add up over the loop, hence row + 1. After each refused click the drawn ticks
    // and the count line must equal those from before.
    for (const int row : {0, 1}) {
        DialogAnswers::queueMessageBox(0);
        TableView *view = page->tableView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(page->model()->index(row, 0)).center());
        QCOMPARE(toolShownBoxes().size(), row + 1);
        QCOMPARE(toolShownBoxes().last(), told);
        QCOMPARE(drawn(), before);
        QCOMPARE(page->countLabel()->text(), line);
    }
    DialogAnswers::queueMessageBox(0);
    QHeaderView *header = page->headerView();
    // A real click in the middle of the header's first section, where its box is. The box must
    // also fall back to unchecked, or it would claim a selection that was not stored.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                             header->height() / 2));
    QCOMPARE(toolShownBoxes(), (QStringList{told, told, told}));
    QVERIFY(!page->headerView()->isChecked());
    QCOMPARE(drawn(), before);
    QCOMPARE(page->countLabel()->text(), line);
    // The setting would stay on the connection, so it is taken back. The last check reads the
    // file: one tick, the one it started with.
    QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
    QCOMPARE(scalar("select count(*) from scan_order_waybill where select_status = 1"), 1);
}

void TestScanPrint::exportByFlowAfterIdentity()
{
    // Set before the page is used, so that the identity choice can be answered through the
    // password.
    QVERIFY(fx->db()->setSecondPasswordFlag(true));
    auto page = makePage(); // empties the table
    fx->addOrders(2, {{"waybill_order_flow", 0}}, "scan_order_waybill");
    fx->addOrders(1, {{"waybill_order_flow", 1}}, "scan_order_waybill", 2);
    fx->addOrders(1, {{"waybill_order_flow", 2}}, "scan_order_waybill", 3);
    page->refreshCount();
    // Steps are used up in order, one for each modal window that opens, so they must all be added
    // before the export starts.
    ToolModalSteps modal;
    const auto click = [](const char *name) {
        return [name](QWidget *w) {
            QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton);
        };
    };
    // The password box cancelled brings the choice back.
    modal.add(click("passwordButton"));
    modal.add(click("cancelButton"));
    modal.add(click("passwordButton"));
    modal.add([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), "Parent#2024");
        QTest::mouseClick(w->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
    const QString mainland = fx->data.app.file("mainland.xlsx");
    const QString overseas = fx->data.app.file("overseas.xlsx");
    // The export asks for a file name and then shows a result box, first for the mainland file and
    // then for the overseas one; the answers are queued in that order.
    DialogAnswers::queueFileName(mainland);
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueFileName(overseas);
    DialogAnswers::queueMessageBox(0);
    page->slot_orderExportClicked();
    QCOMPARE(modal.remaining(), 0);
    QCOMPARE(modal.seen(), QStringList({"VerifyTypeDialog", "export_auth_box", "VerifyTypeDialog",
                                        "export_auth_box"}));
    // The password goes out as an MD5 in the path. One request in all: cancelling the first
    // password box must not ask the gateway anything.
    QCOMPARE(fx->gateway.requestCount("/kx_nqp_sysbar/tiUserCore/f10/"
                                      + SandboxGateway::md5Hex("Parent#2024")),
             1);
    QCOMPARE(toolShownBoxes().size(), 2);
    // Read back by a second reader: one row per order of each flow.
    const auto numbersIn = [](const QList<QStringList> &rows) {
        // Looks for whole cells equal to one of the four fixture numbers and lists them in row
        // order, whatever column they are in.
        QStringList found;
        for (int r = 0; r < rows.size(); ++r)
            for (int i = 0; i < 4; ++i)
                if (rows.at(r).contains(PrintRunFixture::waybill(i)))
                    found << PrintRunFixture::waybill(i);
        return found;
    };
    const QList<QStringList> mainlandRows = readXlsxBack(mainland);
    // Two orders give two rows, so no heading row comes back from the reader. Flow 0 goes to the
    // mainland file, flows 1 and 2 share the overseas one.
    QCOMPARE(mainlandRows.size(), 2);
    QCOMPARE(mainlandRows.first().value(1), QStringLiteral("ORD-20261212-0001"));
    QCOMPARE(numbersIn(mainlandRows),
             (QStringList{PrintRunFixture::waybill(0), PrintRunFixture::waybill(1)}));
    const QList<QStringList> overseasRows = readXlsxBack(overseas);
    QCOMPARE(overseasRows.size(), 2);
    QCOMPARE(numbersIn(overseasRows),
             (QStringList{PrintRunFixture::waybill(2), PrintRunFixture::waybill(3)}));

    // Selected rows only, when some are selected.
    page->slot_checkBoxClicked(page->model()->index(0, 0));
    // Both files exist from the first export. Removing them makes sure that what is read next was
    // written by the second one, and gives the check for no overseas file its meaning.
    QFile::remove(mainland);
    QFile::remove(overseas);
    // The identity is asked again for each export. One file name suffices, because the ticked row
    // has flow 0 and an empty flow asks for no file.
    modal.add(click("passwordButton"));
    modal.add([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), "Parent#2024");
        QTest::mouseClick(w->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
    DialogAnswers::queueFileName(mainland);
    DialogAnswers::queueMessageBox(0);
    page->slot_orderExportClicked();
    QCOMPARE(modal.remaining(), 0);
    QCOMPARE(numbersIn(readXlsxBack(mainland)), QStringList{PrintRunFixture::waybill(0)});
    QVERIFY(!QFile::exists(overseas));
}

void TestScanPrint::exportIdentityEnds()
{
    // The page starts with an empty table, and the export must end there before any identity
    // window opens, for which no step is prepared.
    auto page = makePage();
    // An empty table: nothing to export, nothing asked.
    DialogAnswers::queueMessageBox(0);
    page->slot_orderExportClicked();
    QCOMPARE(toolShownBoxes(), QStringList{"提示|抱歉,没有可以导出的订单!"});

    // The SMS-code box cancelled ends the export.
    fx->addOrders(1, {}, "scan_order_waybill");
    ToolModalSteps modal;
    modal.add([](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>("phoneButton"), Qt::LeftButton);
    });
    modal.add([](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    });
    page->slot_orderExportClicked();
    QCOMPARE(modal.remaining(), 0);
    QCOMPARE(modal.seen(), QStringList({"VerifyTypeDialog", "export_auth_box"}));
    // Choosing the phone sends the code request at once, so cancelling the next box does not undo
    // it. The export itself ends without a file.
    QCOMPARE(fx->gateway.requestCount("/kx_nqp_deliver/sendOrderWaybill/f80"), 1);
    QCOMPARE(toolShownBoxes().size(), 1); // no file dialog, no result
}

NQP_TEST_MAIN(TestScanPrint)
#include "tst_scanprint.moc"
