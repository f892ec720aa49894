#pragma once

#include "print/OrderFilterCondition.h" // the list condition as a meta type

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

// One grab rule of the customer: kind 0 names a customer code, 1 a client
// code, 2 a client code and a template code (code "client,template").
struct GrabRule
{
    int kind = 0;
    QString code;
    bool operator==(const GrabRule &o) const { return kind == o.kind && code == o.code; }
};

// Rules by name ("catchName"), in name order.
using GrabRuleMap = QMap<QString, GrabRule>;

namespace GrabRules {

// The rules of a "selectCatchNameList" reply envelope ("obj" array). A rule
// without a name or a code is left out; a later rule of the same name wins.
// A rule without its own client code names the customer code, and with a
// template code it is kind 2 with the customer code in the client's place.
GrabRuleMap parse(const QJsonObject &reply);

// The query body of a sync: "startTime", "endTime" (the instants given, as
// China time) and the codes of the rule
// named ruleName with the given code ("customCode"; "clientCode"; or
// "clientCode" and "templateCode"); only the times when no rule has the name.
QByteArray syncBody(const QDateTime &start, const QDateTime &end, const GrabRuleMap &rules,
                    const QString &ruleName, const QString &code);

// The code a rule is listed under in the filter panel: the template code of
// a kind 2 rule, else the code.
QString panelCode(const GrabRule &rule);

} // namespace GrabRules

// What the filter panel of the grab-orders page holds, as plain values.
struct GrabFilterInput
{
    QDateTime from;
    QDateTime to;
    QString ruleCode;    // empty: all rules
    int printStatus = 0; // 0 all, 1 not printed, 2 printed
    bool receiverGroup = false;
    QString receiverProvinces; // "a+b"
    bool senderGroup = false;
    QString senderProvinces;
    QString senderName;
    QString receiverName;
    QString receiverPhone;
    QString receiverCity;
    QString senderCity;
    QString itemName;
    int parcels = 0;      // 0 all, 1 one parcel, 2 more than one
    QString businessType; // empty: all
    QString payMethod;    // empty: all
    QString orderStatus;  // empty: all
};

// The condition of the grabbed-order list over grab_order_waybill; every
// text of the panel is a bound value.
DatabaseOperator::ListCondition buildGrabFilter(const GrabFilterInput &input);
