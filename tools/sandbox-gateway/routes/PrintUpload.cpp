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
    return takePrintCounts(request, gw.state(kArea), QStringLiteral("grabbedCounts"),
                           QStringLiteral("部分订单更新失败"));
}

} // namespace

void sandboxRoutes_PrintUpload(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f30"), trace,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum"),
                     grabbedCounts, SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
