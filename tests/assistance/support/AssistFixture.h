#pragma once

#include <QJsonObject>
#include <QList>
#include <QUrl>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;

// A TLS sandbox gateway named as the gateway and as every help service of
// config.json ("assistance" section), a session token the gateway knows, a
// database object with the user "tester"'s file open, scripted message boxes,
// and the links the client would open in the browser recorded instead.
class AssistFixture
{
public:
    explicit AssistFixture(QJsonObject assistance = {});
    ~AssistFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    DatabaseOperator *database() { return m_database.get(); }
    TestAppDir &appDir() { return m_appDir; }

    QList<QUrl> openedUrls;

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};
