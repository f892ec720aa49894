#pragma once

#include "SandboxGateway.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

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
