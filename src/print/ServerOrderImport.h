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
    // accepted reply ("success" true) with the "obj"."lists" array.
    static bool collect(const QVector<QByteArray> &bodies, int expectedPages,
                        const OrderMaskFlags &mask, QVector<OrderRecord *> &out);
    // The same with the bodies already parsed (off the GUI thread).
    static bool collect(const QVector<QJsonDocument> &documents, int expectedPages,
                        const OrderMaskFlags &mask, QVector<OrderRecord *> &out);

    // The submitted rows replaced by the records in one transaction (see
    // DatabaseOperator::replaceSubmittedOrders); routing-label failures logged.
    static bool store(DatabaseOperator *db, const QVector<OrderRecord *> &records);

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
        // orders not seen yet (same waybill number and all-numbers text).
        // Returns obj."total" (0 when missing).
        int add(const QJsonObject &reply, const OrderMaskFlags &mask);
        int count() const { return m_records.size(); }
        const QVector<OrderRecord *> &records() const { return m_records; }
        void clear();

    private:
        QVector<OrderRecord *> m_records;
        QSet<QPair<QString, QString>> m_seen;
    };
};
