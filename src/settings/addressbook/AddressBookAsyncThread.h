#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>

class DatabaseOperator;
class QEventLoop;

// Uploads the queued pages of new address-book entries one request at a
// time and writes the server ids that come back into user_address. The
// object lives on the owner's (GUI) thread, where the write-back runs; run()
// sends from the thread itself. A request is waited for until its reply, the
// time-out or stop(); a reply that arrives after its time-out is still
// written back, without ending the wait for the request then in flight.
class AddressBookAsyncThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 30000;

    AddressBookAsyncThread(DatabaseOperator *database, QObject *parent = nullptr);
    ~AddressBookAsyncThread() override;

    void addRequest(const QStringList &urls, const QList<QByteArray> &bodies);
    // Ends the wait for the request in flight at once; the thread never sends
    // again (a later run empties its queue).
    void stop();
    bool isStopRequested() const { return m_stopRequested.load(); }
    bool isBusy() const { return m_busy.load(); }
    int queuedCount() const;
    void setTimeout(int ms) { m_timeoutMs.store(ms); }

    // The write-back of one reply body (GUI thread).
    void updateLocalIds(const QByteArray &body);

signals:
    void netWorkError(const QString &text);
    void duplicationAddress(const QString &serverId);
    // A reply body read on the thread, handed to the owner's thread.
    void replyArrived(const QByteArray &body);

protected:
    void run() override;

private:
    DatabaseOperator *m_database;
    mutable QMutex m_mutex{QMutex::Recursive}; // guards the queue and m_loop
    QStringList m_urls;
    QList<QByteArray> m_bodies;
    QEventLoop *m_loop = nullptr; // the wait of the request in flight
    std::atomic_bool m_busy{false};
    std::atomic_bool m_stopRequested{false};
    std::atomic_int m_timeoutMs{kDefaultTimeoutMs};
};

// Collects the entries of one book that wait for the upload into pages of at
// most 100 address objects. Lives in a thread of its own for one cycle.
class BooksCommitObject : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;

    explicit BooksCommitObject(DatabaseOperator *database);

    QList<QJsonArray> pages;

signals:
    void postData(const QList<QJsonArray> &pages);

public slots:
    void startTask(int addressType);
    void startImportCommit(int addressType);

public:
    void splitPages(const QJsonArray &all);

private:
    DatabaseOperator *m_database;
};
