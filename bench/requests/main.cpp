// Sends 200 requests through HttpThread to the sandbox gateway (in-process,
// TLS on a loopback port, its certificate trusted through config.json) and
// compares it with a bare QNetworkAccessManager loop over the same requests
// in the same run: sequential, same bodies, same headers, same TLS trust.
// Both clients run on a worker thread while the gateway answers on the main
// thread, so the two runs differ only in the request layer.
#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "communication/HttpThread.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr int kRequests = 200;
constexpr int kWarmUp = 10;
// Other programs share the machine: many short rounds, in alternating order,
// and the best of each side, so that a busy moment spoils one round, not the result.
constexpr int kRounds = 21;
constexpr int kRunLimitMs = 120000; // a run that takes longer is a failure

const QString kPostPath = QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70");
const QString kGetPath = QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/1/1000");
const QByteArray kToken = "bench-token";

struct RunResult
{
    double seconds = -1;
    double cpuSeconds = 0;
    int good = 0;
    bool ok() const { return seconds > 0; }
    double perSecond() const { return ok() ? kRequests / seconds : 0; }
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool isEnvelopeOk(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() && doc.object().value(QStringLiteral("success")).toBool();
}

// Runs the main thread's event loop (the gateway lives there) until the
// worker thread has finished, or the limit is reached.
bool waitFor(QThread &thread)
{
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kRunLimitMs, &loop, &QEventLoop::quit);
    if (!thread.isFinished())
        loop.exec();
    return thread.isFinished();
}

RunResult httpThreadRun(const QStringList &urls, const QList<QByteArray> &bodies)
{
    RunResult result;
    HttpThread thread;
    thread.addRequests(urls, bodies);
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    thread.start();
    if (!waitFor(thread)) {
        thread.stop();
        thread.wait();
        return result;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    const QVector<QByteArray> replies = thread.getReplies();
    for (const QByteArray &body : replies)
        result.good += isEnvelopeOk(body) ? 1 : 0;
    result.seconds = result.good == urls.size() ? seconds : -1;
    return result;
}

// The baseline: one manager, one request at a time, each awaited with a local
// event loop.
RunResult bareRun(const QStringList &urls, const QList<QByteArray> &bodies,
                  const QSslConfiguration &tls)
{
    RunResult result;
    std::atomic_int good{0};
    QThread *thread = QThread::create([&] {
        QNetworkAccessManager manager;
        for (int i = 0; i < urls.size(); ++i) {
            QNetworkRequest request{QUrl(urls.at(i))};
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            request.setRawHeader("token", kToken);
            request.setRawHeader("x-gray-flag", "0");
            const QByteArray &body = bodies.at(i);
            QNetworkReply *reply = body.isEmpty() ? manager.get(request) : manager.post(request, body);
            QEventLoop wait;
            QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
            if (!reply->isFinished())
                wait.exec();
            if (reply->error() == QNetworkReply::NoError && isEnvelopeOk(reply->readAll()))
                ++good;
            delete reply;
        }
    });
    const double cpu = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    thread->start();
    const bool finished = waitFor(*thread);
    const double seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    if (!finished) {
        thread->requestInterruption();
        thread->wait();
    }
    delete thread;
    result.good = good.load();
    result.seconds = finished && result.good == urls.size() ? seconds : -1;
    return result;
}

QString describe(const RunResult &r)
{
    return QStringLiteral("%1 requests/s, %2 s wall, %3 s CPU (%4 ms CPU per request)")
        .arg(r.perSecond(), 0, 'f', 1)
        .arg(r.seconds, 0, 'f', 3)
        .arg(r.cpuSeconds, 0, 'f', 3)
        .arg(r.cpuSeconds * 1000 / kRequests, 0, 'f', 2);
}

bool runScenario(QTextStream &out, SandboxGateway &gateway, const QSslConfiguration &tls,
                 const QString &path, const QByteArray &body)
{
    QStringList urls;
    QList<QByteArray> bodies;
    for (int i = 0; i < kRequests; ++i) {
        urls << gateway.url(path);
        bodies << body;
    }
    const QString method = body.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST");

    // Warm-up: TLS libraries, routes and caches, not measured.
    if (!httpThreadRun(urls.mid(0, kWarmUp), bodies.mid(0, kWarmUp)).ok()
        || !bareRun(urls.mid(0, kWarmUp), bodies.mid(0, kWarmUp), tls).ok()) {
        out << method << " " << path << ": warm-up failed\n";
        return false;
    }

    std::vector<RunResult> layer;
    std::vector<RunResult> bare;
    const int before = gateway.servedCount(path);
    for (int round = 0; round < kRounds; ++round) {
        RunResult a;
        RunResult b;
        if (round % 2 == 0) {
            a = httpThreadRun(urls, bodies);
            b = bareRun(urls, bodies, tls);
        } else {
            b = bareRun(urls, bodies, tls);
            a = httpThreadRun(urls, bodies);
        }
        if (!a.ok() || !b.ok()) {
            out << method << " round " << round + 1 << " failed: HttpThread " << a.good << "/" << kRequests
                << " good replies, bare loop " << b.good << "/" << kRequests << "\n";
            return false;
        }
        out << QStringLiteral("  round %1: HttpThread %2 req/s (%3 s CPU), bare %4 req/s (%5 s CPU)\n")
                   .arg(round + 1)
                   .arg(a.perSecond(), 0, 'f', 1)
                   .arg(a.cpuSeconds, 0, 'f', 3)
                   .arg(b.perSecond(), 0, 'f', 1)
                   .arg(b.cpuSeconds, 0, 'f', 3);
        layer.push_back(a);
        bare.push_back(b);
    }
    const int sent = gateway.servedCount(path) - before;
    if (sent != 2 * kRounds * kRequests) {
        out << "the gateway saw " << sent << " requests, expected " << 2 * kRounds * kRequests << "\n";
        return false;
    }

    const auto fastest = [](const std::vector<RunResult> &runs) {
        return *std::min_element(runs.begin(), runs.end(), [](const RunResult &x, const RunResult &y) {
            return x.seconds < y.seconds;
        });
    };
    const RunResult a = fastest(layer);
    const RunResult b = fastest(bare);
    out << QStringLiteral("%1 %2 %3 over TLS to the in-process gateway, best of %4 rounds\n")
               .arg(kRequests)
               .arg(method, path)
               .arg(kRounds);
    out << "  HttpThread:     " << describe(a) << "\n";
    out << "  bare QNAM loop: " << describe(b) << "\n";
    out << QStringLiteral("  ratio HttpThread/bare: throughput %1, CPU %2x\n")
               .arg(a.perSecond() / b.perSecond(), 0, 'f', 2)
               .arg(a.cpuSeconds / b.cpuSeconds, 0, 'f', 2);
    // Each round's two runs follow each other closely: the middle of their
    // ratios shows the same comparison with the busy moments evened out.
    std::vector<double> paired;
    for (size_t i = 0; i < layer.size(); ++i)
        paired.push_back(layer[i].perSecond() / bare[i].perSecond());
    std::sort(paired.begin(), paired.end());
    out << QStringLiteral("  median of the %1 per-round ratios: %2\n")
               .arg(paired.size())
               .arg(paired[paired.size() / 2], 0, 'f', 2);
    out << "  (CPU is the whole process: client, gateway and event loops)\n";
    out.flush();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    {
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            out << "load average at start: " << load.readAll().trimmed() << " (" << QThread::idealThreadCount()
                << " cores)\n";
    }

    QTemporaryDir dir;
    AppPaths::setAppDir(dir.path());

    SandboxGateway gateway;
    if (!gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !gateway.listen()) {
        out << "cannot start the sandbox gateway\n";
        return 1;
    }
    const QString configPath = dir.filePath(QStringLiteral("config.json"));
    {
        QFile config(configPath);
        const QJsonObject pub{{"host", gateway.baseUrl()},
                              {"caCertificates", QJsonArray{SandboxGateway::testCertificateFile()}}};
        if (!config.open(QIODevice::WriteOnly)
            || config.write(QJsonDocument(QJsonObject{{"public", pub}}).toJson()) <= 0) {
            out << "cannot write config.json\n";
            return 1;
        }
    }
    if (!JsonConfig::instance()->load(configPath)) {
        out << "cannot load config.json\n";
        return 1;
    }
    g_sessionToken = QString::fromLatin1(kToken);
    gateway.registerToken(g_sessionToken, QStringLiteral("bench")); // session routes want a known token

    // The same trust the client builds: system CAs plus the gateway's certificate.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    {
        QFile cert(SandboxGateway::testCertificateFile());
        if (!cert.open(QIODevice::ReadOnly)) {
            out << "cannot read the gateway certificate\n";
            return 1;
        }
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates()
                              + QSslCertificate::fromData(cert.readAll(), QSsl::Pem));
    }

    // The client's start-up path for the express types of a card, posted with
    // its body; then the country list of the same start-up batch as a GET,
    // which travels in one TCP segment and so shows the layer's own cost.
    const bool postOk = runScenario(out, gateway, tls, kPostPath, QByteArrayLiteral(R"({"customerCode":"7551234567"})"));
    const bool getOk = runScenario(out, gateway, tls, kGetPath, QByteArray());
    return postOk && getOk ? 0 : 1;
}
