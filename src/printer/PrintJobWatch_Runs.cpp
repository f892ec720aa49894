#include "PrintJobWatch.h"

#include "PrintedOrderStore.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <QMutexLocker>
#include <QSqlDatabase>

// The runs' records in SysConfig.db: an order's part written as it is
// booked (held while that file refuses it), and taken out again when the
// order did not print, only after the user's file took its settling.

bool PrintJobWatch::addToRun(DatabaseOperator *db, int runKey, const QString &userName,
                             const PrintHistoryRecord &part, const QList<PrintCheckRecord> &checks)
{
    QMutexLocker lock(&m_runMutex);
    Run &run = m_runs[runKey];
    run.given = true;
    run.held << Run::Part{userName, part, checks};
    // Behind a part still held it waits too: the file is not asked again
    // for each order (a busy file would make each wait its time-out).
    return run.held.size() == 1 && writeHeldParts(db, run);
}

bool PrintJobWatch::runRecorded(int runKey)
{
    QMutexLocker lock(&m_runMutex);
    const auto run = m_runs.constFind(runKey);
    return run != m_runs.cend() && (run->runId > 0 || !run->held.isEmpty() || run->given);
}

bool PrintJobWatch::storeHeldRun(DatabaseOperator *db, int runKey)
{
    QMutexLocker lock(&m_runMutex);
    const auto run = m_runs.find(runKey);
    return run == m_runs.end() || writeHeldParts(db, *run);
}

bool PrintJobWatch::writeHeldParts(DatabaseOperator *db, Run &run)
{
    while (!run.held.isEmpty()) {
        const Run::Part &part = run.held.first();
        const qint64 runId =
            db ? PrintRunPages::addToRun(db, run.runId, part.counts, part.checks, part.userName) : 0;
        if (runId < 1)
            return false;
        run.runId = runId;
        run.held.removeFirst();
    }
    return true;
}

bool PrintJobWatch::settleNotPrinted(const QString &userName, const QString &systemName,
                                     PrintedOrder &order, PrintedOrderStore::NoticeKind notice)
{
    const QSqlDatabase user = QSqlDatabase::database(userName, false);
    qint64 takeOutId = 0;
    if (!PrintedOrderStore::settleNotPrinted(user, order, notice, &order.noticeId, &takeOutId))
        return false;
    // Taken by the user's file: its part of the run's record follows. What
    // SysConfig.db refuses stays a take-out in the user's file, tried again
    // each round (and at the next start after an exit or a kill); after a
    // refusal the round tries no other (a busy file would make each wait).
    bool refusedBefore = false;
    {
        QMutexLocker lock(&m_mutex);
        refusedBefore = m_takeOutsLeft;
    }
    if (takeOutId > 0
        && (refusedBefore || !takeOut(order, systemName)
            || !PrintedOrderStore::dropTakeOut(user, takeOutId))) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 未打印订单的打印记录未能从打印核对中去除，稍后重试：")
                       + order.number);
        QMutexLocker lock(&m_mutex);
        m_takeOutsLeft = true;
    }
    return true;
}

bool PrintJobWatch::applyTakeOuts(const QString &userName, const QString &systemName)
{
    {
        QMutexLocker lock(&m_mutex);
        m_takeOutsLeft = false;
    }
    const QSqlDatabase user = QSqlDatabase::database(userName, false);
    bool read = false;
    const QList<PrintedOrderStore::TakeOut> pending = PrintedOrderStore::takeOuts(user, &read);
    for (const PrintedOrderStore::TakeOut &takeOutRow : pending) {
        // Once taken, a take-out changes nothing a second time.
        if (!takeOut(takeOutRow.order, systemName)
            || !PrintedOrderStore::dropTakeOut(user, takeOutRow.id)) {
            QMutexLocker lock(&m_mutex);
            m_takeOutsLeft = true;
            return false;
        }
    }
    if (!read) {
        QMutexLocker lock(&m_mutex);
        m_takeOutsLeft = true;
    }
    return read;
}

bool PrintJobWatch::takeOut(const PrintedOrder &order, const QString &systemName)
{
    QMutexLocker lock(&m_runMutex);
    if (order.runKey > 0 && !order.checks.isEmpty()) {
        const auto run = m_runs.find(order.runKey);
        if (run != m_runs.end()) {
            // Its part was never written: it is not written now.
            for (int i = 0; i < run->held.size(); ++i) {
                const Run::Part &part = run->held.at(i);
                if (part.userName == order.userName && !part.checks.isEmpty()
                    && part.checks.first().printTime == order.runTime
                    && part.checks.first().printSequence.toInt() == order.checks.first().first
                    && part.checks.first().waybillNo == order.checks.first().second) {
                    run->held.removeAt(i);
                    return true;
                }
            }
        }
    }
    return PrintedOrderStore::takeOutOfRun(QSqlDatabase::database(systemName, false), order);
}
