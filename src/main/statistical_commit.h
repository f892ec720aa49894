#pragma once

#include "database/StatisticsRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringList>

class DatabaseOperator;
class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class QTimer;

// One upload run of the stored usage counters, on the upload thread: loads
// every day before today, posts one day at a time to the toolbox service and,
// when the last day is answered, deletes the days the server acknowledged.
// A day that failed (empty reply, transport error, time-out, unreadable reply,
// "success" false or missing) stays for the next program run.
class statistical_work : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit statistical_work(DatabaseOperator *database, int timeoutMs = kDefaultTimeoutMs);
    ~statistical_work() override;

    // The JSON body of one day (indented, keys in the service's order).
    static QByteArray dayBody(const StatisticalDayInfo &day);

signals:
    // The run is over: every day was answered (and the acknowledged ones
    // deleted), or there was nothing to send, or it was stopped.
    void finished();

public slots:
    void doWork();
    void slot_replyFinished(QNetworkReply *reply);
    // Ends the run: the pending request is aborted, no day is deleted, and
    // the thread's event loop is asked to end.
    void stopWork();

private:
    void sendCurrentDay();
    void finishRun();
    static QStringList &heldSentDays();

    DatabaseOperator *m_database;
    int m_timeoutMs;
    QSslConfiguration m_sslConfiguration;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_url;
    QList<StatisticalDayInfo> m_pending;
    QStringList m_acknowledged;
    int m_index = 0;
    bool m_busy = false;
    bool m_stopped = false;
};

// Owner of the upload of the stored daily usage counters. The application
// manager creates it once after the first login and starts it; it lives
// until the process ends. Destroying it stops a run in progress: the pending
// request is aborted, no day of that run is deleted, and the thread ends.
class statistical_commit : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStopWaitMs = 3000;

    explicit statistical_commit(DatabaseOperator *database, QObject *parent = nullptr);
    ~statistical_commit() override;

    // Starts the thread and its one run; later calls do nothing.
    void startThread();
    bool isStarted() const { return m_thread != nullptr; }

    // Time-out of each day's request; set before startThread().
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // The worker while the thread runs (null before startThread()).
    statistical_work *worker() const { return m_worker; }

signals:
    void start();
    void stop();
    // Re-emitted from the worker when its run is over (queued to this thread).
    void runFinished();

private:
    DatabaseOperator *m_database;
    int m_timeoutMs = statistical_work::kDefaultTimeoutMs;
    QThread *m_thread = nullptr;
    QPointer<statistical_work> m_worker;
};
