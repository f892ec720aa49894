#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include "SandboxGateway.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"

// A TLS sandbox gateway on a free port and an application folder whose
// config.json names it as the gateway and trusts its certificate (unless
// told not to). GlobalData and the session token start fresh.
class GatewayFixture
{
public:
    explicit GatewayFixture(bool trustCertificate = true, bool tls = true);
    ~GatewayFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    QString url(const QString &path) const { return m_gateway.url(path); }
    TestAppDir &appDir() { return m_appDir; }

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    bool m_valid = false;
};

using LogCapture = ClientLogCapture;

// Stands in for the main window: counts the calls the request layer makes by
// name. Its class name is "MainWindow", as the real one's.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    int starts = 0;
    int stops = 0;
    int closes = 0;
    QList<QPair<int, int>> progress;

public slots:
    void slot_startLoading() { ++starts; }
    void slot_stopLoading() { ++stops; }
    void slot_setProgressBarValue(int maximum, int value) { progress.append({maximum, value}); }
    bool close()
    {
        ++closes;
        return true;
    }
};
