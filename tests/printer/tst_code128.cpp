/*
 * Tests the Code 128 encoder and its drawing, from the choice of a code set to a rasterised PDF.
 * Encoded symbols are strings of bar and space widths, which the helpers turn into symbol values
 * or rows of modules to compare with worked values and with zint's output. Drawing is checked
 * through recorded lines, through pixel runs at whole printer dots, and by reading images back
 * with zbar. Tests that need an outside program skip themselves when it is missing.
 */
#include "TestSupport.h"
#include "support/BarcodeTools.h"
#include "support/PaintRecorder.h"

#include "printer/Code128.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <cmath>

namespace {

// The symbol values of a width string, found by looking each symbol's widths
// up in the table (the stop symbol is the last seven digits).
QList<int> symbolValues(const QString &bars)
{
    QList<int> values;
    const QStringList &widths = Code128Tables::widths();
    int pos = 0;
    while (pos < bars.size()) {
        // A symbol has six widths and the stop seven, so the string is 6k + 7 long and exactly
        // seven are left just at the stop. Widths that are not in the table give -1, which no
        // expected list holds.
        const int length = bars.size() - pos == 7 ? 7 : 6;
        values.append(widths.indexOf(bars.mid(pos, length)));
        pos += length;
    }
    return values;
}

// Bar and space widths as a row of modules, "1" for black.
QString moduleRow(const QString &bars)
{
    QString row;
    // Widths alternate from a bar, so even places are black: "2331112" becomes 11 000 111 0 1 0
    // 11.
    for (int i = 0; i < bars.size(); ++i)
        row += QString(bars.at(i).digitValue(), i % 2 == 0 ? QLatin1Char('1') : QLatin1Char('0'));
    return row;
}

// zint's modules of a one-row symbol: --dump writes them as hexadecimal bytes,
// the last group padded with zeros.
QString zintRow(int symbology, const QString &text, QString *error)
{
    const QByteArray out =
        BarcodeTools::run(QStringLiteral("/usr/bin/zint"),
                          {QStringLiteral("--dump"), QStringLiteral("-b"),
                           QString::number(symbology), QStringLiteral("-d"), text},
                          error);
    QString row;
    for (const QByteArray &group : out.simplified().split(' ')) {
        bool ok = false;
        const uint value = group.toUInt(&ok, 16);
        // Words of the output that are not hexadecimal are passed over.
        if (!ok)
            continue;
        // Each hexadecimal digit stands for four modules, and the padding keeps leading spaces:
        // "0F" has to give 00001111, not 1111.
        row += QStringLiteral("%1").arg(value, group.size() * 4, 2, QLatin1Char('0'));
    }
    return row;
}

constexpr int kZintCode128 = 20;  // automatic set choice
constexpr int kZintCode128B = 60; // set B only

// A label-sized image at the thermal printers' resolution, drawn in layout
// units (1/96 inch) with antialiasing, as the layouts draw on the printer.
QImage renderAt203(const QString &bars, double moduleWidth)
{
    const double scale = BarcodeTools::kPrinterDpi / 96.0;
    const int modules = moduleRow(bars).size();
    // Twenty modules of white on each side, twice the ten that Code 128 asks for, so that a failed
    // read is not due to the margin.
    const double quiet = 20 * moduleWidth;
    const QSize size(int((modules * moduleWidth + 2 * quiet) * scale) + 4, int(90 * scale));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(BarcodeTools::kPrinterDpi / 0.0254));
    image.setDotsPerMeterY(int(BarcodeTools::kPrinterDpi / 0.0254));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    drawCode128(bars, &painter, QPoint(int(quiet), 10), moduleWidth, 60);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

// The runs of equal pixels along one line of a mono image: start, length and
// colour of each.
struct Run
{
    int start;
    int length;
    bool black;
};

// Takes `count` steps from `from`; starts are counted in steps, not in image coordinates. Points
// outside the image count as white, so a line may begin or end beyond the edge. Grey below 128
// counts as black.
QList<Run> runsAlong(const QImage &image, QPoint from, QPoint step, int count)
{
    QList<Run> runs;
    QPoint at = from;
    for (int i = 0; i < count; ++i, at += step) {
        const bool black = image.rect().contains(at) && qGray(image.pixel(at)) < 128;
        if (!runs.isEmpty() && runs.last().black == black)
            ++runs.last().length;
        else
            runs.append({i, 1, black});
    }
    return runs;
}

// Checks that the bars and spaces between the first and the last black run
// are the symbol's elements, each `dots` pixels a module.
QString checkRuns(const QList<Run> &runs, const QString &bars, int dots)
{
    // The white margins are cut off at both ends. What remains starts with a bar and alternates in
    // colour, since runsAlong() merges equal neighbours, so an equal count means that run i is
    // element i.
    int first = 0;
    while (first < runs.size() && !runs.at(first).black)
        ++first;
    int last = runs.size() - 1;
    while (last >= 0 && !runs.at(last).black)
        --last;
    // An image with no black at all also ends here: `first` passes the end, `last` is -1, and the
    // difference is negative.
    if (last - first + 1 != bars.size())
        return QStringLiteral("%1 runs for %2 elements").arg(last - first + 1).arg(bars.size());
    for (int i = 0; i < bars.size(); ++i) {
        // A width of 3 at 2 dots a module has to be exactly 6 pixels; no tolerance is given,
        // because uneven modules are the fault looked for.
        const int expected = bars.at(i).digitValue() * dots;
        if (runs.at(first + i).length != expected)
            return QStringLiteral("element %1: %2 dots, not %3")
                .arg(i)
                .arg(runs.at(first + i).length)
                .arg(expected);
    }
    return {};
}

} // namespace

// Qt Test runs the slots in this order, and a slot with a _data partner once for each row the
// partner adds.
class TestCode128 : public QObject
{
    Q_OBJECT

private slots:
    void selectsSet_data();
    void selectsSet();
    void encodesSymbolValues_data();
    void encodesSymbolValues();
    void refusesWhatItCannotEncode_data();
    void refusesWhatItCannotEncode();
    void matchesZintAutomatic_data();
    void matchesZintAutomatic();
    void matchesZintSetB();
    void drawsModulesInPlace();
    void decodesAt203Dpi_data();
    void decodesAt203Dpi();
    void wholeDotModules_data();
    void wholeDotModules();
    void printerPdfOnDots_data();
    void printerPdfOnDots();
};

// The sets are numbers here: 0 none, 1 B, 2 C, 3 A and 4 automatic. An empty logLine means that no
// choice may be logged.
void TestCode128::selectsSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("eight digits") << "12345678" << 2 << "[打印操作] 编码 code128C!";
    QTest::newRow("twelve digits") << "KX1234567890" << 4 << "[打印操作] 编码 code128B!";
    // An odd number of digits cannot be all pairs, so it goes to automatic although every
    // character is a digit.
    QTest::newRow("three digits") << "123" << 4 << "[打印操作] 编码 code128B!";
    // A leading minus before a digit is taken for set C, which the encoder then refuses (see
    // "minus in C" below).
    QTest::newRow("minus and digit") << "-1" << 2 << "[打印操作] 编码 code128C!";
    QTest::newRow("minus alone") << "-" << 4 << "[打印操作] 编码 code128B!";
    QTest::newRow("minus inside") << "12-4" << 4 << "[打印操作] 编码 code128B!";
    // Digits outside ASCII do not count as digits for set C, even in an even number.
    QTest::newRow("full-width digits") << "１２" << 4 << "[打印操作] 编码 code128B!";
    QTest::newRow("digits and newline") << "12\n" << 4 << "[打印操作] 编码 code128B!";
}

void TestCode128::selectsSet()
{
    QFETCH(QString, text);
    QFETCH(int, set);
    QFETCH(QString, logLine);
    // The capture has to exist before the call whose line it counts.
    ClientLogCapture log;
    QCOMPARE(selectCode128Set(text), set);
    if (logLine.isEmpty())
        QVERIFY2(!log.contains(QStringLiteral("编码 code128")), qPrintable(log.all()));
    else
        QCOMPARE(log.count(logLine), 1);
}

void TestCode128::encodesSymbolValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("values");
    // In sets A and B the value of these characters is the ASCII code less 32: A is 65 - 32 = 33.
    // 99 switches to C, 100 back to B for the odd last digit 9 (25). The check is 104 + 33 + 2*34
    // + 3*99 + 4*12 + 5*34 + 6*56 + 7*78 + 8*100 + 9*25 = 2627, and 2627 % 103 = 52.
    QTest::newRow("letters then nine digits")
        << "AB123456789" << 4 << QList<int>{104, 33, 34, 99, 12, 34, 56, 78, 100, 25, 52, 106};
    // Four leading digits pick Start C (105), but the run is too short to be paired: 100 switches
    // to B before the first digit.
    QTest::newRow("four digits then letters")
        << "1234AB" << 4 << QList<int>{105, 100, 17, 18, 19, 20, 33, 34, 81, 106};
    // Here the run is long enough for pairs: ten digits go as five values in C, and the eleventh
    // is sent in B after 100.
    QTest::newRow("eleven digits")
        << "12345678901" << 4 << QList<int>{105, 12, 34, 56, 78, 90, 100, 17, 83, 106};
    // The pairs 12 to 78 weigh 105 + 12 + 2*34 + 3*56 + 4*78 = 665, and 665 % 103 = 47.
    QTest::newRow("eight digits in set C")
        << "12345678" << 2 << QList<int>{105, 12, 34, 56, 78, 47, 106};
    // 104 + 17 + 2*18 + 3*19 = 214 -> 8
    QTest::newRow("three digits start in B") << "123" << 4 << QList<int>{104, 17, 18, 19, 8, 106};
    // 105 + 100 + 2*17 + 3*18 + 4*19 + 5*20 + 6*21 + 7*22 + 8*23 = 933 -> 6
    QTest::newRow("seven digits switch to B at once")
        << "1234567" << 4 << QList<int>{105, 100, 17, 18, 19, 20, 21, 22, 23, 6, 106};
    // set C leaves a last odd digit out: 105 + 12 + 2*34 = 185 -> 82
    QTest::newRow("odd length in set C") << "12345" << 2 << QList<int>{105, 12, 34, 82, 106};
    QTest::newRow("set A upper case")
        << "AZ_" << 3 << QList<int>{103, 33, 58, 63, (103 + 33 + 2 * 58 + 3 * 63) % 103, 106};
    QTest::newRow("set B lower case")
        << "az~" << 1 << QList<int>{104, 65, 90, 94, (104 + 65 + 2 * 90 + 3 * 94) % 103, 106};
}

void TestCode128::encodesSymbolValues()
{
    QFETCH(QString, text);
    QFETCH(int, set);
    QFETCH(QList<int>, values);
    const QString bars = encodeCode128(text, set);
    QCOMPARE(symbolValues(bars), values);
    // Ties the string's length to the values: the first row has 12 values, so 6 * 11 + 7 = 73
    // widths and 11 * 11 + 13 = 134 modules.
    QCOMPARE(bars.size(), 6 * (values.size() - 1) + 7);
    // every symbol but the stop is 11 modules wide, the stop 13
    QCOMPARE(moduleRow(bars).size(), 11 * (values.size() - 1) + 13);
}

void TestCode128::refusesWhatItCannotEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QString>("piece");
    // Nothing to encode and a set that does not exist are refused without a log line; a character
    // outside the set is refused with one that names its code points in `piece`.
    QTest::newRow("empty, no set") << "" << 0 << false << QString();
    QTest::newRow("empty, automatic") << "" << 4 << false << QString();
    QTest::newRow("unknown set") << "AB" << 7 << false << QString();
    QTest::newRow("negative set") << "AB" << -1 << false << QString();
    QTest::newRow("tab in B") << "A\tB" << 1 << true << QStringLiteral("U+0009");
    QTest::newRow("Chinese in B") << "单号" << 1 << true << QStringLiteral("U+5355");
    QTest::newRow("DEL in B") << QString("A") + QChar(127) << 1 << true << QStringLiteral("U+007F");
    QTest::newRow("lower case in A") << "Ab" << 3 << true << QStringLiteral("U+0062");
    // Set C works on pairs, so both characters of the failing pair are named, the valid digit too.
    QTest::newRow("minus in C") << "-1" << 2 << true << QStringLiteral("U+002D U+0031");
    QTest::newRow("full-width digits in C")
        << "１２" << 2 << true << QStringLiteral("U+FF11 U+FF12");
    // The digits, blanks and punctuation before it can be encoded, so the first Chinese character
    // is the one named.
    QTest::newRow("log line in automatic")
        << "2026-12-12 10:00:00 [打印]" << 4 << true << QStringLiteral("U+6253");
    QTest::newRow("control character in automatic")
        << QString("KX12") + QChar(1) << 4 << true << QStringLiteral("U+0001");
    QTest::newRow("newline after digits in automatic") << "12345678\n"
                                                       << 4 << true << QStringLiteral("U+000A");
    // Unicode counts these as decimal digits, but Code 128 has ASCII ones only. A run of eight is
    // taken as pairs, so two code points are named; in the short run below one is, as it fails in
    // set B.
    QTest::newRow("Arabic-Indic digit run of 8")
        << QString(8, QChar(0x0663)) << 4 << true << QStringLiteral("U+0663 U+0663");
    QTest::newRow("Arabic-Indic digits short run")
        << QString("AB") + QChar(0x0661) << 4 << true << QStringLiteral("U+0661");
    QTest::newRow("odd Devanagari run of 9")
        << QString(9, QChar(0x0967)) << 4 << true << QStringLiteral("U+0967 U+0967");
    // Four digits pick Start C, yet the switch to B comes before the first of them, so a single
    // character is named and not a pair.
    QTest::newRow("four full-width digits start C")
        << "１２３４" << 4 << true << QStringLiteral("U+FF11");
}

void TestCode128::refusesWhatItCannotEncode()
{
    QFETCH(QString, text);
    QFETCH(int, set);
    QFETCH(bool, logged);
    QFETCH(QString, piece);
    ClientLogCapture log;
    QCOMPARE(encodeCode128(text, set), QString());
    // Exactly one line for a refusal, however many characters fail, and none for the silent cases.
    QCOMPARE(log.count(QStringLiteral("编码 code128 失败")), logged ? 1 : 0);
    if (logged)
        QVERIFY2(log.contains(QStringLiteral("无法编码的字符：") + piece), qPrintable(log.all()));
}

void TestCode128::matchesZintAutomatic_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    // Texts on which both encoders pick the same code sets.
    QTest::newRow("even digits, set C") << "12345678" << 2;
    // Every digit run in these rows is even and at least eight long. An odd or shorter run can be
    // split between the sets in more than one valid way, and then the modules may differ though
    // both symbols read the same.
    QTest::newRow("waybill number, set C") << "880012345678" << 2;
    QTest::newRow("long even digits") << "00123456789012345678" << 2;
    QTest::newRow("even digits, automatic") << "123456789012" << 4;
    QTest::newRow("no digits") << "ABCxyz-~ ." << 4;
    QTest::newRow("letters, run of 8, letters") << "AB12345678CD" << 4;
    QTest::newRow("letters, run of 10") << "KX1234567890" << 4;
    QTest::newRow("letters, runs of 8 and 12") << "KX12345678Z123456789012" << 4;
}

void TestCode128::matchesZintAutomatic()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zint")); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QString, text);
    QFETCH(int, set);
    QString error;
    const QString zint = zintRow(kZintCode128, text, &error);
    QVERIFY2(error.isEmpty() && !zint.isEmpty(), qPrintable(error));
    const QString ours = moduleRow(encodeCode128(text, set));
    QVERIFY(!ours.isEmpty());
    QCOMPARE(zint.left(ours.size()), ours);
    // What zint has beyond our modules may only be the padding of its last byte. Eight digits in
    // set C make 7 symbols, 6 * 11 + 13 = 79 modules, which fill ten bytes with one zero left
    // over.
    QVERIFY2(zint.size() - ours.size() < 8 && !zint.mid(ours.size()).contains(QLatin1Char('1')),
             qPrintable(zint));
}

void TestCode128::matchesZintSetB()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zint")); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Every printable ASCII character, in texts of a few dozen characters.
    QString all;
    // Codes 32 to 126 are 95 characters, cut below into texts of 24, 24, 24 and 23.
    for (int code = 32; code <= 126; ++code)
        all += QChar(code);
    for (int start = 0; start < all.size(); start += 24) {
        const QString text = all.mid(start, 24);
        QString error;
        const QString zint = zintRow(kZintCode128B, text, &error);
        QVERIFY2(error.isEmpty() && !zint.isEmpty(), qPrintable(text + QLatin1Char(' ') + error));
        // Set 1 is B without automatic switching, to match the symbology asked of zint; digits in
        // a row would otherwise be free to go to C.
        const QString ours = moduleRow(encodeCode128(text, 1));
        QVERIFY(!ours.isEmpty());
        QVERIFY2(zint.startsWith(ours) && zint.size() - ours.size() < 8
                     && !zint.mid(ours.size()).contains(QLatin1Char('1')),
                 qPrintable(text));
    }
}

void TestCode128::drawsModulesInPlace()
{
    // The recorder keeps the painter's own coordinates, so positions can be checked in layout
    // units, with no rounding to pixels.
    PaintRecorder device;
    QPainter painter(&device);
    drawCode128(QStringLiteral("2331112"), &painter, QPoint(10, 20), 1.5, 40);
    painter.end();

    // Module m is centred on 10 + 1.5 m and reaches from 20 - 0.75 to 60 + 0.75;
    // bars and spaces alternate: 2 black, 3 white, 3 black, 1 white, 1 black,
    // 1 white, 2 black = 13 modules.
    const QList<PaintRecorder::Item> lines = device.itemsOf(PaintRecorder::Item::Line);
    // Nothing but lines may be drawn: an item of another kind would make the counts differ.
    QCOMPARE(device.items.size(), lines.size());
    // One place a module, "?" until a line covers it; a gap left over fails the comparison at the
    // end.
    QString covered(13, QLatin1Char('?'));
    for (const PaintRecorder::Item &line : lines) {
        QCOMPARE(line.pen.capStyle(), Qt::FlatCap);
        QCOMPARE(line.line.x1(), line.line.x2());
        QCOMPARE(line.line.y1(), 20 - 0.75);
        QCOMPARE(line.line.y2(), 60 + 0.75);
        // A vertical line covers half its pen's width on each side. One line for the first bar
        // would be at x 10.75 and 3 wide, so from 9.25 to 12.25: first = (9.25 + 0.75 - 10) / 1.5
        // = 0 and end = (12.25 + 0.75 - 10) / 1.5 = 2. A line a module passes as well as a line an
        // element.
        const double left = line.line.x1() - line.pen.widthF() / 2;
        const double right = line.line.x1() + line.pen.widthF() / 2;
        const double first = (left + 0.75 - 10) / 1.5;
        const double end = (right + 0.75 - 10) / 1.5;
        QVERIFY(qAbs(first - qRound(first)) < 1e-9 && qAbs(end - qRound(end)) < 1e-9);
        const bool black = line.pen.color() == QColor(0, 0, 0);
        QVERIFY(black || line.pen.color() == QColor(255, 255, 255));
        for (int m = qRound(first); m < qRound(end); ++m) {
            QVERIFY2(m >= 0 && m < 13 && covered.at(m) == QLatin1Char('?'), "each module once");
            covered[m] = black ? QLatin1Char('1') : QLatin1Char('0');
        }
    }
    QCOMPARE(covered, QStringLiteral("1100011101011"));
}

void TestCode128::decodesAt203Dpi_data()
{
    QTest::addColumn<QString>("text");
    const QStringList texts = {
        "880012345678",     // even digits: set C
        "8800123456789",    // odd run of 13: pairs in C, the last digit in B
        "1234567",          // odd short run
        "123",              // short digits, Start B
        "12",               // two digits, set C
        "KX1234567890",     // letters then an even run
        "KX12345678901",    // letters then an odd run
        "AB12CD3456EF",     // short runs only
        "JD0001234567-1-1", // child-number style
        "Kx-~ !*",          // no digits
    };
    for (const QString &text : texts)
        QTest::newRow(qPrintable(text)) << text;
}

void TestCode128::decodesAt203Dpi()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg"));
        !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QString, text);
    // The set comes from selectCode128Set(), so choice, encoding and drawing are tested together.
    const QString bars = encodeCode128(text, selectCode128Set(text));
    QVERIFY(!bars.isEmpty());
    // At 203 dpi these widths are 2.11, 2.64, 3.17, 3.70 and 4.23 dots, so most of them fall well
    // between whole dots.
    for (double moduleWidth : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        const QList<QByteArray> found =
            BarcodeTools::zbarDecode(renderAt203(bars, moduleWidth), QStringLiteral("code128"));
        // Exactly one symbol: nothing read and a second, false reading both fail.
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("module width %1").arg(moduleWidth)));
        QCOMPARE(QString::fromLatin1(found.first()), text);
    }
}

void TestCode128::wholeDotModules_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("moduleWidth");
    QTest::addColumn<int>("turn");
    QTest::addColumn<int>("dots");
    // The module widths of the layouts; at 203 dpi 1.3 units (2.75 dots)
    // would grow past the symbol's own dots at 3, so it takes 2.
    const struct
    {
        double dpi;
        double width;
        // The whole dots that fit into a module: 1.6 units are 1.6 * 203 / 96 = 3.38 dots at 203
        // dpi, so 3, and 2.0 units are 2 * 300 / 96 = 6.25 at 300 dpi, so 6.
        int dots;
    } rows[] = {{203, 1.0, 2}, {203, 1.3, 2}, {203, 1.6, 3}, {203, 2.0, 4},
                {300, 1.0, 3}, {300, 1.3, 4}, {300, 1.6, 5}, {300, 2.0, 6}};
    for (const auto &row : rows) {
        // Labels are also drawn turned, where the bars run along the other axis or the symbol
        // starts from its far end.
        for (int turn : {0, 90, 180, 270})
            QTest::addRow("%g dpi, %g units, turned %d", row.dpi, row.width, turn)
                << row.dpi << row.width << turn << row.dots;
    }
}

void TestCode128::wholeDotModules()
{
    QFETCH(double, dpi);
    QFETCH(double, moduleWidth);
    QFETCH(int, turn);
    QFETCH(int, dots);
    const QString bars = encodeCode128(QStringLiteral("KX1234567890123"), Code128Auto);
    const int modules = moduleRow(bars).size();
    const double scale = dpi / 96.0;
    const QPoint origin(23, 17); // odd places: the symbol starts between dots
    // The image is a square, so the symbol stays inside it when turned by a quarter about the
    // centre.
    const double side = (modules * moduleWidth + 60) * scale;
    const int pixels = int(side);
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    // Back in layout units, since the translation comes after the scaling.
    const double centre = side / scale / 2;
    painter.translate(centre, centre);
    painter.rotate(turn);
    painter.translate(-centre, -centre);
    // Taken while the painter is active and before drawing; the checks below use it to find the
    // symbol in pixels.
    const QTransform toDevice = painter.combinedTransform();
    drawCode128(bars, &painter, origin, moduleWidth, 30);
    painter.end();

    // A line through the middle of the bars, along the symbol in device space.
    const QPointF start = toDevice.map(QPointF(origin.x() - 10, origin.y() + 15));
    const QPointF end =
        toDevice.map(QPointF(origin.x() + modules * moduleWidth + 10, origin.y() + 15));
    const QPointF dir = end - start;
    // The turns are multiples of 90 degrees, so the unit vector rounds to a step of one pixel
    // along one axis, such as (0, 1) for 90. The line begins and ends 10 units outside the symbol,
    // which gives checkRuns() its white margins.
    const QPoint step(qRound(dir.x() / std::hypot(dir.x(), dir.y())),
                      qRound(dir.y() / std::hypot(dir.x(), dir.y())));
    const int count = qRound(std::hypot(dir.x(), dir.y()));
    const QPoint from(int(std::floor(start.x())), int(std::floor(start.y())));
    const QList<Run> runs = runsAlong(image, from, step, count);
    // Covers the element order as well: for a turn of 180 the step is (-1, 0), and the runs still
    // have to come in the order of `bars`.
    const QString fault = checkRuns(runs, bars, dots);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Only black and white: no grey edges.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            QVERIFY2(grey == 0 || grey == 255, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    // Inside the dots the nominal symbol touches.
    const QRectF nominal =
        toDevice.mapRect(QRectF(origin.x() - moduleWidth / 2, origin.y() - moduleWidth / 2,
                                modules * moduleWidth, 30 + moduleWidth));
    // A QRect made of two points includes both, hence the - 1: an extent from 45.3 to 60.2 touches
    // pixels 45 to 60. The 1e-6 keeps rounding noise from letting in one more: 60.0000001 would
    // otherwise be rounded up to 61.
    const QRect box(
        QPoint(int(std::floor(nominal.left() + 1e-6)), int(std::floor(nominal.top() + 1e-6))),
        QPoint(int(std::ceil(nominal.right() - 1e-6)) - 1,
               int(std::ceil(nominal.bottom() - 1e-6)) - 1));
    // Every pixel is looked at, since a single dot outside the box would mean the symbol grew into
    // its neighbours.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                QVERIFY2(box.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
}

void TestCode128::printerPdfOnDots_data()
{
    // The dots are those of the 203-dpi rows of wholeDotModules_data(), reached here through a
    // PDF.
    QTest::addColumn<double>("moduleWidth");
    QTest::addColumn<int>("dots");
    QTest::newRow("order barcode, 1.0 units") << 1.0 << 2;
    QTest::newRow("narrow waybill barcode, 1.6 units") << 1.6 << 3;
    QTest::newRow("third-part waybill barcode, 1.3 units") << 1.3 << 2;
}

void TestCode128::printerPdfOnDots()
{
    // A PDF for a 203-dpi printer, rasterised as a print head does: whole
    // dots, hard edges. The modules come out even and the symbol reads.
    for (const char *tool : {"/usr/bin/zbarimg", "/usr/bin/pdftoppm"}) {
        if (const QString why = BarcodeTools::missing(QLatin1String(tool)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    QFETCH(double, moduleWidth);
    QFETCH(int, dots);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    const QString text = QStringLiteral("ORD-20261212-0001");
    const QString bars = encodeCode128(text, selectCode128Set(text));
    {
        QPdfWriter writer(pdf);
        // At 96 dots an inch the writer's units are the layout's. The page of 285.83 by 424.5
        // points is then 381 by 566 units, and the barcode from 545 to 564 ends just above its
        // lower edge.
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QSizeF(285.83, 424.5), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Tells the drawing that the pages are meant for 203 dpi, which the writer's own 96 does
        // not show. It is declared before the painter and so outlives it; the end of the block
        // finishes the PDF before pdftoppm reads it.
        const DeviceDots::Scope onDots(&writer, 203);
        QPainter painter(&writer);
        drawCode128(bars, &painter, QPoint(11, 545), moduleWidth, 19);
    }
    // The density must not outlast its scope, or later drawing in the same process would be fitted
    // to dots as well.
    QCOMPARE(DeviceDots::dotsPerInch(nullptr), 0.0);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QString error;
    // One bit a pixel and no antialiasing, so an edge between dots would show as uneven runs and
    // not as grey. With -singlefile the name gets no page number and is the prefix with .pbm.
    BarcodeTools::run(QStringLiteral("/usr/bin/pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-mono"),
                       QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                       QStringLiteral("no"), QStringLiteral("-singlefile"), pdf, prefix},
                      &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QImage page(prefix + QStringLiteral(".pbm"));
    QVERIFY(!page.isNull());
    const double k = 203 / 96.0;
    // The row through the middle of the bars: (545 + 9) * 203 / 96 = 1171.5, so pixel row 1171.
    // The line may cross the whole page because nothing else is drawn on it.
    const QList<Run> runs =
        runsAlong(page, QPoint(0, int((545 + 9) * k)), QPoint(1, 0), page.width());
    const QString fault = checkRuns(runs, bars, dots);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Even runs alone do not prove the content; the reader has to return the text, once.
    QCOMPARE(
        BarcodeTools::zbarDecodeFile(prefix + QStringLiteral(".pbm"), QStringLiteral("code128")),
        QList<QByteArray>{text.toUtf8()});
}

NQP_TEST_MAIN(TestCode128)
#include "tst_code128.moc"
