/*
 * Paints the invoice through CBasePrinter into a PaintRecorder and compares the recorded texts,
 * fonts, lines and positions with fixed coordinates. Each case builds its own record from
 * crossBorderRecord(), changes the fields it needs, paints, and then searches the recorder, so no
 * case depends on another. The row cases also call invoiceRows() and invoiceTotal() directly,
 * which ties the computed amounts to the painted ones. The last case renders an image and runs
 * only when an output folder is set in the environment.
 */
#include "SheetFixture.h"
#include "TestSupport.h"

#include "printer/CBasePrinter.h"
#include "printer/SheetTexts.h"

#include <QTest>

using namespace sheets;
using ns_print::CBasePrinter;

namespace {

using Item = PaintRecorder::Item;

void recordInvoice(PaintRecorder &recorder, const PrintRecord &record)
{
    // The painter is local so that its destructor ends painting before the caller reads the
    // recorder.
    QPainter painter(&recorder);
    CBasePrinter::paintInvoice(&painter, record);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot once per row of
// the matching _data slot.
class TestInvoice : public QObject
{
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void tableFrame();
    void partyBoxSwitch_data();
    void partyBoxSwitch();
    void rows_data();
    void rows();
    void twentyRowsRunOverTheTotals();
    void screenshot();
};

// The expected texts belong to the unchanged crossBorderRecord(), so a change to that fixture or
// to the layout must be carried into these rows.
void TestInvoice::elements_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");

    QTest::newRow("title") << QPoint(174, 22) << "发票" << "宋体" << 14;
    QTest::newRow("title en") << QPoint(163, 41) << "INVOICE" << "宋体" << 14;
    QTest::newRow("waybill caption") << QPoint(7, 60) << "运单号 Waybill No:" << "宋体" << 8;
    QTest::newRow("waybill number") << QPoint(125, 58) << "KX7 000 000 000 017" << "宋体" << 8;
    QTest::newRow("shipper") << QPoint(7, 76) << "寄件方信息Shipper's" << "黑体" << 8;
    QTest::newRow("consignee") << QPoint(197, 76) << "收件方信息Consignee's" << "黑体" << 8;
    QTest::newRow("company caption") << QPoint(7, 102) << "公司名称" << "宋体" << 6;
    QTest::newRow("tel caption") << QPoint(197, 171) << "电话Tel No.:" << "宋体" << 6;
    QTest::newRow("goods header") << QPoint(15, 201) << "Descriptions Of Goods" << "宋体" << 6;
    QTest::newRow("total header") << QPoint(315, 201) << "Total Price" << "宋体" << 6;
    QTest::newRow("origin country") << QPoint(11, 437) << "中国" << "宋体" << 6;
    QTest::newRow("packages") << QPoint(110, 437) << "1" << "宋体" << 6;
    QTest::newRow("weight") << QPoint(171, 437) << "1.5" << "宋体" << 6;
    QTest::newRow("currency, first code") << QPoint(254, 437) << "HKD" << "宋体" << 6;
    QTest::newRow("shipment total") << QPoint(315, 437) << "34.750" << "宋体" << 6;
    QTest::newRow("declaration") << QPoint(7, 505) << "本人声明以上发票所填写的信息均真实准确。"
                                 << "宋体" << 6;
    QTest::newRow("signature") << QPoint(152, 532) << "签章Signature:" << "黑体" << 6;
    QTest::newRow("date") << QPoint(171, 551) << "日期Date:" << "黑体" << 6;
}

void TestInvoice::elements()
{
    QFETCH(QPoint, point);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    PaintRecorder recorder;
    recordInvoice(recorder, crossBorderRecord());
    int index = -1;
    // QCOMPARE leaves the function on a mismatch, so the font checks below use index only after
    // the text has matched.
    QCOMPARE(textRunAt(recorder, point, &index), text);
    QCOMPARE(recorder.items.at(index).font.family(), family);
    QCOMPARE(recorder.items.at(index).font.pointSize(), pointSize);
    QCOMPARE(recorder.items.at(index).font.weight(), int(QFont::Normal));
}

void TestInvoice::tableFrame()
{
    PaintRecorder recorder;
    recordInvoice(recorder, crossBorderRecord());
    const QList<Item> rects = recorder.itemsOf(Item::Rect);
    // The frame must be the only rectangle on the sheet; further lines, by contrast, would not
    // fail this case.
    QCOMPARE(rects.size(), 1);
    // Top 182 plus height 296 gives 478, where the four column lines below must also end.
    QCOMPARE(rects.first().rect, QRectF(7, 182, 364, 296));
    for (const QLineF &line :
         {QLineF(110, 182, 110, 478), QLineF(167, 182, 167, 478), QLineF(239, 182, 239, 478),
          QLineF(304, 182, 304, 478), QLineF(7, 209, 368, 209), QLineF(7, 399, 368, 399),
          QLineF(7, 425, 368, 425), QLineF(209, 551, 372, 551)})
        QVERIFY(hasLine(recorder, line));
}

void TestInvoice::partyBoxSwitch_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("twoLines");
    // 18 is the last length that keeps the one-line box, and 19 the first that moves to the
    // two-line box.
    QTest::newRow("18 characters") << 18 << false;
    QTest::newRow("19 characters") << 19 << true;
}

void TestInvoice::partyBoxSwitch()
{
    QFETCH(int, length);
    QFETCH(bool, twoLines);
    // Every party box: the same length test, each box at its own place.
    struct Box
    {
        // A pointer to member lets one loop fill any of the four fields.
        QString PrintRecord::*field;
        double x;
        double y;
    };
    const Box boxes[] = {{&PrintRecord::customsSenderCompany, 45.6, 100.6},
                         {&PrintRecord::customsReceiverCompany, 235.6, 100.6},
                         {&PrintRecord::customsSenderAddress, 41.8, 146.2},
                         {&PrintRecord::customsReceiverAddress, 231.8, 146.2}};
    for (const Box &box : boxes) {
        // A fresh record for each box keeps the test text in one field; otherwise the search below
        // could stop at the box filled in the previous pass.
        PrintRecord r = crossBorderRecord();
        // CJK characters are one UTF-16 unit each, as the test counts.
        const QString text = QString(length, QChar(0x8d27));
        r.*box.field = text;
        PaintRecorder recorder;
        recordInvoice(recorder, r);
        int index = -1;
        // The run is found by its first character, not by position, because the position is what
        // is being tested. The search stops at the first match, so a later run of a wrapped text
        // is not measured.
        for (int i = 0; i < recorder.items.size(); ++i) {
            if (recorder.items.at(i).kind == Item::Text
                && recorder.items.at(i).text.startsWith(QChar(0x8d27))) {
                index = i;
                break;
            }
        }
        QVERIFY(index >= 0);
        const Item item = recorder.items.at(index);
        // The text starts at the top of its box: one-line box from y, the
        // two-line box 7.6 higher; the baseline sits within the first line.
        QVERIFY2(qAbs(item.point.x() - box.x) < 0.01, qPrintable(QString::number(item.point.x())));
        // For the sender company, 19 characters give a top of 100.6 - 7.6 = 93, so the baseline
        // must lie between 93 and 103.
        const double top = twoLines ? box.y - 7.6 : box.y;
        QVERIFY2(item.point.y() > top && item.point.y() < top + 10,
                 qPrintable(QString::number(item.point.y())));
    }
}

void TestInvoice::rows_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("prices");
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QString>("total");

    // The amounts are count times price with three decimals: 2 x 10.5 = 21.000, 1 x 7 = 7.000 and
    // 3 x 2.25 = 6.750, together 34.750.
    QTest::newRow("three lines") << "A,B,C" << "2,1,3" << "件,个,本" << "10.5,7,2.25"
                                 << QStringList{"21.000", "7.000", "6.750"} << "34.750";
    QTest::newRow("missing count gives 0.000") << "A,B,C" << "2,1" << "件" << "10.5,7,2.25"
                                               << QStringList{"21.000", "7.000", "0.000"}
                                               << "28.000";
    QTest::newRow("not numbers") << "A,B" << "x,2" << "," << "3,y"
                                 << QStringList{"0.000", "0.000"} << "0.000";
    // Splitting an empty string yields one empty part, so rows() also expects one name here,
    // matching the single 0.000 row.
    QTest::newRow("empty goods: one empty row") << "" << "" << "" << ""
                                                << QStringList{"0.000"} << "0.000";
}

void TestInvoice::rows()
{
    QFETCH(QString, names);
    QFETCH(QString, counts);
    QFETCH(QString, units);
    QFETCH(QString, prices);
    QFETCH(QStringList, totals);
    QFETCH(QString, total);

    PrintRecord r = crossBorderRecord();
    r.itemName = names;
    r.itemCount = counts;
    r.itemUnit = units;
    r.itemPrice = prices;
    const QList<ns_print::InvoiceRow> rows = ns_print::invoiceRows(r);
    // Checked before the loop, since totals and nameList are read with at() up to rows.size().
    QCOMPARE(rows.size(), totals.size());
    QCOMPARE(ns_print::invoiceTotal(r), total);

    PaintRecorder recorder;
    recordInvoice(recorder, r);
    const QStringList nameList = names.split(QLatin1Char(','));
    const QStringList countList = counts.split(QLatin1Char(','));
    for (int i = 0; i < rows.size(); ++i) {
        // Rows are 2.5 x 3.8 = 9.5 apart and the result is cut to a whole number: row 0 gives
        // 220.4, so 220, and row 1 gives 229.9, so 229.
        const int y = int((i * 2.5 + 58) * 3.8);
        QCOMPARE(rows.at(i).total, totals.at(i));
        QCOMPARE(textRunAt(recorder, QPoint(315, y)), totals.at(i));
        QCOMPARE(textRunAt(recorder, QPoint(11, y)), nameList.at(i));
        // value() returns an empty string past the end, which is what the row with the missing
        // count must show; at() would be out of range there.
        QCOMPARE(textRunAt(recorder, QPoint(121, y)), countList.value(i));
    }
    QCOMPARE(textRunAt(recorder, QPoint(315, 437)), total);
}

// Pins that all rows are painted at the usual spacing even when they no longer fit above the rule,
// and that the total still adds up all twenty.
void TestInvoice::twentyRowsRunOverTheTotals()
{
    PrintRecord r = crossBorderRecord();
    QStringList names;
    QStringList counts;
    QStringList prices;
    for (int i = 0; i < 20; ++i) {
        names << QStringLiteral("Item%1").arg(i + 1);
        counts << QStringLiteral("1");
        prices << QStringLiteral("1");
    }
    r.itemName = names.join(QLatin1Char(','));
    r.itemCount = counts.join(QLatin1Char(','));
    r.itemPrice = prices.join(QLatin1Char(','));
    PaintRecorder recorder;
    recordInvoice(recorder, r);
    // The first five row positions by the formula in rows(); cutting off the fraction makes the
    // steps alternate between 9 and 10.
    const QList<int> expected{220, 229, 239, 248, 258};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(textRunAt(recorder, QPoint(11, expected.at(i))), names.at(i));
    // Row 19 stays above the bottom rule at 399; row 20 lands just below it.
    QCOMPARE(textRunAt(recorder, QPoint(11, 391)), QStringLiteral("Item19"));
    // Index 19 gives (19 x 2.5 + 58) x 3.8 = 400.9, cut to 400.
    QCOMPARE(textRunAt(recorder, QPoint(11, 400)), QStringLiteral("Item20"));
    QCOMPARE(textRunAt(recorder, QPoint(315, 437)), QStringLiteral("20.000"));
}

void TestInvoice::screenshot()
{
    if (qEnvironmentVariable("NQP_SCREENSHOT_DIR").isEmpty())
        QSKIP("NQP_SCREENSHOT_DIR not set");
    PrintRecord r = crossBorderRecord();
    // At 37 characters this name is beyond the 18-character limit, so the image shows the two-line
    // box.
    r.customsSenderCompany = QStringLiteral("Shenzhen Test Trading Company Limited");
    // Converts 100 by 150 mm to units of 1/96 inch, about 378 by 567, which leaves room for the
    // table frame ending at x 371.
    const QImage image = renderAt203(QSizeF(100 / 25.4 * 96, 150 / 25.4 * 96),
                                     [&r](QPainter *painter) { CBasePrinter::paintInvoice(painter, r); });
    saveScreenshot(image, QStringLiteral("invoice"));
    QVERIFY(!image.isNull());
}

// Creates the application object that fonts and text painting need, then runs the slots.
QTEST_MAIN(TestInvoice)
#include "tst_invoice.moc"
