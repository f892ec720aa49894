#pragma once

#include "database/PrintHistoryRecord.h"
#include "database/ShortLockWait.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// A part of a run's record (its 打印历史 counts and 打印核对 lines) that
// SysConfig.db refused (a full disk, a file another program holds). It waits
// in the user's file (run_owed), kept in the transaction that books its
// order, and goes to SysConfig.db later: from the job watch's thread each
// round (at the next start too, after an exit or a kill), and before a print
// run. Written once: SysConfig.db keeps its token with what it added
// (PrintRunPages::addOwedToRun), so a part written and not yet dropped from
// the user's file (a kill between the two commits) adds nothing again.
struct OwedRunPart
{
    QString token;    // its own key
    QString runGroup; // its run's key, the same for every part of the run
    qint64 runId = 0; // the run's row when a part before it was written; 0: none
    QString userName;
    PrintHistoryRecord counts; // the run's print time and the counts it adds
    QList<PrintCheckRecord> checks;
};

namespace OwedRunParts {

// The time a write of the GUI thread waits at most for a file's lock before
// what it writes is left owed: a run's part SysConfig.db refuses (kept in
// the user's file, written later), a booking or a retry the user's file
// refuses (held in UnbookedPrints, written later). No window waits for a
// file another program holds.
constexpr int kLockWaitMs = kShortLockWaitMs;

// While it lives, the connection waits at most kLockWaitMs for a lock another
// program holds (one of the program's own as long as its busy time-out).
using ShortLockWait = ::ShortLockWait;

// A new part of the run runGroup (a token of its own).
OwedRunPart make(const QString &runGroup, qint64 runId, const QString &userName,
                 const PrintHistoryRecord &counts, const QList<PrintCheckRecord> &checks);
// A new key for a run's group.
QString newGroup();

// The user's file gains run_owed. True when it is there.
[[nodiscard]] bool upgrade(const QSqlDatabase &user);
bool hasTable(const QSqlDatabase &user);
// Keeps the part in the user's file (in the caller's transaction, if any).
[[nodiscard]] bool keep(const QSqlDatabase &user, const OwedRunPart &part);
// The parts kept, oldest first, each with its row; *ok false when unread.
QList<QPair<qint64, OwedRunPart>> load(const QSqlDatabase &user, bool *ok = nullptr);
// How many parts the user's file keeps (0 when it cannot tell).
int count(const QSqlDatabase &user);
// The part of the order (its run's time and its check rows) leaves the
// user's file: its order did not print (in the caller's transaction).
[[nodiscard]] bool dropOrder(const QSqlDatabase &user, const QString &userName,
                             const QString &runTime, const QVector<QPair<int, QString>> &checks);
// Writes the parts kept into system in order, each dropped from the user's
// file once written; stops at the first refused. True when none is left.
[[nodiscard]] bool apply(const QSqlDatabase &user, const QSqlDatabase &system);

} // namespace OwedRunParts
