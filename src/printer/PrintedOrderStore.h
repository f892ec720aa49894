#pragma once

#include "PrintedOrder.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>

// What a printed order writes, on a connection the caller gives (the GUI
// thread's own to the user's file, or the job watch's own to a file it
// follows): its booking, its settling once its jobs ended, and its part of
// the run's records in SysConfig.db. Each is one transaction: whole or
// nothing. Writes of the order's print count take printCountsMutex.
namespace PrintedOrderStore {

// What the clerk is told of an order's settling, kept in print_notice with
// it until told: not printed (why), printed after its unanswered job, and
// as the clerk said of an order whose end the print server could not tell.
// PartlyPrinted: not printed, though some of its labels came out (or may
// have); its failure names them.
enum class NoticeKind
{
    None = 0,
    NotPrinted = 1,
    Confirmed = 2,
    ClerkPrinted = 3,
    ClerkNotPrinted = 4,
    PartlyPrinted = 5
};
struct Notice
{
    qint64 id = 0;
    NoticeKind kind = NoticeKind::None;
    QString number;
    QString failure; // as stored (PrintFailures: in Chinese; an older row's as it stands)
    qint64 printSeq = 0; // the print it tells of (PrintedOrder::printSeq); 0: not known
};

// A print_job_watch of an older file gains the column of the orders'
// traceability records (trace: a JSON object, NULL for none), and the file
// gains trace_pending, print_notice (with the print each notice tells of),
// run_take_out and print_made. True when all are there.
//
// print_made is the program's own record of its prints: a row for each
// print of an order (its number, its row for a piece, its row in
// print_job_watch while it has one), numbered in the order the prints were
// made (seq), whether it stands booked. It is written in the transactions
// that book, settle and take back the print, and a row goes once no notice
// and no followed row of its order may ask about other prints of it; the
// last print of an order that stands booked stays while the order is in
// the file (a later print of it may be cut off).
[[nodiscard]] bool upgrade(const QSqlDatabase &user);

// The orders print_job_watch holds, in booking order; *ok false when it
// could not be read.
QList<PrintedOrder> load(const QSqlDatabase &user, bool *ok = nullptr);

// The order's labels all went: its print_time before and its print count's
// key and codes are read from its row, its print status is raised (when
// order.booked) with order.printTime, and then, with jobs to follow, its row
// in print_job_watch is written (order.id), or, with none (a sink took the
// labels), its print count is queued at once with order.countTime. Its
// traceability record is kept in its row until it settles; of an order
// without jobs it goes to trace_pending at once when pendTrace (else the
// caller reports it). False: nothing written (a full disk, a locked file).
[[nodiscard]] bool book(const QSqlDatabase &user, PrintedOrder &order, bool pendTrace = false);
// An order whose labels some jobs took while its run hands them over: with
// order.booked false, book() writes its row (its print status untouched)
// and, called again as more of them go, replaces it (order.id); its last
// label books it so. The run lets the row go (forget) when the order did
// not go whole: the run tells the clerk of it. Each print is noted in
// print_made as it is first written (order.printSeq), booked or not.
[[nodiscard]] bool forget(const QSqlDatabase &user, qint64 id);
// The prints in print_made no notice and no followed row of their order may
// ask about any more leave it (also when notices were dropped).
[[nodiscard]] bool tidyPrints(const QSqlDatabase &user);
// Every job printed: an order not booked yet is booked now, its print count
// is queued, its traceability record goes to trace_pending, its row goes,
// and the notice for the clerk is kept. Once: an order whose row is gone
// (settled already) changes nothing.
[[nodiscard]] bool settlePrinted(const QSqlDatabase &user, const PrintedOrder &order,
                   NoticeKind notice = NoticeKind::None, qint64 *noticeId = nullptr);
// A job did not print: a booked order's print status goes down by the print
// (its print_time back to what it was, unless it changed since), nothing is
// counted, its row goes, and the notice for the clerk is kept. Its part of
// the run's record in SysConfig.db is to leave that file only after this
// commit: it is kept as a take-out (run_take_out, *takeOutId; 0 for an order
// without one) until takeOutOfRun has taken it and dropTakeOut dropped it.
[[nodiscard]] bool settleNotPrinted(const QSqlDatabase &user, const PrintedOrder &order,
                      NoticeKind notice = NoticeKind::NotPrinted, qint64 *noticeId = nullptr,
                      qint64 *takeOutId = nullptr);
// The take-outs the user's file keeps (each with the user, run time, run
// key, check rows and counts of its order), oldest first; *ok false when
// they could not be read.
struct TakeOut
{
    qint64 id = 0;
    PrintedOrder order;
};
QList<TakeOut> takeOuts(const QSqlDatabase &user, bool *ok = nullptr);
[[nodiscard]] bool dropTakeOut(const QSqlDatabase &user, qint64 id);
// The server cannot tell the end of a job of the order: its booking is
// taken back (as by settleNotPrinted) and its row stays, unbooked, with its
// jobs' states, until the clerk's answer settles it.
[[nodiscard]] bool awaitClerk(const QSqlDatabase &user, const PrintedOrder &order);
// The notices not told yet, oldest first; told ones leave the file.
QList<Notice> notices(const QSqlDatabase &user, bool *ok = nullptr);
[[nodiscard]] bool dropNotices(const QSqlDatabase &user, const QList<qint64> &ids);
// Of the rows ids, those still followed: in the file, with a job whose end
// is not known yet. *ok false when they could not be read.
QSet<qint64> stillFollowed(const QSqlDatabase &user, const QList<qint64> &ids,
                           bool *ok = nullptr);
// Of orders told not printed, the numbers of those printed again since
// their print: a print of the order made after it (print_made, by the
// order the prints were made, never by a clock's text or a list's row)
// that stands booked. Read as the clerk's box is made, so that it speaks
// of each order as it stands.
QSet<QString> printedAgain(const QSqlDatabase &user, const QList<PrintedOrder> &orders);
// Of orders told not printed, the numbers of those an earlier print of
// which still stands: a print of the order made before theirs (print_made,
// by the order the prints were made) that stands booked. The order is
// printed; only the labels of the print told of are to be voided.
QSet<QString> earlierStands(const QSqlDatabase &user, const QList<PrintedOrder> &orders);
// Of orders a run did not print whole, the numbers of those a print of
// which stands booked (print_made): a reprint's earlier print; the order is
// printed. The run's own print of them never stands.
QSet<QString> standing(const QSqlDatabase &user, const QStringList &numbers);
// The jobs' states as they stand (jobs that ended before the others).
[[nodiscard]] bool saveJobs(const QSqlDatabase &user, const PrintedOrder &order);
// Its check rows out of the run stored in SysConfig.db, and what it added to
// the run's counts off the run's row. Once done, its rows are gone and a
// second call changes nothing; so does a call for a run never stored.
[[nodiscard]] bool takeOutOfRun(const QSqlDatabase &system, const PrintedOrder &order);

// The traceability records of orders settled printed that the gateway has
// not taken yet (trace_pending), oldest first, but those of the ids left
// out (a report out has them). *ok false when they could not be read.
struct PendingTrace
{
    qint64 id = 0;
    sTraceabilityInfo record;
};
QList<PendingTrace> pendingTrace(const QSqlDatabase &user, const QSet<qint64> &leftOut = {},
                                 bool *ok = nullptr);
// Records the gateway took leave trace_pending, in one transaction.
[[nodiscard]] bool dropPendingTrace(const QSqlDatabase &user, const QList<qint64> &ids);

} // namespace PrintedOrderStore
