#include "LoginFixture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxy>

#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "platform/SystemHooks.h"

LoginFixture::LoginFixture(bool tls)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    SystemHooks::setTerminate([this](int code) { exitCodes.append(code); });
    SystemHooks::setLaunchDetached([this](const QString &program, const QStringList &arguments) {
        launched.append(QStringList{program} + arguments);
        return launchSucceeds;
    });
    SystemHooks::setOpenUrl([this](const QUrl &url) {
        openedUrls.append(url);
        return true;
    });
    if (tls && !m_gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile()))
        return;
    if (!m_gateway.listen())
        return;
    const QJsonObject pub{{"host", m_gateway.baseUrl()},
                          {"caCertificates", QJsonArray{SandboxGateway::testCertificateFile()}}};
    if (writeTestConfig(m_appDir.path(), QJsonObject{{"public", pub}}).isEmpty())
        return;
    m_database.reset(new DatabaseOperator);
    m_valid = m_database->openSystemDatabase() && m_database->openUserConfigDatabase();
}

LoginFixture::~LoginFixture()
{
    m_database.reset();
    for (const char *name : {DatabaseOperator::systemConnectionName(), DatabaseOperator::userConnectionName(),
                             DatabaseOperator::userConfigConnectionName()})
        if (QSqlDatabase::contains(QLatin1String(name)))
            QSqlDatabase::removeDatabase(QLatin1String(name));
    SystemHooks::setTerminate({});
    SystemHooks::setLaunchDetached({});
    SystemHooks::setOpenUrl({});
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const QString path = m_appDir.write("empty.json", "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}");
    JsonConfig::instance()->load(path);
}

