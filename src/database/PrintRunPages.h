#pragma once

// Pages of the print history and print check dialogs, read from SysConfig.db
// for the session's user. The user name and print time are bound; a page is
// left as an active query for the dialogs' query models.

#include "PrintHistoryRecord.h"

#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <QString>

class DatabaseOperator;

class QSqlDatabase;

namespace PrintRunPages {

// Brings the run tables of a SysConfig.db written by an older version up to
// date, keeping every row: print_history_table was keyed by print_time
// (a second run of the same second lost its row) and gains run_id as its
// key; print_check_table gains run_id, empty on the rows kept. Nothing to do
// on a current file.
bool upgradeTables(const QSqlDatabase &db);


// One page of the user's print runs, newest first: columns
// invoice_waybill_counts, rowNum (1 for the user's newest run), print_time,
// waybill_counts, mother_child_counts.
bool historyPage(DatabaseOperator *db, int page, int pageSize, QSqlQuery &query);
// The number of the user's runs; -1 when the query failed.
int historyCount(DatabaseOperator *db);
// The key of the user's run at rowNum of those pages; 0 when there is none.
qint64 historyRunId(DatabaseOperator *db, int rowNum);
// The key of the user's newest run of printTime (the one just stored); 0
// when there is none.
qint64 newestRunAt(DatabaseOperator *db, const QString &printTime);
// A print run of userName, whole or not at all: its history row and its
// labels, keyed to that row. The row's key; 0 when the file refused it
// (nothing written).
qint64 storeRun(DatabaseOperator *db, const PrintHistoryRecord &history,
                const QList<PrintCheckRecord> &checks, const QString &userName);
// What one order of a print run of userName adds to the run's record, whole
// or not at all: its counts (part's, added to the run's row runId, or a new
// row of part.printTime when runId is 0 or its row is gone) and its labels,
// keyed to that row. The row's key; 0 when the file refused it (nothing
// written).
[[nodiscard]] qint64 addToRun(DatabaseOperator *db, qint64 runId, const PrintHistoryRecord &part,
                              const QList<PrintCheckRecord> &checks, const QString &userName);
// A part the file refused before and that was kept elsewhere meanwhile
// (token: its own key; runGroup: its run's), added as addToRun adds it on
// the connection db, once: a part whose token the file knows adds nothing
// again. A part of a run whose row is not known (runId 0) goes to the row
// an earlier part of runGroup went to. The row's key; 0 when refused.
[[nodiscard]] qint64 addOwedToRun(const QSqlDatabase &db, const QString &token,
                                  const QString &runGroup, qint64 runId,
                                  const PrintHistoryRecord &part,
                                  const QList<PrintCheckRecord> &checks, const QString &userName);
// Gives the user's labels of printTime that no run claims yet to the run.
bool claimRunLabels(DatabaseOperator *db, const QString &printTime, qint64 runId);
// The counts of the user's run runId into record (its print time too), as
// DatabaseOperator::loadPrintHistory reads them; false when there is none.
bool loadRun(DatabaseOperator *db, qint64 runId, PrintHistoryRecord &record);
// The labels of the user's run, nine values each, as
// DatabaseOperator::loadPrintChecks gives them; false when there are none.
bool runLabels(DatabaseOperator *db, const QString &printTime, qint64 runId,
               QList<QList<QVariant>> &rows);
// One page of the user's labels of the run at printTime, in stored order:
// id, user_name, print_sequence, print_lable, waybill_no, se_name, re_name,
// package_counts, is_signback_waybill, is_invoice_waybill, print_time.
// With a runId, the labels of that run (a label kept before runs had keys is
// found by its time).
bool checkPage(DatabaseOperator *db, const QString &printTime, int page, int pageSize,
               QSqlQuery &query, qint64 runId = 0);
// The number of those labels; -1 when the query failed.
int checkCount(DatabaseOperator *db, const QString &printTime, qint64 runId = 0);

// Of the parts of the run runGroup kept elsewhere until the file took them
// (addOwedToRun): the tokens of those it took, and the run rows they went
// to. False when they could not be read (none taken: true, both empty).
bool owedTaken(const QSqlDatabase &db, const QString &runGroup, QSet<QString> &tokens,
               QSet<qint64> &runIds);
// The user's runs runIds as one: their counts added into counts (print
// time: the first's) and their labels appended to rows, in stored order, as
// checkPage gives them (id, user_name, print_sequence, print_lable,
// waybill_no, se_name, re_name, package_counts, is_signback_waybill,
// is_invoice_waybill, print_time). False when they could not be read.
bool runsRecord(DatabaseOperator *db, const QList<qint64> &runIds, PrintHistoryRecord &counts,
                QList<QVariantList> &rows);
// A page of rows held elsewhere (the columns of checkPage) as a query of db
// that reads no table, for the dialogs' query models.
bool rowsPage(const QSqlDatabase &db, const QList<QVariantList> &rows, QSqlQuery &query);

} // namespace PrintRunPages
