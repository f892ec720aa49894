#pragma once

#include "database/DatabaseOperator.h"

#include <QFuture>
#include <QList>
#include <QSqlError>
#include <QObject>
#include <atomic>
#include <functional>

// Check-all and un-check-all of a whole list, off the GUI thread. The
// statement may rewrite every row of a large order table, so it runs on a
// pool thread with that thread's own connection while the window goes on
// painting, in slices of rows of a short transaction each, so that other
// writers of the file (a window's save, a log line, a sync) wait for a slice
// at most instead of failing. Mark changes that come meanwhile (a row's check
// box, another check-all) wait for the running statement and then run in the
// order they came, so the stored marks end as if each had run alone; reading
// the list (a tile switch, a page jump) does not wait: it sees the marks of
// the slices done so far, and the page is read again when the statement ends.
class CheckAllRunner : public QObject
{
    Q_OBJECT

public:
    explicit CheckAllRunner(DatabaseOperator *db, QObject *parent = nullptr);
    // stop(), for the object goes.
    ~CheckAllRunner() override;

    // Stops a running statement after its current slice (the slices done
    // stay) and waits for that; what was still queued is dropped, and no
    // signal comes for either. Nothing starts afterwards.
    void stop();

    // Marks (checked) or unmarks every row under condition; starts at once,
    // or after what runs and waits before it.
    void start(const DatabaseOperator::ListCondition &condition, bool checked);
    // Runs action at once when nothing runs or waits, else after all of it.
    void whenSettled(std::function<void()> action);
    // Nothing runs and nothing waits.
    bool isSettled() const { return !m_running && m_queue.isEmpty(); }
    // Blocks until the running statement and everything queued behind it have
    // run (their signals included). For callers that must see the marks
    // stored before they go on.
    void settle();

signals:
    // A statement began (the first of a queue, or one after another).
    void started();
    // A statement ended; ok is false when a slice of it was refused (the
    // file's lock held elsewhere past the busy time-out): that slice is rolled
    // back, the ones before it stay.
    // counted: counters holds the tiles' numbers read on the same thread
    // right after it (a pass over the table the GUI thread need not make).
    // reason: why the store refused the slice, in the clerk's words
    // (DatabaseOperator::refusalReason: a full disk, a busy or read-only
    // file; empty when it did not say).
    void finished(bool ok, bool counted, const DatabaseOperator::OrderCounters &counters,
                  const QString &reason);
    // The last queued step has run.
    void settled();

private:
    struct Step
    {
        bool update = false;
        DatabaseOperator::ListCondition condition;
        bool checked = false;
        std::function<void()> action;
    };

    struct Result
    {
        bool ok = false;
        bool counted = false;
        QSqlError failure;
        DatabaseOperator::OrderCounters counters;
    };

    void runQueue();
    void statementDone(quint64 job, const Result &result);

    DatabaseOperator *m_db;
    QList<Step> m_queue;
    QFuture<Result> m_future;
    quint64 m_job = 0;   // the number of the running (or last) statement
    bool m_running = false;
    bool m_draining = false; // inside runQueue: steps it runs may queue more
    std::atomic<bool> m_stop{false}; // stop(): no slice more, nothing starts
};
