#pragma once

#include "PrintedOrder.h"
#include "PrintWords.h"
#include "PrintedOrderStore.h"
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
// its end kept for the subscription it was made under. An order whose end
// the server cannot tell (a job unseen with no notice kept, or made under no
// subscription) is neither booked nor counted on a guess: its booking is
// taken back and it waits, in the user's file, for the clerk to say whether
// its labels came out (askClerk(), PrintConfirm); what the clerk says came
// out is booked and counted then, once, the rest is unprinted again.
//
// What the clerk is told of settled orders is kept in the user's file
// (print_notice) until the clerk closed its box: a logout, an exit or a kill
// before that leaves it to the next start's box. A notice shown is shown
// once in the process: it remembers it until the file has let it go (asked
// again each round while the file refuses), and no start of the watch in
// the process tells it again.
//
// A file another connection holds past the busy time-out refuses every
// write after that time: what waits to be written (settlings, answers) is
// told at once, and the rest of it is left for the next round instead of
// waiting that long for each in turn.
class PrintJobWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;
    // Jobs of one printer asked about in a round while still waiting.
    static constexpr int kWaitingAhead = 10;
    // Rounds in a row a job goes unlisted, without a notice of its end,
    // before its order waits for the clerk.
    static constexpr int kUnseenRounds = 3;
    // A subscription the server no longer holds this long before its lease
    // would have ended (the job that needs it younger than the lease less
    // this) was lost by the server: it lost its state.
    static constexpr qint64 kEarlyGoneSeconds = 2 * 24 * 3600;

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
    // An order of several labels has a row from its first job on, written
    // while its run still hands the others over: write() writes it and
    // answers its row (0: refused). Until the run follows it (follow) or
    // lets it go (letGo: it did not go whole, the run tells the clerk), the
    // watch neither follows nor settles that row; a row so left by an
    // earlier process (ended between two labels) is followed from the start
    // of the watch on its file: its jobs still waiting in the queue are
    // cancelled, and the order is told as not printed, naming its labels on
    // paper.
    qint64 handOver(const QString &file, const std::function<qint64()> &write);
    void letGo(const QString &file, qint64 row);
    // What an order of run runKey adds to the run's record, written as the
    // order is booked (PrintRunPages::addToRun: the run's row with the first
    // of them): a kill after it leaves what was printed in the record. The
    // GUI thread waits for SysConfig.db's lock only briefly
    // (OwedRunParts::kLockWaitMs). True when written; false when the file
    // refused it or an earlier part of the run is owed (the parts go in
    // order): *owed is the part, which the caller keeps in the user's file
    // (with the order's booking) to be written later (OwedRunParts).
    [[nodiscard]] bool addToRun(DatabaseOperator *db, int runKey, const QString &userName,
                                const PrintHistoryRecord &part, const QList<PrintCheckRecord> &checks,
                                OwedRunPart *owed);
    // A part of run runKey was given (written or owed).
    bool runRecorded(int runKey);
    // What finds run runKey's record: its row in print_history_table (0
    // while the run wrote none itself) and the key its owed parts share
    // (OwedRunPart::runGroup; empty while none was given).
    void runKeys(int runKey, qint64 *runId, QString *group);

    // Traceability records of orders settled printed otherwise were written
    // to the file's trace_pending (a held booking of labels no job follows,
    // booked now): they go with the next report.
    void reportPendingTrace();
    TraceabilityReporter *traceReporter() { return &m_reporter; }

    int followedCount() const;
    // The numbers of the orders followed, in booking order.
    QStringList followedNumbers() const;

    // The orders waiting for the clerk to say whether their labels came out.
    QList<PrintedOrder> awaitingClerk() const;
    QStringList awaitingNumbers() const;
    // Of the rows seqIds of the order table, those whose order waits for
    // the clerk: printed again only once the clerk answered (GUI thread).
    QStringList awaitingAmong(DatabaseOperator *db, const QString &tableName,
                              const QList<int> &seqIds) const;
    // The clerk is asked about the orders waiting (once a run has ended);
    // the question stays open (non-blocking) until answered. A print whose
    // answer is held (not saved yet) is not asked about again.
    void askClerk();
    // What a run that stopped before the orders asked (awaitingAmong) tells
    // the clerk: those still to be answered in the question's window, and
    // those whose answer waits to be saved.
    QString awaitingRunText(const QStringList &asked) const;
    // The clerk's answer, by the prints' rows (PrintedOrder::id): the prints
    // whose labels all came out are booked and counted, the others are
    // unprinted again (on the watch's thread). Rows no longer waiting (an
    // answer given twice) change nothing.
    void answerClerk(const QList<qint64> &printed, const QList<qint64> &notPrinted);
    // An answer given that the watch's thread has not written yet (tests
    // wait for it to be taken in).
    bool answersPending() const;
    // The clerk's answers the file has not taken yet (refused: a full disk,
    // a busy or read-only file) stay held in the process, by user file and
    // print: over a logout too (written once the watch follows that file
    // again and it takes them). At the exit, once the watch's thread ended,
    // those of db's file get a last try (writeHeldAnswers: what it writes is
    // told at the next start, as any settling); what is still held then
    // ends with the process (endHeldAnswers: the numbers of its orders, for
    // the exit to tell as not saved; their question is put again at the
    // next start). GUI thread.
    void writeHeldAnswers(DatabaseOperator *db);
    QStringList endHeldAnswers();

    // While a print run prints (a print dialog holds it), what the watch has
    // to tell waits until the run has ended.
    void holdNotices(bool hold);

    // Waits (in an event loop that paints and takes no input) until the
    // watch of the user's file has looked once at every order it follows
    // now: a round that began after this call has ended (or the watch
    // stopped). What the round settled is in the file then, so that a box
    // made next reads it before the watch's own box tells it (GUI thread).
    // The window does not wait for a file another program holds through the
    // watch either: once the watch's thread has waited for a lock longer
    // than the window would wait for its own (OwedRunParts::kLockWaitMs),
    // the wait ends, and what the look settles later its box tells.
    void awaitLook(const QString &file);

    // A box told the clerk not to print these orders again until their
    // jobs' end is known (an unanswered hand-over, a booking the file
    // refused): a later box that tells them not printed says that it
    // replaces that (GUI thread).
    void toldNotToPrintAgain(const QStringList &numbers);

    // What the clerk is told, in one box for each run once its orders all
    // ended (and once for the orders found at a start): orders whose labels
    // did not print after all (each with why; those of toldWaiting say that
    // this replaces the earlier word), orders of which only some labels
    // came out (cameOutInPart: each names them), and orders whose
    // unanswered job printed after all. Each counts and names an order
    // once, however many of its prints it tells of. The operation record
    // repeats them in Chinese (Wording::Record).
    static QString notPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                     const QStringList &toldWaiting = {},
                                     Wording wording = Wording::Clerk);
    static QString partlyPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                        const QStringList &toldWaiting = {},
                                        Wording wording = Wording::Clerk);
    static bool cameOutInPart(const PrintedOrder &order);
    static QString confirmedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                    Wording wording = Wording::Clerk);
    // Orders whose jobs went with their deleted printer (or one deleted and
    // added again since): the clerk is asked about them next.
    static QString printerDeletedMessage(const QList<PrintedOrder> &orders, int shown = 10);
    // The operation record's line of orders that began to wait for the
    // clerk (in Chinese, as the record keeps every line).
    static QString awaitingLogText(const QStringList &numbers);
    // Orders the clerk said came out (booked and counted) or did not
    // (unprinted again).
    static QString clerkPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                       Wording wording = Wording::Clerk);
    static QString clerkNotPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                          Wording wording = Wording::Clerk);
    // Orders told not printed whose box waited, and which were printed again
    // meanwhile: each number with what its earlier print put on paper or
    // may have (as stored, PrintFailures::outOrPerhaps; "" for nothing).
    static QString printedAgainMessage(const QList<QPair<QString, QString>> &orders,
                                       int shown = 10);
    // Orders told not printed an earlier print of which stands (a reprint
    // cut off): they are printed; each number with what the print cut off
    // put on paper or may have (as printedAgainMessage's), to be voided.
    static QString printedBeforeMessage(const QList<QPair<QString, QString>> &orders,
                                        int shown = 10);
    // A run refused: orders of it wait for the clerk's answer.
    static QString awaitingRunMessage(const QStringList &numbers, int shown = 10);
    // Orders whose jobs ended and whose settling the user's file refused (a
    // full disk: diskFullText() comes before it); written once it takes it.
    // Printed: their labels came out.
    static QString unwrittenMessage(const QStringList &numbers, int shown = 10);
    // Not printed (each with why): nothing is counted, they are to be
    // printed again.
    static QString unwrittenNotPrintedMessage(const QList<PrintedOrder> &orders, int shown = 10,
                                              const QStringList &toldWaiting = {});
    // The server could not tell whether they came out: the clerk is asked
    // once the file took it.
    static QString unwrittenAwaitingMessage(const QStringList &numbers, int shown = 10);
    // The clerk's answer the file refused: nothing is counted, the orders
    // still wait for it; it is written once the file takes it.
    static QString unwrittenAnswerMessage(const QStringList &numbers, int shown = 10);
    // Said after it: an exit before then tells what is not saved, and the
    // question comes again at the next start.
    static QString heldAnswersExitText();
    // A run stopped before orders whose answer is not saved yet.
    static QString heldAnswersRunMessage(const QStringList &numbers, int shown = 10);
    // The exit's notice: the answers still held are not saved; the clerk is
    // asked again at the next start.
    static QString unsavedAnswersAtExitMessage(const QStringList &numbers, int shown = 10);

signals:
    // Orders settled: printed (counted), not printed (taken back), and
    // unconfirmed: the server could not tell the end of a job of it; it
    // waits, unbooked, for the clerk, whose answer settles it printed or
    // not printed later (each order in one list).
    void ordersSettled(const QStringList &printed, const QStringList &notPrinted,
                       const QStringList &unconfirmed);
    // A round of questions ended (emitted on the watch's thread), or the
    // watch stopped.
    void roundEnded();

private:
    struct Files
    {
        QString user;
        QString system;
        QString key;
    };
    struct Run
    {
        qint64 runId = 0; // its row in print_history_table; 0 before its first part
        bool given = false; // a part was given (written or owed)
        bool owed = false;  // a part is owed: every later part is owed too
        QString group;      // the key its owed parts share (OwedRunPart::runGroup)
    };

    PrintJobWatch() = default;
    void loop(int session, Files files);
    // One question round: the jobs asked, the orders that ended settled. True
    // when jobs are still out.
    // What the watch remembers of the jobs between rounds.
    struct Memory
    {
        QHash<QString, int> unseen; // rounds in a row unlisted, no notice kept
        QSet<QString> renumbered;   // the server listed their numbers for another job
    };
    bool askRound(int session, const QString &userName, const QString &systemName,
                  Memory *memory);
    // The clerk's answers held for the file: settled on the watch's thread.
    void applyAnswers(int session, const QString &file, const QString &userName,
                      const QString &systemName);
    // One answer written on the connections named (booked and counted, or
    // unprinted again; silent: no notice, another print of the order came
    // out). False: refused, *reason why in the clerk's words, *busy when
    // the file was held past the busy time-out (every write after it would
    // wait that long again).
    bool writeAnswer(const QString &userName, const QString &systemName, PrintedOrder &order,
                     bool out, bool silent, QString *reason, bool *busy);
    // Not printed: settled in the user's file first (with the take-out of
    // its part of the run's record), and only then out of that record in
    // SysConfig.db: an answer or a settling the user's file refuses changes
    // neither file. False: the user's file refused it.
    [[nodiscard]] bool settleNotPrinted(const QString &userName, const QString &systemName, PrintedOrder &order,
                          PrintedOrderStore::NoticeKind notice);
    // The take-outs the user's file keeps, out of SysConfig.db; true when
    // none is left.
    [[nodiscard]] bool applyTakeOuts(const QString &userName, const QString &systemName);
    // The parts of runs' records the user's file keeps for SysConfig.db
    // written there (OwedRunParts::apply); true when none is left.
    [[nodiscard]] bool applyOwedParts(const QString &userName, const QString &systemName);
    bool takeOut(const PrintedOrder &order, const QString &systemName);
    // A write the connections named refused (clearRefusals() before it): why
    // in the clerk's words (a full disk first, then a busy or read-only
    // file; empty when the store did not say), and whether another
    // connection held the file past the busy time-out.
    static void clearRefusals(const QString &userName, const QString &systemName);
    static QString refusalOf(const QString &userName, const QString &systemName);
    static bool busyRefusal(const QString &userName, const QString &systemName);
    // Settled orders reach the GUI thread: told (once their run ended),
    // and the clerk asked about those awaiting an answer. byClerk: settled
    // by the clerk's answer.
    void settled(int session, const QList<PrintedOrder> &printed,
                 const QList<PrintedOrder> &notPrinted, const QList<PrintedOrder> &awaiting,
                 bool byClerk);
    // Notices of an earlier session or process, found in the file at start.
    void untold(int session, const QList<PrintedOrderStore::Notice> &notices);
    // Settlings and answers the file refused, told once each.
    struct Unwritten
    {
        QList<PrintedOrder> printed;
        QList<PrintedOrder> notPrinted;
        QList<PrintedOrder> awaiting;
        QList<PrintedOrder> answered;
        // Why the store refused one, in the clerk's words (a full disk, a
        // busy or read-only file; a full disk outweighs the others).
        QString reason;

        bool isEmpty() const
        {
            return printed.isEmpty() && notPrinted.isEmpty() && awaiting.isEmpty()
                   && answered.isEmpty();
        }
        void add(const Unwritten &other);
        void addReason(const QString &other);
    };
    void tellUnwritten(int session, const Unwritten &unwritten);
    // Of what the file refused, what it has not taken since (m_mutex held):
    // no box calls unwritten what was written meanwhile.
    Unwritten stillUnwritten(const Unwritten &unwritten) const;
    // The notices whose box the clerk closed leave the file (watch's thread).
    void dropTold(int session, const QString &file, const QString &userName);
    // What is due for the clerk in one box: every run whose orders all
    // ended or only wait (held, on a stopped queue), and the orders found at
    // a start with what earlier sessions left untold, with the settlings the
    // file refused; taken off the notices (their kept rows in *told). Empty:
    // nothing is due.
    QString takeDueNotices(QList<qint64> *told);
    bool toldPending(const QString &file) const; // closed boxes' notices; m_mutex held
    bool runEnded(int runKey) const;
    void tell();

    mutable QMutex m_mutex; // guards the members up to m_wake
    QList<PrintedOrder> m_orders;
    QList<PrintedOrder> m_awaiting; // the clerk's to answer
    // The clerk's answers the file has not taken yet, by user file and row
    // (kept over a stop and a start).
    struct HeldAnswer
    {
        PrintedOrder order;
        bool printed = false;
    };
    QHash<QString, QMap<qint64, HeldAnswer>> m_heldAnswers;
    int m_answersGiven = 0;         // answers given, and of them written
    int m_answersWritten = 0;
    // Notices shown, by user file, until the file let them go: never told
    // again in this process (kept over a stop and a start). Those whose box
    // the clerk closed may leave the file; one still open stays in it (an
    // exit or a kill meanwhile: told again at the next start).
    QHash<QString, QSet<qint64>> m_shownNotices;
    QHash<QString, QSet<qint64>> m_closedNotices;
    QSet<qint64> m_onlyWaiting;     // orders whose jobs all wait (held, stopped queue)
    QSet<qint64> m_toldUnwritten; // orders whose unwritten settling was told
    Files m_files;
    int m_session = 0;
    bool m_stopping = true;
    bool m_askNow = false; // a new order: ask at once
    bool m_owedLeft = false; // parts of runs' records wait in the user's file: asked again each round
    quint64 m_roundsBegun = 0; // question rounds begun and ended (awaitLook)
    quint64 m_roundsEnded = 0;
    bool m_takeOutsLeft = false; // SysConfig.db refused a take-out: asked again each round
    int m_pollMs = kPollMs;
    JobInfoFn m_jobInfo;
    QWaitCondition m_wake;

    // The rows of orders a run of this process hands over, by user file;
    // held while such a row is written, and while a start reads the rows it
    // follows (before m_mutex).
    QMutex m_handMutex;
    QHash<QString, QSet<qint64>> m_handing;

    QMutex m_runMutex; // guards m_runs and the stores of runs
    QHash<int, Run> m_runs;
    int m_nextRun = 0;

    // GUI thread only.
    QThread *m_thread = nullptr;
    QPointer<QThread> m_ending; // the thread of the session that ended last
    QPointer<DatabaseOperator> m_db;
    // What the clerk is to be told, per run (PrintedOrder::runKey; 0 for
    // the orders found at a start and what earlier sessions left untold, -1
    // for the clerk's answers).
    struct Notices
    {
        QList<PrintedOrder> notPrinted;
        QList<PrintedOrder> partlyPrinted; // not printed, some labels out
        QList<PrintedOrder> confirmed;
        QList<PrintedOrder> clerkPrinted;
        QList<PrintedOrder> clerkNotPrinted;
        QList<PrintedOrder> printerDeleted; // waiting for the clerk
    };
    QMap<int, Notices> m_notices;
    QSet<QString> m_toldWaiting; // told not to print again (toldNotToPrintAgain)
    Unwritten m_unwritten; // settlings and answers the file refused, to tell
    TraceabilityReporter m_reporter;
    int m_holds = 0;
    bool m_telling = false;
    bool m_askDue = false; // the clerk is to be asked once nothing holds it
};
