/*
 * Turns the gateway's address-book replies into values for the callers and builds the bodies and
 * log text of the requests. Some parse methods refuse a reply with an "error" key, others one with
 * a non-empty "errorMessage"; the lenient ones read what is there, since Qt gives empty objects
 * and arrays for unreadable JSON. An upload goes out through addBody() with each row's seq_id as
 * localSeqId, and readUploadAnswer() or parseCommitEntries() uses that number in the reply to tie
 * server ids and refusals to local rows. Nothing is remembered between calls.
 */
#include "AddressBookJson.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"

namespace {
const QString kFormatError = QStringLiteral("[响应] JSON数据格式错误：");

QString textOf(const QJsonValue &value)
{
    return jsonText(value);
}
} // namespace

AddressBookJsonParse *AddressBookJsonParse::instance()
{
    static AddressBookJsonParse parser;
    return &parser;
}

bool AddressBookJsonParse::parseReplyObject(const QByteArray &body, QJsonObject &out) const
{
    if (body.isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook, kFormatError + error.errorString());
        return false;
    }
    if (!doc.isObject()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook, kFormatError);
        return false;
    }
    const QJsonObject root = doc.object();
    // The mere presence of the key refuses the reply, even when its value is null or empty.
    if (root.contains(QStringLiteral("error"))) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook,
                   QStringLiteral("[响应] ")
                       + root.value(QStringLiteral("error")).toVariant().toString());
        return false;
    }
    out = root;
    return true;
}

// Takes at most one name from each piece between markers. For "[F70Bo(fieldName=phone, x=1),
// F70Bo(fieldName=address, x=2)]" the first piece is "[" and is dropped; the other two give phone
// and address, each read from the equals sign to the next comma.
QStringList AddressBookJsonParse::maskFieldsFromText(const QString &text)
{
    QStringList names;
    QStringList pieces = text.split(QStringLiteral("F70Bo"), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeFirst();
    for (const QString &piece : qAsConst(pieces)) {
        const QStringList items = piece.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &item : items) {
            if (item.contains(QStringLiteral("fieldName")) && item.contains(QLatin1Char('='))) {
                names.append(item.mid(item.indexOf(QLatin1Char('=')) + 1).trimmed());
                break;
            }
        }
    }
    return names;
}

// Text without any marker still counts as success and replaces fields with an empty list. Only an
// unusable reply or an empty "obj" returns false, and fields is then left alone.
bool AddressBookJsonParse::parseMaskFields(const QByteArray &body, QStringList &fields) const
{
    QJsonObject root;
    if (!parseReplyObject(body, root))
        return false;
    const QString text = textOf(root.value(QStringLiteral("obj")));
    if (text.isEmpty()) {
        CLIENT_LOG(LogLevel::kRun, LogModule::kAddressBook,
                   QStringLiteral("[响应] 解析通讯录加密失败，obj字段内容为空！"));
        return false;
    }
    fields = maskFieldsFromText(text);
    return true;
}

QString AddressBookJsonParse::objText(const QByteArray &body) const
{
    QJsonObject root;
    if (!parseReplyObject(body, root))
        return QString();
    return textOf(root.value(QStringLiteral("obj")));
}

bool AddressBookJsonParse::checkedObject(const QByteArray &body, QJsonObject &out) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook, kFormatError + error.errorString());
        return false;
    }
    if (!doc.isObject()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook, kFormatError);
        return false;
    }
    // Filled before the message check, so out holds the whole reply even when a message makes the
    // method return false.
    out = doc.object();
    const QString message = textOf(out.value(QStringLiteral("errorMessage")));
    if (!message.isEmpty()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kAddressBook, QStringLiteral("[响应] ") + message);
        return false;
    }
    return true;
}

bool AddressBookJsonParse::parseSuccess(const QByteArray &body) const
{
    QJsonObject root;
    if (!checkedObject(body, root))
        return false;
    return root.value(QStringLiteral("success")).toBool(false);
}

bool AddressBookJsonParse::parseResult(const QByteArray &body, QString &failureText) const
{
    QJsonObject root;
    const bool readable = checkedObject(body, root);
    const bool success = readable && root.value(QStringLiteral("success")).toBool(false);
    if (!success) {
        const QJsonObject any = QJsonDocument::fromJson(body).object();
        failureText = textOf(any.value(QStringLiteral("errorMessage")));
    }
    return success;
}

// An unreadable body or a missing list gives an empty array, so both maps stay as they were, just
// as for an "error" reply. Despite its name, failuresList also carries the entries that got a
// server id.
void AddressBookJsonParse::parseCommitReply(const QByteArray &body, QMap<QString, QString> &stored,
                                            QMap<QString, QString> &refused) const
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (root.contains(QStringLiteral("error")))
        return;
    parseCommitEntries(root.value(QStringLiteral("obj"))
                           .toObject()
                           .value(QStringLiteral("failuresList"))
                           .toArray(),
                       stored, refused);
}

// Adds to the maps without clearing them, so answers can be gathered over several calls. Each
// branch removes the local id from the other map, so an id handled here ends up in one map only
// and its last entry wins.
void AddressBookJsonParse::parseCommitEntries(const QJsonArray &entries,
                                              QMap<QString, QString> &stored,
                                              QMap<QString, QString> &refused)
{
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString local = textOf(entry.value(QStringLiteral("localSeqId")));
        if (local.isEmpty())
            continue;
        // The isNull() test below holds only for an explicit null. When the key is absent, value()
        // gives an undefined value, and the entry takes the stored branch even if it has a reason.
        const QJsonValue server = entry.value(QStringLiteral("seqId"));
        const QString reason = textOf(entry.value(QStringLiteral("errorMessage")));
        // A refusal says why; an entry without an id and without a reason
        // is no answer and leaves its row waiting (an empty id).
        if (server.isNull() && !reason.isEmpty()) {
            stored.remove(local);
            refused.insert(local, reason);
        } else {
            refused.remove(local);
            stored.insert(local, textOf(server));
        }
    }
}

// The text is cleared first so that none survives from an earlier call. A reply with an "error"
// key fails with that empty text; only "errorMessage" can fill it.
bool AddressBookJsonParse::parseEditReply(const QByteArray &body, QString &failureText) const
{
    failureText.clear();
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (root.contains(QStringLiteral("error")))
        return false;
    const bool success = root.value(QStringLiteral("success")).toBool(false);
    if (!success)
        failureText = textOf(root.value(QStringLiteral("errorMessage")));
    return success;
}

// ---------------------------------------------------------------- messages

namespace AddressBookMessages {

QString addPath(int addressType)
{
    return addressType == 0 ? QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f22")
                            : QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
}

// Must split the address types just as addPath() does, or deletions would go to the other book.
QString deletePath(int addressType)
{
    return addressType == 0 ? QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f21")
                            : QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f42");
}

// Add sends the local seq_id as text under localSeqId, the key by which replies are matched to
// rows. Edit sends user_id under seqId, the key that carries server ids in replies. A field
// changed here must change in addBody() too, which writes the Add form by hand.
QJsonObject addressObject(const sAddressInfo &info, int addressType, Form form)
{
    QJsonObject o;
    if (form == Form::Add)
        o.insert(QStringLiteral("localSeqId"), QString::number(info.seq_id));
    else
        o.insert(QStringLiteral("seqId"), info.user_id);
    o.insert(QStringLiteral("addresserName"), info.addresser_name);
    o.insert(QStringLiteral("compant"), info.compant);
    o.insert(QStringLiteral("phone"), info.phone);
    o.insert(QStringLiteral("mobile"), info.mobile);
    o.insert(QStringLiteral("countryName"), info.country_name);
    o.insert(QStringLiteral("provinceName"), info.province_name);
    o.insert(QStringLiteral("cityName"), info.city_name);
    o.insert(QStringLiteral("districtName"), info.district_name);
    // street_info wins when it is set and address is the fallback. addBody() and logEntry() choose
    // the same way, so the log describes the street that was sent.
    o.insert(QStringLiteral("address"),
             info.street_info.isEmpty() ? info.address : info.street_info);
    o.insert(QStringLiteral("remark"), info.remark);
    if (addressType == 0)
        o.insert(QStringLiteral("isDefault"), info.is_default);
    o.insert(QStringLiteral("email"), info.email);
    o.insert(QStringLiteral("postalCode"), info.post_code);
    o.insert(QStringLiteral("taxNo"), info.serial_code);
    o.insert(QStringLiteral("certType"), info.id_type);
    o.insert(QStringLiteral("certNo"), info.id_number);
    return o;
}

namespace {

// A JSON string as Qt's writer escapes it: the quote, the backslash, the
// control characters and a lone surrogate; everything else as UTF-8.
void appendJsonText(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QChar *chars = text.constData();
    const int size = text.size();
    int wide = -1; // the start of a run of characters past ASCII
    for (int i = 0; i < size; ++i) {
        const ushort u = chars[i].unicode();
        // Characters past ASCII are gathered into a run and converted in one go when something
        // else or the end closes it. In "aé" followed by a line feed, the a is copied, é opens a
        // run at index 1, and the line feed at index 2 first flushes the run as the bytes c3 a9,
        // then writes its own escape.
        if (u >= 0x80 && !QChar::isSurrogate(u)) {
            if (wide < 0)
                wide = i;
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            if (wide < 0)
                wide = i;
            // Skips the low half of the pair, which the next turn would otherwise take for a lone
            // surrogate.
            ++i;
            continue;
        }
        if (wide >= 0) {
            out += QStringView(chars + wide, i - wide).toUtf8();
            wide = -1;
        }
        if (u >= 0x80) {
            // A lone surrogate, as its code.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(u >> shift) & 0xf];
            continue;
        }
        if (u >= 0x20 && u != '"' && u != '\\') {
            out += char(u);
            continue;
        }
        out += '\\';
        switch (u) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            // u is below 0x20 here, so the first two of the four digits are zero: 0x1f ends in
            // 001f.
            out += "u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    if (wide >= 0)
        out += QStringView(chars + wide, size - wide).toUtf8();
    out += '"';
}

// The key is copied as it is, so it must be plain ASCII with nothing to escape. Each field leaves
// a comma behind, and the caller cuts the one after the last field.
void appendJsonField(QByteArray &out, const char *key, const QString &value)
{
    out += '"';
    out += key;
    out += "\":";
    appendJsonText(out, value);
    out += ',';
}

} // namespace

QByteArray addBody(const QList<sAddressInfo> &rows, int addressType)
{
    QByteArray out;
    out.reserve(rows.size() * 512 + 2);
    out += '[';
    for (const sAddressInfo &info : rows) {
        // The keys in the order Qt's objects keep them (sorted), as
        // addressObject() makes them for Form::Add.
        out += '{';
        appendJsonField(out, "address",
                        info.street_info.isEmpty() ? info.address : info.street_info);
        appendJsonField(out, "addresserName", info.addresser_name);
        appendJsonField(out, "certNo", info.id_number);
        appendJsonField(out, "certType", info.id_type);
        appendJsonField(out, "cityName", info.city_name);
        appendJsonField(out, "compant", info.compant);
        appendJsonField(out, "countryName", info.country_name);
        appendJsonField(out, "districtName", info.district_name);
        appendJsonField(out, "email", info.email);
        if (addressType == 0)
            out += info.is_default ? "\"isDefault\":true," : "\"isDefault\":false,";
        appendJsonField(out, "localSeqId", QString::number(info.seq_id));
        appendJsonField(out, "mobile", info.mobile);
        appendJsonField(out, "phone", info.phone);
        appendJsonField(out, "postalCode", info.post_code);
        appendJsonField(out, "provinceName", info.province_name);
        appendJsonField(out, "remark", info.remark);
        appendJsonField(out, "taxNo", info.serial_code);
        out.chop(1);
        out += "},";
    }
    // Without rows the last byte is the opening bracket, and cutting it would spoil the empty
    // array "[]".
    if (!rows.isEmpty())
        out.chop(1);
    out += ']';
    return out;
}

// Rests on the gateway's wording: a reason containing the phrase for "address already exists"
// keeps the row in readUploadAnswer(), while any other refusal lists it as removed.
bool isPresentAtGateway(const QString &reason)
{
    return reason.contains(QStringLiteral("地址已存在"));
}

// Works in passes, because duplicates show only once the whole list is read: entries are grouped
// by row, rows named once are judged, and then ids that one row alone uses are stored. If 5, 6 and
// 7 were sent and the answer gives them ids A, A and B, shared becomes 2 and only 7 is stored.
UploadAnswer readUploadAnswer(const QJsonArray &failuresList, const QVector<int> &sent)
{
    UploadAnswer answer;
    const QSet<int> page(sent.cbegin(), sent.cend());
    QMap<int, QList<QJsonObject>> byRow;
    for (const QJsonValue &value : failuresList) {
        const QJsonObject entry = value.toObject();
        bool number = false;
        // toInt() sets number to false for empty or non-numeric text, and such an entry counts as
        // foreign like one for a row outside the page.
        const int local =
            textOf(entry.value(QStringLiteral("localSeqId"))).trimmed().toInt(&number);
        if (!number || !page.contains(local)) {
            ++answer.foreign;
            continue;
        }
        byRow[local] << entry;
    }
    QMap<int, QString> ids;
    QHash<QString, int> idUses;
    for (auto it = byRow.cbegin(); it != byRow.cend(); ++it) {
        if (it.value().size() > 1) {
            // Counts entries, not rows: a row named three times adds 3, and none of its entries is
            // used.
            answer.repeated += it.value().size();
            continue;
        }
        const QJsonObject &entry = it.value().first();
        const QJsonValue server = entry.value(QStringLiteral("seqId"));
        const QString reason = textOf(entry.value(QStringLiteral("errorMessage")));
        // A reason beside a non-null id does not refuse the row; the id is read below.
        if (server.isNull() && !reason.isEmpty()) {
            if (isPresentAtGateway(reason))
                answer.kept.insert(it.key(), reason);
            else
                answer.removed.insert(it.key(), reason);
            continue;
        }
        // An entry without an id is no answer about its row.
        const QString id = textOf(server);
        if (id.isEmpty())
            continue;
        ids.insert(it.key(), id);
        ++idUses[id];
    }
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        if (idUses.value(it.value()) > 1)
            ++answer.shared;
        else
            answer.stored.insert(it.key(), it.value());
    }
    return answer;
}

// Five elements with a pageSize of 2 give pages of 2, 2 and 1. The early return also keeps a zero
// pageSize away from the remainder, where it would divide by zero.
QList<QJsonArray> splitPages(const QJsonArray &all, int pageSize)
{
    QList<QJsonArray> pages;
    if (pageSize <= 0)
        return pages;
    for (int i = 0; i < all.size(); ++i) {
        if (i % pageSize == 0)
            pages.append(QJsonArray());
        pages.last().append(all.at(i));
    }
    return pages;
}

// The division drops the remainder: ten characters show three, and a street of one or two shows
// none.
QString maskStreet(const QString &street)
{
    return street.left(street.size() / 3) + QStringLiteral("****");
}

QString logEntry(const sAddressInfo &info)
{
    const QString phone = info.phone.isEmpty() ? info.mobile : info.phone;
    const QString street = info.street_info.isEmpty() ? info.address : info.street_info;
    // All four texts go in through one arg() call, so a "%2" inside a name stays text; chained
    // calls would take it for a placeholder.
    return QStringLiteral("[%1,%2,%3,%4],")
        .arg(info.addresser_name, ClientLog::maskedPhone(phone), maskStreet(street),
             info.country_name);
}

// A broken body simply gives no entries. errorMessage may be null, and it is written only when
// there are no entries; otherwise it keeps its old value.
QList<DeleteResult> parseDeleteReply(const QByteArray &body, QString *errorMessage)
{
    QList<DeleteResult> results;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonArray entries = root.value(QStringLiteral("obj")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        results.append(DeleteResult{textOf(entry.value(QStringLiteral("seqId"))),
                                    jsonInt(entry.value(QStringLiteral("isSucceed"))) == 1});
    }
    if (entries.isEmpty() && errorMessage)
        *errorMessage = textOf(root.value(QStringLiteral("errorMessage")));
    return results;
}

QStringList deletedIds(const QByteArray &body)
{
    QStringList ids;
    for (const DeleteResult &result : parseDeleteReply(body, nullptr))
        if (result.succeeded && !result.serverId.isEmpty())
            ids << result.serverId;
    return ids;
}

} // namespace AddressBookMessages
