// The order form's own requests: the express types recommended for a monthly
// card, goods-name suggestions and the contraband check of a goods name.
//
// State of the "orderform" area (tests change it freely):
//   "cardExpressTypes": card → [type ids], added to (and overriding) the
//                       "startup" area's map of the same name; one card has none
//   "goods":            the goods dictionary searched by f60, each entry
//                       {matchName, matchUnit, englishName, englishUnit,
//                        highlight, isBlackList}
//   "contraband":       goods name → {"isContraband", "isFuzzy"} as f61 answers
//                       it (a key left out is left out of the answer); names
//                       not listed are allowed ("N"/"N")
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

const QString kArea = QStringLiteral("orderform");
const QString kStartupArea = QStringLiteral("startup");

QJsonObject goods(const QString &name, const QString &units, const QString &englishName,
                  const QString &englishUnits)
{
    return QJsonObject{{"matchName", name},
                       {"matchUnit", units},
                       {"englishName", englishName},
                       {"englishUnit", englishUnits},
                       {"highlight", QStringLiteral("<em>") + name + QStringLiteral("</em>")},
                       {"isBlackList", "N"}};
}

QJsonObject initialState()
{
    QJsonObject s;
    s["cardExpressTypes"] = QJsonObject{{"7559990000", QJsonArray{}}};
    s["goods"] = QJsonArray{goods("手机", "台,部,个", "Mobile phone", "set,piece,pcs"),
                            goods("手机壳", "个,件", "Phone case", "pcs,piece"),
                            goods("衣服", "件,套", "Clothes", "piece,set"),
                            goods("茶叶", "盒,千克", "Tea", "box,kg"),
                            goods("电池", "个", "Battery", "pcs")};
    s["contraband"] = QJsonObject{{"电池", QJsonObject{{"isContraband", "Y"}, {"isFuzzy", "N"}}},
                                  {"东西", QJsonObject{{"isContraband", "N"}, {"isFuzzy", "Y"}}},
                                  {"样品", QJsonObject{{"isContraband", "N"}}}};
    return s;
}

} // namespace

void sandboxRoutes_OrderForm(SandboxGateway &gateway)
{
    gateway.state(kArea) = initialState();

    // Body {"customerCode": card} → obj {"customerCode", "types": [{typeId, name}]}.
    gateway.addRoute(
        QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f70"),
        [](const SandboxRequest &request, SandboxGateway &gw) {
            const QString card = request.jsonBody().value("customerCode").toString();
            QJsonObject byCard = gw.state(kStartupArea).value("cardExpressTypes").toObject();
            const QJsonObject own = gw.state(kArea).value("cardExpressTypes").toObject();
            for (auto it = own.begin(); it != own.end(); ++it)
                byCard.insert(it.key(), it.value());
            if (card.isEmpty() || !byCard.contains(card))
                return SandboxResponse::fail(QStringLiteral("0101"),
                                             QStringLiteral("月结卡号不存在"));
            QHash<int, QString> names;
            const QJsonArray types = gw.state(kStartupArea).value("businessTypes").toArray();
            for (const QJsonValue &t : types)
                names.insert(t.toObject().value("typeId").toInt(),
                             t.toObject().value("name").toString());
            QJsonArray out;
            const QJsonArray ids = byCard.value(card).toArray();
            for (const QJsonValue &id : ids)
                out.append(QJsonObject{{"typeId", id.toInt()}, {"name", names.value(id.toInt())}});
            return SandboxResponse::ok(QJsonObject{{"customerCode", card}, {"types", out}});
        });

    // Body {"goodsName", "desCountry"} → obj [suggestions whose name contains the text].
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f60"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString name =
                             request.jsonBody().value("goodsName").toString().trimmed();
                         QJsonArray out;
                         const QJsonArray all = gw.state(kArea).value("goods").toArray();
                         for (const QJsonValue &entry : all)
                             if (!name.isEmpty()
                                 && entry.toObject().value("matchName").toString().contains(name))
                                 out.append(entry);
                         return SandboxResponse::ok(out);
                     });

    // Body {"goodsName", "desCountry"} → obj {"isContraband", "isFuzzy"}.
    gateway.addRoute(
        QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f61"),
        [](const SandboxRequest &request, SandboxGateway &gw) {
            const QString name = request.jsonBody().value("goodsName").toString();
            const QJsonObject answers = gw.state(kArea).value("contraband").toObject();
            if (answers.contains(name))
                return SandboxResponse::ok(answers.value(name).toObject());
            return SandboxResponse::ok(QJsonObject{{"isContraband", "N"}, {"isFuzzy", "N"}});
        });
}
