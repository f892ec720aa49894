// The submission of local orders: POST "/kx_nqp_deliver/sendOrderWaybill/f21"
// takes a JSON array of order objects and answers each one, refused in
// "f210Bos" or accepted in "f30Bos" as a full server order with a new waybill
// number. Counts and amounts come back as JSON numbers, as the gateway sends
// them; the routing labels follow the sender's and the receiver's cities.
// Accepted orders join the order store of the delivery area
// (state("delivery")["orders"], the one the search pages through).
//
// state("submit"):
//   batches       requests taken so far (the first is batch 1)
//   batchFaults   batch number (text) -> "delay" (answered after delayMs,
//                 nothing stored), "expire" (session-expired reply),
//                 "refuse" (the whole batch refused with HTTP 200: "success"
//                 false and refuseMessage, nothing stored) or "repeat" (the
//                 reply of the batch before once more, this batch not taken)
//   refuseMessage the errorMessage of a "refuse" batch
//   lastReply     the body of the last batch taken
//   delayMs       the delay of a "delay" batch; 60000 when not set
//   nextWaybill   the number part of the next waybill number
//   accepted      orders accepted so far (their "seqId" and "nqpOrderId")
//   answerUnsentIds  when true, each reply also answers two orders its batch
//                 did not send, after answering the ones it did: it accepts
//                 the "temporaryId" one above the batch's highest (a copy of
//                 the batch's first order with a waybill number of its own,
//                 not kept in the store) and refuses the one above that
//
// An order without a receiver phone ("reTel") is refused with "1:收件人电话不能为空".
//
// With state("delivery")["numericIds"] true the gateway sends its ids as
// JSON numbers where they are all digits: "temporaryId" of refused and
// accepted orders (and of the stored order), and the accepted order's
// "nqpOrderId" is all digits too (9200000000 + its serial).
#include "SandboxGateway.h"
#include "SandboxOrders.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("submit");
const QString kPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");

// The routing-label data of an accepted order, from the sender's and the
// receiver's cities (Shenzhen and Beijing when the address names no city
// the gateway knows).
QJsonObject routing(const QJsonObject &sent)
{
    QString source = sandboxOrderCityCode(sent, QStringLiteral("de"));
    if (source.isEmpty())
        source = QStringLiteral("755");
    QString dest = sandboxOrderCityCode(sent, QStringLiteral("re"));
    if (dest.isEmpty())
        dest = QStringLiteral("010");
    return QJsonObject{
        {"sourceTransferCode", source + QStringLiteral("WF")},
        {"sourceCityCode", source},
        {"sourceDeptCode", source + QStringLiteral("AB")},
        {"sourceTeamCode", QStringLiteral("001")},
        {"destCityCode", dest},
        {"destDeptCode", dest + QStringLiteral("CD")},
        {"destDeptCodeMapping", dest + QStringLiteral("CD-M")},
        {"destTeamCode", QStringLiteral("002")},
        {"destTeamCodeMapping", QStringLiteral("002-M")},
        {"destTransferCode", dest + QStringLiteral("WE")},
        {"destRouteLabel", dest + QStringLiteral("W-A")},
        {"proName", QStringLiteral("标快")},
        {"cargoTypeCode", QStringLiteral("C201")},
        {"limitTypeCode", QStringLiteral("T4")},
        {"expressTypeCode", QStringLiteral("B1")},
        {"codingMapping", QStringLiteral("A12")},
        {"codingMappingOut", QStringLiteral("1")},
        {"xbFlag", QStringLiteral("0")},
        {"printFlag", QStringLiteral("0")},
        {"twoDimensionCode", QStringLiteral("MMM={'k1':'%1WF','k2':'%2CD'}").arg(source, dest)},
        {"proCode", QStringLiteral("T4")},
        {"printIcon", QStringLiteral("00000000")},
        {"abFlag", QStringLiteral("A")},
        {"originCode", source},
        {"destCode", dest}};
}

// The id as the gateway echoes it: the text sent, or with numeric ids a
// text of digits as a number.
QJsonValue echoedId(const QJsonValue &sent, bool numeric)
{
    const QString text = sent.toString();
    bool digits = numeric && !text.isEmpty() && text.size() <= 15;
    for (const QChar c : text)
        digits = digits && c.isDigit() && c.unicode() < 128;
    return digits ? QJsonValue(double(text.toLongLong())) : sent;
}

// A number as the client sends it (a text) or as a number; 0 otherwise.
double numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    return value.toString().trimmed().toDouble();
}

QString nextWaybill(QJsonObject &state)
{
    const qint64 n = qint64(state.value(QStringLiteral("nextWaybill")).toDouble(1000));
    state[QStringLiteral("nextWaybill")] = double(n + 1);
    return QStringLiteral("KX%1").arg(n, 10, 10, QLatin1Char('0'));
}

// The server's form of an accepted order: what was sent, with the gateway's
// JSON types (counts and amounts as numbers), plus its numbers, status,
// times and routing labels.
QJsonObject acceptedOrder(const QJsonObject &sent, QJsonObject &state, bool numeric)
{
    QJsonObject order = sent;
    if (sent.contains(QStringLiteral("temporaryId")))
        order[QStringLiteral("temporaryId")] =
            echoedId(sent.value(QStringLiteral("temporaryId")), numeric);
    const QString waybill = nextWaybill(state);
    QStringList all{waybill};
    const int pieces = int(numberOf(sent.value(QStringLiteral("parcelQuantity"))));
    for (int i = 1; i < pieces; ++i)
        all << nextWaybill(state);
    if (sent.contains(QStringLiteral("parcelQuantity")))
        order[QStringLiteral("parcelQuantity")] = pieces;
    for (const char *amount : {"insureFee", "codFee", "standardPack", "individualityPack",
                               "fragileFee", "overweightFee"}) {
        const QString key = QLatin1String(amount);
        if (sent.contains(key))
            order[key] = numberOf(sent.value(key));
    }
    const int serial = state.value(QStringLiteral("accepted")).toInt() + 1;
    state[QStringLiteral("accepted")] = serial;
    QDateTime created = QDateTime::fromString(sent.value(QStringLiteral("createTime")).toString(),
                                              QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!created.isValid())
        created = QDateTime::fromString(sent.value(QStringLiteral("createTime")).toString(),
                                        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The client's times are Beijing time, whatever the gateway's own zone.
    created.setOffsetFromUtc(8 * 3600);
    const double createdMs =
        created.isValid() ? double(created.toMSecsSinceEpoch()) : 1765432109876.0;
    order[QStringLiteral("waybillNo")] = waybill;
    order[QStringLiteral("allWaybillNo")] = all.join(QLatin1Char(','));
    order[QStringLiteral("waybillSubNo")] = all.join(QLatin1Char(','));
    order[QStringLiteral("orderStatus")] = 1;
    order[QStringLiteral("printStatus")] = 0;
    order[QStringLiteral("waybillType")] = 0;
    order[QStringLiteral("seqId")] = QString::number(880000 + serial);
    order[QStringLiteral("nqpOrderId")] =
        numeric ? QString::number(9200000000LL + serial)
                : QStringLiteral("NQ%1").arg(serial, 8, 10, QLatin1Char('0'));
    order[QStringLiteral("createTime")] = createdMs;
    order[QStringLiteral("inputTime")] = createdMs + 60000.0;
    order[QStringLiteral("printFreightFee")] = QStringLiteral("18.00");
    const QJsonObject route = routing(sent);
    for (auto it = route.begin(); it != route.end(); ++it)
        order[it.key()] = it.value();
    return order;
}

SandboxResponse answerBatch(const SandboxRequest &request, SandboxGateway &gw, QJsonObject &state,
                            QJsonArray &store)
{
    const int batch = state.value(QStringLiteral("batches")).toInt() + 1;
    state[QStringLiteral("batches")] = batch;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);

    const QString fault = state.value(QStringLiteral("batchFaults"))
                              .toObject()
                              .value(QString::number(batch))
                              .toString();
    if (fault == QLatin1String("delay")) {
        gw.setFault(
            request.path,
            SandboxFault::delay(state.value(QStringLiteral("delayMs")).toInt(60000)).times(1));
        return SandboxResponse::ok(QJsonObject{});
    }
    if (fault == QLatin1String("expire"))
        return SandboxResponse::sessionExpired();
    // The batch is refused as a whole with HTTP 200; nothing is taken.
    if (fault == QLatin1String("refuse"))
        return SandboxResponse::fail(QStringLiteral("0005"),
                                     state.value(QStringLiteral("refuseMessage"))
                                         .toString(QStringLiteral("系统繁忙，请稍后再试")));
    // The reply of the batch before comes again; this batch is not taken.
    if (fault == QLatin1String("repeat") && state.contains(QStringLiteral("lastReply"))) {
        SandboxResponse again;
        again.body = state.value(QStringLiteral("lastReply")).toString().toUtf8();
        return again;
    }
    if (!doc.isArray())
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));

    // Whose orders they are: the account of the session, when the gateway knows it.
    const QJsonObject caller =
        gw.state(QStringLiteral("login"))
            .value(QStringLiteral("accounts"))
            .toObject()
            .value(gw.userOfToken(QString::fromUtf8(request.header("token"))))
            .toObject();
    const bool numeric =
        gw.state(QStringLiteral("delivery")).value(QStringLiteral("numericIds")).toBool();
    QJsonArray refused;
    QJsonArray accepted;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject sent = value.toObject();
        if (sent.value(QStringLiteral("reTel")).toString().trimmed().isEmpty()) {
            refused.append(QJsonObject{
                {QStringLiteral("temporaryId"),
                 echoedId(sent.value(QStringLiteral("temporaryId")), numeric)},
                {QStringLiteral("errorMessage"), QStringLiteral("1:收件人电话不能为空")},
                {QStringLiteral("orderType"), sent.value(QStringLiteral("orderType")).toInt()}});
            continue;
        }
        QJsonObject order = acceptedOrder(sent, state, numeric);
        for (const char *key : {"userId", "deptRelateCode"})
            if (caller.contains(QLatin1String(key)))
                order[QLatin1String(key)] = caller.value(QLatin1String(key));
        accepted.append(order);
        store.append(order);
    }
    // A gateway that mixes up its answers: two more about orders not sent.
    if (state.value(QStringLiteral("answerUnsentIds")).toBool() && !doc.array().isEmpty()) {
        qint64 highest = 0;
        for (const QJsonValue &value : doc.array())
            highest = qMax(highest, qint64(numberOf(value.toObject().value(QStringLiteral("temporaryId")))));
        const QJsonValue above = echoedId(QString::number(highest + 1), numeric);
        QJsonObject copy = acceptedOrder(doc.array().first().toObject(), state, numeric);
        copy[QStringLiteral("temporaryId")] = above;
        accepted.append(copy);
        refused.append(QJsonObject{
            {QStringLiteral("temporaryId"), echoedId(QString::number(highest + 2), numeric)},
            {QStringLiteral("errorMessage"), QStringLiteral("1:收件人电话不能为空")},
            {QStringLiteral("orderType"), 0}});
    }
    const SandboxResponse response = SandboxResponse::ok(
        QJsonObject{{QStringLiteral("f210Bos"), refused}, {QStringLiteral("f30Bos"), accepted}});
    state[QStringLiteral("lastReply")] = QString::fromUtf8(response.body);
    return response;
}

SandboxResponse submitOrders(const SandboxRequest &request, SandboxGateway &gw)
{
    // Copies: a reference into the gateway's state would not survive a new area.
    QJsonObject state = gw.state(kArea);
    QJsonArray store =
        gw.state(QStringLiteral("delivery")).value(QStringLiteral("orders")).toArray();
    const SandboxResponse response = answerBatch(request, gw, state, store);
    gw.state(kArea) = state;
    gw.state(QStringLiteral("delivery"))[QStringLiteral("orders")] = store;
    return response;
}

} // namespace

void sandboxRoutes_Submit(SandboxGateway &gateway)
{
    gateway.addRoute("POST", kPath, submitOrders, SandboxGateway::Access::Session,
                     SandboxGateway::Body::Raw);
}
