#include "SyncDataAddressBook.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "common/ClientLog.h"
#include "common/GlobalData.h"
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

// A text value; a number is written out, another type gives empty text.
QString textOrNumber(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return QString();
}

// A number; another JSON type reads as 0.
int numberOf(const QJsonValue &value)
{
    return value.isDouble() ? int(value.toDouble()) : 0;
}

SyncAddressRecord recordOf(const QJsonObject &o)
{
    SyncAddressRecord r;
    r.user_id = o.value("seqId").toString();
    r.country_name = o.value("countryName").toString();
    r.province_name = o.value("provinceName").toString();
    r.country_code = o.value("countryCode").toString();
    r.district_name = o.value("districtName").toString();
    r.street_info = o.value("address").toString();
    r.addresser_name = o.value("addresserName").toString();
    r.is_default = numberOf(o.value("isDefault")) != 0;
    r.phone = o.value("phone").toString();
    r.mobile = o.value("mobile").toString();
    r.compant = o.value("compant").toString();
    r.remark = o.value("remark").toString();
    r.address_type = numberOf(o.value("addressType")) - 1;
    r.dept_relate_code = o.value("deptRelateCode").toString();
    r.order_user_id = o.value("orderUserId").toString();
    r.user_name = o.value("orderUserName").toString();
    r.email = o.value("email").toString();
    r.post_code = o.value("postalCode").toString();
    r.serial_code = o.value("taxNo").toString();
    r.id_type = o.value("certType").toString();
    r.id_number = o.value("certNo").toString();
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

void CSyncDataAddressBook::doWork()
{
    if (running || stopRequested.load())
        return;
    running = true;
    if (manager)
        manager->deleteLater();

    GlobalData *data = GlobalData::instance();
    if (data->accountType == 2 && database) {
        if (!(data->hasDataPermission(2) && data->hasDataPermission(3)))
            database->exec(QStringLiteral("delete from user_address where address_type = ?;"), {1});
        if (!(data->hasDataPermission(10) && data->hasDataPermission(9)))
            database->exec(QStringLiteral("delete from user_address where address_type = ?;"), {0});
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
    if (current) {
        QNetworkReply *reply = current;
        current = nullptr;
        reply->abort();
    }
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
    if (runsStarted > 0 && now < nextRunAt && nextRunAt - now <= kPeriodMs)
        return;
    nextRunAt = now + kPeriodMs;
    startRun();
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
    lastTime = fullRun ? QString() : database->addressSyncTime();
    if (!lastTime.isEmpty())
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("通讯录数据开始同步， 上一次同步时间： ")
                       + QDateTime::fromSecsSinceEpoch(lastTime.left(10).toLongLong())
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    else
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("用户初次使用，通讯录数据开始同步."));
    busy.store(true);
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
    current = SendOnce::post(manager, request, QJsonDocument(body).toJson());
}

void CSyncDataAddressBook::endRun(bool complete)
{
    busy.store(false);
    emit runEnded(complete);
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
        endRun(false);
        return;
    }
    const QByteArray body = reply->readAll();
    if (!handleBody(body))
        endRun(false);
}

bool CSyncDataAddressBook::handleBody(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logError(QStringLiteral("[响应] JSON数据格式错误：") + parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        logError(QStringLiteral("[响应] JSON数据格式错误"));
        return false;
    }
    const GatewayReply envelope = GatewayReply::read(body);
    if (!envelope.errorMessage.isEmpty()) {
        logError(QStringLiteral("[响应] ") + envelope.errorMessage);
        return false;
    }
    AddressSyncPage page;
    if (!readSyncData(document.object(), page, fullRun ? &staleIds : nullptr))
        return false;
    if (stopRequested.load())
        return true; // dropped: stopWork() ends the run

    if (!database->mergeSyncedAddresses(page.records)) {
        // The stored time stays, so the next run brings this page again.
        logError(QStringLiteral("通讯录数据保存失败，本次同步中止。"));
        return false;
    }
    // Without a last time every address comes anyway; deletions are not applied.
    if (!lastTime.isEmpty() && !database->deleteAddressesByUserIds(page.deletedIds)) {
        logError(QStringLiteral("通讯录数据保存失败，本次同步中止。"));
        return false;
    }

    if (page.pageNum < page.pages) {
        CLIENT_LOG("运行", LogModule::kAddressBook,
                   QStringLiteral("通讯录数据同步中, 总页数:%1, 当前页: %2")
                       .arg(page.pages)
                       .arg(page.pageNum));
        sUserInfo user;
        if (database->loadCurrentUser(user))
            userId = user.userId;
        send(page.pageNum + 1);
        return true;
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
    if (!page.date.isEmpty())
        database->setAddressSyncTime(page.date);
    CLIENT_LOG("运行", LogModule::kAddressBook, QStringLiteral("通讯录数据同步完成！"));
    endRun(true);
    return true;
}

bool CSyncDataAddressBook::readSyncData(const QJsonObject &root, AddressSyncPage &page,
                                        QStringList *staleIds)
{
    if (root.isEmpty())
        return false;
    if (!root.value("success").toBool()) {
        logError(QStringLiteral("[响应] ") + root.value("errorMessage").toString());
        return false;
    }
    if (!root.contains("date") && !root.contains("obj")) {
        logError(QStringLiteral("[响应] 服务器数据异常，找不到obj或date字段信息"));
        return false;
    }
    page.date = textOrNumber(root.value("date"));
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
    page.pages = numberOf(update.value("pages"));
    page.pageNum = numberOf(update.value("pageNum"));
    const QJsonArray lists = update.value("lists").toArray();
    for (const QJsonValue &value : lists) {
        SyncAddressRecord record = recordOf(value.toObject());
        if (staleIds)
            staleIds->removeOne(record.user_id);
        page.records.append(record);
    }
    const QJsonArray deleted = obj.value("deleteDatas").toArray();
    for (const QJsonValue &value : deleted)
        page.deletedIds.append(textOrNumber(value));
    return true;
}
