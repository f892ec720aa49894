#pragma once

#include "ServerOrderJson.h"

#include <QString>

// Where the readers of stored server orders differ: the submit replies take
// the order flow from "orderType" and keep the milliseconds of the creation
// time; the child-waybill service's orders take the flow from the two
// countries, their creation time in whole seconds, and carry no call time.
struct ServerOrderStyle
{
    bool flowFromCountries = false;
    bool createTimeMillis = true;
    bool readCallTime = true;
    // "cargoLength", "cargoWidth", "cargoHeight" and "cargoVolume" as JSON
    // numbers with one decimal ("12.0"); anything else gives "0.0". Off: the
    // texts as they come.
    bool numericDimensions = false;

    static ServerOrderStyle childWaybills() { return ServerOrderStyle{true, false, false}; }
};

// orderFromServerJson in the given style (the default style is the submit
// replies' own).
void orderFromServerJson(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask,
                         const ServerOrderStyle &style);

namespace ServerOrderFields {

// The order flow of two countries (after "852", "853", "886" became "HK",
// "MO", "TW"): 0 when both are mainland ("CN", "中国", "中国内地" or empty),
// else 1 when both are of Greater China, else 2.
int flowOfCountries(const QString &senderCountry, const QString &receiverCountry);

} // namespace ServerOrderFields
