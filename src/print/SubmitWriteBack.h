#pragma once

#include "ServerOrderJson.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DatabaseOperator;

// The write-back of one reply to a submit batch, without the page: the
// refusals' messages and the accepted orders stored in place of their
// unsubmitted rows, in one transaction of the user's file.
//
// Nothing the file holds of a reply is handed on before its commit. A
// transaction that fails (a refused commit, or one SQLite ended by itself on
// a full disk) leaves the file as it was before the reply: every order the
// reply accepted keeps its unsubmitted row and its note of sending, and is
// listed as unkept; the new rows' seq_ids it made were never there (SQLite
// gives them out again) and none is in the result. The refused orders stay
// listed as refused (the gateway refused them whatever the file holds);
// their messages are not kept.
namespace SubmitWriteBack {

// An accepted order the file holds: the unsubmitted row it was sent from,
// its new row and its number.
struct Stored
{
    int sentSeqId = 0;
    int newSeqId = 0;
    QString orderId;
    QString waybillNo;
};

// An order the gateway made a waybill for that the file does not hold.
struct Unkept
{
    int seqId = 0;
    QString orderId;
    QString waybillNo;
};

struct Result
{
    // The reply's writes are in the file (true also when it had none).
    bool committed = true;
    // The first write that failed, and whether the disk was full (set
    // whenever committed is false).
    QString failure;
    bool diskFull = false;
    // Why the store refused it, in the clerk's words (a full disk, a busy or
    // read-only file; DatabaseOperator::refusalReason), empty when it did
    // not say. failure is the store's own text, for the log.
    QString reason;
    QList<Stored> stored;
    QList<Unkept> unkept;
    // The refused orders (0 for an answer naming no order sent), by the
    // reply's "orderType": 0 mainland, any other value overseas.
    QList<int> refusedMainland;
    QList<int> refusedSeas;
    // The reply accepted at least one order.
    bool accepted = false;
    // The numbers of the stored orders, for the address book.
    QStringList storedNumbers() const;
};

// Applies the reply to the batch that sent sentSeqIds: an answer naming
// another order reads as one naming none. storedBefore: the numbers the
// submission's earlier replies stored (an element with one of them gets no
// second row). mask: how the order objects are read.
Result apply(DatabaseOperator &db, const QJsonObject &reply, const QList<int> &sentSeqIds,
             const QSet<QString> &storedBefore, const OrderMaskFlags &mask);

} // namespace SubmitWriteBack
