/*
 * Turns prints whose outcome is unknown into the question a clerk reads, and turns the ticks into
 * two lists of row ids. setOrders fills m_items, the one list behind the wording, the ticks and
 * the answer, so an index means the same print until the next setOrders. The scripted answers and
 * the texts noted as shown are static instead, shared by all instances until clearScripted empties
 * them.
 */
#include "PrintConfirm.h"

#include "common/Sentences.h"

#include <QCoreApplication>

namespace {

// Returned by reference, so callers change the one queue itself; it is created on first use.
QList<QStringList> &queuedAnswers()
{
    static QList<QStringList> answers;
    return answers;
}

QStringList &shown()
{
    static QStringList texts;
    return texts;
}

} // namespace

void PrintConfirm::setOrders(const QList<PrintedOrder> &orders)
{
    QList<Item> items;
    for (const PrintedOrder &order : orders) {
        Item item;
        item.id = order.id;
        item.number = order.number;
        // A print without labels shows its order number in their place, so its line never has an
        // empty label list.
        item.labels = order.labels.isEmpty() ? QStringList{order.number} : order.labels;
        item.printTime = order.printTime;
        item.onPaper = order.labelsIn(PrintedOrder::JobState::Printed);
        // Several entries may carry one job: ids 7, 7, 0, 9 leave 7, 9.
        for (const PrintedOrder::Job &job : order.jobs)
            if (job.jobId > 0 && !item.jobIds.contains(job.jobId))
                item.jobIds << job.jobId;
        // A print keeps its tick (a print of no row yet: its order's).
        for (const Item &before : qAsConst(m_items))
            if (item.id > 0 ? before.id == item.id : before.id <= 0 && before.number == item.number)
                item.cameOut = before.cameOut;
        item.serverReset = order.serverReset();
        items << item;
    }
    // Replaced only now, because the loop looks up earlier ticks in the old list. A print absent
    // from orders drops out here, tick included.
    m_items = items;
}

// An index outside the list is ignored.
void PrintConfirm::setCameOut(int i, bool out)
{
    if (i >= 0 && i < m_items.size())
        m_items[i].cameOut = out;
}

void PrintConfirm::tickNumbers(const QStringList &cameOut)
{
    for (const QString &number : cameOut) {
        for (Item &item : m_items) {
            if (item.number == number && !item.cameOut) {
                item.cameOut = true;
                // One listing ticks one line: with two lines of A, {A} ticks the first and {A, A}
                // both; a third A finds none unticked and does nothing.
                break;
            }
        }
    }
}

QString PrintConfirm::title()
{
    return tr("确认面单是否打出");
}

QString PrintConfirm::question() const
{
    // Orders as orders: each once, however many prints of it are lines.
    QStringList orders;
    QStringList reset;
    for (const Item &it : m_items) {
        if (!orders.contains(it.number))
            orders << it.number;
        if (it.serverReset && !reset.contains(it.number))
            reset << it.number;
    }
    const int n = int(orders.size());
    const int prints = int(m_items.size());
    QStringList sentences;
    // An order counts as reset if any of its prints does. Lines A, A, B with only A reset give n =
    // 2, prints = 3 and one reset order: the general sentence, then the one about 1 order, and
    // later the one about 2 orders and 3 prints.
    if (!reset.isEmpty() && reset.size() == n)
        sentences << tr(
            "打印服务器似乎已重新启动，排队中的打印任务已丢失，无法告知以下%n条订单的面单是否已打出。",
            nullptr, n);
    else
        sentences << tr(
            "打印服务器无法告知以下%n条订单的面单是否已打出（打印任务已不在打印队列中，其结束状态未保留）。",
            nullptr, n);
    // Where only some were lost that way, the others are not said to be.
    if (!reset.isEmpty() && reset.size() < n)
        sentences << tr("其中%n条订单的打印任务似乎因打印服务器重新启动而丢失。", nullptr,
                        int(reset.size()));
    sentences << tr(
        "请核对打印机打出的面单，勾选面单已全部打出的订单：勾选的订单记为已打印并上传打印次数；"
        "未勾选的订单改回未打印，请重新打印。确认之前，这些订单不记为已打印，也不上传打印次数。");
    // An order printed more than once: each print is a line of its own.
    if (prints > n)
        sentences
            << tr("同一订单打印了多次的，每次打印为一行（%n条订单共%1次打印，按打印时间和打印任务号区分），"
                  "请只勾选面单确已打出的那几次。",
                  nullptr, n)
                   .arg(prints);
    return joinSentences(sentences);
}

QString PrintConfirm::line(int i) const
{
    // Unlike in setCameOut, i must be in range here: at() does not tolerate a bad index.
    const Item &it = m_items.at(i);
    // Two prints of one order read apart by when they were printed and by
    // their jobs.
    QString text = tr("%1（面单：%2）").arg(it.number, it.labels.join(tr("、")));
    if (!it.printTime.isEmpty())
        text += tr("，打印时间：%1").arg(it.printTime);
    if (!it.jobIds.isEmpty()) {
        QStringList jobs;
        for (const int id : it.jobIds)
            jobs << QString::number(id);
        text += tr("，打印任务号：%1").arg(jobs.join(tr("、")));
    }
    // What the server reported printed is on paper: the clerk checks the
    // rest.
    if (!it.onPaper.isEmpty())
        text += tr("，其中已打出：%1").arg(it.onPaper.join(tr("、")));
    return text;
}

QString PrintConfirm::text() const
{
    QStringList lines{question()};
    for (int i = 0; i < m_items.size(); ++i)
        lines << line(i);
    return lines.join(QLatin1Char('\n'));
}

QList<qint64> PrintConfirm::printed() const
{
    QList<qint64> ids;
    for (const Item &it : m_items)
        if (it.cameOut)
            ids << it.id;
    return ids;
}

QList<qint64> PrintConfirm::notPrinted() const
{
    QList<qint64> ids;
    for (const Item &it : m_items)
        if (!it.cameOut)
            ids << it.id;
    return ids;
}

void PrintConfirm::queueAnswer(const QStringList &cameOut)
{
    queuedAnswers() << cameOut;
}

// Oldest answer first. False leaves *cameOut untouched; a queued empty list still returns true, an
// answer with nothing ticked.
bool PrintConfirm::takeAnswer(QStringList *cameOut)
{
    if (queuedAnswers().isEmpty())
        return false;
    *cameOut = queuedAnswers().takeFirst();
    return true;
}

void PrintConfirm::noteShown(const QString &text)
{
    shown() << text;
}

QStringList PrintConfirm::shownQuestions()
{
    return shown();
}

void PrintConfirm::clearScripted()
{
    queuedAnswers().clear();
    shown().clear();
}
