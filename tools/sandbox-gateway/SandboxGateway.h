#pragma once

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>

#include "SandboxHttp.h"

class QTcpSocket;
class SandboxServer;
class SandboxConnection;

// A local stand-in for the courier's gateway: HTTP/1.1 with keep-alive over
// TCP or TLS on a loopback port. Routes are registered per path; the default
// routes of every area (routes/*.cpp) are registered by the constructor and
// keep their data in memory. Every request is recorded, and faults can be
// scripted per path.
class SandboxGateway : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<SandboxResponse(const SandboxRequest &, SandboxGateway &)>;

    explicit SandboxGateway(QObject *parent = nullptr);
    ~SandboxGateway() override;

    // Serves TLS with the given PEM files; call before listen(). False when a
    // file cannot be read.
    bool enableTls(const QString &certificateFile, const QString &keyFile);
    // The certificate and key made for the test run.
    static QString testCertificateFile();
    static QString testKeyFile();

    // Port 0 picks a free port.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    bool isListening() const;
    bool isTls() const { return m_tls; }
    quint16 port() const;
    // "https://127.0.0.1:<port>" (or http); the client's configured host.
    QString baseUrl() const;
    QString url(const QString &path) const { return baseUrl() + path; }

    // Who may call a route. A route that needs a session answers the
    // session-expired reply (SandboxResponse::sessionExpired) to a request
    // without a known token, before its handler runs.
    enum class Access {
        Session,        // a known token in the "token" header
        SessionInQuery, // a known token as the query's "token" (logout, password page)
        Public          // before the login: login, captcha, links, SMS codes, downloads
    };
    // What a route takes as its body. A JSON route refuses a body that is not
    // JSON with HTTP 400 and the envelope, before its handler runs; an empty
    // body reaches the handler.
    enum class Body { Json, Raw };

    // Routes. A pattern is an exact path ("/a/b"), a path with parameters
    // ("/a/{page}/{size}", each matching one segment) or a prefix ("/files/*",
    // the rest in pathParams["*"]). An exact path wins over parameters, more
    // literal segments win over fewer, a prefix comes last. An empty method
    // matches any method. Registering the same method and pattern again
    // replaces the handler.
    void addRoute(const QByteArray &method, const QString &pattern, Handler handler,
                  Access access = Access::Session, Body body = Body::Json);
    void addRoute(const QString &pattern, Handler handler, Access access = Access::Session,
                  Body body = Body::Json)
    {
        addRoute(QByteArray(), pattern, std::move(handler), access, body);
    }
    bool hasRoute(const QByteArray &method, const QString &path) const;
    // Replaces the handler registered for exactly this method and pattern by
    // wrap(old handler), keeping who may call it and what body it takes: a
    // test changes what a route answers. False when there is no such route.
    bool wrapRoute(const QByteArray &method, const QString &pattern,
                   const std::function<Handler(Handler)> &wrap);

    // Sessions: the tokens the login handed out, or a test registered, each
    // with its user name; kept in state("login")["tokens"] (token -> user).
    void registerToken(const QString &token, const QString &userName);
    void forgetToken(const QString &token);
    // The user of a known token; empty for an empty or unknown token.
    QString userOfToken(const QString &token) const;

    // Faults, by exact request path.
    void setFault(const QString &path, const SandboxFault &fault);
    void clearFault(const QString &path);
    void clearFaults();

    // The request log keeps the newest kRequestLogLimit requests.
    static constexpr int kRequestLogLimit = 5000;

    // What arrived, in arrival order (the newest kRequestLogLimit).
    QList<SandboxRequest> requests() const { return m_requests; }
    QList<SandboxRequest> requests(const QString &path) const;
    int requestCount(const QString &path = QString()) const;
    SandboxRequest lastRequest(const QString &path = QString()) const;
    // Every request that arrived since the start or the last clearRequests(),
    // the ones the log no longer holds included.
    int servedCount(const QString &path = QString()) const
    {
        return path.isNull() ? m_servedTotal : m_served.value(path);
    }
    void clearRequests()
    {
        m_requests.clear();
        m_served.clear();
        m_servedTotal = 0;
    }
    // TCP connections accepted so far (keep-alive reuses one).
    int connectionCount() const { return m_connectionCount; }

    // In-memory data of one area ("startup", "orders", ...), kept as JSON.
    QJsonObject &state(const QString &area) { return m_state[area]; }

    // Files served under "/files/<name>"; returns the path.
    QString addFile(const QString &name, const QByteArray &content);
    bool hasFile(const QString &name) const { return m_files.contains(name); }
    QByteArray file(const QString &name) const { return m_files.value(name); }
    static QString md5Hex(const QByteArray &content);

signals:
    void requestReceived(const QString &method, const QString &path);

private:
    friend class SandboxConnection;
    struct Route
    {
        QByteArray method;
        QString pattern;
        QStringList segments;
        bool prefix = false;
        int literals = 0;
        Access access = Access::Session;
        Body body = Body::Json;
        Handler handler;
    };
    void onNewConnection();
    // Records the request, applies faults and sends the reply on the socket.
    void handle(SandboxConnection *connection, SandboxRequest request);
    const Route *match(const QByteArray &method, const QString &path,
                       QHash<QString, QString> *params) const;
    // The reply of a route: its handler's, unless the request lacks the
    // session or the JSON body the route asks for.
    SandboxResponse answer(const Route &route, const SandboxRequest &request);
    // The fault of the iterator, counted off (removed after its last use).
    SandboxFault takeFault(QHash<QString, SandboxFault>::iterator it);
    // The reply as the fault changes it (status, body).
    static SandboxResponse applyFault(SandboxResponse response, const SandboxFault *fault);
    // Sends the reply on the connection, at once or after the hold; busy:
    // the connection was held for this request and is free after it.
    void deliver(SandboxConnection *connection, const SandboxResponse &response,
                 const SandboxFault *fault, bool keepAlive, bool busy);

    SandboxServer *m_server;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<Route> m_routes;
    QHash<QString, SandboxFault> m_faults;
    QList<SandboxRequest> m_requests;
    QHash<QString, int> m_served;
    int m_servedTotal = 0;
    QHash<QString, QJsonObject> m_state;
    QHash<QString, QByteArray> m_files;
    int m_connectionCount = 0;
};

// A print-count upload (a JSON array of records keyed by "seqId"): the records
// whose key is not in the area state's "refuse" list are appended to
// state[storeKey]. With refusals the reply is a partial refusal: "success"
// false, "obj" with "successcCount" and "failureCount", and the refused keys in
// top-level "params" unless state["refuseWithoutParams"] is true. Switches of
// the state (booleans) name a refused key there in another form, as a gateway
// may: "refusedAsNumbers" a key of digits as a JSON number (leading zeros
// lost), "refusedWithBlanks" with a blank before and after it,
// "refusedInOtherCase" with the case of its letters swapped, "refusedAsUnsent"
// as another key, one the request did not carry. With "holdReplies" true the
// counts are taken and the reply is held for a minute, past the client's
// time-out and exit (a delay fault on the path, too, holds the reply after
// the counts were taken).
SandboxResponse takePrintCounts(const SandboxRequest &request, QJsonObject &state, const QString &storeKey,
                                const QString &refusalMessage);

// Generated: calls sandboxRoutes_<Area>(gateway) for every routes/<Area>.cpp.
void registerAllSandboxRoutes(SandboxGateway &gateway);

// The address books (routes/AddressBook.cpp). Put stores an address object in a
// user's book (0 sender, 1 receiver) as changed now, under its "seqId" or a new
// server id, which it returns; Remove deletes one as the batch delete does.
QString sandboxAddressBookPut(SandboxGateway &gateway, const QString &user, int addressType,
                              QJsonObject address);
bool sandboxAddressBookRemove(SandboxGateway &gateway, const QString &user, int addressType,
                              const QString &id);

// The change records of the transportation service (routes/MonitorActions.cpp):
// replaces them by count records of changeable waybills, created within the
// last three days, deal statuses cycling through 10, 20, 30, 40 and 0.
void sandboxSeedChangeRecords(SandboxGateway &gateway, int count);

// The index of a monitored waybill number among the monitoring service's
// count shipments (routes/Monitor.cpp); -1 for a number it does not have.
int sandboxMonitorIndex(const QString &number, int count);

// The time the body's key holds ("yyyy-MM-dd hh:mm:ss", China time) in ms
// since the epoch; false when it holds none (routes/Monitor.cpp).
bool sandboxReadTime(const QJsonObject &body, const char *key, qint64 *ms);

// The "page" and "rows" of a monitoring path; false unless both are whole
// numbers of at least 1 (routes/Monitor.cpp).
bool sandboxPageAndRows(const SandboxRequest &request, int *page, int *rows);

// The page of items that the path's "page" and "size" name, as the gateway
// sends a list: "lists", "pages", "total", "pageNum"; a page number below 1
// or a size outside 1..maxSize is refused (routes/Weighing.cpp).
SandboxResponse sandboxListPage(const SandboxRequest &request, const QJsonArray &items,
                                int maxSize);

// The gateway's own clock, in ms since the epoch: the system's, never the
// client's (a test moves the client's clock away from it). Every answer
// carries it as its HTTP Date header, and the records it makes are stamped by
// it.
qint64 sandboxNowMSecs();
// A test whose own clock stands at a fixed date sets the gateway's this far
// (ms) from the system's, so that the two agree; 0 puts it back.
void sandboxSetClockOffset(qint64 msecs);

// The gateway keeps China time whatever this process's zone: a time text the
// client sends ("yyyy-MM-dd hh:mm:ss") as the instant it names in China time,
// in ms since the epoch; -1 for anything else. Date and time are read apart,
// so that a wall time this process's zone skips is still China's.
qint64 sandboxChinaMSecs(const QString &text);
