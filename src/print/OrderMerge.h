#pragma once

#include "database/DatabaseOperator.h"

#include <QString>
#include <QStringList>

// The two table operations of the delivery page's "合并订单" and "复制订单"
// buttons, on the checked rows of order_waybill in the user's file. No widget:
// the page shows what they return. Every value goes into the statements bound.
class OrderMerge
{
public:
    explicit OrderMerge(DatabaseOperator *db) : m_db(db) {}

    // ---- merge ----

    // Most pieces one merged order may have: 307 when the grouping text ends
    // in the mainland flow "0", 200 for any other flow.
    static int pieceLimit(const QString &groupingText);
    // The warm zone the rows of a group agree on, from their comma-joined
    // zones (empty parts kept): equal zones give that zone, empty parts before
    // the first zone are passed over, any disagreement gives "".
    static QString commonWarmZone(const QString &zones);
    // "" for the comma-joined list of a group of rows that are all empty
    // (exactly rows - 1 commas), else the list itself.
    static QString emptyWhenCommasOnly(const QString &list, int rows);

    struct MergeResult
    {
        enum Status {
            TooFewRows,     // fewer than two checked unsubmitted rows: nothing done
            NothingToMerge, // every group was a single row: nothing done
            Done,           // the groups were tried; see the lines
        };
        Status status = TooFewRows;
        int mergedGroups = 0; // groups stored as one order (0 after a rollback)
        bool saved = false;   // the run was committed
        bool diskFull = false; // a write of the run was refused for want of disk space
        // Why the store refused a write of the run, in the clerk's words (a
        // full disk, a busy or read-only file); empty when it did not say.
        QString reason;
        QStringList successLines;
        QStringList failureLines;

        // The text of the result dialog (rich text).
        QString text() const;
    };
    // Merges the checked unsubmitted rows that share sender, receiver, payment,
    // service, customs terms and flow into one order per group, in one
    // transaction. boxNumbers: the account enters box numbers (switch 10):
    // the merged order then carries the order-id list and the sign-back flag.
    MergeResult merge(bool boxNumbers);

    // ---- copy ----

    struct CopyResult
    {
        enum Status {
            UnsubmittedRefused, // checked unsubmitted rows (the caller unchecks them), nothing copied
            NothingChecked,     // no checked submitted row
            Copied,
            Failed,             // the statement failed; the table is unchanged
        };
        Status status = NothingChecked;
        int count = 0; // rows copied (the unsubmitted ones for UnsubmittedRefused)
    };
    // The unsubmitted rows a copy refuses, for the caller to uncheck.
    static DatabaseOperator::ListCondition unsubmittedRows();
    // Copies the checked submitted rows as new unsubmitted rows, without
    // their server, waybill and print data, created now (Clock::now()).
    CopyResult copy();

    // The target columns of a copy, in statement order (115).
    static QStringList copyColumns();

private:
    DatabaseOperator *m_db;
};
