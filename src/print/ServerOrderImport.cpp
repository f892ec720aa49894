#include "ServerOrderImport.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSet>

bool ServerOrderImport::collect(const QVector<QByteArray> &bodies, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out)
{
    if (bodies.size() < expectedPages)
        return false;
    QList<QJsonArray> pages;
    for (const QByteArray &body : bodies) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        const QJsonValue lists =
            doc.object().value(QStringLiteral("obj")).toObject().value(QStringLiteral("lists"));
        if (!doc.isObject() || !lists.isArray())
            return false;
        pages << lists.toArray();
    }
    QSet<QPair<QString, QString>> seen;
    for (const QJsonArray &page : pages) {
        for (const QJsonValue &value : page) {
            auto record = OrderRecord::createComplete();
            orderFromServerJson(*record, value.toObject(), mask);
            const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
            if (seen.contains(key))
                continue; // freed with its parts here
            seen.insert(key);
            out.append(record.release());
        }
    }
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
