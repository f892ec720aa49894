#pragma once

#include "PrintCountBatch.h"

#include "communication/GatewayReply.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSqlError>
#include <QString>

#include <functional>

class HttpThread;

// One batch of print counts out at the gateway: the request on a request
// thread of its own, the wait for its reply up to its own time-out, and the
// settling of the reply on a pool thread against the user's file the batch
// was read from (deletePrintCountsIn). The owner (a page's
// upload) reads the outcome when settled() comes and decides what follows.
//
// An owner that goes while its batch is out (the end of a session, a page
// closed) detaches the post instead of deleting it: the post goes on alone,
// is answered or times out, takes what the gateway took off its own file,
// lets its rows go and deletes itself. The end of a session therefore waits
// for no gateway, and a reply that comes after the next user logged in never
// touches the next user's file; only rows whose answer never came go again.
class PrintCountPost : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool answered = false; // a reply came (not: none, an error, the time-out)
        GatewayReply reply;
        PrintCountBatch::Answer answer;
        bool takenOff = true; // what the reply accepted has left the file
        QSqlError failure; // the store's answer when the file refused the take-off
    };

    // The batch read from the user's file at filePath (opened with key);
    // timeoutMs bounds the wait for its reply.
    PrintCountPost(const QList<PrintCountRecord> &batch, bool grabbed, const QString &filePath,
                   const QString &key, int timeoutMs, QObject *parent = nullptr);
    ~PrintCountPost() override;

    // Sends the batch to url (once).
    void send(const QString &url);
    const QList<PrintCountRecord> &batch() const { return m_batch; }
    bool isSettled() const { return m_settled; }
    const Outcome &outcome() const { return m_outcome; }
    // The post goes on alone: the claim of its rows passes from claimOwner
    // to it (PrintCountBatch::claim), and it ends as described above. A
    // settled post is deleted at once.
    void detach(const void *claimOwner);
    // How long, at most, the post still waits for its reply (0 once a reply
    // came or the wait ended).
    int replyWaitLeftMs() const;
    // The reply is no longer waited for: the request is dropped and the post
    // settles as one whose answer never came (its rows stay in the file for
    // the next upload). A reply already read is still taken off the file.
    void giveUp();

    // Whether the batch, taken by the gateway and sent again, would be
    // counted twice: the counts of sendOrderWaybill/f60 add to what the
    // gateway holds, and no path of the gateway tells which counts it holds;
    // a grabbed order's count is its whole count, which sent again changes
    // nothing.
    bool addsCounts() const { return !m_grabbed; }

    // What goes on alone at the end of a session (detached posts, the
    // background upload's last run), across the process: kept until it is
    // destroyed. waitLeftMs tells how long, at most, it still waits for a
    // reply; giveUp ends that wait (see giveUp()); addsOut whether the batch
    // out (if any) is one whose counts add up at the gateway (addsCounts()).
    // Each work has at most one batch out.
    static void keepUntilDone(QObject *work, std::function<int()> waitLeftMs = {},
                              std::function<void()> giveUp = {},
                              std::function<bool()> addsOut = {});
    static int workLeft();
    // How many kept works have a batch out that still waits for its reply
    // and whose counts add up at the gateway: given up, or not answered in
    // time, such a batch stays in its file and goes again with the next
    // upload, and the gateway may then count it twice.
    static int workAddingCountsOut();
    // How many batches whose counts add up at the gateway have ended without
    // an answer (no reply, an error, the time-out, given up) in this
    // process: the gateway may have taken them. Only ever grows.
    static int unansweredAddingBatches();
    static void noteUnanswered(bool addsCounts);
    // The longest any kept work may still wait for its reply.
    static int workWaitLeftMs();
    // Gives up the wait for the replies of every kept work: the batches whose
    // answer has not come stay in their files, and each work ends by itself.
    static void giveUpWorkLeft();
    // Waits until no such work is left or ms passed, with the event loop
    // running (the GUI thread keeps painting and answering). True when none
    // is left.
    static bool waitForWorkLeft(int ms);

signals:
    // The reply was read (or none came) and what it accepted left the file.
    void settled();

private:
    void replied();
    void takenOff(bool ok, const QSqlError &failure = QSqlError());

    QList<PrintCountRecord> m_batch;
    bool m_grabbed;
    QString m_filePath;
    QString m_key;
    HttpThread *m_thread;
    int m_timeoutMs;
    QDeadlineTimer m_replyDeadline; // from send()
    Outcome m_outcome;
    bool m_settled = false;
    bool m_detached = false;
};
