#pragma once

#include <QBitArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One party of an order: sender or receiver.
struct OrderAddressRecord
{
    QString contact;
    QString countryText = QStringLiteral("china"); // the country's name, as the country table has it
    QString country;                                // code; "HK", "MO", "TW" for 852, 853, 886
    QString province;
    QString city;
    QString district;
    QString address;
    // The complete address text (entry form, import) or the server's city code
    // (reply converters); the row writer stores it in the address column and
    // in the city-code column alike.
    QString fullAddress;
    QString postCode;
    QString company;
    QString tel;
    QString phone; // mobile phone, filled by the reply converters only
    QString certType; // "ID" or "PASSPORT"
    QString certNo;
    QString taxNo; // unified business number (Taiwan)
    QString mail;
};

// One goods line.
struct OrderGoodsRecord
{
    QString name;
    QString code;
    QString attribute;
    QString count;
    QString price;
    QString goodsNo;
    int lineCount = 1; // every creator leaves it at 1
    QString unit;
};

// Parcel, payment and value-added services of an order.
struct OrderServiceRecord
{
    // Bits of `flags`: which value-added services are chosen.
    enum Flag {
        CashOnDelivery = 0,
        Insured,
        SignBack,
        TimedDelivery,
        SelfPickup,
        EleAcceptance,
        PolicyDelivery,
        BillDelivery,
        PhotoVerification,
        Fragile,
        Installation,
        PassPhraseSigning,
        StandardPacking,
        IndividualPacking,
        OtherFee,
        Overweight,
        TwoPersonDelivery,
        FlagCount // 17
    };

    QString parcelCount = QStringLiteral("1");
    QString expressType;
    QString weight = QStringLiteral("1.0");
    QString payMethod;
    QString payCard;
    QString orderNo;
    QString warmZone;
    QString codAmount;
    QString codCard;
    QString insuredAmount;
    QString exceedFee;
    QString timedDate; // "yyyy-MM-dd"
    QString timedTime;
    QString fragileFee;
    QString stdPackFee;
    QString indPackFee;
    QString otherFee;
    QString remark;
    QString custField1;
    QString custField2;
    QString custField3;
    QString custField4;
    QString custField5 = QStringLiteral("");
    QString length;
    QString width;
    QString height;
    QString cargoVolume;
    QBitArray flags; // creators resize it to FlagCount
    QString itemOrigin;
    QString currency;
    QString taxPayType;
    QString taxAccount;
    QString declarationBatch;
    QString declareService;
    QString signConfirm;
    QString podModelAddress;
    QString customsService;
    QString kejBasic; // "true" / "false"
    QString kejPlus;  // "true" / "false"
    bool freshService = false;
    bool topayPreferential = false;
    QString topayPreferentialCustcode;
};

// One shipping order in memory, as the entry form, the import, the server
// replies and the row writers exchange it. The flat fields mirror columns of
// order_waybill; the parts carry sender, receiver, services and goods lines.
//
// The record owns its parts. releaseParts() drops them early; the destructor
// drops whatever is left. A record is moved, not copied.
class OrderRecord
{
public:
    OrderRecord() = default;
    OrderRecord(const OrderRecord &) = delete;
    OrderRecord &operator=(const OrderRecord &) = delete;
    OrderRecord(OrderRecord &&) = default;
    OrderRecord &operator=(OrderRecord &&) = default;
    ~OrderRecord() = default;

    // A record with both address parts and the service part (flags sized to
    // 17 bits) and no goods lines.
    static std::unique_ptr<OrderRecord> createComplete();

    // Deletes sender, receiver and service, then the goods lines from the
    // front. A second call does nothing.
    void releaseParts();

    // Rebuilds the goods list from the comma-separated item texts: one line per
    // piece of itemName; the i-th piece of itemId, itemAttr, itemCount,
    // itemPrice, itemNo and itemUnit, or "" where a list is shorter.
    void buildGoodsFromItemTexts();

    // Applies the server's specialDeliveryTypeCode: "2" two-person delivery,
    // "STD" the basic and "PREM" the plus KEJ service; anything else none.
    // Needs the service part.
    void applySpecialDeliveryTypeCode(const QString &code);

    std::unique_ptr<OrderAddressRecord> sender;
    std::unique_ptr<OrderAddressRecord> receiver;
    std::vector<std::unique_ptr<OrderGoodsRecord>> goods;
    QString itemText; // goods summary, stored when itemMsg is empty
    std::unique_ptr<OrderServiceRecord> service;
    bool selectStatus = false;
    QString orderId;
    QString allWaybillNo; // main number first, then the child numbers, "," between
    QString waybillNo;
    QString nqpOrderId = QStringLiteral("");
    int printStatus = 0;
    QString createTime;
    QString commitTime;
    QString orderSource = QStringLiteral("0");
    QString parentWaybill;
    int waybillType = 0; // 0 main, 1 child, 2 sign-back waybill
    QString orderStatus = QStringLiteral("0");
    QString printTime;
    QString waybillStatus;
    QString templateId;
    QString templateName;
    QString itemId;
    QString itemName;
    QString itemCount = QStringLiteral("1");
    QString itemPrice;
    QString itemAttr;
    QString itemType;
    QString itemMsg;
    QString itemNo;
    QString itemUnit;
    QString senderSign;
    QString senderRemark;
    QString sendTime;
    int parcelQuantity = 1;
    QString payMethod; // "1" 寄付月结, "2" 寄付现结, "3" 到付现结, "4" 第三方月结
    QString payCard;
    QString actualWeight;
    QString chargeableWeight;
    QString expressType;
    QString insureFee;
    QString isInsure = QStringLiteral("0");
    QString isCod = QStringLiteral("0");
    QString codFee;
    QString codCardNo;
    QString standardPack;
    QString individualityPack;
    QString fragileFee;
    QString otherFee;
    QString isSelfPickup = QStringLiteral("0");
    QString isReturnReceipt = QStringLiteral("0");
    QString returnTrackingNo;
    QString isEleacceptance;
    QString isPolicy = QStringLiteral("0");
    QString photoType;
    QString isPhotoVerification = QStringLiteral("0");
    QString isFresh;
    QString isFragile = QStringLiteral("0");
    QString isBill = QStringLiteral("0");
    QString isOverweight = QStringLiteral("0");
    QString overweightFee;
    QString cargoLength;
    QString cargoWidth;
    QString cargoHeight;
    QString cargoVolume;
    QString isMerge;
    QString isReceipted;
    QString isInstallation = QStringLiteral("0");
    QString installationType;
    QString specialDeliveryTypeCode; // "2" two-person delivery, else ""
    QString custField1;
    QString custField2;
    QString custField3;
    QString custField4;
    QString custField5 = QStringLiteral("");
    QString isDelivered;
    QString isTimingDelivery = QStringLiteral("0");
    QString deliveryDate;
    QString deliveryTime;
    QString shipmentsTime;
    QString shipmentsStatus;
    QString logisticsProvider;
    QString isMsg;
    QString isSms;
    QString isPwdSign = QStringLiteral("0");
    QString serSeqId;
    QString freightFee;
    QString clientCode;
    QString grabCustomerCode;
    QString templateCode;
    QString nqpRemark; // "<code>:<text>"
    QString operationMsg;
    QString caseNumbers = QStringLiteral("");
    int hkRemoteFeePayer = 0;
    QString callTime; // "yyyy-MM-dd hh:mm:ss"
    QString hsrDeadline; // cut-off "hhmm" of the rail next-morning product; no column
    QString importErrorText; // why the batch import refused the order (Chinese); no column
    // "temporaryId" of a server order: the local seq_id that sent it, when
    // the gateway kept it; no column.
    QString submitSerial;
    // Its creation time as the gateway holds it, China time (UTC+8) whatever
    // this machine's zone: the local row's create_time it was sent with, as
    // the gateway read it; tells which row sent the order. No column.
    QString submitCreateTime;
    int importRow = -1;      // the batch import's row of the order (0-based in the table read); no column
    QStringList importCleanedFields; // titles of the fields that lost characters outside the
                                     // basic plane on import; no column

    // Routing-label block, named after the server's keys.
    QString proCode;
    QString destRouteLabel;
    QString destTeamCode;
    QString codingMapping;
    QString sourceTransferCode;
    QString twoDimensionCode;
    QString abFlag;
    QString codingMappingOut;
    QString printIcon;
    QString xbFlag;
    QString routeWaybillNo;
    QString sourceCityCode;
    QString sourceDeptCode;
    QString sourceTeamCode;
    QString destCityCode;
    QString destDeptCode;
    QString destDeptCodeMapping;
    QString destTeamCodeMapping;
    QString destTransferCode;
    QString proName;
    QString cargoTypeCode;
    QString limitTypeCode;
    QString expressTypeCode;
    QString printFlag;

    int waybillOrderFlow = 0; // 0 mainland, 1 Hong Kong/Macao/Taiwan, 2 international
};
