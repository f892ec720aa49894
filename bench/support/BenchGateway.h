#pragma once

#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"

#include <QElapsedTimer>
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

// What the add route of answerAddsWithoutKeeping() did: the ids it gave,
// and the pages it answered with the time it took for them.
struct BenchAddAnswers
{
    int ids = 0;
    int pages = 0;
    qint64 ns = 0;
};

// Makes the gateway's add route at path answer as the gateway does (an id
// prefix + number for every entry, in "failuresList") without keeping the
// entries or its request log, so that neither a large book's answers nor the
// gateway's memory weigh on the client measured.
inline void answerAddsWithoutKeeping(SandboxGateway &gateway, const QString &path,
                                     const QString &prefix, BenchAddAnswers &answers)
{
    gateway.wrapRoute("POST", path, [&answers, prefix](SandboxGateway::Handler) {
        return [&answers, prefix](const SandboxRequest &request, SandboxGateway &gw) {
            QElapsedTimer timer;
            timer.start();
            QJsonArray results;
            for (const QJsonValue &entry : QJsonDocument::fromJson(request.body).array())
                results.append(QJsonObject{
                    {"localSeqId", entry.toObject().value(QStringLiteral("localSeqId"))},
                    {"seqId", prefix + QString::number(++answers.ids)},
                    {"errorMessage", QString()}});
            SandboxResponse response = SandboxResponse::ok(QJsonObject{{"failuresList", results}});
            answers.ns += timer.nsecsElapsed();
            ++answers.pages;
            gw.clearRequests();
            return response;
        };
    });
}
