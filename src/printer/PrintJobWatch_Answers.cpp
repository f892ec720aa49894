#include "PrintJobWatch.h"

#include "PrintedOrderStore.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSqlDatabase>

#include <algorithm>

// The clerk's answers to the question about prints whose end the print
// server could not tell: held in the process until the file took them.

namespace {

// At most `shown` of the numbers, then "等".
QString answerNumbersListed(const QStringList &numbers, int shown)
{
    const bool all = shown < 0 || numbers.size() <= shown;
    return (all ? numbers : QStringList(numbers.mid(0, shown)))
               .join(QCoreApplication::translate("PrintJobWatch", "，"))
           + (all ? QString() : QCoreApplication::translate("PrintJobWatch", "等"));
}

// The held answer is about this print (not another row that took its id in
// a file made anew).
bool samePrint(const PrintedOrder &a, const PrintedOrder &b)
{
    return a.id == b.id && a.number == b.number && a.printTime == b.printTime;
}

} // namespace

void PrintJobWatch::answerClerk(const QList<qint64> &printed, const QList<qint64> &notPrinted)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping || m_files.user.isEmpty())
        return;
    // Each print by its row: one answered came out is booked and counted
    // once, whatever other prints of its order were asked about. Only the
    // rows that still wait for the clerk are taken; a later answer of a row
    // replaces one the file has not taken yet.
    QMap<qint64, HeldAnswer> &held = m_heldAnswers[m_files.user];
    const auto take = [&](qint64 id, bool out) {
        for (const PrintedOrder &order : qAsConst(m_awaiting)) {
            if (order.id == id) {
                held.insert(id, HeldAnswer{order, out});
                return;
            }
        }
    };
    for (const qint64 id : notPrinted)
        take(id, false);
    for (const qint64 id : printed)
        take(id, true);
    if (held.isEmpty())
        m_heldAnswers.remove(m_files.user);
    ++m_answersGiven;
    m_askNow = true;
    m_wake.wakeAll();
}

bool PrintJobWatch::answersPending() const
{
    QMutexLocker lock(&m_mutex);
    return m_answersWritten < m_answersGiven;
}

bool PrintJobWatch::writeAnswer(const QString &userName, const QString &systemName,
                                PrintedOrder &order, bool out, bool silent, QString *reason,
                                bool *busy)
{
    using Kind = PrintedOrderStore::NoticeKind;
    // Booked and counted now, once (its row goes with it), or out of the
    // run's records.
    order.booked = false;
    clearRefusals(userName, systemName);
    const QSqlDatabase user = QSqlDatabase::database(userName, false);
    const bool done =
        out ? PrintedOrderStore::settlePrinted(user, order, Kind::ClerkPrinted, &order.noticeId)
            : settleNotPrinted(userName, systemName, order,
                               silent ? Kind::None : Kind::ClerkNotPrinted);
    if (done) {
        CLIENT_LOG(LogLevel::kRun, LogModule::kPrint,
                   out ? QStringLiteral("[打印操作] 用户确认面单已打出，计入打印次数：") + order.number
                       : QStringLiteral("[打印操作] 用户确认面单未打出，订单改回未打印：")
                             + order.number);
        return true;
    }
    *reason = refusalOf(userName, systemName);
    *busy = busyRefusal(userName, systemName);
    CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
               QStringLiteral("[打印操作] 用户对面单是否打出的确认未能保存（%1），稍后重试：%2")
                   .arg(reason->isEmpty() ? QStringLiteral("写入失败") : *reason, order.number));
    return false;
}

void PrintJobWatch::applyAnswers(int session, const QString &file, const QString &userName,
                                 const QString &systemName)
{
    QList<HeldAnswer> answered;
    int given = 0;
    // Orders of which a print was answered came out: another print of them
    // answered not is no order to print again.
    QSet<QString> cameOut;
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping || m_session != session)
            return;
        given = m_answersGiven;
        const QMap<qint64, HeldAnswer> held = m_heldAnswers.value(file);
        for (const PrintedOrder &order : qAsConst(m_awaiting)) {
            const auto it = held.constFind(order.id);
            if (it == held.cend() || !samePrint(it->order, order))
                continue;
            answered << HeldAnswer{order, it->printed};
            if (it->printed)
                cameOut.insert(order.number);
        }
    }
    // Settled and told in the order they were printed, however they came
    // to wait for the clerk.
    std::sort(answered.begin(), answered.end(), [](const HeldAnswer &a, const HeldAnswer &b) {
        return a.order.id < b.order.id;
    });

    QList<PrintedOrder> printed;
    QList<PrintedOrder> notPrinted;
    Unwritten unwritten;
    bool allWritten = true;
    for (int i = 0; i < answered.size(); ++i) {
        {
            // The session ended: what is left stays held for the file.
            QMutexLocker lock(&m_mutex);
            if (m_stopping || m_session != session) {
                allWritten = false;
                break;
            }
        }
        PrintedOrder order = answered.at(i).order;
        const bool out = answered.at(i).printed;
        // A print that did not come out of an order of which another did:
        // the order is printed, the clerk hears of the print that came out.
        const bool silent = !out && cameOut.contains(order.number);
        QString reason;
        bool busy = false;
        const bool done = writeAnswer(userName, systemName, order, out, silent, &reason, &busy);
        QMutexLocker lock(&m_mutex);
        if (!done) {
            allWritten = false;
            // Told once, when it happens. A file another connection holds
            // refuses the rest too, each after the busy time-out: they are
            // told with it and wait, held, for the next round.
            bool told = false;
            for (int j = i; j < (busy ? answered.size() : i + 1); ++j) {
                const PrintedOrder &refused = answered.at(j).order;
                if (m_toldUnwritten.contains(refused.id))
                    continue;
                m_toldUnwritten.insert(refused.id);
                unwritten.answered << refused;
                told = true;
            }
            if (told)
                unwritten.addReason(reason);
            if (busy)
                break;
            continue;
        }
        if (!silent)
            (out ? printed : notPrinted) << order;
        m_toldUnwritten.remove(order.id);
        // Written: the answer is no longer held (a later answer of the
        // print meanwhile changes nothing now).
        const auto held = m_heldAnswers.find(file);
        if (held != m_heldAnswers.end()) {
            held->remove(order.id);
            if (held->isEmpty())
                m_heldAnswers.erase(held);
        }
        if (m_session != session)
            continue;
        for (int k = 0; k < m_awaiting.size(); ++k) {
            if (m_awaiting.at(k).id == order.id) {
                m_awaiting.removeAt(k);
                break;
            }
        }
    }
    tellUnwritten(session, unwritten);
    if (!printed.isEmpty() || !notPrinted.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, session, printed, notPrinted] { settled(session, printed, notPrinted, {}, true); },
            Qt::QueuedConnection);
    // Written, and on its way to the GUI thread.
    QMutexLocker lock(&m_mutex);
    if (allWritten && m_session == session)
        m_answersWritten = qMax(m_answersWritten, given);
}

void PrintJobWatch::writeHeldAnswers(DatabaseOperator *db)
{
    if (!db)
        return;
    const QString file = db->userDatabase().databaseName();
    QList<HeldAnswer> answered;
    {
        QMutexLocker lock(&m_mutex);
        answered = m_heldAnswers.value(file).values(); // by row: in print order
    }
    if (answered.isEmpty())
        return;
    QSet<QString> cameOut;
    for (const HeldAnswer &answer : qAsConst(answered))
        if (answer.printed)
            cameOut.insert(answer.order.number);
    const QString userName = db->userDatabase().connectionName();
    const QString systemName = db->systemDatabase().connectionName();
    for (const HeldAnswer &answer : qAsConst(answered)) {
        PrintedOrder order = answer.order;
        QString reason;
        bool busy = false;
        // What it writes is told at the next start (print_notice), as any
        // settling an exit left untold.
        if (!writeAnswer(userName, systemName, order, answer.printed,
                         !answer.printed && cameOut.contains(order.number), &reason, &busy)) {
            if (busy)
                break; // the rest would wait as long, each
            continue;
        }
        QMutexLocker lock(&m_mutex);
        const auto held = m_heldAnswers.find(file);
        if (held != m_heldAnswers.end()) {
            held->remove(order.id);
            if (held->isEmpty())
                m_heldAnswers.erase(held);
        }
    }
}

QStringList PrintJobWatch::endHeldAnswers()
{
    QMutexLocker lock(&m_mutex);
    QStringList numbers;
    // Each order once, however many of its prints were answered.
    for (const QMap<qint64, HeldAnswer> &held : m_heldAnswers)
        for (const HeldAnswer &answer : held)
            if (!numbers.contains(answer.order.number))
                numbers << answer.order.number;
    m_heldAnswers.clear();
    return numbers;
}

QString PrintJobWatch::awaitingRunText(const QStringList &asked) const
{
    QStringList toAnswer;
    QStringList toSave;
    {
        QMutexLocker lock(&m_mutex);
        const QMap<qint64, HeldAnswer> held = m_heldAnswers.value(m_files.user);
        for (const QString &number : asked) {
            // Answered when each of its prints asked about was.
            const bool open = std::any_of(m_awaiting.cbegin(), m_awaiting.cend(),
                                          [&](const PrintedOrder &order) {
                                              return order.number == number
                                                     && !held.contains(order.id);
                                          });
            QStringList &list = open ? toAnswer : toSave;
            if (!list.contains(number))
                list << number;
        }
    }
    QStringList parts;
    if (!toAnswer.isEmpty())
        parts << awaitingRunMessage(toAnswer);
    if (!toSave.isEmpty())
        parts << heldAnswersRunMessage(toSave);
    return parts.join(QLatin1Char('\n'));
}

QString PrintJobWatch::heldAnswersExitText()
{
    return tr("若保存之前退出程序，退出时将列出未保存的确认，下次启动时将再次请您确认。");
}

QString PrintJobWatch::unsavedAnswersAtExitMessage(const QStringList &numbers, int shown)
{
    const QString listed = answerNumbersListed(numbers, shown);
    return tr("您对以下%n条订单面单是否打出的确认未能保存：%1。这些订单未记为已打印，打印次数未上传；"
              "下次启动时将再次请您确认。",
              nullptr, numbers.size())
        .arg(listed);
}

QString PrintJobWatch::heldAnswersRunMessage(const QStringList &numbers, int shown)
{
    const QString listed = answerNumbersListed(numbers, shown);
    return tr("您对以下%n条订单面单是否打出的确认尚未保存：%1。保存后才能再次打印这些订单。", nullptr,
              numbers.size())
        .arg(listed);
}
