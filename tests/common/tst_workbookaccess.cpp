/*
 * Checks how workbooks and CSV files are read and written through libxl_controller, and tests the
 * .xlsx reader, its quick sheet scanner and the text escapes on their own. A Python script first
 * makes the sample workbooks in m_made, which the tests share and only read from; whatever a test
 * writes goes to m_out, a folder made anew for each run. Exports are read back by importRows(),
 * and some also by openpyxl through peerRead(), so that a mistake shared by our writer and reader
 * still shows. Refused calls are checked for what they leave behind: the caller's rows, the old
 * file and the log lines.
 */
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "FailingDevice.h"
#include "common/XlsxReader.h"
#include "common/XlsxSheetScan.h"
#include "common/XlsxText.h"
#include "common/libxl_controller.h"

using Table = QList<QVariantList>;
// Makes the table a metatype, which addColumn<Table>() and QFETCH need in order to carry it in a
// data row.
Q_DECLARE_METATYPE(Table)

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs one of the peer scripts beside this test; its standard output.
QByteArray runPeer(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(kPython, QStringList{testDataPath(script)} + arguments);
    // waitForFinished() is also false when the program did not start. The exit status comes before
    // the exit code because the code means nothing after a crash. A script that runs past 60
    // seconds is killed when the QProcess is destroyed on return.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // A failure is only logged and gives empty output, so the caller has to notice it by the
        // missing result.
        qWarning().noquote() << script << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// What openpyxl reads from a workbook: {"sheets": [...], "cells": {"A1": ...}}.
QJsonObject peerRead(const QString &path)
{
    // Output that is empty or no JSON gives an empty object, in which a missing key reads like an
    // empty value.
    return QJsonDocument::fromJson(runPeer(QStringLiteral("read_workbook.py"), {path})).object();
}

double serialDay(const QDate &date)
{
    // Spreadsheets store a date as a day number. Counting from 30 December 1899 matches their
    // numbers from March 1900 on, because they count a 29 February 1900 that never was. 5 March
    // 2026 becomes 46086 and 31 December 1999 becomes 36525.
    return double(QDate(1899, 12, 30).daysTo(date));
}

// Writes one line per row with the type name before each value, so the number 1.5 and the text
// "1.5" come out differently. A null text and an empty one come out the same.
QString describe(const Table &table)
{
    QStringList rows;
    for (const QVariantList &row : table) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << QStringLiteral("%1:%2").arg(QString::fromLatin1(cell.typeName()), cell.toString());
        rows << QLatin1Char('[') + cells.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return rows.join(QLatin1Char('\n'));
}

// Same cells with the same types (double stays double, text stays text).
void compareTables(const Table &actual, const Table &expected)
{
    // A mismatch here returns from this helper only: the test is marked as failed, but its
    // remaining lines still run.
    QCOMPARE(describe(actual), describe(expected));
}

// Cells by coordinate as one line of JSON, so that a mismatch shows itself.
QString cellsText(const QJsonObject &cells)
{
    // QJsonObject keeps its keys sorted, so two objects with the same cells give the same text
    // whatever order they were filled in.
    return QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact));
}

} // namespace

class TestWorkbookAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importXlsx_data();
    void importXlsx();
    void sheetScan_data();
    void sheetScan();
    void damagedXlsx_data();
    void damagedXlsx();
    void partCapStopsLargeParts();
    void cellCapStopsWideSheets();
    void readFailureMidFile();
    void extensionsDecideTheKind_data();
    void extensionsDecideTheKind();

    void csvLines_data();
    void csvLines();
    void csvMissingFileGivesNoRows();
    void csvTooLargeGivesNoRows();
    void csvExportIsRefused();

    void exportNewBookReadByPeer();
    void exportEmptyTableSavesSheet1();
    void exportKeepsLineBreaksAndLookAlikes();
    void exportLongestTextWithLineBreaks();
    void numbersWrittenAsPlainDigits_data();
    void numbersWrittenAsPlainDigits();
    void storedTextForms_data();
    void storedTextForms();
    void exportIntoTemplateKeepsTitleRow();
    void exportBeyondLimitsKeepsOldFile_data();
    void exportBeyondLimitsKeepsOldFile();
    void failedSaveKeepsOldFile();
    void binaryKindsAreWritten();

private:
    QString made(const QString &name) const { return m_made.filePath(name); }
    // Valid only while a test runs, because the folder is made in init() and dropped in cleanup().
    QString out(const QString &name) const { return m_out->filePath(name); }

    // Lives as long as the test object, so the sample workbooks are made once. Tests that need to
    // change one copy it to m_out first.
    QTemporaryDir m_made;
    QScopedPointer<QTemporaryDir> m_out;
};

void TestWorkbookAccess::initTestCase()
{
    QVERIFY(m_made.isValid());
    runPeer(QStringLiteral("make_workbooks.py"), {m_made.path()});
    // The script's output is not looked at, so the presence of one of its workbooks is what shows
    // that it ran. Failing here stops the whole run instead of failing each test for a missing
    // file.
    QVERIFY2(QFile::exists(made(QStringLiteral("bad_crc.xlsx"))), "the peer made no workbooks");
}

void TestWorkbookAccess::init()
{
    // Runs before each data row too, so rows that use the same file name do not meet each other's
    // files.
    m_out.reset(new QTemporaryDir);
    QVERIFY(m_out->isValid());
}

void TestWorkbookAccess::cleanup()
{
    // Deleting the QTemporaryDir also deletes the folder and what the test wrote into it.
    m_out.reset();
}

void TestWorkbookAccess::importXlsx_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Table>("expected");

    // A blank cell is expected as an empty text, not as an invalid QVariant; describe() would show
    // the difference in the type name.
    const QString e;
    // Numbers and dates come back as doubles, a date as its day number, while the cells under 已付
    // come back as empty texts.
    QTest::newRow("texts, numbers, dates, booleans")
        << "values.xlsx"
        << Table{{"姓名", "电话", "金额", "日期", "已付", "备注"},
                 {"张三", 13800138000.0, 12.5, serialDay(QDate(2026, 3, 5)), e, e},
                 {"李四", 42.0, -0.25, serialDay(QDate(1999, 12, 31)), e, "x,y \"q\""}};
    // The table starts at the first used cell, so the blank rows and columns before C3 do not
    // appear. The blank row between the two filled ones is kept, as wide as the others.
    QTest::newRow("used cells from C3") << "c3.xlsx"
                                        << Table{{"起点", 1.0}, {e, e}, {"末行", e}};
    QTest::newRow("first sheet in workbook order") << "twosheets.xlsx" << Table{{"first"}};
    // Shared text with phonetic run, inline text, formula by cached value,
    // formula text, error, boolean, styled blank; the dimension is ignored.
    QTest::newRow("hand-made parts") << "handmade.xlsx"
                                     << Table{{e, "東京", "内联 ", 3.0}, {"ab", e, e, e}};
    // The same part with a comment and CDATA, read by the full XML reader.
    QTest::newRow("comment and CDATA in the sheet part")
        << "commented.xlsx" << Table{{e, "東京", "内联 ", 3.0}, {"ab", e, e, e}};
    // As openpyxl writes them: a formula without a cached value is a blank
    // cell, a date stored as ISO text its serial day number.
    const double day = serialDay(QDate(2026, 3, 5));
    // A time is a fraction of a day: 52200 of 86400 seconds is 14:30, so that cell is day 46086
    // plus about 0.604, and 0.25 is six in the morning.
    QTest::newRow("formulas without cached values, ISO dates (openpyxl)")
        << "formulas_dates.xlsx"
        << Table{{"单号", "件数", "重量", "合计", "日期", "揽收", "时刻"},
                 {"KX0001", 2.0, 1.5, e, day, day + 52200.0 / 86400, 0.25},
                 {"KX0002", 1.0, 3.0, e, serialDay(QDate(1999, 12, 31)), 1.5, e}};
    // This date system counts from 1 January 1904, so 5 March 2026 is 44624 here, 1462 less than
    // in the usual one. The number is given as the workbook counts it, not converted.
    QTest::newRow("ISO date in the 1904 date system")
        << "dates1904.xlsx" << Table{{double(QDate(1904, 1, 1).daysTo(QDate(2026, 3, 5)))}};
    QTest::newRow("stored without compression")
        << "stored.xlsx" << Table{{e, "東京", "内联 ", 3.0}, {"ab", e, e, e}};
    // "_xHHHH_" of a character XML cannot carry is that character (also in
    // inline texts and formula texts); "_x005F_" is "_"; other look-alikes
    // stay as written.
    QTest::newRow("escaped characters")
        << "escapes.xlsx"
        << Table{{QStringLiteral("广东省深圳市\r\n南山区"),
                  QStringLiteral("1_x0041_2_x0041_3\r4_x00e9_5_x4E2D_6\U0001F6007\r\n8\t9_x00G1_0_x000D"),
                  QStringLiteral("a\x01" "b"), QStringLiteral("c\rd")}};
}

void TestWorkbookAccess::importXlsx()
{
    QFETCH(QString, file);
    QFETCH(Table, expected);

    // The row already in the table must still be the first one afterwards: importRows() appends to
    // the caller's table and does not clear it.
    Table rows{{QStringLiteral("kept")}};
    QVERIFY(libxl_controller::importRows(made(file), rows));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.takeFirst(), QVariantList{QStringLiteral("kept")});
    compareTables(rows, expected);
}

// What the quick reader of sheet parts gives: "Unsupported", or its rows and
// cells in order ("row 1", "A1 s [0]" with the inline text after a "|").
QString scanned(const QByteArray &xml)
{
    QStringList seen;
    XlsxSheetScan scanner;
    const XlsxSheetScan::Result result = scanner.scan(
        xml,
        [&](QStringView r) {
            seen << QStringLiteral("row ") + r.toString();
            return true;
        },
        [&](const XlsxSheetScan::Cell &cell) {
            QString text = cell.ref.toString() + QLatin1Char(' ') + cell.type.toString();
            // A cell with an empty value element shows as "B1  [|]", one without any value as "C1
            // " with no brackets. The two blanks in the first come from the empty type between
            // them.
            if (cell.hasValue)
                text += QStringLiteral(" [%1|%2]")
                            .arg(cell.value.toString(), cell.inlineText.toString());
            seen << text;
            return true;
        });
    // Rows noted before the scanner gave up are dropped, so the verdict alone is compared.
    if (result == XlsxSheetScan::Unsupported)
        return QStringLiteral("Unsupported");
    return seen.join(QStringLiteral("; "));
}

void TestWorkbookAccess::sheetScan_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected");

    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Wraps rows in a complete sheet part, so that in the rows built with it the fault lies in the
    // piece under test.
    const auto sheet = [&](const QByteArray &rows) {
        return head + "<sheetData>" + rows + "</sheetData></worksheet>";
    };
    // B1 has a formula and an empty value, which counts as a value. C1 is closed at once and has
    // none. The formula text itself is not reported.
    QTest::newRow("values, formula without a value, self-closed cell")
        << sheet(
               "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
               "<c r=\"B1\"><f>SUM(C1:C2)</f><v></v></c><c r=\"C1\" s=\"1\"/></row><row r=\"2\"/>")
        << "row 1; A1 s [0|]; B1  [|]; C1 ; row 2";
    QTest::newRow("entities, references, UTF-8, single quotes") << sheet(
        "<row><c r='A1' t='str'><v>a&amp;b &lt;&gt;&quot;&apos; &#x4E2D;&#22269; 东</v></c></row>")
                                                                << "row ; A1 str [a&b <>\"' 中国 东|]";
    // The two text runs are joined to one text, and the blank at the end of the second is kept.
    // The reading aid in rPh is not part of what the cell says.
    QTest::newRow("inline rich text, phonetic run left out") << sheet(
        "<row><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>東</t></r>"
        "<r><t xml:space=\"preserve\">京 </t></r><rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh></is></c></row>")
                                                             << "row ; A1 inlineStr [|東京 ]";
    // Elements are recognised by their local names, whatever the prefix. That is why the y:c among
    // the extensions, outside sheetData, is reported as Z9 too.
    QTest::newRow("prefixes declared on the way") << QByteArray(
        "<x:worksheet xmlns:x=\"urn:s\"><x:sheetData><x:row r=\"3\"><x:c r=\"B3\">"
        "<x:v>1.5</x:v></x:c></x:row></x:sheetData><x:extLst><x:ext xmlns:y=\"urn:y\">"
        "<y:c r=\"Z9\"/></x:ext></x:extLst></x:worksheet>")
                                                  << "row 3; B3  [1.5|]; Z9 ";
    // Without r and t attributes the reference and the type are empty, so the row is "row " and
    // the cell is nothing but blanks and its value.
    QTest::newRow("byte-order mark, no declaration") << QByteArray(
        "\xEF\xBB\xBF<worksheet><sheetData><row><c><v>7</v></c></row></sheetData></worksheet>\n")
                                                     << "row ;   [7|]";

    // The cases from here on share one verdict for two reasons. Some are sound XML that the
    // scanner does not handle, such as comments and CDATA, and importXlsx() shows a commented
    // sheet being read all the same; others are broken XML.
    const QString u = QStringLiteral("Unsupported");
    QTest::newRow("comment") << sheet("<!-- x --><row/>") << u;
    QTest::newRow("CDATA") << sheet("<row><c><v><![CDATA[1]]></v></c></row>") << u;
    QTest::newRow("DTD") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w><w/>") << u;
    QTest::newRow("processing instruction") << sheet("<?pi x?><row/>") << u;
    QTest::newRow("other encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><worksheet/>") << u;
    // An XML parser turns a carriage return with a line feed into a line feed alone, so passing
    // the bytes through would give another text than the full reader does.
    QTest::newRow("carriage return in a value")
        << sheet("<row><c t=\"str\"><v>a\r\nb</v></c></row>") << u;
    QTest::newRow("entity in an attribute") << sheet("<row r=\"&#49;\"/>") << u;
    // XML turns a line feed inside an attribute into a blank, so the raw bytes are not the
    // attribute's value.
    QTest::newRow("line feed in an attribute") << sheet("<row r=\"1\n\"/>") << u;
    QTest::newRow("unknown entity") << sheet("<row><c><v>&nbsp;</v></c></row>") << u;
    QTest::newRow("character XML forbids") << sheet("<row><c><v>&#1;</v></c></row>") << u;
    QTest::newRow("raw control character") << sheet("<row><c><v>\x01</v></c></row>") << u;
    // The first two bytes of a three-byte character, cut off by the next tag.
    QTest::newRow("invalid UTF-8") << sheet("<row><c><v>\xE4\xB8</v></c></row>") << u;
    QTest::newRow("tags that do not match") << sheet("<row><c><v>1</c></v></row>") << u;
    QTest::newRow("unclosed root") << head + "<sheetData/>" << u;
    QTest::newRow("text after the root") << sheet("") + "x" << u;
    QTest::newRow("second root") << sheet("") + "<worksheet/>" << u;
    QTest::newRow("undeclared prefix") << sheet("<x:row/>") << u;
    QTest::newRow("duplicate attribute") << sheet("<row r=\"1\" r=\"2\"/>") << u;
    QTest::newRow("attributes not set apart") << sheet("<row r=\"1\"spans=\"1:1\"/>") << u;
    QTest::newRow("element inside a value") << sheet("<row><c><v>1<b/></v></c></row>") << u;
    // XML forbids this sequence in plain text, even where no CDATA section is open.
    QTest::newRow("]]> in text") << sheet("<row><c><v>]]></v></c></row>") << u;
}

void TestWorkbookAccess::sheetScan()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    QCOMPARE(scanned(xml), expected);
}

void TestWorkbookAccess::damagedXlsx_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("truncated zip") << "truncated.xlsx";
    QTest::newRow("not a zip") << "notzip.xlsx";
    QTest::newRow("empty file") << "empty.xlsx";
    QTest::newRow("sheet part missing") << "missing_sheet.xlsx";
    QTest::newRow("workbook without sheets") << "no_sheet.xlsx";
    QTest::newRow("malformed sheet XML") << "bad_xml.xlsx";
    QTest::newRow("shared string index out of range") << "bad_sst_index.xlsx";
    QTest::newRow("column past XFD") << "bad_column.xlsx";
    QTest::newRow("row past the last") << "bad_row.xlsx";
    QTest::newRow("number cell that is no number") << "bad_number.xlsx";
    // That range is 16,384 columns by 1,048,576 rows, more than 17 billion cells. It has to be
    // refused before a table of that size is built.
    QTest::newRow("used range of A1:XFD1048576") << "too_wide.xlsx";
    QTest::newRow("DTD with an entity") << "dtd.xlsx";
    QTest::newRow("huge declared size") << "huge_declared.xlsx";
    QTest::newRow("checksum mismatch") << "bad_crc.xlsx";
    QTest::newRow("file does not exist") << "nothere.xlsx";
}

void TestWorkbookAccess::damagedXlsx()
{
    QFETCH(QString, file);
    ClientLogCapture log;

    Table rows{{QStringLiteral("kept")}};
    QVERIFY(!libxl_controller::importRows(made(file), rows));
    // A failed import leaves the caller's table as it was, without rows read before the fault was
    // met.
    compareTables(rows, Table{{QStringLiteral("kept")}});

    // Exporting into it fails the same way and leaves it as it was.
    const QString copy = out(file);
    // For the file that does not exist nothing is copied, so the export below meets a missing
    // target instead of a damaged one.
    if (QFile::exists(made(file)))
        QVERIFY(QFile::copy(made(file), copy));
    const QByteArray before = readAll(copy);
    QVERIFY(!libxl_controller::exportRows(copy, 1, 0, {{QStringLiteral("x")}}, false));
    QCOMPARE(readAll(copy), before);
    // A target that cannot be loaded is refused without a [libxl] line. A failed write or save
    // does leave such lines, as other tests check.
    QCOMPARE(log.count(QStringLiteral("[libxl]")), 0);
}

void TestWorkbookAccess::partCapStopsLargeParts()
{
    // The same 4 MiB sheet part is read under the usual cap and refused under 1 MiB.
    QFile file(made(QStringLiteral("spaces.xlsx")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    WorkbookSheet sheet;
    XlsxReader usual;
    QVERIFY2(usual.read(&file, &sheet), qPrintable(usual.errorString()));
    QCOMPARE(sheet.cell(0, 0).number, 5.0);

    WorkbookSheet capped;
    // 1 << 20 is 1,048,576 bytes, a quarter of the sheet part. The file is still open from the
    // first read and is not rewound here, so the reader has to find its own way back to the start.
    XlsxReader small(1 << 20);
    QVERIFY(!small.read(&file, &capped));
    QVERIFY2(small.errorString().contains(QStringLiteral("too large")), qPrintable(small.errorString()));
    // After a refusal the sheet is empty, so nothing half read can be taken for the content.
    QVERIFY(capped.isEmpty());
}

void TestWorkbookAccess::cellCapStopsWideSheets()
{
    // c3.xlsx spans C3:D5, six cells.
    QFile file(made(QStringLiteral("c3.xlsx")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    WorkbookSheet sheet;
    // The cap counts the whole used range, blanks included: three rows by two columns make six
    // cells, though only three of them hold something. A limit of exactly six still passes.
    XlsxReader enough(XlsxReader::kDefaultPartLimit, 6);
    QVERIFY2(enough.read(&file, &sheet), qPrintable(enough.errorString()));
    // Rows and columns count from zero and the ends lie one past the last, so C3:D5 gives rows 2
    // to 5 and columns 2 to 4.
    QCOMPARE(sheet.firstRow(), 2);
    QCOMPARE(sheet.firstColumn(), 2);
    QCOMPARE(sheet.rowEnd(), 5);
    QCOMPARE(sheet.columnEnd(), 4);

    WorkbookSheet capped;
    XlsxReader tooFew(XlsxReader::kDefaultPartLimit, 5);
    QVERIFY(!tooFew.read(&file, &capped));
    QVERIFY2(tooFew.errorString().contains(QStringLiteral("more than 5 cells")),
             qPrintable(tooFew.errorString()));
    QVERIFY(capped.isEmpty());
}

void TestWorkbookAccess::readFailureMidFile()
{
    const QByteArray content = readAll(made(QStringLiteral("values.xlsx")));
    QVERIFY(!content.isEmpty());

    // Read through the same kind of device without a fault first, so that the failure further down
    // comes from the break and not from the device class.
    FailingDevice whole(FailingDevice::kUnlimited);
    whole.setData(content);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    WorkbookSheet sheet;
    XlsxReader reader;
    QVERIFY2(reader.read(&whole, &sheet), qPrintable(reader.errorString()));
    QCOMPARE(sheet.cell(1, 0).text, QStringLiteral("张三"));

    // The device breaks before the central directory has been read through.
    FailingDevice broken(FailingDevice::kUnlimited, content.size() - 200);
    broken.setData(content);
    QVERIFY(broken.open(QIODevice::ReadOnly));
    WorkbookSheet partial;
    // The same reader has just read a whole file; neither that success nor its content may carry
    // over into this failed read.
    QVERIFY(!reader.read(&broken, &partial));
    QVERIFY(partial.isEmpty());
}

void TestWorkbookAccess::extensionsDecideTheKind_data()
{
    QTest::addColumn<QString>("name");
    // Each file holds the same sound workbook, so a refusal can only come from the name.
    // Extensions count in lower case only, and a dot in a folder name is no extension.
    QTest::newRow("upper-case .XLSX") << "values.XLSX";
    QTest::newRow("upper-case .CSV") << "lines.CSV";
    QTest::newRow("no dot") << "values";
    QTest::newRow("other extension") << "values.txt";
    QTest::newRow("dot in folder only") << "dir.xlsx/values";
}

void TestWorkbookAccess::extensionsDecideTheKind()
{
    QFETCH(QString, name);
    ClientLogCapture log;
    const QString path = out(name);
    // One of the names has a folder in it, which must exist before the copy.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(QFile::copy(made(QStringLiteral("values.xlsx")), path));

    Table rows;
    QVERIFY(!libxl_controller::importRows(path, rows));
    QVERIFY(rows.isEmpty());
    const QString target = path + QStringLiteral("-new");
    // A name with a dot is exported over the existing file, which must then be unchanged. The name
    // without one gets a new target, which must not appear.
    QVERIFY(!libxl_controller::exportRows(name.contains('.') ? path : target, 0, 0,
                                          {{QStringLiteral("a")}}, true));
    QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{QStringLiteral("a")}}, false));
    QCOMPARE(readAll(path), readAll(made(QStringLiteral("values.xlsx"))));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(log.count(QStringLiteral("[libxl]")), 0);
}

void TestWorkbookAccess::csvLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Table>("expected");

    const QString e;
    QTest::newRow("empty field between two") << QByteArray("a,,b\n") << Table{{"a", e, "b"}};
    // Fields as RFC 4180 reads them.
    QTest::newRow("quoted field with a comma")
        << QByteArray("name,\"x,y\"\n") << Table{{"name", "x,y"}};
    QTest::newRow("quoted line breaks and doubled quotes")
        << QByteArray(
               "\"单号\",\"备注\"\r\nKX001,\"第一行\r\n第二行, 含\"\"引号\"\"\",13800138000\r\n"
               "KX002,短,\"\"\r\n")
        << Table{{"单号", "备注"},
                 {"KX001", "第一行\r\n第二行, 含\"引号\"", "13800138000"},
                 {"KX002", "短", e}};
    QTest::newRow("GBK with a quoted line break")
        << QByteArray("\"\xD5\xC5\xC8\xFD\n\xB1\xB1\xBE\xA9\",1\n2,\"a,b\"\n")
        << Table{{"张三\n北京", "1"}, {"2", "a,b"}};
    QTest::newRow("quote inside a field, text after a closing quote")
        << QByteArray("a\"b,\"c\"d,e\n") << Table{{"a\"b", "cd", "e"}};
    // The rows after a quote left open would fold into its field: no rows.
    QTest::newRow("unclosed quote gives no rows")
        << QByteArray("x,\"open\nstill,open") << Table{};
    // A comma at the end of a line opens one more field, also on a last line without a line end. A
    // line end at the very end of the content starts no further row.
    QTest::newRow("last field empty") << QByteArray("a,\nb,") << Table{{"a", e}, {"b", e}};
    QTest::newRow("line ends of old Macs") << QByteArray("a\rb") << Table{{"a"}, {"b"}};
    // An empty line counts as a row with one empty field, so the rows after it keep their place.
    QTest::newRow("empty line") << QByteArray("a\n\nb") << Table{{"a"}, {e}, {"b"}};
    // Rows keep their own widths; a short one is not filled up as in a workbook.
    QTest::newRow("windows line ends") << QByteArray("a,b\r\nc\r\n") << Table{{"a", "b"}, {"c"}};
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF" "张三,13800138000\n") << Table{{"张三", "13800138000"}};
    QTest::newRow("GBK") << QByteArray("\xD5\xC5\xC8\xFD,\xB1\xB1\xBE\xA9\n")
                         << Table{{"张三", "北京"}};
    // CSV fields are not turned into numbers, so leading and trailing zeros survive, unlike number
    // cells of a workbook, which come back as doubles.
    QTest::newRow("numbers stay texts") << QByteArray("1.50,007\n") << Table{{"1.50", "007"}};
    QTest::newRow("empty file") << QByteArray() << Table{};
}

void TestWorkbookAccess::csvLines()
{
    QFETCH(QByteArray, content);
    QFETCH(Table, expected);
    const QString path = out(QStringLiteral("lines.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    // Closing writes out what is still buffered; importRows() opens the file by its path and would
    // otherwise miss it.
    file.close();

    Table rows;
    // The import reports success for each of these contents, even for the unclosed quote that
    // gives no rows.
    QVERIFY(libxl_controller::importRows(path, rows));
    compareTables(rows, expected);
}

void TestWorkbookAccess::csvMissingFileGivesNoRows()
{
    Table rows;
    // A missing .csv counts as success without rows, while a missing .xlsx fails in damagedXlsx().
    // For CSV the return value therefore does not tell a caller whether the file was there.
    QVERIFY(libxl_controller::importRows(out(QStringLiteral("nothere.csv")), rows));
    QVERIFY(rows.isEmpty());
}

void TestWorkbookAccess::csvTooLargeGivesNoRows()
{
    // A sparse file past 64 MiB is not read at all.
    const QString path = out(QStringLiteral("huge.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file starts with a good row, so an empty result shows that not even the beginning was
    // used.
    QVERIFY(file.write("a,b\n") == 4);
    // One byte past the limit: 67,108,865 bytes. Growing the file this way writes no content.
    QVERIFY(file.resize(64 * 1024 * 1024 + 1));
    file.close();

    Table rows;
    QVERIFY(libxl_controller::importRows(path, rows));
    QVERIFY(rows.isEmpty());
}

void TestWorkbookAccess::csvExportIsRefused()
{
    const QString path = out(QStringLiteral("rows.csv"));
    {
        // Each export gets its own capture. The new book is refused without a log line, while
        // writing into an existing one is refused with the write error.
        ClientLogCapture log;
        QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{QStringLiteral("a")}}, true));
        QCOMPARE(log.count(QStringLiteral("[libxl]")), 0);
    }
    ClientLogCapture log;
    QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{QStringLiteral("a")}}, false));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出时写入文件发生错误.")), 1);
    QVERIFY(!QFile::exists(path));
}

void TestWorkbookAccess::exportNewBookReadByPeer()
{
    ClientLogCapture log;
    const QString path = out(QStringLiteral("新建.xlsx"));
    // The second row is wider than the first, the third narrower: every row is
    // written as wide as the first.
    const Table rows{{"单号", "重量", "日期"},
                     {"KX001", 1.5, QDate(2026, 3, 5), "extra", "more"},
                     {13800138000.0}};
    // The two zeros are the start row and column, counted from zero. The last argument asks for a
    // new book; false writes into the workbook already at the path.
    QVERIFY(libxl_controller::exportRows(path, 0, 0, rows, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);

    const QJsonObject read = peerRead(path);
    QCOMPARE(read.value("sheets").toVariant().toStringList(), QStringList{"Sheet1"});
    // "extra" and "more" are cut off, since the first row has three columns. The short third row
    // leaves B3 and C3 blank, and the peer does not list blank cells. Numbers and the date arrive
    // as texts.
    const QVariantMap expected{{"A1", "单号"},     {"B1", "重量"},         {"C1", "日期"},
                               {"A2", "KX001"},    {"B2", "1.5"},          {"C2", "2026-03-05"},
                               {"A3", "13800138000"}};
    QCOMPARE(cellsText(read.value("cells").toObject()), cellsText(QJsonObject::fromVariantMap(expected)));

    // Our own reader sees the same, every cell a text.
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    // The importer fills the short row with empty texts up to the width of the used range, where
    // the peer leaves the blank cells out.
    compareTables(back, Table{{"单号", "重量", "日期"},
                              {"KX001", "1.5", "2026-03-05"},
                              {"13800138000", QString(), QString()}});
    // Hidden files are counted too, so a temporary file left beside the workbook would show.
    QVERIFY(QDir(m_out->path()).entryList(QDir::Hidden | QDir::Files).size() == 1);
}

void TestWorkbookAccess::exportKeepsLineBreaksAndLookAlikes()
{
    // Texts as clerks paste them: Windows line breaks, a stray control
    // character, and texts that look like the format's escapes.
    const Table rows{{QStringLiteral("北京市朝阳区\r\n建国路88号"), QStringLiteral("a\x01" "b\tc"),
                      QStringLiteral("end_x")},
                     {QStringLiteral("_x000D_ 与 _x0041_"), QStringLiteral("__x005F_x0041__"),
                      QStringLiteral("_x00")},
                     // A look-alike ended by a character written escaped, a
                     // NUL, a lone surrogate half.
                     {QStringLiteral("_x0001\x01" "b"), QString(QChar(0)) + QStringLiteral("z"),
                      QString(QChar(0xD83D)) + QStringLiteral("x")}};
    const QString path = out(QStringLiteral("换行.xlsx"));
    QVERIFY(libxl_controller::exportRows(path, 0, 0, rows, true));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    // Each text must come back exactly: a line break as carriage return and line feed, and a typed
    // "_x000D_" as those seven characters, not as the carriage return it would mean if stored
    // unescaped.
    compareTables(back, rows);
}

void TestWorkbookAccess::exportLongestTextWithLineBreaks()
{
    // 32,767 characters with a Windows line break in every line: the stored
    // form ("_x000D_") is longer, the text fits a cell all the same. One
    // character more does not.
    const QString line = QString(98, QLatin1Char('x')) + QStringLiteral("\r\n");
    // Each line has 98 letters and two characters of line break, so 328 lines make 32,800, cut to
    // 32,767. That leaves 327 carriage returns, each stored as seven characters, so the stored
    // text has 34,729. The limit must therefore be checked on the text before escaping.
    const QString longest = line.repeated(328).left(32767);
    QCOMPARE(longest.size(), 32767);
    const QString path = out(QStringLiteral("long.xlsx"));
    QVERIFY(libxl_controller::exportRows(path, 0, 0, {{longest, QStringLiteral("b")}}, true));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().first().toString().size(), longest.size());
    QVERIFY(back.first().first().toString() == longest);

    ClientLogCapture log;
    // The text is now 32,768 characters long, and the save fails where the one before went
    // through.
    QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{longest + QLatin1Char('x')}}, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存失败.")), 1);
}

void TestWorkbookAccess::numbersWrittenAsPlainDigits_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".xlsx") << "numbers.xlsx";
    QTest::newRow(".xls") << "numbers.xls";
}

void TestWorkbookAccess::numbersWrittenAsPlainDigits()
{
    // Numbers are written as texts in plain digits that read back as the
    // same number; only the very large and very small keep an exponent.
    QFETCH(QString, name);
    // The cases cover the edges of the format: 0.1 + 0.2 needs 17 digits to read back the same,
    // 1e-6 and 1.2e17 still go without an exponent, and 1e21 is the one that keeps it. The last is
    // an integer, not a double.
    const QVariantList numbers{13900000000.0, 0.1 + 0.2, 1e-6,
                               -2.5e10,       1.5,       1.23456789012345678e17,
                               1e21,          0.0,       QVariant(qlonglong(13900000000))};
    const QStringList texts{"13900000000", "0.30000000000000004", "0.000001", "-25000000000",
                            "1.5",         "123456789012345680",  "1e+21",    "0",
                            "13900000000"};
    const QString path = out(name);
    QVERIFY(libxl_controller::exportRows(path, 0, 0, {numbers}, true));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.size(), 1);
    QStringList read;
    for (const QVariant &cell : back.first()) {
        // The cells are texts and not numbers, so a long telephone or order number is not shown in
        // shortened form by a spreadsheet program.
        QCOMPARE(cell.userType(), int(QMetaType::QString));
        read << cell.toString();
    }
    QCOMPARE(read, texts);
    // The texts must also give back exactly the same double, so no digit that matters was rounded
    // away.
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(read.at(i).toDouble(), numbers.at(i).toDouble());
}

void TestWorkbookAccess::storedTextForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    const QString nul(QChar(0));
    const QString highHalf(QChar(0xD83D));
    QTest::newRow("plain") << "北京市朝阳区" << "北京市朝阳区";
    // Only the carriage return is escaped, because XML would drop it on reading; the line feed
    // after it stays as it is.
    QTest::newRow("Windows line break") << "a\r\nb" << "a_x000D_\nb";
    QTest::newRow("tab and line feed stay") << "a\tb\nc" << "a\tb\nc";
    QTest::newRow("NUL") << nul + "z" << "_x0000_z";
    QTest::newRow("lone surrogate half") << highHalf + "x" << "_xD83D_x";
    // Two halves that belong together form one valid character and pass unchanged; a half on its
    // own cannot be encoded and is escaped.
    QTest::newRow("whole surrogate pair stays") << "😀" << "😀";
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << "_xFFFF_";
    // Only the first underscore is written as "_x005F_"; the rest, "x0041_", then no longer reads
    // as an escape.
    QTest::newRow("look-alike") << "_x0041_" << "_x005F_x0041_";
    // The control character is stored as "_x0001_", and its first underscore would close the
    // "_x0001" before it into an escape. So the look-alike is judged by what follows in stored
    // form, and its own first underscore is escaped too.
    QTest::newRow("look-alike closed by an escape") << "_x0001\x01" << "_x005F_x0001_x0001_";
    // An escape needs four hexadecimal digits and a closing underscore. These texts lack one or
    // the other and stay as they are.
    QTest::newRow("short look-alikes stay") << "_x004_ _x00G1_ _x0041" << "_x004_ _x00G1_ _x0041";
}

void TestWorkbookAccess::storedTextForms()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(escapeXlsxText(text), stored);
    // Both directions are checked against the same pair, so the two functions cannot drift apart
    // unnoticed.
    QCOMPARE(unescapeXlsxText(stored), text);
}

void TestWorkbookAccess::exportEmptyTableSavesSheet1()
{
    ClientLogCapture log;
    const QString path = out(QStringLiteral("empty.xlsx"));
    QVERIFY(libxl_controller::exportRows(path, 0, 0, {}, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);
    const QJsonObject read = peerRead(path);
    QCOMPARE(read.value("sheets").toVariant().toStringList(), QStringList{"Sheet1"});
    QVERIFY(read.value("cells").toObject().isEmpty());
    // An absent key would read as an empty object as well. This tells a sheet without cells from
    // an answer without them.
    QVERIFY(read.contains("cells"));
}

void TestWorkbookAccess::exportIntoTemplateKeepsTitleRow()
{
    ClientLogCapture log;
    const QString path = out(QStringLiteral("地址簿.xlsx"));
    QVERIFY(QFile::copy(made(QStringLiteral("template.xlsx")), path));
    // Start row 1 is the second row of the sheet, so the titles in row 1 are not overwritten.
    QVERIFY(libxl_controller::exportRows(path, 1, 0, {{"王五", 13912345678.0, "上海"}}, false));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);

    const QJsonObject read = peerRead(path);
    // The sheet keeps the template's own name, while a new book calls its sheet Sheet1.
    QCOMPARE(read.value("sheets").toVariant().toStringList(), QStringList{"模板"});
    const QVariantMap expected{{"A1", "名称"}, {"B1", "电话"}, {"C1", "地址"},
                               {"A2", "王五"}, {"B2", "13912345678"}, {"C2", "上海"}};
    QCOMPARE(cellsText(read.value("cells").toObject()), cellsText(QJsonObject::fromVariantMap(expected)));
}

void TestWorkbookAccess::exportBeyondLimitsKeepsOldFile_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fits");
    // Positions count from zero: 1048575 is the last of 1,048,576 rows and 16383 is XFD, the last
    // of 16,384 columns. The width is the number of cells written from there, so 1 ends on the
    // limit and 2 passes it by one.
    QTest::newRow("last row fits") << 1048575 << 0 << 1 << true;
    QTest::newRow("one row past") << 1048575 << 0 << 2 << false;
    QTest::newRow("last column fits") << 0 << 16383 << 1 << true;
    QTest::newRow("one column past") << 0 << 16383 << 2 << false;
    QTest::newRow("negative row") << -1 << 0 << 1 << false;
    QTest::newRow("negative column") << 0 << -1 << 1 << false;
}

void TestWorkbookAccess::exportBeyondLimitsKeepsOldFile()
{
    QFETCH(int, startRow);
    QFETCH(int, startColumn);
    QFETCH(int, width);
    QFETCH(bool, fits);
    ClientLogCapture log;
    const QString path = out(QStringLiteral("old.xlsx"));
    QVERIFY(QFile::copy(made(QStringLiteral("template.xlsx")), path));
    const QByteArray before = readAll(path);

    // A wide row runs past the last column; two rows run past the last row.
    Table rows;
    if (startColumn >= 16383) {
        QVariantList wide;
        for (int i = 0; i < width; ++i)
            wide << QStringLiteral("v");
        rows << wide;
    } else {
        for (int i = 0; i < width; ++i)
            rows << QVariantList{QStringLiteral("v")};
    }
    QCOMPARE(libxl_controller::exportRows(path, startRow, startColumn, rows, false), fits);
    if (fits) {
        Table back;
        QVERIFY(libxl_controller::importRows(path, back));
        // The template's first title is still in place, so the far cell was added to the old
        // content.
        QCOMPARE(back.first().first().toString(), QStringLiteral("名称"));
        const int lastRow = startRow + rows.size() - 1;
        const int lastColumn = startColumn + rows.last().size() - 1;
        // The blank rows between the titles and the new cell are all returned, so the last-row
        // case gives 1,048,576 rows.
        QCOMPARE(back.size(), lastRow + 1);
        QCOMPARE(back.value(lastRow).value(lastColumn).toString(), QStringLiteral("v"));
    } else {
        QCOMPARE(readAll(path), before);
        // A position outside the sheet fails while the cells are written, so the log has the write
        // error and not the save error that a text too long gives.
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出时写入文件发生错误.")), 1);
    }
}

void TestWorkbookAccess::failedSaveKeepsOldFile()
{
    ClientLogCapture log;
    const QString path = out(QStringLiteral("old.xlsx"));
    QVERIFY(QFile::copy(made(QStringLiteral("template.xlsx")), path));
    const QByteArray before = readAll(path);

    // A cell text longer than the format allows fails the save.
    QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{QString(32768, QLatin1Char('x'))}}, true));
    QCOMPARE(readAll(path), before);
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存失败.")), 1);
    // The failed save leaves two log lines in all, the one checked above and one more.
    QCOMPARE(log.count(QStringLiteral("[libxl] ")), 2);
    // The old file is alone in the folder, hidden files included: the failed save leaves no
    // temporary file behind.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Hidden | QDir::Files), QStringList{"old.xlsx"});

    // The longest allowed text is saved.
    QVERIFY(libxl_controller::exportRows(path, 0, 0, {{QString(32767, QLatin1Char('x'))}}, true));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    // 32,767 characters are the limit, and a new book may replace the template copy at the same
    // path.
    QCOMPARE(back.value(0).value(0).toString().size(), 32767);
}

void TestWorkbookAccess::binaryKindsAreWritten()
{
    const Table rows{{"单号", "重量"}, {"KX001", 1.5}, {QString(), "末行"}};
    // Both extensions go through the same steps: .et files are written and read like .xls ones.
    for (const QString &name : {QStringLiteral("book.xls"), QStringLiteral("book.et")}) {
        // Made inside the loop so that the lines of one file do not count for the next.
        ClientLogCapture log;
        const QString path = out(name);
        QVERIFY(libxl_controller::exportRows(path, 0, 0, rows, true));
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);
        // A save that succeeds leaves exactly one [libxl] line, while a failed one leaves two.
        QCOMPARE(log.count(QStringLiteral("[libxl] ")), 1);
        Table back;
        QVERIFY(libxl_controller::importRows(path, back));
        compareTables(back, Table{{"单号", "重量"}, {"KX001", "1.5"}, {QString(), "末行"}});

        // A workbook of the other kind under the binary extension is no
        // template: nothing is written into it.
        QVERIFY(QFile::remove(path));
        // QFile::copy() does not overwrite an existing file, so the workbook just written has to
        // be removed first.
        QVERIFY(QFile::copy(made(QStringLiteral("values.xlsx")), path));
        const QByteArray before = readAll(path);
        Table none;
        QVERIFY(!libxl_controller::importRows(path, none));
        QVERIFY(none.isEmpty());
        QVERIFY(!libxl_controller::exportRows(path, 1, 0, rows, false));
        // The refused export must not touch the file, even though its extension promises a kind
        // the program can write.
        QCOMPARE(readAll(path), before);
    }
}

NQP_TEST_MAIN(TestWorkbookAccess)
#include "tst_workbookaccess.moc"
