#pragma once

#include <QString>

#include "BatchImportTypes.h"

class OrderRecord;

// The checks an imported order passes before it is stored. Each applies its
// rules in order; the first that fails writes its message into the order's
// importErrorText and gives false. Passing rules may normalise fields (a
// rewritten date, the volume, a warm-zone name turned into its id, amounts
// without surrounding blanks).
bool checkDomesticOrder(OrderRecord &order, const ImportLookups &lookups);

// What the import does to an accepted domestic order before storing it: Y/N
// flags to "1"/"0", the default card for cash on delivery, the flags of the
// services used, the weight with three decimals. False (with the message in
// importErrorText) when cash on delivery needs a default monthly card that
// is not set.
bool prepareDomesticOrder(OrderRecord &order, const ImportLookups &lookups);

// The same for an accepted international order (never refuses).
void prepareOverseasOrder(OrderRecord &order, const ImportLookups &lookups);

// Helpers shared with the international rules.
namespace ImportRules {
// White space removed at both ends, inner runs made one blank.
QString simple(const QString &text);
// Every character printable ASCII (code 32 to 126).
bool isCode128B(const QString &text);
// A decimal number with "." whatever the locale; blanks around it accepted.
bool toNumber(const QString &text, double *value);
} // namespace ImportRules
