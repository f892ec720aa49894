#pragma once

#include <QJsonObject>
#include <QString>

class SandboxGateway;

// The city code of an address as the gateway's routing knows it
// (SandboxRegions.cpp): the city the address begins with (after its province,
// if it names one), found in the region data, so every city has one: "010"
// Beijing, "755" Shenzhen, "532" Qingdao, ... by telephone code where the
// routing uses it, else the first four digits of the city's region code
// ("3206" Nantong); "852", "853" and "886" for Hong Kong, Macau and Taiwan.
// Empty when the address names no city (a province alone, a street alone).
QString sandboxCityCode(const QString &address);

// The city code of an order's sender (side "de") or receiver ("re"): of its
// address, else of its province, city and address together.
QString sandboxOrderCityCode(const QJsonObject &order, const QString &side);

// The submitted order (in state("delivery")["orders"]) that carries a waybill
// number as its own or among all its numbers; an empty object when none.
QJsonObject sandboxOrderOfWaybill(SandboxGateway &gateway, const QString &waybillNo);

// The order of a waybill number among every order the gateway serves: a
// submitted order (sandboxOrderOfWaybill), else an order of the child-waybill
// service (state("childPrint"): demo mothers and the children made for them),
// else an order of the order service (state("grabOrders"), grabbed orders);
// each by its own number or among all its numbers. Empty when none holds it.
QJsonObject sandboxServedOrderOfWaybill(SandboxGateway &gateway, const QString &waybillNo);
