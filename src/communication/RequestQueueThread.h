#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <atomic>

class QNetworkAccessManager;

// What the worker thread read from one finished reply, handed to the
// thread object's own thread (the GUI thread) for handling.
struct QueuedReply
{
    quint64 sequence = 0;
    QUrl url;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    bool timedOut = false;
};
Q_DECLARE_METATYPE(QueuedReply)

// The queue runner shared by HttpThread and InitThread: sends queued (URL,
// body) pairs one at a time from the worker thread (POST for a non-empty body,
// GET otherwise), waits for each reply up to the time-out, and hands each
// result to handleReply() on the thread object's own thread.
class RequestQueueThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit RequestQueueThread(QObject *parent = nullptr);
    ~RequestQueueThread() override;

    // Appends to the queue (one body per URL; an empty body means GET).
    void addRequests(const QStringList &urls, const QList<QByteArray> &bodies);
    // Ends the run at the next check; every later run sends nothing.
    void stop();
    bool isStopped() const { return m_stop.load(); }
    bool isInFlight() const { return m_inFlight.load(); }

    void setTimeout(int ms) { m_timeoutMs.store(ms); }
    int queuedCount() const;

protected:
    void run() override;
    // Called before the first request of a run, on the worker thread.
    virtual void beginRun() {}
    // One finished, failed or timed-out request, on the object's own thread.
    virtual void handleReply(const QueuedReply &reply) = 0;

private slots:
    void deliverReply(const QueuedReply &reply);

private:
    void wakeWorker();

private:
    mutable QMutex m_queueLock{QMutex::Recursive};
    QStringList m_urls;
    QList<QByteArray> m_bodies;
    QNetworkAccessManager *m_manager = nullptr;
    QObject *m_waker = nullptr; // lives in the worker while it runs; guarded by m_queueLock
    std::atomic_bool m_inFlight{false};
    std::atomic_bool m_stop{false};
    std::atomic<quint64> m_sequence{0};
    std::atomic_int m_timeoutMs{kDefaultTimeoutMs};
};
