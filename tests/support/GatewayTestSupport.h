#pragma once

// For tests that link the sandbox gateway: starting it for a temporary
// application folder and leaving nothing of a test case behind.

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>

#include "SandboxGateway.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "database/DatabaseOperator.h"

// Starts the gateway on a free loopback port (TLS with the test certificate
// unless tls is false) and writes the folder's config.json so that it names
// the gateway and, when trust is true, trusts its certificate. Other settings
// come from the shipped file, merged with overrides.
inline bool startTestGateway(SandboxGateway &gateway, const QString &appDir, bool tls = true,
                             bool trust = true, QJsonObject overrides = {})
{
    if (tls && !gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile()))
        return false;
    if (!gateway.listen())
        return false;
    QJsonObject pub = overrides.value(QStringLiteral("public")).toObject();
    pub.insert(QStringLiteral("host"), gateway.baseUrl());
    if (trust)
        pub.insert(QStringLiteral("caCertificates"), QJsonArray{SandboxGateway::testCertificateFile()});
    overrides.insert(QStringLiteral("public"), pub);
    return !writeTestConfig(appDir, overrides).isEmpty();
}

// The gateway refuses a route that needs a session unless the token is one
// it handed out. A test whose client sends a token it never got from a login
// makes the gateway know it, as the session of userName.
inline void registerTestSession(SandboxGateway &gateway, const QString &token,
                                const QString &userName = QStringLiteral("tester"))
{
    gateway.registerToken(token, userName);
}

// The same, and token becomes the client's session token (g_sessionToken).
inline void startTestSession(SandboxGateway &gateway, const QString &token,
                             const QString &userName = QStringLiteral("tester"))
{
    registerTestSession(gateway, token, userName);
    g_sessionToken = token;
}

// Forgets the database connections of the process, so that the next test
// case opens its own files.
inline void dropDatabaseConnections()
{
    for (const char *name : {DatabaseOperator::systemConnectionName(), DatabaseOperator::userConnectionName(),
                             DatabaseOperator::userConfigConnectionName()})
        if (QSqlDatabase::contains(QLatin1String(name)))
            QSqlDatabase::removeDatabase(QLatin1String(name));
}

// Points the configuration at a gateway that does not exist, so that nothing
// of a finished test case reaches the next one.
inline void forgetTestGateway(TestAppDir &appDir)
{
    const QString path = appDir.write("empty.json", "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}");
    JsonConfig::instance()->load(path);
}
