// The scan-print page where the user's file does not take what a scan
// brings, and over a start of the program while a print made there is not
// yet known to the gateway. Against the sandbox gateway over HTTPS, on a real
// encrypted file, printing through the real print dialog with recording
// printers; the file held by another program is a process of its own.
//
// A scan the file refuses (another program holds it past the page's short
// wait): the clerk reads which order got no label and why, in the clerk's
// language, and the same scan once the file is free prints it. A print made
// here whose job is still followed or whose count has not reached the
// gateway (not sent yet, refused, or out without an answer): after a start
// the gateway's record of the number, scanned again, is stored with the
// print the program holds, so the order reads printed and the re-print
// question comes before a second label.
#include "support/ToolFixture.h"

#include "CatalogueScope.h"
#include "OtherProgramLock.h"

#include "common/widgets/SearchLine.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"
#include "print/SqlTableModel.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintedOrderStore.h"
#include "tool/ScanPrintWidget.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlRecord>

namespace {

const QString kNumber = PrintRunFixture::waybill(1);
const QString kKey = QStringLiteral("S1");

// The submitted order as the gateway keeps it, printed `prints` times as far
// as it knows.
QJsonObject serverOrder(int prints)
{
    return QJsonObject{{"waybillNo", kNumber},
                       {"allWaybillNo", kNumber},
                       {"seqId", kKey},
                       {"orderId", "ORD-1"},
                       {"userId", "u0001"},
                       {"orderType", 0},
                       {"orderStatus", 1},
                       {"printStatus", prints},
                       {"waybillType", 0},
                       {"parcelQuantity", 1},
                       {"createTime", 1765432109876.0},
                       {"inputTime", 1765432109876.0},
                       {"deContact", "张三"},
                       {"dePhone", "13800001111"},
                       {"deAddress", "广东省深圳市南山区科技园一路1号"},
                       {"reContact", "李雷"},
                       {"rePhone", "13900002222"},
                       {"reAddress", "北京市朝阳区建国路88号"},
                       {"payMethod", "1"},
                       {"customerCode", "7551234567"},
                       {"itemName", "文件"},
                       {"expressType", "1"}};
}

} // namespace

class TestScanPrintHeld : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    int m_dialogRuns = 0;

    std::unique_ptr<ScanPrintWidget> makePage(int mode)
    {
        auto page = std::make_unique<ScanPrintWidget>(fx->db());
        page->resize(1200, 700);
        // The print dialog prints as a clerk's "打印订单" does and closes.
        page->runPrintDialog = [this](PrintBillDialog *dialog) {
            ++m_dialogRuns;
            dialog->onPrintClicked();
            return int(QDialog::Accepted);
        };
        page->printModeBox()->setCurrentIndex(mode - 1);
        page->show();
        QApplication::setActiveWindow(page.get());
        if (!QTest::qWaitForWindowActive(page.get()))
            return nullptr;
        return page;
    }
    // Scans as a scanner does (the number and Return) and waits until the
    // page has handled the gateway's reply.
    void scan(ScanPrintWidget &page)
    {
        const int before = fx->gateway.servedCount();
        QLineEdit *edit = page.scanLine()->searchEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, kNumber);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(fx->gateway.servedCount() > before, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.scanLine()->searchRunning, 20000);
    }
    int labels() const
    {
        int n = 0;
        for (const RecordedBatch &b : fx->batches)
            for (const PrintRecord &r : b.records)
                n += QString(r.waybillNo).remove(QLatin1Char(' ')) == kNumber ? 1 : 0;
        return n;
    }
    QString scanRow()
    {
        QSqlQuery query(fx->db()->userDatabase());
        QStringList rows;
        if (query.exec("select print_status || '|' || ifnull(print_time, '') || '|' || "
                       "select_status from scan_order_waybill"))
            while (query.next())
                rows << query.value(0).toString();
        return rows.join(QLatin1Char(';'));
    }

private slots:
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
        fx->db()->initDisplaySettings(true);
        DialogAnswers::clear();
        m_dialogRuns = 0;
        GlobalData::instance()->setChildEncrypt(QString());
    }
    void cleanup()
    {
        DialogAnswers::clear();
        fx.reset();
    }

    void scanOnHeldFile_data();
    void scanOnHeldFile();
    void emptyingRefusedAtStart();
    void printStateOverStart_data();
    void printStateOverStart();
};

void TestScanPrintHeld::scanOnHeldFile_data()
{
    QTest::addColumn<bool>("storedBefore"); // the number was scanned (and printed) before
    QTest::addColumn<int>("mode");          // 1 逐单打印, 2 连续打印
    QTest::addColumn<int>("language");      // 0 中文简体, 2 English
    QTest::addColumn<QString>("told");

    const QString zhNew =
        QStringLiteral(
            "扫描的订单没有保存，也没有打印：%1。请稍后重新扫描。\n数据文件正在被占用，请稍后重试。")
            .arg(kNumber);
    const QString enNew = QStringLiteral("The scanned order was not saved and not printed: %1. "
                                         "Scan it again in a moment.\nThe data file is in use. "
                                         "Try again in a moment.")
                              .arg(kNumber);
    const QString zhAgain =
        QStringLiteral(
            "扫描的订单没有勾选，也没有打印：%1。请稍后重新扫描。\n数据文件正在被占用，请稍后重试。")
            .arg(kNumber);
    const QString enAgain = QStringLiteral("The scanned order was not ticked and not printed: %1. "
                                           "Scan it again in a moment.\nThe data file is in use. "
                                           "Try again in a moment.")
                                .arg(kNumber);
    QTest::newRow("new, print each, 中文简体") << false << 1 << 0 << zhNew;
    QTest::newRow("new, print each, English") << false << 1 << 2 << enNew;
    QTest::newRow("new, collect, 中文简体") << false << 2 << 0 << zhNew;
    QTest::newRow("stored, print each, 中文简体") << true << 1 << 0 << zhAgain;
    QTest::newRow("stored, print each, English") << true << 1 << 2 << enAgain;
}

// Another program holds the user's file while the reply of a scan comes (a
// hold of a second or of ten: the page's writes give up after its short
// wait either way, and the box comes while the hold lasts).
void TestScanPrintHeld::scanOnHeldFile()
{
    QFETCH(bool, storedBefore);
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(QString, told);

    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    fx->gateway.state("delivery")["orders"] = QJsonArray{serverOrder(0)};
    auto page = makePage(mode);
    QVERIFY(page);
    if (storedBefore) {
        scan(*page);
        QCOMPARE(labels(), 1);
        QCOMPARE(scanRow().left(2), QStringLiteral("1|"));
    }
    const int labelsBefore = labels();
    const int dialogsBefore = m_dialogRuns;

    OtherProgramLock other;
    QVERIFY2(other.hold(fx->db()->userDatabase().databaseName(), fx->db()->databaseKey()),
             qPrintable(other.why()));
    DialogAnswers::queueMessageBox(0);
    scan(*page);
    const QString title = language == 0 ? QStringLiteral("提示") : QStringLiteral("Notice");
    QCOMPARE(toolShownBoxes(), QStringList{title + QLatin1Char('|') + told});
    QCOMPARE(labels(), labelsBefore);
    QCOMPARE(m_dialogRuns, dialogsBefore);
    QCOMPARE(fx->scalar("select count(*) from scan_order_waybill"), storedBefore ? 1 : 0);
    QVERIFY(other.release());

    // The clerk scans it again as told, the file free: it prints (after
    // the re-print question for an order printed before).
    DialogAnswers::clear();
    if (storedBefore)
        DialogAnswers::queueMessageBox(1);
    scan(*page);
    QCOMPARE(fx->scalar("select count(*) from scan_order_waybill"), 1);
    if (mode == 2) {
        QCOMPARE(labels(), 0);
        QCOMPARE(scanRow(), QStringLiteral("0||1")); // ticked for the print button
        return;
    }
    QCOMPARE(labels(), labelsBefore + 1);
    QCOMPARE(fx->scalar("select print_status from scan_order_waybill"), storedBefore ? 2 : 1);
}

// The file held while the page starts: its table keeps the rows of before
// (one left ticked) until the first scan, which stores and prints the
// scanned order alone.
void TestScanPrintHeld::emptyingRefusedAtStart()
{
    fx->gateway.state("delivery")["orders"] = QJsonArray{serverOrder(0)};
    QCOMPARE(fx->addOrders(1, {{"select_status", 1}}, "scan_order_waybill", 5).size(), 1);
    std::unique_ptr<ScanPrintWidget> page;
    {
        OtherProgramLock other;
        QVERIFY2(other.hold(fx->db()->userDatabase().databaseName(), fx->db()->databaseKey()),
                 qPrintable(other.why()));
        page = makePage(1);
        QVERIFY(page);
        QCOMPARE(fx->scalar("select count(*) from scan_order_waybill"), 1);
        QVERIFY(other.release());
    }
    scan(*page);
    QCOMPARE(fx->scalar("select count(*) from scan_order_waybill"), 1);
    QStringList printed;
    for (const RecordedBatch &b : fx->batches)
        for (const PrintRecord &r : b.records)
            printed << QString(r.waybillNo).remove(QLatin1Char(' '));
    QCOMPARE(printed, QStringList{kNumber});
    QVERIFY(toolShownBoxes().isEmpty());
}

void TestScanPrintHeld::printStateOverStart_data()
{
    QTest::addColumn<QString>("stage"); // where the print's count stands at the start
    QTest::addColumn<QString>("from");  // the page the order was printed on
    QTest::addColumn<int>("mode");      // the print mode after the start
    QTest::addColumn<int>("language");  // 0 中文简体, 2 English
    QTest::addColumn<bool>("held");     // the program's print state stands

    // Its job is still in the queue, followed by the number.
    QTest::newRow("followed, each, English") << "followed"
                                             << "scan" << 1 << 2 << true;
    // Its count is in the file, not sent yet.
    QTest::newRow("unsent, each, 中文简体") << "unsent"
                                            << "scan" << 1 << 0 << true;
    QTest::newRow("unsent, collect, English") << "unsent"
                                              << "scan" << 2 << 2 << true;
    // The gateway refused the count.
    QTest::newRow("refused, each, English") << "refused"
                                            << "scan" << 1 << 2 << true;
    // The count is out in a batch without an answer.
    QTest::newRow("out, collect, 中文简体") << "out"
                                            << "scan" << 2 << 0 << true;
    // Printed from the order list, its count not sent: the order list's row
    // holds the print.
    QTest::newRow("order list, each, 中文简体") << "unsent"
                                                << "list" << 1 << 0 << true;
    // The count went and the gateway also counted a print made on another
    // computer since: its record is taken.
    QTest::newRow("went, each, 中文简体") << "went"
                                          << "scan" << 1 << 0 << false;
}

void TestScanPrintHeld::printStateOverStart()
{
    QFETCH(QString, stage);
    QFETCH(QString, from);
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(bool, held);

    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QJsonObject &delivery = fx->gateway.state("delivery");
    delivery["orders"] = QJsonArray{serverOrder(0)};
    DatabaseOperator *db = fx->db();

    std::unique_ptr<ScanPrintWidget> page;
    const bool followed = stage == QLatin1String("followed");
    if (followed) {
        // Stored, then printed as the run books a print whose job the watch
        // follows.
        page = makePage(2);
        QVERIFY(page);
        scan(*page);
        const QDateTime printed = Clock::now().addSecs(-60);
        PrintedOrder order;
        order.tableName = QStringLiteral("scan_order_waybill");
        order.number = kNumber;
        order.seqId = -1;
        order.serSeqId = kKey;
        order.printTime = printed.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        order.countTime = ChinaTime::text(printed);
        order.labels = QStringList{kNumber};
        PrintedOrder::Job job;
        job.printerName = QString::fromLatin1(PrintRunFixture::kPrinter);
        job.jobId = 52;
        job.title = QStringLiteral("凌途面单 ") + kNumber;
        job.labels = order.labels;
        order.jobs = {job};
        QVERIFY(PrintedOrderStore::book(db->userDatabase(), order));
    } else if (from == QLatin1String("scan")) {
        page = makePage(1);
        QVERIFY(page);
        scan(*page);
    } else {
        const QList<int> ids = fx->addOrders(1, {{"order_status", 1}}, "order_waybill", 1);
        auto dialog = fx->dialog(ids);
        dialog->onPrintClicked();
        QCOMPARE(fx->scalar("select print_status from order_waybill"), 1);
    }
    const int printedLabels = followed ? 0 : 1;
    QCOMPARE(labels(), printedLabels);
    QCOMPARE(fx->countedKeys(), followed ? QStringList{} : QStringList{kKey});
    QString printedAt;
    {
        QSqlQuery query(db->userDatabase());
        QVERIFY(query.exec(from == QLatin1String("scan")
                               ? "select print_time from scan_order_waybill"
                               : "select print_time from order_waybill"));
        QVERIFY(query.next());
        printedAt = query.value(0).toString();
        QVERIFY(!printedAt.isEmpty());
    }

    if (stage == QLatin1String("refused") || stage == QLatin1String("went")) {
        if (stage == QLatin1String("refused"))
            delivery["refuse"] = QJsonArray{kKey};
        CPrintCountsProcesser uploader(db);
        uploader.startUpload(QStringLiteral("print-token"));
        QVERIFY(QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000));
        QCOMPARE(fx->countedKeys(),
                 stage == QLatin1String("refused") ? QStringList{kKey} : QStringList{});
    }
    if (stage == QLatin1String("went")) {
        // Printed on another computer too, as far as the gateway knows.
        QJsonArray orders = delivery["orders"].toArray();
        QJsonObject order = orders.at(0).toObject();
        QCOMPARE(order["printStatus"].toInt(), 1);
        order["printStatus"] = 2;
        orders[0] = order;
        delivery["orders"] = orders;
    }
    const int batchOut = 0;
    QList<PrintCountRecord> out;
    // Released also when a check fails: the claim is the process's.
    auto releaseOut = qScopeGuard([&] { PrintCountBatch::release(out, &batchOut); });
    if (stage == QLatin1String("out")) {
        out = PrintCountBatch::claim(db, {0}, &batchOut);
        QCOMPARE(out.size(), 1);
    }

    // The program ends and starts again on the same file; the page starts
    // anew and empties its table.
    page.reset();
    QVERIFY(db->openUserDatabase(QStringLiteral("tester")));
    page = makePage(mode);
    QVERIFY(page);
    QCOMPARE(fx->scalar("select count(*) from scan_order_waybill"), 0);

    // The number scanned again: the gateway's record says unprinted (or
    // what it counted).
    const bool asked = mode == 1;
    if (asked)
        DialogAnswers::queueMessageBox(0); // "否": not again
    scan(*page);
    releaseOut.dismiss();
    PrintCountBatch::release(out, &batchOut);
    QCOMPARE(labels(), printedLabels);

    if (!held) {
        // The gateway's record: printed twice.
        QCOMPARE(fx->scalar("select print_status from scan_order_waybill"), 2);
        QCOMPARE(fx->scalar("select count(*) from scan_order_waybill_held"), 0);
        return;
    }
    // The print made here stands: its count and time.
    QCOMPARE(scanRow(), QStringLiteral("1|%1|0").arg(printedAt));
    const QString title = language == 0 ? QStringLiteral("提示") : QStringLiteral("Notice");
    if (asked) {
        const QString question =
            language == 0
                ? QStringLiteral("您选择的订单中有: 1 条订单已经被打印过,是否需要再次打印？")
                : QStringLiteral("1 of the selected orders was printed before. Print it "
                                 "again?");
        QCOMPARE(toolShownBoxes(), QStringList{title + QLatin1Char('|') + question});
    } else {
        QVERIFY(toolShownBoxes().isEmpty());
    }
    // What the page shows: the print count's column, and the row under
    // "已打印" and not under "未打印".
    const int column = page->model()->record().indexOf(QStringLiteral("print_status"));
    QVERIFY(column >= 0);
    QCOMPARE(page->model()->rowCount(), 1);
    QCOMPARE(page->model()->headerData(column, Qt::Horizontal).toString() + QLatin1Char('|')
                 + page->model()->index(0, column).data().toString(),
             language == 0 ? QStringLiteral("打印次数|1") : QStringLiteral("Print count|1"));
    page->statusBox()->setCurrentIndex(1); // 未打印
    QCOMPARE(page->model()->rowCount(), 0);
    page->statusBox()->setCurrentIndex(2); // 已打印
    QCOMPARE(page->model()->rowCount(), 1);

    // Once the count went, a start takes the gateway's record.
    if (stage == QLatin1String("unsent")) {
        CPrintCountsProcesser uploader(db);
        uploader.startUpload(QStringLiteral("print-token"));
        QVERIFY(QTest::qWaitFor([&] { return uploader.isFinished(); }, 20000));
        QCOMPARE(fx->countedKeys(), QStringList{});
        page.reset();
        page = makePage(2);
        QVERIFY(page);
        scan(*page);
        QCOMPARE(scanRow().left(2), QStringLiteral("1|"));
        QCOMPARE(fx->scalar("select count(*) from scan_order_waybill_held"), 0);
    }
}

NQP_TEST_MAIN(TestScanPrintHeld)
#include "tst_scanprintheld.moc"
