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
//                 "total", "pages"}); three demo orders to start with
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kArea = QStringLiteral("delivery");

const char *const kWorkbooks[][2] = {{"TY", "standard_import.xls"},
                                     {"OUT", "standard_import_seas.xls"}};

SandboxResponse printCounts(const SandboxRequest &request, SandboxGateway &gw)
{
    return takePrintCounts(request, gw.state(kArea), QStringLiteral("printCounts"),
                           QStringLiteral("部分运单更新失败"));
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

// A few submitted orders of the demo account, so that a search finds something.
QJsonArray demoOrders()
{
    QJsonArray orders;
    const char *const receivers[][3] = {{"李雷", "13800001111", "北京市朝阳区建国路88号"},
                                        {"韩梅梅", "13900002222", "上海市浦东新区世纪大道100号"},
                                        {"陈大文", "85291234567", "香港特别行政区九龙弥敦道2号"}};
    for (int i = 0; i < 3; ++i) {
        const QString number = QStringLiteral("SF70010000%1").arg(i + 1);
        orders.append(QJsonObject{{"waybillNo", number},
                                  {"allWaybillNo", number},
                                  {"orderId", QStringLiteral("DEMO%1").arg(i + 1)},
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
        gateway.addFile(name, "standard workbook " + name.toUtf8());
        gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/%1")
                             .arg(QString::fromLatin1(wb[0])),
                         [name](const SandboxRequest &, SandboxGateway &gw) {
                             return SandboxResponse::ok(gw.url(QStringLiteral("/files/") + name));
                         });
    }
}
