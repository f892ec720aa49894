#pragma once

// The table test of every Code 128 of every layout read from what a print
// head makes of it: the page at 203 and at 300 dots per inch in whole dots
// with hard edges, and the job's PDF rasterised by pdftoppm at 203 dpi in
// black and white. Nothing is averaged: a module that is not a whole number
// of dots comes out as bars of uneven width, which the reader refuses.

#include "LabelFixture.h"
#include "SheetFixture.h"
#include "TestSupport.h"

#include "main/CloudTemplates.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecretA4.h"
#include "printer/PrintJobSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace barcodes {

enum class Layout { L150, L180, L210, A4, International, Custom210 };

} // namespace barcodes

Q_DECLARE_METATYPE(barcodes::Layout)

namespace barcodes {

struct Printed
{
    QList<QImage> pages;
    QStringList pdfs;
};

// The custom 210 templates: the mother bill carries the waybill barcode
// element; the sub page lists the child numbers as barcodes of its own.
inline void loadCustomTemplates()
{
    const QJsonObject caption{{"itemId", "0101007"}, {"type", "text"}, {"left", "10"},
                              {"top", "10"},         {"width", "40"},  {"height", "5"}};
    const QJsonObject barcode{{"itemId", "0105001"}, {"type", "text"}, {"left", "12"},
                              {"top", "20"},         {"width", "90"},  {"height", "12"}};
    const QString layout = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"fixedArea", QJsonArray{caption, barcode}}}).toJson());
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_01"), layout);
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_mother_bill_02"), layout);
    CloudTemplates::parseCloudTemplate(QStringLiteral("wmz_210_son_bill_bill_01"), layout);
}

// The records of one print job of the layout and the texts of the barcodes
// they carry, in no particular order.
inline QList<PrintRecord> recordsFor(Layout layout, const QString &waybill, const QString &order,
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
        // Two copies on the sheet, each with the waybill barcode twice.
        for (int i = 0; i < 4; ++i)
            *symbols << waybill.toUtf8();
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

inline std::unique_ptr<ns_print::CBasePrinter> printerFor(Layout layout)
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
inline QImage blackAndWhite(const QImage &page)
{
    return page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

inline QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The parts of a page read one at a time, as fractions of the page: the
// reader reports a text once per image, so two symbols of the same text
// (a label and its stub) are read from different parts.
inline QList<QRectF> tilesOf(Layout layout, bool rotate180)
{
    auto labelStrips = [rotate180](LabelSize size) {
        // One strip of the page's width around each barcode.
        const auto &g = ns_print::labelGeometry(size);
        const double height = g.pagePoints.height() / 72 * 96;
        QList<QPair<double, double>> bands{{g.waybillBarcode.y(), 49.4}, {g.orderBarcode.y(), 19}};
        if (g.thirdPart)
            bands << QPair<double, double>{581, 34.2} << QPair<double, double>{748, 19};
        const QTransform turn = halfTurn(size, rotate180);
        QList<QRectF> strips;
        for (const auto &band : bands) {
            const QRectF units = turn.mapRect(QRectF(0, band.first - 4, 1, band.second + 8));
            strips << QRectF(0, units.top() / height, 1, units.height() / height);
        }
        return strips;
    };
    switch (layout) {
    case Layout::L150:
        return labelStrips(LabelSize::L150);
    case Layout::L180:
        return labelStrips(LabelSize::L180);
    case Layout::L210:
        return labelStrips(LabelSize::L210);
    case Layout::International:
        // A turned sheet with two copies one above the other, each with the
        // waybill barcode twice, side by side on the turned page.
        return {QRectF(0, 0, 0.65, 0.5), QRectF(0.65, 0, 0.35, 0.5), QRectF(0, 0.5, 0.65, 0.5),
                QRectF(0.65, 0.5, 0.35, 0.5)};
    case Layout::Custom210:
        // The mother bill's barcode element and the sub page's first row.
        return {QRectF(0, 0, 1, 0.25)};
    default:
        return {QRectF(0, 0, 1, 1)};
    }
}

inline QList<QByteArray> decodePages(const QList<QImage> &pages, const QList<QRectF> &tiles)
{
    QList<QByteArray> found;
    for (const QImage &page : pages) {
        for (const QRectF &tile : tiles) {
            const QRect part = QRectF(tile.x() * page.width(), tile.y() * page.height(),
                                      tile.width() * page.width(), tile.height() * page.height())
                                   .toAlignedRect()
                                   .intersected(page.rect());
            QImage field(part.size() + QSize(40, 40), QImage::Format_RGB32);
            field.fill(Qt::white);
            QPainter painter(&field);
            painter.drawImage(QPoint(20, 20), page, part);
            painter.end();
            found += sheets::decodeAll(blackAndWhite(field), QStringLiteral("code128"));
        }
    }
    return sorted(found);
}

inline void addTableRows(const QList<QPair<Layout, const char *>> &layouts,
                         const QList<QPair<Layout, const char *>> &turned)
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("rotate180");
    QTest::addColumn<QString>("waybill");
    QTest::addColumn<QString>("order");
    // The gateway's numbers ("KX" and ten digits; its order numbers) and
    // the longest a label carries: a 15-character waybill number (the
    // longest the client accepts) with a 13-character order number, the
    // longest whose barcode stays left of the labels' middle line.
    const struct
    {
        const char *name;
        const char *waybill;
        const char *order;
    } numbers[] = {{"gateway numbers", "KX0000001000", "DEMO1"},
                   {"longest numbers", "KX1234567890123", "ORD2026121200"}};
    for (const auto &layout : layouts) {
        for (const auto &n : numbers)
            QTest::addRow("%s, %s", layout.second, n.name)
                << layout.first << false << QString::fromLatin1(n.waybill)
                << QString::fromLatin1(n.order);
    }
    for (const auto &layout : turned)
        QTest::addRow("%s turned, longest numbers", layout.second)
            << layout.first << true << QStringLiteral("KX1234567890123")
            << QStringLiteral("ORD2026121200");
}

// Prints the row's records at 203 and 300 dpi into the sink and reads every
// barcode from the images and from the 203-dpi PDF.
inline void checkTableRow()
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
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .replace(QLatin1Char(' '), QLatin1Char('_'))
                            .remove(QLatin1Char(','));
    const QList<QRectF> tiles = tilesOf(layout, rotate180);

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
                pages << page;
            }
        }
        sheets::saveScreenshot(blackAndWhite(pages.first()),
                               QStringLiteral("barcodes-%1-%2dpi").arg(tag).arg(dpi));
        QCOMPARE(decodePages(pages, tiles), sorted(expected));

        if (!sink.writePdf)
            continue;
        // The PDF the printer would be sent, rasterised in whole dots.
        QList<QImage> pdfPages;
        for (int i = 0; i < sink.jobs.size(); ++i) {
            QString error;
            pdfPages += ::pdfPages(sink.jobs.at(i).pdfPath,
                                   app.file(QStringLiteral("pdf-%1").arg(i)), &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QCOMPARE(pdfPages.size(), pages.size());
        sheets::saveScreenshot(pdfPages.first(), QStringLiteral("barcodes-%1-pdf203").arg(tag));
        QCOMPARE(decodePages(pdfPages, tiles), sorted(expected));
    }
}
} // namespace barcodes
