#include "RequestQueueThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "NetworkSecurity.h"
#include "common/GlobalData.h"

RequestQueueThread::RequestQueueThread(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<QueuedReply>("QueuedReply");
}

RequestQueueThread::~RequestQueueThread()
{
    stop();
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
    wakeWorker();
}

void RequestQueueThread::stop()
{
    m_stop.store(true);
    wakeWorker();
}

// Ends the worker's wait for events, so that it looks at the flags again.
void RequestQueueThread::wakeWorker()
{
    QMutexLocker lock(&m_queueLock);
    if (m_waker)
        QCoreApplication::postEvent(m_waker, new QEvent(QEvent::User));
}

void RequestQueueThread::run()
{
    beginRun();
    delete m_manager; // from an earlier run; nothing of it is in flight
    m_manager = new QNetworkAccessManager;

    // While a request is in flight the worker sleeps until something happens
    // in its thread: network activity, the time-out, or a wake-up from the
    // owner's thread after the delivery of the reply or a stop.
    QObject waker;
    {
        QMutexLocker lock(&m_queueLock);
        m_waker = &waker;
    }
    const auto unregister = qScopeGuard([this] {
        QMutexLocker lock(&m_queueLock);
        m_waker = nullptr;
    });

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
            r.body = reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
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
        QTimer deadline; // only wakes the wait below
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        while (m_inFlight.load()) {
            if (m_stop.load()) {
                if (pending && pending->isRunning())
                    pending->abort();
                return;
            }
            if (!*timedOut && pending && pending->isRunning()) {
                const qint64 left = m_timeoutMs.load() - clock.elapsed();
                if (left <= 0) {
                    *timedOut = true;
                    pending->abort(); // finished follows with the time-out mark
                } else if (!deadline.isActive()) {
                    deadline.start(int(left));
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    QMutexLocker lock(&m_queueLock);
    m_urls.clear();
    m_bodies.clear();
}
