#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One waybill print template in memory (a row of order_print_template), as
// the template page, its dialog and the server code exchange it. Created
// empty; whoever creates one owns it.
struct PrintTemplateRecord
{
    QString templateName;   // template_name / "templateKey"
    QString templateRemark; // template_remark / "templateRemark"
    bool isDefault = false; // is_default / "isDefault"
    QString templateType;   // template_type in decimal; a list row holds the display name
    QString localSeqId;     // seq_id of the row in decimal / "seqNum" (not stored)
    QString createTime;     // create_time, written only when a row is inserted
    QString templateId;     // template_id / "seqId"; empty until the server assigned one
    QBitArray hideBits;     // decoded hide_info / "template"; at least 40 bits
    QByteArray hideInfo;    // hide_info: always the encoding of hideBits
    QString billRemark;     // bill_remark / "remark"
    QString showPhoneActor; // show_phone_actor / "showPhoneUserNames"
    QString printCustom2nd; // print_custom_2nd / "customprint2"
    QString printCustom3rd; // print_custom_3rd / "customprint3"

    // The 11 values of a template list row: name, type, remark, id, default,
    // bill remark, hide_info, hide bits, phone actors, custom layouts 2 and 3.
    QVariantList rowValues() const
    {
        return {templateName, templateType, templateRemark, templateId, isDefault,
                billRemark,   hideInfo,     hideBits,       showPhoneActor,
                printCustom2nd, printCustom3rd};
    }
};
