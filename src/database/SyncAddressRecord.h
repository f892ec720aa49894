#pragma once

#include <QString>

// One address of the address-book synchronisation reply (the "lists" of
// "updateDatas"), with the names of the user_address columns it goes to.
// The reply carries no city.
struct SyncAddressRecord
{
    QString user_id; // the server's id of the entry ("seqId")
    QString country_name;
    QString province_name;
    QString country_code;
    QString district_name;
    QString street_info; // "address"
    QString addresser_name;
    bool is_default = false;
    QString phone;
    QString mobile;
    QString compant;
    QString remark;
    int address_type = 0; // 0 sender, 1 receiver (the reply's "addressType" minus 1)
    QString dept_relate_code;
    QString order_user_id;
    QString user_name; // "orderUserName"
    QString email;
    QString post_code;   // "postalCode"
    QString serial_code; // "taxNo"
    QString id_type;     // "certType"
    QString id_number;   // "certNo"
};
