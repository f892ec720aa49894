#pragma once

#include "printer/PrintCountBatch.h"
#include "printer/PrintCountPost.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseOperator;
class QWidget;

// The upload of the unsent print counts of one kind of tb_job_print_counts
// that a page's next query waits for: the order list's (kind 0) and the child
// waybills' (kind 1) go to sendOrderWaybill/f60 in batches of 20, the grabbed
// orders' (kind 2) to hrxOrderService/updatePrintNum in batches of 50 with
// their client code and customer code. One request after another: the owner
// has each batch sent (sendCurrent) and is called back with what its reply
// settled; nothing here waits on the network. Only rows of the upload's own
// kind are read, and they leave the table only when the gateway acknowledged
// them, with the counts that were sent: a count of another kind of the same
// number, or a print counted during the upload, stays for the next time.
// The rows read are claimed (PrintCountBatch::claim) until the upload ends or
// is destroyed: rows the background upload or another page has out are not
// read, so the gateway never gets a count twice. A batch out when the
// upload ends keeps its rows claimed until its reply settled them.
class PrintCountUpload
{
    Q_DECLARE_TR_FUNCTIONS(PrintCountUpload)

public:
    // waybillType of tb_job_print_counts.
    enum Kind { Listed = 0, Child = 1, Grabbed = 2 };
    static constexpr int kBatchSize = PrintCountBatch::kBatchSize;
    static constexpr int kGrabbedBatchSize = 50;

    // The gateway path (below hostUrl) and the batch size of a kind.
    static QString kindPath(int kind);
    static int kindBatchSize(int kind);

    PrintCountUpload(DatabaseOperator *db, QWidget *messageParent, int kind = Listed);
    ~PrintCountUpload();
    PrintCountUpload(const PrintCountUpload &) = delete;
    PrintCountUpload &operator=(const PrintCountUpload &) = delete;

    int kind() const { return m_kind; }
    QString path() const { return kindPath(m_kind); }
    int batchSize() const { return kindBatchSize(m_kind); }

    // Reads the unsent counts. False when there is nothing to send: the
    // upload is then finished with the result true and sends nothing; or
    // when a take-off of counts the gateway accepted is still held and the
    // file refuses it again (PrintCountBatch::settleTakeOffs): finished,
    // false, the clerk told, and nothing sent.
    bool begin();
    // The body of the batch to send now.
    QByteArray currentBody() const;
    // How long a batch sent by sendCurrent() waits for its reply (30 s
    // unless told).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Sends the current batch on a post of its own (PrintCountPost), which
    // settles its reply against the user's file the counts were read from;
    // then, on context's thread, applies it and calls replied: more is true
    // when the next batch is to be sent (sendCurrent again), false when the
    // upload is finished (see result()).
    void sendCurrent(QObject *context, std::function<void(bool more)> replied);
    bool isBatchOut() const { return m_post != nullptr; }
    // The reply of the current batch that the owner sent itself: its body,
    // or null when none came (no reply, an error, the time-out). It settles
    // on the calling thread's connection to the user's file open now. True
    // when the next batch is to be sent; false when the upload is finished.
    bool handleReply(const QByteArray *body);
    // The session is ending while the current batch is out: nothing more is
    // sent and nothing is shown, but the batch's reply, when it comes first,
    // still takes off what the gateway took. The upload then finishes,
    // false, without a summary.
    void sessionEnding();
    // The end of the session, or of the page: finished, false, nothing
    // shown and no summary. A batch out (sendCurrent) goes on alone: it is
    // answered or times out, takes what the gateway took off its own user's
    // file, even after another user logged in, and lets its rows go
    // (PrintCountPost::detach). Nothing here waits. A batch the owner sent
    // itself is not looked at any more.
    void endSession();
    void sessionLost() { endSession(); }

    bool isFinished() const { return m_finished; }
    // True only when there was nothing to send or every batch was taken.
    bool result() const { return m_result; }
    int successes() const { return m_successes; }
    int failures() const { return m_failures; }

    // The records cut, in order, into batches of the given size.
    static QList<QList<PrintCountRecord>> batches(const QList<PrintCountRecord> &records,
                                                  int size = kBatchSize);
    // The compact body of one batch of the kind: [{"seqId","printStatus",
    // "printTime","printType"}], for kind 2 [{"seqId","printStatus",
    // "printTime","clientCode","customerCode"}].
    static QByteArray body(const QList<PrintCountRecord> &batch, int kind = Listed)
    {
        return PrintCountBatch::body(batch, kind == Grabbed);
    }

private:
    bool deleteTaken(const QList<PrintCountRecord> &taken);
    // The settled reply (or none) of the current batch.
    bool apply(const PrintCountPost::Outcome &outcome);
    void releaseClaim();
    void message(const QString &text);
    // What the gateway accepted and the file refused to take off.
    void holdTakeOff(const QList<PrintCountRecord> &taken, const QSqlError &failure);
    // Tells the clerk that the user's file refused a write, and why in the
    // clerk's words (a full disk, a busy or read-only file) when the store
    // said.
    void diskMessage(const QSqlError &failure);
    // Ends the upload with the result; logs the summary.
    bool finish(bool result);

    DatabaseOperator *m_db;
    QWidget *m_parent;
    int m_kind;
    QList<PrintCountRecord> m_claimed; // out at the gateway until the upload ends
    QList<QList<PrintCountRecord>> m_batches;
    int m_current = 0;
    int m_successes = 0;
    int m_failures = 0;
    bool m_result = false;
    bool m_finished = false;
    bool m_sessionEnding = false; // see sessionEnding()
    int m_timeoutMs;
    QString m_filePath; // the user's file the counts were read from
    QString m_key;
    PrintCountPost *m_post = nullptr; // the batch out (sendCurrent)
};
