#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include "PageHooks.h"
#include "common/PayMethods.h"
#include "communication/GatewayReply.h"

class DatabaseOperator;
class QSqlDatabase;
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

// The handlers that store a list return what keeps it from the file: empty
// when it was stored (or nothing was to be stored), else the reason to tell
// the clerk (storeFailure()). The file then keeps the list it had.

// Business types (task 1) into express_business_table of SysConfig.db, then
// the business-type lookups are reloaded from the table and the overlay is
// hidden (hooks.stopLoading), whatever the reply.
QString replyBusinessTypes(DatabaseOperator *db, const GatewayReply &reply, const PageHooks &hooks);
// Departments (task 14); a failed reply shows the server's message.
void replyDepartments(DatabaseOperator *db, const QByteArray &body, const PageHooks &hooks,
                      QWidget *parent);
void replyCountries(const QByteArray &body);   // task 17
void replyCurrencies(const QByteArray &body);  // task 18
QString replyWarmZones(DatabaseOperator *db, const QByteArray &body);     // task 16
QString replyMonthlyCards(DatabaseOperator *db, const QByteArray &body);  // task 6
void replyHsrAuthorizations(DatabaseOperator *db, const QByteArray &body); // task 9
QString replyHsrDeadlines(DatabaseOperator *db, const QByteArray &body);  // task 10

// What the clerk is told of a list the file did not take: the disk-full text
// when the connection's last failed write met a full disk, else a general
// word that the write failed.
QString storeFailure(const QSqlDatabase &db);
// The box's whole text for such a list.
QString notStoredMessage(const QString &reason);


} // namespace ReferenceHandlers
