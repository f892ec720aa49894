#include "PrintConfirm.h"

#include <QCoreApplication>

namespace {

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
    m_serverReset = false;
    for (const PrintedOrder &order : orders) {
        Item item;
        item.number = order.number;
        item.labels = order.labels.isEmpty() ? QStringList{order.number} : order.labels;
        for (const Item &before : qAsConst(m_items))
            if (before.number == item.number)
                item.cameOut = before.cameOut;
        items << item;
        m_serverReset = m_serverReset || order.serverReset();
    }
    m_items = items;
}

void PrintConfirm::setCameOut(int i, bool out)
{
    if (i >= 0 && i < m_items.size())
        m_items[i].cameOut = out;
}

QString PrintConfirm::title()
{
    return tr("确认面单是否打出");
}

QString PrintConfirm::question() const
{
    const int n = int(m_items.size());
    const QString why =
        m_serverReset
            ? tr("打印服务器似乎已重新启动，排队中的打印任务已丢失，无法告知以下%n条订单的面单是否已打出。",
                 nullptr, n)
            : tr("打印服务器无法告知以下%n条订单的面单是否已打出（打印任务已不在打印队列中，其结束状态未保留）。",
                 nullptr, n);
    return why
           + tr("请核对打印机打出的面单，勾选面单已全部打出的订单：勾选的订单记为已打印并上传打印次数；"
                "未勾选的订单改回未打印，请重新打印。确认之前，这些订单不记为已打印，也不上传打印次数。");
}

QString PrintConfirm::line(int i) const
{
    const Item &it = m_items.at(i);
    return tr("%1（面单：%2）").arg(it.number, it.labels.join(tr("、")));
}

QString PrintConfirm::text() const
{
    QStringList lines{question()};
    for (int i = 0; i < m_items.size(); ++i)
        lines << line(i);
    return lines.join(QLatin1Char('\n'));
}

QStringList PrintConfirm::printed() const
{
    QStringList numbers;
    for (const Item &it : m_items)
        if (it.cameOut)
            numbers << it.number;
    return numbers;
}

QStringList PrintConfirm::notPrinted() const
{
    QStringList numbers;
    for (const Item &it : m_items)
        if (!it.cameOut)
            numbers << it.number;
    return numbers;
}

void PrintConfirm::queueAnswer(const QStringList &cameOut)
{
    queuedAnswers() << cameOut;
}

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
