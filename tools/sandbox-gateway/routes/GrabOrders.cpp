// The order service of order grabbing: the customer's grab rules and the
// orders of a rule and a time range, page by page.
//
// state("grabOrders"):
//   rules        the rule objects "selectCatchNameList" answers ("catchName",
//                "clientCode" (text or null), "customerCode", "templateCode")
//   orders       the orders of the service, newest first; seeded on first use
//                with orders of the last hours by the gateway's clock (child
//                and sign-back waybills, one order twice on a page) unless a
//                test put its own; "orderTime" in ms
//   repeatAcrossPages  when true (the seed's default) every page after the
//                first starts with the last order of the page before, as the
//                service does when new orders arrive while a client pages
//   failPages    page number (text) -> how many more requests of that page
//                answer HTTP 500 before it is served again
//   queries      every query body the service read, in arrival order
//   idsAsNumbers when true, the pages give each order's "seqId" of digits as
//                a JSON number, as the service may
//   seqIdsNull, seqIdsEmpty, seqIdsAsObjects, seqIdsMissing
//                faults: when true, the pages give every order's "seqId" as
//                null, as "" or as an object, or leave it out (the first
//                that is on)
//   timesMissing when true, the pages give the orders without "orderTime"
//                and "createTime" (the service matches them by their order
//                time all the same)
#include "SandboxGateway.h"
#include "SandboxGrab.h"
#include "SandboxOrders.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("grabOrders");

QJsonArray defaultRules()
{
    return QJsonArray{
        QJsonObject{{"catchName", "月结客户"},
                    {"clientCode", ""},
                    {"customerCode", "0210001234"},
                    {"templateCode", ""}},
        QJsonObject{{"catchName", "商城订单"},
                    {"clientCode", "KXSHOP01"},
                    {"customerCode", "0210001234"},
                    {"templateCode", ""}},
        QJsonObject{{"catchName", "直播专场"},
                    {"clientCode", "KXSHOP01"},
                    {"customerCode", "0210001234"},
                    {"templateCode", "T9001"}},
        QJsonObject{{"catchName", "旧版接口"},
                    {"clientCode", QJsonValue()},
                    {"customerCode", "0210005678"},
                    {"templateCode", "T1001"}},
    };
}

QJsonArray seedOrders()
{
    // 45 orders of the shop over the last hours, newest first, with a child
    // waybill, a sign-back waybill and one order sent twice on its page.
    QJsonArray orders;
    const qint64 now = sandboxNowMSecs();
    for (int i = 0; i < 45; ++i) {
        QJsonObject o = sandboxGrabbedOrder(
            i + 1, QStringLiteral("KXSHOP01"), QStringLiteral("0210001234"),
            i % 3 == 0 ? QStringLiteral("T9001") : QString(), now - qint64(i) * 600000);
        if (i == 7) {
            o[QStringLiteral("waybillType")] = 1;
            o[QStringLiteral("parentWaybill")] = orders.at(6).toObject().value("waybillNo");
        }
        if (i == 12)
            o[QStringLiteral("waybillType")] = 2;
        orders.append(o);
        if (i == 3)
            orders.append(o);
    }
    return orders;
}

QJsonObject &area(SandboxGateway &gw)
{
    QJsonObject &state = gw.state(kArea);
    if (!state.contains(QStringLiteral("rules")))
        state[QStringLiteral("rules")] = defaultRules();
    if (!state.contains(QStringLiteral("orders"))) {
        state[QStringLiteral("orders")] = seedOrders();
        if (!state.contains(QStringLiteral("repeatAcrossPages")))
            state[QStringLiteral("repeatAcrossPages")] = true;
    }
    return state;
}

// Whether an order belongs to the query: its order time within the range
// (China time, whatever this process's zone) and the codes of the rule the
// query names.
bool matches(const QJsonObject &order, const QJsonObject &query)
{
    const qint64 from = sandboxChinaMSecs(query.value(QStringLiteral("startTime")).toString());
    const qint64 to = sandboxChinaMSecs(query.value(QStringLiteral("endTime")).toString());
    const qint64 at = qint64(order.value(QStringLiteral("orderTime")).toDouble());
    if (from < 0 || to < 0 || at < from || at > to + 999)
        return false;
    const QString custom = query.value(QStringLiteral("customCode")).toString();
    const QString client = query.value(QStringLiteral("clientCode")).toString();
    const QString templ = query.value(QStringLiteral("templateCode")).toString();
    if (!custom.isEmpty() && order.value(QStringLiteral("customerCode")).toString() != custom)
        return false;
    // A rule without its own client code sends the customer code in its place.
    if (!client.isEmpty() && order.value(QStringLiteral("clientCode")).toString() != client
        && order.value(QStringLiteral("customerCode")).toString() != client)
        return false;
    if (!templ.isEmpty() && order.value(QStringLiteral("template")).toString() != templ)
        return false;
    return true;
}

SandboxResponse rules(const SandboxRequest &, SandboxGateway &gw)
{
    return SandboxResponse::ok(area(gw).value(QStringLiteral("rules")).toArray());
}

SandboxResponse orders(const SandboxRequest &request, SandboxGateway &gw)
{
    QJsonObject &state = area(gw);
    const int page = request.pathParams.value(QStringLiteral("page")).toInt();
    const int size = request.pathParams.value(QStringLiteral("size")).toInt();
    if (page < 1 || size < 1)
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("分页参数错误"));

    QJsonObject failPages = state.value(QStringLiteral("failPages")).toObject();
    const QString pageKey = QString::number(page);
    const int failing = failPages.value(pageKey).toInt();
    if (failing > 0) {
        failPages[pageKey] = failing - 1;
        state[QStringLiteral("failPages")] = failPages;
        return SandboxResponse::fail(QStringLiteral("500"), QStringLiteral("服务繁忙"), 500);
    }

    const QJsonObject query = request.jsonBody();
    QJsonArray queries = state.value(QStringLiteral("queries")).toArray();
    queries.append(query);
    state[QStringLiteral("queries")] = queries;
    if (query.isEmpty())
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("查询条件不能为空"));

    QJsonArray matching;
    for (const QJsonValue &v : state.value(QStringLiteral("orders")).toArray())
        if (matches(v.toObject(), query))
            matching.append(v);
    const int total = matching.size();
    const int pages = (total + size - 1) / size;
    QJsonArray lists;
    const int first = (page - 1) * size;
    if (page > 1 && first - 1 < total && state.value(QStringLiteral("repeatAcrossPages")).toBool())
        lists.append(matching.at(first - 1));
    for (int i = first; i < qMin(total, first + size); ++i)
        lists.append(matching.at(i));
    if (state.value(QStringLiteral("idsAsNumbers")).toBool()) {
        for (int i = 0; i < lists.size(); ++i) {
            QJsonObject o = lists.at(i).toObject();
            bool digits = false;
            const qint64 n = o.value(QStringLiteral("seqId")).toString().toLongLong(&digits);
            if (digits && n >= 0 && n < (qint64(1) << 53))
                o[QStringLiteral("seqId")] = double(n);
            lists[i] = o;
        }
    }
    if (state.value(QStringLiteral("timesMissing")).toBool()) {
        for (int i = 0; i < lists.size(); ++i) {
            QJsonObject o = lists.at(i).toObject();
            o.remove(QStringLiteral("orderTime"));
            o.remove(QStringLiteral("createTime"));
            lists[i] = o;
        }
    }
    // An order named by no id, as a faulty service sends it.
    QJsonValue noId = QJsonValue::Undefined;
    if (state.value(QStringLiteral("seqIdsNull")).toBool())
        noId = QJsonValue::Null;
    else if (state.value(QStringLiteral("seqIdsEmpty")).toBool())
        noId = QString();
    else if (state.value(QStringLiteral("seqIdsAsObjects")).toBool())
        noId = QJsonObject{{QStringLiteral("id"), 1}};
    const bool idsMissing = state.value(QStringLiteral("seqIdsMissing")).toBool();
    if (!noId.isUndefined() || idsMissing) {
        for (int i = 0; i < lists.size(); ++i) {
            QJsonObject o = lists.at(i).toObject();
            if (noId.isUndefined())
                o.remove(QStringLiteral("seqId"));
            else
                o[QStringLiteral("seqId")] = noId;
            lists[i] = o;
        }
    }
    return SandboxResponse::ok(QJsonObject{{"pages", pages},
                                           {"total", total},
                                           {"pageNum", page},
                                           {"pageSize", size},
                                           {"lists", lists}});
}

} // namespace

QJsonObject sandboxGrabbedOrder(int n, const QString &clientCode, const QString &customerCode,
                                const QString &templateCode, qint64 orderTimeMs)
{
    static const char *const provinces[] = {"广东省", "浙江省", "上海市", "北京市", "四川省"};
    static const char *const cities[] = {"深圳市", "杭州市", "上海市", "北京市", "成都市"};
    static const char *const districts[] = {"南山区", "西湖区", "浦东新区", "朝阳区", "武侯区"};
    const int a = n % 5;
    const int b = (n + 2) % 5;
    const QString number = QStringLiteral("KX%1").arg(7100000000LL + n);
    QJsonObject o{
        {"orderId", QStringLiteral("GO%1").arg(20260000 + n)},
        {"seqId", QString::number(880000 + n)},
        {"waybillNo", number},
        {"allWaybillNo", number},
        {"waybillType", 0},
        {"parentWaybill", ""},
        {"orderStatus", "1"},
        {"printStatus", 0},
        {"createTime", double(orderTimeMs - 5000 + n % 1000)},
        {"orderTime", double(orderTimeMs)},
        {"clientCode", clientCode},
        {"customerCode", customerCode},
        {"template", templateCode},
        {"templateId", templateCode.isEmpty() ? QString() : QStringLiteral("1") + templateCode},
        {"templateName", templateCode.isEmpty() ? QString() : QStringLiteral("直播模板")},
        {"deContact", QStringLiteral("林仓管")},
        {"deCompany", QStringLiteral("青禾商贸")},
        {"deTel", QStringLiteral("0755-86001234")},
        {"dePhone", QStringLiteral("13800000001")},
        {"deCountry", "CN"},
        {"deProvince", QString::fromUtf8(provinces[a])},
        {"deCity", QString::fromUtf8(cities[a])},
        {"deDist", QString::fromUtf8(districts[a])},
        {"deAddress", QStringLiteral("科技园%1号").arg(n)},
        {"deZipCode", "518000"},
        {"reContact", QStringLiteral("顾客%1").arg(n)},
        {"reTel", QStringLiteral("1391234%1").arg(n, 4, 10, QLatin1Char('0'))},
        {"rePhone", QStringLiteral("1391234%1").arg(n, 4, 10, QLatin1Char('0'))},
        {"reCountry", n % 11 == 5 ? "852" : "CN"},
        {"reProvince",
         n % 11 == 5 ? QStringLiteral("香港特别行政区") : QString::fromUtf8(provinces[b])},
        {"reCity", n % 11 == 5 ? QStringLiteral("香港") : QString::fromUtf8(cities[b])},
        {"reDist", n % 11 == 5 ? QStringLiteral("九龙城区") : QString::fromUtf8(districts[b])},
        {"reAddress", QStringLiteral("幸福路%1号").arg(n)},
        {"itemName", QStringLiteral("茶叶,杯子")},
        {"itemCount", "2,"},
        {"itemPrice", "10,5"},
        {"itemMsg", ""},
        {"parcelQuantity", 1},
        {"payMethod", "1"},
        {"expressType", "1"},
        {"actualWeight", "1.2"},
        {"insureFee", 0},
        {"isInsure", "0"},
        {"isCod", "0"},
        {"codFee", 0},
        {"temperatureArea", QJsonValue()},
        {"isSignConfirm", 0},
        {"taxPayType", 0},
        {"specialDeliveryTypeCode", ""},
        {"deliveryTime", ""},
        {"deliveryDate", ""},
        {"proCode", "T6"},
        {"destRouteLabel", "755WE-012"},
        {"destTeamCode", "012"},
        {"codingMapping", "E12"},
        {"sourceTransferCode", "755WF"},
        {"twoDimensionCode", QStringLiteral("MMM={755，755，755WA，012，%1}").arg(number)},
        {"abFlag", "A"},
        {"printIcon", "00000000"},
        {"xbFlag", "0"},
        {"sourceCityCode", "755"},
        {"destCityCode", "010"},
        {"proName", QStringLiteral("凌途特快")},
        {"limitTypeCode", "T6"},
        {"printFlag", "000000000"},
    };
    // The route codes follow the order's own cities, as the route data of
    // any number the gateway serves does (routes/Routes.cpp).
    QString source = sandboxOrderCityCode(o, QStringLiteral("de"));
    QString dest = sandboxOrderCityCode(o, QStringLiteral("re"));
    if (source.isEmpty())
        source = QStringLiteral("755");
    if (dest.isEmpty())
        dest = QStringLiteral("852");
    o["sourceCityCode"] = source;
    o["sourceTransferCode"] = source + QStringLiteral("WF");
    o["destCityCode"] = dest;
    o["destRouteLabel"] = dest + QStringLiteral("WE-012");
    o["twoDimensionCode"] = QStringLiteral("MMM={%1，%2，%2WA，012，%3}").arg(source, dest, number);
    return o;
}

void sandboxRoutes_GrabOrders(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectCatchNameList"),
                     rules, SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute(
        QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo/{page}/{size}"), orders);
}
