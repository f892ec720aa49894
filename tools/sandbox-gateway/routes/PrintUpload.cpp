// The uploads that follow printing: traceable goods (f30 of the tool box) and
// the print counts of grabbed orders (updatePrintNum).
//
// state("printUpload"):
//   trace            every body taken by f30, as text, in arrival order
//   grabbedCounts    every record taken by updatePrintNum, in arrival order
//   refuse           keys updatePrintNum refuses: the reply is then a partial
//                    refusal ("success" false, "obj" with "successcCount" and
//                    "failureCount", the refused keys in top-level "params")
//   refuseWithoutParams  when true, a partial refusal leaves out "params"
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

const QString kArea = QStringLiteral("printUpload");

SandboxResponse trace(const SandboxRequest &request, SandboxGateway &gw)
{
    QJsonObject &state = gw.state(kArea);
    QJsonArray bodies = state.value(QStringLiteral("trace")).toArray();
    bodies.append(QString::fromUtf8(request.body));
    state[QStringLiteral("trace")] = bodies;
    return SandboxResponse::ok();
}

SandboxResponse grabbedCounts(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isArray())
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    QJsonObject &state = gw.state(kArea);
    QSet<QString> refuse;
    for (const QJsonValue &v : state.value(QStringLiteral("refuse")).toArray())
        refuse.insert(v.toString());
    QJsonArray taken = state.value(QStringLiteral("grabbedCounts")).toArray();
    QJsonArray refused;
    int accepted = 0;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject record = v.toObject();
        const QString key = record.value(QStringLiteral("seqId")).toString();
        if (refuse.contains(key)) {
            refused.append(key);
            continue;
        }
        taken.append(record);
        ++accepted;
    }
    state[QStringLiteral("grabbedCounts")] = taken;
    if (refused.isEmpty())
        return SandboxResponse::ok();
    QJsonObject envelope{
        {QStringLiteral("success"), false},
        {QStringLiteral("errorCode"), QStringLiteral("0002")},
        {QStringLiteral("errorMessage"), QStringLiteral("部分订单更新失败")},
        {QStringLiteral("obj"), QJsonObject{{QStringLiteral("successcCount"), accepted},
                                            {QStringLiteral("failureCount"), refused.size()}}}};
    if (!state.value(QStringLiteral("refuseWithoutParams")).toBool())
        envelope.insert(QStringLiteral("params"), refused);
    SandboxResponse r;
    r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return r;
}

} // namespace

void sandboxRoutes_PrintUpload(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f30"), trace,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum"),
                     grabbedCounts, SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
