#pragma once

// The gateway reply variants every reader of the envelope is tried with:
// accepted, refused, malformed (no JSON, no object, missing or mistyped keys)
// and empty. Each test adds them as rows with addReplyVariantRows() and reads
// the columns "body" (QByteArray), "kind" (int, a GatewayReply::Kind) and
// "complete" (bool: all four keys present).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

#include "communication/GatewayReply.h"

struct ReplyVariant
{
    const char *name;
    const char *body;
    GatewayReply::Kind kind;
    bool complete;
};

inline const QVector<ReplyVariant> &replyVariants()
{
    static const QVector<ReplyVariant> variants{
        {"accepted", R"({"success":true,"errorCode":"","errorMessage":"","obj":null})",
         GatewayReply::Accepted, true},
        // An accepted reply does not show its message: any value will do there.
        {"accepted, null message and code",
         R"({"success":true,"errorCode":null,"errorMessage":null,"obj":{}})", GatewayReply::Accepted,
         true},
        {"accepted without obj", R"({"success":true,"errorCode":"","errorMessage":""})",
         GatewayReply::Accepted, false},
        {"refused", R"({"success":false,"errorCode":"B1","errorMessage":"停用","obj":null})",
         GatewayReply::Refused, true},
        {"refused, numeric code", R"({"success":false,"errorCode":9020,"errorMessage":"停用","obj":null})",
         GatewayReply::Refused, true},
        {"empty", "", GatewayReply::Empty, false},
        {"not json", "<html>", GatewayReply::Malformed, false},
        {"truncated", R"({"success":true,"errorCode":"","errorMe)", GatewayReply::Malformed, false},
        {"array", "[1,2]", GatewayReply::Malformed, false},
        {"empty object", "{}", GatewayReply::Malformed, false},
        {"success as text", R"({"success":"true","errorCode":"","errorMessage":"","obj":{}})",
         GatewayReply::Malformed, true},
        {"success as number", R"({"success":1,"errorCode":"","errorMessage":"","obj":{}})",
         GatewayReply::Malformed, true},
        {"success null", R"({"success":null,"errorCode":"","errorMessage":"","obj":{}})",
         GatewayReply::Malformed, true},
        {"refusal, message a number", R"({"success":false,"errorCode":"B1","errorMessage":404,"obj":null})",
         GatewayReply::Malformed, true},
        {"refusal, message null", R"({"success":false,"errorCode":"B1","errorMessage":null,"obj":null})",
         GatewayReply::Malformed, true},
        {"refusal, message an object",
         R"({"success":false,"errorCode":"B1","errorMessage":{"text":"x"},"obj":null})",
         GatewayReply::Malformed, true},
        {"refusal without message", R"({"success":false,"errorCode":"B1","obj":null})",
         GatewayReply::Malformed, false},
    };
    return variants;
}

// Adds the columns "body", "kind" and "complete" and one row per variant.
inline void addReplyVariantRows()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("complete");
    for (const ReplyVariant &v : replyVariants())
        QTest::newRow(v.name) << QByteArray(v.body) << int(v.kind) << v.complete;
}

// The variant's body with "obj" set to the given payload, when the body is a
// JSON object; any other body as it is. A reader that takes the payload of a
// variant other than an accepted one lets a bad reply change local data.
inline QByteArray replyVariantWithObj(const QByteArray &body, const QJsonValue &obj)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return body;
    QJsonObject object = doc.object();
    object.insert(QStringLiteral("obj"), obj);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
