// The sender and receiver address books of each account: add and upload
// (one "failuresList" entry per address), edit, and the batch delete. The
// identity checks of the address book (f10, f60, f61) are served by the
// security area, the field-mask description (f62) by the start-up area.
//
// State "addressBook":
//   books    user -> {"0": senders, "1": receivers}, each seqId -> address object
//   nextId   the next server id number
#include "SandboxGateway.h"

#include <QJsonArray>

namespace {

const QString kArea = QStringLiteral("addressBook");

QString userOf(const SandboxRequest &request, SandboxGateway &gw)
{
    return gw.userOfToken(QString::fromUtf8(request.header("token")));
}

QJsonObject book(SandboxGateway &gw, const QString &user, int type)
{
    return gw.state(kArea)
        .value("books")
        .toObject()
        .value(user)
        .toObject()
        .value(QString::number(type))
        .toObject();
}

void storeBook(SandboxGateway &gw, const QString &user, int type, const QJsonObject &entries)
{
    QJsonObject &s = gw.state(kArea);
    QJsonObject books = s.value("books").toObject();
    QJsonObject userBooks = books.value(user).toObject();
    userBooks.insert(QString::number(type), entries);
    books.insert(user, userBooks);
    s.insert("books", books);
}

bool sameEntry(const QJsonObject &a, const QJsonObject &b)
{
    return a.value("addresserName") == b.value("addresserName")
           && a.value("phone") == b.value("phone") && a.value("address") == b.value("address");
}

// Add and upload: a refused address gets a null "seqId" and the reason.
SandboxResponse addAddresses(const SandboxRequest &request, SandboxGateway &gw, int type)
{
    const QJsonArray submitted = QJsonDocument::fromJson(request.body).array();
    if (submitted.isEmpty())
        return SandboxResponse::fail(QStringLiteral("A0001"), QStringLiteral("参数错误"));
    const QString user = userOf(request, gw);
    QJsonObject entries = book(gw, user, type);
    QJsonArray results;
    for (const QJsonValue &value : submitted) {
        QJsonObject address = value.toObject();
        const QString local = address.value("localSeqId").toString();
        QString refusal;
        if (address.value("addresserName").toString().trimmed().isEmpty()
            || address.value("address").toString().trimmed().isEmpty())
            refusal = QStringLiteral("姓名和地址不能为空");
        for (auto it = entries.constBegin(); refusal.isEmpty() && it != entries.constEnd(); ++it)
            if (sameEntry(it.value().toObject(), address))
                refusal = QStringLiteral("地址已存在");
        if (!refusal.isEmpty()) {
            results.append(QJsonObject{
                {"localSeqId", local}, {"seqId", QJsonValue::Null}, {"errorMessage", refusal}});
            continue;
        }
        QJsonObject &s = gw.state(kArea);
        const int next = s.value("nextId").toInt(1);
        s.insert("nextId", next + 1);
        const QString id = QStringLiteral("AB%1").arg(next, 6, 10, QLatin1Char('0'));
        address.remove("localSeqId");
        address.insert("seqId", id);
        address.insert("addressType", type + 1);
        entries.insert(id, address);
        results.append(QJsonObject{{"localSeqId", local}, {"seqId", id}, {"errorMessage", ""}});
    }
    storeBook(gw, user, type, entries);
    return SandboxResponse::ok(QJsonObject{{"failuresList", results}});
}

SandboxResponse editAddress(const SandboxRequest &request, SandboxGateway &gw, int type)
{
    const QJsonObject address = request.jsonBody();
    const QString id = address.value("seqId").toString();
    const QString user = userOf(request, gw);
    QJsonObject entries = book(gw, user, type);
    if (id.isEmpty() || !entries.contains(id))
        return SandboxResponse::fail(QStringLiteral("A0404"), QStringLiteral("地址不存在"));
    QJsonObject stored = entries.value(id).toObject();
    for (auto it = address.constBegin(); it != address.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    if (type == 0 && stored.value("isDefault").toBool()) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QJsonObject other = it.value().toObject();
            other.insert("isDefault", false);
            *it = other;
        }
    }
    entries.insert(id, stored);
    storeBook(gw, user, type, entries);
    return SandboxResponse::ok();
}

// The batch delete: one {"seqId", "isSucceed"} per id, "0" for an unknown id.
SandboxResponse deleteAddresses(const SandboxRequest &request, SandboxGateway &gw, int type)
{
    const QJsonArray ids = QJsonDocument::fromJson(request.body).array();
    if (ids.isEmpty())
        return SandboxResponse::fail(QStringLiteral("A0001"), QStringLiteral("请选择要删除的地址"));
    const QString user = userOf(request, gw);
    QJsonObject entries = book(gw, user, type);
    QJsonArray results;
    for (const QJsonValue &value : ids) {
        const QString id = value.toString();
        const bool known = entries.contains(id);
        entries.remove(id);
        results.append(QJsonObject{{"seqId", id}, {"isSucceed", known ? "1" : "0"}});
    }
    storeBook(gw, user, type, entries);
    return SandboxResponse::ok(results);
}

} // namespace

void sandboxRoutes_AddressBook(SandboxGateway &gateway)
{
    gateway.state(kArea) = QJsonObject{{"books", QJsonObject{}}, {"nextId", 1}};
    const struct
    {
        int type;
        const char *add;
        const char *edit;
        const char *remove;
    } books[] = {{0, "f22", "f30", "f21"}, {1, "f43", "f50", "f42"}};
    const QString root = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/");
    for (const auto &b : books) {
        const int type = b.type;
        gateway.addRoute("POST", root + QLatin1String(b.add),
                         [type](const SandboxRequest &r, SandboxGateway &gw) {
                             return addAddresses(r, gw, type);
                         });
        gateway.addRoute("POST", root + QLatin1String(b.edit),
                         [type](const SandboxRequest &r, SandboxGateway &gw) {
                             return editAddress(r, gw, type);
                         });
        gateway.addRoute("POST", root + QLatin1String(b.remove),
                         [type](const SandboxRequest &r, SandboxGateway &gw) {
                             return deleteAddresses(r, gw, type);
                         });
    }
}
