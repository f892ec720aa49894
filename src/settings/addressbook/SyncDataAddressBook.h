#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>

#include "communication/ListPage.h"
#include "database/SyncAddressRecord.h"

class DatabaseOperator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One page of the synchronisation reply, as read from its envelope.
struct AddressSyncPage
{
    QString date; // the server's time of the answer ("date"), as text
    QList<SyncAddressRecord> records;
    QStringList deletedIds;
    int pageNum = 0; // 0 when the reply has none (or not a number)
    int pages = 0;
    bool paged = false;      // "obj" carried "updateDatas"
    bool pagingRead = false; // ... with "pageNum" and "pages" as whole numbers
    int rows = 0;            // the addresses of "lists", those without an id included
    int withoutId = 0;       // addresses without a server id ("seqId"): left out
    // What follows the page: the next page, the end, or an empty page before
    // the last one the page count claims (the run ends unfinished).
    ListPage::Step step = ListPage::Last;
};

// Keeps user_address in step with the gateway's copy of both address books.
// Lives on the thread of its Controller: the first run starts at once, each
// later one 30 minutes (Clock time) after the start of the one before, and a
// run starts only when none is under way. A run asks for every address
// changed since the stored last time, page by page, merges each page by server
// id, removes the addresses the gateway reports as deleted and stores the
// gateway's time once the last page is in. A page that fails (no answer, a
// reply too long, a refusal, a page without its "lists" array, or a page that
// is not the one asked for: a missing, stuck or repeated page number) is
// asked again after a pause, up to kPageRetries times; then the run ends
// unfinished, says so, and keeps the stored time, so the next run asks again
// from the same point. An empty page before the last one the page count
// claims ends the run unfinished too (the rest never comes). An address
// without a server id ("seqId" null, "", an object or an array) is left out
// (it would be taken for one of the clerk's own, waiting for its upload) and
// counted, and the run then ends unfinished as well: the stored time stays,
// so the next run asks for those addresses again; the log and runEnded()
// say how many the run left out.
//
// A run also settles the entries an upload page sent without an answer
// (user_address_sent): those noted before it started and not given an id by
// its merge may be uploaded again once it is complete. The gateway's copy of
// such an entry that the clerk deleted meanwhile is not stored: a complete
// run has it deleted at the gateway by its id (and ends once that is
// answered; what is not confirmed goes again after the next complete run).
// An entry the gateway refused as present after a run from the last time had
// checked it makes the next run ask for every entry (without a last time;
// it applies no deletions and keeps the stored time); one that such a run
// does not find either is held as at the gateway, and uploadsAtGateway()
// tells.
//
// A sub-account first loses the books it may not see; its first run of a
// login asks for everything and, at its end, deletes the local rows with a
// server id that the run did not deliver.
class CSyncDataAddressBook : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kPeriodMs = 1800000;
    static constexpr int kDefaultTickMs = 1000;
    static constexpr int kRequestTimeoutMs = 30000;
    static constexpr int kPageRetries = 2;
    static constexpr int kDefaultRetryPauseMs = 5000;
    static constexpr int kDeletePageSize = 500;

    explicit CSyncDataAddressBook(DatabaseOperator *database, QObject *parent = nullptr);
    ~CSyncDataAddressBook() override;

    // Read from any thread.
    bool isBusy() const { return busy.load(); }
    // From any thread: the run under way writes nothing more; stopWork()
    // then ends the worker on its own thread.
    void requestStop() { stopRequested.store(true); }

    // How often the worker looks at the clock (tests shorten it).
    static void setTickInterval(int ms);
    static int tickInterval();
    // The pause before a failed page is asked again (tests shorten it); 0 or
    // less restores the default.
    static void setRetryPause(int ms);
    static int retryPause();

    // Reads the synchronisation data of a reply envelope (steps of the
    // reply, every failure logged); false when it cannot be used.
    // staleIds loses the first entry equal to each delivered id.
    static bool readSyncData(const QJsonObject &root, AddressSyncPage &page,
                             QStringList *staleIds = nullptr);

signals:
    // A run ended: complete when its last page was handled; withoutId
    // addresses of the run had no server id and were left out.
    void runEnded(bool complete, int withoutId);
    // The user's file refused a page of the run (the run ends unfinished):
    // why, in the clerk's words (DatabaseOperator::refusalReason; empty for
    // a failure that is none of a full disk, a busy or a read-only file).
    void runRefused(const QString &reason);
    // A complete run found entries an upload had sent without an answer
    // that the gateway does not hold: they may be uploaded again.
    void uploadsReleased();
    // rows entries the gateway refused as present were not found by a run
    // over every entry: they are held as at the gateway, not sent again.
    void uploadsAtGateway(int rows);

public slots:
    void doWork();
    void stopWork();
    void slot_replyFinished(QNetworkReply *reply);
    // A run at the next look at the clock (after the run under way): the
    // upload left entries it cannot tell the gateway holds.
    void requestRun();

private:
    void onTick();
    void startRun();
    void send(int pageNum);
    void endRun(bool complete);
    // What became of one page's reply.
    enum class PageResult { Next, Complete, Retry, Fail };
    PageResult handleBody(const QByteArray &body);
    // A page failed: asks for it again after a pause, or ends the run.
    void pageFailed();
    // A complete run has the gateway delete its copies of entries the clerk
    // deleted while they were sent without an answer; false when there are
    // none.
    bool sendDroppedDeletes();
    // sent: the server ids the request named; the reply settles only those.
    void onDeleteReply(QNetworkReply *reply, const QStringList &sent);

    DatabaseOperator *database = nullptr;
    QNetworkAccessManager *manager = nullptr;
    QTimer *tick = nullptr;
    QString syncUrl;
    QString token;
    QString userId;
    QString lastTime;            // sent with every page of the current run
    bool fullRunPending = false; // a sub-account until its first complete run
    bool fullRun = false;        // the run asks for everything and deletes the stale rows
    bool uploadCheckRun = false; // the run asks for everything for the upload's check
    int runsStarted = 0;
    bool runRequested = false;
    qint64 nextRunAt = 0;
    QPointer<QNetworkReply> current;
    QList<QPointer<QNetworkReply>> deletes; // the run's deletions out
    QTimer *retryTimer = nullptr;
    int requestedPage = 0; // the page asked for last
    int retriesLeft = 0;   // of the page asked for last
    int withoutId = 0;     // addresses of the run left out for want of a server id
    QStringList staleIds;
    bool running = false;
    std::atomic_bool busy{false};
    std::atomic_bool stopRequested{false};
};
