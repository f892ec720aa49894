#pragma once

#include "database/DatabaseOperator.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// What the clerk entered in the order filter panel, as plain values.
struct OrderFilterInput
{
    QString waybillNo;
    QString orderId;
    QString receiver;
    QDateTime createFrom;
    QDateTime createTo;
    QString phone; // last four digits of the receiver's phone
    QString itemName;
    QString orderStatus; // item data: "" all, "0" .. "7"
    int printStatus = 0; // combo index: 0 all, 1 not printed, 2 printed
    QString orderSource; // item data: "", "0", "1"
    QDateTime printFrom;
    QDateTime printTo;
    QString parcelCount; // item data: "", "1", "2"
    QString parcelText;  // the item's text (">1" for "2")
    QString service;     // item data: "", "1" insured, "2" cash on delivery, "3" sign-back
    double weightFrom = 0;
    double weightTo = 0;
    bool regionGroup = false; // a group of the region combo is chosen (not "全部")
    QString regionProvinces;  // its provinces text, "a+b"
    QString city;
    // The account's masking digits: when not empty the receiver, phone and
    // destination conditions hold for unsubmitted rows only (submitted rows
    // are stored masked; the gateway's search selects them).
    QString childEncrypt;
};

// The two forms of one filter: the condition over order_waybill (the typed
// texts bound as values, never pasted) and the query keys of the server search.
struct OrderFilter
{
    DatabaseOperator::ListCondition condition;
    QJsonObject query;
};

OrderFilter buildOrderFilter(const OrderFilterInput &input);

// Numbers of the weight condition: general notation, at most 6 significant digits.
QString filterNumber(double value);

Q_DECLARE_METATYPE(DatabaseOperator::ListCondition)
