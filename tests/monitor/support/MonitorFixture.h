#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"
#include "database/MonitorRecord.h"

class DatabaseOperator;

// An application folder with the shipped configuration and the encrypted
// files of the user "tester", and, unless told otherwise, a TLS sandbox
// gateway named in config.json (with the monitoring service below it) and a
// session the gateway knows. GlobalData and the scripted dialogs start fresh.
class MonitorFixture
{
public:
    explicit MonitorFixture(bool withGateway = true, const QJsonObject &monitorConfig = {});
    ~MonitorFixture();

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &state() { return m_gateway.state(QStringLiteral("monitor")); }
    TestAppDir &appDir() { return m_appDir; }

    // The monitoring service's path of a query page / the route detail.
    static QString queryPath(int page, int rows = 1000);
    static QString routePath();
    // The sandbox's waybill number i.
    static QString sandboxNumber(int i);

    // count rows of logistics_monitor: numbers KX..., statuses and exception
    // codes spread so that every status and group has rows.
    static QList<MonitorRecord> sampleRecords(int count);
    QStringList column(const QString &sql) const;
    int rowCount(const QString &condition = QStringLiteral("1 = 1")) const;

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};
