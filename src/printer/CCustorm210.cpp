/*
 * Prints a batch of records as sheets whose layout mostly comes from cloud templates. print sets
 * the page size once and then sorts the records: cross-border ones go to the waybill and invoice
 * drawing, kind 0 gives three mother bills plus pages of child numbers, and kind 1 gives a son
 * bill. paintElements loads a template and walks its elements; drawBinding fills each by its id,
 * and the shape methods add lines, frames and pictures. secondPage and subPageIndex are shared
 * state: print sets them before the page jobs, and the painting reads them.
 */
#include "CCustorm210.h"

#include "CPrinter.h"
#include "Code128.h"
#include "PrintRecord.h"
#include "SheetTexts.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "platform/Clock.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>

#include <functional>

namespace ns_print {

namespace {

// These are lookup keys for the templates, so they must match the stored names exactly. The 02
// mother bill is the one with two pages.
const char kMother01[] = "wmz_210_mother_bill_01";
const char kMother02[] = "wmz_210_mother_bill_02";
const char kSon01[] = "wmz_210_son_bill_bill_01";
const char kPngPrefix[] = "data:image/png;base64,";

// Template measures arrive as text; empty text or text that is not a number counts as 0.
double mm(const QString &text)
{
    return text.toDouble();
}

QPen elementPen()
{
    return QPen(QBrush(Qt::black, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::FlatCap,
                Qt::MiterJoin);
}

// T15 borrows the picture stored for T4; any other code is its own key.
QString pictureKey(const QString &proCode)
{
    return proCode == QLatin1String("T15") ? QStringLiteral("T4") : proCode;
}

} // namespace

CCustorm210Printer::CCustorm210Printer(const QString &printerName)
    : CBasePrinter(printerName), m_pageFont(QStringLiteral("宋体"), 7)
{
}

// Turns template millimetres into painter units at 3.8 to one, so a width of 10 becomes 38. The
// offsets are taken off the position only, not off the size.
QRectF CCustorm210Printer::elementBox(const PrintTemplateItem &e) const
{
    return QRectF((mm(e.left) - leftOffsetMm) * 3.8, (mm(e.top) - topOffsetMm) * 3.8,
                  mm(e.width) * 3.8, mm(e.height) * 3.8);
}

void CCustorm210Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    // Without records or a device no result is recorded either.
    if (records.isEmpty() || !device())
        return;
    QPrinter *printer = device()->printer();
    if (printOnA4) {
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setFullPage(true);
    } else {
        // The size is in points, about 100.8 by 209.7 mm. ExactMatch keeps Qt from replacing it
        // with a standard size close to it.
        printer->setPageSize(QPageSize(QSizeF(285.83, 594.3), QPageSize::Point, QString(),
                                        QPageSize::ExactMatch));
        printer->setPageOrientation(QPageLayout::Portrait);
    }
    QPaintDevice *target = printer;
    for (int i = 0; i < records.size(); ++i) {
        // Asked only between two records. A refusal ends the batch, and the records left over get
        // no result.
        if (i > 0 && !betweenLabels())
            break;
        const PrintRecord &record = records.at(i);
        const int kind = printKind(record);
        bool result = true;
        if (record.crossBorder) {
            result = drawInternationalWaybill(target, record, rotate180);
            // The invoice follows only a waybill that was printed. Both share one result, so a
            // failed invoice marks the whole record as failed.
            if (result && record.needsInvoice)
                result = drawInvoice(target, record, rotate180);
            recordPrintResult(kind, result, record.waybillNo);
            continue;
        }
        PrintRecord copy = record;
        if (kind == 0) {
            // Goods are separated by the full-width semicolon here, whereas the cross-border
            // sheets split the same field at commas.
            const int goods = copy.itemName.split(QStringLiteral("；")).size();
            // Both pages of one copy are printed before the next copy starts, so the sheets come
            // out in sets.
            for (int copyIndex = 0; copyIndex < 3; ++copyIndex) {
                secondPage = false;
                // The job stands to the left of &&, so it runs even when an earlier page failed.
                // With the operands swapped, one failure would skip the remaining pages.
                result = printMotherBill(target, copy) && result;
                if (goods > goodsLinesPerPage) {
                    secondPage = true;
                    result = printMotherBill(target, copy) && result;
                }
            }
            // The first entry is not a child, hence the minus 1; paintSubPage drops the same
            // entry. An empty list still splits into one entry, which gives 0 children and 0
            // pages.
            const int children = copy.allWaybillNos.split(QLatin1Char(',')).size() - 1;
            // Rounds up: if a page held 10 numbers, 11 children would need (11 + 9) / 10 = 2
            // pages.
            const int pages = (children + numbersPerSubPage - 1) / numbersPerSubPage;
            for (int j = 0; j < pages; ++j) {
                // Must be set before the job, because paintSubPage works out its range of numbers
                // and its page number from it.
                subPageIndex = j;
                result = printSubPage(target, copy) && result;
            }
        } else if (kind == 1) {
            result = printSonBill(target, copy);
        }
        recordPrintResult(kind, result, record.waybillNo);
    }
}

// The record is a copy because drawBinding may fill in its destRouteLabel; the caller's record
// stays unchanged.
bool CCustorm210Printer::printMotherBill(QPaintDevice *target, PrintRecord record)
{
    return runPageJobOn(target, record.waybillNo,
                      [this, &record](QPainter *painter) { paintMotherBill(painter, record); });
}

bool CCustorm210Printer::printSonBill(QPaintDevice *target, PrintRecord record)
{
    return runPageJobOn(target, record.waybillNo,
                      [this, &record](QPainter *painter) { paintSonBill(painter, record); });
}

bool CCustorm210Printer::printSubPage(QPaintDevice *target, const PrintRecord &record)
{
    return runPageJobOn(target, record.waybillNo,
                      [this, &record](QPainter *painter) { paintSubPage(painter, record); });
}

void CCustorm210Printer::paintMotherBill(QPainter *painter, PrintRecord &record)
{
    paintElements(painter, record, Bill::Mother);
}

void CCustorm210Printer::paintSonBill(QPainter *painter, PrintRecord &record)
{
    paintElements(painter, record, Bill::Son);
}

void CCustorm210Printer::paintElements(QPainter *painter, PrintRecord &record, Bill bill)
{
    const QStringList goods = record.itemName.split(QStringLiteral("；"));
    painter->setFont(m_pageFont);
    // Only a mother bill can take two pages, and exactly goodsLinesPerPage goods still fit on one.
    // print applies the same limit when it decides on a second job, so the two tests have to
    // agree.
    const bool twoPages = bill == Bill::Mother && goods.size() > goodsLinesPerPage;
    const char *key = bill == Bill::Son ? kSon01 : (twoPages ? kMother02 : kMother01);
    QMap<QString, PrintTemplateItem> elements;
    GlobalData::instance()->cloudTemplateElements(QString::fromLatin1(key), elements);

    // QMap walks its keys in text order, so the ids also fix the drawing order, and later ids land
    // on top of earlier ones.
    for (auto it = elements.begin(); it != elements.end(); ++it) {
        const QString &id = it.key();
        PrintTemplateItem &element = it.value();
        // The two-page template holds the elements of both pages, told apart by prefix: the first
        // page leaves out "02" and the second leaves out "01".
        if (twoPages && id.startsWith(secondPage ? QLatin1String("01") : QLatin1String("02")))
            continue;
        // Bound content is drawn before the element's own shape, and one element may have both.
        drawBinding(painter, element, record, bill, twoPages, goods);
        if (element.type == QLatin1String("line")) {
            drawLineElement(painter, element);
        } else if (element.type == QLatin1String("rect")) {
            drawRectElement(painter, element);
        } else if (element.type == QLatin1String("image")) {
            // These two elements depend on the record's isLogo; other image elements are drawn
            // regardless of it.
            const bool logo = id == QLatin1String("0102001") || id == QLatin1String("0102002");
            if (!logo || record.isLogo)
                drawImageElement(painter, element);
        }
    }
}

// Tries the id against the shared elements, then the son bill, the second page and the mother
// bill, and stops at the first match. Ids are compared as whole texts, so "010108" and "0101008"
// are different elements. An id found nowhere draws nothing here, which suits plain lines and
// frames.
void CCustorm210Printer::drawBinding(QPainter *painter, const PrintTemplateItem &e,
                                     PrintRecord &r, Bill bill, bool twoPages,
                                     const QStringList &goods)
{
    const QString id = e.itemId;
    auto show = [&](const QString &text) { drawTextElement(painter, e, text); };
    auto images = [](const QString &key) {
        return GlobalData::instance()->cloudTemplateImages.value(key);
    };
    // Falls back to the city code when there is no route label and keeps it in the record, which
    // is why the record is passed as changeable.
    auto routeLabel = [&r]() {
        if (r.destRouteLabel.isEmpty())
            r.destRouteLabel = r.destCityCode;
        return r.destRouteLabel;
    };

    // Shared by both bills.
    if (id == QLatin1String("0101002"))
        return show(QStringLiteral("KX"));
    // The current print is counted in: a printCount of 0 gives 第1次打印.
    if (id == QLatin1String("0101003"))
        return show(QStringLiteral("第%1次打印").arg(r.printCount + 1));
    if (id == QLatin1String("0101004"))
        return show(QStringLiteral("打印时间"));
    if (id == QLatin1String("0101005"))
        return show(Clock::now().toString(QStringLiteral("yyyy年MM月dd日 hh:mm")));
    if (id == QLatin1String("0101006")) {
        const QString piece = internationalPieceText(r);
        if (!piece.isEmpty())
            show(piece);
        return;
    }
    if (id == QLatin1String("0101007"))
        return show(QStringLiteral("母单号"));
    if (id == QLatin1String("0102003")) {
        const QString picture = images(pictureKey(r.proCode));
        if (!picture.isEmpty())
            drawPictureInElement(painter, e, picture);
        return;
    }
    if (id == QLatin1String("0102005")) {
        // The return label of a sign-back order, index 0, carries no COD mark; its parcels, from
        // index 1, do.
        if (r.isCod && (!r.isSignBackOrder || r.pieceIndex >= 1)) {
            const QString picture = images(QStringLiteral("COD"));
            if (!picture.isEmpty())
                drawPictureInElement(painter, e, picture);
        }
        return;
    }
    if (id == QLatin1String("0102006")) {
        if (!r.abFlag.isEmpty()) {
            const QString picture = images(r.abFlag);
            if (!picture.isEmpty())
                drawPictureInElement(painter, e, picture);
        }
        return;
    }
    if (id == QLatin1String("0105001")) {
        // drawCode128 leaves its own pen behind; without the save and restore, elements drawn
        // later would inherit it.
        painter->save();
        drawCode128(r.waybillBars, painter, QPoint(int(elementBox(e).x()), int(elementBox(e).y())),
                    r.waybillCodeSet == 2 ? 2 : 1, 38);
        painter->restore();
        return;
    }
    if (id == QLatin1String("0105002")) {
        const QRectF box = elementBox(e);
        drawQrCode(painter, QPoint(int(box.x()), int(box.y())), box.width(), box.height(),
                   r.twoDimensionCode);
        return;
    }

    // The son bill reuses ids of the mother bill for other content: 0101012 is the receiver block
    // here and the receiver's company there. This branch therefore returns even without a match,
    // before the mother table is reached.
    if (bill == Bill::Son) {
        // Built on the first call and kept. The functions take the record as an argument and
        // capture nothing, so no record is held between calls.
        static const QMap<QString, std::function<QString(const PrintRecord &)>> son = {
            {"0101008", [](const PrintRecord &p) { return p.motherWaybillNo; }},
            {"0101009", [](const PrintRecord &) { return QStringLiteral("子单号"); }},
            {"01010010", [](const PrintRecord &p) { return p.waybillNo; }},
            {"0101012", [](const PrintRecord &p) { return p.receiverBlock; }},
            {"0101016", [](const PrintRecord &p) { return p.payMethodText; }},
            {"0101017", [](const PrintRecord &p) { return p.codingMapping; }},
            {"0101019", [](const PrintRecord &p) { return p.codingMappingOut; }},
            {"0101022", [](const PrintRecord &p) { return p.businessName; }},
        };
        if (id == QLatin1String("0101011"))
            return show(routeLabel());
        const auto it = son.constFind(id);
        if (it != son.constEnd())
            show(it.value()(r));
        return;
    }

    if (twoPages) {
        static const QMap<QString, std::function<QString(const PrintRecord &)>> second = {
            {"0201002", [](const PrintRecord &p) { return p.senderName; }},
            {"0201003", [](const PrintRecord &p) { return p.senderPhone; }},
            {"0201004", [](const PrintRecord &p) { return p.senderCompany; }},
            {"0201005", [](const PrintRecord &p) { return p.senderAddress; }},
            {"0201007", [](const PrintRecord &p) { return QStringLiteral("备注:") + p.remark; }},
            {"0201008", [](const PrintRecord &) { return QStringLiteral("客户签收栏:"); }},
        };
        // Continues where the first page stopped. If goodsLinesPerPage were 5, this would draw the
        // goods with indexes 5 to 19 and none after them.
        if (id == QLatin1String("0201006"))
            return drawGoods(painter, e, goods, goodsLinesPerPage, goodsLinesPerPage * 4);
        const auto it = second.constFind(id);
        if (it != second.constEnd())
            return show(it.value()(r));
    }

    static const QMap<QString, std::function<QString(const PrintRecord &)>> mother = {
        {"010108", [](const PrintRecord &p) { return p.waybillNo; }},
        {"0101010", [](const PrintRecord &p) { return p.receiverName; }},
        {"0101011", [](const PrintRecord &p) { return p.receiverPhone; }},
        {"0101012", [](const PrintRecord &p) { return p.receiverCompany; }},
        {"0101013", [](const PrintRecord &p) { return p.receiverAddress; }},
        {"0101014", [](const PrintRecord &p) { return p.payMethodText; }},
        {"0101015", [](const PrintRecord &p) { return p.codingMapping; }},
        {"0101017", [](const PrintRecord &p) { return p.codingMappingOut; }},
        {"0101020", [](const PrintRecord &p) { return p.senderName; }},
        {"0101021", [](const PrintRecord &p) { return p.senderPhone; }},
        {"0101022", [](const PrintRecord &p) { return p.senderCompany; }},
        {"0101023", [](const PrintRecord &p) { return p.senderAddress; }},
        {"0101024", [](const PrintRecord &) { return QStringLiteral("增值服务"); }},
        {"0101025",
         [](const PrintRecord &p) { return QStringLiteral("月结卡号:") + p.monthlyCardNo; }},
        {"0101027",
         [](const PrintRecord &p) {
             return QStringLiteral("计费重量:") + p.chargeableWeight + QStringLiteral("KG");
         }},
        {"0101029",
         [](const PrintRecord &p) {
             return QStringLiteral("保价费用:") + p.insureFee + QStringLiteral("元");
         }},
        {"0101030",
         [](const PrintRecord &p) {
             return QStringLiteral("运费:") + p.freightFee + QStringLiteral("元");
         }},
        {"0101031", [](const PrintRecord &p) { return QStringLiteral("费用合计:") + p.totalFee; }},
        {"0101032", [](const PrintRecord &) { return QStringLiteral("托寄物"); }},
    };
    if (id == QLatin1String("010109"))
        return show(routeLabel());
    if (id == QLatin1String("0101026") || id == QLatin1String("0101028")) {
        // The width is replaced on a copy, which leaves the template element as it was; 195 gives
        // the text a box of 741 units before it wraps.
        PrintTemplateItem wide = e;
        wide.width = QStringLiteral("195");
        const QString text = id == QLatin1String("0101026")
                                 ? QStringLiteral("实际重量:") + r.actualWeight + QStringLiteral("KG")
                                 : QStringLiteral("声明价值:") + r.declaredValue
                                       + QStringLiteral("元");
        return drawTextElement(painter, wide, text);
    }
    if (id == QLatin1String("0101033"))
        return drawGoods(painter, e, goods, 0, goodsLinesPerPage);
    // On a two-page bill the business name takes this place, while the remark and the signature
    // caption move to the second page as 0201007 and 0201008.
    if (id == QLatin1String("0101034"))
        return show(twoPages ? r.businessName : QStringLiteral("备注:") + r.remark);
    if (id == QLatin1String("0101035")) {
        if (!twoPages)
            show(QStringLiteral("客户签收栏:"));
        return;
    }
    if (id == QLatin1String("0101036")) {
        if (!twoPages)
            show(r.businessName);
        return;
    }
    const auto it = mother.constFind(id);
    if (it != mother.constEnd())
        show(it.value()(r));
}

void CCustorm210Printer::drawGoods(QPainter *painter, const PrintTemplateItem &element,
                                   const QStringList &goods, int first, int last)
{
    const double top = mm(element.top);
    // last is not included, and a shorter list simply ends the loop early.
    for (int i = first; i < qMin(last, goods.size()); ++i) {
        PrintTemplateItem line = element;
        // Counted from first, so the list starts at the element's own top on either page: a top of
        // 50 gives 50, 54, 58. The result goes back to text because elements keep their measures
        // as text.
        line.top = QString::number(top + 4.0 * (i - first), 'g', 6);
        drawTextElement(painter, line, goods.at(i) + QLatin1Char('\n'));
    }
}

void CCustorm210Printer::paintSubPage(QPainter *painter, const PrintRecord &record)
{
    if (record.isLogo) {
        // Keeps the smoothing meant for the pictures away from the barcodes below.
        painter->save();
        QImage logo(QStringLiteral(":/images/main/paint_logo.png"));
        QImage phone(QStringLiteral(":/images/main/paint_phone.png"));
        if (!logo.isNull())
            logo = logo.scaled(logo.width() / 4, logo.height() / 4, Qt::KeepAspectRatio,
                               Qt::FastTransformation);
        if (!phone.isNull())
            phone = phone.scaled(phone.width() / 4, phone.height() / 4, Qt::KeepAspectRatio,
                                 Qt::FastTransformation);
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (!logo.isNull())
            painter->drawImage(QRectF(7, 14, 70, 32), logo);
        if (!phone.isNull())
            painter->drawImage(QRectF(296, 14, 70, 32), phone);
        painter->restore();
    }
    painter->setFont(m_pageFont);
    painter->drawText(QPoint(76, 38), QStringLiteral("母单号:"));
    painter->drawText(QPoint(114, 38), record.motherWaybillNo.isEmpty() ? record.waybillNo
                                                                          : record.motherWaybillNo);
    QStringList numbers = record.allWaybillNos.split(QLatin1Char(','));
    // split returns at least one entry even for empty text, so there is always one to remove. What
    // remains must match the children counted in print, or the page total would not fit the pages
    // printed.
    numbers.removeFirst();
    const int n = numbers.size();
    const int pages = (n + numbersPerSubPage - 1) / numbersPerSubPage;
    painter->drawText(QPoint(212, 38), QStringLiteral("子件总数:%1").arg(n));
    painter->drawText(QPoint(269, 38),
                      QStringLiteral("第%1页/共%2页").arg(subPageIndex + 1).arg(pages));
    const int end = qMin(n, numbersPerSubPage * (subPageIndex + 1));
    for (int i = numbersPerSubPage * subPageIndex; i < end; ++i) {
        const bool left = i % 2 == 0;
        // Two numbers share a row: i = 2 and i = 3 both give e = 2 and y = 2 × 38 + 49.4 = 125.4,
        // cut to 125. This relies on numbersPerSubPage being even, so that each page starts in the
        // left column.
        const int e = (left ? i : i - 1) % numbersPerSubPage;
        const QPointF at(left ? 7 : 209, int(e * 10 * 3.8 + 49.4));
        drawNumberBarcode(painter, numbers.at(i), at);
    }
}

void CCustorm210Printer::drawNumberBarcode(QPainter *painter, const QString &number,
                                           const QPointF &position)
{
    painter->save();
    // The child numbers come as plain text, so their bars are encoded here. Code 128 set B covers
    // letters as well as digits.
    drawCode128(encodeCode128(number, Code128B), painter, position.toPoint(), 1.6, 49.4);
    painter->restore();
    // Drawn after the restore, so the number does not take on the barcode's pen. Its baseline lies
    // one bar height, 49.4, below the given position.
    painter->drawText(QPoint(int(position.x() + 26.6), int(position.y() + 49.4)), number);
}

void CCustorm210Printer::drawTextElement(QPainter *painter, const PrintTemplateItem &e,
                                         const QString &text)
{
    painter->save();
    // A named font leaves its missing parts to QFont's defaults, a size alone is used with 宋体, and
    // with neither the page font stays. bold is passed on as the weight number itself, not as a
    // yes or no.
    if (!e.fontName.isEmpty()) {
        painter->setFont(QFont(e.fontName, e.fontSize.isEmpty() ? -1 : e.fontSize.toInt(),
                               e.bold.isEmpty() ? -1 : e.bold.toInt(),
                               !e.italic.isEmpty() && e.italic.toInt() != 0));
    } else if (!e.fontSize.isEmpty()) {
        painter->setFont(QFont(QStringLiteral("宋体"), e.fontSize.toInt()));
    }
    // "2" centres the text both ways; any other value puts it at the top left.
    QTextOption option(e.alignment == QLatin1String("2") ? Qt::AlignCenter
                                                         : Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    drawBoxedText(painter, elementBox(e), text, option);
    painter->restore();
}

void CCustorm210Printer::drawLineElement(QPainter *painter, const PrintTemplateItem &e)
{
    painter->save();
    painter->setPen(elementPen());
    const QRectF box = elementBox(e);
    // The far end has its own pair of fields, so the element's width and height play no part. It
    // gets the same offsets as the box, which keeps lines and frames aligned.
    painter->drawLine(QPoint(int(box.x()), int(box.y())),
                      QPoint(int((mm(e.leftTwo) - leftOffsetMm) * 3.8),
                             int((mm(e.topTwo) - topOffsetMm) * 3.8)));
    painter->restore();
}

void CCustorm210Printer::drawRectElement(QPainter *painter, const PrintTemplateItem &e)
{
    painter->save();
    painter->setPen(elementPen());
    // Without a fill the frame cannot cover elements drawn before it.
    painter->setBrush(Qt::NoBrush);
    const QRectF box = elementBox(e);
    painter->drawRect(QRect(int(box.x()), int(box.y()), int(box.width()), int(box.height())));
    painter->restore();
}

void CCustorm210Printer::drawImageElement(QPainter *painter, PrintTemplateItem &e)
{
    // Edits the element in the map that paintElements filled for this page.
    e.content.remove(QLatin1String(kPngPrefix));
    drawPictureInElement(painter, e, e.content);
}

void CCustorm210Printer::drawPictureInElement(QPainter *painter, const PrintTemplateItem &e,
                                              QString picture)
{
    painter->save();
    // Pictures from cloudTemplateImages arrive here directly, so the prefix has to go here too, or
    // it would be read as part of the base64 data. Where it is already gone, this changes nothing.
    picture.remove(QLatin1String(kPngPrefix));
    const QImage image = base64ToImage(picture.toLatin1(), "PNG");
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The picture is stretched to the element's box, so its proportions follow the template
        // and not the image.
        painter->drawImage(elementBox(e), image);
    }
    painter->restore();
}

} // namespace ns_print
