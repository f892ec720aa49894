#pragma once

#include "TraceabilityInfo.h"

#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <QVector>

#include <memory>

class DatabaseOperator;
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

signals:
    // The report's end, before the thread ends: taken when the gateway
    // accepted it (not sent when the report was stopped).
    void reported(bool taken);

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
    // The last report's gateway accepted it (read once finished() came).
    bool taken() const { return m_taken; }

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
    bool m_taken = false;
};

// The session's traceability reports of the orders settled printed: their
// records wait in trace_pending of the user's file (written with the order's
// settling, PrintedOrderStore) until the gateway took them, outliving the
// print dialog that printed them, the session and the process. One report at
// a time: what is written while a report is out goes in the next one, and no
// record is in two reports out at once. A record leaves the file only when
// the gateway accepted its report; a report that failed (a refusal, a network
// failure, no answer in time, the session's end) leaves its records to go
// again at the next start, the next settling or after kRetryMs. The gateway
// has no way to say which records it holds: a report whose reply was lost
// after the gateway took it goes again (a record twice rather than never).
// Its target is taken on the GUI thread as each report starts. Lives on the
// GUI thread.
class TraceabilityReporter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 60000;

    explicit TraceabilityReporter(QObject *parent = nullptr);
    ~TraceabilityReporter() override;

    // Reports from db's user file from now on (the session's): what it holds
    // goes now. Nothing changes when it reports from that file already.
    void start(DatabaseOperator *db);
    // Records were written to the file: they go now when no report is out,
    // else next.
    void reportPending();
    // The session ends: a report out ends as the dialog's does when it goes
    // (its request aborted, its thread joined; nothing waits on the
    // network). Its records and the others stay in the file.
    void stop();
    // A report is out.
    bool isBusy() const { return !m_out.isEmpty(); }
    // Records of the file that wait for a report (not in the one out).
    int queuedCount() const;
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void setRetryInterval(int ms);

signals:
    // A report ended with this many records; taken: the gateway accepted
    // them (they left the file).
    void reportEnded(int records, bool taken);

private:
    void next();
    void ended();
    // Takes the records the gateway accepted off the file; those the file
    // refused stay held here (never in a report again) and are tried again.
    void dropTaken();

    std::unique_ptr<TraceabilityUpload> m_upload;
    QPointer<DatabaseOperator> m_db;
    QString m_file;
    QList<qint64> m_out;                  // records of the report out
    QHash<QString, QSet<qint64>> m_taken; // accepted, not yet off their file
    QTimer *m_retry = nullptr;
    int m_timeoutMs = 30000;
};
