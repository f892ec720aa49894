#pragma once

#include "CBasePrinter.h"

class QPaintDevice;
class QPainter;

namespace ns_print {

// Waybill labels on 100 x 180 mm thermal label stock.
class CSecret180Printer : public CBasePrinter
{
public:
    explicit CSecret180Printer(const QString &printerName);

    // One job per record on the printer's device; each result is recorded.
    void print(QList<PrintRecord> &records, bool rotate180) override;

    // Paints one label with a painter of its own; true when the painter began
    // and ended.
    static bool drawLabel(QPaintDevice *device, PrintRecord &record, bool rotate180);
    // Paints one label on a begun painter.
    static void drawLabel(QPainter *painter, const PrintRecord &record, bool rotate180);
};

} // namespace ns_print
