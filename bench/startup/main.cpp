// Time from process start to the main window on the screen (offscreen
// platform), against a bare QMainWindow program measured in the same run.
//
// The parent starts an in-process TLS sandbox gateway and runs this program
// as a child process in these modes: "--bare" shows an empty QMainWindow;
// "--client <folder>" runs the client's whole start (single instance,
// databases, login dialog, login against the gateway, user file, region
// table, main window). Two reference programs show what any client that
// logs in pays on top of the bare window: "--text" shows one line of the
// client's text in its font; "--text-request <url>" does the same after one
// HTTPS request to the gateway, with the fonts loaded while it waits. Each child writes the monotonic clock's reading when
// its window is first painted ("shown <ns>") and then ends; the time counted
// is from just before the parent starts the child to that reading, so the
// child's own tear-down is not part of it. A child that does not end after
// that (something still waited in a nested event loop, which took the exit
// for itself) counts as a failed run. The first client run logs a user
// in for the first time (its file is made); the runs after it are the usual
// start of a returning user.
#include "CManager.h"
#include "SandboxGateway.h"
#include "Startup.h"
#include "common/widgets/InputWidgets.h"
#include "login/LoginWidget.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kRounds = 7;
constexpr int kShownLimitMs = 60000; // until the window is shown
constexpr int kExitLimitMs = 20000;  // from then until the child has ended

// The monotonic clock, the same in every process of the machine.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reports when the watched window has been painted for the first time and
// ends the event loop. Paint events reach the window's widgets one by one
// while a frame is drawn (the window itself gets none where its children
// cover it); the reading is taken once that frame is done, before any other
// waiting event is handled.
class ShownReporter : public QObject
{
    static constexpr QEvent::Type kFrameDone = QEvent::Type(QEvent::User + 1);

public:
    using Match = bool (*)(QWidget *window);
    explicit ShownReporter(Match match) : m_match(match) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (!m_match(static_cast<QWidget *>(watched)->window()))
            return false;
        m_seen = true;
        // Ahead of whatever else already waits (replies, timers): the
        // reading is the frame's end, not the end of the work queued behind.
        QCoreApplication::postEvent(this, new QEvent(kFrameDone), Qt::HighEventPriority);
        return false;
    }

    void customEvent(QEvent *event) override
    {
        if (event->type() != kFrameDone)
            return;
        std::printf("shown %lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

private:
    Match m_match;
    bool m_seen = false;
};

int runBare(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    ShownReporter reporter([](QWidget *w) { return w->objectName() == QLatin1String("bareWindow"); });
    app.installEventFilter(&reporter);
    window.setObjectName(QStringLiteral("bareWindow"));
    window.resize(1024, 680);
    window.show();
    return app.exec();
}

// The reference windows: one line of text in the client's font, shown
// either at once or once one HTTPS request to the gateway has been answered.
int runReference(int argc, char *argv[], const QString &url)
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    QApplication::setFont(font);
    const QString text = QStringLiteral("打印发货 物流监控 工具箱 设置 运单号 订单号 收件人 Login 0123");

    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    if (!url.isEmpty()) {
        QNetworkRequest request{QUrl(url)};
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(SandboxGateway::testCertificateFile()));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = manager.post(request, QByteArrayLiteral("{}"));
    }
    QFontMetrics(font).boundingRect(text); // loads the fonts meanwhile
    if (reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (reply->isRunning())
            loop.exec();
        // Any HTTP answer will do; a failed connection is a failed run.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
            QTextStream(stderr) << "bench_startup: the reference request failed: " << reply->errorString() << '\n';
            return 1;
        }
    }

    QMainWindow window;
    ShownReporter reporter([](QWidget *w) { return w->objectName() == QLatin1String("bareWindow"); });
    app.installEventFilter(&reporter);
    window.setObjectName(QStringLiteral("bareWindow"));
    // Placed by hand: a layout would pass its size hints to the platform
    // window, which the offscreen platform answers with a warning each run.
    auto *label = new QLabel(text, &window);
    label->setGeometry(20, 40, 980, 30);
    window.resize(1024, 680);
    window.show();
    return app.exec();
}

// The client's own start with a login typed into its dialog; the event loop
// ends once the main window has been painted.
int runClientOnce(int argc, char *argv[], const QString &folder)
{
    AppPaths::setAppDir(folder);
    static ShownReporter reporter([](QWidget *w) { return w->inherits("MainWindow"); });
    CManager::instance()->setLoginRunner([](LoginWidget *dialog) {
        qApp->installEventFilter(&reporter);
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->userCombo->setEditText(QStringLiteral("demo"));
            dialog->passwordEdit->setText(QStringLiteral("demo123"));
            dialog->loginButton->click();
        });
        return dialog->exec();
    });
    return runClient(argc, argv);
}

struct ChildRun
{
    double shownMs = -1; // start to window shown
    bool ok = false;
};

ChildRun runChild(const QStringList &arguments)
{
    ChildRun run;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray output;
    qint64 shownNs = -1;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += child.readAllStandardOutput();
        const int at = output.indexOf("shown ");
        const int end = at < 0 ? -1 : output.indexOf('\n', at);
        if (shownNs < 0 && end > at) {
            shownNs = output.mid(at + 6, end - at - 6).toLongLong();
            limit.start(kExitLimitMs);
        }
    });
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    limit.start(kShownLimitMs);
    const qint64 startNs = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    loop.exec(); // the gateway answers on this thread meanwhile

    QString failure;
    if (child.state() != QProcess::NotRunning) {
        failure = shownNs < 0 ? QStringLiteral(" showed no window in time") : QStringLiteral(" did not end in time");
        child.kill();
        child.waitForFinished();
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        failure = QStringLiteral(" ended with code %1").arg(child.exitCode());
    } else if (shownNs < 0) {
        failure = QStringLiteral(" ended without showing its window");
    }
    if (!failure.isEmpty()) {
        QTextStream(stderr) << "bench_startup: " << arguments.join(QLatin1Char(' ')) << failure << '\n';
        return run;
    }
    run.shownMs = (shownNs - startNs) / 1e6;
    run.ok = true;
    return run;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double best(const QVector<double> &values)
{
    return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end());
}

int runParent(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    SandboxGateway gateway;
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !gateway.listen()) {
        out << "bench_startup: the sandbox gateway did not start\n";
        return 1;
    }

    QTemporaryDir folder;
    const QString appDir = folder.path();
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../../app");
    QFile shippedConfig(shipped + QStringLiteral("/config.json"));
    if (!shippedConfig.open(QIODevice::ReadOnly)) {
        out << "bench_startup: build the client first (no " << shippedConfig.fileName() << ")\n";
        return 1;
    }
    QJsonObject config = QJsonDocument::fromJson(shippedConfig.readAll()).object();
    QJsonObject pub = config.value(QStringLiteral("public")).toObject();
    pub.insert(QStringLiteral("host"), gateway.baseUrl());
    pub.insert(QStringLiteral("caCertificates"), QJsonArray{SandboxGateway::testCertificateFile()});
    config.insert(QStringLiteral("public"), pub);
    QFile configFile(appDir + QStringLiteral("/config.json"));
    if (!configFile.open(QIODevice::WriteOnly)
        || configFile.write(QJsonDocument(config).toJson()) < 0) {
        out << "bench_startup: cannot write the configuration\n";
        return 1;
    }
    configFile.close();
    for (const char *name : {"pcd.csv", "citybasedata_v3.config"})
        QFile::copy(shipped + QLatin1Char('/') + QLatin1String(name),
                    appDir + QLatin1Char('/') + QLatin1String(name));
    qputenv("NQP_LOCK_DIR", appDir.toLocal8Bit());

    QVector<double> bare;
    QVector<double> client;
    QVector<double> text;
    QVector<double> textRequest;
    double firstLogin = 0;
    for (int round = 0; round <= kRounds; ++round) {
        const ChildRun b = runChild({QStringLiteral("--bare")});
        const ChildRun c = runChild({QStringLiteral("--client"), appDir});
        const ChildRun t = runChild({QStringLiteral("--text")});
        const ChildRun r = runChild({QStringLiteral("--text-request"), gateway.baseUrl() + QStringLiteral("/")});
        if (!b.ok || !c.ok || !t.ok || !r.ok) {
            out << "bench_startup: a run failed (see the messages above)\n";
            return 1;
        }
        if (round == 0) {
            firstLogin = c.shownMs; // the user's file is made now
            continue;
        }
        bare << b.shownMs;
        client << c.shownMs;
        text << t.shownMs;
        textRequest << r.shownMs;
    }

    const double bareMs = median(bare);
    const double clientMs = median(client);
    out << QStringLiteral("start to main window shown, %1 runs each (offscreen)\n").arg(kRounds);
    out << QStringLiteral("  bare QMainWindow program : median %1 ms, best %2 ms\n")
               .arg(bareMs, 0, 'f', 1)
               .arg(best(bare), 0, 'f', 1);
    out << QStringLiteral("  client, returning user   : median %1 ms, best %2 ms\n")
               .arg(clientMs, 0, 'f', 1)
               .arg(best(client), 0, 'f', 1);
    out << QStringLiteral("  client, first login      : %1 ms (one run)\n").arg(firstLogin, 0, 'f', 1);
    out << QStringLiteral("  for reference, a window with one line of text: median %1 ms, %2x the bare\n")
               .arg(median(text), 0, 'f', 1)
               .arg(median(text) / bareMs, 0, 'f', 2);
    out << QStringLiteral("  the same after one HTTPS request to the gateway: median %1 ms, %2x the bare\n")
               .arg(median(textRequest), 0, 'f', 1)
               .arg(median(textRequest) / bareMs, 0, 'f', 2);
    // A client that logs in cannot show its window before one round trip to
    // the gateway: the window shown after one HTTPS request is the baseline.
    out << QStringLiteral("start to main window shown, returning user: %1x the bare window\n")
               .arg(clientMs / bareMs, 0, 'f', 2);
    out << QStringLiteral("start to main window shown, returning user: ratio %1x the one-request window (target <= 1.5x)\n")
               .arg(clientMs / median(textRequest), 0, 'f', 2);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--text") == 0)
        return runReference(argc, argv, QString());
    if (argc >= 3 && qstrcmp(argv[1], "--text-request") == 0)
        return runReference(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--client") == 0)
        return runClientOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    return runParent(argc, argv);
}
