/*
 * Checks the A4 sheet that carries two domestic labels. Most tests draw one label into a
 * PaintRecorder and look up lines, texts and pictures by their position. Records come from
 * domesticRecord() or fullRecord() and are then altered by field, so a test ties an element to the
 * field that brings it in. Other tests render both labels to an image or PDF page and decode the
 * symbols with outside tools, skipping when a tool is missing. Positions are in label units,
 * before the quarter turn, with x offset 45 for the upper label and 675 for the lower one.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "platform/Clock.h"
#include "printer/CSecretA4.h"
#include "printer/SheetTexts.h"

#include <QFontMetrics>
#include <QTest>

using namespace sheets;
using ns_print::CSecretA4Printer;

namespace {

using Item = PaintRecorder::Item;

// Draws one domestic label at offset 45 on a turned sheet of the recorder.
void recordLabel(PaintRecorder &recorder, const PrintRecord &record, int offset = 45)
{
    CSecretA4Printer printer(QStringLiteral("sheet-test"));
    // The painter is local, so it finishes with the recorder when the function returns, and the
    // caller can read the items or measure fonts on the recorder at once.
    QPainter painter(&recorder);
    // The turn must come before the label, because a painter transform acts only on what is drawn
    // after it. Recorded positions stay in label units; the turn is kept in each item's transform.
    ns_print::turnA4Sheet(&painter);
    printer.drawLabel(&painter, record, offset);
}

// A record with every conditional element of the label switched on.
PrintRecord fullRecord()
{
    PrintRecord r = domesticRecord();
    r.motherCaption = QStringLiteral("母单号");
    r.motherWaybillNo = QStringLiteral("KX1 234 567 890 000");
    r.warmZoneName = QStringLiteral("冷藏");
    // The index counts from 0, so three waybills and index 1 print as 2/3.
    r.waybillCount = 3;
    r.pieceIndex = 1;
    r.destTeamCode = QStringLiteral("755AE");
    r.isCod = true;
    // Value 2 brings in the remark mark; pictures() uses 3 to make it go away.
    r.peakControl = QStringLiteral("2");
    r.kejServer = QStringLiteral("true");
    // Each character is a switch for one icon, 1 for on, so this text adds three icons to the row.
    r.printIcon = QStringLiteral("11000001");
    r.xbFlag = QStringLiteral("1");
    r.expressType = 200;
    r.traceabilityUrl = QStringLiteral("https://trace.lingtu.example.com/t?c=KX1234567890123");
    // Counts the prints already made. The label shows the one in hand, so 2 is printed as 第3次打印.
    r.printCount = 2;
    return r;
}

// The symbols of label 0 (upper) or 1 of a rendered A4 pair, decoded from
// the label's own part of the page: zbar reports equal symbols of one image
// once. The sheet is turned a quarter: the upper label ends about 495 units
// down the page, the one at 675 starts about 684 units down.
QList<QByteArray> labelSymbols(const QImage &page, int label, const QString &symbology)
{
    // About halfway between 495 and 684, so neither crop cuts into a label or the blank margin a
    // barcode needs at its ends.
    const double split = 590;
    const QRectF units =
        label == 0 ? QRectF(0, 0, kA4Width, split) : QRectF(0, split, kA4Width, kA4Height - split);
    return decodeAll(cropUnits(page, units), symbology);
}

// Renders a whole sheet for decoding. The list needs at least one record; with only one, value()
// falls back to it and the same label is drawn in both places.
QImage screenshotA4(const QList<PrintRecord> &pair)
{
    CSecretA4Printer printer(QStringLiteral("sheet-test"));
    return renderAt203(QSizeF(kA4Width, kA4Height), [&](QPainter *painter) {
        ns_print::turnA4Sheet(painter);
        printer.drawLabel(painter, pair.at(0), 45);
        // The brush is painter state and would carry over from the first label, so it is cleared
        // to let the second one start without a fill.
        painter->setBrush(Qt::NoBrush);
        printer.drawLabel(painter, pair.value(1, pair.at(0)), 675);
    });
}

} // namespace

class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sheetTurnsLabelsAQuarter();
    void frameLines();
    void elements_data();
    void elements();
    void pictures_data();
    void pictures();
    void signBackLabel();
    void iconRow_data();
    void iconRow();
    void codingPointSize_data();
    void codingPointSize();
    void infoText_data();
    void infoText();
    void orderNumberRoom();
    void barcodesDecodeOnTurnedSheet_data();
    void barcodesDecodeOnTurnedSheet();
    void screenshots();

private:
    ManualClock *m_clock = nullptr;
};

// Runs before each test and each data row. The fixed time is what makes the expected print time,
// 2026年12月12日 09:05, hold on any day.
void TestSheets::init()
{
    m_clock = new ManualClock(QDateTime(QDate(2026, 12, 12), QTime(9, 5)));
    Clock::install(m_clock);
}

void TestSheets::cleanup()
{
    // Taken out of Clock before the delete, so that Clock does not keep a pointer to a destroyed
    // object.
    Clock::install(nullptr);
    delete m_clock;
    m_clock = nullptr;
}

// Reads the transform from the first recorded item and maps known label points through it, so it
// tests what the label was really drawn with. The point (100, 200) must land at (600.89, 108.49).
void TestSheets::sheetTurnsLabelsAQuarter()
{
    PaintRecorder recorder;
    recordLabel(recorder, domesticRecord());
    QVERIFY(!recorder.items.isEmpty());
    const QTransform turn = recorder.items.first().transform;
    // A label point (x, y) lands on the page at (800.89 − y, x + 8.49).
    const QPointF page = turn.map(QPointF(100, 200));
    // Both sides are rounded to whole hundredths, here 60089, so that floating-point noise in the
    // transform does not fail the test.
    QCOMPARE(qRound(page.x() * 100), qRound((800.89 - 200) * 100));
    QCOMPARE(qRound(page.y() * 100), qRound((100 + 8.49) * 100));
    // The first frame (x 52..417, y 193..626) lies in the upper half of A4.
    const QRectF frame = turn.mapRect(QRectF(45 + 7, 193, 365, 433));
    // The frame comes out at x 174.89..607.89 and y 60.49..425.49: the label's height runs across
    // the page and its width runs down it.
    QVERIFY(frame.top() > 0 && frame.bottom() < kA4Height / 2);
    QVERIFY(frame.left() > 0 && frame.right() < kA4Width);
    // Only the offset differs. 675 - 45 = 630 moves the frame 630 units down the page, to y
    // 690.49..1055.49.
    const QRectF lower = turn.mapRect(QRectF(675 + 7, 193, 365, 433));
    QVERIFY(lower.top() > kA4Height / 2 && lower.bottom() < kA4Height);
}

void TestSheets::frameLines()
{
    PaintRecorder recorder;
    recordLabel(recorder, domesticRecord(), 675);
    // At offset 675 the left edge is 675 + 7 = 682 and the right edge 682 + 365 = 1047. Lines are
    // compared by index, so these twelve must be painted first and in this order; lines painted
    // later are not looked at.
    const QList<QLineF> expected = {
        {682, 193, 1047, 193}, {682, 299, 1047, 299}, {682, 322, 808, 322},
        {967, 364, 1047, 364}, {682, 398, 1047, 398}, {682, 193, 682, 398},
        {808, 299, 808, 398},  {929, 299, 929, 398},  {967, 299, 967, 398},
        {1047, 193, 1047, 398}, {682, 447, 1047, 447}, {682, 546, 1047, 546}};
    const QList<Item> lines = recorder.itemsOf(Item::Line);
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(i < lines.size(), "too few lines");
        QCOMPARE(lines.at(i).line, expected.at(i));
        // Width and cap belong together: a flat cap stops at the end point, while a square cap
        // would make a line of width 2 reach one unit further at each end.
        QCOMPARE(lines.at(i).pen.widthF(), 2.0);
        QCOMPARE(lines.at(i).pen.capStyle(), Qt::FlatCap);
    }
    const QList<Item> rects = recorder.itemsOf(Item::Rect);
    bool found = false;
    // Other rectangles may be painted as well, so one exact match is enough. Its lower edge is 402
    // + 224 = 626, the bottom of the frame used in the turn test.
    for (const Item &rect : rects)
        found = found || rect.rect == QRectF(682, 402, 364, 224);
    QVERIFY(found);
}

void TestSheets::elements_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");

    const int a = 45;
    QTest::newRow("printSerial") << QPointF(a + 38, 98) << "1-1" << "宋体" << 6 << true;
    QTest::newRow("brand") << QPointF(a + 64, 98) << "KX" << "宋体" << 6 << true;
    QTest::newRow("print count") << QPointF(a + 87, 98) << "第3次打印" << "宋体" << 6 << true;
    QTest::newRow("print time") << QPointF(a + 155, 98) << "打印时间2026年12月12日 09:05"
                                << "宋体" << 6 << true;
    QTest::newRow("number caption") << QPointF(a + 83, 174) << "单号" << "宋体" << 9 << true;
    QTest::newRow("mother caption") << QPointF(a + 83, 188) << "母单号" << "宋体" << 9 << true;
    QTest::newRow("waybill number") << QPointF(a + 125, 174) << "KX1 234 567 890 123" << "宋体"
                                    << 9 << true;
    QTest::newRow("warm zone") << QPointF(a + 152, 90) << "冷藏" << "宋体" << 9 << true;
    QTest::newRow("mother number") << QPointF(a + 125, 188) << "KX1 234 567 890 000" << "宋体"
                                   << 9 << true;
    QTest::newRow("pieces") << QPointF(a + 11, 185) << "2/3" << "Arial" << 10 << false;
    QTest::newRow("route label") << QPointF(a + 15, 231) << "010WB-A07" << "宋体" << 33 << true;
    // The empty point and text are a signal to elements(), which fills them in and switches the
    // record to KEJ plus. The other rows do without that switch because it moves the first icon.
    QTest::newRow("virtual code") << QPointF() << QString() << "宋体" << 10 << true;
}

void TestSheets::elements()
{
    QFETCH(QPointF, point);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);

    PaintRecorder recorder;
    PrintRecord record = fullRecord();
    if (text.isEmpty()) {
        // KEJ plus: the virtual code under the first icon, which moves to (11, 546).
        record.kejPlusServer = QStringLiteral("true");
        record.destDeptVirtualCode = QStringLiteral("V755");
        // The icon is 68 units high, so it ends at 546 + 68 = 614 and the text at 620 stands just
        // below it.
        point = QPointF(45 + 11, 620);
        text = QStringLiteral("虚拟:V755");
    }
    recordLabel(recorder, record);
    int index = -1;
    // QCOMPARE leaves the function on a mismatch, so the item is fetched by index only after the
    // text was found.
    QCOMPARE(textRunAt(recorder, point, &index), text);
    const Item item = recorder.items.at(index);
    QCOMPARE(item.font.family(), family);
    QCOMPARE(item.font.pointSize(), pointSize);
    QCOMPARE(item.font.weight() == QFont::Bold, bold);
}

void TestSheets::pictures_data()
{
    QTest::addColumn<QRectF>("target");
    // Names the record field that controls the picture. Empty means the picture is only checked
    // for being there.
    QTest::addColumn<QString>("condition");

    const int a = 45;
    QTest::newRow("phone") << QRectF(a + 304, 63, 60, 26) << "";
    QTest::newRow("logo") << QRectF(a + 304, 90, 60, 26) << "";
    QTest::newRow("product T4") << QRectF(a + 288, 113, 76, 76) << "";
    QTest::newRow("receiver icon") << QRectF(a + 11, 250, 26, 26) << "";
    QTest::newRow("watermark") << QRectF(a + 136.8, 242.4, 114, 57) << "destTeamCode";
    QTest::newRow("COD") << QRectF(a + 304, 250, 64, 30) << "isCod";
    QTest::newRow("A flag") << QRectF(a + 296, 303, 72, 57) << "abFlag";
    QTest::newRow("sender icon") << QRectF(a + 11, 409, 26, 26) << "";
    QTest::newRow("remark mark") << QRectF(a + 258, 73, 30, 30) << "peakControl";
}

// Draws the full record first, then, if the row names a field, draws it again with that one field
// switched off. Nothing else changes between the two, so a missing picture can only be due to the
// field.
void TestSheets::pictures()
{
    QFETCH(QRectF, target);
    QFETCH(QString, condition);

    auto drawnAt = [&target](const PaintRecorder &recorder) {
        for (const Item &item : recorder.itemsOf(Item::Picture)) {
            // The corner must match in every row, and the size too, except for the row of width
            // 30, the remark mark, where any size passes.
            if (item.rect.topLeft() == target.topLeft()
                && (item.rect.size() == target.size() || target.width() == 30))
                return true;
        }
        return false;
    };
    PaintRecorder with;
    recordLabel(with, fullRecord());
    QVERIFY(drawnAt(with));
    if (condition.isEmpty())
        return;
    PrintRecord off = fullRecord();
    // Each condition text needs its own branch. Without one the record stays as it is, the picture
    // is drawn again and the last check fails.
    if (condition == QLatin1String("destTeamCode"))
        off.destTeamCode.clear();
    else if (condition == QLatin1String("isCod"))
        off.isCod = false;
    else if (condition == QLatin1String("abFlag"))
        off.abFlag.clear();
    else if (condition == QLatin1String("peakControl"))
        off.peakControl = QStringLiteral("3");
    PaintRecorder without;
    recordLabel(without, off);
    QVERIFY(!drawnAt(without));
}

void TestSheets::signBackLabel()
{
    // The sign-back label itself: number further right, no COD picture, POD
    // mark and the info box of case B.
    PrintRecord r = fullRecord();
    // fullRecord() leaves isCod set, so the missing COD picture below is the work of the sign-back
    // label and not of the record.
    r.isSignBackOrder = true;
    r.pieceIndex = 0;
    r.numberCaption = QStringLiteral("签回单号");
    r.remark = QStringLiteral("轻放");
    PaintRecorder recorder;
    recordLabel(recorder, r);
    QCOMPARE(textRunAt(recorder, QPointF(45 + 144, 174)), r.waybillNo);
    // The number has to move from 125 to 144, not appear at both places.
    QVERIFY(textRunAt(recorder, QPointF(45 + 125, 174)).isEmpty());
    QVERIFY(textRunAt(recorder, QPointF(45 + 11, 185)).isEmpty()); // index 0: no piece text
    bool cod = false;
    bool pod = false;
    for (const Item &item : recorder.itemsOf(Item::Picture)) {
        cod = cod || item.rect.topLeft() == QPointF(45 + 304, 250);
        pod = pod || item.rect.topLeft() == QPointF(45 + 285, 554);
    }
    QVERIFY(!cod);
    QVERIFY(pod);
    QVERIFY(ns_print::a4InfoText(r).contains(QStringLiteral("\n托寄物:签单返回\n备注:轻放\n")));
}

void TestSheets::iconRow_data()
{
    QTest::addColumn<QString>("kej");
    QTest::addColumn<QString>("kejPlus");
    QTest::addColumn<QString>("printIcon");
    QTest::addColumn<QString>("xb");
    QTest::addColumn<QList<QPointF>>("positions"); // relative to offset 45

    // Left edge of place i in the icon row, cut to a whole unit: 3 * 3.8 = 11.4 gives 11, 21 * 3.8
    // = 79.8 gives 79, then 148 and 216.
    auto x = [](int i) { return double(int((18 * i + 3) * 3.8)); };
    QTest::newRow("none") << "0" << "0" << "" << "0" << QList<QPointF>{};
    QTest::newRow("kej, F, weighty, xb")
        << "true" << "0" << "10000001" << "1"
        << QList<QPointF>{{x(0), 554}, {x(1), 554}, {x(2), 554}, {x(3), 554}};
    QTest::newRow("kej plus first at 11,546")
        << "0" << "true" << "00000100" << "0" << QList<QPointF>{{11, 546}, {x(1), 554}};
    // Three characters, two of them 1, give two icons. The positions beyond the end of the text
    // count as off.
    QTest::newRow("short printIcon adds only what it holds")
        << "0" << "0" << "011" << "0" << QList<QPointF>{{x(0), 554}, {x(1), 554}};
}

void TestSheets::iconRow()
{
    QFETCH(QString, kej);
    QFETCH(QString, kejPlus);
    QFETCH(QString, printIcon);
    QFETCH(QString, xb);
    QFETCH(QList<QPointF>, positions);

    PrintRecord r = domesticRecord();
    r.kejServer = kej;
    r.kejPlusServer = kejPlus;
    r.printIcon = printIcon;
    r.xbFlag = xb;
    r.expressType = 201;
    r.traceabilityUrl = QStringLiteral("https://t.example.com/1");
    PaintRecorder recorder;
    recordLabel(recorder, r);
    QList<QPointF> icons;
    for (const Item &item : recorder.itemsOf(Item::Picture)) {
        // The limit is 546 and not 554 because the KEJ plus icon sits 8 units higher than the
        // rest. The size keeps other pictures in that part of the label out of the list.
        if (item.rect.y() >= 546 && item.rect.size() == QSizeF(68, 68))
            icons << item.rect.topLeft() - QPointF(45, 0);
    }
    // Comparing whole lists also checks the number of icons and that they are painted from left to
    // right.
    QCOMPARE(icons, positions);
    // The service mark and the trace QR follow the icons.
    const int n = positions.size();
    bool mark = false;
    for (const Item &item : recorder.itemsOf(Item::Ellipse))
        mark = mark || item.rect.topLeft() == QPointF(45 + int((18 * n + 3) * 3.8), 554);
    QVERIFY(mark);
    // The caption starts to the right of the QR code. With one icon, int(23 * 3.8) = 87 and 45 +
    // 87 + 68.4 + 3.8 = 204.2, cut to 204; y is 554 + 7.6 = 561.6, cut to 561. The inner cut comes
    // first, and leaving it out could shift the point by a unit.
    const QString caption = textRunAt(
        recorder, QPointF(int(45 + int((18 * n + 5) * 3.8) + 68.4 + 3.8), int(554 + 68.4 / 9)));
    QCOMPARE(caption, QStringLiteral("扫"));
}

void TestSheets::codingPointSize_data()
{
    QTest::addColumn<QString>("coding");
    QTest::addColumn<int>("size");
    QTest::newRow("2") << "A7" << 50;
    QTest::newRow("3") << "A07" << 50;
    QTest::newRow("4") << "A071" << 40;
    QTest::newRow("5") << "A0712" << 32;
    QTest::newRow("6") << "A07123" << 24;
    // From six characters on the size stays at 24; it does not go on shrinking with the length.
    QTest::newRow("8") << "A0712345" << 24;
}

void TestSheets::codingPointSize()
{
    QFETCH(QString, coding);
    QFETCH(int, size);
    // The size is checked here from the function and below on the drawn label, so a label that
    // stopped using it would be noticed.
    QCOMPARE(ns_print::a4CodingPointSize(coding), size);
    PrintRecord r = domesticRecord();
    r.codingMapping = coding;
    PaintRecorder recorder;
    recordLabel(recorder, r);
    bool found = false;
    // The middle of the text is its start plus half its advance. It must lie within one unit of 45
    // + 11.4 + 58.9 = 115.3, whatever the length and size.
    for (const Item &item : recorder.itemsOf(Item::Text)) {
        if (item.text == coding) {
            found = true;
            QCOMPARE(item.font.pointSize(), size);
            // Centred in the box (45 + 11.4, 326, 117.8, 68.4).
            QVERIFY(qAbs(item.point.x() + item.advance / 2 - (45 + 11.4 + 117.8 / 2)) < 1);
        }
    }
    QVERIFY(found);
}

void TestSheets::infoText_data()
{
    QTest::addColumn<PrintRecord>("record");
    QTest::addColumn<QString>("text");

    const QString base = QStringLiteral("托寄物:文件\n运费:12.00元 费用合计:12.00元 实际重量:1.5kg"
                                        " 计费重量:2kg 月结账号:7551234567 业务类型:标准快递 包裹件数:1");
    PrintRecord plain = domesticRecord();
    QTest::newRow("plain") << plain << base;

    // An empty weight or card number takes its caption with it, and the remaining parts keep their
    // order.
    PrintRecord noOptional = plain;
    noOptional.chargeableWeight.clear();
    noOptional.monthlyCardNo.clear();
    QTest::newRow("no chargeable weight, no card")
        << noOptional
        << QStringLiteral("托寄物:文件\n运费:12.00元 费用合计:12.00元 实际重量:1.5kg"
                          " 业务类型:标准快递 包裹件数:1");

    PrintRecord services = plain;
    services.insureFee = QStringLiteral("3");
    services.codFeeCaption = QStringLiteral("代收货款服务费：");
    services.codServiceFee = QStringLiteral("5");
    services.returnNoCaption = QStringLiteral("签回单号:");
    services.returnTrackingNo = QStringLiteral("KX9");
    // A fee of 0 and a fee that is not a number are both left out of the expected text, while the
    // 1.5 below is printed.
    services.packingFee = QStringLiteral("0");
    services.fragileFee = QStringLiteral("abc");
    services.overweightFee = QStringLiteral("1.5");
    services.timedDelivery = QStringLiteral("12-13 10:00");
    services.doubleDelivery = QStringLiteral("2");
    // Value 3 adds 资源调节费 to the services, the same value for which pictures() expects no remark
    // mark.
    services.peakControl = QStringLiteral("3");
    services.selfPickupMark = QStringLiteral("自取");
    services.pwdSign = true;
    services.billDelivery = true;
    services.installation = true;
    services.freshServiceFee = QStringLiteral("8");
    services.policyDeliveryFee = QStringLiteral("6");
    services.remark = QStringLiteral("轻放");
    services.signBackRequirement = QStringLiteral("签名+盖章");
    QTest::newRow("every service, remark, requirement")
        << services
        << base
               + QStringLiteral("\n备注:轻放\n签名+盖章\n增值服务信息：保价服务费：3元; "
                                "代收货款服务费：5元; 签回单号:KX9; 超长超重服务费：1.5元; "
                                "定时派送日期：12-13 10:00; 双人派送; 资源调节费;  自取 签收确认"
                                " 票据专送 上门安装 保鲜服务费：8元 保单配送服务费:6元;");

    // Built on the record with every service, so the text must leave them all out. The chargeable
    // weight, card number, piece count and discount go too, and the goods line moves below the
    // costs and reads 签单返回.
    PrintRecord signBack = services;
    signBack.isSignBackOrder = true;
    signBack.pieceIndex = 0;
    signBack.numberCaption = QStringLiteral("签回单号");
    signBack.isTopayPreferential = true;
    signBack.topayDiscountPrice = QStringLiteral("2");
    QTest::newRow("sign-back label: no services, no discount")
        << signBack
        << QStringLiteral("运费:12.00元 费用合计:12.00元 实际重量:1.5kg 业务类型:标准快递"
                          "\n托寄物:签单返回\n备注:轻放\n签名+盖章\n");

    // isSignBackOrder is set on both labels of such an order. This one, with piece index 1 and its
    // usual caption, is the main label: it keeps its services and adds the discount. With no
    // remark, the services follow the base text without a line break.
    PrintRecord child = plain;
    child.isSignBackOrder = true;
    child.pieceIndex = 1;
    child.isTopayPreferential = true;
    child.topayDiscountPrice = QStringLiteral("2");
    child.freshServiceFee = QStringLiteral("8");
    QTest::newRow("main label of sign-back order with discount")
        << child << base + QStringLiteral("增值服务信息： 保鲜服务费：8元 到付现结优惠:2元");
}

void TestSheets::infoText()
{
    QFETCH(PrintRecord, record);
    QFETCH(QString, text);
    QCOMPARE(ns_print::a4InfoText(record), text);
}

void TestSheets::orderNumberRoom()
{
    const QFont font(QStringLiteral("黑体"), 9, QFont::Bold);
    PaintRecorder recorder;
    recordLabel(recorder, domesticRecord());
    // Measured on the recorder, the device the label is drawn on, since text widths depend on the
    // resolution of the paint device.
    const QFontMetrics metrics(font, &recorder);
    // Counts how many spaces are as wide as the caption and number, rounded down. If the text were
    // 205 wide and a space 7, k would be 29, and the two extra spaces make the room 217, wider
    // than the text.
    const int k = metrics.horizontalAdvance(QStringLiteral("订单号:ORD-20261212-0001"))
                  / metrics.horizontalAdvance(QLatin1Char(' '));
    // Without a lower bound, useless font widths could let both sides agree on almost no room.
    QVERIFY(k > 10);
    QCOMPARE(ns_print::a4OrderNumberRoom(QStringLiteral("ORD-20261212-0001"), metrics),
             QString(k + 2, QLatin1Char(' ')));
    QVERIFY(ns_print::a4OrderNumberRoom(QString(), metrics).isEmpty());

    // The info box starts with the room; the order number stands over it.
    const QRectF box(45 + 11.4, 449.6, 361, 102.6);
    const QStringList lines = linesIn(recorder, box);
    QVERIFY(lines.size() >= 2);
    // Either form passes: exactly two spaces with more text allowed after the goods, or any number
    // of spaces with nothing after them.
    QVERIFY2(lines.first().startsWith(QStringLiteral("  托寄物:文件")) || lines.first().trimmed() == QStringLiteral("托寄物:文件"), qPrintable(lines.first()));
    QCOMPARE(lines.last(), QStringLiteral("订单号:ORD-20261212-0001"));
    const Item order = findText(recorder, QStringLiteral("ORD-20261212-0001"));
    QCOMPARE(order.font.weight(), int(QFont::Bold));
}

void TestSheets::barcodesDecodeOnTurnedSheet_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("image") << false;
    QTest::newRow("pdf page") << true;
}

void TestSheets::barcodesDecodeOnTurnedSheet()
{
    QFETCH(bool, pdf);
    // Both rows ask for both tools, so the image row is skipped as well when only pdftocairo is
    // missing.
    for (const char *program : {"/usr/bin/zbarimg", "/usr/bin/pdftocairo"}) {
        if (!BarcodeTools::missing(QString::fromLatin1(program)).isEmpty())
            QSKIP("zbarimg or pdftocairo missing");
    }
    PrintRecord upper = fullRecord();
    // The service mark would stand under the trace QR code (2 mm apart).
    upper.expressType = -1;
    // Every number and QR text differs from the upper label's. The whole page is decoded at once,
    // and equal symbols would be reported only once.
    PrintRecord lower = domesticRecord(QStringLiteral("KX7654321098765"));
    lower.orderId = QStringLiteral("ORD-LOWER-77");
    lower.twoDimensionCode = QStringLiteral("MMM={'k1':'021DC','k2':'755AE','k3':'B12'}");
    const QList<PrintRecord> pair{upper, lower};
    CSecretA4Printer printer(QStringLiteral("sheet-test"));
    // Shared by both rows, so image and PDF page get the same drawing and differ only in the way
    // to the pixels.
    const PaintFn paint = [&](QPainter *painter) {
        ns_print::turnA4Sheet(painter);
        printer.drawLabel(painter, upper, 45);
        painter->setBrush(Qt::NoBrush);
        printer.drawLabel(painter, lower, 675);
    };
    QImage image;
    if (pdf) {
        // The folder is removed at the end of this block, so the page has to be loaded into the
        // image before that.
        QTemporaryDir dir;
        QString error;
        const QString png =
            renderPdfAt203(dir.path(), QStringLiteral("a4"), QPageSize(QPageSize::A4).size(QPageSize::Point), paint, &error);
        QVERIFY2(!png.isEmpty(), qPrintable(error));
        image = QImage(png);
    } else {
        image = renderAt203(QSizeF(kA4Width, kA4Height), paint);
        saveScreenshot(image, QStringLiteral("a4_domestic_pair"));
    }
    QVERIFY(!image.isNull());
    const QList<QByteArray> codes = decodeAll(image, QStringLiteral("code128"));
    QList<QByteArray> expected{"KX1234567890123", "ORD-20261212-0001", "KX7654321098765",
                               "ORD-LOWER-77"};
    // List comparison depends on the order, so the expected values are sorted to match the order
    // in which decodeAll() is expected to return them.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(codes, expected);
    const QList<QByteArray> qr = decodeAll(image, QStringLiteral("qrcode"));
    // The upper label carries two QR codes, its own and the trace link; the lower one has no trace
    // link and adds only one.
    QList<QByteArray> expectedQr{upper.twoDimensionCode.toUtf8(), upper.traceabilityUrl.toUtf8(),
                                 lower.twoDimensionCode.toUtf8()};
    std::sort(expectedQr.begin(), expectedQr.end());
    QCOMPARE(qr, expectedQr);
}

// The two pages written for a look by eye (with NQP_SCREENSHOT_DIR set) are
// checked for what each label carries: its waybill and order barcodes.
void TestSheets::screenshots()
{
    if (!BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg")).isEmpty())
        QSKIP("zbarimg missing");
    const QString code128 = QStringLiteral("code128");
    const QList<QByteArray> domesticCodes{"KX1234567890123", "ORD-20261212-0001"};
    // A sign-back order: the sign-back label over its main label.
    PrintRecord signBack = fullRecord();
    signBack.isSignBackOrder = true;
    signBack.pieceIndex = 0;
    signBack.numberCaption = QStringLiteral("签回单号");
    signBack.signBackRequirement = QStringLiteral("签名+盖章");
    PrintRecord main = fullRecord();
    main.isSignBackOrder = true;
    main.returnNoCaption = QStringLiteral("签回单号:");
    main.returnTrackingNo = QStringLiteral("KX9 000 000 000 011");
    const QImage signBackPage = screenshotA4({signBack, main});
    saveScreenshot(signBackPage, QStringLiteral("a4_domestic_signback"));
    // Both labels of the order carry the same two numbers. Each half is decoded by itself, because
    // on the full page a label without barcodes would go unnoticed.
    QCOMPARE(labelSymbols(signBackPage, 0, code128), domesticCodes);
    QCOMPARE(labelSymbols(signBackPage, 1, code128), domesticCodes);
    // The stub hidden and a cross-border record next: drawn domestic below.
    const PrintRecord next = crossBorderRecord();
    const QImage nextPage = screenshotA4({domesticRecord(), next});
    saveScreenshot(nextPage, QStringLiteral("a4_domestic_crossborder_next"));
    QCOMPARE(labelSymbols(nextPage, 0, code128), domesticCodes);
    QCOMPARE(labelSymbols(nextPage, 1, code128),
             (QList<QByteArray>{"KX7000000000017", "ORD-20261212-0001"}));
}

// The class has Q_OBJECT in a .cpp file, so the moc output is included after it; without that the
// test would not link.
QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
