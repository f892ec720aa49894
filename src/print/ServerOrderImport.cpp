#include "ServerOrderImport.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Converter = void (*)(OrderRecord &, const QJsonObject &, const OrderMaskFlags &);

// Converts each order of the list and appends those whose waybill number and
// all-numbers text were not seen yet.
void appendNewOrders(const QJsonArray &orders, Converter convert, const OrderMaskFlags &mask,
                     QSet<QPair<QString, QString>> &seen, QVector<OrderRecord *> &out)
{
    for (const QJsonValue &value : orders) {
        auto record = OrderRecord::createComplete();
        convert(*record, value.toObject(), mask);
        const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
        if (seen.contains(key))
            continue; // freed with its parts here
        seen.insert(key);
        out.append(record.release());
    }
}

} // namespace

bool ServerOrderImport::collect(const QVector<QByteArray> &bodies, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out)
{
    if (bodies.size() < expectedPages)
        return false;
    QVector<QJsonDocument> documents;
    documents.reserve(bodies.size());
    for (const QByteArray &body : bodies)
        documents << QJsonDocument::fromJson(body);
    return collect(documents, expectedPages, mask, out);
}

bool ServerOrderImport::collect(const QVector<QJsonDocument> &documents, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out)
{
    if (documents.size() < expectedPages)
        return false;
    QList<QJsonArray> pages;
    for (const QJsonDocument &doc : documents) {
        const QJsonValue lists =
            doc.object().value(QStringLiteral("obj")).toObject().value(QStringLiteral("lists"));
        // A refused page is no page, even when it carries a list.
        if (!doc.isObject() || !lists.isArray()
            || doc.object().value(QStringLiteral("success")) != QJsonValue(true))
            return false;
        pages << lists.toArray();
    }
    QSet<QPair<QString, QString>> seen;
    for (const QJsonArray &page : pages)
        appendNewOrders(page, orderFromServerJson, mask, seen, out);
    return true;
}

bool ServerOrderImport::store(DatabaseOperator *db, const QVector<OrderRecord *> &records)
{
    QStringList routeFailures;
    const bool ok = db && db->replaceSubmittedOrders(records, &routeFailures);
    for (const QString &number : routeFailures)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                   QStringLiteral("搜索订单信息，插入本地订单表失败！ 运单号：") + number);
    return ok;
}

void ServerOrderImport::release(QVector<OrderRecord *> &records)
{
    for (OrderRecord *record : records) {
        record->releaseParts();
        delete record;
    }
    records.clear();
}

// ---- one search page at a time ----

void ServerOrderImport::fromSearchOrder(OrderRecord &r, const QJsonObject &order,
                                        const OrderMaskFlags &mask)
{
    ServerOrderFields::readShared(r, order, mask, ServerOrderFields::Numbers::Search);
    const ServerOrderFields::Reader j(order, ServerOrderFields::Numbers::Search);

    // Where the search pages differ from orderFromServerJson.
    // The gateway sends the status as a number; its digits are the text.
    r.orderStatus = j.rawText("orderStatus");
    r.printTime = j.rawText("printTime").isEmpty() ? QStringLiteral("") : j.time("printTime");
    r.allWaybillNo = j.text("waybillSubNo");
    r.payCard = j.text("thirdPayCustCode");
    r.codFee = j.amount("codFee");
    r.deliveryDate = j.text("deliveryDate");
    r.deliveryTime = j.text("deliveryTime");
    r.twoDimensionCode = j.text("twoDimensionCode");
    r.specialDeliveryTypeCode = j.text("specialDeliveryTypeCode");

    ServerOrderFields::finish(r);
}

int ServerOrderImport::Pages::add(const QJsonObject &reply, const OrderMaskFlags &mask)
{
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    const QJsonArray lists = obj.value(QStringLiteral("lists")).toArray();
    m_records.reserve(m_records.size() + lists.size());
    appendNewOrders(lists, fromSearchOrder, mask, m_seen, m_records);
    return obj.value(QStringLiteral("total")).toInt();
}

void ServerOrderImport::Pages::clear()
{
    release(m_records);
    m_seen.clear();
}
