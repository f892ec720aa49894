#pragma once

#include <QString>

// One monitored waybill as the route-list reading fills it from the search
// reply; one row of logistics_monitor (fields in column order of the insert).
struct MonitorRecord
{
    QString id; // no value: the column receives NULL
    QString waybillNo;
    QString inputTime; // "yyyy-MM-dd hh:mm:ss"
    QString opCode;    // status text
    QString distName;
    QString barScanTm; // "yyyy-MM-dd hh:mm:ss"
    QString owsRemark;
    QString waybillType; // "母单", "子单", "签回单" or empty
    QString deContact;
    QString reCompany;
    QString reContact;
    QString reAddress;
    QString reTel;
    QString itemName;
    QString expressType; // business-type code
    int taxPayType = 0;  // 1 寄付, 2 到付, 3 第三方
    QString actualWeight;
    int parcelQuantity = 0;
    QString chargeableWeight;
    QString printFreightFee;
    bool isInsure = false;
    QString insureFee;
    bool isCod = false;
    QString codFee;
    QString codCardNo;
    QString standardPack;
    QString individualityPack;
    QString fragileFee;
    QString otherFee;
    bool isSelfPickup = false;
    bool isReturnReceipt = false;
    QString returnTrackingNo;
    bool isPolicy = false;
    QString photoType;
    bool isPhotoVerification = false;
    bool isFragile = false;
    bool isBill = false;
    bool isOverweight = false;
    bool isMerge = false;
    QString overweightFee;
    bool isTimingDelivery = false;
    QString deliveryDate;
    QString deliveryTime;
    bool isMsg = false;
    bool isSms = false;
    bool isWordSigin = false;
    QString isInstallation;
    QString installationType;
    QString payMethod; // 1 寄付月结, 2 寄付现结, 3 到付现结, 4 第三方月结
    QString deTel;
    QString deAddress;
    QString barOptCode; // operation code of the last route event
};
