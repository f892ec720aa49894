#pragma once

#include <QMutex>
#include <QVector>

#include "RequestQueueThread.h"

// Sends a list of requests one after another and collects the bodies of the
// successful replies; the owner reads them with getReplies() in a slot
// connected to finished() (run on the owner's thread: wait() alone does not
// let the replies arrive). Progress goes to the main window's
// "slot_setProgressBarValue" (queue length, requests handled). A failed
// reply with the session-invalid code ends the run and hands the session on.
// A stopped thread may be started again with new requests.
class HttpThread : public RequestQueueThread
{
    Q_OBJECT
public:
    explicit HttpThread(QObject *parent = nullptr);
    ~HttpThread() override;

    // Copy of the replies collected by the last run, in arrival order.
    QVector<QByteArray> getReplies() const;
    // The same replies as parsed on the worker thread (JSON documents), so
    // that the owner's thread parses no large body.
    QVector<QJsonDocument> getReplyDocuments() const;
    // For each collected reply, the place of its request in the run's queue
    // (from 0): which request a reply answers.
    QVector<int> getReplyIndexes() const;

protected:
    void beginRun() override;
    bool endsRun(const QueuedReply &reply) const override;
    void handleReply(const QueuedReply &reply) override;

private:
    mutable QMutex m_repliesLock;
    QVector<QByteArray> m_replies;
    QVector<QJsonDocument> m_documents;
    QVector<int> m_indexes;
    int m_done = 0;
};
