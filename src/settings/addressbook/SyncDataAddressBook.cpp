#include "SyncDataAddressBook.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSqlError>
#include <QTimer>

#include "AddressBookJson.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/Clock.h"

namespace {
const QString kSyncPath = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51");
std::atomic_int g_tickMs{CSyncDataAddressBook::kDefaultTickMs};

void logError(const QString &text)
{
    CLIENT_LOG("错误", LogModule::kAddressBook, text);
}

void logRun(const QString &text)
{
    CLIENT_LOG("运行", LogModule::kAddressBook, text);
}

std::atomic_int g_retryPauseMs{CSyncDataAddressBook::kDefaultRetryPauseMs};

// Numbers as JSON numbers or texts, texts as texts or numbers (jsonText,
// jsonInt); null and other types read as missing.
QString textOf(const QJsonObject &o, const char *key)
{
    return jsonText(o.value(QLatin1String(key)));
}

SyncAddressRecord recordOf(const QJsonObject &o)
{
    SyncAddressRecord r;
    r.user_id = textOf(o, "seqId");
    r.country_name = textOf(o, "countryName");
    r.province_name = textOf(o, "provinceName");
    r.country_code = textOf(o, "countryCode");
    r.district_name = textOf(o, "districtName");
    r.street_info = textOf(o, "address");
    r.addresser_name = textOf(o, "addresserName");
    // Non-zero is the default; a boolean is no number and reads as not default.
    r.is_default = jsonNumber(o.value(QLatin1String("isDefault"))) != 0.0;
    r.phone = textOf(o, "phone");
    r.mobile = textOf(o, "mobile");
    r.compant = textOf(o, "compant");
    r.remark = textOf(o, "remark");
    r.address_type = jsonInt(o.value(QLatin1String("addressType"))) - 1;
    r.dept_relate_code = textOf(o, "deptRelateCode");
    r.order_user_id = textOf(o, "orderUserId");
    r.user_name = textOf(o, "orderUserName");
    r.email = textOf(o, "email");
    r.post_code = textOf(o, "postalCode");
    r.serial_code = textOf(o, "taxNo");
    r.id_type = textOf(o, "certType");
    r.id_number = textOf(o, "certNo");
    return r;
}
} // namespace

CSyncDataAddressBook::CSyncDataAddressBook(DatabaseOperator *db, QObject *parent)
    : QObject(parent), database(db), syncUrl(GlobalData::hostUrl() + kSyncPath)
{
}

CSyncDataAddressBook::~CSyncDataAddressBook()
{
    if (current)
        current->abort();
}

void CSyncDataAddressBook::setTickInterval(int ms)
{
    g_tickMs.store(ms > 0 ? ms : kDefaultTickMs);
}

int CSyncDataAddressBook::tickInterval()
{
    return g_tickMs.load();
}

void CSyncDataAddressBook::setRetryPause(int ms)
{
    g_retryPauseMs.store(ms > 0 ? ms : kDefaultRetryPauseMs);
}

int CSyncDataAddressBook::retryPause()
{
    return g_retryPauseMs.load();
}

void CSyncDataAddressBook::doWork()
{
    if (running || stopRequested.load())
        return;
    running = true;
    if (manager)
        manager->deleteLater();

    GlobalData *data = GlobalData::instance();
    if (data->accountType == 2 && database) {
        // A book the account may not see loses what came from the gateway;
        // the rows the clerk made that have not reached it yet (no server
        // id) stay and are uploaded.
        // Refused, they are taken off again at the start of the next run;
        // nothing of them goes to the gateway meanwhile.
        if (!(data->hasDataPermission(2) && data->hasDataPermission(3)))
            refusalChangesNothing(database->deleteSyncedAddresses(1));
        if (!(data->hasDataPermission(10) && data->hasDataPermission(9)))
            refusalChangesNothing(database->deleteSyncedAddresses(0));
        fullRunPending = true;
        QStringList ids;
        database->addressUserIds(ids);
        // Rows still waiting for their upload have no server id: never stale.
        for (const QString &id : qAsConst(ids))
            if (!id.isEmpty())
                staleIds << id;
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("本地数据库收件人条数：%1").arg(staleIds.size()));
    }

    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this,
            &CSyncDataAddressBook::slot_replyFinished);
    retryTimer = new QTimer(this);
    retryTimer->setSingleShot(true);
    connect(retryTimer, &QTimer::timeout, this, [this] {
        if (running && !stopRequested.load() && busy.load())
            send(requestedPage);
    });
    tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &CSyncDataAddressBook::onTick);
    tick->start(tickInterval());
    onTick();
}

void CSyncDataAddressBook::stopWork()
{
    stopRequested.store(true);
    running = false;
    if (tick)
        tick->stop();
    if (retryTimer)
        retryTimer->stop();
    if (current) {
        QNetworkReply *reply = current;
        current = nullptr;
        reply->abort();
    }
    // Deletions not answered are sent again by a later run.
    const QList<QPointer<QNetworkReply>> out = deletes;
    deletes.clear();
    for (const QPointer<QNetworkReply> &reply : out)
        if (reply)
            reply->abort();
    busy.store(false);
}

void CSyncDataAddressBook::onTick()
{
    if (!running || stopRequested.load()) {
        stopWork();
        return;
    }
    if (busy.load())
        return;
    const qint64 now = Clock::currentMSecsSinceEpoch();
    // The first run at once; a clock set back does not hold the next one off.
    if (!runRequested && runsStarted > 0 && now < nextRunAt && nextRunAt - now <= kPeriodMs)
        return;
    runRequested = false;
    nextRunAt = now + kPeriodMs;
    startRun();
}

void CSyncDataAddressBook::requestRun()
{
    runRequested = true;
}

void CSyncDataAddressBook::startRun()
{
    sUserInfo user;
    if (database && database->loadCurrentUser(user))
        token = user.token;
    if (token.isEmpty()) {
        // No session: nothing more until the next login starts a new worker.
        running = false;
        if (tick)
            tick->stop();
        return;
    }
    userId = user.userId;
    fullRun = fullRunPending;
    ++runsStarted;
    // An entry the gateway refused as present that a run from the last time
    // did not find: this run asks for every entry (once for it; what it does
    // not find either is held as at the gateway).
    uploadCheckRun = !fullRun && database->uploadCheckWantsFullRun();
    lastTime = fullRun || uploadCheckRun ? QString() : database->addressSyncTime();
    if (uploadCheckRun)
        logRun(
            QStringLiteral("通讯录数据上传有服务器已存在但未同步到的数据，本次同步获取全部数据"));
    if (!lastTime.isEmpty())
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("通讯录数据开始同步， 上一次同步时间： ")
                       + QDateTime::fromSecsSinceEpoch(lastTime.left(10).toLongLong())
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    else
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("用户初次使用，通讯录数据开始同步."));
    busy.store(true);
    retriesLeft = kPageRetries;
    withoutId = 0;
    // The entries an upload sent without an answer: a complete run brings
    // those the gateway holds, and the merge gives them their ids.
    if (!database->beginUploadCheck(lastTime.isEmpty()))
        logError(QStringLiteral("通讯录数据同步：无法记录待确认的上传数据"));
    send(1);
}

void CSyncDataAddressBook::send(int pageNum)
{
    const QJsonObject body{{"userId", userId}, {"lastTime", lastTime}, {"pageNum", pageNum}};
    QNetworkRequest request{QUrl(syncUrl)};
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kRequestTimeoutMs);
    NetworkSecurity::applySessionHeaders(request, token.toLatin1());
    requestedPage = pageNum;
    current = SendOnce::post(manager, request, QJsonDocument(body).toJson());
    ReplyLimit::watch(current);
}

void CSyncDataAddressBook::endRun(bool complete)
{
    if (!complete)
        logError(QStringLiteral("通讯录数据同步未完成，同步时间未更新，下次同步时重新获取。"));
    if (withoutId > 0)
        logError(QStringLiteral("通讯录数据中有%1条缺少编号（seqId），未保存").arg(withoutId));
    busy.store(false);
    emit runEnded(complete, withoutId);
}

void CSyncDataAddressBook::pageFailed()
{
    if (retriesLeft > 0) {
        --retriesLeft;
        logRun(QStringLiteral("通讯录数据第%1页获取失败，%2秒后重试")
                   .arg(requestedPage)
                   .arg(retryPause() / 1000.0));
        retryTimer->start(retryPause());
        return;
    }
    logError(QStringLiteral("通讯录数据第%1页获取失败，已重试%2次")
                 .arg(requestedPage)
                 .arg(kPageRetries));
    endRun(false);
}

void CSyncDataAddressBook::slot_replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != current)
        return; // aborted by a stop, or not this run's
    current = nullptr;
    if (!running || stopRequested.load())
        return;
    if (reply->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("[响应] 网络异常，错误：")
                 + NetworkSecurity::replyErrorText(reply));
        pageFailed();
        return;
    }
    const QByteArray body = reply->readAll();
    switch (handleBody(body)) {
    case PageResult::Next:
    case PageResult::Complete:
        break;
    case PageResult::Retry:
        pageFailed();
        break;
    case PageResult::Fail:
        endRun(false);
        break;
    }
}

CSyncDataAddressBook::PageResult CSyncDataAddressBook::handleBody(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logError(QStringLiteral("[响应] JSON数据格式错误：") + parseError.errorString());
        return PageResult::Retry;
    }
    if (!document.isObject()) {
        logError(QStringLiteral("[响应] JSON数据格式错误"));
        return PageResult::Retry;
    }
    const GatewayReply envelope = GatewayReply::read(body);
    if (!envelope.errorMessage.isEmpty()) {
        logError(QStringLiteral("[响应] ") + envelope.errorMessage);
        return PageResult::Retry;
    }
    // A later page comes with its list, as every list's page (PageReply):
    // an empty one, or one without its list, ends nothing and is asked again.
    if (requestedPage > 1) {
        PageReply::Asked asked;
        asked.page = requestedPage;
        asked.later = true;
        const PageReply judged = PageReply::judgeList(
            envelope.objObject().value(QStringLiteral("updateDatas")).toObject(), asked);
        if (!judged.came()) {
            logError(QStringLiteral("[响应] 数据异常，第%1页：%2").arg(requestedPage).arg(judged.logText()));
            return PageResult::Retry;
        }
    }
    // The ids a page delivers leave staleIds only once the page is taken.
    QStringList stale = staleIds;
    AddressSyncPage page;
    if (!readSyncData(document.object(), page, fullRun ? &stale : nullptr))
        return PageResult::Retry;
    // A page of updates must be the page asked for, and say how many there
    // are: a missing, stuck or repeated page number would never end the run.
    if (page.paged && (!page.pagingRead || page.pageNum != requestedPage)) {
        logError(QStringLiteral("[响应] 数据异常，请求第%1页，返回的页码为“%2”，总页数为“%3”")
                     .arg(requestedPage)
                     .arg(page.pagingRead ? QString::number(page.pageNum) : QStringLiteral("无"),
                          page.pagingRead ? QString::number(page.pages) : QStringLiteral("无")));
        return PageResult::Retry;
    }
    if (stopRequested.load())
        return PageResult::Complete; // dropped: stopWork() ends the run
    staleIds = stale;

    database->clearUserFileWriteError();
    if (!database->mergeSyncedAddresses(page.records)) {
        // The stored time stays, so the next run brings this page again.
        logError(QStringLiteral("通讯录数据保存失败，本次同步中止。"));
        emit runRefused(DatabaseOperator::refusalReason(database->userFileWriteError()));
        return PageResult::Fail;
    }
    // Without a last time every address comes anyway; deletions are not applied.
    if (!lastTime.isEmpty() && !database->deleteAddressesByUserIds(page.deletedIds)) {
        logError(QStringLiteral("通讯录数据保存失败，本次同步中止。"));
        emit runRefused(DatabaseOperator::refusalReason(database->userFileWriteError()));
        return PageResult::Fail;
    }

    retriesLeft = kPageRetries;
    withoutId += page.withoutId;
    if (page.paged && page.step == ListPage::EndedEarly) {
        // Deletions and the stored time wait for a run that gets every page.
        logError(QStringLiteral("[响应] 数据异常，第%1页没有数据，总页数为“%2”")
                     .arg(requestedPage)
                     .arg(page.pages));
        return PageResult::Fail;
    }
    if (page.paged && page.step == ListPage::Next) {
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("通讯录数据同步中, 总页数:%1, 当前页: %2")
                       .arg(page.pages)
                       .arg(page.pageNum));
        sUserInfo user;
        if (database->loadCurrentUser(user))
            userId = user.userId;
        send(requestedPage + 1);
        return PageResult::Next;
    }

    if (withoutId > 0) {
        // Those addresses come again only while the stored time stays.
        logError(QStringLiteral("[响应] 数据异常，%1条通讯录数据缺少编号（seqId）").arg(withoutId));
        return PageResult::Fail;
    }
    if (fullRun && !staleIds.isEmpty()) {
        QString list;
        for (const QString &id : qAsConst(staleIds))
            list += id + QLatin1Char(',');
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("删除本地数据库中存在但是服务器上不存在或者无权限使用的数据：%1")
                       .arg(list));
        if (database->deleteAddressesByUserIds(staleIds))
            staleIds.clear();
    }
    if (fullRun)
        fullRunPending = false;
    fullRun = false;
    // A run for the upload's check applied no deletions: the next run asks
    // from the stored time again and does.
    // Refused, the next run asks from the time stored before and merges the
    // same entries once more (a merge by server id adds nothing twice).
    if (!page.date.isEmpty() && !uploadCheckRun)
        refusalChangesNothing(database->setAddressSyncTime(page.date));
    uploadCheckRun = false;
    // What the run checked and did not get an id the gateway does not hold:
    // the upload may send it again; what the gateway refused as present and
    // a run over every entry did not bring either is held as at the gateway.
    int atGateway = 0;
    const int released = database->endUploadCheck(lastTime.isEmpty(), &atGateway);
    if (atGateway > 0) {
        logError(QStringLiteral(
                     "通讯录数据同步：%1条服务器提示已存在的数据未同步到，保留待核对，不再上传")
                     .arg(atGateway));
        emit uploadsAtGateway(atGateway);
    }
    if (released > 0)
        emit uploadsReleased();
    CLIENT_LOG("运行", LogModule::kAddressBook, QStringLiteral("通讯录数据同步完成！"));
    // The run ends once the gateway has answered the deletions it found.
    if (!sendDroppedDeletes())
        endRun(true);
    return PageResult::Complete;
}

bool CSyncDataAddressBook::sendDroppedDeletes()
{
    QJsonArray ids[2];
    for (const QPair<int, QString> &dropped : database->droppedAddressIds())
        ids[dropped.first == 0 ? 0 : 1].append(dropped.second);
    for (int type = 0; type < 2; ++type) {
        for (const QJsonArray &page : AddressBookMessages::splitPages(ids[type], kDeletePageSize)) {
            CLIENT_LOG("运行", LogModule::kAddressBook,
                       QStringLiteral("删除本地已删除、服务器仍保存的通讯录数据，共%1条")
                           .arg(page.size()));
            QNetworkRequest request{
                QUrl(GlobalData::hostUrl() + AddressBookMessages::deletePath(type))};
            request.setSslConfiguration(NetworkSecurity::sslConfiguration());
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
            request.setTransferTimeout(kRequestTimeoutMs);
            NetworkSecurity::applySessionHeaders(request, token.toLatin1());
            QNetworkReply *reply = SendOnce::post(manager, request, QJsonDocument(page).toJson());
            ReplyLimit::watch(reply);
            deletes.append(reply);
            QStringList sent;
            for (const QJsonValue &id : page)
                sent << id.toString();
            connect(reply, &QNetworkReply::finished, this,
                    [this, reply, sent] { onDeleteReply(reply, sent); });
        }
    }
    return !deletes.isEmpty();
}

void CSyncDataAddressBook::onDeleteReply(QNetworkReply *reply, const QStringList &sent)
{
    if (!deletes.removeOne(reply))
        return; // dropped by a stop
    if (reply->error() != QNetworkReply::NoError) {
        // Sent again after the next complete run.
        logError(QStringLiteral("[响应] 删除服务器通讯录数据失败：")
                 + NetworkSecurity::replyErrorText(reply));
    } else {
        const QByteArray body = reply->readAll();
        QString message;
        if (AddressBookMessages::parseDeleteReply(body, &message).isEmpty())
            logError(QStringLiteral("[响应] 删除服务器通讯录数据失败：") + message);
        // Only the ids this request named: another id in the reply settles
        // no deletion still wanted.
        QStringList confirmed;
        for (const QString &id : AddressBookMessages::deletedIds(body))
            if (sent.contains(id) && !confirmed.contains(id))
                confirmed << id;
        if (!stopRequested.load() && !database->forgetDroppedAddresses(confirmed))
            logError(QStringLiteral("通讯录数据保存失败"));
    }
    if (deletes.isEmpty() && running && !stopRequested.load())
        endRun(true);
}

bool CSyncDataAddressBook::readSyncData(const QJsonObject &root, AddressSyncPage &page,
                                        QStringList *staleIds)
{
    if (root.isEmpty())
        return false;
    if (!root.value("success").toBool()) {
        logError(QStringLiteral("[响应] ") + jsonText(root.value("errorMessage")));
        return false;
    }
    if (!root.contains("date") && !root.contains("obj")) {
        logError(QStringLiteral("[响应] 服务器数据异常，找不到obj或date字段信息"));
        return false;
    }
    page.date = jsonText(root.value("date"));
    const QJsonObject obj = root.value("obj").toObject();
    if (obj.isEmpty())
        return true;
    if (!obj.contains("updateDatas") && !obj.contains("deleteDatas")) {
        logError(QStringLiteral("[响应] 数据异常，找不到updateDatas或deleteDatas字段信息"));
        return false;
    }
    const QJsonObject update = obj.value("updateDatas").toObject();
    if (!update.contains("pageNum") && !update.contains("pages") && !update.contains("lists")) {
        logError(QStringLiteral("[响应] 数据异常，updateDatas字段信息不完全"));
        return false;
    }
    page.paged = obj.contains("updateDatas");
    bool pagesRead = false;
    bool pageNumRead = false;
    const double pages = jsonNumber(update.value("pages"), &pagesRead);
    const double pageNum = jsonNumber(update.value("pageNum"), &pageNumRead);
    page.pages = jsonInt(update.value("pages"));
    page.pageNum = jsonInt(update.value("pageNum"));
    page.pagingRead = pagesRead && pageNumRead && pages == page.pages && pageNum == page.pageNum
                      && page.pages >= 0;
    const ListPage list = ListPage::read(update);
    if (page.paged && !list.listsRead) {
        logError(QStringLiteral("[响应] 数据异常，updateDatas中的lists不是数组"));
        return false;
    }
    page.rows = list.lists.size();
    page.step = page.pagingRead ? list.step(page.pageNum, 0) : ListPage::Last;
    for (const QJsonValue &value : list.lists) {
        SyncAddressRecord record = recordOf(value.toObject());
        if (record.user_id.isEmpty()) {
            ++page.withoutId;
            continue;
        }
        if (staleIds)
            staleIds->removeOne(record.user_id);
        page.records.append(record);
    }
    const QJsonArray deleted = obj.value("deleteDatas").toArray();
    for (const QJsonValue &value : deleted) {
        // An empty id would take every row still waiting for its upload.
        const QString id = jsonText(value);
        if (!id.isEmpty())
            page.deletedIds.append(id);
    }
    return true;
}
