// The sandbox gateway as a program: serves the client on a loopback port.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "SandboxGateway.h"
#include "SandboxOptions.h"

namespace {

// The faults asked for on the command line; false (told on err) for one that
// cannot be read.
bool applyFaultOptions(SandboxGateway &gateway, const QStringList &modes,
                       const QStringList &faults, QTextStream &err)
{
    // Stops at the first entry that cannot be read. Entries before it have already been applied to
    // the gateway by then, so after false the gateway is half configured; main exits instead of
    // serving with it.
    QString error;
    for (const QString &mode : modes) {
        if (!sandboxApplyFaultMode(gateway, mode, &error)) {
            err << error << '\n';
            return false;
        }
    }
    for (const QString &fault : faults) {
        if (!sandboxApplyPathFault(gateway, fault, &error)) {
            err << error << '\n';
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before parser.process(app), which takes the arguments from it, and before
    // app.exec() runs the event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sandbox-gateway"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the courier's gateway"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    QCommandLineOption tlsOption(QStringLiteral("tls"), QStringLiteral("Serve HTTPS."));
    // The test certificate and key are the defaults, so --tls works alone; without --tls neither
    // value is used.
    QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("PEM certificate."),
                                  QStringLiteral("file"), SandboxGateway::testCertificateFile());
    QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM private key."),
                                 QStringLiteral("file"), SandboxGateway::testKeyFile());
    QCommandLineOption bindOption(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // Qt's help text puts the value name between "<" and ">", so the odd "area>:<switch" prints as
    // "<area>:<switch>". The value name of --fault relies on the same trick.
    QCommandLineOption modeOption(
        QStringLiteral("fault-mode"),
        QStringLiteral("Switches a fault mode of an area on: sets the boolean <switch> of the "
                       "area's state to true (the modes are listed at the top of "
                       "routes/<Area>.cpp, e.g. delivery:answerMadeUpId, "
                       "submit:answerUnsentIds). May be given more than once."),
        QStringLiteral("area>:<switch"));
    QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral(
            "A fault of every request of one path: \"lost\" acts on the request, "
            "then closes the connection without a reply; \"hold:<ms>\" sends the "
            "reply that many milliseconds late; \"late:<ms>\" acts on the request that many "
            "milliseconds after it came, then answers. May be given more than once."),
        QStringLiteral("path>=lost|hold:<ms>|late:<ms"));
    parser.addOptions(
        {portOption, tlsOption, certOption, keyOption, bindOption, modeOption, faultOption});
    // Ends the process itself on --help or an unknown option, so the code below sees only
    // arguments that parsed.
    parser.process(app);

    QTextStream err(stderr);
    SandboxGateway gateway;
    // values() returns every repeat of an option, in command-line order. The faults are set before
    // listen(), so they hold from the first request on.
    if (!applyFaultOptions(gateway, parser.values(modeOption), parser.values(faultOption), err))
        return 1;
    if (parser.isSet(tlsOption)
        && !gateway.enableTls(parser.value(certOption), parser.value(keyOption))) {
        err << "cannot read the certificate or key\n";
        return 1;
    }
    // toUInt() returns 0 for text that is no number, and 0 is a valid request for any free port;
    // only portOk tells the two apart.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(bindOption));
    // The range is checked before the cast to quint16 below, which would wrap: 65537 would become
    // port 1. A host name such as "localhost" gives a null address, as QHostAddress parses only
    // numeric ones.
    if (!portOk || port > 65535 || address.isNull()) {
        err << "invalid --port or --bind\n";
        return 1;
    }
    if (!gateway.listen(quint16(port), address)) {
        err << "cannot listen on " << address.toString() << ':' << port << '\n';
        return 1;
    }
    // Asks the gateway for its URL, because port is still 0 here when any free port was requested.
    // Qt::endl flushes, so a program reading a pipe gets the line at once.
    QTextStream(stdout) << "sandbox gateway listening on " << gateway.baseUrl() << Qt::endl;
    QObject::connect(&gateway, &SandboxGateway::requestReceived,
                     [](const QString &method, const QString &path) {
                         QTextStream(stdout) << method << ' ' << path << Qt::endl;
                     });
    return app.exec();
}
