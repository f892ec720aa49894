#pragma once

#include <QString>

namespace ns_print {

class CBasePrinter;

// The printer of a print template's type: 0, 4, 9 → 100×150; 1, 5 → 100×180;
// 2, 6 → 100×210; 3, 7 → domestic A4; 8 → the custom 100×210 label when the
// session holds the key "wmz_210_mother_bill_01", else international A4;
// 10 → international A4; any other value (negative too) → null. The caller
// owns the printer.
CBasePrinter *createPrinter(const QString &printerName, int templateType);

} // namespace ns_print
