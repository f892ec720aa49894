/*
 * Checks the cross-border waybill form by painting it and reading back what was painted, as a 100
 * by 150 mm label and as one area of an A4 sheet. Tests of positions, frame, goods rows and logo
 * go through recordWaybill, which plays the drawing into a PaintRecorder whose items are then
 * looked up by coordinate. The barcode and screenshot tests render a real image and hand strips of
 * it to zbar. Label coordinates are the reference: A4 expectations are the same points moved by 45
 * and 60. The global JsonConfig is shared between tests, so the one that replaces it puts it back.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "common/JsonConfig.h"
#include "printer/CSecretA4.h"
#include "printer/SheetTexts.h"

#include <QTest>

using namespace sheets;
using ns_print::CBasePrinter;
using ns_print::COverseaA4Printer;

namespace {

using Item = PaintRecorder::Item;

struct Placement
{
    int dx = 0;
    int dy = 0;
};

// The label form at the page corner, or the upper A4 area (offset 45, 60 down).
void recordWaybill(PaintRecorder &recorder, const PrintRecord &record, bool a4,
                   bool rotate180 = false)
{
    // The painter ends when this function returns, so callers read a finished recording.
    QPainter painter(&recorder);
    if (a4) {
        COverseaA4Printer printer(QStringLiteral("oversea-test"));
        // The sheet is turned before the waybill is drawn, in the same order as in barcodesDecode.
        // The 45 is handed to drawWaybill, while the 60 down is not an argument here but shows up
        // in the expected coordinates. rotate180 has no effect on this branch.
        ns_print::turnA4Sheet(&painter);
        printer.drawWaybill(&painter, record, 45);
    } else {
        CBasePrinter::paintInternationalWaybill(&painter, record, rotate180);
    }
}

// A record that fills the optional places of the form at once: piece text, child caption, mother
// number, added services and total. Tests that need an ordinary child label start from it;
// changing a value here changes the expected texts in elements_data and composedTexts_data.
PrintRecord childOfThree()
{
    PrintRecord r = crossBorderRecord(QStringLiteral("KX7000000000025"));
    // Stored with spaces on purpose: the form is expected to print it as KX7000000000017.
    r.motherWaybillNo = QStringLiteral("KX7 000 000 000 017");
    r.numberCaption = QStringLiteral("子单号");
    r.waybillCount = 3;
    // The index counts from 0 for an ordinary order, so 1 of 3 prints as 2/3.
    r.pieceIndex = 1;
    r.remark = QStringLiteral("Fragile");
    r.peakControl = QStringLiteral("3");
    r.declareMode = QStringLiteral("简易申报");
    // Not a whole number, so that rounding is visible: 15.6 is expected on the form as 16元.
    r.declarationFee = QStringLiteral("15.6");
    r.totalFee = QStringLiteral("88.00元");
    return r;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each test once for every row of
// the slot named after it with _data.
class TestSheetsInternational : public QObject
{
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void frameAndPen_data();
    void frameAndPen();
    void composedTexts_data();
    void composedTexts();
    void signBackLabel();
    void totalFeeZeroHidden();
    void goodsRows_data();
    void goodsRows();
    void logoAndPod_data();
    void logoAndPod();
    void barcodesDecode_data();
    void barcodesDecode();
    void webAddressFromConfig();
    void screenshots();
};

void TestSheetsInternational::elements_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");

    // The same table serves both forms, so a text that moves on only one of them fails in just
    // that form's rows; the form's name in front keeps the row names distinct.
    for (bool a4 : {false, true}) {
        const char *form = a4 ? "A4 " : "label ";
        // x and y are given for the label and shifted here for A4: the origin caption at 334, 15
        // is looked for at 379, 75 on the sheet. Text and font size do not depend on the form.
        auto row = [&](const char *name, int x, int y, const QString &text, int size) {
            QTest::newRow((QByteArray(form) + name).constData())
                << a4 << QPoint(x + (a4 ? 45 : 0), y + (a4 ? 60 : 0)) << text << size;
        };
        row("origin caption", 334, 15, "原寄地", 8);
        row("origin code", 266, 41, "755", 24);
        row("dest code", 266, 91, "852", 24);
        row("piece text", 7, 114, "2/3", 8);
        row("child caption", 38, 114, "子Child Waybill No.:", 8);
        row("child number unspaced", 163, 114, "KX7000000000025", 8);
        row("mother number unspaced", 163, 125, "KX7000000000017", 8);
        row("print serial", 171, 38, "1-1", 6);
        row("receiver company", 26, 146, "北京收件科技有限公司", 8);
        row("receiver postcode", 197, 222, "999077", 8);
        row("actual weight", 171, 237, "1.5", 8);
        row("chargeable weight", 193, 250, "2", 8);
        row("freight", 91, 262, "12.00", 8);
        // Two services joined by a semicolon and a space; the second carries the declaration fee
        // rounded from 15.6 to 16.
        row("added services", 159, 277, "节假日服务费; 简易申报:16元", 8);
        row("payment", 3, 304, "寄付月结", 8);
        row("account number", 72, 334, "7551234567", 7);
        row("total", 129, 334, "88.00元", 8);
        // From here down the rows lie on the stub, which repeats the piece text, the mother number
        // and the receiver's postcode of the upper part at its own coordinates.
        row("stub piece text", 7, 395, "2/3", 8);
        row("stub mother number", 163, 395, "KX7000000000017", 8);
        // This value comes from the configuration, not from the record; webAddressFromConfig
        // checks that it follows the loaded file.
        row("web address", 258, 400, "www.lingtu.example.com", 8);
        row("sender company", 38, 420, "深圳测试贸易有限公司", 8);
        row("sender postcode", 197, 469, "518000", 8);
        row("stub receiver postcode", 197, 537, "999077", 8);
        row("declared value", 334, 524, "34.750", 7);
        row("currency", 334, 535, "HKD", 8);
        row("reference", 106, 552, "ORD-20261212-0001", 8);
    }
}

void TestSheetsInternational::elements()
{
    QFETCH(bool, a4);
    QFETCH(QPoint, point);
    QFETCH(QString, text);
    QFETCH(int, pointSize);

    PaintRecorder recorder;
    recordWaybill(recorder, childOfThree(), a4);
    int index = -1;
    // textRunAt also reports the index of the run it found. A mismatch leaves the test at this
    // line, so the list access below is not reached with the index still at -1.
    QCOMPARE(textRunAt(recorder, point, &index), text);
    QCOMPARE(recorder.items.at(index).font.pointSize(), pointSize);
}

void TestSheetsInternational::frameAndPen_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<double>("penWidth");
    QTest::newRow("label") << false << QRectF(3, 3, 372, 558) << 1.0;
    // Moved by 45 and 60 like the texts (3 + 45 = 48, 3 + 60 = 63), but the A4 frame is 2 units
    // narrower and its pen twice as wide, so it cannot be derived from the label's by shifting
    // alone.
    QTest::newRow("A4") << true << QRectF(48, 63, 370, 558) << 2.0;
}

void TestSheetsInternational::frameAndPen()
{
    QFETCH(bool, a4);
    QFETCH(QRectF, frame);
    QFETCH(double, penWidth);
    PaintRecorder recorder;
    recordWaybill(recorder, childOfThree(), a4);
    const QList<Item> rects = recorder.itemsOf(Item::Rect);
    // Guards first() below, which must not be called on an empty list. The frame has to be the
    // first rectangle painted, since only that one is compared.
    QVERIFY(!rects.isEmpty());
    QCOMPARE(rects.first().rect, frame);
    QCOMPARE(rects.first().pen.widthF(), penWidth);
    const int dx = a4 ? 45 : 0;
    const int dy = a4 ? 60 : 0;
    // Two horizontal rules and three column separators stand for the grid. Unlike the frame, they
    // keep their full length on A4. The failure message gives the unshifted start y, which differs
    // for each of the five lines and so names the one that is missing.
    for (const QLineF &line : {QLineF(254, 3, 254, 540), QLineF(3, 135, 372, 135),
                               QLineF(125, 293, 125, 340), QLineF(342, 408, 342, 515),
                               QLineF(3, 540, 372, 540)})
        QVERIFY2(hasLine(recorder, line.translated(dx, dy)), qPrintable(QString::number(line.y1())));
}

void TestSheetsInternational::composedTexts_data()
{
    QTest::addColumn<PrintRecord>("record");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("services");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("currency");

    // An order of one piece: the piece text stays empty instead of reading 1/1, and the services
    // text is empty too.
    PrintRecord single = crossBorderRecord();
    QTest::newRow("single piece, nothing added") << single << "" << "" << "34.750" << "HKD";
    // Three names, two counts and one price: a count or price that is absent counts as 0. The sum
    // is 2 × 1.5 + 3 × 0 + 0 × 0 = 3.000. A fee that is no number likewise becomes 0 but still
    // prints with its declaration mode.
    PrintRecord missing = single;
    missing.itemName = QStringLiteral("A,B,C");
    missing.itemCount = QStringLiteral("2,3");
    missing.itemPrice = QStringLiteral("1.5");
    missing.currency = QStringLiteral("USD");
    missing.declareMode = QStringLiteral("一般");
    missing.declarationFee = QStringLiteral("abc");
    QTest::newRow("missing counts and prices are 0")
        << missing << "" << "一般:0元" << "3.000" << "USD";
    PrintRecord signBackChild = childOfThree();
    signBackChild.isSignBackOrder = true;
    // A sign-back order prints the index as it is, so index 2 gives 2/3, the same text that index
    // 1 gives for an ordinary order.
    signBackChild.pieceIndex = 2;
    QTest::newRow("sign-back order shows the index") << signBackChild << "2/3"
                                                     << "节假日服务费; 简易申报:16元"
                                                     << "34.750" << "HKD";
    // Without goods the sum still prints with three decimals, while the currency stays empty and
    // falls back to no default.
    PrintRecord empty = single;
    empty.itemName.clear();
    empty.itemCount.clear();
    empty.itemPrice.clear();
    empty.currency.clear();
    QTest::newRow("no goods") << empty << "" << "" << "0.000" << "";
}

void TestSheetsInternational::composedTexts()
{
    QFETCH(PrintRecord, record);
    QFETCH(QString, piece);
    QFETCH(QString, services);
    QFETCH(QString, declared);
    QFETCH(QString, currency);
    // The text helpers are called directly, so a failure here points at the composing of a text
    // and not at its place on the form.
    QCOMPARE(ns_print::internationalPieceText(record), piece);
    QCOMPARE(ns_print::internationalAddedServices(record), services);
    QCOMPARE(ns_print::internationalDeclaredValue(record), declared);
    QCOMPARE(ns_print::firstCurrency(record.currency), currency);
}

// The two kinds of label in a sign-back order differ by index alone: index 0 is the sign-back
// label itself, a higher index is one of the pieces it belongs to.
void TestSheetsInternational::signBackLabel()
{
    PrintRecord r = crossBorderRecord(QStringLiteral("KX9000000000011"));
    r.isSignBackOrder = true;
    r.pieceIndex = 0;
    r.waybillCount = 2;
    r.motherWaybillNo = QStringLiteral("KX7 000 000 000 017");
    r.signBackRequirement = QStringLiteral("签名");
    PaintRecorder recorder;
    recordWaybill(recorder, r, false);
    QCOMPARE(textRunAt(recorder, QPoint(38, 114)), QStringLiteral("签回单POD waybill No.:"));
    // The number starts at x 166 here, 3 units right of where a child label has it.
    QCOMPARE(textRunAt(recorder, QPoint(166, 114)), QStringLiteral("KX9000000000011"));
    QCOMPARE(textRunAt(recorder, QPoint(127, 288)), QStringLiteral("母单号:KX7000000000017"));
    QCOMPARE(textRunAt(recorder, QPoint(38, 406)),
             QStringLiteral("签回单POD Waybill No.:KX9000000000011"));
    // Index 0 has no piece text, although the order counts two waybills.
    QVERIFY(textRunAt(recorder, QPoint(7, 114)).isEmpty());
    QVERIFY(textRunAt(recorder, QPoint(258, 400)).isEmpty()); // the stamp instead of the address
    // The requirement is wrapped inside a box, so it is looked up by area and compared line by
    // line rather than at one point.
    QCOMPARE(linesIn(recorder, QRectF(258.4, 302.1, 114, 38)), QStringList{"签名"});

    // Its other labels: child caption and the return number unchanged.
    PrintRecord child = r;
    child.pieceIndex = 1;
    // The return number keeps its spaces when printed, whereas the mother number at the same place
    // on the sign-back label loses them.
    child.returnTrackingNo = QStringLiteral("KX9 000 000 000 011");
    PaintRecorder childRecorder;
    recordWaybill(childRecorder, child, false);
    QCOMPARE(textRunAt(childRecorder, QPoint(38, 114)), QStringLiteral("子Child Waybill No.:"));
    QCOMPARE(textRunAt(childRecorder, QPoint(127, 288)),
             QStringLiteral("签回单号:KX9 000 000 000 011"));
    // A sign-back order counts its pieces from the sign-back label: index 1 of 2.
    QCOMPARE(textRunAt(childRecorder, QPoint(7, 114)), QStringLiteral("1/2"));
}

// Only the exact text 0.00元 is left out. 0.0元 and a bare 0.00 are also zero in value but are
// printed, so the rule is a comparison of text, not of amounts.
void TestSheetsInternational::totalFeeZeroHidden()
{
    for (const QString &fee : {QStringLiteral("0.00元"), QStringLiteral("0.0元"), QStringLiteral("0.00")}) {
        PrintRecord r = crossBorderRecord();
        r.totalFee = fee;
        PaintRecorder recorder;
        recordWaybill(recorder, r, false);
        int index = -1;
        // The returned text is ignored: the index stays at -1 when no run starts at this point,
        // which tells a missing text from a present one.
        textRunAt(recorder, QPoint(129, 334), &index);
        QCOMPARE(index >= 0, fee != QStringLiteral("0.00元"));
    }
}

void TestSheetsInternational::goodsRows_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QList<int>>("baselines");
    // Ten baselines at a pitch of 9.5 units with halves rounded up: 440, 449.5 to 450, 459, 468.5
    // to 469, and so on to 525.5, which gives 526. The A4 row is the same list plus 60.
    QTest::newRow("label") << false << QList<int>{440, 450, 459, 469, 478, 488, 497, 507, 516, 526};
    QTest::newRow("A4") << true << QList<int>{500, 510, 519, 529, 538, 548, 557, 567, 576, 586};
}

void TestSheetsInternational::goodsRows()
{
    QFETCH(bool, a4);
    QFETCH(QList<int>, baselines);
    PrintRecord r = crossBorderRecord();
    QStringList names;
    QStringList counts;
    for (int i = 0; i < 10; ++i) {
        names << QStringLiteral("G%1").arg(i);
        // One count fewer than names, so that the tenth row has a name and no count.
        if (i < 9)
            counts << QString::number(i + 1);
    }
    r.itemName = names.join(QLatin1Char(','));
    r.itemCount = counts.join(QLatin1Char(','));
    PaintRecorder recorder;
    recordWaybill(recorder, r, a4);
    const int dx = a4 ? 45 : 0;
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(textRunAt(recorder, QPoint(dx + 258, baselines.at(i))), names.at(i));
        int index = -1;
        const QString count = textRunAt(recorder, QPoint(dx + 342, baselines.at(i)), &index);
        // For the tenth row an empty text is expected, not the count of another row moved up.
        QCOMPARE(count, i < 9 ? counts.at(i) : QString());
    }
}

// Counts build up from the logo kind: nothing for 0 or for text that is no number, a logo for 4,
// logo and phone for 1, and one more picture for a sign-back order, hence 3 in the last row.
void TestSheetsInternational::logoAndPod_data()
{
    QTest::addColumn<QString>("logoKind");
    QTest::addColumn<bool>("signBack");
    QTest::addColumn<bool>("rotate180");
    QTest::addColumn<int>("images");
    QTest::newRow("no logo") << "0" << false << false << 0;
    QTest::newRow("not a number") << "x" << false << false << 0;
    QTest::newRow("logo and phone") << "1" << false << false << 2;
    QTest::newRow("kind 4: no phone") << "4" << false << false << 1;
    QTest::newRow("sign-back stamp, turned") << "1" << true << true << 3;
}

void TestSheetsInternational::logoAndPod()
{
    QFETCH(QString, logoKind);
    QFETCH(bool, signBack);
    QFETCH(bool, rotate180);
    QFETCH(int, images);
    PrintRecord r = crossBorderRecord();
    r.logoKind = logoKind;
    r.isSignBackOrder = signBack;
    PaintRecorder recorder;
    recordWaybill(recorder, r, false, rotate180);
    const QList<Item> pictures = recorder.itemsOf(Item::Picture);
    QCOMPARE(pictures.size(), images);
    if (images >= 1) {
        // The target rectangle is 70 × 32 although the picture scaled to fit it is 68 × 30; both
        // are checked because one could change without the other.
        QCOMPARE(pictures.at(0).rect, QRectF(7, 7, 70, 32));
        QCOMPARE(pictures.at(0).pictureSize, QSize(68, 30)); // a quarter of 272 × 120
    }
    if (images >= 2)
        QCOMPARE(pictures.at(1).rect, QRectF(93, 7, 70, 32));
    if (signBack) {
        // The stamp is expected to be the last picture painted, after logo and phone.
        const Item pod = pictures.last();
        QCOMPARE(pod.rect, QRectF(281, 343, 64, 64));
        // Turned: the source's top-left pixel is now at the bottom right.
        const QImage source = QImage(QStringLiteral(":/images/print/print_POD.png"))
                                  .scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation);
        // Both sides are brought to ARGB32 so that the pixels decide and not the storage format.
        // The scaling and turning modes must match those of the printing code, as the comparison
        // is exact.
        QCOMPARE(pod.picture.convertToFormat(QImage::Format_ARGB32),
                 source.transformed(QTransform().rotate(180), Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32));
        // Makes sure the turn is visible at all: were the stamp the same upside down, the check
        // above would pass without any turn.
        QVERIFY(pod.picture != source.convertToFormat(pod.picture.format()));
    }
    // Texts are never turned.
    for (const Item &item : recorder.itemsOf(Item::Text))
        QVERIFY(item.transform.isIdentity());
}

void TestSheetsInternational::barcodesDecode_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("pdf");
    for (const char *form : {"label", "rotate180", "A4"}) {
        QTest::newRow((QByteArray(form) + " image").constData()) << form << false;
        QTest::newRow((QByteArray(form) + " pdf").constData()) << form << true;
    }
}

// Paints the form, renders it at 203 dpi directly or through a PDF, then reads every barcode back
// from its strip.
void TestSheetsInternational::barcodesDecode()
{
    QFETCH(QString, form);
    QFETCH(bool, pdf);
    // Both tools are asked for in every row, so the image rows are skipped too when only the PDF
    // converter is absent.
    for (const char *program : {"/usr/bin/zbarimg", "/usr/bin/pdftocairo"}) {
        if (!BarcodeTools::missing(QString::fromLatin1(program)).isEmpty())
            QSKIP("zbarimg or pdftocairo missing");
    }
    const PrintRecord upper = childOfThree();
    // A different number from the upper waybill's, so that mixing up the two areas of the sheet is
    // noticed.
    PrintRecord lower = crossBorderRecord(QStringLiteral("KX70000000003"));
    lower.isSignBackOrder = true;
    const bool a4 = form == QLatin1String("A4");
    COverseaA4Printer printer(QStringLiteral("oversea-test"));
    const PaintFn paint = [&](QPainter *painter) {
        if (a4) {
            ns_print::turnA4Sheet(painter);
            // The two areas lie side by side in the unturned coordinates, 630 units apart; the
            // quarter turn puts them one above the other on the page.
            printer.drawWaybill(painter, upper, 45);
            printer.drawWaybill(painter, lower, 675);
        } else {
            CBasePrinter::paintInternationalWaybill(painter, upper,
                                                    form == QLatin1String("rotate180"));
        }
    };
    // Units are 96 to the inch, so a label of 100 × 150 mm is about 378 × 567 units.
    const QSizeF units = a4 ? QSizeF(kA4Width, kA4Height) : QSizeF(100 / 25.4 * 96, 150 / 25.4 * 96);
    QImage image;
    if (pdf) {
        // The folder goes away at the end of this block, so the page has to be loaded into the
        // image before that.
        QTemporaryDir dir;
        QString error;
        const QSizeF points = a4 ? QPageSize(QPageSize::A4).size(QPageSize::Point)
                                 : QSizeF(285.83, 424.5);
        const QString png = renderPdfAt203(dir.path(), form, points, paint, &error);
        QVERIFY2(!png.isEmpty(), qPrintable(error));
        image = QImage(png);
    } else {
        image = renderAt203(units, paint);
        saveScreenshot(image, QStringLiteral("international_") + form);
    }
    // zbar reports equal symbols of one image once: decode each barcode's
    // own strip of the page.
    QTransform turn;
    // A quarter turn about the point 396.2, 404.69. Qt applies the last step first: the point is
    // moved to the origin, turned, and moved back. A corner at 48, 105 therefore lands at 695.89,
    // 56.49. The strips can stay in the coordinates the waybill was drawn in.
    if (a4) {
        turn.translate(396.2, 404.69);
        turn.rotate(90);
        turn.translate(-396.2, -404.69);
    }
    struct Strip
    {
        QRectF units;
        QByteArray number;
    };
    QList<Strip> strips;
    // The label has one area holding the upper record; A4 has two, with the second record at 675.
    for (int area = 0; area < (a4 ? 2 : 1); ++area) {
        const int dx = a4 ? (area == 0 ? 45 : 675) : 0;
        const int dy = a4 ? 60 : 0;
        const QByteArray number = area == 0 ? "KX7000000000025" : "KX70000000003";
        // Each waybill carries its number twice, once in the upper part and once on the stub.
        strips << Strip{QRectF(dx + 3, dy + 45, 372, 60), number}
               << Strip{QRectF(dx + 3, dy + 343, 372, 43), number};
    }
    for (const Strip &strip : strips) {
        const QImage part = cropUnits(image, strip.units, turn);
        const QList<QByteArray> codes = decodeAll(part, QStringLiteral("code128"));
        // The strip that read wrong, for a person to look at (NQP_SCREENSHOT_DIR).
        if (codes != QList<QByteArray>{strip.number})
            saveScreenshot(part, QStringLiteral("sheets-strip-%1-%2").arg(form).arg(strip.units.y()));
        // Exactly one code is allowed per strip, so both an unreadable barcode and a neighbour
        // reaching into the strip fail here.
        QCOMPARE(codes, QList<QByteArray>{strip.number});
    }
}

void TestSheetsInternational::webAddressFromConfig()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"printer": {"printer_name": "", "web_address": "www.example.org"}})");
    // Closing writes the buffered text out before the configuration is loaded from the same path.
    file.close();
    // A copy by value, put back right after painting and before the comparison: a failed QCOMPARE
    // leaves the test, and later tests would then paint the changed address.
    const JsonConfig saved = *JsonConfig::instance();
    QVERIFY(JsonConfig::instance()->load(path));
    PaintRecorder recorder;
    recordWaybill(recorder, crossBorderRecord(), false);
    *JsonConfig::instance() = saved;
    QCOMPARE(textRunAt(recorder, QPoint(258, 400)), QStringLiteral("www.example.org"));
    // The shipped configuration carries the address.
    JsonConfig shipped;
    // Loaded into an object of its own, so the shared configuration is not touched.
    QVERIFY(shipped.load(QStringLiteral(NQP_SOURCE_DIR "/resources/config.json")));
    QCOMPARE(shipped.value("printer", "web_address", QJsonValue()).toString(),
             QStringLiteral("www.lingtu.example.com"));
}

// The sign-back waybill written for a look by eye (with NQP_SCREENSHOT_DIR
// set), turned half round, is checked for its two number barcodes.
void TestSheetsInternational::screenshots()
{
    if (!BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg")).isEmpty())
        QSKIP("zbarimg missing");
    PrintRecord signBack = crossBorderRecord(QStringLiteral("KX9000000000011"));
    signBack.isSignBackOrder = true;
    signBack.waybillCount = 2;
    signBack.motherWaybillNo = QStringLiteral("KX7 000 000 000 017");
    signBack.signBackRequirement = QStringLiteral("签名");
    const QSizeF units(100 / 25.4 * 96, 150 / 25.4 * 96);
    const QImage image = renderAt203(units, [&](QPainter *painter) {
        CBasePrinter::paintInternationalWaybill(painter, signBack, true);
    });
    saveScreenshot(image, QStringLiteral("international_signback_rotate180"));
    // Each barcode from its own strip (zbar reports equal symbols once).
    for (const QRectF &strip : {QRectF(3, 45, 372, 60), QRectF(3, 343, 372, 43)})
        QCOMPARE(decodeAll(cropUnits(image, strip), QStringLiteral("code128")),
                 QList<QByteArray>{"KX9000000000011"});
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(TestSheetsInternational)
#include "tst_sheetsinternational.moc"
