#pragma once

#include "database/DatabaseOperator.h"

#include <QObject>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>

// The reads of an address-book page that are too long for the GUI thread (a
// page far down, a sort or a search over a large book, the book's counts,
// the place of the default entry).
// They run one after the other on a thread of the reader's own, through that
// thread's connection to the user's file, and each answer comes back on the
// reader's thread. Every read of a kind, on whichever thread it runs, takes a
// ticket first (newTicket); a read whose ticket is no longer the newest of
// its kind ends at once, and its answer, also one already under way, is
// dropped: an answer that comes late never overwrites a newer one.
class AddressBookReader : public QObject
{
    Q_OBJECT

public:
    enum Kind { PageRead = 0, CountRead = 1 };
    static constexpr int kKinds = 2;

    struct Answer
    {
        DatabaseOperator::BookRead outcome = DatabaseOperator::BookRead::Failed;
        qint64 steps = 0; // SQLite steps the read took
        QVector<int> ids; // a page's seq_ids
        DatabaseOperator::AddressBookCounts counts;
        int position = 0; // the default entry's place in the list (from 1)
    };
    using Done = std::function<void(const Answer &)>;

    explicit AddressBookReader(DatabaseOperator *db, QObject *parent = nullptr);
    // Ends the running read and waits for it; no answer comes afterwards.
    ~AddressBookReader() override;

    // The ticket of a new read of the kind; every read of that kind asked
    // before it is stale from now on.
    quint64 newTicket(Kind kind);

    // done runs on the reader's thread, only when ticket is still the newest
    // of its kind by then.
    void readPage(quint64 ticket, const DatabaseOperator::AddressBookFilter &filter,
                  const DatabaseOperator::AddressBookOrder &order, int page, bool checkedFirst,
                  Done done);
    void readCounts(quint64 ticket, const DatabaseOperator::AddressBookFilter &filter,
                    bool withDefault, Done done);
    // A page read: where the default entry stands (the page to show next).
    void readDefaultPosition(quint64 ticket, int addressType,
                             const DatabaseOperator::AddressBookOrder &order, Done done);

    // Waits until the reads asked so far have ended; their answers are then
    // on their way (they come with the reader's thread's next events).
    void waitForReads();

private:
    void run(Kind kind, quint64 ticket,
             std::function<Answer(const DatabaseOperator::BookReadLimit &)> read, Done done);

    DatabaseOperator *m_db;
    QThreadPool m_pool;
    std::atomic<quint64> m_newest[kKinds] = {};
    std::atomic<bool> m_stopping{false};
};
