#pragma once

#include "ServerOrderJson.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class DatabaseOperator;
class OrderRecord;

// The orders of a server search, page bodies in, order_waybill rows out.
class ServerOrderImport
{
public:
    // Converts obj."lists" of every page body, masked as told, keeping the
    // first of orders with the same waybill number and the same list of all
    // numbers. Appends new records (with their parts) to out. False, with out
    // untouched, when fewer bodies than expectedPages came, or a body is no
    // JSON object or lacks the "obj"."lists" array.
    static bool collect(const QVector<QByteArray> &bodies, int expectedPages,
                        const OrderMaskFlags &mask, QVector<OrderRecord *> &out);

    // The submitted rows replaced by the records in one transaction (see
    // DatabaseOperator::replaceSubmittedOrders); routing-label failures logged.
    static bool store(DatabaseOperator *db, const QVector<OrderRecord *> &records);

    // Frees the records with their parts and empties the list.
    static void release(QVector<OrderRecord *> &records);
};
