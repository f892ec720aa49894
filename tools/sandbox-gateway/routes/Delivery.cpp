// The delivery page's paths: print counts, the standard import workbooks and
// the search of the submitted orders.
//
// state("delivery"):
//   printCounts   every record taken by f60, in arrival order
//   refuse        waybill numbers f60 refuses: the reply is then a partial
//                 refusal ("success" false, "obj" with "successcCount" and
//                 "failureCount", the refused numbers in top-level "params")
//   refuseWithoutParams  when true, a partial refusal leaves out "params"
//   orders        the order objects that f31 pages through ({"lists",
//                 "total", "pages"})
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

const QString kArea = QStringLiteral("delivery");

const char *const kWorkbooks[][2] = {{"TY", "standard_import.xls"},
                                     {"OUT", "standard_import_seas.xls"}};

SandboxResponse printCounts(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isArray())
        return SandboxResponse::fail(QStringLiteral("0001"), QStringLiteral("参数错误"));
    QJsonObject &state = gw.state(kArea);
    QSet<QString> refuse;
    for (const QJsonValue &v : state.value(QStringLiteral("refuse")).toArray())
        refuse.insert(v.toString());
    QJsonArray taken = state.value(QStringLiteral("printCounts")).toArray();
    QJsonArray refused;
    int accepted = 0;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject record = v.toObject();
        const QString number = record.value(QStringLiteral("seqId")).toString();
        if (refuse.contains(number)) {
            refused.append(number);
            continue;
        }
        taken.append(record);
        ++accepted;
    }
    state[QStringLiteral("printCounts")] = taken;
    if (refused.isEmpty())
        return SandboxResponse::ok();
    QJsonObject envelope{
        {QStringLiteral("success"), false},
        {QStringLiteral("errorCode"), QStringLiteral("0002")},
        {QStringLiteral("errorMessage"), QStringLiteral("部分运单更新失败")},
        {QStringLiteral("obj"), QJsonObject{{QStringLiteral("successcCount"), accepted},
                                            {QStringLiteral("failureCount"), refused.size()}}}};
    if (!state.value(QStringLiteral("refuseWithoutParams")).toBool())
        envelope.insert(QStringLiteral("params"), refused);
    SandboxResponse r;
    r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return r;
}

SandboxResponse searchPage(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonArray all = gw.state(kArea).value(QStringLiteral("orders")).toArray();
    const int size = qMax(1, request.pathParams.value(QStringLiteral("size")).toInt());
    const int page = qMax(1, request.pathParams.value(QStringLiteral("page")).toInt());
    QJsonArray lists;
    for (int i = (page - 1) * size; i < all.size() && i < page * size; ++i)
        lists.append(all.at(i));
    return SandboxResponse::ok(
        QJsonObject{{QStringLiteral("lists"), lists},
                    {QStringLiteral("total"), all.size()},
                    {QStringLiteral("pages"), (all.size() + size - 1) / size}});
}

} // namespace

void sandboxRoutes_Delivery(SandboxGateway &gateway)
{
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f60"), printCounts,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/{page}/{size}"),
                     searchPage);
    for (const auto &wb : kWorkbooks) {
        const QString name = QString::fromLatin1(wb[1]);
        gateway.addFile(name, "standard workbook " + name.toUtf8());
        gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/%1")
                             .arg(QString::fromLatin1(wb[0])),
                         [name](const SandboxRequest &, SandboxGateway &gw) {
                             return SandboxResponse::ok(gw.url(QStringLiteral("/files/") + name));
                         });
    }
}
