#pragma once

#include "PrintedOrder.h"
#include "database/PrintHistoryRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class DatabaseOperator;

// What went to the printer and the user's file refused to book (a full
// disk): each order's print status and queued print count (or its row of
// followed jobs, PrintedOrderStore::book) with the parts of its run's record
// SysConfig.db refused, and a run's part that the user's file refused to keep
// for SysConfig.db (OwedRunParts). It is held here, in this process, and booked as it was printed
// (its print time) as soon as the files take it: before the next print run
// prints anything (PrintBillDialog), and every kRetryMs meanwhile. Each order
// is booked once: its count reaches the gateway once, and only when the jobs
// that carried its labels printed (PrintJobWatch follows them from then on),
// and so does its traceability record, never before it is booked.
// Held per user file; only the DatabaseOperator that has that user's file
// open books it. Lives on the GUI thread.
class UnbookedPrints : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 30000;

    // A printed label: a main waybill by its number (spaces taken out), or
    // the row seqId of the table for a label printed as one piece.
    struct Label
    {
        QString tableName;
        QString waybillNo;
        int seqId = -1;
        QString printTime;
    };

    static UnbookedPrints *instance();

    // A label booked on its own (nothing followed), printed at label.printTime.
    void addLabel(DatabaseOperator *db, const Label &label);
    // An order whose labels all went.
    void addOrder(DatabaseOperator *db, const PrintedOrder &order);
    // A part of a run's record SysConfig.db refused: kept in the user's file
    // (OwedRunParts), or held here while that file refuses it too. Either
    // way written to SysConfig.db at the retries.
    void addRunPart(DatabaseOperator *db, const OwedRunPart &part);
    // Parts are owed in db's user file: the retries write them.
    void retry(DatabaseOperator *db) { retryLater(db); }
    // Books what is held for db's user file, in the order it was printed,
    // labels before runs' parts, and stops at the first the file refuses;
    // then writes the runs' parts the file keeps to SysConfig.db, waiting
    // for its lock only briefly (OwedRunParts::kLockWaitMs). True when
    // nothing of that file is held or owed any more.
    [[nodiscard]] bool book(DatabaseOperator *db);
    // The numbers of the labels held for db's user file, in print order.
    QStringList labels(DatabaseOperator *db) const;
    // The numbers of the labels held for every user file, in print order
    // (what an exit leaves unbooked).
    QStringList allLabels() const;
    // Something of db's user file is held here, or its runs' parts are owed
    // in the file.
    bool isHeld(DatabaseOperator *db) const;
    // The print times of the runs a part of whose record is held here only
    // (what an exit loses of the runs' records).
    QStringList heldRunTimes() const;
    // An order of the run (PrintedOrder::runKey) is held.
    bool holdsRun(int runKey) const;
    // The parts of the record of run runGroup held here for db's user file:
    // those of its held orders, then those the file refused to keep.
    QList<OwedRunPart> heldParts(DatabaseOperator *db, const QString &runGroup) const;
    int heldCount() const { return m_labels.size() + m_runs.size(); }
    // Forgets everything (tests).
    void clear();

private:
    struct HeldLabel
    {
        QString filePath;
        PrintedOrder order;
    };
    struct HeldRun
    {
        QString filePath;
        OwedRunPart part;
    };

    UnbookedPrints() = default;
    static QString fileOf(DatabaseOperator *db);
    void retryLater(DatabaseOperator *db);

    QList<HeldLabel> m_labels;
    QList<HeldRun> m_runs;
    QPointer<DatabaseOperator> m_db; // the last one that held something
    QTimer m_retry;
};
