// The sandbox gateway as a program: serves the client on a loopback port.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "SandboxGateway.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sandbox-gateway"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the courier's gateway"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    QCommandLineOption tlsOption(QStringLiteral("tls"), QStringLiteral("Serve HTTPS."));
    QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("PEM certificate."),
                                  QStringLiteral("file"), SandboxGateway::testCertificateFile());
    QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM private key."),
                                 QStringLiteral("file"), SandboxGateway::testKeyFile());
    QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    parser.addOptions({portOption, tlsOption, certOption, keyOption, bindOption});
    parser.process(app);

    QTextStream err(stderr);
    SandboxGateway gateway;
    if (parser.isSet(tlsOption)
        && !gateway.enableTls(parser.value(certOption), parser.value(keyOption))) {
        err << "cannot read the certificate or key\n";
        return 1;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(bindOption));
    if (!portOk || port > 65535 || address.isNull()) {
        err << "invalid --port or --bind\n";
        return 1;
    }
    if (!gateway.listen(quint16(port), address)) {
        err << "cannot listen on " << address.toString() << ':' << port << '\n';
        return 1;
    }
    QTextStream(stdout) << "sandbox gateway listening on " << gateway.baseUrl() << Qt::endl;
    QObject::connect(&gateway, &SandboxGateway::requestReceived,
                     [](const QString &method, const QString &path) {
                         QTextStream(stdout) << method << ' ' << path << Qt::endl;
                     });
    return app.exec();
}
