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

