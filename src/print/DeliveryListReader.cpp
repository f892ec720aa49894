/*
 * Queues page reads on a private pool and posts each result back to the object's own thread.
 * Worker and owner share two atomics, the newest ticket and the stop flag; the pending count is
 * touched only outside the worker, in read() and in the posted call, so it needs no lock.
 */
#include "DeliveryListReader.h"

DeliveryListReader::DeliveryListReader(DatabaseOperator *db, QObject *parent)
    : QObject(parent), m_db(db)
{
    m_pool.setMaxThreadCount(1);
}

DeliveryListReader::~DeliveryListReader()
{
    stop();
}

void DeliveryListReader::stop()
{
    // Set before the pool is cleared and waited for: the running read polls this flag through
    // stale, and without it the wait would last until that read had run its full course.
    m_stopping = true;
    m_pool.clear();
    m_pool.waitForDone();
}

void DeliveryListReader::read(quint64 ticket, const DatabaseOperator::ListCondition &condition,
                              const QString &orderBy, int pageSize, bool count,
                              const OrderListRead::Page &start, Done done)
{
    if (m_stopping)
        return;
    ++m_pending;
    DatabaseOperator *db = m_db;
    m_pool.start(
        [this, db, ticket, condition, orderBy, pageSize, count, start, done = std::move(done)] {
            const auto stale = [this, ticket] { return m_stopping || m_newest != ticket; };
            Answer answer;
            answer.outcome = DatabaseOperator::BookRead::Stopped;
            answer.page = start;
            if (!stale() && db) {
                qint64 steps = 0;
                answer.outcome = OrderListRead::read(*db, condition, orderBy, pageSize, count,
                                                     answer.page, {-1, stale, &steps});
                answer.steps = steps;
                // Checked again because a newer ticket may have come during the read; the counters
                // are then not worth another pass.
                answer.counted = count && answer.outcome == DatabaseOperator::BookRead::Done
                                 && !stale() && db->orderCounters(answer.counters);
            }
            if (m_stopping)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, ticket, answer, done] {
                    --m_pending;
                    if (m_newest == ticket && answer.outcome != DatabaseOperator::BookRead::Stopped)
                        done(answer);
                    emit ended();
                },
                Qt::QueuedConnection);
        });
}
