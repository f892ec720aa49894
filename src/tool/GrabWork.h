#pragma once

#include "database/OrderWaybillOperator.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QThread>

#include <atomic>

class DatabaseOperator;
class QNetworkAccessManager;
class QTimer;

// The order-grabbing worker: lives in the controller's thread, asks the
// order service for one page of 20 orders after another and writes each page
// through its thread's own connection to the user's file. A stopped sync
// keeps its page: a start with the same address and body goes on there,
// another query starts at page 1. A page whose request fails (no answer
// within the request time-out included) is asked again after a pause that
// doubles up to the longest one, kMaxRetries times; then the sync ends with
// taskFailed() and keeps the page for the next start. A page without its
// "lists" array counts as a failed request too. A reply it cannot use (no
// JSON object, a refusal, a reply longer than the cap of ReplyLimit, a user
// file that does not open, a write that fails) ends the sync with
// taskFailed() and writes nothing of that page. The last page is the one the
// total fills (ListPage::lastPage); an empty page before it ends the sync
// with taskFailed(): the rest of the orders never came. Orders without a
// waybill number, and new orders without an id (a later sync that names them
// stores them), are left out and counted: taskFinished() carries the count of
// the sync. ordersStored() carries the distinct orders of the sync stored so
// far (by waybill number, before each page's taskshowNum()).
class GrabWork : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kMaxRetries = 5;
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit GrabWork(DatabaseOperator *database, QObject *parent = nullptr);
    ~GrabWork() override;

    // Any thread.
    void setStopped(bool stopped) { m_stop.store(stopped); }
    bool isStopped() const { return m_stop.load(); }
    // Pauses before a failed page is asked again (tests shorten them). Set
    // before the worker runs.
    void setRetryPauses(int firstMs, int longestMs);
    // How long a page may take before it counts as failed (tests shorten
    // it). Set before the worker runs.
    void setRequestTimeout(int ms) { m_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs; }

signals:
    void taskFinished(int withoutNumber);
    void ordersStored(int stored);
    void taskshowNum(int page, int total);
    void taskFailed(const QString &reason);

public slots:
    // Asks for the current page of the query (unless stopped).
    void requestTask(const QString &address, const QByteArray &body);
    void slot_networkFinished(QNetworkReply *reply);
    void slotError(QNetworkReply::NetworkError code);
    // Writes one reply page and goes on with the next page or ends the sync.
    void parseOrderPage(const QJsonObject &reply);
    // Ends a pause before a repeated request (a stop).
    void cancelRetry();

private:
    void retryLater();
    // Logs reason (the source text) and reports shown (its translation) when
    // one is given, else reason itself.
    void fail(const QString &reason, const QString &shown = QString());

    std::atomic<bool> m_stop{false};
    DatabaseOperator *m_database;
    QNetworkAccessManager *m_manager = nullptr;
    QSslConfiguration m_ssl;
    int m_page = 1;
    int m_pageCount = 1;
    QString m_address;
    QByteArray m_body;
    OrderWaybillOperator m_writer;
    QTimer *m_retryTimer;
    int m_firstPauseMs = 1000;
    int m_longestPauseMs = 30000;
    int m_pauseMs = 1000;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_retries = 0; // of the current page
    int m_withoutNumber = 0; // orders of the sync left out for want of a number or an id
    // The orders of the sync written to grab_order_waybill, by waybill
    // number: an order the service names again (at the head of the next
    // page) replaced its own row and counts once.
    QSet<QString> m_stored;
    QNetworkReply::NetworkError m_lastError = QNetworkReply::NoError;
};

// The grab-orders page's handle on the worker: owns the worker's thread,
// starts and stops syncs and passes the worker's signals on. Destroying it
// waits for the page being written and the thread's end.
class GrabController : public QObject
{
    Q_OBJECT
public:
    explicit GrabController(DatabaseOperator *database, QObject *parent = nullptr);
    ~GrabController() override;

    // Clears the stop flag and starts (or goes on with) a sync.
    void startSync(const QString &address, const QByteArray &body);
    // The worker, for tests (its pauses; it lives in the controller's thread).
    GrabWork *worker() const { return m_worker; }
    QThread *workerThread() { return &m_thread; }

signals:
    void sysnSignal(const QString &address, const QByteArray &body);
    // The sync is done; withoutNumber orders had no waybill number, or were
    // new and had no id, and were left out.
    void grabFinished(int withoutNumber);
    // The orders of the sync stored so far; comes before each showProcess.
    void ordersStored(int stored);
    void showProcess(int page, int total);
    void grabFailed(const QString &reason);

public slots:
    // The sync button's new state: unchecked stops the sync.
    void syncButtonClicked(bool checked);

private:
    QThread m_thread;
    GrabWork *m_worker;
};
