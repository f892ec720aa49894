/*
 * Paints the customs invoice: the record's comma-separated goods lists become rows, their values
 * are worked out, and the form is drawn at fixed coordinates. drawInvoice hands paintInvoice to
 * the same job runner as the waybill. paintInvoice takes its rows from invoiceRows and the sum
 * from invoiceTotal, which builds the rows again and works from their prices and counts. A font
 * set on the painter holds until the next one, so moving a block of captions can change its type.
 */
#include "CBasePrinter.h"

#include "CPrinter.h"

#include "PrintRecord.h"
#include "SheetTexts.h"

#include <QPaintDevice>
#include <QPrinter>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace ns_print {

namespace {

QFont invoiceFont(const char *family, int pointSize)
{
    return QFont(QString::fromUtf8(family), pointSize, -1, false);
}

// Up to 18 UTF-16 units the party texts sit in a one-line box; longer ones
// get a box of two lines that starts 7.6 units higher.
QRectF partyBox(double x, double y, const QString &text)
{
    if (text.size() <= 18)
        return QRectF(x, y, 144.4, 7.6);
    // With y = 100.6 the tall box runs from 93.0 to 110.2, ending at the rule drawn at 110 under
    // the company name.
    return QRectF(x, y - 7.6, 144.4, 17.2);
}

} // namespace

// The names alone set the number of rows: missing counts, units or prices become empty cells and
// surplus ones are dropped. An empty itemName still gives one blank row, because split returns one
// empty entry.
QList<InvoiceRow> invoiceRows(const PrintRecord &record)
{
    const QStringList names = record.itemName.split(QLatin1Char(','));
    const QStringList counts = record.itemCount.split(QLatin1Char(','));
    const QStringList units = record.itemUnit.split(QLatin1Char(','));
    const QStringList prices = record.itemPrice.split(QLatin1Char(','));
    QList<InvoiceRow> rows;
    for (int i = 0; i < names.size(); ++i) {
        InvoiceRow row;
        row.name = names.at(i);
        row.count = counts.value(i);
        row.unit = units.value(i);
        row.price = prices.value(i);
        // Count and price stay as the texts received; only the product is computed, so 1.25 × 3
        // gives "3.750". Text that is not a number counts as 0.
        row.total = QString::number(row.price.toDouble() * row.count.toDouble(), 'f', 3);
        rows.append(row);
    }
    return rows;
}

QString invoiceTotal(const PrintRecord &record)
{
    double total = 0;
    // Adds the unrounded products, not the printed row totals. Two rows worth 0.0004 each show
    // "0.000" but add up to "0.001".
    for (const InvoiceRow &row : invoiceRows(record))
        total += row.price.toDouble() * row.count.toDouble();
    return QString::number(total, 'f', 3);
}

bool CBasePrinter::drawInvoice(QPaintDevice *device, const PrintRecord &record, bool rotate180)
{
    // No part of this sheet follows the half turn, so it comes out the same either way.
    Q_UNUSED(rotate180)
    const auto paint = [&record](QPainter *painter) { paintInvoice(painter, record); };
    // The callback refers to the caller's record, so the painting has to take place within this
    // call.
    return runPageJobOn(device, record.waybillNo, paint);
}

void CBasePrinter::paintInvoice(QPainter *painter, const PrintRecord &record)
{
    // The box lambda holds this option by reference, so a later change to it would affect each box
    // drawn after that point.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    auto text = [painter](int x, int y, const QString &s) { painter->drawText(QPoint(x, y), s); };
    auto box = [painter, &option](const QRectF &rect, const QString &s) {
        CBasePrinter::drawBoxedText(painter, rect, s, option);
    };
    auto line = [painter](int x1, int y1, int x2, int y2) {
        painter->drawLine(QPoint(x1, y1), QPoint(x2, y2));
    };

    // Header
    painter->setFont(invoiceFont("宋体", 14));
    text(174, 22, QStringLiteral("发票"));
    text(163, 41, QStringLiteral("INVOICE"));
    painter->setFont(invoiceFont("宋体", 8));
    text(7, 60, QStringLiteral("运单号 Waybill No:"));
    line(114, 60, 266, 60);
    text(125, 58, record.waybillNo);
    painter->setFont(invoiceFont("黑体", 8));
    text(7, 76, QStringLiteral("寄件方信息Shipper's"));
    text(7, 87, QStringLiteral("Information:"));
    text(197, 76, QStringLiteral("收件方信息Consignee's"));
    text(197, 87, QStringLiteral("Information:"));

    // Parties
    painter->setFont(invoiceFont("宋体", 6));
    text(7, 102, QStringLiteral("公司名称"));
    text(7, 110, QStringLiteral("Company:"));
    line(41, 110, 193, 110);
    // The same text goes to partyBox and to box, so the rectangle is sized for what is drawn in
    // it.
    box(partyBox(45.6, 100.6, record.customsSenderCompany), record.customsSenderCompany);
    text(197, 102, QStringLiteral("公司名称"));
    text(197, 110, QStringLiteral("Company:"));
    line(231, 110, 372, 110);
    box(partyBox(235.6, 100.6, record.customsReceiverCompany), record.customsReceiverCompany);
    text(7, 125, QStringLiteral("寄件人名称"));
    text(7, 133, QStringLiteral("Shipper's Name:"));
    line(72, 133, 190, 133);
    // Names and phone numbers keep the one-line box whatever their length; only companies and
    // addresses can switch to two lines.
    box(QRectF(76, 123.4, 144.4, 7.6), record.customsSenderName);
    text(197, 125, QStringLiteral("收件人名称"));
    text(197, 133, QStringLiteral("Receiver's Name:"));
    line(262, 133, 372, 133);
    box(QRectF(266, 123.4, 144.4, 7.6), record.customsReceiverName);
    text(7, 148, QStringLiteral("地址"));
    text(7, 155, QStringLiteral("Address:"));
    line(41, 155, 190, 155);
    box(partyBox(41.8, 146.2, record.customsSenderAddress), record.customsSenderAddress);
    text(197, 148, QStringLiteral("地址"));
    text(197, 155, QStringLiteral("Address:"));
    line(231, 155, 372, 155);
    box(partyBox(231.8, 146.2, record.customsReceiverAddress), record.customsReceiverAddress);
    text(7, 171, QStringLiteral("电话Tel No.:"));
    line(57, 171, 190, 171);
    box(QRectF(57, 161.4, 144.4, 7.6), record.customsSenderPhone);
    text(197, 171, QStringLiteral("电话Tel No.:"));
    line(247, 171, 372, 171);
    box(QRectF(247, 161.4, 144.4, 7.6), record.customsReceiverPhone);

    // Goods table
    painter->drawRect(QRect(7, 182, 364, 296));
    // The frame ends at 182 + 296 = 478 and the four dividers run its full height, so the totals
    // share the five columns of the goods.
    line(110, 182, 110, 478);
    line(167, 182, 167, 478);
    line(239, 182, 239, 478);
    line(304, 182, 304, 478);
    text(38, 193, QStringLiteral("货物名称"));
    text(15, 201, QStringLiteral("Descriptions Of Goods"));
    text(129, 193, QStringLiteral("数量"));
    text(121, 201, QStringLiteral("Quantity"));
    text(190, 193, QStringLiteral("数量单位"));
    text(171, 201, QStringLiteral("Unit Of Quantity"));
    text(262, 193, QStringLiteral("单价"));
    text(250, 201, QStringLiteral("Unit Price"));
    text(323, 193, QStringLiteral("货物价值"));
    text(315, 201, QStringLiteral("Total Price"));

    // Rows are not limited: from the twentieth on they run over the totals.
    const QList<InvoiceRow> rows = invoiceRows(record);
    for (int i = 0; i < rows.size(); ++i) {
        // Rows are 2.5 × 3.8 = 9.5 units apart. The first lands on 58 × 3.8 = 220.4, cut to 220,
        // and the nineteenth on 391, still above the line at 399.
        const int y = int(std::trunc((i * 2.5 + 58) * 3.8));
        const InvoiceRow &row = rows.at(i);
        text(11, y, row.name);
        text(121, y, row.count);
        text(171, y, row.unit);
        text(250, y, row.price);
        text(315, y, row.total);
    }

    // Totals, declaration, signature
    line(7, 209, 368, 209);
    line(7, 399, 368, 399);
    text(38, 410, QStringLiteral("原产地"));
    text(19, 418, QStringLiteral("Country Of Origin"));
    text(125, 410, QStringLiteral("总件数"));
    text(110, 418, QStringLiteral("Total Packages"));
    text(190, 410, QStringLiteral("总重量"));
    text(171, 418, QStringLiteral("Total Weight(KG)"));
    text(262, 410, QStringLiteral("币种"));
    text(254, 418, QStringLiteral("Currency"));
    text(323, 410, QStringLiteral("总价值"));
    text(315, 418, QStringLiteral("Total Value"));
    // Origin, parcel count and weight are printed as received; of the totals only the value is
    // computed here.
    text(11, 437, record.originCountry);
    text(110, 437, record.customsParcelCount);
    text(171, 437, record.customsWeight);
    text(254, 437, firstCurrency(record.currency));
    text(315, 437, invoiceTotal(record));
    line(7, 425, 368, 425);
    text(7, 494,
         QStringLiteral("I declare all the information contained in the invoice is true and correct."));
    text(7, 505, QStringLiteral("本人声明以上发票所填写的信息均真实准确。"));
    painter->setFont(invoiceFont("黑体", 6));
    text(152, 532, QStringLiteral("签章Signature:"));
    // Only the captions and rules are drawn; the signature and date themselves stay blank.
    line(209, 532, 372, 532);
    text(171, 551, QStringLiteral("日期Date:"));
    line(209, 551, 372, 551);
}

} // namespace ns_print
