// The account-security steps around the login (SMS codes, phone binding,
// account upgrade) and the authorisation that exports ask for (second-level
// password or SMS code of the parent account).
//
// State "security":
//   smsCode         the code every SMS request "sends" (the demo's phone shows it)
//   secondPassword  the parent account's second-level password
//   boundPhone      the number bound by login/f100
//   profilePhone    the number saved by login/f40
//   merged          "1" after an upgrade, "0" after a skip (login/f13)
//   smsRequests     how many codes were requested
#include "SandboxGateway.h"

namespace {

const QString kArea = QStringLiteral("security");

QJsonObject initialState()
{
    return QJsonObject{{"smsCode", "246810"},
                       {"secondPassword", "Parent#2024"},
                       {"boundPhone", ""},
                       {"profilePhone", ""},
                       {"merged", ""},
                       {"smsRequests", 0}};
}

SandboxResponse codeSent(SandboxGateway &gw)
{
    QJsonObject &s = gw.state(kArea);
    s["smsRequests"] = s.value("smsRequests").toInt() + 1;
    return SandboxResponse::ok();
}

bool codeMatches(SandboxGateway &gw, const QString &code)
{
    return !code.isEmpty() && code == gw.state(kArea).value("smsCode").toString();
}

SandboxResponse wrongCode()
{
    return SandboxResponse::fail(QStringLiteral("A0012"), QStringLiteral("验证码错误或已失效"));
}

} // namespace

void sandboxRoutes_Security(SandboxGateway &gateway)
{
    gateway.state(kArea) = initialState();

    // SMS code to a phone number: the login's verification (no session yet)
    // and the phone binding.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f70"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         if (request.jsonBody().value("userName").toString().isEmpty())
                             return SandboxResponse::fail(QStringLiteral("A0011"), QStringLiteral("手机号不能为空"));
                         return codeSent(gw);
                     },
                     SandboxGateway::Access::Public);

    // Binding the phone of the logged-in account.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f100"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QJsonObject body = request.jsonBody();
                         const QString phone = body.value("phoneNumber").toString();
                         if (phone.isEmpty())
                             return SandboxResponse::fail(QStringLiteral("A0011"), QStringLiteral("手机号不能为空"));
                         if (!codeMatches(gw, body.value("smsCode").toString()))
                             return wrongCode();
                         gw.state(kArea)["boundPhone"] = phone;
                         return SandboxResponse::ok();
                     });

    // Profile completion after "A0009", before any session: code by GET, save by POST.
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_authority/login/f30/{phone}"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         if (request.pathParams.value("phone").size() != 11)
                             return SandboxResponse::fail(QStringLiteral("A0011"), QStringLiteral("手机号格式不正确"));
                         return codeSent(gw);
                     },
                     SandboxGateway::Access::Public);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f40"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QJsonObject body = request.jsonBody();
                         if (!codeMatches(gw, body.value("smsCode").toString()))
                             return wrongCode();
                         gw.state(kArea)["profilePhone"] = body.value("telphone").toString();
                         return SandboxResponse::ok();
                     },
                     SandboxGateway::Access::Public);

    // Account upgrade: "isMerge" "1" upgrades, "0" skips.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f13"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString merge = request.jsonBody().value("isMerge").toString();
                         if (merge != QLatin1String("0") && merge != QLatin1String("1"))
                             return SandboxResponse::fail(QStringLiteral("A0013"), QStringLiteral("参数错误"));
                         gw.state(kArea)["merged"] = merge;
                         return SandboxResponse::ok();
                     });

    // Export authorisation of the order pages and of the address book.
    const auto checkPassword = [](const SandboxRequest &request, SandboxGateway &gw) {
        const QString expected = SandboxGateway::md5Hex(gw.state(kArea).value("secondPassword").toString().toUtf8());
        if (request.pathParams.value("digest") != expected)
            return SandboxResponse::fail(QStringLiteral("B0101"), QStringLiteral("二级密码错误"));
        return SandboxResponse::ok();
    };
    const auto checkCode = [](const SandboxRequest &request, SandboxGateway &gw) {
        if (!codeMatches(gw, request.pathParams.value("code")))
            return wrongCode();
        return SandboxResponse::ok();
    };
    const auto sendCode = [](const SandboxRequest &, SandboxGateway &gw) { return codeSent(gw); };
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10/{digest}"), checkPassword);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f80"), sendCode);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81/{code}"), checkCode);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f61"), sendCode);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f60/{code}"), checkCode);
}
