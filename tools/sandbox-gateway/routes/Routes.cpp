// Route-label data of waybill numbers: the codes, the route label text and
// the routing QR text the labels print. The cities are those of the order
// the number belongs to (its receiver's city is the destination): a
// submitted order, an order of the child-waybill service (demo mothers and
// their children) or a grabbed order; for a number the gateway does not hold,
// those of the addresses the request carries.
//
// State "routes":
//   "special":   number -> object of route keys that replace the made-up ones
//   "failWhen":  numbers; a batch holding one of them answers HTTP 500
#include "SandboxGateway.h"
#include "SandboxOrders.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace {

const QChar kComma(0xFF0C); // the QR text's full-width comma

// Route data of a number: the cities of its order's sender and receiver when
// the order names them, else cities made up from the number; the team and the
// other codes made up from the number, stable for one number.
QJsonObject routeItem(const QString &number, bool isReturn, const QJsonObject &order)
{
    const QByteArray digest = QCryptographicHash::hash(number.toUtf8(), QCryptographicHash::Md5);
    static const char *const cities[] = {"755", "010", "021", "020", "571", "028", "027", "512"};
    QString source = sandboxOrderCityCode(order, QStringLiteral("de"));
    if (source.isEmpty())
        source = QLatin1String(cities[quint8(digest.at(0)) % 8]);
    QString dest = sandboxOrderCityCode(order, QStringLiteral("re"));
    if (dest.isEmpty())
        dest = QLatin1String(cities[quint8(digest.at(1)) % 8]);
    const QString team =
        QStringLiteral("%1").arg(quint8(digest.at(2)) % 100, 3, 10, QLatin1Char('0'));
    const QString dept =
        dest + QStringLiteral("W") + QChar(QLatin1Char('A' + quint8(digest.at(3)) % 26));
    const QString proCode = isReturn ? QStringLiteral("T4") : QStringLiteral("T6");
    const QString check = QString::fromLatin1(digest.toHex().left(8));
    const QString qr = QStringLiteral("MMM={") + source + kComma + dest + kComma + dept + kComma
                       + team + kComma + number + kComma + kComma + check + kComma + proCode
                       + kComma + QStringLiteral("A") + kComma + kComma + kComma
                       + QStringLiteral("}");
    return QJsonObject{
        {"waybillNo", number},
        {"sourceTransferCode", source + QStringLiteral("WF")},
        {"sourceCityCode", source},
        {"sourceDeptCode", source + QStringLiteral("WA")},
        {"sourceTeamCode", QStringLiteral("001")},
        {"destCityCode", dest},
        {"destDeptCode", dept},
        {"destDeptCodeMapping", dept + QStringLiteral("-M")},
        {"destTeamCode", team},
        {"destTeamCodeMapping", team + QStringLiteral("M")},
        {"destTransferCode", dest + QStringLiteral("WF")},
        {"destRouteLabel", dest + QStringLiteral("WE-") + team},
        {"proName", isReturn ? QStringLiteral("凌途标快") : QStringLiteral("凌途特快")},
        {"cargoTypeCode", QStringLiteral("C201")},
        {"limitTypeCode", proCode},
        {"expressTypeCode", QStringLiteral("B1")},
        {"codingMapping", QStringLiteral("E") + team.right(2)},
        {"codingMappingOut", QStringLiteral("1")},
        {"xbFlag", quint8(digest.at(4)) % 2 ? QStringLiteral("1") : QStringLiteral("0")},
        {"printFlag", QStringLiteral("000000000")},
        {"twoDimensionCode", qr},
        {"proCode", proCode},
        {"printIcon", QStringLiteral("00000000")},
        {"abFlag", quint8(digest.at(5)) % 2 ? QStringLiteral("A") : QStringLiteral("B")},
        {"destRawTeamCode", team},
        {"sendAreaCode", source + QStringLiteral("A")},
        {"destinationStationCode", dest + QStringLiteral("S")},
        {"checkCode", check},
        {"proIcon", QString()},
        {"fileIcon", QString()},
        {"fbaIcon", QString()},
        {"icsmIcon", QString()},
        {"destDeptVirtualCode", dept + QStringLiteral("V")}};
}

QJsonObject initialState()
{
    // One number whose codes carry apostrophes, as some real route texts do.
    QJsonObject quoted{{"twoDimensionCode", QStringLiteral("MMM={'k1':'755WE'") + kComma
                                                + QStringLiteral("'k2':'010A'") + kComma
                                                + QStringLiteral("KX1234567890128") + kComma
                                                + kComma + QStringLiteral("}")},
                       {"destRouteLabel", QStringLiteral("010WE-D'A")}};
    QJsonObject state;
    state["special"] = QJsonObject{{"KX1234567890128", quoted}};
    state["failWhen"] = QJsonArray{};
    return state;
}

} // namespace

void sandboxRoutes_Routes(SandboxGateway &gateway)
{
    const QString area = QStringLiteral("routes");
    gateway.state(area) = initialState();
    // Body: an array of order objects, each with "waybillNo" and "isReturn".
    gateway.addRoute(
        QByteArray("POST"), QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f24"),
        [area](const SandboxRequest &request, SandboxGateway &gw) {
            const QJsonDocument body = QJsonDocument::fromJson(request.body);
            if (!body.isArray())
                return SandboxResponse::badRequest(QStringLiteral("body is no array"));
            const QJsonObject &state = gw.state(area);
            const QJsonObject special = state.value("special").toObject();
            const QJsonArray failWhen = state.value("failWhen").toArray();
            QJsonArray items;
            for (const QJsonValue &value : body.array()) {
                const QJsonObject order = value.toObject();
                const QString number = order.value("waybillNo").toString();
                if (failWhen.contains(number))
                    return SandboxResponse::fail(QStringLiteral("500"),
                                                 QStringLiteral("路由服务暂不可用"), 500);
                if (number.isEmpty())
                    continue;
                QJsonObject served = sandboxServedOrderOfWaybill(gw, number);
                if (served.isEmpty())
                    served = order; // its "reAddress" and "deAddress"
                QJsonObject item = routeItem(number, order.value("isReturn").toString() == "1",
                                             served);
                const QJsonObject extra = special.value(number).toObject();
                for (auto it = extra.begin(); it != extra.end(); ++it)
                    item.insert(it.key(), it.value());
                items.append(item);
            }
            return SandboxResponse::ok(items);
        },
        SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
