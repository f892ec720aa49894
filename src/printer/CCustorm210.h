#pragma once

#include "CBasePrinter.h"
#include "common/PrintTemplateItem.h"

#include <QFont>
#include <QMap>

class QPaintDevice;

namespace ns_print {

// The customised 100×210 label, drawn from the elements of the cloud
// templates "wmz_210_mother_bill_01"/"_02" and "wmz_210_son_bill_bill_01":
// each element brings its box in millimetres and its style; its id decides
// what it shows. A main waybill prints as three copies of the mother bill
// (one or two pages each) followed by sub pages of its child numbers; a
// child waybill prints as one son bill.
class CCustorm210Printer : public CBasePrinter
{
    Q_OBJECT

public:
    explicit CCustorm210Printer(const QString &printerName);

    void print(QList<PrintRecord> &records, bool rotate180) override;

    bool printMotherBill(QPaintDevice *device, PrintRecord record);
    bool printSubPage(QPaintDevice *device, const PrintRecord &record);
    bool printSonBill(QPaintDevice *device, PrintRecord record);

    // The same pages on a begun painter.
    void paintMotherBill(QPainter *painter, PrintRecord &record);
    void paintSubPage(QPainter *painter, const PrintRecord &record);
    void paintSonBill(QPainter *painter, PrintRecord &record);

    void drawTextElement(QPainter *painter, const PrintTemplateItem &element, const QString &text);
    void drawLineElement(QPainter *painter, const PrintTemplateItem &element);
    void drawRectElement(QPainter *painter, const PrintTemplateItem &element);
    void drawImageElement(QPainter *painter, PrintTemplateItem &element);
    void drawPictureInElement(QPainter *painter, const PrintTemplateItem &element,
                              QString picture);
    void drawNumberBarcode(QPainter *painter, const QString &number, const QPointF &position);

    // Box of an element in device units: (left − 6, top − 3, width, height) × 3.8.
    QRectF elementBox(const PrintTemplateItem &element) const;

    bool secondPage = false;
    int goodsLinesPerPage = 11;
    int leftOffsetMm = 6;
    int topOffsetMm = 3;
    int numbersPerSubPage = 20;
    int subPageIndex = 0;

private:
    enum class Bill { Mother, Son };
    void paintElements(QPainter *painter, PrintRecord &record, Bill bill);
    void drawBinding(QPainter *painter, const PrintTemplateItem &element, PrintRecord &record,
                     Bill bill, bool twoPages, const QStringList &goods);
    void drawGoods(QPainter *painter, const PrintTemplateItem &element, const QStringList &goods,
                   int first, int last);

    QFont m_pageFont;
};

} // namespace ns_print
