#pragma once

// An application folder with the encrypted files of the user "tester" and a
// TLS sandbox gateway named in config.json, with a session it knows.

#include <memory>

#include "GatewayTestSupport.h"
#include "SandboxGateway.h"
#include "TestSupport.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"

class UploadFixture
{
public:
    static constexpr const char *kToken = "upload-session";

    explicit UploadFixture(bool tls = true)
    {
        GlobalData::instance()->resetForTest();
        g_sessionToken.clear();
        SessionEvents::instance()->setSessionActive(true);
        if (!startTestGateway(m_gateway, m_appDir.path(), tls))
            return;
        startTestSession(m_gateway, QString::fromLatin1(kToken));
        m_db = std::make_unique<DatabaseOperator>();
        sUserInfo user;
        user.name = QStringLiteral("tester");
        user.curr_user = 1;
        m_valid = m_db->openUserConfigDatabase() && m_db->openSystemDatabase()
                  && m_db->saveUser(user) && m_db->openUserDatabase(user.name);
    }
    ~UploadFixture()
    {
        m_db.reset();
        dropDatabaseConnections();
        GlobalData::instance()->resetForTest();
        g_sessionToken.clear();
        forgetTestGateway(m_appDir);
    }

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &state() { return m_gateway.state(QStringLiteral("printUpload")); }
    TestAppDir &appDir() { return m_appDir; }

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};
