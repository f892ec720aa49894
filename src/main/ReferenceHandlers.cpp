/*
 * Takes the start-up replies apart and passes their reference data on to the local tables, to the
 * in-memory lookups of the session and, through PageHooks, to the pages. The handlers share one
 * path: read the reply, leave if it was not accepted, filter the list down to usable elements,
 * then write or publish them. Those that write forget the earlier write error first, so that
 * storeFailure() explains this write and not an older one. initPayMethods() has to run before
 * replyMonthlyCards(), which takes the first entry of the map it fills.
 */
#include "ReferenceHandlers.h"

#include "common/ClientLog.h"
#include "common/DepartmentRecord.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/message_box.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSqlQuery>
#include <QVariantList>
#include <cmath>

namespace ReferenceHandlers {

namespace {

QString text(const QJsonObject &object, const char *key)
{
    // Only a JSON string counts: a missing field, null or a number comes back empty. An element
    // whose naming field is a number is therefore dropped by objectsNamedBy().
    return object.value(QLatin1String(key)).toString(QString());
}

// A number field as decimal text; a missing or non-numeric value gives "0".
QString numberText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // The check is on the JSON type, so 5 gives "5" but the string "5" gives "0".
    if (!value.isDouble())
        return QStringLiteral("0");
    return QString::number(saturatedInt64(value.toDouble()));
}

void log(const char *level, const QString &line)
{
    CLIENT_LOG(level, "窗口主体", line);
}

// The elements of a reference list that are objects with a non-empty text
// under `key` (the field that names the entry); anything else in the list is
// dropped, so that a malformed element never becomes a blank row.
QVector<QJsonObject> objectsNamedBy(const QJsonArray &list, const char *key)
{
    // Keeps the order of the reply and does not merge entries with the same name.
    QVector<QJsonObject> out;
    for (const QJsonValue &value : list) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        if (!text(object, key).isEmpty())
            out.append(object);
    }
    return out;
}

// A business type names itself by its number or by its name.
bool isBusinessType(const QJsonValue &value)
{
    if (!value.isObject())
        return false;
    const QJsonObject t = value.toObject();
    // Either one is enough, so an element with only a name passes and is stored with the type
    // number "0" that numberText() gives for the missing field.
    return t.value(QLatin1String("typeId")).isDouble() || !text(t, "name").isEmpty();
}

// "name-id-type" with whole numbers for the zone id and the business type,
// the only form the warm-zone table can hold.
bool isWarmZoneEntry(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QStringList pieces = value.toString().split(QLatin1Char('-'));
    // The name itself must not contain a hyphen: "A-12-3" passes, while "A-B-12-3" splits into
    // four pieces and is refused. "A-x-3" has three pieces but fails on the id.
    if (pieces.size() != 3)
        return false;
    bool idOk = false;
    bool typeOk = false;
    pieces.at(1).trimmed().toLongLong(&idOk);
    pieces.at(2).trimmed().toLongLong(&typeOk);
    return idOk && typeOk;
}

} // namespace

// The four names get the codes 1 to 4. payMethodNames keeps them all, while offeredPayMethods
// loses the first and the last and starts with 2 and 3. Code 1 comes back in replyMonthlyCards()
// once the account has a usable card, which is why the full map must stay complete.
void initPayMethods()
{
    payMethodNames.clear();
    offeredPayMethods.clear();
    const QStringList names{QStringLiteral("寄付月结"), QStringLiteral("寄付现结"),
                            QStringLiteral("到付现结"), QStringLiteral("第三方月结")};
    int code = 1;
    for (const QString &name : names) {
        payMethodNames.insert(code, name);
        offeredPayMethods.insert(code, name);
        ++code;
    }
    // Copies: QMap::remove looks its key up again after freeing the node
    // that a reference from firstKey()/lastKey() would point into.
    const int firstCode = offeredPayMethods.firstKey();
    const int lastCode = offeredPayMethods.lastKey();
    offeredPayMethods.remove(firstCode);
    offeredPayMethods.remove(lastCode);
}

// Chooses where the reason is looked up: the user's file has its own text function, while for the
// system file the driver's last write error is translated here. A missing database, a missing
// driver or an error without a known reason all end in the general text, so the result is never
// empty and NotStored::isEmpty() reliably tells a failure.
QString storeFailure(DatabaseOperator *db, bool systemFile)
{
    const QString failed = QCoreApplication::translate("ReferenceHandlers", "写入本地数据库失败。");
    if (!db)
        return failed;
    if (!systemFile)
        return db->writeFailureText(failed);
    const SqlCipherDriver *driver = sqlCipherDriver(db->systemDatabase());
    const QString reason =
        driver ? DatabaseOperator::refusalReason(driver->lastWriteError()) : QString();
    return reason.isEmpty() ? failed : reason;
}

// Meant for a failure that has a reason; for an empty one the text would still claim that the data
// was not saved.
QString notStoredMessage(const NotStored &notStored)
{
    const QString list =
        notStored.inUse == InUse::Stored
            ? QCoreApplication::translate(
                "ReferenceHandlers", "下载的基础资料没能保存到本地，本次登录仍使用之前保存的资料。")
            : QCoreApplication::translate("ReferenceHandlers",
                                          "下载的基础资料没能保存到本地，本次登录使用新下载的资料，"
                                          "但退出后不会保留。");
    return list + QLatin1Char('\n') + notStored.reason;
}

// Unlike the other handlers, this one does not return early on a refused reply: control has to
// reach the reload and stopLoading at the end, or the overlay would stay up.
NotStored replyBusinessTypes(DatabaseOperator *db, const GatewayReply &reply,
                             const PageHooks &hooks)
{
    NotStored failure; // the lookups are read from the table: the list it kept
    if (!reply.accepted()) {
        log("错误", QStringLiteral("[响应] 获取业务类型失败， 错误：") + reply.errorMessage);
    } else {
        log("运行", QStringLiteral("业务类型请求成功！"));
        QList<QVariantList> rows;
        const QJsonArray list = reply.obj.toArray();
        for (const QJsonValue &value : list) {
            if (!isBusinessType(value))
                continue;
            const QJsonObject t = value.toObject();
            // The order matters, as the values are told apart by position only. After storing,
            // positions 0, 1 and 8 are read back as type id, name and the foreign-use flag.
            rows.append(QVariantList{numberText(t, "typeId"), text(t, "name"), text(t, "nameUs"),
                                     text(t, "cargoType"), text(t, "limitType"),
                                     text(t, "expressType"), numberText(t, "isOrderUse"),
                                     numberText(t, "isWeightUse"), numberText(t, "isForeignUse"),
                                     text(t, "printTx"), numberText(t, "orderIndex"),
                                     text(t, "unsupportPayMethodType"),
                                     numberText(t, "isSpecialZoneUse"), QStringLiteral("1")});
        }
        // With no usable row the table is not touched, since the delete below would otherwise
        // leave it empty.
        if (!rows.isEmpty() && db) {
            // Clears the system file's error, the one storeFailure() reads when called with
            // systemFile set.
            if (SqlCipherDriver *driver = sqlCipherDriver(db->systemDatabase()))
                driver->clearLastWriteError();
            // All rows or none: a failed step rolls the table back.
            const bool stored = DatabaseOperator::inTransaction(db->systemDatabase(), [&] {
                QSqlQuery clear(db->systemDatabase());
                if (!clear.exec(QStringLiteral("delete from express_business_table")))
                    return false;
                for (const QVariantList &row : rows)
                    if (!db->insertBusinessType(row))
                        return false;
                return true;
            });
            // The international types are taken over only after the rows are in the table, so this
            // lookup does not get ahead of a list that was rolled back.
            if (stored) {
                for (const QVariantList &row : rows)
                    if (row.at(8).toString() == QLatin1String("1"))
                        GlobalData::instance()->internationalBusinessTypes.insert(
                            row.at(0).toString().toInt(), row.at(1).toString());
            } else {
                log("错误", QStringLiteral("清除本地业务类型失败。"));
                failure.reason = storeFailure(db, true);
            }
        }
    }
    // Runs after the transaction has ended, so it reads the new rows if they were stored and the
    // old ones if not.
    if (db)
        db->loadBusinessTypes();
    PageHooks::call(hooks.stopLoading);
    return failure;
}

// Publishes the departments in memory and does not write them to the database, hence no NotStored
// result. The database is used only to find the current user's department code for the pages.
void replyDepartments(DatabaseOperator *db, const QByteArray &body, const PageHooks &hooks,
                      QWidget *parent)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        message_box::information(parent, QCoreApplication::translate("ReferenceHandlers", "错误"),
                                 reply.errorMessage,
                                 QCoreApplication::translate("ReferenceHandlers", "确定"));
        return;
    }
    QVector<DepartmentRecord> departments;
    const QJsonArray list = reply.objObject().value(QStringLiteral("f002Bos")).toArray();
    for (const QJsonObject &d : objectsNamedBy(list, "deptRelateCode")) {
        DepartmentRecord record;
        record.deptRelateCode = text(d, "deptRelateCode");
        record.deptName = text(d, "deptName");
        const QJsonArray children = d.value(QStringLiteral("f001Bos")).toArray();
        // Only children without a user id are left out; a department that ends up with none is
        // still kept.
        for (const QJsonObject &c : objectsNamedBy(children, "childUserId"))
            record.children.append(qMakePair(text(c, "childUserId"), text(c, "childUserName")));
        departments.append(record);
    }
    // Without one usable department the list shown so far stays.
    if (departments.isEmpty())
        return;
    // Set before the hooks run, because they are handed only a department code and not the list.
    GlobalData::instance()->setDepartments(departments);
    sUserInfo user;
    if (db)
        db->loadCurrentUser(user);
    PageHooks::call(hooks.fillDeliveryAccounts, user.dept_relate_code);
    PageHooks::call(hooks.fillMonitorAccounts, user.dept_relate_code);
    PageHooks::call(hooks.refreshDepartments, user.dept_relate_code);
}

// The list sits under "datas" within the reply's object, whereas replyCurrencies() takes the
// object itself as the array. The entries are added to the map without clearing it, so a refused
// or empty reply leaves the countries as they were.
void replyCountries(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        log("错误", QStringLiteral("[响应] 获取国家信息失败， 错误：") + reply.errorMessage);
        return;
    }
    const QVector<QJsonObject> list =
        objectsNamedBy(reply.objObject().value(QStringLiteral("datas")).toArray(), "name");
    if (list.isEmpty()) {
        log("错误", QStringLiteral("[响应] 国家数据为空(obj)."));
        return;
    }
    log("运行", QStringLiteral("[响应] 拉取国家信息成功."));
    for (const QJsonObject &c : list)
        GlobalData::instance()->countries.insert(text(c, "name"), text(c, "nameShort"));
}

void replyCurrencies(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        log("错误", QStringLiteral("[响应] 获取货币信息失败， 错误：") + reply.errorMessage);
        return;
    }
    const QVector<QJsonObject> list = objectsNamedBy(reply.obj.toArray(), "currencyName");
    if (list.isEmpty()) {
        log("错误", QStringLiteral("[响应] 货币数据为空(obj)."));
        return;
    }
    for (const QJsonObject &c : list)
        GlobalData::instance()->currencies.insert(text(c, "currencyName"), text(c, "currency"));
}

// Failing to store leaves the session on the old zones, as they are read from the table and no
// copy of the download is held.
NotStored replyWarmZones(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        log("错误", QStringLiteral("[响应] 拉取温区数据失败， 错误：") + reply.errorMessage);
        return {};
    }
    QStringList zones;
    const QJsonArray list = reply.obj.toArray();
    for (const QJsonValue &value : list)
        if (isWarmZoneEntry(value))
            zones.append(value.toString());
    // The table is rebuilt only from entries it can hold.
    if (zones.isEmpty()) {
        log("错误", QStringLiteral("[响应] 温区数据为空(obj)."));
        return {};
    }
    log("运行", QStringLiteral("[响应] 拉取温区数据完成！"));
    // Forgets earlier errors of the user's file, so that a reason reported below belongs to this
    // write.
    if (db)
        db->clearUserFileWriteError();
    if (db && !db->replaceWarmZones(zones)) {
        log("错误", QStringLiteral("保存温区数据失败。"));
        return {storeFailure(db), InUse::Stored}; // read from the table
    }
    return {};
}

NotStored replyMonthlyCards(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    // Tested before accepted(), so that such a reply ends quietly, without the log line for a
    // failure.
    if (reply.saysNothing())
        return {};
    if (!reply.accepted()) {
        log("运行", QStringLiteral("[响应] 获取月结卡信息失败，错误信息: ") + reply.errorMessage);
        return {};
    }
    const QJsonValue lists = reply.objObject().value(QStringLiteral("lists"));
    const QVector<QJsonObject> cards = objectsNamedBy(lists.toArray(), "customerCode");
    // A successful empty list means the account has no cards; a reply without
    // the list, or one of which no element is a card, keeps the stored ones.
    if (!lists.isArray() || (cards.isEmpty() && !lists.toArray().isEmpty())) {
        log("运行", QStringLiteral("[响应] 获取月结卡信息时，数据为空."));
        return {};
    }
    // Without "params", or with an empty one, this is an empty string. It then matches no card,
    // since objectsNamedBy() let through only non-empty codes, and no row is marked as default.
    const QString defaultCard =
        reply.envelope.value(QStringLiteral("params")).toArray().at(0).toString(QString());
    QStringList active;
    NotStored failure;
    if (db) {
        db->clearUserFileWriteError();
        // Delete and inserts share one transaction, so a failed insert also brings back the old
        // cards. For an account without cards the loop adds nothing and the delete alone is
        // committed.
        const bool stored = DatabaseOperator::inTransaction(db->userDatabase(), [&] {
            if (!db->exec(QStringLiteral("delete from cards_settings;")))
                return false;
            for (const QJsonObject &c : cards) {
                const QString code = text(c, "customerCode");
                // A missing status counts as 0. The table takes cards of every status; the filter
                // for status 1 comes later and concerns the session only.
                const int status = c.value(QStringLiteral("billingStatus")).toInt(0);
                if (!db->exec(QStringLiteral(
                                  "insert into cards_settings (monthly_seq_id,monthly_card_no,"
                                  "monthly_card_status, card_company_name, card_company_address, "
                                  "is_default) values (?, ?, ?, ?, ?, ?)"),
                              {text(c, "seqId"), code, QString::number(status),
                               text(c, "companyName"), text(c, "companyAddress"),
                               code == defaultCard ? QStringLiteral("1") : QStringLiteral("0")}))
                    return false;
            }
            return true;
        });
        if (!stored) {
            log("错误", QStringLiteral("保存月结卡信息失败。"));
            failure.reason = storeFailure(db);
        }
    }
    // Comes after the transaction, so that an empty list has already cleared the table and a
    // failure to do so is still reported.
    if (cards.isEmpty()) {
        log("运行", QStringLiteral("[响应] 获取月结卡信息时，数据为空."));
        return failure;
    }
    for (const QJsonObject &c : cards) {
        // With card A at status 1 and card B at status 0, both are stored but only A is offered to
        // the session.
        if (c.value(QStringLiteral("billingStatus")).toInt(0) == 1)
            active.append(text(c, "customerCode"));
    }
    // Without an active card the session's cards and payment methods stay as they are, and inUse
    // stays Stored. Setting Downloaded after a successful write does no harm, because isEmpty()
    // looks only at the reason.
    if (!active.isEmpty()) {
        // The session pays with the cards downloaded, stored or not.
        offeredPayMethods.insert(payMethodNames.firstKey(), payMethodNames.first());
        GlobalData::instance()->setMonthlyCards(active);
        failure.inUse = InUse::Downloaded;
    }
    return failure;
}

NotStored replyHsrAuthorizations(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.saysNothing())
        return {};
    if (!reply.accepted()) {
        log("运行", QStringLiteral("[响应] 拉取用户dozev权限失败， 错误：") + reply.errorMessage);
        return {};
    }
    QJsonArray rights;
    // Packs the usable elements into an array again, as applyHsrAuthorizations() takes the rights
    // as JSON.
    for (const QJsonObject &a : objectsNamedBy(reply.obj.toArray(), "customerCode"))
        rights.append(a);
    if (rights.isEmpty()) {
        log("运行", QStringLiteral("[响应] 拉取用户dozev权限失败， 数据为空(obj)."));
        return {};
    }
    if (db)
        db->clearUserFileWriteError();
    // The session works with the rights downloaded, stored or not.
    if (!applyHsrAuthorizations(db, rights)) {
        log("错误", QStringLiteral("保存高铁权限信息失败。"));
        return {storeFailure(db), InUse::Downloaded};
    }
    return {};
}

NotStored replyHsrDeadlines(DatabaseOperator *db, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.saysNothing())
        return {};
    if (!reply.accepted()) {
        log("运行", QStringLiteral("[响应] 拉取高铁流向信息失败， 错误：") + reply.errorMessage);
        return {};
    }
    const QVector<QJsonObject> list = objectsNamedBy(reply.obj.toArray(), "seqId");
    if (list.isEmpty()) {
        log("运行", QStringLiteral("[响应] 拉取高铁流向信息失败，数据为空(obj)."));
        return {};
    }
    // Emptied only now that the reply is known to hold usable flows; a refused or empty reply
    // returns earlier and keeps the map.
    hsrDeadlinesByCity.clear();
    QVector<HsrDeadlineRecord> all;
    for (const QJsonObject &d : list) {
        HsrDeadlineRecord record;
        record.seqId = text(d, "seqId");
        record.sourceCity = text(d, "sourceCity");
        record.deliverNetName = text(d, "deliverNetName");
        record.deliverNetCode = text(d, "deliverNetCode");
        record.expressName = text(d, "expressName");
        record.deadline = text(d, "deadline");
        record.receiveProvince = text(d, "receiveProvince");
        record.receiveCity = text(d, "receiveCity");
        record.receiveDistrict = text(d, "receiveDistrict");
        all.append(record);
        // The first record of a city creates its entry and later ones join it in reply order, so
        // two flows from one city make one key with two records.
        hsrDeadlinesByCity[record.sourceCity].append(record);
    }
    if (db)
        db->clearUserFileWriteError();
    // The session works with the flows downloaded, stored or not.
    if (db && !all.isEmpty() && !db->replaceHsrDeadlines(all)) {
        log("错误", QStringLiteral("保存高铁流向信息失败。"));
        // The map was filled before the write, so the new flows are in use even though the file
        // refused them.
        return {storeFailure(db), InUse::Downloaded};
    }
    return {};
}

} // namespace ReferenceHandlers
