/*
 * Exercises hashing, text cleaning, number saturation, time formatting, picture conversion and
 * address selection helpers from common/HelperFunctions.h. Most cases are table-driven: a slot
 * ending in _data fills the rows, and Qt Test runs the slot of the same base name once per row.
 * The hashing tests feed deviceMd5Hex either a real file or a device that logs its read sizes, so
 * both the digest and the slicing are checked. File-based cases work inside a TestAppDir local to
 * the test. Address selection is tested on made-up lists, and only the last slot asks the real
 * machine.
 */
#include "TestSupport.h"

#include "common/HelperFunctions.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>

#include <climits>
#include <ctime>
#include <limits>

// Lets QVariant carry the struct. Qt then handles QList of it as well, which the chooseMacAddress
// table needs for its "interfaces" column. It has to stand at global scope and before the first
// use.
Q_DECLARE_METATYPE(NetworkInterfaceSummary)

namespace {

// Serves a fixed content and records what each read asked for; after the
// content it answers 0 (end of data) or -1 (read error).
class RecordingDevice : public QIODevice
{
public:
    RecordingDevice(const QByteArray &content, bool failAtEnd)
        : m_content(content), m_failAtEnd(failAtEnd)
    {
    }
    // A sequential device has no seekable position, so the code under test can only read forward,
    // and the length to hash has to come in as a separate argument.
    bool isSequential() const override { return true; }
    // Holds the sizes in call order, including the read that finds no more data, because the size
    // is stored before the end is checked.
    QList<qint64> requests;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        requests << maxSize;
        // The end is reported only on a read that starts there. A read that begins inside the
        // content and runs past it returns the rest as a short count, not an error.
        if (m_pos >= m_content.size())
            return m_failAtEnd ? -1 : 0;
        // With 5000 bytes of content and m_pos at 4096, a request for 4096 is answered with 904.
        const qint64 n = qMin<qint64>(maxSize, m_content.size() - m_pos);
        memcpy(data, m_content.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it must exist; -1 refuses every write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_content;
    bool m_failAtEnd;
    // Index of the next byte to serve; it runs from 0 to the content size and never goes back, so
    // one device serves one pass.
    qint64 m_pos = 0;
};

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 256 term shifts every block of 256 bytes by one: byte 0 is 0, byte 256 is 1 and byte
    // 4096 is 16. Without it each 4096-byte slice would be identical, and a slice hashed twice or
    // in the wrong order could go unnoticed.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 256) & 0xff);
    return bytes;
}

QByteArray md5Of(const QByteArray &bytes)
{
    // Hashes everything in one call, which gives an expected value that does not depend on
    // slicing. toHex gives lower-case digits, so the helpers must return lower case too.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QImage testPicture()
{
    // Blue fills the top left quarter, red the bottom right, and the rest stays white. As the
    // corners differ and the width is not the height, a flipped or turned picture compares
    // unequal.
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 6, 4, QColor(0x1c, 0x81, 0xdb));
    painter.fillRect(6, 4, 6, 4, Qt::red);
    return image;
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of that same file, after
// the class. A table slot must keep the exact name of its test plus _data, or Qt Test will not
// pair them.
class HelperFunctionsTest : public QObject
{
    Q_OBJECT

private slots:
    void stringMd5Hex_data();
    void stringMd5Hex();
    void fileMd5Hex_data();
    void fileMd5Hex();
    void fileMd5HexOfUnreadableFiles();
    void md5ReadsAtMost4096BytesAtATime_data();
    void md5ReadsAtMost4096BytesAtATime();
    void md5StopsWhenDataEndsEarly_data();
    void md5StopsWhenDataEndsEarly();
    void md5OfAFileThatShrankAfterOpening();
    void removeControlChars_data();
    void removeControlChars();
    void saturatedIntegers_data();
    void saturatedIntegers();
    void millisToLocalText_data();
    void millisToLocalText();
    void pictureRoundTrip();
    void base64ToImageOfNoPicture_data();
    void base64ToImageOfNoPicture();
    void imageFileToBase64OfNoPicture();
    void chooseLocalIPv4Address_data();
    void chooseLocalIPv4Address();
    void chooseMacAddress_data();
    void chooseMacAddress();
    void addressesOfThisMachine();
};

void HelperFunctionsTest::stringMd5Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("md5");
    QTest::newRow("empty") << QString() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("chinese as utf-8") << "中文" << "a7bac2239fcdcb3a067903d8077c4a07";
    QTest::newRow("user name") << "登录用户" << "fc4e2c6151df54976974d01616d307f9";
}

void HelperFunctionsTest::stringMd5Hex()
{
    QFETCH(QString, text);
    QFETCH(QString, md5);
    // The leading :: is required, since inside the class the plain name finds the test slot and
    // not the helper. The same holds for the other slots named after their helper.
    QCOMPARE(::stringMd5Hex(text), md5);
}

void HelperFunctionsTest::fileMd5Hex_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("md5");
    QTest::newRow("empty file") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    // 20 rounds of 256 values make 5120 bytes, more than one 4096-byte slice, with a literal
    // digest that does not rely on md5Of.
    QTest::newRow("5120 bytes") << bytes << QByteArray("cdf42aa40dd5d52b504e8a068136b905");
    // Sizes just below, at and just above one and two slices, where an off-by-one in the loop
    // would drop or repeat bytes.
    for (int size : {4095, 4096, 4097, 8192, 8193, 100000})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size)))
            << pattern(size) << md5Of(pattern(size));
}

void HelperFunctionsTest::fileMd5Hex()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, md5);
    TestAppDir dir;
    QCOMPARE(::fileMd5Hex(dir.write("data.bin", content)), md5);
}

void HelperFunctionsTest::fileMd5HexOfUnreadableFiles()
{
    TestAppDir dir;
    // A path that does not exist, a directory and an empty path all give an empty array. That
    // keeps failure distinct from an empty file, whose digest is the 32 digits in the table above.
    QCOMPARE(::fileMd5Hex(dir.file("missing.bin")), QByteArray());
    QCOMPARE(::fileMd5Hex(dir.path()), QByteArray());
    QCOMPARE(::fileMd5Hex(QString()), QByteArray());
}

void HelperFunctionsTest::md5ReadsAtMost4096BytesAtATime_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<qint64>>("requests");
    // No bytes announced means no read at all. Likewise 4096 takes a single read, with no extra
    // one to look for the end.
    QTest::newRow("0") << 0 << QList<qint64>();
    QTest::newRow("4095") << 4095 << QList<qint64>{4095};
    QTest::newRow("4096") << 4096 << QList<qint64>{4096};
    // 4096 + 4096 + 1808 = 10000: the last request is cut to what is left, so the helper never
    // asks for bytes beyond the given size.
    QTest::newRow("10000") << 10000 << QList<qint64>{4096, 4096, 1808};
}

void HelperFunctionsTest::md5ReadsAtMost4096BytesAtATime()
{
    QFETCH(int, size);
    QFETCH(QList<qint64>, requests);
    RecordingDevice device(pattern(size), false);
    // Unbuffered matters here: with its own buffer QIODevice would choose the read sizes itself,
    // and the recorded requests would not be those of the helper.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QCOMPARE(deviceMd5Hex(device, size), md5Of(pattern(size)));
    QCOMPARE(device.requests, requests);
}

void HelperFunctionsTest::md5StopsWhenDataEndsEarly_data()
{
    QTest::addColumn<bool>("failAtEnd");
    QTest::newRow("read returns 0") << false;
    QTest::newRow("read fails") << true;
}

void HelperFunctionsTest::md5StopsWhenDataEndsEarly()
{
    QFETCH(bool, failAtEnd);
    // 5000 bytes where 9000 were announced.
    RecordingDevice device(pattern(5000), failAtEnd);
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QCOMPARE(deviceMd5Hex(device, 9000), QByteArray());
    // The first read gets 4096 bytes and the second the remaining 904, leaving 9000 - 5000 = 4000
    // to ask for. That third read yields nothing and must end the loop; a partial digest is not
    // returned.
    QCOMPARE(device.requests, (QList<qint64>{4096, 4096, 4000}));
}

void HelperFunctionsTest::md5OfAFileThatShrankAfterOpening()
{
    TestAppDir dir;
    const QString path = dir.write("growing.bin", pattern(10000));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // Taken before the file is cut to 5000 bytes, so the helper is told 10000 and runs out of data
    // halfway. The result must be empty, not the digest of the shorter file.
    const qint64 sizeAtOpen = file.size();
    QVERIFY(QFile::resize(path, 5000));
    QCOMPARE(deviceMd5Hex(file, sizeAtOpen), QByteArray());
}

void HelperFunctionsTest::removeControlChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    // Trimming comes first: U+0001 is no white space, so it shields the blank behind it while the
    // outer tab goes. Removing controls first would give "abc" without the blank.
    QTest::newRow("trim before removal") << QString::fromUtf16(u"\u0001 abc\t") << " abc";
    QTest::newRow("inner tab goes, inner blank stays") << "a\tb c" << "ab c";
    QTest::newRow("outer blanks") << "  x y  " << "x y";
    QTest::newRow("line breaks inside") << "中文\r\n地址" << "中文地址";
    QTest::newRow("format character") << QString::fromUtf16(u"zero\u200bwidth") << "zerowidth";
    QTest::newRow("private use") << QString::fromUtf16(u"a\ue000b") << "ab";
    // QString stores this character as two surrogate units, and both have to go; a single one left
    // behind would be broken text.
    QTest::newRow("outside the basic plane") << QString::fromUtf16(u"a\U0001F600b") << "ab";
    QTest::newRow("unassigned") << QString::fromUtf16(u"a\u0378b") << "ab";
    QTest::newRow("delete character") << QString::fromUtf16(u"a\u007fb") << "ab";
    QTest::newRow("only controls") << QString::fromUtf16(u"\u0001\u0002") << "";
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ordinary text") << "北京市朝阳区 1号" << "北京市朝阳区 1号";
}

void HelperFunctionsTest::removeControlChars()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(::removeControlChars(text), cleaned);
}

void HelperFunctionsTest::saturatedIntegers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asInt64");
    const double inf = std::numeric_limits<double>::infinity();
    const qint64 max64 = std::numeric_limits<qint64>::max();
    const qint64 min64 = std::numeric_limits<qint64>::min();
    QTest::newRow("fraction cut off") << 12.9 << 12 << qint64(12);
    // Cut toward zero, not rounded down: -12.9 gives -12 and not -13.
    QTest::newRow("negative fraction cut off") << -12.9 << -12 << qint64(-12);
    QTest::newRow("largest int") << 2147483647.0 << INT_MAX << qint64(INT_MAX);
    QTest::newRow("smallest int") << -2147483648.0 << INT_MIN << qint64(INT_MIN);
    // The two helpers saturate separately: 3.0e9 is clamped to INT_MAX as an int but kept exactly
    // as a qint64.
    QTest::newRow("beyond int") << 3.0e9 << INT_MAX << qint64(3000000000LL);
    QTest::newRow("below int") << -3.0e9 << INT_MIN << qint64(-3000000000LL);
    QTest::newRow("a waybill number") << 755123456789.0 << INT_MAX << qint64(755123456789LL);
    QTest::newRow("milliseconds") << 1765432109876.0 << INT_MAX << qint64(1765432109876LL);
    // The largest qint64, 2^63 - 1, has no exact double and rounds up to 2^63. A range check must
    // therefore treat 2^63 itself as too large, as casting it would be undefined behaviour. -2^63
    // is exact and still in range.
    QTest::newRow("2^63") << 9223372036854775808.0 << INT_MAX << max64;
    QTest::newRow("-2^63") << -9223372036854775808.0 << INT_MIN << min64;
    QTest::newRow("1e300") << 1e300 << INT_MAX << max64;
    QTest::newRow("-1e300") << -1e300 << INT_MIN << min64;
    QTest::newRow("infinity") << inf << INT_MAX << max64;
    QTest::newRow("minus infinity") << -inf << INT_MIN << min64;
    // NaN compares false with every bound, so it slips through plain range checks and needs its
    // own case; the agreed result is 0.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << qint64(0);
}

void HelperFunctionsTest::saturatedIntegers()
{
    QFETCH(double, value);
    QFETCH(int, asInt);
    QFETCH(qint64, asInt64);
    QCOMPARE(saturatedInt(value), asInt);
    QCOMPARE(saturatedInt64(value), asInt64);
}

void HelperFunctionsTest::millisToLocalText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 08:00:00";
    // The 876 milliseconds are dropped, not rounded up to the next second.
    QTest::newRow("a creation time") << qint64(1765432109876) << "2025-12-11 13:48:29";
    // -1500 ms is cut toward zero to -1 second, hence 07:59:59; rounding down would give 07:59:58.
    QTest::newRow("before 1970") << qint64(-1500) << "1970-01-01 07:59:59";
    // The upper limit is counted in UTC: this is the last millisecond of 9999 there, though the
    // local text already shows year 10000. One millisecond more falls back to the text of 0.
    QTest::newRow("last time of year 9999") << qint64(253402300799999LL) << "10000-01-01 07:59:59";
    QTest::newRow("after year 9999") << qint64(253402300800000LL) << "1970-01-01 08:00:00";
    QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << "1970-01-01 08:00:00";
    QTest::newRow("smallest count") << std::numeric_limits<qint64>::min() << "1970-01-01 08:00:00";
}

void HelperFunctionsTest::millisToLocalText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    // qgetenv gives an empty array both for an unset and for an empty TZ, so this flag decides
    // whether to restore or to unset it.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai"); // the local times below are this zone's
    // Makes the C library take up the changed TZ; it is called again after the old value is back.
    tzset();
    const QString result = ::millisToLocalText(ms);
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    // Compared only after the zone is restored, because a failing QCOMPARE returns at once and
    // would leave later tests in the wrong zone.
    QCOMPARE(result, text);
}

void HelperFunctionsTest::pictureRoundTrip()
{
    TestAppDir dir;
    const QImage original = testPicture();
    const QString source = dir.file("source.bmp");
    QVERIFY(original.save(source, "BMP"));

    // PNG is lossless: every pixel survives the way through Base64.
    const QByteArray png = imageFileToBase64(source, "PNG");
    QVERIFY(!png.isEmpty());
    QVERIFY(QByteArray::fromBase64(png).startsWith("\x89PNG"));
    QImage decoded = base64ToImage(png, "PNG");
    QCOMPARE(decoded.size(), original.size());
    // QImage equality also compares the pixel format, and the decoder may pick another one than
    // RGB32.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), original);

    // Without a format name the picture is recognised from its data; line
    // breaks inside the Base64 text (as some servers send it) are skipped.
    QByteArray wrapped = png;
    // The step is 61 because each inserted line break moves the rest by one: breaks go in at 60,
    // 121, 182, so each full line keeps 60 characters.
    for (int i = 60; i < wrapped.size(); i += 61)
        wrapped.insert(i, '\n');
    QCOMPARE(base64ToImage(wrapped).convertToFormat(QImage::Format_RGB32), original);

    const QByteArray jpg = imageFileToBase64(source, "JPG");
    QVERIFY(QByteArray::fromBase64(jpg).startsWith("\xff\xd8"));
    decoded = base64ToImage(jpg, "JPG");
    QCOMPARE(decoded.size(), original.size());
    // JPEG is lossy, so colours are checked with a tolerance, at points inside the red and the
    // blue rectangle.
    QVERIFY(qAbs(qRed(decoded.pixel(10, 6)) - 255) < 40);
    QVERIFY(qAbs(qBlue(decoded.pixel(1, 1)) - 0xdb) < 40);
}

void HelperFunctionsTest::base64ToImageOfNoPicture_data()
{
    QTest::addColumn<QByteArray>("base64");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("aGVsbG8gd29ybGQ="); // "hello world"
    // None of these characters belongs to the Base64 alphabet, unlike the row above, which decodes
    // well but to bytes that are no picture.
    QTest::newRow("not base64") << QByteArray("!!!***");
}

void HelperFunctionsTest::base64ToImageOfNoPicture()
{
    QFETCH(QByteArray, base64);
    QVERIFY(base64ToImage(base64, "PNG").isNull());
    QVERIFY(base64ToImage(base64).isNull());
}

void HelperFunctionsTest::imageFileToBase64OfNoPicture()
{
    TestAppDir dir;
    QCOMPARE(imageFileToBase64(dir.file("missing.png"), "PNG"), QByteArray());
    // The name ends in .png but the content is plain text, so the suffix alone must not count as a
    // picture.
    QCOMPARE(imageFileToBase64(dir.write("note.png", "not a picture"), "PNG"), QByteArray());
}

void HelperFunctionsTest::chooseLocalIPv4Address_data()
{
    QTest::addColumn<QStringList>("addresses"); // "" stands for a null address
    QTest::addColumn<QString>("chosen");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("only 127.0.0.1") << QStringList{"127.0.0.1", "::1"} << QString();
    QTest::newRow("127.0.0.2 is not skipped") << QStringList{"127.0.0.1", "127.0.0.2"} << "127.0.0.2";
    QTest::newRow("first suitable in system order")
        << QStringList{"::1", "fe80::1", "127.0.0.1", "192.168.1.5", "10.0.0.1"} << "192.168.1.5";
    QTest::newRow("null skipped") << QStringList{"", "10.1.2.3"} << "10.1.2.3";
    QTest::newRow("ipv4-mapped ipv6 is ipv6") << QStringList{"::ffff:10.0.0.1"} << QString();
}

void HelperFunctionsTest::chooseLocalIPv4Address()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, chosen);
    QList<QHostAddress> list;
    for (const QString &text : addresses)
        list << (text.isEmpty() ? QHostAddress() : QHostAddress(text));
    QCOMPARE(::chooseLocalIPv4Address(list), chosen);
}

void HelperFunctionsTest::chooseMacAddress_data()
{
    QTest::addColumn<QList<NetworkInterfaceSummary>>("interfaces");
    QTest::addColumn<QString>("chosen");
    using L = QList<NetworkInterfaceSummary>;
    QTest::newRow("none") << L() << QString();
    QTest::newRow("no valid interface") << L{{false, "00:11:22:33:44:55"}} << QString();
    QTest::newRow("first valid, upper case")
        << L{{false, "00:11:22:33:44:55"}, {true, "a0:b1:c2:d3:e4:f5"}, {true, "66:77:88:99:AA:BB"}}
        << "A0:B1:C2:D3:E4:F5";
    // The first valid interface decides even when its address is empty; the search does not go on
    // to the second one.
    QTest::newRow("first valid has no address")
        << L{{true, ""}, {true, "66:77:88:99:AA:BB"}} << QString();
}

void HelperFunctionsTest::chooseMacAddress()
{
    QFETCH(QList<NetworkInterfaceSummary>, interfaces);
    QFETCH(QString, chosen);
    QCOMPARE(::chooseMacAddress(interfaces), chosen);
}

void HelperFunctionsTest::addressesOfThisMachine()
{
    const QString ip = localIPv4Address();
    // The result depends on the machine, and one without a suitable address gives an empty string,
    // so only the form of a found address is checked.
    if (!ip.isEmpty()) {
        const QHostAddress address(ip);
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(address != QHostAddress(QHostAddress::LocalHost));
    }
    const QString mac = localMacAddress();
    // Accepts two or more upper-case pairs, not exactly six, since some interface types have
    // longer hardware addresses.
    QVERIFY2(mac.isEmpty() || QRegularExpression("^[0-9A-F]{2}(:[0-9A-F]{2})+$").match(mac).hasMatch(),
             qPrintable(mac));
}

NQP_TEST_MAIN(HelperFunctionsTest)
#include "tst_helperfunctions.moc"
