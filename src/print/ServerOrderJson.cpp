#include "ServerOrderJson.h"

#include "database/OrderRecord.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QStringList>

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

const QString kMaskedContact = QStringLiteral("***");
const QString kMaskedAddress = QStringLiteral("***省***市***区***街***号");
const QString kMaskedPhone = QStringLiteral("***********");

class Reader
{
public:
    explicit Reader(const QJsonObject &o) : m_o(o) {}

    // Only JSON strings; anything else is empty.
    QString text(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        return v.isString() ? v.toString() : QStringLiteral("");
    }
    int number(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        return v.isDouble() ? int(qint32(v.toDouble())) : 0;
    }
    QString numberText(const char *key) const { return QString::number(number(key)); }
    QString amount(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        return QString::asprintf("%.2f", v.isDouble() ? v.toDouble() : 0.0);
    }
    // The value's text: the digits of a number, the text of a string.
    QString rawText(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(qint64(v.toDouble()));
        return QString();
    }
    // Milliseconds since the epoch as local "yyyy-MM-dd hh:mm:ss".
    QString time(const char *key) const
    {
        bool ok = false;
        qulonglong ms = rawText(key).toULongLong(&ok);
        if (!ok)
            ms = 0;
        return QDateTime::fromSecsSinceEpoch(qint64(ms / 1000))
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

private:
    const QJsonObject &m_o;
};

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
    if (!ok || n < 1 || n > 6 || code != QString::number(n))
        return QStringLiteral("");
    return QString::fromLatin1(kSlots[n - 1]);
}

// The goods text of one line: name[code][attribute][number][price][unit]*count.
QString goodsText(const OrderGoodsRecord &line)
{
    QString text = line.name;
    for (const QString *part :
         {&line.code, &line.attribute, &line.goodsNo, &line.price, &line.unit}) {
        if (!part->isEmpty())
            text += QLatin1Char('[') + *part + QLatin1Char(']');
    }
    return text + QLatin1Char('*') + (line.count.isEmpty() ? QStringLiteral("1") : line.count);
}

} // namespace

void orderFromServerJson(OrderRecord &r, const QJsonObject &order, const OrderMaskFlags &mask)
{
    const Reader j(order);
    OrderAddressRecord &de = *r.sender;
    OrderAddressRecord &re = *r.receiver;
    OrderServiceRecord &service = *r.service;

    r.waybillOrderFlow = j.number("orderType");
    de.country = countryCode(j.text("deCountry"));
    de.mail = j.text("deMail");
    de.postCode = j.text("dePostCode");
    re.country = countryCode(j.text("reCountry"));
    re.mail = j.text("reMail");
    re.postCode = j.text("rePostCode");
    service.taxPayType = j.numberText("taxPayType");
    service.taxAccount = j.text("taxSetAccounts");
    service.currency = j.text("currency");
    service.declarationBatch = j.text("customsBatchs");
    service.declareService = j.text("customsService");
    service.customsService = service.declareService;
    service.signConfirm = j.numberText("isSignConfirm");
    service.itemOrigin = j.text("sourceArea");
    de.taxNo = j.text("deTaxNo");
    re.taxNo = j.text("reTaxNo");
    re.certType = j.text("orderCertType");
    re.certNo = j.text("orderCertNo");
    r.nqpOrderId = j.text("nqpOrderId");

    // Contact data, hidden group by group for a restricted account.
    const bool m = mask.active;
    de.contact = m && mask.senderContact ? kMaskedContact : j.text("deContact");
    de.address = m && mask.senderAddress ? kMaskedAddress : j.text("deAddress");
    de.tel = m && mask.senderPhone ? kMaskedPhone : j.text("deTel");
    de.phone = m && mask.senderPhone ? kMaskedPhone : j.text("dePhone");
    re.contact = m && mask.receiverContact ? kMaskedContact : j.text("reContact");
    re.address = m && mask.receiverAddress ? kMaskedAddress : j.text("reAddress");
    re.tel = m && mask.receiverPhone ? kMaskedPhone : j.text("reTel");
    re.phone = m && mask.receiverPhone ? kMaskedPhone : j.text("rePhone");

    de.company = j.text("deCompany");
    de.fullAddress = j.text("originCode");
    re.company = j.text("reCompany");
    re.fullAddress = j.text("destCode");
    r.orderId = j.text("orderId");
    r.waybillNo = j.text("waybillNo");
    r.routeWaybillNo = r.waybillNo;
    r.printStatus = j.number("printStatus");
    r.orderSource = j.text("orderSource");
    r.orderStatus = j.numberText("orderStatus");
    if (!j.rawText("printTime").isEmpty())
        r.printTime = j.time("printTime");
    r.waybillStatus = j.text("waybillStatus");
    r.createTime = j.time("createTime") + QLatin1Char('.') + j.rawText("createTime").right(3);
    r.commitTime = j.time("inputTime");
    r.templateId = j.text("templateId");
    r.templateName = j.text("templateName");
    r.waybillType = j.number("waybillType");
    r.parentWaybill = j.text("parentWaybill");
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
    r.isReceipted = j.text("isReceipted");
    r.parcelQuantity = j.number("parcelQuantity");
    r.payMethod = j.text("payMethod");
    // The card of a monthly payment: the account's own or a third party's.
    if (r.payMethod == QLatin1String("1"))
        r.payCard = j.text("customerCode");
    else if (r.payMethod == QLatin1String("4"))
        r.payCard = j.text("thirdPayCustCode");
    r.actualWeight = j.text("actualWeight");
    r.chargeableWeight = j.text("chargeableWeight");
    r.expressType = j.text("expressType");
    r.isInsure = j.text("isInsure");
    r.insureFee = j.amount("insureFee");
    r.isCod = j.text("isCod");
    if (r.isCod == QLatin1String("1"))
        r.codFee = j.amount("codFee");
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
    r.custField1 = j.text("custField1");
    r.custField2 = j.text("custField2");
    r.custField3 = j.text("custField3");
    r.custField4 = j.text("custField4");
    r.custField5 = j.text("custField5");
    r.isDelivered = j.text("isDelivered");
    r.isTimingDelivery = j.text("isTimingDelivery");
    const QDate date = QDate::fromString(j.text("deliveryDate"), QStringLiteral("yyyy-MM-dd"));
    r.deliveryDate =
        date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    r.deliveryTime = deliverySlot(j.text("deliveryTime"));
    r.shipmentsTime = j.text("shipmentsTime");
    r.shipmentsStatus = j.text("shipmentsStatus");
    r.logisticsProvider = j.text("logisticsProvider");
    r.isMsg = j.text("isMsg");
    r.isSms = j.text("isSms");
    r.isPwdSign = j.text("isWordSigin");
    r.freightFee = j.text("printFreightFee");
    r.serSeqId = j.text("seqId");

    r.proCode = j.text("proCode");
    r.destRouteLabel = j.text("destRouteLabel");
    r.destTeamCode = j.text("destTeamCode");
    r.codingMapping = j.text("codingMapping");
    r.sourceTransferCode = j.text("sourceTransferCode");
    r.twoDimensionCode = j.text("twoDimensionCode").replace(QLatin1Char('\''), QLatin1Char('"'));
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

    r.allWaybillNo = j.text("allWaybillNo");
    service.warmZone = j.numberText("temperatureArea");
    r.nqpRemark = j.text("nqpRemark");
    r.applySpecialDeliveryTypeCode(j.text("specialDeliveryTypeCode"));
    service.podModelAddress = j.text("podModelAddress");
    r.hkRemoteFeePayer = j.number("hkRemoteFeePayer");
    service.freshService = j.text("freshService") == QLatin1String("1");
    service.topayPreferential = j.text("topayPreferentialService") == QLatin1String("1");
    service.topayPreferentialCustcode = j.text("topayPreferentialCustcode");
    if (!j.rawText("callTime").isEmpty())
        r.callTime = j.time("callTime");

    // Goods lines and their text from the comma-separated item fields.
    r.buildGoodsFromItemTexts();
    r.itemText.clear();
    for (const auto &line : r.goods)
        r.itemText += goodsText(*line) + QLatin1Char(',');
    r.itemText.chop(1);

    // A child waybill is stored under its mother's number.
    if (r.waybillType == 1) {
        r.waybillType = 0;
        r.waybillNo = r.parentWaybill;
        r.parentWaybill.clear();
    }
}
