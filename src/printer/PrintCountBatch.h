#pragma once

#include "database/PrintCountRecord.h"

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>

class DatabaseOperator;
struct GatewayReply;

// The print counts as the gateway takes them: batches of 20, their bodies,
// and which rows a reply lets leave tb_job_print_counts. The background
// uploader and the delivery page's upload before a search both send through
// these; each decides itself what a failed batch means for the rest.
namespace PrintCountBatch {

constexpr int kBatchSize = 20;
// How long the background upload, when it is destroyed with a batch out,
// waits for the batch's reply: the gateway may have taken its counts, and
// what it took leaves the table, else the next upload would send it again.
// A batch not answered by then is given up; its rows stay. (The end of a
// session does not destroy it: its batch waits for its own time-out.)
constexpr int kSessionEndWaitMs = 1000;

// Kinds "0" and "1" go to sendOrderWaybill/f60, kind "2" (grabbed orders) to
// hrxOrderService/updatePrintNum.
constexpr char kListedPath[] = "/kx_nqp_deliver/sendOrderWaybill/f60";
constexpr char kGrabbedPath[] = "/kx_nqp_toolbox/hrxOrderService/updatePrintNum";
QString path(bool grabbed);
// The records cut into batches of kBatchSize, in order.
QList<QList<PrintCountRecord>> batches(const QList<PrintCountRecord> &records);
// [{"seqId","printStatus","printTime","printType"}] or, for grabbed orders,
// [{"seqId","printStatus","printTime","clientCode","customerCode"}], compact.
// The print time goes as the row keeps it: China time, made so when the
// print was counted (whatever zone this machine is in now).
QByteArray body(const QList<PrintCountRecord> &batch, bool grabbed);
// The waybill numbers of the batch, each once, in order.
QStringList numbers(const QList<PrintCountRecord> &batch);

// What the reply to one batch says.
struct Answer
{
    enum Kind {
        // "success" true: every row of the batch was taken.
        Accepted,
        // A refusal without counts, a "success" that is no boolean, or a body
        // that says nothing readable: no row goes.
        Unreadable,
        // Counts with refusals that the reply does not name, or names by a
        // key the batch did not send (another key, or a sent one with
        // blanks, in another case or with other digits), or counts that do
        // not add up to the keys it names (more refused than named, fewer
        // accepted than left unnamed): no row goes.
        Unnamed,
        // Counts, with the refused numbers (if any) named by the keys sent:
        // the others go.
        Counted,
    };
    Kind kind = Unreadable;
    int accepted = 0;              // the gateway's count; the batch's numbers when Accepted
    int failed = 0;                // the gateway's count; the batch's numbers when Unreadable
    QStringList refused;           // the numbers named as refused, as named
    QList<PrintCountRecord> taken; // the rows that may leave the table
};
Answer read(const GatewayReply &reply, const QList<PrintCountRecord> &batch);

// The counts out at the gateway, across the process. An upload (the
// background one or a page's) claims the rows it reads, and no other upload
// reads a claimed row until it is released: a count is never out twice. The
// rows are read and claimed in one step under printCountsMutex, so a row
// that a reply has just taken off is read as it now stands. Released rows
// that no reply took stay in the table for the next upload.
//
// The unclaimed rows of the kinds (waybillType values), now claimed by owner
// (the upload).
QList<PrintCountRecord> claim(DatabaseOperator *db, const QList<int> &kinds, const void *owner);
// The rows of the keys (number and kind) of rows, as the table now holds
// them, that are still there and unclaimed, in that order, now claimed by
// owner: one batch of an upload that goes batch by batch.
QList<PrintCountRecord> claimOf(DatabaseOperator *db, const QList<PrintCountRecord> &rows,
                                const void *owner);
// Lets the rows go that owner holds; the others (released before, or since
// claimed by another upload) are left as they are.
void release(const QList<PrintCountRecord> &rows, const void *owner);
// The rows of rows that from holds are now held by to: a batch out that
// outlives the upload that sent it (PrintCountPost::detach).
void handOver(const QList<PrintCountRecord> &rows, const void *from, const void *to);
// Takes what a reply accepted off the table (DatabaseOperator::
// deletePrintCounts) under printCountsMutex.
[[nodiscard]] bool takeOff(DatabaseOperator *db, const QList<PrintCountRecord> &taken);

// Take-offs the file refused (a full disk): the gateway has accepted the
// rows, so they must never go again, yet they are still in the table. The
// rows pass from owner to the held take-off, whose claim keeps every upload
// from reading them, and no upload of that file sends anything until the
// take-off has been written (settleTakeOffs, which the uploads call before
// they send). What a held take-off takes off is, as ever, the count that
// was sent: prints counted meanwhile stay for the next upload. Held in this
// process: across the uploads of every user, sessions and threads.
void holdTakeOff(const QString &filePath, const QString &key,
                 const QList<PrintCountRecord> &taken, const void *owner);
// Tries the held take-offs of the file again (on the calling thread, on a
// connection of its own); true when none of that file is held any more.
// *failure: the store's answer to the one the file refused (for
// DatabaseOperator::refusalReason).
[[nodiscard]] bool settleTakeOffs(const QString &filePath, QSqlError *failure = nullptr);
// Whether a take-off of the file is held.
[[nodiscard]] bool takeOffHeld(const QString &filePath);
// Tries the held take-offs of every file again; how many stay held.
int settleAllTakeOffs();
// How many of the held take-offs hold a count the gateway adds to what it
// has (the order list's and child waybills', kinds "0" and "1"): sent again
// by a later process, such a count is counted twice. A grabbed order's count
// is its whole count and changes nothing when sent again.
int heldAddingTakeOffs();

// The error lines of the log: an unreadable reply with the batch's numbers,
// and the refused numbers of a counted reply.
QString unreadableLogText(const GatewayReply &reply, const QStringList &numbers);
QString refusedLogText(const QStringList &refused);

} // namespace PrintCountBatch
