/*
 * Pure helpers that turn order records, id lists and JSON replies into log texts, request bodies
 * and id sets. The log lines mask addresses and phone numbers and put blanks where a record lacks
 * its sender, receiver or service part. replyIds reduces a reply's list to distinct ids, and
 * matchSent then holds those against the ids that were sent. Nothing is kept between calls; the
 * one shared value read under a lock is the business type table.
 */
#include "OrderOperations.h"

#include "common/ClientLog.h"
#include "common/PayMethods.h"
#include "common/ReplyValues.h"
#include "database/BusinessTypes.h"
#include "database/OrderRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

namespace OrderOperations {

QString maskAddress(const QString &address)
{
    // Integer division: 10 characters show 2, and fewer than 4 show none. The fixed run of stars
    // does not tell how long the address was.
    return address.left(address.size() / 4) + QStringLiteral("*******");
}

QString businessName(const QString &expressType)
{
    bool ok = false;
    const int code = expressType.toInt(&ok);
    if (!ok)
        return QString();
    // Held until the return value has been built, so the lookup cannot overlap a change made under
    // the same mutex.
    QMutexLocker lock(&businessTypesMutex);
    return orderBusinessTypes.value(code);
}

QString payMethodName(const QString &payMethod)
{
    bool ok = false;
    const int code = payMethod.toInt(&ok);
    return ok ? payMethodNames.value(code) : QString();
}

QString newOrdersLogLine(const QList<OrderRecord *> &records)
{
    if (records.isEmpty())
        return QString();
    const OrderRecord &r = *records.first();
    // Stands in for a missing sender, so the line keeps all its fields with blanks in them.
    const OrderAddressRecord empty;
    const OrderAddressRecord &sender = r.sender ? *r.sender : empty;
    const OrderServiceRecord noService;
    const OrderServiceRecord &s = r.service ? *r.service : noService;
    return QStringLiteral("手工新建订单成功，收件人个数：%1，寄件人信息：[%2,%3,%4], 商品信息：[%5], "
                          "包裹件数：%6，业务类型: %7, 付款方式：%8")
        .arg(QString::number(records.size()), sender.contact, ClientLog::maskedPhone(sender.tel),
             maskAddress(sender.address), r.itemMsg, s.parcelCount, businessName(s.expressType),
             payMethodName(s.payMethod));
}

// Unlike newOrdersLogLine, this one writes the express type and pay method as their codes.
QString editedOrderLogLine(const OrderRecord &r)
{
    const OrderAddressRecord empty;
    const OrderAddressRecord &sender = r.sender ? *r.sender : empty;
    const OrderAddressRecord &receiver = r.receiver ? *r.receiver : empty;
    const OrderServiceRecord noService;
    const OrderServiceRecord &s = r.service ? *r.service : noService;
    // Nine texts in one pass (a typed "%n" stays as typed); the pay method after it.
    return QStringLiteral("修改订单成功，收件人信息：[%1,%2,%3]，寄件人信息：[%4,%5,%6], 商品信息：[%7], "
                          "包裹件数：%8，业务类型: %9")
               .arg(receiver.contact, ClientLog::maskedPhone(receiver.tel), maskAddress(receiver.address),
                    sender.contact, ClientLog::maskedPhone(sender.tel), maskAddress(sender.address), r.itemMsg,
                    s.parcelCount, s.expressType)
           + QStringLiteral(", 付款方式：") + s.payMethod;
}

QList<QStringList> cancelBatches(const QStringList &ids)
{
    QList<QStringList> batches;
    QStringList batch;
    for (int i = 0; i < ids.size(); ++i) {
        // 250 ids close at positions 99, 198 and 249, giving batches of 100, 99 and 51. With
        // exactly 100 ids both conditions hold at position 99, and still one batch results. No ids
        // give no batches.
        batch << ids.at(i);
        // A request closes after positions 99, 198, 297, ... and after the last id.
        if ((i >= 99 && (i - 99) % 99 == 0) || i == ids.size() - 1) {
            batches << batch;
            batch.clear();
        }
    }
    return batches;
}

QByteArray idArrayBody(const QStringList &ids)
{
    return QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
}

QString idListText(const QStringList &ids)
{
    // Ids 7 and 8 give "[7,8,]"; an empty list gives "[]".
    QString text = QStringLiteral("[");
    for (const QString &id : ids)
        text += id + QLatin1Char(',');
    return text + QLatin1Char(']');
}

ReplyIds replyIds(const QJsonValue &list)
{
    ReplyIds result;
    result.isList = list.isArray();
    QSet<QString> seen;
    // toArray() is empty for anything but an array, so only isList tells a wrong type from an
    // empty list.
    for (const QJsonValue &entry : list.toArray()) {
        const QString id = jsonText(entry);
        if (id.trimmed().isEmpty())
            ++result.unnamed;
        else if (!seen.contains(id)) {
            seen.insert(id);
            result.ids << id;
        }
    }
    return result;
}

ReplyMatch matchSent(const ReplyIds &reply, const QStringList &sent)
{
    ReplyMatch match;
    match.unnamed = reply.unnamed;
    const QSet<QString> sentSet(sent.cbegin(), sent.cend());
    for (const QString &id : reply.ids)
        (sentSet.contains(id) ? match.named : match.foreign) << id;
    // Starting from the named ids also keeps repeats out of notNamed: sent A, B, C, C with reply
    // B, X gives named B, foreign X, notNamed A, C.
    QSet<QString> seen(match.named.cbegin(), match.named.cend());
    for (const QString &id : sent) {
        if (!seen.contains(id)) {
            seen.insert(id);
            match.notNamed << id;
        }
    }
    return match;
}

int echoedSeqId(const QJsonValue &value)
{
    bool whole = false;
    // Text such as "12.5", or a number too large for int, fails the conversion and ends as 0.
    const int seqId = jsonText(value).toInt(&whole, 10);
    return whole && seqId > 0 ? seqId : 0;
}

} // namespace OrderOperations
