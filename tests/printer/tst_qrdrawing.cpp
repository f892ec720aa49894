/*
 * Checks what the drawing functions of CBasePrinter put on a painter: QR codes, the caption beside
 * a trace code, the service mark and the watermark image. Results are read in two ways. Pixel
 * images show what comes out, by decoding the code or scanning pixel by pixel, while a
 * PaintRecorder keeps the rectangles, ellipses and texts drawn, so that exact positions, pens,
 * brushes and fonts can be compared. Each test makes its own device or image, so the tests share
 * no state and need no order.
 */
#include "TestSupport.h"
#include "support/BarcodeTools.h"
#include "support/PaintRecorder.h"

#include "printer/CBasePrinter.h"

#include <QPainter>
#include <QTest>

using ns_print::CBasePrinter;

namespace {

// Draws a QR code into a white image at the label printers' resolution, the
// box given in layout units (1/96 inch).
QImage renderQr(const QString &text, double box)
{
    const double scale = BarcodeTools::kPrinterDpi / 96.0;
    // The box is drawn at 20,20 and the image is 40 units larger than it, which leaves about 20
    // units of white on each side as the quiet zone a QR reader needs.
    const int side = int((box + 40) * scale);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    CBasePrinter::drawQrCode(&painter, QPoint(20, 20), box, box, text);
    painter.end();
    return image;
}

} // namespace

class TestQrDrawing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per
    // row. The QFETCH names and types must match the columns declared there.
    void decodesByteExact_data();
    void decodesByteExact();
    void drawsNothingWithoutCode_data();
    void drawsNothingWithoutCode();
    void fillsTheBoxExactly();
    void placesTraceCaption();
    void traceCaptionWithoutCode();
    void drawsServiceMark_data();
    void drawsServiceMark();
    void watermarkIsTranslucentBlack();
    void watermarkIsNotWrapped();
};

void TestQrDrawing::decodesByteExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("box");
    QTest::newRow("route text with full-width commas") << QStringLiteral(
        "MMM={'k1':'755WE','k2':'021DC','k3':'A07'，，，，2，，9c1b3e7a，，，，，}")
                                                       << 98.8;
    QTest::newRow("Chinese") << QStringLiteral("上海市浦东新区凌途速运中转场") << 98.8;
    QTest::newRow("apostrophe") << QStringLiteral("It's KX'1234567890") << 68.4;
    QString ascii150;
    // Ten rounds of the 15-character piece give exactly 150; the cut below matters only if the
    // length of the piece changes.
    while (ascii150.size() < 150)
        ascii150 += QStringLiteral("KX1234567890ab-");
    ascii150.truncate(150);
    QTest::newRow("150 bytes ASCII") << ascii150 << 98.8;
    QString mixed150 = QString(48, QChar(0x51CC)); // 144 bytes
    mixed150 += QStringLiteral("，A'B");           // 3 + 3 bytes
    QCOMPARE(mixed150.toUtf8().size(), 150);
    QTest::newRow("150 bytes UTF-8") << mixed150 << 98.8;
}

void TestQrDrawing::decodesByteExact()
{
    // Without the zbarimg tool the rows are skipped, not failed; the other tests here do not need
    // it.
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg"));
        !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QString, text);
    QFETCH(double, box);
    const QList<QByteArray> found =
        BarcodeTools::zbarDecode(renderQr(text, box), QStringLiteral("qrcode"));
    // Exactly one symbol must be found, and its bytes must equal the UTF-8 of the text, so a
    // changed encoding fails even where the text would look alike.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first(), text.toUtf8());
}

void TestQrDrawing::drawsNothingWithoutCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // more than level H holds in any version (1,273 bytes)
    QTest::newRow("too long") << QString(1300, QLatin1Char('x'));
}

void TestQrDrawing::drawsNothingWithoutCode()
{
    QFETCH(QString, text);
    QImage image(200, 200, QImage::Format_RGB32);
    // The ground is not white, so that a white background drawn without a code would show up in
    // the comparison.
    image.fill(QColor(90, 120, 150));
    // QImage shares its data until one copy is written to, so this copy keeps the pixels from
    // before the drawing.
    const QImage before = image;
    QPainter painter(&image);
    CBasePrinter::drawQrCode(&painter, QPoint(10, 10), 98.8, 98.8, text);
    painter.end();
    QVERIFY(image == before);

    // The recorder also catches drawing calls that would leave the pixels as they were.
    PaintRecorder device;
    QPainter recorder(&device);
    CBasePrinter::drawQrCode(&recorder, QPoint(10, 10), 98.8, 98.8, text);
    recorder.end();
    QCOMPARE(device.items.size(), 0);
}

void TestQrDrawing::fillsTheBoxExactly()
{
    // 8 to 14 lower-case letters (8-bit mode) make a 25-module symbol at level H.
    PaintRecorder device;
    QPainter painter(&device);
    painter.setBrush(QBrush(Qt::red));
    painter.setPen(QPen(Qt::green));
    CBasePrinter::drawQrCode(&painter, QPoint(30, 40), 98.8, 98.8, QStringLiteral("kx-label-sf"));
    // The caller's brush and pen must survive the call. They are read before end(), while the
    // painter still holds its state.
    QCOMPARE(painter.brush().color(), QColor(Qt::red));
    QCOMPARE(painter.pen().color(), QColor(Qt::green));
    painter.end();

    const QList<PaintRecorder::Item> rects = device.itemsOf(PaintRecorder::Item::Rect);
    QVERIFY(rects.size() > 1);
    // The white ground comes first, under the modules, and is expected in whole units: 98 for a
    // box of 98.8. The modules below keep the fraction.
    QCOMPARE(rects.first().rect, QRectF(30, 40, 98, 98));
    QCOMPARE(rects.first().brush.color(), QColor(Qt::white));
    QCOMPARE(rects.first().pen.style(), Qt::NoPen);

    // 98.8 / 25 gives modules of 3.952 units. The last column starts at 30 + 24 * 3.952 = 124.848
    // and ends at 128.8, the right side of the box.
    const double module = 98.8 / 25;
    double right = 0;
    double bottom = 0;
    // Item 0 is the white ground, so the modules start at 1.
    for (int i = 1; i < rects.size(); ++i) {
        const QRectF &r = rects.at(i).rect;
        QCOMPARE(rects.at(i).brush.color(), QColor(Qt::black));
        QVERIFY2(qFuzzyCompare(r.width(), module) && qFuzzyCompare(r.height(), module),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())));
        // Dividing the offset from the box corner by the module size must give a whole column and
        // row; the tolerance only absorbs floating-point error.
        const double column = (r.x() - 30) / module;
        const double row = (r.y() - 40) / module;
        QVERIFY2(qAbs(column - qRound(column)) < 1e-9 && qAbs(row - qRound(row)) < 1e-9,
                 "modules sit on the grid of the box");
        right = qMax(right, r.right());
        bottom = qMax(bottom, r.bottom());
    }
    // the finder patterns reach the last column and row
    QVERIFY(qFuzzyCompare(right, 30 + 98.8));
    QVERIFY(qFuzzyCompare(bottom, 40 + 98.8));
}

void TestQrDrawing::placesTraceCaption()
{
    PaintRecorder device;
    QPainter painter(&device);
    CBasePrinter::drawTraceQrCode(&painter, QPoint(10, 20), 68.4, 68.4,
                                  QStringLiteral("https://trace.example/t/KX1234567890"));
    painter.end();

    const QList<PaintRecorder::Item> texts = device.itemsOf(PaintRecorder::Item::Text);
    // With y = 20 and W = 68.4, the first baseline is 20 + 7.6 = 27.6, cut to 27, and the last is
    // 20 + 64.6 = 84.6, cut to 84.
    const QStringList characters = {"扫", "一", "扫", "查", "溯", "源"};
    // int(y + W*k) for k = 1/9, 5/18, 4/9, 11/18, 7/9, 17/18
    const QList<int> baselines = {27, 39, 50, 61, 73, 84};
    QCOMPARE(texts.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(texts.at(i).text, characters.at(i));
        // The x of each character is the right side of the box plus 3.8, cut to a whole unit: 10 +
        // 68.4 + 3.8 = 82.2 gives 82.
        QCOMPARE(texts.at(i).point, QPointF(82, baselines.at(i)));
        QCOMPARE(texts.at(i).font.family(), QStringLiteral("黑体"));
        QCOMPARE(texts.at(i).font.pointSize(), 6);
        QCOMPARE(texts.at(i).pen.widthF(), 2.0);
    }
    QVERIFY(!device.itemsOf(PaintRecorder::Item::Rect).isEmpty());
}

// An empty text draws no code, yet the six caption characters still appear. With a box of 90 at
// the origin the baselines run from 90 / 9 = 10 to 90 * 17 / 18 = 85.
void TestQrDrawing::traceCaptionWithoutCode()
{
    PaintRecorder device;
    QPainter painter(&device);
    CBasePrinter::drawTraceQrCode(&painter, QPoint(0, 0), 90, 90, QString());
    painter.end();
    QCOMPARE(device.itemsOf(PaintRecorder::Item::Rect).size(), 0);
    const QList<PaintRecorder::Item> texts = device.itemsOf(PaintRecorder::Item::Text);
    QCOMPARE(texts.size(), 6);
    QCOMPARE(texts.first().point, QPointF(int(90 + 3.8), 10));
    QCOMPARE(texts.last().point, QPointF(int(90 + 3.8), 85));
}

void TestQrDrawing::drawsServiceMark_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("letter");
    QTest::newRow("200") << "200"
                         << "S";
    QTest::newRow("201") << "201"
                         << "D";
    // A code without a letter still gets its circle.
    QTest::newRow("other") << "202"
                           << "";
}

void TestQrDrawing::drawsServiceMark()
{
    QFETCH(QString, code);
    QFETCH(QString, letter);
    PaintRecorder device;
    QPainter painter(&device);
    CBasePrinter::drawServiceMark(&painter, code, QPoint(100, 50));
    // The render hint must be off again after the call; it is read while the painter is still
    // active.
    QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
    painter.end();

    const QList<PaintRecorder::Item> ellipses = device.itemsOf(PaintRecorder::Item::Ellipse);
    QCOMPARE(ellipses.size(), 1);
    QCOMPARE(ellipses.first().rect, QRectF(100, 50, 68, 68));
    QCOMPARE(ellipses.first().pen.widthF(), 2.0);
    QCOMPARE(ellipses.first().brush.style(), Qt::NoBrush);

    const QList<PaintRecorder::Item> texts = device.itemsOf(PaintRecorder::Item::Text);
    // Returning here keeps first() below from being called on an empty list.
    if (letter.isEmpty()) {
        QCOMPARE(texts.size(), 0);
        return;
    }
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().text, letter);
    // The text point lies 13 right of and 57 below the corner passed in, 100,50.
    QCOMPARE(texts.first().point, QPointF(113, 107));
    QCOMPARE(texts.first().font.family(), QStringLiteral("Arial"));
    QCOMPARE(texts.first().font.pointSize(), 50);
    QCOMPARE(texts.first().font.weight(), 75);
}

void TestQrDrawing::watermarkIsTranslucentBlack()
{
    const QImage image =
        CBasePrinter::makeWatermarkImage(37, QSize(114, 57), QStringLiteral("样例"));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(114, 57));
    int inked = 0;
    int maxAlpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Fully transparent pixels carry no ink, so their colour does not matter.
            if (qAlpha(pixel) == 0)
                continue;
            ++inked;
            maxAlpha = qMax(maxAlpha, qAlpha(pixel));
            QVERIFY2(qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0,
                     qPrintable(QStringLiteral("pixel %1,%2 is not black").arg(x).arg(y)));
        }
    }
    // A blank image would pass the colour check without testing anything, hence a minimum of inked
    // pixels. The peak alpha must be exactly 60 of 255; smoothed edges may be fainter.
    QVERIFY(inked > 50);
    QCOMPARE(maxAlpha, 60);
}

void TestQrDrawing::watermarkIsNotWrapped()
{
    const QImage image = CBasePrinter::makeWatermarkImage(37, QSize(114, 57),
                                                          QStringLiteral("一二三四五六七八九十"));
    // These starting values make an image without ink fail both checks below: left would stay 114
    // and right -1.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    // one centred line wider than the text rectangle (3.8 units in from each
    // side) runs to both of its sides and is cut there
    QVERIFY2(left >= 3 && left <= 8, qPrintable(QString::number(left)));
    // For a width of 114 this accepts columns 105 to 110; the text rectangle ends at 114 - 3.8 =
    // 110.2, so ink beyond column 110 would mean the line was not cut.
    QVERIFY2(right <= image.width() - 4 && right >= image.width() - 9,
             qPrintable(QString::number(right)));
}

NQP_TEST_MAIN(TestQrDrawing)
#include "tst_qrdrawing.moc"
