#pragma once

#include "ServerOrderJson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

class DatabaseOperator;
class OrderRecord;
struct GatewayReply;

// The orders of a server search, page bodies in, order_waybill rows out.
class ServerOrderImport
{
public:
    // Converts obj."lists" of every page body, masked as told, keeping the
    // first of orders with the same waybill number and the same list of all
    // numbers. Appends new records (with their parts) to out. An order
    // without its waybill number is left out and its order id (may be empty)
    // listed in *skipped. False, with out untouched, when fewer bodies than
    // expectedPages came, or a body is no accepted reply ("success" true)
    // that came as every list's page comes (PageReply: its "obj"."lists"
    // array, with the orders it says it holds at pageSize orders a page;
    // 0: not counted).
    static bool collect(const QVector<QByteArray> &bodies, int expectedPages,
                        const OrderMaskFlags &mask, QVector<OrderRecord *> &out,
                        QStringList *skipped = nullptr, int pageSize = 0);
    // The same with the bodies already parsed (off the GUI thread).
    static bool collect(const QVector<QJsonDocument> &documents, int expectedPages,
                        const OrderMaskFlags &mask, QVector<OrderRecord *> &out,
                        QStringList *skipped = nullptr, int pageSize = 0);

    // The records stored in one transaction (see
    // DatabaseOperator::replaceSubmittedOrders): in place of every submitted
    // row when the search came whole; when orders were left out, only in
    // place of the rows with the records' numbers, so that the rows of the
    // orders left out keep their numbers. Routing-label failures logged.
    static bool store(DatabaseOperator *db, const QVector<OrderRecord *> &records,
                      bool whole = true);

    // What the first reply of a search says: the pages of pageSize orders to
    // ask for, nothing found, or why there is nothing to go on.
    struct FirstReply
    {
        enum Kind {
            Orders,    // "lists" with orders and a "total" of at least as many
            NoOrders,  // an empty "lists", "total" 0 or missing
            Refused,   // "success" false with its message
            NoReply,   // an empty body
            Malformed  // any other shape: no envelope, no "lists" array, a
                       // "total" that is no whole number or disagrees with "lists"
        };
        Kind kind = Malformed;
        int pages = 0;
        QString problem; // what was wrong with a malformed reply, for the log
    };
    // "total" is read as a number or a text holding one; "pages" counts pages
    // of the first request's size and is not needed.
    static FirstReply readFirstReply(const GatewayReply &reply, int pageSize);

    // Frees the records with their parts and empties the list.
    static void release(QVector<OrderRecord *> &records);

    // ---- one search page at a time ----

    // Fills a record that has its sender, receiver and service parts from one
    // order object of a search page. Its own reading, apart from
    // orderFromServerJson: all numbers from "waybillSubNo", "orderStatus" as
    // the text of the value, amounts in full without exponent, a missing
    // "printTime" leaves the print time empty, dates, delivery times and the
    // two-dimension code kept as sent. Contacts are masked as told.
    static void fromSearchOrder(OrderRecord &record, const QJsonObject &order,
                                const OrderMaskFlags &mask);

    // The orders of a search collected page by page until their count reaches
    // the search's total.
    class Pages
    {
    public:
        ~Pages() { clear(); }
        // Converts obj."lists" of the page (missing: nothing) and appends the
        // orders not seen yet (same waybill number and all-numbers text);
        // orders without their waybill number are counted in skipped().
        // Returns obj."total", a number or a text holding one (0 when missing
        // or unreadable).
        int add(const QJsonObject &reply, const OrderMaskFlags &mask);
        int count() const { return m_records.size(); }
        // The order ids of the orders left out for want of a waybill number.
        const QStringList &skipped() const { return m_skipped; }
        const QVector<OrderRecord *> &records() const { return m_records; }
        // Hands the records over to the caller (who frees them with
        // release()); the pages seen and the skipped ids stay.
        QVector<OrderRecord *> takeRecords() { return std::exchange(m_records, {}); }
        void clear();

    private:
        QVector<OrderRecord *> m_records;
        QSet<QPair<QString, QString>> m_seen;
        QStringList m_skipped;
    };
};
