/*
 * Builds and clears the surroundings of the help tests. The constructor first resets process-wide
 * state, then starts the TLS gateway, writes a config that points at it, starts the session and
 * opens the databases, each step relying on those before it. A step that fails returns early and
 * leaves m_valid false, so a test has to check isValid() before it touches the database. The
 * destructor resets the same globals, so one test's state does not reach the next.
 */
#include "AssistFixture.h"
#include "GatewayTestSupport.h"

#include <QNetworkProxy>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "platform/SystemHooks.h"

AssistFixture::AssistFixture(QJsonObject assistance)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    SystemHooks::setOpenUrl([this](const QUrl &url) {
        openedUrls.append(url);
        return true;
    });
    if (!m_gateway.enableTls(SandboxGateway::testCertificateFile(), SandboxGateway::testKeyFile())
        || !m_gateway.listen())
        return;
    // A key the caller passed is kept as it is, so a test can supply its own value; the gateway's
    // address fills only the gaps.
    for (const char *key : {"problem_host_url", "newProbleHost", "feedback_host_url"})
        if (!assistance.contains(QLatin1String(key)))
            assistance.insert(QLatin1String(key), m_gateway.baseUrl());
    if (!assistance.contains(QLatin1String("problem_more_url")))
        assistance.insert(QStringLiteral("problem_more_url"),
                          m_gateway.url(QStringLiteral("/helpcenter/normalQuestion")));
    const QJsonObject overrides{
        {"public", QJsonObject{{"host", m_gateway.baseUrl()},
                               {"caCertificates", QJsonArray{SandboxGateway::testCertificateFile()}}}},
        {"assistance", assistance}};
    if (writeTestConfig(m_appDir.path(), overrides).isEmpty())
        return;
    startTestSession(m_gateway, QStringLiteral("assist-token"));
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    m_database.reset(new DatabaseOperator);
    sUserInfo user;
    user.name = QStringLiteral("tester");
    user.password = QStringLiteral("tester123");
    user.login_status = true;
    user.curr_user = 1;
    // The chain stops at the first failure; the user is saved before that user's own database is
    // opened.
    m_valid = m_database->openSystemDatabase() && m_database->openUserConfigDatabase()
              && m_database->saveUser(user) && m_database->openUserDatabase(user.name);
}

AssistFixture::~AssistFixture()
{
    m_database.reset();
    dropDatabaseConnections();
    // The hook captures this, so it must not outlive the fixture.
    SystemHooks::setOpenUrl({});
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}
