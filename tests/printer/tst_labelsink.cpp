/*
 * Prints small painter jobs through CPrinter into a PrintJobSink and checks what the sink kept: a
 * Job for a print, with its page images and, unless writePdf is off, a PDF. The callback given to
 * printJob draws in layout units of 96 to the inch, while the images have kImageDpi dots to the
 * inch, so the pixel checks scale positions by kImageDpi / 96. PDFs are examined with pdfinfo and
 * pdftoppm and barcodes with zbarimg; a test that needs a missing tool is skipped. The last two
 * tests cover painting on a plain QImage and the default sink.
 */
#include "TestSupport.h"
#include "support/BarcodeTools.h"

#include "printer/CBasePrinter.h"
#include "printer/CPrinter.h"
#include "printer/Code128.h"
#include "printer/PrintJobSink.h"

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kNumber = QStringLiteral("KX1234567890123");

// A dark pixel: the sink renders black on white.
bool dark(const QImage &image, double x, double y)
{
    // The int() casts cut the fraction, so 232.6 reads pixel 232. The point must lie on the image,
    // as QImage::pixel has no defined result outside it.
    return qGray(image.pixel(int(x), int(y))) < 80;
}

QString pdfInfo(const QString &path, const QString &key)
{
    const QString out = QString::fromUtf8(BarcodeTools::run(QStringLiteral("pdfinfo"), {path}));
    // The multiline option lets ^ match at the start of any output line. The key goes into the
    // pattern unescaped, so it must hold no regular expression characters.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    // Without a match captured(1) is empty, so a caller's comparison fails on a missing key or on
    // empty tool output.
    return line.match(out).captured(1).trimmed();
}

} // namespace

class TestLabelSink : public QObject
{
    Q_OBJECT

private slots:
    void keepsEachJobAsPdfAndImage();
    void pagesOfOneJob();
    void imageKeepsLayoutUnits();
    void barcodeDecodesInImageAndPdf();
    void smallQrCodeDecodes();
    void failedBeginIsReported();
    void defaultSinkIsPickedUp();
};

void TestLabelSink::keepsEachJobAsPdfAndImage()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("pdfinfo")); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestAppDir dir;
    // The printer keeps a pointer to the sink. Declaring directory, sink and printer in this order
    // destroys them in reverse, so the sink outlives the printer.
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    CPrinter printer(QStringLiteral("label printer"));
    printer.setSink(&sink);
    // ExactMatch stops Qt from replacing the size with a standard one that is merely close. The
    // image size expected below depends on it: 285.83 * 203 / 72 = 805.9, so 806 dots, and 424.5 *
    // 203 / 72 = 1196.9, so 1197.
    printer.printer()->setPageSize(
        QPageSize(QSizeF(285.83, 424.5), QPageSize::Point, QString(), QPageSize::ExactMatch));
    printer.printer()->setPageOrientation(QPageLayout::Portrait);

    for (int i = 0; i < 2; ++i) {
        const auto result =
            printer.printJob([](QPainter *painter) { painter->drawLine(7, 136, 372, 136); });
        QCOMPARE(result, CPrinter::JobResult::Printed);
    }
    QCOMPARE(sink.jobs.size(), 2);
    // Two jobs from one printer must not share a file, or the second would overwrite the first.
    QVERIFY(sink.jobs[0].pdfPath != sink.jobs[1].pdfPath);
    for (const PrintJobSink::Job &job : sink.jobs) {
        QVERIFY(job.printed);
        QCOMPARE(job.pages.size(), 1);
        // 100 x 150 mm at 203 dpi.
        QCOMPARE(job.pages[0].size(), QSize(806, 1197));
        QCOMPARE(pdfInfo(job.pdfPath, QStringLiteral("Pages")), QStringLiteral("1"));
        // The PDF writer keeps whole points.
        QCOMPARE(pdfInfo(job.pdfPath, QStringLiteral("Page size")),
                 QStringLiteral("286 x 425 pts"));
    }
    // Nothing reached the print system's device.
    QCOMPARE(printer.printer()->outputFileName(), QString());
}

void TestLabelSink::pagesOfOneJob()
{
    if (const QString why = BarcodeTools::missing(QStringLiteral("pdfinfo")); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    CPrinter printer(QStringLiteral("label printer"));
    printer.setSink(&sink);
    printer.printer()->setPageSize(QPageSize(QPageSize::A4));
    printer.printer()->setFullPage(true);

    bool turned = false;
    const auto result = printer.printJob([&](QPainter *painter) {
        painter->translate(100, 0);
        painter->setBrush(Qt::black);
        painter->setPen(Qt::NoPen);
        // With the translation this covers x 100 to 120 and y 10 to 30, so the check at (110, 20)
        // hits its middle. The rectangle on the next page covers y 40 to 60 and is checked at
        // (110, 50).
        painter->drawRect(QRectF(0, 10, 20, 20));
        turned = CPrinter::newPage(painter);
        // The state holds on the next page: the rectangle lands at x 100 again.
        painter->drawRect(QRectF(0, 40, 20, 20));
    });
    QCOMPARE(result, CPrinter::JobResult::Printed);
    QVERIFY(turned);
    QCOMPARE(sink.jobs.size(), 1);
    const PrintJobSink::Job &job = sink.jobs[0];
    QCOMPARE(job.pages.size(), 2);
    QCOMPARE(pdfInfo(job.pdfPath, QStringLiteral("Pages")), QStringLiteral("2"));
    const double k = PrintJobSink::kImageDpi / 96.0;
    QVERIFY(dark(job.pages[0], 110 * k, 20 * k));
    // Each page is also checked where the other page's rectangle lies, which catches drawing that
    // lands on both pages or on the wrong one.
    QVERIFY(!dark(job.pages[0], 110 * k, 50 * k));
    QVERIFY(dark(job.pages[1], 110 * k, 50 * k));
    QVERIFY(!dark(job.pages[1], 110 * k, 20 * k));
    // Here the second rectangle would lie if the page change had dropped the translation.
    QVERIFY(!dark(job.pages[1], 10 * k, 50 * k));
}

void TestLabelSink::imageKeepsLayoutUnits()
{
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    sink.writePdf = false;
    CPrinter printer(QStringLiteral("label printer"));
    printer.setSink(&sink);
    printer.printer()->setPageSize(
        QPageSize(QSizeF(285.83, 424.5), QPageSize::Point, QString(), QPageSize::ExactMatch));

    // Both values are set inside the callback and start at 0, so they fail the checks below if it
    // never runs.
    int dpi = 0;
    double pixelSize = 0;
    printer.printJob([&](QPainter *painter) {
        dpi = painter->device()->logicalDpiY();
        painter->setFont(QFont(QStringLiteral("Arial"), 36));
        pixelSize = QFontMetricsF(painter->font(), painter->device()).height();
        painter->fillRect(QRectF(300, 500, 40, 40), Qt::black);
    });
    QCOMPARE(sink.jobs.size(), 1);
    QVERIFY(sink.jobs[0].pdfPath.isEmpty());
    // The device reports the layout's 96 dpi, so a point is 96/72 units.
    QCOMPARE(dpi, 96);
    // A 36 point font is 36 * 96 / 72 = 48 units. The metrics' height spans ascent and descent,
    // which vary with the font the system puts in for Arial, so anything between 43.2 and 72
    // passes.
    QVERIFY2(pixelSize > 36 * 96 / 72.0 * 0.9 && pixelSize < 36 * 96 / 72.0 * 1.5,
             qPrintable(QString::number(pixelSize)));
    const QImage &image = sink.jobs[0].pages[0];
    const double k = PrintJobSink::kImageDpi / 96.0;
    // The square covers x 300 to 340 and y 500 to 540. Sampling two units, about four dots, inside
    // or outside its edges keeps the checks clear of rounding and antialiasing.
    QVERIFY(dark(image, 302 * k, 502 * k));
    QVERIFY(dark(image, 338 * k, 538 * k));
    QVERIFY(!dark(image, 342 * k, 520 * k));
    QVERIFY(!dark(image, 298 * k, 520 * k));
}

void TestLabelSink::barcodeDecodesInImageAndPdf()
{
    for (const char *tool : {"/usr/bin/zbarimg", "pdftoppm"}) {
        if (const QString why = BarcodeTools::missing(QLatin1String(tool)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    CPrinter printer(QStringLiteral("label printer"));
    printer.setSink(&sink);
    printer.printer()->setPageSize(
        QPageSize(QSizeF(285.83, 424.5), QPageSize::Point, QString(), QPageSize::ExactMatch));
    const QString orderId = kNumber;
    printer.printJob([&](QPainter *painter) {
        // A waybill barcode of the labels: 1.6 units, 3.4 dots a module.
        drawCode128(encodeCode128(orderId, selectCode128Set(orderId)), painter, QPoint(26, 49), 1.6,
                    49.4);
    });
    QCOMPARE(sink.jobs.size(), 1);
    // Image and PDF are decoded separately, since a barcode can be readable in one and not in the
    // other.
    QCOMPARE(BarcodeTools::zbarDecode(sink.jobs[0].pages[0], QStringLiteral("code128")),
             QList<QByteArray>{orderId.toUtf8()});
    const QString prefix = dir.file(QStringLiteral("page"));
    QString error;
    // Rendering at 203 dpi gives the PDF's bars the same dot size as in the sink's image, so both
    // decodes work at the printer's resolution.
    BarcodeTools::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                       sink.jobs[0].pdfPath, prefix},
                      &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // pdftoppm adds the page number to the prefix, which gives "-1.png" for the first page of this
    // one-page job.
    QCOMPARE(
        BarcodeTools::zbarDecodeFile(prefix + QStringLiteral("-1.png"), QStringLiteral("code128")),
        QList<QByteArray>{orderId.toUtf8()});
}

void TestLabelSink::smallQrCodeDecodes()
{
    // The trace QR code: 37 modules in 68.4 units, under four dots each.
    // Antialiasing each module on its own leaves light seams between them
    // that the reader stumbles over.
    if (const QString why = BarcodeTools::missing(QStringLiteral("/usr/bin/zbarimg"));
        !why.isEmpty())
        QSKIP(qPrintable(why));
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    sink.writePdf = false;
    CPrinter printer(QStringLiteral("label printer"));
    printer.setSink(&sink);
    printer.printer()->setPageSize(
        QPageSize(QSizeF(285.83, 424.5), QPageSize::Point, QString(), QPageSize::ExactMatch));
    // The length of this text bears on the module count: a longer one can need more modules, which
    // then get smaller within the same 68.4 units.
    const QString url = QStringLiteral("https://trace.example.cn/t?no=KX1234567890123");
    printer.printJob([&](QPainter *painter) {
        ns_print::CBasePrinter::drawQrCode(painter, QPoint(197, 494), 68.4, 68.4, url);
    });
    QCOMPARE(sink.jobs.size(), 1);
    const double k = PrintJobSink::kImageDpi / 96.0;
    // Only the surroundings of the code are handed to the reader. The code starts at (197, 494),
    // so the crop keeps 17 units of paper to its left and 14 above it.
    const QImage code =
        sink.jobs[0].pages[0].copy(QRectF(180 * k, 480 * k, 100 * k, 100 * k).toAlignedRect());
    QCOMPARE(BarcodeTools::zbarDecode(code, QStringLiteral("qrcode")),
             QList<QByteArray>{url.toUtf8()});
}

void TestLabelSink::failedBeginIsReported()
{
    QImage nothing;
    bool painted = false;
    // A null QImage has no paint engine, so QPainter::begin warns and fails. The text must match
    // exactly, and QTest also fails the test if the announced warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "QPainter::begin: Paint device returned engine == 0, type: 3");
    QCOMPARE(CPrinter::printJob(&nothing, [&](QPainter *) { painted = true; }),
             CPrinter::JobResult::NotBegun);
    QVERIFY(!painted);
    QImage image(10, 10, QImage::Format_RGB32);
    // Starts as true so that the false checked below can only come from newPage. An image has no
    // second page, yet the job itself still counts as printed.
    bool turned = true;
    QCOMPARE(
        CPrinter::printJob(&image, [&](QPainter *painter) { turned = CPrinter::newPage(painter); }),
        CPrinter::JobResult::Printed);
    QVERIFY(!turned);
}

void TestLabelSink::defaultSinkIsPickedUp()
{
    TestAppDir dir;
    PrintJobSink sink(dir.file(QStringLiteral("jobs")));
    CPrinter::setDefaultSink(&sink);
    CPrinter printer(QStringLiteral("label printer"));
    // The default is read when a CPrinter is constructed, so clearing it leaves the first
    // printer's sink in place. Clearing it before the checks also means a failed check cannot
    // leave a pointer to this local sink behind for later printers.
    CPrinter::setDefaultSink(nullptr);
    CPrinter later(QStringLiteral("label printer"));
    QCOMPARE(printer.sink(), &sink);
    QCOMPARE(later.sink(), nullptr);
}

NQP_TEST_MAIN(TestLabelSink)
#include "tst_labelsink.moc"
