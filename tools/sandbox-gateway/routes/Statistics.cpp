// The daily usage counters the client uploads once per program run.
//
// Every posted day is kept in state("statistics")["days"] (createTime -> the
// posted object). A test refuses a day by putting its date into
// state("statistics")["refuse"] (date -> the errorMessage of the refusal).
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

const QString kArea = QStringLiteral("statistics");

} // namespace

void sandboxRoutes_Statistics(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f100"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QJsonObject day = request.jsonBody();
                         const QString date = day.value(QStringLiteral("createTime")).toString();
                         if (date.isEmpty() || !day.value(QStringLiteral("orderExportInfo")).isArray())
                             return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
                         QJsonObject &state = gw.state(kArea);
                         const QJsonObject refused = state.value(QStringLiteral("refuse")).toObject();
                         if (refused.contains(date))
                             return SandboxResponse::fail(QStringLiteral("0002"),
                                                          refused.value(date).toString());
                         QJsonObject days = state.value(QStringLiteral("days")).toObject();
                         days.insert(date, day);
                         state[QStringLiteral("days")] = days;
                         return SandboxResponse::ok();
                     });
}
