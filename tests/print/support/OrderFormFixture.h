#pragma once

#include <QJsonObject>
#include <QStringList>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;
class QWidget;

// The order form panels' world: a TLS sandbox gateway on a free port named by
// the folder's config.json, a session token it knows, a logged-in user whose
// encrypted files are open, the four payment methods and scripted dialogs.
class OrderFormFixture
{
public:
    OrderFormFixture();
    ~OrderFormFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &orderFormState() { return m_gateway.state(QStringLiteral("orderform")); }
    DatabaseOperator *database() { return m_database.get(); }

    // A row of express_business_table.
    bool addBusinessType(int id, const QString &name, int displayId,
                         const QString &refusedPayMethods = QString(), bool ordering = true,
                         bool abroad = false, bool specialZone = false);
    // A row of cards_settings.
    bool addCard(const QString &card, bool active, bool isDefault);
    // Entries "zone name-zone id-business type".
    bool setWarmZones(const QStringList &entries);

    // The shown message boxes as "title|text"; answers are queued as needed.
    static QStringList shownBoxes();
    // Saves a picture of the widget under NQP_SCREENSHOT_DIR when it is set.
    static bool screenshot(QWidget *widget, const QString &name);

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};
