/*
 * Prints label records through printers whose output is captured by a PrintJobSink, then checks
 * the captured jobs, page images, PDFs and the printer's own counters. A test builds its printer
 * with makeLabelPrinter, attaches the sink to the device before calling print(), and reads
 * sink.jobs afterwards. Each test row gets a fresh TestAppDir for its configuration, job files and
 * watermark, while one ManualClock serves the whole run. Slots ending in _data supply the rows for
 * the slot of the same name. The symbol test skips when its external tools are missing, and the
 * screenshot test when its environment variable is unset.
 */
#include "LabelFixture.h"
#include "TestSupport.h"

#include "platform/Clock.h"
#include "printer/CPrinter.h"
#include "printer/PrintJobSink.h"

#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTest>

using ns_print::CBasePrinter;

// Lets LabelSize travel through QVariant, which addColumn and QFETCH need for the size column.
Q_DECLARE_METATYPE(ns_print::LabelSize)

class TestLabelPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void symbolsDecode_data();
    void symbolsDecode();
    void jobsAndResults_data();
    void jobsAndResults();
    void crossBorder_data();
    void crossBorder();
    void crossBorderOfAPrinterMadeDirectly_data();
    void crossBorderOfAPrinterMadeDirectly();
    void watermarkFile();
    void picturesStayUpright();
    void screenshots();

private:
    // Clock keeps a pointer to this member from initTestCase until cleanupTestCase, so it has to
    // live as long as the test object.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
    // Owned here: init creates it and cleanup deletes it, so paths taken from it hold for one test
    // row only.
    TestAppDir *m_app = nullptr;
};

void TestLabelPrint::initTestCase()
{
    Clock::install(&m_clock);
}

void TestLabelPrint::cleanupTestCase()
{
    // Uninstalls the clock while m_clock still exists; otherwise Clock would be left pointing into
    // a destroyed test object.
    Clock::install(nullptr);
}

// Qt Test calls this before every test function and again for every data row, so no files carry
// over from one row to the next. A QVERIFY failure here keeps the test function itself from
// running.
void TestLabelPrint::init()
{
    m_app = new TestAppDir;
    QVERIFY(!writeTestConfig(m_app->path()).isEmpty());
}

void TestLabelPrint::cleanup()
{
    delete m_app;
    m_app = nullptr;
}

// Crosses three sizes with rotation and A4 output, giving 12 rows. The streamed values must follow
// the column order: size, rotate180, onA4.
void TestLabelPrint::symbolsDecode_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("rotate180");
    QTest::addColumn<bool>("onA4");
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
        const QString name = labelName(size);
        QTest::addRow("%s", qPrintable(name)) << size << false << false;
        QTest::addRow("%s rotate180", qPrintable(name)) << size << true << false;
        QTest::addRow("%s on A4", qPrintable(name)) << size << false << true;
        QTest::addRow("%s on A4 rotate180", qPrintable(name)) << size << true << true;
    }
}

void TestLabelPrint::symbolsDecode()
{
    for (const char *tool : {"/usr/bin/zbarimg", "pdftoppm"}) {
        if (const QString why = BarcodeTools::missing(QLatin1String(tool)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    QFETCH(LabelSize, size);
    QFETCH(bool, rotate180);
    QFETCH(bool, onA4);
    // The sink is declared before the printer, here and in the other tests, so the printer is
    // destroyed first and its device never outlives the sink it points to.
    PrintJobSink sink(m_app->file(QStringLiteral("jobs")));
    auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);
    printer->printOnA4 = onA4;
    QList<PrintRecord> records{fullRecord()};
    printer->print(records, rotate180);
    QCOMPARE(sink.jobs.size(), 1);
    const PrintJobSink::Job &job = sink.jobs[0];
    QVERIFY(job.printed);
    QCOMPARE(job.pages.size(), 1);

    // The page size is compared in points with a tolerance of less than one, which absorbs
    // rounding. With onA4 the page must be about 595 x 842 whatever the label size; otherwise it
    // must match the label's own geometry.
    const QSizeF points = job.layout.fullRectPoints().size();
    const QSizeF expected = onA4 ? QSizeF(595, 842) : ns_print::labelGeometry(size).pagePoints;
    QVERIFY2(qAbs(points.width() - expected.width()) < 1
                 && qAbs(points.height() - expected.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(points.width()).arg(points.height())));

    // Rasterises the written PDF, so that the file itself is checked as well as the page image the
    // sink rendered.
    QString error;
    const QList<QImage> pdf = pdfPages(job.pdfPath, m_app->file(QStringLiteral("pages")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pdf.size(), 1);
    // Neither halfTurn nor symbolsOf is told about onA4, so the same label coordinates have to
    // find the symbols on the label page and on the A4 page.
    const QTransform turn = halfTurn(size, rotate180);
    for (const Symbol &s : symbolsOf(size, records[0])) {
        QCOMPARE(readSymbol(pdf[0], s, turn), s.text);
        QCOMPARE(readSymbol(job.pages[0], s, turn), s.text);
    }
}

void TestLabelPrint::jobsAndResults_data()
{
    QTest::addColumn<LabelSize>("size");
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210})
        QTest::addRow("%s", qPrintable(labelName(size))) << size;
}

void TestLabelPrint::jobsAndResults()
{
    QFETCH(LabelSize, size);
    PrintJobSink sink(m_app->file(QStringLiteral("jobs")));
    // The checks below look at the PDF files alone, so rendering page images would be wasted work.
    sink.renderImages = false;
    auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);

    // An empty list must produce no job and leave the total at zero.
    QList<PrintRecord> none;
    printer->print(none, false);
    QCOMPARE(sink.jobs.size(), 0);
    QCOMPARE(printer->totalCount(), 0);

    // A sign-back order: its sign-back label, its main label, a child; then
    // a record without a number.
    PrintRecord back = fullRecord();
    back.isSignBackOrder = true;
    back.numberCaption = QStringLiteral("签回单号");
    setWaybillNumber(back, QStringLiteral("KX9000000000001"));
    PrintRecord main = fullRecord();
    main.isSignBackOrder = true;
    main.pieceIndex = 1;
    // Ties the main record to the sign-back label above, whose own waybill number is the same
    // KX9000000000001.
    main.returnTrackingNo = QStringLiteral("KX9000000000001");
    PrintRecord child = main;
    child.pieceIndex = 2;
    setWaybillNumber(child, QStringLiteral("KX1234567890124"));
    child.motherWaybillNo = main.waybillNo;
    PrintRecord empty = fullRecord();
    empty.waybillNo.clear();
    QList<PrintRecord> records{back, main, child, empty};
    printer->print(records, false);

    // Four jobs print, yet the counters below add up to three successes: the record without a
    // number is not counted under any of the kinds checked.
    QCOMPARE(sink.jobs.size(), 4);
    for (const PrintJobSink::Job &job : sink.jobs) {
        QVERIFY(job.printed);
        QVERIFY(QFileInfo(job.pdfPath).size() > 1000);
    }
    // Each entry of printCounts is a pair of attempts and successes, keyed by kind; a failed page
    // gives {1, 0}, as the rows of crossBorder_data show.
    QCOMPARE(printer->printCounts.value(0), (QVector<int>{1, 1}));
    QCOMPARE(printer->printCounts.value(1), (QVector<int>{1, 1}));
    QCOMPARE(printer->printCounts.value(2), (QVector<int>{1, 1}));
    QCOMPARE(printer->printCounts.value(3), (QVector<int>{0, 0}));
    // The main number alone is reported as printed; the sign-back and child numbers are left out
    // although their labels count as successes.
    QCOMPARE(printer->printedWaybills(), QVector<QString>{main.waybillNo});
    QCOMPARE(printer->totalSuccessCount(), 3);
}

// The rows fix how two page results become one outcome. The last page drawn decides: a good
// waybill with a failed invoice gives kind 0 {1, 0}. A failed waybill stops the record, so no
// invoice is drawn. Kind 3 follows the invoice page, but on the 150 label only; the 180 and 210
// rows expect {0, 0} there even when an invoice was drawn.
void TestLabelPrint::crossBorder_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("invoice");
    QTest::addColumn<bool>("waybillOk");
    QTest::addColumn<bool>("invoiceOk");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QVector<int>>("kind0");
    QTest::addColumn<QVector<int>>("kind3");
    const QStringList both{"waybill", "invoice"};
    const QStringList one{"waybill"};
    QTest::newRow("150 invoice") << LabelSize::L150 << true << true << true << both
                                 << QVector<int>{1, 1} << QVector<int>{1, 1};
    QTest::newRow("150 failed invoice decides") << LabelSize::L150 << true << true << false << both
                                                << QVector<int>{1, 0} << QVector<int>{1, 0};
    QTest::newRow("150 failed waybill, no invoice")
        << LabelSize::L150 << true << false << true << one << QVector<int>{1, 0}
        << QVector<int>{0, 0};
    QTest::newRow("150 without invoice") << LabelSize::L150 << false << true << true << one
                                         << QVector<int>{1, 1} << QVector<int>{0, 0};
    QTest::newRow("180 invoice, no kind 3") << LabelSize::L180 << true << true << false << both
                                            << QVector<int>{1, 0} << QVector<int>{0, 0};
    QTest::newRow("210 invoice, no kind 3") << LabelSize::L210 << true << true << true << both
                                            << QVector<int>{1, 1} << QVector<int>{0, 0};
}

void TestLabelPrint::crossBorder()
{
    QFETCH(LabelSize, size);
    QFETCH(bool, invoice);
    QFETCH(bool, waybillOk);
    QFETCH(bool, invoiceOk);
    QFETCH(QStringList, pages);
    QFETCH(QVector<int>, kind0);
    QFETCH(QVector<int>, kind3);
    // Collects the callbacks in call order. The lambdas capture it by reference, so it is declared
    // before the printer that stores them.
    QStringList drawn;
    PrintJobSink sink(m_app->file(QStringLiteral("jobs")));
    auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
    printer->setCrossBorderPages(
        [&](CBasePrinter &, PrintRecord &r, bool) {
            drawn << QStringLiteral("waybill");
            r.waybillNo = QStringLiteral("changed"); // a copy: the record keeps its number
            return waybillOk;
        },
        [&](CBasePrinter &, PrintRecord &, bool) {
            drawn << QStringLiteral("invoice");
            return invoiceOk;
        });
    printer->device()->setSink(&sink);
    PrintRecord r = fullRecord();
    r.crossBorder = true;
    r.needsInvoice = invoice;
    QList<PrintRecord> records{r};
    printer->print(records, false);
    // Comparing whole lists checks the order, waybill before invoice, as well as which pages were
    // drawn.
    QCOMPARE(drawn, pages);
    QCOMPARE(sink.jobs.size(), 0); // no domestic label
    QCOMPARE(printer->printCounts.value(0), kind0);
    QCOMPARE(printer->printCounts.value(3), kind3);
    // There is a single record, so the success count is also the expected number of printed
    // waybills, 0 or 1. When it is 1, the number must be the original one and not the "changed"
    // written by the callback.
    QCOMPARE(printer->printedWaybills().size(), kind0[1]);
    if (kind0[1] == 1)
        QCOMPARE(printer->printedWaybills().first(), r.waybillNo);
}

void TestLabelPrint::crossBorderOfAPrinterMadeDirectly_data()
{
    QTest::addColumn<LabelSize>("size");
    QTest::addColumn<bool>("invoice");
    QTest::newRow("150 with invoice") << LabelSize::L150 << true;
    QTest::newRow("180") << LabelSize::L180 << false;
    QTest::newRow("210 with invoice") << LabelSize::L210 << true;
}

// A label printer built without the factory prints cross-border records on
// its own device: the international waybill, then the invoice page.
void TestLabelPrint::crossBorderOfAPrinterMadeDirectly()
{
    QFETCH(LabelSize, size);
    QFETCH(bool, invoice);
    PrintJobSink sink(m_app->file(QStringLiteral("jobs")));
    sink.writePdf = false;
    auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);
    PrintRecord r = fullRecord();
    r.crossBorder = true;
    r.needsInvoice = invoice;
    QList<PrintRecord> records{r};
    printer->print(records, false);
    // Each page is a job of its own here, so an invoice makes two jobs.
    QCOMPARE(sink.jobs.size(), invoice ? 2 : 1);
    for (const PrintJobSink::Job &job : sink.jobs) {
        QVERIFY(job.printed);
        QVERIFY(!job.pages.isEmpty());
        // The page carries the form: a good share of dark dots.
        const QImage page = job.pages.first().convertToFormat(QImage::Format_Grayscale8);
        // Grayscale8 stores one byte per dot, so a scan line can be counted byte by byte; values
        // below 128 count as dark.
        int dark = 0;
        for (int y = 0; y < page.height(); ++y) {
            const uchar *line = page.constScanLine(y);
            for (int x = 0; x < page.width(); ++x)
                dark += line[x] < 128 ? 1 : 0;
        }
        // More than one dot in a hundred must be dark: a page of 800 x 1200 dots would need over
        // 9600. A blank page fails.
        QVERIFY2(dark > page.width() * page.height() / 100, qPrintable(QString::number(dark)));
    }
    QCOMPARE(printer->printCounts.value(0), (QVector<int>{1, 1}));
    QCOMPARE(printer->printedWaybills(), QVector<QString>{r.waybillNo});
    // The invoice is counted under kind 3 on the 150 label, so the pair is {1, 1} with an invoice
    // and {0, 0} without.
    if (size == LabelSize::L150)
        QCOMPARE(printer->printCounts.value(3), (QVector<int>{invoice ? 1 : 0, invoice ? 1 : 0}));
}

void TestLabelPrint::watermarkFile()
{
    const QString file = m_app->file(QStringLiteral("watermark"));
    // L150 has to come last. The file stays in place once written, so an earlier L150 pass would
    // break the check that the other two sizes leave none.
    for (LabelSize size : {LabelSize::L180, LabelSize::L210, LabelSize::L150}) {
        PrintJobSink sink(m_app->file(QStringLiteral("jobs-") + labelName(size)));
        sink.writePdf = false;
        auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
        printer->device()->setSink(&sink);
        QList<PrintRecord> records{fullRecord()};
        printer->print(records, false);
        QVERIFY(sink.jobs[0].printed);
        // Only the 100x150 label writes it, into the application folder.
        QCOMPARE(QFileInfo::exists(file), size == LabelSize::L150);
    }
    // The name has no extension, so the reader has to recognise JPEG from the content. The size of
    // 114 x 57 matches the box measured further down.
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(114, 57));

    // A watermark that cannot be written changes nothing on the label.
    QVERIFY(QFile::remove(file));
    // A directory takes the place of the file, so the path can't be opened for writing. The file
    // must be removed first, since mkpath fails where a plain file exists.
    QVERIFY(QDir().mkpath(file));
    PrintJobSink sink(m_app->file(QStringLiteral("jobs-blocked")));
    sink.writePdf = false;
    auto printer = makeLabelPrinter(LabelSize::L150, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);
    // Without a team code the second label carries no watermark, which makes it the blank
    // reference for the comparison below.
    PrintRecord noTeam = fullRecord();
    noTeam.destTeamCode.clear();
    QList<PrintRecord> records{fullRecord(), noTeam};
    printer->print(records, false);
    // Both labels still count as attempted and successful, {2, 2}, although the watermark file
    // could not be saved.
    QCOMPARE(printer->printCounts.value(0), (QVector<int>{2, 2}));
    // The watermark darkens its box on the first label only.
    const double k = BarcodeTools::kPrinterDpi / 96.0;
    // Label coordinates are in 96ths of an inch and k converts them to printer dots. toAlignedRect
    // rounds outwards, so dots on the edge of the box are included.
    const QRect box = QRectF(136.8 * k, 182.4 * k, 114 * k, 57 * k).toAlignedRect();
    // Sums darkness over the box: a white dot adds 0 and a black one 255. The bounds are inclusive
    // because QRect's bottom() and right() name the last row and column. The required margin of
    // 10000 equals roughly 40 fully black dots.
    auto ink = [&](const QImage &page) {
        qint64 sum = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                sum += 255 - qGray(page.pixel(x, y));
        return sum;
    };
    QVERIFY(ink(sink.jobs[0].pages[0]) > ink(sink.jobs[1].pages[0]) + 10000);
}

void TestLabelPrint::picturesStayUpright()
{
    // Rotate180 turns the label, but the pre-turned pictures print upright
    // in their turned places; the 100x150 sender icon is turned with it.
    PrintJobSink sink(m_app->file(QStringLiteral("jobs")));
    sink.writePdf = false;
    auto printer = makeLabelPrinter(LabelSize::L150, QStringLiteral("label printer"));
    printer->device()->setSink(&sink);
    QList<PrintRecord> records{fullRecord()};
    // The order matters below: jobs[0] is the upright page and jobs[1] the turned one.
    printer->print(records, false);
    printer->print(records, true);
    QCOMPARE(sink.jobs.size(), 2);
    const QImage &upright = sink.jobs[0].pages[0];
    const QImage &half = sink.jobs[1].pages[0];
    const QTransform turn = halfTurn(LabelSize::L150, true);
    const double k = BarcodeTools::kPrinterDpi / 96.0;
    // Cuts out a rectangle given in label coordinates. Width and height are rounded apart from the
    // position, so a box and its turned counterpart give images of equal size.
    auto cut = [&](const QImage &page, const QRectF &r) {
        return page
            .copy(QRect(qRound(r.x() * k), qRound(r.y() * k), qRound(r.width() * k),
                        qRound(r.height() * k)))
            .convertToFormat(QImage::Format_Grayscale8);
    };
    // Mean grey difference per dot, from 0 for identical images to 255 for black against white.
    // Images of different size return 1e9, which fails the "below 20" checks instead of reading
    // outside an image.
    auto differs = [](const QImage &a, const QImage &b) {
        if (a.size() != b.size())
            return 1e9;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum / (a.width() * a.height());
    };
    // The product picture must look the same in its turned place. Mirroring on both axes equals a
    // half turn, and the second check demands that this version differs clearly; a picture that
    // looks alike both ways up would prove nothing.
    const QRectF product(296, 57, 76, 76);
    const QImage before = cut(upright, product);
    const QImage after = cut(half, turn.mapRect(product));
    QVERIFY2(differs(before, after) < 20, qPrintable(QString::number(differs(before, after))));
    QVERIFY(differs(before.mirrored(true, true), after) > 40);
    // The opposite case: the sender icon matches only after its upright cut has been given a half
    // turn.
    const QRectF sender(11, 349, 26, 26);
    const QImage senderBefore = cut(upright, sender);
    const QImage senderAfter = cut(half, turn.mapRect(sender));
    QVERIFY(differs(senderBefore.mirrored(true, true), senderAfter) < 20);
}

void TestLabelPrint::screenshots()
{
    // Produces pictures for viewing and runs only on request, since it writes outside the test's
    // own folder.
    const QString folder = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("NQP_SCREENSHOT_DIR is not set");
    QDir().mkpath(folder);
    PrintRecord signBack = fullRecord();
    signBack.isSignBackOrder = true;
    signBack.numberCaption = QStringLiteral("签回单号");
    signBack.returnNoCaption.clear();
    PrintRecord services = fullRecord();
    services.kejPlusServer = QStringLiteral("true");
    services.destDeptVirtualCode = QStringLiteral("V755");
    services.printIcon = QStringLiteral("10000000");
    services.expressType = 200;
    services.isSignBackOrder = true;
    services.pieceIndex = 1;
    services.waybillCount = 3;
    services.isCod = true;
    services.peakControl = QStringLiteral("2");
    services.insureFee = QStringLiteral("3");
    services.remark = QStringLiteral("易碎，请轻放");
    services.warmZoneName = QStringLiteral("冷链");
    PrintRecord custom = fullRecord();
    custom.customPart2 = QStringLiteral("1,3,102,45,6,1,9|2,51,102,47,12,0,8|");
    custom.customPart3 = QStringLiteral("3,3,186,29,12,1,8|");
    custom.customTexts = {{1, QStringLiteral("自定义字段一：门店 A12")},
                          {2, QStringLiteral("自定义字段二：请在工作日派送")},
                          {3, QStringLiteral("第三联自定义")}};
    PrintRecord crossBorder = fullRecord();
    crossBorder.crossBorder = true;
    struct Shot
    {
        const char *name;
        PrintRecord record;
        bool rotate180;
    };
    // Six records by three sizes give 18 pictures. "rotate180" reuses the normal record and
    // differs only in the flag passed to print().
    const Shot shots[] = {{"normal", fullRecord(), false}, {"rotate180", fullRecord(), true},
                          {"signback", signBack, false},   {"services", services, false},
                          {"custom", custom, false},       {"crossborder", crossBorder, false}};
    for (LabelSize size : {LabelSize::L150, LabelSize::L180, LabelSize::L210}) {
        for (const Shot &shot : shots) {
            // A new sink for each shot keeps jobs[0] the page just printed; the pictures that last
            // are saved to the requested folder.
            PrintJobSink sink(m_app->file(QStringLiteral("shots")));
            sink.writePdf = false;
            auto printer = makeLabelPrinter(size, QStringLiteral("label printer"));
            // Set for all shots but needed by the cross-border one. The waybill callback prints
            // one job on the printer's own device and reports success only for JobResult::Printed.
            // The invoice callback is left empty, and the check for exactly one job would catch a
            // second page.
            printer->setCrossBorderPages(
                [](CBasePrinter &printer, PrintRecord &, bool) {
                    return printer.device()->printJob([](QPainter *painter) {
                        painter->drawText(QPointF(40, 40), QStringLiteral("international waybill"));
                    }) == CPrinter::JobResult::Printed;
                },
                {});
            printer->device()->setSink(&sink);
            QList<PrintRecord> records{shot.record};
            printer->print(records, shot.rotate180);
            QCOMPARE(sink.jobs.size(), 1);
            QVERIFY(sink.jobs[0].pages[0].save(QDir(folder).filePath(
                QStringLiteral("label%1-%2.png").arg(labelName(size), QLatin1String(shot.name)))));
        }
    }
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it, or
// its meta-object code would be missing at link time.
NQP_TEST_MAIN(TestLabelPrint)
#include "tst_labelprint.moc"
