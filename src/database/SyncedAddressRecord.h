#pragma once

#include <QString>

// One entry of the address-book synchronisation reply (the lists of
// "updateDatas"), read from the JSON keys of the same names. The reply carries
// no city.
struct SyncedAddressRecord
{
    QString seqId; // the server's id of the entry (user_id of user_address)
    QString countryName;
    QString provinceName;
    QString countryCode;
    QString districtName;
    QString address;
    QString addresserName;
    bool isDefault = false;
    QString phone;
    QString mobile;
    QString compant;
    QString remark;
    int isUpdate = 0;
    int addressType = 0; // the reply's value minus 1: 0 sender, 1 receiver
    QString deptRelateCode;
    QString orderUserId;
    QString orderUserName;
    QString email;
    QString postalCode;
    QString taxNo;
    QString certType;
    QString certNo;
};
