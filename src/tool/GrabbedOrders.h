#pragma once

#include "communication/ListPage.h"
#include "print/ServerOrderJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class OrderRecord;
class OrderWaybillOperator;

// Orders per page of the grab service.
constexpr int kGrabbedPageSize = 20;

// One page of the grab service's reply: "obj" with "pages", "total" and
// "lists" (numbers as JSON numbers or texts; missing or mistyped counts read
// as 0). The page count is the pages that "total" fills at kGrabbedPageSize
// orders a page when the service sends a total, else the one it claims
// (ListPage::lastPage).
struct GrabbedPage
{
    int pages = 0;
    int total = 0;
    QJsonArray lists;
    bool listsRead = false; // "lists" is an array: a page without one is not taken
    ListPage page;          // the page as read

    static GrabbedPage read(const QJsonObject &reply);
};

// The flow of an order from its two country codes: 0 both mainland ("CN",
// "中国", "中国内地" or empty), 1 both mainland, Hong Kong, Macao or Taiwan,
// else 2.
int grabbedOrderFlow(const QString &senderCountry, const QString &receiverCountry);

// Fills a record that has its sender, receiver and service parts from one
// order object of the grab service, masked as the account's digits say.
// syncTime stands for the order time when neither "orderTime" nor
// "createTime" holds a time.
void grabbedOrderFromJson(OrderRecord &record, const QJsonObject &order, const OrderMaskFlags &mask,
                          const QDateTime &syncTime);

// What writing one page did.
struct GrabbedPageWrite
{
    bool ok = false;
    int orders = 0;    // rows written to grab_order_waybill
    QStringList storedNumbers; // the waybill numbers of those rows, each once
    int routeRows = 0; // rows written to order_waybill_route
    int skipped = 0;   // child waybills and repeats within the page
    int withoutNumber = 0; // orders without a waybill number, left out
    int withoutId = 0;     // new orders without an id ("seqId"), left out
    QString error;     // the driver's text when not ok
};

// Writes the orders of a page in one transaction on db: child waybills
// ("waybillType" 1), orders without a waybill number (counted apart: one
// would replace another's row) and repeats within the page (same waybill
// number and number list as an order kept before) are left out; every other
// order replaces the grab_order_waybill row of its waybill number (sign-back
// waybills get no order row) and writes one order_waybill_route row per
// number. A row printed here keeps its print count and time when the
// service's count is lower: the service has not had the prints yet. An order
// without a "seqId" (null, "", an object, none) keeps the id its row has; one
// that has no row yet is left out (counted apart, once however often the page
// names it, unless the page also names it with its id): a row without an id
// would count its prints under none. A failing statement rolls the whole page
// back.
GrabbedPageWrite writeGrabbedOrders(const QSqlDatabase &db, const OrderWaybillOperator &writer,
                                    const QJsonArray &lists, const OrderMaskFlags &mask,
                                    const QDateTime &syncTime);

// China's days a grabbed order stays on the page, by its order time.
constexpr int kGrabbedKeptDays = 15;

// Deletes the grabbed orders whose order time (commit_time, a text of this
// machine's zone) is before China's date kGrabbedKeptDays days before
// China's today, by the earlier of this computer's clock and the gateway's
// (GatewayClock::purgeCutoff); nothing while the gateway's time is unknown.
// False when the statement fails.
bool purgeOldGrabbedOrders(const QSqlDatabase &db);

// The time a sync stamps on an order that names no time of its own: the
// gateway's, as this machine's local time, where it is known, else this
// computer's clock.
QDateTime grabSyncTime();
