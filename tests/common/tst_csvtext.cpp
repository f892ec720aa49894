// A quote left open in a CSV file: the records after it would fold into one
// field and vanish without a word, so every reader of CSV files (the
// splitter, the row stream of the order import, the whole-table readers)
// refuses such a file and names the row where the quote opened, also when
// the record crosses the stream's slices; well-formed quoting, line breaks
// inside quoted fields included, still reads as before.

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include "common/CsvText.h"
#include "common/ImportRowStream.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"

using Table = QList<QVariantList>;

namespace {

QStringList firstCells(const Table &table)
{
    QStringList cells;
    for (const QVariantList &row : table)
        cells << row.value(0).toString();
    return cells;
}

} // namespace

class TestCsvText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("quotes.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(content) != content.size())
            return QString();
        return path;
    }

private slots:
    void openQuote_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("openRow");       // 0: the file reads
        QTest::addColumn<QStringList>("before"); // first cells handed over before it
        QTest::addColumn<int>("filler");        // a first record of this many bytes

        const QStringList heads{"单号", "KX001"};
        for (int filler : {0, (1 << 20) - 7}) {
            const QString slices = filler ? QStringLiteral(" across slices") : QString();
            QTest::addRow("open to the end%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,深圳\nKX002,\"南山区,8号\nKX003,福田\nKX004,罗湖\n")
                << 3 << heads << filler;
            QTest::addRow("closed by a stray quote rows later%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,深圳\nKX002,\"南山区8号\nKX003,福田\nKX004,\"罗湖\",1\n")
                << 3 << heads << filler;
            QTest::addRow("closed by a quote inside a later field%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,深圳\nKX002,\"南山区8号\nKX003,5\"门\n")
                << 3 << heads << filler;
            QTest::addRow("open in the last line, no line end%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,深圳\nKX002,\"南山") << 3 << heads << filler;
            QTest::addRow("open in the title row%s", qPrintable(slices))
                << QByteArray("\"单号,地址\nKX001,深圳\n") << 1 << QStringList() << filler;
            // Well-formed files read whole.
            QTest::addRow("line breaks inside quotes%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,\"深圳\r\n南山\",x\nKX002,\"a\"\"b\nc\"\n")
                << 0 << QStringList{"单号", "KX001", "KX002"} << filler;
            QTest::addRow("text after a closing quote on one line%s", qPrintable(slices))
                << QByteArray("单号,地址\nKX001,\"深圳\"南山\nKX002,a\"b\n") << 0
                << QStringList{"单号", "KX001", "KX002"} << filler;
        }
    }

    // The splitter, the stream and the whole-table readers agree.
    void openQuote()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, openRow);
        QFETCH(QStringList, before);
        QFETCH(int, filler);
        if (filler) {
            // A first record that fills the stream's first slice but for a
            // few bytes, so the later records cross into the next one.
            content = QByteArray(filler, 'k') + '\n' + content;
            before.prepend(QString(filler, QLatin1Char('k')));
            if (openRow)
                ++openRow;
        }

        int splitRow = -1;
        Table split;
        QCOMPARE(CsvText::split(CsvText::decode(content), split, &splitRow), openRow == 0);
        QCOMPARE(splitRow, openRow);
        QCOMPARE(firstCells(split), before);

        const QString path = write(content);
        QVERIFY(!path.isEmpty());
        Table streamed;
        ImportRowStream stream;
        const bool read = stream.read(path, [&](QVariantList &row, double) {
            streamed << row;
            return true;
        });
        QCOMPARE(read, openRow == 0);
        QCOMPARE(firstCells(streamed), before);
        const QString reason =
            openRow ? QStringLiteral("第%1行的引号没有闭合，其后的行无法读取，文件未导入").arg(openRow)
                    : QString();
        QCOMPARE(stream.reason(), reason);
        QString refusal;
        QCOMPARE(CsvText::streamFile(path, [](QVariantList &, double) { return true; }, &refusal),
                 openRow == 0);
        QCOMPARE(refusal, reason);

        // The whole-table readers give nothing rather than a short table.
        Table whole;
        QVERIFY(libxl_controller::importRows(path, whole));
        QCOMPARE(firstCells(whole), openRow ? QStringList() : before);
        QCOMPARE(firstCells(kx_excel_fast::readCsv(path)), openRow ? QStringList() : before);
        refusal.clear();
        whole.clear();
        QCOMPARE(CsvText::readFile(path, CsvText::kMaxFileSize, whole, &refusal), openRow == 0);
        QCOMPARE(refusal, reason);
    }

    // A handler that stops the read early is no failure, whatever follows.
    void stopBeforeTheOpenQuote()
    {
        const QString path = write("单号\nKX001\n\"KX002\nKX003\n");
        int rows = 0;
        QString refusal;
        QVERIFY(CsvText::streamFile(path, [&](QVariantList &, double) { return ++rows < 2; },
                                    &refusal));
        QCOMPARE(rows, 2);
        QVERIFY(refusal.isEmpty());
    }
};

NQP_TEST_MAIN(TestCsvText)
#include "tst_csvtext.moc"
