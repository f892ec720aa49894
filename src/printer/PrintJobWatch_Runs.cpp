#include "PrintJobWatch.h"

#include "PrintedOrderStore.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <QMutexLocker>
#include <QSqlDatabase>

// The runs' records in SysConfig.db: an order's part written as it is
// booked (owed, kept in the user's file, while that file refuses it), and
// taken out again when the order did not print, only after the user's file
// took its settling.

bool PrintJobWatch::addToRun(DatabaseOperator *db, int runKey, const QString &userName,
                             const PrintHistoryRecord &part, const QList<PrintCheckRecord> &checks,
                             OwedRunPart *owed)
{
    QMutexLocker lock(&m_runMutex);
    Run &run = m_runs[runKey];
    run.given = true;
    if (run.group.isEmpty())
        run.group = OwedRunParts::newGroup();
    // Behind a part owed it is owed too: the file is not asked again for
    // each order, and the parts go in order.
    if (!run.owed && db) {
        const OwedRunParts::ShortLockWait brief(db->systemDatabase());
        const qint64 runId = PrintRunPages::addToRun(db, run.runId, part, checks, userName);
        if (runId > 0) {
            run.runId = runId;
            return true;
        }
    }
    run.owed = true;
    if (owed)
        *owed = OwedRunParts::make(run.group, run.runId, userName, part, checks);
    return false;
}

bool PrintJobWatch::runRecorded(int runKey)
{
    QMutexLocker lock(&m_runMutex);
    const auto run = m_runs.constFind(runKey);
    return run != m_runs.cend() && (run->runId > 0 || run->given);
}

void PrintJobWatch::runKeys(int runKey, qint64 *runId, QString *group)
{
    QMutexLocker lock(&m_runMutex);
    const auto run = m_runs.constFind(runKey);
    *runId = run != m_runs.cend() ? run->runId : 0;
    *group = run != m_runs.cend() ? run->group : QString();
}

bool PrintJobWatch::applyOwedParts(const QString &userName, const QString &systemName)
{
    const bool done = OwedRunParts::apply(QSqlDatabase::database(userName, false),
                                          QSqlDatabase::database(systemName, false));
    QMutexLocker lock(&m_mutex);
    m_owedLeft = !done;
    return done;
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
    return PrintedOrderStore::takeOutOfRun(QSqlDatabase::database(systemName, false), order);
}
