/*
 * Gathers the JSON replies of one queue run in three vectors that share an index, and counts
 * handled replies for the progress bar. beginRun() empties all of it, handleReply() fills it reply
 * by reply, and the getters hand out copies taken under the same lock.
 */
#include "HttpThread.h"

#include <QMutexLocker>

#include "MainWindowCalls.h"
#include "SessionEvents.h"
#include "common/ClientLog.h"

HttpThread::HttpThread(QObject *parent) : RequestQueueThread(parent) {}

HttpThread::~HttpThread() = default;

void HttpThread::beginRun()
{
    QMutexLocker lock(&m_repliesLock);
    m_replies.clear();
    m_documents.clear();
    m_indexes.clear();
    m_done = 0;
}

QVector<QByteArray> HttpThread::getReplies() const
{
    QMutexLocker lock(&m_repliesLock);
    return m_replies;
}

QVector<QJsonDocument> HttpThread::getReplyDocuments() const
{
    QMutexLocker lock(&m_repliesLock);
    return m_documents;
}

QVector<int> HttpThread::getReplyIndexes() const
{
    QMutexLocker lock(&m_repliesLock);
    return m_indexes;
}

// Other failures and time-outs let the queue go on; they leave a gap in the collected indexes.
bool HttpThread::endsRun(const QueuedReply &reply) const
{
    return reply.sessionInvalid;
}

void HttpThread::handleReply(const QueuedReply &reply)
{
    if (reply.timedOut) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("请求超时!"));
    } else if (reply.error != QNetworkReply::NoError) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("网络异常，") + reply.errorText);
        if (reply.sessionInvalid) {
            // The worker has already ended the run (endsRun).
            SessionEvents::instance()->reportSessionInvalid();
            return;
        }
    } else if (!reply.jsonBody) {
        CLIENT_LOG("错误", "窗口主体",
                   (reply.oversized ? QStringLiteral("响应数据过大，已丢弃：")
                                    : QStringLiteral("响应数据无效："))
                       + ClientLog::loggableUrl(reply.url));
    } else {
        // One lock covers all three appends, so a getter sees no half-added reply. Each getter
        // locks separately, though: read them together once the run is over.
        QMutexLocker lock(&m_repliesLock);
        m_replies.append(reply.body);
        m_documents.append(reply.document);
        m_indexes.append(reply.index);
    }
    // Time-outs, other errors and non-JSON bodies count as handled too. With three requests and
    // the second timed out, progress reaches 3 while the indexes hold 0 and 2.
    int done = 0;
    {
        QMutexLocker lock(&m_repliesLock);
        done = ++m_done;
    }
    MainWindowCalls::setProgressBarValue(reply.queued, done);
}
