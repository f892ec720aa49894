#include "GatewayReply.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"

GatewayReply GatewayReply::read(const QByteArray &body)
{
    GatewayReply reply;
    if (body.isEmpty())
        return reply; // Empty
    reply.kind = Malformed;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        reply.parseError = error.errorString();
        return reply;
    }
    if (!doc.isObject())
        return reply;
    reply.envelope = doc.object();
    const QJsonObject &e = reply.envelope;
    reply.complete = true;
    for (const char *key : {"success", "errorCode", "errorMessage", "obj"})
        if (!e.contains(QLatin1String(key)))
            reply.complete = false;
    reply.errorCode = jsonNumberOrText(e.value(QLatin1String("errorCode")));
    reply.errorMessage = replyText(e, QStringLiteral("errorMessage"));
    reply.obj = e.value(QLatin1String("obj"));

    // A "success" of another type would read as a refusal, and a refusal
    // without a text would put up an empty box.
    const QJsonValue success = e.value(QLatin1String("success"));
    if (!success.isBool())
        return reply;
    if (success.toBool())
        reply.kind = Accepted;
    else if (e.value(QLatin1String("errorMessage")).isString())
        reply.kind = Refused;
    return reply;
}

// Both readers take what the gateway sends either way (ReplyValues.h): a
// text reads a number as its digits, a number reads a text that holds one;
// null, a missing key and every other type give the default.
QString replyText(const QJsonObject &obj, const QString &key)
{
    return jsonText(obj.value(key));
}

int replyNumber(const QJsonObject &obj, const QString &key, int defaultValue)
{
    return jsonInt(obj.value(key), defaultValue);
}
