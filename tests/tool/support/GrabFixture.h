#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "SandboxGateway.h"
#include "ModalSteps.h"
#include "TestSupport.h"

class DatabaseOperator;

// An application folder with the shipped configuration, the encrypted files
// of the user "tester", and (unless told otherwise) a TLS sandbox gateway
// named in config.json with a session it knows. GlobalData and the scripted
// dialogs start fresh.
class GrabFixture
{
public:
    explicit GrabFixture(bool withGateway = true);
    ~GrabFixture();

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &state() { return m_gateway.state(QStringLiteral("grabOrders")); }
    TestAppDir &appDir() { return m_appDir; }

    // Puts count orders of the shop rule (client "KXSHOP01") at the order time
    // given into the gateway, numbers from first on.
    void setOrders(int count, const QDateTime &orderTime, int first = 1);

    // The first column of every row of the statement on the user's file.
    QStringList column(const QString &sql);
    int count(const QString &table, const QString &condition = QStringLiteral("1 = 1"));

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};

// The shown message boxes as "title|text" lines.
QStringList shownBoxes();
