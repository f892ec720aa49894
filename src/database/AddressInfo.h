#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One entry of the sender or receiver address book, as it travels between the
// address-book pages, the pickers of the order form and user_address.
//
// address and street_info carry the same street address: the writers of whole
// rows store `address` in the street_info column; loadAddress() fills both,
// the list and default readers fill street_info only. Code that reads a record
// from the table uses street_info; code that builds one for writing fills
// address.
struct sAddressInfo
{
    QString compant;
    QString addresser_name;
    QString phone;
    QString mobile;
    QString country_name = QStringLiteral("CN");
    QString province_name;
    QString city_name;
    QString district_name;
    QString address;
    QString email;
    QString post_code;
    QString remark;
    bool is_default = false;
    int operate_type = 0; // 0 synchronised, 1 new (waiting for upload), 2 edited
    int address_type = 0; // 0 sender, 1 receiver; every creator sets it
    QString street_info;
    QString user_id; // the server's id; empty until uploaded
    int seq_id = 0;
    QString dept_relate_code;
    QString order_user_id;
    QString user_name;
    QString serial_code; // tax number
    QString id_type;
    QString id_number;

    // The 14 texts of one address-book table row: addresser_name, compant,
    // mobile, street_info, country_name, email, post_code, remark,
    // serial_code, id_type, id_number, dept_relate_code, order_user_id,
    // user_name.
    QList<QVariant> toBindValues() const
    {
        return {addresser_name, compant,     mobile,    street_info,      country_name,
                email,          post_code,   remark,    serial_code,      id_type,
                id_number,      dept_relate_code, order_user_id, user_name};
    }
};
