#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;

// One page's channel to the gateway: one request at a time, JSON over HTTPS
// with the session headers, a time-out per request, the busy overlay of the
// main window, and the hand-off of an invalid session.
class HttpCommObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    // Results of sendRequestSync().
    enum SyncResult { Failed = 0, Done = 1, SessionInvalid = 2 };

    explicit HttpCommObject(QObject *parent = nullptr);
    // Sends through a manager shared with other request objects of the same
    // thread: their requests to one host travel over one connection, so only
    // the first pays the TLS handshake. Requests sent after the manager is gone
    // fail as an empty URL does.
    HttpCommObject(QNetworkAccessManager *sharedManager, QObject *parent);
    ~HttpCommObject() override;

    // Asynchronous request; the reply arrives as finishedNetWork() or
    // netWorkError(). False only for an empty URL. Without isPost the body is
    // not sent (GET). `kind` is the caller's request kind: it comes back with
    // the reply (replyReceived / requestFailed), so a late reply of an earlier
    // request is never read as the reply of a later one.
    bool sendRequest(const QString &url, const QByteArray &body, bool isPost, bool showLoading,
                     int kind = 0);

    // Blocking request: spins a local event loop until the reply is in or the
    // time-out has passed. 0 failure, time-out, empty URL or a request of this
    // object already waiting; 1 done (body in replyData()); 2 session invalid.
    int sendRequestSync(const QString &url, const QByteArray &body, bool isPost);

    // Body of the last successful blocking request.
    QByteArray replyData() const { return m_lastReply; }

    // GET / POST with an explicit token (login and account steps).
    void get(const QString &url, const QString &token, int kind = 0);
    bool post(const QString &url, const QByteArray &body, const QString &token, bool withGrayFlag,
              int kind = 0);

    // Time-out of each request (tests shorten it).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // For a caller that judges reply bodies itself: an empty or non-JSON body
    // of a completed exchange then arrives as finishedNetWork() instead of
    // being reported as netWorkError(), and a blocking request returns Done
    // with it in replyData().
    void setDeliverMalformedBodies(bool on) { m_deliverMalformed = on; }

    // The gateway's own time when it answered (its Date header, as China
    // time) of the reply being handed out by finishedNetWork/replyReceived;
    // invalid when it sent none.
    QDateTime replyDate() const { return m_replyDate; }

    bool isWaiting() const { return m_syncWaiting; }
    // How many blocking requests of the process wait in their local event loop.
    static int blockingRequestsWaiting();

signals:
    void netWorkError(const QString &text);
    void finishedNetWork(const QByteArray &body);
    // The same two outcomes with the kind the request was sent with; each
    // reply emits its kind signal right after the plain one.
    void requestFailed(int kind, const QString &text);
    void replyReceived(int kind, const QByteArray &body);

public slots:
    void slot_replyFinished(QNetworkReply *reply);
    void slotError(QNetworkReply::NetworkError code);
    void slot_requestTimeout();

private:
    QNetworkRequest buildRequest(const QString &url) const;
    void startGuard(QNetworkReply *reply, int kind);
    void watchReply(QNetworkReply *reply);

    QTimer *m_timer;
    QEventLoop m_loop;
    QByteArray m_lastReply;
    QDateTime m_replyDate;
    QPointer<QNetworkReply> m_currentReply;
    // A shared manager may go first (its owner's children are deleted in
    // creation order): held through a guard.
    QPointer<QNetworkAccessManager> m_manager;
    bool m_ownsManager;
    QList<QPointer<QNetworkReply>> m_replies; // sent and not finished
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_syncWaiting = false;
    bool m_deliverMalformed = false;
};
