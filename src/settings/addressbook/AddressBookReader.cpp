/*
 * Moves long address-book reads off the calling thread onto a pool, while the answers come back
 * through the event loop of the thread this object lives in. Each public read packs its arguments
 * by value into a lambda and hands it to run(), which alone deals with staleness and delivery. The
 * per-kind counters and the stop flag are atomic because the worker polls them while other threads
 * change them.
 */
#include "AddressBookReader.h"

AddressBookReader::AddressBookReader(DatabaseOperator *db, QObject *parent)
    : QObject(parent), m_db(db)
{
    // With a single worker, reads run one at a time in the order asked, page and count reads
    // alike.
    m_pool.setMaxThreadCount(1);
}

AddressBookReader::~AddressBookReader()
{
    // The flag comes first so that a running read sees itself as stale; clear() then drops the
    // queued ones. The wait must finish here, since the worker still reads members that are
    // destroyed before m_pool.
    m_stopping = true;
    m_pool.clear();
    m_pool.waitForDone();
}

quint64 AddressBookReader::newTicket(Kind kind)
{
    // Each kind counts separately from 1, so a new count read does not make a page read stale.
    return ++m_newest[kind];
}

void AddressBookReader::readPage(quint64 ticket, const DatabaseOperator::AddressBookFilter &filter,
                                 const DatabaseOperator::AddressBookOrder &order, int page,
                                 bool checkedFirst, Done done)
{
    DatabaseOperator *db = m_db;
    run(PageRead, ticket,
        [db, filter, order, page, checkedFirst](const DatabaseOperator::BookReadLimit &limit) {
            Answer answer;
            answer.outcome =
                db->addressBookPageIds(filter, order, page, checkedFirst, answer.ids, limit);
            return answer;
        },
        std::move(done));
}

void AddressBookReader::readCounts(quint64 ticket,
                                   const DatabaseOperator::AddressBookFilter &filter,
                                   bool withDefault, Done done)
{
    DatabaseOperator *db = m_db;
    run(CountRead, ticket,
        [db, filter, withDefault](const DatabaseOperator::BookReadLimit &limit) {
            Answer answer;
            answer.outcome = db->addressBookCounts(filter, withDefault, answer.counts, limit);
            return answer;
        },
        std::move(done));
}

void AddressBookReader::readDefaultPosition(quint64 ticket, int addressType,
                                            const DatabaseOperator::AddressBookOrder &order,
                                            Done done)
{
    DatabaseOperator *db = m_db;
    // Sharing PageRead's tickets lets a newer page request supersede this lookup, and the reverse.
    run(PageRead, ticket,
        [db, addressType, order](const DatabaseOperator::BookReadLimit &limit) {
            Answer answer;
            answer.outcome = db->defaultAddressPosition(addressType, order, &answer.position, limit);
            return answer;
        },
        std::move(done));
}

void AddressBookReader::run(Kind kind, quint64 ticket,
                            std::function<Answer(const DatabaseOperator::BookReadLimit &)> read,
                            Done done)
{
    m_pool.start([this, kind, ticket, read = std::move(read), done = std::move(done)] {
        const auto stale = [this, kind, ticket] {
            return m_stopping || m_newest[kind] != ticket;
        };
        if (stale())
            return;
        qint64 steps = 0;
        Answer answer = read({-1, stale, &steps});
        answer.steps = steps;
        // Only a stopped read is dropped here; a failed one still reaches done with its outcome.
        if (answer.outcome == DatabaseOperator::BookRead::Stopped)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, kind, ticket, answer, done] {
                // Checked again on delivery, as a newer ticket may have been taken while the
                // answer sat in the event queue.
                if (m_newest[kind] == ticket)
                    done(answer);
            },
            Qt::QueuedConnection);
    });
}

void AddressBookReader::waitForReads()
{
    m_pool.waitForDone();
}
