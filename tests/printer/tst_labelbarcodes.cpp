#include "LabelFixture.h"
#include "SheetFixture.h"
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "main/CloudTemplates.h"
#include "platform/Clock.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecretA4.h"
#include "printer/PrintJobSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>

// Every Code 128 of every layout read from what a print head makes of it:
// the page at 203 and at 300 dots per inch in whole dots with hard edges,
// and the job's PDF rasterised by pdftoppm at 203 dpi in black and white.
// Nothing is averaged: a module that is not a whole number of dots comes out
// as bars of uneven width, which the reader refuses.

namespace {

enum class Layout { L150, L180, L210, A4, International, Custom210 };

struct Printed
{
    QList<QImage> pages;
    QStringList pdfs;
};

// The custom 210 templates: the mother bill carries the waybill barcode
// element; the sub page lists the child numbers as barcodes of its own.
void loadCustomTemplates()
{
    const QJsonObject caption{{"itemId", "0101007"}, {"type", "text"}, {"left", "10"},
                              {"top", "10"},         {"width", "40"},  {"height", "5"}};
    const QJsonObject barcode{{"itemId", "0105001"}, {"type", "text"}, {"left", "5"},
                              {"top", "20"},         {"width", "90"},  {"height", "12"}};
    const QString layout = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"fixedArea", QJsonArray{caption, barcode}}}).toJson());
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_01"), layout);
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_02"), layout);
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_son_bill_bill_01"), layout);
}

QString unspacedNumber(const PrintRecord &r)
{
    return QString(r.waybillNo).remove(QLatin1Char(' '));
}

// The records of one print job of the layout and the texts of the barcodes
// they carry, in no particular order.
QList<PrintRecord> recordsFor(Layout layout, const QString &waybill, const QString &order,
                              QList<QByteArray> *symbols)
{
    QList<PrintRecord> records;
    switch (layout) {
    case Layout::L150:
    case Layout::L180:
    case Layout::L210: {
        PrintRecord r = fullRecord();
        setWaybillNumber(r, waybill);
        r.orderId = order;
        records << r;
        const int copies = layout == Layout::L210 ? 2 : 1; // the 210 label's stub repeats both
        for (int i = 0; i < copies; ++i)
            *symbols << waybill.toUtf8() << order.toUtf8();
        break;
    }
    case Layout::A4: {
        // Two labels a sheet (no stub): both halves' barcodes.
        for (int i = 0; i < 2; ++i) {
            const QString number = waybill.left(waybill.size() - 1) + QString::number(i + 1);
            PrintRecord r = sheets::domesticRecord(number);
            r.hideStub = true;
            r.orderId = order.left(order.size() - 1) + QString::number(i + 1);
            records << r;
            *symbols << number.toUtf8() << r.orderId.toUtf8();
        }
        break;
    }
    case Layout::International: {
        PrintRecord r = sheets::crossBorderRecord(waybill);
        r.orderId = order;
        records << r;
        *symbols << waybill.toUtf8() << waybill.toUtf8(); // the waybill and its stub
        break;
    }
    case Layout::Custom210: {
        PrintRecord r = sheets::domesticRecord(waybill);
        r.orderId = order;
        r.allWaybillNos = waybill + QStringLiteral(",C00001,C00002");
        records << r;
        for (int copy = 0; copy < 3; ++copy)
            *symbols << waybill.toUtf8();
        *symbols << "C00001"
                 << "C00002";
        break;
    }
    }
    return records;
}

std::unique_ptr<ns_print::CBasePrinter> printerFor(Layout layout)
{
    const QString name = QStringLiteral("label printer");
    switch (layout) {
    case Layout::L150:
        return makeLabelPrinter(LabelSize::L150, name);
    case Layout::L180:
        return makeLabelPrinter(LabelSize::L180, name);
    case Layout::L210:
        return makeLabelPrinter(LabelSize::L210, name);
    case Layout::A4:
        return std::make_unique<ns_print::CSecretA4Printer>(name);
    case Layout::International:
        return std::make_unique<ns_print::COverseaA4Printer>(name);
    case Layout::Custom210:
        break;
    }
    return std::make_unique<ns_print::CCustorm210Printer>(name);
}

// A page as the print head makes it: every dot black or white.
QImage blackAndWhite(const QImage &page)
{
    return page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QList<QByteArray> decodePages(const QList<QImage> &pages)
{
    QList<QByteArray> found;
    for (const QImage &page : pages)
        found += sheets::decodeAll(page, QStringLiteral("code128"));
    return sorted(found);
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestLabelBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyBarcodeReadsFromDots_data();
    void everyBarcodeReadsFromDots();

private:
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

void TestLabelBarcodes::initTestCase()
{
    Clock::install(&m_clock);
    GlobalData::instance()->resetForTest();
    loadCustomTemplates();
}

void TestLabelBarcodes::cleanupTestCase()
{
    GlobalData::instance()->resetForTest();
    Clock::install(nullptr);
}

void TestLabelBarcodes::everyBarcodeReadsFromDots_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("rotate180");
    QTest::addColumn<QString>("waybill");
    QTest::addColumn<QString>("order");
    const struct
    {
        Layout layout;
        const char *name;
    } layouts[] = {{Layout::L150, "100x150"},
                   {Layout::L180, "100x180"},
                   {Layout::L210, "100x210"},
                   {Layout::A4, "A4"},
                   {Layout::International, "international"},
                   {Layout::Custom210, "custom 210"}};
    // The gateway's waybill numbers ("KX" and ten digits) with its order
    // numbers, and the longest numbers a label carries: a 15-character
    // waybill number (the longest the client accepts) with a 13-character
    // mixed order number and a 20-digit one, the longest that stay left of
    // the labels' middle line.
    const struct
    {
        const char *name;
        const char *waybill;
        const char *order;
    } numbers[] = {{"gateway numbers", "KX0000001000", "DEMO1"},
                   {"longest, mixed order number", "KX1234567890123", "ORD2026121200"},
                   {"longest, digit order number", "KX7000000000017", "20261212000000000001"}};
    for (const auto &l : layouts) {
        for (const auto &n : numbers)
            QTest::addRow("%s, %s", l.name, n.name)
                << l.layout << false << QString::fromLatin1(n.waybill)
                << QString::fromLatin1(n.order);
    }
    for (Layout layout : {Layout::L150, Layout::L210, Layout::A4})
        QTest::addRow("%s turned, longest", layout == Layout::A4     ? "A4"
                                            : layout == Layout::L150 ? "100x150"
                                                                     : "100x210")
            << layout << true << QStringLiteral("KX1234567890123")
            << QStringLiteral("ORD2026121200");
}

void TestLabelBarcodes::everyBarcodeReadsFromDots()
{
    for (const char *tool : {"/usr/bin/zbarimg", "/usr/bin/pdftoppm"}) {
        if (const QString why = BarcodeTools::missing(QLatin1String(tool)); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    QFETCH(Layout, layout);
    QFETCH(bool, rotate180);
    QFETCH(QString, waybill);
    QFETCH(QString, order);
    TestAppDir app;
    QVERIFY(!writeTestConfig(app.path()).isEmpty());

    for (const double dpi : {203.0, 300.0}) {
        PrintJobSink sink(app.file(QStringLiteral("jobs-%1").arg(dpi)));
        sink.dotsPerInch = dpi;
        sink.writePdf = dpi == 203.0;
        auto printer = printerFor(layout);
        printer->device()->setSink(&sink);
        QList<QByteArray> expected;
        QList<PrintRecord> records = recordsFor(layout, waybill, order, &expected);
        printer->print(records, rotate180);
        QVERIFY(!sink.jobs.isEmpty());

        QList<QImage> pages;
        for (const PrintJobSink::Job &job : sink.jobs) {
            QVERIFY(job.printed);
            for (const QImage &page : job.pages) {
                QCOMPARE(page.dotsPerMeterX(), qRound(dpi / 0.0254));
                pages << blackAndWhite(page);
            }
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('_'));
        sheets::saveScreenshot(pages.first(),
                               QStringLiteral("barcodes-%1-%2dpi").arg(tag).arg(dpi));
        QCOMPARE(decodePages(pages), sorted(expected));

        if (!sink.writePdf)
            continue;
        // The PDF the printer would be sent, rasterised in whole dots.
        QList<QImage> pdfPages;
        for (int i = 0; i < sink.jobs.size(); ++i) {
            const QString prefix = app.file(QStringLiteral("pdf-%1").arg(i));
            QString error;
            BarcodeTools::run(QStringLiteral("/usr/bin/pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-mono"),
                               QStringLiteral("-aa"), QStringLiteral("no"),
                               QStringLiteral("-aaVector"), QStringLiteral("no"),
                               sink.jobs.at(i).pdfPath, prefix},
                              &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QFileInfo info(prefix);
            for (const QString &file : QDir(info.path())
                                           .entryList({info.fileName() + QStringLiteral("-*.pbm")},
                                                      QDir::Files, QDir::Name)) {
                const QImage page(QDir(info.path()).filePath(file));
                QVERIFY(!page.isNull());
                pdfPages << page;
            }
        }
        QCOMPARE(pdfPages.size(), pages.size());
        sheets::saveScreenshot(pdfPages.first(), QStringLiteral("barcodes-%1-pdf203").arg(tag));
        QCOMPARE(decodePages(pdfPages), sorted(expected));
    }
}

NQP_TEST_MAIN(TestLabelBarcodes)
#include "tst_labelbarcodes.moc"
