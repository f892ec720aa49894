// The waybill print templates of the account: list, add, update, delete.
//
// State "printTemplates":
//   "lists": the template objects in list order, each with "seqId",
//            "templateKey", "template", "remark", "createTime", "templateType",
//            "isDefault", "templateRemark", "showPhoneUserNames",
//            "customprint2", "customprint3"
//   "nextId": the number of the next id handed out
//   "numbersAsNumbers": when true, the list gives "seqId" and "templateType"
//            of digits as JSON numbers, and an add names the new id as a
//            number, as the gateway may
// The demo account starts with one template of its parent account (id "1_1").
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

// SandboxGateway::state() hands out a reference, so a handler that binds it to a QJsonObject &
// edits the stored state in place. The "lists" array taken out of it is a copy and has to be
// inserted back to take effect.
const QString kArea = QStringLiteral("printTemplates");

// Builds 40 comma-separated flags with the listed zero-based positions set, so the text begins
// "0,0,1,0,1,0,0,1". Positions must stay below 40, the length of the list built first.
QString defaultBitsText()
{
    QStringList parts;
    for (int i = 0; i < 40; ++i)
        parts << QStringLiteral("0");
    for (int bit : {2, 4, 7, 8, 9, 10, 14, 15, 17, 18, 20, 22, 23, 26, 27, 28, 29, 30, 35})
        parts[bit] = QStringLiteral("1");
    return parts.join(QLatin1Char(','));
}

QJsonObject initialState()
{
    QJsonObject parent{{"seqId", "1_1"},
                       {"templateKey", "母账号模板"},
                       {"template", defaultBitsText()},
                       {"remark", ""},
                       {"createTime", "1700000000000"},
                       {"templateType", "4"},
                       {"isDefault", 1},
                       {"templateRemark", "母账号统一模板"},
                       {"showPhoneUserNames", ""},
                       {"customprint2", ""},
                       {"customprint3", ""}};
    // The first added template gets the id "100", the next "101". These ids are digits only, so
    // they can't collide with the parent template's "1_1".
    return QJsonObject{{"lists", QJsonArray{parent}}, {"nextId", 100}};
}

// Wraps a result in the common envelope and puts the ids in a top-level "params". Every failure
// made here carries the code "0100"; a success carries an empty code.
SandboxResponse withParams(bool success, const QJsonArray &params, const QString &errorMessage = QString())
{
    // The envelope arrives as serialised JSON, so it is parsed back into an object before a key
    // can be added.
    QJsonObject envelope = QJsonDocument::fromJson(
                               sandboxEnvelope(success, QJsonValue(), success ? QString() : QStringLiteral("0100"),
                                               errorMessage))
                               .object();
    envelope.insert("params", params);
    SandboxResponse r;
    r.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return r;
}

// Matches the whole id as text and gives -1 when none fits. Stored ids must therefore stay
// strings, even while replies show them as numbers.
int indexOfId(const QJsonArray &lists, const QString &id)
{
    for (int i = 0; i < lists.size(); ++i)
        if (lists.at(i).toObject().value("seqId").toString() == id)
            return i;
    return -1;
}

// An update passes the template's own id as exceptId, so keeping its name is no clash. An add
// passes an empty one, which exempts no template that has an id.
bool nameTaken(const QJsonArray &lists, const QString &name, const QString &exceptId)
{
    for (const QJsonValue &v : lists) {
        const QJsonObject o = v.toObject();
        if (o.value("templateKey").toString() == name && o.value("seqId").toString() != exceptId)
            return true;
    }
    return false;
}

// Keeps one default: the template just made default clears the others.
void clearOtherDefaults(QJsonArray &lists, const QString &keepId)
{
    for (int i = 0; i < lists.size(); ++i) {
        QJsonObject o = lists.at(i).toObject();
        if (o.value("seqId").toString() != keepId && o.value("isDefault").toInt() != 0) {
            o.insert("isDefault", 0);
            // toObject() gave a copy, so the changed object has to be put back into the array.
            lists.replace(i, o);
        }
    }
}

// The keys a request may write, shared by add and update. "seqId" and "createTime" are left out,
// so a body can't change them.
const char *const kFields[] = {"templateKey", "template", "remark", "templateType", "isDefault",
                               "templateRemark", "showPhoneUserNames", "customprint2", "customprint3"};

// A text of digits as a JSON number when the gateway sends numbers so.
QJsonValue asSent(SandboxGateway &gw, const QJsonValue &value)
{
    bool digits = false;
    const qint64 n = value.toString().toLongLong(&digits);
    // With the switch on, "100" becomes 100, while "1_1" doesn't parse and stays text. A value
    // that isn't a string reads as empty text and is also returned unchanged.
    if (!digits || !gw.state(kArea).value("numbersAsNumbers").toBool())
        return value;
    return double(n);
}

SandboxResponse listTemplates(const SandboxRequest &, SandboxGateway &gw)
{
    // The conversion works on a copy that is never written back, so the stored ids remain text for
    // the lookups.
    QJsonArray lists = gw.state(kArea).value("lists").toArray();
    for (int i = 0; i < lists.size(); ++i) {
        QJsonObject o = lists.at(i).toObject();
        for (const char *key : {"seqId", "templateType"})
            o.insert(QLatin1String(key), asSent(gw, o.value(QLatin1String(key))));
        lists.replace(i, o);
    }
    return SandboxResponse::ok(QJsonObject{{"lists", lists}});
}

SandboxResponse addTemplate(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // Only the first element is read. A body that is no array, or an empty one, ends up as an
    // empty object and fails the name check below.
    const QJsonObject body = document.array().at(0).toObject();
    const QString name = body.value("templateKey").toString();
    if (!document.isArray() || name.isEmpty())
        return withParams(false, {}, QStringLiteral("请求参数错误"));
    QJsonObject &state = gw.state(kArea);
    QJsonArray lists = state.value("lists").toArray();
    if (nameTaken(lists, name, QString()))
        return withParams(false, {}, QStringLiteral("模板名称已存在"));
    // The number is drawn only after the checks, so a refused add uses up no id.
    const int number = state.value("nextId").toInt(100);
    state.insert("nextId", number + 1);
    const QString id = QString::number(number);
    QJsonObject stored{{"seqId", id}, {"createTime", "1700000000000"}};
    // Inserting an undefined value into a QJsonObject removes the key, so a field missing from the
    // request is missing from the stored template too.
    for (const char *key : kFields)
        stored.insert(QLatin1String(key), body.value(QLatin1String(key)));
    lists.append(stored);
    if (stored.value("isDefault").toInt() != 0)
        clearOtherDefaults(lists, id);
    state.insert("lists", lists);
    return withParams(true, QJsonArray{asSent(gw, id)});
}

// Finds the template, checks the new name against the others, merges the sent fields and then
// settles the default flag. The state is written only at the end, so a refusal leaves it as it
// was.
SandboxResponse updateTemplate(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    QString id = body.value("seqId").toString();
    if (id.isEmpty())
        return withParams(false, {}, QStringLiteral("请求参数错误"));
    QJsonObject &state = gw.state(kArea);
    QJsonArray lists = state.value("lists").toArray();
    // The exact id is tried first; "1" falls through to "1_1" only if no template is stored under
    // "1".
    int index = indexOfId(lists, id);
    if (index < 0) // a parent-account template comes without its "_1"
        index = indexOfId(lists, id + QStringLiteral("_1"));
    if (index < 0)
        return withParams(false, {}, QStringLiteral("模板不存在"));
    // From here on the stored id counts, not the requested one. With "1" instead of "1_1", the
    // parent template would clash with its own name and lose its own default flag below.
    id = lists.at(index).toObject().value("seqId").toString();
    if (nameTaken(lists, body.value("templateKey").toString(), id))
        return withParams(false, {}, QStringLiteral("模板名称已存在"));
    QJsonObject stored = lists.at(index).toObject();
    // Only keys present in the body overwrite, so a partial update keeps the other fields.
    for (const char *key : kFields)
        if (body.contains(QLatin1String(key)))
            stored.insert(QLatin1String(key), body.value(QLatin1String(key)));
    lists.replace(index, stored);
    if (stored.value("isDefault").toInt() != 0)
        clearOtherDefaults(lists, id);
    state.insert("lists", lists);
    return withParams(true, QJsonArray{id});
}

SandboxResponse deleteTemplates(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isArray() || document.array().isEmpty())
        return withParams(false, {}, QStringLiteral("请求参数错误"));
    QJsonObject &state = gw.state(kArea);
    QJsonArray lists = state.value("lists").toArray();
    // Every id is checked before the first removal, so one parent-account or unknown id refuses
    // the whole batch and nothing is deleted.
    for (const QJsonValue &v : document.array()) {
        const QString id = v.toString();
        if (id.contains(QStringLiteral("_1")))
            return withParams(false, {}, QStringLiteral("不能删除母账号模板"));
        if (indexOfId(lists, id) < 0)
            return withParams(false, {}, QStringLiteral("模板不存在"));
    }
    // The index is looked up afresh for each id, because a removal shifts the templates behind it.
    for (const QJsonValue &v : document.array())
        lists.removeAt(indexOfId(lists, v.toString()));
    state.insert("lists", lists);
    return withParams(true, {});
}

} // namespace

// Sets the demo state and registers the four handlers. Calling it again would discard added
// templates and restart the ids at 100.
void sandboxRoutes_PrintTemplates(SandboxGateway &gateway)
{
    gateway.state(kArea) = initialState();
    gateway.addRoute(QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f30"), listTemplates);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f00"), addTemplate);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f20"), updateTemplate);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/f10"), deleteTemplates);
}
