#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;
class OrderRecord;

// An application folder with the shipped configuration, the encrypted files
// of the user "tester", and, unless told otherwise, a TLS sandbox gateway
// named in config.json with a session the gateway knows. GlobalData and the
// scripted dialogs start fresh.
class DeliveryFixture
{
public:
    explicit DeliveryFixture(bool withGateway = true);
    ~DeliveryFixture();

    bool isValid() const { return m_valid; }
    DatabaseOperator *db() const { return m_db.get(); }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &state() { return m_gateway.state(QStringLiteral("delivery")); }
    TestAppDir &appDir() { return m_appDir; }

    // A row of order_waybill: the given columns, the rest as the row writer
    // leaves them for an empty record. Returns its seq_id (-1 on failure).
    int addOrder(const QString &waybillNo, const QString &orderStatus,
                 const QString &receiver = QString(), int flow = 0,
                 const QString &createTime = QStringLiteral("2026-12-10 10:00:00.000"));
    int orderCount(const QString &condition = QStringLiteral("1 = 1"));
    QStringList column(const QString &sql);

    // Writes the city base data into the application folder (rail check).
    bool installCityData();

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};

// Acts on modal dialogs as they open: each step gets the next modal widget
// not handled yet, from the modal widget's own event loop.
class ModalSteps : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QWidget *)>;
    ModalSteps();
    void add(const Step &step) { m_steps.append(step); }
    int remaining() const { return m_steps.size(); }
    QStringList seen() const { return m_seen; }

private:
    void poll();
    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
};

// The shown message boxes as "title|text" lines.
QStringList shownBoxes();
// Types text into a widget key by key, characters outside ASCII included.
void typeInto(QWidget *widget, const QString &text);
