// The toolbox's paths: the addresses of the courier's web portals, the order
// lookup of the scan-print page and the sign-back sample pictures.
//
// state("toolbox"):
//   portals    link number ("0" .. "4") -> the portal's address; a link with a
//              language suffix answers the address with "?lang=<suffix>"
//   pictures   the sign-back pictures kept for the account, in upload order:
//              {"imgName", "fileBase", "url"}; f31 adds, f33 removes, f32 pages
//   maxPictures  how many pictures f31 keeps at most (22)
//
// The lookups f12 (print at once) and f13 (collect) search the submitted
// orders of state("delivery")["orders"]: by "waybillNo" (the main number or
// one of "allWaybillNo"; a child number answers the order as its child
// waybill: "waybillType" 1, its own number, "parentWaybill" the main one; its
// sign-back number ("returnTrackingNo") answers it as a waybill of type 2) or
// by "orderId". Nothing found answers "success" true with an empty array.
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

// The constant has the same name in other route files; the unnamed namespace keeps each one
// private to its file.
const QString kArea = QStringLiteral("toolbox");

// The link numbers are text keys because they are compared with a piece of the request path, which
// is text too.
QJsonObject portals()
{
    return QJsonObject{{"0", "https://portal.lingtu.example/range"},
                       {"1", "https://portal.lingtu.example/freight"},
                       {"2", "https://portal.lingtu.example/department"},
                       {"3", "https://billing.lingtu.example/bills"},
                       {"4", "https://skyview.lingtu.example/board"}};
}

// Handles both the route with a language and the one without; on the latter the "lang" lookup
// gives an empty text. The link is checked first, so an unknown link answers T0100 whatever the
// language.
SandboxResponse portal(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString link = request.pathParams.value(QStringLiteral("link"));
    const QJsonObject known = gw.state(kArea).value(QStringLiteral("portals")).toObject();
    if (!known.contains(link))
        return SandboxResponse::fail(QStringLiteral("T0100"), QStringLiteral("链接不存在"));
    QString address = known.value(link).toString();
    const QString lang = request.pathParams.value(QStringLiteral("lang"));
    if (!lang.isEmpty()) {
        // Only the range and freight portals come in other languages.
        if ((link != QLatin1String("0") && link != QLatin1String("1"))
            || (lang != QLatin1String("zh-TW") && lang != QLatin1String("en_US")))
            return SandboxResponse::fail(QStringLiteral("T0101"), QStringLiteral("不支持的语言"));
        // Link "1" with "en_US" gives the freight address followed by "?lang=en_US". A language on
        // links "2" to "4" is refused above, not ignored.
        address += QStringLiteral("?lang=") + lang;
    }
    return SandboxResponse::ok(address);
}

// Lists an order's numbers, the main one first, then those of "allWaybillNo" without blanks and
// repeats. Submitted orders name the main number in both fields: "KX0000001000" with
// "KX0000001000,KX0000001001" gives two numbers, not three.
QStringList waybillNumbers(const QJsonObject &order)
{
    QStringList numbers{order.value(QStringLiteral("waybillNo")).toString()};
    for (const QString &n :
         order.value(QStringLiteral("allWaybillNo")).toString().split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty() && !numbers.contains(n.trimmed()))
            numbers << n.trimmed();
    return numbers;
}

// Searches by exactly one of the two keys and returns all matches as an array, each in the form
// that fits the number asked for.
SandboxResponse lookup(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    // Both keys have to be present as texts, even the one left empty; a missing key or a JSON
    // number is refused.
    if (!body.value(QStringLiteral("waybillNo")).isString()
        || !body.value(QStringLiteral("orderId")).isString())
        return SandboxResponse::fail(QStringLiteral("T0120"), QStringLiteral("参数错误"));
    const QString number = body.value(QStringLiteral("waybillNo")).toString().trimmed();
    const QString orderId = body.value(QStringLiteral("orderId")).toString().trimmed();
    // The two sides are equal when both texts are empty or both are filled, so this refuses either
    // case and lets exactly one key through.
    if (number.isEmpty() == orderId.isEmpty())
        return SandboxResponse::fail(QStringLiteral("T0121"),
                                     QStringLiteral("请输入运单号或订单号"));
    QJsonArray found;
    const QJsonArray orders =
        gw.state(QStringLiteral("delivery")).value(QStringLiteral("orders")).toArray();
    for (const QJsonValue &value : orders) {
        // A copy, so the type and number rewritten below go into the reply and leave the stored
        // order as it is.
        QJsonObject order = value.toObject();
        if (!orderId.isEmpty()) {
            if (order.value(QStringLiteral("orderId")).toString() == orderId)
                found.append(order);
            continue;
        }
        const QString main = order.value(QStringLiteral("waybillNo")).toString();
        // The main number has to be tested first: waybillNumbers contains it too, so the last
        // branch would otherwise answer the main waybill as a child of itself.
        if (main == number) {
            found.append(order);
        } else if (order.value(QStringLiteral("returnTrackingNo")).toString() == number) {
            order[QStringLiteral("waybillType")] = 2;
            order[QStringLiteral("parentWaybill")] = main;
            order[QStringLiteral("waybillNo")] = number;
            found.append(order);
        } else if (waybillNumbers(order).contains(number)) {
            order[QStringLiteral("waybillType")] = 1;
            order[QStringLiteral("parentWaybill")] = main;
            order[QStringLiteral("waybillNo")] = number;
            found.append(order);
        }
    }
    return SandboxResponse::ok(found);
}

// Returns a copy, empty when the key is missing. Callers that change it have to write it back to
// the state.
QJsonArray pictures(SandboxGateway &gw)
{
    return gw.state(kArea).value(QStringLiteral("pictures")).toArray();
}

// The checks run in a fixed order: content, name, then limit. A repeated name on a full list
// therefore answers T0131, not T0132.
SandboxResponse addPicture(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QString name = body.value(QStringLiteral("imgName")).toString();
    const QString base64 = body.value(QStringLiteral("fileBase")).toString();
    // With the abort option a single invalid character makes the decoded result empty, so one test
    // covers both broken and empty content. The decoded bytes are dropped; the text itself is
    // stored.
    if (name.isEmpty() || base64.isEmpty()
        || QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
               .isEmpty())
        return SandboxResponse::fail(QStringLiteral("T0130"), QStringLiteral("图片内容为空"));
    QJsonArray list = pictures(gw);
    // Names are compared exactly, case included. They have to be unique because deletePictures
    // finds a picture by its name alone.
    for (const QJsonValue &p : list)
        if (p.toObject().value(QStringLiteral("imgName")).toString() == name)
            return SandboxResponse::fail(QStringLiteral("T0131"), QStringLiteral("图片名称已存在"));
    // With a limit of 22, the picture after 21 is still taken and the one after 22 is refused.
    if (list.size() >= gw.state(kArea).value(QStringLiteral("maxPictures")).toInt(22))
        return SandboxResponse::fail(QStringLiteral("T0132"), QStringLiteral("图片数量已达上限"));
    list.append(
        QJsonObject{{"imgName", name},
                    {"fileBase", base64},
                    {"url", QStringLiteral("https://files.lingtu.example/signback/") + name}});
    gw.state(kArea)[QStringLiteral("pictures")] = list;
    return SandboxResponse::ok();
}

// Removes the pictures named in one comma-separated text, such as "a.png,b.png". Names that match
// nothing are passed over and the reply is still a success.
SandboxResponse deletePictures(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonValue names = request.jsonBody().value(QStringLiteral("imgNames"));
    if (!names.isString() || names.toString().isEmpty())
        return SandboxResponse::fail(QStringLiteral("T0140"), QStringLiteral("请选择图片"));
    const QStringList gone = names.toString().split(QLatin1Char(','));
    QJsonArray kept;
    // The remaining pictures keep their upload order, which the paging relies on.
    for (const QJsonValue &p : pictures(gw))
        if (!gone.contains(p.toObject().value(QStringLiteral("imgName")).toString()))
            kept.append(p);
    gw.state(kArea)[QStringLiteral("pictures")] = kept;
    return SandboxResponse::ok();
}

SandboxResponse picturePage(const SandboxRequest &request, SandboxGateway &gw)
{
    const int page = request.pathParams.value(QStringLiteral("page")).toInt();
    const int size = request.pathParams.value(QStringLiteral("size")).toInt();
    // Text that is no number becomes 0 and is refused here too, unlike the paging in Startup.cpp,
    // which raises such values to 1. It also keeps the division below from a zero size.
    if (page < 1 || size < 1)
        return SandboxResponse::fail(QStringLiteral("T0150"), QStringLiteral("分页参数错误"));
    const QJsonArray all = pictures(gw);
    QJsonArray lists;
    // With 22 pictures, size 10 and page 3, this takes indexes 20 and 21, and "pages" is (22 + 9)
    // / 10 = 3. A page past the end gives an empty list with the totals unchanged.
    for (int i = (page - 1) * size; i < all.size() && i < page * size; ++i)
        lists.append(all.at(i));
    return SandboxResponse::ok(QJsonObject{
        {"lists", lists}, {"total", all.size()}, {"pages", (all.size() + size - 1) / size}});
}

} // namespace

void sandboxRoutes_ToolBox(SandboxGateway &gateway)
{
    // The reference is used up before another area is asked for; as Submit.cpp notes, it would not
    // survive a new one.
    QJsonObject &state = gateway.state(kArea);
    state[QStringLiteral("portals")] = portals();
    state[QStringLiteral("pictures")] = QJsonArray();
    // addPicture reads this at each upload, so a test can lower it at run time; pictures already
    // kept stay.
    state[QStringLiteral("maxPictures")] = 22;

    gateway.addRoute("GET", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f100/{link}"), portal);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f100/{link}/{lang}"),
                     portal);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f12"), lookup);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f13"), lookup);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f31"), addPicture);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f33"), deletePictures);
    // picturePage takes its input from the path and does not read the body. The access argument is
    // spelled out because the body mode comes after it.
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_toolbox/toolBoxService/f32/{page}/{size}"),
                     picturePage, SandboxGateway::Access::Session, SandboxGateway::Body::Raw);
}
