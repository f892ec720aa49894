// The monthly cards of the account: add a card with its company data, choose
// the default card, delete a card. The card list itself and the default card
// live in the "startup" area (routes/Startup.cpp serves the list), so every
// change here shows in the next list.
#include "SandboxGateway.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Three POST handlers edit the "monthlyCards" array and the "defaultCard" code in the state of the
// "startup" area, while the "cards" area holds just the agreements a new card is checked against.
// Each handler validates its input, takes a reference to the shared state, works on a copy of the
// array and inserts its result back. A failed check returns before anything is written, so a
// refused request leaves the state as it was.
const QString kListArea = QStringLiteral("startup");
const QString kArea = QStringLiteral("cards");

// Cards whose agreement the courier holds: card number → company name of the
// agreement. A card added with the same company name is approved at once; with
// another name it waits for a manual review.
QJsonObject initialState()
{
    QJsonObject s;
    s["agreements"] = QJsonObject{{"7551112222", "深圳测试贸易有限公司"},
                                  {"7553334444", "广州示例物流有限公司"}};
    return s;
}

// Parses the standard envelope back into an object so that "params" can be put at its top level,
// beside the usual keys. Refusals carry it too, as an empty array.
SandboxResponse withParams(bool success, const QJsonValue &obj, const QJsonArray &params,
                           const QString &errorCode = QString(),
                           const QString &errorMessage = QString())
{
    QJsonObject envelope =
        QJsonDocument::fromJson(sandboxEnvelope(success, obj, errorCode, errorMessage)).object();
    envelope.insert("params", params);
    SandboxResponse r;
    r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return r;
}

// Returns the first match or -1. A card without "customerCode" reads as an empty string, so
// callers rule out an empty code first.
int indexOfCard(const QJsonArray &cards, const QString &code)
{
    for (int i = 0; i < cards.size(); ++i)
        if (cards.at(i).toObject().value("customerCode").toString() == code)
            return i;
    return -1;
}

// Ids are strings, so they are compared as numbers. An empty list gives 1001; "1001" and "1004"
// give 1005, leaving the gap unfilled. Text that is no number counts as 0.
int nextSeqId(const QJsonArray &cards)
{
    int highest = 1000;
    for (const QJsonValue &c : cards)
        highest = qMax(highest, c.toObject().value("seqId").toString().toInt());
    return highest + 1;
}

SandboxResponse addCard(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return withParams(false, QJsonValue(), {}, "0100", "请求参数错误");
    const QJsonObject body = document.object();
    const QString code = body.value("customerCode").toString();
    if (!QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(code).hasMatch())
        return withParams(false, QJsonValue(), {}, "0102", "月结卡号必须为10位数字");
    // Trimming serves this check alone: the name and address are stored as sent. "taxCode" and
    // "decissionMaker" are required but not kept on the card.
    for (const char *key : {"companyName", "companyAddress", "taxCode", "decissionMaker"})
        if (body.value(QLatin1String(key)).toString().trimmed().isEmpty())
            return withParams(false, QJsonValue(), {}, "0103", "月结信息不完整");
    const QString way = body.value("recordWay").toString();
    // The length test must stay: as text, "10" sorts between "1" and "4" and would pass the range
    // test.
    if (way.size() != 1 || way < QLatin1String("1") || way > QLatin1String("4"))
        return withParams(false, QJsonValue(), {}, "0104", "登记方式不正确");

    QJsonObject &list = gw.state(kListArea);
    QJsonArray cards = list.value("monthlyCards").toArray();
    // Keeps card numbers unique, which choosing and deleting by number rely on.
    if (indexOfCard(cards, code) >= 0)
        return withParams(false, QJsonValue(), {}, "0105", "该月结卡号已绑定，请勿重复添加");

    const QString company = body.value("companyName").toString();
    const QJsonObject agreements = gw.state(kArea).value("agreements").toObject();
    int status = 3; // under review
    QString result = QStringLiteral("1");
    // 7551112222 with its agreement's exact name gets status 1 and result "1"; with another name,
    // status 3 and "3". A number without an agreement gets status 3 and "1".
    if (agreements.contains(code)) {
        if (agreements.value(code).toString() == company)
            status = 1;
        else
            result = QStringLiteral("3");
    }
    cards.append(QJsonObject{{"seqId", QString::number(nextSeqId(cards))},
                             {"customerCode", code},
                             {"billingStatus", status},
                             {"remark", ""},
                             {"companyName", company},
                             {"companyAddress", body.value("companyAddress").toString()}});
    // The array is a copy, so the new card is lost without this insert.
    list.insert("monthlyCards", cards);
    return withParams(true, result, {});
}

SandboxResponse setDefault(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // A body that is no array, or an empty one, yields an empty code here and is refused below.
    const QString code = document.array().at(0).toString();
    if (!document.isArray() || code.isEmpty())
        return withParams(false, QJsonValue(), {}, "0100", "请求参数错误");
    QJsonObject &list = gw.state(kListArea);
    const QJsonArray cards = list.value("monthlyCards").toArray();
    const int index = indexOfCard(cards, code);
    if (index < 0)
        return withParams(false, QJsonValue(), {}, "0101", "月结卡号不存在");
    // A card added under review has status 3 and is refused here.
    if (cards.at(index).toObject().value("billingStatus").toInt() != 1)
        return withParams(false, QJsonValue(), {}, "0106", "该月结卡号未通过审核，不能设为默认");
    list.insert("defaultCard", code);
    return withParams(true, QJsonValue(), QJsonArray{code});
}

SandboxResponse deleteCard(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString code = QString::fromUtf8(request.body).trimmed();
    if (code.isEmpty())
        return SandboxResponse::fail("0100", "请求参数错误");
    QJsonObject &list = gw.state(kListArea);
    QJsonArray cards = list.value("monthlyCards").toArray();
    const int index = indexOfCard(cards, code);
    if (index < 0)
        return SandboxResponse::fail("0101", "月结卡号不存在");
    const bool isDefault = list.value("defaultCard").toString() == code;
    // The default card can go only when it is the last one; "defaultCard" is then cleared so that
    // it names no deleted card.
    if (isDefault && cards.size() > 1)
        return SandboxResponse::fail("0107", "默认月结卡号不能删除，请先设置其他默认月结卡号");
    cards.removeAt(index);
    list.insert("monthlyCards", cards);
    if (isDefault)
        list.insert("defaultCard", "");
    return SandboxResponse::ok();
}

} // namespace

void sandboxRoutes_Cards(SandboxGateway &gateway)
{
    gateway.state(kArea) = initialState();
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f10"), addCard);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f20"), setDefault);
    // The card to delete comes as plain text.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f40"), deleteCard,
                     SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
