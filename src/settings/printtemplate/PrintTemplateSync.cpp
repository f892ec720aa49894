/*
 * Converts print-template records to and from the gateway's JSON and settles adds whose outcome is
 * unknown. readAddReply() sorts an add's reply into made, refused or unanswered. For an unanswered
 * add, settleAdd() looks for the template by name in the gateway's list, and storeSettled() then
 * writes the result and the default mark in one transaction. Hide bits travel as comma-separated
 * text, while the record also carries them as an encoded blob.
 */
#include "PrintTemplateSync.h"

#include <QJsonDocument>
#include <QStringList>

#include <limits>

#include "PrintTemplateTypes.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/ReplyValues.h"
#include "communication/GatewayReply.h"
#include "database/DatabaseOperator.h"

namespace PrintTemplateSync {

namespace {
const QString kBase = QStringLiteral("/kx_nqp_sysbar/tiOrderDefaultSetting/");
const QString kCustomKey = QStringLiteral("wmz_210_mother_bill_01");

QString bitsText(const QBitArray &bits)
{
    QStringList parts;
    parts.reserve(bits.size());
    for (int i = 0; i < bits.size(); ++i)
        parts << (bits.testBit(i) ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(QLatin1Char(','));
}

// The result has at least kHideBitCount bits: missing positions stay clear, and a longer text
// keeps its extra ones. A part that is no number reads as clear and any number but 0 as set, so
// "1,,2" starts with set, clear, set.
QBitArray bitsFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QBitArray bits(qMax(parts.size(), kHideBitCount));
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const long long value = parts.at(i).toLongLong(&ok, 10);
        bits.setBit(i, ok && value != 0);
    }
    return bits;
}

// Milliseconds since the epoch as local "yyyy-MM-dd hh:mm:ss" plus "." and
// the text's last three characters.
QString createTimeText(const QString &millis)
{
    const qulonglong count = millis.toULongLong();
    // A count above the qint64 maximum would turn negative in the cast, so it is taken as 0, as is
    // a text that is no number.
    const qint64 ms = count <= qulonglong(std::numeric_limits<qint64>::max()) ? qint64(count) : 0;
    return millisToLocalText(ms) + QLatin1Char('.') + millis.right(3);
}

QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Goes through an integer because QString::number() on the double keeps six digits:
    // 1500000000123 would become "1.5e+12", which createTimeText() could not read back.
    if (value.isDouble())
        return QString::number(saturatedInt64(value.toDouble()));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}
} // namespace

QString listPath() { return kBase + QStringLiteral("f30"); }
QString addPath() { return kBase + QStringLiteral("f00"); }
QString deletePath() { return kBase + QStringLiteral("f10"); }
QString updatePath() { return kBase + QStringLiteral("f20"); }

// A record without a server id is sent under its local number as "seqNum"; one that has an id is
// sent as "seqId". The emptiness of templateId alone decides which.
QJsonObject templateJson(const PrintTemplateRecord &record)
{
    QJsonObject o;
    if (record.templateId.isEmpty())
        o.insert("seqNum", record.localSeqId);
    else
        o.insert("seqId", record.templateId);
    o.insert("templateKey", record.templateName);
    o.insert("template", bitsText(record.hideBits));
    o.insert("remark", record.billRemark);
    o.insert("templateType", record.templateType);
    o.insert("isDefault", record.isDefault ? 1 : 0);
    o.insert("templateRemark", record.templateRemark);
    o.insert("showPhoneUserNames", record.showPhoneActor);
    o.insert("customprint2", record.printCustom2nd);
    o.insert("customprint3", record.printCustom3rd);
    return o;
}

PrintTemplateRecord recordFromListElement(const QJsonObject &e)
{
    PrintTemplateRecord r;
    // The gateway sends the id and the type as texts or as numbers.
    r.templateId = jsonText(e.value("seqId"));
    r.templateName = e.value("templateKey").toString();
    r.hideBits = bitsFromText(e.value("template").toString());
    // Derived from the bits just read, so the blob and the bit array of one record agree.
    r.hideInfo = encodeHideBits(r.hideBits);
    r.billRemark = e.value("remark").toString();
    r.createTime = createTimeText(valueText(e.value("createTime")));
    // Brings the type to plain decimal text: "04" becomes "4", and a text that is no number
    // becomes "0".
    r.templateType = QString::number(jsonText(e.value("templateType")).toInt());
    // Only a JSON number other than 0 marks the default; a missing value, a text or a bool reads
    // as 0.
    r.isDefault = e.value("isDefault").toDouble() != 0;
    r.templateRemark = e.value("templateRemark").toString();
    r.showPhoneActor = e.value("showPhoneUserNames").toString();
    r.printCustom2nd = e.value("customprint2").toString();
    r.printCustom3rd = e.value("customprint3").toString();
    return r;
}

bool typeAllowed(int type)
{
    GlobalData *global = GlobalData::instance();
    if (type == 8)
        return global->printTemplateKeys.contains(kCustomKey);
    if (type == 9)
        return global->hasFeature(6) || global->hasFeature(5);
    return true;
}

Reply parseReply(const QByteArray &body)
{
    Reply reply;
    reply.envelope = QJsonDocument::fromJson(body).object();
    reply.success = reply.envelope.value("success").toBool(false);
    reply.errorMessage = reply.envelope.value("errorMessage").toString();
    return reply;
}

// Both pointers must be valid. errorMessage is written for Refused only, and templateId only once
// the reply is neither refused nor of unknown outcome. An empty params array is no special case,
// since at(0) then gives an undefined value.
AddAnswer readAddReply(const QByteArray &body, QString *templateId, QString *errorMessage)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Refused) {
        *errorMessage = reply.errorMessage;
        return AddAnswer::Refused;
    }
    if (reply.outcomeUnknown())
        return AddAnswer::Unanswered;
    // The new template's id, as a text or a number; a reply that names none
    // (no "params", null, "", an object) leaves the add unsettled.
    *templateId = jsonText(reply.envelope.value("params").toArray().at(0));
    return templateId->isEmpty() ? AddAnswer::Unanswered : AddAnswer::Made;
}

bool storeSettled(DatabaseOperator *db, const PrintTemplateRecord &record, const QString &defaultId)
{
    if (!db)
        return false;
    // Looked up before the insert, as afterwards a new row could not be told from one stored
    // earlier.
    const bool known = db->printTemplateSeqId(record.templateId) >= 0;
    return DatabaseOperator::inTransaction(db->userDatabase(), [&]() {
        if (!known && !db->insertPrintTemplate(record))
            return false;
        // A row just inserted that is itself the default needs no second step, relying on the
        // insert to store the record's own mark. A row stored earlier may carry an outdated mark,
        // so it goes through the update below.
        if (defaultId.isEmpty() || (!known && defaultId == record.templateId))
            return true;
        // The table's trigger clears the other rows' mark.
        return db->setPrintTemplateDefault(defaultId, true);
    });
}

// The pointer refers into records and is valid only while that list exists unchanged.
const PrintTemplateRecord *listDefault(const QList<PrintTemplateRecord> &records)
{
    const PrintTemplateRecord *found = nullptr;
    for (const PrintTemplateRecord &record : records)
        if (record.isDefault)
            found = &record;
    return found;
}

AddSettlement settleAdd(const QByteArray &listBody, const QString &name)
{
    AddSettlement out;
    const GatewayReply reply = GatewayReply::read(listBody);
    const QJsonValue lists = reply.objObject().value("lists");
    // readable stays false here, which tells the caller that the list says nothing about the add;
    // made = false alone does not mean that the template is absent.
    if (!reply.accepted() || !lists.isArray())
        return out;
    out.readable = true;
    QList<PrintTemplateRecord> records;
    for (const QJsonValue &element : lists.toArray())
        records << recordFromListElement(element.toObject());
    // The search runs to the end, so of several templates with this name the last one wins: ids 3
    // and 7 give 7. Entries without an id are passed over, since storeSettled() looks records up
    // by id.
    for (const PrintTemplateRecord &record : qAsConst(records)) {
        if (record.templateName == name && !record.templateId.isEmpty()) {
            out.made = true;
            out.record = record;
        }
    }
    if (const PrintTemplateRecord *defaultRecord = listDefault(records)) {
        out.defaultId = defaultRecord->templateId;
        out.defaultName = defaultRecord->templateName;
    }
    return out;
}

} // namespace PrintTemplateSync
