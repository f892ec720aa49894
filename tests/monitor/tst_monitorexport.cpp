// The monitoring page's export of the stored rows, written into real
// workbooks and read back by Python's readers, and its export statistics.
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "FakeExcelAutomation.h"
#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/statistical_recorder.h"
#include "monitor/MonitorTiles.h"
#include "monitor/MonitorWidget.h"
#include "platform/DialogAnswers.h"
#include "platform/ModalHooks.h"

using namespace ActionsSupport;

// Runs the page's export over rows put straight into the fixture's database, then looks at the
// file, the message box and the statistics row it leaves. The answers for the file dialog and the
// box are queued before the export starts, since the modal calls take them while it runs. The
// cases go from a plain export through a missing ending, a cancelled dialog and an unwritable path
// to the spreadsheet program with its fallback.
class TestMonitorExport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void exportsWithTile_data();
    void exportsWithTile();
    void nameWithoutEnding();
    void cancelledDialogDoesNothing();
    void failedWriteLeavesNothing();
    void spreadsheetProgramFirst_data();
    void spreadsheetProgramFirst();
    void suggestedName();
};

void TestMonitorExport::cleanup()
{
    // The recorder is one shared instance that tests tie to their own fixture's database. Emptying
    // the store after each test and data row keeps it from outliving that database.
    statistical_recorder::instance()->setStore({});
}

void TestMonitorExport::exportsWithTile_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("tile"); // 0: none selected
    QTest::addColumn<int>("rows"); // data rows written
    QTest::addColumn<QString>("conditions");
    // Tile 5 picks 4 of the 20 sample rows; its status text is also what the statistics must
    // record as the condition.
    QTest::newRow("exception tile") << 20 << 5 << 4 << "异常件";
    QTest::newRow("every row") << 20 << 0 << 20 << "";
    // An empty list is still exported: the workbook then holds its heading line alone, and the
    // export counts as a success.
    QTest::newRow("empty list") << 0 << 0 << 0 << "";
}

void TestMonitorExport::exportsWithTile()
{
    QFETCH(int, records);
    QFETCH(int, tile);
    QFETCH(int, rows);
    QFETCH(QString, conditions);
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    fx.db()->attachStatisticalRecorder();
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(records)));
    MonitorWidget page(fx.db());
    if (tile)
        page.slotStatusSelected(tile);
    const QString path = fx.appDir().file(QStringLiteral("monitor.xlsx"));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("导出成功！"));
    // The folder of the chosen file is remembered, not the file's own path.
    QCOMPARE(GlobalData::instance()->lastDirectory(), fx.appDir().path());

    const QList<QStringList> cells = readWorkbook(path);
    // One heading line comes on top of the data rows, so the exception tile gives 4 + 1 = 5 lines.
    QCOMPARE(cells.size(), rows + 1);
    QCOMPARE(cells.first().size(), 50);
    QCOMPARE(cells.first().first(), QStringLiteral("运单号"));
    QCOMPARE(cells.first().value(10), QStringLiteral("寄送状态"));
    QCOMPARE(cells.first().last(), QStringLiteral("税金付款方式"));
    for (int r = 1; r < cells.size(); ++r) {
        if (tile)
            QCOMPARE(cells.at(r).value(10), conditions);
        QVERIFY(cells.at(r).first().startsWith(QLatin1String("KX")));
        // Pay method and flags as words.
        QVERIFY(QStringList({"", "寄付月结", "寄付现结", "到付现结", "第三方月结"})
                    .contains(cells.at(r).value(16)));
        QVERIFY(QStringList({"是", "否"}).contains(cells.at(r).value(23)));
    }
    // Joining the columns with "|" lets one comparison cover all three, and the one-element list
    // also proves that a single row was recorded.
    const QStringList stats = fx.column(
        QStringLiteral("select export_conditions || '|' || order_records || '|' || export_type "
                       "from tb_statistical_export_order"));
    // The recorded count includes the heading line: "异常件|5|1" for the exception tile and "|1|1"
    // for the empty list.
    QCOMPARE(stats, QStringList{conditions + QStringLiteral("|%1|1").arg(rows + 1)});
}

void TestMonitorExport::nameWithoutEnding()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(3)));
    MonitorWidget page(fx.db());
    // The chosen name has no ending, so the page has to add ".xls" itself before it writes.
    DialogAnswers::queueFileName(fx.appDir().file(QStringLiteral("路由")));
    DialogAnswers::queueMessageBox(0);
    page.slot_export_excel();
    const QString written = fx.appDir().file(QStringLiteral("路由.xls"));
    QVERIFY(QFile::exists(written));
    const QList<QStringList> cells = readWorkbook(written);
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells.at(1).first(), MonitorFixture::sampleRecords(1).first().waybillNo);
}

void TestMonitorExport::cancelledDialogDoesNothing()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    fx.db()->attachStatisticalRecorder();
    MonitorWidget page(fx.db());
    // A marker value that the export would replace if it went on after the cancelled dialog.
    GlobalData::instance()->setLastDirectory(QStringLiteral("/keep"));
    // An empty file name is what a cancelled save dialog returns.
    DialogAnswers::queueFileName(QString());
    page.slot_export_excel();
    QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
    QCOMPARE(GlobalData::instance()->lastDirectory(), QStringLiteral("/keep"));
    QCOMPARE(fx.column("select count(*) from tb_statistical_export_order"), QStringList{"0"});
}

void TestMonitorExport::failedWriteLeavesNothing()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    fx.db()->attachStatisticalRecorder();
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(5)));
    MonitorWidget page(fx.db());
    // The folder "gone" is not created, so the file cannot be opened for writing.
    const QString path = fx.appDir().file(QStringLiteral("gone/monitor.xls"));
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    page.slot_export_excel();
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("导出失败！"));
    QVERIFY(!QFile::exists(path));
    // Looks one folder higher for a temporary file or workbook that the failed write might have
    // left behind.
    QCOMPARE(QDir(fx.appDir().path()).entryList({"*.tmp", "*.xls"}, QDir::Files), QStringList{});
    QCOMPARE(fx.column("select count(*) from tb_statistical_export_order"), QStringList{"0"});
}

void TestMonitorExport::spreadsheetProgramFirst_data()
{
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<bool>("fallsBack");
    QTest::newRow("program writes") << "" << false;
    // From here on, failAt names the automation call that the fake refuses; each of these refusals
    // must lead to the fallback.
    QTest::newRow("no workbook") << "Add" << true;
    QTest::newRow("values refused") << "Value" << true;
    QTest::newRow("no range") << "Range(const QString&)" << true;
}

void TestMonitorExport::spreadsheetProgramFirst()
{
    QFETCH(QString, failAt);
    QFETCH(bool, fallsBack);
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(6)));
    FakeExcelAutomation program;
    program.failAt = failAt;
    // What a half-done try of the program left at the path.
    const QString path = fx.appDir().write(QStringLiteral("monitor.xls"), "half written");
    MonitorWidget page(fx.db());
    DialogAnswers::queueFileName(path);
    DialogAnswers::queueMessageBox(0);
    page.slot_export_excel();
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("导出成功！"));
    // The program has to let go of its workbook on both ways, also after a refused call; the
    // fallback writes to the same path.
    QVERIFY(!program.workbookHeld);
    if (!fallsBack) {
        // The values go over as one list of rows, each a list of cells: 6 records and the heading
        // make 7.
        QCOMPARE(program.writtenValue.toList().size(), 7);
        QCOMPARE(program.writtenValue.toList().first().toList().first().toString(),
                 QStringLiteral("运单号"));
        QVERIFY(!program.callsStartingWith(QStringLiteral("SaveAs")).isEmpty());
        return;
    }
    // Removed and written again by the workbook library.
    const QList<QStringList> cells = readWorkbook(path);
    // The text "half written" is no workbook, so reading 7 lines here shows that the file was
    // replaced.
    QCOMPARE(cells.size(), 7);
    QCOMPARE(cells.first().size(), 50);
}

void TestMonitorExport::suggestedName()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    GlobalData::instance()->setLastDirectory(fx.appDir().path());
    QString suggested;
    QString filter;
    // A hook stands in for the queued answer because the test needs the proposed path and filter.
    // Returning an empty name cancels the export, so nothing is written.
    ModalHooks::setSaveFileName(
        [&](ModalHooks::Parent, const QString &, const QString &dir, const QString &f) {
            suggested = dir;
            filter = f;
            return QString();
        });
    page.slot_export_excel();
    // The hook refers to local variables of this test and must be gone before they are.
    ModalHooks::setSaveFileName({});
    // The folder's path is escaped, as it may hold characters with a meaning in expressions. The
    // name must end in fourteen digits, without a file ending.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(fx.appDir().path())
                                + QStringLiteral("/路由导出\\d{14}$"))
                 .match(suggested)
                 .hasMatch(),
             qPrintable(suggested));
    QCOMPARE(filter, QStringLiteral("excel(*.xls *.xlsx)"));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
}

NQP_TEST_MAIN(TestMonitorExport)
#include "tst_monitorexport.moc"
