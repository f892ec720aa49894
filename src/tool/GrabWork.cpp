/*
 * Fetches the grabbed orders page by page on a worker thread and stores each page in the user
 * database. GrabController passes a query to GrabWork::requestTask by signal; each reply goes
 * through slot_networkFinished to parseOrderPage, which writes the page and requests the next.
 * Network errors and incomplete pages are asked for again after growing pauses, while other
 * failures end the run through fail. The page number and totals outlive a stop, so the same query
 * resumes where it was. The stop flag must be cleared before a request, or requestTask returns at
 * once.
 */
#include "GrabWork.h"

#include "GrabbedOrders.h"
#include "communication/ListPage.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/GatewayClock.h"
#include "communication/SendOnce.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSqlError>
#include <QTimer>
#include <QUrl>

GrabWork::GrabWork(DatabaseOperator *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_ssl(NetworkSecurity::sslConfiguration())
    , m_retryTimer(new QTimer(this))
{
    // The timer is a child of the worker, so it moves to the thread with it. Its timeout repeats
    // the stored query, which leaves the page number as it is.
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] { requestTask(m_address, m_body); });
}

GrabWork::~GrabWork()
{
    // The manager is created without a parent, so nothing else would delete it.
    delete m_manager;
}

void GrabWork::setRetryPauses(int firstMs, int longestMs)
{
    m_firstPauseMs = qMax(0, firstMs);
    // The longest pause is never below the first: 500 and 200 become 500 and 500.
    m_longestPauseMs = qMax(m_firstPauseMs, longestMs);
    m_pauseMs = m_firstPauseMs;
}

void GrabWork::requestTask(const QString &address, const QByteArray &body)
{
    if (m_stop.load())
        return;
    // A retry still waiting would otherwise fire later and replace the request made now.
    m_retryTimer->stop();
    // A stopped sync goes on at its page only for the same query.
    if (address != m_address || body != m_body) {
        m_page = 1;
        m_pageCount = 1;
        m_pauseMs = m_firstPauseMs;
        m_retries = 0;
        m_withoutNumber = 0;
        m_stored.clear();
    }
    m_address = address;
    m_body = body;

    // The page goes into the path after the address, as in "/3/" followed by the page size.
    QNetworkRequest request(QUrl(m_address + QStringLiteral("/%1/%2").arg(m_page).arg(kPageSize)));
    request.setSslConfiguration(m_ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    // A page that stalls counts as failed and is asked again.
    request.setTransferTimeout(m_timeoutMs);

    // The request in flight, if any, goes with its manager.
    if (m_manager) {
        // Disconnecting keeps a late reply of the old manager out of slot_networkFinished, so no
        // page is handled twice.
        disconnect(m_manager, nullptr, this, nullptr);
        m_manager->deleteLater();
    }
    m_manager = new QNetworkAccessManager;
    connect(m_manager, &QNetworkAccessManager::finished, this, &GrabWork::slot_networkFinished);
    m_lastError = QNetworkReply::NoError;
    // An empty body means the query is sent as GET, otherwise as POST.
    QNetworkReply *reply =
        m_body.isEmpty() ? m_manager->get(request) : m_manager->post(request, m_body);
    ReplyLimit::watch(reply);
    connect(reply, &QNetworkReply::errorOccurred, this, &GrabWork::slotError);
}

void GrabWork::slotError(QNetworkReply::NetworkError code)
{
    // The reply's handler decides (a session end also arrives as an error).
    m_lastError = code;
}

void GrabWork::cancelRetry()
{
    m_retryTimer->stop();
}

void GrabWork::retryLater()
{
    if (m_stop.load())
        return;
    if (m_retries >= kMaxRetries) {
        // The page stays the current one: the next start asks for it again.
        m_retries = 0;
        fail(QStringLiteral("第%1页已重试%2次仍未取得").arg(m_page).arg(kMaxRetries),
             tr("第%1页已重试%n次仍未取得", nullptr, kMaxRetries).arg(m_page));
        return;
    }
    // The pause is used first and doubled afterwards: with 1000 and 5000 set, the waits are 1000,
    // 2000, 4000 and then 5000. The minimum of 1 lets a first pause of 0 grow as well, if the
    // longest allows it.
    ++m_retries;
    m_retryTimer->start(m_pauseMs);
    m_pauseMs = qMin(m_longestPauseMs, qMax(1, m_pauseMs * 2));
}

void GrabWork::fail(const QString &reason, const QString &shown)
{
    // The flag keeps requestTask from running until a new start clears it. The page and the totals
    // are left alone, so the same query can go on from there.
    m_stop.store(true);
    m_pauseMs = m_firstPauseMs;
    m_retries = 0;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
               QStringLiteral("运单抓取失败：") + reason);
    emit taskFailed(shown.isEmpty() ? reason : shown);
}

void GrabWork::slot_networkFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply of a replaced manager is dropped, but only after its deletion has been arranged.
    if (sender() != m_manager)
        return;
    const QByteArray body = reply->readAll();
    // The time of the orders stamped below.
    GatewayClock::noteReply(reply->url(), reply->rawHeader("Date"));
    // Looked at before the network error, because an ended session can arrive as one and would
    // then be retried in vain.
    if (NetworkSecurity::isSessionInvalidBody(body)) {
        SessionEvents::instance()->reportSessionInvalid();
        fail(QStringLiteral("登录已失效，请重新登录"), tr("登录已失效，请重新登录"));
        return;
    }
    // This too precedes the error check: an oversized reply ends the run instead of being asked
    // for again.
    if (ReplyLimit::exceeded(reply)) {
        fail(NetworkSecurity::replyErrorText(reply));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("网络异常，") + NetworkSecurity::replyErrorText(reply));
        retryLater();
        return;
    }
    const GatewayReply answer = GatewayReply::read(body);
    if (answer.saysNothing()) {
        fail(QStringLiteral("服务器返回的数据无法识别"), tr("服务器返回的数据无法识别"));
        return;
    }
    if (!answer.accepted()) {
        if (answer.errorMessage.isEmpty())
            fail(QStringLiteral("服务器拒绝了抓单请求"), tr("服务器拒绝了抓单请求"));
        else
            fail(answer.errorMessage);
        return;
    }
    parseOrderPage(answer.envelope);
}

void GrabWork::parseOrderPage(const QJsonObject &reply)
{
    // Without a database object the default QSqlDatabase is not open, so the check below also
    // covers a null m_database for the rest of the method.
    const QSqlDatabase db = m_database ? m_database->userDatabase() : QSqlDatabase();
    if (!db.isOpen()) {
        fail(QStringLiteral("无法打开用户数据库"), tr("无法打开用户数据库"));
        return;
    }
    const GrabbedPage page = GrabbedPage::read(reply);
    if (!page.listsRead) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("第%1页数据不完整，缺少lists").arg(m_page));
        retryLater();
        return;
    }
    const OrderMaskFlags mask =
        OrderMaskFlags::fromDigits(GlobalData::instance()->childEncrypt(), true);
    // Cleared just before writing, so that the reason shown on failure belongs to this page and
    // not to an earlier write.
    m_database->clearUserFileWriteError();
    const GrabbedPageWrite written =
        writeGrabbedOrders(db, m_writer, page.lists, mask, grabSyncTime());
    if (!written.ok) {
        fail(QStringLiteral("写入抓取的订单失败：") + written.error,
             tr("写入抓取的订单失败：%1")
                 .arg(DatabaseOperator::failureReason(m_database->userFileWriteError())));
        return;
    }
    // A stored page ends the series of failures; the next page has the full number of retries
    // again.
    m_pauseMs = m_firstPauseMs;
    m_retries = 0;
    // Both sorts of unsaved order go into one sum, which taskFinished reports; the log tells them
    // apart.
    m_withoutNumber += written.withoutNumber + written.withoutId;
    if (written.withoutNumber > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("第%1页有%2条订单缺少运单号，未保存")
                       .arg(m_page)
                       .arg(written.withoutNumber));
    if (written.withoutId > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kToolbox,
                   QStringLiteral("第%1页有%2条新订单缺少订单编号(seqId)，未保存，待下次同步")
                       .arg(m_page)
                       .arg(written.withoutId));
    // Progress after the page is in the table: a list query it triggers sees it.
    for (const QString &number : written.storedNumbers)
        m_stored.insert(number);
    // The count is of different numbers, so a page fetched a second time after an early end does
    // not raise it again.
    emit ordersStored(m_stored.size());
    emit taskshowNum(m_page, page.total);

    const ListPage::Step step = page.page.step(m_page, kPageSize);
    if (step == ListPage::EndedEarly) {
        // The page stays the current one: the next start asks for it again.
        // An empty page before the last, or one with fewer orders than it
        // says it holds.
        if (page.page.lists.isEmpty())
            fail(QStringLiteral("第%1页没有数据，列表不完整").arg(m_page), listEndedEarlyText(m_page));
        else
            fail(QStringLiteral("第%1页只有%2条订单，列表不完整").arg(m_page).arg(page.page.lists.size()),
                 listShortPageText(m_page));
        return;
    }
    if (step == ListPage::Last) {
        // Copied because the state is reset before the signal goes out. Starting the same query
        // again then begins at page 1 with empty totals.
        const int withoutNumber = m_withoutNumber;
        m_page = 1;
        m_pageCount = 1;
        m_withoutNumber = 0;
        m_stored.clear();
        m_stop.store(true);
        emit taskFinished(withoutNumber);
        return;
    }
    const int next = m_page + 1;
    m_pageCount = page.pages;
    // Advanced before the call, since requestTask builds its URL from m_page. If a stop came in
    // meanwhile, requestTask returns and a later start goes on with this next page.
    m_page = next;
    requestTask(m_address, m_body);
}

// ---- controller ----

GrabController::GrabController(DatabaseOperator *database, QObject *parent)
    : QObject(parent), m_worker(new GrabWork(database))
{
    // The worker has no parent, as an object with one cannot be moved to another thread. Once
    // moved, it receives sysnSignal in that thread, and its own signals are queued back to the
    // controller's.
    m_thread.setObjectName(QStringLiteral("grabOrders"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &GrabController::sysnSignal, m_worker, &GrabWork::requestTask);
    connect(m_worker, &GrabWork::taskFinished, this, &GrabController::grabFinished);
    connect(m_worker, &GrabWork::ordersStored, this, &GrabController::ordersStored);
    connect(m_worker, &GrabWork::taskshowNum, this, &GrabController::showProcess);
    connect(m_worker, &GrabWork::taskFailed, this, &GrabController::grabFailed);
    m_thread.start();
}

GrabController::~GrabController()
{
    // quit() takes effect only when the slot now running has returned, and wait() blocks until
    // then. The worker is deleted as the thread finishes.
    m_thread.quit();
    m_thread.wait();
}

void GrabController::startSync(const QString &address, const QByteArray &body)
{
    // Cleared before the signal is sent; in the other order the worker could still see the stop
    // and drop the request.
    m_worker->setStopped(false);
    emit sysnSignal(address, body);
}

void GrabController::syncButtonClicked(bool checked)
{
    // Stopping lets a reply already under way be handled and its page stored; the next request is
    // then refused. Checking the button only clears the stop and starts nothing by itself.
    m_worker->setStopped(!checked);
    if (!checked)
        QMetaObject::invokeMethod(m_worker, &GrabWork::cancelRetry, Qt::QueuedConnection);
}
