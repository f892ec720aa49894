#pragma once

#include "database/DatabaseOperator.h"
#include "database/OrderListRead.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

// The delivery page's reads of its list that are too long for the GUI thread:
// a search's or a filter's condition, which no index serves, passes over
// every order to count the list and to find the rows of a page. They run one
// after the other on a thread of the reader's own, through that thread's
// connection to the user's file, and the answer comes back on the reader's
// thread. Each read takes a ticket (newTicket); a read whose ticket is no
// longer the newest ends at once, and its answer, also one already under way,
// is not handed on: an answer that comes late never overwrites a newer one.
class DeliveryListReader : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        DatabaseOperator::BookRead outcome = DatabaseOperator::BookRead::Failed;
        qint64 steps = 0; // SQLite steps the read took
        OrderListRead::Page page;
        // With a count, the tiles' counters read right after it.
        bool counted = false;
        DatabaseOperator::OrderCounters counters;
    };
    using Done = std::function<void(const Answer &)>;

    explicit DeliveryListReader(DatabaseOperator *db, QObject *parent = nullptr);
    // stop(), for the object goes.
    ~DeliveryListReader() override;

    // Ends the running read (at its next block of steps) and waits for it;
    // no answer comes afterwards and nothing starts. For the user's file that
    // is about to close or change.
    void stop();

    // The ticket of a new read; every read asked before it is stale from now on.
    quint64 newTicket() { return ++m_newest; }
    // Reads asked and not yet answered or dropped (their answers still to come).
    int pending() const { return m_pending; }

    // Reads the page (OrderListRead::read, from the page of
    // start on); done runs on the reader's thread when ticket is still the
    // newest by then. ended runs there after every read, stale or not.
    void read(quint64 ticket, const DatabaseOperator::ListCondition &condition,
              const QString &orderBy, int pageSize, bool count, const OrderListRead::Page &start,
              Done done);

    // Waits until the reads asked so far have ended; their answers are then
    // on their way (they come with the reader's thread's next events).
    void waitForReads() { m_pool.waitForDone(); }

signals:
    // A read ended (answered or dropped); pending() is one less.
    void ended();

private:
    DatabaseOperator *m_db;
    QThreadPool m_pool;
    std::atomic<quint64> m_newest{0};
    std::atomic<bool> m_stopping{false};
    int m_pending = 0;
};
