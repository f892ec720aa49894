#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>

// One HTTP request as the sandbox gateway received it.
struct SandboxRequest
{
    QByteArray method;              // "GET", "POST", ...
    QString path;                   // decoded path, without the query
    QString query;                  // the raw query text after "?", empty when none
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHash<QString, QString> pathParams; // "{name}" parts of the matched route
    bool tls = false;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QString queryValue(const QString &key) const { return QUrlQuery(query).queryItemValue(key); }
    // The body as a JSON object (empty when it is none).
    QJsonObject jsonBody() const { return QJsonDocument::fromJson(body).object(); }
};

// One reply of the gateway.
struct SandboxResponse
{
    int status = 200;
    QByteArray contentType = "application/json;charset=UTF-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent this long after the route acted, as a reply the network holds
    // (a delay fault of the path, when longer, wins).
    int holdMs = 0;

    // The courier's reply envelope {"success","errorCode","errorMessage","obj"}.
    static SandboxResponse envelope(bool success, const QJsonValue &obj = QJsonValue(),
                                    const QString &errorCode = QString(),
                                    const QString &errorMessage = QString(), int status = 200);
    static SandboxResponse ok(const QJsonValue &obj = QJsonValue());
    static SandboxResponse fail(const QString &errorCode, const QString &errorMessage,
                                int status = 200);
    static SandboxResponse raw(const QByteArray &body, int status = 200,
                               const QByteArray &contentType = "application/octet-stream");
    static SandboxResponse notFound();
    // A request the gateway cannot read: HTTP 400 with the envelope, code "400".
    static SandboxResponse badRequest(const QString &reason);
    // The session-expired answer: HTTP 401 with the envelope and code "09020102".
    static SandboxResponse sessionExpired();
};

// Splits the bytes that arrive on one connection into requests, one after
// another (keep-alive, pipelining). A request is refused, and the connection
// is then of no further use, when its request line is malformed, its head is
// longer than kMaxHeadBytes, its Content-Length is not a plain decimal number
// or exceeds kMaxBodyBytes, it carries a body of unknown length (POST, PUT or
// PATCH without Content-Length and not chunked), or its chunked body is
// malformed or too long, or more than kMaxHeadBytes + kMaxBodyBytes wait
// unread on the connection (a chunked body counts with its framing).
class SandboxRequestParser
{
public:
    // The request line and the header fields together.
    static constexpr int kMaxHeadBytes = 64 * 1024;
    // The biggest body the client sends is an order batch or a base64
    // picture, a few MiB; this leaves room for every real one.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

    enum Result {
        NeedMore, // no whole request yet
        Ready,    // *request and *keepAlive are set, its bytes consumed
        Refused   // refusal() says why; every later call answers Refused too
    };

    void append(const QByteArray &bytes);
    Result next(SandboxRequest *request, bool *keepAlive);
    QString refusal() const { return m_refusal; }
    bool isRefused() const { return !m_refusal.isNull(); }

private:
    Result refuse(const QString &reason);
    // Finds the end of a chunked body starting at `from`: NeedMore, Ready
    // (with *end just past it and *body its content) or Refused.
    Result chunkedBody(int from, int *end, QByteArray *body);

    QByteArray m_buffer;
    QString m_refusal;
};

// The reply envelope as JSON text.
QByteArray sandboxEnvelope(bool success, const QJsonValue &obj, const QString &errorCode,
                           const QString &errorMessage);

// A fault scripted for one path. Fields combine: a late act, a delay, then a
// reply that is either the handler's, or replaced by a status, a raw body or
// an envelope.
struct SandboxFault
{
    // The route acts on the request this long after it came, as a gateway
    // whose queue holds it does; the reply (if any) follows. The act happens
    // also when the client has given up and closed the connection meanwhile.
    int actAfterMs = 0;
    int delayMs = 0;          // wait this long before answering (after the act)
    int status = 0;           // 0: keep the handler's status
    bool replaceBody = false; // send `body` instead of the handler's body
    QByteArray body;
    bool truncate = false;    // announce the whole body, send half, close the connection
    bool closeWithoutReply = false; // close the connection without a reply
    int remaining = -1;       // how many requests it applies to; -1: until cleared
    // Applied to the handler's body (after the route acted): a reply of the
    // real shape with one value changed, as a proxy between would send it.
    std::function<QByteArray(const QByteArray &)> rewrite;

    // The session-expired code the gateway answers for an outdated token.
    static constexpr const char *kSessionExpiredCode = "09020102";

    static SandboxFault delay(int ms);
    // Acts ms after the request came, and answers then.
    static SandboxFault actLate(int ms);
    static SandboxFault httpStatus(int status, const QByteArray &body = QByteArray());
    static SandboxFault rawBody(const QByteArray &body, int status = 200);
    static SandboxFault truncated();
    static SandboxFault dropConnection();
    // {"success": false, "errorCode": code, ...} with HTTP 200.
    static SandboxFault failure(const QString &errorCode, const QString &errorMessage = QString());
    // The envelope with "09020102" on a failed reply (HTTP 401 unless told).
    static SandboxFault sessionExpired(int status = 401);
    // The handler's reply JSON object as `edit` leaves it (a body that is no
    // object is passed on as it is).
    static SandboxFault rewritten(std::function<void(QJsonObject &)> edit);

    SandboxFault &times(int n)
    {
        remaining = n;
        return *this;
    }
};

Q_DECLARE_METATYPE(SandboxFault)
