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
std::atomic_int g_uploadTimeoutMs{AddressBookUploader::kDefaultTimeoutMs};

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
    m_timeoutMs.store(g_uploadTimeoutMs.load());
}

void AddressBookUploader::setDefaultTimeout(int ms)
{
    g_uploadTimeoutMs.store(ms > 0 ? ms : kDefaultTimeoutMs);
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
    // An answer that came is written back.
    writeBackAnswered();
    // The entries of the replies dropped here stay noted as out; the next
    // session takes them for unanswered.
    m_pagesOut.clear();
    m_replies.clear();
    dropPrefetch();
    m_cycleAgain = false;
    m_sending.store(false);
    m_cycleRunning.store(false);
}

void AddressBookUploader::startCycle()
{
    if (!m_running || m_stopRequested.load() || !m_database)
        return;
    if (m_cycleRunning.load() || !m_replies.isEmpty()) {
        // Once the cycle under way has ended and no reply is out: what was
        // released behind its walk goes then.
        m_cycleAgain = true;
        return;
    }
    m_cycleAgain = false;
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
            writeBackAnswered();
            dropPrefetch();
            updateSending();
            m_resumePending = true;
            checkHeld();
            return;
        }
        const SendResult sent = sendPage();
        if (sent == SendResult::Failed) {
            updateSending();
            endCycle(false);
            return;
        }
        if (sent == SendResult::NoneLeft) {
            updateSending();
            // The book is done once its last pages are answered.
            if (m_pagesOut.isEmpty())
                finishBook();
            return;
        }
    }
    // A page noted that cannot go now is taken back.
    dropPrefetch();
}

void AddressBookUploader::dropPrefetch()
{
    if (m_prefetch.isEmpty())
        return;
    QVector<int> seqIds;
    for (const Prefetch &noted : qAsConst(m_prefetch))
        for (const sAddressInfo &info : noted.rows)
            seqIds << info.seq_id;
    m_prefetch.clear();
    // Never sent: the entries wait as before. Left noted (a failed write),
    // they are taken for unanswered by the next session.
    if (!m_database->clearUploadSent(seqIds))
        logUploadError(QStringLiteral("更新本地数据失败!"));
    updateSending();
}

AddressBookUploader::SendResult AddressBookUploader::sendPage()
{
    QList<sAddressInfo> rows;
    // Entries noted as sent before the page goes: a page whose answer never
    // comes (a killed program included) leaves them so in the file.
    while (rows.isEmpty()) {
        int lastRead = m_afterSeqId;
        if (!m_prefetch.isEmpty() && m_prefetch.first().book == m_book
            && m_prefetch.first().afterSeqId == m_afterSeqId) {
            // Noted with the write-back of the pages before.
            const Prefetch noted = m_prefetch.takeFirst();
            rows = noted.rows;
            lastRead = noted.lastRead;
        } else if (dropPrefetch(),
                   !m_database->takeUploadPage(m_book, m_afterSeqId, pageSize(), rows, lastRead)) {
            logUploadError(QStringLiteral("通讯录数据上传失败：无法记录待上传的数据"));
            return SendResult::Failed;
        }
        if (lastRead == m_afterSeqId)
            return SendResult::NoneLeft;
        m_afterSeqId = lastRead;
    }
    PageOut out;
    out.book = m_book;
    out.seqIds.reserve(rows.size());
    for (const sAddressInfo &info : qAsConst(rows))
        out.seqIds << info.seq_id;
    m_pagesBuilt.fetch_add(1);
    const QByteArray body = AddressBookMessages::addBody(rows, m_book);
    QNetworkRequest request = gatewayRequest(AddressBookMessages::addPath(m_book));
    // A reply past its time-out is still awaited (its ids are written back),
    // but not for ever: no cycle starts while one is out.
    request.setTransferTimeout(m_timeoutMs.load() * kLateReplyFactor);
    QNetworkReply *reply = SendOnce::post(m_manager, request, body);
    ReplyLimit::watch(reply);
    m_pagesOut.insert(reply, rows.size());
    m_replies.insert(reply, out);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
    auto *timeout = new QTimer(reply);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, this, [this, reply] { onTimeout(reply); });
    timeout->start(m_timeoutMs.load());
    return SendResult::Sent;
}

bool AddressBookUploader::readAnswer(QNetworkReply *reply, const PageOut &page, int rows,
                                     bool prefetch, bool hold)
{
    if (reply->error() != QNetworkReply::NoError) {
        // The gateway may have taken the page before the reply was lost.
        logUploadError(NetworkSecurity::replyErrorText(reply));
        leaveUnanswered(page);
        return false;
    }
    const GatewayReply envelope = GatewayReply::read(reply->readAll());
    // An answer names its entries in "failuresList"; without that list it
    // says nothing about them.
    const QJsonValue entries = envelope.objObject().value(QStringLiteral("failuresList"));
    const bool usable = envelope.accepted() && entries.isArray();
    if (usable) {
        m_answersRead.fetch_add(1);
        Answered answered;
        answered.page = page;
        answered.rows = rows;
        answered.entries = entries.toArray();
        if (hold)
            m_answered = {answered};
        else
            writeBack({answered}, prefetch);
        return true;
    }
    logUploadError(QStringLiteral("[响应] 通讯录数据上传失败：")
                   + (envelope.errorMessage.isEmpty() ? QStringLiteral("数据格式错误")
                                                      : envelope.errorMessage));
    if (envelope.kind == GatewayReply::Refused) {
        // The gateway turned the whole page down: it took none of it.
        if (!m_database->clearUploadSent(page.seqIds))
            logUploadError(QStringLiteral("更新本地数据失败!"));
    } else {
        leaveUnanswered(page);
    }
    return false;
}

void AddressBookUploader::leaveUnanswered(const PageOut &page)
{
    const int rows = m_database->markUploadUnanswered(page.seqIds);
    if (rows < 0) {
        // Noted as out in the file still: unanswered for the next session.
        logUploadError(QStringLiteral("更新本地数据失败!"));
        return;
    }
    if (rows == 0)
        return;
    logUploadRun(QStringLiteral("通讯录数据上传未得到答复，%1条等待同步确认后再上传").arg(rows));
    emit unansweredLeft(rows);
}

void AddressBookUploader::drain(int waitMs)
{
    m_stopRequested.store(true);
    m_running = false;
    if (m_cycleTimer)
        m_cycleTimer->stop();
    writeBackAnswered();
    dropPrefetch();
    if (!m_manager || m_replies.isEmpty())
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
    if (!m_replies.contains(reply))
        return;
    const PageOut page = m_replies.take(reply);
    const bool current = m_pagesOut.contains(reply);
    const int rows = m_pagesOut.take(reply);
    // Whatever the state of the session, an answer goes into the file: the
    // next session does not send its entries a second time. While the cycle
    // goes on, the next page is noted in the same transaction, and an answer
    // that comes while the other page is out waits for that one's.
    const bool prefetch = current && m_running && !m_stopRequested.load() && !m_draining
                          && m_cycleRunning.load() && !isHeld();
    const bool hold = prefetch && m_answered.isEmpty() && !m_pagesOut.isEmpty();
    const bool usable = readAnswer(reply, page, rows, prefetch, hold);
    if (!usable)
        writeBackAnswered();
    updateSending();
    if (m_draining) {
        if (m_replies.isEmpty())
            emit drained();
        return;
    }
    if (!m_running || m_stopRequested.load()) {
        dropPrefetch();
        return;
    }
    const int book = page.book;
    if (!current) {
        // A late reply: its ids are in; the cycle it belonged to has ended.
        if (m_replies.isEmpty()) {
            checkHeld();
            cycleAgainIfAsked();
        }
        return;
    }
    if (!usable) {
        dropPrefetch();
        endCycle(false);
        return;
    }
    // An answer kept for the other page's sends nothing yet: that answer's
    // commit notes the next pages, both at once.
    if (hold)
        return;
    countAnswered(book, rows);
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
    writeBackAnswered();
    // A page still out stays out (no hold is reached) until its reply has
    // come or been given up.
    m_pagesOut.clear();
    dropPrefetch();
    updateSending();
    m_cycleRunning.store(false);
    m_resumePending = false;
    setProgress(m_book, m_sent, m_total, false);
    if (complete)
        logUploadRun(QStringLiteral("通讯录数据后台上传完成"));
    else
        logUploadError(QStringLiteral("通讯录数据后台上传未完成，未上传的数据下次继续上传"));
    emit cycleEnded(complete);
    checkHeld();
    cycleAgainIfAsked();
}

void AddressBookUploader::cycleAgainIfAsked()
{
    if (!m_cycleAgain || !m_replies.isEmpty() || m_cycleRunning.load())
        return;
    m_cycleAgain = false;
    // After the signals of the cycle that ended; at most one a request.
    QMetaObject::invokeMethod(this, &AddressBookUploader::startCycle, Qt::QueuedConnection);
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

void AddressBookUploader::countAnswered(int book, int rows)
{
    m_sent += rows;
    m_total = std::max(m_total, m_sent);
    setProgress(book, m_sent, m_total, true);
    emit pageAnswered(book, rows);
}

void AddressBookUploader::writeBackAnswered()
{
    if (m_answered.isEmpty())
        return;
    writeBack({}, false);
    updateSending();
}

void AddressBookUploader::writeBack(QVector<Answered> answers, bool prefetch)
{
    // The answer kept for this one is written first; it counts as answered
    // once written.
    const int kept = m_answered.size();
    answers = m_answered + answers;
    m_answered.clear();
    QVector<DatabaseOperator::UploadAnswerPage> pages;
    for (const Answered &answered : qAsConst(answers)) {
        const AddressBookMessages::UploadAnswer answer =
            AddressBookMessages::readUploadAnswer(answered.entries, answered.page.seqIds);
        for (auto it = answer.removed.cbegin(); it != answer.removed.cend(); ++it)
            logUploadRun(QStringLiteral("上传地址被拒绝，本地序号: %1，原因: %2")
                             .arg(QString::number(it.key()), it.value()));
        for (auto it = answer.kept.cbegin(); it != answer.kept.cend(); ++it)
            logUploadRun(QStringLiteral("上传地址被拒绝，本地序号: %1，原因: %2，保留待同步确认")
                             .arg(QString::number(it.key()), it.value()));
        if (answer.foreign > 0)
            logUploadError(QStringLiteral("上传答复中%1条记录不属于本次提交的数据，已忽略")
                               .arg(answer.foreign));
        if (answer.repeated > 0)
            logUploadError(QStringLiteral("上传答复中%1条记录重复指向同一本地数据，已忽略")
                               .arg(answer.repeated));
        if (answer.shared > 0)
            logUploadError(QStringLiteral("上传答复中%1条记录使用了相同的服务器ID，已忽略")
                               .arg(answer.shared));
        DatabaseOperator::UploadAnswerPage page;
        page.addressType = answered.page.book;
        page.sent = answered.page.seqIds;
        page.stored = answer.stored;
        for (auto it = answer.removed.cbegin(); it != answer.removed.cend(); ++it)
            page.removed << it.key();
        page.present = answer.kept.keys().toVector();
        pages << page;
    }
    QVector<DatabaseOperator::UploadWriteBack> results;
    // As many pages as can go out now, noted in this commit.
    const int room = kPagesInFlight - m_pagesOut.size();
    const bool readNext = prefetch && room > 0 && m_prefetch.isEmpty() && !answers.isEmpty()
                          && answers.last().page.book == m_book;
    QVector<DatabaseOperator::UploadPageRead> next(readNext ? room : 0);
    for (DatabaseOperator::UploadPageRead &read : next) {
        read.addressType = m_book;
        read.afterSeqId = m_afterSeqId;
        read.limit = pageSize();
    }
    if (!m_database->writeUploadAnswers(pages, results, next.data(), next.size())) {
        // Nothing written: the entries stay noted as out, and are taken
        // for unanswered by the next session.
        logUploadError(QStringLiteral("更新本地数据失败!"));
        return;
    }
    for (const DatabaseOperator::UploadPageRead &read : qAsConst(next)) {
        Prefetch noted;
        noted.book = m_book;
        noted.afterSeqId = read.afterSeqId;
        noted.lastRead = read.lastRead;
        noted.rows = read.rows;
        m_prefetch << noted;
    }
    for (int i = 0; i < answers.size() && i < results.size(); ++i) {
        const int book = answers.at(i).page.book;
        const DatabaseOperator::UploadWriteBack &result = results.at(i);
        for (const QString &serverId : qAsConst(result.duplicates))
            deleteDuplicate(serverId, book);
        if (result.unanswered > 0) {
            logUploadRun(QStringLiteral("通讯录数据上传答复未确认%1条，等待同步确认后再上传")
                             .arg(result.unanswered));
            emit unansweredLeft(result.unanswered);
        }
        if (result.atGateway > 0) {
            logUploadError(
                QStringLiteral("通讯录数据上传：%1条服务器已存在但同步未取得服务器ID，不再上传")
                    .arg(result.atGateway));
            emit atGatewayLeft(book, result.atGateway);
        }
        if (i < kept)
            countAnswered(book, answers.at(i).rows);
    }
}

void AddressBookUploader::deleteDuplicate(const QString &serverId, int addressType)
{
    if (serverId.isEmpty())
        return;
    logUploadRun(QStringLiteral("删除导入提交重复数据: ") + serverId);
    QNetworkReply *reply =
        SendOnce::post(m_manager, gatewayRequest(AddressBookMessages::deletePath(addressType)),
                       QJsonDocument(QJsonArray{serverId}).toJson());
    DatabaseOperator *database = m_database;
    connect(reply, &QNetworkReply::finished, this, [database, reply, serverId] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // Noted in the file: a later synchronisation run sends it again.
            logUploadError(QStringLiteral("服务器删除重复数据错误:")
                           + NetworkSecurity::replyErrorText(reply));
            return;
        }
        if (AddressBookMessages::deletedIds(reply->readAll()).contains(serverId)
            && !database->forgetDroppedAddresses({serverId}))
            logUploadError(QStringLiteral("更新本地数据失败!"));
    });
}
