#pragma once

#include "TraceabilityInfo.h"

#include <QNetworkReply>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <QVector>

#include <memory>

class QNetworkAccessManager;
class QTimer;

// Where a traceability report goes, taken on the GUI thread when the upload
// starts: the worker reads no session data of its own.
struct TraceabilityTarget
{
    QString url;      // host + path
    QByteArray token; // empty unless the url is https to the configured gateway
    bool grayFlag = false;
    QSslConfiguration tls;
    int timeoutMs = 30000;
};

// Sends one traceability report: a compact JSON array of
// {"customerCode","waybillNo","expressType","itemNo"} in the records' order.
// Lives on the upload thread and ends that thread's event loop when the
// request is through (a reply, a network error or the time-out).
class PrintUpdateWork : public QObject
{
    Q_OBJECT

public:
    static const char *path() { return "/kx_nqp_toolbox/toolBoxService/f30"; }
    static QByteArray body(const QVector<sTraceabilityInfo> &records);

    explicit PrintUpdateWork(const TraceabilityTarget &target);
    ~PrintUpdateWork() override;

public slots:
    void slot_networkFinished(QNetworkReply *reply);
    void slotError(QNetworkReply::NetworkError code);
    void slot_doWorkTraceability(const QVector<sTraceabilityInfo> &records);
    // Ends the report early: the request is aborted (no answer is read) and
    // the thread's event loop is asked to end.
    void stopWork();

private:
    void onTimeout();

    bool m_stopped = false;

    TraceabilityTarget m_target;
    QNetworkAccessManager *manager;
    QTimer *m_timer;
    QNetworkReply *m_reply = nullptr;
};

// The print dialog's side of the traceability report: the records of every
// run of the dialog (traceInfos only grows, so a reused dialog reports the
// earlier runs again) and the thread the report runs on. finished() follows
// every started upload, whatever its outcome; the dialog then closes.
class TraceabilityUpload : public QObject
{
    Q_OBJECT

public:
    explicit TraceabilityUpload(QObject *parent = nullptr);
    // Ends a running report the way the worker ends itself: its request is
    // aborted and its event loop quits; then the thread is joined. The thread
    // is never cut off: whatever the worker is doing finishes first.
    ~TraceabilityUpload() override;

    void append(const QVector<sTraceabilityInfo> &records) { m_traceInfos += records; }
    const QVector<sTraceabilityInfo> &traceInfos() const { return m_traceInfos; }
    void setTimeout(int ms) { m_timeoutMs = ms; }
    bool isRunning() const { return m_updateThread.isRunning(); }
    // The thread the reports run on (tests give it work of their own).
    QThread *uploadThread() { return &m_updateThread; }

    // Reports every record collected so far on the upload thread. False, and
    // nothing started, when there are no records or a report is still out.
    bool start();
    // Reports these records (and not the ones collected) the same way.
    bool startWith(const QVector<sTraceabilityInfo> &records);

signals:
    void signalTraceability(const QVector<sTraceabilityInfo> &records);
    // "溯源回传完成!" is logged.
    void finished();
    // Asks the running worker to stop (queued to the upload thread).
    void stopRequested();

private slots:
    void slotTraceabilityFinished();

private:
    QVector<sTraceabilityInfo> m_traceInfos;
    QThread m_updateThread;
    int m_timeoutMs = 30000;
};

// The session's traceability reports of the orders whose print jobs all
// completed (PrintJobWatch hands them over as it settles them), outliving the
// print dialog that printed them. One report at a time: what comes while a
// report is out goes in the next one. Each record goes in one report only:
// a report that failed is logged as the dialog's is and not sent again (the
// gateway may hold it). Its target is taken on the GUI thread as each report
// starts. Lives on the GUI thread.
class TraceabilityReporter : public QObject
{
    Q_OBJECT

public:
    explicit TraceabilityReporter(QObject *parent = nullptr);
    ~TraceabilityReporter() override;

    // Queues the records; they go now when no report is out, else next.
    void report(const QVector<sTraceabilityInfo> &records);
    // The session ends: a report out ends as the dialog's does when it goes
    // (its request aborted, its thread joined; nothing waits on the
    // network), and what is queued is dropped.
    void stop();
    // A report is out or records wait for one.
    bool isBusy() const;
    int queuedCount() const { return m_queue.size(); }
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    // A report ended (whatever its outcome) with this many records.
    void reportEnded(int records);

private:
    void next();
    void ended();

    std::unique_ptr<TraceabilityUpload> m_upload;
    QVector<sTraceabilityInfo> m_queue;
    int m_out = 0; // records of the report out
    int m_timeoutMs = 30000;
};
