// The child waybills of multi-piece shipments (tool box f36, f35) and the
// account's recent client codes (login f81).
//
// state("childPrint"):
//   orders       the order objects of the mother waybills ("waybillType" 0)
//                and their children ("waybillType" 1, "parentWaybill" the
//                mother's number), each with "createTime" (ms) and
//                "clientCode"; a few demo mothers of today (Beijing time) to
//                start with
//   recentCodes  the last code list f81 took, as sent
//   idsAsNumbers when true, f35 gives a new child a "seqId" of digits as a
//                JSON number, as the gateway may
//   childrenWithoutIds  fault: when true, f35 answers every child after the
//                first of a mother without its id: "seqId" null, "", an
//                object, an array, in turn. The children are made all the
//                same and f36 lists them with their ids.
//
// f36/{page}/{size} pages through the orders whose mother number is one of
// "waybillNos" (every order for an empty list), created between "startTime"
// and "endTime" (Beijing time, whatever the gateway process's zone), of
// "clientCode" when one is given: {"lists","pageNum","pages","total"}
// ("pages" 0 when nothing matches). Every count sendOrderWaybill/f60 takes
// for an order's "seqId" (the key a reprint is counted under) is added to its
// "printStatus" (routes/Delivery.cpp).
// f35 adds "parcelQuantity" children to each mother of "waybillNos": any
// waybill the gateway handed out (a demo mother, a submitted order, an order
// of the order service) can take children; an unknown number fails with its
// "opRemark". A child's number comes from the gateway's waybill numbers
// (state("submit")["nextWaybill"]); the child is answered as the gateway sends
// one: its own "waybillNo", "waybillType" 1, "parentWaybill" the mother and
// "allWaybillNo" the mother's number and its own, and "createTime" the time it
// was made (an add acted on late, a "late" fault of the path, makes its
// children then). The mother's "allWaybillNo" and "parcelQuantity" grow with
// it, in the submitted order as well.
// Reply: {"succCount","succGenerate","failCount","failGenerate"}.
#include "SandboxGateway.h"
#include "SandboxOrders.h"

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

// Business times are Beijing time.
constexpr int kBeijingOffset = 8 * 3600;

// Three mothers of today in Beijing, the newest made now, the others up to
// two hours earlier but never before the day began.
QJsonArray demoOrders()
{
    QJsonArray orders;
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(sandboxNowMSecs(), Qt::OffsetFromUTC, kBeijingOffset);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 dayStart = QDateTime(now.date(), QTime(0, 0), Qt::OffsetFromUTC, kBeijingOffset)
                                .toMSecsSinceEpoch();
    const qint64 step = qMin<qint64>(3600000, (nowMs - dayStart) / 3);
    for (int i = 0; i < 3; ++i)
        orders.append(
            demoOrder(QStringLiteral("KX80010000%1").arg(i + 1), nowMs - i * step, i + 1));
    return orders;
}

QString motherOf(const QJsonObject &order)
{
    return order.value(QStringLiteral("waybillType")).toInt() == 1
               ? order.value(QStringLiteral("parentWaybill")).toString()
               : order.value(QStringLiteral("waybillNo")).toString();
}

SandboxResponse query(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue numbersValue = body.value(QStringLiteral("waybillNos"));
    const qint64 start = sandboxChinaMSecs(body.value(QStringLiteral("startTime")).toString());
    const qint64 end = sandboxChinaMSecs(body.value(QStringLiteral("endTime")).toString());
    if (!numbersValue.isArray() || start < 0 || end < 0)
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    QStringList numbers;
    for (const QJsonValue &v : numbersValue.toArray())
        numbers << v.toString();
    const QString clientCode = body.value(QStringLiteral("clientCode")).toString();

    QJsonArray found;
    for (const QJsonValue &v : gw.state(kArea).value(QStringLiteral("orders")).toArray()) {
        const QJsonObject order = v.toObject();
        const qint64 created = qint64(order.value(QStringLiteral("createTime")).toDouble());
        if (!numbers.isEmpty() && !numbers.contains(motherOf(order)))
            continue;
        if (created < start || created > end + 999)
            continue;
        if (!clientCode.isEmpty()
            && order.value(QStringLiteral("clientCode")).toString() != clientCode)
            continue;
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

// A waybill the gateway handed out elsewhere, as a mother of this service:
// a submitted order (state("delivery")) or an order of the order service
// (state("grabOrders")), found by its main number; empty when none.
QJsonObject motherElsewhere(SandboxGateway &gw, const QString &number)
{
    QJsonObject found;
    const QJsonObject submitted = sandboxOrderOfWaybill(gw, number);
    if (submitted.value(QStringLiteral("waybillNo")).toString() == number) {
        found = submitted;
    } else {
        for (const QJsonValue &v :
             gw.state(QStringLiteral("grabOrders")).value(QStringLiteral("orders")).toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("waybillNo")).toString() == number
                && o.value(QStringLiteral("waybillType")).toInt() == 0) {
                found = o;
                break;
            }
        }
    }
    if (found.isEmpty())
        return found;
    found[QStringLiteral("waybillType")] = 0;
    found[QStringLiteral("parentWaybill")] = QString();
    if (found.value(QStringLiteral("allWaybillNo")).toString().isEmpty())
        found[QStringLiteral("allWaybillNo")] = number;
    if (!found.value(QStringLiteral("createTime")).isDouble())
        found[QStringLiteral("createTime")] = double(sandboxNowMSecs());
    if (found.value(QStringLiteral("clientCode")).toString().isEmpty())
        found[QStringLiteral("clientCode")] = found.value(QStringLiteral("customerCode"));
    return found;
}

// The mother's numbers and pieces in the submitted order, after children.
void growSubmitted(SandboxGateway &gw, const QString &mother, const QString &all, int pieces)
{
    QJsonObject &delivery = gw.state(QStringLiteral("delivery"));
    QJsonArray orders = delivery.value(QStringLiteral("orders")).toArray();
    for (int i = 0; i < orders.size(); ++i) {
        QJsonObject o = orders.at(i).toObject();
        if (o.value(QStringLiteral("waybillNo")).toString() != mother)
            continue;
        o[QStringLiteral("allWaybillNo")] = all;
        if (o.contains(QStringLiteral("waybillSubNo")))
            o[QStringLiteral("waybillSubNo")] = all;
        o[QStringLiteral("parcelQuantity")] = pieces;
        orders[i] = o;
    }
    delivery[QStringLiteral("orders")] = orders;
}

// The next waybill number of the gateway (the series submitted orders get).
QString nextWaybill(SandboxGateway &gw)
{
    QJsonObject &submit = gw.state(QStringLiteral("submit"));
    const qint64 n = qint64(submit.value(QStringLiteral("nextWaybill")).toDouble(1000));
    submit[QStringLiteral("nextWaybill")] = double(n + 1);
    return QStringLiteral("KX%1").arg(n, 10, 10, QLatin1Char('0'));
}

SandboxResponse addChildren(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonValue numbersValue = body.value(QStringLiteral("waybillNos"));
    const QJsonValue countValue = body.value(QStringLiteral("parcelQuantity"));
    if (!numbersValue.isArray() || !countValue.isDouble() || countValue.toInt() < 1)
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    const int count = countValue.toInt();
    QJsonArray orders = gw.state(kArea).value(QStringLiteral("orders")).toArray();
    const qint64 now = sandboxNowMSecs();

    QJsonArray created;
    QJsonArray failed;
    for (const QJsonValue &v : numbersValue.toArray()) {
        const QString mother = v.toString().trimmed();
        int at = -1;
        for (int i = 0; i < orders.size() && at < 0; ++i) {
            const QJsonObject o = orders.at(i).toObject();
            if (o.value(QStringLiteral("waybillType")).toInt() == 0
                && o.value(QStringLiteral("waybillNo")).toString() == mother)
                at = i;
        }
        if (at < 0 && !mother.isEmpty()) {
            const QJsonObject elsewhere = motherElsewhere(gw, mother);
            if (!elsewhere.isEmpty()) {
                orders.append(elsewhere);
                at = orders.size() - 1;
            }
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
            const QString number = nextWaybill(gw);
            // With "idsAsNumbers" the gateway names the child by a number.
            child[QStringLiteral("seqId")] =
                gw.state(kArea).value(QStringLiteral("idsAsNumbers")).toBool()
                    ? QJsonValue(double(900000000000LL + number.mid(2).toLongLong()))
                    : QJsonValue(QStringLiteral("C") + number.mid(2));
            child[QStringLiteral("waybillNo")] = number;
            child[QStringLiteral("waybillType")] = 1;
            child[QStringLiteral("parentWaybill")] = mother;
            child[QStringLiteral("allWaybillNo")] = mother + QLatin1Char(',') + number;
            child.remove(QStringLiteral("waybillSubNo"));
            child[QStringLiteral("parcelQuantity")] = 1;
            child[QStringLiteral("printStatus")] = 0;
            child.remove(QStringLiteral("printTime"));
            child[QStringLiteral("createTime")] = double(now);
            child[QStringLiteral("inputTime")] = double(now);
            all += QLatin1Char(',') + number;
            orders.append(child);
            if (c > 0 && gw.state(kArea).value(QStringLiteral("childrenWithoutIds")).toBool()) {
                static const QJsonValue kNoIds[] = {
                    QJsonValue::Null, QString(), QJsonObject{{QStringLiteral("id"), 1}},
                    QJsonArray{QStringLiteral("C") + number.mid(2)}};
                child[QStringLiteral("seqId")] = kNoIds[(c - 1) % 4];
            }
            created.append(child);
        }
        const int pieces = motherOrder.value(QStringLiteral("parcelQuantity")).toInt(1) + count;
        motherOrder[QStringLiteral("allWaybillNo")] = all;
        motherOrder[QStringLiteral("parcelQuantity")] = pieces;
        orders[at] = motherOrder;
        growSubmitted(gw, mother, all, pieces);
    }
    gw.state(kArea)[QStringLiteral("orders")] = orders;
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
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f36/{page}/{size}"),
                     query);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35"), addChildren);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f81/{codes}"), recentCodes,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
