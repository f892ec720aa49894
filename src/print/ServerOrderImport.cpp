#include "ServerOrderImport.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

bool ServerOrderImport::collect(const QVector<QByteArray> &bodies, int expectedPages,
                                const OrderMaskFlags &mask, QVector<OrderRecord *> &out)
{
    if (bodies.size() < expectedPages)
        return false;
    QList<QJsonArray> pages;
    for (const QByteArray &body : bodies) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        const QJsonValue lists =
            doc.object().value(QStringLiteral("obj")).toObject().value(QStringLiteral("lists"));
        // A refused page is no page, even when it carries a list.
        if (!doc.isObject() || !lists.isArray()
            || doc.object().value(QStringLiteral("success")) != QJsonValue(true))
            return false;
        pages << lists.toArray();
    }
    QSet<QPair<QString, QString>> seen;
    for (const QJsonArray &page : pages) {
        for (const QJsonValue &value : page) {
            auto record = OrderRecord::createComplete();
            orderFromServerJson(*record, value.toObject(), mask);
            const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
            if (seen.contains(key))
                continue; // freed with its parts here
            seen.insert(key);
            out.append(record.release());
        }
    }
    return true;
}

bool ServerOrderImport::store(DatabaseOperator *db, const QVector<OrderRecord *> &records)
{
    QStringList routeFailures;
    const bool ok = db && db->replaceSubmittedOrders(records, &routeFailures);
    for (const QString &number : routeFailures)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
                   QStringLiteral("搜索订单信息，插入本地订单表失败！ 运单号：") + number);
    return ok;
}

void ServerOrderImport::release(QVector<OrderRecord *> &records)
{
    for (OrderRecord *record : records) {
        record->releaseParts();
        delete record;
    }
    records.clear();
}

// ---- one search page at a time ----

namespace {

const QString kMaskedContact = QStringLiteral("***");
const QString kMaskedAddress = QStringLiteral("***省***市***区***街***号");
const QString kMaskedPhone = QStringLiteral("***********");

class SearchReader
{
public:
    explicit SearchReader(const QJsonObject &o) : m_o(o) {}

    QJsonValue value(const char *key) const { return m_o.value(QLatin1String(key)); }
    // A JSON string; any other type is the empty text.
    QString text(const char *key) const
    {
        const QJsonValue v = value(key);
        return v.isString() ? v.toString() : QStringLiteral("");
    }
    int integer(const char *key) const
    {
        const QJsonValue v = value(key);
        return v.isDouble() ? int(qint64(v.toDouble())) : 0;
    }
    QString integerText(const char *key) const { return QString::number(integer(key)); }
    // All the digits of a number, never an exponent: 12.50 gives 12.5, 0 gives 0.
    QString amount(const char *key) const
    {
        const QJsonValue v = value(key);
        return QString::number(v.isDouble() ? v.toDouble() : 0.0, 'f',
                               QLocale::FloatingPointShortest);
    }
    bool flag(const char *key) const { return text(key) == QLatin1String("1"); }
    // The text of a string, the digits of an integral number.
    QString valueText(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(qint64(v.toDouble()));
        return QString();
    }
    // Milliseconds since 1970 UTC, as a number or a text, in local time.
    QString time(const char *key) const
    {
        bool ok = false;
        const qlonglong ms = valueText(key).toLongLong(&ok);
        return QDateTime::fromSecsSinceEpoch(ok ? ms / 1000 : 0)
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

} // namespace

void ServerOrderImport::fromSearchOrder(OrderRecord &r, const QJsonObject &order,
                                        const OrderMaskFlags &mask)
{
    const SearchReader j(order);
    OrderAddressRecord &de = *r.sender;
    OrderAddressRecord &re = *r.receiver;
    OrderServiceRecord &service = *r.service;
    const bool m = mask.active;

    r.waybillOrderFlow = j.integer("orderType");
    de.country = countryCode(j.text("deCountry"));
    de.mail = j.text("deMail");
    de.postCode = j.text("dePostCode");
    re.country = countryCode(j.text("reCountry"));
    re.mail = j.text("reMail");
    re.postCode = j.text("rePostCode");
    service.taxPayType = j.integerText("taxPayType");
    service.taxAccount = j.text("taxSetAccounts");
    service.currency = j.text("currency");
    service.declarationBatch = j.text("customsBatchs");
    service.declareService = j.text("customsService");
    service.signConfirm = j.integerText("isSignConfirm");
    service.itemOrigin = j.text("sourceArea");
    de.taxNo = j.text("deTaxNo");
    re.taxNo = j.text("reTaxNo");
    re.certType = j.text("orderCertType");
    re.certNo = j.text("orderCertNo");
    de.contact = m && mask.senderContact ? kMaskedContact : j.text("deContact");
    de.company = j.text("deCompany");
    de.fullAddress = j.text("originCode");
    de.address = m && mask.senderAddress ? kMaskedAddress : j.text("deAddress");
    de.tel = m && mask.senderPhone ? kMaskedPhone : j.text("deTel");
    de.phone = m && mask.senderPhone ? kMaskedPhone : j.text("dePhone");
    re.contact = m && mask.receiverContact ? kMaskedContact : j.text("reContact");
    re.company = j.text("reCompany");
    re.fullAddress = j.text("destCode");
    re.address = m && mask.receiverAddress ? kMaskedAddress : j.text("reAddress");
    re.tel = m && mask.receiverPhone ? kMaskedPhone : j.text("reTel");
    re.phone = m && mask.receiverPhone ? kMaskedPhone : j.text("rePhone");
    r.nqpOrderId = j.text("nqpOrderId");
    r.orderId = j.text("orderId");
    r.waybillNo = j.text("waybillNo");
    r.printStatus = j.integer("printStatus");
    r.orderSource = j.text("orderSource");
    // The gateway sends the status as a number; its digits are the text.
    r.orderStatus = j.valueText("orderStatus");
    r.printTime = j.valueText("printTime").isEmpty() ? QStringLiteral("") : j.time("printTime");
    r.waybillStatus = j.text("waybillStatus");
    r.createTime =
        j.time("createTime") + QLatin1Char('.') + j.valueText("createTime").right(3);
    r.allWaybillNo = j.text("waybillSubNo");
    r.templateId = j.text("templateId");
    r.templateName = j.text("templateName");
    r.itemId = j.text("itemId");
    r.itemName = j.text("itemName");
    r.itemCount = j.text("itemCount");
    r.itemPrice = j.text("itemPrice");
    r.itemAttr = j.text("itemAttr");
    r.itemType = j.text("itemType");
    r.itemMsg = j.text("itemMsg");
    r.itemNo = j.text("itemNo");
    r.itemUnit = j.text("itemUnit");
    r.senderSign = j.text("senderSign");
    r.sendTime = j.text("sendTime");
    r.senderRemark = j.text("senderRemark");
    r.parcelQuantity = j.integer("parcelQuantity");
    r.payMethod = j.text("payMethod");
    r.payCard = j.text("thirdPayCustCode");
    r.actualWeight = j.text("actualWeight");
    r.chargeableWeight = j.text("chargeableWeight");
    r.expressType = j.text("expressType");
    r.isInsure = j.text("isInsure");
    r.insureFee = j.amount("insureFee");
    r.isCod = j.text("isCod");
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
    r.deliveryDate = j.text("deliveryDate");
    r.deliveryTime = j.text("deliveryTime");
    r.shipmentsTime = j.text("shipmentsTime");
    r.shipmentsStatus = j.text("shipmentsStatus");
    r.logisticsProvider = j.text("logisticsProvider");
    r.isMsg = j.text("isMsg");
    r.isSms = j.text("isSms");
    r.isPwdSign = j.text("isWordSigin");
    r.serSeqId = j.text("seqId");

    // The routing-label block, each value as sent.
    r.proCode = j.text("proCode");
    r.destRouteLabel = j.text("destRouteLabel");
    r.destTeamCode = j.text("destTeamCode");
    r.codingMapping = j.text("codingMapping");
    r.sourceTransferCode = j.text("sourceTransferCode");
    r.twoDimensionCode = j.text("twoDimensionCode");
    r.abFlag = j.text("abFlag");
    r.codingMappingOut = j.text("codingMappingOut");
    r.printIcon = j.text("printIcon");
    r.xbFlag = j.text("xbFlag");
    r.routeWaybillNo = j.text("waybillNo");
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

    service.warmZone = j.integerText("temperatureArea");
    r.nqpRemark = j.text("nqpRemark");
    r.specialDeliveryTypeCode = j.text("specialDeliveryTypeCode");
    r.waybillType = j.integer("waybillType");
    r.parentWaybill = j.text("parentWaybill");
    service.podModelAddress = j.text("podModelAddress");
    service.customsService = j.text("customsService");
    service.freshService = j.flag("freshService");
    service.topayPreferential = j.flag("topayPreferentialService");
    service.topayPreferentialCustcode = j.text("topayPreferentialCustcode");

    r.buildGoodsFromItemTexts();

    // A child waybill is stored as its mother order.
    if (r.waybillType == 1) {
        r.waybillType = 0;
        r.waybillNo = r.parentWaybill;
        r.parentWaybill.clear();
    }
}

int ServerOrderImport::Pages::add(const QJsonObject &reply, const OrderMaskFlags &mask)
{
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    const QJsonArray lists = obj.value(QStringLiteral("lists")).toArray();
    m_records.reserve(m_records.size() + lists.size());
    for (const QJsonValue &value : lists) {
        auto record = OrderRecord::createComplete();
        fromSearchOrder(*record, value.toObject(), mask);
        const QPair<QString, QString> key(record->waybillNo, record->allWaybillNo);
        if (m_seen.contains(key))
            continue; // freed with its parts here
        m_seen.insert(key);
        m_records.append(record.release());
    }
    return obj.value(QStringLiteral("total")).toInt();
}

void ServerOrderImport::Pages::clear()
{
    release(m_records);
    m_seen.clear();
}
