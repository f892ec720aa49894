// The uploads that follow printing: traceable goods (f30 of the tool box) and
// the print counts of grabbed orders (updatePrintNum).
//
// state("printUpload"):
//   trace            every body taken by f30, as text, in arrival order
//   grabbedCounts    every record taken by updatePrintNum, in arrival order;
//                    each sets the "printStatus" (and "printTime", in ms) of
//                    the order of the order service (state("grabOrders")
//                    ["orders"]) whose "seqId" it names, so that the next
//                    grab reads the order printed. Unlike the counts of f60,
//                    which add the prints since the client's last upload, a
//                    grabbed order's record carries its whole count: the
//                    client queues the order's own print count, which a
//                    grab brought down from the order service.
//   refuse           keys updatePrintNum refuses: the reply is then a partial
//                    refusal ("success" false, "obj" with "successcCount" and
//                    "failureCount", the refused keys in top-level "params")
//   refuseWithoutParams  when true, a partial refusal leaves out "params"
//   refusedAsNumbers     when true, refused keys of digits are named in
//                        "params" as JSON numbers (leading zeros lost)
//   refusedWithBlanks    when true, with a blank before and after them
//   refusedInOtherCase   when true, with the case of their letters swapped
//   refusedAsUnsent      when true, as another key, one the request did not
//                        carry
//   holdReplies          when true, the counts are taken and the reply is
//                        held for a minute (past the client's time-out and
//                        exit); a delay fault on the path holds it likewise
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

// The print time of a count ("yyyy-MM-dd hh:mm:ss", China time whatever this
// process's zone) in ms.
double printedAt(const QJsonValue &value)
{
    return double(sandboxChinaMSecs(value.toString()));
}

SandboxResponse grabbedCounts(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString key = QStringLiteral("grabbedCounts");
    const int before = gw.state(kArea).value(key).toArray().size();
    const SandboxResponse response =
        takePrintCounts(request, gw.state(kArea), key, QStringLiteral("部分订单更新失败"));
    const QJsonArray taken = gw.state(kArea).value(key).toArray();
    QJsonObject &service = gw.state(QStringLiteral("grabOrders"));
    if (!service.contains(QStringLiteral("orders")))
        return response;
    QJsonArray orders = service.value(QStringLiteral("orders")).toArray();
    for (int i = before; i < taken.size(); ++i) {
        const QJsonObject record = taken.at(i).toObject();
        const QString id = record.value(QStringLiteral("seqId")).toString();
        const QJsonValue count = record.value(QStringLiteral("printStatus"));
        for (int j = 0; j < orders.size(); ++j) {
            QJsonObject order = orders.at(j).toObject();
            const QJsonValue own = order.value(QStringLiteral("seqId"));
            if (id.isEmpty()
                || (own.isDouble() ? QString::number(qint64(own.toDouble())) : own.toString())
                       != id)
                continue;
            order[QStringLiteral("printStatus")] =
                count.isDouble() ? count.toInt() : count.toString().toInt();
            const double at = printedAt(record.value(QStringLiteral("printTime")));
            if (at >= 0)
                order[QStringLiteral("printTime")] = at;
            orders[j] = order;
        }
    }
    service[QStringLiteral("orders")] = orders;
    return response;
}

} // namespace

void sandboxRoutes_PrintUpload(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f30"), trace,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/hrxOrderService/updatePrintNum"),
                     grabbedCounts, SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
