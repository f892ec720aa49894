/*
 * Fixes the label size to L180 for the shared layout routines: print passes its whole record list
 * to printLabels, and the drawLabel overloads paint one label on a device or on the caller's
 * painter.
 */
#include "CSecret180.h"

#include "LabelLayout.h"
#include "PrintRecord.h"

namespace ns_print {

CSecret180Printer::CSecret180Printer(const QString &printerName) : CBasePrinter(printerName) {}

void CSecret180Printer::print(QList<PrintRecord> &records, bool rotate180)
{
    printLabels(*this, records, rotate180, LabelSize::L180);
}

bool CSecret180Printer::drawLabel(QPaintDevice *device, PrintRecord &record, bool rotate180)
{
    return paintLabelOn(device, record, rotate180, LabelSize::L180);
}

void CSecret180Printer::drawLabel(QPainter *painter, const PrintRecord &record, bool rotate180)
{
    paintLabel(painter, record, rotate180, labelGeometry(LabelSize::L180));
}

} // namespace ns_print
