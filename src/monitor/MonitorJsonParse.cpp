/*
 * Turns the bytes of a monitoring reply into values the page can store. parseEnvelope() unwraps a
 * reply down to its payload object and logs when it cannot; parseRouteList() walks an array of
 * route elements and appends records, taking shipment fields from the element itself and service
 * and fee fields from its nested "f0001Bo" object. The small readers at the top settle how a
 * missing key or a value of an unexpected type reads, so one odd field does not cost the whole
 * record. The parser keeps no data between calls; the masking digits are fetched from GlobalData.
 */
#include "MonitorJsonParse.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace {

void logError(const QString &text)
{
    CLIENT_LOG(LogLevel::kError, LogModule::kMonitor, text);
}

// A text, or a number as its digits (a waybill number sent as a number);
// null and other types read as empty.
QString text(const QJsonObject &o, const char *key)
{
    return jsonText(o.value(QLatin1String(key)));
}

// A string unchanged, a number as its decimal text, true/false as words.
QString anyText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return jsonNumberOrText(v);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Set exactly when the value is "1" (as text or as a number).
bool flag(const QJsonObject &o, const char *key)
{
    // Going through text() lets 1 and "1" count alike; a JSON true reads as an empty text there
    // and so leaves the flag off.
    return text(o, key) == QLatin1String("1");
}

// A whole number, as a JSON number or a text; anything else gives 0.
int integer(const QJsonObject &o, const char *key)
{
    return jsonInt(o.value(QLatin1String(key)), 0);
}

// "inputTime" / "barScanTm": a number or a string of digits.
QString timeText(const QJsonObject &o, const char *key)
{
    return MonitorJsonParse::msecsToText(jsonNumberOrText(o.value(QLatin1String(key))));
}

// Stored in Chinese whatever the interface language, like every stored
// value; the list shows it translated (QKXMonitorResultModel).
QString waybillTypeText(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return QString();
    // The fallback is -1 because 0 is a kind of its own: with 0, an unreadable value would be
    // stored as "母单".
    switch (jsonInt(v, -1)) {
    case 0:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorJsonParse", "母单"));
    case 1:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorJsonParse", "子单"));
    case 2:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorJsonParse", "签回单"));
    default:
        return QString();
    }
}

} // namespace

MonitorJsonParse *MonitorJsonParse::instance()
{
    // Created on the first call and never deleted, so it stays usable until the process ends;
    // C++11 makes the initialisation of a local static thread-safe.
    static MonitorJsonParse *parser = new MonitorJsonParse;
    return parser;
}

// A successful reply whose payload is {} also gives an empty object, without a log line, so the
// return value alone does not tell a caller whether the reply failed.
QJsonObject MonitorJsonParse::parseEnvelope(const QByteArray &body) const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        logError(QStringLiteral("[响应] JSON数据格式异常, ") + error.errorString());
        return QJsonObject();
    }
    if (!doc.isObject()) {
        logError(QStringLiteral("[响应] JSON数据格式异常"));
        return QJsonObject();
    }
    const QJsonObject envelope = doc.object();
    const QJsonValue success = envelope.value(QLatin1String("success"));
    // Only the JSON boolean true passes: the text "true" or the number 1 is handled as a failed
    // request.
    if (!success.isBool() || !success.toBool()) {
        logError(QStringLiteral("[响应] 请求失败, 错误码：%1， 错误信息：%2")
                     .arg(jsonNumberOrText(envelope.value(QLatin1String("errorCode"))),
                          jsonText(envelope.value(QLatin1String("errorMessage")))));
        return QJsonObject();
    }
    const QJsonValue obj = envelope.value(QLatin1String("obj"));
    // The payload may be JSON text inside the JSON: an obj of "{\"a\":1}" is parsed a second time
    // and gives the object with a = 1. fromJson() sets error anew, so the variable can be used
    // again.
    if (obj.isString()) {
        const QJsonDocument inner = QJsonDocument::fromJson(obj.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            logError(QStringLiteral("[响应] JSON数据格式异常, ") + error.errorString());
            return QJsonObject();
        }
        // A text such as "[1]" parses without an error and still is no object, hence the separate
        // test.
        if (!inner.isObject()) {
            logError(QStringLiteral("[响应] JSON数据格式异常 "));
            return QJsonObject();
        }
        return inner.object();
    }
    if (obj.isObject())
        return obj.toObject();
    // Reached when obj is missing, null, an array, a number or a boolean.
    logError(QStringLiteral("[响应] JSON数据格式异常 "));
    return QJsonObject();
}

QString MonitorJsonParse::freightAmount(const QString &feeText)
{
    // Takes the first part that holds the key in any letter case and returns what follows that
    // part's first "-": "insureFee-1.00,FreightFee-23.00" gives "23.00". The amount stays text and
    // is not checked to be a number.
    const QStringList parts = feeText.split(QLatin1Char(','));
    for (const QString &part : parts) {
        if (part.contains(QLatin1String("freightFee-"), Qt::CaseInsensitive))
            return part.mid(part.indexOf(QLatin1Char('-')) + 1);
    }
    return QString();
}

QString MonitorJsonParse::msecsToText(const QString &msecs)
{
    if (msecs.size() < 4)
        return QString();
    bool ok = false;
    const qint64 ms = msecs.toLongLong(&ok, 10);
    return millisToLocalText(ok ? ms : 0);
}

void MonitorJsonParse::parseRouteList(const QJsonArray &lists, QList<MonitorRecord> &out) const
{
    // Read once per call, so all records of one page are masked alike. Each digit hides one field:
    // 1 to 3 the sender's name, phone and address, 4 to 6 the receiver's name, phone and address
    // in the order 4, 5, 6; "25" hides both phones.
    const QString masks = GlobalData::instance()->childEncrypt();
    const auto masked = [&masks](char digit) { return masks.contains(QLatin1Char(digit)); };
    const bool mask1 = masked('1'), mask2 = masked('2'), mask3 = masked('3');
    const bool mask4 = masked('4'), mask5 = masked('5'), mask6 = masked('6');

    for (const QJsonValue &element : lists) {
        // An element that is not an object becomes an empty one and still appends a record, so out
        // grows by exactly lists.size().
        const QJsonObject o = element.toObject();
        const QJsonObject bo = o.value(QLatin1String("f0001Bo")).toObject();
        MonitorRecord r;
        r.waybillNo = text(o, "waybillNo");
        r.inputTime = timeText(o, "inputTime");
        r.opCode = text(o, "opCode");
        r.distName = text(o, "distName");
        r.barScanTm = timeText(o, "barScanTm");
        r.owsRemark = text(o, "owsRemark");
        r.waybillType = waybillTypeText(o.value(QLatin1String("waybillType")));
        // The mask goes in instead of the value, so the real text never enters the record, and a
        // masked field looks the same whether or not the reply had a value.
        r.deContact = mask1 ? nameMask() : text(o, "deContact");
        r.reCompany = text(o, "reCompany");
        r.reContact = mask4 ? nameMask() : text(o, "reContact");
        r.reAddress = mask6 ? addressMask() : text(o, "reAddress");
        r.reTel = mask5 ? phoneMask() : text(o, "reTel");
        r.barOptCode = text(o, "barOptCode");

        r.itemName = text(bo, "itemName");
        r.expressType = text(bo, "expressType");
        r.taxPayType = integer(bo, "taxPayType");
        r.actualWeight = text(bo, "actualWeight");
        r.parcelQuantity = integer(bo, "parcelQuantity");
        r.chargeableWeight = text(bo, "chargeableWeight");
        r.printFreightFee = freightAmount(text(bo, "printFreightFee"));
        r.isInsure = flag(bo, "isInsure");
        r.insureFee = anyText(bo, "insureFee");
        r.isCod = flag(bo, "isCod");
        r.codFee = anyText(bo, "codFee");
        r.codCardNo = text(bo, "codCardNo");
        r.standardPack = anyText(bo, "standardPack");
        r.individualityPack = anyText(bo, "individualityPack");
        r.fragileFee = anyText(bo, "fragileFee");
        r.otherFee = anyText(bo, "otherFee");
        r.isSelfPickup = flag(bo, "isSelfPickup");
        r.isReturnReceipt = flag(bo, "isReturnReceipt");
        r.returnTrackingNo = text(bo, "returnTrackingNo");
        r.isPolicy = flag(bo, "isPolicy");
        r.photoType = text(bo, "photoType");
        r.isPhotoVerification = flag(bo, "isPhotoVerification");
        r.isFragile = flag(bo, "isFragile");
        r.isBill = flag(bo, "isBill");
        r.isOverweight = flag(bo, "isOverweight");
        r.isMerge = flag(bo, "isMerge");
        r.overweightFee = anyText(bo, "overweightFee");
        r.isTimingDelivery = flag(bo, "isTimingDelivery");
        r.deliveryDate = text(bo, "deliveryDate");
        r.deliveryTime = text(bo, "deliveryTime");
        r.isMsg = flag(bo, "isMsg");
        r.isSms = flag(bo, "isSms");
        r.isWordSigin = flag(bo, "isWordSigin");
        r.isInstallation = text(bo, "isInstallation");
        r.installationType = text(bo, "installationType");
        r.payMethod = text(bo, "payMethod");
        if (mask2) {
            r.deTel = phoneMask();
        } else {
            r.deTel = text(bo, "deTel");
            // The second phone key is a stand-by for an empty first one; under masking neither is
            // read.
            if (r.deTel.isEmpty())
                r.deTel = text(bo, "dePhone");
        }
        r.deAddress = mask3 ? addressMask() : text(bo, "deAddress");
        out.append(r);
    }
}
