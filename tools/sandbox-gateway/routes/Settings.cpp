// The account page of the settings tab: logout, the link to the password
// page, and saving the account's business configuration.
//
// Tokens are those the login handed out (state("login")["tokens"], token ->
// user name, routes/Login.cpp); a logout forgets its token. The business
// configuration lives in state("startup")["businessConfig"], which
// "/kx_nqp_toolbox/toolBoxService/f21" (routes/Startup.cpp) reads back.
#include "SandboxGateway.h"

namespace {

const QString kLoginArea = QStringLiteral("login");
const QString kStartupArea = QStringLiteral("startup");

// The user name of a known token, empty otherwise.
QString userOfToken(SandboxGateway &gw, const QString &token)
{
    if (token.isEmpty())
        return QString();
    return gw.state(kLoginArea).value("tokens").toObject().value(token).toString();
}

SandboxResponse sessionGone()
{
    return SandboxResponse::fail(QStringLiteral("A0401"), QStringLiteral("登录已失效，请重新登录"));
}

} // namespace

void sandboxRoutes_Settings(SandboxGateway &gateway)
{
    // Logout: the token comes in the query, not as a header.
    gateway.addRoute("GET", QStringLiteral("/user/auth/logout"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString token = request.queryValue(QStringLiteral("token"));
                         if (userOfToken(gw, token).isEmpty())
                             return sessionGone();
                         QJsonObject &login = gw.state(kLoginArea);
                         QJsonObject tokens = login.value("tokens").toObject();
                         tokens.remove(token);
                         login["tokens"] = tokens;
                         return SandboxResponse::ok();
                     });

    // The web page where the account changes its password, for a known token.
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserCore/f11"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString token = request.queryValue(QStringLiteral("token"));
                         if (userOfToken(gw, token).isEmpty())
                             return sessionGone();
                         return SandboxResponse::ok(
                             QStringLiteral("https://www.lingtu.example.com/account/password?token=")
                             + token);
                     });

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
