/*
 * Paints the international waybill and runs the page jobs through which the sheets reach a
 * printer. drawInternationalWaybill wraps the painting in a callback and hands it to runPageJobOn,
 * which takes the path that notes the printer's last job, or the plain path for another paint
 * device. jobFinished turns the outcome of either into a yes or no. The form is painted at fixed
 * coordinates, each font holding until the next one is set, and the barcodes come last. Some of
 * the text helpers also serve the invoice and the 210 sheets.
 */
#include "CBasePrinter.h"

#include "CPrinter.h"

#include "Code128.h"
#include "PrintRecord.h"
#include "SheetTexts.h"
#include "common/ClientLog.h"
#include "common/JsonConfig.h"

#include <QImage>
#include <QPaintDevice>
#include <QPrinter>
#include <QPainter>
#include <QTextOption>
#include <QTransform>

#include <cmath>

namespace ns_print {

namespace {

// A weight of -1 leaves the font at QFont's normal weight.
QFont sheetFont(const char *family, int pointSize, int weight = -1)
{
    return QFont(QString::fromUtf8(family), pointSize, weight, false);
}

// Places the elements of the international waybill: the label form at the
// page corner, or an area of a turned A4 sheet moved right by its offset and
// 60 units down.
class InternationalForm
{
public:
    InternationalForm(QPainter *painter, int dx, int dy) : m_painter(painter), m_dx(dx), m_dy(dy)
    {
    }

    // The point is the left end of the baseline, not the top corner, so text at y = 15 stands
    // above 15.
    void text(int x, int y, const QString &text)
    {
        m_painter->drawText(QPoint(m_dx + x, m_dy + y), text);
    }
    // Many of the box measures are multiples of 3.8, the factor the 210 sheets use for one
    // millimetre: a width of 247 is 65 × 3.8.
    void box(double x, double y, double w, double h, const QString &text, Qt::Alignment align)
    {
        QTextOption option(align);
        option.setWrapMode(QTextOption::WordWrap);
        CBasePrinter::drawBoxedText(m_painter, QRectF(m_dx + x, m_dy + y, w, h), text, option);
    }
    void line(int x1, int y1, int x2, int y2)
    {
        m_painter->drawLine(QPoint(m_dx + x1, m_dy + y1), QPoint(m_dx + x2, m_dy + y2));
    }
    void font(const QFont &font) { m_painter->setFont(font); }

private:
    QPainter *m_painter;
    int m_dx;
    int m_dy;
};

// Works on its own copy, so the caller's number keeps its spaces.
QString unspaced(QString number)
{
    return number.remove(QLatin1Char(' '));
}

} // namespace

QString internationalWebAddress()
{
    const QJsonValue value = JsonConfig::instance()->value(
        QStringLiteral("printer"), QStringLiteral("web_address"),
        QStringLiteral("www.lingtu.example.com"));
    return JsonConfig::toText(value);
}

QString internationalPieceText(const PrintRecord &record)
{
    // Index 0 of a sign-back order is the return label and gets no piece number, so the other
    // pieces already count from 1. With waybillCount 3, index 1 gives "1/3" here but "2/3" on an
    // ordinary order.
    if (record.isSignBackOrder) {
        if (record.pieceIndex > 0 && record.waybillCount > 1)
            return QStringLiteral("%1/%2").arg(record.pieceIndex).arg(record.waybillCount);
        return QString();
    }
    if (record.waybillCount > 1)
        return QStringLiteral("%1/%2").arg(record.pieceIndex + 1).arg(record.waybillCount);
    return QString();
}

// The fee is rounded to whole yuan, so 12.6 prints as 13, and text that is not a number counts as
// 0. With neither service present the result is empty.
QString internationalAddedServices(const PrintRecord &record)
{
    QString text;
    if (record.peakControl == QLatin1String("3"))
        text += QStringLiteral("节假日服务费; ");
    if (!record.declareMode.isEmpty())
        text += record.declareMode + QLatin1Char(':')
                + QString::number(record.declarationFee.toDouble(), 'f', 0)
                + QStringLiteral("元");
    return text;
}

QString internationalDeclaredValue(const PrintRecord &record)
{
    const QStringList names = record.itemName.split(QLatin1Char(','));
    const QStringList counts = record.itemCount.split(QLatin1Char(','));
    const QStringList prices = record.itemPrice.split(QLatin1Char(','));
    double total = 0;
    // The names set the number of goods. A missing price or count comes back from value(i) as
    // empty text and counts as 0, so that item adds nothing. Prices "2.5,4" with counts "2,1" give
    // 2.5 × 2 + 4 × 1 = "9.000".
    for (int i = 0; i < names.size(); ++i)
        total += prices.value(i).toDouble() * counts.value(i).toDouble();
    return QString::number(total, 'f', 3);
}

QString firstCurrency(const QString &currency)
{
    return currency.split(QLatin1Char(',')).value(0);
}

namespace {

// Gives two answers: began tells whether a page job started at all, the return value whether it
// was printed. A job that began and then failed returns false without the log entry below. began
// may be null.
bool jobFinished(CPrinter::JobResult result, const QString &waybillNo, bool *began)
{
    const bool begun = result != CPrinter::JobResult::NotBegun;
    if (began)
        *began = begun;
    if (!begun)
        CLIENT_LOG("错误", LogModule::kPrint,
                   QStringLiteral("调用打印机失败，错误码：%1, 单号：%2")
                       .arg(QStringLiteral("3"), waybillNo));
    return result == CPrinter::JobResult::Printed;
}

} // namespace

// Nothing is noted about the job on this path; the caller only learns the outcome.
bool CBasePrinter::runPageJob(QPaintDevice *device, const QString &waybillNo,
                              const PagePaintFn &paint, bool *began)
{
    return jobFinished(CPrinter::printJob(device, paint), waybillNo, began);
}

bool CBasePrinter::runPageJob(const QString &waybillNo, const PagePaintFn &paint, bool *began)
{
    // A missing device is reported as a job that never began, so began and the log entry are
    // filled as they are for any other failed start.
    if (!m_device)
        return jobFinished(CPrinter::JobResult::NotBegun, waybillNo, began);
    // Copied before printing, because the comparison below needs the job as it was before printJob
    // could replace it.
    const CPrinter::SpooledJob before = m_device->lastJob();
    const CPrinter::JobResult result = m_device->printJob(paint);
    m_jobLabels = 1;
    const CPrinter::SpooledJob &job = m_device->lastJob();
    // A job handed to the print system names itself anew; a sink's leaves
    // the last one as it was.
    const bool handed = job.jobId != before.jobId || job.title != before.title
                        || job.printerName != before.printerName;
    if (handed || result == CPrinter::JobResult::Unanswered)
        noteJob(job, result);
    return jobFinished(result, waybillNo, began);
}

// The pointer decides: only the printer held by m_device takes the path that notes the job. Any
// other device, or any device while m_device is null, takes the plain path.
bool CBasePrinter::runPageJobOn(QPaintDevice *device, const QString &waybillNo,
                                const PagePaintFn &paint, bool *began)
{
    if (m_device && device == m_device->printer())
        return runPageJob(waybillNo, paint, began);
    return runPageJob(device, waybillNo, paint, began);
}

bool CBasePrinter::drawInternationalWaybill(QPaintDevice *device, PrintRecord record,
                                            bool rotate180)
{
    // The callback refers to this method's copy of the record, so it has to run before the method
    // returns. The painting edits a further copy, which leaves the number given to the job and the
    // log with its spaces.
    const auto paint = [&record, rotate180](QPainter *painter) {
        paintInternationalWaybill(painter, record, rotate180);
    };
    return runPageJobOn(device, record.waybillNo, paint);
}

void CBasePrinter::paintInternationalWaybill(QPainter *painter, PrintRecord record,
                                             bool rotate180, int a4Offset)
{
    // Zero is a valid A4 offset; only a negative value selects the label.
    const bool a4 = a4Offset >= 0;
    const int dx = a4 ? a4Offset : 0;
    const int dy = a4 ? 60 : 0;
    InternationalForm f(painter, dx, dy);

    // Only the printed numbers lose their spaces. The barcodes use waybillBars, which must be
    // encoded beforehand and is not rebuilt here.
    record.waybillNo = unspaced(record.waybillNo);
    record.motherWaybillNo = unspaced(record.motherWaybillNo);
    // A shipment without a mother number shows its own number in the mother rows.
    const QString motherOrSelf =
        record.motherWaybillNo.isEmpty() ? record.waybillNo : record.motherWaybillNo;
    // The same case in which internationalPieceText returns nothing, so a POD label never carries
    // a piece number.
    const bool podLabel = record.pieceIndex == 0 && record.isSignBackOrder;
    const QString pieceText = internationalPieceText(record);

    // Only the logo and the POD stamp follow the half turn, and only on the label.
    QTransform turn;
    if (rotate180 && !a4)
        turn.rotate(180);

    if (a4)
        painter->setPen(QPen(QBrush(Qt::black, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::FlatCap,
                             Qt::MiterJoin));

    const QFont s8 = sheetFont("宋体", 8);
    const QFont s7 = sheetFont("宋体", 7);

    // 1-8: frame, origin and destination
    if (a4)
        painter->drawRect(QRect(dx + 3, 63, 370, 558));
    else
        painter->drawRect(QRect(3, 3, 372, 558));
    f.line(254, 3, 254, 540);
    f.font(s8);
    f.text(334, 15, QStringLiteral("原寄地"));
    f.text(334, 26, QStringLiteral("Origin:"));
    f.line(3, 45, 372, 45);
    f.text(334, 68, QStringLiteral("目的地"));
    f.text(338, 79, QStringLiteral("Dest:"));
    f.font(sheetFont("宋体", 24));
    f.text(266, 41, record.originCode);
    f.font(sheetFont("黑体", 24));
    f.text(266, 91, record.destCode);
    f.line(254, 99, 372, 99);

    // 9-12: numbers
    f.font(s8);
    if (!pieceText.isEmpty())
        f.text(7, 114, pieceText);
    f.text(38, 125, QStringLiteral("母Mother Waybill No.:"));
    f.text(163, 125, motherOrSelf);
    // The label's own number is printed either way; the longer POD caption pushes it 3 units to
    // the right.
    if (!podLabel) {
        f.text(38, 114, QStringLiteral("子Child Waybill No.:"));
        f.text(163, 114, record.waybillNo);
    } else {
        f.text(38, 114, QStringLiteral("签回单POD waybill No.:"));
        f.text(166, 114, record.waybillNo);
    }

    // 13-14: logo and phone pictures
    const int logoKind = record.logoKind.toInt();
    // Empty text, 0 and text that is not a number, which toInt turns into 0, all leave both
    // pictures out.
    if (!record.logoKind.isEmpty() && logoKind != 0) {
        // Kinds 2, 3 and 4 share the TW logo but differ in the phone picture: 2 has the TW one, 3
        // the ordinary one and 4 none. Other non-zero kinds use the ordinary pair.
        const bool tw = logoKind == 2 || logoKind == 3 || logoKind == 4;
        QString phonePath = QStringLiteral(":/images/main/paint_phone.png");
        if (logoKind == 2)
            phonePath = QStringLiteral(":/images/main/paint_phone_TW.png");
        else if (logoKind == 4)
            phonePath.clear();
        QImage logo(tw ? QStringLiteral(":/images/main/paint_logo_TW.png")
                       : QStringLiteral(":/images/main/paint_logo.png"));
        if (!logo.isNull())
            logo = logo.scaled(logo.width() / 4, logo.height() / 4, Qt::KeepAspectRatio,
                               Qt::FastTransformation)
                       .transformed(turn);
        const QImage phone = phonePath.isEmpty() ? QImage() : QImage(phonePath);
        // No save and restore surround this, so smoothing stays on for the rest of the sheet.
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (!logo.isNull())
            painter->drawImage(QRectF(dx + 7, dy + 7, 70, 32), logo);
        if (!phone.isNull())
            painter->drawImage(QRectF(dx + 93, dy + 7, 70, 32), phone);
    }

    // 15-16
    f.font(sheetFont("宋体", 6, QFont::Bold));
    f.text(171, 38, record.printSerial);
    f.font(sheetFont("黑体", 10));
    // Runs from 98.8 to 134.52, which centres the name in the cell between the lines at 99 and
    // 135.
    f.box(258.4, 98.8, 114, 35.72, record.businessName, Qt::AlignCenter);

    // 17-24: receiver and signature
    f.line(3, 135, 372, 135);
    f.font(s8);
    f.text(7, 146, QStringLiteral("To:"));
    f.text(197, 146, QStringLiteral("收件人信息"));
    f.text(26, 146, record.receiverCompany);
    f.box(7.6, 152, 247, 72.2, record.receiverBlock, Qt::AlignLeft);
    f.text(197, 222, record.receiverPostcode);
    f.text(258, 146, QStringLiteral("Signature收件人签署:"));
    f.text(258, 190, QStringLiteral("Date日期:"));
    f.line(254, 196, 372, 196);
    f.text(258, 207, QStringLiteral("DeliveryID派件员工号"));
    f.line(3, 225, 372, 225);

    // 25-30: charges and remarks
    f.text(7, 237, QStringLiteral("实际重量(Actual Weight)(KG):"));
    f.text(7, 250, QStringLiteral("计费重量(Chargeable Weight)(KG):"));
    f.text(7, 262, QStringLiteral("运费(Freight):"));
    f.text(7, 277, QStringLiteral("附加服务(Added Serivices):"));
    f.text(7, 288, QStringLiteral("签单返还(Return POD):"));
    f.text(171, 237, record.actualWeight);
    f.text(193, 250, record.chargeableWeight);
    f.text(91, 262, record.freightFee);
    // The labels of a sign-back order refer to each other: the parcels show the return number, the
    // return label shows the mother number.
    if (record.isSignBackOrder && record.pieceIndex != 0)
        f.text(127, 288, QStringLiteral("签回单号:") + record.returnTrackingNo);
    else if (podLabel)
        f.text(127, 288, QStringLiteral("母单号:") + motherOrSelf);
    f.text(159, 277, internationalAddedServices(record));
    f.text(258, 237, QStringLiteral("备注Remarks:"));
    f.box(258.4, 239.4, 114, 60.8, record.remark, Qt::AlignLeft);
    // Index 0 is the return label and index 1 the first parcel; later parcels do not repeat the
    // requirement.
    if (record.isSignBackOrder && record.pieceIndex <= 1)
        f.box(258.4, 302.1, 114, 38, record.signBackRequirement, Qt::AlignLeft);

    // 31-39: payment, totals, COD
    f.line(3, 293, 254, 293);
    f.text(3, 304, record.payMethodText);
    f.text(4, 319, QStringLiteral("3rd第三方:"));
    f.text(64, 319, record.monthlyCardNo);
    f.text(3, 334, QStringLiteral("卡号A/C No.:"));
    f.font(s7);
    f.text(72, 334, record.monthlyCardNo);
    f.font(s8);
    f.text(133, 305, QStringLiteral("合计费用:"));
    f.text(129, 320, QStringLiteral("TTL Charge"));
    // Compared as text, so a zero fee is left out only when it arrives exactly as "0.00元", with
    // two decimals and the unit.
    if (record.totalFee != QStringLiteral("0.00元"))
        f.text(129, 334, record.totalFee);
    f.text(201, 305, QStringLiteral("代收货款"));
    f.text(209, 320, QStringLiteral("COD"));
    f.text(197, 334, record.codAmount);
    f.line(3, 340, 372, 340);

    // 40-45b: stub numbers, POD stamp or web address
    f.text(38, 395, QStringLiteral("母Mother Waybill No.:"));
    if (!pieceText.isEmpty())
        f.text(7, 395, pieceText);
    f.text(163, 395, motherOrSelf);
    if (podLabel)
        f.text(38, 406, QStringLiteral("签回单POD Waybill No.:") + record.waybillNo);
    f.line(3, 408, 372, 408);
    // The stamp and the web address are alternatives. From index 2 on, a sign-back order shows the
    // address like an ordinary one.
    if (record.isSignBackOrder && record.pieceIndex <= 1) {
        QImage pod(QStringLiteral(":/images/print/print_POD.png"));
        if (!pod.isNull()) {
            pod = pod.scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation)
                      .transformed(turn, Qt::SmoothTransformation);
            // The A4 rectangle already contains the 60 units in its y of 402, so only dx is added;
            // adding dy as well would shift the stamp twice.
            const QRectF target = a4 ? QRectF(dx + 273, 402, 64, 64) : QRectF(281, 343, 64, 64);
            painter->drawImage(target, pod);
        }
    } else {
        f.text(258, 400, internationalWebAddress());
    }

    // 46-53: sender and the receiver stub
    f.text(7, 420, QStringLiteral("From:"));
    f.text(197, 420, QStringLiteral("寄件人信息"));
    f.text(38, 420, record.senderCompany);
    f.box(7.6, 425.6, 247, 45.6, record.senderBlock, Qt::AlignLeft);
    f.text(197, 469, record.senderPostcode);
    f.line(125, 293, 125, 340);
    f.line(193, 293, 193, 340);
    f.line(254, 429, 372, 429);
    f.line(3, 472, 254, 472);
    f.text(7, 487, QStringLiteral("To:"));
    f.text(197, 487, QStringLiteral("收件人信息"));
    f.text(26, 487, record.receiverCompany);
    f.box(7.6, 492.86, 247, 45.6, record.receiverBlock, Qt::AlignLeft);
    f.text(197, 537, record.receiverPostcode);
    f.line(254, 515, 372, 515);

    // 54-57: goods
    f.text(262, 418, QStringLiteral("Description"));
    f.text(349, 418, QStringLiteral("Qty"));
    f.line(342, 408, 342, 515);
    const QStringList names = record.itemName.split(QLatin1Char(','));
    const QStringList counts = record.itemCount.split(QLatin1Char(','));
    for (int i = 0; i < names.size(); ++i) {
        // dy goes in before the cut to a whole number, so the rows are drawn through the painter
        // and not through f, which would add it again. Rows are 9.5 units apart: on the label i =
        // 0, 1, 2 give y = 440, 450, 459.
        const int y = int(std::trunc(i * 2.5 * 3.8 + 440.8 + dy));
        painter->drawText(QPoint(dx + 258, y), names.at(i));
        painter->drawText(QPoint(dx + 342, y), counts.value(i));
    }
    f.font(s7);
    f.text(258, 524, QStringLiteral("Declared Value:"));
    f.text(334, 524, internationalDeclaredValue(record));
    f.font(s8);
    f.text(258, 535, QStringLiteral("Currency:"));
    f.text(334, 535, firstCurrency(record.currency));
    f.line(3, 540, 372, 540);
    f.text(7, 552, QStringLiteral("参考编号 Ref No.:"));
    f.text(106, 552, record.orderId);

    // 60-61: barcodes, last (they leave their own pen behind)
    const bool setC = record.waybillCodeSet == 2;
    // Code 128 set C packs two digits into one symbol, which makes the code shorter and leaves
    // room for bars 2.0 wide. The offsets are added by hand here: on A4 the code starts at y = 53
    // + 60 = 113.
    drawCode128(record.waybillBars, painter, QPoint(dx + 19, dy + 53), setC ? 2.0 : (a4 ? 1.6 : 1.3),
                49.4);
    drawCode128(record.waybillBars, painter, QPoint(dx + 19, dy + 347), setC ? 2.0 : 1.0, 38.0);
}

} // namespace ns_print
