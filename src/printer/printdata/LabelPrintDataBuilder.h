#pragma once

#include "PrintRunRecord.h"
#include "printer/PrintRecord.h"

#include "database/PrintOrderRow.h"

#include <QBitArray>
#include <QHash>
#include <QString>
#include <QStringList>

class DatabaseOperator;

// The state of the print dialog that building a label's print data reads
// (database, template settings, source mode) and writes (the express type of
// the order being built and the business configuration's logo flag).
struct LabelDataState
{
    DatabaseOperator *database = nullptr;
    QBitArray hideBits; // the chosen template's hide bits
    QString billRemark;
    QString printCustom2nd;
    QString printCustom3rd;
    int sourceMode = 0;
    // The route rows the order service answered for this run, by number (the
    // values of DatabaseOperator::routeLabelColumns()): a label carries them
    // over what the file holds, also when the file did not take them.
    QHash<QString, QStringList> fetchedRoutes;
    // written by every build
    int currentExpressType = 0;
    bool isLogo = false;
};

// Builds the print data of one label (15 sections) from one "select *" order
// row. labelIndex counts the labels of the order: on a sign-back order label 0
// is the sign-back label, label 1 the main label and label k + 1 child k;
// otherwise label 0 is the main label and label k child k.
// traceabilityRequested is cleared for express types other than 15 and 16.
// The label is counted in run->history and its check record(s) appended to
// run->checks.
LabelPrintData buildLabelPrintData(LabelDataState &state, const PrintOrderRow &row, int labelIndex,
                                   bool hasSignBack, bool *traceabilityRequested,
                                   const bool *withInvoice, PrintRunRecord *run);

namespace labeldata {

// Section sizes, in section order.
constexpr int kSectionSizes[15] = {4, 13, 1, 5, 8, 28, 4, 7, 12, 5, 1, 1, 17, 4, 9};

// The three masks of the template's hide bits.
QString maskName(const QString &name);
QString maskAddress(const QString &address);
QString maskPhone(const QString &phone);
// "**省**市**区**街道*号": an address hidden completely.
QString hiddenAddress();

// The template's bits as they apply to one order: at least 40 bits; to-pay
// orders show the sender, cross-border orders show everything but the
// business name and the logo choice.
QBitArray workingHideBits(const QBitArray &templateBits, int payMethod, int orderFlow);

// Fee values taken from the order's fee list (freight_fee).
struct FeeItems
{
    QString freight;
    QString insurance;
    QString codService; // "xcod-" or "cod-"
    QString in07;
    QString in41;
    QString in109;
    QString in87;
    bool hasXcod = false;
};
FeeItems parseFeeList(const QString &feeList);

// Section 5 (payment and fees) of one label.
QVariantList paymentSection(DatabaseOperator *database, const PrintOrderRow &row,
                            const QBitArray &bits, int expressType, bool signBackLabel);

// A number written with two decimals ("12.50").
QString twoDecimals(double value);

} // namespace labeldata
