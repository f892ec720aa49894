/*
 * Feeds pasted texts and single field values to the functions of ReceiverRules and compares what
 * comes back; no widget is built. In the table tests a _data function declares the columns and
 * fills the rows, then Qt Test calls the function of the same name once per row, which reads its
 * cells through QFETCH or QTEST. The city data is loaded once, before the first test, because
 * recognition of an address depends on it.
 */
#include "support/ReceiverTestSupport.h"

#include "widgets/receiver/ReceiverRules.h"

// The receiver rules without a window: recognition of pasted receiver texts
// over the shipped city base data, the overseas recognition, and the small
// text rules the panels share.
class TestReceiverRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void recognise_data();
    void recognise();
    void recogniseSeas_data();
    void recogniseSeas();
    void receiverKeyIgnoresOuterBlanksAndCompany();
    void cutTo200_data();
    void cutTo200();
    void abbreviation_data();
    void abbreviation();
    void pickedCountry_data();
    void pickedCountry();
    void emailDotIsLiteral();
    void poBoxSpellings_data();
    void poBoxSpellings();

private:
    // Lives from initTestCase() to cleanupTestCase(), so what the city data was loaded through
    // stays in place during the whole run.
    std::unique_ptr<TestAppDir> m_app;
};

void TestReceiverRules::initTestCase()
{
    // Created first because loadShippedCityData() takes it by reference. If the load fails,
    // QVERIFY fails initTestCase() and Qt Test runs none of the test functions.
    m_app.reset(new TestAppDir);
    QVERIFY(loadShippedCityData(*m_app));
}

void TestReceiverRules::cleanupTestCase()
{
    m_app.reset();
}

void TestReceiverRules::recognise_data()
{
    QTest::addColumn<QString>("text");
    // "-" for a field the text does not give (the panel keeps its value).
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("name");

    // The cells are streamed in the order of the addColumn calls above: text, address, phone,
    // name. The literals are decoded as UTF-8, as a Latin-1 conversion would garble the Chinese
    // texts.
    auto row = [](const char *tag, const char *text, const char *address, const char *phone,
                  const char *name) {
        QTest::newRow(tag) << QString::fromUtf8(text) << QString::fromUtf8(address)
                           << QString::fromUtf8(phone) << QString::fromUtf8(name);
    };
    row("full-width commas", "张三，13812345678，广东省深圳市南山区科技园科苑路15号",
        "广东省深圳市南山区科技园科苑路15号", "13812345678", "张三");
    row("blanks", "张三 13812345678 广东省深圳市南山区科技园科苑路15号",
        "广东省深圳市南山区科技园科苑路15号", "13812345678", "张三");
    row("ascii commas, landline", "李四,021-62345678,上海市浦东新区世纪大道100号",
        "上海市浦东新区世纪大道100号", "021-62345678", "李四");
    // With commas present the blanks do not split, so the phone comes back with its prefix and
    // inner blanks exactly as pasted. In the row "blanks" above there are no commas and the blanks
    // are the separators.
    row("+86 with blanks", "王五，+86 138 1234 5678，北京市朝阳区建国路88号",
        "北京市朝阳区建国路88号", "+86 138 1234 5678", "王五");
    row("phone with dashes", "刘一，138-1234-5678，重庆市渝中区民族路188号",
        "重庆市渝中区民族路188号", "138-1234-5678", "刘一");
    // The parts are told apart by content, not by position: the address is found in front and the
    // name in the middle.
    row("address first", "广东省广州市天河区体育西路191号，陈九，020-38888888",
        "广东省广州市天河区体育西路191号", "020-38888888", "陈九");
    row("blanks around full-width commas",
        " 吴十 ， 18612345678 ， 湖北省武汉市洪山区珞喻路1037号 ", "湖北省武汉市洪山区珞喻路1037号",
        "18612345678", "吴十");
    // 北京 without 市 still counts as a region, and the address is returned as written, not completed
    // to 北京市.
    row("short municipality name", "钱二 15000001111 北京朝阳区建国路", "北京朝阳区建国路",
        "15000001111", "钱二");
    // Regions separated by blanks: five parts, then one comma part, the whole
    // text is the address; the phone stays, the name becomes empty.
    row("regions separated by blanks", "赵六 13900001111 浙江省 杭州市 西湖区 文三路90号",
        "赵六 13900001111 浙江省 杭州市 西湖区 文三路90号", "-", "");
    // The empty second part is the shortest rest: the name becomes empty.
    row("empty part kept", "孙七，，13700001111，江苏省南京市鼓楼区中山路1号",
        "江苏省南京市鼓楼区中山路1号", "13700001111", "");
    // A building number before the phone is taken as the phone.
    row("building number first", "周八，3号楼，13600001111，四川省成都市武侯区天府大道",
        "四川省成都市武侯区天府大道", "3号楼", "周八");
    // 某某路12号 names no region, so no address is reported. It does not become the name either: of
    // the two parts left after the phone, 郑十一 with 3 characters is the shorter.
    row("no region", "郑十一，13512345678，某某路12号", "-", "13512345678", "郑十一");
    row("no phone", "冯十二，河南省郑州市金水区花园路", "河南省郑州市金水区花园路", "-", "冯十二");
    row("control characters dropped", "韩十三，\t13412345678，陕西省西安市雁塔区小寨路",
        "陕西省西安市雁塔区小寨路", "13412345678", "韩十三");
}

void TestReceiverRules::recognise()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, phone);
    QFETCH(QString, name);
    const ReceiverRules::Recognised found = ReceiverRules::recognise(text);
    // The "-" of a cell is turned into the expected flag here; the text is compared only when the
    // flag is set, since "-" itself is no expected value.
    QCOMPARE(found.hasAddress, address != QLatin1String("-"));
    if (found.hasAddress)
        QCOMPARE(found.address, address);
    QCOMPARE(found.hasPhone, phone != QLatin1String("-"));
    if (found.hasPhone)
        QCOMPARE(found.phone, phone);
    // The name has no flag, so it is compared in each row; an empty name is a result of its own.
    QCOMPARE(found.name, name);
}

void TestReceiverRules::recogniseSeas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");

    // In rows with found == false the last three texts are fillers, which recogniseSeas() does not
    // compare.
    auto row = [](const char *tag, const char *text, bool found, const char *name,
                  const char *phone, const char *address) {
        QTest::newRow(tag) << QString::fromUtf8(text) << found << QString::fromUtf8(name)
                           << QString::fromUtf8(phone) << QString::fromUtf8(address);
    };
    row("full-width commas", "John Smith，13812345678，广东省深圳市南山区科技园", true,
        "John Smith", "13812345678", "广东省深圳市南山区科技园");
    row("blanks", "Tom 13812345678 上海市浦东新区", true, "Tom", "13812345678", "上海市浦东新区");
    row("landline with extension", "Anna,0755-26712345-12,深圳市南山区", true, "Anna",
        "0755-26712345-12", "深圳市南山区");
    // The bracketed prefix is accepted and stays part of the phone, while the +86 form in the last
    // row makes the whole text unrecognised.
    row("bracketed prefix", "Bob,(086)13812345678,福田区", true, "Bob", "(086)13812345678",
        "福田区");
    // Phone and address would fit here, but the first part is refused as a name, and then nothing
    // is recognised: there is no partial result.
    row("company is no name", "ACME公司,13812345678,广东省深圳市", false, "", "", "");
    row("two parts", "Tom,13812345678", false, "", "", "");
    row("+86 is no mainland phone", "Tom,+8613812345678,深圳市", false, "", "", "");
}

void TestReceiverRules::recogniseSeas()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    const ReceiverRules::SeasRecognised r = ReceiverRules::recogniseSeas(text);
    QCOMPARE(r.found, found);
    if (found) {
        QTEST(r.name, "name");
        QTEST(r.phone, "phone");
        QTEST(r.address, "address");
    }
}

void TestReceiverRules::receiverKeyIgnoresOuterBlanksAndCompany()
{
    // The key is built from name, phone and address. The company is not passed in, so two entries
    // that differ just in company share a key. Blanks and line ends around a value do not count,
    // but 138 against 139 gives another key.
    const QString key = ReceiverRules::receiverKey(QStringLiteral("张三"), QStringLiteral("138"),
                                                   QStringLiteral("广东省深圳市南山区"));
    QCOMPARE(key.size(), 32);
    QCOMPARE(ReceiverRules::receiverKey(QStringLiteral(" 张三 "), QStringLiteral("138 "),
                                        QStringLiteral("广东省深圳市南山区\n")),
             key);
    QVERIFY(ReceiverRules::receiverKey(QStringLiteral("张三"), QStringLiteral("139"),
                                       QStringLiteral("广东省深圳市南山区"))
            != key);
}

// The surplus is taken out directly before the cursor, where the new text was entered. Example:
// length 210 and cursor 60 give a surplus of 10, so [50, 60) goes and the cursor moves to 50. With
// the cursor at 3 there are fewer than 10 characters before it, so the end is cut instead and the
// cursor goes to 200.
void TestReceiverRules::cutTo200_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("keptFrom"); // the text kept is [0, keptFrom) + [keptFrom + surplus, end)
    QTest::addColumn<int>("newCursor");

    QTest::newRow("typed at the end") << 201 << 201 << 200 << 200;
    QTest::newRow("pasted 5 at the end") << 205 << 205 << 200 << 200;
    QTest::newRow("pasted in the middle") << 210 << 60 << 50 << 50;
    QTest::newRow("cursor nearer the start") << 210 << 3 << 200 << 200;
    QTest::newRow("exactly 200") << 200 << 200 << 200 << 200;
}

void TestReceiverRules::cutTo200()
{
    QFETCH(int, length);
    QFETCH(int, cursor);
    QFETCH(int, keptFrom);
    QFETCH(int, newCursor);
    QString text;
    // Distinct characters, so that the comparison shows which ones were removed; with one repeated
    // character a cut at a wrong place would look the same.
    for (int i = 0; i < length; ++i)
        text += QChar(0x4E00 + i);
    // For 200 characters or fewer the surplus is 0, and left() plus mid() below give back the
    // unchanged text.
    const int surplus = qMax(0, length - 200);
    // cutTo200() takes the cursor by reference and moves it, hence a copy of the fetched cell.
    int position = cursor;
    const QString cut = ReceiverRules::cutTo200(text, position);
    QCOMPARE(cut.size(), qMin(length, 200));
    QCOMPARE(cut, text.left(keptFrom) + text.mid(keptFrom + surplus));
    QCOMPARE(position, length <= 200 ? cursor : newCursor);
}

// The result is the abbreviation found, or an empty text for a full name. A match works in two
// ways: the name contains the word (王先生, Mrs Brown), or the name is the beginning of the word (先,
// M). An empty name would be the beginning of any word and must still give nothing.
void TestReceiverRules::abbreviation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("surname and 先生") << QStringLiteral("王先生") << QStringLiteral("先生");
    QTest::newRow("first character of 先生") << QStringLiteral("先") << QStringLiteral("先生");
    QTest::newRow("Mr and more") << QStringLiteral("Mrs Brown") << QStringLiteral("Mr");
    QTest::newRow("single M") << QStringLiteral("M") << QStringLiteral("Mr");
    QTest::newRow("阿 inside") << QStringLiteral("阿强") << QStringLiteral("阿");
    QTest::newRow("full name") << QStringLiteral("王小明") << QString();
    QTest::newRow("english full name") << QStringLiteral("John Smith") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestReceiverRules::abbreviation()
{
    QFETCH(QString, name);
    QTEST(ReceiverRules::abbreviationWord(name), "word");
}

void TestReceiverRules::pickedCountry_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("index");
    // Items: 中国, 中国台湾, 几内亚, 赤道几内亚, 美国.
    QTest::newRow("几内亚 stays 几内亚") << QStringLiteral("几内亚") << 2;
    QTest::newRow("赤道几内亚") << QStringLiteral("赤道几内亚") << 3;
    QTest::newRow("code") << QStringLiteral("US") << 4;
    // 中国台湾省 contains both 中国 (index 0) and 中国台湾 (index 1); the later item is the one picked.
    QTest::newRow("contained: last wins") << QStringLiteral("中国台湾省") << 1;
    QTest::newRow("empty: last item") << QString() << 4;
    QTest::newRow("unknown") << QStringLiteral("火星") << -1;
}

void TestReceiverRules::pickedCountry()
{
    QFETCH(QString, country);
    // Texts and codes are parallel: one index means the same country in both. The indexes in the
    // rows refer to this order, so a new item in the middle shifts them.
    const QStringList texts = {QStringLiteral("中国"), QStringLiteral("中国台湾"),
                               QStringLiteral("几内亚"), QStringLiteral("赤道几内亚"),
                               QStringLiteral("美国")};
    const QStringList codes = {QStringLiteral("CN"), QStringLiteral("TW"), QStringLiteral("GN"),
                               QStringLiteral("GQ"), QStringLiteral("US")};
    QTEST(ReceiverRules::pickedCountryIndex(texts, codes, country), "index");
}

void TestReceiverRules::emailDotIsLiteral()
{
    QVERIFY(ReceiverRules::isEmail(QStringLiteral("a.b@mail.example.com"))
            == false); // "." before @ not allowed
    QVERIFY(ReceiverRules::isEmail(QStringLiteral("ab_c-1@mail.example.com")));
    // Fails if the dot of the pattern matches any character, because then the x would pass for it.
    QVERIFY(!ReceiverRules::isEmail(QStringLiteral("abc@mailxcom")));
    QVERIFY(!ReceiverRules::isEmail(QStringLiteral("abc@mail")));
    QVERIFY(!ReceiverRules::isEmail(QStringLiteral("abc")));
}

// Refused are spellings without a blank between PO and BOX, in either case, with or without dots,
// with 0 for O, and also in the middle of an address. "PO BOX" with a blank is expected to pass.
void TestReceiverRules::poBoxSpellings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("P.O.BOX") << QStringLiteral("P.O.BOX 123, Springfield") << true;
    QTest::newRow("lower p.o.b0x") << QStringLiteral("p.o.b0x 7 Main St") << true;
    QTest::newRow("p0box inside") << QStringLiteral("Unit 5 p0box 9") << true;
    QTest::newRow("PO BOX with blank") << QStringLiteral("PO BOX 12") << false;
    QTest::newRow("street") << QStringLiteral("12 Post Office Road") << false;
}

void TestReceiverRules::poBoxSpellings()
{
    QFETCH(QString, address);
    QTEST(ReceiverRules::containsPoBox(address), "refused");
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below, after
// the class.
NQP_TEST_MAIN(TestReceiverRules)
#include "tst_receiverrules.moc"
