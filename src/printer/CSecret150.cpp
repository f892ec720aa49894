/*
 * Fixes the label size to L150 for the shared layout routines: print passes its whole record list
 * to printLabels, and the drawLabel overloads paint one label on a device or on the caller's
 * painter.
 */
#include "CSecret150.h"

#include "LabelLayout.h"
#include "PrintRecord.h"

namespace ns_print {

CSecret150Printer::CSecret150Printer(const QString &printerName) : CBasePrinter(printerName) {}

void CSecret150Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    printLabels(*this, records, rotate180, LabelSize::L150);
}

bool CSecret150Printer::drawLabel(QPaintDevice *device, PrintRecord &record, bool rotate180)
{
    return paintLabelOn(device, record, rotate180, LabelSize::L150);
}

void CSecret150Printer::drawLabel(QPainter *painter, const PrintRecord &record, bool rotate180)
{
    paintLabel(painter, record, rotate180, labelGeometry(LabelSize::L150));
}

} // namespace ns_print
