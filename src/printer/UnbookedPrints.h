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
// followed jobs, PrintedOrderStore::book), and the parts of a run's record
// SysConfig.db refused (held by the job watch). It is held here, in this process, and booked as it was printed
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
    // Parts of a run's record SysConfig.db refused, held by the job watch
    // under the run's key (PrintJobWatch::addToRun) and written here.
    void addRun(DatabaseOperator *db, int runKey);
    // Books what is held for db's user file, in the order it was printed,
    // labels before runs, and stops at the first the files refuse. True when
    // nothing of that file is held any more.
    [[nodiscard]] bool book(DatabaseOperator *db);
    // The numbers of the labels held for db's user file, in print order.
    QStringList labels(DatabaseOperator *db) const;
    // The numbers of the labels held for every user file, in print order
    // (what an exit leaves unbooked).
    QStringList allLabels() const;
    bool isHeld(DatabaseOperator *db) const;
    // An order of the run (PrintedOrder::runKey) is held.
    bool holdsRun(int runKey) const;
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
        int runKey = 0;
    };

    UnbookedPrints() = default;
    static QString fileOf(DatabaseOperator *db);
    void retryLater(DatabaseOperator *db);

    QList<HeldLabel> m_labels;
    QList<HeldRun> m_runs;
    QPointer<DatabaseOperator> m_db; // the last one that held something
    QTimer m_retry;
};
