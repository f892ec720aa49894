#pragma once

#include <QList>
#include <QString>

struct PrintRecord;
class QFontMetrics;

// Texts the A4 sheets, the international waybill and the invoice compose
// from a print record; kept apart from the drawing so tests read them alone.
namespace ns_print {

// The courier's web address under the international waybill's stub
// (config.json "printer"/"web_address").
QString internationalWebAddress();
// "2/3" for the second of three pieces; for a sign-back order the index
// itself and nothing on its sign-back label; nothing for a single piece.
QString internationalPieceText(const PrintRecord &record);
// "节假日服务费; " for peak control 3, then the declaration mode and fee.
QString internationalAddedServices(const PrintRecord &record);
// Σ price × count over the goods lines, three decimals; missing entries are 0.
QString internationalDeclaredValue(const PrintRecord &record);
// The first code of a comma-separated currency list.
QString firstCurrency(const QString &currency);

// The info box of the domestic A4 label: goods, fees, weights, remark,
// sign-back requirement and value-added services; without the room left
// for the order number.
QString a4InfoText(const PrintRecord &record);
// The spaces that make room for "订单号:" + orderId at the start of the info
// box, measured with the metrics of the order number's font.
QString a4OrderNumberRoom(const QString &orderId, const QFontMetrics &metrics);
// Point size of the coding box: 50, 40, 32 or 24 for up to 3, 4, 5 or more characters.
int a4CodingPointSize(const QString &coding);

// One row of the invoice's goods table.
struct InvoiceRow
{
    QString name;
    QString count;
    QString unit;
    QString price;
    QString total; // price × count, three decimals
};
QList<InvoiceRow> invoiceRows(const PrintRecord &record);
// Sum of the line totals, three decimals.
QString invoiceTotal(const PrintRecord &record);

} // namespace ns_print
