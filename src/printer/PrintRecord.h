#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The print data of one label: 15 sections of values at fixed positions, made
// by the label data builder and read back by PrintRecord::load.
using LabelPrintData = QList<QVariantList>;

// Everything one label shows, in ready-to-print form. The layouts read
// nothing but this record: texts are composed with their captions and units,
// template masks are applied, numbers are spaced for reading and the Code 128
// modules belong to the unspaced label number.
struct PrintRecord
{
    QString waybillBars;       // Code 128 module widths of the unspaced label number
    QString eMark;             // "E" for express types 2 and 13
    QString podMark;           // "POD" on every label of a sign-back order
    QString numberCaption;     // "单号", "子单号" or "签回单号"
    QString motherCaption;     // "母单号" on child labels
    QString returnNoCaption;   // "签回单号:" on main and child labels of a sign-back order
    QString allWaybillNos;     // main number first, joined by ","
    QString codCaption;        // "代收货款"
    QString codCardCaption;    // "卡号:"
    QString timedDeliveryMark; // "定时派送"
    QString selfPickupMark;    // "自取"
    QString businessName;
    QString codFeeCaption;
    QString receiverBlock;
    QString receiverCompany;
    QString receiverName;
    QString receiverPhone;
    QString receiverAddress;
    QString senderBlock;
    QString senderCompany;
    QString senderName;
    QString senderPhone;
    QString senderAddress;
    QString payMethodText;
    int payMethod = 0; // 1 寄付月结, 2 寄付现结, 3 到付, 4 第三方付
    QString monthlyCardNo;
    QString actualWeight;
    QString chargeableWeight;
    QString declaredValue;
    QString insureFee;
    QString packingFee;
    QString fragileFee;
    QString overweightFee;
    QString freightFee;
    QString totalFee; // ends in "元"
    QString timedDelivery;
    QString codServiceFee;
    QString remark;
    QString employee;
    QString waybillNo;       // display form (spaced)
    QString motherWaybillNo; // display form (spaced)
    QString returnTrackingNo;
    QString codAmount;
    QString codCardNo;
    QString orderId;
    bool hideOrderBarcode = false;
    QString warmZoneName;
    int printCount = 0;
    int waybillCount = 0;
    int pieceIndex = 0;
    QString doubleDelivery;
    QString kejServer = QStringLiteral("0");
    QString kejPlusServer = QStringLiteral("0");
    QString parcelCount;
    QString goodsText;
    QString signBackRequirement;
    QString logoKind;
    bool isTopayPreferential = false;
    QString topayDiscountPrice;
    QString policyDeliveryFee;
    QString proCode;
    QString destRouteLabel;
    QString destTeamCode;
    QString codingMapping;
    QString twoDimensionCode;
    QString abFlag;
    QString codingMappingOut;
    QString printIcon;
    QString xbFlag;
    QString destCityCode;
    QString destDeptVirtualCode;
    QString traceabilityUrl;
    QString peakControl; // "2", "3" or empty
    bool hideStub = false;
    int expressType = -1;
    bool isSignBackOrder = false;
    bool policyDelivery = false;
    bool billDelivery = false;
    bool pwdSign = false;
    bool installation = false;
    bool isCod = false;
    bool isLogo = false;
    bool isFreshService = false;
    QString freshServiceFee;
    int waybillCodeSet = 0;
    QString customsSenderCompany;
    QString customsSenderName;
    QString customsSenderPhone;
    QString customsSenderAddress;
    QString customsReceiverCompany;
    QString customsReceiverName;
    QString customsReceiverPhone;
    QString customsReceiverAddress;
    QString itemName;
    QString itemCount;
    QString itemUnit;
    QString itemPrice;
    QString originCountry;
    QString customsParcelCount;
    QString customsWeight;
    QString currency;
    bool needsInvoice = false;
    QString originCode;
    QString destCode;
    QString senderPostcode;
    QString receiverPostcode;
    bool crossBorder = false;
    QString declareMode;
    QString declarationFee;
    QString printSerial; // sequence in the run, "-", print count + 1
    QString customPart2;
    QString customPart3;
    QMap<int, QString> customTexts; // customer-placed field texts by id 0..35

    // Fills the record from one label's print data; crossBorder selects the
    // international form of the party blocks.
    void load(const LabelPrintData &data, bool crossBorder);
    // Rewrites waybillNo and motherWaybillNo in their spaced display form.
    void groupWaybillNumbers();
};
