#pragma once

#include <QJsonObject>
#include <QString>

#include "ModalSteps.h"
#include "UserFileFixture.h"

class QWidget;

// The user's folder of UserFileFixture with the session "delivery-session",
// and the order rows the delivery tests start from.
class DeliveryFixture : public UserFileFixture
{
public:
    explicit DeliveryFixture(bool withGateway = true)
        : UserFileFixture(QStringLiteral("delivery-session"), withGateway)
    {
    }

    QJsonObject &state() { return m_gateway.state(QStringLiteral("delivery")); }

    // A row of order_waybill: the given columns, the rest as the row writer
    // leaves them for an empty record. Returns its seq_id (-1 on failure).
    int addOrder(const QString &waybillNo, const QString &orderStatus,
                 const QString &receiver = QString(), int flow = 0,
                 const QString &createTime = QStringLiteral("2026-12-10 10:00:00.000"));
    int orderCount(const QString &condition = QStringLiteral("1 = 1"));

    // Writes the city base data into the application folder (rail check).
    bool installCityData();
};

// Types text into a widget key by key, characters outside ASCII included.
void typeInto(QWidget *widget, const QString &text);
