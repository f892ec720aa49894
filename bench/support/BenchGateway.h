#pragma once

#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

// The shipped configuration with the sandbox gateway as host and its
// certificate trusted, written to path.
inline bool writeGatewayConfig(const QString &path, const SandboxGateway &gateway)
{
    QFile shipped(QStringLiteral(NQP_SOURCE_DIR "/resources/config.json"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QJsonObject config = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject pub = config.value(QStringLiteral("public")).toObject();
    pub.insert(QStringLiteral("host"), gateway.baseUrl());
    pub.insert(QStringLiteral("caCertificates"), QJsonArray{SandboxGateway::testCertificateFile()});
    config.insert(QStringLiteral("public"), pub);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(config).toJson()) > 0;
}

// Starts the gateway over TLS, loads a configuration written to configPath
// that names it, and opens a session with it, as the benches that talk to it
// begin; says on out what failed.
inline bool startBenchGateway(SandboxGateway &gateway, const QString &configPath, QTextStream &out)
{
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !gateway.listen()) {
        out << "cannot start the sandbox gateway\n";
        return false;
    }
    if (!writeGatewayConfig(configPath, gateway) || !JsonConfig::instance()->load(configPath)) {
        out << "cannot write or load config.json\n";
        return false;
    }
    g_sessionToken = QStringLiteral("bench-token");
    gateway.registerToken(g_sessionToken, QStringLiteral("bench"));
    return true;
}
