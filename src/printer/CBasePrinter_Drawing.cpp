/*
 * Draws the pieces the waybill layouts share: boxed text, QR codes, the service circle and the
 * watermark. None of them reads or changes the printer's own state; the result depends on the
 * arguments and the painter alone. Pieces that change a caller's painter save it first and restore
 * it on each way out, so a layout can call them in any order between its own drawing steps.
 */
#include "CBasePrinter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace ns_print {

namespace {

// The code is allocated by libqrencode and has to go back through its own free function, not
// delete.
struct QrDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

void CBasePrinter::drawBoxedText(QPainter *painter, const QRectF &box, const QString &text,
                                 const QTextOption &option, const QVector<QRectF> &keepClear)
{
    if (text.isEmpty())
        return;
    // A text that fits its box and stays off the barcodes is drawn as it is.
    const QRectF needed = painter->boundingRect(box, text, option);
    // The bounding rectangle grows past the box when the text does not fit, so containment tells
    // whether anything would be cut.
    const bool fits = box.contains(needed);
    const bool clear = std::none_of(keepClear.begin(), keepClear.end(),
                                    [&](const QRectF &area) { return area.intersects(needed); });
    if (fits && clear) {
        painter->drawText(box, text, option);
        return;
    }
    painter->save();
    QPainterPath area;
    area.addRect(box);
    bool cut = false;
    // Each area that touches the box is cut out of the clip. With a box from x 0 to 100 and a
    // full-height barcode area from 80 to 120, text shows only from 0 to 80.
    for (const QRectF &clear : keepClear) {
        if (!clear.intersects(box))
            continue;
        QPainterPath hole;
        hole.addRect(clear);
        area = area.subtracted(hole);
        cut = true;
    }
    // Intersecting keeps a clip the caller has already set; replacing it would let text out of
    // that area.
    if (cut)
        painter->setClipPath(area, Qt::IntersectClip);
    else
        painter->setClipRect(box, Qt::IntersectClip);
    painter->drawText(box, text, option);
    painter->restore();
}

void CBasePrinter::drawQrCode(QPainter *painter, QPoint corner, double width, double height,
                              QString text)
{
    const QByteArray data = text.toUtf8();
    // Null for an empty text or one too long for level H. Version 1 is only the smallest size to
    // try; the library goes up as the text needs.
    std::unique_ptr<QRcode, QrDeleter> code(
        data.isEmpty() ? nullptr
                       : QRcode_encodeString(data.constData(), 1, QR_ECLEVEL_H, QR_MODE_8, 1));

    painter->save();
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter->setPen(Qt::NoPen);
    if (!code) {
        painter->restore();
        return;
    }
    const double x = corner.x();
    const double y = corner.y();
    painter->drawRect(QRectF(x, y, int(width), int(height)));

    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    const int n = qMax(1, code->width);
    // Module sizes stay fractional so that the code fills the box: 21 modules in a width of 84 are
    // 4 units each, in a width of 100 about 4.76. No quiet zone is added, so the layout must leave
    // one around the box.
    const double moduleWidth = width / n;
    const double moduleHeight = height / n;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // Only the lowest bit says dark or light; the higher bits are the library's own marks.
            if (code->data[row * code->width + column] & 1)
                painter->drawRect(QRectF(x + column * moduleWidth, y + row * moduleHeight,
                                         moduleWidth, moduleHeight));
        }
    }
    painter->restore();
}

void CBasePrinter::drawTraceQrCode(QPainter *painter, QPoint corner, double width, double height,
                                   QString text)
{
    drawQrCode(painter, corner, width, height, text);

    painter->save();
    painter->setPen(
        QPen(QBrush(Qt::black, Qt::SolidPattern), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->setFont(QFont(QStringLiteral("黑体"), 6, -1, false));
    static const char16_t caption[] = u"扫一扫查溯源";
    // Baselines as fractions of the width, one sixth apart: a code 90 wide puts them about 10, 25,
    // 40, 55, 70 and 85 below the corner. Height is not used, so the caption lines up with square
    // codes.
    static const double steps[] = {1.0 / 9, 5.0 / 18, 4.0 / 9, 11.0 / 18, 7.0 / 9, 17.0 / 18};
    const int x = int(corner.x() + width + 3.8);
    for (int i = 0; i < 6; ++i) {
        const int y = int(corner.y() + width * steps[i]);
        painter->drawText(QPoint(x, y), QString(QChar(caption[i])));
    }
    painter->restore();
}

void CBasePrinter::drawServiceMark(QPainter *painter, const QString &serviceCode, QPoint corner)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern), 2, Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const int x = corner.x();
    const int y = corner.y();
    painter->drawEllipse(QRect(QPoint(x, y), QPoint(x + 67, y + 67)));
    painter->setFont(QFont(QStringLiteral("Arial"), 50, 75, false));
    const QPoint baseline(int(x + 13.68), int(y + 57));
    // Any other code leaves the circle empty.
    if (serviceCode == QLatin1String("200"))
        painter->drawText(baseline, QStringLiteral("S"));
    else if (serviceCode == QLatin1String("201"))
        painter->drawText(baseline, QStringLiteral("D"));
    painter->restore();
}

QImage CBasePrinter::makeWatermarkImage(int pointSize, QSize size, QString text)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; zero makes each one fully transparent.
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(QColor(0, 0, 0, 60), Qt::SolidPattern), 20, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setFont(QFont(QStringLiteral("黑体"), pointSize, 75, false));
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(3.8, 3.8, size.width() - 7.6, size.height() - 7.6), text, option);
    // Painting has to end before the image is handed out.
    painter.end();
    return image;
}

} // namespace ns_print
