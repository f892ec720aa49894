#include "GatewayFixture.h"

#include <QMutex>
#include <QMutexLocker>

#include "communication/SessionEvents.h"

GatewayFixture::GatewayFixture(bool trustCertificate, bool tls)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    if (tls && !m_gateway.enableTls(SandboxGateway::testCertificateFile(),
                                    SandboxGateway::testKeyFile()))
        return;
    if (!m_gateway.listen())
        return;
    QJsonObject pub{{"host", m_gateway.baseUrl()}};
    if (trustCertificate)
        pub.insert("caCertificates", QJsonArray{SandboxGateway::testCertificateFile()});
    m_valid = !writeTestConfig(m_appDir.path(), QJsonObject{{"public", pub}}).isEmpty();
}

GatewayFixture::~GatewayFixture()
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    // Leave no configuration behind for the next test case.
    const QString path = m_appDir.write("empty.json", "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}");
    JsonConfig::instance()->load(path);
}

namespace {
QMutex g_captureLock;
QStringList g_captured;
QtMessageHandler g_previous = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_captureLock);
        g_captured.append(message);
    }
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_captureLock);
    g_captured.clear();
    g_previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_captureLock);
    return g_captured;
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    int n = 0;
    const QStringList all = lines();
    for (const QString &line : all)
        if (line.contains(text))
            ++n;
    return n;
}
