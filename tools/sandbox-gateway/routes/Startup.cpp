// What the client fetches right after login: reference data, monthly cards,
// departments, the business configuration, the error-report workbooks, the
// customised 210 layouts and the express types of a monthly card.
#include "SandboxGateway.h"

#include <QFile>
#include <QJsonArray>

namespace {

// Builds one entry of the "businessTypes" list. A caller sets just the id, the two names, the
// foreign flag and the position; the rest is the same for each type.
QJsonObject businessType(int id, const QString &name, const QString &nameUs, bool abroad,
                         int index)
{
    // The value types are mixed on purpose of the format: "typeId" and the "is..." flags are JSON
    // numbers, while "cargoType", "limitType" and "expressType" are texts. The bool becomes 1 or
    // 0, so a reader that expects true or false finds neither. "printTx" repeats the Chinese name.
    return QJsonObject{{"typeId", id},           {"name", name},
                       {"nameUs", nameUs},       {"cargoType", "1"},
                       {"limitType", "T4"},      {"expressType", "1"},
                       {"isOrderUse", 1},        {"isWeightUse", 1},
                       {"isForeignUse", abroad ? 1 : 0},
                       {"printTx", name},        {"orderIndex", index},
                       {"unsupportPayMethodType", ""},
                       {"isSpecialZoneUse", 0}};
}

// Builds one entry of the "monthlyCards" list. The code is the value other keys of the state refer
// to ("defaultCard", "cardExpressTypes", "hsrAuthorizations"), so changing one here means changing
// it there too.
QJsonObject monthlyCard(const QString &seqId, const QString &code, int billingStatus,
                        const QString &company)
{
    // The address is shared by all cards, so a test can't tell two cards apart by it;
    // "billingStatus" stays a number.
    return QJsonObject{{"seqId", seqId},
                       {"customerCode", code},
                       {"billingStatus", billingStatus},
                       {"companyName", company},
                       {"companyAddress", "广东省深圳市南山区科技园路1号"}};
}

// One customised 100x210 layout as the gateway sends it: a JSON text.
QJsonObject cloudTemplate(const QString &key, const QString &name)
{
    // The single element of the fixed area. Its measures are texts, and "content" holds the
    // template's name, which is the one thing that differs between the layouts built here.
    const QJsonObject element{{"itemId", "waybillNo"}, {"type", "barcode"}, {"top", "10"},
                              {"left", "5"},           {"width", "90"},     {"height", "15"},
                              {"content", name},
                              {"describe", QJsonObject{{"fontSize", "10"}, {"fontName", "黑体"},
                                                       {"codeType", "128"}, {"showBarText", "1"}}}};
    // The nesting is sheets, then one sheet with "fixedArea" and "images", each an array even with
    // a single entry. The logo is carried inline as a data URL, so drawing it needs no further
    // request.
    const QJsonObject layout{{"sheets", QJsonArray{QJsonObject{
        {"fixedArea", QJsonArray{element}},
        {"images", QJsonArray{QJsonObject{{"type", "logo"}, {"content", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="}}}}}}}};
    // The layout is serialised and stored as a string value, so a client has to parse "infoFull" a
    // second time after parsing the reply itself.
    return QJsonObject{{"templetNo", key},
                       {"name", name},
                       {"infoFull", QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact))}};
}

// The demo account's reference data.
QJsonObject initialState()
{
    // The keys set below are the names the handlers look up with value() at each request. Renaming
    // one here without its handler leaves that handler with an undefined value instead of a
    // compile error.
    QJsonObject s;
    // The last argument is the display position and is independent of the id: type 26 stands at
    // position 7, after 154. The ids are used again in "warmZones" and "cardExpressTypes".
    s["businessTypes"] = QJsonArray{businessType(1, "标准快递", "Standard Express", false, 1),
                                    businessType(2, "特快专递", "Priority Express", false, 2),
                                    businessType(5, "经济快递", "Economy Express", false, 3),
                                    businessType(151, "高铁极速达", "High-speed Rail Express", false, 4),
                                    businessType(153, "国际标快", "International Standard", true, 5),
                                    businessType(154, "国际特惠", "International Economy", true, 6),
                                    businessType(26, "冷运到家", "Cold Chain Home Delivery", false, 7)};
    // Two cards of the same company have billing status 1 and a third has 0, which gives a client
    // both states to handle. The third has no entry in "cardExpressTypes".
    s["monthlyCards"] = QJsonArray{monthlyCard("1001", "7551234567", 1, "深圳测试贸易有限公司"),
                                   monthlyCard("1002", "7557654321", 1, "深圳测试贸易有限公司"),
                                   monthlyCard("1003", "7550000099", 0, "已停用公司")};
    // Equals the code of the first card above; the monthly card route sends it beside the page of
    // cards, not inside it.
    s["defaultCard"] = "7551234567";
    // One comma-separated text, not an array, and it is served in that form. Neither number
    // appears in "monthlyCards".
    s["extraCards"] = "0201111111,0202222222";
    // The first department has two users and the second an empty "f001Bos", so the case of a
    // department without users occurs in the demo data as well.
    s["departments"] = QJsonArray{
        QJsonObject{{"deptRelateCode", "D001"},
                    {"deptName", "华南业务部"},
                    {"f001Bos", QJsonArray{QJsonObject{{"childUserId", "u1001"},
                                                       {"childUserName", "zhangsan"}},
                                           QJsonObject{{"childUserId", "u1002"},
                                                       {"childUserName", "lisi"}}}}},
        QJsonObject{{"deptRelateCode", "D002"}, {"deptName", "华东业务部"}, {"f001Bos", QJsonArray{}}}};
    // The mainland, Hong Kong, Macau and Taiwan lead the list, named as the
    // gateway's own data names them ("中国香港", the form the address-book
    // import also gives a bare "香港").
    s["countries"] = QJsonArray{QJsonObject{{"name", "中国内地"}, {"nameShort", "CN"}},
                                QJsonObject{{"name", "中国香港"}, {"nameShort", "HK"}},
                                QJsonObject{{"name", "中国澳门"}, {"nameShort", "MO"}},
                                QJsonObject{{"name", "中国台湾"}, {"nameShort", "TW"}},
                                QJsonObject{{"name", "美国"}, {"nameShort", "US"}},
                                QJsonObject{{"name", "日本"}, {"nameShort", "JP"}},
                                QJsonObject{{"name", "新加坡"}, {"nameShort", "SG"}},
                                QJsonObject{{"name", "英国"}, {"nameShort", "GB"}},
                                QJsonObject{{"name", "德国"}, {"nameShort", "DE"}},
                                QJsonObject{{"name", "印度"}, {"nameShort", "IN"}},
                                QJsonObject{{"name", "韩国"}, {"nameShort", "KR"}}};
    // Unlike the countries, this list is served whole, so its length has no effect on any page
    // count.
    s["currencies"] = QJsonArray{QJsonObject{{"currencyName", "人民币"}, {"currency", "CNY"}},
                                 QJsonObject{{"currencyName", "美元"}, {"currency", "USD"}},
                                 QJsonObject{{"currencyName", "港币"}, {"currency", "HKD"}},
                                 QJsonObject{{"currencyName", "欧元"}, {"currency", "EUR"}},
                                 QJsonObject{{"currencyName", "日元"}, {"currency", "JPY"}}};
    // "zone-id-business type": only the cold-chain service has zones, and an
    // order of it needs one.
    s["warmZones"] = QJsonArray{"冷藏-1-26", "冷冻-2-26"};
    // Tied to the first monthly card through "customerCode"; the other cards have no
    // authorization. The net name and code are the same as in the deadline row below, so the two
    // lists fit together.
    s["hsrAuthorizations"] = QJsonArray{
        QJsonObject{{"customerCode", "7551234567"}, {"userName", "demo"},
                    {"userAddress", "广东省深圳市南山区科技园路1号"},
                    {"deliverNetName", "深圳北站营业部"}, {"deliverNetCode", "755A"},
                    {"activeTime", 1700000000}}};
    // "deadline" is a text of digits without a separator, while "activeTime" above is a number.
    s["hsrDeadlines"] = QJsonArray{
        QJsonObject{{"seqId", "1"}, {"sourceCity", "深圳市"}, {"deliverNetName", "深圳北站营业部"},
                    {"deliverNetCode", "755A"}, {"expressName", "高铁极速达"}, {"deadline", "1800"},
                    {"receiveProvince", "湖南省"}, {"receiveCity", "长沙市"}, {"receiveDistrict", "岳麓区"}}};
    // The address group list is present but empty, so a client finds an array here and not a
    // missing key.
    s["businessConfig"] = QJsonObject{{"isSaveReceiverInfo", 1},
                                      {"userDefinedAddressGroup", QJsonArray{}}};
    // Each call yields the key, the name and the serialised layout; the key in "templetNo" is what
    // tells the templates apart, so it has to stay unique.
    s["cloudTemplates"] = QJsonArray{cloudTemplate("wmz_210_mother_bill_01", "定制母单一"),
                                     cloudTemplate("wmz_210_mother_bill_02", "定制母单二"),
                                     cloudTemplate("wmz_210_son_bill_bill_01", "定制子单")};
    // The default order template as the order window writes it (texts; the
    // mainland keys bare, the others with their prefix): one piece, standard
    // express, paid by the sender.
    s["defaultOrderTemplate"] = QJsonObject{
        {"count", "1"},          {"express", "1"},          {"payMothed", "1"},
        {"Hmt_count", "1"},      {"Hmt_express", "1"},      {"Hmt_payMothed", "1"},
        {"Overseas_count", "1"}, {"Overseas_express", "1"}, {"Overseas_payMothed", "1"}};
    // Express types offered per monthly card (customerCode → ids).
    s["cardExpressTypes"] = QJsonObject{{"7551234567", QJsonArray{1, 2, 5}},
                                        {"7557654321", QJsonArray{1}}};
    return s;
}

// The workbooks of the error reports, served as files: the real workbooks of
// resources/excel.
struct Workbook
{
    // Two parts around exactly one slash, which the route puts in reverse order: "TY/f51" is
    // served under ".../sendOrderWaybill/f51/TY". Without a slash the split gives one part and
    // parts[1] would be out of range.
    const char *path;
    // Serves as the file name on disk, the name given to addFile and the tail of the "/files/"
    // address, so the three have to stay equal. It is read as Latin-1, so keep it to ASCII.
    const char *name;
    // True reads the workbook from disk; false skips the disk and serves the placeholder text.
    bool real;
};
// Each row becomes one file and one route in sandboxRoutes_Startup, so a further report needs just
// a row here.
const Workbook kWorkbooks[] = {{"TY/f51", "commit_error.xls", true},
                               {"TY/f52", "import_error.xls", true},
                               {"OUT/f51", "commit_seas_error.xls", true},
                               {"OUT/f52", "import_seas_error.xls", true}};

// Returns the bytes to serve for a row. A workbook that can't be opened does not stop the gateway:
// a warning is logged and the placeholder takes its place.
QByteArray workbookContent(const Workbook &workbook)
{
    const QString name = QString::fromLatin1(workbook.name);
    if (workbook.real) {
        // The macro has to expand to a string literal, because it is joined with "/" at compile
        // time.
        QFile file(QStringLiteral(NQP_SANDBOX_WORKBOOK_DIR "/") + name);
        // Only a failed open leads to the placeholder; an empty file that opens is served as empty
        // content.
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
        qWarning("sandbox gateway: workbook %s not found", workbook.name);
    }
    // Plain text such as "workbook commit_error.xls", not a workbook a spreadsheet program would
    // recognise as one. It is enough for a test that checks which file arrived.
    return "workbook " + name.toUtf8();
}

// Cuts one page, counted from 1, out of a list and writes the page count to *pages, which must not
// be null. With 11 entries, size 5 and page 3, the loop starts at index 10 and takes one entry,
// and the count is (11 + 4) / 5 = 3. An empty list has 0 pages.
QJsonArray page(const QJsonArray &all, const QString &pageText, const QString &sizeText,
                int *pages)
{
    // toInt() gives 0 for text that is no number, so a bad, zero or negative value ends up as 1
    // rather than as an error, and the division below never sees a zero.
    const int size = qMax(1, sizeText.toInt());
    const int number = qMax(1, pageText.toInt());
    *pages = (all.size() + size - 1) / size;
    QJsonArray out;
    // The first bound stops a short last page at the end of the list; a page past the end gives an
    // empty array.
    for (int i = (number - 1) * size; i < all.size() && i < number * size; ++i)
        out.append(all.at(i));
    return out;
}

} // namespace

// Fills the area's state and registers the handlers that read from it. They look the state up at
// request time, so a value changed in the state later shows in the next reply.
void sandboxRoutes_Startup(SandboxGateway &gateway)
{
    // Replaces the whole area, so running this again puts the demo data back and drops whatever
    // was changed in between.
    gateway.state(QStringLiteral("startup")) = initialState();
    // The handlers run after this function has returned, so they capture the name by value; a
    // reference to this local would dangle.
    const QString area = QStringLiteral("startup");

    for (const Workbook &wb : kWorkbooks) {
        const QString name = QString::fromLatin1(wb.name);
        // The workbook is read here, at registration, and not when the client asks for it.
        gateway.addFile(name, workbookContent(wb));
        const QStringList parts = QString::fromLatin1(wb.path).split(QLatin1Char('/'));
        // The second part of the path goes in first: "OUT/f52" gives
        // ".../sendOrderWaybill/f52/OUT".
        gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/%1/%2").arg(parts[1], parts[0]),
                         [name](const SandboxRequest &, SandboxGateway &gw) {
                             // The reply is the file's address, not its bytes, so the client needs
                             // a second request to fetch the workbook. The address is built at
                             // request time from the captured name.
                             return SandboxResponse::ok(gw.url(QStringLiteral("/files/") + name));
                         });
    }

    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f00"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("businessTypes"));
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f62"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("extraCards"));
                     });
    // The default card has to stand in "params" at the top of the reply, next to the data, which
    // is why this handler builds its envelope by hand instead of returning SandboxResponse::ok.
    gateway.addRoute(
        QStringLiteral("/kx_nqp_sysbar/tiOrderMonthlyPayCard/f00/{page}/{size}"),
        [area](const SandboxRequest &request, SandboxGateway &gw) {
            const QJsonArray all = gw.state(area).value("monthlyCards").toArray();
            int pages = 0;
            // "total" below counts all cards, not those on the page: with 3 cards and size 2, page
            // 1 has two entries, "pages" is 2 and "total" is 3.
            const QJsonArray lists = page(all, request.pathParams.value("page"),
                                          request.pathParams.value("size"), &pages);
            // The envelope comes as JSON text, so it is parsed back into an object before a key
            // can be added. The empty "params" object in here belongs to the data and is not the
            // one inserted next.
            QJsonObject envelope = QJsonDocument::fromJson(
                sandboxEnvelope(true,
                                QJsonObject{{"lists", lists},
                                            {"pages", pages},
                                            {"total", all.size()},
                                            {"params", QJsonObject{}}},
                                QString(), QString())).object();
            // An array with one text, ["7551234567"] for the demo data. insert() replaces a
            // "params" the envelope may already have.
            envelope.insert("params", QJsonArray{gw.state(area).value("defaultCard")});
            SandboxResponse r;
            r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
            return r;
        });
    // A fixed empty page that uses no state, so addresses can't be supplied through the "startup"
    // area.
    gateway.addRoute(QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f62"),
                     [](const SandboxRequest &, SandboxGateway &) {
                         return SandboxResponse::ok(
                             QJsonObject{{"lists", QJsonArray{}}, {"pages", 0}, {"total", 0}});
                     });
    // Answers a bare empty array, without the page fields of the route above.
    gateway.addRoute(QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f70"),
                     [](const SandboxRequest &, SandboxGateway &) {
                         return SandboxResponse::ok(QJsonArray{});
                     });
    // "/kx_nqp_sysbar/tiOrderDefaultSetting/f30" (print templates): routes/PrintTemplates.cpp
    gateway.addRoute(QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f50"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("cloudTemplates"));
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f30"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("hsrAuthorizations"));
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f20"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("hsrDeadlines"));
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("businessConfig"));
                     });
    // The stored array is wrapped in an object under "f002Bos", so the state itself holds just the
    // list.
    gateway.addRoute(QStringLiteral("/kx_nqp_authority/dept/f00"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(
                             QJsonObject{{"f002Bos", gw.state(area).value("departments")}});
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f150"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("warmZones"));
                     });
    // Uses the same paging as the monthly cards, but the entries are sent under "datas" instead of
    // "lists". The 11 demo countries at size 10 make 2 pages, the second with one entry.
    gateway.addRoute(QStringLiteral("/kx_nqp_sysbar/tcCountry/f00/{page}/{size}"),
                     [area](const SandboxRequest &request, SandboxGateway &gw) {
                         const QJsonArray all = gw.state(area).value("countries").toArray();
                         int pages = 0;
                         const QJsonArray datas = page(all, request.pathParams.value("page"),
                                                       request.pathParams.value("size"), &pages);
                         return SandboxResponse::ok(QJsonObject{
                             {"datas", datas}, {"pages", pages}, {"total", all.size()}});
                     });
    gateway.addRoute(QStringLiteral("/kx_nqp_deliver/tcOrderExpressType/f50"),
                     [area](const SandboxRequest &, SandboxGateway &gw) {
                         return SandboxResponse::ok(gw.state(area).value("currencies"));
                     });
    // The default order template (".../sendOrderWaybill/f71") is served by
    // routes/DefaultTemplate.cpp, from this area's "defaultOrderTemplate"
    // until the user saves one.
    // The express types of a monthly card (".../tcOrderExpressType/f70") are
    // served by routes/OrderForm.cpp from this area's "cardExpressTypes".
}
