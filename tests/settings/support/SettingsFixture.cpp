/*
 * Sets up a sandbox gateway and the client's databases for a settings test, and logs a user in
 * against them. The constructor resets the process-wide state and opens the system and
 * configuration databases; the user's own file is opened later, by login() or reopenDatabase().
 * login() sends a real request, copies the reply into GlobalData and the session token, and then
 * stores the user row. The destructor clears the same shared state, so two fixtures must not
 * overlap in time.
 */
#include "SettingsFixture.h"
#include "GatewayTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSqlDatabase>
#include <QTest>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "platform/SystemHooks.h"
#include "settings/SettingsWidget.h"

SettingsFixture::SettingsFixture(const QJsonObject &configOverrides, bool tls)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SettingsPageFactory::clear();
    DialogAnswers::clear();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    // The hook captures this; the destructor replaces it before openedUrls is gone.
    SystemHooks::setOpenUrl([this](const QUrl &url) {
        openedUrls.append(url);
        return true;
    });
    if (!startTestGateway(m_gateway, m_appDir.path(), tls, true, configOverrides))
        return;
    m_database.reset(new DatabaseOperator);
    m_valid = m_database->openSystemDatabase() && m_database->openUserConfigDatabase();
}

SettingsFixture::~SettingsFixture()
{
    m_database.reset();
    dropDatabaseConnections();
    SystemHooks::setOpenUrl({});
    SettingsPageFactory::clear();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

bool SettingsFixture::reopenDatabase(const QString &name)
{
    // The old object and its connections have to go before the new object opens the same files.
    m_database.reset();
    dropDatabaseConnections();
    m_database.reset(new DatabaseOperator);
    return m_database->openSystemDatabase() && m_database->openUserConfigDatabase()
           && m_database->openUserDatabase(name);
}

bool SettingsFixture::login(const QString &name, const QString &password)
{
    if (!m_valid)
        return false;
    HttpCommObject request;
    const QByteArray body =
        QJsonDocument(QJsonObject{{"userName", name}, {"password", password}}).toJson(QJsonDocument::Compact);
    // A failed transfer and a reply without success both return before loginReply, GlobalData or
    // the token are touched.
    if (request.sendRequestSync(m_gateway.url("/user/auth/login"), body, true) != HttpCommObject::Done)
        return false;
    const QJsonObject reply = QJsonDocument::fromJson(request.replyData()).object();
    if (!reply.value("success").toBool())
        return false;
    loginReply = reply.value("obj").toObject();

    GlobalData *data = GlobalData::instance();
    data->accountType = loginReply.value("accountType").toInt();
    data->setUserName(name);
    data->setPhoneNumber(loginReply.value("phoneNumber").toString());
    // toInt() reads JSON numbers; a flag sent as the string "1" would count as 0 and leave the
    // feature off.
    data->setFeature(4, loginReply.value("isTraceableQrcode").toInt() != 0);
    data->setFeature(7, loginReply.value("isHighSpeedRail").toInt() != 0);
    data->setClientBits(QStringLiteral("64"));
    g_sessionToken = loginReply.value("token").toString();

    sUserInfo user;
    user.name = name;
    user.password = password;
    user.phone = loginReply.value("phoneNumber").toString();
    user.login_status = true;
    user.token = g_sessionToken;
    user.curr_user = 1;
    user.userId = loginReply.value("userId").toString();
    user.dept_relate_code = loginReply.value("deptRelateCode").toString();
    // The row is saved first, and the user's file is opened only if that worked.
    return m_database->saveUser(user) && m_database->openUserDatabase(name);
}

// QVERIFY returns from this function alone. After a failed step the caller goes on running, so it
// has to check for the failure before it uses fx further.
void startAsDemo(std::unique_ptr<SettingsFixture> &fx)
{
    fx = std::make_unique<SettingsFixture>();
    QVERIFY(fx->isValid());
    QVERIFY(fx->login("demo", "demo123"));
    DialogAnswers::setScripted(true);
}
