#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;

// The monthly-card tests' world: a TLS sandbox gateway on a free port, an
// application folder whose config.json names it and trusts its certificate, a
// logged-in user whose database file is open, a session token, the payment
// methods of a new main window (no "寄付月结" offered) and scripted dialogs.
// Links the page opens are recorded instead of opened.
class CardFixture
{
public:
    CardFixture();
    ~CardFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    // The gateway's card list and default card ("monthlyCards", "defaultCard").
    QJsonObject &listState() { return m_gateway.state(QStringLiteral("startup")); }
    TestAppDir &appDir() { return m_appDir; }
    DatabaseOperator *database() { return m_database.get(); }

    // Rows of cards_settings as "seq|card|status|company|default", by card number.
    QStringList storedCards();

    QList<QUrl> openedUrls;

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_database;
    bool m_valid = false;
};

namespace CardTest {

// One card of a list reply.
QJsonObject card(const QString &seqId, const QString &code, int billingStatus,
                 const QString &remark = QString());
// A card-list reply: envelope with obj.lists and params [defaultCard].
QJsonObject listReply(const QJsonArray &cards, const QString &defaultCard, bool success = true);
// The shown message boxes as "title|text".
QStringList shownBoxes();

} // namespace CardTest
