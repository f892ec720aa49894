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
#include "UserFileFixture.h"

class QDateTime;

// The user's folder of UserFileFixture with the session "grab-session", and
// the grabbed orders the gateway offers.
class GrabFixture : public UserFileFixture
{
public:
    explicit GrabFixture(bool withGateway = true)
        : UserFileFixture(QStringLiteral("grab-session"), withGateway)
    {
    }

    QJsonObject &state() { return m_gateway.state(QStringLiteral("grabOrders")); }

    // Puts count orders of the shop rule (client "KXSHOP01") at the order time
    // given into the gateway, numbers from first on.
    void setOrders(int count, const QDateTime &orderTime, int first = 1);

    int count(const QString &table, const QString &condition = QStringLiteral("1 = 1"));
};
