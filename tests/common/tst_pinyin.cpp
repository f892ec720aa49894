/*
 * Checks the conversion of a name into a key of upper-case initials, one letter per Chinese
 * character, with plain Latin letters and digits carried over. Rows of sample names pin down what
 * is kept and what is dropped. The letter table is then checked by itself, and finally the whole
 * block U+4E00 to U+9FA5 goes through the conversion and must give exactly that table back.
 */
#include "TestSupport.h"

#include "common/Pinyin.h"

class TestPinyin : public QObject
{
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void table();
    void everyIdeographGivesALetter();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("chinese name") << QStringLiteral("张三") << QStringLiteral("ZS");
    QTest::newRow("letters and digits kept") << QStringLiteral("李四ab12") << QStringLiteral("LSAB12");
    QTest::newRow("latin name, blank dropped") << QStringLiteral("Wang Fang") << QStringLiteral("WANGFANG");
    QTest::newRow("blank and dash dropped") << QStringLiteral("张 三-A") << QStringLiteral("ZSA");
    // Full-width forms are dropped, unlike ASCII letters and digits: only the two Chinese
    // characters leave a letter.
    QTest::newRow("full-width letter and digit") << QStringLiteral("王\uFF21\uFF11五") << QStringLiteral("WW");
    // A character with several readings has one fixed letter whatever the word, so 长 gives Z even
    // in a name read with Ch.
    QTest::newRow("chang cheng") << QStringLiteral("长城") << QStringLiteral("ZC");
    QTest::newRow("chong qing") << QStringLiteral("重庆") << QStringLiteral("ZQ");
    QTest::newRow("bank, family names") << QStringLiteral("银行翟仇覃") << QStringLiteral("YHZCT");
    QTest::newRow("vowel syllables") << QStringLiteral("阿二欧儿") << QStringLiteral("AEOE");
    QTest::newRow("first and last of the block")
        << QStringLiteral("\u4E00\u9FA5") << QStringLiteral("YY");
    QTest::newRow("ling and ideographs outside the block")
        << QStringLiteral("\u3007\u9FA6\u9FFF") << QString();
    // U+20000 as a surrogate pair: both halves give nothing.
    QTest::newRow("surrogate pair") << QStringLiteral("\U00020000中") << QStringLiteral("Z");
    QTest::newRow("punctuation only") << QStringLiteral("（·，。）!") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPinyin::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(getPinyinInitials(name), key);
}

void TestPinyin::table()
{
    const QString &table = pinyinInitialTable();
    // One letter for each code point from U+4E00 to U+9FA5: 0x9FA5 - 0x4E00 + 1 = 20902.
    QCOMPARE(table.size(), 20902);
    const QString telling = QStringLiteral("一丁七万中国人广龥长重行朝曾区覃厦藏单乐会解仇查翟缪尉秘句儿");
    QCOMPARE(getPinyinInitials(telling), QStringLiteral("YDQWZGRGYZZHCCQTSCDLHJCCZMWMJE"));
    for (const QChar letter : table) {
        QVERIFY2(letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'), qPrintable(QString(letter)));
        QVERIFY(letter != QLatin1Char('I') && letter != QLatin1Char('V'));
    }
    // Only the characters without a Mandarin reading carry U, and they are rare.
    QVERIFY(table.count(QLatin1Char('U')) < 100);
}

void TestPinyin::everyIdeographGivesALetter()
{
    QString all;
    for (ushort c = 0x4E00; c <= 0x9FA5; ++c)
        all += QChar(c);
    QCOMPARE(getPinyinInitials(all), pinyinInitialTable());
}

NQP_TEST_MAIN(TestPinyin)
#include "tst_pinyin.moc"
