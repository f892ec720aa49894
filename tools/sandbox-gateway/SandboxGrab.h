#pragma once

#include <QJsonObject>
#include <QString>

// One order of the order service as order grabbing reads it (routes/GrabOrders.cpp):
// number n gives waybill number "KX" + (7100000000 + n), an order time of
// orderTimeMs, the rule codes given, and made-up sender, receiver, goods and
// routing-label values.
QJsonObject sandboxGrabbedOrder(int n, const QString &clientCode, const QString &customerCode,
                                const QString &templateCode, qint64 orderTimeMs);
