#pragma once

#include "database/DatabaseOperator.h"

#include <QList>
#include <QSqlError>
#include <QString>
#include <QVector>

#include <functional>

// A delete that may take a large share of the user's order tables (every
// checked order, the hourly purge), run in the short transactions of
// SlicedWrite so the write lock of the file changes hands between them:
// another writer (the GUI thread storing a click, a reply) waits for one
// slice at most, never for the whole delete. A slice that fails is rolled
// back alone, the slices before it stay done.
//
// The steps run in the order they were added, each on the calling thread's
// own connection to the user's file.
class SlicedDelete
{
public:
    // Told after each slice: the share done so far (done of total, in the
    // plan's own units). Returning false ends the run there.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Every row of table that meets condition (every row for an empty one),
    // in slices of consecutive rowids. The table name is the program's own.
    void addRows(const QString &table, const DatabaseOperator::ListCondition &condition = {});
    // The order_waybill rows of these seq_ids.
    void addOrders(const QList<int> &seqIds);

    bool isEmpty() const { return m_steps.isEmpty(); }

    // Runs every step. A step whose slice fails ends there and the next step
    // still runs. True when every step ran to its end.
    [[nodiscard]] bool run(DatabaseOperator *db, const Progress &progress = {});

    // Rows deleted by the last run(): those of the slices committed, never
    // of a slice rolled back.
    qint64 deleted() const { return m_deleted; }
    // The write of the last run() that failed (an invalid error when none),
    // whether it met a full disk, and why the store refused it in the
    // clerk's words (DatabaseOperator::refusalReason: a full disk, a busy or
    // read-only file; empty for any other failure).
    QSqlError failure() const { return m_failure; }
    bool diskFull() const;
    QString reason() const { return DatabaseOperator::refusalReason(m_failure); }
    // The run ended early because progress said so.
    bool stopped() const { return m_stopped; }

private:
    struct Step
    {
        enum Kind { Rows, Orders } kind = Rows;
        QString table;
        DatabaseOperator::ListCondition condition;
        QVector<qint64> ids;
        // Filled at the start of run(): the rowid span of a Rows step.
        qint64 first = 0, last = -1;
        bool readable = true; // false: the table could not be read
    };

    bool runRows(const QSqlDatabase &conn, const Step &step);
    bool runOrders(const QSqlDatabase &conn, QVector<qint64> ids, qint64 units);
    // Counts units more done and tells the progress; false when it says stop.
    bool advance(qint64 units);

    QList<Step> m_steps;
    Progress m_progress;
    qint64 m_done = 0, m_total = 0, m_deleted = 0;
    qint64 m_pending = 0; // rows of the slice not yet committed
    bool m_stopped = false;
    QSqlError m_failure;
};
