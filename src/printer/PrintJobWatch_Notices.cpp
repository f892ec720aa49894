#include "PrintJobWatch.h"

#include "PrintFailures.h"
#include "UnbookedPrints.h"

#include "common/Sentences.h"
#include "database/DatabaseOperator.h"
#include "platform/ModalHooks.h"

#include <QMutexLocker>

#include <algorithm>

// What the watch tells the clerk, and when: a run's orders together once
// none of them is followed any more, in one box at a time.

bool PrintJobWatch::runEnded(int runKey) const
{
    // Orders of it whose booking waits for the disk are followed later.
    if (runKey > 0 && UnbookedPrints::instance()->holdsRun(runKey))
        return false;
    QMutexLocker lock(&m_mutex);
    // An order whose settling the file refused was told as such, and one
    // whose jobs only wait (held, a stopped queue) may wait for days: neither
    // keeps its run's box waiting.
    return std::none_of(m_orders.cbegin(), m_orders.cend(), [&](const PrintedOrder &order) {
        return order.runKey == runKey && !m_toldUnwritten.contains(order.id)
               && !m_onlyWaiting.contains(order.id);
    });
}

QString PrintJobWatch::takeDueNotices(QList<qint64> *told)
{
    Notices due;
    for (auto it = m_notices.begin(); it != m_notices.end();) {
        // A run's orders are told together once none of them is followed
        // any more but those that only wait (those found at a start, key 0,
        // likewise).
        if (!runEnded(it.key())) {
            ++it;
            continue;
        }
        due.notPrinted += it->notPrinted;
        due.partlyPrinted += it->partlyPrinted;
        due.confirmed += it->confirmed;
        due.clerkPrinted += it->clerkPrinted;
        due.clerkNotPrinted += it->clerkNotPrinted;
        due.printerDeleted += it->printerDeleted;
        it = m_notices.erase(it);
    }
    // The clerk's answers are told in the order the prints were made, also
    // when the file took them over two rounds.
    for (QList<PrintedOrder> *list : {&due.clerkPrinted, &due.clerkNotPrinted})
        std::stable_sort(list->begin(), list->end(),
                         [](const PrintedOrder &a, const PrintedOrder &b) { return a.id < b.id; });
    for (const QList<PrintedOrder> *list : {&due.notPrinted, &due.partlyPrinted, &due.confirmed,
                                            &due.clerkPrinted, &due.clerkNotPrinted})
        for (const PrintedOrder &order : *list)
            if (order.noticeId > 0)
                *told << order.noticeId;
    // One box says one thing of an order: a print that did not come out of
    // an order another print of which did (the order is printed) is not told
    // as to be printed again.
    QSet<QString> printedNow;
    for (const QList<PrintedOrder> *list : {&due.confirmed, &due.clerkPrinted})
        for (const PrintedOrder &order : *list)
            printedNow.insert(order.number);
    for (QList<PrintedOrder> *list : {&due.notPrinted, &due.partlyPrinted, &due.clerkNotPrinted})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const PrintedOrder &order) {
                                       return printedNow.contains(order.number);
                                   }),
                    list->end());
    // An order printed again since (its box waited for others; the clerk
    // printed it meanwhile) is told as it stands when the box is made: as
    // printed again, naming what of its earlier print is on paper or may be.
    // So is one printed before whose earlier print stands (a reprint cut
    // off): as printed, naming what of the print cut off to void.
    QList<QPair<QString, QString>> printedAgain;
    QList<QPair<QString, QString>> printedBefore;
    {
        QList<PrintedOrder> unprinted;
        for (const QList<PrintedOrder> *list :
             {&due.notPrinted, &due.partlyPrinted, &due.clerkNotPrinted})
            unprinted += *list;
        QString file;
        {
            QMutexLocker lock(&m_mutex);
            file = m_files.user;
        }
        const bool readable =
            !unprinted.isEmpty() && m_db && m_db->userDatabase().databaseName() == file;
        const QSet<QString> again = readable
                                        ? PrintedOrderStore::printedAgain(m_db->userDatabase(), unprinted)
                                        : QSet<QString>();
        // An earlier print of the order that stands is as much a reason not
        // to call it unprinted: it is told as printed, with the labels of
        // the print cut off to void.
        const QSet<QString> stands =
            readable ? PrintedOrderStore::earlierStands(m_db->userDatabase(), unprinted)
                     : QSet<QString>();
        for (QList<PrintedOrder> *list :
             {&due.notPrinted, &due.partlyPrinted, &due.clerkNotPrinted})
            for (auto it = list->begin(); it != list->end();) {
                const bool later = again.contains(it->number);
                if (!later && !stands.contains(it->number)) {
                    ++it;
                    continue;
                }
                // What of the print told of is on paper or may be.
                const QString cutOff = PrintFailures::outOrPerhaps(
                    list == &due.clerkNotPrinted ? it->onPaper() : it->failure());
                QList<QPair<QString, QString>> &toldAs = later ? printedAgain : printedBefore;
                auto same = std::find_if(
                    toldAs.begin(), toldAs.end(),
                    [&](const QPair<QString, QString> &one) { return one.first == it->number; });
                if (same == toldAs.end())
                    toldAs << qMakePair(it->number, cutOff);
                else if (same->second.isEmpty())
                    same->second = cutOff;
                it = list->erase(it);
            }
        for (const auto &one : qAsConst(printedAgain))
            m_toldWaiting.remove(one.first);
        for (const auto &one : qAsConst(printedBefore))
            m_toldWaiting.remove(one.first);
    }
    // Orders an earlier box told not to print again: this box replaces it.
    QStringList toldWaiting;
    for (const QList<PrintedOrder> *list : {&due.notPrinted, &due.partlyPrinted})
        for (const PrintedOrder &order : *list)
            if (m_toldWaiting.remove(order.number))
                toldWaiting << order.number;
    for (const QList<PrintedOrder> *list : {&due.confirmed, &due.clerkPrinted, &due.clerkNotPrinted})
        for (const PrintedOrder &order : *list)
            m_toldWaiting.remove(order.number);
    QStringList parts;
    Unwritten refused;
    {
        // Written since it was refused (the file held a while, a box held
        // by a print run): not told as unwritten.
        QMutexLocker lock(&m_mutex);
        refused = stillUnwritten(m_unwritten);
    }
    m_unwritten = Unwritten();
    if (!refused.isEmpty()) {
        const auto numbers = [](const QList<PrintedOrder> &orders) {
            QStringList out;
            for (const PrintedOrder &order : orders)
                out << order.number;
            return out;
        };
        // What the file refused: what happened, and that nothing of it is
        // counted yet; the full disk first, so that room is made.
        QStringList unwritten;
        if (!refused.answered.isEmpty())
            unwritten << joinSentences(
                {unwrittenAnswerMessage(numbers(refused.answered)), heldAnswersExitText()});
        if (!refused.notPrinted.isEmpty()) {
            QStringList replaced;
            for (const PrintedOrder &order : qAsConst(refused.notPrinted))
                if (m_toldWaiting.remove(order.number))
                    replaced << order.number;
            unwritten << unwrittenNotPrintedMessage(refused.notPrinted, 10, replaced);
        }
        if (!refused.awaiting.isEmpty())
            unwritten << unwrittenAwaitingMessage(numbers(refused.awaiting));
        if (!refused.printed.isEmpty())
            unwritten << unwrittenMessage(numbers(refused.printed));
        parts << (!refused.reason.isEmpty() ? refused.reason + QLatin1Char('\n') : QString())
                     + unwritten.join(QStringLiteral("\n"));
    }
    if (!due.printerDeleted.isEmpty())
        parts << printerDeletedMessage(due.printerDeleted);
    if (!due.notPrinted.isEmpty())
        parts << notPrintedMessage(due.notPrinted, 10, toldWaiting);
    if (!due.partlyPrinted.isEmpty())
        parts << partlyPrintedMessage(due.partlyPrinted, 10, toldWaiting);
    if (!due.clerkNotPrinted.isEmpty())
        parts << clerkNotPrintedMessage(due.clerkNotPrinted);
    if (!printedAgain.isEmpty())
        parts << printedAgainMessage(printedAgain);
    if (!printedBefore.isEmpty())
        parts << printedBeforeMessage(printedBefore);
    if (!due.confirmed.isEmpty())
        parts << confirmedMessage(due.confirmed);
    if (!due.clerkPrinted.isEmpty())
        parts << clerkPrintedMessage(due.clerkPrinted);
    return parts.join(QStringLiteral("\n\n"));
}

void PrintJobWatch::tell()
{
    if (m_holds > 0 || m_telling)
        return;
    m_telling = true;
    int session = 0;
    QString file;
    {
        QMutexLocker lock(&m_mutex);
        session = m_session;
        file = m_files.user;
    }
    // One box for what is due; what became due while it was open, next.
    QList<qint64> told;
    for (QString text = takeDueNotices(&told); !text.isEmpty() && m_holds == 0;
         text = m_holds == 0 ? takeDueNotices(&told) : QString()) {
        // Shown: never told again in this process, also when the session
        // ends while the box is open, or the file refuses to let them go.
        // They stay in the file while the box is open: an exit or a kill
        // before the clerk closed it leaves them to the next start.
        if (!told.isEmpty() && !file.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            for (const qint64 id : qAsConst(told))
                m_shownNotices[file].insert(id);
        }
        ModalHooks::information(ModalHooks::Parent::MainWindow, tr("提示"), text, tr("确定"));
        // Read and closed: the watch of the file (this session's, or the
        // next one's on it) takes them out of it.
        QMutexLocker lock(&m_mutex);
        if (!told.isEmpty() && !file.isEmpty())
            for (const qint64 id : qAsConst(told))
                m_closedNotices[file].insert(id);
        if (session == m_session && !m_stopping)
            m_wake.wakeAll();
        told.clear();
    }
    m_telling = false;
    // The question comes once the run that found it has ended.
    if (m_askDue && m_holds == 0) {
        m_askDue = false;
        askClerk();
    }
}
