/*
 * Prints waybills on A4 sheets that hold two label areas, placed at x offsets 45 and 675 once the
 * painter is turned. Both print methods pair records alike: a record fills both areas, or, when
 * its stub is hidden, the next record is taken off the list for the second one. A sheet is one
 * runPageJob, whose callback turns the painter before it draws, and results are recorded per
 * record after the job. The domestic printer sends cross-border records to the international
 * waybill and invoice routines instead of pairing them.
 */
#include "CSecretA4.h"

#include "CPrinter.h"
#include "Code128.h"
#include "LabelTexts.h"
#include "PrintRecord.h"
#include "SheetTexts.h"
#include "platform/Clock.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>

namespace ns_print {

namespace {

// Text that does not parse as a number converts to 0, so empty and malformed fees count as not
// positive, just like "0.00", and their items stay off the label.
bool positiveNumber(const QString &number)
{
    return number.toDouble() > 0;
}

QFont labelFont(const char *family, int pointSize, int weight = -1)
{
    return QFont(QString::fromUtf8(family), pointSize, weight, false);
}

QTextOption wrapOption(Qt::Alignment align, QTextOption::WrapMode wrap)
{
    QTextOption option(align);
    option.setWrapMode(wrap);
    return option;
}

// Draws a resource picture stretched into its rectangle; nothing when it is missing.
void picture(QPainter *painter, const QRectF &target, const QString &path)
{
    const QImage image(path);
    if (!image.isNull())
        painter->drawImage(target, image);
}

} // namespace

// The last call acts on coordinates first, so a point is moved to the origin, turned and moved
// back. Label point (x, y) lands on the page at (800.89 - y, x + 8.49): the first label's corner
// (45, 0) goes to (800.89, 53.49) and the second's (675, 0) to (800.89, 683.49).
void turnA4Sheet(QPainter *painter)
{
    painter->translate(396.2, 404.69);
    painter->rotate(90);
    painter->translate(-396.2, -404.69);
}

// The coding is drawn without wrapping in a box 117.8 wide, so longer text needs a smaller font.
// From six characters on the size stays at 24.
int a4CodingPointSize(const QString &coding)
{
    const int n = coding.size();
    if (n <= 3)
        return 50;
    if (n == 4)
        return 40;
    if (n == 5)
        return 32;
    return 24;
}

// Gives the run of spaces that keeps the start of the info text clear of the order number, which
// is drawn separately at the same corner. The division rounds down, and the 2 added makes up for
// that and leaves a gap: a number 100 wide with spaces 6 wide gives 16 + 2 = 18. A font without a
// space width gives just two spaces instead of dividing by zero.
QString a4OrderNumberRoom(const QString &orderId, const QFontMetrics &metrics)
{
    if (orderId.isEmpty())
        return QString();
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    const int k = space > 0 ? metrics.horizontalAdvance(QStringLiteral("订单号:") + orderId) / space
                            : 0;
    return QString(k + 2, QLatin1Char(' '));
}

// Builds the info box text. Piece 0 of a sign-back order is the sign-back label and gets a short
// fixed form; other labels list goods, fees, weights and account first and the value-added
// services from v last.
QString a4InfoText(const PrintRecord &r)
{
    const bool signBackLabel = r.isSignBackOrder && r.pieceIndex == 0;
    QString v;
    if (!signBackLabel) {
        if (positiveNumber(r.insureFee))
            v += QStringLiteral("保价服务费：") + r.insureFee + QStringLiteral("元; ");
        // The caption holds the item's wording, so it alone decides whether the item appears; an
        // amount without a caption stays out. The return number below works the same way.
        if (!r.codFeeCaption.isEmpty())
            v += r.codFeeCaption + r.codServiceFee + QStringLiteral("元; ");
        if (!r.returnNoCaption.isEmpty())
            v += r.returnNoCaption + r.returnTrackingNo + QStringLiteral("; ");
        if (positiveNumber(r.packingFee))
            v += QStringLiteral("包装费用：") + r.packingFee + QStringLiteral("元; ");
        if (positiveNumber(r.fragileFee))
            v += QStringLiteral("易碎宝服务费：") + r.fragileFee + QStringLiteral("元; ");
        if (positiveNumber(r.overweightFee))
            v += QStringLiteral("超长超重服务费：") + r.overweightFee + QStringLiteral("元; ");
        if (!r.timedDelivery.isEmpty())
            v += QStringLiteral("定时派送日期：") + r.timedDelivery + QStringLiteral("; ");
        if (r.doubleDelivery == QLatin1String("2"))
            v += QStringLiteral("双人派送; ");
        if (r.peakControl == QLatin1String("3"))
            v += QStringLiteral("资源调节费; ");
        if (!r.selfPickupMark.isEmpty())
            v += QStringLiteral(" 自取");
        if (r.pwdSign)
            v += QStringLiteral(" 签收确认");
        if (r.billDelivery)
            v += QStringLiteral(" 票据专送");
        if (r.installation)
            v += QStringLiteral(" 上门安装");
    }
    if (!r.freshServiceFee.isEmpty())
        v += QStringLiteral(" 保鲜服务费：") + r.freshServiceFee + QStringLiteral("元");
    if (!r.policyDeliveryFee.isEmpty())
        v += QStringLiteral(" 保单配送服务费:") + r.policyDeliveryFee + QStringLiteral("元;");
    // The heading goes in front only once an item was collected, so a label without services shows
    // no lone heading.
    if (!v.isEmpty())
        v = QStringLiteral("增值服务信息：") + v;

    QString text;
    if (!signBackLabel) {
        text = QStringLiteral("托寄物:") + r.goodsText + QStringLiteral("\n") + QStringLiteral("运费:")
               + r.freightFee + QStringLiteral("元") + QStringLiteral(" 费用合计:") + r.totalFee;
        if (!r.actualWeight.isEmpty())
            text += QStringLiteral(" 实际重量:") + r.actualWeight + QStringLiteral("kg");
        if (!r.chargeableWeight.isEmpty())
            text += QStringLiteral(" 计费重量:") + r.chargeableWeight + QStringLiteral("kg");
        if (!r.monthlyCardNo.isEmpty())
            text += QStringLiteral(" 月结账号:") + r.monthlyCardNo;
        text += QStringLiteral(" 业务类型:") + r.businessName + QStringLiteral(" 包裹件数:")
                + r.parcelCount;
        if (!r.remark.isEmpty())
            text += QStringLiteral("\n备注:") + r.remark + QStringLiteral("\n");
        if (!r.signBackRequirement.isEmpty())
            text += r.signBackRequirement + QStringLiteral("\n");
        text += v;
    } else {
        // The fixed goods text 签单返回 takes the place of goodsText on the sign-back label.
        text = QStringLiteral("运费:") + r.freightFee + QStringLiteral("元") + QStringLiteral(" 费用合计:")
               + r.totalFee + QStringLiteral(" 实际重量:") + r.actualWeight + QStringLiteral("kg")
               + QStringLiteral(" 业务类型:") + r.businessName + QStringLiteral("\n托寄物:")
               + QStringLiteral("签单返回") + QStringLiteral("\n");
        if (!r.remark.isEmpty())
            text += QStringLiteral("备注:") + r.remark + QStringLiteral("\n");
        if (!r.signBackRequirement.isEmpty())
            text += r.signBackRequirement + QStringLiteral("\n");
    }
    // This test goes by the caption rather than by signBackLabel, and it applies after either form
    // of the text.
    if (r.isTopayPreferential && r.numberCaption != QStringLiteral("签回单号"))
        text += QStringLiteral(" 到付现结优惠:") + r.topayDiscountPrice + QStringLiteral("元");
    return text;
}

// ---- CSecretA4Printer ----

CSecretA4Printer::CSecretA4Printer(const QString &printerName) : CBasePrinter(printerName) {}

// Each pass of the loop prints one sheet and uses up one or two records. Three records with hidden
// stubs give two sheets: records 0 and 1 share the first, and record 2 has the second to itself
// with the other half blank. rotate180 reaches only the international waybill and the invoice;
// domestic labels do not use it.
void CSecretA4Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    if (records.isEmpty() || !device())
        return;
    QPrinter *printer = device()->printer();
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    for (int i = 0; i < records.size(); ++i) {
        // Asked before every pass but the first. When it says no, the loop ends and the remaining
        // records get no result here.
        if (i > 0 && !betweenLabels())
            break;
        const PrintRecord r = records.at(i);
        if (r.crossBorder) {
            // The invoice is tried only after its waybill succeeded, and one result covers both,
            // so a failed invoice marks the whole record as failed.
            bool result = drawInternationalWaybill(printer, r, rotate180);
            if (result && r.needsInvoice)
                result = drawInvoice(printer, r, rotate180);
            recordPrintResult(printKind(r), result, r.waybillNo);
            continue;
        }
        // Lower half: the same waybill as its stub, or with the stub hidden
        // the next record (consumed; drawn domestic whatever it is).
        const PrintRecord *lower = nullptr;
        // Declared outside the branch so that lower can point to it for the whole pass. The
        // address also tells the cases apart later: lower is &r for a stub, &s for a consumed
        // record, and null when the list has run out.
        PrintRecord s;
        if (!r.hideStub) {
            lower = &r;
        } else if (i + 1 < records.size()) {
            s = records.at(++i);
            lower = &s;
        }
        // Separates a job that never started from one that started and then failed. Only the first
        // gives the consumed record back; after the second, both records are recorded as failed.
        bool began = false;
        // The sheet carries the next record's label too.
        if (lower == &s)
            nextJobCarries(2);
        const bool result = runPageJob(
            r.waybillNo,
            [this, &r, lower](QPainter *painter) {
                // Turned once for the sheet; both labels then share the turned coordinates, 630
                // apart.
                turnA4Sheet(painter);
                drawLabel(painter, r, 45);
                // Each label frames its lower part with drawRect, so a brush left over from the
                // first would fill the second one's box.
                painter->setBrush(Qt::NoBrush);
                if (lower)
                    drawLabel(painter, *lower, 675);
            },
            &began);
        // With records 0 and 1 paired, i stands at 1 here; stepping back to 0 lets the loop's
        // increment make record 1 the next upper label. Only record 0 is recorded as failed.
        if (!began) {
            // The record after it starts the next sheet.
            if (r.hideStub && lower)
                --i;
            recordPrintResult(printKind(r), false, r.waybillNo);
            continue;
        }
        // A sheet with its stub shows the same waybill twice but is recorded once.
        recordPrintResult(printKind(r), result, r.waybillNo);
        // The lower half's record has its result too (nothing counted
        // without a number).
        if (lower == &s)
            recordPrintResult(s.waybillNo.trimmed().isEmpty() ? 4 : printKind(s), result,
                              s.waybillNo);
    }
}

// Lays out one label in fixed coordinates, with a added to each x. The helpers below add it
// themselves; calls that build their own points or rectangles must add it too, or the second label
// would land on the first. Pen and font carry over from step to step, so the order of the drawing
// calls matters.
void CSecretA4Printer::drawLabel(QPainter *painter, const PrintRecord &r, int a)
{
    const bool signBackLabel = r.isSignBackOrder && r.pieceIndex == 0;
    auto text = [painter, a](int x, int y, const QString &s) {
        painter->drawText(QPoint(a + x, y), s);
    };
    auto line = [painter, a](int x1, int y1, int x2, int y2) {
        painter->drawLine(QPoint(a + x1, y1), QPoint(a + x2, y2));
    };
    auto rect = [a](double x, double y, double w, double h) { return QRectF(a + x, y, w, h); };

    // Set anew for each label, because the barcodes that end the previous one can leave a
    // different pen on the painter.
    painter->setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::FlatCap,
                         Qt::MiterJoin));
    // The upper grid runs from y 193 to 398 and holds the route, receiver, coding boxes and QR
    // code. The frame below it runs from 402 to 626 and holds the sender, info text and service
    // icons.
    line(7, 193, 372, 193);
    line(7, 299, 372, 299);
    line(7, 322, 133, 322);
    line(292, 364, 372, 364);
    line(7, 398, 372, 398);
    line(7, 193, 7, 398);
    line(133, 299, 133, 398);
    line(254, 299, 254, 398);
    line(292, 299, 292, 398);
    line(372, 193, 372, 398);
    painter->drawRect(QRect(a + 7, 402, 364, 224));
    line(7, 447, 372, 447);
    line(7, 546, 372, 546);

    picture(painter, rect(304, 63, 60, 26), QStringLiteral(":/images/main/paint_phone.png"));
    picture(painter, rect(304, 90, 60, 26), QStringLiteral(":/images/main/paint_logo.png"));
    // Value "2" puts a small picture here, while "3" adds a text item in a4InfoText instead.
    if (r.peakControl == QLatin1String("2")) {
        const QImage mark(QStringLiteral(":/images/print/nqp_remark.png"));
        if (!mark.isNull()) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->drawImage(QPoint(a + 258, 73),
                               mark.scaled(30, 30, Qt::KeepAspectRatio, Qt::FastTransformation));
        }
    }

    painter->setFont(labelFont("宋体", 6, QFont::Bold));
    text(38, 98, r.printSerial);
    text(64, 98, QStringLiteral("KX"));
    // printCount holds the earlier prints, so a record with 0 reads 第1次打印.
    text(87, 98, QStringLiteral("第%1次打印").arg(r.printCount + 1));
    text(155, 98,
         QStringLiteral("打印时间")
             + Clock::now().toString(QStringLiteral("yyyy年MM月dd日 hh:mm")));

    painter->setFont(labelFont("宋体", 9, QFont::Bold));
    text(83, 174, r.numberCaption);
    text(83, 188, r.motherCaption);
    // The caption starts at 83, so the number follows 42 further right, or 61 on a sign-back
    // label, which leaves its caption more room.
    text(signBackLabel ? 144 : 125, 174, r.waybillNo);
    if (!r.warmZoneName.isEmpty())
        text(152, 90, r.warmZoneName);
    text(125, 188, r.motherWaybillNo);
    // T15 shares the picture of T4. Other codes name their own file, and a code without a picture
    // leaves the spot blank.
    const QString code = r.proCode == QLatin1String("T15") ? QStringLiteral("T4") : r.proCode;
    picture(painter, rect(288, 113, 76, 76), QStringLiteral(":/images/print/print_") + code
                                                 + QStringLiteral(".png"));

    painter->setFont(labelFont("Arial", 10));
    // In a sign-back order piece 0 is the sign-back label, so the other pieces already count from
    // 1: index 1 of 3 prints 1/3. In other orders the index starts at 0, so index 0 of 3 also
    // prints 1/3.
    if (r.isSignBackOrder) {
        if (r.pieceIndex > 0 && r.waybillCount > 1)
            text(11, 185, QStringLiteral("%1/%2").arg(r.pieceIndex).arg(r.waybillCount));
    } else if (r.waybillCount > 1) {
        text(11, 185, QStringLiteral("%1/%2").arg(r.pieceIndex + 1).arg(r.waybillCount));
    }

    painter->setFont(labelFont("宋体", 33, QFont::Bold));
    text(15, 231, r.destRouteLabel.isEmpty() ? r.destCityCode : r.destRouteLabel);
    picture(painter, rect(11, 250, 26, 26), QStringLiteral(":/images/print/print_Reciver.png"));
    // Painted before the receiver block, whose rectangle overlaps it, so that the address lies on
    // top of the watermark.
    if (!r.destTeamCode.isEmpty())
        painter->drawImage(rect(136.8, 242.4, 114, 57),
                           makeWatermarkImage(37, QSize(114, 57), r.destTeamCode),
                           QRectF(0, 0, 114, 57));
    painter->setFont(labelFont("黑体", 10));
    drawBoxedText(painter, rect(41.8, 238.6, 258.4, 57), r.receiverBlock,
                  wrapOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WordWrap));
    // Keeps the COD mark off the sign-back label while the other pieces of the same order still
    // carry it.
    if (r.isCod && (!r.isSignBackOrder || r.pieceIndex > 0))
        picture(painter, rect(304, 250, 64, 30), QStringLiteral(":/images/print/print_COD.png"));

    const QTextOption centred = wrapOption(Qt::AlignCenter, QTextOption::NoWrap);
    painter->setFont(labelFont("宋体", 9, QFont::Bold));
    drawBoxedText(painter, rect(11.4, 303.2, 117.8, 15.2), r.payMethodText, centred);
    painter->setFont(labelFont("黑体", a4CodingPointSize(r.codingMapping), QFont::Bold));
    drawBoxedText(painter, rect(11.4, 326, 117.8, 68.4), r.codingMapping, centred);
    painter->setFont(labelFont("黑体", 30, QFont::Bold));
    drawBoxedText(painter, rect(296.4, 367.8, 72.2, 26.6), r.codingMappingOut, centred);
    if (!r.abFlag.isEmpty())
        picture(painter, rect(296, 303, 72, 57),
                QStringLiteral(":/images/print/print_") + r.abFlag + QStringLiteral(".png"));

    picture(painter, rect(11, 409, 26, 26), QStringLiteral(":/images/print/print_Sender.png"));
    const QTextOption topLeft = wrapOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WordWrap);
    painter->setFont(labelFont("宋体", 9, QFont::Bold));
    drawBoxedText(painter, rect(41.8, 404, 319.2, 41.8), r.senderBlock, topLeft);

    // Empty when the barcode is hidden, there is no order number, or a character in it cannot be
    // encoded. In these cases no area is reserved below and no bars are drawn at the end.
    const QString orderBars = r.hideOrderBarcode || r.orderId.isEmpty()
                                  ? QString()
                                  : encodeCode128(r.orderId, selectCode128Set(r.orderId));
    // The area goes to both texts of the info box. Its origin, module width and height must equal
    // those of the order barcode drawn at the end, or the reserved place and the bars would part.
    QVector<QRectF> barcodeAreas;
    if (!orderBars.isEmpty())
        barcodeAreas << code128Area(orderBars, QPoint(a + 15, 521), 1.0, 19);
    const QFont orderFont = labelFont("黑体", 9, QFont::Bold);
    // Measured with the order number's own font on the painter's device, since the number is drawn
    // in that font over the same box as the info text.
    const QString room = a4OrderNumberRoom(r.orderId, QFontMetrics(orderFont, painter->device()));
    painter->setFont(labelFont("宋体", 8, QFont::Bold));
    drawBoxedText(painter, rect(11.4, 449.6, 361, 102.6), room + a4InfoText(r), topLeft,
                  barcodeAreas);
    if (!r.orderId.isEmpty()) {
        painter->setFont(orderFont);
        drawBoxedText(painter, rect(11.4, 449.6, 361, 102.6), QStringLiteral("订单号:") + r.orderId,
                      topLeft, barcodeAreas);
    }

    drawQrCode(painter, QPoint(a + 144, 299), 98.8, 98.8, r.twoDimensionCode);

    const QStringList icons = serviceIconNames(r);
    const bool kejPlus = r.kejPlusServer == QLatin1String("true");
    // Icons stand 68.4 apart and the position is cut to a whole number: icon 0 is at x 11, icon 1
    // at 79 and icon 2 at 148. With kejPlus the first one moves up by 8, and the 虚拟 line goes at
    // its foot.
    for (int i = 0; i < icons.size(); ++i) {
        QPoint at(a + int((18 * i + 3) * 3.8), 554);
        if (kejPlus && i == 0)
            at = QPoint(a + 11, 546);
        const QImage icon(QStringLiteral(":/images/print/") + icons.at(i));
        if (!icon.isNull())
            painter->drawImage(at, icon.scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    if (kejPlus && !icons.isEmpty()) {
        painter->setFont(labelFont("宋体", 10, QFont::Bold));
        text(11, 620, QStringLiteral("虚拟:") + r.destDeptVirtualCode);
    }
    const int n = icons.size();
    // The mark takes the slot after the last icon; with two icons n is 2 and it starts at 148.
    if (r.expressType == 200 || r.expressType == 201)
        drawServiceMark(painter, QString::number(r.expressType),
                        QPoint(a + int((18 * n + 3) * 3.8), 554));
    if (!r.traceabilityUrl.isEmpty())
        drawTraceQrCode(painter, QPoint(a + int((18 * n + 5) * 3.8), 554), 68.4, 68.4,
                        r.traceabilityUrl);
    // Covers the sign-back label itself (piece 0) and the first ordinary piece (1); later pieces
    // go without the mark.
    if (r.isSignBackOrder && r.pieceIndex <= 1) {
        const QImage pod(QStringLiteral(":/images/print/print_POD.png"));
        if (!pod.isNull())
            painter->drawImage(QPoint(a + 285, 554),
                               pod.scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation));
    }

    // Barcodes last: they leave their own pen behind.
    drawCode128(r.waybillBars, painter, QPoint(a + 26, 109), r.waybillCodeSet == 2 ? 2.0 : 1.6,
                49.4);
    if (!orderBars.isEmpty())
        drawCode128(orderBars, painter, QPoint(a + 15, 521), 1.0, 19);
}

// ---- COverseaA4Printer ----

COverseaA4Printer::COverseaA4Printer(const QString &printerName) : CBasePrinter(printerName) {}

// Pairs records and gives them back as the domestic printer does, but draws each of them with the
// international layout. An invoice has its own recorded result here, so a failed invoice does not
// turn the sheet into a failure.
void COverseaA4Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    if (records.isEmpty() || !device())
        return;
    QPrinter *printer = device()->printer();
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    for (int i = 0; i < records.size(); ++i) {
        if (i > 0 && !betweenLabels())
            break;
        const PrintRecord r = records.at(i);
        const PrintRecord *lower = nullptr;
        PrintRecord s;
        if (!r.hideStub) {
            lower = &r;
        } else if (i + 1 < records.size()) {
            s = records.at(++i);
            lower = &s;
        }
        bool began = false;
        // The sheet carries the next record's label too.
        if (lower == &s)
            nextJobCarries(2);
        const bool result = runPageJob(
            r.waybillNo,
            [this, &r, lower](QPainter *painter) {
                turnA4Sheet(painter);
                drawWaybill(painter, r, 45);
                if (lower)
                    drawWaybill(painter, *lower, 675);
            },
            &began);
        // The job did not start, so a record taken for the lower half goes back and becomes the
        // upper one of the next sheet; no invoice is tried.
        if (!began) {
            if (r.hideStub && lower)
                --i;
            recordPrintResult(printKind(r), false, r.waybillNo);
            continue;
        }
        // The upper record's invoice follows its sheet; it is counted as an
        // invoice page of its own and leaves the sheet's result alone.
        if (result && r.needsInvoice)
            recordPrintResult(3, drawInvoice(printer, r, rotate180), r.waybillNo);
        recordPrintResult(printKind(r), result, r.waybillNo);
        if (lower == &s)
            recordPrintResult(s.waybillNo.trimmed().isEmpty() ? 4 : printKind(s), result,
                              s.waybillNo);
    }
}

// The third argument is fixed at false, so the rotate180 given to print affects only the invoice.
void COverseaA4Printer::drawWaybill(QPainter *painter, const PrintRecord &record, int offset)
{
    paintInternationalWaybill(painter, record, false, offset);
}

} // namespace ns_print
