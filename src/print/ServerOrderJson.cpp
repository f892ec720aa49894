/*
 * Turns one JSON order object of the order service into the fields of an OrderRecord. The work
 * runs in a fixed order: readShared copies the keys that the converters have in common, the caller
 * then reads or overrides its own, finish builds the goods lines and renumbers child waybills, and
 * goodsSummary writes those lines as one text. All keys go through a Reader, which decides how
 * texts, counts, amounts and times are taken, so a key that is missing or of an odd type gives a
 * plain default instead of an error. The record's sender, receiver and service parts must exist
 * beforehand, since they are written through pointers.
 */
#include "ServerOrderJson.h"

#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "database/OrderRecord.h"
#include "platform/ChinaTime.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>

// The order and repetition of the digits do not matter: "25" and "525" both hide the two phone
// groups. The flags alone hide nothing, because readShared applies them only while active is set.
OrderMaskFlags OrderMaskFlags::fromDigits(const QString &digits, bool active)
{
    OrderMaskFlags f;
    f.active = active;
    f.senderContact = digits.contains(QLatin1Char('1'));
    f.senderPhone = digits.contains(QLatin1Char('2'));
    f.senderAddress = digits.contains(QLatin1Char('3'));
    f.receiverContact = digits.contains(QLatin1Char('4'));
    f.receiverPhone = digits.contains(QLatin1Char('5'));
    f.receiverAddress = digits.contains(QLatin1Char('6'));
    return f;
}

namespace {

// The masks have a fixed form, so a hidden value shows neither its length nor whether it was
// empty.
const QString kMaskedContact = QStringLiteral("***");
const QString kMaskedAddress = QStringLiteral("***省***市***区***街***号");
const QString kMaskedPhone = QStringLiteral("***********");

// Codes other than these three, the empty one included, pass through unchanged. flowOfCountries
// relies on this step having run, because it knows "HK", "MO" and "TW" but not the numbers.
QString countryCode(const QString &code)
{
    if (code == QLatin1String("852"))
        return QStringLiteral("HK");
    if (code == QLatin1String("853"))
        return QStringLiteral("MO");
    if (code == QLatin1String("886"))
        return QStringLiteral("TW");
    return code;
}

QString deliverySlot(const QString &code)
{
    static const char *const kSlots[] = {"09:00-11:00", "11:00-13:00", "13:00-15:00",
                                         "15:00-17:00", "17:00-19:00", "19:00-21:00"};
    bool ok = false;
    const int n = code.toInt(&ok);
    // Comparing with the number written back lets only the plain forms "1" to "6" through. "01"
    // parses as 1 but is not equal to "1", so it gives the empty text, and the range test keeps n
    // - 1 inside the table. "3" reads kSlots[2], "13:00-15:00".
    if (!ok || n < 1 || n > 6 || code != QString::number(n))
        return QStringLiteral("");
    return QString::fromLatin1(kSlots[n - 1]);
}

// The goods text of one line: name[code][attribute][number][price][unit]*count.
QString goodsText(const OrderGoodsRecord &line)
{
    // Empty parts leave out their brackets too, so a line with only a name, an attribute and no
    // count reads like "Cup[red]*1".
    QString text = line.name;
    for (const QString *part :
         {&line.code, &line.attribute, &line.goodsNo, &line.price, &line.unit}) {
        if (!part->isEmpty())
            text += QLatin1Char('[') + *part + QLatin1Char(']');
    }
    return text + QLatin1Char('*') + (line.count.isEmpty() ? QStringLiteral("1") : line.count);
}

} // namespace

namespace ServerOrderFields {

// m_o is a reference, so the JSON object must outlive the Reader and must not be a temporary. Keys
// changes only how number() treats fractions; choosing the key names is left to the caller.
Reader::Reader(const QJsonObject &o, Numbers numbers, Keys keys)
    : m_o(o), m_search(numbers == Numbers::Search), m_strictNumbers(keys == Keys::Grabbed)
{
}

QString Reader::text(const char *key) const
{
    // A text as it stands, a number as its digits (a waybill number, a post
    // code); null and other types read as empty.
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return jsonNumberOrText(v);
    return QStringLiteral("");
}

int Reader::number(const char *key) const
{
    // A JSON number, or a text that holds one (jsonNumberOrText): both are
    // the gateway's way of sending a count.
    bool ok = false;
    const double d = jsonNumber(m_o.value(QLatin1String(key)), &ok);
    if (!ok)
        return 0;
    // This test comes before the one for m_search, so for grabbed orders it decides whatever the
    // Numbers mode is. 2.0 gives 2 and 2.5 gives 0; nothing is rounded.
    if (m_strictNumbers)
        return d != std::floor(d) ? 0 : saturatedInt(d);
    // The search reading goes through 64 bits and is then narrowed to int, while the stored
    // reading is limited to int directly, so the two can differ for values outside the range of
    // int.
    return m_search ? int(saturatedInt64(d)) : saturatedInt(d);
}

QString Reader::numberText(const char *key) const
{
    // A missing or unreadable value gives "0" here, not the empty text that text() would give.
    return QString::number(number(key));
}

QString Reader::amount(const char *key) const
{
    const double value = jsonNumber(m_o.value(QLatin1String(key)));
    // For 12.50 the search reading gives "12.5" and the stored one "12.50"; a zero gives "0" and
    // "0.00".
    if (m_search)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::asprintf("%.2f", value);
}

QString Reader::rawText(const char *key) const
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    // Passing through an integer gives a millisecond count as plain digits without exponent or
    // fraction, which time() needs to parse it and creationTime() needs to take its last three
    // digits. Other JSON types give a null text, which callers notice as empty or as a failed
    // parse.
    if (v.isDouble())
        return QString::number(saturatedInt64(v.toDouble()));
    return QString();
}

QString Reader::time(const char *key) const
{
    // A time the gateway sends as a text is China time.
    const QJsonValue v = m_o.value(QLatin1String(key));
    // 19 is the length of "yyyy-MM-dd hh:mm:ss". A present-day millisecond count has 13 digits, so
    // a count sent as a text fails this test and is parsed as a number below. A long text that
    // toLocalText cannot read also goes on, fails to parse and counts as 0 milliseconds.
    if (v.isString() && v.toString().trimmed().size() >= 19) {
        const QString local = ChinaTime::toLocalText(v.toString());
        if (!local.isNull())
            return local.left(19);
    }
    bool ok = false;
    qint64 ms = 0;
    if (m_search) {
        ms = rawText(key).toLongLong(&ok);
    } else {
        // An unsigned parse refuses a negative count, which then reads as 0, where the search
        // branch accepts it. The limit on the next line keeps a count too large for qint64 from
        // turning into a negative time.
        const qulonglong count = rawText(key).toULongLong(&ok);
        ok = ok && count <= qulonglong(std::numeric_limits<qint64>::max());
        ms = ok ? qint64(count) : 0;
    }
    return millisToLocalText(ok ? ms : 0);
}

QString Reader::creationTime(const char *key) const
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isString() && v.toString().trimmed().size() >= 19) {
        // Some gateways give back the time the client sent, as it sent it:
        // China time, stored in this machine's zone.
        const QString local = ChinaTime::toLocalText(v.toString());
        // Unlike time(), the text is returned uncut, so milliseconds that toLocalText gives are
        // kept.
        if (!local.isNull())
            return local;
    }
    // time() stops at whole seconds, so the milliseconds are taken from the count's own digits:
    // 1700000000123 ends in ".123". Time zones do not alter that part.
    return time(key) + QLatin1Char('.') + rawText(key).right(3);
}

QString Reader::creationTimeAtGateway(const char *key) const
{
    // The gateway reads the times a client sends as China time and gives
    // them back as that instant, or as the text it was sent. That text is
    // kept as it stands: whoever compares it reads it (and checks it) then.
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isString()) {
        const QString sent = v.toString().trimmed();
        // Position 10 is the gap between date and time, and testing the size first keeps at(10) in
        // range. A text with another separator there goes on to the number parse, fails it and
        // gives a null text.
        if (sent.size() >= 19 && sent.at(10) == QLatin1Char(' '))
            return sent;
    }
    bool ok = false;
    const qint64 ms = rawText(key).toLongLong(&ok);
    // There is no fallback to 0 milliseconds as in time(): an unreadable value stays empty and
    // cannot be mistaken for a real instant.
    if (!ok)
        return QString();
    return ChinaTime::textOfMSecs(ms, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

} // namespace ServerOrderFields

// Fills the record from the keys that the converters share. The key names follow keys and the
// number reading follows numbers. Fields whose keys a grabbed order lacks are skipped, not
// cleared, so they keep what the record held before the call.
void ServerOrderFields::readShared(OrderRecord &r, const QJsonObject &order,
                                   const OrderMaskFlags &mask, Numbers numbers, Keys keys)
{
    const Reader j(order, numbers, keys);
    const bool grabbed = keys == Keys::Grabbed;
    OrderAddressRecord &de = *r.sender;
    OrderAddressRecord &re = *r.receiver;
    OrderServiceRecord &service = *r.service;

    if (!grabbed)
        r.waybillOrderFlow = j.number("orderType");
    de.country = countryCode(j.text("deCountry"));
    de.mail = j.text(grabbed ? "deEmail" : "deMail");
    de.postCode = j.text(grabbed ? "deZipCode" : "dePostCode");
    re.country = countryCode(j.text("reCountry"));
    re.mail = j.text(grabbed ? "reEmail" : "reMail");
    re.postCode = j.text(grabbed ? "reZipCode" : "rePostCode");
    service.taxPayType = j.numberText("taxPayType");
    service.taxAccount = j.text("taxSetAccounts");
    service.currency = j.text("currency");
    service.declarationBatch = j.text("customsBatchs");
    service.declareService = j.text("customsService");
    // Both fields take the one key "customsService".
    service.customsService = service.declareService;
    service.signConfirm = j.numberText("isSignConfirm");
    service.itemOrigin = j.text("sourceArea");
    de.taxNo = j.text(grabbed ? "deTax" : "deTaxNo");
    re.taxNo = j.text(grabbed ? "reTax" : "reTaxNo");
    re.certType = j.text("orderCertType");
    re.certNo = j.text("orderCertNo");
    if (!grabbed)
        r.nqpOrderId = j.text("nqpOrderId");
    // These parts must be read before the two streets below, which put them in front of
    // "deAddress" and "reAddress". For other orders the province, city and district fields are
    // left as they were.
    if (grabbed) {
        de.province = j.text("deProvince");
        de.city = j.text("deCity");
        de.district = j.text("deDist");
        re.province = j.text("reProvince");
        re.city = j.text("reCity");
        re.district = j.text("reDist");
    }
    // The grab service sends the street alone; the stored address leads with
    // province, city and district.
    const QString deStreet = grabbed ? de.province + de.city + de.district + j.text("deAddress")
                                     : j.text("deAddress");
    const QString reStreet = grabbed ? re.province + re.city + re.district + j.text("reAddress")
                                     : j.text("reAddress");

    // Contact data, hidden group by group for a restricted account.
    const bool m = mask.active;
    // A mask replaces the value even when the order holds none. One phone flag covers both tel and
    // phone of its side.
    de.contact = m && mask.senderContact ? kMaskedContact : j.text("deContact");
    de.address = m && mask.senderAddress ? kMaskedAddress : deStreet;
    de.tel = m && mask.senderPhone ? kMaskedPhone : j.text("deTel");
    de.phone = m && mask.senderPhone ? kMaskedPhone : j.text("dePhone");
    re.contact = m && mask.receiverContact ? kMaskedContact : j.text("reContact");
    re.address = m && mask.receiverAddress ? kMaskedAddress : reStreet;
    re.tel = m && mask.receiverPhone ? kMaskedPhone : j.text("reTel");
    re.phone = m && mask.receiverPhone ? kMaskedPhone : j.text("rePhone");

    de.company = j.text("deCompany");
    de.fullAddress = j.text("originCode");
    re.company = j.text("reCompany");
    re.fullAddress = j.text("destCode");
    r.orderId = j.text("orderId");
    r.waybillNo = j.text("waybillNo");
    // This copy must be taken before finish(), which puts the mother's number into waybillNo for a
    // child waybill. The child's own number then remains only here.
    r.routeWaybillNo = r.waybillNo;
    r.printStatus = j.number("printStatus");
    if (!grabbed) {
        r.orderSource = j.text("orderSource");
        r.waybillStatus = j.text("waybillStatus");
        // The local row that sent the order, when the gateway kept it: its
        // seq_id as a text or a number; anything else names no row.
        r.submitSerial = jsonText(order.value(QStringLiteral("temporaryId"))).trimmed();
        // The two creation times differ on purpose of use: this one stays in China time, while
        // createTime below is in this machine's zone. On a machine set to UTC the second is eight
        // hours earlier.
        r.submitCreateTime = j.creationTimeAtGateway("createTime");
    }
    r.createTime = j.creationTime("createTime");
    r.templateId = j.text("templateId");
    r.templateName = j.text("templateName");
    r.waybillType = j.number("waybillType");
    r.parentWaybill = j.text("parentWaybill");
    // The item texts are stored as they come, and finish() builds the goods lines from them, so
    // they must be in the record before it runs.
    r.itemId = j.text("itemId");
    r.itemName = j.text("itemName");
    r.itemCount = j.text("itemCount");
    r.itemPrice = j.text("itemPrice");
    r.itemAttr = j.text("itemAttr");
    r.itemType = j.text("itemType");
    r.itemNo = j.text("itemNo");
    r.itemUnit = j.text("itemUnit");
    r.itemMsg = j.text("itemMsg");
    r.senderSign = j.text("senderSign");
    r.sendTime = j.text("sendTime");
    r.senderRemark = j.text("senderRemark");
    r.parcelQuantity = j.number("parcelQuantity");
    r.payMethod = j.text("payMethod");
    r.actualWeight = j.text("actualWeight");
    r.chargeableWeight = j.text("chargeableWeight");
    r.expressType = j.text("expressType");
    r.isInsure = j.text("isInsure");
    r.insureFee = j.amount("insureFee");
    // Fees go through amount() and therefore always hold a number, while the flags around them are
    // texts and may be empty. The cash-on-delivery fee is not read here; orderFromServerJson takes
    // it when isCod is "1".
    r.isCod = j.text("isCod");
    r.codCardNo = j.text("codCardNo");
    r.standardPack = j.amount("standardPack");
    r.individualityPack = j.amount("individualityPack");
    r.fragileFee = j.amount("fragileFee");
    r.isSelfPickup = j.text("isSelfPickup");
    r.isReturnReceipt = j.text("isReturnReceipt");
    r.returnTrackingNo = j.text("returnTrackingNo");
    r.isEleacceptance = j.text("isEleacceptance");
    r.isPolicy = j.text("isPolicy");
    r.photoType = j.text("photoType");
    r.isPhotoVerification = j.text("isPhotoVerification");
    r.isFresh = j.text("isFresh");
    r.isFragile = j.text("isFragile");
    r.isBill = j.text("isBill");
    r.isOverweight = j.text("isOverweight");
    r.isMerge = j.text("isMerge");
    r.overweightFee = j.amount("overweightFee");
    r.cargoLength = j.text("cargoLength");
    r.cargoWidth = j.text("cargoWidth");
    r.cargoHeight = j.text("cargoHeight");
    r.cargoVolume = j.text("cargoVolume");
    r.isInstallation = j.text("isInstallation");
    r.installationType = j.text("installationType");
    r.custField1 = j.text(grabbed ? "attr001" : "custField1");
    r.custField2 = j.text(grabbed ? "attr002" : "custField2");
    r.custField3 = j.text(grabbed ? "attr003" : "custField3");
    r.custField4 = j.text(grabbed ? "attr004" : "custField4");
    r.custField5 = j.text(grabbed ? "attr005" : "custField5");
    r.isDelivered = j.text("isDelivered");
    r.isTimingDelivery = j.text("isTimingDelivery");
    r.shipmentsTime = j.text("shipmentsTime");
    r.shipmentsStatus = j.text("shipmentsStatus");
    r.logisticsProvider = j.text("logisticsProvider");
    r.isMsg = j.text("isMsg");
    r.isSms = j.text("isSms");
    // The lookup matches key names exactly, so this spelling is part of the format being read.
    r.isPwdSign = j.text("isWordSigin");
    r.serSeqId = j.text("seqId");

    // The routing-label block (the two-dimension code is each converter's own).
    r.proCode = j.text("proCode");
    r.destRouteLabel = j.text("destRouteLabel");
    r.destTeamCode = j.text("destTeamCode");
    r.codingMapping = j.text("codingMapping");
    r.sourceTransferCode = j.text("sourceTransferCode");
    r.abFlag = j.text("abFlag");
    r.codingMappingOut = j.text("codingMappingOut");
    r.printIcon = j.text("printIcon");
    r.xbFlag = j.text("xbFlag");
    r.sourceCityCode = j.text("sourceCityCode");
    r.sourceDeptCode = j.text("sourceDeptCode");
    r.sourceTeamCode = j.text("sourceTeamCode");
    r.destCityCode = j.text("destCityCode");
    r.destDeptCode = j.text("destDeptCode");
    r.destDeptCodeMapping = j.text("destDeptCodeMapping");
    r.destTeamCodeMapping = j.text("destTeamCodeMapping");
    r.destTransferCode = j.text("destTransferCode");
    r.proName = j.text("proName");
    r.cargoTypeCode = j.text("cargoTypeCode");
    r.limitTypeCode = j.text("limitTypeCode");
    r.expressTypeCode = j.text("expressTypeCode");
    r.printFlag = j.text("printFlag");

    // QJsonObject gives an undefined value for a missing key, and isNull() is false for that. So
    // in a grabbed order an explicit null is stored empty, while a missing key goes through
    // numberText() and gives "0".
    service.warmZone = grabbed && order.value(QLatin1String("temperatureArea")).isNull()
                           ? QStringLiteral("")
                           : j.numberText("temperatureArea");
    r.nqpRemark = j.text("nqpRemark");
    service.podModelAddress = j.text("podModelAddress");
    // Only the text or number 1 switches this on. A JSON true reads as empty in text() and leaves
    // it off.
    service.freshService = j.text("freshService") == QLatin1String("1");
    service.topayPreferential = j.text("topayPreferentialService") == QLatin1String("1");
    service.topayPreferentialCustcode = j.text("topayPreferentialCustcode");
}

// Runs after the item texts, waybillType and both waybill numbers are set, since it derives from
// them. For child "B" of mother "A", waybillNo becomes "A", parentWaybill is cleared and
// routeWaybillNo still holds "B". The type becomes 0 as well, so a second call would not move the
// numbers again.
void ServerOrderFields::finish(OrderRecord &r)
{
    r.buildGoodsFromItemTexts();

    // A child waybill is stored under its mother's number.
    if (r.waybillType == 1) {
        r.waybillType = 0;
        r.waybillNo = r.parentWaybill;
        r.parentWaybill.clear();
    }
}

// "CN" with "HK" gives 1, and "CN" with "US" gives 2 in either direction. An empty country counts
// as mainland only in the first test, as it is not in the second list: empty with "CN" gives 0,
// but empty with "HK" gives 2.
int ServerOrderFields::flowOfCountries(const QString &de, const QString &re)
{
    static const QStringList mainland{QStringLiteral("CN"), QStringLiteral("中国"),
                                      QStringLiteral("中国内地"), QString()};
    static const QStringList greaterChina{
        QStringLiteral("CN"),       QStringLiteral("中国台湾"), QStringLiteral("台湾"),
        QStringLiteral("中国香港"), QStringLiteral("香港"),     QStringLiteral("中国澳门"),
        QStringLiteral("澳门"),     QStringLiteral("中国内地"), QStringLiteral("中国"),
        QStringLiteral("TW"),       QStringLiteral("MO"),       QStringLiteral("HK")};
    if (mainland.contains(de) && mainland.contains(re))
        return 0;
    if (greaterChina.contains(de))
        return greaterChina.contains(re) ? 1 : 2;
    return 2;
}

QString ServerOrderFields::goodsSummary(const OrderRecord &r)
{
    QString text;
    for (const auto &line : r.goods)
        text += goodsText(*line) + QLatin1Char(',');
    // Drops the comma after the last line. With no goods lines the text is empty and chop() does
    // nothing.
    text.chop(1);
    return text;
}

// Reads an order in the Stored number mode. readShared comes first because several steps below
// replace or depend on what it wrote: the dimensions, the flow, the creation time, the payment
// method and the cash-on-delivery flag.
void orderFromServerJson(OrderRecord &r, const QJsonObject &order, const OrderMaskFlags &mask,
                         const ServerOrderOptions &options)
{
    ServerOrderFields::readShared(r, order, mask, ServerOrderFields::Numbers::Stored);
    if (options.numericDimensions) {
        const auto dimension = [&order](const char *key) {
            const QJsonValue v = order.value(QLatin1String(key));
            // Only a JSON number counts: 12 gives "12.0" and 12.345 gives "12.3", but the text
            // "12" gives "0.0".
            return v.isDouble() ? QString::number(v.toDouble(), 'f', 1) : QStringLiteral("0.0");
        };
        r.cargoLength = dimension("cargoLength");
        r.cargoWidth = dimension("cargoWidth");
        r.cargoHeight = dimension("cargoHeight");
        r.cargoVolume = dimension("cargoVolume");
    }
    const ServerOrderFields::Reader j(order, ServerOrderFields::Numbers::Stored);
    // Replaces the flow taken from "orderType". The countries are already converted by readShared
    // at this point, as flowOfCountries needs.
    if (options.flowFromCountries)
        r.waybillOrderFlow =
            ServerOrderFields::flowOfCountries(r.sender->country, r.receiver->country);
    if (!options.createTimeMillis)
        r.createTime = j.time("createTime");

    // Where this reading differs from the search pages'.
    r.orderStatus = j.numberText("orderStatus");
    // The test keeps printTime as it was when the key is missing or null; time() would otherwise
    // turn the lack of a value into the text for 0 milliseconds. The call time below is guarded
    // the same way.
    if (!j.rawText("printTime").isEmpty())
        r.printTime = j.time("printTime");
    r.commitTime = j.time("inputTime");
    r.isReceipted = j.text("isReceipted");
    // The card of a monthly payment: the account's own or a third party's.
    if (r.payMethod == QLatin1String("1"))
        r.payCard = j.text("customerCode");
    else if (r.payMethod == QLatin1String("4"))
        r.payCard = j.text("thirdPayCustCode");
    // For other orders codFee keeps the value it had, just as payCard does for payment methods
    // other than "1" and "4".
    if (r.isCod == QLatin1String("1"))
        r.codFee = j.amount("codFee");
    // Parsing and writing the date back lets only real calendar days through: a 30 February gives
    // the empty text.
    const QDate date = QDate::fromString(j.text("deliveryDate"), QStringLiteral("yyyy-MM-dd"));
    r.deliveryDate =
        date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    r.deliveryTime = deliverySlot(j.text("deliveryTime"));
    r.freightFee = j.text("printFreightFee");
    // Each apostrophe becomes a double quote, so {'k':'v'} turns into {"k":"v"}; an apostrophe
    // inside a value is changed as well.
    r.twoDimensionCode = j.text("twoDimensionCode").replace(QLatin1Char('\''), QLatin1Char('"'));
    r.allWaybillNo = j.text("allWaybillNo");
    r.applySpecialDeliveryTypeCode(j.text("specialDeliveryTypeCode"));
    r.hkRemoteFeePayer = j.number("hkRemoteFeePayer");
    if (options.readCallTime && !j.rawText("callTime").isEmpty())
        r.callTime = j.time("callTime");

    // Must come before the summary, which is written from the goods lines that finish() builds,
    // and after the fields above, which it reads.
    ServerOrderFields::finish(r);

    // The goods text of the lines just built.
    r.itemText = ServerOrderFields::goodsSummary(r);
}

// With the default options the flow comes from "orderType", the creation time keeps its
// milliseconds, the dimensions stay texts and the call time is read.
void orderFromServerJson(OrderRecord &r, const QJsonObject &order, const OrderMaskFlags &mask)
{
    orderFromServerJson(r, order, mask, ServerOrderOptions());
}
