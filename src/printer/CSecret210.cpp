/*
 * Fixes the label size to L210 for the shared layout routines: print passes its whole record list
 * to printLabels, and the drawLabel overloads paint one label on a device or on the caller's
 * painter.
 */
#include "CSecret210.h"

#include "LabelLayout.h"
#include "PrintRecord.h"

namespace ns_print {

CSecret210Printer::CSecret210Printer(const QString &printerName) : CBasePrinter(printerName) {}

void CSecret210Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    printLabels(*this, records, rotate180, LabelSize::L210);
}

bool CSecret210Printer::drawLabel(QPaintDevice *device, PrintRecord &record, bool rotate180)
{
    return paintLabelOn(device, record, rotate180, LabelSize::L210);
}

void CSecret210Printer::drawLabel(QPainter *painter, const PrintRecord &record, bool rotate180)
{
    paintLabel(painter, record, rotate180, labelGeometry(LabelSize::L210));
}

} // namespace ns_print
