/*
 * Registers onBlock as the connection's SQLite progress handler for the lifetime of the object;
 * each call counts one block and decides whether the running statement goes on.
 */
#include "ReadLimit.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

ReadLimit::ReadLimit(const QSqlDatabase &db, qint64 maxSteps, std::function<bool()> stop)
    : m_maxBlocks(maxSteps < 0 ? -1 : maxSteps / kBlock), m_stop(std::move(stop))
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.userType() == QMetaType::VoidStar)
        m_handle = static_cast<sqlite3 *>(handle.value<void *>());
    // SQLite keeps one progress handler per connection, so a second ReadLimit on it replaces this
    // one, and destroying either removes the handler.
    if (m_handle)
        sqlite3_progress_handler(m_handle, kBlock, &ReadLimit::onBlock, this);
}

ReadLimit::~ReadLimit()
{
    if (m_handle)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

int ReadLimit::onBlock(void *self)
{
    auto *limit = static_cast<ReadLimit *>(self);
    ++limit->m_blocks;
    // With maxSteps 2500, m_maxBlocks is 2, so the third call, at 3000 steps, ends the statement.
    if ((limit->m_maxBlocks >= 0 && limit->m_blocks > limit->m_maxBlocks)
        || (limit->m_stop && limit->m_stop())) {
        limit->m_reached = true;
        return 1;
    }
    return 0;
}
