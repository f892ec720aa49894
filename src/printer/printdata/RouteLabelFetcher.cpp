#include "RouteLabelFetcher.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/ShortLockWait.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Request keys and the order columns they carry, as text.
const char *const kTextKeys[][2] = {{"reAddress", "re_address"},
                                    {"reCompany", "re_company"},
                                    {"reTel", "re_tel"},
                                    {"deAddress", "de_address"},
                                    {"deCompany", "de_company"},
                                    {"deTel", "de_tel"},
                                    {"expressType", "express_type"},
                                    {"actualWeight", "actual_weight"},
                                    {"isCod", "is_cod"},
                                    {"isInsure", "is_insure"},
                                    {"isMsg", "is_msg"},
                                    {"isTimingDelivery", "is_timing_delivery"},
                                    {"isBill", "is_bill"},
                                    {"isOverweight", "is_overweight"},
                                    {"isWordSigin", "is_pwd_sign"},
                                    {"isInstallation", "is_installation"},
                                    {"isFragile", "is_fragile"},
                                    {"isPolicy", "is_policy"},
                                    {"customerCode", "customer_code"},
                                    {"payMethod", "pay_method"},
                                    {"itemName", "item_name"},
                                    {"destCode", "dest_Code"},
                                    {"originCode", "origin_Code"},
                                    {"parcelQuantity", "parcel_quantity"},
                                    {"freshService", "is_freshService"}};

QString requestColumns()
{
    QStringList columns{QStringLiteral("is_return_receipt"), QStringLiteral("standard_pack"),
                        QStringLiteral("individuality_pack")};
    for (const auto &pair : kTextKeys)
        columns << QLatin1String(pair[1]);
    return columns.join(QLatin1Char(','));
}

double decimalValue(const QVariant &value)
{
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

RouteLabelFetcher::RouteLabelFetcher(DatabaseOperator *database, HttpCommObject *http,
                                     const QString &tableName)
    : m_database(database), m_http(http), m_table(tableName)
{
}

RouteLabelFetcher::Outcome RouteLabelFetcher::ensureRouteInfo(const QList<int> &seqIds)
{
    return fetchRouteInfo(collectTargets(seqIds));
}

RouteLabelFetcher::Targets RouteLabelFetcher::collectTargets(const QList<int> &seqIds) const
{
    Targets targets;
    if (!m_database)
        return targets;
    for (const int seqId : seqIds) {
        const DatabaseOperator::Rows rows = m_database->printOrderColumns(
            m_table, QStringLiteral("is_return_receipt,return_tracking_no,waybill_no"), seqId);
        if (rows.size() != 1)
            continue;
        const QList<QVariant> &row = rows.first();
        if (row.value(0).toBool()) {
            // A count that fails counts as no route row yet.
            const QString returnNo = row.value(1).toString();
            if (m_database->countRouteLabels(returnNo) <= 0)
                targets.insert(returnNo, row.value(2).toString());
        }
        targets.insert(row.value(2).toString(), QString());
    }
    return targets;
}

QJsonArray RouteLabelFetcher::buildRouteRequest(const Targets &targets) const
{
    QJsonArray request;
    if (!m_database)
        return request;
    const QString columns = requestColumns();
    const bool grabbed = m_table == QLatin1String("grab_order_waybill");
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        const QString lookup = it.value().isEmpty() ? it.key() : it.value();
        // The child waybills page keeps a row per child under its mother's
        // number: the rows share the order's data, the first one speaks for it.
        const DatabaseOperator::Rows rows = m_database->printOrderColumns(m_table, columns, lookup);
        if (rows.isEmpty())
            continue;
        const QList<QVariant> &row = rows.first();
        QJsonObject item;
        item.insert(QStringLiteral("isReturn"),
                    it.value().isEmpty() ? QStringLiteral("0") : row.value(0).toString());
        if (grabbed)
            item.insert(QStringLiteral("isCatchOrder"), QStringLiteral("1"));
        item.insert(QStringLiteral("waybillNo"), it.key());
        item.insert(QStringLiteral("standardPack"), decimalValue(row.value(1)));
        item.insert(QStringLiteral("individualityPack"), decimalValue(row.value(2)));
        for (int i = 0; i < int(sizeof(kTextKeys) / sizeof(kTextKeys[0])); ++i)
            item.insert(QLatin1String(kTextKeys[i][0]), row.value(3 + i).toString());
        request.append(item);
    }
    return request;
}

RouteLabelFetcher::Outcome RouteLabelFetcher::fetchRouteInfo(const Targets &targets)
{
    if (targets.isEmpty() || !m_http)
        return Outcome::Finished;
    const QJsonArray all = buildRouteRequest(targets);
    const QString url = GlobalData::hostUrl() + path();
    for (int first = 0; first < all.size(); first += kBatchSize) {
        QJsonArray batch;
        for (int i = first; i < qMin(first + kBatchSize, int(all.size())); ++i)
            batch.append(all.at(i));
        const int result = m_http->sendRequestSync(
            url, QJsonDocument(batch).toJson(QJsonDocument::Indented), true);
        if (result == HttpCommObject::SessionInvalid)
            return Outcome::SessionInvalid;
        // A reply the file refused still reaches the labels (fetched()).
        if (result == HttpCommObject::Done && !storeReply(m_http->replyData()))
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 路由信息未能保存到本机，本次打印的面单使用接口返回的路由信息"));
    }
    return Outcome::Finished;
}

bool RouteLabelFetcher::storeReply(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    // A reply that says it failed changes nothing, whatever it carries.
    const QJsonValue success = document.object().value(QStringLiteral("success"));
    if (success.isBool() && !success.toBool())
        return false;
    const QJsonValue obj = document.object().value(QStringLiteral("obj"));
    if (!obj.isArray())
        return false;
    const QStringList columns = DatabaseOperator::routeLabelColumns();
    QList<QStringList> rows;
    for (const QJsonValue &value : obj.toArray()) {
        const QJsonObject item = value.toObject();
        // A number as text or as a number (a numeric waybill of the order service).
        const QString number = jsonText(item.value(QStringLiteral("waybillNo")));
        if (number.isEmpty())
            continue; // an item that names no number belongs to none
        QStringList routeValues;
        for (int i = 1; i < columns.size(); ++i)
            routeValues << item.value(columns.at(i)).toString();
        // Other writers of the table keep the QR text with double quotes for
        // apostrophes; the print record turns them back.
        const int qr = columns.indexOf(QStringLiteral("twoDimensionCode")) - 1;
        routeValues[qr].replace(QLatin1Char('\''), QLatin1Char('"'));

        // The number itself and the child numbers of every row filed under
        // it (one row of an order, or one row per child), each once.
        QStringList numbers{number};
        const DatabaseOperator::Rows subRows =
            m_database->printOrderColumns(m_table, QStringLiteral("waybill_sub_no"), number);
        for (const QList<QVariant> &subRow : subRows) {
            const QString children = subRow.value(0).toString();
            if (children.isEmpty())
                continue;
            for (const QString &part : children.split(QLatin1Char(','), Qt::KeepEmptyParts))
                if (!numbers.contains(part))
                    numbers << part;
        }
        for (const QString &part : qAsConst(numbers))
            rows << (QStringList{part} + routeValues);
    }
    // What came back is what the labels carry, whether or not the file
    // takes it: a file another program holds a moment longer than the
    // window waits for it would otherwise print them without their route.
    for (const QStringList &row : qAsConst(rows))
        m_fetched.insert(row.first(), row);
    // The window waits for the file's lock only briefly.
    const ShortLockWait brief(m_database->userDatabase());
    return m_database->replaceRouteLabels(rows);
}
