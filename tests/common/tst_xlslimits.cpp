#include "XlsPeers.h"
#include "support/XlsTestFolders.h"

#include <QFile>

#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

using namespace XlsPeers;

// The limits of the binary workbook format (65,536 rows, 256 columns, texts of
// 32,767 characters) when writing through libxl_controller: a table that
// passes them is refused and leaves the file as it was; the largest texts and
// the largest book are written and read back by our reader and xlrd.
class TestXlsLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void limitsRefuseTheTable_data();
    void limitsRefuseTheTable();
    void longestTextsAndLargeBook();

private:
    QString out(const QString &name) const { return m_folders.out(name); }
    QString templateCopy(const QString &name) const { return m_folders.templateCopy(name); }

    XlsTestFolders m_folders;
};
void TestXlsLimits::initTestCase()
{
    m_folders.makeTemplate();
}

void TestXlsLimits::init()
{
    m_folders.newOutputFolder();
}

void TestXlsLimits::cleanup()
{
    m_folders.dropOutputFolder();
}

void TestXlsLimits::limitsRefuseTheTable_data()
{
    QTest::addColumn<bool>("newBook");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fits");
    QTest::newRow("new book: last row fits") << true << 65535 << 0 << 1 << 1 << true;
    QTest::newRow("new book: one row past") << true << 65535 << 0 << 2 << 1 << false;
    QTest::newRow("new book: 65,537 rows") << true << 0 << 0 << 65537 << 1 << false;
    QTest::newRow("new book: last column fits") << true << 0 << 255 << 1 << 1 << true;
    QTest::newRow("new book: 257 columns") << true << 0 << 0 << 1 << 257 << false;
    QTest::newRow("template: last row fits") << false << 65535 << 0 << 1 << 1 << true;
    QTest::newRow("template: one row past") << false << 65534 << 0 << 3 << 1 << false;
    QTest::newRow("template: last column fits") << false << 2 << 250 << 1 << 6 << true;
    QTest::newRow("template: one column past") << false << 2 << 251 << 1 << 6 << false;
}

void TestXlsLimits::limitsRefuseTheTable()
{
    QFETCH(bool, newBook);
    QFETCH(int, startRow);
    QFETCH(int, startColumn);
    QFETCH(int, rowCount);
    QFETCH(int, width);
    QFETCH(bool, fits);
    ClientLogCapture log;
    const QString path = newBook ? out(QStringLiteral("limits.xls")) : templateCopy("limits.xls");
    QVERIFY(!path.isEmpty());
    const QByteArray before = readAll(path);

    Table rows;
    QVariantList row;
    for (int c = 0; c < width; ++c)
        row << QStringLiteral("v%1").arg(c);
    for (int r = 0; r < rowCount; ++r)
        rows << row;
    QCOMPARE(libxl_controller::exportRows(path, startRow, startColumn, rows, newBook), fits);
    if (!fits) {
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path
                           + QStringLiteral(" 导出时写入文件发生错误.")),
                 1);
        QCOMPARE(QFile::exists(path), !newBook);
        QCOMPARE(readAll(path), before);
        return;
    }
    QList<QVariantList> back;
    QVERIFY(readXlsFirstSheet(path, &back));
    // The used rectangle of a new book starts at its first cell, that of the
    // template at A1 (its titles).
    const QVariantList last = back.last();
    QCOMPARE(last.value(newBook ? width - 1 : startColumn + width - 1).toString(),
             QStringLiteral("v%1").arg(width - 1));
    if (!newBook) {
        // The used rectangle grew to the new cells; the titles are still there.
        QCOMPARE(back.size(), startRow + rowCount);
        QCOMPARE(back.first().first().toString(), QStringLiteral("订单错误信息"));
        QCOMPARE(last.size(), qMax(6, startColumn + width));
    }
}

void TestXlsLimits::longestTextsAndLargeBook()
{
    // Texts of the longest length, one byte and two per character, spread
    // over several records each; then a book of 65,536 rows whose allocation
    // table needs more sectors than the header lists.
    const QString latin(XlsWriter::kMaxTextLength, QLatin1Char('x'));
    const QString chinese = QStringLiteral("长").repeated(XlsWriter::kMaxTextLength);
    const QString path = out(QStringLiteral("long.xls"));
    QVERIFY(
        libxl_controller::exportRows(path, 0, 0, {{latin, chinese}, {chinese + "", latin}}, true));
    const QJsonArray read = peerSheets(QStringLiteral("xlrd"), path);
    QCOMPARE(read.size(), 1);
    compareCells(read.at(0)["cells"],
                 QJsonObject{{"A1", latin}, {"B1", chinese}, {"A2", chinese}, {"B2", latin}});

    ClientLogCapture log;
    QVERIFY(!libxl_controller::exportRows(path, 0, 0, {{latin + QLatin1Char('x')}}, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存失败.")), 1);
    QVERIFY(log.all().contains(QStringLiteral("longer than 32767")));

    Table rows;
    for (int r = 0; r < XlsWriter::kMaxRows; ++r) {
        QVariantList row;
        for (int c = 0; c < 10; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        rows << row;
    }
    const QString big = out(QStringLiteral("big.xls"));
    QVERIFY(libxl_controller::exportRows(big, 0, 0, rows, true));
    QVERIFY(QFileInfo(big).size() > 109 * 128 * 512);
    Table back;
    QVERIFY(libxl_controller::importRows(big, back));
    QCOMPARE(back.size(), XlsWriter::kMaxRows);
    QCOMPARE(back.last().last().toString(), QStringLiteral("r65535c9"));
    QCOMPARE(back, expectedTable(rows));
    QProcess p;
    p.start(
        kPython,
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xlrd\n"
                        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                        "print(s.nrows, s.ncols, s.cell_value(65535, 9), s.cell_value(40000, 3))"),
         big});
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("65536 10 r65535c9 r40000c3"));
}

NQP_TEST_MAIN(TestXlsLimits)
#include "tst_xlslimits.moc"
