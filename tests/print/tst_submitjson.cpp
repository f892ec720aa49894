// The object sent for one unsubmitted order and the request bodies of a list
// of orders: rows of order_waybill (column name -> value) against compact
// JSON written out by hand, keys sorted, byte for byte.
#include <ctime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "print/SubmitOrderJson.h"

namespace {

// Every object carries these keys whatever the row holds.
// clang-format off
const QStringList kAlwaysKeys = {
    "createTime", "custField1", "custField2", "custField3", "custField4", "deAddress",
    "deCompany", "deContact", "deTel", "employee", "expressType", "freshService",
    "hkRemoteFeePayer", "itemAttr", "itemCount", "itemId", "itemName", "itemNo", "itemPrice",
    "orderId", "orderSource", "orderType", "parcelQuantity", "payMethod", "reAddress",
    "reCompany", "reContact", "reTel", "senderRemark", "temporaryId",
    "topayPreferentialCustcode", "topayPreferentialService"};
// clang-format on

// A row with seq_id 17 and the given columns; every other column is absent,
// which reads as the empty text, as NULL does.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> columns)
{
    // The fixed seq_id gives the object a known temporaryId, which is why both full goldens end
    // with "temporaryId":"17" before the topay keys.
    QVariantMap map{{"seq_id", 17}};
    // insert() replaces an existing value, so a case that lists seq_id itself would override the
    // 17. Values keep their QVariant type, which lets a case hold 151 as a number or as a text.
    for (const auto &column : columns)
        map.insert(QLatin1String(column.first), column.second);
    return map;
}

// The address splitter the builder is given: a fixed table instead of the
// city data.
void splitStub(const QString &address, QStringList &regions)
{
    // The list is emptied first, so an address missing from the table yields no regions rather
    // than what the caller's list held before. The entries cover the lengths that matter to the
    // builder: three parts, two parts with no separate city, and a single part.
    regions.clear();
    if (address == QStringLiteral("广东省深圳市南山区科技园"))
        regions = QStringList{"广东省", "深圳市", "南山区"};
    else if (address == QStringLiteral("北京市朝阳区建国路"))
        regions = QStringList{"北京市", "朝阳区"};
    else if (address == QStringLiteral("上海市浦东新区世纪大道"))
        regions = QStringList{"上海市", "上海市", "浦东新区"};
    else if (address == QStringLiteral("天津市"))
        regions = QStringList{"天津市"};
}

// Builds the options from the two switches the case names call 7 (rail, the region keys) and 10
// (boxes, caseNumbers). The splitter is set whatever the switches are, so a case with no region
// key proves that the switch, not a missing splitter, held the keys back.
SubmitJsonOptions options(bool rail, bool boxes)
{
    SubmitJsonOptions o;
    o.highSpeedRail = rail;
    o.boxNumbers = boxes;
    o.splitRegions = splitStub;
    return o;
}

// QJsonObject gives its keys in sorted order, so the text doesn't depend on the order in which the
// builder inserted them, and a golden can be compared byte for byte as long as its keys are
// written sorted.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test slot runs once per row of the slot with the same name plus _data. The cases call the
// builders directly with maps and options made here, so no database or gateway takes part. The one
// thing shared between cases is the process environment, which createTimeIsChinaTime changes while
// it runs.
class TestSubmitJson : public QObject
{
    Q_OBJECT

private slots:
    void fullObject_data();
    void fullObject();
    void edgeCases_data();
    void edgeCases();
    void batches_data();
    void batches();
    void createTimeIsChinaTime_data();
    void createTimeIsChinaTime();
};

void TestSubmitJson::fullObject_data()
{
    // The column names and types must match the QFETCH lines of fullObject(), which look them up
    // by name at run time; a renamed column compiles and then fails there.
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QByteArray>("golden");

    // A mainland order as the order window stores it: integer columns come
    // back as numbers, amounts as texts; the cross-border columns are filled
    // but not sent.
    QTest::newRow("mainland")
        << row({{"waybill_order_flow", 0},
                {"order_source", "0"},
                {"create_time", "2026-12-10 10:00:00.000"},
                {"order_id", "K20261210001"},
                {"de_company", "顺达商贸"},
                {"de_contact", "张三"},
                {"de_tel", "0755-12345678"},
                {"de_full_address", "广东省深圳市南山区科技园"},
                {"de_address", "科技园一路1号"},
                {"re_contact", "李雷"},
                {"re_tel", "13800001111"},
                {"re_full_address", "北京市朝阳区建国路"},
                {"re_country", "中国内地"},
                {"item_name", "文件"},
                {"item_count", "1"},
                {"pay_method", "1"},
                {"customer_code", "7551234567"},
                {"third_pay_cust_code", "0201234567"},
                {"parcel_quantity", 2},
                {"actual_weight", "1.5"},
                {"express_type", 1},
                {"reserved_field2", "USD"},
                {"tax_account", "T001"},
                {"item_unit", "件"},
                {"reserved_field6", "ID"},
                {"cargo", "衣服"},
                {"other_fee", "3"},
                {"is_eleacceptance", "1"},
                {"is_msg", "1"},
                {"is_freshService", "0"},
                {"isTopayPreferential", "0"},
                {"topayPreferentialCustcode", ""},
                {"hk_remote_fee_payer", QVariant()}})
        << QByteArray(
               R"({"actualWeight":"1.5","createTime":"2026-12-10 10:00:00.000","custField1":"","custField2":"","custField3":"","custField4":"",)"
               R"("customerCode":"7551234567","deAddress":"广东省深圳市南山区科技园","deCompany":"顺达商贸","deContact":"张三","deTel":"0755-12345678",)"
               R"("employee":"","expressType":"1","freshService":"0","hkRemoteFeePayer":0,"isMsg":"1","itemAttr":"","itemCount":"1","itemId":"",)"
               R"("itemName":"文件","itemNo":"","itemPrice":"","orderId":"K20261210001","orderSource":"0","orderType":0,"parcelQuantity":"2",)"
               R"("payMethod":"1","reAddress":"北京市朝阳区建国路","reCompany":"","reContact":"李雷","reCountry":"中国内地","reTel":"13800001111",)"
               R"("senderRemark":"","temporaryId":"17","topayPreferentialCustcode":"","topayPreferentialService":"0"})");

    // An international order: the customs keys, the unit and the price again.
    QTest::newRow("international")
        << row({{"waybill_order_flow", 2},
                {"order_source", "0"},
                {"create_time", "2026-12-10 11:00:00.000"},
                {"order_id", "K20261210002"},
                {"de_contact", "张三"},
                {"de_tel", "0755-12345678"},
                {"de_full_address", "广东省深圳市南山区科技园"},
                {"de_country", "中国内地"},
                {"re_contact", "John"},
                {"re_tel", "+1 555 0100"},
                {"re_full_address", "1 Main St"},
                {"re_country", "美国"},
                {"re_postcode", "10001"},
                {"re_mailbox", "john@example.com"},
                {"item_name", "茶叶"},
                {"item_count", "2"},
                {"item_price", "30"},
                {"item_unit", "盒"},
                {"pay_method", "2"},
                {"customer_code", "7551234567"},
                {"parcel_quantity", 1},
                {"express_type", 101},
                {"reserved_field2", "USD"},
                {"tax_account", "T001"},
                {"tax_pay_type", "1"},
                {"declaration_batch", "B1"},
                {"is_sign_confirm", "0"},
                {"item_origin", "CN"},
                {"reserved_field4", "91440300"},
                {"reserved_field5", "US-EIN-1"},
                {"reserved_field6", "PASSPORT"},
                {"reserved_field7", "E1234567"},
                {"reserved_field9", "1"},
                {"hk_remote_fee_payer", "1"},
                {"is_freshService", "0"},
                {"isTopayPreferential", "0"}})
        << QByteArray(
               R"({"createTime":"2026-12-10 11:00:00.000","currency":"USD","custField1":"","custField2":"","custField3":"","custField4":"",)"
               R"("customsBatchs":"B1","customsService":"1","deAddress":"广东省深圳市南山区科技园","deCompany":"","deContact":"张三","deCountry":"中国内地",)"
               R"("deTaxNo":"91440300","deTel":"0755-12345678","employee":"","expressType":"101","freshService":"0","hkRemoteFeePayer":1,)"
               R"("isSignConfirm":"0","itemAttr":"","itemCount":"2","itemId":"","itemName":"茶叶","itemNo":"","itemPrice":"30","itemUnit":"盒",)"
               R"("orderCertNo":"E1234567","orderCertType":"PASSPORT","orderId":"K20261210002","orderSource":"0","orderType":2,"parcelQuantity":"1",)"
               R"("payMethod":"2","reAddress":"1 Main St","reCompany":"","reContact":"John","reCountry":"美国","reMail":"john@example.com",)"
               R"("rePostCode":"10001","reTaxNo":"US-EIN-1","reTel":"+1 555 0100","senderRemark":"","sourceArea":"CN","taxPayType":"1",)"
               R"("taxSetAccounts":"T001","temporaryId":"17","topayPreferentialCustcode":"","topayPreferentialService":"0"})");
}

// Compares the whole object, so an extra key fails as surely as a missing one. The goldens also
// fix which column feeds a key: deAddress holds de_full_address, not de_address, and a NULL
// hk_remote_fee_payer goes out as the number 0 while parcel_quantity 2 goes out as the text "2".
void TestSubmitJson::fullObject()
{
    // This local hides the helper row() for the rest of the function, so the helper can't be
    // called below it.
    QFETCH(QVariantMap, row);
    QFETCH(QByteArray, golden);
    // With both switches off neither the region keys nor caseNumbers can appear; those are left to
    // the edge cases.
    QCOMPARE(compact(buildSubmitOrderJson(row, options(false, false))), golden);
}

// Each case watches one group of related keys. The golden lists just the watched keys that must be
// present, so a watched key missing from the golden is a claim that the builder leaves it out.
void TestSubmitJson::edgeCases_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<bool>("rail");
    QTest::addColumn<bool>("boxes");
    // The keys the case is about (present or not); the object's other keys
    // must be exactly the keys every object carries.
    QTest::addColumn<QStringList>("watched");
    QTest::addColumn<QByteArray>("golden"); // the watched keys that are present

    // These keys stand in the same order as the columns that feed them in the map below:
    // reserved_field2 gives currency, tax_account gives taxSetAccounts, and so on down to
    // item_unit and itemUnit.
    const QStringList crossBorder = {"currency",      "taxSetAccounts", "taxPayType",
                                     "customsBatchs", "isSignConfirm",  "sourceArea",
                                     "deTaxNo",       "reTaxNo",        "orderCertType",
                                     "orderCertNo",   "itemUnit"};
    // Every column behind the watched keys is filled, so when none of the keys comes out, the flow
    // is the reason and not an empty value. A new cross-border key needs its column here as well
    // as its name in the list above.
    const QVariantMap filledCrossBorder = row({{"reserved_field2", "HKD"},
                                               {"tax_account", "T1"},
                                               {"tax_pay_type", "2"},
                                               {"declaration_batch", "B"},
                                               {"is_sign_confirm", "1"},
                                               {"item_origin", "CN"},
                                               {"reserved_field4", "D4"},
                                               {"reserved_field5", "R5"},
                                               {"reserved_field6", "ID"},
                                               {"reserved_field7", "N7"},
                                               {"item_unit", "件"}});
    QVariantMap mainland = filledCrossBorder;
    mainland["waybill_order_flow"] = 0;
    QTest::newRow("mainland sends no cross-border key")
        << mainland << false << false << crossBorder << QByteArray("{}");
    // Empty values are treated differently by key: the empty tax_account leaves no taxSetAccounts,
    // while item_unit, not in the row at all, still gives "itemUnit":"" because the flow is not 0.
    QTest::newRow("flow 1: no tax account key, an empty unit is still sent")
        << row({{"waybill_order_flow", 1}, {"reserved_field2", "HKD"}, {"tax_account", ""}})
        << false << false << crossBorder << QByteArray(R"({"currency":"HKD","itemUnit":""})");

    const QStringList payKeys = {"customerCode", "thirdPayCustCode"};
    // Both card columns are filled for each method, so pay_method alone decides which card is
    // sent. With one of them empty, a wrong choice could pass unnoticed.
    const auto pay = [](const char *method) {
        return row({{"pay_method", method},
                    {"customer_code", "7551234567"},
                    {"third_pay_cust_code", "0201234567"}});
    };
    QTest::newRow("pay 1: the account's card")
        << pay("1") << false << false << payKeys << QByteArray(R"({"customerCode":"7551234567"})");
    // Unlike most optional values, the card is not dropped when empty: method 1 by itself brings
    // the key. The row has no customer_code, and the key goes out with the empty text.
    QTest::newRow("pay 1 with no card still sends the key")
        << row({{"pay_method", "1"}}) << false << false << payKeys
        << QByteArray(R"({"customerCode":""})");
    QTest::newRow("pay 2: no card") << pay("2") << false << false << payKeys << QByteArray("{}");
    QTest::newRow("pay 3: no card") << pay("3") << false << false << payKeys << QByteArray("{}");
    // Method 4 swaps the keys: third_pay_cust_code is sent and the filled customer_code is not.
    QTest::newRow("pay 4: the other payer's card")
        << pay("4") << false << false << payKeys
        << QByteArray(R"({"thirdPayCustCode":"0201234567"})");

    const QStringList fees = {"isInsure",   "insureFee",    "codFee",
                              "codCardNo",  "standardPack", "individualityPack",
                              "fragileFee", "isFragile",    "isOverweight"};
    // A flag of "1" brings its amount, written with two decimals: 12.5 becomes "12.50" and the
    // integer 3 becomes "3.00". An empty amount and the text "abc" both become "0.00" instead of
    // dropping the key. individuality_pack holds 9 but its flag is "0", so individualityPack is
    // left out.
    QTest::newRow("amounts with two decimals")
        << row({{"is_insure", "1"},
                {"insure_fee", ""},
                {"is_cod", "1"},
                {"cod_fee", "12.5"},
                {"cod_card_no", "C1"},
                {"is_std_fee", "1"},
                {"standard_pack", 3},
                {"is_ind_fee", "0"},
                {"individuality_pack", "9"},
                {"is_fragile", "1"},
                {"fragile_fee", "abc"},
                {"is_overweight", "1"}})
        << false << false << fees
        << QByteArray(
               R"({"codCardNo":"C1","codFee":"12.50","fragileFee":"0.00","insureFee":"0.00","isFragile":"1",)"
               R"("isInsure":"1","isOverweight":"1","standardPack":"3.00"})");
    // Turned off, the flags themselves behave differently: isInsure and isOverweight disappear,
    // while isFragile is still sent as "0". The filled amounts 5, 9 and 2 must not leak into the
    // object.
    QTest::newRow("flags off send no amount")
        << row({{"is_insure", "0"},
                {"insure_fee", "5"},
                {"is_cod", "0"},
                {"cod_fee", "9"},
                {"is_fragile", "0"},
                {"fragile_fee", "2"},
                {"is_overweight", "0"}})
        << false << false << fees << QByteArray(R"({"isFragile":"0"})");

    const QStringList cargo = {"cargoVolume", "cargoLength", "cargoWidth", "cargoHeight"};
    // With no stored volume the sides are multiplied: 10 x 20 x 30 = 6000, sent as "6000.000" with
    // three decimals like the sides. The width is a number and the others are texts, so both forms
    // must be read.
    QTest::newRow("volume from the three sides")
        << row({{"cargo_volume", ""},
                {"cargo_length", "10"},
                {"cargo_width", 20},
                {"cargo_height", "30"}})
        << false << false << cargo
        << QByteArray(
               R"({"cargoHeight":"30.000","cargoLength":"10.000","cargoVolume":"6000.000","cargoWidth":"20.000"})");
    // A stored volume is sent as it is, 1.5 as "1.500", and is not recomputed from the sides. A
    // side of 0 is left out just like an empty one, so the height is the one side that remains.
    QTest::newRow("stored volume, a side of 0 and an empty side")
        << row({{"cargo_volume", "1.5"},
                {"cargo_length", "0"},
                {"cargo_width", ""},
                {"cargo_height", "2"}})
        << false << false << cargo
        << QByteArray(R"({"cargoHeight":"2.000","cargoVolume":"1.500"})");
    // The product needs all three sides. With the height absent no cargoVolume is sent, not even a
    // zero, but the two known sides still are.
    QTest::newRow("a side missing and no stored volume")
        << row({{"cargo_length", "10"}, {"cargo_width", "20"}}) << false << false << cargo
        << QByteArray(R"({"cargoLength":"10.000","cargoWidth":"20.000"})");

    const QStringList timed = {"isTimingDelivery", "deliveryDate", "deliveryTime"};
    // 30 February is no date, so deliveryDate goes out empty with its key kept. A time range that
    // has no slot number is passed on as the stored text.
    QTest::newRow("timed delivery: impossible date, unknown slot")
        << row({{"is_timing_delivery", "1"},
                {"delivery_date", "2021-02-30"},
                {"delivery_time", "08:00-10:00"}})
        << false << false << timed
        << QByteArray(R"({"deliveryDate":"","deliveryTime":"08:00-10:00","isTimingDelivery":"1"})");
    // A known range is replaced by its slot number, here 13:00-15:00 by "3", and a valid date goes
    // through unchanged.
    QTest::newRow("timed delivery: a slot number")
        << row({{"is_timing_delivery", "1"},
                {"delivery_date", "2021-03-01"},
                {"delivery_time", "13:00-15:00"}})
        << false << false << timed
        << QByteArray(R"({"deliveryDate":"2021-03-01","deliveryTime":"3","isTimingDelivery":"1"})");
    // The flag is sent even as "0", but it then holds back the date and the time, although both
    // columns are filled with usable values.
    QTest::newRow("timed delivery off")
        << row({{"is_timing_delivery", "0"},
                {"delivery_date", "2021-03-01"},
                {"delivery_time", "09:00-11:00"}})
        << false << false << timed << QByteArray(R"({"isTimingDelivery":"0"})");

    const QStringList special = {"specialDeliveryTypeCode"};
    // The flags are ranked: double delivery comes first with code "2", then is_kej_server with
    // "STD", then is_kej_plus_server with "PREM". Here the first two are set and one code is sent,
    // since a single key carries the choice.
    QTest::newRow("double delivery wins over the others")
        << row({{"is_double_delivery", "1"}, {"is_kej_server", "1"}}) << false << false << special
        << QByteArray(R"({"specialDeliveryTypeCode":"2"})");
    // is_kej_server beats is_kej_plus_server when both are set. It is the number 1 here and the
    // text "1" in the case before, and both count as set.
    QTest::newRow("standard special delivery")
        << row({{"is_double_delivery", "0"}, {"is_kej_server", 1}, {"is_kej_plus_server", "1"}})
        << false << false << special << QByteArray(R"({"specialDeliveryTypeCode":"STD"})");
    QTest::newRow("premium special delivery")
        << row({{"is_double_delivery", 0}, {"is_kej_server", ""}, {"is_kej_plus_server", "1"}})
        << false << false << special << QByteArray(R"({"specialDeliveryTypeCode":"PREM"})");
    // A flag counts as set by the value 1, not by being non-empty: "x" selects nothing and the key
    // is left out.
    QTest::newRow("no special delivery")
        << row({{"is_double_delivery", "0"}, {"is_kej_server", "0"}, {"is_kej_plus_server", "x"}})
        << false << false << special << QByteArray("{}");

    const QStringList integers = {"hkRemoteFeePayer", "temperatureArea", "orderType", "itemUnit"};
    // These values are JSON numbers, without quotes, unlike the other values sent. itemUnit is
    // watched because flow 1 brings it along as an empty text; unwatched, it would turn up among
    // the other keys and fail the second comparison.
    QTest::newRow("the three integer keys")
        << row({{"hk_remote_fee_payer", ""}, {"warm_zone", "3"}, {"waybill_order_flow", "1"}})
        << false << false << integers
        << QByteArray(R"({"hkRemoteFeePayer":0,"itemUnit":"","orderType":1,"temperatureArea":3})");
    // Text that is no number becomes 0. warm_zone "cold" still sends temperatureArea, whereas an
    // absent warm_zone sends no such key. The empty flow reads as 0, a mainland order, so itemUnit
    // is gone.
    QTest::newRow("integer keys from texts that are no numbers")
        << row({{"hk_remote_fee_payer", "x"}, {"warm_zone", "cold"}, {"waybill_order_flow", ""}})
        << false << false << integers
        << QByteArray(R"({"hkRemoteFeePayer":0,"orderType":0,"temperatureArea":0})");

    const QStringList regions = {"deProvince", "deCity", "deDist",
                                 "reProvince", "reCity", "reDist"};
    // The row would qualify in every other way, with express type 151, a stored province and an
    // address the splitter knows, so the switch alone keeps the keys away.
    QTest::newRow("switch 7 off: no region key")
        << row({{"express_type", "151"},
                {"de_province", "广东省"},
                {"de_full_address", "广东省深圳市南山区科技园"}})
        << false << false << regions << QByteArray("{}");
    // For any service but 151 the stored columns are sent and the address is not split: the city
    // stays empty although the splitter would find 深圳市. All six keys are sent together, empty ones
    // included.
    QTest::newRow("switch 7 on, not the rail service: the stored columns")
        << row({{"express_type", "1"},
                {"de_province", "广东省"},
                {"de_full_address", "广东省深圳市南山区科技园"}})
        << true << false << regions
        << QByteArray(
               R"({"deCity":"","deDist":"","deProvince":"广东省","reCity":"","reDist":"","reProvince":""})");
    // The same address is treated differently on the two sides. Two parts are enough for the
    // sender: the first becomes the province and the second the city. The receiver's two parts are
    // not used, so the province and city stay empty and reDist comes from the stored re_dist.
    QTest::newRow("rail service: two sender regions, two receiver regions")
        << row({{"express_type", 151},
                {"de_full_address", "北京市朝阳区建国路"},
                {"re_full_address", "北京市朝阳区建国路"},
                {"re_dist", "朝阳区"}})
        << true << false << regions
        << QByteArray(
               R"({"deCity":"朝阳区","deDist":"","deProvince":"北京市","reCity":"","reDist":"朝阳区","reProvince":""})");
    // Splitting fills just the empty columns: the sender's address gives 南山区, but the stored
    // de_dist 福田区 stays. With three parts the receiver's side is filled as well.
    QTest::newRow("rail service: three regions each side, a stored column wins")
        << row({{"express_type", "151"},
                {"de_full_address", "广东省深圳市南山区科技园"},
                {"de_dist", "福田区"},
                {"re_full_address", "上海市浦东新区世纪大道"}})
        << true << false << regions
        << QByteArray(
               R"({"deCity":"深圳市","deDist":"福田区","deProvince":"广东省","reCity":"上海市","reDist":"浦东新区","reProvince":"上海市"})");
    // A single part is ignored on both sides, so the six keys go out empty instead of a province
    // without a city.
    QTest::newRow("rail service: one region found is not taken")
        << row({{"express_type", "151"},
                {"de_full_address", "天津市"},
                {"re_full_address", "天津市"}})
        << true << false << regions
        << QByteArray(
               R"({"deCity":"","deDist":"","deProvince":"","reCity":"","reDist":"","reProvince":""})");

    const QStringList extras = {"allWaybillNo",    "isReturnReceipt", "returnTrackingNo",
                                "podModelAddress", "custField5",      "customsService",
                                "caseNumbers",     "orderSource"};
    // allWaybillNo joins the main number and the stored sub-number list with a comma: "KX1" and
    // "KX2,KX3" give "KX1,KX2,KX3". reserved_field8 is sent as podModelAddress because the
    // sign-back flag is "1", and reserved_field10 as caseNumbers because of switch 10.
    QTest::newRow("numbers, sign-back and box numbers with switch 10")
        << row({{"waybill_no", "KX1"},
                {"waybill_sub_no", "KX2,KX3"},
                {"is_return_receipt", "1"},
                {"return_tracking_no", "R1"},
                {"order_source", "1"},
                {"reserved_field8", "签回单"},
                {"reserved_field3", "E5"},
                {"reserved_field9", "2"},
                {"reserved_field10", "BOX1,BOX2"}})
        << false << true << extras
        << QByteArray(
               R"({"allWaybillNo":"KX1,KX2,KX3","caseNumbers":"BOX1,BOX2","custField5":"E5","customsService":"2",)"
               R"("isReturnReceipt":"1","orderSource":"1","podModelAddress":"签回单","returnTrackingNo":"R1"})");
    // The counterpart of the case before: no comma trails the lone waybill number, and the filled
    // reserved_field8 and reserved_field10 stay out. returnTrackingNo is sent although empty,
    // since the sign-back flag is stored, even as "0".
    QTest::newRow("no sign-back: empty tracking number, no detail, switch 10 off")
        << row({{"waybill_no", "KX1"},
                {"is_return_receipt", "0"},
                {"return_tracking_no", ""},
                {"order_source", "0"},
                {"reserved_field8", "签回单"},
                {"reserved_field10", "BOX1"}})
        << false << false << extras
        << QByteArray(
               R"({"allWaybillNo":"KX1","isReturnReceipt":"0","orderSource":"0","returnTrackingNo":""})");
    // A stored tracking number is enough to send returnTrackingNo, and the missing flag doesn't
    // bring isReturnReceipt with it. order_source is a number here but is sent as text.
    QTest::newRow("a tracking number without the sign-back flag")
        << row({{"return_tracking_no", "R9"}, {"order_source", 1}}) << false << false << extras
        << QByteArray(R"({"orderSource":"1","returnTrackingNo":"R9"})");

    const QStringList services = {"isSelfPickup", "isPolicy",        "isPhotoVerification",
                                  "isBill",       "isInstallation",  "installationType",
                                  "isMsg",        "isSms",           "isWordSigin",
                                  "actualWeight", "chargeableWeight"};
    // For these columns the test is whether the text is empty, not whether it is "1":
    // is_self_pickup "0" is sent, is_sms "" is not. is_installation "1" also brings
    // installationType, empty because its column is absent. Note that is_pwd_sign is sent under
    // the key isWordSigin.
    QTest::newRow("set flags are sent as stored, empty ones not")
        << row({{"is_self_pickup", "0"},
                {"is_policy", "1"},
                {"is_photo_verification", ""},
                {"is_bill", "0"},
                {"is_installation", "1"},
                {"is_msg", "1"},
                {"is_sms", ""},
                {"is_pwd_sign", "1"},
                {"chargeable_weight", "2.5"}})
        << false << false << services
        << QByteArray(
               R"({"chargeableWeight":"2.5","installationType":"","isBill":"0","isInstallation":"1","isMsg":"1",)"
               R"("isPolicy":"1","isSelfPickup":"0","isWordSigin":"1"})");
}

void TestSubmitJson::edgeCases()
{
    QFETCH(QVariantMap, row);
    QFETCH(bool, rail);
    QFETCH(bool, boxes);
    QFETCH(QStringList, watched);
    QFETCH(QByteArray, golden);

    // The object is split in two below: watched keys go to present with their values, the rest to
    // others by name. No key is dropped, so an unexpected one shows up in one of the two
    // comparisons.
    const QJsonObject object = buildSubmitOrderJson(row, options(rail, boxes));
    QJsonObject present;
    QStringList others;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (watched.contains(it.key()))
            present.insert(it.key(), it.value());
        else
            others << it.key();
    }
    QCOMPARE(compact(present), golden);
    // Watched keys may themselves be among the constant ones, such as orderSource or orderType, so
    // they are taken out before comparing. The comparison depends on order: the object is walked
    // in sorted key order, so kAlwaysKeys has to stay sorted when a key is added.
    QStringList always = kAlwaysKeys;
    for (const QString &key : watched)
        always.removeAll(key);
    QCOMPARE(others, always);
}

// The sizes cover both sides of each limit, 20 orders for mainland and 10 for international.
// Exactly 20 or 10 rows must not leave an empty batch behind, and no rows must give no request
// body at all, rather than one with an empty array.
void TestSubmitJson::batches_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("seas");
    QTest::addColumn<QList<int>>("sizes");

    QTest::newRow("21 mainland rows") << 21 << false << QList<int>{20, 1};
    QTest::newRow("20 mainland rows") << 20 << false << QList<int>{20};
    QTest::newRow("10 international rows") << 10 << true << QList<int>{10};
    QTest::newRow("21 international rows") << 21 << true << QList<int>{10, 10, 1};
    QTest::newRow("no rows") << 0 << false << QList<int>{};
    QTest::newRow("no international rows") << 0 << true << QList<int>{};
}

void TestSubmitJson::batches()
{
    QFETCH(int, rows);
    QFETCH(bool, seas);
    QFETCH(QList<int>, sizes);

    QList<QVariantMap> list;
    // Consecutive seq_ids from 100 let the loop below tell from temporaryId alone which row an
    // object came from. The flow agrees with seas, so a list is wholly mainland or wholly
    // international.
    for (int i = 0; i < rows; ++i)
        list << QVariantMap{{"seq_id", 100 + i}, {"waybill_order_flow", seas ? 2 : 0}};
    const QList<QByteArray> bodies = buildSubmitBatches(list, seas, options(false, false));
    // This must come before the loop: QCOMPARE leaves the function on a mismatch, so sizes.at(b)
    // can't go past the end.
    QCOMPARE(bodies.size(), sizes.size());
    // The counter runs on across the batches and is not reset for each one, so a row that is
    // skipped, repeated or moved at a batch boundary breaks the sequence.
    int next = 100;
    for (int b = 0; b < bodies.size(); ++b) {
        const QJsonDocument doc = QJsonDocument::fromJson(bodies.at(b));
        QVERIFY(doc.isArray());
        // Compact text: written again compactly it is the same bytes.
        QCOMPARE(doc.toJson(QJsonDocument::Compact), bodies.at(b));
        QCOMPARE(doc.array().size(), sizes.at(b));
        for (const QJsonValue &v : doc.array()) {
            // next is raised here, after its old value is used. For the first object it goes from
            // 100 to 101, so the next - 101 below is row index 0; moving the increment means
            // changing that offset too.
            QCOMPARE(v.toObject().value("temporaryId").toString(), QString::number(next++));
            QCOMPARE(compact(v.toObject()),
                     compact(buildSubmitOrderJson(list.at(next - 101), options(false, false))));
        }
    }
    QCOMPARE(next, 100 + rows); // every row once, in row order
}

// The guiless main creates a QCoreApplication, so the test runs without a display. It needs just
// the class declaration, which is why the last two slots can be defined after it.
QTEST_GUILESS_MAIN(TestSubmitJson)
#include "tst_submitjson.moc"

void TestSubmitJson::createTimeIsChinaTime_data()
{
    // The stored and sent texts of a row name the same instant, except where the text can't be
    // read as a time.
    QTest::addColumn<QByteArray>("zone"); // this machine's
    QTest::addColumn<QString>("stored");  // create_time, in that zone
    QTest::addColumn<QString>("sent");    // "createTime", China time
    QTest::newRow("China") << QByteArray("Asia/Shanghai") << "2026-12-10 10:00:00.123"
                           << "2026-12-10 10:00:00.123";
    // UTC is eight hours behind China time, so 02:00 becomes 10:00, and the milliseconds are kept.
    QTest::newRow("UTC") << QByteArray("UTC") << "2026-12-10 02:00:00.123"
                         << "2026-12-10 10:00:00.123";
    // 20:30 plus eight hours is 04:30 on the next day, so the date has to move along with the
    // hour. A time stored without milliseconds is sent without them.
    QTest::newRow("UTC, in seconds, over midnight")
        << QByteArray("UTC") << "2026-12-10 20:30:00" << "2026-12-11 04:30:00";
    // A zone behind UTC: in December New York is at UTC-5, thirteen hours behind China, so 21:00
    // on the 9th becomes 10:00 on the 10th.
    QTest::newRow("New York") << QByteArray("America/New_York") << "2026-12-09 21:00:00.000"
                              << "2026-12-10 10:00:00.000";
    // A text that is no time is passed on unchanged, neither emptied nor replaced by the current
    // time.
    QTest::newRow("no time") << QByteArray("UTC") << "x" << "x";
}

// The gateway reads the creation time as China time: the row's time, written
// in this machine's zone, goes as the same instant in China time.
void TestSubmitJson::createTimeIsChinaTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    // Changing the variable is not enough by itself: tzset() makes the C library read TZ again, so
    // the zone is in force before the object is built.
    tzset();
    // The result is kept and compared at the very end, because a failing QCOMPARE returns at once;
    // a check placed here would leave the following cases in this row's zone.
    const QJsonObject object =
        buildSubmitOrderJson(QVariantMap{{"create_time", stored}}, options(false, false));
    qputenv("TZ", before);
    tzset();
    QCOMPARE(object.value("createTime").toString(), sent);
}
