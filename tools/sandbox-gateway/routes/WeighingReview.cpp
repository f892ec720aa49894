// The weighing records the gateway keeps (weightService f20, by time range and
// filters, or by waybill numbers) and the customs-clearance service: the
// shipments whose receivers' identity pictures customs wants (f10) and the
// upload of those pictures (f20).
//
// Weighing records come from state("weighing")[<user>]["weighings"], which
// f19 fills. The shipments live in state("customs")[<user>]:
//   "shipments": objects as f10 lists them ("seqId", "waybillNo", "orderId",
//                "deArea", "reArea", "uploadStatus", "customerCode",
//                "certType", "certNo", "reContact", "phone", "orderTime",
//                "uploadTime", "remark"); an accepted picture sets
//                "uploadStatus" 1, "uploadTime" and the remark "已上传"
//   "pictures":  seqId -> the last JPEG received for it (Base64)
//   "refuse":    seqIds whose pictures the gateway turns down
//   "idsAsNumbers": when true, the upload's results name a seqId of digits
//                as a JSON number, as the gateway may
#include "SandboxGateway.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QSet>

namespace {

const QString kWeighBase = QStringLiteral("/kx_nqp_toolbox/weightService/");
const QString kCustomsBase = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/");

// The unnamed namespace keeps this helper and shanghaiMs private to the file, so they do not
// collide with those of the same names in the weighing routes.
QString userOf(const SandboxRequest &request, SandboxGateway &gw)
{
    return gw.userOfToken(QString::fromUtf8(request.header("token")));
}

// A text the client sent, read as China time whatever this process's zone
// (date and time apart: a wall time this zone skips is still China's).
qint64 shanghaiMs(const QString &text)
{
    // An unreadable text gives -1 here, not the 0 of the weighing routes' version, because callers
    // must tell it from a real time and test for < 0. Empty text fails too, which makes the time
    // ranges below mandatory.
    const QString t = text.trimmed();
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"));
    if (t.size() != 19 || t.at(10) != QLatin1Char(' ') || !date.isValid() || !time.isValid())
        return -1;
    return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600).toMSecsSinceEpoch();
}

// A millisecond count sent as a number or as a numeric text.
qint64 msOf(const QJsonValue &v)
{
    // Both forms occur in the stored data: the sample shipment 7002 has its orderTime as text, the
    // others as numbers. Null or unreadable text gives 0.
    if (v.isDouble())
        return qint64(v.toDouble());
    return v.toString().toLongLong();
}

// Optional filter texts must be JSON strings, as the client sends them.
bool textKey(const QJsonObject &body, const char *key, QString *value)
{
    // A missing key is fine and gives empty text, which the callers take as "no filter". A key
    // that is present but null, a number or otherwise no string returns false and leaves *value
    // untouched.
    const QJsonValue v = body.value(QLatin1String(key));
    if (v.isUndefined()) {
        value->clear();
        return true;
    }
    if (!v.isString())
        return false;
    *value = v.toString();
    return true;
}

// ---- weighing records ----

SandboxResponse weighings(const SandboxRequest &request, SandboxGateway &gw)
{
    // Reads the stored records without adding an entry for the account. A user who has not used
    // the weighing routes yet gets an empty list, not an error.
    const QJsonArray stored = gw.state(QStringLiteral("weighing"))
                                  .value(userOf(request, gw))
                                  .toObject()
                                  .value("weighings")
                                  .toArray();
    const QJsonObject body = request.jsonBody();
    QJsonArray out;
    // Waybill numbers take precedence: when the key is present, the time range and the other
    // filters are not even read. An empty array is allowed and finds nothing.
    if (body.contains("waybillNos")) {
        const QJsonValue numbers = body.value("waybillNos");
        if (!numbers.isArray() || numbers.toArray().size() > 50)
            return SandboxResponse::fail("0100", QStringLiteral("运单号不能超过50个"));
        // A set makes a repeated number harmless: the record still appears once. Repeats do count
        // towards the limit of 50 above, which is tested on the array.
        QSet<QString> wanted;
        for (const QJsonValue &n : numbers.toArray()) {
            if (!n.isString())
                return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
            wanted.insert(n.toString());
        }
        for (const QJsonValue &v : stored)
            if (wanted.contains(v.toObject().value("waybillNo").toString()))
                out.append(v);
    } else {
        QString start, end, card, employee, way, light, result;
        if (!textKey(body, "inputStartTime", &start) || !textKey(body, "inputEndTime", &end)
            || !textKey(body, "custCode", &card) || !textKey(body, "employee", &employee)
            || !textKey(body, "weightType", &way) || !textKey(body, "isVolumnWeight", &light)
            || !textKey(body, "opResult", &result))
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        // Both ends are required in this branch, since a missing one reads as empty text and
        // becomes -1.
        const qint64 from = shanghaiMs(start);
        const qint64 to = shanghaiMs(end);
        if (from < 0 || to < 0)
            return SandboxResponse::fail("0101", QStringLiteral("称重时间格式错误"));
        for (const QJsonValue &v : stored) {
            const QJsonObject w = v.toObject();
            // The range is tested on the time the client gave, not on when the gateway took the
            // record, and both ends are included. A record whose time f19 could not read holds 0,
            // so an ordinary recent range misses it, while a search by waybill still finds it.
            const qint64 at = msOf(w.value("clientOpDate"));
            if (at < from || at > to)
                continue;
            // Each filter counts only when its text is not empty, and all that are given must
            // match. The last three compare as ints, as f19 stored them: opResult "1" finds
            // accepted weighings and "0" refused ones.
            if ((!card.isEmpty() && w.value("custCode").toString() != card)
                || (!employee.isEmpty() && w.value("employee").toString() != employee)
                || (!way.isEmpty() && w.value("weightType").toInt() != way.toInt())
                || (!light.isEmpty() && w.value("isVolumnWeight").toInt() != light.toInt())
                || (!result.isEmpty() && w.value("opResult").toInt() != result.toInt()))
                continue;
            out.append(w);
        }
    }
    // Every record carries the time the gateway took it.
    for (int i = 0; i < out.size(); ++i) {
        // toObject() returns a copy, so the changed record has to be written back into out. The
        // stored record is not touched, and opDate is added to the listing only.
        QJsonObject w = out.at(i).toObject();
        if (!w.contains("opDate"))
            w.insert("opDate", w.value("inputOpDate"));
        out[i] = w;
    }
    return sandboxListPage(request, out, 100);
}

// ---- customs pictures ----

QJsonObject shipment(int id, const QString &waybill, const QString &deArea, const QString &reArea,
                     int uploaded, const QString &certType, const QString &name,
                     const QString &phone, const QJsonValue &orderTime,
                     const QJsonValue &uploadTime)
{
    // Several fields are derived from the id and type: 7001 with "ID" gives order "LT7001" and
    // certificate "H01234561", and 7002 with "PASSPORT" gives "E76547002". The remark follows the
    // uploaded flag, so status and remark agree from the start.
    return QJsonObject{
        {"seqId", QString::number(id)},
        {"waybillNo", waybill},
        {"orderId", QStringLiteral("LT%1").arg(id)},
        {"deArea", deArea},
        {"reArea", reArea},
        {"uploadStatus", uploaded},
        {"customerCode", QStringLiteral("7551234567")},
        {"certType", certType},
        {"certNo", certType == QLatin1String("ID") ? QStringLiteral("H0123456%1").arg(id % 10)
                                                   : QStringLiteral("E7654%1").arg(id)},
        {"reContact", name},
        {"phone", phone},
        {"orderTime", orderTime},
        {"uploadTime", uploadTime},
        {"remark", uploaded ? QStringLiteral("已上传") : QStringLiteral("待上传证件")}};
}

// Creates the account's sample shipments on first use and returns a copy. A caller that changes it
// must insert the whole object back, as uploadPictures does.
QJsonObject customsState(SandboxGateway &gw, const QString &user)
{
    QJsonObject &area = gw.state(QStringLiteral("customs"));
    if (!area.contains(user)) {
        // Sample times are set relative to the first request and then stay fixed. The orders lie
        // 24 to 27 hours before it, so a search range has to reach back that far to list them all.
        const qint64 day = sandboxNowMSecs() - 24 * 3600 * 1000LL;
        QJsonObject s;
        s["shipments"] = QJsonArray{
            shipment(7001, "KX3000000001", "CN", "852", 0, "ID", QStringLiteral("陈嘉欣"),
                     "85261234567", double(day), QJsonValue()),
            shipment(7002, "KX3000000002", "CN", "853", 0, "PASSPORT", QStringLiteral("梁文杰"),
                     "85366123456", QString::number(day - 3600000), QJsonValue()),
            shipment(7003, "KX3000000003", "852", "886", 1, "ID", QStringLiteral("林志明"),
                     "886912345678", double(day - 7200000), QString::number(day)),
            shipment(7004, "KX3000000004", "CN", "852", 0, "OTHER", QStringLiteral("何美玲"),
                     "85290001234", double(day - 10800000), QJsonValue())};
        s["pictures"] = QJsonObject();
        // Starts empty, so no picture is turned down for its owner until a seqId is put here.
        s["refuse"] = QJsonArray();
        area.insert(user, s);
    }
    return area.value(user).toObject();
}

SandboxResponse shipments(const SandboxRequest &request, SandboxGateway &gw)
{
    const QJsonObject s = customsState(gw, userOf(request, gw));
    const QJsonObject body = request.jsonBody();
    QString status, start, end;
    if (!textKey(body, "uploadStatus", &status) || !textKey(body, "startTime", &start)
        || !textKey(body, "endTime", &end))
        return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
    // The order time range is required, with both ends included, and applies even when a search
    // key is given.
    const qint64 from = shanghaiMs(start);
    const qint64 to = shanghaiMs(end);
    if (from < 0 || to < 0)
        return SandboxResponse::fail("0101", QStringLiteral("下单时间格式错误"));
    // At most one search key, an array of texts.
    QString key;
    QSet<QString> wanted;
    // The first key found is remembered, so a second one, or a value that is no array, fails the
    // request. An empty array still sets the key, and then nothing matches, unlike leaving the key
    // out, which lists everything in range.
    for (const char *k : {"waybillNo", "orderId", "customerCode", "certNo"}) {
        if (!body.contains(QLatin1String(k)))
            continue;
        const QJsonValue v = body.value(QLatin1String(k));
        if (!key.isEmpty() || !v.isArray())
            return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
        key = QLatin1String(k);
        for (const QJsonValue &n : v.toArray()) {
            if (!n.isString())
                return SandboxResponse::fail("0100", QStringLiteral("请求参数错误"));
            wanted.insert(n.toString());
        }
    }
    QJsonArray out;
    for (const QJsonValue &v : s.value("shipments").toArray()) {
        const QJsonObject o = v.toObject();
        const qint64 at = msOf(o.value("orderTime"));
        if (at < from || at > to)
            continue;
        if (!status.isEmpty() && o.value("uploadStatus").toInt() != status.toInt())
            continue;
        // The accepted key names are also the field names of a shipment, so the key can be used
        // directly to look up the value. The match is on the whole text.
        if (!key.isEmpty() && !wanted.contains(o.value(key).toString()))
            continue;
        out.append(o);
    }
    return sandboxListPage(request, out, 50);
}

// Keeps each picture that decodes as a JPEG; answers one result per object.
SandboxResponse uploadPictures(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString user = userOf(request, gw);
    QJsonObject s = customsState(gw, user);
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    // One or two objects are taken per request; an unreadable body, an empty array or a third
    // object fails it before anything is changed.
    if (!document.isArray() || document.array().isEmpty() || document.array().size() > 2)
        return SandboxResponse::fail("0100", QStringLiteral("每次最多上传2张图片"));
    QJsonArray list = s.value("shipments").toArray();
    QJsonObject pictures = s.value("pictures").toObject();
    const QJsonArray refuse = s.value("refuse").toArray();
    QJsonArray results;
    const qint64 now = sandboxNowMSecs();
    for (const QJsonValue &v : document.array()) {
        // An element that is no object becomes an empty one, with an empty id, and ends up with
        // its own failure result instead of failing the whole request.
        const QJsonObject o = v.toObject();
        const QString id = o.value("seqId").toString();
        // With the abort option any character outside the Base64 alphabet gives an empty array,
        // which is reported as a bad picture. A prefix such as "data:image/jpeg;base64," is
        // therefore refused, not skipped.
        const QByteArray bytes = QByteArray::fromBase64(o.value("image").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        int at = -1;
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).toObject().value("seqId").toString() == id)
                at = i;
        QString message;
        // The first failure decides the message. The limit is 307200 bytes (300 × 1024) after
        // decoding, not the length of the text, and it is tested before the JPEG is decoded, so an
        // oversized picture costs no decoding.
        if (at < 0)
            message = QStringLiteral("运单不存在");
        else if (bytes.isEmpty() || bytes.size() > 307200
                 || QImage::fromData(bytes, "JPEG").isNull())
            message = QStringLiteral("图片格式错误");
        else if (refuse.contains(id))
            message = QStringLiteral("证件信息与收件人不一致");
        const bool ok = message.isEmpty();
        bool digits = false;
        const qint64 n = id.toLongLong(&digits);
        // The same rule as idValue in the weighing routes: the switch is on, the text survives the
        // round trip through a number, and a double holds it exactly. "7001" becomes 7001; an
        // empty or unknown non-numeric id goes back as text.
        const bool asNumber = digits && s.value("idsAsNumbers").toBool() && n >= 0
                              && n < (qint64(1) << 53) && QString::number(n) == id;
        // In the result uploadStatus is a bool, while the shipment row keeps an int. uploadTime is
        // null when the picture was not accepted.
        QJsonObject result{{"seqId", asNumber ? QJsonValue(double(n)) : QJsonValue(id)},
                           {"message", ok ? QStringLiteral("上传成功") : message},
                           {"uploadStatus", ok},
                           {"uploadTime", ok ? QJsonValue(double(now)) : QJsonValue()}};
        results.append(result);
        // Only an accepted picture changes the data, so a failed new upload leaves an earlier
        // picture and the row's status as they were. If both objects name the same seqId and both
        // pass, the second picture replaces the first.
        if (ok) {
            pictures.insert(id, QString::fromLatin1(bytes.toBase64()));
            QJsonObject row = list.at(at).toObject();
            // The row reads as the uploaded ones do: no picture is awaited.
            row["uploadStatus"] = 1;
            row["uploadTime"] = double(now);
            row["remark"] = QStringLiteral("已上传");
            list[at] = row;
        }
    }
    // list and pictures are copies, so both must go back into s, and s into the gateway's state,
    // for the upload to last. Other keys of the account, such as "refuse", are carried along in s.
    s["shipments"] = list;
    s["pictures"] = pictures;
    gw.state(QStringLiteral("customs")).insert(user, s);
    // The request succeeds even if each picture failed; the outcome is in the per-object results,
    // which keep the order of the request.
    return SandboxResponse::ok(results);
}

} // namespace

// The code f20 is used twice, which works because the two services have different base paths. The
// first route also shares its base with the weighing routes and must not reuse one of their paths.
void sandboxRoutes_WeighingReview(SandboxGateway &gateway)
{
    gateway.addRoute("POST", kWeighBase + "f20/{page}/{size}", weighings);
    gateway.addRoute("POST", kCustomsBase + "f10/{page}/{size}", shipments);
    gateway.addRoute("POST", kCustomsBase + "f20", uploadPictures);
}
