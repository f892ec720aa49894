#pragma once

#include <QJsonObject>
#include <QString>

class OrderRecord;

// Which contact data of an order read from a search are hidden from the
// logged-in account. `active` is on while search results are read and off
// while submit replies are stored; the six flags come from the account's
// masking digits "1" to "6".
struct OrderMaskFlags
{
    bool active = false;
    bool senderContact = false;   // "1"
    bool senderPhone = false;     // "2"
    bool senderAddress = false;   // "3"
    bool receiverContact = false; // "4"
    bool receiverPhone = false;   // "5"
    bool receiverAddress = false; // "6"

    // The six flags of a masking text: each is on when the text holds its digit.
    static OrderMaskFlags fromDigits(const QString &digits, bool active = false);
};

// Fills a record that has its sender, receiver and service parts from one
// order object of the order service (submit replies: "obj"."f30Bos", search
// pages: "obj"."lists"). Reads leniently: a missing key or one of another JSON
// type gives the empty text, 0 or "0.00". Only assigns fields; keys it does
// not read leave the record as it was.
void orderFromServerJson(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask);
