/*
 * Puts the process-wide state (global data, token, proxy, session, desktop hooks) into a known
 * condition, starts the gateway and opens the databases, and undoes this in the destructor.
 */
#include "LoginFixture.h"
#include "GatewayTestSupport.h"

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
    // Leaves m_valid false and the database null, so a test has to check isValid() before it uses
    // database().
    if (!startTestGateway(m_gateway, m_appDir.path(), tls))
        return;
    m_database.reset(new DatabaseOperator);
    m_valid = m_database->openSystemDatabase() && m_database->openUserConfigDatabase();
}

LoginFixture::~LoginFixture()
{
    // The operator goes first, so that it is gone when its connections are dropped.
    m_database.reset();
    dropDatabaseConnections();
    // The hooks capture this object, so they must be taken out before it is gone.
    SystemHooks::setTerminate({});
    SystemHooks::setLaunchDetached({});
    SystemHooks::setOpenUrl({});
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    forgetTestGateway(m_appDir);
}

