#include "StatementCache.h"

#include <QMutexLocker>
#include <QSqlResult>
#include <QVariant>

QSqlQuery *StatementCache::find(const QSqlDatabase &db, const QString &key)
{
    QSqlDriver *driver = db.driver();
    if (!driver || !driver->isOpen())
        return nullptr;
    QMutexLocker lock(&m_mutex);
    const auto found = m_entries.find(Key(driver, key));
    if (found == m_entries.end())
        return nullptr;
    const Entry &entry = **found;
    // A driver that died may have left its address to a new one: the guard
    // of the old one is null then.
    if (entry.driver.data() == driver && stillPrepared(*entry.query))
        return entry.query.get();
    m_entries.erase(found);
    return nullptr;
}

QSqlQuery *StatementCache::prepare(const QSqlDatabase &db, const QString &key, const QString &text)
{
    QSqlDriver *driver = db.driver();
    if (!driver || !driver->isOpen())
        return nullptr;
    auto entry = std::make_shared<Entry>();
    entry->driver = driver;
    entry->query = std::make_unique<QSqlQuery>(db);
    if (!entry->query->prepare(text))
        return nullptr;
    QMutexLocker lock(&m_mutex);
    dropGoneConnections();
    m_entries.insert(Key(driver, key), entry);
    return entry->query.get();
}

int StatementCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

bool StatementCache::stillPrepared(const QSqlQuery &query)
{
    // The driver hands out its statement handle as a pointer, which is null
    // once the statement was finalised.
    const QSqlResult *result = query.result();
    if (!result)
        return false;
    const QVariant handle = result->handle();
    if (handle.userType() != QMetaType::VoidStar)
        return false;
    return handle.value<void *>() != nullptr;
}

void StatementCache::dropGoneConnections()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if ((*it)->driver.isNull())
            it = m_entries.erase(it);
        else
            ++it;
    }
}
