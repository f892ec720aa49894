/*
 * Paints bills through CCustorm210Printer and compares what reaches the paint device with expected
 * texts, shapes, pictures and barcodes. Before every test, init() resets the shared GlobalData,
 * pins the clock and registers small templates whose element ids decide which record value appears
 * in which box. A test then builds a record, sets the page selector on the printer if one applies,
 * paints inside a QPainter scope and queries the recorder by position after the painter has ended.
 * Expected positions come from the same millimetre conversion throughout, so the template
 * coordinates and the expectations have to change together. The last test renders to an image and
 * a PDF and reads the barcodes back.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "main/CloudTemplates.h"
#include "platform/Clock.h"
#include "printer/CCustorm210.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace sheets;
using ns_print::CCustorm210Printer;

namespace {

using Item = PaintRecorder::Item;

// A small picture as the templates carry them: base64 PNG.
QString pngBase64(QColor colour, QSize size = QSize(8, 8))
{
    // Every pixel has the same colour, so a test can identify a picture later from its pixel (0,
    // 0) alone, even after it has been stretched.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Builds one template element. The four positions are written as strings on purpose:
// numbersAsJsonNumbersReadAsZero() shows that the same keys given as JSON numbers count as zero.
// Line ends, font and alignment go into describe, also as strings.
QJsonObject element(const QString &id, const QString &type, double left, double top,
                    double width, double height, const QJsonObject &describe = QJsonObject(),
                    const QString &content = QString())
{
    return QJsonObject{{"itemId", id},
                       {"type", type},
                       {"left", QString::number(left)},
                       {"top", QString::number(top)},
                       {"width", QString::number(width)},
                       {"height", QString::number(height)},
                       {"content", content},
                       {"describe", describe}};
}

// Our own small templates: a few elements of every kind, positions in mm.
void loadTemplates()
{
    // One-page mother template. Element 0101004 has type "line" but also gets a caption, so both
    // its text and its stroke are checked. The picture elements 0102003 and 0102005 carry no
    // content here; their pictures come from the images list below, while 0102001 brings its own.
    const QJsonArray mother01{
        element("0101002", "text", 10, 10, 20, 5),
        element("0101003", "text", 30, 10, 20, 5),
        element("0101004", "line", 50, 10, 20, 5, QJsonObject{{"leftTwo", "70"}, {"topTwo", "10"}}),
        element("0101005", "text", 60, 10, 40, 5),
        element("0101006", "text", 10, 16, 20, 5),
        element("0101007", "text", 30, 16, 20, 5),
        element("010108", "text", 40, 16, 58, 6,
                QJsonObject{{"fontName", "黑体"}, {"fontSize", "12"}, {"bold", "75"}}),
        element("010109", "text", 10, 24, 80, 10,
                QJsonObject{{"fontSize", "20"}, {"alignment", "2"}}),
        element("0101013", "text", 10, 36, 80, 8),
        element("0101025", "text", 10, 46, 40, 4),
        element("0101026", "text", 50, 46, 20, 4),
        element("0101028", "text", 50, 50, 20, 4),
        element("0101031", "text", 10, 50, 40, 4),
        element("0101033", "text", 10, 60, 60, 4),
        element("0101034", "text", 10, 110, 60, 4),
        element("0101035", "text", 10, 115, 60, 4),
        element("0102001", "image", 70, 4, 20, 8, QJsonObject(),
                QStringLiteral("data:image/png;base64,") + pngBase64(Qt::red)),
        element("0102003", "image", 80, 30, 16, 16),
        element("0102005", "image", 80, 50, 16, 8),
        element("0103001", "line", 6, 58, 20, 1, QJsonObject{{"leftTwo", "106"}, {"topTwo", "58"}}),
        element("0104001", "rect", 8, 120, 50, 30),
        element("0105001", "text", 10, 160, 80, 10),
        element("0105002", "text", 70, 130, 26, 26),
    };
    // Two-page mother template: one element list serves both pages, and the printer's secondPage
    // flag decides which elements are drawn. Goods begin at 60 mm on the first page (0101033) and
    // continue at 20 mm on the second (0201006).
    const QJsonArray mother02{
        element("0101033", "text", 10, 60, 60, 4),
        element("0101034", "text", 10, 110, 60, 4),
        element("0101035", "text", 10, 115, 60, 4),
        element("0105001", "text", 10, 160, 80, 10),
        element("0201006", "text", 10, 20, 80, 4),
        element("0201007", "text", 10, 190, 80, 4),
        element("0201008", "text", 10, 195, 80, 4),
    };
    // The son template holds no "line" element, so any line recorded while painting a son bill has
    // to come from its barcode.
    const QJsonArray son{
        element("0101008", "text", 10, 16, 50, 5),
        element("0101009", "text", 60, 16, 20, 5),
        element("01010010", "text", 10, 22, 50, 5),
        element("0101011", "text", 10, 30, 80, 10),
        element("0105001", "text", 10, 160, 80, 10),
    };
    // One picture is bare base64 and the other has a data URI prefix. Both have to decode, because
    // linesRectsAndPictures() expects blue and green in the boxes.
    const QJsonArray images{QJsonObject{{"type", "T4"}, {"content", pngBase64(Qt::blue)}},
                            QJsonObject{{"type", "COD"},
                                        {"content", QStringLiteral("data:image/png;base64,")
                                                        + pngBase64(Qt::green)}}};
    auto text = [](const QJsonObject &object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    // This template wraps its elements in a "sheets" array, next to the images; the two below put
    // fixedArea at the top level. Using both shapes keeps both parse paths under test.
    CloudTemplates::parseCloudTemplate(
        QStringLiteral("wmz_210_mother_bill_01"),
        text(QJsonObject{{"sheets", QJsonArray{QJsonObject{{"fixedArea", mother01},
                                                          {"images", images}}}}}));
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_02"),
                                       text(QJsonObject{{"fixedArea", mother02}}));
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_son_bill_bill_01"),
                                       text(QJsonObject{{"fixedArea", son}}));
}

// Converts template millimetres to painter units: the origin moves by 6 mm and 3 mm, then each
// millimetre becomes 3.8 units. An element at (10, 10) lands at (15.2, 26.6), and one left of 6 mm
// or above 3 mm gets a negative coordinate.
QPointF mmPoint(double left, double top)
{
    return QPointF((left - 6) * 3.8, (top - 3) * 3.8);
}

// Builds a mother record whose goods lines and child numbers can be counted. Goods are named 药品1,
// 药品2 and so on, joined with a full-width semicolon, and the printer is expected to draw each on a
// line of its own. The remaining values are fixed because the expected texts in
// motherBindings_data() quote them.
PrintRecord motherRecord(int goodsLines, int children)
{
    PrintRecord r = domesticRecord(QStringLiteral("KX1000000000011"));
    QStringList goods;
    for (int i = 1; i <= goodsLines; ++i)
        goods << QStringLiteral("药品%1").arg(i);
    r.itemName = goods.join(QStringLiteral("；"));
    // The mother's own number comes first in the list, so readers of the children skip one entry,
    // as subPages() does with mid(1). Padding to 12 digits turns child 7 into KX2000000000007, as
    // long as the mother number.
    QStringList numbers{QStringLiteral("KX1000000000011")};
    for (int i = 1; i <= children; ++i)
        numbers << QStringLiteral("KX2%1").arg(i, 12, 10, QLatin1Char('0'));
    r.allWaybillNos = numbers.join(QLatin1Char(','));
    // The count includes the mother: 25 children give 26, shown as "1/26", and no children give 1,
    // for which no piece text is drawn.
    r.waybillCount = children + 1;
    r.receiverAddress = QStringLiteral("北京市朝阳区建国路88号");
    r.declaredValue = QStringLiteral("100");
    r.isCod = true;
    r.remark = QStringLiteral("冷藏");
    return r;
}

// The texts drawn in an element's box, line by line.
QStringList textsOf(const PaintRecorder &recorder, double left, double top, double width,
                    double height)
{
    // The arguments are template millimetres and only the start is shifted by the page origin;
    // width and height are merely scaled.
    const QPointF at = mmPoint(left, top);
    return linesIn(recorder, QRectF(at, QSizeF(width * 3.8, height * 3.8)));
}

} // namespace

// Qt Test calls init() and cleanup() around every test function, and for data-driven tests around
// every row, so no test sees templates or settings left by another.
class TestCustom210 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void motherBindings_data();
    void motherBindings();
    void elementStyles();
    void linesRectsAndPictures();
    void logoSwitch();
    void goodsLines_data();
    void goodsLines();
    void sonBill();
    void missingTemplateDrawsNothing();
    void numbersAsJsonNumbersReadAsZero();
    void subPages();
    void subPageBarcodesDecode();

private:
    // Owned by the fixture: created in init(), deleted in cleanup() and null in between.
    ManualClock *m_clock = nullptr;
};

void TestCustom210::init()
{
    // The reset has to come before loadTemplates(), since it would otherwise discard the templates
    // just registered.
    GlobalData::instance()->resetForTest();
    // The bill prints the current time, so it is pinned here; the "0101005 time" row expects
    // exactly this minute.
    m_clock = new ManualClock(QDateTime(QDate(2026, 12, 12), QTime(18, 30)));
    Clock::install(m_clock);
    loadTemplates();
}

void TestCustom210::cleanup()
{
    // The clock is uninstalled before it is deleted, so that Clock never refers to a destroyed
    // object.
    Clock::install(nullptr);
    delete m_clock;
    m_clock = nullptr;
    GlobalData::instance()->resetForTest();
}

void TestCustom210::motherBindings_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("height");

    // Values are streamed in the order of the columns above, with the text before the height.
    // Numbers need their decimal point, because Qt Test rejects an int in a double column.
    QTest::newRow("0101002 KX") << 10.0 << 10.0 << 20.0 << "KX" << 3.5;
    // The record is painted with printCount 1, and the bill shows the print now being made, hence
    // 2.
    QTest::newRow("0101003 print count") << 30.0 << 10.0 << 20.0 << "第2次打印" << 3.5;
    QTest::newRow("0101004 caption on a line element") << 50.0 << 10.0 << 20.0 << "打印时间" << 3.5;
    QTest::newRow("0101005 time") << 60.0 << 10.0 << 40.0 << "2026年12月12日 18:30" << 3.5;
    // motherRecord(3, 25) holds one mother and 25 children, 26 pieces in all.
    QTest::newRow("0101006 pieces") << 10.0 << 16.0 << 20.0 << "1/26" << 3.5;
    QTest::newRow("0101007") << 30.0 << 16.0 << 20.0 << "母单号" << 3.5;
    QTest::newRow("010108 number") << 40.0 << 16.0 << 58.0 << "KX1 000 000 000 011" << 6.0;
    QTest::newRow("0101013 address") << 10.0 << 36.0 << 80.0 << "北京市朝阳区建国路88号" << 3.5;
    QTest::newRow("0101025 card") << 10.0 << 46.0 << 40.0 << "月结卡号:7551234567" << 3.5;
    // The template gives this element only 20 mm, yet the row searches a box 195 mm wide, as the
    // text may run beyond the template width. The same holds for the declared value below.
    QTest::newRow("0101026 weight, 195 wide") << 50.0 << 46.0 << 195.0 << "实际重量:1.5KG" << 3.5;
    QTest::newRow("0101028 declared, 195 wide") << 50.0 << 50.0 << 195.0 << "声明价值:100元" << 3.5;
    QTest::newRow("0101031 total") << 10.0 << 50.0 << 40.0 << "费用合计:12.00元" << 3.5;
    QTest::newRow("0101034 remark") << 10.0 << 110.0 << 60.0 << "备注:冷藏" << 3.5;
    QTest::newRow("0101035 signature") << 10.0 << 115.0 << 60.0 << "客户签收栏:" << 3.5;
}

void TestCustom210::motherBindings()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(QString, text);
    QFETCH(double, height);
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 25);
    r.printCount = 1;
    // The painter lives in its own block so that it ends before the recorder is read, and the
    // recorder is declared outside so that it outlives the painter. The other tests follow the
    // same pattern.
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
    }
    // The search box is 1 mm narrower than the element so that it stops short of a neighbour
    // starting at its right edge: 0101002 spans 10 to 30 mm and 0101003 begins at 30. value(0)
    // gives an empty string when nothing was drawn, so a missing text fails the comparison instead
    // of reading past the list.
    QCOMPARE(textsOf(recorder, left, top, width - 1, height).value(0), text);
}

void TestCustom210::elementStyles()
{
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 0);
    // With the label empty the printer has to use the city code, which also gives the test a short
    // text that is easy to find.
    r.destRouteLabel.clear();
    r.destCityCode = QStringLiteral("755");
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
    }
    // Family, size and weight from the describe object.
    const Item number = findText(recorder, QStringLiteral("KX1 000 000 000 011"));
    QCOMPARE(number.font.family(), QStringLiteral("黑体"));
    QCOMPARE(number.font.pointSize(), 12);
    QCOMPARE(number.font.weight(), 75);
    // Size only: 宋体 at that size; centred in its box; the route label
    // falls back to the city code.
    const Item route = findText(recorder, QStringLiteral("755"));
    QCOMPARE(route.font.family(), QStringLiteral("宋体"));
    QCOMPARE(route.font.pointSize(), 20);
    const QRectF box(mmPoint(10, 24), QSizeF(80 * 3.8, 10 * 3.8));
    QVERIFY(box.contains(route.point));
    // Left-aligned text would start at the box edge, so a start beyond a third of the width shows
    // that the alignment took effect without depending on exact font metrics.
    QVERIFY(route.point.x() > box.left() + box.width() / 3);
    // No style: the page font 宋体 7; single piece: no piece text.
    QCOMPARE(findText(recorder, QStringLiteral("KX")).font.pointSize(), 7);
    QVERIFY(textsOf(recorder, 10, 16, 19, 3.5).isEmpty());
}

void TestCustom210::linesRectsAndPictures()
{
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 0);
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
    }
    // Lines end at (leftTwo − 6, topTwo − 3) × 3.8, truncated; 2 units wide.
    QVERIFY(hasLine(recorder, QLineF(0, int(55 * 3.8), int(100 * 3.8), int(55 * 3.8))));
    // This is the stroke of 0101004, which also carries a caption. Its left end 50 becomes 44 ×
    // 3.8 = 167.2 and is cut to 167; its right end, leftTwo 70, becomes 64 × 3.8 = 243.2 and is
    // cut to 243.
    QVERIFY(hasLine(recorder, QLineF(int(44 * 3.8), int(7 * 3.8), int(64 * 3.8), int(7 * 3.8))));
    for (const Item &line : recorder.itemsOf(Item::Line)) {
        // Barcode bars are recorded as lines too, so the pen width is checked only for lines at
        // the height of element 0103001.
        if (line.line.y1() == int(55 * 3.8))
            QCOMPARE(line.pen.widthF(), 2.0);
    }
    bool rect = false;
    // Element 0104001 starts at (8, 120) mm: 2 × 3.8 = 7.6 is cut to 7 and 117 × 3.8 = 444.6 to
    // 444. Unlike pictures, rectangles are expected on whole units.
    for (const Item &item : recorder.itemsOf(Item::Rect))
        rect = rect || item.rect == QRectF(int(2 * 3.8), int(117 * 3.8), int(50 * 3.8), int(30 * 3.8));
    QVERIFY(rect);
    // Pictures: the logo element's own content, the product picture under
    // "T4" and the COD picture, each stretched into its box.
    QMap<QString, QRgb> colours;
    // Pictures are keyed by their top left corner written as text. The default formatting keeps
    // six significant digits, which hides tiny floating-point differences between the printer's
    // arithmetic and the test's.
    for (const Item &item : recorder.itemsOf(Item::Picture))
        colours.insert(QStringLiteral("%1,%2").arg(item.rect.x()).arg(item.rect.y()),
                       item.picture.pixel(0, 0));
    QCOMPARE(colours.value(QStringLiteral("%1,%2").arg(64 * 3.8).arg(1 * 3.8)), QColor(Qt::red).rgb());
    QCOMPARE(colours.value(QStringLiteral("%1,%2").arg(74 * 3.8).arg(27 * 3.8)), QColor(Qt::blue).rgb());
    QCOMPARE(colours.value(QStringLiteral("%1,%2").arg(74 * 3.8).arg(47 * 3.8)), QColor(Qt::green).rgb());
    QCOMPARE(colours.size(), 3);

    // "T15" shows the "T4" picture; a code without a picture shows none.
    r.proCode = QStringLiteral("T15");
    PaintRecorder t15;
    {
        QPainter painter(&t15);
        printer.paintMotherBill(&painter, r);
    }
    QCOMPARE(t15.itemsOf(Item::Picture).size(), 3);
    // With no picture for T8 and no cash on delivery, only the logo element, which carries its own
    // content, is left.
    r.proCode = QStringLiteral("T8");
    r.isCod = false;
    PaintRecorder none;
    {
        QPainter painter(&none);
        printer.paintMotherBill(&painter, r);
    }
    QCOMPARE(none.itemsOf(Item::Picture).size(), 1);
}

void TestCustom210::logoSwitch()
{
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 2);
    // T8 and isCod = false remove the product and COD pictures, so a picture that still appears
    // could only be the logo.
    r.isLogo = false;
    r.proCode = QStringLiteral("T8");
    r.isCod = false;
    PaintRecorder mother;
    PaintRecorder sub;
    {
        QPainter painter(&mother);
        printer.paintMotherBill(&painter, r);
        QPainter subPainter(&sub);
        printer.paintSubPage(&subPainter, r);
    }
    QCOMPARE(mother.itemsOf(Item::Picture).size(), 0);
    QCOMPARE(sub.itemsOf(Item::Picture).size(), 0);
    r.isLogo = true;
    PaintRecorder withLogo;
    {
        QPainter painter(&withLogo);
        printer.paintSubPage(&painter, r);
    }
    // A sub page draws its logo twice, at x 7 and x 296. Each source picture is 68 × 30 and is
    // stretched into a 70 × 32 box.
    const QList<Item> logos = withLogo.itemsOf(Item::Picture);
    QCOMPARE(logos.size(), 2);
    QCOMPARE(logos.at(0).rect, QRectF(7, 14, 70, 32));
    QCOMPARE(logos.at(1).rect, QRectF(296, 14, 70, 32));
    QCOMPARE(logos.at(0).pictureSize, QSize(68, 30));
}

void TestCustom210::goodsLines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("secondPage");
    QTest::addColumn<int>("first");  // first goods line shown, from 1
    QTest::addColumn<int>("last");   // last goods line shown
    QTest::addColumn<double>("top"); // top of the first line, mm
    QTest::newRow("11: one-page template") << 11 << false << 1 << 11 << 60.0;
    QTest::newRow("12: first page") << 12 << false << 1 << 11 << 60.0;
    QTest::newRow("12: second page") << 12 << true << 12 << 12 << 20.0;
    QTest::newRow("50: first page") << 50 << false << 1 << 11 << 60.0;
    QTest::newRow("50: second page stops at 44") << 50 << true << 12 << 44 << 20.0;
}

void TestCustom210::goodsLines()
{
    QFETCH(int, lines);
    QFETCH(bool, secondPage);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(double, top);
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    // The page is chosen on the printer, not in the record, so the flag has to be set before
    // painting. It is false in the rows using the one-page template.
    printer.secondPage = secondPage;
    PrintRecord r = motherRecord(lines, 0);
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
    }
    QStringList shown;
    for (const QString &run : textRuns(recorder)) {
        if (run.startsWith(QStringLiteral("药品")))
            shown << run.trimmed();
    }
    QStringList expected;
    for (int i = first; i <= last; ++i)
        expected << QStringLiteral("药品%1").arg(i);
    // Comparing the whole list also catches extra lines, such as a 45th on the second page or
    // goods of the other page.
    QCOMPARE(shown, expected);
    // Each line 4 mm below the one before, from the element's own top.
    QCOMPARE(textsOf(recorder, 10, top, 60, 3.5).value(0).trimmed(), expected.first());
    QCOMPARE(textsOf(recorder, 10, top + 4 * (last - first), 60, 3.5).value(0).trimmed(),
             expected.last());
    // The two-page template: remark on the second page, business name on the first.
    const bool twoPages = lines > 11;
    if (twoPages && secondPage) {
        QCOMPARE(textsOf(recorder, 10, 190, 80, 4).value(0), QStringLiteral("备注:冷藏"));
        QVERIFY(textsOf(recorder, 10, 160, 80, 10).isEmpty());
    } else if (twoPages) {
        // In the two-page template box 0101034 shows the business name, whereas in the one-page
        // template the same id shows the remark. The signature caption of 0101035 is likewise left
        // out here.
        QCOMPARE(textsOf(recorder, 10, 110, 60, 4).value(0), QStringLiteral("标准快递"));
        QVERIFY(textsOf(recorder, 10, 115, 60, 4).isEmpty());
    }
}

void TestCustom210::sonBill()
{
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = domesticRecord(QStringLiteral("KX2000000000001"));
    // The mother number is supplied already grouped and is expected unchanged, while the son's own
    // number is supplied without spaces and has to come out grouped.
    r.motherWaybillNo = QStringLiteral("KX1 000 000 000 011");
    r.destRouteLabel.clear();
    r.destCityCode = QStringLiteral("755");
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintSonBill(&painter, r);
    }
    QCOMPARE(textsOf(recorder, 10, 16, 50, 5).value(0), QStringLiteral("KX1 000 000 000 011"));
    QCOMPARE(textsOf(recorder, 60, 16, 20, 5).value(0), QStringLiteral("子单号"));
    QCOMPARE(textsOf(recorder, 10, 22, 50, 5).value(0), QStringLiteral("KX2 000 000 000 001"));
    QCOMPARE(textsOf(recorder, 10, 30, 80, 10).value(0), QStringLiteral("755"));
    QVERIFY(!recorder.itemsOf(Item::Line).isEmpty()); // the barcode's bars
}

void TestCustom210::missingTemplateDrawsNothing()
{
    // Drops the templates that init() has just loaded. Painting without them has to leave the
    // recorder completely empty, with no barcode and no frame.
    GlobalData::instance()->resetForTest();
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 0);
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
        printer.paintSonBill(&painter, r);
    }
    QVERIFY(recorder.items.isEmpty());
}

void TestCustom210::numbersAsJsonNumbersReadAsZero()
{
    GlobalData::instance()->resetForTest();
    // Position, size and font size are JSON numbers here instead of strings. The expected result
    // is that each is treated as absent: position and size become 0 and the font falls back to the
    // page font.
    QJsonObject kx{{"itemId", "0101002"}, {"type", "text"}, {"left", 30}, {"top", 40},
                   {"width", 20}, {"height", 5}, {"describe", QJsonObject{{"fontSize", 12}}}};
    CloudTemplates::parseCloudTemplate(
        QStringLiteral("wmz_210_mother_bill_01"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"fixedArea", QJsonArray{kx}}}).toJson()));
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(1, 0);
    PaintRecorder recorder;
    {
        QPainter painter(&recorder);
        printer.paintMotherBill(&painter, r);
    }
    const Item item = findText(recorder, QStringLiteral("KX"));
    QCOMPARE(item.kind, Item::Text);
    QCOMPARE(item.font.pointSize(), 7); // the page font: fontSize read as empty
    // Box at (−6 mm, −3 mm), width 0: the text still starts at its left edge.
    QVERIFY(qAbs(item.point.x() - -6 * 3.8) < 0.1);
}

void TestCustom210::subPages()
{
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    const PrintRecord r = motherRecord(3, 25);
    // Paint devices cannot be copied, so the list holds pointers, which are released at the end of
    // the test.
    QList<PaintRecorder *> pages;
    for (int j = 0; j < 2; ++j) {
        // Selects which block of 20 children the next paintSubPage() call draws; it counts from 0,
        // while the printed page number counts from 1.
        printer.subPageIndex = j;
        pages << new PaintRecorder;
        QPainter painter(pages.last());
        printer.paintSubPage(&painter, r);
    }
    for (int j = 0; j < 2; ++j) {
        const PaintRecorder &page = *pages.at(j);
        QCOMPARE(textRunAt(page, QPoint(76, 38)), QStringLiteral("母单号:"));
        // The longest number ends where "子件总数" begins: the two runs touch.
        QCOMPARE(textRunAt(page, QPoint(114, 38)).left(r.waybillNo.size()), r.waybillNo);
        QCOMPARE(textRunAt(page, QPoint(212, 38)), QStringLiteral("子件总数:25"));
        QCOMPARE(textRunAt(page, QPoint(269, 38)), QStringLiteral("第%1页/共2页").arg(j + 1));
    }
    // Page 1: children 1..20 in ten rows; page 2: 21..25 left, right, left, right, left.
    const QList<int> rows{49, 125, 201, 277, 353, 429, 505, 581, 657, 733};
    const QStringList numbers = r.allWaybillNos.split(QLatin1Char(',')).mid(1);
    // Children fill a page row by row, left column before right. Child 24 has i = 23, so it is on
    // the second page at position 3: row 1, right column. Its text is looked up at (235, 174), the
    // offsets 26.6 and 49.4 being added before the cut to whole units.
    for (int i = 0; i < 25; ++i) {
        const int onPage = i % 20;
        const int row = onPage / 2;
        const int x = (onPage % 2 == 0) ? 7 : 209;
        const QPoint textAt(int(x + 26.6), int(rows.at(row) + 49.4));
        QCOMPARE(textRunAt(*pages.at(i / 20), textAt), numbers.at(i));
    }
    // This is the third row of the right column, where a 26th child would stand; it has to be
    // empty with 25 children.
    QVERIFY(textRunAt(*pages.at(1), QPoint(int(209 + 26.6), int(125 + 49.4 + 76))).isEmpty());
    qDeleteAll(pages);
}

void TestCustom210::subPageBarcodesDecode()
{
    // Decoding depends on external programs, so the test is skipped, not failed, on a machine that
    // lacks them.
    for (const char *program : {"/usr/bin/zbarimg", "/usr/bin/pdftocairo"}) {
        if (!BarcodeTools::missing(QString::fromLatin1(program)).isEmpty())
            QSKIP("zbarimg or pdftocairo missing");
    }
    CCustorm210Printer printer(QStringLiteral("custom-test"));
    PrintRecord r = motherRecord(3, 25);
    // Two columns 202 units apart hold set-B barcodes of at most 6
    // characters (101 modules of 1.6 units); longer numbers overlap the
    // right column, as the fixed layout has it.
    QStringList numbers;
    // In Code 128 the start, each character and the check take 11 modules and the stop takes 13,
    // so six characters give 8 × 11 + 13 = 101 modules, or 161.6 units, within the 202 of a
    // column. A 15-character number would need 200 modules, or 320 units.
    for (int i = 1; i <= 25; ++i)
        numbers << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
    r.allWaybillNos = QStringLiteral("KX1000000000011,") + numbers.join(QLatin1Char(','));
    // The label of 100 × 210 mm expressed in units of 1/96 inch, about 378 × 794.
    const QSizeF units(100 / 25.4 * 96, 210 / 25.4 * 96);
    for (int j = 0; j < 2; ++j) {
        printer.subPageIndex = j;
        // The lambda refers to the printer itself, so it draws the page chosen just above. It runs
        // twice per pass, once for the PDF and once for the direct image.
        const PaintFn paint = [&](QPainter *painter) { printer.paintSubPage(painter, r); };
        QTemporaryDir dir;
        QString error;
        const QString png = renderPdfAt203(dir.path(), QStringLiteral("sub"),
                                           QSizeF(285.83, 594.3), paint, &error);
        QVERIFY2(!png.isEmpty(), qPrintable(error));
        const QImage image = renderAt203(units, paint);
        saveScreenshot(image, QStringLiteral("custom210_sub%1").arg(j + 1));
        // mid() stops at the end of the list, so the second page expects only the last five
        // numbers. Zero padding makes text order equal numeric order.
        QStringList expected = numbers.mid(j * 20, 20);
        expected.sort();
        // The directly rendered image and the one made through the PDF have to give the same
        // codes, so a difference between the two output paths shows up here.
        for (const QImage &page : {image, QImage(png)}) {
            QStringList decoded;
            for (const QByteArray &code : decodeAll(page, QStringLiteral("code128")))
                decoded << QString::fromLatin1(code);
            QCOMPARE(decoded, expected);
        }
    }
    // The mother bill's own barcode and QR code.
    const PaintFn mother = [&](QPainter *painter) { printer.paintMotherBill(painter, r); };
    const QImage image = renderAt203(units, mother);
    saveScreenshot(image, QStringLiteral("custom210_mother"));
    // The exact one-element list also proves that no second Code 128 symbol is readable on the
    // mother bill.
    QCOMPARE(decodeAll(image, QStringLiteral("code128")), QList<QByteArray>{"KX1000000000011"});
    PrintRecord son = domesticRecord(QStringLiteral("KX2000000000001"));
    son.motherWaybillNo = QStringLiteral("KX1 000 000 000 011");
    const QImage sonImage = renderAt203(units, [&](QPainter *painter) { printer.paintSonBill(painter, son); });
    saveScreenshot(sonImage, QStringLiteral("custom210_son"));
    QCOMPARE(decodeAll(sonImage, QStringLiteral("code128")), QList<QByteArray>{"KX2000000000001"});
    QCOMPARE(decodeAll(image, QStringLiteral("qrcode")),
             QList<QByteArray>{r.twoDimensionCode.toUtf8()});
}

// Supplies main() with the Qt application object that drawing text requires. The moc include below
// is needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCustom210)
#include "tst_custom210.moc"
