#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"

class DatabaseOperator;

// A TLS sandbox gateway on a free port, an application folder whose
// config.json names it as the gateway and trusts its certificate, and a
// database object over that folder with SysConfig.db and UserConfig.db open.
// GlobalData and the session token start fresh; the desktop hooks (open URL,
// start a program, end the process) are recorded instead of run.
class LoginFixture
{
public:
    explicit LoginFixture(bool tls = true);
    ~LoginFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    QString url(const QString &path) const { return m_gateway.url(path); }
    TestAppDir &appDir() { return m_appDir; }
    DatabaseOperator *database() { return m_database.get(); }

    // What the desktop hooks were asked to do.
    QList<int> exitCodes;
    QList<QStringList> launched; // program followed by its arguments
    QList<QUrl> openedUrls;
    bool launchSucceeds = true;

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};

using LoginLogCapture = ClientLogCapture;
