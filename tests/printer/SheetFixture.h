#pragma once

// Print records and renderers for the tests of the A4 sheets, the
// international waybill, the invoice and the custom 210 label.

#include "support/BarcodeTools.h"
#include "support/PaintRecorder.h"

#include "printer/Code128.h"
#include "printer/PrintRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

Q_DECLARE_METATYPE(PrintRecord)

namespace sheets {

using PaintFn = std::function<void(QPainter *)>;

constexpr double kA4Width = 793.7;   // layout units (1/96 inch)
constexpr double kA4Height = 1122.5;

inline void setNumber(PrintRecord &r, const QString &unspaced)
{
    r.waybillCodeSet = selectCode128Set(unspaced);
    r.waybillBars = encodeCode128(unspaced, r.waybillCodeSet);
    // The loader's display form: groups of three after the first three.
    QString spaced = unspaced.left(3);
    for (int i = 3; i < unspaced.size(); i += 3)
        spaced += QLatin1Char(' ') + unspaced.mid(i, 3);
    r.waybillNo = spaced;
}

// A domestic main waybill with the fields every layout shows.
inline PrintRecord domesticRecord(const QString &number = QStringLiteral("KX1234567890123"))
{
    PrintRecord r;
    setNumber(r, number);
    r.numberCaption = QStringLiteral("单号");
    r.allWaybillNos = number;
    r.businessName = QStringLiteral("标准快递");
    r.receiverBlock = QStringLiteral("李四 139****4321\n北京市朝阳区建国路88号");
    r.senderBlock = QStringLiteral("张三丰 138****5678 广东省深圳市南山区科技园路1号");
    r.receiverCompany = QStringLiteral("北京收件科技有限公司");
    r.senderCompany = QStringLiteral("深圳测试贸易有限公司");
    r.payMethodText = QStringLiteral("寄付月结");
    r.monthlyCardNo = QStringLiteral("7551234567");
    r.actualWeight = QStringLiteral("1.5");
    r.chargeableWeight = QStringLiteral("2");
    r.freightFee = QStringLiteral("12.00");
    r.totalFee = QStringLiteral("12.00元");
    r.parcelCount = QStringLiteral("1");
    r.goodsText = QStringLiteral("文件");
    r.orderId = QStringLiteral("ORD-20261212-0001");
    r.waybillCount = 1;
    r.printSerial = QStringLiteral("1-1");
    r.proCode = QStringLiteral("T4");
    r.destRouteLabel = QStringLiteral("010WB-A07");
    r.destCityCode = QStringLiteral("010");
    r.codingMapping = QStringLiteral("A07");
    r.codingMappingOut = QStringLiteral("B2");
    r.twoDimensionCode = QStringLiteral("MMM={'k1':'010WB','k2':'755AE','k3':'A07'}");
    r.abFlag = QStringLiteral("A");
    r.logoKind = QStringLiteral("1");
    r.isLogo = true;
    return r;
}

// A cross-border main waybill with three goods lines and customs data.
inline PrintRecord crossBorderRecord(const QString &number = QStringLiteral("KX7000000000017"))
{
    PrintRecord r = domesticRecord(number);
    r.crossBorder = true;
    r.originCode = QStringLiteral("755");
    r.destCode = QStringLiteral("852");
    r.senderPostcode = QStringLiteral("518000");
    r.receiverPostcode = QStringLiteral("999077");
    r.codAmount = QStringLiteral("0");
    r.itemName = QStringLiteral("T-shirt,Mug,Book");
    r.itemCount = QStringLiteral("2,1,3");
    r.itemPrice = QStringLiteral("10.5,7,2.25");
    r.itemUnit = QStringLiteral("件,个,本");
    r.currency = QStringLiteral("HKD,CNY");
    r.customsSenderCompany = QStringLiteral("Shenzhen Test Trading");
    r.customsSenderName = QStringLiteral("Zhang San");
    r.customsSenderPhone = QStringLiteral("13812345678");
    r.customsSenderAddress = QStringLiteral("1 Keji Road, Nanshan");
    r.customsReceiverCompany = QStringLiteral("HK Receiver Ltd");
    r.customsReceiverName = QStringLiteral("Chan Tai Man");
    r.customsReceiverPhone = QStringLiteral("85261234567");
    r.customsReceiverAddress = QStringLiteral("88 Queen's Road, Central");
    r.originCountry = QStringLiteral("中国");
    r.customsParcelCount = QStringLiteral("1");
    r.customsWeight = QStringLiteral("1.5");
    return r;
}

// Paints into a white image at the label printers' 203 dpi: a painter scaled
// 203/96 over an image that reports 96 dpi, antialiased as a PDF rasteriser is.
inline QImage renderAt203(QSizeF units, const PaintFn &paint)
{
    const double scale = BarcodeTools::kPrinterDpi / 96.0;
    QImage image(int(units.width() * scale + 0.5), int(units.height() * scale + 0.5),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(96 / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(96 / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    paint(&painter);
    painter.end();
    return image;
}

// Paints one PDF page of the given size in points at 96 units an inch and
// renders it at 203 dpi, antialiased; the PNG's path, empty on failure.
// pdftocairo, not pdftoppm: pdftoppm snaps thin strokes and fills to whole
// dots, and a 1-unit module (2.1 dots) then comes out 2 or 3 dots wide.
inline QString renderPdfAt203(const QString &folder, const QString &name, QSizeF points,
                              const PaintFn &paint, QString *error)
{
    const QString pdf = folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        paint(&painter);
    }
    const QString prefix = folder + QLatin1Char('/') + name;
    BarcodeTools::run(QStringLiteral("/usr/bin/pdftocairo"),
                      {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, prefix},
                      error);
    const QString png = prefix + QStringLiteral(".png");
    return QFileInfo::exists(png) ? png : QString();
}

// Every symbol zbarimg finds in the image, one per output line (the texts
// of these tests hold no line feeds).
inline QList<QByteArray> decodeAll(const QImage &image, const QString &symbology)
{
    QList<QByteArray> symbols;
    for (const QByteArray &out : BarcodeTools::zbarDecode(image, symbology))
        symbols += out.split('\n');
    std::sort(symbols.begin(), symbols.end());
    return symbols;
}

// The part of a 203-dpi render that shows the layout rectangle `units`
// (mapped by `turn`, the painter's turn of the page, first), with a white
// margin around it so that a decoder finds the quiet zone.
inline QImage cropUnits(const QImage &image, const QRectF &units,
                        const QTransform &turn = QTransform())
{
    const double scale = BarcodeTools::kPrinterDpi / 96.0;
    const QRect pixels = QRectF(turn.mapRect(units).topLeft() * scale,
                                turn.mapRect(units).size() * scale)
                             .toAlignedRect()
                             .intersected(image.rect());
    QImage part(pixels.size() + QSize(40, 40), QImage::Format_RGB32);
    part.fill(Qt::white);
    QPainter painter(&part);
    painter.drawImage(QPoint(20, 20), image, pixels);
    return part;
}

// Writes a render for a person to look at when NQP_SCREENSHOT_DIR is set.
inline void saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The first recorded text equal to `text`, or an item of kind Other.
inline PaintRecorder::Item findText(const PaintRecorder &recorder, const QString &text)
{
    for (const PaintRecorder::Item &item : recorder.items) {
        if (item.kind == PaintRecorder::Item::Text && item.text == text)
            return item;
    }
    return PaintRecorder::Item();
}

inline QStringList textsAt(const PaintRecorder &recorder, QPointF point)
{
    QStringList texts;
    for (const PaintRecorder::Item &item : recorder.items) {
        if (item.kind == PaintRecorder::Item::Text && qAbs(item.point.x() - point.x()) < 0.01
            && qAbs(item.point.y() - point.y()) < 0.01)
            texts << item.text;
    }
    return texts;
}

inline bool hasLine(const PaintRecorder &recorder, QLineF line)
{
    for (const PaintRecorder::Item &item : recorder.items) {
        if (item.kind == PaintRecorder::Item::Line && item.line == line)
            return true;
    }
    return false;
}

} // namespace sheets

namespace sheets {

// Whether `next` is the run of the same text right after `item`.
inline bool continues(const PaintRecorder::Item &item, const PaintRecorder::Item &next)
{
    return item.kind == PaintRecorder::Item::Text && next.kind == PaintRecorder::Item::Text
           && qAbs(next.point.y() - item.point.y()) < 0.01
           && qAbs(next.point.x() - (item.point.x() + item.advance)) < 0.5;
}

// The text drawn from `point` on: the recorded items that start there and
// the ones recorded right after it on the same baseline (a text whose
// characters come from more than one font is recorded in runs).
inline QString textRunAt(const PaintRecorder &recorder, QPointF point, int *index = nullptr)
{
    const QList<PaintRecorder::Item> &items = recorder.items;
    for (int i = 0; i < items.size(); ++i) {
        const PaintRecorder::Item &item = items.at(i);
        if (item.kind != PaintRecorder::Item::Text || qAbs(item.point.x() - point.x()) > 0.01
            || qAbs(item.point.y() - point.y()) > 0.01)
            continue;
        QString text = item.text;
        for (int j = i + 1; j < items.size(); ++j) {
            const PaintRecorder::Item &next = items.at(j);
            if (!continues(items.at(j - 1), next))
                break;
            text += next.text;
        }
        if (index)
            *index = i;
        return text;
    }
    return QString();
}

// All lines of text drawn inside a rectangle, each line's runs joined, in
// drawing order.
inline QStringList linesIn(const PaintRecorder &recorder, QRectF rect)
{
    QStringList lines;
    double lastY = -1e9;
    double lastX = 1e9;
    for (const PaintRecorder::Item &item : recorder.items) {
        if (item.kind != PaintRecorder::Item::Text || !rect.adjusted(-1, -1, 1, 1).contains(item.point))
            continue;
        if (!lines.isEmpty() && qAbs(item.point.y() - lastY) < 0.01
            && qAbs(item.point.x() - lastX) < 0.5)
            lines.last() += item.text;
        else
            lines << item.text;
        lastY = item.point.y();
        lastX = item.point.x() + item.advance;
    }
    return lines;
}

} // namespace sheets

namespace sheets {

// Every drawn text with its runs joined, in drawing order.
inline QStringList textRuns(const PaintRecorder &recorder)
{
    QStringList runs;
    const PaintRecorder::Item *last = nullptr;
    for (const PaintRecorder::Item &item : recorder.items) {
        if (item.kind != PaintRecorder::Item::Text) {
            last = nullptr;
            continue;
        }
        if (last && continues(*last, item))
            runs.last() += item.text;
        else
            runs << item.text;
        last = &item;
    }
    return runs;
}

} // namespace sheets
