#include "SettingsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSqlDatabase>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "platform/SystemHooks.h"
#include "settings/SettingsWidget.h"

SettingsFixture::SettingsFixture(const QJsonObject &configOverrides)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SettingsPageFactory::clear();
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
    QJsonObject config = configOverrides;
    QJsonObject pub = config.value("public").toObject();
    pub.insert("host", m_gateway.baseUrl());
    pub.insert("caCertificates", QJsonArray{SandboxGateway::testCertificateFile()});
    config.insert("public", pub);
    if (writeTestConfig(m_appDir.path(), config).isEmpty())
        return;
    m_database.reset(new DatabaseOperator);
    m_valid = m_database->openSystemDatabase() && m_database->openUserConfigDatabase();
}

SettingsFixture::~SettingsFixture()
{
    m_database.reset();
    for (const char *name : {DatabaseOperator::systemConnectionName(), DatabaseOperator::userConnectionName(),
                             DatabaseOperator::userConfigConnectionName()})
        if (QSqlDatabase::contains(QLatin1String(name)))
            QSqlDatabase::removeDatabase(QLatin1String(name));
    SystemHooks::setOpenUrl({});
    SettingsPageFactory::clear();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    DialogAnswers::clear();
    const QString path = m_appDir.write("empty.json", "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}");
    JsonConfig::instance()->load(path);
}

bool SettingsFixture::login(const QString &name, const QString &password)
{
    if (!m_valid)
        return false;
    HttpCommObject request;
    const QByteArray body =
        QJsonDocument(QJsonObject{{"userName", name}, {"password", password}}).toJson(QJsonDocument::Compact);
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
    return m_database->saveUser(user) && m_database->openUserDatabase(name);
}
