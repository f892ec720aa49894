/*
 * Turns the replies of a server order search into order records and stores them. There are two
 * ways in: collect judges a full set of pages before it converts any, while Pages takes one page
 * at a time and remembers what it has seen between calls. Both run through appendNewOrders, which
 * drops repeats, but each with its own converter. readFirstReply tells from the first reply how
 * many pages to ask for. The records are owned by whoever holds the list, and release frees them.
 */
#include "ServerOrderImport.h"

#include "common/ClientLog.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Converter = void (*)(OrderRecord &, const QJsonObject &, const OrderMaskFlags &);

// Converts each order of the list and appends those whose waybill number and
// all-numbers text were not seen yet. An order without its waybill number
// (null, missing, empty) has no row to go to: its order id goes to skipped.
void appendNewOrders(const QJsonArray &orders, Converter convert, const OrderMaskFlags &mask,
                     QSet<QPair<QString, QString>> &seen, QVector<OrderRecord *> &out,
                     QStringList &skipped)
{
    for (const QJsonValue &value : orders) {
        auto record = OrderRecord::createComplete();
        convert(*record, value.toObject(), mask);
        // Checked before the key is built, so that orders without a number are not taken for
        // repeats of one another; each is listed in skipped.
        if (record->waybillNo.isEmpty()) {
            skipped << record->orderId;
            continue;
        }
        // Both texts must agree for a repeat: the same waybill number with a different list of all
        // numbers is kept as a record of its own.
        const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
        if (seen.contains(key))
            continue; // freed with its parts here
        seen.insert(key);
        // From here the list owns the record, and release() has to free it.
        out.append(record.release());
    }
}

} // namespace

bool ServerOrderImport::collect(const QVector<QByteArray> &bodies, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out,
                                QStringList *skipped, int pageSize)
{
    // Tested before parsing, so a short set costs nothing. More bodies than expected are let
    // through.
    if (bodies.size() < expectedPages)
        return false;
    QVector<QJsonDocument> documents;
    documents.reserve(bodies.size());
    // A body that is no JSON gives a null document, which the other collect refuses as no object.
    for (const QByteArray &body : bodies)
        documents << QJsonDocument::fromJson(body);
    return collect(documents, expectedPages, mask, out, skipped, pageSize);
}

bool ServerOrderImport::collect(const QVector<QJsonDocument> &documents, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out,
                                QStringList *skipped, int pageSize)
{
    if (documents.size() < expectedPages)
        return false;
    // Pages are only gathered in this loop and converted after it. A refusal on the last page thus
    // leaves no records behind in out.
    QList<QJsonArray> pages;
    for (int i = 0; i < documents.size(); ++i) {
        const QJsonDocument &doc = documents.at(i);
        // A refused page is no page, even when it carries a list; an empty
        // or listless one, or one with fewer orders than it says, neither.
        PageReply::Asked asked;
        asked.page = i + 1;
        asked.pageSize = pageSize;
        asked.later = i > 0;
        const PageReply page =
            PageReply::judgeList(doc.object().value(QStringLiteral("obj")).toObject(), asked);
        // The comparison is strict about the type: a "success" of 1 or "true" as text does not
        // equal the JSON value true.
        if (!doc.isObject() || !page.came()
            || doc.object().value(QStringLiteral("success")) != QJsonValue(true)) {
            CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                       QStringLiteral("[响应] 订单查询第%1页：%2").arg(i + 1).arg(page.logText()));
            return false;
        }
        pages << page.page.lists;
    }
    // Starts empty on each call, so repeats are found across the pages of this call but not
    // against records already in out.
    QSet<QPair<QString, QString>> seen;
    QStringList withoutNumber;
    for (const QJsonArray &page : pages)
        appendNewOrders(page, orderFromServerJson, mask, seen, out, withoutNumber);
    if (skipped)
        *skipped = withoutNumber;
    return true;
}

bool ServerOrderImport::store(DatabaseOperator *db, const QVector<OrderRecord *> &records,
                              bool whole)
{
    QStringList routeFailures;
    const bool ok = db
                    && db->replaceSubmittedOrders(records, &routeFailures,
                                                  whole ? DatabaseOperator::AllSubmitted
                                                        : DatabaseOperator::SameNumbersOnly);
    // Logged whether or not the store succeeded, as these numbers are reported apart from the
    // result.
    for (const QString &number : routeFailures)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                   QStringLiteral("搜索订单信息，插入本地订单表失败！ 运单号：") + number);
    return ok;
}

ServerOrderImport::FirstReply ServerOrderImport::readFirstReply(const GatewayReply &reply,
                                                                int pageSize)
{
    // The kind starts as Malformed, so the returns below that set only a problem report a
    // malformed reply.
    FirstReply result;
    switch (reply.kind) {
    case GatewayReply::Empty:
        result.kind = FirstReply::NoReply;
        return result;
    case GatewayReply::Refused:
        result.kind = FirstReply::Refused;
        return result;
    case GatewayReply::Malformed:
        result.problem = reply.parseError.isEmpty() ? QStringLiteral("不是网关的应答格式")
                                                    : reply.parseError;
        return result;
    case GatewayReply::Accepted:
        break;
    }
    const QJsonObject obj = reply.objObject();
    const QJsonValue lists = obj.value(QStringLiteral("lists"));
    if (!lists.isArray()) {
        result.problem = QStringLiteral("没有\"lists\"数组");
        return result;
    }
    const int found = lists.toArray().size();
    const QJsonValue totalValue = obj.value(QStringLiteral("total"));
    // -1: there is a "total" but it is no whole number (or none at all).
    const int total = jsonInt(totalValue, -1);
    const QString totalText = totalValue.isUndefined()       ? QStringLiteral("缺失")
                              : jsonText(totalValue).isEmpty() ? QStringLiteral("无法读取")
                                                               : jsonText(totalValue);
    if (found == 0) {
        // Nothing found, unless the gateway says there is something.
        if (totalValue.isUndefined() || totalValue.isNull() || total == 0) {
            result.kind = FirstReply::NoOrders;
            return result;
        }
        result.problem = QStringLiteral("\"lists\"为空而\"total\"为%1").arg(totalText);
        return result;
    }
    // Also catches a "total" that is missing or unreadable: with 3 orders found, -1 < 3.
    if (total < found) {
        result.problem =
            QStringLiteral("%1个订单而\"total\"为%2").arg(found).arg(totalText);
        return result;
    }
    result.kind = FirstReply::Orders;
    // Keeps a page size of 0 from dividing by zero. A started page counts as a full one: 101
    // orders at 50 a page give 2 + 1 = 3 pages, 100 give 2.
    const int size = qMax(1, pageSize);
    result.pages = total / size + (total % size ? 1 : 0);
    return result;
}

void ServerOrderImport::release(QVector<OrderRecord *> &records)
{
    for (OrderRecord *record : records) {
        // The parts are released while the record still exists. The list is cleared afterwards, so
        // that no freed pointer stays in it.
        record->releaseParts();
        delete record;
    }
    records.clear();
}

// ---- one search page at a time ----

void ServerOrderImport::fromSearchOrder(OrderRecord &r, const QJsonObject &order,
                                        const OrderMaskFlags &mask)
{
    // The shared fields must be read first, because the lines below overwrite some of them, and
    // finish must come last to work on the final values.
    ServerOrderFields::readShared(r, order, mask, ServerOrderFields::Numbers::Search);
    const ServerOrderFields::Reader j(order, ServerOrderFields::Numbers::Search);

    // Where the search pages differ from orderFromServerJson.
    // The gateway sends the status as a number; its digits are the text.
    r.orderStatus = j.rawText("orderStatus");
    // The raw text is tested first, so an absent print time does not go through the time
    // conversion.
    r.printTime = j.rawText("printTime").isEmpty() ? QStringLiteral("") : j.time("printTime");
    // Half of the key by which appendNewOrders finds repeats, so it has to be set by the
    // converter.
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
    // m_seen lasts from page to page, so an order that moved to the next page between two requests
    // is taken once. count() can therefore grow by less than the page held.
    appendNewOrders(lists, fromSearchOrder, mask, m_seen, m_records, m_skipped);
    return replyNumber(obj, QStringLiteral("total"), 0);
}

void ServerOrderImport::Pages::clear()
{
    // Records handed over by takeRecords are no longer in the list and are not freed here.
    // Forgetting the seen keys lets the same orders be collected again by a new search.
    release(m_records);
    m_seen.clear();
    m_skipped.clear();
}
