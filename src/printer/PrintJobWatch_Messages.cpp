#include "PrintJobWatch.h"

#include <QCoreApplication>

// What the job watch tells the clerk: one text for each kind of end.

namespace {

// At most `shown` of the lines, then "等".
QString watchListed(const QStringList &lines, int shown, const QString &separator)
{
    const bool all = shown < 0 || lines.size() <= shown;
    const QStringList shownLines = all ? lines : QStringList(lines.mid(0, shown));
    return shownLines.join(separator)
           + (all ? QString() : QCoreApplication::translate("PrintJobWatch", "等"));
}

} // namespace

QString PrintJobWatch::notPrintedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList lines;
    for (const PrintedOrder &order : orders)
        lines << tr("%1：%2").arg(order.number, order.failure());
    return tr("以下%n条订单的面单没有打印出来，订单为未打印状态，打印次数不会上传，请重新打印：\n%1",
              nullptr, orders.size())
        .arg(watchListed(lines, shown, QStringLiteral("\n")));
}

QString PrintJobWatch::printerDeletedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList printers;
    QStringList numbers;
    for (const PrintedOrder &order : orders) {
        numbers << order.number;
        for (const QString &printer : order.deletedPrinters())
            if (!printers.contains(printer))
                printers << printer;
    }
    return tr("打印机“%1”已被删除，其队列中的打印任务随之删除，无法得知以下%n条订单的面单是否已打出，"
              "请在“确认面单是否打出”窗口中核对：%2",
              nullptr, orders.size())
        .arg(printers.join(tr("”、“")), watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::confirmedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return tr("以下%n条订单的打印任务已确认打印完成，已记为已打印：%1", nullptr, orders.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::clerkPrintedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return tr("以下%n条订单已按您的确认记为已打印，打印次数将上传：%1", nullptr, orders.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::clerkNotPrintedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList numbers;
    for (const PrintedOrder &order : orders)
        numbers << order.number;
    return tr("以下%n条订单已按您的确认改回未打印，打印次数不会上传，请重新打印：%1", nullptr,
              orders.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::awaitingRunMessage(const QStringList &numbers, int shown)
{
    return tr("以下%n条订单上次打印的面单是否打出尚待您确认，请先在“确认面单是否打出”窗口中确认后再打印：%1",
              nullptr, numbers.size())
        .arg(watchListed(numbers, shown, tr("，")));
}


QString PrintJobWatch::unwrittenMessage(const QStringList &numbers, int shown)
{
    return tr("以下%n条订单的打印任务已结束，但记录未能写入：%1。可写入后将自动补记，请勿重复打印。",
              nullptr, numbers.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::unwrittenNotPrintedMessage(const QList<PrintedOrder> &orders, int shown)
{
    QStringList lines;
    for (const PrintedOrder &order : orders)
        lines << tr("%1：%2").arg(order.number, order.failure());
    return tr("以下%n条订单的面单没有打印出来，打印次数不会上传，请重新打印；但记录未能写入，"
              "列表中暂仍显示为已打印，可写入后将自动改回未打印：\n%1",
              nullptr, orders.size())
        .arg(watchListed(lines, shown, QStringLiteral("\n")));
}

QString PrintJobWatch::unwrittenAwaitingMessage(const QStringList &numbers, int shown)
{
    return tr("打印服务器无法告知以下%n条订单的面单是否已打出：%1。打印次数未上传；记录未能写入，"
              "列表中暂仍显示为已打印，可写入后将请您确认面单是否打出。",
              nullptr, numbers.size())
        .arg(watchListed(numbers, shown, tr("，")));
}

QString PrintJobWatch::unwrittenAnswerMessage(const QStringList &numbers, int shown)
{
    return tr("您对以下%n条订单面单是否打出的确认未能保存：%1。打印次数未上传，订单仍待您确认；"
              "可写入后将按您的确认自动保存。",
              nullptr, numbers.size())
        .arg(watchListed(numbers, shown, tr("，")));
}
