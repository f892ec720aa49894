// The sandbox gateway program against requests it must not take: each is
// answered with 400 and the connection is closed, nothing behind it on the
// same connection is served, and the program goes on serving others. Its
// fault options, and the ones it refuses. The program runs as a child
// process, so that a fault that hangs it fails the test instead of hanging it.
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include "SandboxGateway.h"

namespace {

const QByteArray kPublicGet = "GET /kx_nqp_sysbar/tiUserCore/f12 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// What came back on one connection.
struct Exchange
{
    QByteArray bytes;
    bool closed = false;

    int status() const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^HTTP/1\\.1 (\\d{3}) ")).match(QString::fromLatin1(bytes));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    int responses() const { return bytes.count("HTTP/1.1 "); }
    QJsonObject envelope() const
    {
        const int body = bytes.indexOf("\r\n\r\n");
        return body < 0 ? QJsonObject() : QJsonDocument::fromJson(bytes.mid(body + 4)).object();
    }
};

// A whole response: its head and the body its Content-Length announces.
bool isWhole(const QByteArray &bytes)
{
    const int headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                                          .match(QString::fromLatin1(bytes.left(headEnd)));
    return m.hasMatch() && bytes.size() >= headEnd + 4 + m.captured(1).toInt();
}

// Sends the bytes and reads until the gateway closes the connection, or, for
// a connection kept alive, until one whole response is there: however long a
// busy machine takes to carry some MiB (a gateway that never answers fails
// the test by its limit, and the program dies with the test).
Exchange exchange(quint16 port, const QByteArray &wire, bool expectClose)
{
    Exchange e;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(-1))
        return e;
    socket.write(wire);
    for (;;) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            e.closed = true;
            break;
        }
        if (!expectClose && isWhole(e.bytes))
            break;
        socket.waitForReadyRead(100);
        e.bytes += socket.readAll();
    }
    e.bytes += socket.readAll();
    return e;
}

} // namespace

class GatewayHttpTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { start(); }

    void start(const QStringList &options = {})
    {
        m_program.reset(new QProcess);
        m_program->setProgram(QStringLiteral(NQP_BINARY_DIR "/tools/sandbox-gateway/sandbox-gateway"));
        m_program->setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
        m_program->start();
        QVERIFY(m_program->waitForStarted(-1));
        const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        // Until it says where it listens, or ends without saying so.
        while (!m_program->canReadLine() && m_program->state() == QProcess::Running)
            m_program->waitForReadyRead(100);
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(m_program->readLine()));
        QVERIFY(m.hasMatch());
        m_port = quint16(m.captured(1).toUInt());
    }

    void cleanup()
    {
        m_program->kill();
        m_program->waitForFinished(-1);
        m_program.reset();
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("wire");
        const QByteArray post = "POST /kx_nqp_authority/login/f60 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        const QByteArray body = R"({"userName":"demo"})";
        QTest::newRow("negative Content-Length") << post + "Content-Length: -100\r\n\r\n" + body;
        QTest::newRow("Content-Length with a sign") << post + "Content-Length: +19\r\n\r\n" + body;
        QTest::newRow("Content-Length not a number") << post + "Content-Length: 19x\r\n\r\n" + body;
        QTest::newRow("Content-Length past 64 bits") << post + "Content-Length: 99999999999999999999\r\n\r\n";
        QTest::newRow("Content-Length past int") << post + "Content-Length: 99999999999\r\n\r\n";
        QTest::newRow("Content-Length past the limit")
            << post + "Content-Length: " + QByteArray::number(SandboxRequestParser::kMaxBodyBytes + 1) + "\r\n\r\n";
        QTest::newRow("two Content-Length values") << post + "Content-Length: 19, 19\r\n\r\n" + body;
        QTest::newRow("POST without Content-Length") << post + "\r\n" + body;
        QTest::newRow("PUT without Content-Length")
            << QByteArray("PUT /kx_nqp_authority/login/f60 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + body;
        QTest::newRow("Content-Length and chunked")
            << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n";
        QTest::newRow("unknown transfer encoding") << post + "Transfer-Encoding: gzip\r\n\r\n";
        QTest::newRow("chunk size not hex") << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n";
        QTest::newRow("chunk longer than announced")
            << post + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}}\r\n0\r\n\r\n";
        QTest::newRow("chunks past the limit")
            << post + "Transfer-Encoding: chunked\r\n\r\n"
                   + QByteArray::number(SandboxRequestParser::kMaxBodyBytes + 1, 16) + "\r\n";
        QTest::newRow("head too long")
            << QByteArray("GET /kx_nqp_sysbar/tiUserCore/f12 HTTP/1.1\r\nX-Filler: ")
                   + QByteArray(SandboxRequestParser::kMaxHeadBytes + 10, 'a');
        QTest::newRow("malformed request line") << QByteArray("HELLO\r\n\r\n");
        QTest::newRow("not HTTP") << QByteArray("GET /kx_nqp_sysbar/tiUserCore/f12 SPDY/3\r\n\r\n");
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QByteArray, wire);
        // A good request right behind the bad one must not be served: after
        // a framing error nothing on the connection can be trusted.
        const Exchange bad = exchange(m_port, wire + kPublicGet, true);
        QCOMPARE(bad.status(), 400);
        QVERIFY(bad.closed);
        QCOMPARE(bad.responses(), 1);
        QVERIFY(bad.bytes.contains("Connection: close\r\n"));
        QCOMPARE(bad.envelope().value("success").toBool(true), false);
        QCOMPARE(bad.envelope().value("errorCode").toString(), QStringLiteral("400"));
        QVERIFY(!bad.envelope().value("errorMessage").toString().isEmpty());

        // The program is still there for the next connection.
        const Exchange good = exchange(m_port, kPublicGet, false);
        QCOMPARE(good.status(), 200);
        QVERIFY(!good.closed);
        // The first request it served is that one: nothing of the refused
        // connection was served.
        QTRY_VERIFY(m_program->canReadLine());
        QCOMPARE(QString::fromUtf8(m_program->readLine()).trimmed(),
                 QStringLiteral("GET /kx_nqp_sysbar/tiUserCore/f12"));
    }

    // Bodies of every legal framing are read, up to big ones.
    void readsWhatItMayTake_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("path");
        const QByteArray body = R"({"userName":"demo"})";
        QTest::newRow("GET without Content-Length") << kPublicGet << "/kx_nqp_sysbar/tiUserCore/f12";
        QTest::newRow("POST with Content-Length")
            << "POST /kx_nqp_authority/login/f60 HTTP/1.1\r\nContent-Length: 19\r\n\r\n" + body
            << "/kx_nqp_authority/login/f60";
        QTest::newRow("chunked POST")
            << QByteArray("POST /kx_nqp_authority/login/f60 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\n{\"use\r\ne\r\nrName\":\"demo\"}\r\n0\r\n\r\n")
            << "/kx_nqp_authority/login/f60";
        // An order batch or a base64 picture of some MiB.
        const QByteArray big = "{\"userName\":\"" + QByteArray(8 * 1024 * 1024, 'A') + "\"}";
        QTest::newRow("8 MiB body")
            << "POST /kx_nqp_authority/login/f60 HTTP/1.1\r\nContent-Length: " + QByteArray::number(big.size())
                   + "\r\n\r\n" + big
            << "/kx_nqp_authority/login/f60";
    }

    void readsWhatItMayTake()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QString, path);
        const Exchange e = exchange(m_port, wire, false);
        QCOMPARE(e.status(), 200);
        QVERIFY(!e.closed);
        QCOMPARE(e.envelope().value("success").toBool(), true);
        QTRY_VERIFY(m_program->canReadLine());
        const QString method = QString::fromLatin1(wire.left(wire.indexOf(' ')));
        QCOMPARE(QString::fromUtf8(m_program->readLine()).trimmed(), method + QLatin1Char(' ') + path);
    }

    // A path's requests lost (answered by the route, then the connection
    // closed), held, or acted on late (and answered then), as the command
    // line asks.
    void faultsFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<int>("heldMs");
        QTest::newRow("lost") << "lost" << true << 0;
        QTest::newRow("held") << "hold:300" << false << 300;
        QTest::newRow("acted late") << "late:300" << false << 300;
    }

    void faultsFromTheCommandLine()
    {
        QFETCH(QString, fault);
        QFETCH(bool, lost);
        QFETCH(int, heldMs);
        cleanup();
        start({QStringLiteral("--fault-mode"), QStringLiteral("delivery:answerMadeUpId"),
               QStringLiteral("--fault"), QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12=") + fault});
        QElapsedTimer clock;
        clock.start();
        const Exchange e = exchange(m_port, kPublicGet, lost);
        QVERIFY(clock.elapsed() >= heldMs);
        QCOMPARE(e.closed, lost);
        QCOMPARE(e.responses(), lost ? 0 : 1);
        if (!lost)
            QCOMPARE(e.status(), 200);
        // It was taken either way.
        QTRY_VERIFY(m_program->canReadLine());
        QCOMPARE(QString::fromUtf8(m_program->readLine()).trimmed(),
                 QStringLiteral("GET /kx_nqp_sysbar/tiUserCore/f12"));
        // Other paths are answered as ever.
        QCOMPARE(exchange(m_port, "GET /kx_nqp_sysbar/tiUserCore/f13 HTTP/1.1\r\n\r\n", false)
                     .responses(),
                 1);
    }

    void refusesFaultOptionsItCannotRead_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("mode without a switch") << QStringList{"--fault-mode", "delivery"};
        QTest::newRow("mode without an area") << QStringList{"--fault-mode", ":answerMadeUpId"};
        QTest::newRow("fault of no kind") << QStringList{"--fault", "/kx_nqp_sysbar/tiUserCore/f12=gone"};
        QTest::newRow("fault without a path") << QStringList{"--fault", "lost"};
        QTest::newRow("path without a slash") << QStringList{"--fault", "f12=lost"};
        QTest::newRow("hold without a time") << QStringList{"--fault", "/f12=hold:"};
        QTest::newRow("hold of no time") << QStringList{"--fault", "/f12=hold:0"};
        QTest::newRow("late without a time") << QStringList{"--fault", "/f12=late:"};
        QTest::newRow("late of no time") << QStringList{"--fault", "/f12=late:0"};
    }

    void refusesFaultOptionsItCannotRead()
    {
        QFETCH(QStringList, options);
        cleanup();
        QProcess program;
        program.start(QStringLiteral(NQP_BINARY_DIR "/tools/sandbox-gateway/sandbox-gateway"),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
        QVERIFY(program.waitForFinished(-1));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardOutput().isEmpty()); // it never listened
        QVERIFY(program.readAllStandardError().contains(options.first().toUtf8() + " wants"));
        start(); // for cleanup()
    }

    void helpNamesTheFaultOptions()
    {
        QProcess program;
        program.start(QStringLiteral(NQP_BINARY_DIR "/tools/sandbox-gateway/sandbox-gateway"),
                      {QStringLiteral("--help")});
        QVERIFY(program.waitForFinished(-1));
        const QString help = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(help.contains(QStringLiteral("--fault-mode <area>:<switch>")), qPrintable(help));
        QVERIFY2(help.contains(QStringLiteral("--fault <path>=lost|hold:<ms>|late:<ms>")),
                 qPrintable(help));
    }

private:
    QScopedPointer<QProcess> m_program;
    quint16 m_port = 0;
};

NQP_TEST_MAIN(GatewayHttpTest)
#include "tst_http.moc"
