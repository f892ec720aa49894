/*
 * Runs an HTTP server in memory for clients under test. An accepted socket gets a connection
 * object, which feeds its bytes to a parser and passes each complete request to the gateway; the
 * gateway matches a route, logs the request, runs the handler and hands the reply, changed by a
 * scripted fault if one is set, back to the connection. While a reply is held back the connection
 * is marked busy, which keeps replies in request order. Handlers share JSON data kept per area,
 * and the login area also holds the session tokens. TLS has to be enabled before listening. The
 * free functions at the end serve route handlers: print counts, order lookup and the gateway's
 * clock.
 */
#include "SandboxGateway.h"
#include "SandboxOrders.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <atomic>

// Accepts plain or TLS connections.
class SandboxServer : public QTcpServer
{
public:
    explicit SandboxServer(SandboxGateway *gateway) : QTcpServer(gateway) {}
    // Read anew for each incoming connection; enableTls() fills all three together.
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Sockets are made children of the server, which is how close() finds them. If the
        // descriptor cannot be taken over, the socket is deleted and the connection never reaches
        // the gateway.
        if (!tls) {
            auto *socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            addPendingConnection(socket);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate, key and protocol have to be set before startServerEncryption(), since the
        // handshake uses them. VerifyNone means that the client is not asked for a certificate of
        // its own.
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

// One client connection: parses requests one after another (keep-alive) and
// answers them in order.
class SandboxConnection : public QObject
{
public:
    // Being a child of its socket, the object dies with it: disconnected deletes the socket, and
    // that deletes the connection. Code that waits on a timer therefore holds it through a
    // QPointer.
    SandboxConnection(SandboxGateway *gateway, QTcpSocket *socket, bool tls)
        : QObject(socket), m_gateway(gateway), m_socket(socket), m_tls(tls)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            acknowledgeAtOnce();
            // Bytes are taken in even while a reply is pending; processBuffer() then leaves them
            // in the parser until finishReply().
            m_parser.append(m_socket->readAll());
            processBuffer();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpSocket *socket() const { return m_socket; }

    // Qt's HTTP client sends a request's head and body in two small segments
    // without TCP_NODELAY, so the body waits for the ACK of the head; a
    // delayed ACK would hold every POST back by some 40 ms. Linux clears the
    // quick-ACK mode by itself, so it is set again on every read.
    void acknowledgeAtOnce()
    {
#ifdef TCP_QUICKACK
        const int on = 1;
        ::setsockopt(int(m_socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
    }

    // Writes one reply, with a null fault meaning none. disconnectFromHost() closes only after the
    // written data has gone out, so it may directly follow a write.
    void send(const SandboxResponse &response, const SandboxFault *fault, bool keepAlive)
    {
        if (fault && fault->closeWithoutReply) {
            m_socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                          + reason(response.status) + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        // Counts the full body even when the fault truncates it: of 100 bytes the header announces
        // 100, 50 are sent and the connection closes, so the client sees a short read.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        // As a real server: the time it answered, by its own clock.
        head += "Date: "
                + QLocale::c()
                      .toString(QDateTime::fromMSecsSinceEpoch(sandboxNowMSecs(), Qt::UTC),
                                QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                      .toLatin1()
                + "\r\n";
        // Headers set by the route come after the standard ones and are added, not merged.
        for (const auto &h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        const bool truncate = fault && fault->truncate;
        head += (keepAlive && !truncate) ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        if (truncate) {
            m_socket->write(response.body.left(response.body.size() / 2));
            m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(response.body);
        if (!keepAlive)
            m_socket->disconnectFromHost();
    }

    // Frees the connection after a held reply. Requests that arrived meanwhile already sit in the
    // parser and may trigger no further readyRead, so the buffer has to be processed again here;
    // the zero timer does that from the event loop instead of inside the sending call.
    void finishReply()
    {
        m_busy = false;
        QTimer::singleShot(0, this, [this] { processBuffer(); });
    }

    void setBusy() { m_busy = true; }

private:
    // A status without its own text still gives a complete status line, such as "HTTP/1.1 418
    // Status".
    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    // Handles the complete requests in the buffer one by one. handle() may set m_busy through
    // setBusy(), which ends the loop and leaves later requests unparsed, so that no reply
    // overtakes the one being held.
    void processBuffer()
    {
        while (!m_busy) {
            SandboxRequest request;
            bool keepAlive = true;
            switch (m_parser.next(&request, &keepAlive)) {
            case SandboxRequestParser::NeedMore:
                return;
            case SandboxRequestParser::Refused:
                refuse();
                return;
            case SandboxRequestParser::Ready:
                break;
            }
            request.tls = m_tls;
            // Has to be set before handle(), which reads it through keepAlive() and carries the
            // value along to the reply.
            m_keepAlive = keepAlive;
            m_gateway->handle(this, request);
        }
    }

    // A request that cannot be read ends the connection: what follows it on
    // the wire cannot be told apart from its body.
    void refuse()
    {
        // Bytes arriving after the refusal can lead here again; the flag limits the connection to
        // one 400 reply.
        if (m_refused)
            return;
        m_refused = true;
        send(SandboxResponse::badRequest(m_parser.refusal()), nullptr, false);
    }

public:
    bool keepAlive() const { return m_keepAlive; }

private:
    SandboxGateway *m_gateway;
    // Also the parent of this object, so the pointer is valid for as long as the object lives.
    QTcpSocket *m_socket;
    bool m_tls;
    // True while a request waits for its act or its reply.
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_refused = false;
    // Keeps the bytes of incomplete requests, and of those that wait while m_busy is set.
    SandboxRequestParser m_parser;
};

// The routes are registered last, because their registration already calls back into this gateway.
SandboxGateway::SandboxGateway(QObject *parent) : QObject(parent), m_server(new SandboxServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SandboxGateway::onNewConnection);
    registerAllSandboxRoutes(*this);
}

// Cuts the sockets while the gateway's members still exist; the server is a child object and is
// deleted only afterwards, by the QObject base.
SandboxGateway::~SandboxGateway()
{
    close();
}

// Loads and checks everything before assigning anything, so a failure leaves the gateway as it
// was. The key is read as an RSA key in PEM form.
bool SandboxGateway::enableTls(const QString &certificateFile, const QString &keyFile)
{
    QFile certFile(certificateFile);
    QFile keyFileHandle(keyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFileHandle.open(QIODevice::ReadOnly))
        return false;
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFileHandle, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return false;
    m_certificate = certificate;
    m_key = key;
    m_tls = true;
    m_server->tls = true;
    m_server->certificate = certificate;
    m_server->key = key;
    return true;
}

QString SandboxGateway::testCertificateFile()
{
    return QStringLiteral(NQP_SANDBOX_CERT_FILE);
}

QString SandboxGateway::testKeyFile()
{
    return QStringLiteral(NQP_SANDBOX_KEY_FILE);
}

bool SandboxGateway::listen(quint16 port, const QHostAddress &address)
{
    return m_server->listen(address, port);
}

// Closing the server only stops new connections, so the open sockets are aborted one by one, which
// drops data not yet sent. The search for QTcpSocket finds TLS sockets too, as QSslSocket derives
// from it.
void SandboxGateway::close()
{
    m_server->close();
    const auto sockets = m_server->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

bool SandboxGateway::isListening() const
{
    return m_server->isListening();
}

quint16 SandboxGateway::port() const
{
    return m_server->serverPort();
}

QString SandboxGateway::baseUrl() const
{
    QHostAddress address = m_server->serverAddress();
    QString host = address.toString();
    // A client cannot use a wildcard address as its host, so these cases name the loopback
    // address. Before listen() the address is null and the port 0.
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address.isNull())
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("%1://%2:%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port());
}

// Empty parts are dropped, so "/a//b/" and "/a/b" give the same segments, for patterns and request
// paths alike.
static QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void SandboxGateway::addRoute(const QByteArray &method, const QString &pattern, Handler handler,
                              Access access, Body body)
{
    Route route;
    route.method = method.toUpper();
    route.access = access;
    route.body = body;
    route.pattern = pattern;
    route.segments = splitPath(pattern);
    if (!route.segments.isEmpty() && route.segments.last() == QLatin1String("*")) {
        route.prefix = true;
        route.segments.removeLast();
    }
    for (const QString &s : qAsConst(route.segments))
        if (!s.startsWith(QLatin1Char('{')))
            ++route.literals;
    route.handler = std::move(handler);
    // The pattern text and the upper-cased method identify a route. A second registration takes
    // over the old one's place in the list, access and body kind included, so the pair stays
    // unique, which wrapRoute() relies on.
    for (Route &existing : m_routes) {
        if (existing.method == route.method && existing.pattern == route.pattern) {
            existing = std::move(route);
            return;
        }
    }
    m_routes.append(std::move(route));
}

// Tries every route and keeps the one with the highest score. The pointer leads into m_routes, so
// it must not be kept across a change of the routes.
const SandboxGateway::Route *SandboxGateway::match(const QByteArray &method, const QString &path,
                                                   QHash<QString, QString> *params) const
{
    const QStringList parts = splitPath(path);
    const Route *best = nullptr;
    int bestScore = -1;
    QHash<QString, QString> bestParams;
    for (const Route &route : m_routes) {
        if (!route.method.isEmpty() && route.method != method.toUpper())
            continue;
        if (route.prefix ? parts.size() < route.segments.size() + 1
                         : parts.size() != route.segments.size())
            continue;
        QHash<QString, QString> found;
        bool ok = true;
        for (int i = 0; i < route.segments.size() && ok; ++i) {
            const QString &seg = route.segments.at(i);
            if (seg.startsWith(QLatin1Char('{')) && seg.endsWith(QLatin1Char('}')))
                found.insert(seg.mid(1, seg.size() - 2), parts.at(i));
            else
                ok = seg == parts.at(i);
        }
        if (!ok)
            continue;
        if (route.prefix)
            found.insert(QStringLiteral("*"), parts.mid(route.segments.size()).join(QLatin1Char('/')));
        // Exact paths first, then more literal segments, then longer patterns;
        // prefixes after every full match.
        int score = route.prefix ? route.segments.size() : 10000 + route.literals * 100;
        if (!route.prefix && route.literals == route.segments.size())
            score += 100000;
        // Breaks the tie between equal patterns in favour of the one that names its method.
        if (!route.method.isEmpty())
            score += 1;
        // Only a strictly higher score wins, so among equals the route registered first stays. The
        // parameters are kept along with it, since found belongs to this route alone.
        if (score > bestScore) {
            bestScore = score;
            best = &route;
            bestParams = found;
        }
    }
    if (best && params)
        *params = bestParams;
    return best;
}

bool SandboxGateway::hasRoute(const QByteArray &method, const QString &path) const
{
    return match(method, path, nullptr) != nullptr;
}

bool SandboxGateway::wrapRoute(const QByteArray &method, const QString &pattern,
                               const std::function<Handler(Handler)> &wrap)
{
    // The method must be given as it was registered: an empty one finds only the route for any
    // method, not a route for GET.
    for (Route &route : m_routes) {
        if (route.method == method.toUpper() && route.pattern == pattern) {
            route.handler = wrap(route.handler);
            return true;
        }
    }
    return false;
}

// toObject() returns a copy, so the changed token list has to be written back into the area. A
// token registered with an empty user name counts as unknown in answer().
void SandboxGateway::registerToken(const QString &token, const QString &userName)
{
    QJsonObject &login = m_state[QStringLiteral("login")];
    QJsonObject tokens = login.value(QStringLiteral("tokens")).toObject();
    tokens.insert(token, userName);
    login.insert(QStringLiteral("tokens"), tokens);
}

void SandboxGateway::forgetToken(const QString &token)
{
    QJsonObject &login = m_state[QStringLiteral("login")];
    QJsonObject tokens = login.value(QStringLiteral("tokens")).toObject();
    tokens.remove(token);
    login.insert(QStringLiteral("tokens"), tokens);
}

QString SandboxGateway::userOfToken(const QString &token) const
{
    if (token.isEmpty())
        return QString();
    return m_state.value(QStringLiteral("login"))
        .value(QStringLiteral("tokens"))
        .toObject()
        .value(token)
        .toString();
}

void SandboxGateway::setFault(const QString &path, const SandboxFault &fault)
{
    m_faults.insert(path, fault);
}

void SandboxGateway::clearFault(const QString &path)
{
    m_faults.remove(path);
}

void SandboxGateway::clearFaults()
{
    m_faults.clear();
}

QList<SandboxRequest> SandboxGateway::requests(const QString &path) const
{
    QList<SandboxRequest> out;
    for (const SandboxRequest &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

// A null path counts the whole log, and an empty but non-null one is compared like any other path.
// Requests already dropped from the log are not counted.
int SandboxGateway::requestCount(const QString &path) const
{
    return path.isNull() ? m_requests.size() : requests(path).size();
}

// Searches from the newest entry back; without a match the result is a default-constructed
// request.
SandboxRequest SandboxGateway::lastRequest(const QString &path) const
{
    for (int i = m_requests.size() - 1; i >= 0; --i)
        if (path.isNull() || m_requests.at(i).path == path)
            return m_requests.at(i);
    return SandboxRequest();
}

QString SandboxGateway::addFile(const QString &name, const QByteArray &content)
{
    m_files.insert(name, content);
    return QStringLiteral("/files/") + name;
}

QString SandboxGateway::md5Hex(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Takes all waiting sockets, since one signal may stand for several. The connection object needs
// no owner here because its socket is its parent.
void SandboxGateway::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        new SandboxConnection(this, socket, m_tls);
    }
}

// The session is checked before the body, so a request with an unknown token and broken JSON gets
// the session-expired reply. In both cases the handler does not run and the area data stays
// unchanged.
SandboxResponse SandboxGateway::answer(const Route &route, const SandboxRequest &request)
{
    if (route.access != Access::Public) {
        const QString token = route.access == Access::SessionInQuery
                                  ? request.queryValue(QStringLiteral("token"))
                                  : QString::fromUtf8(request.header("token"));
        if (userOfToken(token).isEmpty())
            return SandboxResponse::sessionExpired();
    }
    if (route.body == Body::Json && !request.body.isEmpty()) {
        QJsonParseError error;
        QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError)
            return SandboxResponse::badRequest(QStringLiteral("请求内容不是有效的JSON：%1（位置 %2）")
                                                   .arg(error.errorString())
                                                   .arg(error.offset));
    }
    return route.handler(request, *this);
}

void SandboxGateway::handle(SandboxConnection *connection, SandboxRequest request)
{
    // Matched before logging so that the logged request carries its path parameters. A request
    // without a route is logged as well and answered with not found.
    const Route *route = match(request.method, request.path, &request.pathParams);
    m_requests.append(request);
    // These counters go on past the log's limit: after 5001 requests the log holds 5000 and
    // m_servedTotal is 5001.
    ++m_served[request.path];
    ++m_servedTotal;
    while (m_requests.size() > kRequestLogLimit)
        m_requests.removeFirst();
    emit requestReceived(QString::fromLatin1(request.method), request.path);

    const bool keepAlive = connection->keepAlive();
    auto late = m_faults.find(request.path);
    if (late != m_faults.end() && late->actAfterMs > 0) {
        // The request waits before the route acts on it; the connection
        // answers nothing else meanwhile. A client that gives up meanwhile
        // does not stop the act.
        const SandboxFault fault = takeFault(late);
        connection->setBusy();
        QPointer<SandboxConnection> guard(connection);
        // The timer's context is the gateway, not the connection, so the act happens even if the
        // client has gone. The route is matched again because the routes may have changed during
        // the wait, which would leave the earlier pointer dangling.
        QTimer::singleShot(fault.actAfterMs, this, [this, guard, request, fault, keepAlive] {
            SandboxRequest r = request;
            const Route *now = match(r.method, r.path, &r.pathParams);
            const SandboxResponse response =
                applyFault(now ? answer(*now, r) : SandboxResponse::notFound(), &fault);
            if (guard)
                deliver(guard, response, &fault, keepAlive, true);
        });
        return;
    }

    const SandboxResponse response = route ? answer(*route, request) : SandboxResponse::notFound();
    bool hasFault = false;
    SandboxFault fault;
    // Looked up only after the handler has run, so a fault that the handler itself sets on this
    // path already applies to this reply.
    auto it = m_faults.find(request.path);
    if (it != m_faults.end()) {
        hasFault = true;
        fault = takeFault(it);
    }
    deliver(connection, hasFault ? applyFault(response, &fault) : response,
            hasFault ? &fault : nullptr, keepAlive, false);
}

// A fault with remaining 2 applies twice: the count goes to 1, then to 0, and the entry is erased.
// At 0 or below it is not counted down and stays until it is cleared. The copy is made first,
// because erasing invalidates the iterator.
SandboxFault SandboxGateway::takeFault(QHash<QString, SandboxFault>::iterator it)
{
    const SandboxFault fault = it.value();
    if (it->remaining > 0 && --it->remaining == 0)
        m_faults.erase(it);
    return fault;
}

// The steps build on each other: a status of 0 keeps the route's, rewrite works on the route's
// body, and a replacement body overrides whatever rewrite produced. Unless that body is a JSON
// object, the reply is labelled plain text.
SandboxResponse SandboxGateway::applyFault(SandboxResponse response, const SandboxFault *fault)
{
    if (!fault)
        return response;
    if (fault->status)
        response.status = fault->status;
    if (fault->rewrite)
        response.body = fault->rewrite(response.body);
    if (fault->replaceBody) {
        response.body = fault->body;
        if (!QJsonDocument::fromJson(fault->body).isObject())
            response.contentType = "text/plain;charset=UTF-8";
    }
    return response;
}

void SandboxGateway::deliver(SandboxConnection *connection, const SandboxResponse &response,
                             const SandboxFault *fault, bool keepAlive, bool busy)
{
    // What the route did stands; only its reply waits.
    const int delayMs = qMax(fault ? fault->delayMs : 0, response.holdMs);
    // The longer of the two delays counts, not their sum: 200 ms from the fault and 500 ms from
    // the reply wait 500 ms.
    if (delayMs > 0) {
        connection->setBusy();
        QPointer<SandboxConnection> guard(connection);
        const bool hasFault = fault != nullptr;
        // The fault pointer refers to a local variable of the caller that is gone when the timer
        // fires, so the lambda carries its own copy.
        const SandboxFault copy = hasFault ? *fault : SandboxFault();
        // With the connection as context, the timer is dropped when the client leaves; what the
        // handler did remains done.
        QTimer::singleShot(delayMs, connection, [guard, response, copy, hasFault, keepAlive] {
            if (!guard)
                return;
            guard->send(response, hasFault ? &copy : nullptr, keepAlive);
            guard->finishReply();
        });
        return;
    }
    connection->send(response, fault, keepAlive);
    // Only a request that was held earlier has set the busy mark; for an immediate reply the loop
    // in processBuffer() simply goes on.
    if (busy)
        connection->finishReply();
}

namespace {

// How a print-count refusal names a refused key, by the switches of the area
// state: as sent, or in one of the forms a gateway may answer in.
QJsonValue namedRefusal(const QString &key, const QSet<QString> &sent,
                        const std::function<bool(const char *)> &on)
{
    QString named = key;
    // The switches work on each other's result, in this order. With "A1" refused and "A19" also
    // sent, the unsent form is "A199", and swapping its case gives "a199".
    if (on("refusedAsUnsent")) {
        // Another key, one the request did not carry.
        do
            named += QLatin1Char('9');
        while (sent.contains(named));
    }
    if (on("refusedInOtherCase")) {
        QString swapped;
        for (const QChar c : qAsConst(named))
            swapped += c.isUpper() ? c.toLower() : c.toUpper();
        named = swapped;
    }
    if (on("refusedWithBlanks"))
        named = QLatin1Char(' ') + named + QLatin1Char(' ');
    // A key of digits as a number: a gateway that reads keys as numbers loses
    // the leading zeros.
    bool digits = !named.isEmpty();
    for (const QChar c : qAsConst(named))
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // A digit string too long for 64 bits makes toLongLong() set digits to false, so it stays a
    // string. Added blanks rule out the number form in the same way.
    const qint64 n = digits ? named.toLongLong(&digits) : 0;
    // Below 2^53 a double, which is what a JSON number is here, holds every whole number exactly.
    // "007" is named as 7.
    if (digits && on("refusedAsNumbers") && n < (qint64(1) << 53))
        return double(n);
    return named;
}

} // namespace

// Sorts the records into taken and refused, stores the taken ones and words the reply. With keys
// A1 and A2 sent and A2 on the refuse list, A1 is stored and the reply reports one success, one
// failure and "A2" in params. Keys are not checked for repeats, so a record sent twice is stored
// twice.
SandboxResponse takePrintCounts(const SandboxRequest &request, QJsonObject &state, const QString &storeKey,
                                const QString &refusalMessage)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isArray())
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    QSet<QString> refuse;
    for (const QJsonValue &v : state.value(QStringLiteral("refuse")).toArray())
        refuse.insert(v.toString());
    QJsonArray taken = state.value(storeKey).toArray();
    QJsonArray refused;
    int accepted = 0;
    QSet<QString> sent;
    // Collected in a pass of its own, because an unsent name must also differ from keys that come
    // later in the upload.
    for (const QJsonValue &v : doc.array())
        sent.insert(v.toObject().value(QStringLiteral("seqId")).toString());
    // A switch that is missing or not a boolean counts as off.
    const auto on = [&state](const char *name) {
        return state.value(QLatin1String(name)).toBool();
    };
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject record = v.toObject();
        const QString key = record.value(QStringLiteral("seqId")).toString();
        if (refuse.contains(key)) {
            refused.append(namedRefusal(key, sent, on));
            continue;
        }
        taken.append(record);
        ++accepted;
    }
    // Stored before the reply is chosen, so the counts stand even when the reply is a refusal or
    // is held back.
    state[storeKey] = taken;
    // Past the client's time-out and its exit.
    const int hold = state.value(QStringLiteral("holdReplies")).toBool() ? 60000 : 0;
    if (refused.isEmpty()) {
        SandboxResponse r = SandboxResponse::ok();
        r.holdMs = hold;
        return r;
    }
    QJsonObject envelope{
        {QStringLiteral("success"), false},
        {QStringLiteral("errorCode"), QStringLiteral("0002")},
        {QStringLiteral("errorMessage"), refusalMessage},
        {QStringLiteral("obj"), QJsonObject{{QStringLiteral("successcCount"), accepted},
                                            {QStringLiteral("failureCount"), refused.size()}}}};
    if (!state.value(QStringLiteral("refuseWithoutParams")).toBool())
        envelope.insert(QStringLiteral("params"), refused);
    SandboxResponse r;
    r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    r.holdMs = hold;
    return r;
}

namespace {

// The order of the area's "orders" that carries the number as its own or
// among all its numbers; empty when none.
QJsonObject orderOfWaybillIn(SandboxGateway &gateway, const QString &area,
                             const QString &waybillNo)
{
    // An order without a waybill number reads as an empty string and would otherwise match an
    // empty search.
    if (waybillNo.isEmpty())
        return QJsonObject();
    const QJsonArray orders = gateway.state(area).value(QStringLiteral("orders")).toArray();
    for (const QJsonValue &value : orders) {
        const QJsonObject order = value.toObject();
        // The comma-separated list is compared by whole entries: "12" is not found in "123,124".
        // The result is a copy, so changing it leaves the area's data as it is.
        if (order.value(QStringLiteral("waybillNo")).toString() == waybillNo
            || order.value(QStringLiteral("allWaybillNo"))
                   .toString()
                   .split(QLatin1Char(','))
                   .contains(waybillNo))
            return order;
    }
    return QJsonObject();
}

} // namespace

QJsonObject sandboxOrderOfWaybill(SandboxGateway &gateway, const QString &waybillNo)
{
    return orderOfWaybillIn(gateway, QStringLiteral("delivery"), waybillNo);
}

QJsonObject sandboxServedOrderOfWaybill(SandboxGateway &gateway, const QString &waybillNo)
{
    // The areas are searched in this order and the first hit wins, so an order in "delivery" hides
    // one with the same number in the other two.
    for (const char *area : {"delivery", "childPrint", "grabOrders"}) {
        const QJsonObject order = orderOfWaybillIn(gateway, QLatin1String(area), waybillNo);
        if (!order.isEmpty())
            return order;
    }
    return QJsonObject();
}

namespace {
// Read by the gateway's thread, set by the test's.
std::atomic<qint64> g_clockOffset{0};
} // namespace

qint64 sandboxNowMSecs()
{
    return QDateTime::currentMSecsSinceEpoch() + g_clockOffset.load();
}

void sandboxSetClockOffset(qint64 msecs)
{
    g_clockOffset.store(msecs);
}

qint64 sandboxChinaMSecs(const QString &text)
{
    const QString t = text.trimmed();
    // The length is checked first, so that at(10) is within the text.
    if (t.size() != 19 || t.at(10) != QLatin1Char(' '))
        return -1;
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return -1;
    // The fixed offset of eight hours knows no daylight saving: 08:00:00 on the epoch's first day
    // gives 0. Results are whole seconds, thus multiples of 1000, so -1 cannot be mistaken for a
    // time.
    return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600).toMSecsSinceEpoch();
}
