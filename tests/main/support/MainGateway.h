#pragma once

#include "MainFixtures.h"
#include "SandboxGateway.h"

// A TLS sandbox gateway on a free port; config.json of the application folder
// names it as the gateway and trusts its certificate.
inline bool startGateway(SandboxGateway &gateway, TestAppDir &app, bool trust = true)
{
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile()))
        return false;
    if (!gateway.listen())
        return false;
    QJsonObject pub{{"host", gateway.baseUrl()}};
    if (trust)
        pub.insert("caCertificates", QJsonArray{SandboxGateway::testCertificateFile()});
    return !writeTestConfig(app.path(), QJsonObject{{"public", pub}}).isEmpty();
}
