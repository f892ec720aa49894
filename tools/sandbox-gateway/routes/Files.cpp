// File downloads: "/files/<name>" serves what SandboxGateway::addFile stored.
// The links come in replies and are fetched without the token.
#include "SandboxGateway.h"

void sandboxRoutes_Files(SandboxGateway &gateway)
{
    gateway.addRoute("GET", QStringLiteral("/files/*"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString name = request.pathParams.value(QStringLiteral("*"));
                         if (!gw.hasFile(name))
                             return SandboxResponse::raw("not found", 404, "text/plain");
                         return SandboxResponse::raw(gw.file(name));
                     },
                     SandboxGateway::Access::Public, SandboxGateway::Body::Raw);
}
