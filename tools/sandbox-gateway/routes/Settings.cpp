// The account page of the settings tab: logout, the link to the password
// page, and saving the account's business configuration.
//
// Logout and the password page carry the token in the query, not as a
// header; a logout forgets its token. The business
// configuration lives in state("startup")["businessConfig"], which
// "/kx_nqp_toolbox/toolBoxService/f21" (routes/Startup.cpp) reads back.
#include "SandboxGateway.h"

namespace {

const QString kStartupArea = QStringLiteral("startup");

} // namespace

void sandboxRoutes_Settings(SandboxGateway &gateway)
{
    // Logout: the token comes in the query, not as a header.
    gateway.addRoute("GET", QStringLiteral("/user/auth/logout"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         gw.forgetToken(request.queryValue(QStringLiteral("token")));
                         return SandboxResponse::ok();
                     },
                     SandboxGateway::Access::SessionInQuery);

    // The web page where the account changes its password, for a known token.
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserCore/f11"),
                     [](const SandboxRequest &request, SandboxGateway &) {
                         return SandboxResponse::ok(
                             QStringLiteral("https://www.lingtu.example.com/account/password?token=")
                             + request.queryValue(QStringLiteral("token")));
                     },
                     SandboxGateway::Access::SessionInQuery);

    // Saving the business configuration: the posted keys replace the stored ones.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QJsonDocument doc = QJsonDocument::fromJson(request.body);
                         if (!doc.isObject() || doc.object().isEmpty())
                             return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
                         QJsonObject &startup = gw.state(kStartupArea);
                         QJsonObject config = startup.value("businessConfig").toObject();
                         const QJsonObject posted = doc.object();
                         for (auto it = posted.begin(); it != posted.end(); ++it)
                             config.insert(it.key(), it.value());
                         startup["businessConfig"] = config;
                         return SandboxResponse::ok();
                     });
}
