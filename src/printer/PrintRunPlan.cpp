/*
 * Holds the parts of a print run that need no window: cutting orders into batches, planning the
 * labels of each, reading stored settings, wording the results and booking what was printed. To
 * print a single piece, the row goes through applyPiece first, labelPlan then reads the changed
 * row, and pieceLabelIndex looks the piece up in that plan. The message builders work from their
 * arguments alone. The two booking functions at the end both go through bookPrint, which raises
 * the print status and queues the server count in one transaction under printCountsMutex.
 */
#include "PrintRunPlan.h"

#include "TraceabilityUpload.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintCountRecord.h"
#include "database/PrintOrderRow.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <functional>

void PrintRunCounters::add(const QMap<int, QVector<int>> &printCounts)
{
    // A kind the printer has no entry for, or one with a short vector, reads as 0, so the map need
    // only hold the kinds that were used.
    auto attempts = [&](int kind) { return printCounts.value(kind).value(0); };
    auto successes = [&](int kind) { return printCounts.value(kind).value(1); };
    // Invoice pages (kind 3) stay out of the label sums and only their attempts are added up. With
    // {0: [3, 2], 1: [4, 4], 3: [2, 2]} the total grows by 7, printed by 6, failed by 1 and
    // invoiceTotal by 2.
    const int total = attempts(0) + attempts(1) + attempts(2);
    const int printed = successes(0) + successes(1) + successes(2);
    labelsTotal += total;
    labelsPrinted += printed;
    labelsFailed += total - printed;
    signBackTotal += attempts(2);
    signBackPrinted += successes(2);
    signBackFailed += attempts(2) - successes(2);
    mainTotal += attempts(0);
    mainPrinted += successes(0);
    mainFailed += attempts(0) - successes(0);
    childTotal += attempts(1);
    childPrinted += successes(1);
    childFailed += attempts(1) - successes(1);
    invoiceTotal += attempts(3);
}

namespace printrun {

QList<Batch> batches(int count, int size)
{
    QList<Batch> out;
    // A size of 0 would never move the loop below forward.
    if (size < 1)
        return out;
    // The end is exclusive and capped at count: 120 orders at size 50 give [0, 50), [50, 100) and
    // [100, 120). A count of 0 gives no batch.
    for (int first = 0; first < count; first += size)
        out << Batch{first, qMin(first + size, count)};
    return out;
}

LabelPlan labelPlan(const PrintOrderRow &row)
{
    LabelPlan plan;
    plan.hasSignBack = row.flag(QStringLiteral("is_return_receipt"));
    const QString children = row.text(QStringLiteral("waybill_sub_no"));
    // Splitting an empty text with KeepEmptyParts would give one empty part, and so a child label
    // for an order without children. Inside a text the empty parts count: "A,,B" gives three
    // children, so with a sign-back label the order has five labels.
    if (!children.isEmpty())
        plan.children = children.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return plan;
}

// Unknown numbers are joined as empty parts, which labelPlan keeps when it splits the column
// again, so the pieces behind them hold their positions: {"A", "", "C"} is stored as ",C" and
// gives the children "" and "C".
void applyPiece(PrintOrderRow &row, const LabelPiece &piece)
{
    const auto set = [&row](const QString &column, const QVariant &value) {
        // A row without a column map, without this column or with too few values is left as it is.
        const int at = row.columns ? row.columns->value(column, -1) : -1;
        if (at >= 0 && at < row.values.size())
            row.values[at] = value;
    };
    set(QStringLiteral("waybill_sub_no"),
        QStringList(piece.shipment.mid(1)).join(QLatin1Char(',')));
    set(QStringLiteral("parcel_quantity"), piece.shipment.size());
}

int pieceLabelIndex(const LabelPlan &plan, const LabelPiece &piece)
{
    // An empty number has to be ruled out first, because the shipment holds "" for its unknown
    // pieces and indexOf would return the first of those.
    const int at = piece.number.isEmpty() ? -1 : piece.shipment.indexOf(piece.number);
    if (at < 0)
        return -1;
    // The sign-back label comes first in the plan and moves the others up by one. Piece C of {A,
    // B, C} is at 2, so its label is 3 with a sign-back label and 2 without.
    const int index = at + (plan.hasSignBack ? 1 : 0);
    // Guards against a plan with fewer labels than the shipment has pieces, as when the plan was
    // made from a row that applyPiece had not changed.
    return index < plan.labelCount() ? index : -1;
}

bool skipsOrder(int templateType, const LabelPlan &plan)
{
    return templateType == 8 && plan.hasSignBack;
}

bool isCrossBorder(int templateType, int orderFlow)
{
    return templateType == 9 || templateType == 10 || orderFlow != 0;
}

QBitArray readHideBits(const QByteArray &blob)
{
    QBitArray bits;
    QDataStream in(blob);
    // The version is pinned because the stored bytes must be decoded in the format they were
    // written in, whatever the default of the Qt in use.
    in.setVersion(QDataStream::Qt_5_6);
    while (!in.atEnd()) {
        // The label text is read only to move the stream on to the bool behind it.
        QString label;
        bool hidden = false;
        in >> label >> hidden;
        // A pair cut short at the end of the blob sets the status; the bits of the complete pairs
        // before it are kept.
        if (in.status() != QDataStream::Ok)
            break;
        // The bit is added only after a good read, so a bit's index is the number of pairs before
        // it.
        bits.resize(bits.size() + 1);
        bits.setBit(bits.size() - 1, hidden);
    }
    return bits;
}

QBitArray templateHideBits(const QByteArray &blob)
{
    QBitArray bits = readHideBits(blob);
    // Only pads: 36 stored pairs get clear bits 36 to 39, while a longer blob keeps its extra
    // bits. Callers can therefore test a bit such as kPrintOnA4Bit without checking the size.
    if (bits.size() < kHideBitCount)
        bits.resize(kHideBitCount); // new bits are clear
    return bits;
}

BusinessSwitches businessSwitches(const QByteArray &businessConfig, bool traceFeatureOn)
{
    const QJsonObject config = QJsonDocument::fromJson(businessConfig).object();
    // toInt gives 0 for whatever is no JSON number, so true or "1" leaves a switch off; a number
    // such as 1 turns it on.
    auto on = [&](const char *key) { return config.value(QLatin1String(key)).toInt() != 0; };
    BusinessSwitches s;
    s.traceable = traceFeatureOn && on("isTraceable");
    s.isLogo = on("isLogo");
    s.isPrintInvoice = on("isPrintInvoice");
    return s;
}

sTraceabilityInfo traceInfo(const LabelPrintData &mainLabel)
{
    const QVariantList section = mainLabel.value(9);
    // The values fill the struct by position, so this order must match the order of its fields.
    // value() past the end gives an invalid QVariant, which turns into an empty text.
    return sTraceabilityInfo{section.value(1).toString(), section.value(2).toString(),
                             section.value(3).toString(), section.value(4).toString()};
}

void completeHistory(PrintHistoryRecord &history)
{
    // A count that is empty or no number is read as 0, so one missing kind does not spoil the
    // sums. Mother 10, child 5, sign-back 2 and invoice 3 give "20" for all and "15" for mother
    // and child.
    const int mother = history.motherWaybillCounts.toInt();
    const int child = history.childWaybillCounts.toInt();
    const int signBack = history.signbackWaybillCounts.toInt();
    const int invoice = history.invoiceWaybillCounts.toInt();
    history.waybillCounts = QString::number(mother + invoice + signBack + child);
    history.motherChildCounts = QString::number(mother + child);
}

QString unprintedText(const QStringList &waybills, int shown)
{
    const bool all = shown < 0 || waybills.size() <= shown;
    const QStringList listed = all ? waybills : QStringList(waybills.mid(0, shown));
    // The numbers are appended after arg() has run, so a percent sign in one of them is not taken
    // for a marker.
    return QStringLiteral("打印机未就绪，以下%1条订单未打印：").arg(waybills.size())
           + listed.join(QStringLiteral("，")) + (all ? QString() : QStringLiteral("等"));
}

namespace {

// At most `shown` numbers (all when negative), then "等" when there are more.
QString listedNumbers(const QStringList &waybills, int shown, Wording wording = Wording::Clerk)
{
    // With shown at 10, ten numbers are listed whole, while twelve give the first ten and the
    // closing "等".
    const bool all = shown < 0 || waybills.size() <= shown;
    const QStringList listed = all ? waybills : QStringList(waybills.mid(0, shown));
    // The separator and the ending go through said() with the caller's wording, so that they match
    // the sentence around them. QT_TRANSLATE_NOOP marks the literals for Qt's translation tools,
    // which would not find them otherwise.
    return listed.join(said(wording, "printrun", QT_TRANSLATE_NOOP("printrun", "，")))
           + (all ? QString() : said(wording, "printrun", QT_TRANSLATE_NOOP("printrun", "等")));
}

} // namespace

QString unprintedMessage(const QStringList &waybills, int shown)
{
    // translate() puts the count in for %n and picks the plural form by it; arg() then fills %1
    // with the list.
    return QCoreApplication::translate("printrun", "打印机未就绪，以下%n条订单未打印：%1", nullptr,
                                       waybills.size())
        .arg(listedNumbers(waybills, shown));
}

QString notTakenText(const QString &reason, const QStringList &waybills, int shown)
{
    const bool all = shown < 0 || waybills.size() <= shown;
    const QStringList listed = all ? waybills : QStringList(waybills.mid(0, shown));
    // Both texts go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would fill a "%2" that happens to stand in the reason.
    return QStringLiteral("打印任务未交给打印机：%1以下%2条订单未打印：")
               .arg(reason, QString::number(waybills.size()))
           + listed.join(QStringLiteral("，")) + (all ? QString() : QStringLiteral("等"));
}

QString notTakenMessage(const QString &reason, const QStringList &waybills, int shown)
{
    return QCoreApplication::translate("printrun",
                                       "打印已停止：%1\n以下%n条订单未打印，仍为未打印"
                                       "状态，处理后可重新打印：%2",
                                       nullptr, waybills.size())
        .arg(reason, listedNumbers(waybills, shown));
}

QString partlyPrintedMessage(const QStringList &partTexts)
{
    return partTexts.join(QLatin1Char('\n')) + QLatin1Char('\n')
           + QCoreApplication::translate(
               "printrun", "以上订单没有完整打出（只打出了或可能打出了列出的部分面单），不记为已打印，"
                           "也不上传打印次数；请作废已打出的面单（可能还会打出的，打出后也请作废），"
                           "再重新打印整单。");
}

QString earlierPrintStandsMessage(const QStringList &numbers, const QStringList &partTexts,
                                  int shown)
{
    // Each group adds its paragraph only when it has orders, and the join puts a line break only
    // between two of them. With both lists empty the result is an empty text.
    QStringList parts;
    if (!numbers.isEmpty())
        parts << QCoreApplication::translate("printrun",
                                             "以下%n条订单本次没有打印，此前的打印仍然有效，仍为已打印"
                                             "状态，无需再次打印：%1",
                                             nullptr, numbers.size())
                     .arg(listedNumbers(numbers, shown));
    if (!partTexts.isEmpty())
        parts << partTexts.join(QLatin1Char('\n')) + QLatin1Char('\n')
                     + QCoreApplication::translate(
                         "printrun", "以上订单此前已完整打印，仍为已打印状态，无需再次打印；请作废本次"
                                     "已打出的面单（可能还会打出的，打出后也请作废）。");
    return parts.join(QLatin1Char('\n'));
}

QString awaitingMessage(const QStringList &waybills, int shown, Wording wording)
{
    // The same wording goes to said() and to listedNumbers, so the sentence and its list come out
    // in one language.
    return said(wording, "printrun",
                QT_TRANSLATE_N_NOOP(
                    "printrun",
                    "以下%n条订单的打印任务交给打印服务器时未获应答，尚不知打印服务器是否已完整收到："
                    "%1。打印服务器告知打印完成后自动记为已打印，否则仍为未打印；确认前请勿重复打印。"),
                waybills.size())
        .arg(listedNumbers(waybills, shown, wording));
}

QString unbookedMessage(const QStringList &waybills, int shown)
{
    return QCoreApplication::translate(
               "printrun",
               "以下%n条订单的面单已交给打印机，但未能记为已打印：%1。打印已停止；可写入后"
               "将自动补记，打印完成后上传打印次数；请勿重复打印。",
               nullptr, waybills.size())
        .arg(listedNumbers(waybills, shown));
}

QString unbookedAtExitMessage(const QStringList &waybills, int shown)
{
    return QCoreApplication::translate(
               "printrun", "以下%n条订单的面单已交给打印机，但未能记为已打印：%1。退出后不会再补记，"
                           "列表中仍显示为未打印，打印次数也不会上传；请勿重复打印。",
               nullptr, waybills.size())
        .arg(listedNumbers(waybills, shown));
}

QString heldBackMessage(const QString &reason)
{
    const QString text = QCoreApplication::translate(
        "printrun", "本次未打印任何面单：之前打印的记录尚未写入，写入前不能再打印。");
    return text + QLatin1Char('\n')
           + (reason.isEmpty() ? QCoreApplication::translate("printrun", "打印记录未能写入。")
                               : reason);
}

QString unkeptRunsAtExitMessage(const QStringList &runTimes)
{
    return QCoreApplication::translate(
               "printrun", "以下%n次打印的打印记录（打印历史、打印核对）未能保存，退出后不会再补记：%1。",
               nullptr, runTimes.size())
        .arg(runTimes.join(QCoreApplication::translate("printrun", "、")));
}

QString summaryText(const PrintRunCounters &c)
{
    // Each arg() fills the lowest marker still left, so the calls must stay in the order of the
    // numbers. Qt reads %10 to %12 as two-digit markers. Invoice pages do not appear in this line.
    return QStringLiteral("[打印机操作] 订单打印完成, 总打印数:[总数：%1，成功：%2，失败：%3]，"
                          "运单数：[总数：%4，成功：%5，失败：%6]，子单数：[总数：%7，成功：%8，"
                          "失败：%9]，签回单数：[总数：%10，成功：%11，失败：%12]")
        .arg(c.labelsTotal)
        .arg(c.labelsPrinted)
        .arg(c.labelsFailed)
        .arg(c.mainTotal)
        .arg(c.mainPrinted)
        .arg(c.mainFailed)
        .arg(c.childTotal)
        .arg(c.childPrinted)
        .arg(c.childFailed)
        .arg(c.signBackTotal)
        .arg(c.signBackPrinted)
        .arg(c.signBackFailed);
}

QString printCountKind(const QString &tableName)
{
    if (tableName == QLatin1String("tb_child_print"))
        return QStringLiteral("1");
    if (tableName == QLatin1String("grab_order_waybill"))
        return QStringLiteral("2");
    return QStringLiteral("0");
}

QStringList statusTables(const QString &tableName)
{
    // An order may stand in both tables, so a print from either raises the status in both. A name
    // not matched here falls to tb_child_print, whereas printCountKind gives it "0"; a new order
    // table has to be considered in both functions.
    if (tableName == QLatin1String("order_waybill")
        || tableName == QLatin1String("scan_order_waybill"))
        return {QStringLiteral("order_waybill"), QStringLiteral("scan_order_waybill")};
    if (tableName == QLatin1String("grab_order_waybill"))
        return {tableName};
    return {QStringLiteral("tb_child_print")};
}

// Queues one print count for the printed row whose ser_seq_id,
// reserved_field1 and customer_code rows holds; a row without a server order
// has nothing to count on the server.
bool queueServerCount(DatabaseOperator *database, const QString &tableName,
                      const DatabaseOperator::Rows &rows, const QString &printTime)
{
    // True here means nothing to queue. bookPrint joins this result to the status update, so false
    // would fail the booking of an order that merely has no server id.
    if (rows.isEmpty())
        return true;
    const QString serSeqId = rows.first().value(0).toString().trimmed();
    if (serSeqId.isEmpty())
        return true;
    return database->incrementPrintCount(serSeqId, printTime, printCountKind(tableName),
                                         rows.first().value(1).toString(),
                                         rows.first().value(2).toString());
}

namespace {

// The order's print status and its queued print count go together: one
// transaction, under the lock the print-count upload takes to read and clear
// the queue, so the upload never sees one without the other. raise sets the
// status with the print time; rows are the order's ser_seq_id,
// reserved_field1 and customer_code. printTime empty: now.
bool bookPrint(DatabaseOperator *database, const QString &tableName,
               const std::function<bool(const QString &printTime)> &raise,
               const std::function<DatabaseOperator::Rows()> &rows, const QString &what,
               const QString &printTime)
{
    // Taken before the transaction opens and held until the function returns, so the transaction
    // has ended before the upload can get at the queue.
    QMutexLocker lock(&printCountsMutex);
    const bool booked = DatabaseOperator::inTransaction(database->userDatabase(), [&] {
        // The order's print_time is this machine's; the count's, sent later
        // and maybe from another zone, is China time from the start.
        const QDateTime now = Clock::now();
        // Both times come from the one reading of the clock, so the order's time and the count's
        // time cannot drift apart.
        const QString time =
            printTime.isEmpty() ? now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : printTime;
        // Printed at 10:00:00 on a machine in UTC+9, the order keeps 10:00:00 and its count is
        // queued with 09:00:00.
        const QString countTime =
            printTime.isEmpty() ? ChinaTime::text(now) : ChinaTime::fromLocalText(printTime);
        // The status goes first; if raising it fails, rows() is not called and no count is queued.
        return raise(time) && queueServerCount(database, tableName, rows(), countTime);
    });
    if (!booked)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                   QStringLiteral("[打印操作] 记录打印状态失败，") + what);
    return booked;
}

// queueServerCount reads these columns by position (0, 1, 2), so their order must not change
// without it.
const QString kCountColumns = QStringLiteral("ser_seq_id,reserved_field1,customer_code");

} // namespace

bool recordPrintedWaybill(DatabaseOperator *database, const QString &tableName,
                          const QString &waybillNo, const QString &printTime)
{
    // Without a database nothing can be booked, and the caller must not take the order for booked.
    if (!database)
        return false;
    return bookPrint(
        database, tableName,
        [&](const QString &time) {
            // One table that refuses fails the whole booking. The count is read from tableName
            // alone, so an order raised in two tables still queues a single count.
            for (const QString &table : statusTables(tableName)) {
                if (!database->raisePrintStatus(table, waybillNo, time))
                    return false;
            }
            return true;
        },
        [&] { return database->printOrderColumns(tableName, kCountColumns, waybillNo); },
        QStringLiteral("运单号：") + waybillNo, printTime);
}

bool recordPrintedRow(DatabaseOperator *database, const QString &tableName, int seqId,
                      const QString &printTime)
{
    if (!database)
        return false;
    // Touches only the row in its own table; unlike recordPrintedWaybill it does not go through
    // statusTables.
    return bookPrint(
        database, tableName,
        [&](const QString &time) { return database->raisePrintStatus(tableName, seqId, time); },
        [&] { return database->printOrderColumns(tableName, kCountColumns, seqId); },
        QStringLiteral("订单：%1").arg(seqId), printTime);
}

} // namespace printrun
