// The batch-import templates of the account: the list (own, system and
// parent-account templates), the system templates' column data, create,
// update, delete and the choice of the default.
//
// State "importTemplates":
//   "lists": the templates in list order, each as the list reply gives it:
//            "seqId", "modelName", "userColumnName", "isSysModel" (0 own, 1 or 2
//            system, 9 parent account), "creator", "createTime", "remark",
//            "startRow", "isDefaultShipper", "isOverseasType",
//            "columnRelation" and "f211Bos" (mapping items: "seqId",
//            "modelId", "fieldIndex", "field", "defaultField")
//   "defaultModelId": the key of the default template ("" for none)
//   "systemData": per system or parent-account key, the items of "/f14"
//            ("userFieldIndex", "row"); the two system templates map every
//            field to the column of its title in the standard workbooks
//            that sendOrderWaybill/f50/TY and f50/OUT hand out
//            (resources/excel/gateway/standard_import*.xls, written by
//            workbooks/make_standard_workbooks.py from the same titles)
//   "nextId": the number of the next id handed out
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

const QString kArea = QStringLiteral("importTemplates");
// The overseas system template appears under this id both in the list and in the column data. The
// two places must agree, because a client finds a template's columns by its list id.
const QString kOverseasStandard =
    QStringLiteral("ed50632f3a034dd7a88a16f76e3d0bd5e8f56890f38a4dd882255e4985a7a4cz");

// Builds the id of a mapping item from the first eight characters of the template id and the field
// index padded to two digits. Field 3 of template "a1f0c3d2e4b5..." becomes "a1f0c3d2-03". Items
// of two templates stay distinct as long as their ids differ within those eight characters.
QString itemId(const QString &modelId, int fieldIndex)
{
    return modelId.left(8) + QStringLiteral("-%1").arg(fieldIndex, 2, 10, QLatin1Char('0'));
}

// The mapping items of a template: one per field of its kind; columns maps
// field index -> "column#title", defaults field index -> default value.
QJsonArray items(const QString &modelId, bool overseas, const QMap<int, QString> &columns,
                 const QMap<int, QString> &defaults)
{
    QJsonArray out;
    // The same field counts per kind are demanded by createTemplate, so change both together.
    const int count = overseas ? 51 : 56;
    // Each field gets an item even when nothing maps to it: "-1#" marks a field without a column,
    // and a field without a default gets an empty text.
    for (int field = 0; field < count; ++field)
        out.append(QJsonObject{{"seqId", itemId(modelId, field)},
                               {"modelId", modelId},
                               {"fieldIndex", field},
                               {"field", columns.value(field, QStringLiteral("-1#"))},
                               {"defaultField", defaults.value(field)}});
    return out;
}

// Builds one entry of the list reply. sysModel decides more than "isSysModel": 0 gives the entry a
// user as creator and a remark, any other value gives "system" and no remark. The values passed as
// startRow for the two system templates, 3 and 2, equal the number of title rows in their standard
// workbooks.
QJsonObject listTemplate(const QString &id, const QString &name, int sysModel, bool overseas,
                         const QString &relation, const QMap<int, QString> &columns,
                         const QMap<int, QString> &defaults, int startRow = 1)
{
    return QJsonObject{
        {"seqId", id},
        {"modelName", name},
        {"userColumnName",
         overseas ? QStringLiteral("境外件样例.xlsx") : QStringLiteral("发货清单.xlsx")},
        {"isSysModel", sysModel},
        {"creator", sysModel == 0 ? QStringLiteral("demo") : QStringLiteral("system")},
        {"createTime", "2026-01-05 09:30:00"},
        {"remark", sysModel == 0 ? QStringLiteral("每日发货") : QString()},
        {"startRow", startRow},
        {"isDefaultShipper", 0},
        {"isOverseasType", overseas ? 1 : 0},
        {"columnRelation", relation},
        {"f211Bos", items(id, overseas, columns, defaults)}};
}

// Turns a map of field index to "column#title" into the items of the column data. Unlike items(),
// it gives no entry for a field that is missing from the map.
QJsonArray systemItems(const QMap<int, QString> &columns)
{
    QJsonArray out;
    // QMap iterates by ascending key, so the items come out in field order.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        out.append(QJsonObject{{"userFieldIndex", it.key()}, {"row", it.value()}});
    return out;
}

// The titles of the standard mainland workbook, fields 0..51 of system
// template 1 in column order, three title rows.
const char *const kStandardDomesticTitles[] = {
    "寄方姓名",     "寄方联系方式", "寄方地址",           "收方姓名",
    "收方联系方式", "收方地址",     "商品名称",           "包裹件数",
    "业务类型",     "支付方式",     "月结卡号",           "订单号",
    "寄方备注",     "商品数量",     "包裹重量/kg",        "代收金额/元",
    "代收卡号",     "保价金额/元",  "寄方公司",           "收方公司",
    "商品属性",     "商品编码",     "商品单价/元",        "商品货号",
    "是否签回单",   "派送日期",     "派送时段",           "是否自取件",
    "是否保单配送", "是否票据专送", "是否易碎宝",         "易碎宝服务费用/元",
    "是否签收确认", "标准包装服务费用/元", "个性包装服务费用/元", "其它费用/元",
    "超长超重服务费/元", "长(cm)",  "宽(cm)",             "高(cm)",
    "扩展字段1",    "扩展字段2",    "扩展字段3",          "扩展字段4",
    "扩展字段5",    "温区",         "签单返还范本",       "保鲜服务",
    "KEJ基础",      "KEJ尊享",      "是否到付优惠",       "到付优惠月结卡号"};

// The titles of the standard international workbook, fields 0..50 in column
// order (a column "第三方付月结卡号" follows them), two title rows.
const char *const kStandardOverseasTitles[] = {
    "寄方姓名",   "寄方联系方式", "寄方国家/地区", "寄方地址",     "收方姓名",
    "收方联系方式", "收方国家/地区", "收方地址",   "商品名称",     "商品数量",
    "包裹件数",   "业务类型",     "付款方式",      "月结卡号",     "商品单位",
    "商品单价",   "商品原产地",   "商品币别",      "税金付款方式", "税金账号",
    "寄方公司",   "寄方邮政编码", "寄方邮箱",      "寄方统编号",   "收方公司",
    "收方邮政编码", "收方邮箱",   "收方统编号",    "证件类型",     "证件号码",
    "寄方备注",   "商品编码",     "商品属性",      "订单号",       "运单号",
    "子单号",     "包裹重量/KG",  "代收金额",      "代收卡号",     "保价金额",
    "长(cm)",     "宽(cm)",       "高(cm)",        "报关批次",     "签收确认",
    "温区",       "签单返还",     "报关服务",      "原产证代办",   "偏远附加费",
    "住宅附加费"};

// Field i in column i under its title.
template <size_t N>
QMap<int, QString> columnsInOrder(const char *const (&titles)[N])
{
    // The array size N is deduced from the argument, so adding or removing a title changes the map
    // without a count to keep in step. Position is meaning here: a title inserted in the middle
    // shifts the field index and the column of all that follow. Entry 7 of the mainland titles
    // gives 7 -> "7#包裹件数".
    QMap<int, QString> out;
    for (size_t i = 0; i < N; ++i)
        out.insert(int(i), QStringLiteral("%1#%2").arg(i).arg(QString::fromUtf8(titles[i])));
    return out;
}

// Builds the complete starting state: five templates (two own, two system, one of the parent
// account), the column data of the last three, the default and the id counter. It is used when the
// routes are registered and again by areaState when the list is gone.
QJsonObject initialState()
{
    // The relation text writes each pair as "title#column", the reverse of the "column#title" used
    // in the mapping items. Both describe the same workbook, so a changed column has to be changed
    // in both.
    const QString domesticRelation = QStringLiteral(
        "寄件人#0,寄件电话#1,寄件地址#2,收件人#3,收件电话#4,收件地址#5,物品#6,件数#7");
    const QMap<int, QString> domesticColumns{{0, "0#寄件人"}, {1, "1#寄件电话"}, {2, "2#寄件地址"},
                                             {3, "3#收件人"}, {4, "4#收件电话"}, {5, "5#收件地址"},
                                             {6, "6#物品"},   {7, "7#件数"}};
    // The sample workbook has no columns for fields 8 and 9, which are the business type and the
    // payment method in the standard titles, so they are filled by defaults.
    const QMap<int, QString> domesticDefaults{{8, "1"}, {9, "1"}};
    // The own overseas sample: what its columns lack comes from defaults,
    // which the import takes as codes (country "CN", business type 153,
    // pay method 2, currency "CNY", taxes paid by the receiver "2").
    const QString overseasRelation = QStringLiteral(
        "寄件人#0,寄件电话#1,寄件地址#2,收件人#3,收件电话#4,收件国家#5,收件地址#6,品名#7,数量#8,"
        "单价#9,单位#10");
    // Field index and column differ here. Field 2, the sender's country, has no column in this
    // workbook, so field 3, the sender's address, reads column 2. The order can also cross: field
    // 15 takes column 9 while field 14 takes column 10.
    const QMap<int, QString> overseasColumns{
        {0, "0#寄件人"},   {1, "1#寄件电话"}, {3, "2#寄件地址"}, {4, "3#收件人"}, {5, "4#收件电话"},
        {6, "5#收件国家"}, {7, "6#收件地址"}, {8, "7#品名"},     {9, "8#数量"},   {15, "9#单价"},
        {14, "10#单位"}};
    // These keys do not overlap with those of overseasColumns, so each field gets either a column
    // or a default. Field 10, the parcel count, is set to 1.
    const QMap<int, QString> overseasDefaults{{2, "CN"},  {10, "1"},   {11, "153"}, {12, "2"},
                                              {16, "CN"}, {17, "CNY"}, {18, "2"}};

    // The two system templates are given empty maps, so their "f211Bos" items all read "-1#".
    // Their real columns are in systemData below.
    QJsonArray lists{listTemplate("a1f0c3d2e4b5a6c7d8e9f0a1b2c3d4e5", QStringLiteral("日常发货"), 0,
                                  false, domesticRelation, domesticColumns, domesticDefaults),
                     listTemplate("b2e1d4c3f5a6b7c8d9e0f1a2b3c4d5e6", QStringLiteral("港澳台发货"),
                                  0, true, overseasRelation, overseasColumns, overseasDefaults),
                     listTemplate("c3d2e5f4a6b7c8d9e0f1a2b3c4d5e6f7",
                                  QStringLiteral("凌途标准模板"), 1, false, QString(), {}, {}, 3),
                     listTemplate(kOverseasStandard, QStringLiteral("凌途境外件模板"), 2, true,
                                  QString(), {}, {}, 2),
                     listTemplate("d4e3f6a5b7c8d9e0f1a2b3c4d5e6f7a8", QStringLiteral("母账号模板"),
                                  9, false, domesticRelation, domesticColumns, domesticDefaults)};
    // The keys repeat the "seqId" values of the list above. The mainland titles cover fields 0 to
    // 51, so the last four of the 56 fields of that kind have no entry here.
    QJsonObject systemData{
        {"c3d2e5f4a6b7c8d9e0f1a2b3c4d5e6f7", systemItems(columnsInOrder(kStandardDomesticTitles))},
        {kOverseasStandard, systemItems(columnsInOrder(kStandardOverseasTitles))},
        {"d4e3f6a5b7c8d9e0f1a2b3c4d5e6f7a8", systemItems({{0, "0#寄件人"}, {3, "3#收件人"}})}};
    // The first own template starts as the default. With "nextId" at 1000, the first created
    // template gets an id beginning with "e1000".
    return QJsonObject{{"lists", lists},
                       {"defaultModelId", "a1f0c3d2e4b5a6c7d8e9f0a1b2c3d4e5"},
                       {"systemData", systemData},
                       {"nextId", 1000}};
}

// Returns a reference into the gateway's state, so what a handler inserts is still there for the
// next request. If "lists" is missing, the whole area is replaced, including the default, the
// column data and the id counter. Arrays read from the state are copies and have to be inserted
// back after a change.
QJsonObject &areaState(SandboxGateway &gw)
{
    QJsonObject &state = gw.state(kArea);
    if (!state.contains("lists"))
        state = initialState();
    return state;
}

// Returns the position of the template in list order, or -1 when no template has this id.
int indexOfKey(const QJsonArray &lists, const QString &key)
{
    for (int i = 0; i < lists.size(); ++i)
        if (lists.at(i).toObject().value("seqId").toString() == key)
            return i;
    return -1;
}

// Compares names exactly, with case and spaces, against all templates in the list, system and
// parent-account ones included. exceptKey lets an update keep the template's own name; creation
// passes an empty key, which excludes none of the stored templates because each has an id.
bool nameTaken(const QJsonArray &lists, const QString &name, const QString &exceptKey)
{
    for (const QJsonValue &v : lists) {
        const QJsonObject o = v.toObject();
        if (o.value("modelName").toString() == name && o.value("seqId").toString() != exceptKey)
            return true;
    }
    return false;
}

// The gateway reads "fieldIndex" as a number or a decimal text.
int fieldIndexOf(const QJsonValue &value, bool *ok)
{
    // A JSON number is taken directly. Anything else goes through its text, so "07" gives 7, while
    // a missing member, null or an empty text sets ok to false.
    if (value.isDouble()) {
        *ok = true;
        return value.toInt();
    }
    return value.toString().toInt(ok);
}

// Copies the template members of an "f11Vo"/"f211Vo" into a stored template.
void takeHead(QJsonObject &stored, const QJsonObject &head)
{
    // A missing or non-text member is stored as an empty text, so an update has to send all of
    // them or lose the old values. Members not named in these two loops, such as "seqId",
    // "isSysModel" and "creator", stay as they were.
    for (const char *key : {"modelName", "userColumnName", "remark", "columnRelation"})
        stored.insert(QLatin1String(key), head.value(QLatin1String(key)).toString());
    // A missing number would turn into 0 here, which is why callers run headError first.
    for (const char *key : {"startRow", "isDefaultShipper", "isOverseasType"})
        stored.insert(QLatin1String(key), head.value(QLatin1String(key)).toInt());
}

// Checks the numeric members the gateway insists on; an error text when wrong.
QString headError(const QJsonObject &head)
{
    // The name is trimmed just for this test; it is stored as sent, with its spaces.
    if (head.value("modelName").toString().trimmed().isEmpty())
        return QStringLiteral("模板名称不能为空");
    // The number has to be a JSON number: "startRow": "1" is refused just like a missing member.
    // An empty return value means the head is accepted.
    for (const char *key : {"startRow", "isDefaultShipper", "isOverseasType"})
        if (!head.value(QLatin1String(key)).isDouble())
            return QStringLiteral("请求参数错误");
    return QString();
}

SandboxResponse listTemplates(const SandboxRequest &, SandboxGateway &gw)
{
    // The default is named by id beside the list rather than marked in the entries; an empty id
    // means there is none.
    const QJsonObject &state = areaState(gw);
    // The list reply carries no "success" member.
    const QJsonObject body{{"errorCode", QJsonValue()},
                           {"errorMessage", QJsonValue()},
                           {"obj", QJsonObject{{"defaultModelId", state.value("defaultModelId")},
                                               {"f020Bos", state.value("lists")}}}};
    return SandboxResponse::raw(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

SandboxResponse systemData(const SandboxRequest &, SandboxGateway &gw)
{
    // The request names no template, so the reply carries the column data of all of them, keyed by
    // template id, and the client picks its own.
    return SandboxResponse::ok(areaState(gw).value("systemData"));
}

// Adds an own template. The new entry is put together in local copies and written to the state at
// the end, so a refused request leaves the list and the default untouched.
SandboxResponse createTemplate(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonObject head = body.value("f11Vo").toObject();
    const QJsonArray sent = body.value("f12Vos").toArray();
    const QString error = headError(head);
    if (!error.isEmpty())
        return SandboxResponse::fail("0100", error);
    const bool overseas = head.value("isOverseasType").toInt() != 0;
    // The client has to send one item for each field of the kind, 51 or 56, mapped or not.
    // "isDefault" must be a number, so true or a text is refused.
    if (sent.size() != (overseas ? 51 : 56) || !body.value("isDefault").isDouble())
        return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
    QJsonObject &state = areaState(gw);
    QJsonArray lists = state.value("lists").toArray();
    const QString name = head.value("modelName").toString();
    if (nameTaken(lists, name, QString()))
        return SandboxResponse::fail("0100", QStringLiteral("模板名称已存在"));
    const int number = state.value("nextId").toInt(1000);
    // The number is used up before the items are checked. If one of them is refused below, the
    // next template simply skips that number.
    state.insert("nextId", number + 1);
    // The number sits near the front of the id so that it falls within the eight characters itemId
    // uses. Number 1000 gives item ids starting with "e1000f0a", and 1001 gives "e1001f0a".
    const QString id = QStringLiteral("e%1f0a1b2c3d4e5f6a7b8c9d0e1f2a3b4").arg(number);
    QJsonObject stored{{"seqId", id},
                       {"isSysModel", 0},
                       {"creator", head.value("creator").toString()},
                       {"createTime", "2026-02-01 10:00:00"}};
    takeHead(stored, head);
    QJsonArray storedItems;
    QJsonArray seqIds;
    // The item ids are collected in the order the items were sent, so the client can match the
    // "seqIds" of the reply to its items by position.
    for (const QJsonValue &v : sent) {
        const QJsonObject item = v.toObject();
        bool ok = false;
        const int field = fieldIndexOf(item.value("fieldIndex"), &ok);
        if (!ok)
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        const QString itemKey = itemId(id, field);
        storedItems.append(QJsonObject{{"seqId", itemKey},
                                       {"modelId", id},
                                       {"fieldIndex", field},
                                       {"field", item.value("field").toString()},
                                       {"defaultField", item.value("defaultField").toString()}});
        seqIds.append(itemKey);
    }
    stored.insert("f211Bos", storedItems);
    lists.append(stored);
    state.insert("lists", lists);
    // Zero leaves the current default in place, whichever template it is.
    if (body.value("isDefault").toInt() != 0)
        state.insert("defaultModelId", id);
    return SandboxResponse::ok(QJsonObject{{"modelId", id}, {"seqIds", seqIds}});
}

// Changes an own template in place, so it keeps its id and its position in the list. As in
// createTemplate, the work is done on copies and the state is written after the last check.
SandboxResponse updateTemplate(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    const QJsonObject head = body.value("f211Vo").toObject();
    const QString error = headError(head);
    if (!error.isEmpty())
        return SandboxResponse::fail("0100", error);
    QJsonObject &state = areaState(gw);
    QJsonArray lists = state.value("lists").toArray();
    const QString id = head.value("seqId").toString();
    const int index = indexOfKey(lists, id);
    if (id.isEmpty() || index < 0)
        return SandboxResponse::fail("0100", QStringLiteral("模板不存在"));
    QJsonObject stored = lists.at(index).toObject();
    // System and parent-account templates both have a non-zero "isSysModel", so neither can be
    // changed.
    if (stored.value("isSysModel").toInt() != 0)
        return SandboxResponse::fail("0100", QStringLiteral("系统模板不能修改"));
    if (nameTaken(lists, head.value("modelName").toString(), id))
        return SandboxResponse::fail("0100", QStringLiteral("模板名称已存在"));
    // The sent items replace the stored mapping as a whole; they are not merged with it field by
    // field.
    QJsonArray storedItems;
    for (const QJsonValue &v : body.value("f212Vos").toArray()) {
        const QJsonObject item = v.toObject();
        bool ok = false;
        const int field = fieldIndexOf(item.value("fieldIndex"), &ok);
        if (!ok)
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        // An item keeps the id the client sends with it. One without an id gets the same id that
        // creation would have given this field.
        const QString itemKey = item.value("seqId").toString();
        storedItems.append(QJsonObject{{"seqId", itemKey.isEmpty() ? itemId(id, field) : itemKey},
                                       {"modelId", id},
                                       {"fieldIndex", field},
                                       {"field", item.value("field").toString()},
                                       {"defaultField", item.value("defaultField").toString()}});
    }
    takeHead(stored, head);
    // This has to follow takeHead, which has just overwritten the kind with the one sent. The old
    // value can still be read from lists because the entry is replaced further down.
    stored.insert("isOverseasType",
                  lists.at(index).toObject().value("isOverseasType")); // kind is fixed
    stored.insert("f211Bos", storedItems);
    lists.replace(index, stored);
    state.insert("lists", lists);
    // Zero clears the default if it was this template and leaves any other default alone. A
    // missing "isDefault" counts as zero.
    if (body.value("isDefault").toInt() != 0)
        state.insert("defaultModelId", id);
    else if (state.value("defaultModelId").toString() == id)
        state.insert("defaultModelId", "");
    return SandboxResponse::ok();
}

// Deletes the templates whose ids are given in a JSON array. All ids are checked before anything
// is removed, so one unknown or non-own id refuses the whole request.
SandboxResponse deleteTemplates(const SandboxRequest &request, SandboxGateway &gw)
{
    // The body is an array and not an object as in the other POST handlers, so it is parsed here
    // instead of through jsonBody.
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isArray() || document.array().isEmpty())
        return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
    QJsonObject &state = areaState(gw);
    QJsonArray lists = state.value("lists").toArray();
    QList<int> found;
    for (const QJsonValue &v : document.array()) {
        const int index = indexOfKey(lists, v.toString());
        if (index < 0)
            return SandboxResponse::fail("0100", QStringLiteral("模板不存在"));
        if (lists.at(index).toObject().value("isSysModel").toInt() != 0)
            return SandboxResponse::fail("0100", QStringLiteral("系统模板不能删除"));
        found << index;
    }
    // Removing from the highest index down keeps the remaining indexes valid. With 0 and 1 to
    // delete, taking 0 first would move the second template to 0, and index 1 would then hit the
    // one that stood at 2.
    std::sort(found.begin(), found.end(), std::greater<int>());
    for (int index : found) {
        // The id has to be compared before removeAt, since afterwards the index points at another
        // entry. Deleting the default leaves no default; no other template takes its place.
        if (lists.at(index).toObject().value("seqId").toString()
            == state.value("defaultModelId").toString())
            state.insert("defaultModelId", "");
        lists.removeAt(index);
    }
    state.insert("lists", lists);
    return SandboxResponse::ok();
}

// Makes a template the default by the id in the path. System and parent-account templates are
// accepted too, as the id merely has to be in the list.
SandboxResponse setDefault(const SandboxRequest &request, SandboxGateway &gw)
{
    QJsonObject &state = areaState(gw);
    const QString key = request.pathParams.value("key");
    if (indexOfKey(state.value("lists").toArray(), key) < 0)
        return SandboxResponse::fail("0100", QStringLiteral("模板不存在"));
    state.insert("defaultModelId", key);
    return SandboxResponse::ok();
}

} // namespace

void sandboxRoutes_ImportTemplates(SandboxGateway &gateway)
{
    // Registration sets the starting state, discarding whatever the area held before, so the data
    // is in place before the first request arrives.
    gateway.state(kArea) = initialState();
    const QString base = QStringLiteral("/kx_nqp_sysbar/tiOrderModelChange/");
    gateway.addRoute("GET", base + "f02", listTemplates);
    gateway.addRoute("GET", base + "f14", systemData);
    gateway.addRoute("POST", base + "f10", createTemplate);
    gateway.addRoute("POST", base + "f21", updateTemplate);
    gateway.addRoute("POST", base + "f13", deleteTemplates);
    // The name in braces is the one setDefault looks up in pathParams, so the two must match.
    // Although this is a GET, it changes the state.
    gateway.addRoute("GET", base + "f22/{key}", setDefault);
}
