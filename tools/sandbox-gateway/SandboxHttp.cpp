/*
 * Builds the gateway's replies and scripted faults, and cuts the bytes of a connection into
 * requests. Envelope replies and the faults that imitate a failure both go through
 * sandboxEnvelope, so they have the same shape. The fault factories only fill in fields; nothing
 * here waits, cuts a reply or closes a connection. For the parser, append() adds bytes and next()
 * takes one request off the front, so next() is to be called again until it answers NeedMore.
 * Bytes are consumed only with a whole request, and a refusal is final.
 */
#include "SandboxHttp.h"

#include <QUrl>

QByteArray sandboxEnvelope(bool success, const QJsonValue &obj, const QString &errorCode,
                           const QString &errorMessage)
{
    QJsonObject o;
    o.insert(QStringLiteral("success"), success);
    // A null string becomes JSON null, while an empty but non-null one is sent as "". ok() gives
    // neither text, so both fields are null on success.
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

SandboxFault SandboxFault::actLate(int ms)
{
    SandboxFault f;
    f.actAfterMs = ms;
    return f;
}

SandboxFault SandboxFault::httpStatus(int status, const QByteArray &body)
{
    SandboxFault f;
    f.status = status;
    // Null means keep the handler's body. An empty but non-null array replaces it with nothing,
    // hence isNull() and not isEmpty().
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
    // Set outright, because 0 would keep the handler's status.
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
    // Only the body is borrowed, so the status asked for may differ from that response's own 401.
    f.body = SandboxResponse::sessionExpired().body;
    return f;
}

SandboxFault SandboxFault::rewritten(std::function<void(QJsonObject &)> edit)
{
    SandboxFault f;
    // The closure holds its own copy of edit, since it runs after this function has returned.
    f.rewrite = [edit](const QByteArray &body) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // Text that does not parse gives a null document, so it leaves here unchanged, as an array
        // does.
        if (!doc.isObject())
            return body;
        QJsonObject object = doc.object();
        edit(object);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    return f;
}

SandboxResponse SandboxResponse::badRequest(const QString &reason)
{
    return envelope(false, QJsonValue(), QStringLiteral("400"), reason, 400);
}

SandboxResponse SandboxResponse::sessionExpired()
{
    return envelope(false, QJsonValue(), QString::fromLatin1(SandboxFault::kSessionExpiredCode),
                    QStringLiteral("登录已失效，请重新登录"), 401);
}

namespace {

// Stricter than toLongLong(), which also accepts a sign: "+5" and "-1" fail here, and so does an
// empty text.
bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Keeps out the sign and the "0x" prefix that toLongLong() accepts in base 16.
bool isHex(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

void SandboxRequestParser::append(const QByteArray &bytes)
{
    if (isRefused())
        return;
    m_buffer += bytes;
    // The limit is 65536 + 67108864 = 67174400 bytes for everything waiting, so pipelined requests
    // share it.
    if (m_buffer.size() > kMaxHeadBytes + kMaxBodyBytes)
        refuse(QStringLiteral("too much data waiting on the connection"));
}

SandboxRequestParser::Result SandboxRequestParser::refuse(const QString &reason)
{
    // The first reason stands. It must not be a null string, because isRefused() tests for nothing
    // else.
    if (!isRefused())
        m_refusal = reason;
    m_buffer.clear();
    return Refused;
}

SandboxRequestParser::Result SandboxRequestParser::next(SandboxRequest *request, bool *keepAlive)
{
    if (isRefused())
        return Refused;
    const int headEnd = m_buffer.indexOf("\r\n\r\n");
    // Without the blank line the head may still be arriving, so the buffer's size is all there is
    // to measure.
    if (headEnd < 0)
        return m_buffer.size() > kMaxHeadBytes ? refuse(QStringLiteral("request head too long"))
                                               : NeedMore;
    // An overlong head whose blank line arrived together with the rest gets past the test above.
    if (headEnd > kMaxHeadBytes)
        return refuse(QStringLiteral("request head too long"));

    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Two spaces in a row yield an empty part, so the count is no longer 3 and the line is
    // refused.
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || !requestLine.at(1).startsWith('/')
        || !requestLine.at(2).startsWith("HTTP/1."))
        return refuse(QStringLiteral("malformed request line"));

    SandboxRequest r;
    r.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const int q = target.indexOf('?');
    // Decoded only after the cut at "?", so an encoded one stays in the path: "/a%3Fb?x=1" gives
    // path "/a?b" and query "x=1".
    r.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
    r.query = q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // A line with no colon, or with no name before it, is skipped and does not refuse the
        // request.
        if (colon <= 0)
            continue;
        r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }

    const int bodyStart = headEnd + 4;
    int end = bodyStart;
    if (r.hasHeader("transfer-encoding")) {
        if (r.header("transfer-encoding").toLower() != "chunked")
            return refuse(QStringLiteral("unsupported Transfer-Encoding"));
        if (r.hasHeader("content-length"))
            return refuse(QStringLiteral("both Content-Length and Transfer-Encoding"));
        const Result chunked = chunkedBody(bodyStart, &end, &r.body);
        if (chunked != Ready)
            return chunked;
    } else if (r.hasHeader("content-length")) {
        const QByteArray text = r.header("content-length");
        bool ok = false;
        const qint64 length = text.toLongLong(&ok);
        if (!isDecimal(text) || !ok)
            return refuse(QStringLiteral("invalid Content-Length"));
        // Must come before the casts to int below; a length up to 67108864 fits.
        if (length > kMaxBodyBytes)
            return refuse(QStringLiteral("body longer than %1 bytes").arg(kMaxBodyBytes));
        // Nothing has been consumed yet, so the next call reads the head again from the start.
        if (m_buffer.size() - bodyStart < length)
            return NeedMore;
        end = bodyStart + int(length);
        r.body = m_buffer.mid(bodyStart, int(length));
    } else {
        // Any other method without a length, such as GET, counts as having no body, and end stays
        // at bodyStart.
        const QByteArray method = r.method.toUpper();
        if (method == "POST" || method == "PUT" || method == "PATCH")
            return refuse(QStringLiteral("Content-Length required"));
    }

    // What follows end belongs to the next request. The request line was split into copies, so it
    // can still be read after this.
    m_buffer.remove(0, end);
    *keepAlive = requestLine.at(2) == "HTTP/1.1" && r.header("connection").toLower() != "close";
    *request = std::move(r);
    return Ready;
}

// Starts over at `from` on each call and leaves the bytes in m_buffer for next() to remove. With
// from = 100, "4\r\nWiki\r\n0\r\n\r\n" records the chunk {103, 4}, finds the last size line at 109
// and sets *end to 114.
SandboxRequestParser::Result SandboxRequestParser::chunkedBody(int from, int *end, QByteArray *body)
{
    // Walk the chunk sizes first; the content is copied once the body is whole.
    QList<QPair<int, int>> chunks;
    qint64 total = 0;
    int pos = from;
    for (;;) {
        const int lineEnd = m_buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return m_buffer.size() - pos > 1024 ? refuse(QStringLiteral("malformed chunk size"))
                                                 : NeedMore;
        QByteArray sizeText = m_buffer.mid(pos, lineEnd - pos);
        const int extension = sizeText.indexOf(';');
        // Chunk extensions are dropped: "1A;name=x" leaves "1A", which is 26 bytes.
        if (extension >= 0)
            sizeText.truncate(extension);
        sizeText = sizeText.trimmed();
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok, 16);
        // Fifteen hex digits stay below 2^60, so adding one size to a total within the limit
        // cannot overflow qint64.
        if (!isHex(sizeText) || sizeText.size() > 15 || !ok)
            return refuse(QStringLiteral("malformed chunk size"));
        total += size;
        // Tested on the announced size, before waiting for the content and before size is cast to
        // int.
        if (total > kMaxBodyBytes)
            return refuse(QStringLiteral("body longer than %1 bytes").arg(kMaxBodyBytes));
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailer fields, if any, then an empty line.
            if (m_buffer.size() - pos < 2)
                return NeedMore;
            // "0\r\n\r\n" ends the body here. Otherwise trailer fields follow, which are skipped
            // up to their blank line and not added to the headers.
            if (m_buffer.mid(pos, 2) == "\r\n") {
                pos += 2;
            } else {
                const int trailerEnd = m_buffer.indexOf("\r\n\r\n", pos);
                if (trailerEnd < 0)
                    return NeedMore;
                pos = trailerEnd + 4;
            }
            break;
        }
        // The 2 is for the line end after the content, which has to be there before it can be
        // checked.
        if (m_buffer.size() - pos < size + 2)
            return NeedMore;
        if (m_buffer.mid(pos + int(size), 2) != "\r\n")
            return refuse(QStringLiteral("malformed chunk"));
        // Offsets into m_buffer, valid because the buffer is not changed before the copy below.
        chunks.append({pos, int(size)});
        pos += int(size) + 2;
    }
    body->clear();
    body->reserve(int(total));
    for (const auto &chunk : qAsConst(chunks))
        body->append(m_buffer.constData() + chunk.first, chunk.second);
    *end = pos;
    return Ready;
}
