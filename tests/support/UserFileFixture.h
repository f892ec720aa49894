#pragma once

// For tests that link the sandbox gateway and the database: a logged-in
// user's application folder.

#include <QJsonObject>
#include <QSqlQuery>
#include <QStringList>
#include <memory>

#include "GatewayTestSupport.h"
#include "communication/SessionEvents.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

// An application folder with the shipped configuration (and the overrides
// given), the encrypted files of the user "tester", and, unless told
// otherwise, a sandbox gateway (TLS unless tls is false) named in config.json
// with the session token the gateway knows. GlobalData and the scripted
// dialogs start fresh, and are left fresh at the end.
class UserFileFixture
{
public:
    UserFileFixture(const QString &sessionToken, bool withGateway,
                    const QJsonObject &configOverrides = {}, bool tls = true)
    {
        GlobalData::instance()->resetForTest();
        g_sessionToken.clear();
        SessionEvents::instance()->setSessionActive(true);
        DialogAnswers::clear();
        if (withGateway) {
            if (!startTestGateway(m_gateway, m_appDir.path(), tls, true, configOverrides))
                return;
            startTestSession(m_gateway, sessionToken);
        } else if (writeTestConfig(m_appDir.path(), configOverrides).isEmpty()) {
            return;
        }
        m_db = std::make_unique<DatabaseOperator>();
        sUserInfo user;
        user.name = QStringLiteral("tester");
        user.curr_user = 1;
        m_valid = m_db->openUserConfigDatabase() && m_db->openSystemDatabase()
                  && m_db->saveUser(user) && m_db->openUserDatabase(user.name);
    }

    ~UserFileFixture()
    {
        m_db.reset();
        dropDatabaseConnections();
        GlobalData::instance()->resetForTest();
        g_sessionToken.clear();
        DialogAnswers::clear();
        forgetTestGateway(m_appDir);
    }

    UserFileFixture(const UserFileFixture &) = delete;
    UserFileFixture &operator=(const UserFileFixture &) = delete;

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    SandboxGateway &gateway() { return m_gateway; }
    TestAppDir &appDir() { return m_appDir; }

    // The first column of every row of the statement on the user's file;
    // empty when it fails.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        QSqlQuery query(m_db->userDatabase());
        if (!query.exec(sql))
            return out;
        while (query.next())
            out << query.value(0).toString();
        return out;
    }

protected:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};
