#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

class QSqlDatabase;

// The print state the program holds of orders whose prints the gateway does
// not know yet. The gateway counts a print only once its count has reached
// it; until then its records say an order printed here is unprinted (or
// printed fewer times). While a job of the order is still followed
// (print_job_watch) or its print count waits (tb_job_print_counts: not sent,
// out without an answer, or refused), its row is where the program holds its
// print state: the row stays through the purge (at a start and every hour)
// and through a 查询 that does not bring the order back, and a list of the
// gateway's records that replaces it leaves the row's print_status and
// print_time as they were. Once the jobs ended and the count went, the
// gateway's record is taken whole and the row goes as any other. Both are
// read and written in the caller's transaction (each statement of the purge,
// the replacement's own), so that a settling on another connection is seen
// either before or after it, never in between.
namespace HeldPrintState {

struct Row
{
    QString key;     // the order's waybill_no (order_waybill), ser_seq_id (tb_child_print)
    qint64 seqId = 0;
    QVariant printStatus;
    QVariant printTime;
};

// SQL conditions on a row held so, for the statements that delete rows
// wholesale (such a row stays): of order_waybill, named row in the statement
// (the table's name or its alias), and of tb_child_print, named by its table.
QString orderHeld(const QString &row);
QString childHeld();

// The submitted rows of order_waybill held so. *ok false when they could not
// be read.
QVector<Row> ofOrders(const QSqlDatabase &db, bool *ok);
// Their print state back on the submitted rows of the same numbers.
[[nodiscard]] bool restoreOrders(const QSqlDatabase &db, const QVector<Row> &held);

// The child waybills page empties its table at each 查询 before the
// gateway's pages come: the print state of its rows held so is kept in
// tb_child_print_held (with the row's seq_id, by which a piece's jobs book
// it, and its number) until the row is stored again, and so is that of rows
// kept there before that are still held. In the transaction of the emptying.
[[nodiscard]] bool keepChildren(const QSqlDatabase &db);
// The print state held of the child waybill with that server key: its row's
// (a row being replaced) or the one kept when the table was emptied, when
// its jobs are still followed or its count waits. *found false when it is
// not held; *ok false when the file could not be read.
Row child(const QSqlDatabase &db, const QString &serSeqId, bool *found, bool *ok);
// After the gateway's record was stored in the row of that server key: the
// held print state back on it, and its seq_id back where no other row has
// taken it.
[[nodiscard]] bool restoreChild(const QSqlDatabase &db, const Row &held);
// Nothing kept for the key any more (its row is stored again).
[[nodiscard]] bool dropChild(const QSqlDatabase &db, const QString &serSeqId);

// The scan-print page empties scan_order_waybill at each start: the print
// state of its rows held so is kept in scan_order_waybill_held (by number,
// with the row's server key, by which a waiting count names it) until the
// number is scanned again, and so is that of rows kept there before that are
// still held. In the transaction of the emptying.
[[nodiscard]] bool keepScanned(const QSqlDatabase &db);
// The print state the program holds of the order with that number, for the
// gateway's record of it stored by the scan-print page: the one kept when the
// table was emptied, else that of its submitted row of order_waybill, when
// its jobs are still followed or its count waits. *found false when it is not
// held; *ok false when the file could not be read.
Row scanned(const QSqlDatabase &db, const QString &waybillNo, bool *found, bool *ok);
// Nothing kept for the number any more (its row is stored again).
[[nodiscard]] bool dropScanned(const QSqlDatabase &db, const QString &waybillNo);

} // namespace HeldPrintState
