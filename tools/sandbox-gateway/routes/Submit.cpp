// The submission of local orders: POST "/kx_nqp_deliver/sendOrderWaybill/f21"
// takes a JSON array of order objects and answers each one, refused in
// "f210Bos" or accepted in "f30Bos" as a full server order with a new waybill
// number. Accepted orders join the order store of the delivery area
// (state("delivery")["orders"], the one the search pages through).
//
// state("submit"):
//   batches       requests taken so far (the first is batch 1)
//   batchFaults   batch number (text) -> "delay" (answered after delayMs,
//                 nothing stored) or "expire" (session-expired reply)
//   delayMs       the delay of a "delay" batch; 60000 when not set
//   nextWaybill   the number part of the next waybill number
//   accepted      orders accepted so far (their "seqId" and "nqpOrderId")
//
// An order without a receiver phone ("reTel") is refused with "1:收件人电话不能为空".
#include "SandboxGateway.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("submit");
const QString kPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");

// The routing-label data of an accepted order.
const char *const kRouting[][2] = {{"sourceTransferCode", "755WF"},
                                   {"sourceCityCode", "755"},
                                   {"sourceDeptCode", "755AB"},
                                   {"sourceTeamCode", "001"},
                                   {"destCityCode", "010"},
                                   {"destDeptCode", "010CD"},
                                   {"destDeptCodeMapping", "010CD-M"},
                                   {"destTeamCode", "002"},
                                   {"destTeamCodeMapping", "002-M"},
                                   {"destTransferCode", "010WE"},
                                   {"destRouteLabel", "010W-A"},
                                   {"proName", "标快"},
                                   {"cargoTypeCode", "C201"},
                                   {"limitTypeCode", "T4"},
                                   {"expressTypeCode", "B1"},
                                   {"codingMapping", "A12"},
                                   {"codingMappingOut", "1"},
                                   {"xbFlag", "0"},
                                   {"printFlag", "0"},
                                   {"twoDimensionCode", "MMM={'k1':'755WF','k2':'010CD'}"},
                                   {"proCode", "T4"},
                                   {"printIcon", "00000000"},
                                   {"abFlag", "A"}};

QString nextWaybill(QJsonObject &state)
{
    const qint64 n = qint64(state.value(QStringLiteral("nextWaybill")).toDouble(1000));
    state[QStringLiteral("nextWaybill")] = double(n + 1);
    return QStringLiteral("KX%1").arg(n, 10, 10, QLatin1Char('0'));
}

// The server's form of an accepted order: what was sent, plus its numbers,
// status, times and routing labels.
QJsonObject acceptedOrder(const QJsonObject &sent, QJsonObject &state)
{
    QJsonObject order = sent;
    const QString waybill = nextWaybill(state);
    QStringList all{waybill};
    const int pieces = sent.value(QStringLiteral("parcelQuantity")).toString().toInt();
    for (int i = 1; i < pieces; ++i)
        all << nextWaybill(state);
    const int serial = state.value(QStringLiteral("accepted")).toInt() + 1;
    state[QStringLiteral("accepted")] = serial;
    QDateTime created = QDateTime::fromString(sent.value(QStringLiteral("createTime")).toString(),
                                              QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!created.isValid())
        created = QDateTime::fromString(sent.value(QStringLiteral("createTime")).toString(),
                                        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const double createdMs =
        created.isValid() ? double(created.toMSecsSinceEpoch()) : 1765432109876.0;
    order[QStringLiteral("waybillNo")] = waybill;
    order[QStringLiteral("allWaybillNo")] = all.join(QLatin1Char(','));
    order[QStringLiteral("orderStatus")] = 1;
    order[QStringLiteral("printStatus")] = 0;
    order[QStringLiteral("waybillType")] = 0;
    order[QStringLiteral("seqId")] = QString::number(880000 + serial);
    order[QStringLiteral("nqpOrderId")] =
        QStringLiteral("NQ%1").arg(serial, 8, 10, QLatin1Char('0'));
    order[QStringLiteral("createTime")] = createdMs;
    order[QStringLiteral("inputTime")] = createdMs + 60000.0;
    order[QStringLiteral("printFreightFee")] = QStringLiteral("18.00");
    order[QStringLiteral("destCode")] = QStringLiteral("010");
    order[QStringLiteral("originCode")] = QStringLiteral("755");
    for (const auto &pair : kRouting)
        order[QLatin1String(pair[0])] = QString::fromUtf8(pair[1]);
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
    if (!doc.isArray())
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));

    QJsonArray refused;
    QJsonArray accepted;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject sent = value.toObject();
        if (sent.value(QStringLiteral("reTel")).toString().trimmed().isEmpty()) {
            refused.append(QJsonObject{
                {QStringLiteral("temporaryId"), sent.value(QStringLiteral("temporaryId"))},
                {QStringLiteral("errorMessage"), QStringLiteral("1:收件人电话不能为空")},
                {QStringLiteral("orderType"), sent.value(QStringLiteral("orderType")).toInt()}});
            continue;
        }
        const QJsonObject order = acceptedOrder(sent, state);
        accepted.append(order);
        store.append(order);
    }
    return SandboxResponse::ok(
        QJsonObject{{QStringLiteral("f210Bos"), refused}, {QStringLiteral("f30Bos"), accepted}});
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
