#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "FailingDevice.h"
#include "common/CfbFile.h"
#include "common/CfbWriter.h"
#include "common/XlsReader.h"
#include "common/XlsWriter.h"
#include "common/libxl_controller.h"

using Table = QList<QVariantList>;
Q_DECLARE_METATYPE(Table)

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QByteArray runPeer(const QStringList &arguments)
{
    QProcess process;
    process.start(kPython, QStringList{testDataPath(QStringLiteral("xls_peer.py"))} + arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "xls_peer.py" << arguments
                             << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// The sheets a peer reads: [{"name", "cells": {"A1": ...}, ...}].
QJsonArray peerSheets(const QString &mode, const QString &path)
{
    return QJsonDocument::fromJson(runPeer({mode, path})).object().value("sheets").toArray();
}

QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// The file converted to .xlsx by LibreOffice (its own profile folder under
// work), read by openpyxl; empty when the conversion fails.
QJsonArray officeSheets(const QString &path, const QString &work)
{
    const QString outDir = work + QStringLiteral("/converted");
    QDir().mkpath(outDir);
    QProcess p;
    p.start(soffice(),
            {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
             QStringLiteral("--outdir"), outDir, path});
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QString base = QFileInfo(path).completeBaseName();
    return peerSheets(QStringLiteral("openpyxl"),
                      outDir + QLatin1Char('/') + base + QStringLiteral(".xlsx"));
}

QString coordinate(int row, int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name + QString::number(row + 1);
}

// What a table written from (row, column) shows: every row as wide as the
// first, texts only, empty texts left out.
QJsonObject expectedCells(const Table &rows, int startRow = 0, int startColumn = 0)
{
    QJsonObject cells;
    const int width = rows.isEmpty() ? 0 : rows.first().size();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < width && c < rows.at(r).size(); ++c) {
            const QString text = rows.at(r).at(c).toString();
            if (!text.isEmpty())
                cells.insert(coordinate(startRow + r, startColumn + c), text);
        }
    }
    return cells;
}

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

// Cells of one sheet compared as sorted JSON, so that a mismatch shows itself.
void compareCells(const QJsonValue &actual, const QJsonObject &expected)
{
    const QJsonObject a = actual.toObject();
    if (a == expected)
        return;
    QStringList diff;
    for (auto it = expected.begin(); it != expected.end() && diff.size() < 5; ++it) {
        if (a.value(it.key()) != it.value())
            diff << it.key() + QStringLiteral(": expected ") + it.value().toVariant().toString()
                        + QStringLiteral(", got ") + a.value(it.key()).toVariant().toString();
    }
    for (auto it = a.begin(); it != a.end() && diff.size() < 10; ++it) {
        if (!expected.contains(it.key()))
            diff << it.key() + QStringLiteral(": unexpected ") + it.value().toVariant().toString();
    }
    QFAIL(qPrintable(QStringLiteral("%1 cells, expected %2: ").arg(a.size()).arg(expected.size())
                     + diff.join(QStringLiteral("; "))));
}

// The table our reader gives for a written one: the used rectangle, texts.
Table expectedTable(const Table &rows)
{
    Table table;
    const int width = rows.isEmpty() ? 0 : rows.first().size();
    for (const QVariantList &row : rows) {
        QVariantList cells;
        for (int c = 0; c < width; ++c)
            cells << QVariant(c < row.size() ? row.at(c).toString() : QString());
        table << cells;
    }
    return table;
}

QString distinctText(int i)
{
    // Latin, Chinese and mixed texts of lengths that cut texts at record ends.
    switch (i % 3) {
    case 0:
        return QStringLiteral("text-%1-").arg(i).repeated(1 + i % 11);
    case 1:
        return QStringLiteral("中文%1").arg(i).repeated(1 + i % 13);
    default:
        return QStringLiteral("é%1中").arg(i);
    }
}

QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

QByteArray record(quint16 type, const QByteArray &data)
{
    return le16(type) + le16(quint16(data.size())) + data;
}

// The types of the records of a stream, in order.
QList<quint16> recordTypes(const QByteArray &stream)
{
    QList<quint16> types;
    for (int pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = quint8(stream[pos]) | quint8(stream[pos + 1]) << 8;
        const int length = quint8(stream[pos + 2]) | quint8(stream[pos + 3]) << 8;
        if (type == 0 && length == 0)
            break; // the padding after the last sheet
        types << type;
        pos += 4 + length;
    }
    return types;
}

} // namespace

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

    void templateFillKeepsTemplate();
    void templateFillReplacesCells();
    void templateFromSpreadsheetProgram();
    void templateWithoutTextsAndWithRowIndex();
    void damagedTemplateKeepsFile_data();
    void damagedTemplateKeepsFile();
    void mutatedTemplatesNeverCrash();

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
    QTest::addColumn<bool>("office");

    QTest::newRow("Chinese texts, numbers and dates as texts")
        << "新建.xls"
        << Table{{"单号", "收件人", "重量", "日期"},
                 {"KX1234567890", "张三（北京）", 1.5, QDate(2026, 3, 5)},
                 {13800138000.0, "Zoë ünïcode", "😀 emoji", "tab\tand\nnewline"}}
        << true;
    QTest::newRow("empty cells, ragged rows, .et")
        << "ragged.et"
        << Table{{"a", "", "c"}, {"d", "e", "f", "extra", "more"}, {"g"}, {}, {"", "", "z"}}
        << true;
    Table many;
    for (int i = 0; i < 10000; ++i)
        many << QVariantList{distinctText(i), QStringLiteral("重复"), QString::number(i)};
    QTest::newRow("10,000 distinct texts over CONTINUE records") << "many.xls" << many << true;
}

void TestXlsWriter::newBookReadByPeers()
{
    QFETCH(QString, name);
    QFETCH(Table, rows);
    QFETCH(bool, office);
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
    if (QTest::currentTestFailed())
        return;

    if (!office)
        return;
    if (soffice().isEmpty())
        QSKIP("soffice (LibreOffice) is not installed: the third reader is missing");
    const QJsonArray seen = officeSheets(copy, m_out->path());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    compareCells(seen.at(0)["cells"], expectedCells(rows));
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

    if (soffice().isEmpty())
        QSKIP("soffice (LibreOffice) is not installed: the third reader is missing");
    const QJsonArray seen = officeSheets(copy, m_out->path());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    QVERIFY(seen.at(0)["cells"].toObject().isEmpty());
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

void TestXlsWriter::templateFillKeepsTemplate()
{
    ClientLogCapture log;
    const QString path = templateCopy(QStringLiteral("commit_error.xls"));
    QVERIFY(!path.isEmpty());
    const Table rows{{"KX001", "李雷", "13800138000", "地址不全"},
                     {"KX002", "韩梅梅", 13912345678.0, "电话错误", "extra"},
                     {"KX003"}};
    QVERIFY(libxl_controller::exportRows(path, 2, 0, rows, false));
    QCOMPARE(log.count(QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出保存成功.")), 1);

    const QJsonArray before = peerSheets(QStringLiteral("xlrd"), m_made.filePath("template.xls"));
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
    QJsonObject expected = expectedCells(rows, 2, 0);
    expected.insert("A1", "订单错误信息");
    const QStringList titles{"单号", "收件人", "电话", "错误原因"};
    for (int c = 0; c < titles.size(); ++c)
        expected.insert(coordinate(1, c), titles.at(c));
    expected.insert("F3", 42.0); // a template cell beside the table stays
    compareCells(first["cells"], expected);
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
    QVERIFY(original.open(readAll(m_made.filePath("template.xls"))));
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

    if (soffice().isEmpty())
        QSKIP("soffice (LibreOffice) is not installed: the third reader is missing");
    const QJsonArray seen = officeSheets(path, m_out->path());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("模板"));
    QCOMPARE(seen.at(1)["name"].toString(), QStringLiteral("说明"));
    compareCells(seen.at(0)["cells"], expected);
    QCOMPARE(compact(seen.at(0)["merged"]), QStringLiteral("[\"A1:D1\"]"));
    const QJsonArray bold = seen.at(0)["bold"].toArray();
    QVERIFY2(bold.contains("A1") && bold.contains("D2") && !bold.contains("A3"),
             qPrintable(compact(bold)));
    const QJsonObject widths = seen.at(0)["widths"].toObject();
    QVERIFY2(widths["A"].toDouble() > 15 && widths["D"].toDouble() > 30,
             qPrintable(compact(widths)));
    compareCells(seen.at(1)["cells"], QJsonObject{{"A1", "第二张表"}, {"B4", 7.0}});
}

void TestXlsWriter::templateFillReplacesCells()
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

void TestXlsWriter::templateFromSpreadsheetProgram()
{
    // LibreOffice lays a file out in its own way: a workbook stream small
    // enough for the compound file's mini stream, formats of its own, empty
    // title cells as MULBLANK records.
    if (soffice().isEmpty())
        QSKIP("soffice (LibreOffice) is not installed: no template from a spreadsheet program");
    const QString work = m_out->filePath(QStringLiteral("office"));
    QVERIFY(QDir().mkpath(work));
    QProcess p;
    p.start(soffice(),
            {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
             QStringLiteral("--outdir"), work, m_made.filePath(QStringLiteral("template.xls"))});
    QVERIFY(p.waitForFinished(300000));
    const QString path = work + QStringLiteral("/template.xls");
    CfbFile cfb;
    QByteArray stream;
    QVERIFY(cfb.open(readAll(path)));
    QVERIFY(cfb.readStream(QStringLiteral("Workbook"), &stream));
    QVERIFY(stream.size() < 4096);

    const QJsonArray before = peerSheets(QStringLiteral("xlrd"), path);
    const Table rows{{"KX001", "李雷", "13800138000", "地址不全"}, {"KX002", "韩梅梅"}};
    QVERIFY(libxl_controller::exportRows(path, 2, 0, rows, false));
    const QJsonArray after = peerSheets(QStringLiteral("xlrd"), path);
    QCOMPARE(after.size(), 2);
    QCOMPARE(compact(after.at(1)), compact(before.at(1)));
    for (const char *key : {"widths", "merged", "bold"})
        QCOMPARE(compact(after.at(0)[key]), compact(before.at(0)[key]));
    QJsonObject expected = before.at(0)["cells"].toObject();
    const QJsonObject added = expectedCells(rows, 2, 0);
    for (auto it = added.begin(); it != added.end(); ++it)
        expected.insert(it.key(), it.value());
    compareCells(after.at(0)["cells"], expected);
    Table back;
    QVERIFY(libxl_controller::importRows(path, back));
    QCOMPARE(back.at(3).at(1).toString(), QStringLiteral("韩梅梅"));

    const QJsonArray seen = officeSheets(path, work);
    QCOMPARE(seen.size(), 2);
    compareCells(seen.at(0)["cells"], expected);
    QCOMPARE(compact(seen.at(0)["merged"]), QStringLiteral("[\"A1:D1\"]"));
}

void TestXlsWriter::templateWithoutTextsAndWithRowIndex()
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

void TestXlsWriter::damagedTemplateKeepsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = readAll(m_made.filePath(QStringLiteral("template.xls")));
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut in half") << good.left(good.size() / 2);
    QTest::newRow("text file") << QByteArray("单号,收件人\n1,2\n");
    QByteArray noWorkbook = good;
    const int at = noWorkbook.indexOf(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    QVERIFY(at > 0);
    noWorkbook[at] = 'X';
    QTest::newRow("no workbook stream") << noWorkbook;
}

void TestXlsWriter::damagedTemplateKeepsFile()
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

void TestXlsWriter::mutatedTemplatesNeverCrash()
{
    // Bytes of the template changed at seeded positions, one position at a
    // time: each fill ends, and a file it gives is read back with the new
    // cells in place.
    const QByteArray base = readAll(m_made.filePath(QStringLiteral("template.xls")));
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
