#pragma once

#include <QString>

#include <functional>

namespace ns_print {

class CBasePrinter;

// The printer of a print template's type: 0, 4, 9 → 100×150; 1, 5 → 100×180;
// 2, 6 → 100×210; 3, 7 → domestic A4; 8 → the custom 100×210 label when the
// session holds the key "wmz_210_mother_bill_01", else international A4;
// 10 → international A4; any other value (negative too) → null. The caller
// owns the printer.
CBasePrinter *createPrinter(const QString &printerName, int templateType);

// Stands in for the choice above from now on (tests record what a print run
// hands to its printers); an empty function restores it.
using PrinterFactoryFn = std::function<CBasePrinter *(const QString &printerName, int templateType)>;
void setPrinterFactory(PrinterFactoryFn factory);

} // namespace ns_print
