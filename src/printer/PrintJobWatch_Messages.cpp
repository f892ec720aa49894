/*
 * Turns lists of prints into the sentences shown to the clerk, without changing any state of the
 * watch. The prints of an order are first folded into one entry by its number, then counted, and
 * only then cut to the number of entries to show, so the count in a sentence covers orders the
 * list leaves out. Where a print went wrong, PrintedOrder works out from its jobs and labels the
 * reason and what is or may be on paper, and the message puts that beside the number. The caller
 * decides which orders belong in which message and in what order the messages appear.
 */
#include "PrintJobWatch.h"

#include "PrintFailures.h"

#include <QCoreApplication>

// What the job watch tells the clerk: one text for each kind of end. Each
// counts orders, however many prints of an order it names (an order printed
// twice is one order), and names each order once.

namespace {

// Has to equal the context literal in the QT_TRANSLATE macros below: the extraction tool reads
// that literal from the source, while the lookup at run time gets this constant.
const char *const kWatch = "PrintJobWatch";

// At most `shown` of the lines, then "等".
QString watchListed(const QStringList &lines, int shown, const QString &separator,
                    Wording wording = Wording::Clerk)
{
    // A negative `shown` means no limit. With 12 lines and a limit of 10, ten are joined and "等"
    // follows; with exactly 10 nothing is added. An empty list gives an empty string.
    const bool all = shown < 0 || lines.size() <= shown;
    const QStringList shownLines = all ? lines : QStringList(lines.mid(0, shown));
    return shownLines.join(separator)
           + (all ? QString() : said(wording, kWatch, QT_TRANSLATE_NOOP("PrintJobWatch", "等")));
}

// The orders' numbers, each once, in the order they came.
QStringList distinctNumbers(const QStringList &numbers)
{
    QStringList out;
    // A linear search instead of a set, because the first occurrence fixes the place: B, A, B
    // gives B, A.
    for (const QString &number : numbers)
        if (!out.contains(number))
            out << number;
    return out;
}

QStringList numbersOf(const QList<PrintedOrder> &orders)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return distinctNumbers(numbers);
}

// One line for each order: its number and why its prints did not print
// (each reason once); an order an earlier box told not to print again says
// that this replaces it.
QStringList whyLines(const QList<PrintedOrder> &orders, const QStringList &toldWaiting,
                     Wording wording)
{
    // The result has one line per distinct number, so callers use its size as the count of orders.
    QStringList lines;
    for (const QString &number : numbersOf(orders)) {
        QStringList why;
        // Goes through all prints for each number, so the prints of one order need not stand next
        // to each other in the list.
        for (const PrintedOrder &order : orders) {
            // Reasons are compared in the wording they are told in: two stored failures that read
            // the same to the clerk appear once.
            const QString failure = wording == Wording::Clerk
                                        ? PrintFailures::shown(order.failure())
                                        : order.failure();
            if (order.number == number && !why.contains(failure))
                why << failure;
        }
        // Two sentences one after the other.
        QString reasons;
        // Grows from the left: reasons A, B and C become A, then AB, then ABC. The two-argument
        // arg() fills both places in one pass, so a "%1" inside a reason already joined is not
        // taken for a placeholder.
        for (const QString &one : qAsConst(why))
            reasons = reasons.isEmpty()
                          ? one
                          : said(wording, kWatch, QT_TRANSLATE_NOOP("PrintJobWatch", "%1%2"))
                                .arg(reasons, one);
        QString line =
            said(wording, kWatch, QT_TRANSLATE_NOOP("PrintJobWatch", "%1：%2")).arg(number, reasons);
        // Matched by number, not by print, so one earlier notice is replaced for all prints of the
        // order together.
        if (toldWaiting.contains(number))
            line += said(wording, kWatch,
                         QT_TRANSLATE_NOOP("PrintJobWatch", "（以此取代此前“请勿重复打印”的提示）"));
        lines << line;
    }
    return lines;
}

// The orders' numbers as a list: at most `shown`, joined by "，".
QString numbersListed(const QStringList &numbers, int shown, Wording wording)
{
    return watchListed(numbers, shown, said(wording, kWatch, QT_TRANSLATE_NOOP("PrintJobWatch", "，")),
                       wording);
}

} // namespace

// Puts together one text from a single reason and three groups of labels: out, perhaps out, and
// not out. The reason is chosen first and does not affect the grouping.
QString PrintedOrder::failure() const
{
    // The program ended between two of its labels: that is why, whatever
    // became of the jobs that went.
    QString why = handedOver()   ? QString()
                  : namesGoing() ? PrintFailures::brokenOffTraced()
                                 : PrintFailures::brokenOff();
    // An order not fully handed over already has its reason, and the loop ends at once. Otherwise
    // the first job in the list that did not print gives it, and failures of later jobs are not
    // told.
    for (const Job &job : jobs) {
        if (!why.isEmpty())
            break;
        if (job.state == JobState::NotPrinted) {
            why = job.failure;
            break;
        }
    }
    // What came out all the same is named, so that the clerk knows what is
    // on paper before the order is printed again whole, and what may have
    // (uncarriedMayBeOut).
    const QStringList out = labelsIn(JobState::Printed);
    QStringList unknown = labelsIn(JobState::Unconfirmed);
    // Labels that no job reports on can still be on paper, so they join the unconfirmed ones
    // before the rest is worked out.
    unknown += uncarriedMayBeOut();
    // The remainder, in label order. With labels A, B, C, D, where A is printed, B unconfirmed and
    // C not printed, this holds C and D, unless uncarriedMayBeOut() names D.
    QStringList notOut;
    for (const QString &label : labels)
        if (!out.contains(label) && !unknown.contains(label))
            notOut << label;
    return PrintFailures::ofOrder(why, out, unknown, notOut);
}

// Names just the labels reported printed, unlike failure(), which also gives the reason and the
// doubtful labels. Empty means that nothing is known to be on paper, and callers test for that.
QString PrintedOrder::onPaper() const
{
    // Read back from its notice: what was stored, as its version meant it
    // (the version before kept the order's reason there).
    if (labels.isEmpty())
        return jobs.isEmpty() ? QString() : PrintFailures::onPaper(jobs.first().failure);
    const QStringList out = labelsIn(JobState::Printed);
    return out.isEmpty() ? QString() : PrintFailures::ofOrder({}, out, {}, {});
}

// Also true when a label merely may be out, since paper that might exist has to be voided too. It
// does not check that anything is missing: an order printed whole gives true as well.
bool PrintJobWatch::cameOutInPart(const PrintedOrder &order)
{
    return !order.labelsIn(PrintedOrder::JobState::Printed).isEmpty()
           || !order.labelsIn(PrintedOrder::JobState::Unconfirmed).isEmpty()
           || !order.uncarriedMayBeOut().isEmpty();
}

QString PrintJobWatch::notPrintedMessage(const QList<PrintedOrder> &orders, int shown,
                                         const QStringList &toldWaiting, Wording wording)
{
    // Built in full before the cut, as the count in the sentence comes from it.
    const QStringList lines = whyLines(orders, toldWaiting, wording);
    return said(wording, kWatch,
                QT_TRANSLATE_N_NOOP("PrintJobWatch",
                                    "以下%n条订单的面单没有打印出来，订单为未打印状态，打印次数不会上传，请重新打印：\n%1"),
                int(lines.size()))
        .arg(watchListed(lines, shown, QStringLiteral("\n"), wording));
}

QString PrintJobWatch::partlyPrintedMessage(const QList<PrintedOrder> &orders, int shown,
                                            const QStringList &toldWaiting, Wording wording)
{
    const QStringList lines = whyLines(orders, toldWaiting, wording);
    return said(wording, kWatch,
                QT_TRANSLATE_N_NOOP("PrintJobWatch",
                                    "以下%n条订单只打出了部分面单，订单为未打印状态，打印次数不会上传；"
                                    "请作废已打出的面单，再重新打印整单：\n%1"),
                int(lines.size()))
        .arg(watchListed(lines, shown, QStringLiteral("\n"), wording));
}

QString PrintJobWatch::printerDeletedMessage(const QList<PrintedOrder> &orders, int shown)
{
    // Kept apart because the two cases get different sentences. A printer several orders used is
    // named once in each.
    QStringList deleted;
    QStringList replaced;
    for (const PrintedOrder &order : orders) {
        for (const QString &printer : order.deletedPrinters(PrintedOrder::Lost::PrinterDeleted))
            if (!deleted.contains(printer))
                deleted << printer;
        for (const QString &printer : order.deletedPrinters(PrintedOrder::Lost::PrinterReplaced))
            if (!replaced.contains(printer))
                replaced << printer;
    }
    // What the program saw of each printer: gone, or set up again since the
    // job went (its queue and its jobs went with the old one).
    QStringList seen;
    // The text has the outer quotation marks and the separator closes and reopens them: printers A
    // and B read “A”、“B”.
    if (!deleted.isEmpty())
        seen << tr("打印机“%1”已被删除，其队列中的打印任务随之删除").arg(deleted.join(tr("”、“")));
    if (!replaced.isEmpty())
        seen << tr("打印机“%1”在打印任务交出后被删除并重新添加，原队列中的打印任务随之删除")
                    .arg(replaced.join(tr("”、“")));
    const QStringList numbers = numbersOf(orders);
    // The second half begins with a comma and continues the sentence about the printers, so at
    // least one order has to name a deleted or replaced printer.
    return seen.join(tr("；"))
           + tr("，无法得知以下%n条订单的面单是否已打出，请在“确认面单是否打出”窗口中核对：%1",
                nullptr, int(numbers.size()))
                 .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::confirmedMessage(const QList<PrintedOrder> &orders, int shown,
                                        Wording wording)
{
    const QStringList numbers = numbersOf(orders);
    return said(wording, kWatch,
                QT_TRANSLATE_N_NOOP("PrintJobWatch",
                                    "以下%n条订单的打印任务已确认打印完成，已记为已打印：%1"),
                int(numbers.size()))
        .arg(numbersListed(numbers, shown, wording));
}

QString PrintJobWatch::clerkPrintedMessage(const QList<PrintedOrder> &orders, int shown,
                                           Wording wording)
{
    const QStringList numbers = numbersOf(orders);
    return said(wording, kWatch,
                QT_TRANSLATE_N_NOOP("PrintJobWatch",
                                    "以下%n条订单已按您的确认记为已打印，打印次数将上传：%1"),
                int(numbers.size()))
        .arg(numbersListed(numbers, shown, wording));
}

QString PrintJobWatch::clerkNotPrintedMessage(const QList<PrintedOrder> &orders, int shown,
                                              Wording wording)
{
    // Each order once, with the labels of it the server reported printed:
    // they are on paper whatever the clerk's answer said of the order.
    const QStringList numbers = numbersOf(orders);
    QStringList listed;
    bool onPaper = false;
    // Of several prints of one order, the first with something on paper supplies the labels; those
    // of its later prints are not added.
    for (const QString &number : numbers) {
        QString out;
        for (const PrintedOrder &order : orders)
            if (order.number == number && out.isEmpty())
                out = order.onPaper();
        onPaper = onPaper || !out.isEmpty();
        listed << (out.isEmpty() ? number
                                 : said(wording, kWatch, QT_TRANSLATE_NOOP("PrintJobWatch", "%1%2"))
                                       .arg(number, wording == Wording::Clerk
                                                        ? PrintFailures::shown(out)
                                                        : out));
    }
    // `listed` has one entry per number, in the same order, so the count from `numbers` fits it.
    QString text = said(wording, kWatch,
                        QT_TRANSLATE_N_NOOP("PrintJobWatch",
                                            "以下%n条订单已按您的确认改回未打印，打印次数不会上传，请重新打印：%1"),
                        int(numbers.size()))
                       .arg(numbersListed(listed, shown, wording));
    if (onPaper)
        text += said(wording, kWatch,
                     QT_TRANSLATE_NOOP("PrintJobWatch", "\n括号中列出的面单已打出，请作废后再重新打印整单。"));
    return text;
}

// Each pair is an order number and the text of its labels out or perhaps out, empty if there are
// none. Repeats are not removed here, and the count is the size of the list, so the caller has to
// pass each order once, as takeDueNotices() does by merging them.
QString PrintJobWatch::printedAgainMessage(const QList<QPair<QString, QString>> &orders, int shown)
{
    QStringList listed;
    bool earlier = false;
    for (const auto &order : orders) {
        earlier = earlier || !order.second.isEmpty();
        listed << (order.second.isEmpty()
                       ? order.first
                       : tr("%1%2").arg(order.first, PrintFailures::shown(order.second)));
    }
    QString text = tr("以下%n条订单此前的打印没有完整打出，此后已重新打印，无需再次打印：%1",
                      nullptr, int(orders.size()))
                       .arg(numbersListed(listed, shown, Wording::Clerk));
    // The closing sentence speaks of brackets, so it is added when at least one order has label
    // text.
    if (earlier)
        text += tr("\n括号中列出的是此前那次打印已打出或可能打出的面单，请作废。");
    return text;
}

// Takes the same pairs as printedAgainMessage(), also one per order, but here the labels belong to
// the later print, and the earlier one stands.
QString PrintJobWatch::printedBeforeMessage(const QList<QPair<QString, QString>> &orders,
                                            int shown)
{
    QStringList listed;
    bool cutOff = false;
    for (const auto &order : orders) {
        cutOff = cutOff || !order.second.isEmpty();
        listed << (order.second.isEmpty()
                       ? order.first
                       : tr("%1%2").arg(order.first, PrintFailures::shown(order.second)));
    }
    QString text = tr("以下%n条订单此前已完整打印，仍为已打印状态，无需再次打印；其后的一次打印没有完整打出：%1",
                      nullptr, int(orders.size()))
                       .arg(numbersListed(listed, shown, Wording::Clerk));
    if (cutOff)
        text += tr("\n括号中列出的是没有完整打出的那次打印已打出或可能打出的面单，请作废。");
    return text;
}

QString PrintJobWatch::awaitingRunMessage(const QStringList &numbers, int shown)
{
    const QStringList orders = distinctNumbers(numbers);
    return tr("以下%n条订单上次打印的面单是否打出尚待您确认，请先在“确认面单是否打出”窗口中确认后再打印：%1",
              nullptr, int(orders.size()))
        .arg(watchListed(orders, shown, tr("，")));
}

QString PrintJobWatch::awaitingLogText(const QStringList &numbers)
{
    // Callers may pass one number per print; repeats go before the count is taken, here and in the
    // messages below.
    const QStringList orders = distinctNumbers(numbers);
    // The count goes in first. Being digits, it cannot bring in a placeholder that the second
    // arg() would fill.
    return QStringLiteral("打印服务器无法告知以下%1条订单的面单是否已打出，订单已改回未打印，待您确认：%2")
        .arg(orders.size())
        .arg(orders.join(QStringLiteral("，")));
}

QString PrintJobWatch::unwrittenMessage(const QStringList &numbers, int shown)
{
    const QStringList orders = distinctNumbers(numbers);
    return tr("以下%n条订单的打印任务已结束，但记录未能写入：%1。可写入后将自动补记，请勿重复打印。",
              nullptr, int(orders.size()))
        .arg(watchListed(orders, shown, tr("，")));
}

// Asks for a new print, the opposite of unwrittenMessage(), so orders told earlier not to print
// again have to come in `toldWaiting` for their lines to withdraw that.
QString PrintJobWatch::unwrittenNotPrintedMessage(const QList<PrintedOrder> &orders, int shown,
                                                  const QStringList &toldWaiting)
{
    const QStringList lines = whyLines(orders, toldWaiting, Wording::Clerk);
    return tr("以下%n条订单的面单没有全部打印出来，打印次数不会上传，请重新打印整单（已打出的面单请作废）；"
              "但记录未能写入，列表中暂仍显示为已打印，可写入后将自动改回未打印：\n%1",
              nullptr, int(lines.size()))
        .arg(watchListed(lines, shown, QStringLiteral("\n")));
}

QString PrintJobWatch::unwrittenAwaitingMessage(const QStringList &numbers, int shown)
{
    const QStringList orders = distinctNumbers(numbers);
    return tr("打印服务器无法告知以下%n条订单的面单是否已打出：%1。打印次数未上传；记录未能写入，"
              "列表中暂仍显示为已打印，可写入后将请您确认面单是否打出。",
              nullptr, int(orders.size()))
        .arg(watchListed(orders, shown, tr("，")));
}

QString PrintJobWatch::unwrittenAnswerMessage(const QStringList &numbers, int shown)
{
    const QStringList orders = distinctNumbers(numbers);
    return tr("您对以下%n条订单面单是否打出的确认未能保存：%1。打印次数未上传，订单仍待您确认；"
              "可写入后将按您的确认自动保存。",
              nullptr, int(orders.size()))
        .arg(watchListed(orders, shown, tr("，")));
}
