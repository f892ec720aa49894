/*
 * Turns the flat JSON object of a default order template into an OrderRecord. readTab creates the
 * record, clears its flags and passes it to readDomestic or readAbroad, which fill the sender,
 * receiver and service parts and use readGoods and readPackage for what both layouts share. Values
 * are read through text, so a wrong key or type gives an empty field and no error. The readers
 * dereference the three parts without a null test, so they need a record that already has them.
 */
#include "OrderTemplateReader.h"

#include "database/OrderRecord.h"

#include <QStringList>

namespace OrderTemplateReader {

namespace {

// value() gives an undefined value for a missing key, so the one isString test covers that case as
// well as numbers, booleans and null. A JSON number 5 reads as empty, not as "5".
QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

// The match is exact: "True" and "1" are off, and so is a JSON boolean true, because text turns it
// into the empty string first.
bool isTrue(const QJsonObject &o, const QString &key)
{
    return text(o, key) == QLatin1String("true");
}

// Goods text: pieces joined by "##", six fields joined by ","; the sixth is
// the goods number on the mainland tab and the unit elsewhere. A short piece
// is completed with empty fields.
void readGoods(const QString &goods, bool sixthIsUnit, OrderRecord &record)
{
    // Splitting an empty text with KeepEmptyParts still gives one empty piece, so without this
    // return a template without goods would get one blank goods line.
    if (goods.trimmed().isEmpty())
        return;
    // "pen,01,red,2,5.00,box##cup" gives two lines, the second with the name "cup" and five empty
    // fields. A trailing "##" gives a last line whose fields are all empty.
    const QStringList pieces = goods.split(QStringLiteral("##"), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        // Empty fields must stay, or the later ones would move up: in "pen,,red" the attribute is
        // found at index 2 only because the empty code keeps its place.
        QStringList fields = piece.split(QLatin1Char(','), Qt::KeepEmptyParts);
        // The padding keeps at(0) to at(5) below within range. Fields after the sixth are not
        // read.
        while (fields.size() < 6)
            fields << QString();
        auto line = std::make_unique<OrderGoodsRecord>();
        line->name = fields.at(0);
        line->code = fields.at(1);
        line->attribute = fields.at(2);
        line->count = fields.at(3);
        line->price = fields.at(4);
        if (sixthIsUnit)
            line->unit = fields.at(5);
        else
            line->goodsNo = fields.at(5);
        record.goods.push_back(std::move(line));
    }
}

// p is the key prefix of the tab, empty for the mainland one: parcelCount comes from "count",
// "Hmt_count" or "Overseas_count". Keys are matched letter for letter, so a changed spelling here
// would quietly read as empty text.
void readPackage(const QJsonObject &o, const QString &p, OrderServiceRecord &s)
{
    s.parcelCount = text(o, p + QStringLiteral("count"));
    s.expressType = text(o, p + QStringLiteral("express"));
    s.payMethod = text(o, p + QStringLiteral("payMothed"));
    s.payCard = text(o, p + QStringLiteral("payCard"));
    s.length = text(o, p + QStringLiteral("length"));
    s.width = text(o, p + QStringLiteral("width"));
    s.height = text(o, p + QStringLiteral("height"));
    s.cargoVolume = text(o, p + QStringLiteral("cargoVolume"));
    s.weight = text(o, p + QStringLiteral("weight"));
    s.orderNo = text(o, p + QStringLiteral("orderNo"));
}

void readDomestic(const QJsonObject &o, OrderRecord &r)
{
    OrderAddressRecord &de = *r.sender;
    OrderAddressRecord &re = *r.receiver;
    OrderServiceRecord &s = *r.service;
    de.contact = text(o, QStringLiteral("senderName"));
    de.address = text(o, QStringLiteral("senderAddress"));
    de.tel = text(o, QStringLiteral("senderTel"));
    de.company = text(o, QStringLiteral("senderCompany"));
    s.remark = text(o, QStringLiteral("senderContent"));
    re.contact = text(o, QStringLiteral("receiverName"));
    re.address = text(o, QStringLiteral("receiverAddress"));
    re.tel = text(o, QStringLiteral("receiverTel"));
    re.company = text(o, QStringLiteral("receiverCompany"));
    // false sends the sixth field of each piece to goodsNo; the unit of these lines is not set
    // here.
    readGoods(text(o, QStringLiteral("goods")), false, r);
    readPackage(o, QString(), s);
    // The position in this table is the bit number in s.flags, so the order is part of the
    // record's meaning: isDelivery is bit 0 and specialDeliveryTypeCode bit 16. Inserting a key in
    // the middle would shift all flags after it.
    static const char *const flagKeys[] = {"isDelivery",
                                           "isInsured",
                                           "isSignBack",
                                           "isTimerSend",
                                           "isSelfPick",
                                           "isElecCheck",
                                           "isPolicySend",
                                           "isBillTransfer",
                                           "isPhotoCheck",
                                           "isFragile",
                                           "isInstallation",
                                           "isPwdSign",
                                           "isStdPack",
                                           "isIndPack",
                                           "isOtherFee",
                                           "isExceed",
                                           "specialDeliveryTypeCode"};
    // FlagCount must not be larger than the 17 entries of flagKeys, or the loop would read past
    // the table. A new flag needs a key there as well.
    for (int bit = 0; bit < OrderServiceRecord::FlagCount; ++bit)
        s.flags.setBit(bit, isTrue(o, QString::fromLatin1(flagKeys[bit])));
    s.kejBasic = text(o, QStringLiteral("kej"));
    s.kejPlus = text(o, QStringLiteral("kejplus"));
    s.codAmount = text(o, QStringLiteral("DeliveryAmount"));
    s.codCard = text(o, QStringLiteral("DeliveryCard"));
    s.insuredAmount = text(o, QStringLiteral("InsuredAmount"));
    s.exceedFee = text(o, QStringLiteral("ExceedFee"));
    s.timedDate = text(o, QStringLiteral("TimerSendDate"));
    s.timedTime = text(o, QStringLiteral("TimerSendTime"));
    s.fragileFee = text(o, QStringLiteral("FragileFee"));
    s.stdPackFee = text(o, QStringLiteral("StdPackFee"));
    s.indPackFee = text(o, QStringLiteral("IndPackFee"));
    s.custField1 = text(o, QStringLiteral("field1"));
    s.custField2 = text(o, QStringLiteral("field2"));
    s.custField3 = text(o, QStringLiteral("field3"));
    s.custField4 = text(o, QStringLiteral("field4"));
    s.custField5 = text(o, QStringLiteral("field5"));
    s.warmZone = text(o, QStringLiteral("warmZone"));
    s.freshService = text(o, QStringLiteral("freshService")) == QLatin1String("1");
    s.topayPreferential = text(o, QStringLiteral("topayPreferentialService")) == QLatin1String("1");
    s.topayPreferentialCustcode = text(o, QStringLiteral("topayPreferentialCustcode"));
}

// Fills the record for the Hmt and the overseas tab, whose keys differ mainly in their prefix.
// overseas selects the prefix, the spelling of the post code keys, and whether the mailboxes or
// customsService are read.
void readAbroad(const QJsonObject &o, bool overseas, OrderRecord &r)
{
    const QString p = overseas ? QStringLiteral("Overseas_") : QStringLiteral("Hmt_");
    // JSON keys are case-sensitive, and the two sets differ in one letter: "Hmt_senderPostCode"
    // but "Overseas_senderPostcode". With one spelling for both, one tab would lose its post
    // codes.
    const QString postCode = overseas ? QStringLiteral("Postcode") : QStringLiteral("PostCode");
    OrderAddressRecord &de = *r.sender;
    OrderAddressRecord &re = *r.receiver;
    OrderServiceRecord &s = *r.service;
    de.contact = text(o, p + QStringLiteral("senderName"));
    de.address = text(o, p + QStringLiteral("senderAddress"));
    de.tel = text(o, p + QStringLiteral("senderTel"));
    de.company = text(o, p + QStringLiteral("senderCompany"));
    de.countryText = text(o, p + QStringLiteral("senderCountry"));
    de.taxNo = text(o, p + QStringLiteral("senderCommonCode"));
    de.postCode = text(o, p + QStringLiteral("sender") + postCode);
    re.contact = text(o, p + QStringLiteral("receiverName"));
    re.address = text(o, p + QStringLiteral("receiverAddress"));
    re.tel = text(o, p + QStringLiteral("receiverTel"));
    re.company = text(o, p + QStringLiteral("receiverCompany"));
    re.countryText = text(o, p + QStringLiteral("receiverCountry"));
    re.taxNo = text(o, p + QStringLiteral("receiverCommonCode"));
    re.certType = text(o, p + QStringLiteral("receiverIdType"));
    re.certNo = text(o, p + QStringLiteral("receiverPersonalID"));
    re.postCode = text(o, p + QStringLiteral("receiver") + postCode);
    if (overseas) {
        de.mail = text(o, p + QStringLiteral("senderMailbox"));
        re.mail = text(o, p + QStringLiteral("receiverMailbox"));
    }
    readGoods(text(o, p + QStringLiteral("goods")), true, r);
    readPackage(o, p, s);
    s.itemOrigin = text(o, p + QStringLiteral("goodsOrigin"));
    s.currency = text(o, p + QStringLiteral("goodsCurrency"));
    s.taxPayType = text(o, p + QStringLiteral("taxPayType"));
    s.taxAccount = text(o, p + QStringLiteral("taxAccount"));
    s.declarationBatch = text(o, p + QStringLiteral("pgBatchNo"));
    s.insuredAmount = text(o, p + QStringLiteral("insuredAmount"));
    s.codCard = text(o, p + QStringLiteral("deliveryCard"));
    // The switch and the amount have separate keys: collectionMoney sets this flag, while
    // cashOnDelivery further down holds the amount text.
    s.flags.setBit(OrderServiceRecord::CashOnDelivery,
                   isTrue(o, p + QStringLiteral("collectionMoney")));
    // A bit number has its meaning only together with the tab: bit 2 is set from insurancePrice
    // here, but from isSignBack in readDomestic. Flags not named here stay off from the fill in
    // readTab.
    s.flags.setBit(4, isTrue(o, p + QStringLiteral("signBack")));
    s.flags.setBit(2, isTrue(o, p + QStringLiteral("insurancePrice")));
    s.flags.setBit(3, isTrue(o, p + QStringLiteral("signCofirm")));
    s.codAmount = text(o, p + QStringLiteral("cashOnDelivery"));
    s.remark = text(o, p + QStringLiteral("content"));
    s.warmZone = text(o, p + QStringLiteral("warmZone"));
    if (!overseas)
        s.customsService = text(o, QStringLiteral("customsService"));
}

} // namespace

// The caller owns the record. Only the keys of the chosen set are looked up, so a template that
// holds just another tab's keys still gives a record, with its texts empty.
std::unique_ptr<OrderRecord> readTab(const QJsonObject &templ, TabSet set)
{
    if (templ.isEmpty())
        return nullptr;
    auto record = OrderRecord::createComplete();
    // Filling with a size also resizes the bit array. This has to come before the readers, because
    // setBit needs an index within the array's size.
    record->service->flags.fill(false, OrderServiceRecord::FlagCount);
    switch (set) {
    case Domestic:
        readDomestic(templ, *record);
        break;
    case Hmt:
        readAbroad(templ, false, *record);
        break;
    case Overseas:
        readAbroad(templ, true, *record);
        break;
    }
    return record;
}

} // namespace OrderTemplateReader
