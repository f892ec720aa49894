#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"
#include "UserFileFixture.h"
#include "database/MonitorRecord.h"

// The user's folder of UserFileFixture with the session "monitor-session":
// config.json names the monitoring service below the gateway unless the
// configuration given names another address.
class MonitorFixture : public UserFileFixture
{
public:
    explicit MonitorFixture(bool withGateway = true, const QJsonObject &monitorConfig = {});

    QJsonObject &state() { return m_gateway.state(QStringLiteral("monitor")); }

    // The monitoring service's path of a query page / the route detail.
    static QString queryPath(int page, int rows = 1000);
    static QString routePath();
    // The sandbox's waybill number i.
    static QString sandboxNumber(int i);

    // count rows of logistics_monitor: numbers KX..., statuses and exception
    // codes spread so that every status and group has rows.
    static QList<MonitorRecord> sampleRecords(int count);
    int rowCount(const QString &condition = QStringLiteral("1 = 1")) const;
};
