#pragma once

#include "LabelTexts.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

#include <functional>

class QPainter;
class QPaintDevice;
struct PrintRecord;

namespace ns_print {

class CBasePrinter;

// Where the elements of one thermal label size stand, in layout units
// (1/96 inch) from the page's top left corner. The 100x150 label is the
// model; the 100x180 and 100x210 labels move, resize or restyle elements and
// the 100x210 label adds a third part.
struct LabelGeometry
{
    LabelSize size;
    QSizeF pagePoints;
    QPointF pivot;       // centre of the half turn
    bool smoothPictures; // product, receiver, COD, A/B, service and POD pictures
    bool turnSenderIcon;
    QVector<QLineF> frameTop; // lines before the second part's rectangle
    QRectF frameRect;
    QVector<QLineF> frameBottom;
    bool captionsSongBold; // number captions in "宋体" 9 bold instead of "黑体" 9
    double printLineY;
    QPointF numberCaption, motherCaption, waybillNumber, signBackWaybillNumber, motherNumber;
    QPointF pieceCount;
    QRectF productType;
    QPointF routeLabel;
    QRectF receiverIcon, receiverBox, codImage, payMethodBox, codingBox;
    int codingSizes[4]; // up to 3, 4, 5, 6+ characters
    QRectF codingOutBox, abFlag;
    bool stubLogos; // 100x180: logo pair at the second part's left
    QRectF senderIcon, senderBox;
    QRectF goodsBox, feesBox, chargesBox, notesBox;
    QPointF qrCorner;
    double qrSide;
    int iconColumn; // icon i at int((i * 18 + iconColumn) * 3.8)
    double iconY;
    QPointF kejPlusIcon, virtualText;
    QRectF podImage;
    QPointF orderBarcode, waybillBarcode;
    double narrowModule; // waybill barcode module outside code set C
    bool thirdPart;      // 100x210
};

const LabelGeometry &labelGeometry(LabelSize size);

// Paints one label on a begun painter (the form shared by the three sizes).
void paintLabel(QPainter *painter, const PrintRecord &record, bool rotate180,
                const LabelGeometry &geometry);

// Paints one label with a painter of its own on `device`; false when the
// painter did not begin (logged) or did not end.
bool paintLabelOn(QPaintDevice *device, const PrintRecord &record, bool rotate180, LabelSize size);

// The print operation of the thermal labels: page set-up, one job per
// record, the results recorded. Cross-border records go to the printer's
// international waybill and, when asked for, its invoice page
// (CBasePrinter::printCrossBorderWaybill / printCrossBorderInvoice); only
// the 100x150 label records the invoice (kind 3) separately.
void printLabels(CBasePrinter &printer, QList<PrintRecord> &records, bool rotate180,
                 LabelSize size);

} // namespace ns_print
