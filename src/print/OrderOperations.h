#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class OrderRecord;

// What the delivery page's order operations (new and edited orders, pick-up,
// cancel, delete) compute without a widget: the masked log lines, the cancel
// batches and the request bodies.
namespace OrderOperations {

// The first n/4 characters followed by "*******".
QString maskAddress(const QString &address);

// Business name of an express type code, pay-method name of a pay-method
// code; empty when unknown.
QString businessName(const QString &expressType);
QString payMethodName(const QString &payMethod);

// "手工新建订单成功，…" for the stored records (the first one's sender, goods
// and services).
QString newOrdersLogLine(const QList<OrderRecord *> &records);
// "修改订单成功，…" for the stored record.
QString editedOrderLogLine(const OrderRecord &record);

// The cancel requests: the first takes 100 ids, every further one 99.
QList<QStringList> cancelBatches(const QStringList &ids);
// A compact JSON array of the ids as strings.
QByteArray idArrayBody(const QStringList &ids);
// Every id followed by ",", inside "[" and "]" (the log lines' list).
QString idListText(const QStringList &ids);

// The ids a reply lists (successIds, the ids of deleted orders). Each entry
// is read as a number or a text (jsonText): a number stands for its digits.
// An entry that is null, "", an object or an array names no order; it is
// only counted, so that it matches no local row.
struct ReplyIds
{
    bool isList = false; // the value was a JSON array
    QStringList ids;     // in the reply's order, each once
    int unnamed = 0;     // entries that name no order
};
ReplyIds replyIds(const QJsonValue &list);

// What one request of pick-up, cancel or delete sent: the ids in the body
// (each once) and, for a delete, the local rows (seq_ids) each id was taken
// from. Its reply acts on these and on nothing else.
struct SentIds
{
    QStringList ids;
    QHash<QString, QList<int>> rows;
};

// A reply's ids held against what its request sent.
struct ReplyMatch
{
    QStringList named;    // sent ids the reply names, in the reply's order
    QStringList foreign;  // ids it names that were not sent
    int unnamed = 0;      // entries that name no order
    QStringList notNamed; // sent ids it does not name, in the order sent
};
ReplyMatch matchSent(const ReplyIds &reply, const QStringList &sent);

// The local seq_id that a reply's "temporaryId" echoes, sent as a text or
// as a number; 0 (no row has it) for anything that is no whole number above 0.
int echoedSeqId(const QJsonValue &value);

} // namespace OrderOperations
