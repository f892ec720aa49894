// Reading order files row by row for the batch import: the rows are those
// the whole-table reader gives (workbooks made by openpyxl and by hand, CSV
// texts of every quoting form, also where a record crosses the reader's
// slices), without the limits of the whole-table reader (a CSV file beyond
// 64 MiB, a sheet beyond the cell limit), and rows out of order fail.

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include "common/ImportRowStream.h"
#include "common/XlsxReader.h"
#include "common/libxl_controller.h"

using Table = QList<QVariantList>;
Q_DECLARE_METATYPE(Table)

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

bool runPython(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(kPython, QStringList{script} + arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "python failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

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

// The rows streamed from path, with the positions handed over.
bool streamed(const QString &path, Table *rows, QList<double> *positions = nullptr,
              QString *error = nullptr)
{
    ImportRowStream stream;
    const bool ok = stream.read(path, [&](QVariantList &row, double position) {
        rows->append(row);
        if (positions)
            positions->append(position);
        return true;
    });
    if (error)
        *error = stream.errorString();
    return ok;
}

// A streamed row starts at column A: the whole-table row shifted by the
// first used column, the cells after the last one left out.
Table asStreamed(const Table &table, int firstColumn)
{
    Table out;
    for (QVariantList row : table) {
        for (int i = 0; i < firstColumn; ++i)
            row.prepend(QString());
        while (!row.isEmpty() && row.last().toString().isEmpty()
               && row.last().type() == QVariant::String)
            row.removeLast();
        out << row;
    }
    return out;
}

Table trimmed(Table table)
{
    for (QVariantList &row : table) {
        while (!row.isEmpty() && row.last().toString().isEmpty()
               && row.last().type() == QVariant::String)
            row.removeLast();
    }
    return table;
}

// Writes a package of one sheet (tests/common/data/stream_package.py).
bool writePackage(const QString &file, const QString &prefix, int rows, const QString &mode)
{
    return runPython(testDataPath(QStringLiteral("stream_package.py")),
                     {file, prefix, QString::number(rows), mode});
}

} // namespace

class TestImportRowStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess process;
        process.start(kPython, {testDataPath(QStringLiteral("make_workbooks.py")), m_dir.path()});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFile::exists(path(QStringLiteral("c3.xlsx"))));
    }

    // Every workbook the whole-table reader reads gives the same rows.
    void xlsxAsWholeTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("firstColumn");
        QTest::newRow("openpyxl values") << "values.xlsx" << 0;
        QTest::newRow("used cells from C3") << "c3.xlsx" << 2;
        QTest::newRow("first sheet") << "twosheets.xlsx" << 0;
        QTest::newRow("hand-made parts") << "handmade.xlsx" << 0;
        QTest::newRow("comment and CDATA (full reader)") << "commented.xlsx" << 0;
        QTest::newRow("formulas and ISO dates") << "formulas_dates.xlsx" << 0;
        QTest::newRow("1904 dates") << "dates1904.xlsx" << 0;
        QTest::newRow("stored") << "stored.xlsx" << 0;
        QTest::newRow("escapes") << "escapes.xlsx" << 0;
    }

    void xlsxAsWholeTable()
    {
        QFETCH(QString, file);
        QFETCH(int, firstColumn);
        Table whole;
        QVERIFY(libxl_controller::importRows(path(file), whole));
        Table rows;
        QVERIFY(streamed(path(file), &rows));
        QCOMPARE(describe(trimmed(rows)), describe(asStreamed(whole, firstColumn)));
    }

    void damagedXlsxFails_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"bad_crc.xlsx", "truncated.xlsx", "notzip.xlsx", "bad_xml.xlsx",
                                 "bad_sst_index.xlsx", "dtd.xlsx", "missing_sheet.xlsx"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void damagedXlsxFails()
    {
        QFETCH(QString, file);
        Table rows;
        QString error;
        QVERIFY(!streamed(path(file), &rows, nullptr, &error));
        QVERIFY(!error.isEmpty());
    }

    // Sheets far larger than one slice of the reader, with and without a
    // namespace prefix and with rows left out: the same rows as the whole
    // table, in order, the position growing to 1 from early in the part.
    void largeSheetInSlices_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("mode");
        QTest::newRow("default namespace") << "" << "plain";
        QTest::newRow("prefixed elements") << "x:" << "plain";
        QTest::newRow("rows left out") << "" << "gaps";
    }

    void largeSheetInSlices()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, mode);
        const int count = 40000;
        const QString file = path(QStringLiteral("large_%1_%2.xlsx").arg(prefix.size()).arg(mode));
        QVERIFY(writePackage(file, prefix, count, mode));
        Table whole;
        QVERIFY(libxl_controller::importRows(file, whole));
        QCOMPARE(whole.size(), count);
        Table rows;
        QList<double> positions;
        QVERIFY(streamed(file, &rows, &positions));
        QCOMPARE(rows.size(), count);
        QCOMPARE(describe(trimmed(rows)), describe(trimmed(whole)));
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        // The first rows come from a short first slice, so an import can
        // begin storing before much of the part is unzipped.
        QVERIFY2(positions.first() < 0.15, qPrintable(QString::number(positions.first())));
        QCOMPARE(positions.last(), 1.0);
    }

    void rowsOutOfOrderFail()
    {
        const QString file = path(QStringLiteral("backwards.xlsx"));
        QVERIFY(writePackage(file, QString(), 40000, QStringLiteral("backwards")));
        Table rows;
        QString error;
        QVERIFY(!streamed(file, &rows, nullptr, &error));
        QVERIFY2(error.contains(QLatin1String("comes after")), qPrintable(error));
    }

    // The cell limit of the whole-table reader does not stop a stream.
    void cellLimitLeavesStreamAlone()
    {
        const QString file = path(QStringLiteral("limit.xlsx"));
        QVERIFY(writePackage(file, QString(), 200, QStringLiteral("plain")));
        QFile device(file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        XlsxReader limited(XlsxReader::kDefaultPartLimit, 100);
        Table whole;
        QVERIFY(!limited.readTable(&device, &whole));
        int rows = 0;
        QVERIFY(limited.streamRows(&device, [&](QVariantList &, double) {
            ++rows;
            return true;
        }));
        QCOMPARE(rows, 200);
    }

    void handlerStopsTheRead()
    {
        const QString file = path(QStringLiteral("stop.xlsx"));
        QVERIFY(writePackage(file, QString(), 30000, QStringLiteral("plain")));
        int rows = 0;
        ImportRowStream stream;
        QVERIFY(stream.read(file, [&](QVariantList &, double) { return ++rows < 10; }));
        QCOMPARE(rows, 10);
    }

    // CSV texts split as the whole-table reader splits them; the same
    // texts behind a line that fills the reader's first slice but for a few
    // bytes, so a record, a quoted field or a CR LF crosses the slices.
    void csvAsWholeTable_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QList<QByteArray> texts = {
            "a,,b\n",
            "name,\"x,y\"\n",
            "\"单号\",\"备注\"\r\nKX001,\"第一行\r\n第二行, 含\"\"引号\"\"\",13800138000\r\nKX002,短,\"\"\r\n",
            "\"\xD5\xC5\xC8\xFD\n\xB1\xB1\xBE\xA9\",1\n2,\"a,b\"\n",
            "a\"b,\"c\"d,e\n",
            "a,\nb,",
            "a\rb",
            "a\n\nb",
            "a,b\r\nc\r\n",
            "\xEF\xBB\xBF张三,13800138000\n",
            "1.50,007\n",
            "\"\"\"\",\"a\"\"\"\n",
            "",
        };
        for (int i = 0; i < texts.size(); ++i) {
            QTest::addRow("text %d", i) << texts.at(i);
            for (int gap = 1; gap <= 4; ++gap) {
                if (texts.at(i).contains('\xD5') || texts.at(i).startsWith('\xEF'))
                    continue; // GBK and the mark belong at the start
                QByteArray filled(1 << 20, 'k');
                filled.chop(gap + 1);
                filled += '\n';
                QTest::addRow("text %d across slices (%d)", i, gap) << filled + texts.at(i);
            }
        }
    }

    void csvAsWholeTable()
    {
        QFETCH(QByteArray, content);
        const QString file = path(QStringLiteral("lines.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(content), qint64(content.size()));
        out.close();
        Table whole;
        QVERIFY(libxl_controller::importRows(file, whole));
        Table rows;
        QVERIFY(streamed(file, &rows));
        QCOMPARE(describe(rows), describe(whole));
    }

    // Beyond the 64 MiB the whole-table reader takes: every line read.
    void csvBeyondWholeTableLimit()
    {
        const QString file = path(QStringLiteral("big.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray title = QStringLiteral("寄方姓名,寄方联系方式,寄方地址\n").toUtf8();
        out.write(title);
        qint64 lines = 0;
        QByteArray block;
        while (out.size() + block.size() <= (qint64(65) << 20)) {
            block += QStringLiteral("王寄件%1,138%2,\"广东省深圳市南山区科技园一路%1号, 3楼\"\n")
                         .arg(lines)
                         .arg(lines, 8, 10, QLatin1Char('0'))
                         .toUtf8();
            ++lines;
            if (block.size() > (1 << 20)) {
                out.write(block);
                block.clear();
            }
        }
        out.write(block);
        out.close();
        QVERIFY(QFileInfo(file).size() > (qint64(64) << 20));

        Table whole;
        QVERIFY(libxl_controller::importRows(file, whole));
        QVERIFY(whole.isEmpty());

        qint64 count = 0;
        QVariantList last;
        ImportRowStream stream;
        QVERIFY(stream.read(file, [&](QVariantList &row, double) {
            ++count;
            last = row;
            return true;
        }));
        QCOMPARE(count, lines + 1);
        QCOMPARE(last.size(), 3);
        QCOMPARE(last.at(0).toString(), QStringLiteral("王寄件%1").arg(lines - 1));
        QCOMPARE(last.at(2).toString(),
                 QStringLiteral("广东省深圳市南山区科技园一路%1号, 3楼").arg(lines - 1));
    }
};

NQP_TEST_MAIN(TestImportRowStream)
#include "tst_importrowstream.moc"
