#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;

// A TLS sandbox gateway on a free port (plain HTTP when tls is false), an
// application folder whose config.json names it as the gateway and trusts its
// certificate, and a database object over that folder. GlobalData, the
// session token, the settings page's factories and the scripted message boxes
// start fresh; links the client would open in the browser are recorded instead.
class SettingsFixture
{
public:
    explicit SettingsFixture(const QJsonObject &configOverrides = {}, bool tls = true);
    ~SettingsFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    TestAppDir &appDir() { return m_appDir; }
    DatabaseOperator *database() { return m_database.get(); }

    // Logs in through the gateway's login route the way the login dialog
    // does: fills the session part of GlobalData and the token, stores the
    // current user row and opens the user's file. False on any failure.
    bool login(const QString &name, const QString &password);
    // What the login reply said.
    QJsonObject loginReply;
    // A new database object over the same files, as after the program was
    // started again (the user's file of name opened); the old one's
    // connections are gone. False on any failure.
    bool reopenDatabase(const QString &name);

    QList<QUrl> openedUrls;

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};

// Starts fx afresh and logs the demo clerk in, with the message boxes
// scripted: how the address book tests begin. A failed step fails the test.
void startAsDemo(std::unique_ptr<SettingsFixture> &fx);
