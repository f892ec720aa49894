#pragma once

#include "PrintRecord.h"
#include "PrintWords.h"
#include "database/PrintHistoryRecord.h"

#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class DatabaseOperator;
struct PrintOrderRow;
struct sTraceabilityInfo;

// What the print runs of one dialog added up (never reset: a dialog kept by
// its page accumulates). Kinds: main label, child label, sign-back label,
// invoice page.
struct PrintRunCounters
{
    int labelsTotal = 0;
    int labelsPrinted = 0;
    int labelsFailed = 0;
    int signBackTotal = 0;
    int signBackPrinted = 0;
    int signBackFailed = 0;
    int mainTotal = 0;
    int mainPrinted = 0;
    int mainFailed = 0;
    int childTotal = 0;
    int childPrinted = 0;
    int childFailed = 0;
    int invoiceTotal = 0;

    // Adds one printer's counters: attempts [0] and successes [1] per kind
    // (0 main, 1 child, 2 sign-back, 3 invoice page).
    void add(const QMap<int, QVector<int>> &printCounts);
};

// The steps of a print run that need no window: how the selected orders are
// cut into batches, which labels an order gives, the template's hide bits,
// the business switches and the book-keeping of a printed waybill.
namespace printrun {

constexpr int kBatchSize = 50;
constexpr int kHideBitCount = 40;
constexpr int kPrintOnA4Bit = 34;

// Positions [first, last) of one batch.
struct Batch
{
    int first = 0;
    int last = 0;
    bool operator==(const Batch &o) const { return first == o.first && last == o.last; }
};
// count / size rounded up batches, the last one holding the rest.
QList<Batch> batches(int count, int size = kBatchSize);

// The labels of one order: a sign-back label first when the order has one,
// then the main label, then one per child number (waybill_sub_no split at ","
// with empty parts kept; an empty column gives no child).
struct LabelPlan
{
    bool hasSignBack = false;
    QStringList children;
    int labelCount() const { return int(hasSignBack) + 1 + children.size(); }
    int mainIndex() const { return hasSignBack ? 1 : 0; }
};
LabelPlan labelPlan(const PrintOrderRow &row);

// One label a page asks for in place of an order's whole plan: the piece
// `number` of a shipment whose pieces are `shipment` (the order's own number
// first, "" for a piece whose number is not known), numbered k/n within it.
struct LabelPiece
{
    QString number;
    QStringList shipment;
};
// The row as the piece's shipment has it: waybill_sub_no the pieces after
// the first, parcel_quantity their number.
void applyPiece(PrintOrderRow &row, const LabelPiece &piece);
// The index of the piece's label in the plan of the row so changed; -1 when
// the piece is not in its shipment.
int pieceLabelIndex(const LabelPlan &plan, const LabelPiece &piece);

// Template type 8 (the customised 100×210 label) prints no sign-back order.
bool skipsOrder(int templateType, const LabelPlan &plan);
// Types 9 and 10 print every label as a cross-border label; otherwise the
// order's flow decides (1 and 2 both count).
bool isCrossBorder(int templateType, int orderFlow);

// hide_info: a data stream (Qt 5.6) of (label text, bool) pairs, one per bit
// in bit order. An empty blob gives no bits.
QBitArray readHideBits(const QByteArray &blob);
// The same, padded with clear bits to at least 40.
QBitArray templateHideBits(const QByteArray &blob);

// The business settings a run reads from the cached business configuration
// (bytes that are no JSON object count as an empty one; a missing or
// non-numeric member as 0). Traceability needs the session's feature too.
struct BusinessSwitches
{
    bool traceable = false;
    bool isLogo = false;
    bool isPrintInvoice = false;
};
BusinessSwitches businessSwitches(const QByteArray &businessConfig, bool traceFeatureOn);

// The traceability record of an order from section 9 of its main label's
// print data (values 1..4); four empty texts when the section lacks them.
sTraceabilityInfo traceInfo(const LabelPrintData &mainLabel);

// waybill_counts and mother_child_counts from the per-kind counts.
void completeHistory(PrintHistoryRecord &history);

// The log line of orders that did not print because the printer refused
// them: "打印机未就绪，以下%1条订单未打印：" and the numbers, at most `shown`
// of them (all when negative) followed by "等" when there are more.
QString unprintedText(const QStringList &waybills, int shown = 10);
// The same in the interface's language, for the clerk.
QString unprintedMessage(const QStringList &waybills, int shown = 10);

// Orders that did not print because a job did not go to the print system
// (`reason`, a sentence for the clerk): the log line "打印任务未交给打印机：
// %1以下%2条订单未打印：" and the numbers (at most `shown`, then "等"), with
// the reason as the operation record keeps it (in Chinese), and for the
// clerk the same in the interface's language, saying that they stay
// unprinted.
QString notTakenText(const QString &reason, const QStringList &waybills, int shown = 10);
QString notTakenMessage(const QString &reason, const QStringList &waybills, int shown = 10);

// Orders of which only some labels came out or may have (PrintRunBooking::
// partText of each), for the clerk: they stay unprinted and are not counted;
// the labels that came out are to be thrown away and the order printed again
// whole. Told apart from the orders that did not print at all.
QString partlyPrintedMessage(const QStringList &partTexts);
// Orders this run did not print (numbers) or printed in part (partTexts) an
// earlier print of which stands: they are printed, not to be printed again;
// what this run put on paper of them is to be voided.
QString earlierPrintStandsMessage(const QStringList &numbers, const QStringList &partTexts,
                                  int shown = 10);
// Orders whose last job went and the print server did not answer: whether
// they printed is settled by the job's state (booked then, or left
// unprinted); not to be printed again meanwhile. At most `shown` numbers.
// The operation record repeats it in Chinese (Wording::Record).
QString awaitingMessage(const QStringList &waybills, int shown = 10, Wording wording = Wording::Clerk);

// The orders whose labels went to the printer and the user's file refused to
// book (UnbookedPrints, by the numbers they are booked under), for the
// clerk: at most `shown` numbers, then "等".
QString unbookedMessage(const QStringList &waybills, int shown = 10);
// The same when the program ends with them still held: they are lost with
// the process, and the clerk must neither print them again nor wait for
// their counts.
QString unbookedAtExitMessage(const QStringList &waybills, int shown = 10);
// A run that printed nothing: an earlier run's bookings or record wait to be
// written; why the file refused them (reason, empty when unknown).
QString heldBackMessage(const QString &reason);
// At the exit: the runs (their print times) part of whose record neither
// file took, lost with the process.
QString unkeptRunsAtExitMessage(const QStringList &runTimes);

// The run's summary line (log and operation log).
QString summaryText(const PrintRunCounters &counters);

// The print-count kind an order table queues: "1" child reprint, "2" grabbed
// orders, "0" the order list and scan print.
QString printCountKind(const QString &tableName);
// The tables whose print_status a printed waybill raises.
QStringList statusTables(const QString &tableName);

// Book-keeping of one printed main waybill (number without spaces): its
// print_status and print_time in the order tables of the dialog's table,
// then, for a row with a server order id, one queued print count under
// printCountsMutex; all in one transaction. printTime is the label's print
// time ("yyyy-MM-dd hh:mm:ss" of this machine; empty: now); the count keeps
// the same instant in China time. False, with nothing written, when the
// file refused it. (A print run books whole orders: PrintRunBooking.)
[[nodiscard]] bool recordPrintedWaybill(DatabaseOperator *database, const QString &tableName,
                          const QString &waybillNo, const QString &printTime = QString());
// The same for one printed label of the row with seqId: that row's
// print_status, and a print count under that row's server order id.
[[nodiscard]] bool recordPrintedRow(DatabaseOperator *database, const QString &tableName, int seqId,
                      const QString &printTime = QString());

} // namespace printrun
