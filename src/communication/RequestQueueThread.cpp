#include "RequestQueueThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "NetworkSecurity.h"
#include "common/GlobalData.h"

RequestQueueThread::RequestQueueThread(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<QueuedReply>("QueuedReply");
}

RequestQueueThread::~RequestQueueThread()
{
    m_stop.store(true);
    quit();
    wait();
    delete m_manager;
}

void RequestQueueThread::addRequests(const QStringList &urls, const QList<QByteArray> &bodies)
{
    QMutexLocker lock(&m_queueLock);
    m_urls += urls;
    for (int i = 0; i < urls.size(); ++i)
        m_bodies.append(bodies.value(i));
}

int RequestQueueThread::queuedCount() const
{
    QMutexLocker lock(&m_queueLock);
    return m_urls.size();
}

void RequestQueueThread::deliverReply(const QueuedReply &reply)
{
    // A reply of an earlier request (cancelled by its time-out) is stale.
    if (reply.sequence != m_sequence.load())
        return;
    handleReply(reply);
    m_inFlight.store(false);
}

void RequestQueueThread::run()
{
    beginRun();
    delete m_manager; // from an earlier run; nothing of it is in flight
    m_manager = new QNetworkAccessManager;

    for (int i = 0;; ++i) {
        QNetworkReply *reply = nullptr;
        quint64 sequence = 0;
        {
            QMutexLocker lock(&m_queueLock);
            if (i >= m_urls.size() || m_stop.load())
                break;
            sequence = ++m_sequence;
            m_inFlight.store(true);
            QNetworkRequest request(QUrl(m_urls.at(i), QUrl::TolerantMode));
            request.setSslConfiguration(NetworkSecurity::sslConfiguration());
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
            NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
            const QByteArray body = m_bodies.value(i);
            reply = body.isEmpty() ? m_manager->get(request) : m_manager->post(request, body);
        }
        auto timedOut = std::make_shared<bool>(false);
        // Read the reply here, in the thread it lives in; handle it on the
        // object's own thread.
        connect(reply, &QNetworkReply::finished, reply, [this, reply, sequence, timedOut] {
            QueuedReply r;
            r.sequence = sequence;
            r.url = reply->url();
            r.body = reply->readAll();
            r.error = reply->error();
            r.errorText = NetworkSecurity::replyErrorText(reply);
            r.timedOut = *timedOut;
            reply->deleteLater();
            QMetaObject::invokeMethod(this, "deliverReply", Qt::QueuedConnection,
                                      Q_ARG(QueuedReply, r));
        }, Qt::DirectConnection);

        // The finished reply deletes itself while this loop still waits for
        // its delivery on the owner's thread: only a live reply is aborted.
        const QPointer<QNetworkReply> pending(reply);
        QElapsedTimer clock;
        clock.start();
        while (m_inFlight.load()) {
            if (m_stop.load()) {
                if (pending && pending->isRunning())
                    pending->abort();
                return;
            }
            if (!*timedOut && clock.elapsed() >= m_timeoutMs.load() && pending && pending->isRunning()) {
                *timedOut = true;
                pending->abort(); // finished follows with the time-out mark
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
    }
    QMutexLocker lock(&m_queueLock);
    m_urls.clear();
    m_bodies.clear();
}
