// The weighing service: weighings (f19), volume presets (f10, f11, f12, f14)
// and weighing business configurations (f15, f16, f17, f18). Everything is
// kept per account in state("weighing")[<user>]: "configurations",
// "presets", "weighings" and the counter "nextId" of the server ids. With
// "idsAsNumbers" true in the account's state, replies name the server ids of
// presets and configurations as JSON numbers, as the gateway may. With
// "busy" n, the next n weighing requests (f19) are turned down as the busy
// gateway does ("系统繁忙，请稍后再试"), none of their weighings taken.
#include "SandboxGateway.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// An id of digits as a JSON number when the account asks for numeric ids.
QJsonValue idValue(const QJsonObject &account, const QJsonValue &id)
{
    // The id goes out as a number only when its text survives the round trip: "1001" becomes 1001,
    // while "007" would come back as "7" and so stays text. The bound of 2^53 keeps to integers
    // that a double, the form of a JSON number here, holds exactly. A value that is no string
    // reads as empty text, fails to parse and is returned unchanged.
    bool digits = false;
    const qint64 n = id.toString().toLongLong(&digits);
    if (!account.value(QStringLiteral("idsAsNumbers")).toBool() || !digits || n < 0
        || n >= (qint64(1) << 53) || QString::number(n) != id.toString())
        return id;
    return double(n);
}

// Works on its own copy of the item, so only the reply changes form. The stored item must keep its
// seqId as text, because indexOfId compares texts.
QJsonObject withIdValue(const QJsonObject &account, QJsonObject item)
{
    item[QStringLiteral("seqId")] = idValue(account, item.value(QStringLiteral("seqId")));
    return item;
}

const QString kArea = QStringLiteral("weighing");
const QString kBase = QStringLiteral("/kx_nqp_toolbox/weightService/");

// The heaviest parcel the courier takes, in kg.
constexpr double kMaxWeight = 500.0;

QString userOf(const SandboxRequest &request, SandboxGateway &gw)
{
    return gw.userOfToken(QString::fromUtf8(request.header("token")));
}

QJsonObject preset(int id, const QString &name, double l, double w, double h)
{
    return QJsonObject{{"seqId", QString::number(id)},
                       {"itemName", name},
                       {"itemLength", l},
                       {"itemWidth", w},
                       {"itemHeight", h}};
}

QJsonObject configuration(int id, const QString &name, const QString &card, const QString &outlet,
                          const QString &employee, const QString &remark)
{
    return QJsonObject{{"seqId", QString::number(id)}, {"name", name},
                       {"customerCode", card},         {"sourceDeptCode", outlet},
                       {"employee", employee},         {"remark", remark}};
}

// An account's weighing data, made on its first use.
QJsonObject accountState(SandboxGateway &gw, const QString &user)
{
    // This must stay a reference: the insert below writes the new account straight into the
    // gateway's state, where the next request finds it.
    QJsonObject &area = gw.state(kArea);
    // Only a missing account is filled with the samples. One whose lists have been emptied by
    // deletions is still present and stays empty.
    if (!area.contains(user)) {
        QJsonObject s;
        s["configurations"] =
            QJsonArray{configuration(1001, QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                     "01234567", QStringLiteral("工作日上午")),
                       configuration(1002, QStringLiteral("宝安仓大件"), "7557654321", "755BA",
                                     "07654321", QString())};
        s["presets"] = QJsonArray{preset(2001, QStringLiteral("小号纸箱"), 30, 20, 15),
                                  preset(2002, QStringLiteral("中号纸箱"), 45, 35, 30),
                                  preset(2003, QStringLiteral("文件袋"), 35, 25, 2)};
        s["weighings"] = QJsonArray();
        // The counter starts above the sample ids (1001, 1002 and 2001 to 2003). Presets,
        // configurations and weighings all draw from it, so a new id does not clash with those
        // samples.
        s["nextId"] = 5001;
        area.insert(user, s);
    }
    // The caller gets a copy. Changes to it last only once storeAccount puts it back, and the
    // handlers here rely on that: returning early with a failure drops whatever they had changed.
    return area.value(user).toObject();
}

// Replaces the account's whole object, so s must be the one accountState returned, with edits. An
// object built from scratch would lose the other lists, the counter and switches such as "busy".
void storeAccount(SandboxGateway &gw, const QString &user, const QJsonObject &s)
{
    gw.state(kArea).insert(user, s);
}

// Advances the counter in the caller's copy only. The id counts as used once that copy is stored;
// if the request fails before that, the next request is given the same number. A missing counter
// starts at 5001, which returns "5001" and leaves 5002.
QString takeId(QJsonObject &s)
{
    const int id = s.value("nextId").toInt(5001);
    s["nextId"] = id + 1;
    return QString::number(id);
}

// Finds the first item whose seqId is the same text, or -1. An item whose seqId is missing or a
// JSON number reads as empty text, so it would not be found by its digits.
int indexOfId(const QJsonArray &items, const QString &id)
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).toObject().value("seqId").toString() == id)
            return i;
    return -1;
}

// A page of a list as the gateway sends it: "lists", "pages", "total".
SandboxResponse page(const SandboxRequest &request, const QJsonArray &items)
{
    // At most 200 items to a page; a larger size in the path is answered with a failure, not cut
    // down. The shared helper stands at the end of this file, outside the unnamed namespace,
    // because the review routes call it too.
    return sandboxListPage(request, items, 200);
}

// A number the client sent as text; false when it is none.
bool numberText(const QJsonObject &body, const char *key, double *value)
{
    // The value must be a JSON string: "30" gives 30, but a bare 30 reads as empty text and
    // returns false, as does a missing key. On failure *value is overwritten with 0, so callers
    // must look at the result before using it.
    bool ok = false;
    *value = body.value(QLatin1String(key)).toString().trimmed().toDouble(&ok);
    return ok;
}

// ---- volume presets ----

SandboxResponse savePreset(const SandboxRequest &request, SandboxGateway &gw, bool edit)
{
    // Adding and editing share the same checks, and nothing is stored until all of them have
    // passed. A refused request therefore leaves the presets and the id counter as they were.
    const QString user = userOf(request, gw);
    QJsonObject s = accountState(gw, user);
    const QJsonObject body = request.jsonBody();
    const QString name = body.value("itemName").toString();
    double l = 0, w = 0, h = 0;
    // Trimming serves this check alone; the name is stored with the spaces the client sent.
    // Configurations, by contrast, store the trimmed name.
    if (name.trimmed().isEmpty())
        return SandboxResponse::fail("0101", QStringLiteral("名称不能为空"));
    // Zero is accepted for a side, negative numbers are not. The || chain stops at the first bad
    // field, and the sign tests run only after all three values were read.
    if (!numberText(body, "itemLength", &l) || !numberText(body, "itemWidth", &w)
        || !numberText(body, "itemHeight", &h) || l < 0 || w < 0 || h < 0)
        return SandboxResponse::fail("0102", QStringLiteral("长宽高必须为数字"));
    // The limit is on the sum of the sides, not on the volume: 45 + 35 + 30 = 110 passes, exactly
    // 300 still passes, and 301 is refused.
    if (l + w + h > 300)
        return SandboxResponse::fail("0103", QStringLiteral("长宽高相加不能超过300cm"));
    QJsonArray presets = s.value("presets").toArray();
    QString id;
    if (edit) {
        // An edit replaces the whole preset in place, so it keeps its position and id. preset()
        // writes the seqId anew from the int, so the id must read the same after toInt() and back,
        // as those from takeId and the samples do; the reply looks it up again by the text.
        id = body.value("seqId").toString();
        const int at = indexOfId(presets, id);
        if (at < 0)
            return SandboxResponse::fail("0104", QStringLiteral("数据不存在或已删除"));
        presets[at] = preset(id.toInt(), name, l, w, h);
    } else {
        id = takeId(s);
        presets.append(preset(id.toInt(), name, l, w, h));
    }
    s["presets"] = presets;
    storeAccount(gw, user, s);
    // The numeric form of the id is applied after storing and only to the reply, so the list keeps
    // text ids.
    return SandboxResponse::ok(withIdValue(s, presets.at(indexOfId(presets, id)).toObject()));
}

// ---- configurations ----

SandboxResponse saveConfiguration(const SandboxRequest &request, SandboxGateway &gw, bool edit)
{
    const QString user = userOf(request, gw);
    QJsonObject s = accountState(gw, user);
    const QJsonObject body = request.jsonBody();
    const QString name = body.value("name").toString().trimmed();
    const QString card = body.value("customerCode").toString();
    const QString outlet = body.value("sourceDeptCode").toString();
    const QString employee = body.value("employee").toString();
    const QString remark = body.value("remark").toString();
    // Length is counted after trimming, in QString's UTF-16 units, so a character outside the
    // basic plane counts as two. Exactly 64 passes.
    if (name.isEmpty() || name.size() > 64)
        return SandboxResponse::fail("0101", QStringLiteral("配置名称不能为空且不超过64字符"));
    if (!QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(card).hasMatch())
        return SandboxResponse::fail("0102", QStringLiteral("月结卡号必须为10位数字"));
    // Capital letters, digits and spaces only: "755A" passes and "755a" does not, as nothing is
    // converted to upper case first.
    if (!QRegularExpression(QStringLiteral("^[0-9 A-Z]{1,20}$")).match(outlet).hasMatch())
        return SandboxResponse::fail("0103", QStringLiteral("网点编码格式错误"));
    if (!QRegularExpression(QStringLiteral("^[0-9]{1,32}$")).match(employee).hasMatch())
        return SandboxResponse::fail("0104", QStringLiteral("收派员工号格式错误"));
    // The remark is the one optional text: missing or empty passes, as does exactly 100 units.
    if (remark.size() > 100)
        return SandboxResponse::fail("0105", QStringLiteral("备注不能超过100字符"));
    QJsonArray items = s.value("configurations").toArray();
    QString id;
    if (edit) {
        id = body.value("seqId").toString();
        const int at = indexOfId(items, id);
        if (at < 0)
            return SandboxResponse::fail("0106", QStringLiteral("数据不存在或已删除"));
        items[at] = configuration(id.toInt(), name, card, outlet, employee, remark);
    } else {
        // The id is taken only after the checks, and takeId changes s, so it has to come before s
        // is stored below.
        id = takeId(s);
        items.append(configuration(id.toInt(), name, card, outlet, employee, remark));
    }
    s["configurations"] = items;
    storeAccount(gw, user, s);
    return SandboxResponse::ok(withIdValue(s, items.at(indexOfId(items, id)).toObject()));
}

// Deletes the ids of a JSON array of strings from one list; replies the ids
// that were there.
SandboxResponse deleteItems(const SandboxRequest &request, SandboxGateway &gw, const char *list)
{
    // The list argument is the key of the account's list, "presets" or "configurations", so an id
    // is looked for in that list alone. Deleting a preset's id through the configuration route
    // finds nothing.
    const QString user = userOf(request, gw);
    QJsonObject s = accountState(gw, user);
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isArray() || document.array().isEmpty())
        return SandboxResponse::fail("0100", QStringLiteral("请选择要删除的数据"));
    QJsonArray items = s.value(QLatin1String(list)).toArray();
    QJsonArray deleted;
    // Unknown ids are skipped without an error, and an id sent twice is reported once because the
    // second lookup no longer finds it. If none is found, the reply is a success with an empty
    // array.
    for (const QJsonValue &id : document.array()) {
        // One element that is no string fails the whole request. Items already removed in this
        // loop come back, since only the copies were changed and storeAccount has not run.
        if (!id.isString())
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        const int at = indexOfId(items, id.toString());
        if (at >= 0) {
            items.removeAt(at);
            deleted.append(idValue(s, id));
        }
    }
    s[QLatin1String(list)] = items;
    storeAccount(gw, user, s);
    return SandboxResponse::ok(deleted);
}

// ---- weighings ----

// A text the client sent, read as China time whatever this process's zone
// (date and time apart: a wall time this zone skips is still China's).
qint64 shanghaiMs(const QString &text)
{
    // The text must be exactly 19 characters after trimming: date at 0 to 9, a space at 10, time
    // from 11. "2024-01-01 08:00:00" is midnight UTC and gives 1704067200000. The size is tested
    // before t.at(10), which would be out of range on a shorter text. Anything unreadable gives 0.
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"));
    if (t.size() != 19 || t.at(10) != QLatin1Char(' ') || !date.isValid() || !time.isValid())
        return 0;
    return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600).toMSecsSinceEpoch();
}

// Missing, non-text or unreadable values become 0. The cargo measures read this way are not
// grounds for refusal.
double numberOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString().toDouble();
}

// Why the courier refuses a weighing; empty when it takes it.
QString refusal(const QJsonObject &w)
{
    // The checks run in order and the first that fails gives the reason, so a record with a bad
    // waybill and a bad weight is refused for the waybill. The expressions are static to be
    // compiled once rather than for each record.
    static const QRegularExpression waybill(QStringLiteral("^KX[0-9]{10}$"));
    static const QRegularExpression card(QStringLiteral("^[0-9]{10}$"));
    if (!waybill.match(w.value("waybillNo").toString()).hasMatch())
        return QStringLiteral("运单号不存在");
    if (!card.match(w.value("custCode").toString()).hasMatch())
        return QStringLiteral("月结卡号不正确");
    // The weight must come as text, like the other numbers; a JSON number reads as empty text and
    // is refused. Exactly 500 is taken, and 500.5 gives "重量超出上限500kg".
    bool ok = false;
    const double weight = w.value("actualWeight").toString().toDouble(&ok);
    if (!ok || weight <= 0)
        return QStringLiteral("重量必须大于0");
    if (weight > kMaxWeight)
        return QStringLiteral("重量超出上限%1kg").arg(kMaxWeight);
    return QString();
}

SandboxResponse weigh(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString user = userOf(request, gw);
    QJsonObject s = accountState(gw, user);
    // The count is lowered and stored before the body is looked at, so a malformed request uses up
    // a turn too. With "busy" 2, two requests fail, leaving 1 and then 0, and the third is
    // handled. Without storing here the gateway would stay busy.
    const int busy = s.value("busy").toInt();
    if (busy > 0) {
        s["busy"] = busy - 1;
        storeAccount(gw, user, s);
        return SandboxResponse::fail("0500", QStringLiteral("系统繁忙，请稍后再试"));
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isArray() || document.array().isEmpty())
        return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
    if (document.array().size() > 20)
        return SandboxResponse::fail("0100", QStringLiteral("每次最多提交20条称重数据"));
    QJsonArray succeeded;
    QJsonArray failed;
    QJsonArray stored = s.value("weighings").toArray();
    // The gateway's own clock stamps what it takes; the times the client
    // sends are read as China time, whatever this process's zone.
    const qint64 now = sandboxNowMSecs();
    // A refused weighing does not stop the others, but an element that is no object fails the
    // whole request. Records and ids from earlier elements are then dropped, because s is stored
    // only after the loop.
    for (const QJsonValue &v : document.array()) {
        if (!v.isObject())
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        const QJsonObject w = v.toObject();
        const QString why = refusal(w);
        const qint64 input = shanghaiMs(w.value("inputOpDate").toString());
        // Refused weighings take an id and are recorded as well, with opResult 0 and the reason in
        // opRemark. Counts and flags arrive as text and are kept as ints, which the record filters
        // compare; unreadable ones become 0. An unreadable inputOpDate is stored as 0 and does not
        // cause a refusal.
        QJsonObject e{{"seqId", takeId(s)},
                      {"opResult", why.isEmpty() ? 1 : 0},
                      {"opRemark", why.isEmpty() ? QStringLiteral("0000") : why},
                      {"waybillNo", w.value("waybillNo").toString()},
                      {"allChildWbNo", w.value("allChildWbNo").toString()},
                      {"custCode", w.value("custCode").toString()},
                      {"sourceZoneCode", w.value("sourceZoneCode").toString()},
                      {"employee", w.value("employee").toString()},
                      {"actualWeight", w.value("actualWeight").toString()},
                      {"volumnWeight", w.value("volumnWeight").toString()},
                      {"payMethod", QStringLiteral("1")},
                      {"expressType", w.value("expressType").toString()},
                      {"parcelQuantity", w.value("parcelQuantity").toString().toInt()},
                      {"isVolumnWeight", w.value("isVolumnWeight").toString().toInt()},
                      {"weightType", w.value("weightType").toString().toInt()},
                      {"cargoLength", numberOf(w, "cargoLength")},
                      {"cargoWidth", numberOf(w, "cargoWidth")},
                      {"cargoHeight", numberOf(w, "cargoHeight")},
                      {"cargoVolume", numberOf(w, "cargoVolume")},
                      {"inputOpDate", input},
                      {"clientOpDate", input}};
        // Only accepted weighings get opDate. The f20 listing fills it in from inputOpDate for the
        // others.
        if (why.isEmpty()) {
            e.insert("opDate", now);
            succeeded.append(e);
        } else {
            failed.append(e);
        }
        // One record per waybill, the latest weighing.
        for (int i = stored.size() - 1; i >= 0; --i)
            if (stored.at(i).toObject().value("waybillNo") == e.value("waybillNo"))
                stored.removeAt(i);
        // Walking backwards keeps the indexes still to be visited valid after removeAt. A refused
        // weighing also replaces an earlier accepted one of the same waybill. If one request names
        // a waybill twice, both are in the reply but only the later is stored.
        stored.append(e);
    }
    s["weighings"] = stored;
    storeAccount(gw, user, s);
    // The request succeeds even when each weighing was refused; the client has to look into
    // "failWeight".
    return SandboxResponse::ok(QJsonObject{{"succWeight", succeeded}, {"failWeight", failed}});
}

} // namespace

// The path prefix is a global QString, built during static initialisation, so this must be called
// after that, not from another file's global initialiser.
void sandboxRoutes_Weighing(SandboxGateway &gateway)
{
    gateway.addRoute("POST", kBase + "f19", weigh);

    gateway.addRoute("GET", kBase + "f11/{page}/{size}",
                     [](const SandboxRequest &r, SandboxGateway &gw) {
                         // Listing goes through accountState, so a first visit by an account
                         // creates the sample data and already shows it.
                         return page(r, accountState(gw, userOf(r, gw)).value("presets").toArray());
                     });
    gateway.addRoute("POST", kBase + "f10", [](const SandboxRequest &r, SandboxGateway &gw) {
        return savePreset(r, gw, false);
    });
    gateway.addRoute("POST", kBase + "f12", [](const SandboxRequest &r, SandboxGateway &gw) {
        return savePreset(r, gw, true);
    });
    gateway.addRoute("POST", kBase + "f14", [](const SandboxRequest &r, SandboxGateway &gw) {
        return deleteItems(r, gw, "presets");
    });

    gateway.addRoute(
        "GET", kBase + "f16/{page}/{size}", [](const SandboxRequest &r, SandboxGateway &gw) {
            return page(r, accountState(gw, userOf(r, gw)).value("configurations").toArray());
        });
    gateway.addRoute("POST", kBase + "f15", [](const SandboxRequest &r, SandboxGateway &gw) {
        return saveConfiguration(r, gw, false);
    });
    gateway.addRoute("POST", kBase + "f17", [](const SandboxRequest &r, SandboxGateway &gw) {
        return saveConfiguration(r, gw, true);
    });
    gateway.addRoute("POST", kBase + "f18", [](const SandboxRequest &r, SandboxGateway &gw) {
        return deleteItems(r, gw, "configurations");
    });
}

SandboxResponse sandboxListPage(const SandboxRequest &request, const QJsonArray &items, int maxSize)
{
    // Text that is no number gives 0 and is refused by the check below, together with page 0 and
    // negative values. Pages count from 1.
    const int number = request.pathParams.value("page").toInt();
    const int size = request.pathParams.value("size").toInt();
    if (number < 1 || size < 1 || size > maxSize)
        return SandboxResponse::fail("0100", QStringLiteral("分页参数错误"));
    QJsonArray lists;
    // With 7 items and size 3, page 3 starts at index 6 and ends at min(7, 9), which gives one
    // item. A page past the end is no error: the loop does not run and "lists" is empty.
    for (int i = (number - 1) * size; i < qMin(items.size(), number * size); ++i)
        lists.append(items.at(i));
    // Rounds up: 7 items at size 3 give (7 + 2) / 3 = 3 pages, and an empty list gives 0.
    const int pages = (items.size() + size - 1) / size;
    return SandboxResponse::ok(QJsonObject{
        {"lists", lists}, {"pages", pages}, {"total", items.size()}, {"pageNum", number}});
}
