#pragma once

#include <QMutex>
#include <QVector>

#include "RequestQueueThread.h"

// Sends a list of requests one after another and collects the bodies of the
// successful replies; the owner reads them with getReplies() once finished()
// has been emitted. Progress goes to the main window's
// "slot_setProgressBarValue" (queue length, requests handled).
class HttpThread : public RequestQueueThread
{
    Q_OBJECT
public:
    explicit HttpThread(QObject *parent = nullptr);
    ~HttpThread() override;

    // Copy of the replies collected by the last run, in arrival order.
    QVector<QByteArray> getReplies() const;

protected:
    void beginRun() override;
    void handleReply(const QueuedReply &reply) override;

private:
    mutable QMutex m_repliesLock;
    QVector<QByteArray> m_replies;
    int m_done = 0;
};
