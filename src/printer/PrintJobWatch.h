#pragma once

#include "PrintedOrder.h"
#include "TraceabilityUpload.h"
#include "platform/PrinterStatus.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <functional>

#include <QThread>

class DatabaseOperator;

// Follows every job of the print runs until the print system ends it, and
// settles the orders the jobs carried: an order whose jobs all completed with
// their documents is counted for the courier then (its count waits until
// then); an order of which a job was cancelled, aborted or completed with
// nothing received is taken back (its print status, its part of the run's
// records in SysConfig.db) before anything of it is counted, and the clerk is
// told which orders did not print. A job pending or held on a stopped queue
// is the queue's to print when it resumes: it is followed until it ends.
//
// The orders followed are rows of print_job_watch in the user's file
// (PrintedOrderStore): what is followed when the program ends is asked about
// again at the next start. The traceability record of an order settled
// printed is written to trace_pending with its settling and goes to the
// courier then (traceReporter(), one report at a time), kept in the file
// until the gateway took it; the record of one taken back never goes. The print system is asked on a
// thread of the watch's own, every kPollMs while jobs are out, with
// connections of that thread's own to the session's files; what it settled
// reaches the GUI thread by queued call. Lives on the GUI thread; one per
// process.
//
// Only what the print server reported about THIS job (its number, printer
// and title) decides: its state while the queue lists it, else the notice of
// its end kept for the subscription it was made under. A job that left the
// queue unseen with no notice kept stays booked and counted, and the clerk
// is told its order could not be confirmed.
class PrintJobWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;
    // Jobs of one printer asked about in a round while still waiting.
    static constexpr int kWaitingAhead = 10;
    // Rounds in a row a job goes unlisted, without a notice of its end,
    // before its order is settled unconfirmed.
    static constexpr int kUnseenRounds = 3;

    static PrintJobWatch *instance();

    // What the print system reports of a job, asked from the watch's thread
    // (PrinterStatus::jobInfo unless a test installs its own).
    using JobInfoFn = std::function<bool(const QString &printerName, int jobId, SpoolerJobInfo *info)>;
    void setJobInfo(JobInfoFn fn);
    // How often the print system is asked while jobs are out (tests).
    void setPollInterval(int ms);

    // Follows what db's user file holds from earlier runs, and what is booked
    // from now on. Nothing happens when it follows that file already; the
    // watch of another file (the session before) ends first.
    void start(DatabaseOperator *db);
    // The session ends: nothing more is written and nothing is told; the
    // thread ends after the question it is asking. Nothing waits here on the
    // print server or the network. What is still followed stays in the
    // user's file. A traceability report out ends (its request aborted, its
    // thread joined); its records and those waiting for a report stay in the
    // file and go at the next start.
    void stop();
    // stop() and waits up to ms for the thread; true when it ended.
    bool stopAndWait(int ms);
    // The user's file followed; empty when stopped.
    QString filePath() const;

    // A key for the records of one print run of this process.
    int newRun();
    // The order's booking was written (its row): follow its jobs.
    void follow(const PrintedOrder &order);
    // Stores a run's record (PrintRunPages::storeRun) without the orders of
    // it found not printed so far; an order found later is taken out of the
    // stored record. The run's key in print_history_table; 0 when the file
    // refused it (then it stays to be stored later, the same way).
    qint64 storeRun(DatabaseOperator *db, int runKey, PrintHistoryRecord history,
                    QList<PrintCheckRecord> checks, const QString &userName);

    // Traceability records of orders settled printed otherwise were written
    // to the file's trace_pending (a held booking of labels no job follows,
    // booked now): they go with the next report.
    void reportPendingTrace();
    TraceabilityReporter *traceReporter() { return &m_reporter; }

    int followedCount() const;
    // The numbers of the orders followed, in booking order.
    QStringList followedNumbers() const;

    // While a print run prints (a print dialog holds it), what the watch has
    // to tell waits until the run has ended.
    void holdNotices(bool hold);

    // What the clerk is told, in one box for each run once its orders all
    // ended (and once for the orders found at a start): orders whose labels
    // did not print after all (each with why), and orders whose unanswered
    // job printed after all.
    static QString notPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10);
    static QString confirmedMessage(const QList<PrintedOrder> &orders, int shown = 10);
    // Orders of which a job left the queue unseen, its end not kept by the
    // print server: they stay booked and counted, and may have printed.
    static QString unconfirmedMessage(const QList<PrintedOrder> &orders, int shown = 10);
    // Orders whose jobs ended and whose settling the user's file refused (a
    // full disk: diskFullText() comes before it); written once it takes it.
    static QString unwrittenMessage(const QStringList &numbers, int shown = 10);

signals:
    // Orders settled: printed (counted), not printed (taken back), and
    // unconfirmed: a job of it left the queue unseen and the print server kept
    // no notice of its end; it stays booked and counted as printed (each
    // order in one list).
    void ordersSettled(const QStringList &printed, const QStringList &notPrinted,
                       const QStringList &unconfirmed);

private:
    struct Files
    {
        QString user;
        QString system;
        QString key;
    };
    struct Run
    {
        bool stored = false;
        QHash<qint64, PrintedOrder> takenOut; // before it was stored, by row
    };

    PrintJobWatch() = default;
    void loop(int session, Files files);
    // One question round: the jobs asked, the orders that ended settled. True
    // when jobs are still out.
    bool askRound(int session, const QString &userName, const QString &systemName,
                  QHash<QString, int> *unseen);
    bool takeOut(const PrintedOrder &order, const QString &systemName);
    void settled(int session, const QList<PrintedOrder> &printed,
                 const QList<PrintedOrder> &notPrinted);
    // What is due for the clerk in one box: every run whose orders all
    // ended (and the orders found at a start), with the settlings the file
    // refused; taken off the notices. Empty: nothing is due.
    QString takeDueNotices();
    bool runEnded(int runKey) const;
    void tell();

    mutable QMutex m_mutex; // guards the members up to m_wake
    QList<PrintedOrder> m_orders;
    QSet<qint64> m_toldUnwritten; // orders whose unwritten settling was told
    Files m_files;
    int m_session = 0;
    bool m_stopping = true;
    bool m_askNow = false; // a new order: ask at once
    int m_pollMs = kPollMs;
    JobInfoFn m_jobInfo;
    QWaitCondition m_wake;

    QMutex m_runMutex; // guards m_runs and the stores of runs
    QHash<int, Run> m_runs;
    int m_nextRun = 0;

    // GUI thread only.
    QThread *m_thread = nullptr;
    QPointer<QThread> m_ending; // the thread of the session that ended last
    QPointer<DatabaseOperator> m_db;
    // What the clerk is to be told, per run (PrintedOrder::runKey; 0 for
    // the orders found at a start).
    struct Notices
    {
        QList<PrintedOrder> notPrinted;
        QList<PrintedOrder> confirmed;
        QList<PrintedOrder> unconfirmed;
    };
    QMap<int, Notices> m_notices;
    QStringList m_unwritten; // orders whose settling the file refused
    bool m_unwrittenFull = false;
    TraceabilityReporter m_reporter;
    int m_holds = 0;
    bool m_telling = false;
};
