#pragma once

#include <QMap>
#include <QMutex>
#include <QString>

// Business types (express products) of express_business_table, keyed by
// prd_id, as DatabaseOperator::loadBusinessTypes last read them.
//
// loadBusinessTypes runs on the GUI thread and on the batch import's worker;
// it reads the table first and then swaps in complete maps while holding
// businessTypesMutex. Readers hold the mutex while they read or copy a map,
// since the batch import may reload them at any moment.

// business_name of the types offered when ordering
extern QMap<int, QString> orderBusinessTypes;
// unsupport_type of the same types: payment-method codes joined by ","
extern QMap<int, QString> businessUnsupportedPayTypes;
// business_name of the types usable for grabbed orders
extern QMap<int, QString> grabBusinessTypes;

extern QMutex businessTypesMutex;
