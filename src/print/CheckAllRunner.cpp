#include "CheckAllRunner.h"

#include <QtConcurrentRun>

CheckAllRunner::CheckAllRunner(DatabaseOperator *db, QObject *parent) : QObject(parent), m_db(db)
{
}

CheckAllRunner::~CheckAllRunner()
{
    stop();
}

void CheckAllRunner::stop()
{
    m_stop.store(true);
    m_queue.clear();
    // The statement uses the database object and posts to this one: it ends
    // (after the slice it is in) before either goes. Its posted call finds
    // nothing running and does nothing.
    if (m_running) {
        m_future.waitForFinished();
        m_running = false;
    }
}

void CheckAllRunner::start(const DatabaseOperator::ListCondition &condition, bool checked)
{
    if (m_stop.load())
        return;
    Step step;
    step.update = true;
    step.condition = condition;
    step.checked = checked;
    m_queue.append(step);
    runQueue();
}

void CheckAllRunner::whenSettled(std::function<void()> action)
{
    if (isSettled()) {
        action();
        return;
    }
    Step step;
    step.action = std::move(action);
    m_queue.append(step);
}

void CheckAllRunner::settle()
{
    // An action run from the queue must not wait for the queue it is in.
    Q_ASSERT(!m_draining);
    while (!isSettled()) {
        if (m_running) {
            m_future.waitForFinished();
            statementDone(m_job, m_future.result());
        } else if (m_draining) {
            return;
        } else {
            runQueue();
        }
    }
}

void CheckAllRunner::runQueue()
{
    if (m_draining)
        return; // the loop below goes on with what was just queued
    m_draining = true;
    while (!m_running && !m_queue.isEmpty()) {
        Step step = m_queue.takeFirst();
        if (!step.update) {
            step.action();
            continue;
        }
        m_running = true;
        const quint64 job = ++m_job;
        emit started();
        DatabaseOperator *db = m_db;
        m_future = QtConcurrent::run([this, db, job, condition = step.condition,
                                      checked = step.checked] {
            Result result;
            if (db)
                db->clearUserFileWriteError();
            result.ok = db && db->checkOrdersUnder(condition, checked, &m_stop);
            if (db && !result.ok)
                result.failure = db->userFileWriteError();
            result.counted = result.ok && db->orderCounters(result.counters);
            QMetaObject::invokeMethod(
                this, [this, job, result] { statementDone(job, result); }, Qt::QueuedConnection);
            return result;
        });
    }
    m_draining = false;
    if (isSettled())
        emit settled();
}

void CheckAllRunner::statementDone(quint64 job, const Result &result)
{
    // settle() may have taken this statement's end already.
    if (!m_running || job != m_job)
        return;
    m_running = false;
    emit finished(result.ok, result.counted, result.counters,
                  DatabaseOperator::refusalReason(result.failure));
    runQueue();
}
