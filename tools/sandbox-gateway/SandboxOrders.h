#pragma once

#include <QJsonObject>
#include <QString>

class SandboxGateway;

// The city code of an address as the gateway's routing knows it ("010" for
// an address in Beijing, "021" Shanghai, "755" Shenzhen, ...): the first known
// city the text names; empty when it names none.
QString sandboxCityCode(const QString &address);

// The submitted order (in state("delivery")["orders"]) that carries a waybill
// number as its own or among all its numbers; an empty object when none.
QJsonObject sandboxOrderOfWaybill(SandboxGateway &gateway, const QString &waybillNo);
