// The delivery page's operations on submitted orders: pick-up notification
// (f40), cancellation (f43) and deletion of cancelled orders (f34). They act
// on the order store that f31 pages through (routes/Delivery.cpp).
//
// state("delivery"):
//   orders    the submitted orders; an order is found by "seqId" (f40, f43)
//             or "nqpOrderId" (f34). f43 sets "orderStatus" to 7, f34 removes
//             the order.
//   pickups   the "seqId" of every order f40 notified, in arrival order
//   numericIds  when true, the ids of the replies ("successIds", the "seqId"
//             of a failure, the deleted "nqpOrderId"s) come as JSON numbers
//             wherever they are all digits, as the gateway may send them
//
// Faults of the lists the replies give back ("successIds" of f40 and f43,
// the deleted ids of f34), each a boolean of state("delivery"); the route
// acts on what it was sent all the same, and on nothing else:
//   answerOtherSubmitted  the list also names the first submitted order
//                         (status 1 to 6) of the caller that was not sent
//   answerOtherCancelled  ... the first cancelled order (7) not sent
//   answerMadeUpId        ... an id no order has ("99999999")
//   answerLeavesOutFirst  the list leaves out the first id sent, done or not
// (the caller's orders: those without "userId" and those of its account)
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("delivery");

QString idText(const QJsonValue &v)
{
    return v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString();
}

// The body's ids; false when the body is not a JSON array.
bool bodyIds(const SandboxRequest &request, QStringList *ids)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    for (const QJsonValue &v : doc.array())
        *ids << idText(v);
    return true;
}

int orderIndex(const QJsonArray &orders, const QString &key, const QString &id)
{
    for (int i = 0; i < orders.size(); ++i) {
        if (!id.isEmpty() && idText(orders.at(i).toObject().value(key)) == id)
            return i;
    }
    return -1;
}

int statusOf(const QJsonObject &order)
{
    const QJsonValue v = order.value(QStringLiteral("orderStatus"));
    return v.isDouble() ? v.toInt() : v.toString().toInt();
}

// An id of a reply: a number when the switch is on and the id is all digits
// (short enough to stay exact as a double), else the text.
QJsonValue replyId(const QString &id, bool numeric)
{
    bool digits = numeric && !id.isEmpty() && id.size() <= 15;
    for (const QChar c : id)
        digits = digits && c.isDigit() && c.unicode() < 128;
    return digits ? QJsonValue(double(id.toLongLong())) : QJsonValue(id);
}

bool numericIds(SandboxGateway &gw)
{
    return gw.state(kArea).value(QStringLiteral("numericIds")).toBool();
}

QJsonObject failure(const QString &id, const QString &message, bool numeric)
{
    return QJsonObject{{QStringLiteral("seqId"), replyId(id, numeric)},
                       {QStringLiteral("errorMessage"), message}};
}

bool faultOn(SandboxGateway &gw, const char *name)
{
    return gw.state(kArea).value(QLatin1String(name)).toBool();
}

// The list a reply gives back for the ids the request sent and the ones the
// route did: the faults switched on put in ids it was not sent, or leave
// one out. key names an order's id ("seqId" or "nqpOrderId").
QStringList answeredIds(const SandboxRequest &request, SandboxGateway &gw, const QString &key,
                        const QStringList &sent, QStringList done)
{
    if (faultOn(gw, "answerLeavesOutFirst") && !sent.isEmpty())
        done.removeAll(sent.first());
    const QString userId =
        gw.state(QStringLiteral("login"))
            .value(QStringLiteral("accounts"))
            .toObject()
            .value(gw.userOfToken(QString::fromUtf8(request.header("token"))))
            .toObject()
            .value(QStringLiteral("userId"))
            .toVariant()
            .toString();
    const auto other = [&](bool cancelled) {
        for (const QJsonValue &v : gw.state(kArea).value(QStringLiteral("orders")).toArray()) {
            const QJsonObject order = v.toObject();
            const QString id = idText(order.value(key));
            const QJsonValue owner = order.value(QStringLiteral("userId"));
            const int status = statusOf(order);
            if (!id.isEmpty() && !sent.contains(id)
                && (owner.isUndefined() || owner.toVariant().toString() == userId)
                && (cancelled ? status == 7 : status >= 1 && status <= 6))
                return id;
        }
        return QString();
    };
    for (const bool cancelled : {false, true}) {
        const QString id = other(cancelled);
        if (!id.isEmpty()
            && faultOn(gw, cancelled ? "answerOtherCancelled" : "answerOtherSubmitted"))
            done << id;
    }
    if (faultOn(gw, "answerMadeUpId"))
        done << QStringLiteral("99999999");
    return done;
}

// The f40/f43 result: "success" counts the orders done.
SandboxResponse batchResult(const QStringList &done, const QJsonArray &failures, bool numeric)
{
    QJsonArray ids;
    for (const QString &id : done)
        ids << replyId(id, numeric);
    return SandboxResponse::ok(QJsonObject{{QStringLiteral("success"), done.size()},
                                           {QStringLiteral("successIds"), ids},
                                           {QStringLiteral("f400Bos"), failures}});
}

SandboxResponse notifyPickup(const SandboxRequest &request, SandboxGateway &gw)
{
    QStringList ids;
    if (!bodyIds(request, &ids))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("请求内容应为订单列表"));
    QJsonObject &state = gw.state(kArea);
    const QJsonArray orders = state.value(QStringLiteral("orders")).toArray();
    QJsonArray pickups = state.value(QStringLiteral("pickups")).toArray();
    const bool numeric = numericIds(gw);
    QStringList done;
    QJsonArray failures;
    for (const QString &id : qAsConst(ids)) {
        const int i = orderIndex(orders, QStringLiteral("seqId"), id);
        const int status = i < 0 ? -1 : statusOf(orders.at(i).toObject());
        if (i < 0) {
            failures << failure(id, QStringLiteral("订单不存在"), numeric);
        } else if (status == 7) {
            failures << failure(id, QStringLiteral("订单已撤销，不能通知揽收"), numeric);
        } else {
            done << id;
            pickups << id;
        }
    }
    state[QStringLiteral("pickups")] = pickups;
    return batchResult(answeredIds(request, gw, QStringLiteral("seqId"), ids, done), failures,
                       numeric);
}

SandboxResponse cancelOrders(const SandboxRequest &request, SandboxGateway &gw)
{
    QStringList ids;
    if (!bodyIds(request, &ids))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("请求内容应为订单列表"));
    QJsonObject &state = gw.state(kArea);
    QJsonArray orders = state.value(QStringLiteral("orders")).toArray();
    const bool numeric = numericIds(gw);
    QStringList done;
    QJsonArray failures;
    for (const QString &id : qAsConst(ids)) {
        const int i = orderIndex(orders, QStringLiteral("seqId"), id);
        if (i < 0) {
            failures << failure(id, QStringLiteral("订单不存在"), numeric);
            continue;
        }
        QJsonObject order = orders.at(i).toObject();
        if (statusOf(order) == 7) {
            failures << failure(id, QStringLiteral("订单已撤销"), numeric);
            continue;
        }
        // The status keeps the type the store gave it.
        const QJsonValue old = order.value(QStringLiteral("orderStatus"));
        order[QStringLiteral("orderStatus")] =
            old.isString() ? QJsonValue(QStringLiteral("7")) : QJsonValue(7);
        orders[i] = order;
        done << id;
    }
    state[QStringLiteral("orders")] = orders;
    return batchResult(answeredIds(request, gw, QStringLiteral("seqId"), ids, done), failures,
                       numeric);
}

SandboxResponse deleteCancelled(const SandboxRequest &request, SandboxGateway &gw)
{
    QStringList ids;
    if (!bodyIds(request, &ids))
        return SandboxResponse::fail(QStringLiteral("400"), QStringLiteral("请求内容应为订单列表"));
    QJsonArray orders = gw.state(kArea).value(QStringLiteral("orders")).toArray();
    QStringList done;
    for (const QString &id : qAsConst(ids)) {
        const int i = orderIndex(orders, QStringLiteral("nqpOrderId"), id);
        if (i < 0 || statusOf(orders.at(i).toObject()) != 7)
            continue; // only cancelled orders go
        orders.removeAt(i);
        done << id;
    }
    if (done.isEmpty())
        return SandboxResponse::fail(QStringLiteral("0001"),
                                     QStringLiteral("没有可删除的已撤销订单"));
    // The list is made before the orders go: another order it names is one
    // of those still there.
    const QStringList listed = answeredIds(request, gw, QStringLiteral("nqpOrderId"), ids, done);
    gw.state(kArea)[QStringLiteral("orders")] = orders;
    QJsonArray deleted;
    for (const QString &id : listed)
        deleted << replyId(id, numericIds(gw));
    return SandboxResponse::ok(deleted);
}

} // namespace

void sandboxRoutes_OrderOperations(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f40"), notifyPickup);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f43"), cancelOrders);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f34"),
                     deleteCancelled);
}
