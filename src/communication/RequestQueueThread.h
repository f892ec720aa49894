#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVector>
#include <atomic>

class QNetworkAccessManager;

// What the worker thread read from one finished reply, handed to the
// thread object's own thread (the GUI thread) for handling. The worker also
// judges the body, so that the owner's thread parses nothing.
struct QueuedReply
{
    quint64 run = 0; // the run that sent the request
    int index = 0;   // the request's place in the run's queue
    QUrl url;
    QByteArray body;
    QJsonDocument document; // the body parsed on the worker, for a successful JSON reply
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;           // set for a failed reply only
    bool timedOut = false;
    bool oversized = false;      // the reply was longer than the cap and dropped unread
    bool jsonBody = false;       // the body is a JSON document
    bool sessionInvalid = false; // a failed reply carrying the session-invalid code
    int queued = 0;              // length of the queue when the reply was read
};
Q_DECLARE_METATYPE(QueuedReply)

// The queue runner shared by HttpThread and InitThread: sends queued (URL,
// body) pairs one at a time from the worker thread (POST for a non-empty body,
// GET otherwise), waits for each reply up to the time-out, and hands each
// result to handleReply() on the thread object's own thread. The worker sends
// the next request as soon as a reply is read; it never waits for the
// owner's thread. Replies reach that thread in queue order, a few at a time
// (at most kHandOffIntervalMs after they were read), and all of them before
// a slot connected to finished() runs there.
class RequestQueueThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kHandOffIntervalMs = 25;

    explicit RequestQueueThread(QObject *parent = nullptr);
    ~RequestQueueThread() override;

    // Appends to the queue (one body per URL; an empty body means GET).
    void addRequests(const QStringList &urls, const QList<QByteArray> &bodies);
    // Ends the current run at the next check, or the next run when none is
    // running; the requests of that run that were not sent are dropped. A
    // later start runs afresh.
    void stop();
    bool isStopped() const { return m_stop.load(); }
    // On the owner's thread: waits at most ms for the run to end by itself.
    // When it has ended, every reply it read has gone through handleReply()
    // on return; false while it still runs (it goes on).
    bool waitForRun(int ms);
    bool isInFlight() const { return m_inFlight.load(); }

    void setTimeout(int ms) { m_timeoutMs.store(ms); }
    int timeout() const { return m_timeoutMs.load(); }
    int queuedCount() const;

protected:
    void run() override;
    // Called before the first request of a run, on the worker thread.
    virtual void beginRun() {}
    // Whether a reply ends the run (no later request is sent). Called on the
    // worker thread: it may look at the reply only.
    virtual bool endsRun(const QueuedReply &) const { return false; }
    // One finished, failed or timed-out request, on the object's own thread.
    virtual void handleReply(const QueuedReply &reply) = 0;

private:
    QueuedReply readReply(QNetworkReply *reply, quint64 run, int index, bool timedOut) const;
    // Worker side of the hand-off: keep a reply, and post the hand-off now or later.
    void queueDelivery(const QueuedReply &reply, bool now);
    void flushDeliveries();
    // Owner's side: handle every reply handed over so far.
    void deliverPending();
    void deliverReply(const QueuedReply &reply);
    void wakeWorker();
    void endRun();

private:
    mutable QMutex m_queueLock{QMutex::Recursive};
    QStringList m_urls;
    QList<QByteArray> m_bodies;
    QNetworkAccessManager *m_manager = nullptr;
    QObject *m_waker = nullptr; // lives in the worker while it runs; guarded by m_queueLock
    QMutex m_deliveryLock;         // guards the two below
    QVector<QueuedReply> m_pending; // read, not yet handled
    bool m_handOffPosted = false;   // a hand-off is on its way to the owner's thread
    std::atomic_bool m_inFlight{false};
    std::atomic_bool m_stop{false};
    std::atomic<quint64> m_run{0};
    std::atomic_int m_timeoutMs{kDefaultTimeoutMs};
};
