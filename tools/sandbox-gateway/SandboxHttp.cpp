#include "SandboxHttp.h"

QByteArray sandboxEnvelope(bool success, const QJsonValue &obj, const QString &errorCode,
                           const QString &errorMessage)
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), success);
    o.insert(QStringLiteral("errorCode"), errorCode.isNull() ? QJsonValue() : QJsonValue(errorCode));
    o.insert(QStringLiteral("errorMessage"),
             errorMessage.isNull() ? QJsonValue() : QJsonValue(errorMessage));
    o.insert(QStringLiteral("obj"), obj);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

SandboxResponse SandboxResponse::envelope(bool success, const QJsonValue &obj,
                                          const QString &errorCode, const QString &errorMessage,
                                          int status)
{
    SandboxResponse r;
    r.status = status;
    r.body = sandboxEnvelope(success, obj, errorCode, errorMessage);
    return r;
}

SandboxResponse SandboxResponse::ok(const QJsonValue &obj)
{
    return envelope(true, obj);
}

SandboxResponse SandboxResponse::fail(const QString &errorCode, const QString &errorMessage,
                                      int status)
{
    return envelope(false, QJsonValue(), errorCode, errorMessage, status);
}

SandboxResponse SandboxResponse::raw(const QByteArray &body, int status,
                                     const QByteArray &contentType)
{
    SandboxResponse r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

SandboxResponse SandboxResponse::notFound()
{
    return envelope(false, QJsonValue(), QStringLiteral("404"), QStringLiteral("not found"), 404);
}

SandboxFault SandboxFault::delay(int ms)
{
    SandboxFault f;
    f.delayMs = ms;
    return f;
}

SandboxFault SandboxFault::httpStatus(int status, const QByteArray &body)
{
    SandboxFault f;
    f.status = status;
    if (!body.isNull()) {
        f.replaceBody = true;
        f.body = body;
    }
    return f;
}

SandboxFault SandboxFault::rawBody(const QByteArray &body, int status)
{
    SandboxFault f;
    f.status = status;
    f.replaceBody = true;
    f.body = body;
    return f;
}

SandboxFault SandboxFault::truncated()
{
    SandboxFault f;
    f.truncate = true;
    return f;
}

SandboxFault SandboxFault::dropConnection()
{
    SandboxFault f;
    f.closeWithoutReply = true;
    return f;
}

SandboxFault SandboxFault::failure(const QString &errorCode, const QString &errorMessage)
{
    SandboxFault f;
    f.status = 200;
    f.replaceBody = true;
    f.body = sandboxEnvelope(false, QJsonValue(), errorCode,
                             errorMessage.isNull() ? QStringLiteral("操作失败") : errorMessage);
    return f;
}

SandboxFault SandboxFault::sessionExpired(int status)
{
    SandboxFault f;
    f.status = status;
    f.replaceBody = true;
    f.body = sandboxEnvelope(false, QJsonValue(), QString::fromLatin1(kSessionExpiredCode),
                             QStringLiteral("登录已失效，请重新登录"));
    return f;
}
