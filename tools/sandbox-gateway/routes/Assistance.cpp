// The help dialog's services: the FAQ catalogues and keyword search, the
// address of the user's problem-report page, and small help-centre pages
// those links lead to.
//
// The FAQ lives in state("assistance")["catalogs"] as the catalogue reply's
// "obj" array; a search matches question names that contain the keyword.
// The FAQ paths are gateway services (the client sends its token over https);
// the problem-report service names the user in the body and takes no token.
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QUrl>

namespace {

const QString kArea = QStringLiteral("assistance");

QJsonObject question(const QString &base, int id, const QString &name)
{
    return QJsonObject{{"questionName", name},
                       {"url", base + QStringLiteral("/helpcenter/question/") + QString::number(id)}};
}

QJsonArray initialCatalogs(const QString &base)
{
    const QStringList first{QStringLiteral("如何批量导入订单？"),      QStringLiteral("打印面单时提示打印机未连接怎么办？"),
                            QStringLiteral("月结卡号如何设置为默认？"), QStringLiteral("如何修改寄件人地址？"),
                            QStringLiteral("下单后如何取消订单？"),     QStringLiteral("电子秤无法读取重量怎么办？"),
                            QStringLiteral("如何查询运单轨迹？"),       QStringLiteral("忘记密码如何找回？")};
    const QStringList second{QStringLiteral("新手入门：第一次下单"), QStringLiteral("模板打印设置说明"),
                             QStringLiteral("地址簿导入与导出"),     QStringLiteral("子账号管理说明"),
                             QStringLiteral("签回单图片模板使用说明"), QStringLiteral("称重工具使用说明")};
    QJsonArray questions1;
    for (int i = 0; i < first.size(); ++i)
        questions1.append(question(base, 100 + i, first.at(i)));
    QJsonArray questions2;
    for (int i = 0; i < second.size(); ++i)
        questions2.append(question(base, 200 + i, second.at(i)));
    return QJsonArray{
        QJsonObject{{"catalogNumber", "1"}, {"catalogName", QStringLiteral("常见问题")}, {"f01Bos", questions1}},
        QJsonObject{{"catalogNumber", "2"}, {"catalogName", QStringLiteral("操作指南")}, {"f01Bos", questions2}}};
}

} // namespace

void sandboxRoutes_Assistance(SandboxGateway &gateway)
{
    // The catalogues' question links point at this gateway's help pages.
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f00"),
                     [](const SandboxRequest &, SandboxGateway &gw) {
                         QJsonObject &area = gw.state(kArea);
                         if (!area.contains(QStringLiteral("catalogs")))
                             area.insert(QStringLiteral("catalogs"), initialCatalogs(gw.baseUrl()));
                         return SandboxResponse::ok(area.value(QStringLiteral("catalogs")));
                     });

    // The keyword comes as the body's plain UTF-8 text, not as JSON.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tcAdminCatalog/f10"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString keyword = QString::fromUtf8(request.body).trimmed();
                         QJsonObject &area = gw.state(kArea);
                         if (!area.contains(QStringLiteral("catalogs")))
                             area.insert(QStringLiteral("catalogs"), initialCatalogs(gw.baseUrl()));
                         QJsonArray matches;
                         if (keyword.isEmpty())
                             return SandboxResponse::ok(matches);
                         for (const QJsonValue &catalog : area.value(QStringLiteral("catalogs")).toArray())
                             for (const QJsonValue &q : catalog.toObject().value(QStringLiteral("f01Bos")).toArray())
                                 if (q.toObject().value(QStringLiteral("questionName")).toString().contains(keyword))
                                     matches.append(q);
                         return SandboxResponse::ok(matches);
                     },
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);

    // The problem-report service answers {"status","data"}, not the envelope.
    gateway.addRoute("POST", QStringLiteral("/nqp-web/mycenter/f102"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString name = request.jsonBody().value(QStringLiteral("name")).toString();
                         const QJsonObject reply{
                             {"status", "SUCCESS"},
                             {"data", gw.baseUrl() + QStringLiteral("/helpcenter/problems?user=")
                                          + QString::fromLatin1(QUrl::toPercentEncoding(name))}};
                         return SandboxResponse::raw(QJsonDocument(reply).toJson(QJsonDocument::Compact), 200,
                                                     "application/json");
                     },
                     SandboxGateway::Access::Public);

    // The feedback service answers {"status","message"}; like the problem-report
    // service it takes no token. The last body is kept for inspection, and
    // state("assistance")["feedbackReply"], when set, is answered instead.
    gateway.addRoute("POST", QStringLiteral("/nqp-web/mycenter/f100"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         QJsonObject &area = gw.state(kArea);
                         area.insert(QStringLiteral("lastFeedback"), QString::fromUtf8(request.body));
                         QJsonArray all = area.value(QStringLiteral("feedbacks")).toArray();
                         all.append(request.jsonBody());
                         area.insert(QStringLiteral("feedbacks"), all);
                         QJsonObject reply{{"status", "SUCCESS"}, {"message", QStringLiteral("提交成功")}};
                         if (area.value(QStringLiteral("feedbackReply")).isObject())
                             reply = area.value(QStringLiteral("feedbackReply")).toObject();
                         return SandboxResponse::raw(QJsonDocument(reply).toJson(QJsonDocument::Compact), 200,
                                                     "application/json");
                     },
                     SandboxGateway::Access::Public, SandboxGateway::Body::Raw);

    // The help centre's pages, so that the links open something in a browser.
    gateway.addRoute("GET", QStringLiteral("/helpcenter/*"),
                     [](const SandboxRequest &request, SandboxGateway &) {
                         const QString title = request.path.toHtmlEscaped();
                         const QByteArray page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                                                "<title>%1</title></head><body><h1>%1</h1>"
                                                                "<p>帮助中心（本地演示页面）</p></body></html>")
                                                     .arg(title)
                                                     .toUtf8();
                         return SandboxResponse::raw(page, 200, "text/html; charset=utf-8");
                     },
                     SandboxGateway::Access::Public, SandboxGateway::Body::Raw);
}
