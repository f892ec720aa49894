// scripts/run as a newcomer runs it: it starts the sandbox gateway program,
// points the application folder's config.json at it and starts the client.
// The script runs unchanged from a copy of the checkout whose set-up and
// build steps do nothing and whose "client" is a small stand-in that records
// the configuration it was started with and asks the gateway it names for a
// page over verified TLS.
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>

#include "SandboxGateway.h"

namespace {

// The copy is taken before Python runs, so the configuration is on record even when the request
// fails. The quoted 'PY' keeps the shell from expanding anything in the Python text, and exec
// makes Python's exit status the client's own. The empty ProxyHandler keeps proxy settings in the
// environment from diverting the request. Only the last entry of caCertificates is trusted, so the
// request succeeds only if the gateway's certificate stands at the end of that list.
const char *const kStandInClient = R"(#!/bin/sh
cp config.json "$NQP_TEST_OUT/config.seen.json"
exec /usr/bin/python3 - "$NQP_TEST_OUT/reply.json" <<'PY'
import json, ssl, sys, urllib.request
config = json.load(open("config.json", encoding="utf-8"))
public = config["public"]
context = ssl.create_default_context(cafile=public["caCertificates"][-1])
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                     urllib.request.HTTPSHandler(context=context))
reply = opener.open(public["host"] + "/kx_nqp_sysbar/tiUserCore/f12", timeout=5).read()
open(sys.argv[1], "wb").write(reply)
PY
)";

// False when the file cannot be opened, takes fewer bytes than given, or cannot be made
// executable. The execute bits are added to the permissions the file already has.
bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable
           || file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Port 0 lets the system choose a port. The probe stops listening when it goes out of scope, which
// leaves the number for the gateway to bind. 0 means that none was found.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Bytes that do not parse as a JSON object give an empty object, not an error, so callers must
// check the content.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

} // namespace

class RunScriptTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so no row sees a configuration or an output file left by
    // another.
    void init()
    {
        m_root.reset(new QTemporaryDir);
        QVERIFY(m_root->isValid());
        QDir root(m_root->path());
        for (const char *folder : {"checkout/scripts", "checkout/resources", "build/tools/sandbox-gateway",
                                   "build/sandbox-gateway", "build/app", "out"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        const QString source = QStringLiteral(NQP_SOURCE_DIR);
        QVERIFY(QFile::copy(source + "/scripts/run", path("checkout/scripts/run")));
        QVERIFY(QFile::copy(source + "/resources/config.json", path("checkout/resources/config.json")));
        QVERIFY(writeFile(path("checkout/scripts/setup"), "#!/bin/sh\nexit 0\n", true));
        QVERIFY(writeFile(path("checkout/scripts/build"), "#!/bin/sh\nexit 0\n", true));
        // Links at the second path to the program where it was built; nothing is copied.
        QVERIFY(QFile::link(QStringLiteral(NQP_BINARY_DIR "/tools/sandbox-gateway/sandbox-gateway"),
                            path("build/tools/sandbox-gateway/sandbox-gateway")));
        // The configuration is later expected to name this link's path, not the file it leads to.
        QVERIFY(QFile::link(SandboxGateway::testCertificateFile(), path("build/sandbox-gateway/gateway.crt")));
        QVERIFY(writeFile(path("build/app/NQPClient"), kStandInClient, true));
    }

    // Deleting the QTemporaryDir removes the whole tree with it.
    void cleanup() { m_root.reset(); }

    // The gateway keys point at the sandbox; everything else the folder's
    // configuration held stays as it was.
    void pointsTheConfigurationAtTheSandbox_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("configuration the client saved to") << true;
        QTest::newRow("no configuration yet") << false;
    }

    void pointsTheConfigurationAtTheSandbox()
    {
        QFETCH(bool, existing);
        QJsonObject before = readJson(path("checkout/resources/config.json"));
        // An empty template would leave nothing to show that the other keys are kept.
        QVERIFY(!before.isEmpty());
        // Values the template need not hold: a changed setting, a certificate of the user's own
        // and an unknown section. value() returns copies, so each changed section has to be put
        // back into its parent.
        if (existing) {
            before["printer"] = QJsonObject{{"printer_name", "得力 DL-888T"}};
            QJsonObject monitor = before.value("monitor").toObject();
            monitor["pageSize"] = 20;
            before["monitor"] = monitor;
            QJsonObject pub = before.value("public").toObject();
            pub["caCertificates"] = QJsonArray{"/etc/ssl/company-proxy.pem"};
            before["public"] = pub;
            before["extra"] = QJsonObject{{"kept", true}};
            QVERIFY(writeFile(path("build/app/config.json"), QJsonDocument(before).toJson()));
        }
        const quint16 port = freePort();
        QVERIFY(port);

        QProcess run;
        start(run, port);
        QVERIFY(run.waitForFinished(60000));
        const QByteArray errors = run.readAllStandardError();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, errors.constData());

        const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
        // Starting from the earlier configuration means that a key the script drops, or changes
        // beyond those set below, fails the comparison.
        QJsonObject expected = before;
        QJsonObject pub = expected.value("public").toObject();
        pub["host"] = base;
        // Appended, not replaced: in the row with a saved configuration the list becomes
        // company-proxy.pem followed by gateway.crt.
        pub["caCertificates"] = pub.value("caCertificates").toArray() + path("build/sandbox-gateway/gateway.crt");
        expected["public"] = pub;
        QJsonObject assistance = expected.value("assistance").toObject();
        assistance["feedback_host_url"] = base;
        assistance["problem_host_url"] = base;
        assistance["newProbleHost"] = base;
        assistance["problem_more_url"] = base + "/helpcenter/normalQuestion";
        expected["assistance"] = assistance;
        QJsonObject monitor = expected.value("monitor").toObject();
        monitor["host_url"] = base + "/kx_nqp_transportation/tlWaybillBarRecord";
        expected["monitor"] = monitor;
        const QJsonObject seen = readJson(path("out/config.seen.json"));
        // What the client saw while running; the next line checks that the file in the application
        // folder still says the same after the script has ended.
        QCOMPARE(QJsonDocument(seen).toJson(), QJsonDocument(expected).toJson());
        QCOMPARE(readJson(path("build/app/config.json")), expected);

        // The client found the sandbox at that address, trusting its certificate.
        const QJsonObject reply = readJson(path("out/reply.json"));
        QCOMPARE(reply.value("success").toBool(), true);
        // The gateway ended with the script: its port is free again.
        const auto portIsFree = [port] {
            QTcpServer again;
            return again.listen(QHostAddress::LocalHost, port);
        };
        // Polled, since the port may be released a moment after the script exits. Each try listens
        // with a new server and lets go of the port on return.
        QTRY_VERIFY(portIsFree());
    }

    // A gateway that cannot listen stops the script before the client starts
    // and before the configuration changes.
    void stopsWhenTheGatewayDoesNotComeUp()
    {
        // Kept as raw bytes, so that even rewriting the same settings in another layout would fail
        // the last check.
        const QByteArray config = readAll(path("checkout/resources/config.json"));
        QVERIFY(writeFile(path("build/app/config.json"), config));
        // Holds its port until the end of the test, so the gateway cannot bind it.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));

        QProcess run;
        start(run, taken.serverPort());
        QVERIFY(run.waitForFinished(60000));
        const QString errors = QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY(run.exitCode() != 0);
        QVERIFY2(errors.contains(QStringLiteral("did not come up on port %1").arg(taken.serverPort())),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("NQP_GATEWAY_PORT")), qPrintable(errors));
        QVERIFY(!QFile::exists(path("out/config.seen.json")));
        QCOMPARE(readAll(path("build/app/config.json")), config);
    }

private:
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // A failed QVERIFY in here returns only from this helper; the caller goes on, and its
    // waitForFinished() then fails because no process is running.
    void start(QProcess &run, quint16 port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value set in the developer's own shell must not reach the script.
        env.remove(QStringLiteral("NQP_REAL_GATEWAY"));
        env.insert(QStringLiteral("NQP_BUILD_DIR"), path("build"));
        env.insert(QStringLiteral("NQP_GATEWAY_PORT"), QString::number(port));
        env.insert(QStringLiteral("NQP_TEST_OUT"), path("out"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Has to come before start(), since a process gets its environment when it is launched.
        run.setProcessEnvironment(env);
        run.start(path("checkout/scripts/run"), QStringList());
        QVERIFY(run.waitForStarted(5000));
    }

    QScopedPointer<QTemporaryDir> m_root;
};

NQP_TEST_MAIN(RunScriptTest)
#include "tst_runscript.moc"
