/*
 * Sends requests to the gateway, either returning at once and answering by signals or blocking in
 * a local event loop. sendRequest(), get() and post() hand their reply to watchReply() and
 * startGuard(), and slot_replyFinished() turns it into a result or a failure. One timer, m_timer,
 * guards the newest of these requests, which m_currentReply names. sendRequestSync() works apart
 * from that, with its own manager and timer, and leaves the body in m_lastReply.
 */
#include "HttpCommObject.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "GatewayClock.h"
#include "MainWindowCalls.h"
#include "NetworkSecurity.h"
#include "SendOnce.h"
#include "SessionEvents.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "platform/ChinaTime.h"

HttpCommObject::HttpCommObject(QObject *parent) : HttpCommObject(nullptr, parent) {}

HttpCommObject::HttpCommObject(QNetworkAccessManager *sharedManager, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_manager(sharedManager ? sharedManager : new QNetworkAccessManager(this))
    , m_ownsManager(!sharedManager)
{
    connect(m_timer, &QTimer::timeout, this, &HttpCommObject::slot_requestTimeout);
}

HttpCommObject::~HttpCommObject()
{
    // Replies still in flight are dropped without a signal; on a shared
    // manager they are cancelled, on our own they go with it.
    // A shared manager that is gone took its replies with it.
    const bool shared = !m_ownsManager;
    for (const QPointer<QNetworkReply> &reply : qAsConst(m_replies)) {
        if (!reply)
            continue;
        // Disconnected before abort(), which emits finished at once and would otherwise call back
        // into an object being destroyed.
        reply->disconnect(this);
        if (shared) {
            reply->abort();
            reply->deleteLater();
        }
    }
    if (m_syncWaiting)
        m_loop.quit();
}

// Each reply comes back to the object that sent it, whoever else shares the
// manager.
void HttpCommObject::watchReply(QNetworkReply *reply)
{
    // Entries of replies deleted elsewhere have become null and are cleared out here, so the list
    // does not grow with them. The lambda is bound to this object, so the connection ends with it.
    ReplyLimit::watch(reply);
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        m_replies.removeAll(reply);
        slot_replyFinished(reply);
    });
}

QNetworkRequest HttpCommObject::buildRequest(const QString &url) const
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The session token is read at the time of each call, so a request built after a new login
    // carries the new token.
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    return request;
}

namespace {
const char kKindProperty[] = "nqpRequestKind";
} // namespace

// The kind is stored on the reply itself and not in a member, because several replies may be under
// way and each must come back with its own kind. Starting the timer again gives the newest request
// the full m_timeoutMs.
void HttpCommObject::startGuard(QNetworkReply *reply, int kind)
{
    reply->setProperty(kKindProperty, kind);
    m_currentReply = reply;
    m_timer->start(m_timeoutMs);
}

bool HttpCommObject::sendRequest(const QString &url, const QByteArray &body, bool isPost,
                                 bool showLoading, int kind)
{
    // False means that nothing was sent and no signal will follow.
    if (url.isEmpty() || !m_manager)
        return false;
    // An earlier request is not aborted: it goes on and still reports through
    // slot_replyFinished(), but the timer no longer watches it.
    if (m_timer->isActive())
        m_timer->stop();
    if (showLoading)
        MainWindowCalls::startLoading();
    const QNetworkRequest request = buildRequest(url);
    QNetworkReply *reply =
        isPost ? SendOnce::post(m_manager, request, body) : m_manager->get(request);
    // errorOccurred comes before finished. slotError() therefore just ends the loading display and
    // the timer, and leaves reporting the failure to slot_replyFinished().
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpCommObject::slotError);
    watchReply(reply);
    startGuard(reply, kind);
    return true;
}

void HttpCommObject::slot_replyFinished(QNetworkReply *reply)
{
    MainWindowCalls::stopLoading();
    // A late reply of an earlier request leaves the guard of the newer one running.
    if (!m_currentReply || m_currentReply == reply) {
        m_timer->stop();
        m_currentReply = nullptr;
    }
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    // Noted before the error check, so an error reply that names its time counts as well.
    GatewayClock::noteReply(reply->url(), reply->rawHeader("Date"));
    const int kind = reply->property(kKindProperty).toInt();
    // Released whatever a receiver does (it may delete this object).
    reply->deleteLater();
    // A receiver of the first signal may delete this object. The pointer then turns null and the
    // second signal is not emitted; kind, body and failure are locals and need no member.
    const QPointer<HttpCommObject> alive(this);
    QString failure;
    if (reply->error() != QNetworkReply::NoError) {
        // An invalid session is reported once through SessionEvents, and the caller gets neither
        // netWorkError nor requestFailed for it.
        if (NetworkSecurity::isSessionInvalidBody(body)) {
            SessionEvents::instance()->reportSessionInvalid();
            return;
        }
        failure = NetworkSecurity::replyErrorText(reply);
    } else if (!m_deliverMalformed && !NetworkSecurity::isJsonBody(body)) {
        // An empty or malformed body is no answer the caller could use.
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("响应数据无效：") + ClientLog::loggableUrl(reply->url()));
        failure = QStringLiteral("服务器返回的数据无效");
    } else {
        // Set before the signals, so that a receiver finds the date of the reply it is handling.
        m_replyDate = ChinaTime::fromHttpDate(reply->rawHeader("Date"));
        emit finishedNetWork(body);
        if (alive)
            emit replyReceived(kind, body);
        return;
    }
    emit netWorkError(failure);
    if (alive)
        emit requestFailed(kind, failure);
}

void HttpCommObject::slotError(QNetworkReply::NetworkError)
{
    MainWindowCalls::stopLoading();
    const auto *reply = qobject_cast<QNetworkReply *>(sender());
    // The timer stops only for the guarded reply or when none is guarded. m_currentReply is left
    // alone, as slot_replyFinished() still compares against it.
    if (!m_currentReply || m_currentReply == reply)
        m_timer->stop();
}

void HttpCommObject::slot_requestTimeout()
{
    QString url;
    if (QNetworkReply *reply = m_currentReply.data()) {
        url = ClientLog::loggableUrl(reply->url());
        m_currentReply = nullptr;
        reply->abort(); // reaches slot_replyFinished, which reports the cancellation
    }
    // A QTimer repeats unless told otherwise. When no reply is left to abort, this stop is what
    // keeps the timeout from firing again.
    m_timer->stop();
    CLIENT_LOG("运行", "窗口主体", url + QStringLiteral(" 超时！"));
    MainWindowCalls::stopLoading();
}

namespace {
// A counter and not a flag, because waits can nest: while one object's loop runs, a handler may
// start a blocking request on another object.
int g_blockingWaits = 0; // GUI thread only
} // namespace

int HttpCommObject::blockingRequestsWaiting()
{
    return g_blockingWaits;
}

// Blocks the caller but keeps events running, so clicks and other handlers can run before it
// returns. Done means that the body is in m_lastReply; SessionInvalid has already been reported
// through SessionEvents; Failed covers an empty address, a nested call, a timeout, a network error
// and an unusable body.
int HttpCommObject::sendRequestSync(const QString &url, const QByteArray &body, bool isPost)
{
    if (url.isEmpty())
        return Failed;
    // m_loop is a member and cannot run twice at once, so a second call from a handler inside the
    // wait is turned away.
    if (m_syncWaiting) {
        // A blocking request of this object is still waiting further down the stack.
        CLIENT_LOG("警告", "窗口主体",
                   QStringLiteral("同步请求尚未结束，忽略：") + ClientLog::loggableUrl(QUrl(url)));
        return Failed;
    }
    m_syncWaiting = true;

    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    connect(&timer, &QTimer::timeout, &m_loop, [this, &timedOut] {
        timedOut = true;
        m_loop.quit();
    });

    MainWindowCalls::startLoading();
    // The manager lives for this call alone and takes its reply with it on return, so the body is
    // copied out before that.
    QNetworkAccessManager manager;
    const QNetworkRequest request = buildRequest(url);
    QNetworkReply *reply = isPost ? SendOnce::post(&manager, request, body) : manager.get(request);
    ReplyLimit::watch(reply);
    connect(reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::errorOccurred, &m_loop,
            [this](QNetworkReply::NetworkError code) {
                CLIENT_LOG("运行", "窗口主体",
                           QStringLiteral("网络错误，状态码：%1").arg(int(code)));
                MainWindowCalls::stopLoading();
                m_loop.quit();
            });
    timer.start(m_timeoutMs);
    ++g_blockingWaits;
    m_loop.exec();
    --g_blockingWaits;
    m_syncWaiting = false;

    if (timedOut) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("请求超时."));
        // finished no longer has a loop to end, but errorOccurred stays connected on purpose of
        // this path: abort() emits it, and its handler calls the stopLoading() that matches
        // startLoading() above.
        disconnect(reply, &QNetworkReply::finished, &m_loop, &QEventLoop::quit);
        reply->abort();
        reply->deleteLater();
        return Failed;
    }
    timer.stop();
    // errorOccurred ends m_loop before finished arrives, and the body is read below only once the
    // reply is complete. User input is held back during this short wait. The state is checked
    // again right before exec(), since a loop entered after finished would have nothing to end it.
    if (!reply->isFinished()) {
        // The error handler quit the loop before the reply finished.
        QEventLoop wait;
        connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        if (!reply->isFinished())
            wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QByteArray replyBody =
        reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    GatewayClock::noteReply(reply->url(), reply->rawHeader("Date"));
    if (reply->error() != QNetworkReply::NoError) {
        CLIENT_LOG("运行", "窗口主体", QStringLiteral("网络异常") + NetworkSecurity::replyErrorText(reply));
        MainWindowCalls::stopLoading();
        reply->deleteLater();
        if (NetworkSecurity::isSessionInvalidBody(replyBody)) {
            SessionEvents::instance()->reportSessionInvalid();
            return SessionInvalid;
        }
        return Failed;
    }
    reply->deleteLater();
    MainWindowCalls::stopLoading();
    if (!m_deliverMalformed && !NetworkSecurity::isJsonBody(replyBody)) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("响应数据无效：") + ClientLog::loggableUrl(QUrl(url)));
        return Failed;
    }
    // The failures above return earlier, so m_lastReply then still holds the body of the last
    // successful call; go by the return value before reading it.
    m_lastReply.clear();
    m_lastReply = replyBody;
    return Done;
}

// Unlike sendRequest(), the caller supplies the token, no content type is set and no loading
// display is started. An empty address is dropped without a signal.
void HttpCommObject::get(const QString &url, const QString &token, int kind)
{
    if (url.isEmpty() || !m_manager)
        return;
    if (m_timer->isActive())
        m_timer->stop();
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    NetworkSecurity::applySessionHeaders(request, token.toLatin1(), true);
    QNetworkReply *reply = m_manager->get(request);
    watchReply(reply);
    startGuard(reply, kind);
}

// Takes the token and the flag for applySessionHeaders() from the caller. Errors are not connected
// to slotError() here; they arrive through finished in slot_replyFinished(). False means that
// nothing was sent.
bool HttpCommObject::post(const QString &url, const QByteArray &body, const QString &token,
                          bool withGrayFlag, int kind)
{
    if (url.isEmpty() || !m_manager)
        return false;
    if (m_timer->isActive())
        m_timer->stop();
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, token.toUtf8(), withGrayFlag);
    QNetworkReply *reply = SendOnce::post(m_manager, request, body);
    watchReply(reply);
    startGuard(reply, kind);
    return true;
}
