// The transportation service's change requests and route photos, below
// "/kx_nqp_transportation/tlWaybillBarRecord":
//   "/f221"  may this waybill be forwarded ("serviceCode" "1") or returned
//            ("2")? "obj" is the account's customer id
//   "/f222"  the fee of the change, its currency and the standardised new
//            destination; the quote is kept for f223
//   "/f223"  submits the quoted change: a new change record, deal status 10
//   "/f220/<page>/<rows>"  change records of a time range ("inputTimeStart",
//            "inputTimeEnd", China time whatever this process's zone) or of
//            "waybillNos", newest first, paged
//   "/f225"  cancels the open change of a waybill (deal status 40)
//   "/f23"   route photos of "waybillNos": small JPEG pictures in Base64
//
// The waybills are those of the monitoring service (routes/Monitor.cpp):
// waybill i has the number "KX" + (5100000000000 + i), the pay method
// 1 + i % 4 (2 and 3 are cash and cannot be changed), is signed for when
// i % 20 is 13..16, and its receiver lives in the city i % 7 of the list
// below. Its route photos: 3 when i % 3 is 0, none when 1, 12 when 2
// (state "photoCounts" {number: n} overrides).
//
// State "monitorActions":
//   "cusId":   the account's customer id
//   "changes": the change records, as the f220 reply lists them
//   "quotes":  the last fee quote per waybill and service code
#include "SandboxGateway.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

namespace {

// Answers change requests and route photos from JSON state, computing a waybill's receiver, pay
// method and signature from its index instead of storing them. The requests build on one another:
// check hands out the customer id, fee wants it back and stores a quote, submit turns that quote
// into a change record, and changeList and cancel work on the stored records. The handlers keep
// nothing between calls except in the "monitorActions" area and look it up afresh each time, so a
// test's edits count from the next request. sandboxRoutes_MonitorActions fills the area before it
// registers the routes.
const QString kBase = QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord");
const QString kArea = QStringLiteral("monitorActions");
// Used only to build the numbers of seeded records. The routes go the other way, from number to
// index, through sandboxMonitorIndex, so both must count from the same first number.
constexpr qint64 kFirstNumber = 5100000000000LL;
// Runs parallel to kProvinces: entry c of one belongs to entry c of the other. The literal 7 in
// the modulo and loop expressions is the length of these lists and of kPeople, so a new entry
// means changing those places too.
const char *const kCities[] = {"深圳市", "广州市", "上海市", "北京市",
                               "杭州市", "成都市", "武汉市"};
// An empty entry marks a city that stands without a province, and standardised leaves such
// addresses as they are.
const char *const kProvinces[] = {"广东省", "广东省", "", "", "浙江省", "四川省", "湖北省"};
const char *const kPeople[] = {"陈一鸣", "林晓雯", "周子航", "吴佳怡", "郑浩然", "王思远", "何静"};

// Callers take a negative result as "no such waybill" and must test for it before using the index
// in a modulo or a table lookup. The count is read on each call, so changing the monitor area
// changes which numbers are known here.
int indexOf(const QString &number, SandboxGateway &gw)
{
    return sandboxMonitorIndex(number,
                               gw.state(QStringLiteral("monitor")).value("count").toInt());
}

bool isSigned(int i)
{
    const int r = i % 20;
    return r >= 13 && r < 17;
}

QString phoneOf(int seed)
{
    // The remainder is at most 199999998, so the sum stays between 800000000 and 999999998: nine
    // digits, and eleven with the prefix. The same seed gives the same phone, which lets seeded
    // and submitted records agree on a receiver.
    return QStringLiteral("13%1").arg(800000000 + (seed * 7919) % 199999999, 9, 10,
                                      QLatin1Char('0'));
}

QString receiverOf(int i)
{
    return QString::fromUtf8(kPeople[(i + 3) % 7]);
}

QString receiverAddressOf(int i)
{
    // Index 100 gives city 100 % 7 = 2 and house 10 + 100 % 90 = 20, hence "上海市示范路20号". The city
    // has to stay i % 7, because fee uses the same expression to tell whether a forward remains in
    // the old city.
    return QStringLiteral("%1示范路%2号").arg(QString::fromUtf8(kCities[i % 7])).arg(10 + i % 90);
}

QString senderAddressOf(int i)
{
    return QStringLiteral("广东省深圳市南山区科技园南路%1号").arg(1 + i % 200);
}

// The address without blanks, with the province in front of a known city.
QString standardised(const QString &address)
{
    QString text = address;
    // Blanks go first, so that one in front of or inside the city name does not hide it from
    // startsWith.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (int c = 0; c < 7; ++c) {
        const QString city = QString::fromUtf8(kCities[c]);
        const QString province = QString::fromUtf8(kProvinces[c]);
        // Only an address that begins with the city gets a province. One that already starts with
        // its province matches no entry and comes back unchanged, so standardising twice does no
        // harm.
        if (text.startsWith(city) && !province.isEmpty())
            return province + text;
    }
    return text;
}

// The gateway's clock (a test may set it apart from the system's).
qint64 nowMs()
{
    return sandboxNowMSecs();
}

// Gives the live state object, not a copy: assignments through the reference are what later
// requests see. Arrays and objects read out of it with toArray or toObject are copies and must be
// assigned back after a change.
QJsonObject &areaState(SandboxGateway &gw)
{
    return gw.state(kArea);
}

bool hasOpenChange(const QJsonArray &changes, const QString &number)
{
    for (const QJsonValue &v : changes) {
        const QJsonObject c = v.toObject();
        const QString status = c.value("dealStatus").toString();
        // "10" and "20" count as open, any other status as closed. cancel tests the same pair, so
        // a further open status has to be added in both places.
        if (c.value("waybillNo").toString() == number
            && (status == QLatin1String("10") || status == QLatin1String("20")))
            return true;
    }
    return false;
}

// The first failing test decides the reply, so the order matters when several apply. Index 14 has
// pay method 1 + 14 % 4 = 3 and is also signed for, and is answered with 40402, not 40403.
SandboxResponse check(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QString code = body.value("serviceCode").toString();
    if (code != QLatin1String("1") && code != QLatin1String("2"))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("服务类型错误"));
    const QString number = body.value("waybillNo").toString();
    const int i = indexOf(number, gw);
    if (i < 0)
        return SandboxResponse::fail(QStringLiteral("40401"), QStringLiteral("运单不存在"));
    const int payMethod = 1 + i % 4;
    if (payMethod == 2 || payMethod == 3)
        return SandboxResponse::fail(QStringLiteral("40402"),
                                     QStringLiteral("该运单付款方式不支持转寄或退回"));
    if (isSigned(i))
        return SandboxResponse::fail(QStringLiteral("40403"),
                                     QStringLiteral("运单已签收，不能申请转寄或退回"));
    if (hasOpenChange(areaState(gw).value("changes").toArray(), number))
        return SandboxResponse::fail(QStringLiteral("40404"),
                                     QStringLiteral("该运单已有处理中的变更申请，请勿重复提交"));
    // The customer id is the whole payload; fee, submit and cancel refuse a request that does not
    // send it back.
    return SandboxResponse::ok(areaState(gw).value("cusId"));
}

SandboxResponse fee(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QString code = body.value("serviceCode").toString();
    const QString number = body.value("waybillNo").toString();
    const int i = indexOf(number, gw);
    QJsonObject &state = areaState(gw);
    if (code != QLatin1String("1") && code != QLatin1String("2"))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("服务类型错误"));
    if (i < 0)
        return SandboxResponse::fail(QStringLiteral("40401"), QStringLiteral("运单不存在"));
    if (body.value("cusId").toString() != state.value("cusId").toString())
        return SandboxResponse::fail(QStringLiteral("40405"), QStringLiteral("客户编码不匹配"));
    const QString contact = body.value("reContact").toString().trimmed();
    const QString tel = body.value("reTel").toString().trimmed();
    const QString address = body.value("reAddress").toString().trimmed();
    // Name and phone are required for a return as well, although its destination is not taken from
    // the request.
    if (contact.isEmpty() || tel.isEmpty())
        return SandboxResponse::fail(QStringLiteral("400"),
                                     QStringLiteral("收件人姓名和电话不能为空"));
    double amount = 0;
    QString destination;
    if (code == QLatin1String("2")) {
        // A return goes back to the sender at the price of the way out.
        amount = 12 + i % 30;
        destination = senderAddressOf(i);
    } else {
        if (address.isEmpty())
            return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("收件地址不能为空"));
        destination = standardised(address);
        const QString oldCity = QString::fromUtf8(kCities[i % 7]);
        // Searches the whole text, because the province may stand before the city. Within the old
        // city the fee is 10, otherwise 18 to 27 by text length. For index 100 (上海市), "杭州市西湖区1号"
        // becomes 11 characters with its province, and 11 % 7 = 4 gives 18 + 6 = 24.
        amount = destination.contains(oldCity) ? 10 : 18 + (destination.size() % 7) * 1.5;
    }
    QJsonObject quotes = state.value("quotes").toObject();
    // With the service code in the key, a forward and a return quote for one waybill exist side by
    // side, while asking again for the same service replaces the earlier quote. submit builds the
    // same key.
    quotes.insert(number + QLatin1Char('/') + code,
                  QJsonObject{{"fee", amount},
                              {"standardNewDestAddress", destination},
                              {"reContact", contact},
                              {"reTel", tel},
                              {"reAddress", code == QLatin1String("2") ? destination : address}});
    state["quotes"] = quotes;
    return SandboxResponse::ok(
        QJsonObject{{"fee", amount}, {"currency", "CNY"}, {"standardNewDestAddress", destination}});
}

SandboxResponse submit(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    QJsonObject &state = areaState(gw);
    const QString number = body.value("waybillNo").toString();
    const QString code = body.value("serviceCode").toString();
    const int i = indexOf(number, gw);
    if (i < 0)
        return SandboxResponse::fail(QStringLiteral("40401"), QStringLiteral("运单不存在"));
    if (body.value("cusId").toString() != state.value("cusId").toString())
        return SandboxResponse::fail(QStringLiteral("40405"), QStringLiteral("客户编码不匹配"));
    if (!body.value("fee").isDouble())
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("费用格式错误"));
    const QJsonObject quote =
        state.value("quotes").toObject().value(number + QLatin1Char('/') + code).toObject();
    // A missing key reads as an empty object, so this covers a waybill never quoted, a quote for
    // the other service and an unknown service code alike.
    if (quote.isEmpty())
        return SandboxResponse::fail(QStringLiteral("40406"), QStringLiteral("请先获取变更费用"));
    // Fees are compared with a tolerance, since they are doubles, but the destination must equal
    // the quoted text exactly. A request without it fails too.
    if (qAbs(quote.value("fee").toDouble() - body.value("fee").toDouble()) > 0.005
        || quote.value("standardNewDestAddress") != body.value("standardNewDestAddress"))
        return SandboxResponse::fail(QStringLiteral("40407"),
                                     QStringLiteral("变更信息与报价不一致，请重新获取费用"));
    QJsonArray changes = state.value("changes").toArray();
    // Tested again although check does so, because another change may have been submitted since.
    if (hasOpenChange(changes, number))
        return SandboxResponse::fail(QStringLiteral("40404"),
                                     QStringLiteral("该运单已有处理中的变更申请，请勿重复提交"));
    const qint64 now = nowMs();
    // Contact, phone and addresses come from the quote, not from this request, so the record holds
    // what the fee was worked out for. The quote itself stays stored after submission.
    changes.append(QJsonObject{{"waybillNo", number},
                               {"expressType", QString::number(i % 3 == 2 ? 2 : 1)},
                               {"serviceCode", code},
                               {"sourceReContact", receiverOf(i)},
                               {"sourceReTel", phoneOf(i + 17)},
                               {"sourceReAddress", receiverAddressOf(i)},
                               {"newReContact", quote.value("reContact")},
                               {"newReTel", quote.value("reTel")},
                               {"newReAddress", quote.value("reAddress")},
                               {"standardAddress", quote.value("standardNewDestAddress")},
                               {"fee", quote.value("fee")},
                               {"dealStatus", "10"},
                               {"createTime", double(now)},
                               {"updateTime", double(now)},
                               {"cusId", state.value("cusId")}});
    state["changes"] = changes;
    return SandboxResponse::ok();
}

SandboxResponse changeList(const SandboxRequest &request, SandboxGateway &gw)
{
    int page = 0, rows = 0;
    if (!sandboxPageAndRows(request, &page, &rows))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("分页参数错误"));
    const QJsonObject body = request.jsonBody();
    QList<QJsonObject> matches;
    const QJsonArray changes = areaState(gw).value("changes").toArray();
    // The mere presence of "waybillNos" selects this branch, and any time range sent along is
    // ignored. A value that is not an array reads as empty and is refused.
    if (body.contains("waybillNos")) {
        const QJsonArray numbers = body.value("waybillNos").toArray();
        if (numbers.isEmpty() || numbers.size() > 20)
            return SandboxResponse::fail(QStringLiteral("400"),
                                         QStringLiteral("运单号数量须为1至20个"));
        for (const QJsonValue &c : changes)
            if (numbers.contains(c.toObject().value("waybillNo")))
                matches << c.toObject();
    } else {
        qint64 start = 0, end = 0;
        if (!sandboxReadTime(body, "inputTimeStart", &start)
            || !sandboxReadTime(body, "inputTimeEnd", &end))
            return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("查询时间格式错误"));
        for (const QJsonValue &c : changes) {
            const qint64 t = qint64(c.toObject().value("createTime").toDouble());
            // Both ends are inclusive. The extra 999 ms take in records created within the last
            // second when the end is given in whole seconds.
            if (t >= start && t <= end + 999)
                matches << c.toObject();
        }
    }
    // Stable, so records with equal creation times keep their stored order and the pages of
    // repeated requests fit together.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const QJsonObject &a, const QJsonObject &b) {
                         return a.value("createTime").toDouble() > b.value("createTime").toDouble();
                     });
    QJsonArray lists;
    // Page 2 of 5 rows covers positions 5 to 9. A page past the end yields an empty list, still
    // with the full totals.
    for (int k = (page - 1) * rows; k < matches.size() && k < page * rows; ++k)
        lists.append(matches.at(k));
    // Rounds up: 7 matches at 3 rows give (7 + 2) / 3 = 3 pages, and no matches give 0.
    const int pages = (matches.size() + rows - 1) / rows;
    return SandboxResponse::ok(QJsonObject{
        {"pages", pages}, {"total", matches.size()}, {"lists", lists}, {"params", QJsonObject()}});
}

SandboxResponse cancel(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    QJsonObject &state = areaState(gw);
    const QString number = body.value("waybillNo").toString();
    if (body.value("cusId").toString() != state.value("cusId").toString())
        return SandboxResponse::fail(QStringLiteral("40405"), QStringLiteral("客户编码不匹配"));
    QJsonArray changes = state.value("changes").toArray();
    // Closed records of the same waybill may lie beside the open one, so they are skipped rather
    // than ending the search. An unknown waybill number simply finds nothing and ends in 40408.
    for (int k = changes.size() - 1; k >= 0; --k) {
        QJsonObject c = changes.at(k).toObject();
        const QString status = c.value("dealStatus").toString();
        if (c.value("waybillNo").toString() != number
            || (status != QLatin1String("10") && status != QLatin1String("20")))
            continue;
        // Closing the record lets check and submit accept the waybill again. Creation time is
        // untouched, so the record keeps its place in the list.
        c["dealStatus"] = QStringLiteral("40");
        c["updateTime"] = double(nowMs());
        changes[k] = c;
        state["changes"] = changes;
        return SandboxResponse::ok();
    }
    return SandboxResponse::fail(QStringLiteral("40408"),
                                 QStringLiteral("该变更申请已处理或不存在，无法撤销"));
}

// A small real JPEG: a sky, a road and a parcel whose place follows n.
QString photo(int i, int n)
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 220, 240));
    QPainter painter(&image);
    painter.fillRect(0, 40, 96, 24, QColor(90, 90, 90));
    // The left edge runs from 8 to 71, so the 18 pixel parcel stays inside the 96 pixel picture.
    painter.fillRect(8 + (n * 7) % 70, 20, 18, 18, QColor(190, 140, 80));
    painter.fillRect(0, 0, 6 + i % 30, 4, QColor(28, 129, 219));
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

SandboxResponse photos(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonValue numbers = request.jsonBody().value("waybillNos");
    if (!numbers.isArray() || numbers.toArray().isEmpty())
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("运单号不能为空"));
    const QJsonObject counts = areaState(gw).value("photoCounts").toObject();
    QJsonArray obj;
    for (const QJsonValue &v : numbers.toArray()) {
        const QString number = v.toString();
        const int i = indexOf(number, gw);
        // Unknown numbers are left out without an error, so the reply can be shorter than the
        // request. A known waybill without photos still gets an entry, with an empty "fileBases".
        if (i < 0)
            continue;
        static const int byRest[] = {3, 0, 12};
        // Asks whether the key exists rather than whether the count is nonzero, so an override of
        // 0 really gives no photos.
        const int count = counts.contains(number) ? counts.value(number).toInt() : byRest[i % 3];
        QJsonArray files;
        for (int n = 1; n <= count; ++n)
            files.append(photo(i, n));
        obj.append(QJsonObject{{"waybillNo", number}, {"fileBases", files}});
    }
    return SandboxResponse::ok(obj);
}

} // namespace

// Replaces all change records. "cusId" must be set beforehand, since each record copies it from
// the state.
void sandboxSeedChangeRecords(SandboxGateway &gateway, int count)
{
    QJsonObject &state = gateway.state(kArea);
    QJsonArray changes;
    const qint64 now = nowMs();
    static const char *const statuses[] = {"10", "20", "30", "40", "0"};
    for (int k = 0; k < count; ++k) {
        // Waybills that may be changed (pay method 1 or 4, not signed),
        // from 100 on.
        const int i = 100 + 20 * (k / 2) + (k % 2 ? 3 : 0);
        // The remainder applies to the whole product before the subtraction, so records lie 37
        // minutes apart and within the last three days. They get older with k until k = 116, where
        // 4329 minutes wrap to 9.
        const qint64 created = now - (k + 1) * 37LL * 60 * 1000 % (3LL * 24 * 3600 * 1000);
        const bool forward = k % 3 != 2;
        changes.append(QJsonObject{
            {"waybillNo", QStringLiteral("KX%1").arg(kFirstNumber + i)},
            {"expressType", QString::number(i % 3 == 2 ? 2 : 1)},
            {"serviceCode", forward ? "1" : "2"},
            {"sourceReContact", receiverOf(i)},
            {"sourceReTel", phoneOf(i + 17)},
            {"sourceReAddress", receiverAddressOf(i)},
            {"newReContact",
             forward ? QString::fromUtf8(kPeople[k % 7]) : QStringLiteral("陈一鸣")},
            {"newReTel", phoneOf(k + 101)},
            {"newReAddress", forward ? QStringLiteral("广东省广州市天河区体育西路%1号").arg(k + 1)
                                     : senderAddressOf(i)},
            {"standardAddress", forward
                                    ? QStringLiteral("广东省广州市天河区体育西路%1号").arg(k + 1)
                                    : senderAddressOf(i)},
            {"fee", forward ? 10 + (k % 4) * 2.5 : double(12 + i % 30)},
            {"dealStatus", QString::fromLatin1(statuses[k % 5])},
            {"createTime", double(created)},
            {"updateTime", double(created + 60000)},
            {"cusId", state.value("cusId")}});
    }
    state["changes"] = changes;
}

void sandboxRoutes_MonitorActions(SandboxGateway &gateway)
{
    QJsonObject &state = gateway.state(kArea);
    state["cusId"] = QStringLiteral("0755A10086");
    state["quotes"] = QJsonObject();
    state["photoCounts"] = QJsonObject();
    // Comes after "cusId" is set. Six records carry the statuses 10, 20, 30, 40, 0 and 10, so
    // waybills 100, 103 and 143 start with an open change and refuse a new one until it is
    // cancelled.
    sandboxSeedChangeRecords(gateway, 6);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f221"), check);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f222"), fee);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f223"), submit);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f220/{page}/{rows}"), changeList);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f225"), cancel);
    gateway.addRoute(QByteArray("POST"), kBase + QStringLiteral("/f23"), photos);
}
