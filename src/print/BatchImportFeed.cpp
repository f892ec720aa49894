/*
 * Passes rows from a reading thread to the import through a bounded queue. readAll() adds rows
 * while there is room, take() removes them in order, and one mutex and one condition variable
 * serve both sides, so each change of the queue or of m_stop and m_ended is followed by
 * notify_all().
 */
#include "BatchImportFeed.h"

#include "common/ImportRowStream.h"

namespace {

std::function<void(int)> &rowQueuedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void ImportRowFeed::setRowQueuedHook(std::function<void(int)> hook)
{
    rowQueuedHook() = std::move(hook);
}

// A capacity of 0 would leave the reader waiting for room for ever, so it is raised to 1.
ImportRowFeed::ImportRowFeed(const QString &path, int capacity)
    : m_path(path), m_capacity(size_t(qMax(capacity, 1)))
{
}

ImportRowFeed::~ImportRowFeed()
{
    // stop() has to come first: a reader waiting on a full queue would otherwise not end, and
    // join() would hang.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void ImportRowFeed::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

void ImportRowFeed::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { readAll(); });
}

void ImportRowFeed::readAll()
{
    ImportRowStream stream;
    const bool ok = stream.read(m_path, [this, &stream](QVariantList &row, double position) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_rows.size() < m_capacity; });
        if (m_stop)
            return false;
        m_firstRow = stream.firstRow();
        m_rows.push_back({std::move(row), position});
        // Unlocked before the hook runs, so a hook can ask the feed for its state without a
        // deadlock.
        lock.unlock();
        m_changed.notify_all();
        ++m_queued;
        if (rowQueuedHook())
            rowQueuedHook()(m_queued);
        return true;
    });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set together with the result under one lock, so a waiter that sees the end also finds
        // the error.
        m_ended = true;
        m_failed = !ok;
        m_error = stream.errorString();
        m_reason = stream.reason();
        m_limitHit = stream.limitHit();
    }
    m_changed.notify_all();
}

bool ImportRowFeed::waitForRows(int count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // count must not exceed the capacity: the reader would wait for room while this waits for
    // rows.
    m_changed.wait(lock, [&] { return m_ended || m_stop || m_rows.size() >= size_t(count); });
    return !m_stop && m_rows.size() >= size_t(count);
}

bool ImportRowFeed::take(int max, ImportRows *out, double *position)
{
    int taken = 0;
    while (taken < max) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended || m_stop || !m_rows.empty(); });
        if (m_stop || m_rows.empty())
            break;
        // With 300 rows queued and max 1000, the 300 are moved at once, the reader is let on, and
        // the outer loop waits for more.
        while (taken < max && !m_rows.empty()) {
            out->append(std::move(m_rows.front().cells));
            *position = m_rows.front().position;
            m_rows.pop_front();
            ++taken;
        }
        lock.unlock();
        m_changed.notify_all();
    }
    return taken > 0;
}

bool ImportRowFeed::failed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

QString ImportRowFeed::errorString() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

QString ImportRowFeed::reason() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reason;
}

WorkbookLimitHit ImportRowFeed::limitHit() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limitHit;
}

int ImportRowFeed::firstRow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstRow;
}
