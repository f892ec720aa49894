// The sender and receiver address books of each account: add and upload
// (one "failuresList" entry per address), edit, the batch delete, the
// synchronisation (f51: the changes since the client's last time, in pages)
// and the links of the blank import templates (f32 sender, f44 receiver) and
// of the import error workbook (f45, spelled "tiUserAddres"). The identity
// checks of the address book (f10, f60, f61) are served by the security area,
// the field-mask description (f62) by the start-up area.
//
// State "addressBook":
//   books         user -> {"0": senders, "1": receivers}, each seqId -> address
//                 object, with "updatedAt" (seconds) of its last change
//   deleted       user -> [{"seqId", "at"}] of the deleted entries
//   stamp         the newest change time handed out
//   sentDate      the newest "date" a synchronisation handed out; every later
//                 change is stamped after it, so a client that asks from that
//                 date on gets it, even in the same second
//   now           when set, the gateway's clock in seconds (tests pin it)
//   nextId        the next server id number
//   syncPageSize  addresses per page of the synchronisation (100)
//
// Faults of the add and upload answer, switched on in the state (true):
//   refuseUnsent  "failuresList" also refuses the local id one above the
//                 highest the request sent, which the request did not name
//   sameIdForAll  every address the request adds is given the same new
//                 server id; the book keeps the last of them under it
//   keepDuplicates  an address equal to one the book holds is stored again
//                 under a new id instead of being refused "地址已存在"
//   sameWithoutBlanks  two addresses are the same when name, phone and
//                 address agree with their blanks taken out: an address that
//                 differs from one the book holds only in its blanks is
//                 refused "地址已存在", and the synchronisation lists the
//                 book's copy as it is (not as the client would key it)
// A reply held past the client's end, or lost after the gateway took the
// addresses, is a SandboxFault on the path (delay, dropConnection): the
// route has acted before either applies.
#include "SandboxGateway.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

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

qint64 nowSeconds(SandboxGateway &gw)
{
    const QJsonValue pinned = gw.state(kArea).value("now");
    return pinned.isDouble() ? qint64(pinned.toDouble()) : QDateTime::currentSecsSinceEpoch();
}

// A change time: the gateway's seconds, later than every earlier change and
// than every "date" a synchronisation has handed out.
qint64 nextStamp(SandboxGateway &gw)
{
    QJsonObject &s = gw.state(kArea);
    const qint64 stamp = std::max({nowSeconds(gw), qint64(s.value("stamp").toDouble()) + 1,
                                   qint64(s.value("sentDate").toDouble()) + 1});
    s.insert("stamp", double(stamp));
    return stamp;
}

QString newId(SandboxGateway &gw)
{
    QJsonObject &s = gw.state(kArea);
    const int next = s.value("nextId").toInt(1);
    s.insert("nextId", next + 1);
    return QStringLiteral("AB%1").arg(next, 6, 10, QLatin1Char('0'));
}

void noteDeleted(SandboxGateway &gw, const QString &user, const QString &id)
{
    QJsonObject &s = gw.state(kArea);
    QJsonObject deleted = s.value("deleted").toObject();
    QJsonArray list = deleted.value(user).toArray();
    list.append(QJsonObject{{"seqId", id}, {"at", double(nextStamp(gw))}});
    deleted.insert(user, list);
    s.insert("deleted", deleted);
}

// Two entries are the same when name, phone and address agree; this is the
// three as one text (JSON keeps them apart).
QString entryKey(const QJsonObject &entry, bool withoutBlanks = false)
{
    QJsonArray key{entry.value("addresserName"), entry.value("phone"), entry.value("address")};
    if (withoutBlanks)
        for (int i = 0; i < key.size(); ++i)
            key[i] = key.at(i).toString().remove(QRegularExpression(QStringLiteral("\\s")));
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}


// Add and upload: a refused address gets a null "seqId" and the reason.
SandboxResponse addAddresses(const SandboxRequest &request, SandboxGateway &gw, int type)
{
    const QJsonArray submitted = QJsonDocument::fromJson(request.body).array();
    if (submitted.isEmpty())
        return SandboxResponse::fail(QStringLiteral("A0001"), QStringLiteral("参数错误"));
    const QString user = userOf(request, gw);
    QJsonObject entries = book(gw, user, type);
    // The book's entries by what makes two the same, read once a request:
    // a large book answers in one pass, not one pass an entry.
    const bool withoutBlanks = gw.state(kArea).value("sameWithoutBlanks").toBool();
    QSet<QString> present;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        present.insert(entryKey(it.value().toObject(), withoutBlanks));
    const bool sameIdForAll = gw.state(kArea).value("sameIdForAll").toBool();
    const bool keepDuplicates = gw.state(kArea).value("keepDuplicates").toBool();
    QString sharedId;
    qint64 highestLocal = 0;
    QJsonArray results;
    for (const QJsonValue &value : submitted) {
        QJsonObject address = value.toObject();
        const QString local = address.value("localSeqId").toString();
        highestLocal = std::max(highestLocal, local.toLongLong());
        QString refusal;
        if (address.value("addresserName").toString().trimmed().isEmpty()
            || address.value("address").toString().trimmed().isEmpty())
            refusal = QStringLiteral("姓名和地址不能为空");
        else if (present.contains(entryKey(address, withoutBlanks)) && !keepDuplicates)
            refusal = QStringLiteral("地址已存在");
        if (!refusal.isEmpty()) {
            results.append(QJsonObject{
                {"localSeqId", local}, {"seqId", QJsonValue::Null}, {"errorMessage", refusal}});
            continue;
        }
        if (sameIdForAll && sharedId.isEmpty())
            sharedId = newId(gw);
        const QString id = sameIdForAll ? sharedId : newId(gw);
        address.remove("localSeqId");
        address.insert("seqId", id);
        address.insert("addressType", type + 1);
        address.insert("updatedAt", double(nextStamp(gw)));
        present.insert(entryKey(address, withoutBlanks));
        entries.insert(id, address);
        results.append(QJsonObject{{"localSeqId", local}, {"seqId", id}, {"errorMessage", ""}});
    }
    if (gw.state(kArea).value("refuseUnsent").toBool())
        results.append(QJsonObject{{"localSeqId", QString::number(highestLocal + 1)},
                                   {"seqId", QJsonValue::Null},
                                   {"errorMessage", QStringLiteral("地址不合法")}});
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
    stored.insert("updatedAt", double(nextStamp(gw)));
    if (type == 0 && stored.value("isDefault").toBool()) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QJsonObject other = it.value().toObject();
            if (!other.value("isDefault").toBool())
                continue;
            other.insert("isDefault", false);
            other.insert("updatedAt", double(nextStamp(gw)));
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
        if (known)
            noteDeleted(gw, user, id);
        results.append(QJsonObject{{"seqId", id}, {"isSucceed", known ? "1" : "0"}});
    }
    storeBook(gw, user, type, entries);
    return SandboxResponse::ok(results);
}

// An address as the synchronisation sends it: numbers where the gateway
// keeps numbers ("isDefault" 0/1, "addressType" 1/2), no change time.
QJsonObject syncedAddress(QJsonObject address)
{
    const QJsonValue isDefault = address.value("isDefault");
    address.insert("isDefault",
                   isDefault.isBool() ? (isDefault.toBool() ? 1 : 0) : isDefault.toInt());
    address.remove("updatedAt");
    return address;
}

// f51: {"userId", "lastTime", "pageNum"}. The addresses changed after
// lastTime (all of them when it is empty) in pages of syncPageSize, the ids
// deleted after it on the first page, and "date" beside the envelope: the
// time to send as lastTime next. Nothing changed: "obj" is {}.
SandboxResponse syncAddresses(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject body = request.jsonBody();
    if (!body.value("pageNum").isDouble() || !body.value("lastTime").isString())
        return SandboxResponse::fail(QStringLiteral("A0001"), QStringLiteral("参数错误"));
    const QString user = userOf(request, gw);
    const QString last = body.value("lastTime").toString();
    const qint64 since = last.isEmpty() ? -1 : last.left(10).toLongLong();
    QJsonArray changed;
    for (int type = 0; type < 2; ++type) {
        const QJsonObject entries = book(gw, user, type);
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            const QJsonObject address = it.value().toObject();
            if (qint64(address.value("updatedAt").toDouble()) > since)
                changed.append(syncedAddress(address));
        }
    }
    QJsonArray deleted;
    const QJsonArray gone = gw.state(kArea).value("deleted").toObject().value(user).toArray();
    for (const QJsonValue &value : gone)
        if (qint64(value.toObject().value("at").toDouble()) > since)
            deleted.append(value.toObject().value("seqId").toString());

    const qint64 date = std::max(nowSeconds(gw), qint64(gw.state(kArea).value("stamp").toDouble()));
    QJsonObject &s = gw.state(kArea);
    s.insert("sentDate", double(std::max(date, qint64(s.value("sentDate").toDouble()))));
    QJsonObject obj;
    if (!changed.isEmpty() || !deleted.isEmpty()) {
        const int size = std::max(1, s.value("syncPageSize").toInt(100));
        const int pageNum = std::max(1, body.value("pageNum").toInt());
        const int pages = (changed.size() + size - 1) / size;
        QJsonArray lists;
        for (int i = (pageNum - 1) * size; i < changed.size() && i < pageNum * size; ++i)
            lists.append(changed.at(i));
        obj.insert("updateDatas",
                   QJsonObject{{"pageNum", pageNum}, {"pages", pages}, {"lists", lists}});
        obj.insert("deleteDatas", pageNum == 1 ? deleted : QJsonArray());
    }
    SandboxResponse response = SandboxResponse::ok(obj);
    QJsonObject envelope = QJsonDocument::fromJson(response.body).object();
    envelope.insert("date", QString::number(date));
    response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return response;
}

// The workbooks whose links f32, f44 and f45 hand out.
const struct
{
    const char *path;
    const char *file;
} kWorkbooks[] = {{"/kx_nqp_sysbar/tiUserAddress/f32", "address_sender_template.xls"},
                  {"/kx_nqp_sysbar/tiUserAddress/f44", "address_receiver_template.xls"},
                  {"/kx_nqp_sysbar/tiUserAddres/f45", "addressbooks_error.xls"}};

QByteArray workbookFile(const char *name)
{
    QFile file(QStringLiteral(NQP_SANDBOX_WORKBOOK_DIR "/gateway/") + QLatin1String(name));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    qWarning("sandbox gateway: workbook %s not found", name);
    return QByteArray("workbook ") + name;
}

} // namespace

QString sandboxAddressBookPut(SandboxGateway &gateway, const QString &user, int addressType,
                              QJsonObject address)
{
    QJsonObject entries = book(gateway, user, addressType);
    QString id = address.value("seqId").toString();
    if (id.isEmpty())
        id = newId(gateway);
    address.insert("seqId", id);
    address.insert("addressType", addressType + 1);
    address.insert("updatedAt", double(nextStamp(gateway)));
    entries.insert(id, address);
    storeBook(gateway, user, addressType, entries);
    return id;
}

bool sandboxAddressBookRemove(SandboxGateway &gateway, const QString &user, int addressType,
                              const QString &id)
{
    QJsonObject entries = book(gateway, user, addressType);
    if (!entries.contains(id))
        return false;
    entries.remove(id);
    storeBook(gateway, user, addressType, entries);
    noteDeleted(gateway, user, id);
    return true;
}

void sandboxRoutes_AddressBook(SandboxGateway &gateway)
{
    gateway.state(kArea) = QJsonObject{{"books", QJsonObject{}},
                                       {"deleted", QJsonObject{}},
                                       {"stamp", 0},
                                       {"nextId", 1},
                                       {"syncPageSize", 100}};
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f51"), syncAddresses);
    for (const auto &w : kWorkbooks) {
        const QString name = QLatin1String(w.file);
        if (!gateway.hasFile(name))
            gateway.addFile(name, workbookFile(w.file));
        gateway.addRoute("GET", QLatin1String(w.path),
                         [name](const SandboxRequest &, SandboxGateway &gw) {
                             return SandboxResponse::ok(gw.url(QStringLiteral("/files/") + name));
                         });
    }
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
