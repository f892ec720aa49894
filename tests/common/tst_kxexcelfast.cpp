/*
 * Drives kx_excel_fast against FakeExcelAutomation, which logs the calls it receives as text, so a
 * test can check what would be sent to a spreadsheet program without one running. Workbook tests
 * follow the order newWorkbook or open, setCurrentSheet, then a write or read, then a save or
 * close, and compare both the return values and the fake's log. The fake is declared ahead of the
 * object under test, so it is still there when that object is destroyed. The CSV tests need no
 * program: they write bytes to a temporary folder and read them back through the static readCsv.
 */
#include "TestSupport.h"

#include "FakeExcelAutomation.h"
#include "common/kx_excel_fast.h"

#include <QTextCodec>

using Table = QList<QList<QVariant>>;

namespace {

// rowCount rows of columnCount cells; numbers stay numbers, texts texts.
Table makeTable(int rowCount, int columnCount)
{
    // Odd columns hold the double r * 100 + c and even columns a text that depends on the column
    // alone. Row 2 of a three-column table is therefore "格0", 201.0, "格2", which lets a test
    // notice swapped rows or numbers turned into text.
    Table rows;
    for (int r = 0; r < rowCount; ++r) {
        QList<QVariant> cells;
        for (int c = 0; c < columnCount; ++c)
            cells.append(c % 2 ? QVariant(double(r * 100 + c))
                               : QVariant(QStringLiteral("格%1").arg(c)));
        rows.append(cells);
    }
    return rows;
}

// Builds the nested form in which the fake receives and returns a block of cells: a list of rows,
// each row itself a list inside one QVariant. The explicit QVariant around the row matters,
// because appending a bare QList<QVariant> would splice its cells into the outer list and lose the
// row boundaries.
QVariant asValue(const Table &rows)
{
    QVariantList list;
    for (const QList<QVariant> &row : rows)
        list.append(QVariant(row));
    return list;
}

// These names are compared with the fake's "start " log entries and also decide, through its
// programs list, which applications can be started.
const QString kExcel = QStringLiteral("Excel.Application");
const QString kEt = QStringLiteral("ET.Application");
const QString kKet = QStringLiteral("ket.Application");

} // namespace

// QTest runs each private slot as a test, except that X_data supplies the rows for X, and init()
// and cleanup() run around every single data row. A new pair must keep that naming, or the test
// runs without its data.
class TestKxExcelFast : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void columnName_data();
    void columnName();
    void noProgramOnThisPlatform();
    void rangeAddress_data();
    void rangeAddress();
    void emptyTableCallsNothing();
    void programChoice_data();
    void programChoice();
    void failingStep_data();
    void failingStep();
    void saveAsWindowsPathAndFormat_data();
    void saveAsWindowsPathAndFormat();
    void saveAndOpen();
    void readAllMergedHeader();
    void readAllSingleCellAndFailure();
    void readAllWithSheetNotActivated();
    void readCsv_data();
    void readCsv();
    void readCsvMissingFile();
    void readCsvUtf8_data();
    void readCsvUtf8();

private:
    // Created in init() and deleted in cleanup(), so each data row starts with an empty folder and
    // no file from one row is visible to the next.
    QTemporaryDir *m_dir = nullptr;
};

void TestKxExcelFast::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestKxExcelFast::cleanup()
{
    // Deleting the object also removes the folder with its contents, so files opened by a test
    // have to be closed by then.
    delete m_dir;
    m_dir = nullptr;
}

// Column names count from 1 with no zero digit, so the interesting values sit where a letter
// wraps: 26 is still Z, 53 = 2 * 26 + 1 gives BA, 60 = 2 * 26 + 8 gives BH, and 702 = 26 * 26 + 26
// is the last two-letter name. Numbers below 1 have no name and give an empty string.
void TestKxExcelFast::columnName_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("60") << 60 << "BH";
    QTest::newRow("702") << 702 << "ZZ";
    QTest::newRow("703") << 703 << "AAA";
}

void TestKxExcelFast::columnName()
{
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(kx_excel_fast::columnName(n), expected);
}

// No fake installed: the platform has no spreadsheet program, every step
// fails without touching anything and the caller's fallback runs.
void TestKxExcelFast::noProgramOnThisPlatform()
{
    const QString path = m_dir->filePath(QStringLiteral("out.xls"));
    kx_excel_fast excel;
    QVERIFY(!excel.newWorkbook(path));
    QVERIFY(!excel.setCurrentSheet(1));
    QVERIFY(!excel.writeRows(makeTable(2, 2)));
    QVERIFY(!excel.writeRange(QStringLiteral("A2:"), makeTable(2, 2), 1));
    // The save calls return nothing, so the missing file checked below is the only evidence that
    // they did nothing.
    excel.saveAs();
    excel.saveAs(path);
    excel.save();
    QVERIFY(!QFile::exists(path));

    // The row already in the table shows that a failed readAll leaves its argument untouched,
    // which a fallback reader filling the same table relies on.
    Table rows{{QStringLiteral("kept")}};
    QVERIFY(!excel.open(path));
    QVERIFY(!excel.readAll(rows));
    QCOMPARE(rows, (Table{{QStringLiteral("kept")}}));
    excel.close();
}

// The last row of the address is rowOffset + rowCount, so ten rows from A2 with offset 1 end at
// row 11. The prefix carries the start cell and the colon, and the offset must agree with it:
// "A2:" goes with 1, "A1:" with 0.
void TestKxExcelFast::rangeAddress_data()
{
    QTest::addColumn<bool>("fromA1");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("rowOffset");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QString>("address");
    QTest::newRow("rows from A1") << true << QString() << 0 << 10 << 3 << "A1:C10";
    QTest::newRow("range from A2") << false << "A2:" << 1 << 10 << 3 << "A2:C11";
    QTest::newRow("range from A1") << false << "A1:" << 0 << 1 << 1 << "A1:A1";
    QTest::newRow("53 columns") << true << QString() << 0 << 2 << 53 << "A1:BA2";
    QTest::newRow("60 columns") << true << QString() << 0 << 4 << 60 << "A1:BH4";
    QTest::newRow("60 columns from A2") << false << "A2:" << 1 << 4 << 60 << "A2:BH5";
}

// The whole table goes to the program in one range, cells keeping their
// types, at the address derived from its size.
void TestKxExcelFast::rangeAddress()
{
    QFETCH(bool, fromA1);
    QFETCH(QString, prefix);
    QFETCH(int, rowOffset);
    QFETCH(int, rowCount);
    QFETCH(int, columnCount);
    QFETCH(QString, address);

    FakeExcelAutomation program;
    kx_excel_fast excel;
    QVERIFY(excel.newWorkbook(m_dir->filePath(QStringLiteral("out.xls"))));
    QVERIFY(excel.setCurrentSheet(1));
    const Table rows = makeTable(rowCount, columnCount);
    QVERIFY(fromA1 ? excel.writeRows(rows) : excel.writeRange(prefix, rows, rowOffset));
    // Comparing the whole filtered list also proves that there was exactly one Range call, so the
    // table is not written cell by cell or in blocks.
    QCOMPARE(program.callsStartingWith(QStringLiteral("Range(")),
             QStringList{QStringLiteral("Range(const QString&) ") + address});
    QCOMPARE(program.writtenAddress, address);
    QCOMPARE(program.writtenValue, asValue(rows));
    // Types are checked separately because comparing two QVariants may convert one to the other's
    // type first, so equality alone would not prove that a number stayed a number.
    const QList<QVariant> firstRow = program.writtenValue.toList().first().toList();
    for (int c = 0; c < columnCount; ++c)
        QCOMPARE(firstRow.at(c).userType(), int(c % 2 ? QMetaType::Double : QMetaType::QString));
}

void TestKxExcelFast::emptyTableCallsNothing()
{
    FakeExcelAutomation program;
    kx_excel_fast excel;
    QVERIFY(excel.newWorkbook(m_dir->filePath(QStringLiteral("out.xls"))));
    QVERIFY(excel.setCurrentSheet(1));
    // A sheet is already current here, so the two false results come from the empty table and not
    // from a missing sheet. The count taken now shows that neither call reached the program.
    const int before = program.calls.size();
    QVERIFY(!excel.writeRows(Table{}));
    QVERIFY(!excel.writeRange(QStringLiteral("A2:"), Table{}, 1));
    QCOMPARE(program.calls.size(), before);
}

// The started column lists attempts, including failed ones, in the order they are made: Excel,
// then ET, then ket. The search stops at the first that starts, so with Excel and ET both present
// only Excel is tried.
void TestKxExcelFast::programChoice_data()
{
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("wps");
    QTest::newRow("Excel") << QStringList{kExcel, kEt} << QStringList{"start " + kExcel} << false;
    QTest::newRow("WPS ET") << QStringList{kEt, kKet}
                            << QStringList{"start " + kExcel, "start " + kEt} << true;
    QTest::newRow("WPS ket") << QStringList{kKet}
                             << QStringList{"start " + kExcel, "start " + kEt, "start " + kKet}
                             << true;
}

// Excel runs invisibly and takes the table through its "Value" property;
// WPS is left visible as it is and takes it through "SetValue".
void TestKxExcelFast::programChoice()
{
    QFETCH(QStringList, programs);
    QFETCH(QStringList, started);
    QFETCH(bool, wps);

    FakeExcelAutomation program;
    program.programs = programs;
    {
        kx_excel_fast excel;
        QVERIFY(excel.newWorkbook(m_dir->filePath(QStringLiteral("out.xls"))));
        QCOMPARE(program.callsStartingWith(QStringLiteral("start ")), started);
        QCOMPARE(program.callsStartingWith(QStringLiteral("set Visible")).size(), wps ? 0 : 1);
        QVERIFY(excel.setCurrentSheet(1));
        QVERIFY(excel.writeRows(makeTable(2, 3)));
        QCOMPARE(program.callsStartingWith(QStringLiteral("SetValue(")).size(), wps ? 1 : 0);
        QCOMPARE(program.callsStartingWith(QStringLiteral("set Value")).size(), wps ? 0 : 1);
        QCOMPARE(program.writtenValue, asValue(makeTable(2, 3)));
    }
    QCOMPARE(program.liveObjects, 0);
    QVERIFY(program.calls.contains(QStringLiteral("Quit()")));
}

// Each row names one call that the fake makes fail, and the three flags give the results of
// newWorkbook, setCurrentSheet and writeRows. A failure carries forward: without a workbook no
// sheet can be chosen, and without a sheet nothing is written. "Activate" is the exception, as the
// sheet has already been found by then and stays current, so the write succeeds although
// setCurrentSheet returned false.
void TestKxExcelFast::failingStep_data()
{
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QString>("failAt");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("sheetChosen");
    QTest::addColumn<bool>("written");

    const QStringList excel{kExcel};
    QTest::newRow("no program") << QStringList{} << QString() << false << false << false;
    QTest::newRow("Excel does not start, WPS does")
        << QStringList{kExcel, kEt} << kExcel << true << true << true;
    QTest::newRow("Workbooks") << excel << "Workbooks" << false << false << false;
    QTest::newRow("Add") << excel << "Add" << false << false << false;
    QTest::newRow("ActiveWorkBook") << excel << "ActiveWorkBook" << false << false << false;
    QTest::newRow("WorkSheets") << excel << "WorkSheets" << true << false << false;
    QTest::newRow("Item") << excel << "Item(int)" << true << false << false;
    QTest::newRow("Activate") << excel << "Activate(void)" << true << false << true;
    QTest::newRow("Range") << excel << "Range(const QString&)" << true << true << false;
    QTest::newRow("Value refused") << excel << "Value" << true << true << false;
    // Through WPS a refused write still counts as written, so a true result from writeRows
    // confirms the data only on the Excel path, where a refused "Value" gives false.
    QTest::newRow("SetValue of WPS is not checked")
        << QStringList{kEt} << "SetValue(const QVariant&)" << true << true << true;
}

// The export sequence: new workbook, sheet 1, all rows. Each step reports a
// failure of the program; closing never saves and lets go of everything.
void TestKxExcelFast::failingStep()
{
    QFETCH(QStringList, programs);
    QFETCH(QString, failAt);
    QFETCH(bool, created);
    QFETCH(bool, sheetChosen);
    QFETCH(bool, written);

    FakeExcelAutomation program;
    program.programs = programs;
    program.failAt = failAt;
    // Held by pointer so that the state can be checked after close() and again after the
    // destructor, which must cope with an object that is already closed.
    auto *excel = new kx_excel_fast;
    QCOMPARE(excel->newWorkbook(m_dir->filePath(QStringLiteral("out.xls"))), created);
    QCOMPARE(excel->setCurrentSheet(1), sheetChosen);
    QCOMPARE(excel->writeRows(makeTable(3, 2)), written);
    excel->close();
    QCOMPARE(program.liveObjects, 0);
    QVERIFY(!program.workbookHeld);
    // The prefix matches both Save() and SaveAs(, so neither may appear in the log.
    QVERIFY(program.callsStartingWith(QStringLiteral("Save")).isEmpty());
    // Close is expected only when a workbook came into being; its false argument is what discards
    // the changes.
    if (created)
        QVERIFY(program.calls.contains(QStringLiteral("Close(Boolean) false")));
    // A program that was started must be quit as the very last call, even when newWorkbook failed
    // halfway, for example at "Workbooks" or "Add". With no program there is nothing to quit.
    if (!programs.isEmpty())
        QCOMPARE(program.calls.last(), QStringLiteral("Quit()"));
    delete excel;
    QCOMPARE(program.liveObjects, 0);
}

// The raw strings hold single backslashes: the path given with forward slashes must reach SaveAs
// in Windows form whatever platform the test runs on. No file is written, so the drives need not
// exist.
void TestKxExcelFast::saveAsWindowsPathAndFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("explicitPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("remembered .xls")
        << "D:/exports/打印记录.xls" << false << R"(D:\exports\打印记录.xls,56,,,false,false)";
    QTest::newRow("remembered .xlsx")
        << "D:/exports/a.xlsx" << false << R"(D:\exports\a.xlsx,56,,,false,false)";
    QTest::newRow("given path") << "C:/x/y/z.xlsx" << true << R"(C:\x\y\z.xlsx,56,,,false,false)";
}

void TestKxExcelFast::saveAsWindowsPathAndFormat()
{
    QFETCH(QString, path);
    QFETCH(bool, explicitPath);
    QFETCH(QString, expected);

    FakeExcelAutomation program;
    kx_excel_fast excel;
    // In the explicit case the workbook is created under a different name, so the expected path
    // can come only from the argument of saveAs(path) and not from the remembered one.
    QVERIFY(excel.newWorkbook(explicitPath ? QStringLiteral("E:/other.xls") : path));
    if (explicitPath)
        excel.saveAs(path);
    else
        excel.saveAs();
    QCOMPARE(program.callsStartingWith(QStringLiteral("SaveAs(")),
             QStringList{QStringLiteral(
                             "SaveAs(const QString&,int,const QString&,const QString&,bool,bool) ")
                         + expected});
    // close() has to drop both the workbook and the remembered path; otherwise the two calls below
    // would still reach the program.
    excel.close();
    const int before = program.calls.size();
    excel.saveAs();
    excel.save();
    QCOMPARE(program.calls.size(), before); // nothing held, nothing remembered
}

// The template-copy sequence: open, sheet 1, range from A2, save in place.
void TestKxExcelFast::saveAndOpen()
{
    FakeExcelAutomation program;
    kx_excel_fast excel;
    const QString path = m_dir->filePath(QStringLiteral("模板.xls"));
    QVERIFY(excel.open(path));
    // Unlike the path of SaveAs, the one for Open is expected with the separators of the platform
    // running the test.
    QCOMPARE(program.callsStartingWith(QStringLiteral("Open(")),
             QStringList{QStringLiteral("Open(const QString&) ") + QDir::toNativeSeparators(path)});
    QVERIFY(excel.setCurrentSheet(1));
    QVERIFY(excel.writeRange(QStringLiteral("A2:"), makeTable(2, 2), 1));
    QCOMPARE(program.writtenAddress, QStringLiteral("A2:B3"));
    excel.save();
    // One entry for the prefix "Save" means a plain save in place, with no SaveAs beside it.
    QCOMPARE(program.callsStartingWith(QStringLiteral("Save")),
             QStringList{QStringLiteral("Save()")});
    // Saving keeps the workbook open; only close() lets go of it.
    QVERIFY(program.workbookHeld);
    excel.close();
    QVERIFY(!program.workbookHeld);
    QCOMPARE(program.liveObjects, 0);
}

// Merged header cells: the top-left cell keeps the title, the rest of the
// area in the first four rows reads as empty; rows below are left alone.
void TestKxExcelFast::readAllMergedHeader()
{
    FakeExcelAutomation program;
    // The title is repeated in every cell of a merged area, so a cell that reads as empty
    // afterwards can only have been cleared by readAll.
    const Table sheet{
        {QStringLiteral("收件人信息"), QStringLiteral("收件人信息"), QStringLiteral("收件人信息"),
         QStringLiteral("备注")},
        {QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("地址"),
         QStringLiteral("备注")},
        {QStringLiteral("张三"), 13800000000.0, QStringLiteral("北京"), QStringLiteral("x")},
        {QStringLiteral("李四"), 13900000000.0, QStringLiteral("上海"), QStringLiteral("y")},
        {QStringLiteral("王五"), QStringLiteral("王五"), QStringLiteral("广州"),
         QStringLiteral("z")},
    };
    program.usedRange = asValue(sheet);
    // Each merge is first row, first column, row count, column count, counted from 1; {1, 4, 2, 1}
    // is therefore D1:D2.
    program.merges = {{1, 1, 1, 3},  // A1:C1 group title
                      {1, 4, 2, 1},  // D1:D2 title over two rows
                      {4, 4, 2, 1},  // D4:D5, crosses the end of the pass
                      {5, 1, 1, 2}}; // A5:B5, below the pass

    kx_excel_fast excel;
    QVERIFY(excel.open(m_dir->filePath(QStringLiteral("in.xlsx"))));
    QVERIFY(excel.setCurrentSheet(1));
    // readAll appends to the table instead of replacing it, so this row must survive in front of
    // the sheet's rows.
    Table rows{{QStringLiteral("before")}};
    QVERIFY(excel.readAll(rows));

    Table expected{{QStringLiteral("before")}};
    expected.append(sheet);
    // The row put in beforehand shifts the sheet down by one: expected[1] is sheet row 1, so these
    // are B1 and C1, and expected[2][3] is D2. D4 keeps "y" as the top-left cell of its area,
    // while D5 and B5 keep their texts because row 5 is outside the pass.
    expected[1][1] = QVariant();
    expected[1][2] = QVariant();
    expected[2][3] = QVariant();
    QCOMPARE(rows, expected);
    // Pins a cleared cell as an invalid QVariant, not merely an empty string.
    QVERIFY(!rows.at(1).at(1).isValid());
    QCOMPARE(rows.at(3).at(1).userType(), int(QMetaType::Double));
    // Only the first four rows are asked about, one cell at a time.
    QCOMPARE(program.callsStartingWith(QStringLiteral("Cells(int,int) 5,")).size(), 0);
    // Row 4 is still part of the pass, up to its last column.
    QVERIFY(program.calls.contains(QStringLiteral("Cells(int,int) 4,4")));
}

void TestKxExcelFast::readAllSingleCellAndFailure()
{
    FakeExcelAutomation program;
    kx_excel_fast excel;
    QVERIFY(excel.open(m_dir->filePath(QStringLiteral("in.xlsx"))));
    QVERIFY(excel.setCurrentSheet(1));

    // A used range of one cell comes back as a plain value, not a list of rows. readAll reports
    // success for it but adds nothing, so a caller cannot take true to mean that there are rows.
    program.usedRange = QStringLiteral("only cell");
    Table rows;
    QVERIFY(excel.readAll(rows));
    QVERIFY(rows.isEmpty());

    program.usedRange = asValue(makeTable(2, 2));
    // The read is made to fail at two successive points, fetching the used range and then fetching
    // its value; in both cases the caller's row stays as it was.
    program.failAt = QStringLiteral("UsedRange");
    rows = Table{{QStringLiteral("kept")}};
    QVERIFY(!excel.readAll(rows));
    QCOMPARE(rows, (Table{{QStringLiteral("kept")}}));

    program.failAt = QStringLiteral("Value");
    QVERIFY(!excel.readAll(rows));
    QCOMPARE(rows.size(), 1);
}

// A sheet whose activation gives no answer is still the one read.
void TestKxExcelFast::readAllWithSheetNotActivated()
{
    FakeExcelAutomation program;
    // The sheet is found, but Activate gives no success, so setCurrentSheet returns false and yet
    // keeps the sheet as the current one. Callers may go on reading after that false.
    program.activateAnswers = false;
    program.usedRange = asValue(makeTable(3, 2));
    kx_excel_fast excel;
    QVERIFY(excel.open(m_dir->filePath(QStringLiteral("in.xls"))));
    QVERIFY(!excel.setCurrentSheet(1));
    Table rows;
    QVERIFY(excel.readAll(rows));
    QCOMPARE(rows, makeTable(3, 2));

    // This false differs from the one above: the lookup itself fails, and the earlier sheet is
    // dropped rather than kept, so later reads and writes cannot land on the wrong sheet.
    QVERIFY(!excel.setCurrentSheet(9)); // no such sheet: nothing current
    rows.clear();
    QVERIFY(!excel.readAll(rows));
    QVERIFY(!excel.writeRows(makeTable(1, 1)));
}

// The texts are written as GBK by readCsv(). A final line end adds no extra row, but a comma
// always separates two fields, so "," alone gives two empty ones and "a,,c," gives four.
void TestKxExcelFast::readCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("expected");

    QTest::newRow("plain") << "a,b,c\n1,2,3\n"
                           << QList<QStringList>{{"a", "b", "c"}, {"1", "2", "3"}};
    QTest::newRow("GBK texts") << "收件人,电话\n张三,138\n"
                               << QList<QStringList>{{"收件人", "电话"}, {"张三", "138"}};
    QTest::newRow("CRLF") << "a,b\r\n1,2\r\n" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    QTest::newRow("no final line end") << "a,b\n1,2" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    QTest::newRow("empty fields kept") << "a,,c,\n,\n"
                                       << QList<QStringList>{{"a", "", "c", ""}, {"", ""}};
    // The same quoting as the order import's reader (RFC 4180).
    QTest::newRow("quoted field over two lines")
        << "张三,\"北京市\n朝阳区\",138\n李四,上海,139\n"
        << QList<QStringList>{{"张三", "北京市\n朝阳区", "138"}, {"李四", "上海", "139"}};
    // Line breaks inside quotes are kept exactly as they stand, \r\n included; only those outside
    // quotes end a row.
    QTest::newRow("two quoted fields with line breaks") << "a,\"x\ny\",\"z\r\nw\",b\n"
                                  << QList<QStringList>{{"a", "x\ny", "z\r\nw", "b"}};
    QTest::newRow("three lines in one field") << "a,\"x\ny\nz\",b\n"
                                              << QList<QStringList>{{"a", "x\ny\nz", "b"}};
    // Guards against joining lines by mistake: the first line ends with its quote closed, so the
    // quote opening the next line belongs to a new row.
    QTest::newRow("complete quoted field then one starting the next line")
        << "a,\"x\"\n\"y\",b\n"
        << QList<QStringList>{{"a", "x"}, {"y", "b"}};
    // Inside a quoted field two quotes stand for one. The second field is four quotes: the outer
    // two enclose it and the inner two give a single quote character.
    QTest::newRow("doubled quotes") << "\"他说\"\"到了\"\"\",\"\"\"\"\n"
                                    << QList<QStringList>{{"他说\"到了\"", "\""}};
    // A quote opens a quoted field only at the start of that field; after the 5 it is ordinary
    // text and the comma still separates.
    QTest::newRow("quote inside an unquoted field stays")
        << "5\"门,x\n" << QList<QStringList>{{"5\"门", "x"}};
    QTest::newRow("comma inside quotes stays in the field")
        << "\"北京,朝阳\",1\n"
        << QList<QStringList>{{"北京,朝阳", "1"}};
    QTest::newRow("address, remark and post code of an address row")
        << "王小明,凌途测试部,13800000000,中国,\"北京市朝阳区建国路1号, 3单元\",\"下午送,勿早\",,,100020\n"
        << QList<QStringList>{{"王小明", "凌途测试部", "13800000000", "中国",
                               "北京市朝阳区建国路1号, 3单元", "下午送,勿早", "", "", "100020"}};
}

// A file in UTF-8 (with or without a byte-order mark) reads as UTF-8; one
// that is not valid UTF-8 as GBK.
void TestKxExcelFast::readCsvUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("expected");
    const QString text = QStringLiteral("联系人,手机号码\n王小明,138\n");
    const QList<QStringList> rows{{"联系人", "手机号码"}, {"王小明", "138"}};
    QTest::newRow("UTF-8") << text.toUtf8() << rows;
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << rows;
    QTest::newRow("GBK") << QTextCodec::codecForName("GBK")->fromUnicode(text) << rows;
}

void TestKxExcelFast::readCsvUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, expected);
    const QString path = m_dir->filePath(QStringLiteral("utf8.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // QFile buffers its writes, so the file must be closed before readCsv opens it by path, or it
    // could be read incomplete.
    file.close();
    const Table rows = kx_excel_fast::readCsv(path);
    // The sizes are compared first because the loop indexes expected by the rows that were read.
    QCOMPARE(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        QStringList cells;
        for (const QVariant &cell : rows.at(i))
            cells << cell.toString();
        QCOMPARE(cells, expected.at(i));
    }
}

// Goes through a file with a non-ASCII name, so opening such a path is covered along with the
// parsing.
void TestKxExcelFast::readCsv()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, expected);

    const QString path = m_dir->filePath(QStringLiteral("地址.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = QTextCodec::codecForName("GBK")->fromUnicode(text);
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();

    Table table;
    for (const QStringList &line : expected) {
        QList<QVariant> cells;
        for (const QString &cell : line)
            cells.append(cell);
        table.append(cells);
    }
    const Table rows = kx_excel_fast::readCsv(path);
    QCOMPARE(rows, table);
    // CSV cells stay strings even when they look like numbers, so "138" is not converted and long
    // phone numbers or leading zeros keep their digits.
    for (const QList<QVariant> &row : rows) {
        for (const QVariant &cell : row)
            QCOMPARE(cell.userType(), int(QMetaType::QString));
    }
}

// readCsv has no error result: a path that cannot be read, whether absent or a folder, yields an
// empty table.
void TestKxExcelFast::readCsvMissingFile()
{
    QVERIFY(kx_excel_fast::readCsv(m_dir->filePath(QStringLiteral("none.csv"))).isEmpty());
    QVERIFY(kx_excel_fast::readCsv(m_dir->path()).isEmpty()); // a folder
}

// The class with Q_OBJECT is defined in a .cpp, so its generated meta-object code has to be
// included at the end, after the class definition; without it the test would not link.
NQP_TEST_MAIN(TestKxExcelFast)
#include "tst_kxexcelfast.moc"
