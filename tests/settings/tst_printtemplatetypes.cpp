// Template types, hide bits (the stored blob byte for byte) and the custom
// layout strings with their area rule.
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QTranslator>

#include "TestSupport.h"
#include "settings/printtemplate/PrintTemplateTypes.h"

// Pins how template names, hide bits and layout strings turn into values and back, through free
// functions called directly. A slot ending in _data fills a table, and QtTest then runs the slot
// of the same name once for each row. The stored blob is first checked against bytes built by
// hand, and the decoding rows then use the encoder to make their input. The translator test
// changes state of the whole application and must undo it before other tests look at names. The
// metatype declaration lets a layout list travel through the test table as a column.
Q_DECLARE_METATYPE(QList<LayoutEntry>)

namespace {

// English names of the template types, as the catalogue would give them.
class EnglishTypeNames : public QTranslator
{
public:
    // Qt asks this for every text it translates while the object is installed. A null result means
    // "not mine": Qt then tries the next translator and at last falls back to the source text. The
    // source arrives as UTF-8, hence the fromUtf8 before the lookup.
    QString translate(const char *context, const char *source, const char *,
                      int) const override
    {
        // Texts of other contexts stay as they are, even if they are spelled like a template type.
        if (qstrcmp(context, "PrintTemplateTypes") != 0)
            return QString();
        // Built once, at the first matching lookup. The key with %1 must keep its placeholder in
        // the English text too, because the phone number is filled in after the lookup.
        static const QHash<QString, QString> names{
            {QStringLiteral("匿码150"), QStringLiteral("Masked 150")},
            {QStringLiteral("匿码180"), QStringLiteral("Masked 180")},
            {QStringLiteral("匿码210"), QStringLiteral("Masked 210")},
            {QStringLiteral("匿码A4"), QStringLiteral("Masked A4")},
            {QStringLiteral("定制化医药210"), QStringLiteral("Medical 210")},
            {QStringLiteral("境外件150"), QStringLiteral("International 150")},
            {QStringLiteral("境外件A4"), QStringLiteral("International A4")},
            {QStringLiteral("繁体版Logo+%1电话"), QStringLiteral("Trad. logo + %1 phone")}};
        return names.value(QString::fromUtf8(source));
    }
    // A QTranslator with no catalogue loaded counts as empty, and installTranslator returns false
    // for an empty one. Without this override the QVERIFY around the install would fail.
    bool isEmpty() const override { return false; }
};

// One stored entry is 13 bytes: 24 hex digits give 12 bytes that are the same for each entry, and
// the last byte is the flag. The flag uses the (count, char) constructor so that a zero byte is
// really appended; as a C string it would have length 0.
QByteArray entryBytes(bool on)
{
    return QByteArray::fromHex("000000080074006500730074") + QByteArray(1, on ? '\x01' : '\x00');
}

// The leftmost character is bit 0. A '1' sets the bit and another character leaves it clear, so
// "0110" sets bits 1 and 2.
QBitArray bitsOf(const QString &pattern)
{
    QBitArray bits(pattern.size());
    for (int i = 0; i < pattern.size(); ++i)
        bits.setBit(i, pattern.at(i) == QLatin1Char('1'));
    return bits;
}

// The arguments follow the order of the layout text, so "15,51,116,30,5,1,10" is written as
// entry(15, 51, 116, 30, 5, true, 10).
LayoutEntry entry(int id, double x, double y, double w, double h, bool bold, int size)
{
    LayoutEntry e;
    e.id = id;
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.bold = bold;
    e.fontSize = size;
    return e;
}

} // namespace

// Some test slots share their name with the function they test, such as hideBitTexts and
// readHideBits. Inside the class the plain name finds the slot, so these functions must be called
// with a leading "::".
class PrintTemplateTypesTest : public QObject
{
    Q_OBJECT

private slots:
    // Types 4 to 7 each have two accepted spellings, the Chinese name and a KX_ name. Names that
    // match nothing, the empty one included, give type 4.
    void typeFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("匿码150") << QStringLiteral("匿码150") << 4;
        QTest::newRow("KX_150") << QStringLiteral("KX_150") << 4;
        QTest::newRow("匿码180") << QStringLiteral("匿码180") << 5;
        QTest::newRow("KX_180") << QStringLiteral("KX_180") << 5;
        QTest::newRow("匿码210") << QStringLiteral("匿码210") << 6;
        QTest::newRow("KX_210") << QStringLiteral("KX_210") << 6;
        QTest::newRow("匿码A4") << QStringLiteral("匿码A4") << 7;
        QTest::newRow("KX_A4") << QStringLiteral("KX_A4") << 7;
        QTest::newRow("custom") << QStringLiteral("定制化医药210") << 8;
        QTest::newRow("overseas 150") << QStringLiteral("境外件150") << 9;
        QTest::newRow("overseas A4") << QStringLiteral("境外件A4") << 10;
        QTest::newRow("unknown") << QStringLiteral("通用模板") << 4;
        // The match is exact: KX_A4 gives 7, while the same letters in lower case fall back to 4.
        QTest::newRow("case matters") << QStringLiteral("kx_a4") << 4;
        QTest::newRow("empty") << QString() << 4;
    }
    void typeFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(templateTypeFromName(name), type);
    }

    // Types 0 to 3 share name and picture with types 4 to 7, so 2 and 6 give the same pair.
    void typeNameAndPreview_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("preview");
        const QString nm150 = QStringLiteral(":/images/settings/NM_150.png");
        const QString nm180 = QStringLiteral(":/images/settings/NM_180.png");
        const QString nm210 = QStringLiteral(":/images/settings/NM_210.png");
        const QString nmA4 = QStringLiteral(":/images/settings/NM_A4.png");
        QTest::newRow("0") << 0 << QStringLiteral("匿码150") << nm150;
        QTest::newRow("1") << 1 << QStringLiteral("匿码180") << nm180;
        QTest::newRow("2") << 2 << QStringLiteral("匿码210") << nm210;
        QTest::newRow("3") << 3 << QStringLiteral("匿码A4") << nmA4;
        QTest::newRow("4") << 4 << QStringLiteral("匿码150") << nm150;
        QTest::newRow("5") << 5 << QStringLiteral("匿码180") << nm180;
        QTest::newRow("6") << 6 << QStringLiteral("匿码210") << nm210;
        QTest::newRow("7") << 7 << QStringLiteral("匿码A4") << nmA4;
        QTest::newRow("8") << 8 << QStringLiteral("定制化医药210")
                           << QStringLiteral(":/images/settings/wmz_custorm.png");
        QTest::newRow("9") << 9 << QStringLiteral("境外件150")
                           << QStringLiteral(":/images/settings/overSeas.png");
        QTest::newRow("10") << 10 << QStringLiteral("境外件A4")
                            << QStringLiteral(":/images/settings/overSeas_A4.png");
        // Outside 0 to 10 the two functions differ: the name falls back to the first one, the
        // preview path is empty.
        QTest::newRow("11") << 11 << QStringLiteral("匿码150") << QString();
        QTest::newRow("-1") << -1 << QStringLiteral("匿码150") << QString();
    }
    void typeNameAndPreview()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, preview);
        QCOMPARE(templateTypeName(type), name);
        QCOMPARE(templatePreviewPath(type), preview);
        // Comparing the path alone would pass with a missing picture. Paths starting with ":/"
        // live in the Qt resources, so these must be linked into the test program.
        if (!preview.isEmpty())
            QVERIFY2(QFile::exists(preview), qPrintable(preview));
    }

    // A stored unbranded type names like its branded twin, and that name
    // saves back as the branded type.
    void unbrandedTypeSavesAsBranded()
    {
        // For example, type 1 gives 匿码180, and that name reads back as 5, which is 1 + 4.
        for (int type = 0; type < 4; ++type)
            QCOMPARE(templateTypeFromName(templateTypeName(type)), type + 4);
    }

    // With the English names shown in the list, a row's name still gives
    // its type back (it is what a default or an edit sends).
    void translatedNameSavesItsType()
    {
        // If a check below fails, the function returns before removeTranslator; the destructor of
        // QTranslator then takes the object out of the application.
        EnglishTypeNames english;
        QVERIFY(QCoreApplication::installTranslator(&english));
        // Shows that the translator is in effect. Otherwise the loop below could pass on the
        // Chinese names alone.
        QCOMPARE(templateTypeName(9), QStringLiteral("International 150"));
        // Type 2 becomes "Masked 210" and reads back as 6; type 9 becomes "International 150" and
        // stays 9.
        for (int type = 0; type <= 10; ++type)
            QCOMPARE(templateTypeFromName(templateTypeName(type)), type < 4 ? type + 4 : type);
        QCOMPARE(::hideBitTexts(QStringLiteral("95338")).at(38),
                 QStringLiteral("Trad. logo + 95338 phone"));
        QVERIFY(QCoreApplication::removeTranslator(&english));
        // The Chinese name is back at the next call, so the name must be looked up each time and
        // not kept from an earlier call.
        QCOMPARE(templateTypeName(9), QStringLiteral("境外件150"));
    }

    // Checks texts by position, so inserting one in the middle of the list fails here. Text 38
    // contains the number passed in; text 39 is expected without it.
    void hideBitTexts()
    {
        const QStringList texts = ::hideBitTexts(QStringLiteral("95338"));
        QCOMPARE(texts.size(), kHideBitCount);
        QCOMPARE(texts.at(0), QStringLiteral("寄件人姓名"));
        QCOMPARE(texts.at(32), QStringLiteral("寄件人地址(全隐藏)"));
        QCOMPARE(texts.at(35), QStringLiteral("不打印Logo"));
        QCOMPARE(texts.at(38), QStringLiteral("繁体版Logo+95338电话"));
        QCOMPARE(texts.at(39), QStringLiteral("繁体版Logo+不打印电话"));
    }

    // Builds the expected blob from the bit numbers without using the encoder. With 13 bytes per
    // entry, the 520 bytes are 40 entries and nothing else, so the blob has no header or count in
    // front.
    void defaultBlobByteForByte()
    {
        const QList<int> set = {2,  4,  7,  8,  9,  10, 14, 15, 17, 18,
                                20, 22, 23, 26, 27, 28, 29, 30, 35};
        QByteArray expected;
        for (int i = 0; i < kHideBitCount; ++i)
            expected += entryBytes(set.contains(i));
        const QBitArray bits = defaultHideBits();
        QCOMPARE(bits.size(), kHideBitCount);
        QCOMPARE(bits.count(true), set.size());
        const QByteArray blob = encodeHideBits(bits);
        QCOMPARE(blob.size(), 520);
        QCOMPARE(blob.toHex(), expected.toHex());
        QCOMPARE(::readHideBits(blob), bits);
    }

    // Each blob has two expected results. The settings reading has 40 bits whatever is stored,
    // padded with zeros or cut; the printer reading has as many bits as there are whole entries.
    // In the truncated row, three entries take 39 bytes; the first 30 hold two entries (26 bytes)
    // and 4 bytes of the third.
    void readHideBits_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QBitArray>("settings");
        QTest::addColumn<QBitArray>("printer");
        const QString forty = QStringLiteral("0").repeated(40);
        QTest::newRow("empty") << QByteArray() << bitsOf(forty) << QBitArray();
        const QString twelve = QStringLiteral("101100000011");
        QTest::newRow("12 entries")
            << encodeHideBits(bitsOf(twelve)) << bitsOf(twelve + QStringLiteral("0").repeated(28))
            << bitsOf(twelve);
        // Eleven groups of four and one more digit make 45. The settings reading drops the last
        // five, the printer reading keeps them.
        const QString fortyFive = QStringLiteral("0110").repeated(11) + QStringLiteral("1");
        QTest::newRow("45 entries")
            << encodeHideBits(bitsOf(fortyFive)) << bitsOf(fortyFive.left(40)) << bitsOf(fortyFive);
        // A blob cut inside its third entry keeps the two whole ones.
        QTest::newRow("truncated")
            << encodeHideBits(bitsOf(QStringLiteral("111"))).left(30)
            << bitsOf(QStringLiteral("11") + forty.left(38)) << bitsOf(QStringLiteral("11"));
    }
    void readHideBits()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QBitArray, settings);
        QFETCH(QBitArray, printer);
        QCOMPARE(::readHideBits(blob), settings);
        QCOMPARE(readAllHideBits(blob), printer);
    }

    // Entries are separated by '|' and have seven comma-separated values: id, x, y, w, h, bold,
    // font size. The third column is the text written back, which differs from the input where
    // something was dropped or normalised.
    void layoutRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<LayoutEntry>>("entries");
        QTest::addColumn<QString>("written");
        const QString example = QStringLiteral("0,3,102,40,10,0,8|15,51,116,30,5,1,10");
        const QList<LayoutEntry> exampleEntries = {entry(0, 3, 102, 40, 10, false, 8),
                                                   entry(15, 51, 116, 30, 5, true, 10)};
        QTest::newRow("example") << example << exampleEntries << example;
        QTest::newRow("empty") << QString() << QList<LayoutEntry>() << QString();
        // The closing bar leaves an empty last part, which adds no entry and is not written back.
        QTest::newRow("closing bar") << example + QLatin1Char('|') << exampleEntries << example;
        QTest::newRow("third part") << QStringLiteral("26,3,186,29,11,0,8")
                                    << QList<LayoutEntry>{entry(26, 3, 186, 29, 11, false, 8)}
                                    << QStringLiteral("26,3,186,29,11,0,8");
        // Parsing keeps the fractions, writing loses them: 4.5 is written as 4, so it must not be
        // rounded up to 5.
        QTest::newRow("decimals read, whole mm written")
            << QStringLiteral("3,4.5,110.2,20,5,1,9")
            << QList<LayoutEntry>{entry(3, 4.5, 110.2, 20, 5, true, 9)}
            << QStringLiteral("3,4,110,20,5,1,9");
        // The word "true" does not count as bold, yet the entry is kept and written with 0.
        QTest::newRow("bold only for 1") << QStringLiteral("1,10,110,20,5,true,9")
                                         << QList<LayoutEntry>{entry(1, 10, 110, 20, 5, false, 9)}
                                         << QStringLiteral("1,10,110,20,5,0,9");
        // A bad entry is dropped whole, and the good one after it is still read.
        QTest::newRow("six values skipped")
            << QStringLiteral("0,3,102,40,10,0|15,51,116,30,5,1,10")
            << QList<LayoutEntry>{exampleEntries.at(1)} << QStringLiteral("15,51,116,30,5,1,10");
        QTest::newRow("id out of range skipped")
            << QStringLiteral("36,3,102,40,10,0,8|-1,3,102,40,10,0,8|0,3,102,40,10,0,8")
            << QList<LayoutEntry>{exampleEntries.at(0)} << QStringLiteral("0,3,102,40,10,0,8");
        QTest::newRow("not a number skipped")
            << QStringLiteral("0,a,102,40,10,0,8|0,3,102,40,10,0,x|15,51,116,30,5,1,10")
            << QList<LayoutEntry>{exampleEntries.at(1)} << QStringLiteral("15,51,116,30,5,1,10");
        // Too many values are refused as well; the eighth is not simply cut off.
        QTest::newRow("eight values skipped")
            << QStringLiteral("0,3,102,40,10,0,8,1") << QList<LayoutEntry>() << QString();
    }
    // The sizes are compared first, since the loop indexes both lists by the parsed size.
    void layoutRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QList<LayoutEntry>, entries);
        QFETCH(QString, written);
        const QList<LayoutEntry> parsed = parseLayoutString(text);
        QCOMPARE(parsed.size(), entries.size());
        for (int i = 0; i < parsed.size(); ++i)
            QVERIFY2(parsed.at(i) == entries.at(i), qPrintable(QString::number(i)));
        QCOMPARE(layoutString(parsed), written);
    }

    // The capture has to exist before the parse, and the log must contain the text of the dropped
    // entry.
    void malformedEntryIsLogged()
    {
        ClientLogCapture capture;
        QCOMPARE(parseLayoutString(QStringLiteral("0,3,102")).size(), 0);
        QVERIFY(capture.contains(QStringLiteral("0,3,102")));
    }

    // Each limit is tested by a pair of rows one unit apart. The right edge is x + w and the
    // bottom edge y + h: for type 4, 50 + 47 = 97 is allowed and 50 + 48 = 98 is not.
    void areaRule_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("allowed");
        // 100x150: upper band and lower-left box
        QTest::newRow("150 band") << 4 << 0 << 3 << 102 << 40 << 10 << true;
        QTest::newRow("150 left edge at 2") << 4 << 0 << 2 << 102 << 40 << 10 << false;
        QTest::newRow("150 right edge 98") << 4 << 0 << 50 << 102 << 48 << 10 << false;
        QTest::newRow("150 right edge 97") << 4 << 0 << 50 << 102 << 47 << 10 << true;
        QTest::newRow("150 top 101") << 4 << 0 << 3 << 101 << 40 << 10 << false;
        QTest::newRow("150 bottom 128") << 4 << 0 << 3 << 110 << 40 << 18 << false;
        // This box is narrower than the band: 3 + 46 = 49 and 129 + 19 = 148 still fit, while a
        // right edge of 50 or a bottom of 149 is refused.
        QTest::newRow("150 lower box") << 4 << 20 << 3 << 129 << 46 << 19 << true;
        QTest::newRow("150 lower box too wide") << 4 << 20 << 3 << 129 << 47 << 10 << false;
        QTest::newRow("150 lower box bottom 149") << 4 << 20 << 3 << 129 << 40 << 20 << false;
        QTest::newRow("150 first part") << 4 << 0 << 10 << 40 << 20 << 10 << false;
        // 100x180
        QTest::newRow("180 band") << 5 << 15 << 3 << 128 << 50 << 26 << true;
        // The same rectangle is allowed for type 4, so the limits depend on the type.
        QTest::newRow("180 150 band refused") << 5 << 15 << 3 << 102 << 40 << 10 << false;
        QTest::newRow("180 lower box") << 5 << 21 << 3 << 156 << 40 << 21 << true;
        QTest::newRow("180 lower box bottom 178") << 5 << 21 << 3 << 156 << 40 << 22 << false;
        // 100x210: second part like 150, third part two boxes
        QTest::newRow("210 second part") << 6 << 0 << 3 << 102 << 40 << 10 << true;
        // For type 6 the id decides which part is open. This rectangle is refused for id 5 and
        // allowed for id 26 two rows below.
        QTest::newRow("210 id 5 in third part") << 6 << 5 << 3 << 186 << 29 << 11 << false;
        QTest::newRow("210 id 26 in second part") << 6 << 26 << 3 << 102 << 40 << 10 << false;
        QTest::newRow("210 id 26 left box") << 6 << 26 << 3 << 186 << 29 << 11 << true;
        // Starts between the two boxes: it is too far right for the left one, and the right one is
        // reached at x = 34 in the next row.
        QTest::newRow("210 id 26 at x 33") << 6 << 26 << 33 << 186 << 29 << 11 << false;
        QTest::newRow("210 id 35 right box") << 6 << 35 << 34 << 186 << 63 << 16 << true;
        QTest::newRow("210 right box bottom 203") << 6 << 35 << 34 << 186 << 63 << 17 << false;
        QTest::newRow("other type") << 7 << 0 << 3 << 102 << 40 << 10 << false;
    }
    // The id comes second in the table but last in the call. All six arguments are int, so the
    // compiler would not notice a swap.
    void areaRule()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, allowed);
        QCOMPARE(isInDefinableArea(type, x, y, w, h, id), allowed);
    }
};

NQP_TEST_MAIN(PrintTemplateTypesTest)
#include "tst_printtemplatetypes.moc"
