/*
 * Turns order records into rows of the order tables, and their routing labels into statements for
 * order_waybill_route. A single template, putRowValues(), fixes the sequence of the row values;
 * insertColumns() names the columns in the same sequence, so the two must change together. The
 * template writes into a sink, and the sink decides where the values go: a list, a prepared
 * QSqlQuery, or the SQLite statement behind that query. saveOrderRecord() checks the record, gets
 * the table's cached statement, then picks the direct sink when the connection has the store's own
 * driver and the query sink otherwise. The routing statements are only built here; the caller runs
 * them.
 */
#include "OrderWaybillOperator.h"

#include "OrderRecord.h"
#include "SchemaStatements.h"

#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <QVarLengthArray>

#include <sqlcipher/sqlite3.h>

namespace {

// insertStatement() compares a table name with these two character by character, case included;
// any other spelling gets the plain INSERT.
const QString kGrabTable = QStringLiteral("grab_order_waybill");
const QString kScanTable = QStringLiteral("scan_order_waybill");

// Integer value of a text; 0 when it is not a number.
int integer(const QString &text)
{
    // toInt() takes whole numbers only: "12" gives 12, while "1.5", an empty text or a number
    // beyond the int range gives 0.
    return text.toInt();
}

// "1" when the text read as a number is greater than 0, else "0".
QString positiveFlag(const QString &text)
{
    // A text that is no number reads as 0.0, so an empty fee gives "0" and "0.5" gives "1". The
    // result is a text, and it is stored as one.
    return text.toDouble() > 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// The text, or NULL when it is exactly "0.00".
QVariant textOrNullForZero(const QString &text)
{
    // Compares characters, not amounts: "0" and "0.0" stay texts.
    return text == QLatin1String("0.00") ? boundNull() : boundText(text);
}

// After a remark beginning "2:" … "5:" the operation message is the remark
// without that prefix; other remarks leave it as it is.
void applyRemarkRule(OrderRecord *record)
{
    // All prefixes have the same length and differ in their digit, so at most one of them matches
    // and their order does not matter.
    static const char *const prefixes[] = {"2:", "3:", "4:", "5:"};
    for (const char *prefix : prefixes) {
        const QString p = QString::fromLatin1(prefix);
        if (record->nqpRemark.startsWith(p)) {
            // remove() edits the string it is called on, hence the copy: nqpRemark stays whole for
            // its own column. Because the message is derived from the unchanged remark, writing
            // the same record again gives the same message.
            record->operationMsg = QString(record->nqpRemark).remove(p);
            return;
        }
    }
}

// A text value of a row, taken where it lies: the sinks that collect
// QVariants bind it as boundText() would (a null text as an empty one).
struct RowText
{
    // A reference, not a copy: the text must live until the sink has taken the value, so a RowText
    // is passed on at once and not kept.
    const QString &text;
};

// Collects the values of a row in a list.
struct ListSink
{
    QVariantList &values;
    ListSink &operator<<(const QVariant &value)
    {
        values << value;
        return *this;
    }
    // boundText() makes the QVariant here, so that a null QString ends up in the list in the same
    // form as in the query sink.
    ListSink &operator<<(RowText value) { return *this << boundText(value.text); }
};

// Binds the values of a row to a prepared statement, by position.
struct BindSink
{
    QSqlQuery &query;
    // Qt counts placeholders from 0. The counter is not set back, so each row needs a new
    // BindSink.
    int position = 0;
    BindSink &operator<<(const QVariant &value)
    {
        query.bindValue(position++, value);
        return *this;
    }
    BindSink &operator<<(RowText value) { return *this << boundText(value.text); }
};

// Binds the values of a row straight to the SQLite statement of a prepared
// query, as the store's driver would bind them but without its copies and
// conversions: the texts of the row are written once as UTF-8 (the file's
// encoding) into one buffer that is bound where it lies, numbers and flags
// as integers, a null value as NULL. A text with half a surrogate pair has
// no stored form and fails the row, as the driver refuses it.
class DirectSink
{
public:
    DirectSink &operator<<(RowText value) { return text(value.text); }
    DirectSink &operator<<(const QString &value) { return text(value); }
    DirectSink &operator<<(int value) { return number(value); }
    DirectSink &operator<<(bool value) { return number(value ? 1 : 0); }
    DirectSink &operator<<(const QVariant &value)
    {
        // Asked before the type, because a QVariant can have a type and still be null. A null of
        // type int would otherwise be stored as 0 instead of NULL.
        if (value.isNull()) {
            m_slots.append({Null, 0, 0, 0});
            return *this;
        }
        switch (value.userType()) {
        case QMetaType::Bool:
            return number(value.toBool() ? 1 : 0);
        case QMetaType::Int:
            return number(value.toInt());
        case QMetaType::QString:
            // Reads the QString inside the variant without copying it, which is valid only because
            // userType() has just confirmed the type. The characters are converted before this
            // returns, so a temporary variant may go away afterwards.
            return text(*static_cast<const QString *>(value.constData()));
        default:
            // Remaining types are bound in their text form: a qint64 of 12 is stored as the text
            // "12", not as an integer.
            return text(value.toString());
        }
    }

    int size() const { return m_slots.size(); }

    // Binds the values collected; the statement reads the texts from this
    // sink, which must outlive its step.
    bool bind(sqlite3_stmt *statement) const
    {
        // A text that could not be converted fails the whole row before anything is bound.
        if (!m_ok)
            return false;
        // Taken only now, when all texts are in. While values are being collected the buffer may
        // move as it grows, which is why the slots keep offsets and not pointers.
        const char *bytes = m_bytes.constData();
        for (int i = 0; i < m_slots.size(); ++i) {
            const Slot &slot = m_slots.at(i);
            int rc;
            switch (slot.kind) {
            case Null:
                // SQLite numbers parameters from 1, the slots count from 0.
                rc = sqlite3_bind_null(statement, i + 1);
                break;
            case Number:
                rc = sqlite3_bind_int64(statement, i + 1, slot.number);
                break;
            default:
                // The length must be given, as the texts lie one after the other without
                // terminators. SQLITE_STATIC makes SQLite keep the pointer instead of copying. An
                // empty text has length 0 but a pointer that is not null, so it is stored as an
                // empty text and not as NULL.
                rc = sqlite3_bind_text(statement, i + 1, bytes + slot.offset, slot.length,
                                       SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                return false;
        }
        return true;
    }

private:
    enum Kind : char { Null, Number, Text };
    // One value waiting to be bound. number counts only for Number, offset and length (in bytes of
    // m_bytes) only for Text; Null uses none of them.
    struct Slot
    {
        Kind kind;
        qint64 number;
        int offset;
        int length;
    };

    DirectSink &number(qint64 value)
    {
        m_slots.append({Number, value, 0, 0});
        return *this;
    }

    DirectSink &text(const QString &value)
    {
        // The new text starts where the previous one ended.
        const int offset = m_bytes.size();
        const int n = value.size();
        // At most three bytes for each UTF-16 unit (four for a pair of two).
        m_bytes.resize(offset + 3 * n);
        // Taken after the resize, which can move the buffer to the heap.
        char *to = m_bytes.data() + offset;
        const char *const start = to;
        const ushort *c = value.utf16();
        const ushort *const end = c + n;
        while (c < end) {
            const uint u = *c++;
            // The length depends on the range: below 0x80 one byte, below 0x800 two (U+00E9
            // becomes C3 A9), other units outside the surrogates three (U+4E2D becomes E4 B8 AD).
            if (u < 0x80) {
                *to++ = char(u);
            } else if (u < 0x800) {
                *to++ = char(0xC0 | (u >> 6));
                *to++ = char(0x80 | (u & 0x3F));
            } else if (u < 0xD800 || u > 0xDFFF) {
                *to++ = char(0xE0 | (u >> 12));
                *to++ = char(0x80 | ((u >> 6) & 0x3F));
                *to++ = char(0x80 | (u & 0x3F));
            } else if (u < 0xDC00 && c < end && *c >= 0xDC00 && *c <= 0xDFFF) {
                // Joins a high and a low surrogate into one code point and consumes both. D83D
                // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
                const uint code = 0x10000 + ((u - 0xD800) << 10) + (*c++ - 0xDC00);
                *to++ = char(0xF0 | (code >> 18));
                *to++ = char(0x80 | ((code >> 12) & 0x3F));
                *to++ = char(0x80 | ((code >> 6) & 0x3F));
                *to++ = char(0x80 | (code & 0x3F));
            } else {
                // Stays false for the life of the sink. The slot is still appended below, so
                // size() keeps counting columns correctly, and bind() then refuses the row.
                m_ok = false;
                break;
            }
        }
        const int length = int(to - start);
        // Gives back what the worst-case reservation did not use: "abc" reserves 9 bytes and keeps
        // 3, and the next text begins right behind them.
        m_bytes.resize(offset + length);
        m_slots.append({Text, 0, offset, length});
        return *this;
    }

    // Both arrays begin in storage inside the object, so a row of ordinary size needs no heap
    // allocation; the 143 slots of a full row fit in 160. Larger content moves to the heap by
    // itself.
    QVarLengthArray<char, 4096> m_bytes;
    QVarLengthArray<Slot, 160> m_slots;
    bool m_ok = true;
};

// Hands the values of one row, in the order of insertColumns(), to v one
// after the other.
template <typename Sink>
void putRowValues(OrderRecord *record, bool selected, Sink &v)
{
    OrderRecord &r = *record;
    // The three parts are dereferenced without a test. saveOrderRecord() checks them beforehand;
    // callers of rowValues() must make sure of them themselves.
    const OrderAddressRecord &de = *r.sender;
    const OrderAddressRecord &re = *r.receiver;
    const OrderServiceRecord &service = *r.service;
    const QString empty = QStringLiteral("");
    auto t = [](const QString &text) { return RowText{text}; };

    // The numbers after the first comma: "A,B,C" gives "B,C", a single number gives an empty text.
    QString subNumbers = empty;
    const int comma = r.allWaybillNo.indexOf(QLatin1Char(','));
    if (comma >= 0)
        subNumbers = r.allWaybillNo.mid(comma + 1);

    // Must come before the values are handed over, since operationMsg, which it may change, is one
    // of them (position 107).
    applyRemarkRule(record);
    const bool mainland = r.waybillOrderFlow == 0;
    // NULL for a record with order flow 0, the text itself for any other flow. It serves the tax,
    // declaration and origin columns at 120-123.
    auto foreignOnly = [&](const QString &text) { return mainland ? boundNull() : boundText(text); };

    // The numbers at the right are zero-based positions in insertColumns(). A new column needs its
    // value here at the same position; swapping two values goes unnoticed, as only their count is
    // compared. payCard goes to one of two columns by payMethod: "1" puts it at 4 (customer_code),
    // "4" at 51 (third_pay_cust_code), and otherwise both get an empty text. Columns without a
    // source in the record get an empty text, not NULL.
    v << t(r.orderSource) << t(r.orderId) << t(r.nqpOrderId) << t(r.waybillNo)             // 0-3
      << t(r.payMethod == QLatin1String("1") ? r.payCard : empty)                         // 4
      << r.printStatus << t(r.orderStatus) << t(r.printTime) << empty                      // 5-8
      << t(r.waybillStatus) << t(r.createTime) << t(r.commitTime) << subNumbers            // 9-12
      << t(de.province) << t(de.city) << t(de.district) << t(de.company)                   // 13-16
      << t(de.contact) << t(de.tel) << t(de.address) << t(de.fullAddress)                  // 17-20
      << t(re.province) << t(re.city) << t(re.district) << t(re.company)                   // 21-24
      << t(re.contact) << t(re.tel) << t(re.address) << t(re.fullAddress)                  // 25-28
      << t(r.templateId) << t(r.templateName) << t(r.itemId) << t(r.itemName)              // 29-32
      << t(r.itemCount) << t(r.itemPrice) << t(r.itemAttr) << t(r.itemType)                // 33-36
      << t(r.itemMsg.isEmpty() ? r.itemText : r.itemMsg) << t(r.itemNo) << empty           // 37-39
      << t(r.senderSign) << t(r.sendTime) << t(r.senderRemark)                             // 40-42
      << empty << empty << t(r.isReceipted) << empty << empty << empty                     // 43-48
      << r.parcelQuantity << t(r.payMethod)                                                // 49-50
      << t(r.payMethod == QLatin1String("4") ? r.payCard : empty)                         // 51
      << t(r.actualWeight) << t(r.chargeableWeight) << t(r.expressType)                    // 52-54
      << integer(r.isInsure) << textOrNullForZero(r.insureFee) << integer(r.isCod)         // 55-57
      << t(r.codFee) << t(r.codCardNo) << t(r.standardPack) << t(r.individualityPack)      // 58-61
      << t(r.fragileFee) << textOrNullForZero(r.otherFee)                                  // 62-63
      << integer(r.isSelfPickup) << integer(r.isReturnReceipt) << t(r.returnTrackingNo)    // 64-66
      << integer(r.isEleacceptance) << integer(r.isPolicy) << t(r.photoType)               // 67-69
      << integer(r.isPhotoVerification) << integer(r.isFresh) << integer(r.isFragile)      // 70-72
      << integer(r.isBill) << integer(r.isOverweight)                                      // 73-74
      << t(r.overweightFee) << t(r.cargoLength) << t(r.cargoWidth) << t(r.cargoHeight)     // 75-78
      << t(r.cargoVolume) << integer(r.isInstallation) << t(r.installationType)            // 79-81
      << t(r.custField1) << t(r.custField2) << t(r.custField3) << t(r.custField4)          // 82-85
      << empty << empty << integer(r.isDelivered) << integer(r.isTimingDelivery)           // 86-89
      << t(r.deliveryDate) << t(r.deliveryTime) << t(r.shipmentsTime) << empty             // 90-93
      << t(r.logisticsProvider) << integer(r.isMsg) << integer(r.isSms)                    // 94-96
      << integer(r.isPwdSign) << t(r.serSeqId) << t(r.freightFee)                          // 97-99
      << positiveFlag(r.standardPack) << positiveFlag(r.individualityPack)                 // 100-101
      << positiveFlag(r.otherFee) << selected << empty                                     // 102-104
      << t(r.service ? r.service->warmZone : empty) << t(r.nqpRemark)                      // 105-106
      << t(r.operationMsg) << t(re.fullAddress) << t(de.fullAddress)                       // 107-109
      << (integer(r.specialDeliveryTypeCode) > 0 ? 1 : 0)                                  // 110
      << t(r.clientCode) << t(service.currency)                                            // 111-112
      << t(de.country) << t(de.postCode) << t(de.mail)                                     // 113-115
      << t(re.country) << t(re.postCode) << t(re.mail) << r.waybillOrderFlow               // 116-119
      << foreignOnly(service.taxPayType) << foreignOnly(service.taxAccount)                // 120-121
      << foreignOnly(service.declarationBatch) << foreignOnly(service.itemOrigin)          // 122-123
      << t(service.signConfirm) << t(service.declareService) << t(r.itemUnit)              // 124-126
      << t(r.custField5) << t(de.taxNo) << t(re.taxNo) << t(re.certType) << t(re.certNo)   // 127-131
      << t(service.podModelAddress) << t(service.customsService) << t(r.caseNumbers)       // 132-134
      << t(r.templateCode) << r.hkRemoteFeePayer                                           // 135-136
      << (service.kejBasic == QLatin1String("true"))                                       // 137
      << (service.kejPlus == QLatin1String("true")) << service.freshService                // 138-139
      << t(r.callTime) << service.topayPreferential                                        // 140-141
      << t(service.topayPreferentialCustcode);                                             // 142
}

} // namespace

OrderWaybillOperator::OrderWaybillOperator() : m_createStatement(SchemaStatements::order_waybill())
{
}

QString OrderWaybillOperator::createStatement(const QString &table) const
{
    // Replaces each occurrence of the name, working on a copy. Inserted text is not searched
    // again, so a name that itself contains "order_waybill", such as scan_order_waybill, goes in
    // once.
    return QString(m_createStatement).replace(QStringLiteral("order_waybill"), table);
}

const QStringList &OrderWaybillOperator::insertColumns()
{
    // Split once, at the first call, and shared from then on; C++ makes that initialization safe
    // between threads. The adjacent literals form one string, so every line but the last must end
    // with a comma, or two names would merge and shift the columns behind them.
    static const QStringList columns = QString::fromLatin1(
        "order_source,order_id,nqp_order_id,waybill_no,customer_code,print_status,order_status,"
        "print_time,bar_code,waybill_status,create_time,commit_time,waybill_sub_no,"
        "de_province,de_city,de_dist,de_company,de_contact,de_tel,de_address,de_full_address,"
        "re_province,re_city,re_dist,re_company,re_contact,re_tel,re_address,re_full_address,"
        "model_id,model_name,item_id,item_name,item_count,item_price,item_attr,item_type,"
        "item_msg,item_no,employee,sender_sign,send_time,sender_remark,is_pickup,receive_time,"
        "is_receipted,cargo,cargo_count,cargo_sku,parcel_quantity,pay_method,third_pay_cust_code,"
        "actual_weight,chargeable_weight,express_type,is_insure,insure_fee,is_cod,"
        "cod_fee,cod_card_no,standard_pack,individuality_pack,fragile_fee,other_fee,"
        "is_self_pickup,is_return_receipt,return_tracking_no,is_eleacceptance,is_policy,photo_type,"
        "is_photo_verification,is_fresh,is_fragile,is_bill,is_overweight,"
        "overweight_fee,cargo_length,cargo_width,cargo_height,cargo_volume,"
        "is_installation,installation_type,cust_field1,cust_field2,cust_field3,cust_field4,"
        "is_delete,is_shield,is_delivered,is_timing_delivery,delivery_date,delivery_time,"
        "shipments_time,shipments_status,logistics_provider,is_msg,is_sms,is_pwd_sign,"
        "ser_seq_id,freight_fee,is_std_fee,is_ind_fee,is_other_fee,select_status,p_waybill_no,"
        "warm_zone,nqpRemark,operation_msg,dest_Code,origin_Code,is_double_delivery,"
        "reserved_field1,reserved_field2,de_country,de_postcode,de_mailbox,"
        "re_country,re_postcode,re_mailbox,waybill_order_flow,"
        "tax_pay_type,tax_account,declaration_batch,item_origin,is_sign_confirm,is_declare_service,"
        "item_unit,reserved_field3,reserved_field4,reserved_field5,reserved_field6,reserved_field7,"
        "reserved_field8,reserved_field9,reserved_field10,template_code,hk_remote_fee_payer,"
        "is_kej_server,is_kej_plus_server,is_freshService,call_Time,isTopayPreferential,"
        "topayPreferentialCustcode")
                                          .split(QLatin1Char(','));
    return columns;
}

QString OrderWaybillOperator::insertStatement(const QString &table)
{
    const QString verb = (table == kGrabTable || table == kScanTable) ? QStringLiteral("replace")
                                                                       : QStringLiteral("INSERT");
    QStringList marks;
    for (int i = 0; i < insertColumns().size(); ++i)
        marks << QStringLiteral("?");
    // arg() fills %1 with the table and %2 with the verb, though the verb comes first in the text:
    // "INSERT INTO order_waybill (order_source,…) VALUES (?,…);". The table name is part of the
    // text because SQL allows no placeholder for it.
    return QStringLiteral("%2 INTO %1 (").arg(table, verb) + insertColumns().join(QLatin1Char(','))
           + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(");");
}

QVariantList OrderWaybillOperator::rowValues(OrderRecord *record, bool selected)
{
    QVariantList values;
    values.reserve(insertColumns().size());
    // The sink refers to values, so the list is filled in place.
    ListSink sink{values};
    putRowValues(record, selected, sink);
    return values;
}

bool OrderWaybillOperator::saveOrderRecord(const QSqlDatabase &db, OrderRecord *record,
                                           const QString &table, bool selected) const
{
    if (!record)
        return false;
    // Tested before the parts, so a skipped record gives true even when it has no sender, receiver
    // or service.
    if (record->waybillType != 0)
        return true;
    // A record that lacks a part (a reply converter that built none) fails
    // instead of being read through a null part.
    if (!record->sender || !record->receiver || !record->service)
        return false;
    // The cache is asked by connection and table; the statement text is built and prepared only
    // when it has none yet.
    QSqlQuery *query = m_statements.find(db, table);
    if (!query)
        query = m_statements.prepare(db, table, insertStatement(table));
    if (!query)
        return false;
    // Bound straight from the record to the statement of our store's driver
    // (which hands it out as a plain pointer); through the query otherwise.
    const QVariant handle = query->result() ? query->result()->handle() : QVariant();
    // Only a handle of type void* is taken as a statement. Any other type, and the invalid variant
    // of a query without a result, gives null and leads to the path through QSqlQuery.
    auto *statement = handle.userType() == QMetaType::VoidStar
                          ? static_cast<sqlite3_stmt *>(handle.value<void *>())
                          : nullptr;
    SqlCipherDriver *driver = statement ? sqlCipherDriver(db) : nullptr;
    if (!driver) {
        // The general path: Qt converts and binds each value, and exec() resets the statement
        // itself.
        BindSink sink{*query};
        putRowValues(record, selected, sink);
        return query->exec();
    }
    // Declared before the binding and alive until the bindings are cleared below, because the
    // statement reads its texts from this object's buffer.
    DirectSink sink;
    putRowValues(record, selected, sink);
    // SQLite refuses to bind to a statement that has been stepped and not reset, and a cached
    // statement may have been used before.
    sqlite3_reset(statement);
    // Stepped through the driver, which refuses it once SQLite has rolled
    // the caller's transaction back.
    const bool written = sink.size() == insertColumns().size() && sink.bind(statement)
                         && driver->stepStatement(statement) == SQLITE_DONE;
    // Makes the cached statement ready for the next record, after a failed step too. reset()
    // reports the error of that step again, so its result is not needed: written already holds the
    // outcome.
    sqlite3_reset(statement);
    // The statement stays in the cache while the sink dies at the end of this function; without
    // this its parameters would still point into the sink's buffer. reset() alone keeps the
    // bindings.
    sqlite3_clear_bindings(statement);
    // True only if the value count matched the columns, all values could be bound and the step
    // ended with SQLITE_DONE, which is how a write without result rows finishes. With a wrong
    // count or a failed binding the statement is not stepped at all.
    return written;
}

QList<SqlStatement> OrderWaybillOperator::routeLabelStatements(const OrderRecord *record) const
{
    QList<SqlStatement> statements;
    if (!record || record->allWaybillNo.isEmpty())
        return statements;
    // 24 columns: the waybill number, then the 23 routing values in the order of the list below.
    static const QString text = QStringLiteral(
        "replace into order_waybill_route ( waybillNo,sourceTransferCode,sourceCityCode,"
        "sourceDeptCode,sourceTeamCode,destCityCode,destDeptCode,destDeptCodeMapping,destTeamCode,"
        "destTeamCodeMapping,destTransferCode,destRouteLabel,proName,cargoTypeCode,limitTypeCode,"
        "expressTypeCode,codingMapping,codingMappingOut,xbFlag,printFlag,twoDimensionCode,proCode,"
        "printIcon,abFlag) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?);");
    const OrderRecord &r = *record;
    // Built once, as the values are the same for each number of the order; only the first
    // parameter differs.
    const QVariantList routing = {
        boundText(r.sourceTransferCode), boundText(r.sourceCityCode), boundText(r.sourceDeptCode),
        boundText(r.sourceTeamCode),     boundText(r.destCityCode),   boundText(r.destDeptCode),
        boundText(r.destDeptCodeMapping), boundText(r.destTeamCode),  boundText(r.destTeamCodeMapping),
        boundText(r.destTransferCode),   boundText(r.destRouteLabel), boundText(r.proName),
        boundText(r.cargoTypeCode),      boundText(r.limitTypeCode),  boundText(r.expressTypeCode),
        boundText(r.codingMapping),      boundText(r.codingMappingOut), boundText(r.xbFlag),
        boundText(r.printFlag),          boundText(r.twoDimensionCode), boundText(r.proCode),
        boundText(r.printIcon),          boundText(r.abFlag)};
    const QStringList numbers = r.allWaybillNo.split(QLatin1Char(','));
    // An allWaybillNo of "A,B" gives two statements, for A and for B, with the same routing block.
    for (const QString &number : numbers) {
        SqlStatement statement{text, QVariantList{boundText(number)}};
        // Adds the 23 values one by one behind the number, not as a nested list, which makes 24
        // for the 24 placeholders.
        statement.values += routing;
        statements << statement;
    }
    return statements;
}
