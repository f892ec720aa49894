#include "RequestQueueThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "GatewayClock.h"
#include "NetworkSecurity.h"
#include "SendOnce.h"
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
    // A reply of an earlier run arriving after a new run began belongs to
    // results that the new run has already emptied.
    if (reply.run != m_run.load())
        return;
    handleReply(reply);
}

void RequestQueueThread::queueDelivery(const QueuedReply &reply, bool now)
{
    QMutexLocker lock(&m_deliveryLock);
    m_pending.append(reply);
    if (now && !m_handOffPosted) {
        m_handOffPosted = true;
        QMetaObject::invokeMethod(this, [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

void RequestQueueThread::flushDeliveries()
{
    QMutexLocker lock(&m_deliveryLock);
    if (m_pending.isEmpty() || m_handOffPosted)
        return;
    m_handOffPosted = true;
    QMetaObject::invokeMethod(this, [this] { deliverPending(); }, Qt::QueuedConnection);
}

void RequestQueueThread::deliverPending()
{
    QVector<QueuedReply> replies;
    {
        QMutexLocker lock(&m_deliveryLock);
        replies.swap(m_pending);
        m_handOffPosted = false;
    }
    // The handling may end the owner, and this object with it.
    const QPointer<RequestQueueThread> alive(this);
    for (const QueuedReply &reply : qAsConst(replies)) {
        if (!alive)
            return;
        deliverReply(reply);
    }
}

bool RequestQueueThread::waitForRun(int ms)
{
    if (!wait(QDeadlineTimer(qMax(0, ms))))
        return false;
    // The hand-off posted to this thread has not run yet: handled here.
    deliverPending();
    return true;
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

// Every run ends here, finished or stopped: what was read is handed over
// (before finished() is emitted), the queue is emptied and a stop is used up,
// so that the next start runs afresh.
void RequestQueueThread::endRun()
{
    flushDeliveries();
    QMutexLocker lock(&m_queueLock);
    m_waker = nullptr;
    m_urls.clear();
    m_bodies.clear();
    m_inFlight.store(false);
    m_stop.store(false);
}

QueuedReply RequestQueueThread::readReply(QNetworkReply *reply, quint64 run, int index,
                                          bool timedOut) const
{
    QueuedReply r;
    r.run = run;
    r.index = index;
    r.url = reply->url();
    r.body = reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    GatewayClock::noteReply(r.url, reply->rawHeader("Date"));
    r.error = reply->error();
    r.timedOut = timedOut;
    r.oversized = ReplyLimit::exceeded(reply);
    if (r.oversized) {
        // Refused unread, as a body that is no JSON.
        r.error = QNetworkReply::NoError;
        r.body.clear();
    } else if (r.error == QNetworkReply::NoError) {
        // Parsed here, once: the owner's thread takes the document as it is.
        QJsonParseError parse;
        r.document = QJsonDocument::fromJson(r.body, &parse);
        r.jsonBody = parse.error == QJsonParseError::NoError && !r.document.isNull();
        if (!r.jsonBody)
            r.document = QJsonDocument();
    } else {
        r.errorText = NetworkSecurity::replyErrorText(reply);
        r.sessionInvalid = NetworkSecurity::isSessionInvalidBody(r.body);
    }
    r.queued = queuedCount();
    return r;
}

void RequestQueueThread::run()
{
    const quint64 run = ++m_run;
    beginRun();
    delete m_manager; // from an earlier run; nothing of it is in flight
    m_manager = new QNetworkAccessManager;

    // While a request is in flight the worker sleeps until something happens
    // in its thread: network activity, a timer, or a wake-up from the owner's
    // thread after a stop.
    QObject waker;
    {
        QMutexLocker lock(&m_queueLock);
        m_waker = &waker;
    }
    const auto finish = qScopeGuard([this] { endRun(); });

    // One trust setting for the whole run, as for one connection.
    const QSslConfiguration tls = NetworkSecurity::sslConfiguration();
    QTimer deadline; // only wakes the wait below
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;

    // Replies go to the owner's thread at most every kHandOffIntervalMs (the
    // first one at once): each hand-off wakes that thread, which would
    // otherwise happen once per request.
    QTimer handOff;
    handOff.setSingleShot(true);
    connect(&handOff, &QTimer::timeout, &handOff, [this] { flushDeliveries(); });
    QElapsedTimer sinceHandOff;

    for (int i = 0;; ++i) {
        QNetworkReply *reply = nullptr;
        {
            QMutexLocker lock(&m_queueLock);
            if (i >= m_urls.size() || m_stop.load())
                break;
            m_inFlight.store(true);
            QNetworkRequest request(QUrl(m_urls.at(i), QUrl::TolerantMode));
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
            NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
            const QByteArray &body = m_bodies.at(i);
            reply =
                body.isEmpty() ? m_manager->get(request) : SendOnce::post(m_manager, request, body);
            ReplyLimit::watch(reply);
        }

        bool finished = false;
        bool timedOut = false;
        connect(reply, &QNetworkReply::finished, reply, [&finished] { finished = true; },
                Qt::DirectConnection);
        clock.start();
        while (!finished) {
            if (m_stop.load()) {
                // Nobody waits for the answer of a stopped run.
                reply->abort();
                delete reply;
                return;
            }
            if (!timedOut) {
                const qint64 left = m_timeoutMs.load() - clock.elapsed();
                if (left <= 0) {
                    timedOut = true;
                    reply->abort(); // finished follows with the time-out mark
                    continue;
                }
                if (!deadline.isActive())
                    deadline.start(int(left));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        deadline.stop();

        // Read and judge the reply here, in the thread it lives in; the
        // finished signal has returned, so the reply can go at once.
        const QueuedReply read = readReply(reply, run, i, timedOut);
        delete reply;
        m_inFlight.store(false);
        const bool last = endsRun(read);
        const bool now = last || !sinceHandOff.isValid() || sinceHandOff.elapsed() >= kHandOffIntervalMs;
        queueDelivery(read, now);
        if (now)
            sinceHandOff.start();
        else if (!handOff.isActive())
            handOff.start(int(kHandOffIntervalMs - sinceHandOff.elapsed()));
        if (last)
            break;
    }
}
