#include "AddressBookUploader.h"

#include <QEventLoop>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "AddressBookJson.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"

namespace {
std::atomic_int g_uploadPageSize{AddressBookUploader::kPageSize};

const char *const kBookProperty = "nqpAddressBook";

void logUploadRun(const QString &text)
{
    CLIENT_LOG("运行", LogModule::kAddressBook, text);
}

void logUploadError(const QString &text)
{
    CLIENT_LOG("错误", LogModule::kAddressBook, text);
}

QNetworkRequest gatewayRequest(const QString &path)
{
    QNetworkRequest request{QUrl(GlobalData::hostUrl() + path)};
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    NetworkSecurity::applySessionHeaders(request, g_sessionToken.toUtf8());
    return request;
}
} // namespace

AddressBookUploader::AddressBookUploader(DatabaseOperator *database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

AddressBookUploader::~AddressBookUploader()
{
    m_stopRequested.store(true);
    m_running = false;
    if (m_manager) {
        // Replies cut off here report nothing.
        const QList<QNetworkReply *> replies = m_manager->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies) {
            reply->disconnect(this);
            reply->abort();
        }
    }
}

void AddressBookUploader::setPageSize(int rows)
{
    g_uploadPageSize.store(rows > 0 ? rows : kPageSize);
}

int AddressBookUploader::pageSize()
{
    return g_uploadPageSize.load();
}

AddressBookUploader::Progress AddressBookUploader::progress(int addressType) const
{
    QMutexLocker lock(&m_progressMutex);
    return m_progress[addressType == 0 ? 0 : 1];
}

void AddressBookUploader::setProgress(int addressType, int sent, int total, bool running)
{
    {
        QMutexLocker lock(&m_progressMutex);
        m_progress[addressType == 0 ? 0 : 1] = Progress{sent, total, running};
    }
    emit progressChanged(addressType, sent, total, running);
}

void AddressBookUploader::hold()
{
    m_holds.fetch_add(1);
    QMetaObject::invokeMethod(this, &AddressBookUploader::checkHeld, Qt::QueuedConnection);
}

void AddressBookUploader::release()
{
    if (m_holds.fetch_sub(1) == 1)
        QMetaObject::invokeMethod(this, &AddressBookUploader::resumeAfterHold,
                                  Qt::QueuedConnection);
}

void AddressBookUploader::kick()
{
    QMetaObject::invokeMethod(this, &AddressBookUploader::startCycle, Qt::QueuedConnection);
}

void AddressBookUploader::checkHeld()
{
    if (isHeld() && !m_sending.load())
        emit held();
}

void AddressBookUploader::doWork()
{
    if (m_running || m_stopRequested.load())
        return;
    m_running = true;
    m_manager = new QNetworkAccessManager(this);
    m_cycleTimer = new QTimer(this);
    connect(m_cycleTimer, &QTimer::timeout, this, &AddressBookUploader::startCycle);
    m_cycleTimer->start(kCycleIntervalMs);
    // What an earlier session left unsent goes now.
    startCycle();
}

void AddressBookUploader::stopWork()
{
    m_stopRequested.store(true);
    m_running = false;
    if (m_cycleTimer)
        m_cycleTimer->stop();
    if (m_manager) {
        const QList<QNetworkReply *> replies = m_manager->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    m_pagesOut.clear();
    m_outstanding = 0;
    m_sending.store(false);
    m_cycleRunning.store(false);
}

void AddressBookUploader::startCycle()
{
    if (!m_running || m_stopRequested.load() || m_cycleRunning.load() || m_outstanding > 0
        || !m_database)
        return;
    if (isHeld()) {
        // Starts once the hold ends.
        m_resumePending = false;
        return;
    }
    m_cycleRunning.store(true);
    m_book = 0;
    m_afterSeqId = 0;
    m_sent = 0;
    m_total = std::max(0, m_database->pendingUploadCount(m_book));
    if (m_total > 0 || m_database->pendingUploadCount(1) > 0)
        logUploadRun(QStringLiteral("通讯录数据后台上传开始，寄件人待上传: %1").arg(m_total));
    setProgress(m_book, 0, m_total, m_total > 0);
    sendNextPage();
}

void AddressBookUploader::finishBook()
{
    setProgress(m_book, m_sent, m_total, false);
    if (m_book == 0) {
        m_book = 1;
        m_afterSeqId = 0;
        m_sent = 0;
        m_total = std::max(0, m_database->pendingUploadCount(m_book));
        setProgress(m_book, 0, m_total, m_total > 0);
        sendNextPage();
        return;
    }
    endCycle(true);
}

void AddressBookUploader::sendNextPage()
{
    while (m_running && !m_stopRequested.load() && m_pagesOut.size() < kPagesInFlight) {
        // Marked busy before the hold is read: a hold() on another thread
        // either sees the page coming or this sees the hold.
        m_sending.store(true);
        if (isHeld()) {
            m_sending.store(!m_pagesOut.isEmpty());
            m_resumePending = true;
            checkHeld();
            return;
        }
        if (!sendPage()) {
            m_sending.store(!m_pagesOut.isEmpty());
            // The book is done once its last pages are answered.
            if (m_pagesOut.isEmpty())
                finishBook();
            return;
        }
    }
}

bool AddressBookUploader::sendPage()
{
    const QList<sAddressInfo> rows =
        m_database->pendingUploadAddresses(m_book, m_afterSeqId, pageSize());
    if (rows.isEmpty())
        return false;
    QJsonArray page;
    for (const sAddressInfo &info : rows)
        page.append(
            AddressBookMessages::addressObject(info, m_book, AddressBookMessages::Form::Add));
    m_pagesBuilt.fetch_add(1);
    m_afterSeqId = rows.last().seq_id;
    const QByteArray body = QJsonDocument(page).toJson(QJsonDocument::Compact);
    QNetworkRequest request = gatewayRequest(AddressBookMessages::addPath(m_book));
    // A reply past its time-out is still awaited (its ids are written back),
    // but not for ever: no cycle starts while one is out.
    request.setTransferTimeout(m_timeoutMs.load() * kLateReplyFactor);
    QNetworkReply *reply = SendOnce::post(m_manager, request, body);
    ReplyLimit::watch(reply);
    reply->setProperty(kBookProperty, m_book);
    m_pagesOut.insert(reply, rows.size());
    ++m_outstanding;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
    auto *timeout = new QTimer(reply);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, reply] { onTimeout(reply); });
    timeout->start(m_timeoutMs.load());
    return true;
}

bool AddressBookUploader::readAnswer(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        logUploadError(NetworkSecurity::replyErrorText(reply));
        return false;
    }
    const GatewayReply envelope = GatewayReply::read(reply->readAll());
    // An answer names its entries in "failuresList"; without that list it
    // says nothing about them.
    const QJsonValue entries = envelope.objObject().value(QStringLiteral("failuresList"));
    const bool usable = envelope.accepted() && entries.isArray();
    if (usable)
        writeBack(entries.toArray(), reply->property(kBookProperty).toInt());
    else
        logUploadError(QStringLiteral("[响应] 通讯录数据上传失败：")
                       + (envelope.errorMessage.isEmpty() ? QStringLiteral("数据格式错误")
                                                          : envelope.errorMessage));
    return usable;
}

void AddressBookUploader::drain(int waitMs)
{
    m_stopRequested.store(true);
    m_running = false;
    if (m_cycleTimer)
        m_cycleTimer->stop();
    if (!m_manager || m_outstanding <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &AddressBookUploader::drained, &loop, &QEventLoop::quit);
    m_draining = true;
    timer.start(waitMs);
    loop.exec();
    m_draining = false;
}

void AddressBookUploader::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    --m_outstanding;
    const bool current = m_pagesOut.contains(reply);
    const int rows = m_pagesOut.take(reply);
    if (m_draining) {
        // The session ends: the ids of a page out still go into the file,
        // so the next session does not send its entries a second time.
        readAnswer(reply);
        if (m_outstanding <= 0)
            emit drained();
        return;
    }
    if (!m_running || m_stopRequested.load())
        return;
    const int book = reply->property(kBookProperty).toInt();
    const bool usable = readAnswer(reply);
    if (!current) {
        // A late reply: its ids are in; the cycle it belonged to has ended.
        if (m_outstanding == 0)
            checkHeld();
        return;
    }
    if (!usable) {
        endCycle(false);
        return;
    }
    m_sent += rows;
    m_total = std::max(m_total, m_sent);
    setProgress(book, m_sent, m_total, true);
    emit pageAnswered(book, rows);
    sendNextPage();
}

void AddressBookUploader::onTimeout(QNetworkReply *reply)
{
    if (!m_pagesOut.contains(reply))
        return;
    logUploadRun(QStringLiteral("数据提交超时！"));
    // Its reply (and those of the other pages out) is still written back
    // when it comes.
    endCycle(false);
}

void AddressBookUploader::endCycle(bool complete)
{
    m_pagesOut.clear();
    m_sending.store(false);
    m_cycleRunning.store(false);
    m_resumePending = false;
    setProgress(m_book, m_sent, m_total, false);
    if (complete)
        logUploadRun(QStringLiteral("通讯录数据后台上传完成"));
    else
        logUploadError(QStringLiteral("通讯录数据后台上传未完成，未上传的数据下次继续上传"));
    emit cycleEnded(complete);
    checkHeld();
}

void AddressBookUploader::resumeAfterHold()
{
    if (isHeld() || !m_running || m_stopRequested.load())
        return;
    if (!m_resumePending) {
        // Whatever the hold added goes now.
        startCycle();
        return;
    }
    m_resumePending = false;
    // Entries may have come or gone meanwhile.
    int out = 0;
    for (int rows : qAsConst(m_pagesOut))
        out += rows;
    const int left = m_database->pendingUploadCount(m_book, m_afterSeqId);
    m_total = m_sent + out + std::max(0, left);
    setProgress(m_book, m_sent, m_total, true);
    sendNextPage();
}

void AddressBookUploader::writeBack(const QJsonArray &entries, int addressType)
{
    QMap<QString, QString> stored;
    QMap<QString, QString> refused;
    AddressBookJsonParse::parseCommitEntries(entries, stored, refused);
    for (auto it = refused.cbegin(); it != refused.cend(); ++it)
        logUploadRun(
            QStringLiteral("上传地址被拒绝，本地序号: %1，原因: %2").arg(it.key(), it.value()));
    QStringList duplicates;
    if (!m_database || !m_database->writeBackServerIds(stored, refused, duplicates)) {
        logUploadError(QStringLiteral("更新本地数据失败!"));
        return;
    }
    for (const QString &serverId : qAsConst(duplicates))
        deleteDuplicate(serverId, addressType);
}

void AddressBookUploader::deleteDuplicate(const QString &serverId, int addressType)
{
    if (serverId.isEmpty())
        return;
    logUploadRun(QStringLiteral("删除导入提交重复数据: ") + serverId);
    QNetworkReply *reply =
        SendOnce::post(m_manager, gatewayRequest(AddressBookMessages::deletePath(addressType)),
                       QJsonDocument(QJsonArray{serverId}).toJson());
    connect(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError)
            logUploadError(QStringLiteral("服务器删除重复数据错误:")
                           + NetworkSecurity::replyErrorText(reply));
        reply->deleteLater();
    });
}
