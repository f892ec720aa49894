/*
 * Sends requests through HttpCommObject to a test gateway and checks both ends: the signals or
 * return code the caller gets, and the request the gateway recorded. init() builds a new fixture
 * and session before each test and each data row, so faults and request counts start afresh. A
 * typical test sets a fault for a path, attaches signal spies, sends, waits with a bound and then
 * reads the spies, the captured log or the gateway's counters. Fault and spies have to be in place
 * before the send. GlobalData, SessionEvents and ReplyLimit are shared by the whole process, so
 * changes to them can reach beyond one test.
 */
#include "support/GatewayFixture.h"
#include "GatewayTestSupport.h"
#include "WaitBounds.h"

#include "communication/HttpCommObject.h"
#include "communication/SendOnce.h"
#include "communication/SessionEvents.h"

#include <QTimer>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QScopeGuard>

namespace {
// The healthy replies of the next two paths differ in shape: countries come as an object with a
// "datas" array under "obj", currencies as a plain array there. Tests with two requests under way
// tell the replies apart by that.
const QString kCountries = QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000");
const QString kCurrencies = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f50");
// Target of the POST tests; its healthy reply holds three entries under "obj", "types".
const QString kExpressTypes = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70");
// Paths the gateway answers without a session (GET and POST).
const QString kPublicGet = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12");
const QString kPublicPost = QStringLiteral("/kx_nqp_authority/login/f60");
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the test of
// the same name, which then runs once per row and reads the columns with QFETCH.
class HttpCommObjectTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A failed check here makes Qt Test skip the test
    // body, so the tests use m_fixture without asking whether it is valid.
    void init()
    {
        m_fixture.reset(new GatewayFixture);
        QVERIFY(m_fixture->isValid());
        // The letters outside ASCII make the header's encoding visible: "Ä" takes two bytes in
        // UTF-8 and one in Latin-1, so the comparison with toUtf8() would fail for a Latin-1
        // header.
        startTestSession(m_fixture->gateway(), QStringLiteral("tok-ÄÖ-1"));
    }

    // Runs after a failed test too. A test that has already dropped the fixture leaves an empty
    // pointer, on which reset() does nothing.
    void cleanup() { m_fixture.reset(); }

    // The first flag of sendRequest() asks for a POST. The second controls the main window's
    // waiting display, as asynchronousFailures() shows, and stays off here.
    void asynchronousPostCarriesBodyAndSessionHeaders()
    {
        // Must be set before the send. The header then has to read "1"; the other tests that
        // compare its value expect "0".
        GlobalData::instance()->grayFlag = true;
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        QVERIFY(http.sendRequest(m_fixture->url(kExpressTypes), R"({"customerCode":"7551234567"})",
                                 true, false));
        // wait() notices only signals emitted while it runs. That is enough here, because the
        // reply is delivered by the event loop that wait() itself turns.
        QVERIFY(done.wait(5000));
        QCOMPARE(failed.count(), 0);
        const QJsonObject reply = QJsonDocument::fromJson(done.first().first().toByteArray()).object();
        QCOMPARE(reply.value("obj").toObject().value("types").toArray().size(), 3);

        // The gateway's own record shows what went over the wire, whatever the client object
        // believes it sent.
        const SandboxRequest r = m_fixture->gateway().lastRequest(kExpressTypes);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.header("token"), g_sessionToken.toUtf8());
        QCOMPARE(r.header("x-gray-flag"), QByteArray("1"));
    }

    // With the POST flag off the body argument has to be dropped: the gateway must see a GET
    // without content although the caller passed a JSON text.
    void getIgnoresTheBody()
    {
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QVERIFY(http.sendRequest(m_fixture->url(kCurrencies), "{\"ignored\":1}", false, false));
        QVERIFY(done.wait(5000));
        const SandboxRequest r = m_fixture->gateway().lastRequest(kCurrencies);
        QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY(r.body.isEmpty());
        QCOMPARE(r.header("x-gray-flag"), QByteArray("0"));
    }

    // An empty URL is refused at once, with false from the asynchronous call and 0 from the
    // blocking one. Across these tests the blocking call returns 0 for a failure, 1 for a reply
    // handed over and 2 for a lost session.
    void emptyUrlSendsNothing()
    {
        HttpCommObject http;
        QVERIFY(!http.sendRequest(QString(), "{}", true, true));
        QCOMPARE(http.sendRequestSync(QString(), "{}", true), 0);
        // Without a path the count covers the whole gateway, so this also relies on init() sending
        // nothing.
        QCOMPARE(m_fixture->gateway().requestCount(), 0);
    }

    // The token goes only to the configured gateway over https.
    void tokenOnlyToTheConfiguredGateway_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("expectToken");
        QTest::newRow("configured gateway") << true << QStringLiteral("127.0.0.1") << true;
        // The same server and port under another name: the decision has to rest on the host as
        // written in the URL, not on the address it leads to.
        QTest::newRow("same server, other host name") << true << QStringLiteral("localhost") << false;
        QTest::newRow("plain http") << false << QStringLiteral("127.0.0.1") << false;
    }

    void tokenOnlyToTheConfiguredGateway()
    {
        QFETCH(bool, tls);
        QFETCH(QString, host);
        QFETCH(bool, expectToken);
        SandboxGateway plain;
        SandboxGateway *target = &m_fixture->gateway();
        // The second gateway listens only for the plain http row; in the https rows it stays idle
        // and the fixture's own gateway is the target.
        if (!tls) {
            QVERIFY(plain.listen());
            target = &plain;
        }
        // Scheme, port and path come from the chosen gateway and only the host is replaced, so in
        // the https rows the host name is the one thing that varies.
        QUrl url(target->url(kPublicGet));
        url.setHost(host);
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        http.sendRequest(url.toString(), QByteArray(), false, false);
        QVERIFY(done.wait(5000));
        const SandboxRequest r = target->lastRequest(kPublicGet);
        QCOMPARE(r.hasHeader("token"), expectToken);
        // Expected in each row, so a missing token means that the token was withheld, not that the
        // extra headers were left out altogether.
        QCOMPARE(r.header("x-gray-flag"), QByteArray("0"));
    }

    // get() and post() send the token they are given and not the session's: init() started a
    // session with another token, yet "login-token" must arrive.
    void getAndPostPassTheirOwnToken()
    {
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        registerTestSession(m_fixture->gateway(), QStringLiteral("login-token"));
        http.get(m_fixture->url(kCurrencies), QStringLiteral("login-token"));
        QVERIFY(done.wait(5000));
        SandboxRequest r = m_fixture->gateway().lastRequest(kCurrencies);
        QCOMPARE(r.header("token"), QByteArray("login-token"));
        QVERIFY(!r.hasHeader("content-type"));
        QCOMPARE(r.header("x-gray-flag"), QByteArray("0"));

        // An empty token must leave the header out instead of sending it without a value, hence
        // the check with hasHeader() and not a comparison with an empty string.
        QVERIFY(http.post(m_fixture->url(kPublicPost), R"({"userName":"demo"})", QString(), false));
        // The spy already holds the signal of the GET, but wait() asks for a new one, so the
        // earlier reply cannot satisfy it.
        QVERIFY(done.wait(5000));
        r = m_fixture->gateway().lastRequest(kPublicPost);
        QVERIFY(!r.hasHeader("token"));
        QVERIFY(!r.hasHeader("x-gray-flag"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }

    // Failed, empty and malformed replies reach the caller as errors.
    void asynchronousFailures_data()
    {
        // A reply counts as an error if its status is an error, its body is not JSON or the
        // transfer breaks off. A well-formed envelope goes to the caller, even one that says
        // "success": false.
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<bool>("expectError");
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500) << true;
        QTest::newRow("error status, non-JSON body") << SandboxFault::httpStatus(502, "Bad gateway") << true;
        QTest::newRow("non-JSON on success") << SandboxFault::rawBody("<html/>") << true;
        QTest::newRow("empty body on success") << SandboxFault::rawBody("") << true;
        QTest::newRow("truncated") << SandboxFault::truncated() << true;
        QTest::newRow("connection dropped") << SandboxFault::dropConnection() << true;
        QTest::newRow("success false is the caller's") << SandboxFault::failure("0301", "余额不足") << false;
        // With a success status the session code in the body is plain data: the test expects
        // finishedNetWork and no sessionInvalid. blockingRequestResults() has the counterpart with
        // an error status.
        QTest::newRow("session code on HTTP success is the caller's")
            << SandboxFault::failure("09020102", "登录已失效") << false;
    }

    // Checks three things for each fault: one outcome signal and no more, the kind signals
    // mirroring it, and the waiting display being shown and taken down again.
    void asynchronousFailures()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(bool, expectError);
        m_fixture->gateway().setFault(kCountries, fault);
        // Declared before http and therefore destroyed after it, so the pointer in GlobalData
        // stays valid for as long as http exists.
        MainWindow window;
        GlobalData::instance()->mainWindow = &window;
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        QSignalSpy session(SessionEvents::instance(), &SessionEvents::sessionInvalid);
        QSignalSpy kindDone(&http, &HttpCommObject::replyReceived);
        QSignalSpy kindFailed(&http, &HttpCommObject::requestFailed);
        http.sendRequest(m_fixture->url(kCountries), QByteArray(), false, true, 17);
        // Waiting for the sum of both spies ends the wait on either outcome; the next check then
        // tells which one came. Waiting for the expected signal alone would turn a wrong outcome
        // into a five-second time-out.
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 5000);
        QCOMPARE(failed.count(), expectError ? 1 : 0);
        // The kind signals report the same outcome with the request's kind.
        QCOMPARE(kindDone.count(), done.count());
        QCOMPARE(kindFailed.count(), failed.count());
        const QList<QVariant> outcome = expectError ? kindFailed.first() : kindDone.first();
        // The kind is the last argument of sendRequest() above and has to come back unchanged with
        // a failure as well as with a reply.
        QCOMPARE(outcome.at(0).toInt(), 17);
        // The second argument equals what the plain signal carried: the error text on failure, the
        // body otherwise.
        QCOMPARE(outcome.at(1), expectError ? failed.first().first() : done.first().first());
        QCOMPARE(session.count(), 0);
        QCOMPARE(window.starts, 1);
        QVERIFY(window.stops >= 1); // hidden again whatever happened
        // The default true matters: a body without a "success" field would read as true and fail
        // the comparison with false, where toBool() alone would let it pass.
        if (!expectError)
            QCOMPARE(QJsonDocument::fromJson(done.first().first().toByteArray())
                         .object().value("success").toBool(true), false);
    }

    // A lost session is announced through SessionEvents and not through the object's own signals.
    // Once the handler has cleared the active flag, a second request that meets the same reply
    // still returns 2 but must not announce the loss again, so handled stays at 1.
    void sessionExpiredIsHandedOnOnce()
    {
        m_fixture->gateway().setFault(kCountries, SandboxFault::sessionExpired());
        // The application manager clears the active flag while it handles the loss.
        QObject manager;
        int handled = 0;
        // SessionEvents outlives the test. With the local manager as context the connection ends
        // when the test returns, so no later signal can call the lambda and touch a handled that
        // is gone.
        connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, &manager, [&] {
            ++handled;
            SessionEvents::instance()->setSessionActive(false);
        });
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        http.sendRequest(m_fixture->url(kCountries), QByteArray(), false, false);
        // Waits on the counter because the object's two signals are expected to stay silent, which
        // is checked at the end.
        QTRY_COMPARE_WITH_TIMEOUT(handled, 1, 5000);
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 2);
        QCOMPARE(handled, 1);
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 0);
    }

    // Takes one object through a chain of blocking calls. The order matters: the failure checks
    // compare replyData() with the body stored by the first success.
    void blockingRequestResults()
    {
        HttpCommObject http;
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCurrencies), QByteArray(), false), 1);
        const QByteArray first = http.replyData();
        // The sandbox's five currencies.
        QCOMPARE(QJsonDocument::fromJson(first).object().value("obj").toArray().size(), 5);

        // A failed request keeps the last successful body.
        m_fixture->gateway().setFault(kCountries, SandboxFault::httpStatus(500));
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 0);
        QCOMPARE(http.replyData(), first);
        // An error status whose body is not JSON must end in 0 like the plain error status before
        // it.
        m_fixture->gateway().setFault(kCountries, SandboxFault::httpStatus(500, "not json"));
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 0);
        // The text breaks off inside "true": it starts like an envelope and still does not parse,
        // so it must neither count as a reply nor replace the stored body.
        m_fixture->gateway().setFault(kCountries, SandboxFault::rawBody("{\"success\":tr"));
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 0);
        QCOMPARE(http.replyData(), first);

        // "success": false is a done request; the caller reads the envelope.
        m_fixture->gateway().setFault(kCountries, SandboxFault::failure("0301", "余额不足"));
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 1);
        QCOMPARE(QJsonDocument::fromJson(http.replyData()).object().value("errorCode").toString(),
                 QStringLiteral("0301"));

        // Status 500 gave 0 above and has to give 2 here, so the status alone does not decide the
        // result.
        m_fixture->gateway().setFault(kCountries, SandboxFault::sessionExpired(500));
        // Attached only now, so the count covers this one call.
        QSignalSpy session(SessionEvents::instance(), &SessionEvents::sessionInvalid);
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 2);
        QCOMPARE(session.count(), 1);
    }

    // A blocking call has to return 0 when its time-out passes, long before the gateway lets go of
    // the reply, and must log the event without the query.
    void blockingTimeOutCancelsAndLogs()
    {
        LogCapture log;
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(WaitBounds::kHeldBackMs));
        HttpCommObject http;
        // Milliseconds. The value has to stay well under kHeldBackMs, or the elapsed time could no
        // longer tell a time-out from a late reply.
        http.setTimeout(150);
        QElapsedTimer clock;
        clock.start();
        // The fault was set for the bare path and has to take hold with the query attached;
        // otherwise the gateway would answer at once and the result would be 1.
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries) + "?token=secret", QByteArray(), false), 0);
        // Ended by its time-out, not by the reply held back.
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), WaitBounds::kHeldBackMs),
                 qPrintable(QString::number(clock.elapsed())));
        // Finding the time-out line shows that the capture works, so the absence of "secret" below
        // is not just the absence of any log.
        QVERIFY2(log.contains(QStringLiteral("请求超时.")), qPrintable(log.all()));
        QVERIFY(!log.all().contains("secret"));
    }

    void asynchronousTimeOutReportsAnErrorAndLogsTheUrlWithoutQuery()
    {
        LogCapture log;
        // The three times belong together: the time-out is 150 ms, the wait below lasts 2000 ms
        // and the reply is held for 3000 ms. An error within the wait can therefore not stem from
        // the reply.
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(3000));
        MainWindow window;
        GlobalData::instance()->mainWindow = &window;
        HttpCommObject http;
        http.setTimeout(150);
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        http.sendRequest(m_fixture->url(kCountries) + "?token=secret", QByteArray(), false, true);
        QVERIFY(failed.wait(2000));
        QCOMPARE(done.count(), 0);
        // The message follows the path directly, so a logged query would stand between the two and
        // break the match.
        QVERIFY2(log.contains(m_fixture->url(kCountries) + QStringLiteral(" 超时！")), qPrintable(log.all()));
        QVERIFY(!log.all().contains("secret"));
        QVERIFY(window.stops >= 1);
    }

    // Paths that carry a verification code or a password digest reach the
    // log without that segment, whichever line logs them.
    void secretSegmentsStayOutOfTheLog_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("fault"); // "nonJson", "empty", "timeout"
        QTest::addColumn<bool>("blocking");
        const QString digest = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");
        const QList<QPair<QString, QString>> paths{
            {QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81"), QStringLiteral("246810")},
            {QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f60"), QStringLiteral("135790")},
            {QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10"), digest},
        };
        // Three paths, three faults and two ways of sending give 18 rows.
        for (const auto &p : paths) {
            for (const QString fault : {"nonJson", "empty", "timeout"}) {
                for (const bool blocking : {false, true}) {
                    const QString name = p.first + " " + fault + (blocking ? " blocking" : " async");
                    // newRow() copies the tag, so the temporary buffer behind qPrintable() needs
                    // to last only for the call.
                    QTest::newRow(qPrintable(name)) << p.first << p.second << fault << blocking;
                }
            }
        }
    }

    void secretSegmentsStayOutOfTheLog()
    {
        QFETCH(QString, path);
        QFETCH(QString, secret);
        QFETCH(QString, fault);
        QFETCH(bool, blocking);
        // The gateway must receive the path with the secret, while the log may show only the part
        // before it. Faults and the request count therefore use full, and the expected log lines
        // use path.
        const QString full = path + "/" + secret;
        if (fault == "nonJson")
            m_fixture->gateway().setFault(full, SandboxFault::rawBody("<html>ok</html>"));
        else if (fault == "empty")
            m_fixture->gateway().setFault(full, SandboxFault::rawBody(""));
        else
            m_fixture->gateway().setFault(full, SandboxFault::delay(6000));
        LogCapture log;
        HttpCommObject http;
        // Long enough for the TLS handshake on a loaded machine, so that the
        // request reaches the gateway before the time-out ends it.
        http.setTimeout(fault == "timeout" ? 2000 : 20000);
        if (blocking) {
            QCOMPARE(http.sendRequestSync(m_fixture->url(full), QByteArray(), false), 0);
        } else {
            QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
            QSignalSpy failed(&http, &HttpCommObject::netWorkError);
            http.sendRequest(m_fixture->url(full), QByteArray(), false, false);
            // The wait of 30000 ms outlasts the longer time-out of 20000 ms, so the object, and
            // not the test, decides when the request is over.
            QVERIFY(failed.wait(30000));
            QCOMPARE(done.count(), 0);
        }
        const QString logged = log.all();
        QVERIFY2(!logged.contains(secret), qPrintable(logged));
        // The log must still name the failing path, so dropping the whole line would not pass. For
        // a blocking time-out just the absence of the secret is checked.
        if (fault != "timeout")
            QVERIFY2(log.contains(QStringLiteral("响应数据无效：") + m_fixture->url(path)), qPrintable(logged));
        else if (!blocking)
            QVERIFY2(log.contains(m_fixture->url(path) + QStringLiteral(" 超时！")), qPrintable(logged));
        // One request under the full path shows that the secret really was sent; a request that
        // never left would keep it out of the log as well.
        QCOMPARE(m_fixture->gateway().requestCount(full), 1);
    }

    // The reply of an earlier request arriving late must not switch off the
    // time-out of the request that followed it.
    void lateReplyOfAnEarlierRequestKeepsTheNewerGuard()
    {
        // The first reply comes after about 200 ms, the second request's time-out after 5000 ms.
        // If the first reply stopped the second request's timer, no failure would come before
        // kHeldBackMs and the wait below would run out.
        m_fixture->gateway().setFault(kCurrencies, SandboxFault::delay(200));
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(WaitBounds::kHeldBackMs));
        HttpCommObject http;
        // Long enough for the earlier reply on a loaded machine; far shorter
        // than the later one's hold.
        http.setTimeout(5000);
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        QElapsedTimer clock;
        clock.start();
        http.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false);
        // Sent without returning to the event loop, so both requests are under way together.
        http.sendRequest(m_fixture->url(kCountries), QByteArray(), false, false);
        QVERIFY(failed.wait(int(WaitBounds::kHeldBackMs)));
        // The newer request's time-out ended it, not its reply.
        QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), WaitBounds::kHeldBackMs),
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(done.count(), 1); // the earlier request's reply
        QCOMPARE(QJsonDocument::fromJson(done.first().first().toByteArray()).object().value("obj").toArray().size(), 5);
    }

    // A reply carries the kind it was sent with. The first request (a search)
    // is answered late, after the second (a filter) was sent and answered: the
    // filter's handler gets the filter's body only, and the search's body
    // still arrives as a search.
    void lateReplyKeepsTheKindItWasSentWith()
    {
        enum { Search = 3, Filter = 4 };
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(500));
        HttpCommObject http;
        QList<QPair<int, QByteArray>> replies;
        QList<QByteArray> filterBodies;
        // The first connection records the replies in order of arrival; the second behaves like a
        // handler that cares for a single kind.
        connect(&http, &HttpCommObject::replyReceived, this,
                [&](int kind, const QByteArray &body) { replies.append({kind, body}); });
        connect(&http, &HttpCommObject::replyReceived, this, [&](int kind, const QByteArray &body) {
            if (kind == Filter)
                filterBodies.append(body);
        });
        QVERIFY(http.sendRequest(m_fixture->url(kCountries), QByteArray(), false, false, Search));
        QVERIFY(http.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false, Filter));
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 5000);

        const auto objOf = [](const QByteArray &body) {
            return QJsonDocument::fromJson(body).object().value("obj");
        };
        // Arrival reverses the order of sending because of the 500 ms delay. An object that
        // remembered only the latest kind would label both replies as Filter.
        QCOMPARE(replies.at(0).first, int(Filter));
        QVERIFY(objOf(replies.at(0).second).isArray()); // the currency list
        QCOMPARE(replies.at(1).first, int(Search));
        QVERIFY(objOf(replies.at(1).second).toObject().value("datas").isArray()); // the countries
        QCOMPARE(filterBodies.size(), 1);
        QCOMPARE(filterBodies.first(), replies.at(0).second);
    }

    void peerVerificationRefusesAnUntrustedGateway()
    {
        // Dropped before the other fixture is built, so the two never exist side by side.
        m_fixture.reset();
        GatewayFixture untrusted(false);
        QVERIFY(untrusted.isValid());
        HttpCommObject http;
        QCOMPARE(http.sendRequestSync(untrusted.url(kCurrencies), QByteArray(), false), 0);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        http.sendRequest(untrusted.url(kCurrencies), QByteArray(), false, false);
        QVERIFY(failed.wait(5000));
        // A failure alone would not be enough: with no request recorded, the refusal came during
        // the TLS handshake, before any header left the client.
        QCOMPARE(untrusted.gateway().requestCount(), 0);
    }

    // Request objects that share a manager: one after the other they travel
    // over one connection; at the same time each hears its own reply only;
    // one deleted with its request on the way hears nothing and leaves the
    // others working.
    void sharedManagerKeepsRepliesApart()
    {
        // Declared before both request objects, so it is destroyed after them.
        QNetworkAccessManager manager;
        HttpCommObject first(&manager, nullptr);
        HttpCommObject second(&manager, nullptr);
        QSignalSpy firstDone(&first, &HttpCommObject::finishedNetWork);
        QSignalSpy secondDone(&second, &HttpCommObject::finishedNetWork);
        QVERIFY(first.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false));
        QVERIFY(firstDone.wait(5000));
        QVERIFY(second.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false));
        QVERIFY(secondDone.wait(5000));
        // One connection is expected because the second request starts after the first reply has
        // arrived; requests that overlap could open another.
        QCOMPARE(m_fixture->gateway().connectionCount(), 1);
        QCOMPARE(firstDone.count(), 1);

        const auto objOf = [](const QVariant &body) {
            return QJsonDocument::fromJson(body.toByteArray()).object().value("obj");
        };
        // Both spies start again from zero for the overlapping round.
        firstDone.clear();
        secondDone.clear();
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(300));
        QVERIFY(first.sendRequest(m_fixture->url(kCountries), QByteArray(), false, false));
        QVERIFY(second.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false));
        QTRY_COMPARE_WITH_TIMEOUT(firstDone.count() + secondDone.count(), 2, 5000);
        // With a sum of two, one for the first object also means one for the second.
        QCOMPARE(firstDone.count(), 1);
        // The countries to the first, the currency list to the second.
        QVERIFY(objOf(firstDone.first().first()).toObject().value("datas").isArray());
        QVERIFY(objOf(secondDone.first().first()).isArray());

        int lateSignals = 0;
        auto *leaving = new HttpCommObject(&manager, nullptr);
        connect(leaving, &HttpCommObject::finishedNetWork, this, [&] { ++lateSignals; });
        connect(leaving, &HttpCommObject::netWorkError, this, [&] { ++lateSignals; });
        QVERIFY(leaving->sendRequest(m_fixture->url(kCountries), QByteArray(), false, false));
        // Deleted before the event loop runs again, so its reply is still out. The connections end
        // with the sender; the counter would catch a signal emitted while the object is being
        // destroyed.
        delete leaving;
        firstDone.clear();
        QVERIFY(first.sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false));
        QVERIFY(firstDone.wait(5000));
        QVERIFY(objOf(firstDone.first().first()).isArray());
        QCOMPARE(lateSignals, 0);
    }

    // The owner of a shared manager deletes its children in creation order:
    // the manager first, then request objects with replies still out.
    void sharedManagerGoesFirst()
    {
        auto *owner = new QObject;
        auto *manager = new QNetworkAccessManager(owner);
        auto *requester = new HttpCommObject(manager, owner);
        auto *idle = new HttpCommObject(manager, owner);
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(300));
        QVERIFY(requester->sendRequest(m_fixture->url(kCountries), QByteArray(), false, false));
        // Brings about by hand the state in which the manager is gone and its users still live. A
        // deleted child leaves its parent's list, so deleting owner later does not free it twice.
        delete manager;
        // An object whose manager has gone must notice it and return false instead of sending.
        QVERIFY(!idle->sendRequest(m_fixture->url(kCurrencies), QByteArray(), false, false));
        delete owner; // a use of the freed manager shows under AddressSanitizer
    }

    // A blocking call runs an event loop while it waits, so a timer can call into the same object.
    // At 50 ms the nested call meets the outer one, still waiting for its 300 ms reply, and must
    // return 0 without sending.
    void blockingRequestIsNotReentered()
    {
        m_fixture->gateway().setFault(kCountries, SandboxFault::delay(300));
        HttpCommObject http;
        // A start value that the call does not return in these tests: if the timer never fired, -1
        // would fail the check for 0.
        int nested = -1;
        QTimer::singleShot(50, &http, [&] {
            nested = http.sendRequestSync(m_fixture->url(kCurrencies), QByteArray(), false);
        });
        QCOMPARE(http.sendRequestSync(m_fixture->url(kCountries), QByteArray(), false), 1);
        QCOMPARE(nested, 0);
        QCOMPARE(m_fixture->gateway().requestCount(kCurrencies), 0);
        // The nested call must not have disturbed the outer one, whose body still matches the
        // gateway's own country list.
        QCOMPARE(QJsonDocument::fromJson(http.replyData())
                     .object()
                     .value("obj")
                     .toObject()
                     .value("datas")
                     .toArray(),
                 m_fixture->gateway().state("startup").value("countries").toArray());
    }

    // Every entry point sends a POST once: a connection closed after the
    // gateway has read it gives a failure, never a second copy; a reply
    // beyond the cap is a failure too, not held whole.
    void postsReachTheGatewayOnce_data()
    {
        QTest::addColumn<int>("entry"); // 0 asynchronous, 1 blocking, 2 post() with its token
        QTest::addColumn<bool>("oversized");
        const char *const entries[] = {"asynchronous", "blocking", "with token"};
        for (int entry = 0; entry < 3; ++entry) {
            QTest::addRow("%s, connection closed after the request", entries[entry])
                << entry << false;
            QTest::addRow("%s, reply beyond the cap", entries[entry]) << entry << true;
        }
    }

    void postsReachTheGatewayOnce()
    {
        QFETCH(int, entry);
        QFETCH(bool, oversized);
        // 70 * 1024 blanks and "{}" make 71682 bytes, over the cap of 65536 set below. Leading
        // blanks are valid in JSON, so without the cap this body would parse and pass as a
        // success.
        m_fixture->gateway().setFault(
            kExpressTypes, oversized ? SandboxFault::rawBody(QByteArray(70 * 1024, ' ') + "{}")
                                     : SandboxFault::dropConnection());
        ReplyLimit::setMaxBytes(64 * 1024);
        // Runs on each way out, including the early return of a failed check, so the small cap
        // does not reach later tests.
        const auto restore = qScopeGuard([] { ReplyLimit::setMaxBytes(0); });
        HttpCommObject http;
        QSignalSpy done(&http, &HttpCommObject::finishedNetWork);
        QSignalSpy failed(&http, &HttpCommObject::netWorkError);
        const QByteArray body = R"({"customerCode":"7551234567"})";
        const QString url = m_fixture->url(kExpressTypes);
        if (entry == 1) {
            QCOMPARE(http.sendRequestSync(url, body, true), 0);
        } else {
            if (entry == 0)
                QVERIFY(http.sendRequest(url, body, true, false));
            else
                QVERIFY(http.post(url, body, g_sessionToken, false));
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
            // The cap has a fixed message of its own; for a closed connection the test asks only
            // for some text.
            const QString text = failed.first().first().toString();
            if (oversized)
                QCOMPARE(text, QStringLiteral("服务器返回的数据过大"));
            else
                QVERIFY(!text.isEmpty());
        }
        QCOMPARE(done.count(), 0);
        // The dropped request counts as served, so a repeat over a new connection would make this
        // 2.
        QCOMPARE(m_fixture->gateway().servedCount(kExpressTypes), 1);
        // Later requests of the object go out as usual.
        m_fixture->gateway().clearFaults();
        QCOMPARE(http.sendRequestSync(url, body, true), 1);
        QCOMPARE(m_fixture->gateway().servedCount(kExpressTypes), 2);
    }

private:
    // Replaced by init() for each run; the faults, recorded requests and URLs used by the tests
    // hang on it.
    QScopedPointer<GatewayFixture> m_fixture;
};

// The include of the .moc file has to follow the class: it is declared with Q_OBJECT in a .cpp,
// and its meta-object code is built in through that line.
NQP_TEST_MAIN(HttpCommObjectTest)
#include "tst_httpcommobject.moc"
