#include "XlsPeers.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "FailingDevice.h"
#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

using namespace XlsPeers;

// New binary workbooks (.xls, .et) written through libxl_controller and read
// back by our reader and xlrd; the format's limits; failed saves. Filling
// templates is tested in tst_xlstemplate, what LibreOffice reads in
// tst_xlsoffice.

class TestXlsWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newBookReadByPeers_data();
    void newBookReadByPeers();
    void emptyTableSavesSheet1_data();
    void emptyTableSavesSheet1();
    void limitsRefuseTheTable_data();
    void limitsRefuseTheTable();
    void longestTextsAndLargeBook();

    void failingDeviceGivesFalse();
    void failedSaveKeepsOldFile();

private:
    QString out(const QString &name) const { return m_out->filePath(name); }
    QString templateCopy(const QString &name) const
    {
        const QString path = out(name);
        QFile::remove(path);
        return QFile::copy(m_made.filePath(QStringLiteral("template.xls")), path) ? path
                                                                                  : QString();
    }

    QTemporaryDir m_made;
    QScopedPointer<QTemporaryDir> m_out;
};
void TestXlsWriter::initTestCase()
{
    QVERIFY(m_made.isValid());
    runPeer({QStringLiteral("template"), m_made.filePath(QStringLiteral("template.xls"))});
    QVERIFY2(QFile::exists(m_made.filePath(QStringLiteral("template.xls"))),
             "xlwt made no template");
}

void TestXlsWriter::init()
{
    m_out.reset(new QTemporaryDir);
    QVERIFY(m_out->isValid());
}

void TestXlsWriter::cleanup()
{
    m_out.reset();
}

void TestXlsWriter::newBookReadByPeers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Table>("rows");
    for (const NewBook &book : newBooks())
        QTest::newRow(book.row) << book.name << book.rows;
}

// What LibreOffice reads from these books is tested in tst_xlsoffice.
void TestXlsWriter::newBookReadByPeers()
{
    QFETCH(QString, name);
    QFETCH(Table, rows);
    ClientLogCapture log;
    const QString path = out(name);
    QVERIFY(libxl_controller::exportRows(path, 0, 0, rows, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    // Our own reader: every written cell a text.
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back, expectedTable(rows));

    // xlrd, on a copy under the extension it expects.
    const QString copy = out(QStringLiteral("copy.xls"));
    QVERIFY(QFile::copy(path, copy));
    const QJsonArray read = peerSheets(QStringLiteral("xlrd"), copy);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    compareCells(read.at(0)["cells"], expectedCells(rows));
}

void TestXlsWriter::emptyTableSavesSheet1_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow(".xls") << "empty.xls";
    QTest::newRow(".et") << "empty.et";
}

void TestXlsWriter::emptyTableSavesSheet1()
{
    QFETCH(QString, name);
    ClientLogCapture log;
    const QString path = out(name);
    QVERIFY(libxl_controller::exportRows(path, 0, 0, {}, true));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);
    Table back{{QStringLiteral("kept")}};
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back, Table{{QStringLiteral("kept")}});

    const QString copy = out(QStringLiteral("copy.xls"));
    QVERIFY(QFile::copy(path, copy));
    const QJsonArray read = peerSheets(QStringLiteral("xlrd"), copy);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    QCOMPARE(read.at(0)["rows"].toInt(), 0);
    QVERIFY(read.at(0)["cells"].toObject().isEmpty());
}

void TestXlsWriter::limitsRefuseTheTable_data()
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

void TestXlsWriter::limitsRefuseTheTable()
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

void TestXlsWriter::longestTextsAndLargeBook()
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

void TestXlsWriter::failingDeviceGivesFalse()
{
    WorkbookSheet sheet;
    for (int r = 0; r < 300; ++r)
        sheet.setCell(r, 0, WorkbookCell::ofText(QStringLiteral("行%1").arg(r)));
    XlsWriter writer;
    QByteArray file;
    QVERIFY(writer.buildBook(sheet, &file));
    for (const qint64 limit : {qint64(0), qint64(511), qint64(4096), qint64(file.size() - 1)}) {
        FailingDevice device(limit);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY(!writer.writeTo(&device, file));
        QVERIFY2(writer.errorString().contains(QStringLiteral("No space left")),
                 qPrintable(writer.errorString()));
        QCOMPARE(device.data().size(), int(limit));
    }
    FailingDevice roomy(file.size());
    QVERIFY(roomy.open(QIODevice::WriteOnly));
    QVERIFY(writer.writeTo(&roomy, file));
    QCOMPARE(roomy.data(), file);
}

void TestXlsWriter::failedSaveKeepsOldFile()
{
    // The disk fills up while the workbook is written (a file size limit on
    // this process): the old file stays byte for byte, no temporary is left.
    const QString path = templateCopy(QStringLiteral("old.xls"));
    const QByteArray before = readAll(path);
    Table rows;
    for (int r = 0; r < 3000; ++r)
        rows << QVariantList{QStringLiteral("单号%1").arg(r),
                             QStringLiteral("很长的错误原因%1").arg(r)};

    for (const bool newBook : {true, false}) {
        ClientLogCapture log;
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 20000;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool ok = libxl_controller::exportRows(path, 2, 0, rows, newBook);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!ok);
        QCOMPARE(readAll(path), before);
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存失败.")),
                 1);
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xls"});
    }
    // With room the same export goes through.
    QVERIFY(libxl_controller::exportRows(path, 2, 0, rows, false));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.size(), 3002);
}

NQP_TEST_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
