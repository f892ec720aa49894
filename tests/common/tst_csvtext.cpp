// The encoding of a CSV file is judged from a bounded stretch of it, and
// still right for the files clerks save: UTF-8 with and without a byte-order
// mark, GBK and GB18030 from the Chinese code page, Chinese that starts late
// in the file, a character cut where the judged stretch or a read slice ends,
// the code page's euro sign (0x80); a read stopped after the head reads no
// further. A file judged UTF-8 from a stretch that GBK also passes (牛) is
// read in the code page once a later byte shows it, before any row is
// handed, by every reader; a file neither encoding reads is refused.
//
// A quote left open in a CSV file: the records after it would fold into one
// field and vanish without a word, so every reader of CSV files (the
// splitter, the row stream of the order import, the whole-table readers)
// refuses such a file and names the row where the quote opened, also when
// the record crosses the stream's slices; well-formed quoting, line breaks
// inside quoted fields included, still reads as before.

#include "FailingDevice.h"
#include "MadeUpAddresses.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>

#include "common/CsvText.h"
#include "common/ImportRowStream.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"

using Table = QList<QVariantList>;

namespace {

QByteArray encoded(const char *codec, const QString &text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

QList<QStringList> cells(const Table &table)
{
    QList<QStringList> out;
    for (const QVariantList &row : table) {
        QStringList texts;
        for (const QVariant &cell : row)
            texts << cell.toString();
        out << texts;
    }
    return out;
}

// A head whose only Chinese character is 牛 in GBK (valid UTF-8 too).
QByteArray oxHead()
{
    return QByteArray("name,count\n\xC5\xA3,1\n");
}

QStringList firstCells(const Table &table)
{
    QStringList cells;
    for (const QVariantList &row : table)
        cells << row.value(0).toString();
    return cells;
}

// The entries as a CSV file's lines, the title row first.
QString bookText(const QList<MadeUpAddress> &entries)
{
    QString text = QStringLiteral("联系人,公司名称,手机号码,地址,备注\n");
    for (const MadeUpAddress &entry : entries)
        text += QStringList{entry.name, entry.company, entry.mobile, entry.street, entry.remark}.join(
                    QLatin1Char(','))
                + QLatin1Char('\n');
    return text;
}

// The lines of bytes in which UTF-8 would read a Chinese character
// somewhere: a byte E4 to E9 followed by two continuation bytes.
int linesLookingUtf8(const QByteArray &bytes)
{
    int lines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        const auto *b = reinterpret_cast<const unsigned char *>(line.constData());
        for (int i = 0; i + 2 < line.size(); ++i) {
            if (b[i] >= 0xE4 && b[i] <= 0xE9 && (b[i + 1] & 0xC0) == 0x80
                && (b[i + 2] & 0xC0) == 0x80) {
                ++lines;
                break;
            }
        }
    }
    return lines;
}

// Whether another reader of GB18030 (Python's codec) takes the bytes
// without a fault.
bool gb18030Reads(const QByteArray &bytes)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; sys.stdin.buffer.read().decode('gb18030')")});
    if (!python.waitForStarted(30000))
        return false;
    python.write(bytes);
    python.closeWriteChannel();
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit
           && python.exitCode() == 0;
}

// Whether the bytes are valid UTF-8.
bool utf8Reads(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Lines of plain ASCII (a waybill number and a phone number), at least
// size characters of them.
QString asciiLines(int size)
{
    QString text;
    while (text.size() < size)
        text += QStringLiteral("KX0001234567,13800000000\n");
    return text;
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

    void encoding_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");

        const QString book = QStringLiteral("联系人,地址,备注\n张三,广东省深圳市南山区,㐀号楼\n");
        const QString plain = QStringLiteral("联系人,地址\n张三,广东省深圳市南山区\n");
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + book.toUtf8() << book;
        QTest::newRow("UTF-8 without byte-order mark") << book.toUtf8() << book;
        QTest::newRow("GBK") << encoded("GBK", plain) << plain;
        // 㐀 takes four bytes in GB18030; GBK has no such character.
        QTest::newRow("GB18030 with a four-byte character") << encoded("GB18030", book) << book;

        // Two slices of ASCII before the first Chinese character.
        QString late = QStringLiteral("name,phone\n");
        while (late.size() < (2 << 20))
            late += QStringLiteral("KX0001234567,13800000000\n");
        QTest::newRow("UTF-8, first Chinese character after 2 MiB")
            << (late + book).toUtf8() << late + book;
        QTest::newRow("GBK, first Chinese character after 2 MiB")
            << encoded("GBK", late + plain) << late + plain;

        // Three-byte characters from the first one on: the judged stretch
        // (65,536 bytes) ends one byte into a character.
        QString cut = QStringLiteral("a,b\n");
        for (int i = 0; i < CsvText::kJudgedBytes / 3 + 10; ++i)
            cut += QChar(0x4E2D + i % 50);
        cut += QStringLiteral(",深圳\n");
        QVERIFY((CsvText::kJudgedBytes % 3) != 0);
        QTest::newRow("UTF-8 character cut by the judged stretch") << cut.toUtf8() << cut;
        // The first Chinese character crosses the end of the first 1 MiB slice.
        QString slice = QString((1 << 20) - 1, QLatin1Char('k')) + QStringLiteral(",深圳\n");
        QTest::newRow("UTF-8 character cut by a read slice") << slice.toUtf8() << slice;
        QTest::newRow("GBK character cut by a read slice")
            << encoded("GBK", slice) << slice;
        // A file whose only Chinese character is its last.
        QTest::newRow("GBK, one character at the very end")
            << encoded("GBK", QStringLiteral("a,b\n1,中")) << QStringLiteral("a,b\n1,中");

        // The code page has the euro sign at 0x80, which GB18030 lacks.
        const QByteArray euro(1, '\x80');
        QTest::newRow("GBK with the euro sign")
            << encoded("GBK", QStringLiteral("联系人,价格\n张三,")) + euro + "5\n"
            << QStringLiteral("联系人,价格\n张三,€5\n");
        QTest::newRow("the euro sign alone") << QByteArray("a,b\n1,") + euro + "5\n"
                                             << QStringLiteral("a,b\n1,€5\n");
        // 牛 is C5 A3 in GBK, a valid UTF-8 character too: the judged stretch
        // reads as UTF-8, and a later byte that UTF-8 has not shows the
        // file is the code page's, in the first slice or in a later one.
        QVERIFY(encoded("GBK", QStringLiteral("牛")) == QByteArray("\xC5\xA3"));
        const QString ascii = asciiLines(CsvText::kJudgedBytes + 1000);
        const QString far = asciiLines(2 << 20);
        const QString chinese = QStringLiteral("张三,广东省深圳市南山区\n李四,北京市海淀区\n");
        const QByteArray oxBytes = oxHead();
        const QString oxText = QStringLiteral("name,count\n牛,1\n");
        QTest::newRow("GBK: 牛, 64 KiB of ASCII, more Chinese")
            << oxBytes + ascii.toLatin1() + encoded("GBK", chinese) << oxText + ascii + chinese;
        QTest::newRow("GBK: 牛, 2 MiB of ASCII, more Chinese")
            << oxBytes + far.toLatin1() + encoded("GBK", chinese) << oxText + far + chinese;
        QTest::newRow("GBK: 牛, 64 KiB of ASCII, a late byte UTF-8 has not (the euro sign)")
            << oxBytes + ascii.toLatin1() + QByteArray("1,\x80\n") << oxText + ascii + "1,€\n";

        // Address books of the code page as clerks keep them, written by
        // three encoders. Many of their lines hold bytes that UTF-8 would
        // read as a Chinese character here and there; none is UTF-8 whole.
        for (quint32 seed : {1u, 2u, 3u}) {
            const QString book = bookText(madeUpAddresses(400, seed));
            const QByteArray qt = encoded("GBK", book);
            QVERIFY(linesLookingUtf8(qt) > 50);
            QTest::addRow("GBK address book %u, Qt's encoder", seed) << qt << book;
            for (const char *encoder : {"iconv", "python"}) {
                const QByteArray bytes = encodeGbkWith(QLatin1String(encoder), book);
                QCOMPARE(bytes, qt);
                QTest::addRow("GBK address book %u, %s", seed, encoder) << bytes << book;
            }
            QTest::addRow("GB18030 address book %u", seed) << encoded("GB18030", book) << book;
            QTest::addRow("UTF-8 address book %u", seed) << book.toUtf8() << book;
        }
        // A line whose only Chinese is a rare name is valid UTF-8 whole by
        // chance (濮鸿博 reads as two other characters there); one such line,
        // or a few among many lines of the code page, is no UTF-8 line.
        const QString rare = QStringLiteral("濮鸿博,,13800000000,,\n");
        QVERIFY(utf8Reads(encoded("GBK", rare)));
        const QString small = QStringLiteral("联系人,手机号码\n") + rare + QStringLiteral("张三,13900000000\n");
        QTest::newRow("GBK: a line valid UTF-8 whole") << encoded("GBK", small) << small;
        const QString smallEuro = QStringLiteral("联系人,价格\n") + rare;
        QTest::newRow("GBK: a line valid UTF-8 whole, the euro sign")
            << encoded("GBK", smallEuro) + "1,\x80\n" << smallEuro + "1,€\n";
        QString rareTwice = bookText(madeUpAddresses(60, 4));
        rareTwice.insert(rareTwice.indexOf(QLatin1Char('\n')) + 1, rare);
        rareTwice += rare;
        QTest::newRow("GBK address book, two lines valid UTF-8 whole")
            << encoded("GBK", rareTwice) << rareTwice;
    }

    // The whole text, the stream and the whole-table reader read alike.
    void encoding()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QCOMPARE(CsvText::decode(content), text);
        Table expected;
        QVERIFY(CsvText::split(text, expected));

        const QString path = write(content);
        QVERIFY(!path.isEmpty());
        Table streamed;
        QVERIFY(CsvText::streamFile(path, [&](QVariantList &row, double) {
            streamed << row;
            return true;
        }));
        QCOMPARE(cells(streamed), cells(expected));
        Table whole;
        QVERIFY(CsvText::readFile(path, CsvText::kMaxFileSize, whole));
        QCOMPARE(cells(whole), cells(expected));
        // The order import's row stream: each row once, as the text has it.
        Table imported;
        ImportRowStream stream;
        QVERIFY(stream.read(path, [&](QVariantList &row, double) {
            imported << row;
            return true;
        }));
        QCOMPARE(cells(imported), cells(expected));
        // The head read of the address-book import, from its first slice:
        // a late byte there reads the file again before a row is handed.
        Table head;
        QString refusal;
        const bool headRead = CsvText::streamFile(
            path,
            [&](QVariantList &row, double) {
                head << row;
                return head.size() < 2;
            },
            &refusal, CsvText::Use::Look);
        // (One that stops before the byte cannot know: 牛 followed by 2 MiB
        // of ASCII reads as UTF-8 there; the import reads it right, above.)
        const bool knowable =
            !content.startsWith(oxHead())
            || content.indexOf(encoded("GBK", QStringLiteral("张三"))) < (1 << 20);
        if (knowable) {
            QVERIFY(headRead);
            QCOMPARE(cells(head), cells(expected).mid(0, 2));
        }

        // Given a byte at a time, each a view of the same buffer, the text
        // comes out the same.
        if (content.size() < 200) {
            CsvText::Decoder decoder;
            QString pieces;
            char buffer = 0;
            for (char byte : content) {
                buffer = byte;
                pieces += decoder.feed(QByteArray::fromRawData(&buffer, 1), false);
            }
            pieces += decoder.feed(QByteArray(), true);
            QCOMPARE(pieces, text);
        }
    }

    // The head of a large file (the address-book import reads its title row
    // and first data row before its dialog shows) is read from the first
    // slice alone: a file that cannot be read beyond it still gives its head.
    void headReadsOneSlice_data()
    {
        QTest::addColumn<QByteArray>("content");
        QString rows = QStringLiteral("联系人,手机号码,地址\n张三,13800000000,广东省深圳市南山区\n");
        while (rows.size() < (4 << 20))
            rows += QStringLiteral("李四,13900000000,北京市海淀区\n");
        QTest::newRow("UTF-8") << rows.toUtf8();
        QTest::newRow("GBK") << encoded("GBK", rows);
    }
    void headReadsOneSlice()
    {
        QFETCH(QByteArray, content);
        FailingDevice device(FailingDevice::kUnlimited, (3 << 20) / 2);
        device.setData(content);
        QVERIFY(device.open(QIODevice::ReadOnly));
        Table head;
        QVERIFY(CsvText::streamDevice(
            device,
            [&](QVariantList &row, double) {
                head << row;
                return head.size() < 2;
            },
            nullptr, CsvText::Use::Look));
        QCOMPARE(cells(head), (QList<QStringList>{{"联系人", "手机号码", "地址"},
                                                 {"张三", "13800000000", "广东省深圳市南山区"}}));
        QCOMPARE(device.failedReads(), 0);
        QVERIFY(device.bytesRead() <= (1 << 20));
        // The whole file fails where the device does.
        QVERIFY(device.seek(0));
        QVERIFY(!CsvText::streamDevice(device, [](QVariantList &, double) { return true; }));
    }

    // Bytes that neither encoding reads whole (UTF-8 with a line of the code
    // page, UTF-8 with its byte-order mark and a later byte it has not, a
    // byte the code page has not) are refused rather than read with
    // replacement characters, by every reader, before any row is handed.
    // So are lines of UTF-8 Chinese among lines of the code page, also where
    // the code page reads them without a fault (runs of an even number of
    // characters: 张三 reads 寮犱笁 there), whichever comes first, the change
    // within or past the judged stretch and the first slice.
    void neitherEncodingReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A read a slice at a time hands rows before it knows: the change
        // comes after the first slice, or the file is known only at its end
        // and ends past the first slice.
        QTest::addColumn<bool>("lateSlice");
        const QString book = QStringLiteral("联系人,地址\n张三丰,深圳\n");
        const QString ascii = asciiLines(CsvText::kJudgedBytes + 1000);
        const QString far = asciiLines(2 << 20);
        const QByteArray gbkLine = encoded("GBK", QStringLiteral("李四,北京\n"));
        QTest::newRow("UTF-8, a line of the code page after 64 KiB")
            << (book + ascii).toUtf8() + gbkLine << false;
        QTest::newRow("UTF-8, a line of the code page after 2 MiB")
            << (book + far).toUtf8() + gbkLine << true;
        QTest::newRow("UTF-8 with byte-order mark, the euro sign of the code page")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("a,b\nc,d\n").toUtf8() + ascii.toLatin1()
                   + "1,\x80\n"
            << false;
        QTest::newRow("GBK with a byte 0xFF") << encoded("GBK", book) + "1,\xFF\n" << false;

        const QByteArray even =
            QStringLiteral("张三,北京朝阳\n李四,上海浦东\n王五,深圳南山\n").toUtf8();
        QVERIFY(gb18030Reads(even));
        QCOMPARE(QTextCodec::codecForName("GB18030")->toUnicode(even).left(10),
                 QStringLiteral("寮犱笁,鍖椾含鏈濋槼"));
        const QByteArray odd =
            QStringLiteral("张三丰,北京市朝阳区\n李四,上海市浦东新区\n").toUtf8();
        QVERIFY(!gb18030Reads(odd));
        const QByteArray codePage =
            encoded("GBK", QStringLiteral("赵六,广州天河\n钱七,杭州西湖区\n"));
        const QByteArray asciiBytes = ascii.toLatin1();
        const QByteArray farBytes = far.toLatin1();
        QTest::newRow("UTF-8 of even runs, then the code page") << even + codePage << false;
        QTest::newRow("the code page, then UTF-8 of even runs") << codePage + even << false;
        QTest::newRow("UTF-8 of odd runs, then the code page") << odd + codePage << false;
        QTest::newRow("the code page, then UTF-8 of odd runs") << codePage + odd << false;
        QTest::newRow("UTF-8 of even runs, 64 KiB of ASCII, the code page")
            << even + asciiBytes + codePage << false;
        QTest::newRow("the code page, 64 KiB of ASCII, UTF-8 of even runs")
            << codePage + asciiBytes + even << false;
        QTest::newRow("UTF-8 of even runs, 2 MiB of ASCII, the code page")
            << even + farBytes + codePage << true;
        QTest::newRow("the code page, 2 MiB of ASCII, UTF-8 of even runs")
            << codePage + farBytes + even << true;
        QTest::newRow("an address book of the code page, one UTF-8 line of even runs")
            << encoded("GBK", bookText(madeUpAddresses(400, 5)))
                   + QStringLiteral("孙八,成都武侯,13800000000,,\n").toUtf8()
            << false;
        // Two lines of a two-character name alone: known once all lines are
        // in (a file within the judged stretch is judged whole).
        const QByteArray shortNames =
            QStringLiteral("张三,13800000000\n李四,13900000000\n").toUtf8();
        QTest::newRow("the code page, two UTF-8 lines of a short name")
            << codePage + shortNames << false;
        QTest::newRow("the code page, 2 MiB of ASCII, two UTF-8 lines of a short name")
            << codePage + farBytes + shortNames << true;
    }
    void neitherEncodingReads()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, lateSlice);
        QString text;
        QVERIFY(!CsvText::decode(content, &text));
        const QString path = write(content);
        QVERIFY(!path.isEmpty());
        int rows = 0;
        QString refusal;
        QVERIFY(!CsvText::streamFile(
            path, [&](QVariantList &, double) { return ++rows > 0; }, &refusal));
        QCOMPARE(rows, 0);
        QCOMPARE(refusal, CsvText::encodingText());
        ImportRowStream stream;
        QVERIFY(!stream.read(path, [&](QVariantList &, double) { return ++rows > 0; }));
        QCOMPARE(rows, 0);
        QCOMPARE(stream.reason(), CsvText::encodingText());
        Table whole;
        refusal.clear();
        QVERIFY(!CsvText::readFile(path, CsvText::kMaxFileSize, whole, &refusal));
        QCOMPARE(refusal, CsvText::encodingText());
        QVERIFY(whole.isEmpty());
        QVERIFY(libxl_controller::importRows(path, whole));
        QVERIFY(whole.isEmpty());
        // A read a slice at a time hands nothing when the first slice shows
        // it, else the rows before, and tells once it knows.
        refusal.clear();
        QVERIFY(!CsvText::streamFile(
            path, [&](QVariantList &, double) { return ++rows > 0; }, &refusal,
            CsvText::Use::Look));
        QCOMPARE(rows > 0, lateSlice);
        QCOMPARE(refusal, CsvText::encodingText());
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
