// The shipment-monitoring service: the account's waybills of a date range or
// of a list of numbers ("/f13/<page>/<rows>"), and the route of one waybill
// ("/f20"), below "/kx_nqp_transportation/tlWaybillBarRecord".
//
// State "monitor":
//   "count":     how many waybills the account has (default 3000); waybill i
//                (0-based) has the number "KX" + (5100000000000 + i) and was
//                entered i x 13 minutes before "anchor"
//   "anchor":    milliseconds since the epoch of the newest entry (the
//                gateway's time when the routes were registered)
//
// A date range ("inputTimeStart", "inputTimeEnd") is read as China time,
// whatever this process's zone.
//   "notificationMsg": the text the route reply carries above the route
//   "emptyRoute": numbers whose route reply holds no record
//
// Waybill i belongs, by i % 4, to the logged-in user in department D001, to
// the sub-account u1001 (D001), to u1002 (D001) and to the logged-in user in
// D002. Its status follows i % 20: 已揽收 (0-4), 运输中 (5-9), 派送中
// (10-12), 已签收 (13-16), 异常件 (17-19), the exception's operation code
// cycling through the codes of the seven exception groups.
#include "SandboxGateway.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

const QString kBase = QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord");
// Thirteen digits need 64 bits. Both numberOf and sandboxMonitorIndex build on this constant, so a
// number handed out in a record maps back to the same waybill.
constexpr qint64 kFirstNumber = 5100000000000LL;
// The LL suffix makes the arithmetic 64-bit, also for i * kStepMs later. The default 3000 waybills
// reach back about 27 days from the anchor.
constexpr qint64 kStepMs = 13LL * 60 * 1000;

// Indexed by the result of statusOf; the totals in query use the same order, so the positions must
// not be swapped.
const char *const kStatuses[] = {"已揽收", "运输中", "派送中", "已签收", "异常件"};
// Operation codes of the exception groups, one list per group; the route's
// last event carries one of them.
const char *const kExceptionCodes[] = {"99B", "99A",   "626",   "70",    "33",    "8000A", "18",
                                       "99C", "8000B", "8000C", "8000G", "8000D", "8000F", "8000E"};
// This list and kPeople are picked from with a literal % 7, so a change of either length has to be
// carried into recordOf and remarksOf.
const char *const kCities[] = {"深圳市", "广州市", "上海市", "北京市",
                               "杭州市", "成都市", "武汉市"};
const char *const kPeople[] = {"陈一鸣", "林晓雯", "周子航", "吴佳怡", "郑浩然", "王思远", "何静"};

QString numberOf(int i)
{
    return QStringLiteral("KX%1").arg(kFirstNumber + i);
}

int indexOf(const QString &number, int count)
{
    return sandboxMonitorIndex(number, count);
}

int statusOf(int i)
{
    // Out of each 20 waybills 5, 5, 3, 4 and 3 fall to statuses 0 to 4, so the default 3000 give
    // totals of 750, 750, 450, 600 and 450.
    const int r = i % 20;
    return r < 5 ? 0 : r < 10 ? 1 : r < 13 ? 2 : r < 17 ? 3 : 4;
}

QString optCodeOf(int i)
{
    static const char *const normal[] = {"50", "30", "44", "80"};
    const int status = statusOf(i);
    // Only the statuses below 4 have a fixed code; an exception falls through, as normal has no
    // fifth entry.
    if (status < 4)
        return QLatin1String(normal[status]);
    // i / 20 is constant within a block of twenty, so waybills 17 to 19 all carry "99B" and 37 to
    // 39 carry "99A". The 14 is the length of kExceptionCodes; the cycle restarts at waybill 280.
    return QLatin1String(kExceptionCodes[(i / 20) % 14]);
}

QString deptOf(int i)
{
    return i % 4 == 3 ? QStringLiteral("D002") : QStringLiteral("D001");
}

QString userOf(int i)
{
    switch (i % 4) {
    case 1:
        return QStringLiteral("u1001");
    case 2:
        return QStringLiteral("u1002");
    default:
        // The empty string is a marker that query relies on: a waybill is the user's own exactly
        // when this is empty. A filter on orderUserId therefore matches none of these waybills.
        return QString(); // the logged-in user
    }
}

QString phoneOf(int seed)
{
    // The offset keeps the second part between 800000000 and 999999998, so the result has 11
    // digits: seed 5 gives 5 * 7919 = 39595 and "13800039595". The product is computed as int,
    // which holds it for seeds up to 271181.
    return QStringLiteral("13%1").arg(800000000 + (seed * 7919) % 199999999, 9, 10,
                                      QLatin1Char('0'));
}

qint64 inputTimeOf(int i, qint64 anchor)
{
    // Index 0 is the newest waybill and a higher index is older: waybill 3 was entered 39 minutes
    // before the anchor.
    return anchor - i * kStepMs;
}

// Declared ahead of its definition because recordOf stamps a record with the time of its last
// route event.
qint64 eventTime(int i, int k, int n, qint64 anchor);

// How many route events waybill i has (its remarks below).
int eventCount(int i)
{
    const int status = statusOf(i);
    // Each comparison counts as 0 or 1, giving 2, 3, 4, 5 and 5 events for statuses 0 to 4. This
    // must equal the number of remarks remarksOf builds, or barScanTm in a record would no longer
    // match the last event of its route.
    return 2 + (status >= 1) + (status >= 2) + (status >= 3);
}

// Everything is computed from the index and the anchor, so the same waybill looks the same in
// every reply. The differing moduli mix the options: waybill 0 is insured, cash on delivery,
// fragile and has a return number, while its taxPayType is null and its deTel empty.
QJsonObject recordOf(int i, qint64 anchor)
{
    const qint64 input = inputTimeOf(i, anchor);
    const int status = statusOf(i);
    const int lastEvent = eventCount(i) - 1;
    const QString city = QString::fromUtf8(kCities[i % 7]);
    // The shift by 3 keeps the receiver different from the sender, who is taken from i % 7.
    const QString receiver = QString::fromUtf8(kPeople[(i + 3) % 7]);
    const bool insured = i % 5 == 0;
    QJsonObject bo{
        {"itemName", i % 3 == 0 ? QStringLiteral("文件") : QStringLiteral("服装")},
        {"expressType", QString::number(i % 3 == 2 ? 2 : 1)},
        {"taxPayType", (i % 4) == 0 ? QJsonValue() : QJsonValue(i % 3 + 1)},
        {"actualWeight", QString::number(0.5 + (i % 10) * 0.5, 'f', 1)},
        {"parcelQuantity", 1 + i % 3},
        {"chargeableWeight", QString::number(1 + i % 10)},
        {"printFreightFee",
         QStringLiteral("freightFee-%1.00,insureFee-%2.00").arg(12 + i % 30).arg(insured ? 2 : 0)},
        {"isInsure", insured ? "1" : "0"},
        {"insureFee", insured ? 2000 : 0},
        {"isCod", i % 11 == 0 ? "1" : "0"},
        {"codFee", i % 11 == 0 ? 150.5 : 0},
        {"codCardNo", i % 11 == 0 ? QStringLiteral("6222000011112222") : QString()},
        {"standardPack", 0},
        {"individualityPack", 0},
        {"fragileFee", 0},
        {"otherFee", i % 7 == 0 ? 5 : 0},
        {"isSelfPickup", "0"},
        {"isReturnReceipt", i % 9 == 0 ? "1" : "0"},
        {"returnTrackingNo",
         i % 9 == 0 ? QStringLiteral("KX%1").arg(kFirstNumber + 900000 + i) : QString()},
        {"isPolicy", "0"},
        {"photoType", QString()},
        {"isPhotoVerification", "0"},
        {"isFragile", i % 13 == 0 ? "1" : "0"},
        {"isBill", "0"},
        {"isOverweight", "0"},
        {"isMerge", "0"},
        {"overweightFee", 0},
        {"isTimingDelivery", "0"},
        {"deliveryDate", QString()},
        {"deliveryTime", QString()},
        {"isMsg", i % 2 ? "1" : "0"},
        {"isSms", "0"},
        {"isWordSigin", "0"},
        {"isInstallation", "0"},
        {"installationType", QString()},
        {"payMethod", QString::number(1 + i % 4)},
        {"deTel", i % 6 == 0 ? QString() : phoneOf(i)},
        {"dePhone", QStringLiteral("0755-8%1").arg(1000000 + i % 8999999)},
        {"deAddress", QStringLiteral("广东省深圳市南山区科技园南路%1号").arg(1 + i % 200)}};
    // Times go out as double, which represents present-day epoch milliseconds exactly.
    return QJsonObject{{"waybillNo", numberOf(i)},
                       {"inputTime", double(input)},
                       {"opCode", QString::fromUtf8(kStatuses[status])},
                       {"distName", city},
                       {"barScanTm", double(eventTime(i, lastEvent, lastEvent + 1, anchor))},
                       {"owsRemark", status == 4 ? QStringLiteral("快件异常，请联系客服")
                                                 : QStringLiteral("快件在【%1】处理中").arg(city)},
                       {"waybillType", i % 17 == 0 ? 1 : 0},
                       {"deContact", QString::fromUtf8(kPeople[i % 7])},
                       {"reCompany", QStringLiteral("凌峰贸易有限公司")},
                       {"reContact", receiver},
                       {"reAddress", QStringLiteral("%1示范路%2号").arg(city).arg(10 + i % 90)},
                       {"reTel", phoneOf(i + 17)},
                       {"barOptCode", optCodeOf(i)},
                       {"f0001Bo", bo}};
}

// The remarks of the route events of waybill i, oldest first.
QStringList remarksOf(int i)
{
    const QString city = QString::fromUtf8(kCities[i % 7]);
    QStringList remarks{
        QStringLiteral("顺利收件，收件员：%1 电话:%2")
            .arg(QString::fromUtf8(kPeople[i % 7]), phoneOf(i + 5)),
        QStringLiteral("快件离开【深圳南山集散中心】，正发往【%1转运中心】").arg(city)};
    const int status = statusOf(i);
    if (status >= 1)
        remarks << QStringLiteral("快件到达【%1转运中心】").arg(city);
    if (status >= 2)
        remarks << QStringLiteral("快件交给%1，正在派送途中（联系电话:%2）")
                       .arg(QString::fromUtf8(kPeople[(i + 1) % 7]), phoneOf(i + 9));
    // Statuses 3 and 4 exclude each other, so exactly one closing remark is added for either;
    // eventCount counts them with its single status >= 3 term.
    if (status == 3)
        remarks << QStringLiteral("已签收，签收人：本人");
    if (status == 4)
        remarks << QStringLiteral("快件异常，客服电话:%1").arg(phoneOf(i + 11));
    return remarks;
}

// Time of event k of n of waybill i: a minute apart at least, spread over up
// to 40 hours after the entry, never after the anchor.
qint64 eventTime(int i, int k, int n, qint64 anchor)
{
    const qint64 input = inputTimeOf(i, anchor);
    // Sets aside one minute per event from the time between entry and anchor; the lower bound of 0
    // keeps the spread from turning negative for very recent waybills.
    const qint64 room = qMax<qint64>(0, anchor - input - n * 60000LL);
    const qint64 span = qMin<qint64>((1 + i % 40) * 3600 * 1000LL, room);
    // Event 0 falls on the entry time, and the n > 1 test avoids a division by zero. For waybill 1
    // (n = 2) the entry is 13 minutes before the anchor, room and span are 11 minutes, and event 1
    // comes 1 + 11 minutes after the entry, one minute before the anchor.
    return input + k * 60000LL + (n > 1 ? span * k / (n - 1) : 0);
}

// The route events of waybill i, oldest first; times as numbers.
QJsonArray routeOf(int i, qint64 anchor)
{
    const QStringList remarks = remarksOf(i);
    QJsonArray events;
    for (int k = 0; k < remarks.size(); ++k)
        events.append(QJsonObject{{"barScanTm", double(eventTime(i, k, remarks.size(), anchor))},
                                  {"remark", remarks[k]}});
    return events;
}

// Collects the indices of all matching waybills first, then counts statuses over the whole result
// and builds records just for the requested page. The presence of "waybillNos" selects the list
// mode, in which dates, department and user are ignored.
SandboxResponse query(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject &state = gw.state(QStringLiteral("monitor"));
    const int count = state.value("count").toInt();
    const qint64 anchor = qint64(state.value("anchor").toDouble());
    int page = 0, rows = 0;
    // Must pass before the paging below, which divides by rows.
    if (!sandboxPageAndRows(request, &page, &rows))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("分页参数错误"));
    const QJsonObject body = request.jsonBody();

    QList<int> matches;
    // Tests for the key, not its content: an empty array yields no matches instead of falling back
    // to the date range, and a null is refused as malformed.
    if (body.contains("waybillNos")) {
        const QJsonValue numbers = body.value("waybillNos");
        if (!numbers.isArray())
            return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("运单号格式错误"));
        for (const QJsonValue &n : numbers.toArray()) {
            const int i = indexOf(n.toString(), count);
            // Unknown numbers are skipped without an error and repeated ones count once. Matches
            // keep the order of the request, whereas a date range lists the newest first.
            if (i >= 0 && !matches.contains(i))
                matches << i;
        }
    } else {
        qint64 start = 0, end = 0;
        if (!sandboxReadTime(body, "inputTimeStart", &start)
            || !sandboxReadTime(body, "inputTimeEnd", &end))
            return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("查询时间格式错误"));
        const bool self = body.value("isLoginUser").toInt() == 1;
        const QString dept = body.value("deptRelateCode").toString();
        const QString user = body.value("orderUserId").toString();
        for (int i = 0; i < count; ++i) {
            const qint64 t = inputTimeOf(i, anchor);
            // The 999 ms make the end second inclusive. Entries share the anchor's millisecond
            // part, so one at 10:00:00.500 would otherwise be missed by a range ending at
            // 10:00:00.
            if (t < start || t > end + 999)
                continue;
            // The filters combine, so isLoginUser 1 together with an orderUserId leaves nothing.
            if (self && !userOf(i).isEmpty())
                continue;
            if (!dept.isEmpty() && deptOf(i) != dept)
                continue;
            if (!user.isEmpty() && userOf(i) != user)
                continue;
            matches << i;
        }
    }

    int totals[5] = {0, 0, 0, 0, 0};
    for (int i : qAsConst(matches))
        ++totals[statusOf(i)];
    // Rounds up: 45 matches at 20 rows give 64 / 20 = 3 pages, and no matches give 0.
    const int pages = (matches.size() + rows - 1) / rows;
    QJsonArray lists;
    // Page 3 of those 45 covers positions 40 to 44; a page beyond the end returns an empty list,
    // not an error.
    for (int k = (page - 1) * rows; k < matches.size() && k < page * rows; ++k)
        lists.append(recordOf(matches[k], anchor));
    return SandboxResponse::ok(
        QJsonObject{{"receiptedNum", totals[0]},
                    {"carriageNum", totals[1]},
                    {"deliveryNum", totals[2]},
                    {"signNum", totals[3]},
                    {"abnormalNum", totals[4]},
                    {"f00Bos", QJsonObject{{"pages", pages}, {"lists", lists}}}});
}

// Expects a bare JSON array such as ["KX5100000000003"] and uses its first element alone. An
// unknown number succeeds with an empty barRecordList, while one listed in "emptyRoute" gets an
// entry whose barRecords is empty.
SandboxResponse route(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isString())
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("运单号不能为空"));
    const QJsonObject &state = gw.state(QStringLiteral("monitor"));
    const QString number = doc.array().first().toString();
    const int i = indexOf(number, state.value("count").toInt());
    QJsonArray list;
    if (i >= 0) {
        const bool empty = state.value("emptyRoute").toArray().contains(number);
        list.append(QJsonObject{
            {"waybillNo", number},
            {"barRecords",
             empty ? QJsonArray() : routeOf(i, qint64(state.value("anchor").toDouble()))}});
    }
    return SandboxResponse::ok(
        QJsonObject{{"barRecordList", list}, {"notificationMsg", state.value("notificationMsg")}});
}

} // namespace

void sandboxRoutes_Monitor(SandboxGateway &gateway)
{
    QJsonObject &state = gateway.state(QStringLiteral("monitor"));
    state["count"] = 3000;
    // Taken once at registration, so entry times stay fixed while the gateway runs.
    state["anchor"] = double(sandboxNowMSecs());
    state["notificationMsg"] = QString();
    state["emptyRoute"] = QJsonArray{};
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f13/{page}/{rows}"), query);
    // Registered with a raw body because route parses the array itself, where query reads a JSON
    // object.
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f20"), route,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}

// Returns the 0-based index or -1. With a count of 3000, "KX5100000000012" gives 12 and
// "KX5100000003000" gives -1, the upper bound being exclusive. The prefix is case-sensitive, and
// the range check keeps the final narrowing to int within count.
int sandboxMonitorIndex(const QString &number, int count)
{
    if (!number.startsWith(QLatin1String("KX")))
        return -1;
    bool ok = false;
    const qint64 n = number.mid(2).toLongLong(&ok);
    if (!ok || n < kFirstNumber || n >= kFirstNumber + count)
        return -1;
    return int(n - kFirstNumber);
}

// On failure *ms is left untouched; a negative conversion result is what marks the text as
// unreadable.
bool sandboxReadTime(const QJsonObject &body, const char *key, qint64 *ms)
{
    const qint64 t = sandboxChinaMSecs(body.value(QLatin1String(key)).toString());
    if (t < 0)
        return false;
    *ms = t;
    return true;
}

// Both outputs are written even when the result is false, so callers must check it before using
// them. True guarantees page and rows of at least 1.
bool sandboxPageAndRows(const SandboxRequest &request, int *page, int *rows)
{
    bool pageOk = false, rowsOk = false;
    *page = request.pathParams.value("page").toInt(&pageOk);
    *rows = request.pathParams.value("rows").toInt(&rowsOk);
    return pageOk && rowsOk && *page >= 1 && *rows >= 1;
}
