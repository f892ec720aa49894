#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

#include "database/AddressInfo.h"

class DatabaseOperator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Uploads the entries of both books that wait for the gateway (operate_type
// 1, no server id) and writes the server ids that come back into
// user_address. Lives on a thread of its own (Controller's) for a session.
//
// A cycle walks each book (senders, then receivers) by seq_id, with at most
// kPagesInFlight pages out: it reads the next page of at most pageSize()
// entries from the file only when a page out has been answered and written
// back, and sends it at once; so memory holds a page or two whatever the
// book's size, and the pace is the gateway's (while one page is answered
// the next one's ids are written back). A cycle
// starts when the worker starts (after the login), every kCycleIntervalMs
// after that and on kick(); an entry the gateway answers without an id stays
// waiting for the next cycle. A page that gets no usable answer (a network
// error, a refusal, no JSON) ends the cycle: what is left is sent by the
// next one. A page that outlives its time-out ends the cycle too, and its
// reply is still written back when it comes (until kLateReplyFactor
// time-outs pass without data); no cycle starts while a reply is out.
//
// Every entry of a page is noted in the file as sent before the page goes
// (user_address_sent). An answer acts only on the entries its page sent,
// each at most once; an entry it refuses as present at the gateway stays.
// An entry the answer says nothing about, and every entry of a page whose
// answer never came (no usable reply, a reply given up, the end of the
// session, a killed program), stays noted as sent without an answer: it is
// neither deleted nor sent again until a synchronisation run has shown
// whether the gateway holds it (unansweredLeft() asks for one). A page the
// gateway refuses as a whole may go again. An entry it refuses as present
// there ("地址已存在") after a complete run has checked it without finding the
// gateway's copy waits for one run that asks for every entry; when that
// finds no copy either, the entry is held as at the gateway (id unknown),
// is not sent again, and atGatewayLeft() tells. A second copy an answer made (an
// id for an entry that has another) is deleted at the gateway; it stays
// noted in the file until the gateway confirms, and a complete
// synchronisation run sends what is not confirmed again.
//
// hold() lets the pages run between two pages: no new page is read or sent
// until release(), and held() says when no reply is out any more (late ones
// included). requestStop() sends nothing more, but an answer that comes
// before stopWork() is still written back; stopWork() then drops the
// replies out, whose entries stay noted as sent for the next session.
//
// A page answered while the cycle goes on and the other page is still out
// waits for that one's answer: the two are written back, and the book's next
// two pages read and noted as out, in one transaction (one commit two pages).
// The pages noted with the answers are sent at once, or the notes of those
// that cannot go are taken back (a hold, the end of the cycle or of the
// session).
// An answer kept so is written back on its own as soon as the other one
// fails, the cycle ends, a hold begins or the worker stops; a program killed
// meanwhile leaves its entries noted as out, for the synchronisation to
// settle. pageAnswered() follows the write-back. A cycle asked
// for while one runs (kick(), startCycle()) follows it: an entry released
// meanwhile behind the cycle's walk is not left for the next period.
class AddressBookUploader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;
    static constexpr int kPagesInFlight = 2;
    static constexpr int kCycleIntervalMs = 120000;
    static constexpr int kDefaultTimeoutMs = 30000;
    // A late reply is given up after this many time-outs without data.
    static constexpr int kLateReplyFactor = 4;

    explicit AddressBookUploader(DatabaseOperator *database, QObject *parent = nullptr);
    ~AddressBookUploader() override;

    // Entries a page (tests shorten it); 0 or less restores kPageSize.
    static void setPageSize(int rows);
    static int pageSize();
    void setTimeout(int ms) { m_timeoutMs.store(ms > 0 ? ms : kDefaultTimeoutMs); }
    // The time-out of the uploaders made from now on (tests shorten it); 0
    // or less restores kDefaultTimeoutMs.
    static void setDefaultTimeout(int ms);

    // How far the upload of a book got: the entries answered in the cycle
    // under way (or the last one) of the entries it has to send.
    struct Progress
    {
        int sent = 0;
        int total = 0;
        bool running = false;
    };
    // ---- any thread ----
    Progress progress(int addressType) const;
    bool isSending() const { return m_sending.load(); }
    bool isCycleRunning() const { return m_cycleRunning.load(); }
    // Pages read from the file since the worker started (tests).
    int pagesBuilt() const { return m_pagesBuilt.load(); }
    // Usable answers read since the worker started, kept ones included (tests).
    int answersRead() const { return m_answersRead.load(); }
    // Holds the next page back; held() follows (on this object's thread)
    // once no reply is out (a page past its time-out is out until its reply
    // comes or is given up). Holds nest.
    void hold();
    void release();
    bool isHeld() const { return m_holds.load() > 0; }
    // Held, and no reply out: the file may be changed now.
    bool isHeldIdle() const { return isHeld() && !m_sending.load(); }
    // A cycle at once (when none runs).
    void kick();
    // Nothing more is sent (an answer that comes is still written back);
    // stopWork() then ends the worker.
    void requestStop() { m_stopRequested.store(true); }
    // On this object's thread, before stopWork(): sends nothing more and
    // waits at most waitMs for the pages out, whose ids still go into the
    // file; a page the gateway took just before the end is then not sent
    // again by the next session.
    Q_INVOKABLE void drain(int waitMs);

signals:
    void held();
    void progressChanged(int addressType, int sent, int total, bool running);
    // A page was answered and written back (rows: its entries).
    void pageAnswered(int addressType, int rows);
    void cycleEnded(bool complete);
    // The last page out was answered while draining.
    void drained();
    // rows entries of a page were left sent without an answer.
    void unansweredLeft(int rows);
    // rows entries of the book were refused as present at the gateway and
    // are held so (id unknown), not sent again.
    void atGatewayLeft(int addressType, int rows);

public slots:
    void doWork();
    void stopWork();
    void startCycle();

private:
    // One page sent: its book and the seq_ids of its entries.
    struct PageOut
    {
        int book = 0;
        QVector<int> seqIds;
    };
    // A usable answer to a page, read and not yet written back.
    struct Answered
    {
        PageOut page;
        int rows = 0;
        QJsonArray entries;
    };
    enum class SendResult { Sent, NoneLeft, Failed };
    // A next page, noted as out in the transaction of the answers before it.
    struct Prefetch
    {
        int book = 0;
        int afterSeqId = 0;
        int lastRead = 0;
        QList<sAddressInfo> rows;
    };

    // Fills the pages out up to kPagesInFlight.
    void sendNextPage();
    // Reads, notes and sends the book's next page.
    SendResult sendPage();
    void onReply(QNetworkReply *reply);
    // Writes back the ids of a usable answer; false for any other. With
    // prefetch, the book's next pages are noted in the same transaction. With
    // hold, a usable answer is kept (m_answered) to be written back with
    // the next one.
    bool readAnswer(QNetworkReply *reply, const PageOut &page, int rows, bool prefetch, bool hold);
    // Writes back the answer kept for the next one on its own.
    void writeBackAnswered();
    // Takes back the notes of the pages noted and not sent.
    void dropPrefetch();
    void onTimeout(QNetworkReply *reply);
    void endCycle(bool complete);
    void finishBook();
    void resumeAfterHold();
    // A cycle asked for while one ran starts now that it has ended.
    void cycleAgainIfAsked();
    void checkHeld();
    // The answers in one transaction; the page answered before this one
    // (m_answered) goes with them.
    void writeBack(QVector<Answered> answers, bool prefetch);
    // A page of the cycle answered and written back.
    void countAnswered(int book, int rows);
    void leaveUnanswered(const PageOut &page);
    // A page noted and not sent yet counts as out: no hold is reached.
    void updateSending()
    {
        m_sending.store(!m_replies.isEmpty() || !m_prefetch.isEmpty() || !m_answered.isEmpty());
    }
    void deleteDuplicate(const QString &serverId, int addressType);
    void setProgress(int addressType, int sent, int total, bool running);

    DatabaseOperator *m_database = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_cycleTimer = nullptr;
    QHash<QNetworkReply *, int> m_pagesOut;    // the cycle's pages out, with their entries
    QHash<QNetworkReply *, PageOut> m_replies; // replies not ended yet, late ones included
    int m_book = 0;                            // the book the cycle walks (0 senders, 1 receivers)
    int m_afterSeqId = 0;                      // the last entry sent of that book
    int m_sent = 0;
    int m_total = 0;
    bool m_running = false;
    bool m_resumePending = false; // a page was held back: sent on release()
    bool m_draining = false;      // see drain()
    bool m_cycleAgain = false;    // a cycle was asked for while one ran
    QVector<Prefetch> m_prefetch; // in the order they go
    QVector<Answered> m_answered; // at most one: see writeBack()
    mutable QMutex m_progressMutex;
    Progress m_progress[2];
    std::atomic_int m_holds{0};
    std::atomic_int m_timeoutMs{kDefaultTimeoutMs};
    std::atomic_int m_pagesBuilt{0};
    std::atomic_int m_answersRead{0};
    std::atomic_bool m_sending{false};
    std::atomic_bool m_cycleRunning{false};
    std::atomic_bool m_stopRequested{false};
};
