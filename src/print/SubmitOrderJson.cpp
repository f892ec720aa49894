/*
 * Turns rows of the order table into the JSON bodies sent to the order service. buildSubmitBatches
 * walks the rows in order and calls buildSubmitOrderJson on each, which reads the columns through
 * Row and adds keys group by group to one flat object. Row turns NULL, missing and non-numeric
 * values into an empty text or zero, so no column can make the building fail. Some keys go out
 * even when empty, others only when their column holds a value or a flag is "1". The feature
 * switches and the address splitter arrive as options, which fromSession fills from the logged-in
 * session.
 */
#include "SubmitOrderJson.h"

#include "common/GlobalData.h"
#include "platform/ChinaTime.h"
#include "widgets/address/AddressParser.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVector>

namespace {

// Reads the columns of one row as the submission needs them.
class Row
{
public:
    // Keeps a reference and no copy, so the map must outlive this object; a temporary map would
    // leave it dangling.
    explicit Row(const QVariantMap &row) : m_row(row) {}

    // The stored value as text; NULL and a missing column give "".
    QString text(const char *column) const
    {
        const QVariant value = m_row.value(QLatin1String(column));
        return value.isNull() ? QString() : value.toString();
    }
    // A stored "0" counts as set, so a flag that is switched off still passes this test; isOne is
    // the one that asks for a flag switched on.
    bool isSet(const char *column) const { return !text(column).isEmpty(); }
    // Compares the text, not the number: an integer 1 matches, while "01" or a boolean true (text
    // "true") does not.
    bool isOne(const char *column) const { return text(column) == QLatin1String("1"); }
    // Base 10 is explicit, so "01" reads as 1. Text that is not a whole number, such as "1.0", and
    // values beyond the range of int give 0.
    int integer(const char *column) const
    {
        bool ok = false;
        const int n = text(column).toInt(&ok, 10);
        return ok ? n : 0;
    }
    // Expects a decimal point whatever the system locale; "1,5" or an empty column gives 0.
    double real(const char *column) const
    {
        bool ok = false;
        const double d = text(column).toDouble(&ok);
        return ok ? d : 0.0;
    }
    // Fixed notation with padded digits: "12.5" with 2 digits becomes "12.50", and an empty column
    // becomes "0.00". A caller that must tell empty from zero has to ask isSet as well.
    QString decimals(const char *column, int digits) const
    {
        return QString::number(real(column), 'f', digits);
    }

private:
    const QVariantMap &m_row;
};

// Maps a two-hour slot to its 1-based position, so "13:00-15:00" at index 2 gives "3". The match
// is exact; other text, including an empty one, is returned unchanged.
QString deliverySlotNumber(const QString &time)
{
    static const char *const kSlots[] = {"09:00-11:00", "11:00-13:00", "13:00-15:00",
                                         "15:00-17:00", "17:00-19:00", "19:00-21:00"};
    for (int i = 0; i < 6; ++i) {
        if (time == QLatin1String(kSlots[i]))
            return QString::number(i + 1);
    }
    return time;
}

} // namespace

// Reads the switches at the moment of the call, so options kept for later do not follow a change
// of session. The splitter captures nothing and can outlive this function.
SubmitJsonOptions SubmitJsonOptions::fromSession()
{
    const GlobalData *data = GlobalData::instance();
    SubmitJsonOptions options;
    options.highSpeedRail = data->hasFeature(GlobalData::Feature_HighSpeedRail);
    options.boxNumbers = data->hasFeature(10);
    options.splitRegions = [](const QString &address, QStringList &regions) {
        splitAddressRegions(address, regions);
    };
    return options;
}

// Reads the row without changing it. Inserting a key a second time replaces its value, so the
// order of the groups matters only where two of them write the same key.
QJsonObject buildSubmitOrderJson(const QVariantMap &values, const SubmitJsonOptions &options)
{
    const Row row(values);
    QJsonObject o;
    // The key is present even when the column is empty, with "" as its value; putWhenSet leaves
    // the key out instead. Swapping one for the other changes which keys the receiver sees.
    const auto put = [&o, &row](const char *key, const char *column) {
        o.insert(QLatin1String(key), row.text(column));
    };
    const auto putWhenSet = [&o, &row](const char *key, const char *column) {
        if (row.isSet(column))
            o.insert(QLatin1String(key), row.text(column));
    };

    // A missing or non-numeric flow becomes 0: it is still sent as "orderType", but without the
    // cross-border keys, which need 1 or 2.
    const int flow = row.integer("waybill_order_flow");
    const bool crossBorder = flow == 1 || flow == 2;
    o.insert(QStringLiteral("orderType"), flow);
    if (crossBorder) {
        putWhenSet("currency", "reserved_field2");
        putWhenSet("taxSetAccounts", "tax_account");
        putWhenSet("taxPayType", "tax_pay_type");
        putWhenSet("customsBatchs", "declaration_batch");
        putWhenSet("isSignConfirm", "is_sign_confirm");
        putWhenSet("sourceArea", "item_origin");
        putWhenSet("deTaxNo", "reserved_field4");
        putWhenSet("reTaxNo", "reserved_field5");
        putWhenSet("orderCertType", "reserved_field6");
        putWhenSet("orderCertNo", "reserved_field7");
    }
    put("temporaryId", "seq_id");
    put("orderSource", "order_source");
    // Stored in this machine's zone; the gateway reads China time.
    o.insert(QStringLiteral("createTime"), ChinaTime::fromLocalText(row.text("create_time")));
    put("orderId", "order_id");
    put("deCompany", "de_company");
    put("deContact", "de_contact");
    put("deTel", "de_tel");
    put("deAddress", "de_full_address");
    putWhenSet("deCountry", "de_country");
    putWhenSet("deMail", "de_mailbox");
    putWhenSet("dePostCode", "de_postcode");
    put("reCompany", "re_company");
    put("reContact", "re_contact");
    put("reTel", "re_tel");
    put("reAddress", "re_full_address");
    putWhenSet("reCountry", "re_country");
    putWhenSet("reMail", "re_mailbox");
    putWhenSet("rePostCode", "re_postcode");
    put("itemId", "item_id");
    put("itemName", "item_name");
    put("itemCount", "item_count");
    put("itemPrice", "item_price");
    put("itemAttr", "item_attr");
    put("itemNo", "item_no");
    if (crossBorder)
        put("itemUnit", "item_unit");
    put("payMethod", "pay_method");
    // At most one account code goes out, chosen by the exact text: "4" sends the third-party code,
    // "1" the customer code, and other methods send neither.
    const QString payMethod = row.text("pay_method");
    if (payMethod == QLatin1String("4"))
        put("thirdPayCustCode", "third_pay_cust_code");
    else if (payMethod == QLatin1String("1"))
        put("customerCode", "customer_code");
    o.insert(QStringLiteral("employee"), QString());
    put("senderRemark", "sender_remark");
    put("parcelQuantity", "parcel_quantity");
    putWhenSet("actualWeight", "actual_weight");
    putWhenSet("chargeableWeight", "chargeable_weight");
    put("expressType", "express_type");

    // Without this switch the six region keys are absent altogether; with it they are all present,
    // empty where neither a column nor the address gives a name.
    if (options.highSpeedRail) {
        QVector<QString> regions(6); // sender province, city, district; receiver the same
        // Addresses are split only for express type "151". The splitter is tested first because
        // calling an empty std::function throws.
        if (row.text("express_type") == QLatin1String("151") && options.splitRegions) {
            QStringList found;
            options.splitRegions(row.text("de_full_address"), found);
            if (found.size() == 3 || found.size() == 2) {
                for (int i = 0; i < found.size(); ++i)
                    regions[i] = found.at(i);
            }
            // Emptied so that the size checked below counts the receiver's parts only.
            found.clear();
            options.splitRegions(row.text("re_full_address"), found);
            if (found.size() == 3) {
                for (int i = 0; i < 3; ++i)
                    regions[3 + i] = found.at(i);
            }
        }
        const char *const keys[][2] = {{"deProvince", "de_province"}, {"deCity", "de_city"},
                                       {"deDist", "de_dist"},         {"reProvince", "re_province"},
                                       {"reCity", "re_city"},         {"reDist", "re_dist"}};
        // A stored region wins over one found in the address. Entry i of keys must match slot i of
        // regions: for i = 4, "reCity" takes re_city if set, else regions[4], the second part of
        // the receiver's address.
        for (int i = 0; i < 6; ++i) {
            o.insert(QLatin1String(keys[i][0]),
                     row.isSet(keys[i][1]) ? row.text(keys[i][1]) : regions.at(i));
        }
    }

    // Fees go out only when their flag is exactly "1", so an amount left in the column after the
    // service was switched off is not sent. An empty amount under an active flag goes out as
    // "0.00".
    if (row.isOne("is_insure")) {
        put("isInsure", "is_insure");
        o.insert(QStringLiteral("insureFee"), row.decimals("insure_fee", 2));
    }
    if (row.isOne("is_cod")) {
        o.insert(QStringLiteral("codFee"), row.decimals("cod_fee", 2));
        put("codCardNo", "cod_card_no");
    }
    if (row.isOne("is_std_fee"))
        o.insert(QStringLiteral("standardPack"), row.decimals("standard_pack", 2));
    if (row.isOne("is_ind_fee"))
        o.insert(QStringLiteral("individualityPack"), row.decimals("individuality_pack", 2));
    if (row.isOne("is_fragile"))
        o.insert(QStringLiteral("fragileFee"), row.decimals("fragile_fee", 2));
    putWhenSet("isSelfPickup", "is_self_pickup");
    if (row.isSet("is_return_receipt")) {
        put("isReturnReceipt", "is_return_receipt");
        put("returnTrackingNo", "return_tracking_no");
    }
    putWhenSet("isPolicy", "is_policy");
    putWhenSet("isPhotoVerification", "is_photo_verification");
    // Sent whenever the flag is set, also as "0", whereas the fragile fee above needs "1".
    putWhenSet("isFragile", "is_fragile");
    putWhenSet("isBill", "is_bill");
    if (row.isOne("is_overweight"))
        put("isOverweight", "is_overweight");

    // A stored volume takes precedence over the sides. Otherwise all three sides are needed: 1.2,
    // 0.5 and 0.4 give "0.240". The product is taken in the unit of the columns, without
    // conversion.
    if (row.isSet("cargo_volume")) {
        o.insert(QStringLiteral("cargoVolume"), row.decimals("cargo_volume", 3));
    } else if (row.isSet("cargo_length") && row.isSet("cargo_width") && row.isSet("cargo_height")) {
        const double volume =
            row.real("cargo_length") * row.real("cargo_width") * row.real("cargo_height");
        o.insert(QStringLiteral("cargoVolume"), QString::number(volume, 'f', 3));
    }
    const char *const sides[][2] = {{"cargoLength", "cargo_length"},
                                    {"cargoWidth", "cargo_width"},
                                    {"cargoHeight", "cargo_height"}};
    for (const auto &side : sides) {
        // The test for zero comes after rounding to three digits: "0.0004" becomes "0.000" and is
        // left out, while "0.0006" goes out as "0.001". Text that is not a number is left out the
        // same way.
        const QString value = row.decimals(side[1], 3);
        if (row.isSet(side[1]) && value != QLatin1String("0.000"))
            o.insert(QLatin1String(side[0]), value);
    }
    if (row.isSet("is_installation")) {
        put("isInstallation", "is_installation");
        put("installationType", "installation_type");
    }
    put("custField1", "cust_field1");
    put("custField2", "cust_field2");
    put("custField3", "cust_field3");
    put("custField4", "cust_field4");
    putWhenSet("isTimingDelivery", "is_timing_delivery");
    if (row.isOne("is_timing_delivery")) {
        // Parsing first rejects impossible days: 30 February gives an invalid date and so an empty
        // "deliveryDate", with the key still present.
        const QDate date =
            QDate::fromString(row.text("delivery_date"), QStringLiteral("yyyy-MM-dd"));
        o.insert(QStringLiteral("deliveryDate"),
                 date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        o.insert(QStringLiteral("deliveryTime"), deliverySlotNumber(row.text("delivery_time")));
    }
    putWhenSet("isMsg", "is_msg");
    putWhenSet("isSms", "is_sms");
    putWhenSet("isWordSigin", "is_pwd_sign");
    if (row.isSet("warm_zone"))
        o.insert(QStringLiteral("temperatureArea"), row.integer("warm_zone"));
    // One key carries one service, so the order of the tests is the precedence: a row with both
    // is_double_delivery and is_kej_server at 1 sends "2". With none of them the key is absent.
    if (row.integer("is_double_delivery") != 0)
        o.insert(QStringLiteral("specialDeliveryTypeCode"), QStringLiteral("2"));
    else if (row.integer("is_kej_server") != 0)
        o.insert(QStringLiteral("specialDeliveryTypeCode"), QStringLiteral("STD"));
    else if (row.integer("is_kej_plus_server") != 0)
        o.insert(QStringLiteral("specialDeliveryTypeCode"), QStringLiteral("PREM"));
    // The main number comes first, then the sub numbers after a comma: "100" with "101" gives
    // "100,101". Without sub numbers no trailing comma is left.
    if (row.isSet("waybill_no")) {
        const QString sub = row.text("waybill_sub_no");
        o.insert(QStringLiteral("allWaybillNo"),
                 sub.isEmpty() ? row.text("waybill_no")
                               : row.text("waybill_no") + QLatin1Char(',') + sub);
    }
    // Covers rows without a return receipt flag whose order source is 1. Where the receipt group
    // above already wrote the key, this writes the same value again.
    if (row.isSet("return_tracking_no") && row.integer("order_source") == 1)
        put("returnTrackingNo", "return_tracking_no");
    putWhenSet("custField5", "reserved_field3");
    if (row.isSet("reserved_field8") && row.integer("is_return_receipt") == 1)
        put("podModelAddress", "reserved_field8");
    putWhenSet("customsService", "reserved_field9");
    if (options.boxNumbers)
        putWhenSet("caseNumbers", "reserved_field10");
    o.insert(QStringLiteral("hkRemoteFeePayer"),
             row.isSet("hk_remote_fee_payer") ? row.integer("hk_remote_fee_payer") : 0);
    // These column names mix upper and lower case, and the map lookup is case-sensitive: a row
    // keyed in another spelling would send empty values here.
    put("freshService", "is_freshService");
    put("topayPreferentialService", "isTopayPreferential");
    put("topayPreferentialCustcode", "topayPreferentialCustcode");
    return o;
}

// Each row is added before the size is checked, so a full batch is closed at once: 25 rows give
// bodies of 10, 10 and 5 with seas, else 20 and 5.
QList<QByteArray> buildSubmitBatches(const QList<QVariantMap> &rows, bool seas,
                                     const SubmitJsonOptions &options)
{
    const int size = seas ? 10 : 20;
    QList<QByteArray> bodies;
    QJsonArray batch;
    for (const QVariantMap &row : rows) {
        batch.append(buildSubmitOrderJson(row, options));
        if (batch.size() == size) {
            bodies << QJsonDocument(batch).toJson(QJsonDocument::Compact);
            // Starts the next batch empty; otherwise the array would grow past the limit and never
            // equal it again.
            batch = QJsonArray();
        }
    }
    // Sends the incomplete last batch. When the row count is an exact multiple of the size, the
    // batch is empty here and no "[]" body is added.
    if (!batch.isEmpty())
        bodies << QJsonDocument(batch).toJson(QJsonDocument::Compact);
    return bodies;
}
