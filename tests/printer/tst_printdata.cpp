/*
 * Runs as a Qt Test program that stores order, route and business rows in a test database, builds
 * the print data of a label from them and compares single values by section and index. Control
 * goes from init, which empties the tables and resets the label state and the run record, through
 * buildOrder or build to buildLabelPrintData. The state carries settings in and a few results out,
 * while the run record gathers check entries and counts over the calls of one test. Many tests are
 * pairs: a slot ending in _data fills a table, and the slot of the same name then runs once per
 * row. The clock, the configuration file and the global data outlive a single run, so init and
 * cleanup put them back around each one.
 */
#include <QTest>

#include "PrintDataFixture.h"

#include "common/GlobalData.h"
#include "platform/Clock.h"
#include "printer/printdata/LabelDigest.h"
#include "printer/printdata/LabelPrintDataBuilder.h"

#include <QProcess>

using namespace labeldata;

namespace {

// Turns a list of bit numbers into the 40-bit array that the label state expects. The numbers must
// lie between 0 and 39, because setBit does not grow the array. An empty list gives an array of
// full length with nothing set.
QBitArray bitsOf(const QList<int> &set)
{
    // The length has to reach the highest bit used by the cases, which is 39 for the last logo
    // choice.
    QBitArray bits(40);
    for (int bit : set)
        bits.setBit(bit);
    return bits;
}

// The full-width comma U+FF0C, which separates the fields of the QR text. Written as a code point,
// it cannot be mistaken for the ASCII comma that separates child numbers in waybill_sub_no.
const QString kFullComma(QChar(0xFF0C));

} // namespace

// The print data of a label built from real order rows: masks and hide bits,
// numbers and check records, sign-back texts, fees, and the route, peak
// control, traceability and customs sections.
class TestPrintData : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintDataFixture> m_fixture;
    // Passed to the builder in each call and changed by it: stateWritten reads the express type
    // and the logo flag back from here. Values set by a test stay for its later builds, except
    // hideBits, which buildOrder replaces.
    LabelDataState m_state;
    // Gathers check records and label counts over all builds since init. Tests that compare the
    // number of checks must therefore count their own calls to build.
    PrintRunRecord m_run;

    // Builds one label of a stored row with the current m_state and m_run. With a sign-back, label
    // 0 is the sign-back label, 1 the main label and 2 onwards the children; without one, 0 is the
    // main label and the children start at 1.
    LabelPrintData build(const PrintOrderRow &row, int labelIndex = 0, bool hasSignBack = false,
                         bool *trace = nullptr, bool invoice = false)
    {
        // The builder takes a pointer to a flag that it reads and may clear. Callers that pass no
        // flag get this local one, which asks for no traceability data and is dropped afterwards.
        bool noTrace = false;
        // The invoice flag is handed over by the address of the parameter, so a change made to it
        // by the builder would not reach the caller.
        return buildLabelPrintData(m_state, row, labelIndex, hasSignBack, trace ? trace : &noTrace,
                                   &invoice, &m_run);
    }

    // Stores the base order with the given changes and builds one of its labels. The sign-back
    // argument comes from the stored is_return_receipt column, so a case switches the sign-back
    // label on through its changes alone.
    LabelPrintData buildOrder(const QVariantMap &changes, const QList<int> &bits = {},
                              int labelIndex = 0)
    {
        // This replaces the whole mask, and without a list it clears it. A test that sets
        // m_state.hideBits itself has to call build instead.
        m_state.hideBits = bitsOf(bits);
        const PrintOrderRow row = m_fixture->addOrder(withValues(baseOrder(), changes));
        return build(row, labelIndex, row.flag(QStringLiteral("is_return_receipt")));
    }

private slots:
    // One set of files for the whole test; every case starts from empty tables.
    void initTestCase()
    {
        // The fixture owns the database and the application folder, and init keeps a plain pointer
        // to its database in m_state. It must therefore live until the last test has run.
        m_fixture = std::make_unique<PrintDataFixture>();
        QVERIFY(m_fixture->open());
    }

    // After this the database pointer in m_state points to nothing valid, so no build may follow.
    void cleanupTestCase() { m_fixture.reset(); }

    // Qt Test calls this before each test and before each row of a table, so rows cannot see one
    // another's orders, checks or counts.
    void init()
    {
        // QVERIFY returns from init when it fails, and Qt Test then skips the test body, so a test
        // does not run on half-prepared tables.
        QVERIFY(m_fixture->clearTables());
        // The three rows serve different cases: 1 is the type the base order is looked up by, 16
        // is used by the traceability test, and 98 has a print text but no name. Type 99 is left
        // out on purpose by the cases for a missing row, so it must not be added here.
        QVERIFY(m_fixture->addBusiness(1, QStringLiteral("凌途特快"), QStringLiteral("T6")));
        QVERIFY(m_fixture->addBusiness(16, QStringLiteral("医药冷链"), QStringLiteral("T8")));
        QVERIFY(m_fixture->addBusiness(98, QString(), QStringLiteral("T9")));
        // Assigning a fresh state also drops the database pointer, so the pointer and the 40-bit
        // mask have to be set again after this line and not before it.
        m_state = LabelDataState();
        m_state.database = m_fixture->db.get();
        m_state.hideBits = QBitArray(40);
        m_state.billRemark = QStringLiteral("模板备注");
        m_run = PrintRunRecord();
        // A fixed time text, which fourLabelSignBackOrder expects to find unchanged in each check
        // record.
        m_run.printTime = QStringLiteral("2026-12-12 11:00:00");
        // The business configuration and the country map belong to a process-wide object. Without
        // these two lines the sign-back keys or country codes of one test would reach the next.
        GlobalData::instance()->setBusinessConfig(QByteArray());
        GlobalData::instance()->countries.clear();
    }

    // Qt Test runs this after a failed test too. That matters because a failing QCOMPARE or
    // QVERIFY leaves the test function at once and skips whatever it meant to restore at its end.
    void cleanup()
    {
        // Ends the use of a ManualClock that lives on the stack of a test; a pointer kept beyond
        // that test would refer to a destroyed object.
        Clock::install(nullptr);
        // Writes the configuration file again without extra values, which removes the trace
        // address that the traceability test puts there.
        writeTestConfig(m_fixture->app.path());
    }

    // Checks the shape that the other tests rely on, since they address values by fixed section
    // and index. A value added to or removed from a section has to be matched in kSectionSizes,
    // and an insertion also shifts the indexes used in the cases below.
    void sectionSizes()
    {
        const LabelPrintData data = buildOrder({});
        QCOMPARE(data.size(), 15);
        for (int i = 0; i < 15; ++i)
            QCOMPARE(data.at(i).size(), kSectionSizes[i]);
    }

    // The phone mask puts four stars in the middle: 11 digits keep 3 in front and 4 behind, 8
    // digits keep 2 and 2. With 3 or 4 characters nothing but the stars is left, while 2
    // characters stay readable as they are.
    void masks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("phone 11") << "phone"
                                  << "13812345678"
                                  << "138****5678";
        QTest::newRow("phone 4") << "phone"
                                 << "1234"
                                 << "****";
        QTest::newRow("phone 3") << "phone"
                                 << "123"
                                 << "****";
        QTest::newRow("phone 2") << "phone"
                                 << "12"
                                 << "12";
        QTest::newRow("phone 8") << "phone"
                                 << "87654321"
                                 << "87****21";
        // The name mask keeps the first character and adds one star however long the name is, so
        // the result does not tell two characters from three. An empty name still gives a star.
        QTest::newRow("name 2") << "name"
                                << "李四"
                                << "李*";
        QTest::newRow("name 3") << "name"
                                << "张三丰"
                                << "张*";
        QTest::newRow("name empty") << "name"
                                    << ""
                                    << "*";
        // The address mask replaces the last four characters, so 10 characters keep 6 and 4
        // characters keep none. An address of 3 characters is too short to replace and gets the
        // stars appended to its full text.
        QTest::newRow("address 10") << "address"
                                    << "北京市朝阳区建国路8"
                                    << "北京市朝阳区****";
        QTest::newRow("address 4") << "address"
                                   << "建国路8"
                                   << "****";
        QTest::newRow("address 3") << "address"
                                   << "建国路"
                                   << "建国路****";
    }
    // One slot covers three mask functions, chosen by the kind column. Any kind other than phone
    // or name is checked as an address, so a misspelt kind would end up there.
    void masks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, masked);
        if (kind == QLatin1String("phone"))
            QCOMPARE(maskPhone(text), masked);
        else if (kind == QLatin1String("name"))
            QCOMPARE(maskName(text), masked);
        else
            QCOMPARE(maskAddress(text), masked);
    }

    // Sections 3 and 4 (name, address, phone, joined, company) and section 1's
    // business name, by pay method, order flow and template bits.
    void hideBits_data()
    {
        // Each row expects four texts for a party, in the order name, address, phone, company. The
        // joined text has no column, because hideBits derives it from the first three.
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QStringList>("receiver");
        QTest::addColumn<QStringList>("sender");
        QTest::addColumn<QString>("business");
        const QStringList plainReceiver{"李四", "北京市朝阳区建国路88号", "13987654321",
                                        "北京收件科技有限公司"};
        const QStringList plainSender{"张三丰", "广东省深圳市南山区科技园路1号", "13812345678",
                                      "深圳测试贸易有限公司"};
        QTest::newRow("no bits") << QVariantMap{} << QList<int>{} << plainReceiver << plainSender
                                 << "凌途特快";
        // Hidden fields do not all look alike: name, address and phone keep a readable part, the
        // company becomes empty, and the business name turns into four stars.
        QTest::newRow("all party bits")
            << QVariantMap{} << QList<int>{0, 1, 2, 3, 4, 5, 12, 13, 19}
            << QStringList{"李*", "北京市朝阳区建国****", "139****4321", ""}
            << QStringList{"张*", "广东省深圳市南山区科技****", "138****5678", ""} << "****";
        // With pay method 3 the sender's name, address, phone and company stay readable although
        // their bits are set. Of the five bits only the one for the receiver's phone has an
        // effect.
        QTest::newRow("to-pay shows the sender")
            << QVariantMap{{"pay_method", "3"}} << QList<int>{0, 1, 2, 12, 4}
            << QStringList{"李四", "北京市朝阳区建国路88号", "139****4321", "北京收件科技有限公司"}
            << plainSender << "凌途特快";
        // The exception for pay method 3 does not cover bit 32: the sender's address is still
        // replaced by the fixed pattern, while bits 0 and 2 leave the sender's other fields
        // readable.
        QTest::newRow("to-pay keeps full hiding of the sender address")
            << QVariantMap{{"pay_method", "3"}} << QList<int>{0, 2, 32} << plainReceiver
            << QStringList{"张三丰", "**省**市**区**街道*号", "13812345678", "深圳测试贸易有限公司"}
            << "凌途特快";
        // Each address has two bits, 1 and 32 for the sender, 5 and 33 for the receiver. When both
        // are set, the mask over the last four characters is used and the fixed pattern is not.
        QTest::newRow("half mask wins over full hiding")
            << QVariantMap{} << QList<int>{5, 33, 1, 32}
            << QStringList{"李四", "北京市朝阳区建国****", "13987654321", "北京收件科技有限公司"}
            << QStringList{"张三丰", "广东省深圳市南山区科技****", "13812345678",
                           "深圳测试贸易有限公司"}
            << "凌途特快";
        QTest::newRow("only full hiding")
            << QVariantMap{} << QList<int>{33}
            << QStringList{"李四", "**省**市**区**街道*号", "13987654321", "北京收件科技有限公司"}
            << plainSender << "凌途特快";
        // Order flow 2 switches off the masks of both parties, but bit 19 on the business name
        // still works. The next case shows that flow 1 leaves the receiver's phone readable as
        // well.
        QTest::newRow("cross-border keeps business mask only")
            << QVariantMap{{"waybill_order_flow", 2}} << QList<int>{0, 1, 2, 3, 4, 5, 12, 13, 19}
            << plainReceiver << plainSender << "****";
        QTest::newRow("Hong Kong flow") << QVariantMap{{"waybill_order_flow", 1}} << QList<int>{4}
                                        << plainReceiver << plainSender << "凌途特快";
        // Type 98 has a row with an empty name and is masked with stars, whereas type 99 has no
        // row and stays empty. The mask thus depends on the row being found and not on the name
        // having text.
        QTest::newRow("business row without a name: bit 19 hides it")
            << QVariantMap{{"express_type", 98}} << QList<int>{19} << plainReceiver << plainSender
            << "****";
        QTest::newRow("no business row: bit 19 has nothing to hide")
            << QVariantMap{{"express_type", 99}} << QList<int>{19} << plainReceiver << plainSender
            << "";
    }
    // Section 3 holds the receiver and section 4 the sender, both with name, address, phone,
    // joined text and company at indexes 0 to 4.
    void hideBits()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QList<int>, bits);
        QFETCH(QStringList, receiver);
        QFETCH(QStringList, sender);
        QFETCH(QString, business);
        const LabelPrintData data = buildOrder(changes, bits);
        const QVariantList re = data.at(3);
        const QVariantList de = data.at(4);
        // The extra parentheses keep the commas of the braced list from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE((QStringList{re.at(0).toString(), re.at(1).toString(), re.at(2).toString(),
                              re.at(4).toString()}),
                 receiver);
        QCOMPARE((QStringList{de.at(0).toString(), de.at(1).toString(), de.at(2).toString(),
                              de.at(4).toString()}),
                 sender);
        // The joined text must be made from the parts after masking; built from the raw columns it
        // would show what the single fields hide.
        QCOMPARE(re.at(3).toString(), receiver.at(0) + ' ' + receiver.at(1) + ' ' + receiver.at(2));
        QCOMPARE(data.at(1).at(5).toString(), business);
        // The customs section is never masked.
        QCOMPARE(data.at(12).at(3).toString(), QStringLiteral("13812345678"));
        QCOMPARE(data.at(12).at(6).toString(), QStringLiteral("13987654321"));
    }

    // Masks of the goods, numbers and amounts, and the logo choice.
    void valueBits_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("value");
        QTest::addColumn<QVariant>("expected");
        const QVariantMap cod{
            {"is_cod", "1"}, {"cod_fee", 300}, {"cod_card_no", "6222000011112222"}};
        // A goods name is printed in square brackets. Bit 7 replaces the text inside them, but an
        // empty name stays empty and gets neither brackets nor stars.
        QTest::newRow("goods name")
            << QVariantMap{} << QList<int>{} << 6 << 0 << QVariant("[文件]");
        QTest::newRow("goods name hidden")
            << QVariantMap{} << QList<int>{7} << 6 << 0 << QVariant("[***]");
        QTest::newRow("no goods name")
            << QVariantMap{{"item_name", ""}} << QList<int>{7} << 6 << 0 << QVariant("");
        QTest::newRow("goods code hidden")
            << QVariantMap{} << QList<int>{31} << 6 << 1 << QVariant("[****]");
        QTest::newRow("goods count") << QVariantMap{} << QList<int>{} << 6 << 2 << QVariant("*2");
        QTest::newRow("parcels hidden")
            << QVariantMap{} << QList<int>{16} << 6 << 3 << QVariant("*");
        QTest::newRow("cod card") << cod << QList<int>{} << 1 << 7 << QVariant("6222000011112222");
        // The number of stars differs between fields: three for the card, two for the amount, one
        // for the parcel count. The order number has no stars at all and becomes empty.
        QTest::newRow("cod card hidden") << cod << QList<int>{8} << 1 << 7 << QVariant("***");
        QTest::newRow("cod amount") << cod << QList<int>{} << 1 << 8 << QVariant("300.00");
        QTest::newRow("cod amount hidden") << cod << QList<int>{26} << 1 << 8 << QVariant("**");
        QTest::newRow("order number hidden")
            << QVariantMap{} << QList<int>{17} << 1 << 10 << QVariant("");
        QTest::newRow("order barcode flag")
            << QVariantMap{} << QList<int>{18} << 1 << 11 << QVariant(true);
        QTest::newRow("stub flag") << QVariantMap{} << QList<int>{24} << 11 << 0 << QVariant(true);
        // The logo value follows the lowest set bit from 35 to 39, less 35. Bits 36 and 37
        // together give 1, bits 37 and 38 give 2, and bit 39 alone gives 4.
        QTest::newRow("logo none") << QVariantMap{} << QList<int>{35} << 7 << 6 << QVariant(0);
        QTest::newRow("logo 36") << QVariantMap{} << QList<int>{36, 37} << 7 << 6 << QVariant(1);
        QTest::newRow("logo 37 and 38")
            << QVariantMap{} << QList<int>{37, 38} << 7 << 6 << QVariant(2);
        QTest::newRow("logo 39") << QVariantMap{} << QList<int>{39} << 7 << 6 << QVariant(4);
        // Order flow 2 lifts the masks of the parties but not this choice: bit 38 still gives 3.
        QTest::newRow("logo kept cross-border")
            << QVariantMap{{"waybill_order_flow", 2}} << QList<int>{38} << 7 << 6 << QVariant(3);
        // The remark set on the state in init is used when the order brings none; a sender_remark
        // takes its place in the next case and is not added to it.
        QTest::newRow("template remark")
            << QVariantMap{} << QList<int>{} << 7 << 0 << QVariant("模板备注");
        QTest::newRow("order remark")
            << QVariantMap{{"sender_remark", "轻放"}} << QList<int>{} << 7 << 0 << QVariant("轻放");
        QTest::newRow("express mark")
            << QVariantMap{{"express_type", 13}} << QList<int>{} << 0 << 0 << QVariant("E");
        QTest::newRow("timed mark") << QVariantMap{{"is_timing_delivery", 1}} << QList<int>{} << 4
                                    << 5 << QVariant("定时派送");
        QTest::newRow("self pickup")
            << QVariantMap{{"is_self_pickup", 1}} << QList<int>{} << 4 << 7 << QVariant("自取");
    }
    void valueBits()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QList<int>, bits);
        QFETCH(int, section);
        QFETCH(int, value);
        QFETCH(QVariant, expected);
        const LabelPrintData data = buildOrder(changes, bits);
        // Both sides are compared as text, so one table can hold flags, numbers and strings. A
        // flag matches as "true" and the logo number 4 as "4", whatever type the builder stored.
        QCOMPARE(data.at(section).at(value).toString(), expected.toString());
    }

    // The heading is followed by the demands that the business configuration switches on. Which
    // keys count depends on the order flow and on the countries of sender and receiver.
    void signBackTexts_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("签回单操作要求：");
        QTest::newRow("mainland sign and stamp")
            << QVariantMap{} << QByteArray(R"({"isSign":1,"isStamp":1})") << head + "签名，盖章";
        // The inspection service comes from the order column reserved_field8 and not from the
        // configuration. It adds a last demand and a second line that names the fee of 5 yuan.
        QTest::newRow("mainland with inspection")
            << QVariantMap{{"reserved_field8", "1"}} << QByteArray(R"({"isSign":1,"isStamp":1})")
            << head + "签名，盖章，验货服务\n增值服务信息：验货服务费5元";
        QTest::newRow("mainland all keys")
            << QVariantMap{}
            << QByteArray(
                   R"({"isSign":1,"isStamp":1,"isIdCopy":1,"isRegisterIdentity":1,"otherInfo":1,"remark":"拍照"})")
            << head + "签名，盖章，收取身份证复印件，登记身份证号，其他:拍照";
        // The string "1" does not switch a key on, only the number 1 does, so this configuration
        // leaves the bare heading.
        QTest::newRow("mainland nothing set")
            << QVariantMap{} << QByteArray(R"({"isSign":0,"isStamp":"1"})") << head;
        // A configuration that is not JSON counts as one with no keys set: the heading is still
        // printed and the build goes on.
        QTest::newRow("configuration unreadable")
            << QVariantMap{} << QByteArray("not json") << head;
        // In this direction the comma belongs to the first demand, so it remains when nothing
        // follows. In the mainland cases commas stand only between two demands.
        QTest::newRow("CN to HK keeps the comma")
            << QVariantMap{{"waybill_order_flow", 1}, {"re_country", "HK"}}
            << QByteArray(R"({"isSign":1})") << head + "签名，";
        // From HK to CN both keys are set and still add nothing, while the same two keys followed
        // by the stub key give text when both sides are HK.
        QTest::newRow("HK to CN") << QVariantMap{{"waybill_order_flow", 1}, {"de_country", "HK"}}
                                  << QByteArray(R"({"isSign":1,"isSignZhHk":1})") << head;
        QTest::newRow("HK to HK")
            << QVariantMap{{"waybill_order_flow", 1}, {"de_country", "HK"}, {"re_country", "HK"}}
            << QByteArray(R"({"isSign":1,"isSignZhHk":1,"isCollectStubZhHk":1})")
            << head + "签名，收取派件存根";
        // Order flow 2 gives no text at all, so even the heading is missing.
        QTest::newRow("international")
            << QVariantMap{{"waybill_order_flow", 2}} << QByteArray(R"({"isSign":1})") << "";
    }
    void signBackTexts()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QByteArray, config);
        QFETCH(QString, text);
        // Must come before the build, because init has just emptied the business configuration.
        GlobalData::instance()->setBusinessConfig(config);
        // QFETCH made a local copy of the map, so these two columns can be added for each case
        // without touching the table.
        changes.insert("is_return_receipt", 1);
        changes.insert("return_tracking_no", "KX7000000000001");
        const PrintOrderRow row = m_fixture->addOrder(withValues(baseOrder(), changes));
        QCOMPARE(build(row, 0, true).at(7).at(5).toString(), text);
        QCOMPARE(build(row, 1, true).at(7).at(5).toString(), QString()); // only the sign-back label
    }

    // Follows one order through its four labels: sign-back, main and two children. All four builds
    // share m_run, so the checks and the history counts at the end are those of the whole order.
    void fourLabelSignBackOrder()
    {
        const PrintOrderRow row = m_fixture->addOrder(
            withValues(baseOrder(), {{"is_return_receipt", 1},
                                     {"return_tracking_no", "KX7000000000001"},
                                     {"waybill_sub_no", "KX1234567890131,KX1234567890149"},
                                     {"print_status", 2}}));
        QList<LabelPrintData> labels;
        // The calls go in label order because the records are compared by position: check k has to
        // belong to label k.
        for (int k = 0; k < 4; ++k)
            labels << build(row, k, true);
        // Label 0 leaves both number fields empty. The main number stands in value 12 of the same
        // section instead, which is empty on the other three labels.
        const QStringList labelNumbers{"", "KX1234567890123", "KX1234567890131", "KX1234567890149"};
        const QStringList mainNumbers{"", "KX1234567890123", "KX1234567890123", "KX1234567890123"};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(labels.at(k).at(1).at(1).toString(), labelNumbers.at(k));
            QCOMPARE(labels.at(k).at(1).at(2).toString(), mainNumbers.at(k));
            QCOMPARE(labels.at(k).at(1).at(4).toInt(), k);
            QCOMPARE(labels.at(k).at(1).at(12).toString(),
                     k == 0 ? QStringLiteral("KX1234567890123") : QString());
            QCOMPARE(labels.at(k).at(1).at(9).toString(),
                     QStringLiteral("KX1234567890123,KX1234567890131,KX1234567890149"));
        }
        QCOMPARE(m_run.checks.size(), 4);
        // The check record of the sign-back label carries the return number, although the label's
        // own number field is empty.
        const QStringList checkNumbers{"KX7000000000001", "KX1234567890123", "KX1234567890131",
                                       "KX1234567890149"};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(m_run.checks.at(k).waybillNo, checkNumbers.at(k));
            QCOMPARE(m_run.checks.at(k).printSequence, QString::number(k + 1));
            // The number after the dash counts the main label and the two children but not the
            // sign-back label. Four labels therefore read 1-3, 2-3, 3-3 and 4-3.
            QCOMPARE(m_run.checks.at(k).printLabel, QStringLiteral("%1-3").arg(k + 1));
            QCOMPARE(m_run.checks.at(k).isSignbackWaybill, k == 0);
            QCOMPARE(m_run.checks.at(k).printTime, m_run.printTime);
            QCOMPARE(labels.at(k).at(14).at(5).toString(), m_run.checks.at(k).printLabel);
        }
        QCOMPARE(m_run.checks.at(2).printLabel, QStringLiteral("3-3"));
        // The history keeps its counts as text, so they are compared with strings. Together they
        // account for the four builds: 1 sign-back, 1 main, 2 children and no invoice.
        QCOMPARE(m_run.history.signbackWaybillCounts, QStringLiteral("1"));
        QCOMPARE(m_run.history.motherWaybillCounts, QStringLiteral("1"));
        QCOMPARE(m_run.history.childWaybillCounts, QStringLiteral("2"));
        QCOMPARE(m_run.history.invoiceWaybillCounts, QStringLiteral("0"));
        // The return number shows on every label, masked by bit 25 except on label 0.
        m_state.hideBits = bitsOf({25});
        // These two builds add further checks to m_run, so they have to stay below the comparisons
        // of the checks and counts.
        QCOMPARE(build(row, 0, true).at(1).at(3).toString(), QStringLiteral("KX7000000000001"));
        QCOMPARE(build(row, 1, true).at(1).at(3).toString(), QStringLiteral("**"));
    }

    void childWithoutNumber()
    {
        // A trailing comma gives a second child label without a number.
        const PrintOrderRow row =
            m_fixture->addOrder(withValues(baseOrder(), {{"waybill_sub_no", "KX1234567890131,"}}));
        // Without a sign-back, index 2 is the second child, which here is the empty text after the
        // comma. The label is built all the same and leaves a check record with an empty number
        // that counts as a child.
        const LabelPrintData second = build(row, 2);
        QCOMPARE(second.at(1).at(1).toString(), QString());
        QCOMPARE(m_run.checks.last().waybillNo, QString());
        QCOMPARE(m_run.history.childWaybillCounts, QStringLiteral("1"));
    }

    void invoiceAddsSecondCheck()
    {
        const PrintOrderRow row =
            m_fixture->addOrder(withValues(baseOrder(), {{"waybill_order_flow", 2}}));
        // One call with the invoice flag leaves two records, first the label and then the invoice.
        // The number after the dash stays 1, so the invoice reads 2-1, and the history counts one
        // main label and one invoice.
        build(row, 0, false, nullptr, true);
        QCOMPARE(m_run.checks.size(), 2);
        QCOMPARE(m_run.checks.at(0).printLabel, QStringLiteral("1-1"));
        QCOMPARE(m_run.checks.at(1).printLabel, QStringLiteral("2-1"));
        QVERIFY(!m_run.checks.at(0).isInvoiceWaybill);
        QVERIFY(m_run.checks.at(1).isInvoiceWaybill);
        QCOMPARE(m_run.history.motherWaybillCounts, QStringLiteral("1"));
        QCOMPARE(m_run.history.invoiceWaybillCounts, QStringLiteral("1"));
    }

    // Section 5: freight (8), insurance fee (6), service fee (13), packing
    // fee (7), total (9) and the xcod flag (12).
    void fees_data()
    {
        // The freight_fee column is a comma-separated list of name-amount pairs. Single amounts
        // show up as they stand in the list, such as 12.5, while the total has two decimals and
        // the unit, such as 16.50 for 12.5 + 1 + 3.
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<QStringList>("expected"); // freight, insurance, service, packing, total
        QTest::addColumn<bool>("xcod");
        QTest::newRow("three items insured")
            << QVariantMap{{"freight_fee", "freightFee-12.5,insureFee-1,cod-3"}, {"is_insure", 1}}
            << QList<int>{} << QStringList{"12.5", "1", "3", "", "16.50元"} << false;
        // Without is_insure the insurance item is neither shown nor added, which leaves 12.5 + 3 =
        // 15.50.
        QTest::newRow("three items not insured")
            << QVariantMap{{"freight_fee", "freightFee-12.5,insureFee-1,cod-3"}, {"is_insure", 0}}
            << QList<int>{} << QStringList{"12.5", "", "3", "", "15.50元"} << false;
        // An XCOD item fills the service fee like cod does and also sets the flag at index 12. The
        // total is 10 + 2 = 12.00.
        QTest::newRow("upper-case XCOD")
            << QVariantMap{{"freight_fee", "freightFee-10,XCOD-2"}} << QList<int>{}
            << QStringList{"10", "", "2", "", "12.00元"} << true;
        // An IN109 amount has no field of its own here and counts only when isTopayPreferential is
        // set: the total is 10.00 in this case and 10 + 4 = 14.00 in the next.
        QTest::newRow("IN109 without discount")
            << QVariantMap{{"freight_fee", "freightFee-10,IN109-4"}} << QList<int>{}
            << QStringList{"10", "", "", "", "10.00元"} << false;
        QTest::newRow("IN109 with discount")
            << QVariantMap{{"freight_fee", "freightFee-10,IN109-4"}, {"isTopayPreferential", 1}}
            << QList<int>{} << QStringList{"10", "", "", "", "14.00元"} << false;
        // The lower-case in87 counts as well, so item names are matched without regard to case: 10
        // + 1.5 + 2 + 0.5 = 14.00.
        QTest::newRow("IN07 IN41 IN87")
            << QVariantMap{{"freight_fee", "freightFee-10,IN07-1.5,IN41-2,in87-0.5"}}
            << QList<int>{} << QStringList{"10", "", "", "", "14.00元"} << false;
        // The stars replace the number but not the unit, so a hidden total still ends in 元.
        QTest::newRow("hidden total and freight")
            << QVariantMap{{"freight_fee", "freightFee-12.5"}} << QList<int>{14, 15}
            << QStringList{"**", "", "", "", "**元"} << false;
        // The packing field shows both parts, 1.5 + 2 = 3.50, but only the standard part goes into
        // the total: 10 + 1.5 = 11.50.
        QTest::newRow("packing 1.5 and 2, only standard counts")
            << QVariantMap{{"freight_fee", "freightFee-10"},
                           {"standard_pack", 1.5},
                           {"individuality_pack", 2},
                           {"is_std_fee", 1}}
            << QList<int>{} << QStringList{"10", "", "", "3.50", "11.50元"} << false;
        // Masking changes what is shown and not what is summed: 10 + 2 + 3 = 15.00. The standard
        // packing of 1 is displayed, here as stars, but is not in the total, as this case does not
        // set is_std_fee.
        QTest::newRow("masked amounts still count")
            << QVariantMap{{"freight_fee", "freightFee-10,insureFee-2,cod-3"},
                           {"is_insure", 1},
                           {"standard_pack", 1}}
            << QList<int>{27, 22, 28} << QStringList{"10", "**", "*", "**", "15.00元"} << false;
        // The two surcharges come from columns of their own and not from the fee list, yet they
        // enter the total: 10 + 2 + 3 = 15.00.
        QTest::newRow("fragile and oversize")
            << QVariantMap{{"freight_fee", "freightFee-10"},
                           {"is_fragile", 1},
                           {"fragile_fee", 2},
                           {"is_overweight", 1},
                           {"overweight_fee", 3}}
            << QList<int>{} << QStringList{"10", "", "", "", "15.00元"} << false;
        // A service fee of zero is left empty instead of being shown as 0.
        QTest::newRow("zero service fee")
            << QVariantMap{{"freight_fee", "freightFee-8,cod-0"}} << QList<int>{}
            << QStringList{"8", "", "", "", "8.00元"} << false;
        // An empty list leaves the single fields empty, but the total is still printed as 0.00
        // with its unit.
        QTest::newRow("no fee list") << QVariantMap{{"freight_fee", ""}} << QList<int>{}
                                     << QStringList{"", "", "", "", "0.00元"} << false;
    }
    void fees()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QList<int>, bits);
        QFETCH(QStringList, expected);
        QFETCH(bool, xcod);
        const QVariantList fees = buildOrder(changes, bits).at(5);
        // Comes before the indexed reads, because at() does not tolerate an index outside the
        // list.
        QCOMPARE(fees.size(), 28);
        QCOMPARE((QStringList{fees.at(8).toString(), fees.at(6).toString(), fees.at(13).toString(),
                              fees.at(7).toString(), fees.at(9).toString()}),
                 expected);
        QCOMPARE(fees.at(12).toBool(), xcod);
    }

    // The log line is checked in both directions with one capture. The build without the discount
    // has to come first, since its check demands that the text has not appeared yet.
    void discountLogLine()
    {
        ClientLogCapture capture;
        buildOrder({{"freight_fee", "freightFee-10,IN109-4"}});
        QVERIFY(!capture.contains(QStringLiteral("到付优惠价格[")));
        buildOrder({{"freight_fee", "freightFee-10,IN109-4"}, {"isTopayPreferential", 1}});
        QVERIFY(capture.contains(QStringLiteral("到付优惠价格[4]")));
    }

    // Payment text, card, weights, declared value, fragile/oversize texts.
    void payment_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QList<int>>("bits");
        QTest::addColumn<int>("labelIndex");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        // Shared by the sign-back cases: pay method 3 with a freight of 20. Label 0 shows a
        // payment text and a freight of its own, while label 1 keeps what the order says.
        const QVariantMap signBack{{"is_return_receipt", 1},
                                   {"return_tracking_no", "KX7000000000001"},
                                   {"pay_method", "3"},
                                   {"freight_fee", "freightFee-20"}};
        QTest::newRow("monthly") << QVariantMap{} << QList<int>{} << 0 << 0 << "寄付月结";
        QTest::newRow("unknown pay")
            << QVariantMap{{"pay_method", "7"}} << QList<int>{} << 0 << 0 << "付款类型未知";
        QTest::newRow("pay hidden") << QVariantMap{} << QList<int>{20} << 0 << 0 << "****";
        QTest::newRow("sign-back pay") << signBack << QList<int>{} << 0 << 0 << "寄付现结";
        QTest::newRow("main label of sign-back pays as ordered")
            << signBack << QList<int>{} << 1 << 0 << "到付";
        QTest::newRow("sign-back freight") << signBack << QList<int>{} << 0 << 8 << "5.0";
        QTest::newRow("sign-back total") << signBack << QList<int>{} << 0 << 9 << "5.00元";
        // The inspection service adds its fee of 5 to the sign-back total of 5.00, which gives
        // 10.00. It is the same column and amount that the sign-back text names.
        QTest::newRow("sign-back total inspection")
            << withValues(signBack, {{"reserved_field8", "1"}}) << QList<int>{} << 0 << 9
            << "10.00元";
        // The total of the sign-back label has its own bit, 23, and three stars; the totals in the
        // fees cases are hidden by another bit and show two. Its freight shares bit 14 with the
        // ordinary label.
        QTest::newRow("sign-back total hidden") << signBack << QList<int>{23} << 0 << 9 << "***元";
        QTest::newRow("sign-back freight hidden") << signBack << QList<int>{14} << 0 << 8 << "**";
        QTest::newRow("card hidden") << QVariantMap{} << QList<int>{9} << 0 << 1 << "***";
        // With pay method 4 the third party's card replaces the customer's. The next case shows
        // the condition: when customer_code is empty, the field stays empty although a third-party
        // card is present.
        QTest::newRow("third party card")
            << QVariantMap{{"pay_method", "4"}, {"third_pay_cust_code", "0209999999"}}
            << QList<int>{} << 0 << 1 << "0209999999";
        QTest::newRow("third party without own card")
            << QVariantMap{{"pay_method", "4"},
                           {"customer_code", ""},
                           {"third_pay_cust_code", "0209999999"}}
            << QList<int>{} << 0 << 1 << "";
        // A weight of zero is not printed, but with bit 6 set the stars appear even then, so the
        // mask does not depend on there being a value.
        QTest::newRow("weight zero")
            << QVariantMap{{"actual_weight", "0"}} << QList<int>{} << 0 << 3 << "";
        QTest::newRow("weight zero hidden")
            << QVariantMap{{"actual_weight", "0"}} << QList<int>{6} << 0 << 3 << "**";
        QTest::newRow("chargeable hidden") << QVariantMap{} << QList<int>{21} << 0 << 4 << "**";
        QTest::newRow("declared value")
            << QVariantMap{{"insure_fee", 2000}} << QList<int>{} << 0 << 5 << "2000.00";
        QTest::newRow("declared value hidden")
            << QVariantMap{{"insure_fee", 2000}} << QList<int>{10} << 0 << 5 << "***";
        QTest::newRow("fragile text") << QVariantMap{{"is_fragile", 1}, {"fragile_fee", 2}}
                                      << QList<int>{} << 0 << 15 << "2.00";
        QTest::newRow("fragile hidden") << QVariantMap{{"is_fragile", 1}, {"fragile_fee", 2}}
                                        << QList<int>{29} << 0 << 15 << "**";
        QTest::newRow("oversize hidden") << QVariantMap{{"is_overweight", 1}, {"overweight_fee", 3}}
                                         << QList<int>{30} << 0 << 16 << "**";
        QTest::newRow("timed delivery") << QVariantMap{{"is_timing_delivery", 1},
                                                       {"delivery_date", "2026-12-13"},
                                                       {"delivery_time", "09:00"}}
                                        << QList<int>{} << 0 << 10 << "2026-12-13 09:00";
        QTest::newRow("double delivery")
            << QVariantMap{{"is_double_delivery", 1}} << QList<int>{} << 0 << 19 << "2";
        // A zone is stored as text and numbers joined by dashes. The code 2 of the order is
        // matched with the middle part of 冷冻-2-1, and the text in front of the first dash is
        // printed.
        QTest::newRow("warm zone")
            << QVariantMap{{"warm_zone", "2"}} << QList<int>{} << 0 << 17 << "冷冻";
    }
    void payment()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QList<int>, bits);
        QFETCH(int, labelIndex);
        QFETCH(int, value);
        QFETCH(QString, expected);
        // The zones are loaded before the build because the warm zone row looks its text up there;
        // the order holds nothing but the code.
        QVERIFY(m_fixture->db->replaceWarmZones(
            {QStringLiteral("冷藏-1-1"), QStringLiteral("冷冻-2-1")}));
        QCOMPARE(buildOrder(changes, bits, labelIndex).at(5).at(value).toString(), expected);
    }

    void routeFromRow()
    {
        // The fixture fills the other route columns with the column name and the waybill number,
        // so each value read back shows which column and which row it came from.
        QVERIFY(m_fixture->addRoute(QStringLiteral("KX1234567890123"),
                                    {{"twoDimensionCode", "MMM={KX1234567890123，A}"}}));
        // The child's stored QR text holds the main number, which the build has to exchange for
        // the child's own. The letter B, against A on the main row, shows that the child's row was
        // the one read.
        QVERIFY(m_fixture->addRoute(QStringLiteral("KX1234567890131"),
                                    {{"twoDimensionCode", "MMM={KX1234567890123，B}"}}));
        const PrintOrderRow row =
            m_fixture->addOrder(withValues(baseOrder(), {{"waybill_sub_no", "KX1234567890131"}}));
        const QVariantList main = build(row, 0).at(8);
        QCOMPARE(main.at(0).toString(), QStringLiteral("proCode-KX1234567890123"));
        QCOMPARE(main.at(5).toString(), QStringLiteral("MMM={KX1234567890123，A}"));
        QCOMPARE(main.at(10).toString(), QStringLiteral("destCityCode-KX1234567890123"));
        QCOMPARE(main.at(11).toString(), QStringLiteral("destDeptVirtualCode-KX1234567890123"));
        // The child's QR text names the child, not the main number.
        const QVariantList child = build(row, 1).at(8);
        QCOMPARE(child.at(5).toString(), QStringLiteral("MMM={KX1234567890131，B}"));
        QCOMPARE(child.at(4).toString(), QStringLiteral("sourceTransferCode-KX1234567890131"));
    }

    void routeFallbacks_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<int>("labelIndex");
        QTest::addColumn<QString>("number");    // of the fallback QR text
        QTest::addColumn<QStringList>("codes"); // proCode, sourceTransferCode, destCityCode
        // No route row is stored in these cases, so the codes come from elsewhere: the product
        // code is the print text of the business row, and the city codes belong to the order.
        QTest::newRow("main label")
            << QVariantMap{} << 0 << "KX1234567890123" << QStringList{"T6", "755", "010"};
        // A sign-back label travels the other way, so 755 and 010 change places. Its product code
        // is T4, which none of the business rows from init contains.
        QTest::newRow("sign-back label")
            << QVariantMap{{"is_return_receipt", 1}, {"return_tracking_no", "KX7000000000001"}} << 0
            << "KX7000000000001" << QStringList{"T4", "010", "755"};
        // Without a return number the number in the QR text stays empty; the main number does not
        // step in. The exchanged codes are the same as in the case before.
        QTest::newRow("sign-back label without return number")
            << QVariantMap{{"is_return_receipt", 1}} << 0 << "" << QStringList{"T4", "010", "755"};
        QTest::newRow("no business row") << QVariantMap{{"express_type", 99}} << 0
                                         << "KX1234567890123" << QStringList{"", "755", "010"};
    }
    void routeFallbacks()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(int, labelIndex);
        QFETCH(QString, number);
        QFETCH(QStringList, codes);
        const PrintOrderRow row = m_fixture->addOrder(withValues(baseOrder(), changes));
        const QVariantList route =
            build(row, labelIndex, row.flag(QStringLiteral("is_return_receipt"))).at(8);
        QCOMPARE(
            (QStringList{route.at(0).toString(), route.at(4).toString(), route.at(10).toString()}),
            codes);
        // The digest is taken over the number alone, with the other five parts empty. For
        // KX1234567890123 it is ac19c14c, the value that digestOfChineseTextIsOverGbkBytes fixes.
        const QString digest = labelDigest(number, {}, {}, {}, {}, {});
        // The layout has 12 fields between 11 commas, with the number as the fifth and the digest
        // as the seventh: 4 + 2 + 5 = 11.
        QCOMPARE(route.at(5).toString(), QStringLiteral("MMM={") + kFullComma.repeated(4) + number
                                             + kFullComma.repeated(2) + digest
                                             + kFullComma.repeated(5) + "}");
        // An empty number gives an empty digest too, so nothing but the 11 commas remains between
        // the braces.
        if (number.isEmpty())
            QCOMPARE(route.at(5).toString(),
                     QStringLiteral("MMM={") + kFullComma.repeated(11) + "}");
        // Together with indexes 0, 4, 5 and 10 above, this covers all 12 values of the route
        // section, so the fallback may not fill any further field.
        for (int i : {1, 2, 3, 6, 7, 8, 9, 11})
            QVERIFY(route.at(i).toString().isEmpty());
    }

    void businessRowFailureIsLogged()
    {
        QSqlQuery drop(m_fixture->db->systemDatabase());
        // The fixture stays open for the tests after this one, so init has to bring the table back
        // before its addBusiness calls can succeed.
        QVERIFY(drop.exec(QStringLiteral("drop table express_business_table")));
        ClientLogCapture capture;
        const LabelPrintData data = buildOrder({});
        // The expected log line contains the full SQL text, so a change to the column list or the
        // condition of that query has to be repeated here.
        QVERIFY(capture.contains(
            QStringLiteral("路由兜底信息获取失败: SQL[SELECT business_name,print_txt FROM "
                           "express_business_table WHERE prd_id = '1']")));
        // The failed read does not stop the build. The business name and the fallback product code
        // both come from that row, and both stay empty.
        QCOMPARE(data.at(1).at(5).toString(), QString());
        QCOMPARE(data.at(8).at(0).toString(), QString());
    }

    // The digit before the colon decides. Code 2 holds for an order committed between now and
    // 86400 seconds ago, both ends included; one second more, or a commit time in the future,
    // gives nothing. Code 3 has no such limit in its case of ten days, and the text after the
    // colon may be empty.
    void peakControl_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2: a day ago") << "2:peak" << 86400 << "2";
        QTest::newRow("2: a day and a second ago") << "2:peak" << 86401 << "";
        QTest::newRow("2: just now") << "2:" << 0 << "2";
        QTest::newRow("2: in the future") << "2:peak" << -60 << "";
        QTest::newRow("3: long ago") << "3:surcharge" << 864000 << "3";
        QTest::newRow("1:") << "1:peak" << 10 << "";
        QTest::newRow("no colon") << "2" << 10 << "";
    }
    void peakControl()
    {
        QFETCH(QString, code);
        QFETCH(int, secondsAgo);
        QFETCH(QString, expected);
        // A fixed time in whole seconds keeps the limit exact, because commit_time is stored
        // without milliseconds. With 86400 the order gets 2026-12-11 11:00:00, precisely one day
        // earlier.
        const QDateTime now(QDate(2026, 12, 12), QTime(11, 0, 0));
        ManualClock clock(now);
        Clock::install(&clock);
        const LabelPrintData data =
            buildOrder({{"nqpRemark", code},
                        {"commit_time", now.addSecs(-secondsAgo).toString("yyyy-MM-dd hh:mm:ss")}});
        // Placed before the comparison, since a failing QCOMPARE leaves the function and would
        // otherwise destroy the clock while it is still installed.
        Clock::install(nullptr);
        QCOMPARE(data.at(10).at(0).toString(), expected);
    }

    void unreadableCommitTime()
    {
        // A commit time that cannot be read as a date counts as outside the limit: code 2 gives an
        // empty value and the build goes on.
        QCOMPARE(buildOrder({{"nqpRemark", "2:x"}, {"commit_time", "yesterday"}})
                     .at(10)
                     .at(0)
                     .toString(),
                 QString());
    }

    void traceability()
    {
        // The trace address has to be in the configuration file before the build that uses it;
        // cleanup takes it out again.
        writeTestConfig(
            m_fixture->app.path(),
            QJsonObject{{"public", QJsonObject{{"traceability", "https://trace.example.test/q"}}}});
        const PrintOrderRow medical =
            m_fixture->addOrder(withValues(baseOrder(), {{"express_type", 16},
                                                         {"p_waybill_no", "KX5550000000001"},
                                                         {"pay_method", "4"},
                                                         {"third_pay_cust_code", "0209999999"}}));
        // The flag goes in as a request and comes back as an answer. It stays true for type 16,
        // which has trace data, and is cleared for type 2 further down.
        bool requested = true;
        const QVariantList trace = build(medical, 0, false, &requested).at(9);
        QVERIFY(requested);
        // The link is the configured address, a slash and p_waybill_no, not the label's own
        // waybill number. The card is the third party's, because the order has pay method 4.
        QCOMPARE(trace, (QVariantList{"https://trace.example.test/q/KX5550000000001", "0209999999",
                                      "KX5550000000001", "16", "SKU-01"}));

        const PrintOrderRow plain =
            m_fixture->addOrder(withValues(baseOrder(), {{"express_type", 2}}));
        // Set again so that the cleared flag below can only come from this build.
        requested = true;
        // The section keeps its five entries when there is nothing to trace, so reads by index
        // still work.
        QCOMPARE(build(plain, 0, false, &requested).at(9),
                 (QVariantList{QString(), QString(), QString(), QString(), QString()}));
        QVERIFY(!requested);

        // Not asked for: five empty values even for type 15.
        const PrintOrderRow unasked =
            m_fixture->addOrder(withValues(baseOrder(), {{"express_type", 15}}));
        requested = false;
        QCOMPARE(build(unasked, 0, false, &requested).at(9).at(0).toString(), QString());
    }

    void customsAndCodes_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        // The origin column holds a country name, which is exchanged for its code through the
        // global map. A name missing from the map is printed unchanged, as the next case shows.
        QTest::newRow("origin country by name")
            << QVariantMap{{"item_origin", "日本"}} << 12 << 12 << "JP";
        QTest::newRow("origin country unknown")
            << QVariantMap{{"item_origin", "火星"}} << 12 << 12 << "火星";
        QTest::newRow("currency") << QVariantMap{} << 12 << 15 << "CNY";
        QTest::newRow("declaration simple")
            << QVariantMap{{"reserved_field9", "1"}} << 14 << 4 << "出口简易报关";
        QTest::newRow("declaration formal")
            << QVariantMap{{"reserved_field9", "2"}} << 14 << 4 << "出口正式报关";
        QTest::newRow("declaration none") << QVariantMap{} << 14 << 4 << "";
        QTest::newRow("pass phrase flag") << QVariantMap{{"is_pwd_sign", 1}} << 14 << 0 << "1";
        QTest::newRow("origin code") << QVariantMap{} << 13 << 0 << "755";
        QTest::newRow("receiver post code") << QVariantMap{} << 13 << 3 << "100020";
    }
    void customsAndCodes()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(int, section);
        QFETCH(int, value);
        QFETCH(QString, expected);
        // Filled in the test body and not in the _data slot, because init clears the map before
        // each row.
        GlobalData::instance()->countries.insert(QStringLiteral("日本"), QStringLiteral("JP"));
        GlobalData::instance()->countries.insert(QStringLiteral("美国"), QStringLiteral("US"));
        QCOMPARE(buildOrder(changes).at(section).at(value).toString(), expected);
    }

    void customParts()
    {
        // Both texts have to reach values 7 and 8 of the last section unchanged, including the
        // closing bar; the build neither parses nor trims them.
        m_state.printCustom2nd = QStringLiteral("0,5,10,40,6,1,9|");
        m_state.printCustom3rd = QStringLiteral("26,5,80,40,6,0,8|");
        const QVariantList extras = buildOrder({}).at(14);
        QCOMPARE(extras.at(7).toString(), QStringLiteral("0,5,10,40,6,1,9|"));
        QCOMPARE(extras.at(8).toString(), QStringLiteral("26,5,80,40,6,0,8|"));
    }

    void stateWritten()
    {
        // The logo flag travels from the business configuration into m_state and from there into
        // section 7, so both places are checked after one build.
        GlobalData::instance()->setBusinessConfig(R"({"isLogo":1})");
        const LabelPrintData data = buildOrder({{"express_type", 16}});
        QCOMPARE(m_state.currentExpressType, 16);
        QVERIFY(m_state.isLogo);
        QVERIFY(data.at(7).at(4).toBool());
        // The other direction: a value set on the state before the build appears in section 0.
        m_state.sourceMode = 3;
        QCOMPARE(buildOrder({}).at(0).at(2).toInt(), 3);
    }

    // Table and column names are never taken from outside the fixed lists.
    void orderReadsTakeOnlyNames()
    {
        const int id = m_fixture->insertOrder(baseOrder());
        DatabaseOperator &db = *m_fixture->db;
        // A valid request comes first. It shows that the row exists, so the empty results below
        // come from the refused names and not from a wrong id.
        QCOMPARE(db.printOrderColumns(QStringLiteral("order_waybill"),
                                      QStringLiteral("waybill_no,seq_id"), id)
                     .size(),
                 1);
        // A column list is accepted only when each entry is a listed name. SQL text behind a valid
        // name gives an empty result, and so does the star, although both would be valid in a
        // select.
        QVERIFY(db.printOrderColumns(
                      QStringLiteral("order_waybill"),
                      QStringLiteral("waybill_no from order_waybill union select name"), id)
                    .isEmpty());
        QVERIFY(db.printOrderColumns(QStringLiteral("order_waybill"), QStringLiteral("*"), id)
                    .isEmpty());
        // The table name is checked as well: a table outside the list gives nothing, even with a
        // column name that is accepted for orders.
        QVERIFY(db.printOrderColumns(QStringLiteral("user_info_table"),
                                     QStringLiteral("waybill_no"), id)
                    .isEmpty());
        PrintOrderRow row;
        QVERIFY(db.loadPrintOrder(QStringLiteral("order_waybill"), id, row));
        // loadPrintOrder reports the refusal through its return value, so callers have to check
        // that before they use the row.
        QVERIFY(!db.loadPrintOrder(QStringLiteral("order_waybill where 1=1 or seq_id"), id, row));
    }

    // The rows vary what could make two implementations differ: plain ASCII, six filled parts,
    // Chinese text with a full-width comma, and a quote character.
    void digestMatchesZlib_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("number") << QStringList{"KX1234567890123", "", "", "", "", ""};
        QTest::newRow("leading zero digest") << QStringList{"a", "", "", "", "", ""};
        QTest::newRow("six parts") << QStringList{"KX1", "755", "010", "T4", "A", "1"};
        QTest::newRow("chinese") << QStringList{"凌途", "，", "", "", "", "北京"};
        QTest::newRow("apostrophe") << QStringList{"O'Neil", "", "", "", "", ""};
    }
    void digestMatchesZlib()
    {
        QFETCH(QStringList, parts);
        // The digest covers the six parts in order with no separator, so the reference value is
        // computed over the plain concatenation.
        const QString joined = parts.join(QString());
        QProcess python;
        // The text goes through standard input and not into the script, so the apostrophe needs no
        // quoting. The script turns UTF-8 into GBK before the checksum and prints lower-case hex
        // without padding, so a digest with leading zeros comes out shorter than 8 characters.
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zlib; print('%x' % "
                            "zlib.crc32(sys.stdin.buffer.read().decode('utf-8').encode('gbk')))")});
        QVERIFY(python.waitForStarted());
        python.write(joined.toUtf8());
        // The script reads its input to the end, so without closing the channel it would go on
        // waiting and waitForFinished would time out.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished());
        const QString expected = QString::fromLatin1(python.readAllStandardOutput()).trimmed();
        // If the script fails it prints nothing; this stops the test here instead of comparing the
        // digest with an empty text.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(labelDigest(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]), expected);
    }

    // The digest is taken over the GBK bytes of the text, as the courier's
    // Windows clients take it: a known text against a value worked out
    // apart (zlib.crc32 of the text's GBK encoding).
    void digestOfChineseTextIsOverGbkBytes()
    {
        // The check that tells the encodings apart: these characters have different bytes in GBK
        // and UTF-8. The ASCII number below has the same bytes in both, so it would pass with
        // either.
        QCOMPARE(labelDigest(QStringLiteral("凌途"), QStringLiteral("，"), {}, {}, {},
                             QStringLiteral("北京")),
                 QStringLiteral("fab17c74"));
        QCOMPARE(labelDigest(QStringLiteral("KX1234567890123"), {}, {}, {}, {}, {}),
                 QStringLiteral("ac19c14c"));
    }

    // Six empty parts give an empty text and not the checksum of zero bytes. The fallback QR text
    // of a label without a number relies on this to keep its digest field empty.
    void digestOfNothing() { QCOMPARE(labelDigest({}, {}, {}, {}, {}, {}), QString()); }
};

// Creates a main function with a QCoreApplication only, so the tests need no display. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPrintData)
#include "tst_printdata.moc"
