/*
 * Checks the order window's rules as plain functions, with no window or database. Form states go
 * through checkTabRules(), and country pairs through the functions that choose required fields,
 * the surcharge question and the order flow. Price patterns, tax number states, origin texts and
 * the reading of default templates follow. The table-driven tests take their rows from the
 * matching _data() slot, and the form rows start from one state that passes and change what a
 * single rule looks at.
 */
#include "TestSupport.h"

#include "database/OrderRecord.h"
#include "print/orderform/DefaultTemplate.h"
#include "print/orderform/OrderWindowRules.h"

#include <QJsonObject>

using namespace OrderWindowRules;

// Lets a FormState travel through addColumn() and QFETCH(). It has to stand at global scope, with
// the qualified name, before the first use.
Q_DECLARE_METATYPE(OrderWindowRules::FormState)

namespace {

// A filled form on which the rules find nothing for pairs such as CN to US. Each value keeps some
// rule quiet: Latin sender texts for O2, a receiver company for O9, an ID number for H4 and O12,
// and USD so that the price 12.5 does not meet O6.
FormState state(int tab, const QString &s, const QString &r, int pay = 2)
{
    FormState st;
    st.tab = tab;
    st.s = s;
    st.r = r;
    st.payMethod = pay;
    st.parcelCount = QStringLiteral("1");
    st.senderName = QStringLiteral("Tom");
    st.senderCompany = QStringLiteral("ACME");
    st.senderAddress = QStringLiteral("1 Main Street");
    st.receiverCompany = QStringLiteral("Beta");
    st.receiverIdNumber = QStringLiteral("A123");
    st.currencyCode = QStringLiteral("USD");
    GoodsLine line;
    line.name = QStringLiteral("shirt");
    line.unit = QStringLiteral("pcs");
    line.price = QStringLiteral("12.5");
    st.lines << line;
    return st;
}

} // namespace

// The tab rules of the form check, one row per rule and boundary.
class TestOrderWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void tabRules_data();
    void tabRules();
    void countryPairs_data();
    void countryPairs();
    void surchargeAndFlow_data();
    void surchargeAndFlow();
    void unitPriceAndFba();
    void templateGoodsAndKeys();
};

void TestOrderWindowRules::tabRules_data()
{
    QTest::addColumn<FormState>("st");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // A passing row has empty texts, false here and -1 for the line. The line is a zero-based
    // index into the goods lines, and -1 also stands for a fault that belongs to no line.
    QTest::addColumn<bool>("onWindow");
    QTest::addColumn<int>("line");

    const QString err = QStringLiteral("错误");
    const QString hint = QStringLiteral("提示");
    // Each row stores a copy of st, so later changes do not reach it. Some rows build on the state
    // of the row above and others start again from state(), so moving a row can change what it
    // tests.
    FormState st = state(0, QString(), QString(), 3);
    st.freshService = true;
    QTest::newRow("D1 fresh with to-pay")
        << st << "D1" << hint << QStringLiteral("保鲜服务仅支持寄付现结、寄付月结！") << false
        << -1;
    // The fresh service stays on; only the payment changes from 3 to 2, which shows that the
    // pairing is refused and not the service.
    st.payMethod = 2;
    QTest::newRow("D1 passes with cash") << st << ""
                                         << ""
                                         << "" << false << -1;

    QTest::newRow("H1 CN to CN") << state(1, "CN", "CN") << "H1" << err
                                 << QStringLiteral(
                                        "港澳台件寄件人和收件人国家/地址不能同时为中国内地。")
                                 << false << -1;
    // The limit is inclusive: 200 parcels pass and 201 are refused.
    st = state(1, "CN", "HK");
    st.parcelCount = QStringLiteral("200");
    QTest::newRow("H2 200 passes") << st << ""
                                   << ""
                                   << "" << false << -1;
    st.parcelCount = QStringLiteral("201");
    QTest::newRow("H2 201") << st << "H2" << err << QStringLiteral("港澳台件包裹件数不能大于200件")
                            << false << -1;
    // Text that is no number counts as 0, which is below the limit, so this rule lets it through.
    st.parcelCount = QStringLiteral("many");
    QTest::newRow("H2 unreadable counts as 0") << st << ""
                                               << ""
                                               << "" << false << -1;
    // H3 needs Taiwan as the receiver, payment 3 and insurance together; the next row drops the
    // insurance and passes.
    st = state(1, "CN", "TW", 3);
    st.insured = true;
    QTest::newRow("H3") << st << "H3" << err
                        << QStringLiteral("大陆到台湾，保价付款方式不允许使用到付。") << false
                        << -1;
    st.insured = false;
    QTest::newRow("H3 uninsured passes") << st << ""
                                         << ""
                                         << "" << false << -1;
    // H4 needs an empty ID number and this express type together. The following row keeps the
    // number empty and changes the type alone, and passes.
    st = state(1, "HK", "CN");
    st.receiverIdNumber.clear();
    st.expressText = QStringLiteral("易达通");
    QTest::newRow("H4") << st << "H4" << hint << QStringLiteral("收件人证件号不能为空!") << true
                        << -1;
    st.expressText = QStringLiteral("标准快递");
    QTest::newRow("H4 other type passes") << st << ""
                                          << ""
                                          << "" << false << -1;

    QTest::newRow("O1") << state(2, "CN", "CN") << "O1" << err
                        << QStringLiteral("境外件寄件人和收件人国家/地址不能同时为中国内地。")
                        << false << -1;
    st = state(2, "CN", "US");
    st.senderName = QStringLiteral("张三");
    QTest::newRow("O2 name")
        << st << "O2" << hint
        << QStringLiteral(
               "收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！")
        << true << -1;
    // Starts again so that the name is Latin once more and the address alone is at fault. One
    // Chinese character among Latin text is enough.
    st = state(2, "CN", "US");
    st.senderAddress = QStringLiteral("A4纸 street");
    QTest::newRow("O2 A4纸")
        << st << "O2" << hint
        << QStringLiteral(
               "收件人或发件人的国家/地区是海外时，寄件人的姓名、公司名称、寄件地址必须是英文！")
        << true << -1;
    st.senderAddress = QStringLiteral("-45 street");
    QTest::newRow("O2 -45 passes") << st << ""
                                   << ""
                                   << "" << false << -1;
    // The same Chinese name that is refused towards US passes towards HK, so O2 does not apply
    // when both ends are China codes.
    st = state(2, "CN", "HK");
    st.senderName = QStringLiteral("张三");
    QTest::newRow("O2 skipped between China codes") << st << ""
                                                    << ""
                                                    << "" << false << -1;
    // Two lines, with the fault in the second: the expected line is 1, which also shows that the
    // check does not stop at the first line.
    st = state(2, "CN", "US");
    st.lines << st.lines.first();
    st.lines[1].attribute = QStringLiteral("棉");
    QTest::newRow("O3 second line")
        << st << "O3" << hint
        << QStringLiteral("收件人或发件人的国家/地区是海外时，商品编码、商品属性必须是英文！")
        << true << 1;
    st = state(2, "CN", "US");
    st.lines[0].name = QStringLiteral("衬衫");
    QTest::newRow("O4") << st << "O4" << hint
                        << QStringLiteral("收件人或发件人的国家/地区是海外时，商品名称必须是英文！")
                        << true << 0;
    // With typedName false, a Chinese name passes; the row for O5 below shows the same for the
    // unit.
    st.lines[0].typedName = false;
    QTest::newRow("O4 suggestion passes") << st << ""
                                          << ""
                                          << "" << false << -1;
    st = state(2, "CN", "US");
    st.lines[0].unit = QStringLiteral("件");
    QTest::newRow("O5") << st << "O5" << hint
                        << QStringLiteral("收件人或发件人的国家/地区是海外时，商品单位必须是英文！")
                        << true << 0;
    st.lines[0].typedName = false;
    QTest::newRow("O5 suggestion passes") << st << ""
                                          << ""
                                          << "" << false << -1;
    // The price 12.5 from state() is no whole number, which JPY towards JP does not allow.
    st = state(2, "CN", "JP");
    st.currencyCode = QStringLiteral("JPY");
    QTest::newRow("O6") << st << "O6" << hint
                        << QStringLiteral("收件人的国家/地区是日本时，商品单价必须是整数！") << true
                        << 0;
    // 0 is a whole number, so it gets past O6 and is caught by O7.
    st.lines[0].price = QStringLiteral("0");
    QTest::newRow("O7 zero") << st << "O7" << hint
                             << QStringLiteral("收件人的国家/地区是日本时，商品单价不能为0！")
                             << true << 0;
    // An empty price counts as zero for O7, and here the currency is USD, so O7 does not depend on
    // JPY as O6 does.
    st.currencyCode = QStringLiteral("USD");
    st.lines[0].price.clear();
    QTest::newRow("O7 empty any currency")
        << st << "O7" << hint << QStringLiteral("收件人的国家/地区是日本时，商品单价不能为0！")
        << true << 0;
    st = state(2, "CN", "US");
    st.parcelCount = QStringLiteral("201");
    QTest::newRow("O8 201") << st << "O8" << err << QStringLiteral("海外件包裹件数不能大于200件")
                            << false << -1;
    st.parcelCount = QStringLiteral("200");
    QTest::newRow("O8 200 passes") << st << ""
                                   << ""
                                   << "" << false << -1;
    // The limit of 200 in O8 is not applied between China codes on this tab, whereas H2 applies it
    // on tab 1.
    st = state(2, "CN", "HK");
    st.parcelCount = QStringLiteral("201");
    QTest::newRow("O8 skipped between China codes") << st << ""
                                                    << ""
                                                    << "" << false << -1;
    // Payment 1 makes the receiver's company required towards US; the next row has the same gap
    // towards HK and passes.
    st = state(2, "CN", "US", 1);
    st.receiverCompany.clear();
    QTest::newRow("O9") << st << "O9" << err << QStringLiteral("付款方式为寄付月结时公司名称必填。")
                        << false << -1;
    st = state(2, "CN", "HK", 1);
    st.receiverCompany.clear();
    QTest::newRow("O9 China codes pass") << st << ""
                                         << ""
                                         << "" << false << -1;
    st = state(2, "CN", "TW", 3);
    st.insured = true;
    QTest::newRow("O10") << st << "O10" << err
                         << QStringLiteral("大陆到台湾，保价付款方式不允许使用到付。") << false
                         << -1;
    // The limit is inclusive and compared with decimals: 20000 passes and 20000.01 does not.
    st = state(2, "CN", "US");
    st.insuredValue = QStringLiteral("20000");
    QTest::newRow("O11 20000 passes") << st << ""
                                      << ""
                                      << "" << false << -1;
    st.insuredValue = QStringLiteral("20000.01");
    QTest::newRow("O11 20000.01") << st << "O11" << err
                                  << QStringLiteral("海外件的保价不能超过2万。") << false << -1;
    st = state(2, "CN", "HK");
    st.insuredValue = QStringLiteral("20000.01");
    QTest::newRow("O11 China codes pass") << st << ""
                                          << ""
                                          << "" << false << -1;
    st = state(2, "TW", "CN");
    st.receiverIdNumber.clear();
    st.expressText = QStringLiteral("易达通");
    QTest::newRow("O12") << st << "O12" << hint << QStringLiteral("收件人证件号不能为空!") << true
                         << -1;
    // CN to CN is refused on tabs 1 and 2, so an empty result here shows that an unknown tab runs
    // neither set of rules.
    st = state(7, "CN", "CN");
    QTest::newRow("unknown tab runs nothing") << st << ""
                                              << ""
                                              << "" << false << -1;
}

void TestOrderWindowRules::tabRules()
{
    QFETCH(FormState, st);
    QFETCH(QString, rule);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, onWindow);
    QFETCH(int, line);
    // The rule's name is compared first, so a failure tells which rule answered before the texts
    // are looked at.
    const Fault fault = checkTabRules(st);
    QCOMPARE(fault.rule, rule);
    QCOMPARE(fault.title, title);
    QCOMPARE(fault.text, text);
    QCOMPARE(fault.onWindow, onWindow);
    QCOMPARE(fault.line, line);
}

void TestOrderWindowRules::countryPairs_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("expected"); // mailS mailR postS postR confirm signBack customs
    // Read from the left, 0001100 means that the receiver's post code is required and sign
    // confirmation is enabled; the rest is off.
    QTest::newRow("CN-US") << "CN"
                           << "US"
                           << "0001100";
    // Not the mirror of CN-US: both mail addresses and the sender's post code are required, and
    // sign confirmation is off.
    QTest::newRow("US-CN") << "US"
                           << "CN"
                           << "1110000";
    QTest::newRow("CN-HK") << "CN"
                           << "HK"
                           << "0000010";
    QTest::newRow("CN-TW") << "CN"
                           << "TW"
                           << "0000010";
    QTest::newRow("HK-HK") << "HK"
                           << "HK"
                           << "0000010";
    QTest::newRow("MO-MO") << "MO"
                           << "MO"
                           << "0000010";
    // Two different regions give nothing, while HK-HK and MO-MO above enable the sign-back.
    QTest::newRow("HK-MO") << "HK"
                           << "MO"
                           << "0000000";
    QTest::newRow("TW-US") << "TW"
                           << "US"
                           << "0001001";
    // Unlike HK-HK and MO-MO, the same code at both ends enables nothing here.
    QTest::newRow("TW-TW") << "TW"
                           << "TW"
                           << "0000000";
    QTest::newRow("JP-GB") << "JP"
                           << "GB"
                           << "1111000";
}

void TestOrderWindowRules::countryPairs()
{
    QFETCH(QString, s);
    QFETCH(QString, r);
    QFETCH(QString, expected);
    const CountryPairRules c = countryPairRules(s, r);
    QString got;
    // The order of this list defines the digits of the expected strings; a flag moved here makes
    // every row read differently.
    for (bool b : {c.senderMailRequired, c.receiverMailRequired, c.senderPostCodeRequired,
                   c.receiverPostCodeRequired, c.signConfirmEnabled, c.signBackEnabled,
                   c.customsServiceEnabled})
        got += b ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, expected);
}

void TestOrderWindowRules::surchargeAndFlow_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("r");
    QTest::addColumn<int>("pay");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("flow");
    // In these rows the question comes with payments 1 and 4 from CN or TW to HK. Payments 2 and
    // 3, the receiver MO and the sender US each turn it off.
    QTest::newRow("hmt CN-HK monthly") << 1 << "CN"
                                       << "HK" << 1 << true << 1;
    QTest::newRow("hmt TW-HK third party") << 1 << "TW"
                                           << "HK" << 4 << true << 1;
    QTest::newRow("hmt CN-HK cash") << 1 << "CN"
                                    << "HK" << 2 << false << 1;
    QTest::newRow("hmt CN-HK to-pay") << 1 << "CN"
                                      << "HK" << 3 << false << 1;
    QTest::newRow("hmt CN-MO monthly") << 1 << "CN"
                                       << "MO" << 1 << false << 1;
    // The flow depends on more than the tab: on tab 2 the pair CN-HK gives 1, as tab 1 does, while
    // US-HK and CN-US give 2. Tab 0 gives 0.
    QTest::newRow("overseas CN-HK third party") << 2 << "CN"
                                                << "HK" << 4 << true << 1;
    QTest::newRow("overseas US-HK monthly") << 2 << "US"
                                            << "HK" << 1 << false << 2;
    QTest::newRow("overseas CN-US") << 2 << "CN"
                                    << "US" << 1 << false << 2;
    QTest::newRow("domestic") << 0 << ""
                              << "HK" << 1 << false << 0;
}

void TestOrderWindowRules::surchargeAndFlow()
{
    QFETCH(int, tab);
    QFETCH(QString, s);
    QFETCH(QString, r);
    QFETCH(int, pay);
    QFETCH(bool, asked);
    QFETCH(int, flow);
    QCOMPARE(asksSurcharge(tab, s, r, pay), asked);
    QCOMPARE(orderFlow(tab, s, r), flow);
}

void TestOrderWindowRules::unitPriceAndFba()
{
    // The whole-number pattern takes up to 17 digits: the first text has 17 and matches, the
    // second has 18 and does not.
    const QRegularExpression whole(unitPricePattern("JP", "JPY"));
    QVERIFY(whole.match("12345678901234567").hasMatch());
    QVERIFY(!whole.match("123456789012345678").hasMatch());
    QVERIFY(!whole.match("1.5").hasMatch());
    // The other pattern demands a decimal point, so 15 does not match. Ten decimals match and
    // eleven do not.
    const QRegularExpression decimal(unitPricePattern("JP", "USD"));
    QVERIFY(decimal.match("1.5").hasMatch());
    QVERIFY(decimal.match("1.0123456789").hasMatch());
    QVERIFY(!decimal.match("1.01234567890").hasMatch());
    QVERIFY(!decimal.match("15").hasMatch());
    // JPY alone does not select the whole-number pattern; the receiver must be JP as well.
    QCOMPARE(unitPricePattern("US", "JPY"), decimal.pattern());

    // The spelling counts: the same pair gives 1 for FBA and 0 for fba. Towards HK even the
    // capitals give 0, and the last two lines give -1.
    QCOMPARE(fbaTaxNumberState("FBA专线", "CN", "US"), 1);
    QCOMPARE(fbaTaxNumberState("fba专线", "CN", "US"), 0);
    QCOMPARE(fbaTaxNumberState("FBA专线", "CN", "HK"), 0);
    QCOMPARE(fbaTaxNumberState("标准", "CN", "TW"), -1);
    QCOMPARE(fbaTaxNumberState("fba", "CN", "IN"), -1);

    QVERIFY(hasChinese(QStringLiteral("A4纸")));
    QVERIFY(!hasChinese(QStringLiteral("-45")));
    // Full-width punctuation does not count as Chinese, so it alone does not break an English-only
    // rule.
    QVERIFY(!hasChinese(QStringLiteral("，。")));

    // The map goes from name to code, so finding a name for a code means searching the values. An
    // unknown code gives an empty text, without the code in brackets.
    const QMap<QString, QString> countries{{QStringLiteral("美国"), "US"},
                                           {QStringLiteral("中国"), "CN"}};
    QCOMPARE(originItemText(countries, "US", false), QStringLiteral("美国"));
    QCOMPARE(originItemText(countries, "US", true), QStringLiteral("美国(US)"));
    QCOMPARE(originItemText(countries, "XX", true), QString());
}

void TestOrderWindowRules::templateGoodsAndKeys()
{
    using namespace DefaultTemplate;
    const auto readTab = [](const QJsonObject &t, Set set) { return readTemplate(set, t); };
    // An empty object yields no template at all, which differs from a template whose fields are
    // empty.
    QVERIFY(!readTab(QJsonObject(), Domestic));

    // One object holds the keys of three tabs, told apart by prefix. Keys are case-sensitive and
    // their spelling differs between tabs: Hmt reads senderPostCode, Overseas reads
    // senderPostcode. The values "wrong" sit under near spellings that must not be picked up.
    QJsonObject t{{"goods", "a,b,c,1,2.5,G1##d,,,3,,"},
                  {"isDelivery", "TRUE"},
                  {"isInsured", "true"},
                  {"freshService", true},
                  {"topayPreferentialService", "1"},
                  {"Hmt_goods", "x,y##z"},
                  {"Hmt_senderPostCode", "999077"},
                  {"Hmt_receiverPostcode", "wrong"},
                  {"Overseas_senderPostcode", "10001"},
                  {"Overseas_senderPostCode", "wrong"},
                  {"Hmt_signBack", "true"},
                  {"Hmt_signCofirm", "true"},
                  {"customsService", "2"}};
    auto d = readTab(t, Domestic);
    // Two pieces split at ##, each with six comma-separated fields. The first is the name, the
    // second the code, the fourth the count, the fifth the price and the sixth the goodsNo.
    QCOMPARE(int(d->goods.size()), 2);
    QCOMPARE(d->goods[0]->goodsNo, QStringLiteral("G1"));
    QCOMPARE(d->goods[0]->price, QStringLiteral("2.5"));
    QCOMPARE(d->goods[1]->count, QStringLiteral("3"));
    QVERIFY(d->goods[1]->code.isEmpty() && d->goods[1]->unit.isEmpty());
    // Bit 0 stays clear because "TRUE" in capitals is not accepted, while "true" sets bit 1.
    QVERIFY(!d->service->flags.testBit(0));
    QVERIFY(d->service->flags.testBit(1));
    // A JSON boolean does not count as set here, whereas the text "1" does for the next flag.
    QVERIFY(!d->service->freshService);
    QVERIFY(d->service->topayPreferential);
    QCOMPARE(d->service->parcelCount, QString()); // no "count": not the default "1"
    QCOMPARE(d->service->weight, QString());

    auto h = readTab(t, Hmt);
    QCOMPARE(int(h->goods.size()), 2); // a short piece is completed with empty fields
    QCOMPARE(h->goods[0]->code, QStringLiteral("y"));
    QCOMPARE(h->goods[1]->name, QStringLiteral("z"));
    QVERIFY(h->goods[1]->unit.isEmpty());
    QCOMPARE(h->sender->postCode, QStringLiteral("999077"));
    // The near spelling Hmt_receiverPostcode is ignored, so the field stays empty.
    QCOMPARE(h->receiver->postCode, QString());
    QVERIFY(h->service->flags.testBit(4));
    QVERIFY(h->service->flags.testBit(3));
    // This key has no prefix, yet the Hmt set reads it; the Overseas set below leaves it empty.
    QCOMPARE(h->service->customsService, QStringLiteral("2"));
    QVERIFY(h->service->remark.isEmpty());

    auto o = readTab(t, Overseas);
    // Without Overseas_goods the list is empty, but the template itself is still returned. Goods
    // of the other sets are not borrowed.
    QVERIFY(o->goods.empty());
    QCOMPARE(o->sender->postCode, QStringLiteral("10001"));
    QCOMPARE(o->service->customsService, QString());
    // The Hmt_signBack value does not reach this set, so bit 4 stays clear.
    QVERIFY(!o->service->flags.testBit(4));
}

NQP_TEST_MAIN(TestOrderWindowRules)
#include "tst_orderwindowrules.moc"
