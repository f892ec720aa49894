/*
 * Runs a local sandbox HTTP server and checks it from both ends: what a Qt network client
 * receives, and what the server logged and stored. A fresh TLS gateway and network manager are
 * made before a test or data row and dropped after it, so sessions, faults, log and state start
 * anew. The gateway lives on the test's own thread, so it can answer only while the test runs an
 * event loop, which send(), the spies and the QTRY macros do. Tests steer it through scripted
 * faults, added routes and its in-memory state; the request parser is also fed directly, without a
 * socket.
 */
#include "TestSupport.h"
#include "WaitBounds.h"

#include <QSignalSpy>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>

#include "SandboxGateway.h"

namespace {

// The session every request below carries unless it passes headers of its own.
const QByteArray kToken = "t-123";

// What a test needs from a finished reply, copied out so that the reply object can go. A request
// that got no HTTP answer, such as a failed handshake, leaves status at 0 because the status
// attribute is then unset.
struct Answer
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    // A body that is not a JSON object, such as HTML, a workbook or a bare array, gives an empty
    // object. Lookups in it then yield their defaults, so the checks for a failure use
    // toBool(true): a missing "success" reads as true and the comparison with false fails.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Builds the client side of TLS for the gateway's own certificate. The peer is still verified, but
// against a CA list that holds just the test certificate, so the handshake proves that the gateway
// presents that one. Without the CA line the client would refuse the connection, as
// refusesAClientThatDoesNotTrustItsCertificate() shows.
QSslConfiguration trustingTestCertificate()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(QSslCertificate::fromPath(SandboxGateway::testCertificateFile()));
    return config;
}

// Sends one request and waits for its reply (the gateway runs on this thread).
Answer send(QNetworkAccessManager &manager, const QString &url, const QByteArray &method = "GET",
            const QByteArray &body = QByteArray(),
            const QList<QPair<QByteArray, QByteArray>> &headers = {{"token", kToken}},
            const QSslConfiguration &ssl = trustingTestCertificate())
{
    // A headers argument replaces the default list as a whole. Passing {} therefore sends no
    // token, and a test that needs an extra header has to name the token again beside it.
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // The content type above is set for GET requests too, so a test may look for it in the log
    // whatever the method.
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // A custom request takes the method as bytes, so one helper covers GET and POST. With an empty
    // body the request simply carries no content.
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    // The spy can be attached only once the reply exists. isFinished() covers a reply that ended
    // before that, for which the signal would not come again and the wait would run its full ten
    // seconds.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // wait() spins the event loop, in which the gateway reads the request and writes its answer; a
    // blocking wait here would stall both sides. After ten seconds without an end the code warns
    // and goes on, so the test fails on its own comparison, typically with status 0.
    if (!reply->isFinished() && !finished.wait(10000))
        qWarning("no reply");
    Answer a;
    a.error = reply->error();
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    // The reply is left to the event loop to delete, since its own signal handling may still be on
    // the way out. Until then the manager owns it, so resetting the manager frees it as well.
    reply->deleteLater();
    return a;
}

} // namespace

// Each test is a private slot that Qt Test finds by name. A slot ending in _data fills the table
// for the test of the same name, which then runs once per row and reads its columns with QFETCH;
// column names and types must match on both sides.
class GatewayTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row. If a check in here fails, the test
    // itself is skipped, so the tests may rely on a listening gateway.
    void init()
    {
        m_gateway.reset(new SandboxGateway);
        // TLS is switched on before listen(), so the first connection already meets it and url()
        // hands out addresses that fit. A gateway that skips this step speaks plain HTTP, as
        // servesPlainHttpToo() uses.
        QVERIFY(m_gateway->enableTls(SandboxGateway::testCertificateFile(),
                                     SandboxGateway::testKeyFile()));
        QVERIFY(m_gateway->listen());
        // Makes the default header of send() a known session. It is also the one token in the
        // "login" state at the start, which refusesABodyThatIsNotJson() counts on.
        m_gateway->registerToken(QString::fromLatin1(kToken), QStringLiteral("demo"));
        // A new manager starts without pooled connections. keepsTheConnectionAlive() depends on
        // that when it expects the gateway to have seen exactly one.
        m_manager.reset(new QNetworkAccessManager);
    }

    // The client goes first: its replies and open connections are closed while the server they
    // talk to still exists. The members are declared in the order that gives the same sequence if
    // the test object is destroyed.
    void cleanup()
    {
        m_manager.reset();
        m_gateway.reset();
    }

    // The request carries a different token in its query ("abc") and in its header ("t-123"), so a
    // mix-up of the two sources shows. The query must be cut from the path, because paths are what
    // the counts and faults are keyed by.
    void recordsEveryPartOfARequest()
    {
        const Answer a = send(*m_manager, m_gateway->url("/kx_nqp_deliver/tcOrderExpressType/f70?x=1&token=abc"),
                              "POST", R"({"customerCode":"7551234567"})",
                              {{"token", "t-123"}, {"x-gray-flag", "1"}});
        QCOMPARE(a.error, QNetworkReply::NoError);
        QCOMPARE(m_gateway->requestCount(), 1);
        const SandboxRequest r = m_gateway->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70"));
        QCOMPARE(r.query, QStringLiteral("x=1&token=abc"));
        QCOMPARE(r.queryValue("token"), QStringLiteral("abc"));
        // Asked for as "Token" though sent as "token": header lookup must ignore case, as HTTP
        // header names do.
        QCOMPARE(r.header("Token"), QByteArray("t-123"));
        QCOMPARE(r.header("x-gray-flag"), QByteArray("1"));
        // The content type comes from send(), not from the list given above, so it checks a header
        // that the client set in its own way.
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.jsonBody().value("customerCode").toString(), QStringLiteral("7551234567"));
        QVERIFY(r.tls);
        // The card's express types, by name from the business types.
        const QJsonArray types = a.json().value("obj").toObject().value("types").toArray();
        // The card number sent in the body selects the types; expressTypesOfAnUnknownCardFail()
        // sends the same path a number that has none. The name is compared as text, which also
        // covers non-ASCII characters on the way through JSON.
        QCOMPARE(types.size(), 3);
        QCOMPARE(types.at(1).toObject().value("typeId").toInt(), 2);
        QCOMPARE(types.at(1).toObject().value("name").toString(), QStringLiteral("特快专递"));
    }

    void routesPreferExactThenParametersThenPrefix()
    {
        // Builds a handler that answers with its own label and the parameters the pattern
        // captured, so the reply tells which route was chosen. The label is kept as a bare
        // pointer, which is fine for string literals since they live as long as the program.
        auto tag = [](const char *name) {
            return [name](const SandboxRequest &r, SandboxGateway &) {
                QJsonObject params;
                for (auto it = r.pathParams.begin(); it != r.pathParams.end(); ++it)
                    params.insert(it.key(), it.value());
                return SandboxResponse::ok(QJsonObject{{"route", name}, {"params", params}});
            };
        };
        // The patterns are added from the widest to the narrowest. If the first match in order of
        // registration won, the prefix route would take everything below and the checks would
        // fail.
        m_gateway->addRoute("/t/*", tag("prefix"));
        m_gateway->addRoute("/t/{a}/{b}", tag("two"));
        m_gateway->addRoute("/t/x/{b}", tag("literal-x"));
        m_gateway->addRoute("/t/x/y", tag("exact"));
        m_gateway->addRoute("POST", "/t/only-post", tag("post"));

        // Returns the "obj" member that tag() filled, or an empty object if the request was
        // refused, in which case the label compares as an empty string.
        auto route = [&](const QString &path, const QByteArray &method = "GET") {
            return send(*m_manager, m_gateway->url(path), method).json().value("obj").toObject();
        };
        // /t/x/y fits the first four patterns at once, and the one without parameters wins. /t/x/z
        // still fits three of them: a literal segment beats a parameter, so "/t/x/{b}" is taken
        // with b = "z" and not "/t/{a}/{b}".
        QCOMPARE(route("/t/x/y").value("route").toString(), QStringLiteral("exact"));
        QCOMPARE(route("/t/x/z").value("route").toString(), QStringLiteral("literal-x"));
        QCOMPARE(route("/t/x/z").value("params").toObject().value("b").toString(), QStringLiteral("z"));
        const QJsonObject two = route("/t/p/q");
        QCOMPARE(two.value("route").toString(), QStringLiteral("two"));
        QCOMPARE(two.value("params").toObject().value("a").toString(), QStringLiteral("p"));
        // Three segments after /t are too many for the two-parameter pattern, because a parameter
        // stands for one segment. The prefix route takes it, and the rest of the path arrives
        // under the name "*" without a leading slash.
        const QJsonObject deep = route("/t/a/b/c");
        QCOMPARE(deep.value("route").toString(), QStringLiteral("prefix"));
        QCOMPARE(deep.value("params").toObject().value("*").toString(), QStringLiteral("a/b/c"));
        QCOMPARE(route("/t/only-post", "POST").value("route").toString(), QStringLiteral("post"));
        // GET of a POST-only path falls to the prefix route.
        QCOMPARE(route("/t/only-post").value("route").toString(), QStringLiteral("prefix"));

        // Registering a pattern again replaces its handler.
        m_gateway->addRoute("/t/x/y", tag("replaced"));
        // The exact route now answers with the new label, so adding a pattern twice must not leave
        // the earlier handler in front.
        QCOMPARE(route("/t/x/y").value("route").toString(), QStringLiteral("replaced"));

        // A path without a route gets a 404, yet it is logged like the others. The request carries
        // a known token, so the answer comes from the missing route and not from the session
        // check.
        const Answer unknown = send(*m_manager, m_gateway->url("/nowhere"));
        QCOMPARE(unknown.status, 404);
        QCOMPARE(m_gateway->requestCount("/nowhere"), 1);
    }

    void keepsTheConnectionAlive()
    {
        // The three requests run one after another through the same manager, which reuses its
        // connection if the server keeps it open. A server that closed after a reply would make
        // the client reconnect, and the count would be 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(send(*m_manager, m_gateway->url("/kx_nqp_deliver/tcOrderExpressType/f50")).status, 200);
        QCOMPARE(m_gateway->connectionCount(), 1);
    }

    void refusesAClientThatDoesNotTrustItsCertificate()
    {
        // Same settings as trustingTestCertificate() except for the CA list, which stays the
        // system's. The test certificate is not vouched for there, so the client breaks off during
        // the handshake, before an HTTP request is sent; that is why the headers may be empty
        // here.
        QSslConfiguration strict = QSslConfiguration::defaultConfiguration();
        strict.setProtocol(QSsl::TlsV1_2OrLater);
        strict.setPeerVerifyMode(QSslSocket::VerifyPeer);
        const Answer a = send(*m_manager, m_gateway->url("/kx_nqp_deliver/tcOrderExpressType/f50"),
                              "GET", {}, {}, strict);
        QCOMPARE(a.error, QNetworkReply::SslHandshakeFailedError);
    }

    void servesPlainHttpToo()
    {
        // A second gateway of its own, without enableTls(). It shares nothing with m_gateway, so
        // the token has to be registered again or the request would be answered as a lost session.
        SandboxGateway plain;
        QVERIFY(plain.listen());
        plain.registerToken(QString::fromLatin1(kToken), QStringLiteral("demo"));
        QVERIFY(plain.baseUrl().startsWith("http://127.0.0.1:"));
        const Answer a = send(*m_manager, plain.url("/kx_nqp_deliver/tcOrderExpressType/f50"));
        QCOMPARE(a.status, 200);
        QCOMPARE(plain.lastRequest().tls, false);
    }

    // A row holds a fault and what the client must then see. An empty body or errorCode means that
    // the test does not compare it. The network error travels as an int, so the values need the
    // explicit cast to match the column's type.
    void scriptedFaults_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errorCode");

        QTest::newRow("status 500") << SandboxFault::httpStatus(500) << int(QNetworkReply::InternalServerError)
                                    << 500 << QByteArray() << QString();
        QTest::newRow("non-JSON") << SandboxFault::rawBody("<html>oops</html>")
                                  << int(QNetworkReply::NoError) << 200
                                  << QByteArray("<html>oops</html>") << QString();
        QTest::newRow("success false") << SandboxFault::failure("0301", "余额不足")
                                       << int(QNetworkReply::NoError) << 200 << QByteArray()
                                       << QStringLiteral("0301");
        // A 401 makes Qt report AuthenticationRequiredError, while the body still carries the JSON
        // failure, so this row is checked by error, status and error code together.
        QTest::newRow("session expired") << SandboxFault::sessionExpired()
                                         << int(QNetworkReply::AuthenticationRequiredError) << 401
                                         << QByteArray() << QStringLiteral("09020102");
        // The connection ends before the announced reply is complete, which the client reports as
        // a closed host. The 200 in this row only fills the column: the test leaves the status out
        // for this error.
        QTest::newRow("truncated") << SandboxFault::truncated()
                                   << int(QNetworkReply::RemoteHostClosedError) << 200
                                   << QByteArray() << QString();
        // The route's own reply with one value changed on its way out.
        QTest::newRow("rewritten") << SandboxFault::rewritten([](QJsonObject &reply) {
            reply["success"] = false;
            reply["errorCode"] = "0302";
        }) << int(QNetworkReply::NoError) << 200 << QByteArray() << QStringLiteral("0302");
    }

    void scriptedFaults()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, errorCode);
        const QString path = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f50");
        // times(1) limits the fault to the next request on this path. The second request below
        // depends on it.
        m_gateway->setFault(path, fault.times(1));

        const Answer a = send(*m_manager, m_gateway->url(path));
        QCOMPARE(int(a.error), error);
        // With a cut-off reply the network error is what counts, so the status is compared for the
        // other rows only.
        if (error != int(QNetworkReply::RemoteHostClosedError))
            QCOMPARE(a.status, status);
        if (!body.isEmpty())
            QCOMPARE(a.body, body);
        if (!errorCode.isEmpty()) {
            // toBool(true) makes a reply without "success" fail here, where plain toBool() would
            // read the missing member as false and pass.
            QCOMPARE(a.json().value("success").toBool(true), false);
            QCOMPARE(a.json().value("errorCode").toString(), errorCode);
        }
        // The fault applied once; the path answers normally again.
        const Answer again = send(*m_manager, m_gateway->url(path));
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.json().value("success").toBool(), true);
        // The request that met the fault is counted as well as the one answered normally.
        QCOMPARE(m_gateway->requestCount(path), 2);
    }

    // A rewrite changes what it is told to and passes the rest of the
    // route's reply on, after the route acted.
    void rewriteKeepsTheRoutesReply()
    {
        // The last two segments are the page and its size, here page 1 with room for 100, so the
        // three orders of a fresh gateway fit on one page.
        const QString path = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/1/100");
        m_gateway->setFault(path, SandboxFault::rewritten([](QJsonObject &reply) {
                                // A QJsonObject hands out values as copies, so the nested object
                                // is taken out, changed and put back. Without the last assignment
                                // the reply would leave with its old total.
                                QJsonObject obj = reply.value("obj").toObject();
                                obj["total"] = QString::number(obj.value("total").toInt());
                                reply["obj"] = obj;
                            }).times(1));
        const QJsonObject obj = send(*m_manager, m_gateway->url(path), "POST", "{}")
                                    .json()
                                    .value("obj")
                                    .toObject();
        // The number 3 has become the text "3", and QJsonValue tells the two apart. Pages and list
        // come through untouched, which shows that the route's real reply was passed on.
        QCOMPARE(obj.value("total"), QJsonValue("3"));
        QCOMPARE(obj.value("pages"), QJsonValue(1));
        QCOMPARE(obj.value("lists").toArray().size(), 3);
        // The second request gets the number again: the fault is used up, and the rewrite worked
        // on the outgoing reply without touching what the gateway stores.
        QCOMPARE(send(*m_manager, m_gateway->url(path), "POST", "{}")
                     .json()
                     .value("obj")
                     .toObject()
                     .value("total"),
                 QJsonValue(3));
    }

    // Lists the forms in which a refused key may come back, for both routes that take print
    // counts. "key" is what the request sends and the state refuses; "named" is what the reply
    // must show, kept as a QJsonValue so that the number 88003 and the text "88003" stay
    // different.
    void printCountRefusalForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("key");      // the refused key, as sent
        QTest::addColumn<QString>("mode");     // the state's switch; empty: none
        QTest::addColumn<QJsonValue>("named"); // in "params"
        for (const char *path : {"/kx_nqp_deliver/sendOrderWaybill/f60",
                                 "/kx_nqp_toolbox/hrxOrderService/updatePrintNum"}) {
            // Each of the two routes reads its switches from its own part of the state, so the
            // test has to know which area belongs to the path. The area also goes into the row
            // name, since names such as "blanks" occur for both paths.
            const QString area = QString::fromLatin1(path).endsWith("f60") ? "delivery"
                                                                            : "printUpload";
            // addRow() returns a reference to the new row; the lambda passes on its address, and
            // the caller dereferences it to stream the columns in.
            const auto row = [&](const char *name) {
                return &QTest::addRow("%s: %s", qPrintable(area), name);
            };
            *row("as sent") << path << area << "KX88003" << "" << QJsonValue("KX88003");
            *row("blanks") << path << area << "KX88003" << "refusedWithBlanks"
                           << QJsonValue(" KX88003 ");
            *row("other case") << path << area << "KX88003" << "refusedInOtherCase"
                               << QJsonValue("kx88003");
            // KX880039 is sent too: the key named is one the request lacks.
            *row("not sent") << path << area << "KX88003" << "refusedAsUnsent"
                             << QJsonValue("KX8800399");
            *row("number") << path << area << "88003" << "refusedAsNumbers" << QJsonValue(88003);
            *row("number without its zeros") << path << area << "0088003" << "refusedAsNumbers"
                                             << QJsonValue(88003);
            *row("letters as a number") << path << area << "KX88003" << "refusedAsNumbers"
                                        << QJsonValue("KX88003");
        }
    }

    // The print-count routes name a refused key in the form the state's
    // switch asks for; the other counts of the request are taken.
    void printCountRefusalForms()
    {
        // Switches are written through a reference to the gateway's live state, so they apply to
        // the next request without a further call. "refuse" says which keys are turned down and
        // the optional mode says how they are named.
        QFETCH(QString, path);
        QFETCH(QString, area);
        QFETCH(QString, key);
        QFETCH(QString, mode);
        QFETCH(QJsonValue, named);
        QJsonObject &state = m_gateway->state(area);
        state["refuse"] = QJsonArray{key};
        if (!mode.isEmpty())
            state[mode] = true;
        // Three counts, of which the middle one is refused, so two are taken. KX880039 starts with
        // KX88003: in the rows that refuse that key, a comparison by prefix would turn down both
        // and the count would be 1.
        const QByteArray body =
            QJsonDocument(QJsonArray{QJsonObject{{"seqId", "KX88001"}, {"printStatus", 1}},
                                     QJsonObject{{"seqId", key}, {"printStatus", 1}},
                                     QJsonObject{{"seqId", "KX880039"}, {"printStatus", 1}}})
                .toJson(QJsonDocument::Compact);
        const QJsonObject reply = send(*m_manager, m_gateway->url(path), "POST", body).json();
        QCOMPARE(reply.value("success"), QJsonValue(false));
        // The whole array is compared, so exactly one key may be named, in the right form and JSON
        // type. With "refusedAsNumbers", "0088003" comes back as 88003 without its zeros, while
        // "KX88003" has no number form and stays text.
        QCOMPARE(reply.value("params").toArray(), QJsonArray{named});
        QCOMPARE(reply.value("obj").toObject().value("successcCount"), QJsonValue(2));
    }

    // With "holdReplies" the counts are taken at once and the reply is held
    // past the client's wait: a client that gives up leaves them taken.
    void printCountsTakenWhileTheReplyIsHeld()
    {
        // The request is built by hand because send() would sit out its ten seconds on a held
        // reply and could not look at the state meanwhile.
        const QString path = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60");
        m_gateway->state("delivery")["holdReplies"] = true;
        QNetworkRequest request{QUrl(m_gateway->url(path))};
        request.setSslConfiguration(trustingTestCertificate());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("token", kToken);
        QNetworkReply *reply = m_manager->post(
            request, QByteArray(R"([{"seqId":"KX88001","printStatus":2,"printTime":"2026-12-10 10:00:00"}])"));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Polls while running the event loop, in which the gateway receives the request. Once the
        // count is in the state, the next line checks that half a second passes without a reply,
        // so taking the counts does not wait for the answer.
        QTRY_COMPARE(m_gateway->state("delivery").value("printCounts").toArray().size(), 1);
        QVERIFY(!finished.wait(500));
        // Plays the client that gives up. The state is read only after the reply is gone, so the
        // count found there has outlived the request.
        reply->abort();
        delete reply;
        const QJsonObject taken =
            m_gateway->state("delivery").value("printCounts").toArray().first().toObject();
        QCOMPARE(taken.value("seqId"), QJsonValue("KX88001"));
        QCOMPARE(taken.value("printStatus"), QJsonValue(2));
    }

    void delaysTheReply()
    {
        const QString path = QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000");
        // Held long enough that an answer without the delay is told from
        // one with it on a loaded machine too.
        const int delayMs = 3000;
        // Set without times(), so it is removed with clearFaults() before the second request,
        // which has to come back undelayed.
        m_gateway->setFault(path, SandboxFault::delay(delayMs));
        QElapsedTimer clock;
        clock.start();
        const Answer a = send(*m_manager, m_gateway->url(path));
        // The sandbox's timer may fire up to 5 % early (a coarse timer).
        QVERIFY2(clock.elapsed() >= delayMs - delayMs / 20 - 10,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(a.json().value("success").toBool(), true);
        m_gateway->clearFaults();
        // Same path, same connection, fault gone: the quick answer shows that the wait above came
        // from the fault and not from the route.
        clock.restart();
        send(*m_manager, m_gateway->url(path));
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), delayMs),
                 qPrintable(QString::number(clock.elapsed())));
    }

    // A late act: the route acts on the request a while after it came, and
    // answers then; a client that gave up meanwhile does not stop it. The
    // children the add makes carry the time they were made.
    void actsLateOnTheRequest()
    {
        const QString path = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f35");
        // Puts one parent order into the state, of waybillType 0 and with KX1 as its own and only
        // number. The request below adds one piece to KX1 and names the same client code.
        m_gateway->state("childPrint")["orders"] =
            QJsonArray{QJsonObject{{"seqId", "M1"},
                                   {"waybillNo", "KX1"},
                                   {"allWaybillNo", "KX1"},
                                   {"waybillType", 0},
                                   {"parcelQuantity", 1},
                                   {"clientCode", "C1"},
                                   {"createTime", double(QDateTime::currentMSecsSinceEpoch())}}};
        // Reads the creation times of the child orders, those with waybillType 1, afresh from the
        // state at each call. JSON numbers are doubles, which hold a time in milliseconds exactly,
        // so converting back to qint64 loses nothing.
        const auto children = [this] {
            QList<qint64> made;
            for (const QJsonValue &v : m_gateway->state("childPrint").value("orders").toArray())
                if (v.toObject().value("waybillType").toInt() == 1)
                    made << qint64(v.toObject().value("createTime").toDouble());
            return made;
        };
        const QByteArray body = R"({"waybillNos":["KX1"],"parcelQuantity":1,"clientCode":"C1"})";
        // Two uses: one for the request that is waited for and one for the request that is given
        // up. The third request then finds the fault spent.
        m_gateway->setFault(path, SandboxFault::actLate(400).times(2));
        const qint64 sent = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer clock;
        clock.start();
        const Answer a = send(*m_manager, m_gateway->url(path), "POST", body);
        QVERIFY2(clock.elapsed() >= 390, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(a.json().value("obj").toObject().value("succCount"), QJsonValue(1));
        QCOMPARE(children().size(), 1);
        // The child's own creation time lies after the pause. Had the route acted at once and only
        // answered late, the elapsed time above would still fit, but this time would be close to
        // "sent".
        QVERIFY(children().at(0) >= sent + 390);

        QNetworkRequest request{QUrl(m_gateway->url(path))};
        request.setSslConfiguration(trustingTestCertificate());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("token", kToken);
        QNetworkReply *reply = m_manager->post(request, body);
        // The log counts a request when it arrives, before the route acts, so a count of 2 with
        // still one child marks the moment between the two. The abort has to fall into that gap,
        // which is why it follows without a further wait.
        QTRY_COMPARE(m_gateway->requestCount(path), 2);
        QCOMPARE(children().size(), 1); // taken, not acted on yet
        reply->abort();
        delete reply;
        // The second child appears although nobody is left to receive the answer.
        QTRY_COMPARE(children().size(), 2);
        // Later requests are acted on at once.
        send(*m_manager, m_gateway->url(path), "POST", body);
        QCOMPARE(children().size(), 3);
    }

    // A row is named after its path, so a failure points straight at the route. The method is a
    // column because one of the requests is a POST.
    void answersEveryStartupPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        for (const char *p : {"/kx_nqp_deliver/tcOrderExpressType/f00", "/kx_nqp_deliver/sendOrderWaybill/f62",
                              "/kx_nqp_deliver/sendOrderWaybill/f51/TY", "/kx_nqp_deliver/sendOrderWaybill/f52/TY",
                              "/kx_nqp_sysbar/tiOrderModelChange/f02", "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50",
                              "/kx_nqp_sysbar/tiUserAddress/f62", "/kx_nqp_sysbar/tiOrderDefaultSetting/f30",
                              "/kx_nqp_deliver/tcOrderExpressType/f30", "/kx_nqp_deliver/tcOrderExpressType/f20",
                              "/kx_nqp_toolbox/toolBoxService/f21", "/kx_nqp_authority/dept/f00",
                              "/kx_nqp_sysbar/tiUserAddress/f70", "/kx_nqp_deliver/sendOrderWaybill/f150",
                              "/kx_nqp_sysbar/tcCountry/f00/1/1000", "/kx_nqp_deliver/tcOrderExpressType/f50",
                              "/kx_nqp_deliver/sendOrderWaybill/f51/OUT", "/kx_nqp_deliver/sendOrderWaybill/f52/OUT",
                              "/kx_nqp_deliver/sendOrderWaybill/f71"})
            QTest::newRow(p) << QString::fromLatin1(p) << QByteArray("GET");
        QTest::newRow("cloud templates") << QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f50")
                                         << QByteArray("POST");
    }

    void answersEveryStartupPath()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        // The POST row needs a JSON body, as a route that reads JSON refuses anything else with a
        // 400. GET rows go out without one.
        const Answer a = send(*m_manager, m_gateway->url(path), method,
                              method == "POST" ? QByteArray(R"({"version":"1"})") : QByteArray());
        QCOMPARE(a.status, 200);
        // The import-template list carries no "success" member.
        if (!path.endsWith("/tiOrderModelChange/f02"))
            QCOMPARE(a.json().value("success").toBool(), true);
        else
            QVERIFY(!a.json().contains("success"));
        QVERIFY(a.json().contains("obj"));
    }

    // Three cards in pages of two: total 3, pages 2, with two cards on the first page and one on
    // the second. The default card's number is the first entry of "params", next to "obj" and not
    // inside it.
    void pagesMonthlyCardsAndNamesTheDefault()
    {
        const QJsonObject first = send(*m_manager, m_gateway->url("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/2")).json();
        const QJsonObject obj = first.value("obj").toObject();
        QCOMPARE(obj.value("lists").toArray().size(), 2);
        QCOMPARE(obj.value("total").toInt(), 3);
        QCOMPARE(obj.value("pages").toInt(), 2);
        QCOMPARE(first.value("params").toArray().first().toString(), QStringLiteral("7551234567"));
        const QJsonArray second = send(*m_manager, m_gateway->url("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/2/2"))
                                      .json().value("obj").toObject().value("lists").toArray();
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().toObject().value("billingStatus").toInt(), 0);

        // State lives in memory: a test may change it.
        m_gateway->state("startup")["defaultCard"] = "7557654321";
        // The reply follows the changed state at once, so the default is looked up per request and
        // not fixed when the gateway starts.
        QCOMPARE(send(*m_manager, m_gateway->url("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50"))
                     .json().value("params").toArray().first().toString(),
                 QStringLiteral("7557654321"));
    }

    void errorWorkbookLinksPointAtServedFiles()
    {
        // "obj" holds a complete address with scheme and port, so it goes to send() as it stands,
        // without url(). It must equal what url() builds, or it would point at some other server
        // than the one just started.
        const QString link = send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f52/OUT"))
                                 .json().value("obj").toString();
        QCOMPARE(link, m_gateway->url("/files/import_seas_error.xls"));
        const Answer file = send(*m_manager, link);
        QCOMPARE(file.status, 200);
        // Comparing with the gateway's stored content alone would also pass if both were empty,
        // hence the check after it.
        QCOMPARE(file.body, m_gateway->file("import_seas_error.xls"));
        QVERIFY(!file.body.isEmpty());
    }

    void servesFilesWithTheirMd5()
    {
        // 100003 bytes, large enough that the reply will hardly arrive in one piece, with a
        // different ending so that a lost or repeated tail changes the hash.
        const QByteArray content = QByteArray(100000, 'z') + "end";
        const QString path = m_gateway->addFile("setup 2.5.7.exe", content);
        // The name contains a space, which the address carries as %20. addFile() returns the path
        // with the space itself, so the server has to decode the path before it looks the file up.
        const Answer a = send(*m_manager, m_gateway->url("/files/setup%202.5.7.exe"));
        QCOMPARE(path, QStringLiteral("/files/setup 2.5.7.exe"));
        QCOMPARE(a.body.size(), content.size());
        // The expected hash is computed with Qt's own MD5 over the original content. This checks
        // md5Hex() and the transfer in one step: lower-case hex of the same bytes.
        QCOMPARE(SandboxGateway::md5Hex(a.body),
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
        QCOMPARE(send(*m_manager, m_gateway->url("/files/missing.bin")).status, 404);
    }

    void expressTypesOfAnUnknownCardFail()
    {
        // The counterpart of recordsEveryPartOfARequest(): same route, but a card number the state
        // does not hold. The failure is told in the JSON body, with a message for the user.
        const QJsonObject r = send(*m_manager, m_gateway->url("/kx_nqp_deliver/tcOrderExpressType/f70"),
                                   "POST", R"({"customerCode":"000"})").json();
        QCOMPARE(r.value("success").toBool(true), false);
        QVERIFY(!r.value("errorMessage").toString().isEmpty());
    }

    // ---------------------------------------------------------------- sessions

    // What the client sends before a login (login, captcha, links, SMS codes,
    // profile completion, downloads) needs no token; everything else answers
    // a missing or unknown token with the session-expired reply, before its
    // handler runs.
    void sessionRoutesRefuseAMissingOrUnknownToken_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token"); // empty: no "token" header
        QTest::addColumn<bool>("refused");

        // Two raw strings that the compiler joins into one JSON object. The card routes below send
        // the same body with and without a token, so the token is the sole difference between the
        // refused row and the accepted one.
        const QByteArray card = R"({"customerCode":"7559990000","companyName":"深圳测试贸易有限公司",)"
                                R"("companyAddress":"深圳","taxCode":"T1","decissionMaker":"张三","recordWay":"1"})";
        QTest::newRow("start-up path, no token")
            << QByteArray("GET") << "/kx_nqp_deliver/tcOrderExpressType/f50" << QByteArray() << QByteArray() << true;
        QTest::newRow("start-up path, unknown token")
            << QByteArray("GET") << "/kx_nqp_deliver/tcOrderExpressType/f50" << QByteArray() << QByteArray("forged") << true;
        QTest::newRow("start-up path, known token")
            << QByteArray("GET") << "/kx_nqp_deliver/tcOrderExpressType/f50" << QByteArray() << kToken << false;
        QTest::newRow("card added without a token")
            << QByteArray("POST") << "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f10" << card << QByteArray() << true;
        QTest::newRow("card added with a token")
            << QByteArray("POST") << "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f10" << card << kToken << false;
        QTest::newRow("export code, unknown token")
            << QByteArray("GET") << "/kx_nqp_deliver/sendOrderWaybill/f80" << QByteArray() << QByteArray("old") << true;
        QTest::newRow("version check, no token")
            << QByteArray("GET") << "/kx_nqp_sysbar/tcUpgradeVersion/f10/2.5.6/64" << QByteArray() << QByteArray() << true;
        QTest::newRow("account upgrade, no token")
            << QByteArray("POST") << "/kx_nqp_authority/login/f13" << QByteArray(R"({"isMerge":"1"})") << QByteArray() << true;
        // This page takes its session from the query. A known token in the header is refused, a
        // forged one in the query too, and the known one in the query is accepted without a
        // header.
        QTest::newRow("password page, token only as header")
            << QByteArray("GET") << "/kx_nqp_sysbar/tiUserCore/f11" << QByteArray() << kToken << true;
        QTest::newRow("password page, unknown token in the query")
            << QByteArray("GET") << "/kx_nqp_sysbar/tiUserCore/f11?token=forged" << QByteArray() << QByteArray() << true;
        QTest::newRow("password page, token in the query")
            << QByteArray("GET") << "/kx_nqp_sysbar/tiUserCore/f11?token=t-123" << QByteArray() << QByteArray() << false;
        QTest::newRow("login")
            << QByteArray("POST") << "/user/auth/login" << QByteArray(R"({"userName":"demo","password":"demo123"})")
            << QByteArray() << false;
        QTest::newRow("captcha") << QByteArray("POST") << "/kx_nqp_authority/login/f60"
                                 << QByteArray(R"({"userName":"demo"})") << QByteArray() << false;
        QTest::newRow("forgot-password link")
            << QByteArray("GET") << "/kx_nqp_sysbar/tiUserCore/f12" << QByteArray() << QByteArray() << false;
        QTest::newRow("SMS code of the login") << QByteArray("POST") << "/kx_nqp_authority/login/f70"
                                               << QByteArray(R"({"userName":"13800000001"})") << QByteArray() << false;
        QTest::newRow("profile completion code")
            << QByteArray("GET") << "/kx_nqp_authority/login/f30/13800000001" << QByteArray() << QByteArray() << false;
        QTest::newRow("download") << QByteArray("GET") << "/files/commit_error.xls" << QByteArray() << QByteArray() << false;
        QTest::newRow("FAQ catalogue, no token")
            << QByteArray("GET") << "/kx_nqp_sysbar/tcAdminCatalog/f00" << QByteArray() << QByteArray() << true;
        QTest::newRow("FAQ catalogue, known token")
            << QByteArray("GET") << "/kx_nqp_sysbar/tcAdminCatalog/f00" << QByteArray() << kToken << false;
        QTest::newRow("FAQ search, no token")
            << QByteArray("POST") << "/kx_nqp_sysbar/tcAdminCatalog/f10" << QByteArray("订单") << QByteArray() << true;
        QTest::newRow("problem-report page, no token")
            << QByteArray("POST") << "/nqp-web/mycenter/f102" << QByteArray(R"({"name":"demo"})") << QByteArray()
            << false;
    }

    void sessionRoutesRefuseAMissingOrUnknownToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(bool, refused);
        QList<QPair<QByteArray, QByteArray>> headers;
        // An empty column means no header at all, which is a different case from a header with an
        // unknown value; both must be refused.
        if (!token.isEmpty())
            headers.append({"token", token});
        // Taken before the request as the measure for "nothing changed". It matters most for the
        // card-adding row, whose handler would otherwise lengthen this list.
        const QJsonArray cardsBefore = m_gateway->state("startup").value("monthlyCards").toArray();

        const Answer a = send(*m_manager, m_gateway->url(path), method, body, headers);
        // Counts are kept by path alone, so the query is cut off first: ".../f11?token=forged" is
        // looked up as ".../f11". Refused requests are logged too.
        QCOMPARE(m_gateway->requestCount(QUrl(path).path()), 1);
        if (refused) {
            QCOMPARE(a.status, 401);
            QCOMPARE(a.json().value("success").toBool(true), false);
            QCOMPARE(a.json().value("errorCode").toString(), QStringLiteral("09020102"));
            QVERIFY(!a.json().value("errorMessage").toString().isEmpty());
            // The handler did not run.
            QCOMPARE(m_gateway->state("startup").value("monthlyCards").toArray(), cardsBefore);
        } else {
            QCOMPARE(a.status, 200);
            // Some of the open routes answer with a file or other content, for which json() is
            // empty. The error code then reads as an empty string, and "success" is checked only
            // where the reply has it.
            QVERIFY(a.json().value("errorCode").toString() != QStringLiteral("09020102"));
            if (a.json().contains("success"))
                QCOMPARE(a.json().value("success").toBool(), true);
        }
    }

    void loginOpensTheSessionAndLogoutEndsIt()
    {
        const QString list = QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/1/50");
        // Sent with an empty header list, because the login is what hands out the token; nothing
        // but the user name and password identifies the caller.
        const Answer login = send(*m_manager, m_gateway->url("/user/auth/login"), "POST",
                                  R"({"userName":"subok","password":"subok123"})", {});
        const QByteArray token = login.json().value("obj").toObject().value("token").toString().toUtf8();
        QVERIFY(!token.isEmpty());
        QCOMPARE(m_gateway->userOfToken(QString::fromUtf8(token)), QStringLiteral("subok"));
        // The token from the reply is used as the header of an ordinary request, so the login must
        // have registered it and not just made it up for the answer.
        QCOMPARE(send(*m_manager, m_gateway->url(list), "GET", {}, {{"token", token}}).status, 200);

        // The logout names its session in the query and sends no header. Afterwards the token
        // belongs to no user, and the same request that worked before gets the 401 of an unknown
        // token.
        const Answer logout = send(*m_manager, m_gateway->url("/user/auth/logout?token=" + token), "GET", {}, {});
        QCOMPARE(logout.json().value("success").toBool(), true);
        QVERIFY(m_gateway->userOfToken(QString::fromUtf8(token)).isEmpty());
        const Answer after = send(*m_manager, m_gateway->url(list), "GET", {}, {{"token", token}});
        QCOMPARE(after.status, 401);
        QCOMPARE(after.json().value("errorCode").toString(), QStringLiteral("09020102"));
        // Logging out twice is a lost session too.
        QCOMPARE(send(*m_manager, m_gateway->url("/user/auth/logout?token=" + token), "GET", {}, {}).status, 401);
        // Other sessions stay.
        QCOMPARE(send(*m_manager, m_gateway->url(list)).status, 200);
    }

    // ---------------------------------------------------------------- bodies

    // A route that reads JSON refuses a body that is not JSON, clearly and
    // before its handler runs; a route that takes plain text still gets it.
    void refusesABodyThatIsNotJson_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("refused");
        QTest::newRow("form text") << "/kx_nqp_deliver/tcOrderExpressType/f70"
                                   << QByteArray("customerCode=7551234567") << kToken << true;
        QTest::newRow("broken JSON, handler ignores the body")
            << "/kx_nqp_sysbar/tiOrderDefaultSetting/f50" << QByteArray(R"({"version":)") << kToken << true;
        QTest::newRow("broken JSON saving the configuration")
            << "/kx_nqp_toolbox/toolBoxService/f20" << QByteArray(R"({"isSaveReceiverInfo":0,})") << kToken << true;
        QTest::newRow("bare value, before the login")
            << "/user/auth/login" << QByteArray("demo") << QByteArray() << true;
        QTest::newRow("JSON array") << "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f20"
                                    << QByteArray(R"(["7557654321"])") << kToken << false;
        QTest::newRow("card to delete, as plain text")
            << "/kx_nqp_sysbar/tiOrderMonthlyPayCard/f40" << QByteArray("7550000099") << kToken << false;
    }

    void refusesABodyThatIsNotJson()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(bool, refused);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!token.isEmpty())
            headers.append({"token", token});
        // A copy, not a reference: the comparison after the request needs the old values even
        // though state() gives access to the live object.
        const QJsonObject before = m_gateway->state("startup");

        const Answer a = send(*m_manager, m_gateway->url(path), "POST", body, headers);
        // The log keeps the raw bytes whether or not the body could be read as JSON.
        QCOMPARE(m_gateway->lastRequest(path).body, body);
        if (refused) {
            QCOMPARE(a.status, 400);
            QCOMPARE(a.json().value("success").toBool(true), false);
            QCOMPARE(a.json().value("errorCode").toString(), QStringLiteral("400"));
            QVERIFY2(a.json().value("errorMessage").toString().contains("JSON"), a.body.constData());
            QCOMPARE(m_gateway->state("startup"), before);
            // One token is the one init() registered. A second would mean that the login with the
            // bare text "demo" had reached its handler and opened a session.
            QVERIFY(m_gateway->state("login").value("tokens").toObject().size() == 1);
        } else {
            QCOMPARE(a.status, 200);
            QCOMPARE(a.json().value("success").toBool(), true);
            // A status of 200 alone would not prove that the handler got the body; the changed
            // state does.
            QVERIFY(m_gateway->state("startup") != before);
        }
    }

    // ---------------------------------------------------------------- request log

    void requestLogKeepsTheNewest()
    {
        // Plain HTTP lets the test write its requests straight to a TCP socket. No token is
        // needed, as the path is one of those open before the login.
        SandboxGateway plain;
        QVERIFY(plain.listen());
        QSignalSpy received(&plain, &SandboxGateway::requestReceived);
        // Three more than the log holds, so requests 1 to 3 must drop out and number 4 becomes the
        // oldest one kept.
        const int total = SandboxGateway::kRequestLogLimit + 3;
        QByteArray pipeline;
        // The requests are written back to back on one connection without waiting for replies,
        // which is much quicker than a round trip for each and fixes their order. "n" numbers them
        // from 1.
        for (int i = 1; i <= total; ++i)
            pipeline += "GET /kx_nqp_sysbar/tiUserCore/f12?n=" + QByteArray::number(i)
                        + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, plain.port());
        // The operating system accepts the connection for the listening port, so this blocking
        // wait succeeds before the gateway's event loop has run.
        QVERIFY(socket.waitForConnected(5000));
        socket.write(pipeline);
        // Counts the gateway's signal and not the log, whose size stops at the limit and could not
        // show when the last request has come. The replies are read and dropped.
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), total, 20000);
        socket.readAll();

        QCOMPARE(plain.requests().size(), SandboxGateway::kRequestLogLimit);
        // requestCount() searches the log and so stops at its limit, while servedCount() keeps its
        // own tally of limit + 3. clearRequests() resets that tally too.
        QCOMPARE(plain.requestCount(QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12")),
                 SandboxGateway::kRequestLogLimit);
        QCOMPARE(plain.requests().first().queryValue("n"), QStringLiteral("4"));
        QCOMPARE(plain.lastRequest().queryValue("n"), QString::number(total));
        // Counting goes on past the log's bound.
        QCOMPARE(plain.servedCount(QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12")), total);
        QCOMPARE(plain.servedCount(), total);
        plain.clearRequests();
        QCOMPARE(plain.servedCount(), 0);
    }

    // ---------------------------------------------------------------- parser

    // Bytes arrive in whatever pieces TCP makes; one byte at a time is the
    // hardest case.
    void parserTakesRequestsByteByByte_data()
    {
        // A row gives the raw bytes, the body expected from each request in them, and whether the
        // connection may stay open after it. Both lists therefore need one entry per request.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QList<bool>>("keepAlive");
        QTest::newRow("Content-Length")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 7\r\n\r\n{\"x\":1}")
            << QList<QByteArray>{"{\"x\":1}"} << QList<bool>{true};
        // Chunk sizes are hexadecimal: 4 bytes {"x", then A, that is 10 bytes, :"0123456", then 1
        // byte }. They join to {"x":"0123456"}. The extension after the semicolon and the trailer
        // after the zero chunk must not end up in the body.
        QTest::newRow("chunked, extension and trailer")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4;x=y\r\n{\"x\"\r\nA\r\n:\"0123456\"\r\n1\r\n}\r\n0\r\nX-Sum: 1\r\n\r\n")
            << QList<QByteArray>{"{\"x\":\"0123456\"}"} << QList<bool>{true};
        // Three requests in one stream. The GETs have no length and so an empty body, and the
        // parser must find where the next one begins. HTTP/1.1 keeps the connection unless
        // "Connection: close" is given, as in the third.
        QTest::newRow("pipelined, the last one closes")
            << QByteArray("GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"
                          "GET /c HTTP/1.1\r\nConnection: close\r\n\r\n")
            << QList<QByteArray>{"", "{}", ""} << QList<bool>{true, true, false};
        // HTTP/1.0 closes after the reply by default, so no Connection header is needed to get
        // false here.
        QTest::newRow("HTTP/1.0 closes")
            << QByteArray("DELETE /a HTTP/1.0\r\n\r\n") << QList<QByteArray>{""} << QList<bool>{false};
    }

    void parserTakesRequestsByteByByte()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QList<bool>, keepAlive);
        SandboxRequestParser parser;
        QList<QByteArray> gotBodies;
        QList<bool> gotKeepAlive;
        // After each byte the parser is asked until it has no complete request left, as a caller
        // reading from a socket would do. Bytes of an unfinished request must stay in the parser,
        // since they are not handed over again.
        for (int i = 0; i < wire.size(); ++i) {
            parser.append(wire.mid(i, 1));
            SandboxRequest request;
            bool alive = true;
            SandboxRequestParser::Result result;
            while ((result = parser.next(&request, &alive)) == SandboxRequestParser::Ready) {
                gotBodies << request.body;
                gotKeepAlive << alive;
            }
            // Between and after requests the one acceptable result is NeedMore. Anything else
            // means the parser refused the bytes, and its reason is printed.
            QVERIFY2(result == SandboxRequestParser::NeedMore, qPrintable(parser.refusal()));
        }
        // Comparing whole lists also catches a request that was reported twice, too early with a
        // short body, or not at all.
        QCOMPARE(gotBodies, bodies);
        QCOMPARE(gotKeepAlive, keepAlive);
    }

    // What a clerk meets: the mainland, Hong Kong, Macau and Taiwan in the
    // country list, a default template of one piece, an accepted order with
    // the gateway's JSON types and routes from its cities, and print counts
    // that reach the order a search finds afterwards.
    void answersAsTheGatewayDoes()
    {
        QStringList countries;
        for (const QJsonValue &c :
             send(*m_manager, m_gateway->url("/kx_nqp_sysbar/tcCountry/f00/1/1000"))
                 .json()
                 .value("obj")
                 .toObject()
                 .value("datas")
                 .toArray())
            countries << c.toObject().value("name").toString();
        for (const char *name : {"中国内地", "中国香港", "中国澳门", "中国台湾", "美国"})
            QVERIFY2(countries.contains(QString::fromUtf8(name)), name);
        // first() needs a non-empty list. The checks above end the test if a name is missing, so
        // this line is reached with entries in it.
        QCOMPARE(countries.first(), QStringLiteral("中国内地"));

        const QJsonObject tpl =
            send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f71"))
                .json()
                .value("obj")
                .toObject()
                .value("template")
                .toObject();
        // toString() gives an empty string for a JSON number, so these counts must be texts. The
        // three keys are separate defaults and are checked one by one.
        for (const char *key : {"count", "Hmt_count", "Overseas_count"})
            QCOMPARE(tpl.value(QLatin1String(key)).toString(), QStringLiteral("1"));

        // Quantity and fee are sent as texts. The reply must turn them into the numbers 2 and 500,
        // yet leave the weight as the text "2.5". The addresses lie in Shenzhen and Shanghai, from
        // which the codes 755 and 021 are expected.
        const QByteArray order =
            R"([{"temporaryId":"5","orderId":"K1","orderType":0,"reTel":"13800000001",)"
            R"("deAddress":"广东省深圳市南山区科技园一路1号","reAddress":"上海市浦东新区世纪大道100号",)"
            R"("parcelQuantity":"2","insureFee":"500.00","actualWeight":"2.5"}])";
        const QJsonObject accepted =
            send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f21"), "POST", order)
                .json()
                .value("obj")
                .toObject()
                .value("f30Bos")
                .toArray()
                .first()
                .toObject();
        QCOMPARE(accepted.value("parcelQuantity"), QJsonValue(2));
        QCOMPARE(accepted.value("insureFee"), QJsonValue(500.0));
        QCOMPARE(accepted.value("actualWeight"), QJsonValue("2.5")); // a text stays a text
        QCOMPARE(accepted.value("orderStatus"), QJsonValue(1));
        // Two pieces give two waybill numbers, joined by a comma in one text.
        QCOMPARE(accepted.value("allWaybillNo").toString().split(',').size(), 2);
        QCOMPARE(accepted.value("sourceCityCode").toString(), QStringLiteral("755"));
        QCOMPARE(accepted.value("destCityCode").toString(), QStringLiteral("021"));
        const QString waybill = accepted.value("waybillNo").toString();

        // Asks for the route by the number just handed out, so the gateway has to have stored the
        // order. The codes must agree with those in the acceptance.
        const QJsonObject route =
            send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f24"), "POST",
                 QJsonDocument(QJsonArray{QJsonObject{{"waybillNo", waybill}, {"isReturn", "0"}}})
                     .toJson())
                .json()
                .value("obj")
                .toArray()
                .first()
                .toObject();
        QCOMPARE(route.value("destCityCode").toString(), QStringLiteral("021"));
        QCOMPARE(route.value("sourceCityCode").toString(), QStringLiteral("755"));

        // Sends the search again at each call, so a later call sees what the print counts changed.
        // An empty result gives an empty object, whose members do not equal the expected numbers.
        auto searched = [this] {
            return send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f31/1/100"),
                        "POST", R"({"orderIds":["K1"]})")
                .json()
                .value("obj")
                .toObject()
                .value("lists")
                .toArray()
                .first()
                .toObject();
        };
        QCOMPARE(searched().value("printStatus"), QJsonValue(0));
        // A count names its order by the server's sequence number, as the
        // client's print run records it (ser_seq_id), not by waybill number.
        const QString serverSeqId = searched().value("seqId").toString();
        QVERIFY(!serverSeqId.isEmpty());
        // If the two were the same, the count below could reach its order by either one, and the
        // check would not show which is used.
        QVERIFY(serverSeqId != waybill);
        const QByteArray counts =
            QJsonDocument(QJsonArray{QJsonObject{{"seqId", serverSeqId},
                                                 {"printStatus", 2},
                                                 {"printTime", "2026-12-10 10:00:00"},
                                                 {"printType", "0"}}})
                .toJson();
        QCOMPARE(
            send(*m_manager, m_gateway->url("/kx_nqp_deliver/sendOrderWaybill/f60"), "POST", counts)
                .json()
                .value("success")
                .toBool(),
            true);
        QCOMPARE(searched().value("printStatus"), QJsonValue(2));
        // Sent as text, returned as a number of milliseconds. The expected value reads the text in
        // the machine's local time zone, so the gateway has to do the same.
        QCOMPARE(searched().value("printTime").toDouble(),
                 double(QDateTime::fromString("2026-12-10 10:00:00", "yyyy-MM-dd hh:mm:ss")
                            .toMSecsSinceEpoch()));
    }

private:
    // Replaced by init() and emptied by cleanup(), so a pointer or a state reference taken from
    // the gateway must not be kept beyond one test or data row.
    QScopedPointer<SandboxGateway> m_gateway;
    QScopedPointer<QNetworkAccessManager> m_manager;
};

// The include after this line brings in the meta-object code that moc generates. It is needed
// because the class with Q_OBJECT is defined in a .cpp file, and without it the program would not
// link.
NQP_TEST_MAIN(GatewayTest)
#include "tst_gateway.moc"
