#include "XlsPeers.h"
#include "support/XlsTestFolders.h"

#include <QFile>
#include <QRandomGenerator>

#include "common/CfbFile.h"
#include "common/CfbWriter.h"
#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

using namespace XlsPeers;

// Filling binary workbook templates (.xls, .et) through libxl_controller: the
// template is kept as it was around the new cells, as xlrd and LibreOffice
// see it; damaged and mutated templates are refused without harm. What
// LibreOffice reads, and templates that it wrote: tst_xlsoffice.

class TestXlsTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void templateFillKeepsTemplate();
    void templateFillReplacesCells();
    void templateWithoutTextsAndWithRowIndex();
    void damagedTemplateKeepsFile_data();
    void damagedTemplateKeepsFile();
    void mutatedTemplatesNeverCrash();

private:
    QString out(const QString &name) const { return m_folders.out(name); }
    QString templateCopy(const QString &name) const { return m_folders.templateCopy(name); }

    XlsTestFolders m_folders;
};
void TestXlsTemplate::initTestCase()
{
    m_folders.makeTemplate();
}

void TestXlsTemplate::init()
{
    m_folders.newOutputFolder();
}

void TestXlsTemplate::cleanup()
{
    m_folders.dropOutputFolder();
}

void TestXlsTemplate::templateFillKeepsTemplate()
{
    ClientLogCapture log;
    const QString path = templateCopy(QStringLiteral("commit_error.xls"));
    QVERIFY(!path.isEmpty());
    QVERIFY(libxl_controller::exportRows(path, 2, 0, filledTemplateRows(), false));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);

    const QJsonArray before = peerSheets(QStringLiteral("xlrd"), m_folders.templatePath());
    const QJsonArray after = peerSheets(QStringLiteral("xlrd"), path);
    QCOMPARE(after.size(), 2);
    QCOMPARE(before.size(), 2);
    // The second sheet is as it was, formats included.
    QCOMPARE(compact(after.at(1)), compact(before.at(1)));
    const QJsonObject first = after.at(0).toObject();
    QCOMPARE(first["name"].toString(), QStringLiteral("模板"));
    QCOMPARE(compact(first["widths"]), compact(before.at(0)["widths"]));
    QCOMPARE(compact(first["merged"]), QStringLiteral("[[0,1,0,4]]"));
    QCOMPARE(compact(first["bold"]), compact(before.at(0)["bold"]));
    QVERIFY(first["bold"].toArray().contains(QStringLiteral("A1")));
    QVERIFY(first["bold"].toArray().contains(QStringLiteral("D2")));
    QVERIFY(!first["bold"].toArray().contains(QStringLiteral("A3")));
    compareCells(first["cells"], filledTemplateCells());
    if (QTest::currentTestFailed())
        return;
    // The boxed empty cells of row 3 lend their format to the texts.
    const QJsonObject formatsBefore = before.at(0)["formats"].toObject();
    const QJsonObject formatsAfter = first["formats"].toObject();
    for (const char *cell : {"A3", "B3", "C3", "D3", "A1", "B2"})
        QCOMPARE(formatsAfter[cell].toInt(), formatsBefore[cell].toInt());
    QVERIFY(formatsAfter["A3"].toInt() != formatsAfter["A4"].toInt());

    // Our reader sees titles and rows.
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.size(), 5);
    QCOMPARE(back.at(1).at(3).toString(), QStringLiteral("错误原因"));
    QCOMPARE(back.at(3).at(2).toString(), QStringLiteral("13912345678"));
    QCOMPARE(back.at(2).at(5).toDouble(), 42.0);

    // Other streams of the compound file are carried over.
    CfbFile original, filled;
    QVERIFY(original.open(readAll(m_folders.templatePath())));
    QVERIFY(filled.open(readAll(path)));
    QCOMPARE(filled.entryCount(), original.entryCount());
    for (int i = 1; i < original.entryCount(); ++i) {
        QByteArray a, b;
        const QByteArray raw = original.entryBytes(i);
        QCOMPARE(filled.entryBytes(i).left(0x74), raw.left(0x74));
        if (raw.at(0x42) == 2 && raw.left(16) != QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16)) {
            QVERIFY(original.readEntry(i, &a));
            QVERIFY(filled.readEntry(i, &b));
            QCOMPARE(b, a);
        }
    }
    // What LibreOffice reads from the filled template: tst_xlsoffice.
}

void TestXlsTemplate::templateFillReplacesCells()
{
    // A second fill over the first replaces the cells it meets and keeps the
    // others; shared texts that are no longer used stay harmless.
    const QString path = templateCopy(QStringLiteral("twice.et"));
    QVERIFY(
        libxl_controller::exportRows(path, 2, 0, {{"a1", "b1", "c1", "d1"}, {"a2", "b2"}}, false));
    QVERIFY(libxl_controller::exportRows(path, 3, 1, {{"新", "值"}}, false));
    QVERIFY(libxl_controller::exportRows(path, 2, 5, {{"over the number"}}, false));
    const QJsonArray read = peerSheets(QStringLiteral("xlrd"), path);
    QCOMPARE(read.size(), 2);
    compareCells(read.at(0)["cells"], QJsonObject{{"A1", "订单错误信息"},
                                                  {"A2", "单号"},
                                                  {"B2", "收件人"},
                                                  {"C2", "电话"},
                                                  {"D2", "错误原因"},
                                                  {"A3", "a1"},
                                                  {"B3", "b1"},
                                                  {"C3", "c1"},
                                                  {"D3", "d1"},
                                                  {"F3", "over the number"},
                                                  {"A4", "a2"},
                                                  {"B4", "新"},
                                                  {"C4", "值"}});
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.at(3), (QVariantList{"a2", "新", "值", QString(), QString(), QString()}));
}

void TestXlsTemplate::templateWithoutTextsAndWithRowIndex()
{
    // A workbook without a table of texts, whose sheet has an index of its
    // row blocks and a DBCELL after its block (as Excel writes them): the
    // texts get a table of their own, index and DBCELL go (their offsets
    // would be wrong), the number cell the new text meets is replaced.
    QByteArray xf = le16(0) + le16(0) + le16(0xFFF5) + le16(0x0020) + le16(0xF400) + le32(0)
                    + le32(0) + le16(0x20C0);
    QByteArray globals = record(0x0809, le16(0x0600) + le16(0x0005) + le32(0) + le32(0) + le32(6));
    globals += record(0x0031, le16(200) + le16(0) + le16(0x7FFF) + le16(400) + le16(0) + le32(0)
                                  + QByteArray("\x05\x00"
                                               "Arial",
                                               7));
    for (int i = 0; i < 16; ++i)
        globals += record(0x00E0, i < 15 ? xf : xf.left(4) + le16(0x0001) + xf.mid(6));
    const int boundSheetAt = globals.size() + 4;
    globals += record(0x0085, le32(0) + le16(0)
                                  + QByteArray("\x04\x00"
                                               "Data",
                                               6));
    globals += record(0x000A, {});
    QByteArray sheet = record(0x0809, le16(0x0600) + le16(0x0010) + le32(0) + le32(0) + le32(6));
    const int indexAt = globals.size() + sheet.size();
    sheet += record(0x020B, le32(0) + le32(0) + le32(1) + le32(0) + le32(0));
    sheet += record(0x0200, le32(0) + le32(1) + le16(0) + le16(2) + le16(0));
    const int rowAt = globals.size() + sheet.size();
    sheet += record(0x0208,
                    le16(0) + le16(0) + le16(2) + le16(0x00FF) + le32(0) + le16(0x0100) + le16(15));
    auto number = [](int column, double value) {
        QByteArray bits(8, 0);
        memcpy(bits.data(), &value, 8);
        return record(0x0203, le16(0) + le16(quint16(column)) + le16(15) + bits);
    };
    sheet += number(0, 1.5) + number(1, 2.5);
    const int dbCellAt = globals.size() + sheet.size();
    sheet += record(0x00D7, le32(quint32(dbCellAt - rowAt)) + le16(20));
    sheet += record(0x023E, le16(0x06B6) + le16(0) + le16(0) + le32(64) + le32(0) + le32(0));
    sheet += record(0x000A, {});
    QByteArray stream = globals + sheet;
    stream.replace(boundSheetAt, 4, le32(quint32(globals.size())));
    stream.replace(indexAt + 4 + 16, 4, le32(quint32(dbCellAt)));
    stream.append(QByteArray(4096, '\0'));

    const QString path = out(QStringLiteral("index.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(CfbWriter::buildSingle(QStringLiteral("Workbook"), stream));
    }
    Table before;
    QVERIFY(libxl_controller::importRows(path, before));
    QCOMPARE(before, (Table{{1.5, 2.5}}));

    QVERIFY(libxl_controller::exportRows(path, 0, 1, {{"替换"}, {"新行", "第二"}}, false));
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    // The second row is written as wide as the first.
    QCOMPARE(back, (Table{{1.5, QStringLiteral("替换")}, {QString(), QStringLiteral("新行")}}));
    CfbFile cfb;
    QByteArray filled;
    QVERIFY(cfb.open(readAll(path)));
    QVERIFY(cfb.readStream(QStringLiteral("Workbook"), &filled));
    const QList<quint16> types = recordTypes(filled);
    QCOMPARE(types.count(0x00FC), 1);                       // SST
    QCOMPARE(types.count(0x00FF), 1);                       // EXTSST
    QCOMPARE(types.count(0x020B), 0);                       // INDEX
    QCOMPARE(types.count(0x00D7), 0);                       // DBCELL
    QVERIFY(types.indexOf(0x00FC) < types.indexOf(0x000A)); // in the globals

    QProcess p;
    p.start(kPython, {QStringLiteral("-c"),
                      QStringLiteral("import sys, json, xlrd\n"
                                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "print(json.dumps([s.name] + [s.row_values(r) for r in "
                                     "range(s.nrows)], ensure_ascii=False))"),
                      path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput().trimmed()),
             QStringLiteral("[\"Data\", [1.5, \"替换\"], [\"\", \"新行\"]]"));
}

void TestXlsTemplate::damagedTemplateKeepsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = readAll(m_folders.templatePath());
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut in half") << good.left(good.size() / 2);
    QTest::newRow("text file") << QByteArray("单号,收件人\n1,2\n");
    QByteArray noWorkbook = good;
    const int at = noWorkbook.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    QVERIFY(at > 0);
    noWorkbook[at] = 'X';
    QTest::newRow("no workbook stream") << noWorkbook;
}

void TestXlsTemplate::damagedTemplateKeepsFile()
{
    QFETCH(QByteArray, file);
    const QString path = out(QStringLiteral("damaged.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QVERIFY(!libxl_controller::exportRows(path, 2, 0, {{QStringLiteral("x")}}, false));
    QCOMPARE(readAll(path), file);
    QByteArray built;
    XlsWriter writer;
    QVERIFY(!writer.buildFilled(file, WorkbookSheet(), &built));
    QVERIFY(!writer.errorString().isEmpty());
}

void TestXlsTemplate::mutatedTemplatesNeverCrash()
{
    // Bytes of the template changed at seeded positions, one position at a
    // time: each fill ends, and a file it gives is read back with the new
    // cells in place.
    const QByteArray base = readAll(m_folders.templatePath());
    QVERIFY(!base.isEmpty());
    WorkbookSheet cells;
    cells.setCell(2, 0, WorkbookCell::ofText(QStringLiteral("新值")));
    cells.setCell(3, 1, WorkbookCell::ofText(QStringLiteral("second")));
    // Most positions fall on the records of the workbook stream (not on the
    // zeros that pad it), the others anywhere in the file.
    CfbFile cfb;
    QByteArray stream;
    QVERIFY(cfb.open(base));
    QVERIFY(cfb.readStream(QStringLiteral("Workbook"), &stream));
    int used = stream.size();
    while (used > 0 && stream.at(used - 1) == 0)
        --used;
    const int streamAt = base.indexOf(stream.left(64));
    QVERIFY(streamAt >= 512 && used > 1000);
    QRandomGenerator random(16);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray mutated = base;
        const int at = i % 4 ? streamAt + random.bounded(used) : random.bounded(mutated.size());
        mutated[at] = char(mutated.at(at) ^ char(1 + random.bounded(255)));
        XlsWriter writer;
        QByteArray file;
        if (!writer.buildFilled(mutated, cells, &file)) {
            ++refused;
            QVERIFY(!writer.errorString().isEmpty());
            continue;
        }
        QList<QVariantList> before, rows;
        if (!readXlsFirstSheet(mutated, &before))
            continue; // the template was unreadable to begin with
        ++accepted;
        QString error;
        QVERIFY2(readXlsFirstSheet(file, &rows, &error),
                 qPrintable(QStringLiteral("byte %1: %2").arg(at).arg(error)));
        // The new cells sit one row and one column apart, wherever the used
        // rectangle of the changed template begins.
        int row = -1, column = -1;
        for (int r = 0; r < rows.size() && row < 0; ++r) {
            column = rows.at(r).indexOf(QStringLiteral("新值"));
            if (column >= 0)
                row = r;
        }
        QVERIFY2(row >= 0, qPrintable(QStringLiteral("byte %1: new text missing").arg(at)));
        QCOMPARE(rows.value(row + 1).value(column + 1).toString(), QStringLiteral("second"));
    }
    qInfo("mutations: %d accepted, %d refused", accepted, refused);
    QVERIFY(accepted > 0);
    QVERIFY(refused > 0);
}

NQP_TEST_MAIN(TestXlsTemplate)
#include "tst_xlstemplate.moc"
