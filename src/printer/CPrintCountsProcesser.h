#pragma once

#include "PrintCountBatch.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QThread>

#include <atomic>

class DatabaseOperator;
class QNetworkAccessManager;
class QTimer;
class QNetworkReply;

// Reports the counted prints of tb_job_print_counts to the gateway in the
// background. The application manager creates one per session, unstarted,
// and starts it every five minutes; one run uploads what the table holds at
// that moment and ends. Starting it while it runs does nothing.
//
// Kinds "0" and "1", then kind "2" (grabbed orders), go in batches of 20
// (PrintCountBatch), one request at a time. A row leaves the table only when
// a reply accepted its key, and then only by the count that was sent: a print
// counted meanwhile stays for the next run. The run claims each batch as it
// sends it (PrintCountBatch::claimOf) until its reply is handled: rows a
// page's upload has out are left out, and a page's upload meanwhile does not
// read the batch that is out.
// The run reads with the database object from its own thread (the operator
// hands every thread a connection of its own) and takes accepted counts off
// the file it read through a connection to that file, never another user's.
class CPrintCountsProcesser : public QThread
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = PrintCountBatch::kBatchSize;
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit CPrintCountsProcesser(DatabaseOperator *db, QObject *parent = nullptr);
    // Ends a running upload and waits for it (the end of a session uses
    // endSession() instead and lets the run end by itself): nothing more is
    // sent, and a batch out is given at most
    // PrintCountBatch::kSessionEndWaitMs for its reply, which still takes off
    // what the gateway took; then its request is aborted and its rows stay.
    ~CPrintCountsProcesser() override;

    // Takes the session token as a value and starts a run; nothing happens
    // while a run is going.
    void startUpload(const QString &token);
    // The end of the session: nothing more goes out, and nothing here waits.
    // A batch out keeps waiting for its reply up to its own time-out; what
    // the reply accepted leaves the user's file the run read (also after
    // another user logged in), and only rows whose answer never came go
    // again. The run then ends by itself.
    void endSession();
    // How long, at most, the run still waits for the reply of its batch out
    // (0 when none is out).
    int replyWaitLeftMs() const;
    // Whether a batch is out whose counts add up at the gateway (kinds 0 and
    // 1, PrintCountPost::addsCounts()).
    bool addingBatchOut() const;
    // The end of the session, and the reply of the batch out is no longer
    // waited for: its request is abandoned and its rows stay in the file for
    // the next upload; a reply already read is still settled. The run then
    // ends by itself.
    void giveUp();
    // How long one request may take (30 s unless told).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    static QString path(bool grabbed) { return PrintCountBatch::path(grabbed); }
    static QByteArray batchBody(const QList<PrintCountRecord> &batch, bool grabbed)
    {
        return PrintCountBatch::body(batch, grabbed);
    }

protected:
    void run() override;

private:
    void uploadCounts(const QList<PrintCountRecord> &rows, bool grabbed);
    void postBatch(const QByteArray &body, const QList<PrintCountRecord> &batch, bool grabbed);
    void handleBatchReply(QNetworkReply *reply, const QList<PrintCountRecord> &batch);
    void deleteRows(const QList<PrintCountRecord> &rows);
    // On the run's thread, m_lock held: the wait for the reply out ends at
    // the latest ms from now.
    void shortenWaitLocked(int ms);
    // From any thread: has the run's thread shorten the wait for the reply
    // out to ms (once it waits for one).
    void shortenWaitSoon(int ms);

    QNetworkAccessManager *m_manager = nullptr; // lives on the run's thread
    QSslConfiguration m_tls;
    std::atomic_int m_successCount{0};
    std::atomic_int m_errorCount{0};

    DatabaseOperator *m_db;
    std::atomic_int m_timeoutMs{kDefaultTimeoutMs};
    std::atomic_bool m_stopping{false};
    mutable QMutex m_lock; // guards m_token, m_timer, m_replyDeadline, m_grabbedOut and the setting of m_stopping
    QString m_token;
    // The user's file the run reads and settles (set on the run's thread).
    QString m_filePath;
    QString m_key;
    QTimer *m_timer = nullptr; // the wait for the reply out, on the run's thread
    QDeadlineTimer m_replyDeadline; // when that wait ends
    bool m_grabbedOut = false;      // the batch out is of grabbed orders
    // The longest the wait for a reply may still last once the run is told
    // to end early (the destructor, giveUp()); -1: its own time-out.
    int m_waitCapMs = -1;
};
