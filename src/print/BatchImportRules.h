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

// Writes the message into the order's importErrorText; false. The reason is
// kept in Chinese whatever the interface language: it goes into the error
// workbook, whose titles are Chinese.
bool refuse(OrderRecord &order, const char *message);
// An amount field: 0 passes, 1 not a number, 2 below 0 or above bound; the
// text loses surrounding blanks.
int amountRule(QString &field, double bound);
// The monthly-card rules both kinds of order share: a card for pay method 1
// (the user has cards, the order names one), a third-party card for 4.
bool checkCards(OrderRecord &order, const ImportLookups &lookups);
// The cash-on-delivery (0..300000) and insured (0..1000000) amounts.
bool checkCodAndInsurance(OrderRecord &order);
// White space removed at both ends, inner runs made one blank.
QString simple(const QString &text);
// Every character printable ASCII (code 32 to 126).
bool isCode128B(const QString &text);
// A decimal number with "." whatever the locale; blanks around it accepted.
bool toNumber(const QString &text, double *value);
} // namespace ImportRules
