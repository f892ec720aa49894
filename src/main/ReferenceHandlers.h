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

// The handlers that store a list return what keeps it from the file: empty
// when it was stored (or nothing was to be stored), else the reason to tell
// the clerk (storeFailure()). The file then keeps the list it had, and the
// session works either with that list (business types and warm zones, read
// from the file) or with the one downloaded, held in memory until the
// session ends (monthly cards when some are usable, rail rights and flows).
enum class InUse { Stored, Downloaded };
struct NotStored
{
    QString reason;
    InUse inUse = InUse::Stored;
    bool isEmpty() const { return reason.isEmpty(); }
};

// Business types (task 1) into express_business_table of SysConfig.db, then
// the business-type lookups are reloaded from the table and the overlay is
// hidden (hooks.stopLoading), whatever the reply.
NotStored replyBusinessTypes(DatabaseOperator *db, const GatewayReply &reply,
                             const PageHooks &hooks);
// Departments (task 14); a failed reply shows the server's message.
void replyDepartments(DatabaseOperator *db, const QByteArray &body, const PageHooks &hooks,
                      QWidget *parent);
void replyCountries(const QByteArray &body);   // task 17
void replyCurrencies(const QByteArray &body);  // task 18
NotStored replyWarmZones(DatabaseOperator *db, const QByteArray &body);         // task 16
NotStored replyMonthlyCards(DatabaseOperator *db, const QByteArray &body);      // task 6
NotStored replyHsrAuthorizations(DatabaseOperator *db, const QByteArray &body); // task 9
NotStored replyHsrDeadlines(DatabaseOperator *db, const QByteArray &body);      // task 10

// What the clerk is told of a list the file did not take: the disk-full text
// when the last failed write to the file (the user's, or SysConfig.db) met
// a full disk, else a general word that the write failed.
QString storeFailure(DatabaseOperator *db, bool systemFile = false);
// The box's whole text for such a list: which list the session uses, and
// the reason.
QString notStoredMessage(const NotStored &notStored);

} // namespace ReferenceHandlers
