/*
 * Most tests here export a table through libxl_controller into an output folder and judge the
 * saved file by what comes back: importRows for our reader, peerSheets for xlrd, and the captured
 * log for the message. The last two make writing fail, first with a device that takes a set number
 * of bytes, then with a file size limit on the whole process. The folders in m_folders are shared
 * by the tests.
 */
#include "XlsPeers.h"
#include "support/XlsTestFolders.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

#include "FailingDevice.h"
#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

using namespace XlsPeers;

// New binary workbooks (.xls, .et) written through libxl_controller and read
// back by our reader and xlrd; failed saves. The format's limits are tested
// in tst_xlslimits, filling templates in tst_xlstemplate, what LibreOffice
// reads in tst_xlsoffice.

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

    void failingDeviceGivesFalse();
    void failedSaveKeepsOldFile();

private:
    QString out(const QString &name) const { return m_folders.out(name); }
    QString templateCopy(const QString &name) const { return m_folders.templateCopy(name); }

    XlsTestFolders m_folders;
};
void TestXlsWriter::initTestCase()
{
    m_folders.makeTemplate();
}

void TestXlsWriter::init()
{
    // Qt Test calls this before each data row too, so rows can reuse a name such as copy.xls.
    m_folders.newOutputFolder();
}

void TestXlsWriter::cleanup()
{
    m_folders.dropOutputFolder();
}

void TestXlsWriter::newBookReadByPeers_data()
{
    // QFETCH looks columns up by name and type, so both must match in the two functions.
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
    // Hidden files are listed too, so a leftover temporary fails the test. This has to come before
    // the copy below, which adds a second file.
    QCOMPARE(QDir(m_folders.outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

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
    // The table starts with one row to show that importing an empty sheet succeeds and neither
    // adds to the table nor clears it.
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

void TestXlsWriter::failingDeviceGivesFalse()
{
    WorkbookSheet sheet;
    // The book must come out larger than 4096 bytes, or the third limit below would let the write
    // through.
    for (int r = 0; r < 300; ++r)
        sheet.setCell(r, 0, WorkbookCell::ofText(QStringLiteral("行%1").arg(r)));
    XlsWriter writer;
    QByteArray file;
    QVERIFY(writer.buildBook(sheet, &file));
    // The limits run from no byte at all, through 511, one short of a compound file's 512-byte
    // header, to a file that lacks only its last byte.
    for (const qint64 limit : {qint64(0), qint64(511), qint64(4096), qint64(file.size() - 1)}) {
        FailingDevice device(limit);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY(!writer.writeTo(&device, file));
        QVERIFY2(writer.errorString().contains(QStringLiteral("No space left")),
                 qPrintable(writer.errorString()));
        // What fits does reach the device before the write fails.
        QCOMPARE(device.data().size(), int(limit));
    }
    // Room for exactly the file is enough, and the same writer succeeds after four failures.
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
    // The second texts alone exceed the limit of 20000: seven Chinese characters at two bytes
    // each, all different, make 42000 bytes in 3000 rows.
    for (int r = 0; r < 3000; ++r)
        rows << QVariantList{QStringLiteral("单号%1").arg(r),
                             QStringLiteral("很长的错误原因%1").arg(r)};

    // The first pass writes a new book over the old file, the second fills the old file as a
    // template.
    for (const bool newBook : {true, false}) {
        ClientLogCapture log;
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        // By default this signal ends the process; ignored, it leaves the write to fail with an
        // error.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered, as an unprivileged process could not raise the hard one
        // again.
        small.rlim_cur = 20000;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool ok = libxl_controller::exportRows(path, 2, 0, rows, newBook);
        // The result is checked only after limit and signal handler are restored, because a
        // failing QVERIFY returns at once and later tests would run under the limit.
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!ok);
        QCOMPARE(readAll(path), before);
        QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存失败.")),
                 1);
        QCOMPARE(QDir(m_folders.outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xls"});
    }
    // With room the same export goes through.
    QVERIFY(libxl_controller::exportRows(path, 2, 0, rows, false));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    // Two title rows of the template, then the 3000 rows from index 2 on.
    QCOMPARE(back.size(), 3002);
}

NQP_TEST_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
