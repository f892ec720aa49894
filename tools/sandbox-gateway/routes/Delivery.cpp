// The delivery page's paths: print counts, the standard import workbooks and
// the search of the submitted orders.
//
// state("delivery"):
//   printCounts   every record taken by f60, in arrival order; each adds its
//                 count to the "printStatus" (and sets the "printTime") of the
//                 order of its "seqId", here and in state("childPrint")
//   refuse        waybill numbers f60 refuses: the reply is then a partial
//                 refusal ("success" false, "obj" with "successcCount" and
//                 "failureCount", the refused numbers in top-level "params")
//   refuseWithoutParams  when true, a partial refusal leaves out "params"
//   refusedAsNumbers     when true, refused keys of digits are named in
//                        "params" as JSON numbers (leading zeros lost)
//   refusedWithBlanks    when true, with a blank before and after them
//   refusedInOtherCase   when true, with the case of their letters swapped
//   refusedAsUnsent      when true, as another key, one the request did not
//                        carry
//   holdReplies          when true, the counts are taken and the reply is
//                        held for a minute (past the client's time-out and
//                        exit); a delay fault on the path holds it likewise
//   orders        the submitted order objects (an array) that f31 searches
//                 and pages through ({"lists", "total", "pages"}); three demo
//                 orders of the demo account to start with (the first with
//                 the sign-back waybill KX700100091). An order's
//                 "userId" and "deptRelateCode" say whose it is.
//
// f31 keeps the orders that match every key of the body it knows: the quick
// search's term lists (any term matches; an empty term matches every order),
// the filter's "orderStatus", "printStatus", "orderSource", "orderType",
// "isInsure", "isCod", "isReturnReceipt", "parcelQuantity" and its time ranges,
// and the account keys "isLoginUser", "deptRelateCode", "orderUserId". A
// sub-account that sends no account key gets only its own orders.
#include "SandboxGateway.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("delivery");

// The standard import workbooks f50 links to: real workbooks whose title
// rows carry the titles of the built-in templates 凌途标准模板 (TY) and
// 凌途境外件模板 (OUT) (routes/ImportTemplates.cpp).
const char *const kWorkbooks[][2] = {{"TY", "standard_import.xls"},
                                     {"OUT", "standard_import_seas.xls"}};

QByteArray standardWorkbook(const QString &name)
{
    QFile file(QStringLiteral(NQP_SANDBOX_WORKBOOK_DIR "/gateway/") + name);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    qWarning("sandbox gateway: workbook %s not found", qPrintable(name));
    return QByteArray();
}

// The print counts taken reach the orders they name, so that a later search
// shows them printed. The client sends the prints made since its last upload
// (it deletes the rows the gateway took), so each count is added to the
// order's "printStatus"; "printTime" becomes its time in milliseconds. A count
// names its order by the order's server sequence number ("seqId" of the order,
// ser_seq_id in the client's tables). The child-waybill service holds the same
// orders (state("childPrint")["orders"]): their counts grow alike.
void addPrintCount(QJsonArray &orders, const QJsonObject &record)
{
    const QString number = record.value(QStringLiteral("seqId")).toString();
    if (number.isEmpty())
        return;
    const QJsonValue count = record.value(QStringLiteral("printStatus"));
    const int prints = count.isDouble() ? count.toInt() : count.toString().toInt();
    // Print times are Beijing time, whatever the gateway's own zone.
    QDateTime printed = QDateTime::fromString(record.value(QStringLiteral("printTime")).toString(),
                                              QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    printed.setOffsetFromUtc(8 * 3600);
    for (int j = 0; j < orders.size(); ++j) {
        QJsonObject order = orders.at(j).toObject();
        // An order's own id may be a number (a child of "idsAsNumbers").
        const QJsonValue id = order.value(QStringLiteral("seqId"));
        if ((id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString()) != number)
            continue;
        order[QStringLiteral("printStatus")] =
            order.value(QStringLiteral("printStatus")).toInt() + prints;
        if (printed.isValid())
            order[QStringLiteral("printTime")] = double(printed.toMSecsSinceEpoch());
        orders[j] = order;
    }
}

SandboxResponse printCounts(const SandboxRequest &request, SandboxGateway &gw)
{
    QJsonObject &state = gw.state(kArea);
    const int before = state.value(QStringLiteral("printCounts")).toArray().size();
    const SandboxResponse response = takePrintCounts(request, state, QStringLiteral("printCounts"),
                                                     QStringLiteral("部分运单更新失败"));
    const QJsonArray taken = state.value(QStringLiteral("printCounts")).toArray();
    QJsonObject &children = gw.state(QStringLiteral("childPrint"));
    QJsonArray orders = state.value(QStringLiteral("orders")).toArray();
    QJsonArray childOrders = children.value(QStringLiteral("orders")).toArray();
    for (int i = before; i < taken.size(); ++i) {
        addPrintCount(orders, taken.at(i).toObject());
        addPrintCount(childOrders, taken.at(i).toObject());
    }
    state[QStringLiteral("orders")] = orders;
    children[QStringLiteral("orders")] = childOrders;
    return response;
}

// The text of a value: strings as they are, numbers by their digits.
QString valueText(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.toString();
}

// The quick search's lists: the order keys each looks into, and whether a
// term must equal (else: be contained in) the value.
struct TermKey
{
    const char *key;
    QStringList fields;
    bool exact;
};

const QList<TermKey> &termKeys()
{
    static const QList<TermKey> keys{
        {"waybillNos", {"waybillNo", "waybillSubNo", "allWaybillNo"}, false},
        {"orderIds", {"orderId"}, true},
        {"reCompanys", {"reCompany"}, false},
        {"reContacts", {"reContact"}, false},
        {"reTels", {"reTel", "rePhone"}, false},
        {"reAddresss", {"reAddress"}, false},
        {"deCompanys", {"deCompany"}, false},
        {"deContacts", {"deContact"}, false},
        {"deTels", {"deTel", "dePhone"}, false},
        {"deAddresss", {"deAddress"}, false},
        {"itemIds", {"itemId"}, false},
        {"itemNames", {"itemName"}, false},
        {"itemAttrs", {"itemAttr"}, false}};
    return keys;
}

bool matchesTerms(const QJsonObject &order, const TermKey &key, const QJsonArray &terms)
{
    for (const QJsonValue &term : terms) {
        const QString t = term.toString();
        if (t.isEmpty())
            return true;
        for (const QString &field : key.fields) {
            const QString value = valueText(order.value(field));
            if (key.exact ? value == t : value.contains(t))
                return true;
        }
    }
    return false;
}

// Milliseconds of a time range bound "yyyy-MM-dd hh:mm:ss" (Beijing time,
// whatever the gateway process's zone); -1 when none.
qint64 rangeBound(const QJsonObject &body, const QString &key)
{
    const QString text = body.value(key).toString();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (text.size() != 19 || !date.isValid() || !time.isValid())
        return -1;
    return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600).toMSecsSinceEpoch();
}

bool inRange(const QJsonObject &order, const QString &field, qint64 from, qint64 to)
{
    if (from < 0 && to < 0)
        return true;
    bool ok = false;
    const qint64 ms = valueText(order.value(field)).toLongLong(&ok);
    return ok && (from < 0 || ms >= from) && (to < 0 || ms <= to);
}

bool matches(const QJsonObject &order, const QJsonObject &body, const QJsonObject &caller)
{
    for (const TermKey &key : termKeys()) {
        const QJsonValue terms = body.value(QLatin1String(key.key));
        if (terms.isArray() && !matchesTerms(order, key, terms.toArray()))
            return false;
    }
    for (const char *key : {"orderStatus", "orderSource", "orderType", "isInsure", "isCod",
                            "isReturnReceipt"}) {
        const QString wanted = valueText(body.value(QLatin1String(key)));
        if (!wanted.isEmpty() && valueText(order.value(QLatin1String(key))) != wanted)
            return false;
    }
    const QString printStatus = valueText(body.value(QStringLiteral("printStatus")));
    const int prints = order.value(QStringLiteral("printStatus")).toInt();
    if ((printStatus == QLatin1String("0") && prints != 0)
        || (printStatus == QLatin1String("999") && prints == 0))
        return false;
    const QString parcels = valueText(body.value(QStringLiteral("parcelQuantity")));
    const int quantity = qMax(1, order.value(QStringLiteral("parcelQuantity")).toInt());
    if ((parcels == QLatin1String("1") && quantity != 1)
        || (parcels == QLatin1String("2") && quantity <= 1))
        return false;
    if (!inRange(order, QStringLiteral("createTime"), rangeBound(body, "createTime1"),
                 rangeBound(body, "createTime2"))
        || !inRange(order, QStringLiteral("printTime"), rangeBound(body, "printTime1"),
                    rangeBound(body, "printTime2")))
        return false;

    const QString owner = order.value(QStringLiteral("userId")).toString();
    const QString department = order.value(QStringLiteral("deptRelateCode")).toString();
    bool accountKey = false;
    if (body.contains(QStringLiteral("isLoginUser"))) {
        accountKey = true;
        if (owner != caller.value(QStringLiteral("userId")).toString())
            return false;
    }
    if (body.contains(QStringLiteral("deptRelateCode"))) {
        accountKey = true;
        if (department != body.value(QStringLiteral("deptRelateCode")).toString())
            return false;
    }
    if (body.contains(QStringLiteral("orderUserId"))) {
        accountKey = true;
        if (owner != body.value(QStringLiteral("orderUserId")).toString())
            return false;
    }
    // A sub-account that names no account sees its own orders only.
    if (!accountKey && caller.value(QStringLiteral("accountType")).toInt() == 2
        && owner != caller.value(QStringLiteral("userId")).toString())
        return false;
    return true;
}

SandboxResponse searchPage(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QString user = gw.userOfToken(QString::fromUtf8(request.header("token")));
    const QJsonObject caller =
        gw.state(QStringLiteral("login")).value(QStringLiteral("accounts")).toObject().value(user).toObject();
    const QJsonArray all = gw.state(kArea).value(QStringLiteral("orders")).toArray();
    // Without a key it knows and for an account that sees the whole company,
    // every order is found.
    bool criteria = caller.value(QStringLiteral("accountType")).toInt() == 2;
    for (auto it = body.begin(); it != body.end() && !criteria; ++it)
        criteria = it.value() != QJsonValue(QJsonArray{QString()}); // [""] matches every order
    QJsonArray found;
    if (!criteria)
        found = all;
    else
        for (const QJsonValue &order : all)
            if (matches(order.toObject(), body, caller))
                found.append(order);
    const int size = qMax(1, request.pathParams.value(QStringLiteral("size")).toInt());
    const int page = qMax(1, request.pathParams.value(QStringLiteral("page")).toInt());
    const QJsonObject &state = gw.state(kArea);
    const bool withoutKey = state.value(QStringLiteral("searchKeepsNoTemporaryId")).toBool();
    const bool timeAsText = state.value(QStringLiteral("createTimeAsText")).toBool();
    QJsonArray lists;
    for (int i = (page - 1) * size; i < found.size() && i < page * size; ++i) {
        QJsonObject order = found.at(i).toObject();
        if (withoutKey)
            order.remove(QStringLiteral("temporaryId"));
        const QJsonValue created = order.value(QStringLiteral("createTime"));
        if (timeAsText && created.isDouble())
            order[QStringLiteral("createTime")] =
                QDateTime::fromMSecsSinceEpoch(qint64(created.toDouble()), Qt::OffsetFromUTC,
                                               8 * 3600)
                    .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        lists.append(order);
    }
    return SandboxResponse::ok(
        QJsonObject{{QStringLiteral("lists"), lists},
                    {QStringLiteral("total"), found.size()},
                    {QStringLiteral("pages"), (found.size() + size - 1) / size}});
}

// A few submitted orders of the demo account, so that a search finds something.
QJsonArray demoOrders()
{
    QJsonArray orders;
    const char *const receivers[][3] = {{"李雷", "13800001111", "北京市朝阳区建国路88号"},
                                        {"韩梅梅", "13900002222", "上海市浦东新区世纪大道100号"},
                                        {"陈大文", "85291234567", "香港特别行政区九龙弥敦道2号"}};
    for (int i = 0; i < 3; ++i) {
        const QString number = QStringLiteral("KX70010000%1").arg(i + 1);
        orders.append(QJsonObject{{"waybillNo", number},
                                  {"allWaybillNo", number},
                                  {"waybillSubNo", number},
                                  {"userId", QStringLiteral("u0001")},
                                  {"deptRelateCode", QStringLiteral("D001")},
                                  {"orderId", QStringLiteral("DEMO%1").arg(i + 1)},
                                  {"seqId", QString::number(860001 + i)},
                                  {"nqpOrderId", QStringLiteral("N70010000%1").arg(i + 1)},
                                  {"orderType", i == 2 ? 1 : 0},
                                  {"orderStatus", 1},
                                  {"printStatus", i},
                                  {"createTime", 1765432109876.0 + i * 3600000.0},
                                  {"inputTime", 1765432109876.0 + i * 3600000.0},
                                  {"deContact", QStringLiteral("张三")},
                                  {"deTel", QStringLiteral("0755-12345678")},
                                  {"deAddress", QStringLiteral("广东省深圳市南山区科技园一路1号")},
                                  {"reContact", QString::fromUtf8(receivers[i][0])},
                                  {"reTel", QString::fromUtf8(receivers[i][1])},
                                  {"reAddress", QString::fromUtf8(receivers[i][2])},
                                  {"payMethod", QStringLiteral("1")},
                                  {"customerCode", QStringLiteral("7551234567")},
                                  {"itemName", QStringLiteral("文件")},
                                  {"destRouteLabel", QStringLiteral("010W-A")}});
    }
    // The first one carries a sign-back waybill, a number the scan lookup
    // answers with a waybill of another type.
    QJsonObject first = orders.at(0).toObject();
    first.insert(QStringLiteral("returnTrackingNo"), QStringLiteral("KX700100091"));
    orders[0] = first;
    return orders;
}

} // namespace

void sandboxRoutes_Delivery(SandboxGateway &gateway)
{
    gateway.state(kArea)[QStringLiteral("orders")] = demoOrders();
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60"), printCounts,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/{page}/{size}"),
                     searchPage);
    for (const auto &wb : kWorkbooks) {
        const QString name = QString::fromLatin1(wb[1]);
        gateway.addFile(name, standardWorkbook(name));
        gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/%1")
                             .arg(QString::fromLatin1(wb[0])),
                         [name](const SandboxRequest &, SandboxGateway &gw) {
                             return SandboxResponse::ok(gw.url(QStringLiteral("/files/") + name));
                         });
    }
}
