/*
 * Prints the same record twice in one run, once with short texts and once with twelve fields
 * replaced by a huge text, and compares the two page images dot by dot. Differences are allowed
 * only inside the text boxes, and not in the quiet zones of barcodes that lie there. Where zbarimg
 * is available, the Code 128 symbols of the long page are decoded as well. The data function runs
 * this for three label sizes, each upright and turned by 180 degrees.
 */
#include "LabelFixture.h"
#include "TestSupport.h"

#include "platform/Clock.h"
#include "printer/CPrinter.h"
#include "printer/PrintJobSink.h"

#include <QTest>

#include <algorithm>

// QTest stores data columns by metatype, so addColumn and QFETCH need LabelSize registered. The
// macro has to stay outside any namespace.
Q_DECLARE_METATYPE(ns_print::LabelSize)

// Texts far too long for their boxes stay in them and off the barcodes.
class TestLabelTextBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Both pages are printed under the installed clock, so a time on the label is no reason for
    // them to differ. The clock is a member of this object, hence the uninstall in
    // cleanupTestCase.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void longTextsStayInTheirBoxes_data();
    void longTextsStayInTheirBoxes();

private:
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

void TestLabelTextBoxes::longTextsStayInTheirBoxes_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("rotate180");
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
        QTest::addRow("%s", qPrintable(labelName(size))) << size << false;
        QTest::addRow("%s rotate180", qPrintable(labelName(size))) << size << true;
    }
}

void TestLabelTextBoxes::longTextsStayInTheirBoxes()
{
    // Every text box of the label holds a 10,240-character text. Outside the
    // boxes the label is the same as with short texts, and the barcodes
    // that share a box with a text (the order barcode in the notes box)
    // still read.
    QFETCH(LabelSize, size);
    QFETCH(bool, rotate180);
    QString huge;
    while (huge.size() < 10240)
        huge += QStringLiteral("超长文本 Long text 1234567890 ");
    // The phrase has 26 characters, so the loop stops after 394 rounds at 10,244 and this cuts the
    // last four.
    huge.truncate(10240);
    PrintRecord plain = fullRecord();
    PrintRecord full = plain;
    // The pointers lead into the copy, so plain stays short. Fields not listed here are equal in
    // both records and must print alike.
    for (QString *field :
         {&full.receiverBlock, &full.senderBlock, &full.goodsText, &full.remark,
          &full.payMethodText, &full.codingMapping, &full.codingMappingOut, &full.businessName,
          &full.employee, &full.parcelCount, &full.chargeableWeight, &full.monthlyCardNo})
        *field = huge;

    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());
    PrintJobSink sink(app.file(QStringLiteral("jobs")));
    sink.writePdf = false;
    auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);
    // The order matters: the sink's first job is the short page, the second the long one.
    QList<PrintRecord> records{plain, full};
    printer->print(records, rotate180);
    // A run that did not count both records as expected ends here, before the jobs are indexed.
    QCOMPARE(printer->printCounts.value(0), (QVector<int>{2, 2}));
    const QImage &shortPage = sink.jobs[0].pages[0];
    const QImage &longPage = sink.jobs[1].pages[0];

    const auto &g = ns_print::labelGeometry(size);
    QVector<QRectF> boxes{g.receiverBox, g.payMethodBox, g.codingBox,  g.codingOutBox, g.senderBox,
                          g.goodsBox,    g.feesBox,      g.chargesBox, g.notesBox};
    if (g.thirdPart) {
        // These boxes are written in millimetres and scaled by 3.8 units each, so (84, 158, 14, 9)
        // becomes (319.2, 600.4, 53.2, 34.2). They do not come from the label geometry, so a
        // layout change there has to be repeated here.
        const double mm = 3.8;
        for (const QRectF &r :
             {QRectF(84, 158, 14, 9), QRectF(12, 168, 80, 7), QRectF(12, 177, 80, 7),
              QRectF(3, 186, 29, 12), QRectF(3, 198, 29, 4), QRectF(3, 204, 20, 3),
              QRectF(22, 204, 20, 3), QRectF(43, 204, 32, 3), QRectF(34, 186, 62, 16)})
            boxes << QRectF(r.x() * mm, r.y() * mm, r.width() * mm, r.height() * mm);
    }
    const QTransform turn = halfTurn(size, rotate180);
    const double k = BarcodeTools::kPrinterDpi / 96.0;
    QVector<QRect> inside;
    for (const QRectF &box : boxes) {
        const QRectF r = turn.mapRect(box);
        // toAlignedRect rounds outwards and two more dots are allowed for soft edges: a left edge
        // at 100.4 becomes 100, then 98.
        inside << QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k)
                      .toAlignedRect()
                      .adjusted(-2, -2, 2, 2);
    }
    int differing = 0;
    QPoint first;
    for (int y = 0; y < longPage.height(); ++y) {
        for (int x = 0; x < longPage.width(); ++x) {
            if (longPage.pixel(x, y) == shortPage.pixel(x, y))
                continue;
            const bool inBox = std::any_of(inside.begin(), inside.end(),
                                           [&](const QRect &r) { return r.contains(x, y); });
            // The count rises only for dots outside the boxes, and first keeps the topmost of them
            // for the failure message.
            if (!inBox && differing++ == 0)
                first = QPoint(x, y);
        }
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 dots outside the boxes, first at %2,%3")
                                            .arg(differing)
                                            .arg(first.x())
                                            .arg(first.y())));
    // The barcodes in text boxes keep their quiet zones: no text within ten
    // modules of their bars.
    for (const Symbol &symbol : symbolsOf(size, full)) {
        if (symbol.symbology != QLatin1String("code128") || symbol.name == QLatin1String("waybill"))
            continue;
        const double module = symbol.name == QLatin1String("third waybill")
                                  ? (full.waybillCodeSet == 2 ? 2.0 : 1.3)
                                  : 1.0;
        // For a module of 1.0, an origin at x 50 and a width of 100, the area runs from 39.5 to
        // 159.5.
        const QRectF area =
            turn.mapRect(QRectF(symbol.origin.x() - 10.5 * module, symbol.origin.y() - module / 2,
                                symbol.width + 20 * module, symbol.height + module));
        const QRect dots = QRectF(area.x() * k, area.y() * k, area.width() * k, area.height() * k)
                               .toRect()
                               .adjusted(1, 1, -1, -1) // dots wholly inside the area
                               .intersected(longPage.rect());
        // The check above lets dots differ anywhere inside a box, so text running up to the bars
        // would show only here.
        QVERIFY2(longPage.copy(dots) == shortPage.copy(dots), qPrintable(symbol.name));
    }
    // Returning instead of skipping keeps the result of the dot comparisons, which need no reader.
    if (!BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg")).isEmpty())
        return;
    for (const Symbol &symbol : symbolsOf(size, full)) {
        if (symbol.symbology == QLatin1String("code128"))
            QCOMPARE(readSymbol(longPage, symbol, turn), symbol.text);
    }
}

NQP_TEST_MAIN(TestLabelTextBoxes)
#include "tst_labeltextboxes.moc"
