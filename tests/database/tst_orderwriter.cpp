/*
 * Saves order records to a real user database file and reads the rows back, pinning which column
 * each record field lands in and how unset, malformed or refused input is treated. One fixture
 * serves the whole run, and the order tables are emptied before each test, so row counts and
 * sequence ids start afresh. The save tests build an OrderRecord, pass it through saveOrder or the
 * lower-level writer, and inspect the result with lastRow() or column(). Further tests cover the
 * deletes, the routing-label rows, a write from a worker thread on its own connection, and the
 * record's own parts.
 */
#include "support/DbTestSupport.h"

#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

// The order row writer and the routing-label rows, on a real user file.
class TestOrderWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises these three by name: the first two run once around the whole run, and
    // init() runs before each test function and again before each data row of one.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // A slot ending in _data fills the table for the slot of the same name without the ending, so
    // the two names must stay in step.
    void fullRecordReadBack_data();
    void fullRecordReadBack();
    void newRecordDefaults();
    void edgeCases_data();
    void edgeCases();
    void remarkRuleChangesTheRecord();
    void signBackRecordIsNotWritten();
    void tablesAndVerbs();
    void nullRecordFails();
    void textsAsStored_data();
    void textsAsStored();
    void deletes();
    void routeLabels();
    void routeLabelStatementsForOtherConnections();
    void workerThreadWritesOnItsOwnConnection();
    void recordParts();

private:
    static std::unique_ptr<OrderRecord> fullRecord();
    // Gives the newest row of a table, keyed by column name. The table needs a seq_id column,
    // since that decides which row is newest.
    QVariantMap lastRow(const QString &table = QStringLiteral("order_waybill")) const;

    // Created in initTestCase() and shared by the tests that touch the database; what one test
    // leaves in other tables than those init() empties is still there for the next.
    std::unique_ptr<DbFixture> f;
};

// One encrypted file for the whole run (keying a file is slow on purpose);
// every test starts from empty order tables.
void TestOrderWriter::initTestCase()
{
    // A failed check here makes Qt Test skip all the test functions, so they can rely on an open
    // user file without testing for it.
    f = std::make_unique<DbFixture>();
    QVERIFY(f->openSystemFiles());
    QVERIFY(f->openUser());
}

void TestOrderWriter::cleanupTestCase()
{
    f.reset();
}

void TestOrderWriter::init()
{
    // Rows are cleared with plain SQL rather than through the operator's own delete methods, so a
    // fault in those cannot leak from one test into another.
    QSqlQuery q(f->db->userDatabase());
    for (const char *table : {"order_waybill", "scan_order_waybill", "tb_child_print",
                              "grab_order_waybill", "order_waybill_route"})
        QVERIFY(q.exec(QStringLiteral("delete from ") + QLatin1String(table)));
    // SQLite keeps the last AUTOINCREMENT value here even after the rows are gone. Dropping it,
    // together with the rows, makes the next seq_id 1, which the "seq_id" row of
    // fullRecordReadBack_data() expects for each of its separate saves.
    QVERIFY(q.exec(QStringLiteral("delete from sqlite_sequence")));
}

// Every field distinct, so a value written into the wrong column shows.
std::unique_ptr<OrderRecord> TestOrderWriter::fullRecord()
{
    // createComplete() supplies sender, receiver and service; a plain OrderRecord has none of
    // them, and the references taken further down would then dereference null.
    auto r = OrderRecord::createComplete();
    r->orderId = QStringLiteral("ORD-1");
    // The text after the first comma is what waybill_sub_no must hold, here "KX101,KX102". The
    // main number in waybill_no is checked against waybillNo, so both fields have to be set.
    r->allWaybillNo = QStringLiteral("KX100,KX101,KX102");
    r->waybillNo = QStringLiteral("KX100");
    r->nqpOrderId = QStringLiteral("NQP-9");
    r->printStatus = 2;
    r->createTime = QStringLiteral("2024-05-06 10:00:00");
    r->commitTime = QStringLiteral("2024-05-06 10:05:00");
    r->orderSource = QStringLiteral("3");
    r->orderStatus = QStringLiteral("1");
    r->printTime = QStringLiteral("2024-05-06 11:00:00");
    r->waybillStatus = QStringLiteral("已提交");
    r->templateId = QStringLiteral("TPL1");
    r->templateName = QStringLiteral("模板一");
    r->itemId = QStringLiteral("G1,G2");
    r->itemName = QStringLiteral("文件,衣服");
    r->itemCount = QStringLiteral("1,2");
    r->itemPrice = QStringLiteral("3.5,4");
    r->itemAttr = QStringLiteral("attr");
    r->itemType = QStringLiteral("type");
    r->itemText = QStringLiteral("summary");
    r->itemNo = QStringLiteral("NO1");
    r->itemUnit = QStringLiteral("件");
    r->senderSign = QStringLiteral("sign");
    r->senderRemark = QStringLiteral("轻放");
    r->sendTime = QStringLiteral("05月06日");
    r->parcelQuantity = 3;
    // Payment method 1 sends payCard to customer_code and leaves third_pay_cust_code empty;
    // edgeCases_data() covers the other methods.
    r->payMethod = QStringLiteral("1");
    r->payCard = QStringLiteral("7551234567");
    r->actualWeight = QStringLiteral("1.5");
    r->chargeableWeight = QStringLiteral("2");
    r->expressType = QStringLiteral("1");
    // Amounts are held as texts in the record. The column's numeric affinity turns "10.00" into
    // 10, so the expected value is the number and not this text.
    r->insureFee = QStringLiteral("10.00");
    r->isInsure = QStringLiteral("1");
    r->isCod = QStringLiteral("1");
    r->codFee = QStringLiteral("99.9");
    r->codCardNo = QStringLiteral("COD-CARD");
    // The two packing fees show both sides of their flags: "5" gives is_std_fee 1, while "0.00"
    // gives is_ind_fee 0 with the amount itself stored as 0.
    r->standardPack = QStringLiteral("5");
    r->individualityPack = QStringLiteral("0.00");
    r->fragileFee = QStringLiteral("1.2");
    r->otherFee = QStringLiteral("7");
    r->isSelfPickup = QStringLiteral("1");
    r->isReturnReceipt = QStringLiteral("1");
    r->returnTrackingNo = QStringLiteral("SB1");
    r->isEleacceptance = QStringLiteral("1");
    r->isPolicy = QStringLiteral("1");
    r->photoType = QStringLiteral("P");
    r->isPhotoVerification = QStringLiteral("1");
    r->isFresh = QStringLiteral("1");
    r->isFragile = QStringLiteral("1");
    r->isBill = QStringLiteral("1");
    r->isOverweight = QStringLiteral("1");
    r->overweightFee = QStringLiteral("8");
    r->cargoLength = QStringLiteral("10");
    r->cargoWidth = QStringLiteral("20");
    r->cargoHeight = QStringLiteral("30");
    r->cargoVolume = QStringLiteral("6000");
    r->isReceipted = QStringLiteral("Y");
    r->isInstallation = QStringLiteral("1");
    r->installationType = QStringLiteral("安装");
    // Code "2" is also the source of is_double_delivery, which the read-back expects to be 1.
    r->specialDeliveryTypeCode = QStringLiteral("2");
    r->custField1 = QStringLiteral("c1");
    r->custField2 = QStringLiteral("c2");
    r->custField3 = QStringLiteral("c3");
    r->custField4 = QStringLiteral("c4");
    r->custField5 = QStringLiteral("c5");
    r->isDelivered = QStringLiteral("1");
    r->isTimingDelivery = QStringLiteral("1");
    r->deliveryDate = QStringLiteral("2024-05-07");
    r->deliveryTime = QStringLiteral("09:00");
    r->shipmentsTime = QStringLiteral("2024-05-06 12:00:00");
    // Set to a value on purpose: the read-back expects an empty shipments_status, which would
    // prove nothing if the field were empty here.
    r->shipmentsStatus = QStringLiteral("2");
    r->logisticsProvider = QStringLiteral("provider");
    r->isMsg = QStringLiteral("1");
    r->isSms = QStringLiteral("0");
    r->isPwdSign = QStringLiteral("1");
    r->serSeqId = QStringLiteral("SEQ-7");
    r->freightFee = QStringLiteral("运费:12");
    r->clientCode = QStringLiteral("CLIENT");
    r->templateCode = QStringLiteral("TC");
    // The prefix "1:" is not one that overwrites operationMsg, so the message set on the next line
    // must arrive unchanged in operation_msg.
    r->nqpRemark = QStringLiteral("1:峰值管控");
    r->operationMsg = QStringLiteral("成功");
    r->caseNumbers = QStringLiteral("BOX1");
    r->hkRemoteFeePayer = 2;
    r->callTime = QStringLiteral("2024-05-06 15:00:00");
    // A flow other than 0 is needed for the tax type, tax account, declaration batch and item
    // origin to be stored; with 0 those columns are NULL.
    r->waybillOrderFlow = 2;

    // The parts belong to the record, so these references are valid only as long as r keeps them.
    OrderAddressRecord &de = *r->sender;
    de.contact = QStringLiteral("张三");
    de.country = QStringLiteral("CN");
    de.province = QStringLiteral("广东省");
    de.city = QStringLiteral("深圳市");
    de.district = QStringLiteral("南山区");
    de.address = QStringLiteral("科技园1号");
    // The sender's fullAddress is expected in two columns, de_full_address and origin_Code; the
    // receiver's goes likewise to re_full_address and dest_Code.
    de.fullAddress = QStringLiteral("755");
    de.postCode = QStringLiteral("518000");
    de.company = QStringLiteral("寄件公司");
    de.tel = QStringLiteral("13800000000");
    de.taxNo = QStringLiteral("TAX-DE");
    de.mail = QStringLiteral("de@example.com");
    OrderAddressRecord &re = *r->receiver;
    re.contact = QStringLiteral("李四");
    re.country = QStringLiteral("HK");
    re.province = QStringLiteral("香港");
    re.city = QStringLiteral("九龙");
    re.district = QStringLiteral("油尖旺");
    re.address = QStringLiteral("弥敦道1号");
    re.fullAddress = QStringLiteral("852");
    re.postCode = QStringLiteral("999077");
    re.company = QStringLiteral("收件公司");
    re.tel = QStringLiteral("85212345678");
    re.certType = QStringLiteral("PASSPORT");
    re.certNo = QStringLiteral("E123");
    re.taxNo = QStringLiteral("TAX-RE");
    re.mail = QStringLiteral("re@example.com");
    OrderServiceRecord &s = *r->service;
    s.warmZone = QStringLiteral("4");
    s.currency = QStringLiteral("HKD");
    s.taxPayType = QStringLiteral("2");
    s.taxAccount = QStringLiteral("TAXACC");
    s.declarationBatch = QStringLiteral("BATCH");
    s.itemOrigin = QStringLiteral("JP");
    s.signConfirm = QStringLiteral("1");
    s.declareService = QStringLiteral("DS");
    s.podModelAddress = QStringLiteral("POD");
    s.customsService = QStringLiteral("CS");
    // These two are texts, not booleans, and must come back as 1 and 0 in is_kej_server and
    // is_kej_plus_server; freshService below is a real bool.
    s.kejBasic = QStringLiteral("true");
    s.kejPlus = QStringLiteral("false");
    s.freshService = true;
    s.topayPreferential = true;
    s.topayPreferentialCustcode = QStringLiteral("TOPAY");
    return r;
}

// A failed query and an empty table both give an empty map. Looking up a column in it yields an
// invalid QVariant, which counts as null, so callers check the save or the map's size before they
// judge a single value.
QVariantMap TestOrderWriter::lastRow(const QString &table) const
{
    QVariantMap row;
    QSqlQuery q(f->db->userDatabase());
    if (!q.exec(QStringLiteral("select * from %1 order by seq_id desc limit 1").arg(table)) || !q.next())
        return row;
    const QSqlRecord record = q.record();
    // QVariantMap keys are case-sensitive, unlike SQLite column names, so lookups must use the
    // table's own spelling, such as "dest_Code", "call_Time" or "nqpRemark".
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), q.value(i));
    return row;
}

// Expected stored value of every column ("<NULL>" for NULL), as SQLite hands
// it back: texts as texts, bound integers and booleans as numbers.
void TestOrderWriter::fullRecordReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    // NULL needs a marker of its own because a null variant and an empty text both turn into ""
    // under toString(), and the two are different results here.
    const QVariant null = QStringLiteral("<NULL>");
    // The column name doubles as the data row's tag, so a failing row names its column in the test
    // output.
    auto row = [](const char *name, const QVariant &value) {
        QTest::newRow(name) << QString::fromLatin1(name) << value;
    };
    // Reads the literal as UTF-8, which the Chinese texts need; the column names above are plain
    // ASCII and go through fromLatin1.
    auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    // Comes from saveOrder's third argument, not from a field of the record; newRecordDefaults()
    // passes false and expects 0.
    row("select_status", 1);
    row("seq_id", 1);
    row("ser_seq_id", s("SEQ-7"));
    row("operation_msg", s("成功"));
    row("order_status", 1); // int(2) affinity turns the text "1" into 1
    row("order_source", s("3"));
    row("order_id", s("ORD-1"));
    row("nqp_order_id", s("NQP-9"));
    row("p_waybill_no", s(""));
    row("waybill_no", s("KX100"));
    row("waybill_sub_no", s("KX101,KX102"));
    row("commit_time", s("2024-05-06 10:05:00"));
    row("print_status", 2);
    row("print_time", s("2024-05-06 11:00:00"));
    row("bar_code", s(""));
    row("waybill_status", s("已提交"));
    row("create_time", s("2024-05-06 10:00:00"));
    row("waybill_order_flow", 2);
    row("de_country", s("CN"));
    row("de_province", s("广东省"));
    row("de_city", s("深圳市"));
    row("de_dist", s("南山区"));
    row("de_company", s("寄件公司"));
    row("de_contact", s("张三"));
    row("de_tel", s("13800000000"));
    row("de_address", s("科技园1号"));
    row("de_full_address", s("755"));
    row("de_postcode", s("518000"));
    row("de_mailbox", s("de@example.com"));
    row("re_country", s("HK"));
    row("re_province", s("香港"));
    row("re_city", s("九龙"));
    row("re_dist", s("油尖旺"));
    row("re_company", s("收件公司"));
    row("re_contact", s("李四"));
    row("re_tel", s("85212345678"));
    row("re_address", s("弥敦道1号"));
    row("re_full_address", s("852"));
    row("re_postcode", s("999077"));
    row("re_mailbox", s("re@example.com"));
    row("model_id", s("TPL1"));
    row("model_name", s("模板一"));
    row("item_id", s("G1,G2"));
    row("item_name", s("文件,衣服"));
    row("item_count", s("1,2"));
    row("item_price", s("3.5,4"));
    row("item_attr", s("attr"));
    row("item_type", s("type"));
    row("item_msg", s("summary")); // itemMsg empty: the goods summary
    row("item_no", s("NO1"));
    row("item_price_currency", null);
    row("item_unit", s("件"));
    row("employee", s(""));
    row("sender_sign", s("sign"));
    row("send_time", s("05月06日"));
    row("sender_remark", s("轻放"));
    row("is_pickup", s(""));
    row("receive_time", s(""));
    row("is_receipted", s("Y"));
    row("cargo", s(""));
    row("cargo_count", s(""));
    row("cargo_sku", s(""));
    row("parcel_quantity", 3);
    row("pay_method", s("1"));
    // Filled from payCard because payMethod is "1".
    row("customer_code", s("7551234567"));
    row("third_pay_cust_code", s(""));
    row("actual_weight", s("1.5"));
    row("chargeable_weight", s("2"));
    row("express_type", 1);
    row("is_insure", 1);
    row("insure_fee", 10); // decimal affinity
    row("is_cod", 1);
    row("cod_fee", 99.9);
    row("cod_card_no", s("COD-CARD"));
    // The flag has no field of its own in the record: it follows from the amount, "5" giving 1
    // here and "0.00" giving 0 for is_ind_fee.
    row("is_std_fee", 1);
    row("standard_pack", 5);
    row("is_ind_fee", 0);
    row("individuality_pack", 0);
    row("is_fragile", 1);
    row("fragile_fee", 1.2);
    row("is_other_fee", 1);
    row("other_fee", 7);
    row("is_declare_service", s("DS"));
    row("is_sign_confirm", 1);
    row("is_self_pickup", 1);
    row("is_return_receipt", 1);
    row("return_tracking_no", s("SB1"));
    row("is_eleacceptance", 1);
    row("is_policy", 1);
    row("photo_type", s("P"));
    row("is_photo_verification", 1);
    row("is_fresh", 1);
    row("is_bill", 1);
    row("is_overweight", 1);
    row("overweight_fee", 8);
    // Derived from specialDeliveryTypeCode being "2".
    row("is_double_delivery", 1);
    row("cargo_length", 10);
    row("cargo_width", 20);
    row("cargo_height", 30);
    row("cargo_volume", 6000);
    row("is_installation", 1);
    row("installation_type", s("安装"));
    row("cust_field1", s("c1"));
    row("cust_field2", s("c2"));
    row("cust_field3", s("c3"));
    row("cust_field4", s("c4"));
    row("is_delete", s(""));
    row("is_shield", s(""));
    row("is_delivered", 1);
    row("is_timing_delivery", 1);
    row("delivery_date", s("2024-05-07"));
    row("delivery_time", s("09:00"));
    row("shipments_time", s("2024-05-06 12:00:00"));
    row("shipments_status", s("")); // the column is written empty
    row("logistics_provider", s("provider"));
    row("is_msg", 1);
    row("is_sms", 0);
    row("is_pwd_sign", 1);
    row("freight_fee", s("运费:12"));
    row("warm_zone", s("4"));
    row("nqpRemark", s("1:峰值管控"));
    row("tax_pay_type", s("2"));
    row("tax_account", s("TAXACC"));
    row("declaration_batch", s("BATCH"));
    row("item_origin", s("JP"));
    row("express_flow_code", null);
    row("dest_Code", s("852"));
    row("origin_Code", s("755"));
    // The reserved columns carry values from several places: the client code, the currency,
    // custField5, the tax and certificate numbers, the pod and customs services and the case
    // numbers. Changing one of them means changing what a reader of old rows finds there.
    row("reserved_field1", s("CLIENT"));
    row("reserved_field2", s("HKD"));
    row("reserved_field3", s("c5"));
    row("reserved_field4", s("TAX-DE"));
    row("reserved_field5", s("TAX-RE"));
    row("reserved_field6", s("PASSPORT"));
    row("reserved_field7", s("E123"));
    row("reserved_field8", s("POD"));
    row("reserved_field9", s("CS"));
    row("reserved_field10", s("BOX1"));
    row("template_code", s("TC"));
    row("hk_remote_fee_payer", 2);
    row("is_kej_server", 1);
    row("is_kej_plus_server", 0);
    row("is_freshService", 1);
    row("call_Time", s("2024-05-06 15:00:00"));
    row("isTopayPreferential", 1);
    row("topayPreferentialCustcode", s("TOPAY"));
    // No field of the record sets this; the expected 0 is what a freshly saved row holds.
    row("operation_status", 0);
}

// Runs once per column. Each run saves a new full record into an emptied table and checks one
// column, so one wrong column does not hide the others.
void TestOrderWriter::fullRecordReadBack()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    auto record = fullRecord();
    // The second argument false chooses order_waybill, the third marks the row as selected.
    QVERIFY(f->db->saveOrder(record.get(), false, true));
    const QVariantMap row = lastRow();
    // The table has four more columns than the 143 the insert names, seq_id among them. A column
    // added to the table must change this number and get a row in the data function.
    QCOMPARE(row.size(), 147);
    // Without this check a misspelt name would yield an invalid variant and pass as NULL.
    QVERIFY2(row.contains(name), qPrintable(name));
    const QVariant stored = row.value(name);
    if (expected == QVariant(QStringLiteral("<NULL>"))) {
        QVERIFY2(stored.isNull(), qPrintable(stored.toString()));
    } else {
        QVERIFY2(!stored.isNull(), "NULL stored");
        // Both sides are compared as text, so the number 1 and the text "1" count as equal, and
        // 99.9 matches a stored 99.9 whatever type the driver returns.
        QCOMPARE(stored.toString(), expected.toString());
    }
}

// Saves a record with nothing set beyond what createComplete() gives and checks that the unset
// fields become usable defaults: "0" for source and status, "1" for the item count, and 0 rather
// than NULL for the flags.
void TestOrderWriter::newRecordDefaults()
{
    auto record = OrderRecord::createComplete();
    QVERIFY(f->db->saveOrder(record.get(), false, false));
    const QVariantMap row = lastRow();
    QCOMPARE(row.value(QStringLiteral("order_source")).toString(), QStringLiteral("0"));
    QCOMPARE(row.value(QStringLiteral("order_status")).toString(), QStringLiteral("0"));
    QCOMPARE(row.value(QStringLiteral("item_count")).toString(), QStringLiteral("1"));
    QCOMPARE(row.value(QStringLiteral("select_status")).toInt(), 0);
    for (const char *flag : {"is_insure", "is_cod", "is_self_pickup", "is_return_receipt", "is_policy",
                             "is_photo_verification", "is_fragile", "is_bill", "is_overweight",
                             "is_installation", "is_timing_delivery", "is_pwd_sign", "is_std_fee",
                             "is_ind_fee", "is_other_fee", "is_double_delivery"}) {
        // Null is tested apart from the value because toInt() gives 0 for NULL too, so a check by
        // number alone would let an unwritten flag pass.
        const QVariant value = row.value(QString::fromLatin1(flag));
        QVERIFY2(!value.isNull() && value.toString() == QLatin1String("0"), flag);
    }
    // Empty texts are stored as empty texts, not as NULL.
    QCOMPARE(row.value(QStringLiteral("order_id")).isNull(), false);
    QCOMPARE(row.value(QStringLiteral("waybill_sub_no")).toString(), QString());
    // The text comparison above cannot tell NULL from an empty text, hence this second check on
    // the same column.
    QVERIFY(!row.value(QStringLiteral("waybill_sub_no")).isNull());
}

void TestOrderWriter::edgeCases_data()
{
    // field: which record field to set; column: where to look
    QTest::addColumn<QString>("field");
    // Not used by the "mainland" and "hmt" rows, whose field name alone decides what edgeCases()
    // sets.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected"); // "<NULL>" for NULL

    // The sub numbers are what follows the first comma: "KX1,KX2,KX3" leaves "KX2,KX3". With no
    // comma, nothing before it or nothing after it, the column is an empty text and not NULL.
    QTest::newRow("one waybill number") << "allWaybillNo" << "KX1" << "waybill_sub_no" << "";
    QTest::newRow("three waybill numbers") << "allWaybillNo" << "KX1,KX2,KX3" << "waybill_sub_no" << "KX2,KX3";
    QTest::newRow("no waybill number") << "allWaybillNo" << "" << "waybill_sub_no" << "";
    QTest::newRow("trailing comma") << "allWaybillNo" << "KX1," << "waybill_sub_no" << "";
    // The number after "=" is the payment method and the value is the card. Method 1 puts the card
    // in customer_code, 4 puts it in third_pay_cust_code, and the column not chosen stays an empty
    // text.
    QTest::newRow("pay 1: customer code") << "payMethod=1" << "CARD" << "customer_code" << "CARD";
    QTest::newRow("pay 1: no third") << "payMethod=1" << "CARD" << "third_pay_cust_code" << "";
    QTest::newRow("pay 4: third") << "payMethod=4" << "CARD" << "third_pay_cust_code" << "CARD";
    QTest::newRow("pay 4: no customer") << "payMethod=4" << "CARD" << "customer_code" << "";
    QTest::newRow("pay 2: neither") << "payMethod=2" << "CARD" << "customer_code" << "";
    QTest::newRow("pay 3: neither") << "payMethod=3" << "CARD" << "third_pay_cust_code" << "";
    // The text "0.00" stands for no amount and becomes NULL, while "0" is stored as 0. The rule is
    // not shared by all fees: the full record's individualityPack of "0.00" is stored as 0.
    QTest::newRow("insure 0.00") << "insureFee" << "0.00" << "insure_fee" << "<NULL>";
    QTest::newRow("insure 0") << "insureFee" << "0" << "insure_fee" << "0";
    QTest::newRow("insure 10.00") << "insureFee" << "10.00" << "insure_fee" << "10";
    QTest::newRow("other 0.00") << "otherFee" << "0.00" << "other_fee" << "<NULL>";
    QTest::newRow("other 0.00 flag") << "otherFee" << "0.00" << "is_other_fee" << "0";
    // The fee flags follow the numeric value: zero, an empty text and "abc" give 0, and a fraction
    // such as 0.5 still gives 1, so the value must not be cut to a whole number first.
    QTest::newRow("std 0.00") << "standardPack" << "0.00" << "is_std_fee" << "0";
    QTest::newRow("std 5") << "standardPack" << "5" << "is_std_fee" << "1";
    QTest::newRow("std empty") << "standardPack" << "" << "is_std_fee" << "0";
    QTest::newRow("std not a number") << "standardPack" << "abc" << "is_std_fee" << "0";
    QTest::newRow("ind 0.5") << "individualityPack" << "0.5" << "is_ind_fee" << "1";
    // A remark starting with "2:", "3:" or "5:" replaces operationMsg with its text, without the
    // prefix. The prefix is taken out wherever it occurs, so "2:a2:b" becomes "ab".
    QTest::newRow("remark 3:") << "nqpRemark" << "3:加收控制" << "operation_msg" << "加收控制";
    QTest::newRow("remark 2: twice") << "nqpRemark" << "2:a2:b" << "operation_msg" << "ab";
    QTest::newRow("remark 5:") << "nqpRemark" << "5:x" << "operation_msg" << "x";
    // Neither a "1:" remark nor a code further inside the text, as in "x3:y", touches the message;
    // "old" is the one edgeCases() set beforehand.
    QTest::newRow("remark 1: unchanged") << "nqpRemark" << "1:峰值" << "operation_msg" << "old";
    QTest::newRow("remark other unchanged") << "nqpRemark" << "x3:y" << "operation_msg" << "old";
    // Here the order flow is 0, and the four customs columns must be NULL although edgeCases()
    // fills the fields; with flow 1 the origin "JP" is stored.
    QTest::newRow("mainland tax type") << "mainland" << "" << "tax_pay_type" << "<NULL>";
    QTest::newRow("mainland tax account") << "mainland" << "" << "tax_account" << "<NULL>";
    QTest::newRow("mainland batch") << "mainland" << "" << "declaration_batch" << "<NULL>";
    QTest::newRow("mainland origin") << "mainland" << "" << "item_origin" << "<NULL>";
    QTest::newRow("Hmt origin") << "hmt" << "" << "item_origin" << "JP";
    QTest::newRow("two persons") << "specialDeliveryTypeCode" << "2" << "is_double_delivery" << "1";
    QTest::newRow("no special delivery") << "specialDeliveryTypeCode" << "" << "is_double_delivery" << "0";
    // item_msg takes itemMsg when it has text and falls back to itemText, which edgeCases() sets
    // to "summary".
    QTest::newRow("itemMsg wins") << "itemMsg" << "描述" << "item_msg" << "描述";
    QTest::newRow("no itemMsg") << "itemMsg" << "" << "item_msg" << "summary";
    // The text would end the statement early if it were pasted into the SQL; it must come back
    // character for character, with the table still there.
    QTest::newRow("quote kept") << "orderId" << "O'Neil \"x\"; drop table order_waybill;--" << "order_id"
                                << "O'Neil \"x\"; drop table order_waybill;--";
}

// Starts from one base record, changes the single field the data row names, saves, and checks one
// column of the row. A new field name in the data needs a branch here, or the test fails as
// unknown.
void TestOrderWriter::edgeCases()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    // This local hides the column() helper within the function, so the row is read through
    // lastRow() instead.
    QFETCH(QString, column);
    QFETCH(QString, expected);
    auto r = OrderRecord::createComplete();
    // The base values matter: "summary" and "old" show the fallback and the untouched message, and
    // the filled customs fields with flow 2 make sure that a NULL in the mainland rows comes from
    // the flow and not from an empty field.
    r->itemText = QStringLiteral("summary");
    r->operationMsg = QStringLiteral("old");
    r->waybillOrderFlow = 2;
    r->service->itemOrigin = QStringLiteral("JP");
    r->service->taxPayType = QStringLiteral("1");
    r->service->taxAccount = QStringLiteral("A");
    r->service->declarationBatch = QStringLiteral("B");
    if (field == QLatin1String("allWaybillNo"))
        r->allWaybillNo = value;
    else if (field.startsWith(QLatin1String("payMethod="))) {
        // Skips the ten characters of "payMethod=", so "payMethod=4" gives "4".
        r->payMethod = field.mid(10);
        r->payCard = value;
    } else if (field == QLatin1String("insureFee"))
        r->insureFee = value;
    else if (field == QLatin1String("otherFee"))
        r->otherFee = value;
    else if (field == QLatin1String("standardPack"))
        r->standardPack = value;
    else if (field == QLatin1String("individualityPack"))
        r->individualityPack = value;
    else if (field == QLatin1String("nqpRemark"))
        r->nqpRemark = value;
    else if (field == QLatin1String("mainland"))
        r->waybillOrderFlow = 0;
    else if (field == QLatin1String("hmt"))
        r->waybillOrderFlow = 1;
    else if (field == QLatin1String("specialDeliveryTypeCode"))
        r->specialDeliveryTypeCode = value;
    else if (field == QLatin1String("itemMsg"))
        r->itemMsg = value;
    else if (field == QLatin1String("orderId"))
        r->orderId = value;
    else
        QFAIL("unknown field");
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    const QVariant stored = lastRow().value(column);
    if (expected == QLatin1String("<NULL>"))
        QVERIFY2(stored.isNull(), qPrintable(stored.toString()));
    else {
        QVERIFY(!stored.isNull());
        QCOMPARE(stored.toString(), expected);
    }
}

// Saving changes the caller's record as well: the remark's text is written into operationMsg,
// while nqpRemark keeps its prefix in the record's row. Code that reuses a record after saveOrder
// sees the new message.
void TestOrderWriter::remarkRuleChangesTheRecord()
{
    auto r = OrderRecord::createComplete();
    r->nqpRemark = QStringLiteral("4:时效延误");
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    QCOMPARE(r->operationMsg, QStringLiteral("时效延误"));
    QCOMPARE(lastRow().value(QStringLiteral("nqpRemark")).toString(), QStringLiteral("4:时效延误"));
}

// For waybill types 1 and 2 saveOrder reports success without writing a row, so a true result does
// not prove that a row exists. Type 2 is tried on the normal table and type 1 on the scan table.
void TestOrderWriter::signBackRecordIsNotWritten()
{
    auto r = OrderRecord::createComplete();
    r->waybillType = 2;
    QVERIFY(f->db->saveOrder(r.get(), false, false));
    r->waybillType = 1;
    QVERIFY(f->db->saveOrder(r.get(), true, false));
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select count(*) from order_waybill")),
             QVariantList{0});
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select count(*) from scan_order_waybill")),
             QVariantList{0});
}

// Writes the same record twice to each of the four order tables through saveOrderRecord, which
// takes the connection and table name from its caller, then checks the statement text and column
// count behind it.
void TestOrderWriter::tablesAndVerbs()
{
    const QSqlDatabase db = f->db->userDatabase();
    auto r = OrderRecord::createComplete();
    r->waybillNo = QStringLiteral("KX1");
    OrderWaybillOperator &writer = f->db->orderOperator();
    for (const QString &table : {QStringLiteral("order_waybill"), QStringLiteral("scan_order_waybill"),
                                 QStringLiteral("tb_child_print"), QStringLiteral("grab_order_waybill")}) {
        // The two ids tell which save survived where the second one replaces the first.
        r->orderId = QStringLiteral("first");
        QVERIFY2(writer.saveOrderRecord(db, r.get(), table, false), qPrintable(table));
        r->orderId = QStringLiteral("second");
        QVERIFY2(writer.saveOrderRecord(db, r.get(), table, false), qPrintable(table));
    }
    // Every save adds a row, except in grab_order_waybill, whose unique
    // waybill number makes the second save replace the first.
    QCOMPARE(column(db, QStringLiteral("select count(*) from order_waybill")), QVariantList{2});
    QCOMPARE(column(db, QStringLiteral("select count(*) from scan_order_waybill")), QVariantList{2});
    QCOMPARE(column(db, QStringLiteral("select count(*) from tb_child_print")), QVariantList{2});
    QCOMPARE(column(db, QStringLiteral("select order_id from grab_order_waybill")),
             QVariantList{QStringLiteral("second")});
    // Only the verb differs for this table: "replace" drops the row with the same waybill number
    // and inserts a new one, where a plain insert would break the unique constraint.
    QVERIFY(OrderWaybillOperator::insertStatement(QStringLiteral("grab_order_waybill")).startsWith(QStringLiteral("replace INTO grab_order_waybill (order_source,")));
    QVERIFY(OrderWaybillOperator::insertStatement(QStringLiteral("order_waybill")).startsWith(QStringLiteral("INSERT INTO order_waybill (")));
    // Names and values must stay equal in number, since each named column needs one value. A new
    // column has to be added to both lists and to the counts here and in fullRecordReadBack().
    QCOMPARE(OrderWaybillOperator::insertColumns().size(), 143);
    QCOMPARE(OrderWaybillOperator::rowValues(r.get(), false).size(), 143);

    // saveOrder: scan_order_waybill when asked, with the selected flag.
    QVERIFY(f->db->saveOrder(r.get(), true, true));
    QCOMPARE(lastRow(QStringLiteral("scan_order_waybill")).value(QStringLiteral("select_status")).toInt(), 1);
}

// Checks the ways a save must return false: no record, a table that does not exist, and a record
// lacking a part. The closing counts show that none of them left a row behind.
void TestOrderWriter::nullRecordFails()
{
    QVERIFY(!f->db->saveOrder(nullptr, false, false));
    QVERIFY(!f->db->orderOperator().saveOrderRecord(f->db->userDatabase(), nullptr,
                                                    QStringLiteral("order_waybill"), false));
    // A failing statement reports false too.
    auto r = OrderRecord::createComplete();
    QVERIFY(!f->db->orderOperator().saveOrderRecord(f->db->userDatabase(), r.get(),
                                                    QStringLiteral("no_such_table"), false));
    // A record missing any of its parts is refused, not read through a null part.
    for (int missing = 0; missing < 3; ++missing) {
        // A fresh record for each round, so that exactly one part is missing at a time: 0 drops
        // the sender, 1 the receiver, 2 the service.
        auto partial = OrderRecord::createComplete();
        partial->waybillNo = QStringLiteral("KX100");
        if (missing == 0)
            partial->sender.reset();
        else if (missing == 1)
            partial->receiver.reset();
        else
            partial->service.reset();
        // Tried with both tables, as the check has to hold whichever one saveOrder picks.
        QVERIFY(!f->db->saveOrder(partial.get(), false, false));
        QVERIFY(!f->db->saveOrder(partial.get(), true, false));
    }
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select count(*) from order_waybill")),
             QVariantList{0});
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select count(*) from scan_order_waybill")),
             QVariantList{0});
}

// Texts are bound as they are held: characters outside the basic plane,
// quotes, commas and line breaks read back as written, an empty text stays
// empty (not NULL); half a surrogate pair has no stored form, so the row is
// refused and the next row is written as usual.
void TestOrderWriter::textsAsStored_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<bool>("stored");
    QTest::newRow("plain") << QStringLiteral("李收件") << true;
    // Both characters take two UTF-16 units in a QString, a valid surrogate pair, and must survive
    // the conversion to the file's encoding and back.
    QTest::newRow("outside the basic plane") << QStringLiteral("王\U00020000明😀") << true;
    QTest::newRow("quotes, commas, line breaks")
        << QStringLiteral("\"凌途\", 收件\r\n二楼") << true;
    QTest::newRow("empty") << QStringLiteral("") << true;
    // UTF-8 has no form for half a pair. Refusing the row keeps a replacement character from being
    // stored silently in place of the name.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("明") << false;
    QTest::newRow("lone low surrogate") << QStringLiteral("王") + QChar(0xDE00) << false;
}

void TestOrderWriter::textsAsStored()
{
    QFETCH(QString, contact);
    QFETCH(bool, stored);
    auto r = OrderRecord::createComplete();
    r->receiver->contact = contact;
    r->waybillNo = QStringLiteral("KX200");
    // The save's own result has to tell the caller: false for the texts that cannot be stored.
    QCOMPARE(f->db->saveOrder(r.get(), false, false), stored);
    // A second, ordinary save shows that the refused one left neither an open transaction nor a
    // broken statement in the way.
    auto next = OrderRecord::createComplete();
    next->waybillNo = QStringLiteral("KX201");
    next->receiver->contact = QStringLiteral("下一位");
    QVERIFY(f->db->saveOrder(next.get(), false, false));
    const QVariantList contacts = column(
        f->db->userDatabase(), QStringLiteral("select re_contact from order_waybill order by seq_id"));
    // A refused row leaves no trace, so only the following contact is found, and first() and
    // last() are then the same entry.
    QCOMPARE(contacts.size(), stored ? 2 : 1);
    if (stored) {
        QCOMPARE(contacts.first().toString(), contact);
        QVERIFY(!contacts.first().isNull());
    }
    QCOMPARE(contacts.last().toString(), QStringLiteral("下一位"));
}

// Three orders with statuses 1, 0 and 5 are removed one by one, each by a different delete method,
// and the rows left are checked after each step.
void TestOrderWriter::deletes()
{
    const QSqlDatabase db = f->db->userDatabase();
    auto r = OrderRecord::createComplete();
    auto save = [&](const QString &waybill, const QString &status, const QString &nqpId) {
        r->waybillNo = waybill;
        r->orderStatus = status;
        r->nqpOrderId = nqpId;
        return f->db->saveOrder(r.get(), false, false);
    };
    QVERIFY(save(QStringLiteral("KX1"), QStringLiteral("1"), QStringLiteral("n1"))); // submitted
    QVERIFY(save(QStringLiteral("KX2"), QStringLiteral("0"), QStringLiteral("n2"))); // unsubmitted
    QVERIFY(save(QStringLiteral("KX3"), QStringLiteral("5"), QStringLiteral("n'3"))); // signed
    QSqlQuery q(db);
    // Done in SQL because the writer stores unset texts as empty, not as NULL. The row must stay
    // in place when the submitted orders go, even without a number.
    QVERIFY(q.exec(QStringLiteral("update order_waybill set waybill_no = NULL where waybill_no = 'KX3'")));
    QVERIFY(f->db->deleteSubmittedOrders());
    QCOMPARE(column(db, QStringLiteral("select nqp_order_id from order_waybill order by seq_id")),
             (QVariantList{QStringLiteral("n2"), QStringLiteral("n'3")}));
    // The quote in the id checks that the delete matches it as a value; pasted into the statement,
    // it would end the text early.
    QVERIFY(f->db->deleteOrderByNqpOrderId(QStringLiteral("n'3")));
    QCOMPARE(column(db, QStringLiteral("select nqp_order_id from order_waybill")),
             QVariantList{QStringLiteral("n2")});
    // The id is read from the table rather than assumed, since it depends on how many rows were
    // saved before.
    const int seq = column(db, QStringLiteral("select seq_id from order_waybill")).value(0).toInt();
    QVERIFY(f->db->deleteOrder(seq));
    QCOMPARE(column(db, QStringLiteral("select count(*) from order_waybill")), QVariantList{0});
}

// Follows saveRouteLabels through four cases: no number, one number with empty fields, several
// numbers with each field filled, and a repeated save that must replace rows instead of adding
// them.
void TestOrderWriter::routeLabels()
{
    const QSqlDatabase db = f->db->userDatabase();
    auto r = OrderRecord::createComplete();
    QVERIFY(!f->db->saveRouteLabels(*r)); // no waybill number: nothing to write

    r->allWaybillNo = QStringLiteral("KX1");
    QVERIFY(f->db->saveRouteLabels(*r)); // empty routing fields still write the row
    // In SQL, joining anything with NULL gives NULL. Getting "KX1||" therefore proves that both
    // label columns hold empty texts.
    QCOMPARE(column(db, QStringLiteral("select waybillNo || '|' || destRouteLabel || '|' || abFlag "
                                       "from order_waybill_route")),
             QVariantList{QStringLiteral("KX1||")});

    // KX1 already has a row from the save above, so three rows afterwards mean that it was
    // replaced and two were added.
    r->allWaybillNo = QStringLiteral("KX1,KX2,KX3");
    // The rows are keyed by the numbers in allWaybillNo; this field must not appear in any of
    // them.
    r->routeWaybillNo = QStringLiteral("IGNORED");
    // The names serve both as column names and as the distinctive part of each value. They must
    // stay in the same order and number as the pointers below, because the loop pairs them by
    // index.
    const QStringList fields{"sourceTransferCode", "sourceCityCode", "sourceDeptCode", "sourceTeamCode",
                             "destCityCode", "destDeptCode", "destDeptCodeMapping", "destTeamCode",
                             "destTeamCodeMapping", "destTransferCode", "destRouteLabel", "proName",
                             "cargoTypeCode", "limitTypeCode", "expressTypeCode", "codingMapping",
                             "codingMappingOut", "xbFlag", "printFlag", "twoDimensionCode", "proCode",
                             "printIcon", "abFlag"};
    QString *targets[] = {&r->sourceTransferCode, &r->sourceCityCode, &r->sourceDeptCode,
                          &r->sourceTeamCode, &r->destCityCode, &r->destDeptCode,
                          &r->destDeptCodeMapping, &r->destTeamCode, &r->destTeamCodeMapping,
                          &r->destTransferCode, &r->destRouteLabel, &r->proName, &r->cargoTypeCode,
                          &r->limitTypeCode, &r->expressTypeCode, &r->codingMapping,
                          &r->codingMappingOut, &r->xbFlag, &r->printFlag, &r->twoDimensionCode,
                          &r->proCode, &r->printIcon, &r->abFlag};
    for (int i = 0; i < fields.size(); ++i)
        *targets[i] = QStringLiteral("v-") + fields.at(i);
    // Overwrites the loop's value with one that holds quotes. The text is copied as it is to each
    // row, so the rows of KX2 and KX3 also contain 'KX1'.
    r->twoDimensionCode = QStringLiteral("MMM={'k1':'755W','k5':'KX1'}");
    QVERIFY(f->db->saveRouteLabels(*r));
    QCOMPARE(column(db, QStringLiteral("select waybillNo from order_waybill_route order by waybillNo")),
             (QVariantList{QStringLiteral("KX1"), QStringLiteral("KX2"), QStringLiteral("KX3")}));
    for (const QString &number : {QStringLiteral("KX1"), QStringLiteral("KX2"), QStringLiteral("KX3")}) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select * from order_waybill_route where waybillNo = '%1'").arg(number)));
        QVERIFY(q.next());
        for (const QString &field : fields) {
            const QString expected = field == QLatin1String("twoDimensionCode")
                                         ? r->twoDimensionCode
                                         : QStringLiteral("v-") + field;
            QCOMPARE(q.value(field).toString(), expected);
        }
        // checkCode is not among the written columns, so it stays NULL.
        QVERIFY(q.value(QStringLiteral("checkCode")).isNull());
    }
    // Saving again: still one row per number, with the new values.
    r->destRouteLabel = QStringLiteral("second");
    QVERIFY(f->db->saveRouteLabels(*r));
    QCOMPARE(column(db, QStringLiteral("select destRouteLabel from order_waybill_route")),
             (QVariantList{QStringLiteral("second"), QStringLiteral("second"), QStringLiteral("second")}));
}

// The statements can be fetched without being run, so a caller can execute them on a connection of
// its own choosing. There is one per waybill number, and none for a null record or one without
// numbers.
void TestOrderWriter::routeLabelStatementsForOtherConnections()
{
    auto r = OrderRecord::createComplete();
    QVERIFY(f->db->orderOperator().routeLabelStatements(nullptr).isEmpty());
    QVERIFY(f->db->orderOperator().routeLabelStatements(r.get()).isEmpty());
    r->allWaybillNo = QStringLiteral("KX1,KX2");
    r->proCode = QStringLiteral("T4");
    const QList<SqlStatement> statements = f->db->orderOperator().routeLabelStatements(r.get());
    QCOMPARE(statements.size(), 2);
    QVERIFY(statements.at(0).text.startsWith(QStringLiteral(
        "replace into order_waybill_route ( waybillNo,sourceTransferCode,sourceCityCode,")));
    // One value for the waybill number and one for each of the 23 label fields listed in
    // routeLabels(). The number comes first, which the next check relies on.
    QCOMPARE(statements.at(0).values.size(), 24);
    QCOMPARE(statements.at(1).values.first().toString(), QStringLiteral("KX2"));
    for (const SqlStatement &statement : statements)
        QVERIFY(execStatement(f->db->userDatabase(), statement));
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select proCode from order_waybill_route")),
             (QVariantList{QStringLiteral("T4"), QStringLiteral("T4")}));
}

// userDatabase() called on another thread gives that thread its own connection, since a Qt SQL
// connection may only be used by the thread that made it. The test writes through it in a
// transaction and reads the row back from the main thread.
void TestOrderWriter::workerThreadWritesOnItsOwnConnection()
{
    DatabaseOperator *db = f->db.get();
    bool saved = false;
    QString connectionName;
    // The lambda writes to locals of this function by reference, so they must outlive the thread
    // and may be read only after it has ended.
    QThread *worker = QThread::create([&] {
        auto r = OrderRecord::createComplete();
        r->waybillNo = QStringLiteral("GRAB1");
        // Kept local to the lambda, so that no handle to the connection remains when the thread
        // finishes and the connection is dropped.
        const QSqlDatabase own = db->userDatabase();
        connectionName = own.connectionName();
        // The result is the work's own success, passed on through the transaction, so one flag
        // covers both.
        saved = DatabaseOperator::inTransaction(own, [&] {
            return db->orderOperator().saveOrderRecord(own, r.get(), QStringLiteral("grab_order_waybill"), false);
        });
    });
    // Has to be set before start(): the connection's name is built from the thread's name, as the
    // "Uers@grab" check below shows.
    worker->setObjectName(QStringLiteral("grab"));
    // Created before the thread starts, or a quick thread could finish before anything listens for
    // the signal.
    QSignalSpy finished(worker, &QThread::finished);
    worker->start();
    QVERIFY(finished.wait(10000));
    // finished is emitted shortly before the thread has really ended. Waiting for the end makes it
    // valid to delete the object and read the values it set.
    worker->wait();
    delete worker;
    QVERIFY(saved);
    QVERIFY(connectionName.startsWith(QStringLiteral("Uers@grab")));
    QVERIFY(!QSqlDatabase::contains(connectionName)); // dropped with its thread
    // Read on the main thread's connection, so the row is visible only if the worker's transaction
    // was committed.
    QCOMPARE(column(f->db->userDatabase(), QStringLiteral("select waybill_no from grab_order_waybill")),
             QVariantList{QStringLiteral("GRAB1")});
}

// Checks the record type alone, without saving: which parts exist after each way of making it, how
// goods lines are built from comma-separated texts, and how a special delivery code is spread over
// three fields.
void TestOrderWriter::recordParts()
{
    OrderRecord plain;
    // The plain constructor leaves the parts null, which is the kind of record the writer refuses
    // in nullRecordFails().
    QVERIFY(!plain.sender && !plain.receiver && !plain.service);
    QCOMPARE(plain.orderSource, QStringLiteral("0"));
    QCOMPARE(plain.itemCount, QStringLiteral("1"));

    auto r = OrderRecord::createComplete();
    QCOMPARE(r->service->flags.size(), 17);
    QCOMPARE(r->sender->countryText, QStringLiteral("china"));
    QCOMPARE(r->service->parcelCount, QStringLiteral("1"));
    QCOMPARE(r->service->weight, QStringLiteral("1.0"));
    r->releaseParts();
    QVERIFY(!r->sender && !r->receiver && !r->service && r->goods.empty());
    r->releaseParts(); // a second call does nothing

    // Goods lines from the item texts: three names, two prices.
    r->itemName = QStringLiteral("a,b,c");
    r->itemPrice = QStringLiteral("1,2");
    r->itemId = QStringLiteral("i1,i2,i3");
    r->itemCount = QStringLiteral("1");
    // The names decide the number of lines. Prices, ids and counts are matched by position, and
    // where a list is shorter the line gets an empty text: the third line has no price, the second
    // no count.
    r->buildGoodsFromItemTexts();
    QCOMPARE(int(r->goods.size()), 3);
    QCOMPARE(r->goods.at(2)->name, QStringLiteral("c"));
    QCOMPARE(r->goods.at(2)->code, QStringLiteral("i3"));
    QCOMPARE(r->goods.at(2)->price, QStringLiteral(""));
    QCOMPARE(r->goods.at(1)->count, QStringLiteral(""));
    QCOMPARE(r->goods.at(0)->lineCount, 1);
    r->releaseParts();
    QVERIFY(r->goods.empty());

    // The input code, followed by the three values expected after it has been applied.
    struct Case { const char *code; const char *special; const char *basic; const char *plus; };
    // Only "2" is kept as a special code. "STD" and "PREM" empty it and switch on kejBasic or
    // kejPlus instead, and an unknown code such as "X" leaves all three off.
    const Case cases[] = {{"2", "2", "false", "false"},
                          {"STD", "", "true", "false"},
                          {"PREM", "", "false", "true"},
                          {"X", "", "false", "false"}};
    // One record goes through all the cases in turn, so each call must also undo the one before:
    // "PREM" has to clear the kejBasic that "STD" set.
    auto s = OrderRecord::createComplete();
    for (const Case &c : cases) {
        s->applySpecialDeliveryTypeCode(QString::fromLatin1(c.code));
        QCOMPARE(s->specialDeliveryTypeCode, QString::fromLatin1(c.special));
        QCOMPARE(s->service->kejBasic, QString::fromLatin1(c.basic));
        QCOMPARE(s->service->kejPlus, QString::fromLatin1(c.plus));
    }
}

NQP_TEST_MAIN(TestOrderWriter)
#include "tst_orderwriter.moc"
