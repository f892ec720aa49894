#pragma once

#include "CBasePrinter.h"

class QPaintDevice;

namespace ns_print {

// Domestic waybills on portrait A4 sheets, two labels a sheet, each turned a
// quarter so that its top faces the sheet's right edge: one waybill and its
// stub, or, when the template hides the stub, two consecutive waybills.
// Cross-border records get the international waybill (and invoice) instead.
class CSecretA4Printer : public CBasePrinter
{
public:
    explicit CSecretA4Printer(const QString &printerName);

    void print(QList<PrintRecord> &records, bool rotate180) override;
    // One label on a begun, turned painter, moved right by `offset`.
    void drawLabel(QPainter *painter, const PrintRecord &record, int offset);
};

// International waybills on turned A4 sheets, two areas a sheet, paired as
// on the domestic sheet; the upper record's invoice follows its sheet.
class COverseaA4Printer : public CBasePrinter
{
public:
    explicit COverseaA4Printer(const QString &printerName);

    void print(QList<PrintRecord> &records, bool rotate180) override;
    // One waybill area on a begun, turned painter at x offset `offset`.
    void drawWaybill(QPainter *painter, const PrintRecord &record, int offset);
};

// Turns a painter on a portrait A4 page a quarter about (396.2, 404.69), as
// both A4 printers do for each sheet.
void turnA4Sheet(QPainter *painter);

} // namespace ns_print
