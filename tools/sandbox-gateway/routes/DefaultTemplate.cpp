// The user's default order template: GET ".../sendOrderWaybill/f71" answers
// it, POST ".../sendOrderWaybill/f70" stores it for the user of the session.
//
// State of the "defaulttemplate" area (tests change it freely):
//   "templates":    user name → template object as last saved; a user without
//                   one gets the "startup" area's "defaultOrderTemplate"
//   "asString":     true: f71 answers "template" as the JSON text of the
//                   object instead of the object itself
//   "saveError":    a non-empty text: f70 refuses with this errorMessage
//                   ("success" false) and stores nothing
// Delays, non-JSON bodies and dropped connections come from the gateway's
// per-path faults.
#include "SandboxGateway.h"

#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("defaulttemplate");
const QString kStartupArea = QStringLiteral("startup");

} // namespace

void sandboxRoutes_DefaultTemplate(SandboxGateway &gateway)
{
    gateway.state(kArea) = QJsonObject{{"templates", QJsonObject{}}, {"asString", false}};

    // → obj {"template": object, or its JSON text when "asString"}.
    gateway.addRoute(
        "GET", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f71"),
        [](const SandboxRequest &request, SandboxGateway &gw) {
            const QString user = gw.userOfToken(QString::fromUtf8(request.header("token")));
            const QJsonObject &own = gw.state(kArea);
            const QJsonObject templates = own.value("templates").toObject();
            const QJsonValue stored = templates.contains(user)
                ? templates.value(user)
                : gw.state(kStartupArea).value("defaultOrderTemplate");
            if (own.value("asString").toBool() && stored.isObject())
                return SandboxResponse::ok(QJsonObject{
                    {"template", QString::fromUtf8(QJsonDocument(stored.toObject())
                                                       .toJson(QJsonDocument::Compact))}});
            return SandboxResponse::ok(QJsonObject{{"template", stored}});
        });

    // Body {"templateKey", "template": object, "remark"} → empty errorMessage.
    gateway.addRoute(
        "POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f70"),
        [](const SandboxRequest &request, SandboxGateway &gw) {
            QJsonObject &own = gw.state(kArea);
            const QString error = own.value("saveError").toString();
            if (!error.isEmpty())
                return SandboxResponse::fail(QStringLiteral("0001"), error);
            const QJsonObject body = request.jsonBody();
            const QString user = gw.userOfToken(QString::fromUtf8(request.header("token")));
            if (!body.value("template").isObject() || body.value("templateKey").toString().isEmpty())
                return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
            QJsonObject templates = own.value("templates").toObject();
            templates.insert(user, body.value("template"));
            own["templates"] = templates;
            return SandboxResponse::envelope(true, QJsonValue(), QStringLiteral(""),
                                             QStringLiteral(""));
        });
}
