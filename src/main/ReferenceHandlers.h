#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include "PageHooks.h"
#include "common/PayMethods.h"
#include "communication/GatewayReply.h"

class DatabaseOperator;
class QWidget;


// The handlers of the start-up replies that carry the account's reference
// data. A reply that is not JSON or whose "success" is not true changes no
// stored data. Only the usable elements of a list are written (objects that
// carry their naming field, warm zones of the stored form); a list without
// one keeps what is stored (the monthly cards aside, where a successful
// empty list means the account has none).
namespace ReferenceHandlers {

// Fills both payment-method maps as a new main window does.
void initPayMethods();

// Business types (task 1) into express_business_table of SysConfig.db, then
// the business-type lookups are reloaded from the table and the overlay is
// hidden (hooks.stopLoading), whatever the reply.
void replyBusinessTypes(DatabaseOperator *db, const GatewayReply &reply, const PageHooks &hooks);
// Departments (task 14); a failed reply shows the server's message.
void replyDepartments(DatabaseOperator *db, const QByteArray &body, const PageHooks &hooks,
                      QWidget *parent);
void replyCountries(const QByteArray &body);   // task 17
void replyCurrencies(const QByteArray &body);  // task 18
void replyWarmZones(DatabaseOperator *db, const QByteArray &body);        // task 16
void replyMonthlyCards(DatabaseOperator *db, const QByteArray &body);     // task 6
void replyHsrAuthorizations(DatabaseOperator *db, const QByteArray &body); // task 9
void replyHsrDeadlines(DatabaseOperator *db, const QByteArray &body);     // task 10


} // namespace ReferenceHandlers
