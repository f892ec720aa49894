// The child waybills of multi-piece shipments (tool box f36, f35) and the
// account's recent client codes (login f81).
//
// state("childPrint"):
//   orders       the order objects of the mother waybills ("waybillType" 0)
//                and their children ("waybillType" 1, "parentWaybill" the
//                mother's number), each with "createTime" (ms) and
//                "clientCode"; a few demo mothers of today to start with
//   nextChild    the serial of the next child number f35 hands out
//   recentCodes  the last code list f81 took, as sent
//
// f36/{page}/{size} pages through the orders whose mother number is one of
// "waybillNos" (every order for an empty list), created between "startTime"
// and "endTime", of "clientCode" when one is given: {"lists","pageNum",
// "pages","total"} ("pages" 0 when nothing matches). An order's "printStatus"
// follows the last count sendOrderWaybill/f60 took for its "seqId" (the key
// a reprint is counted under).
// f35 adds "parcelQuantity" children to each known mother of "waybillNos":
// {"succCount","succGenerate","failCount","failGenerate"}, an unknown number
// failing with its "opRemark".
#include "SandboxGateway.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

const QString kArea = QStringLiteral("childPrint");

QJsonObject demoOrder(const QString &number, qint64 created, int seq)
{
    return QJsonObject{{"seqId", QStringLiteral("S%1").arg(seq)},
                       {"waybillNo", number},
                       {"allWaybillNo", number},
                       {"waybillType", 0},
                       {"parentWaybill", QString()},
                       {"clientCode", QStringLiteral("7551234567")},
                       {"orderId", QStringLiteral("CP%1").arg(seq)},
                       {"nqpOrderId", QStringLiteral("N%1").arg(number)},
                       {"orderStatus", 1},
                       {"printStatus", 1},
                       {"parcelQuantity", 1},
                       {"createTime", double(created)},
                       {"inputTime", double(created)},
                       {"deCountry", QStringLiteral("CN")},
                       {"reCountry", QStringLiteral("CN")},
                       {"deContact", QStringLiteral("张三")},
                       {"deTel", QStringLiteral("0755-12345678")},
                       {"deAddress", QStringLiteral("广东省深圳市南山区科技园一路1号")},
                       {"reContact", QStringLiteral("王小明")},
                       {"reTel", QStringLiteral("13800001111")},
                       {"reAddress", QStringLiteral("北京市朝阳区建国路88号")},
                       {"payMethod", QStringLiteral("1")},
                       {"customerCode", QStringLiteral("7551234567")},
                       {"itemName", QStringLiteral("文件")},
                       {"expressType", QStringLiteral("1")}};
}

QJsonArray demoOrders()
{
    QJsonArray orders;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 3; ++i)
        orders.append(
            demoOrder(QStringLiteral("KX80010000%1").arg(i + 1), now - i * 3600000, i + 1));
    return orders;
}

qint64 timeOf(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return t.isValid() ? t.toMSecsSinceEpoch() : -1;
}

QString motherOf(const QJsonObject &order)
{
    return order.value(QStringLiteral("waybillType")).toInt() == 1
               ? order.value(QStringLiteral("parentWaybill")).toString()
               : order.value(QStringLiteral("waybillNo")).toString();
}

// The last count f60 took for each key.
QHash<QString, int> printedCounts(SandboxGateway &gw)
{
    QHash<QString, int> counts;
    const QJsonArray taken =
        gw.state(QStringLiteral("delivery")).value(QStringLiteral("printCounts")).toArray();
    for (const QJsonValue &v : taken) {
        const QJsonObject r = v.toObject();
        const QJsonValue count = r.value(QStringLiteral("printStatus"));
        counts.insert(r.value(QStringLiteral("seqId")).toString(),
                      count.isDouble() ? count.toInt() : count.toString().toInt());
    }
    return counts;
}

SandboxResponse query(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue numbersValue = body.value(QStringLiteral("waybillNos"));
    const qint64 start = timeOf(body.value(QStringLiteral("startTime")).toString());
    const qint64 end = timeOf(body.value(QStringLiteral("endTime")).toString());
    if (!numbersValue.isArray() || start < 0 || end < 0)
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    QStringList numbers;
    for (const QJsonValue &v : numbersValue.toArray())
        numbers << v.toString();
    const QString clientCode = body.value(QStringLiteral("clientCode")).toString();
    const QHash<QString, int> printed = printedCounts(gw);

    QJsonArray found;
    for (const QJsonValue &v : gw.state(kArea).value(QStringLiteral("orders")).toArray()) {
        QJsonObject order = v.toObject();
        const qint64 created = qint64(order.value(QStringLiteral("createTime")).toDouble());
        if (!numbers.isEmpty() && !numbers.contains(motherOf(order)))
            continue;
        if (created < start || created > end + 999)
            continue;
        if (!clientCode.isEmpty()
            && order.value(QStringLiteral("clientCode")).toString() != clientCode)
            continue;
        const QString key = order.value(QStringLiteral("seqId")).toString();
        if (printed.contains(key))
            order[QStringLiteral("printStatus")] = printed.value(key);
        found.append(order);
    }
    const int size = qMax(1, request.pathParams.value(QStringLiteral("size")).toInt());
    const int page = qMax(1, request.pathParams.value(QStringLiteral("page")).toInt());
    QJsonArray lists;
    for (int i = (page - 1) * size; i < found.size() && i < page * size; ++i)
        lists.append(found.at(i));
    return SandboxResponse::ok(
        QJsonObject{{QStringLiteral("lists"), lists},
                    {QStringLiteral("pageNum"), page},
                    {QStringLiteral("pages"), (found.size() + size - 1) / size},
                    {QStringLiteral("total"), found.size()}});
}

SandboxResponse addChildren(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue numbersValue = body.value(QStringLiteral("waybillNos"));
    const QJsonValue countValue = body.value(QStringLiteral("parcelQuantity"));
    if (!numbersValue.isArray() || !countValue.isDouble() || countValue.toInt() < 1)
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    const int count = countValue.toInt();
    QJsonObject &state = gw.state(kArea);
    QJsonArray orders = state.value(QStringLiteral("orders")).toArray();
    int next = state.value(QStringLiteral("nextChild")).toInt(1);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    QJsonArray created;
    QJsonArray failed;
    for (const QJsonValue &v : numbersValue.toArray()) {
        const QString mother = v.toString();
        int at = -1;
        for (int i = 0; i < orders.size() && at < 0; ++i) {
            const QJsonObject o = orders.at(i).toObject();
            if (o.value(QStringLiteral("waybillType")).toInt() == 0
                && o.value(QStringLiteral("waybillNo")).toString() == mother)
                at = i;
        }
        if (at < 0) {
            failed.append(QJsonObject{{QStringLiteral("waybillNo"), mother},
                                      {QStringLiteral("opRemark"), QStringLiteral("母单不存在")}});
            continue;
        }
        QJsonObject motherOrder = orders.at(at).toObject();
        QString all = motherOrder.value(QStringLiteral("allWaybillNo")).toString();
        for (int c = 0; c < count; ++c) {
            QJsonObject child = motherOrder;
            const QString number = QStringLiteral("KX9%1").arg(next, 8, 10, QLatin1Char('0'));
            child[QStringLiteral("seqId")] = QStringLiteral("C%1").arg(next);
            child[QStringLiteral("waybillNo")] = number;
            child[QStringLiteral("waybillType")] = 1;
            child[QStringLiteral("parentWaybill")] = mother;
            child[QStringLiteral("allWaybillNo")] = mother + QLatin1Char(',') + number;
            child[QStringLiteral("printStatus")] = 0;
            child[QStringLiteral("createTime")] = double(now);
            ++next;
            all += QLatin1Char(',') + number;
            orders.append(child);
            created.append(child);
        }
        motherOrder[QStringLiteral("allWaybillNo")] = all;
        motherOrder[QStringLiteral("parcelQuantity")] =
            motherOrder.value(QStringLiteral("parcelQuantity")).toInt(1) + count;
        orders[at] = motherOrder;
    }
    state[QStringLiteral("orders")] = orders;
    state[QStringLiteral("nextChild")] = next;
    return SandboxResponse::ok(QJsonObject{{QStringLiteral("succCount"), created.size()},
                                           {QStringLiteral("succGenerate"), created},
                                           {QStringLiteral("failCount"), failed.size()},
                                           {QStringLiteral("failGenerate"), failed}});
}

SandboxResponse recentCodes(const SandboxRequest &request, SandboxGateway &gw)
{
    gw.state(kArea)[QStringLiteral("recentCodes")] =
        request.pathParams.value(QStringLiteral("codes"));
    return SandboxResponse::ok();
}

} // namespace

void sandboxRoutes_ChildPrint(SandboxGateway &gateway)
{
    QJsonObject &state = gateway.state(kArea);
    state[QStringLiteral("orders")] = demoOrders();
    state[QStringLiteral("nextChild")] = 1;
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/{page}/{size}"),
                     query);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35"), addChildren);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f81/{codes}"), recentCodes,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
