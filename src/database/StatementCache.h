#pragma once

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QString>

#include <memory>

// Statements that are prepared once per connection and then run again and
// again with new values (the order row writer runs one statement of 143
// columns per record; preparing it costs more than running it).
//
// A statement belongs to the connection that prepared it and is handed out
// again only to that connection, and only while it is still prepared:
// closing a connection, opening it on another file (the user's file at
// login, a worker's connection following it), rekeying it or reopening it
// for its key finalises every statement of the connection, and such a
// statement is prepared anew on the next call. Entries of connections that
// no longer exist are dropped.
//
// The cache may be shared by threads; each statement is only ever used by
// the thread of its connection.
class StatementCache
{
public:
    StatementCache() = default;
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement stored under key for db, ready to be bound and run; null
    // when there is none or it is no longer prepared.
    QSqlQuery *find(const QSqlDatabase &db, const QString &key);
    // Prepares text on db and keeps it under key (replacing what was there).
    // Null, and nothing kept, when db is not open or the text cannot be
    // prepared.
    QSqlQuery *prepare(const QSqlDatabase &db, const QString &key, const QString &text);
    // Statements kept, of live and gone connections.
    int size() const;

private:
    struct Entry
    {
        QPointer<QSqlDriver> driver;
        std::unique_ptr<QSqlQuery> query;
    };
    using Key = QPair<const QSqlDriver *, QString>;

    static bool stillPrepared(const QSqlQuery &query);
    void dropGoneConnections();

    mutable QMutex m_mutex;
    QHash<Key, std::shared_ptr<Entry>> m_entries;
};
