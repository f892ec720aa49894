// The rules of the identity-picture upload on real picture files: the search
// text and query body, a shipment as a stored row (masking, regions, times as
// numbers or texts), matching files to rows by their names, the joined
// picture, the shrinking of a noisy picture, the upload bodies and results.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <ctime>

#include "TestSupport.h"
#include "tool/IdPictureRules.h"

using namespace IdPictures;

namespace {

// A picture of one colour, or of random noise (JPEG hardly shrinks it).
QImage picture(int w, int h, QColor colour, bool noisy = false)
{
    // 32 bits a pixel, so that a scan line can be written as QRgb values in the noise loop below.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    if (noisy) {
        // The fixed seed gives the same noise on each run, so the file sizes that the tests depend
        // on do not vary.
        QRandomGenerator random(42);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
    }
    return image;
}

// Compares colours after JPEG, which shifts them a little. Hue is a circle of 360 degrees, so the
// shorter way round counts: for 355 and 5, d is 350 and 360 - 350 = 10, which passes. Both colours
// need a hue; QColor reports -1 for greys.
bool sameHue(const QColor &a, const QColor &b)
{
    const int d = qAbs(a.hue() - b.hue());
    return qMin(d, 360 - d) < 15;
}

// A GIF89a of the picture in 256 greys (Qt writes no GIF). The LZW data
// holds only literal codes of 9 bits, with a clear code before the table
// would need wider ones.
QByteArray gif(const QImage &image)
{
    // One byte a pixel, which serves directly as the index into the colour table written below,
    // where entry i is grey i.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // GIF stores 16-bit numbers with the low byte first: 640 = 0x0280 becomes 80 02.
    auto word = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    QByteArray out("GIF89a");
    out += word(grey.width()) + word(grey.height());
    // The length is given because the literal holds zero bytes, at which a plain string
    // constructor would stop.
    out += QByteArray("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i)
        out += QByteArray(3, char(i));
    out += '\x2C' + word(0) + word(0) + word(grey.width()) + word(grey.height()) + '\0';
    // Codes below 256 are grey values, 256 clears the decoder's table and 257 ends the data, so
    // the first code width is 9 bits.
    out += '\x08';
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Packs codes from the low bit up. Fewer than 8 bits stay in the buffer between calls, so it
    // never holds more than 7 + 9 = 16. Example: code 256 puts out byte 0x00 and leaves one bit
    // set; grey 5 then makes 1 + (5 << 1) = 11, puts out 0x0B and leaves 2 bits.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            // A decoder adds one table entry for each code after the first since a clear. 250
            // greys therefore add 249 entries, numbers 258 to 506, which stay under the 512 where
            // codes would grow to 10 bits. A much larger limit would make decoders read the stream
            // wrongly.
            if (sinceClear == 250) {
                put(256);
                sinceClear = 0;
            }
            put(grey.constScanLine(y)[x]);
            ++sinceClear;
        }
    }
    put(257);
    // The last code can leave up to 7 bits behind; without this byte the end code could be cut
    // off.
    if (count > 0)
        data += char(bits & 0xFF);
    // A length byte precedes each block, so a block holds at most 255 bytes: 600 bytes go out as
    // 255, 255 and 90. The zero length after the loop ends the chain.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out += char(block.size()) + block;
    }
    out += '\0';
    out += '\x3B';
    return out;
}

// The CRC-32 of a PNG chunk (type and data).
quint32 crc32(const QByteArray &bytes)
{
    // Bitwise CRC, low bit first, starting from all ones and inverted at the end as PNG requires.
    // The quint8 cast below matters where char is signed: 0x80 would otherwise be widened to
    // 0xFFFFFF80 and spoil the upper bits.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// Naming the format makes this a check as well: data that is not a JPEG gives a null image, whose
// size fails the comparisons of the callers.
QImage decoded(const QByteArray &base64)
{
    return QImage::fromData(QByteArray::fromBase64(base64), "JPEG");
}

// The process's zone for one scope.
struct ZoneScope
{
    // The member initialiser reads the old zone before the body overwrites it. tzset() makes the C
    // library take up the changed variable; setting the variable alone need not reach later time
    // conversions.
    explicit ZoneScope(const QByteArray &zone) : old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", old);
        tzset();
    }
    QByteArray old;
};

} // namespace

// Qt Test runs each private slot once for every row of its _data partner and calls init() before
// each of these runs. Each run thus starts with an empty directory, and files written for one row
// cannot be matched in the next.
class IdPicturesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes a picture under the name; the format follows the extension.
    QString save(const QString &name, const QImage &image)
    {
        // The text after the last dot names the format, so names holding "+", "-1" or Chinese
        // characters need no special care.
        const QString path = m_dir->filePath(name);
        const QString ext = name.section('.', -1).toUpper();
        // QVERIFY returns without a value and cannot be used in a function that returns a path, so
        // a failed write ends the whole program.
        if (!image.save(path, ext == "JPG" ? "JPEG" : qPrintable(ext)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // reset() deletes the previous QTemporaryDir, which removes its directory with the files in
    // it.
    void init() { m_dir.reset(new QTemporaryDir); }

    void splitSearchText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("one") << "KX3000000001" << QStringList{"KX3000000001"};
        QTest::newRow("commas keep the blank after")
            << "KX1, KX2,KX3" << QStringList{"KX1", " KX2", "KX3"};
        QTest::newRow("blanks, double blank dropped")
            << "KX1  KX2 KX3" << QStringList{"KX1", "KX2", "KX3"};
        QTest::newRow("commas only") << ",,," << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // One comma anywhere makes the comma the only separator, so "KX1 KX2" stays a single
        // value. Empty parts are dropped either way.
        QTest::newRow("comma wins over blank") << "KX1 KX2,KX3" << QStringList{"KX1 KX2", "KX3"};
    }

    void splitSearchText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        // The namespace is needed: inside this class the bare name would find the test slot of the
        // same name.
        QCOMPARE(IdPictures::splitSearchText(text), values);
    }

    void queryBody_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("json");
        // An empty value list leaves the search key out of the body, and an empty status leaves
        // out uploadStatus; neither is sent as an empty value.
        QTest::newRow("all, no search") << "waybillNo" << QStringList{} << ""
                                        << QByteArray(R"({"endTime":"E","startTime":"S"})");
        QTest::newRow("uploaded, by order")
            << "orderId" << QStringList{"LT1", "LT2"} << "1"
            << QByteArray(
                   R"({"endTime":"E","orderId":["LT1","LT2"],"startTime":"S","uploadStatus":"1"})");
        QTest::newRow("not uploaded, by certificate")
            << "certNo" << QStringList{"H01"} << "0"
            << QByteArray(R"({"certNo":["H01"],"endTime":"E","startTime":"S","uploadStatus":"0"})");
    }

    void queryBody()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        QFETCH(QString, status);
        QFETCH(QByteArray, json);
        // Comparing the compact text fixes the types too: the status must be the text "1", not a
        // number. QJsonObject keeps its keys sorted, so the order in which the function inserts
        // them does not matter.
        QCOMPARE(QJsonDocument(IdPictures::queryBody(key, values, status, "S", "E"))
                     .toJson(QJsonDocument::Compact),
                 json);
    }

    void shipmentRow_data()
    {
        QTest::addColumn<QString>("masking");
        QTest::addColumn<QJsonValue>("orderTime");
        QTest::addColumn<QJsonValue>("uploadTime");
        QTest::addColumn<QStringList>("expected"); // name, phone, create, submit
        const qint64 ms = 1796000000000;           // 2026-11-30 08:53:20 in Shanghai
        // A JSON number is a double, which holds whole numbers exactly up to 2^53, so these
        // milliseconds lose nothing. The added 60000 ms show as one minute, 08:53:20 to 08:54:20.
        QTest::newRow("plain, numbers")
            << "" << QJsonValue(double(ms)) << QJsonValue(double(ms + 60000))
            << QStringList{"陈嘉欣", "85261234567", "2026-11-30 08:53:20", "2026-11-30 08:54:20"};
        // Each digit of the masking text acts on its own: 4 hides the name, 5 hides the phone, and
        // the 1 here changes neither of them.
        QTest::newRow("name masked, texts, not uploaded")
            << "14" << QJsonValue(QString::number(ms)) << QJsonValue()
            << QStringList{"***", "85261234567", "2026-11-30 08:53:20", ""};
        // The two times differ when they have no value: a missing order time counts as 0 ms, which
        // is 08:00 on 1 January 1970 at UTC+8, whereas an upload time of null gives an empty text.
        QTest::newRow("both masked, time missing")
            << "45" << QJsonValue(QJsonValue::Undefined) << QJsonValue(QString::number(ms))
            << QStringList{"***", "***********", "1970-01-01 08:00:00", "2026-11-30 08:53:20"};
        QTest::newRow("phone masked")
            << "5" << QJsonValue(double(ms)) << QJsonValue()
            << QStringList{"陈嘉欣", "***********", "2026-11-30 08:53:20", ""};
    }

    void shipmentRow()
    {
        QFETCH(QString, masking);
        QFETCH(QJsonValue, orderTime);
        QFETCH(QJsonValue, uploadTime);
        QFETCH(QStringList, expected);
        // The two areas use different kinds of code on purpose, letters for the sender and a
        // dialling code for the receiver; both must come out as names.
        QJsonObject s{{"seqId", "7001"},
                      {"remark", "待上传证件"},
                      {"waybillNo", "KX3000000001"},
                      {"orderId", "LT7001"},
                      {"deArea", "CN"},
                      {"reArea", "852"},
                      {"uploadStatus", 1},
                      {"customerCode", "7551234567"},
                      {"certType", "ID"},
                      {"certNo", "H01234567"},
                      {"reContact", "陈嘉欣"},
                      {"phone", "85261234567"}};
        // Undefined in the table means that the key is absent altogether. This differs from the
        // null that some rows insert as uploadTime, where the key is present.
        if (!orderTime.isUndefined())
            s.insert("orderTime", orderTime);
        s.insert("uploadTime", uploadTime);
        const QMap<QString, QString> countries{
            {"中国大陆", "CN"}, {"中国香港", "HK"}, {"中国澳门", "MO"}, {"中国台湾", "TW"}};
        const QStringList row = shipmentValues(s, masking, countries);
        // The columns are checked by position, so moving or adding one in shipmentValues shows up
        // here. Columns 10 to 13 are the name, the phone, the order time and the upload time, in
        // the order of the expected list.
        QCOMPARE(row.size(), 14);
        QCOMPARE(row.mid(0, 4), (QStringList{"7001", "待上传证件", "KX3000000001", "LT7001"}));
        QCOMPARE(row.at(4), QStringLiteral("中国大陆"));
        QCOMPARE(row.at(5), QStringLiteral("中国香港"));
        QCOMPARE(row.at(6), QStringLiteral("已提交"));
        QCOMPARE(row.at(8), QStringLiteral("身份证"));
        QCOMPARE((QStringList{row.at(10), row.at(11), row.at(12), row.at(13)}), expected);
    }

    void regions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("852") << "852"
                             << "中国香港";
        QTest::newRow("853") << "853"
                             << "中国澳门";
        QTest::newRow("886") << "886"
                             << "中国台湾";
        QTest::newRow("short code") << "CN"
                                    << "中国大陆";
        QTest::newRow("unknown") << "999"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        // Two names share the code SG. QMap runs through its keys in sorted order and "A" comes
        // before the Chinese characters, so the name with the "A" is met first.
        QTest::newRow("first name in order") << "SG"
                                             << "A新加坡";
    }

    void regions()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // The plain name of SG is listed before the one with the "A", so a lookup that followed
        // the order of writing would give the other result. The dialling codes are not in this map
        // and need a translation of their own.
        const QMap<QString, QString> countries{{"中国大陆", "CN"}, {"中国香港", "HK"},
                                               {"中国澳门", "MO"}, {"中国台湾", "TW"},
                                               {"新加坡", "SG"},   {"A新加坡", "SG"}};
        QCOMPARE(regionName(code, countries), name);
    }

    // Which file each row takes. Files are written in the order given,
    // with their own colours, and handed over in that order.
    void matching_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("waybill");
        QTest::addColumn<QString>(
            "expected"); // "whole:<file>", "pair:<front>|<back>", or a failure
        QTest::newRow("whole by waybill")
            << QStringList{"x.png", "KX3000000001.jpg"} << "KX3000000001"
            << "whole:KX3000000001.jpg";
        QTest::newRow("pair in reverse order, upper-case extensions")
            << QStringList{"KX3000000001-2.JPG", "KX3000000001-1.PNG"} << "KX3000000001"
            << "pair:KX3000000001-1.PNG|KX3000000001-2.JPG";
        // The files are taken in the order given and the first complete match wins. After the
        // first file only the front is known; the second is a whole picture and settles the row
        // before the back is reached.
        QTest::newRow("whole before the pair completes")
            << QStringList{"KX3000000001-1.jpg", "KX3000000001.png", "KX3000000001-2.jpg"}
            << "KX3000000001"
            << "whole:KX3000000001.png";
        QTest::newRow("pair completes before the whole")
            << QStringList{"KX3000000001-1.jpg", "KX3000000001-2.jpg", "KX3000000001.png"}
            << "KX3000000001"
            << "pair:KX3000000001-1.jpg|KX3000000001-2.jpg";
        QTest::newRow("person key") << QStringList{"陈嘉欣+85261234567.png"} << "KX3000000001"
                                    << "whole:陈嘉欣+85261234567.png";
        QTest::newRow("front only") << QStringList{"KX3000000001-1.jpg"} << "KX3000000001"
                                    << "此条未匹配到数据";
        // An empty waybill must not count as a key, since an empty text is contained in every file
        // name and would take the first file at hand.
        QTest::newRow("empty waybill takes no unrelated file")
            << QStringList{"KX3000000002.jpg", "x.png"} << ""
            << "此条未匹配到数据";
        QTest::newRow("empty waybill, person key")
            << QStringList{"KX3000000002.jpg", "陈嘉欣+85261234567-1.jpg",
                           "陈嘉欣+85261234567-2.PNG"}
            << ""
            << "pair:陈嘉欣+85261234567-1.jpg|陈嘉欣+85261234567-2.PNG";
        QTest::newRow("no files") << QStringList{} << "KX3000000001"
                                  << "此条未匹配到数据";
        // A file that cannot be read as a picture gives the bare failure text. A reason in
        // brackets follows only in cases such as those of cutShortRefused and
        // tooManyPixelsRefused.
        QTest::newRow("broken whole picture")
            << QStringList{"KX3000000001.jpg:broken"} << "KX3000000001"
            << "压缩图片失败";
        QTest::newRow("broken side")
            << QStringList{"KX3000000001-1.jpg:broken", "KX3000000001-2.jpg"} << "KX3000000001"
            << "合并图片失败";
    }

    void matching()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, waybill);
        QFETCH(QString, expected);
        QStringList paths;
        QMap<QString, QImage> images;
        int n = 0;
        for (QString name : files) {
            // The mark exists only in the table and is removed before the name is used; the file
            // then holds text under a picture's name.
            const bool broken = name.endsWith(":broken");
            name.remove(":broken");
            // Each file gets its own width and hue (40, 50, 60 pixels; hue 0, 40, 80), so the
            // result tells which file was taken. Hues 40 apart stay clear of the tolerance of 15
            // in sameHue.
            const QImage image = picture(40 + 10 * n, 30, QColor::fromHsv(40 * n, 255, 200));
            ++n;
            if (broken) {
                QFile f(m_dir->filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("not a picture");
                paths << f.fileName();
            } else {
                paths << save(name, image);
            }
            images.insert(name, image);
        }
        const QList<Match> out =
            matchPictures({Candidate{"7001", waybill, "陈嘉欣", "85261234567"}}, paths);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().serSeqId, QStringLiteral("7001"));
        // An expected value without one of the two prefixes is the failure text itself, and a
        // failed match must carry no image.
        if (!expected.startsWith("whole:") && !expected.startsWith("pair:")) {
            QCOMPARE(out.first().failure, expected);
            QVERIFY(out.first().image.isEmpty());
            return;
        }
        QVERIFY(out.first().failure.isEmpty());
        const QImage got = decoded(out.first().image);
        QVERIFY(!got.isNull());
        if (expected.startsWith("whole:")) {
            QCOMPARE(got.size(), images.value(expected.mid(6)).size());
        } else {
            const QStringList pair = expected.mid(5).split('|');
            const QImage front = images.value(pair.at(0));
            const QImage back = images.value(pair.at(1));
            // With a front of 50 and a back of 40 pixels the canvas is 100 wide. The samples lie
            // at x = 25 and at 50 + 5 + 20 = 75, the middle of each picture, away from the edges
            // that JPEG blurs. Swapped sides would fail on the hue.
            QCOMPARE(got.width(), front.width() + back.width() + 10);
            // The front's colour at the left, the back's at the right.
            QVERIFY(sameHue(got.pixelColor(front.width() / 2, 15), front.pixelColor(0, 0)));
            QVERIFY(sameHue(got.pixelColor(front.width() + 5 + back.width() / 2, 15),
                            back.pixelColor(0, 0)));
        }
    }

    // The person key of a row whose receiver is stored masked: the clerk
    // names the file after the real name and phone, the row knows only
    // the phone (or nothing, when both are masked).
    void maskedReceiverMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected"); // the file taken, or the failure
        QTest::newRow("name masked, whole by phone")
            << "***"
            << "85261234567" << QStringList{"x.png", "陈嘉欣+85261234567.png"}
            << "陈嘉欣+85261234567.png";
        // The back is listed first, so the sides must be collected by their endings and not by
        // their order. All files of this test have one colour; only the width shows that two were
        // joined.
        QTest::newRow("name masked, sides by phone")
            << "***"
            << "85261234567" << QStringList{"陈嘉欣+85261234567-2.JPG", "陈嘉欣+85261234567-1.jpg"}
            << "pair";
        QTest::newRow("name masked, another phone")
            << "***"
            << "85261234567" << QStringList{"陈嘉欣+85269999999.png"} << "此条未匹配到数据";
        // With both fields masked nothing is left to compare. The stars must match no file, or the
        // row would take another person's picture.
        QTest::newRow("both masked")
            << "***"
            << "***********" << QStringList{"陈嘉欣+85261234567.png"} << "此条未匹配到数据";
        // Matching by the phone alone is reserved for a masked name. Two people may share a phone,
        // so a name that is known must still agree.
        QTest::newRow("plain name still needs it")
            << "陈嘉欣"
            << "85261234567" << QStringList{"林晓+85261234567.png"} << "此条未匹配到数据";
    }

    void maskedReceiverMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QStringList paths;
        for (const QString &file : files)
            paths << save(file, picture(40, 30, Qt::darkCyan));
        // No waybill key: only the person key can match.
        const QList<Match> out = matchPictures({Candidate{"7001", "", name, phone}}, paths);
        QCOMPARE(out.size(), 1);
        if (expected.startsWith(QStringLiteral("此条"))) {
            QCOMPARE(out.first().failure, expected);
            return;
        }
        QVERIFY2(out.first().failure.isEmpty(), qPrintable(out.first().failure));
        // Each file is 40 pixels wide, so a joined pair measures 40 + 10 + 40 = 90 and a single
        // file stays at 40.
        QCOMPARE(decoded(out.first().image).width(), expected == "pair" ? 90 : 40);
    }

    // Several rows share the files; 51 files reach every row.
    void matchingManyRows()
    {
        QStringList paths;
        for (int i = 1; i <= 51; ++i)
            paths << save(QStringLiteral("KX30000000%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                          picture(20, 20, Qt::blue));
        // The rows ask for files 17, 34 and 51, so the last of them needs the very last file. The
        // name and phone fit no file, which leaves the waybill as the only way to match.
        QList<Candidate> rows;
        for (int i = 1; i <= 3; ++i)
            rows << Candidate{QString::number(7000 + i),
                              QStringLiteral("KX30000000%1").arg(i * 17, 2, 10, QLatin1Char('0')),
                              "某人", "1"};
        const QList<Match> out = matchPictures(rows, paths);
        QCOMPARE(out.size(), 3);
        for (const Match &m : out)
            QVERIFY2(m.failure.isEmpty() && !decoded(m.image).isNull(), qPrintable(m.failure));
    }

    // The joined canvas: both widths + 10, white where no picture is, also
    // with a palette (GIF) front.
    void mergeGeometry()
    {
        // PNG keeps a palette, so it can stand for the GIF that Qt cannot write. The check of the
        // format below makes sure that the file really comes back as a palette picture; otherwise
        // the test would prove nothing about one.
        const QString front =
            save("f-1.png", picture(60, 40, Qt::red).convertToFormat(QImage::Format_Indexed8));
        const QString back = save("f-2.png", picture(50, 70, Qt::blue));
        QCOMPARE(QImageReader(front).read().format(), QImage::Format_Indexed8);
        const QImage canvas = mergedImage(front, back);
        // 60 + 50 + 10 = 120 wide, and as high as the taller picture, 70. The canvas must have 32
        // bits of its own, because a palette taken over from the front could not hold the colours
        // of the back.
        QCOMPARE(canvas.size(), QSize(120, 70));
        QCOMPARE(canvas.depth(), 32);
        QCOMPARE(canvas.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(canvas.pixelColor(80, 10), QColor(Qt::blue));
        // The front covers x 0 to 59 and the back begins at 65, so 61 and 64 lie in the gap. The
        // back ends before 115, which leaves 117 in the right margin, and (10, 60) is below the
        // front, which is only 40 high.
        for (const QPoint &p : {QPoint(61, 10), QPoint(64, 10), QPoint(117, 10), QPoint(10, 60)})
            QCOMPARE(canvas.pixelColor(p), QColor(Qt::white));
        // The exact colours are checked above on the canvas before JPEG changes them; of the
        // encoded picture only the size is compared.
        QByteArray out;
        QVERIFY(mergeIdPictures(front, back, &out));
        QCOMPARE(decoded(out).size(), QSize(120, 70));
    }

    // A noisy picture of more than 307,200 bytes is scaled and shrunk; the
    // result fits and decodes, and is no worse than stepping down.
    void noisyPictureShrinks()
    {
        // Random pixels can hardly be compressed, so the PNG is far above the limit. The check
        // that follows guards this assumption, since a smaller file would take another path.
        const QString path = save("KX3000000001.png", picture(2400, 1800, Qt::gray, true));
        QVERIFY(QFileInfo(path).size() > kMaxBytes);
        QByteArray out;
        QVERIFY(encodeIdPicture(path, &out));
        // The limit is meant for the JPEG bytes, not for the base64 text, which is a third longer.
        const QByteArray jpeg = QByteArray::fromBase64(out);
        QVERIFY(jpeg.size() <= kMaxBytes);
        // fromBase64 skips characters it does not know, so line breaks would go unnoticed in the
        // decoding; encoding again and comparing brings them to light.
        QCOMPARE(out, jpeg.toBase64()); // standard alphabet, padded, one line
        const QImage image = decoded(out);
        QVERIFY(image.width() <= 1400 && image.height() <= 1000);
        // The picture is fitted into 1400 x 1000 with its proportions kept: 1000 / 1800 is smaller
        // than 1400 / 2400, so the height decides and 2400 x 1000 / 1800 gives 1333.
        QCOMPARE(image.size(), QSize(1333, 1000));
    }

    void smallFileKeepsItsSize()
    {
        // One colour compresses so well that the file stays under the limit, although 1600 x 1200
        // is larger than the 1400 x 1000 used for scaling. Those bounds alone must not cause a
        // scaling.
        const QString path = save("small.jpg", picture(1600, 1200, Qt::darkGreen));
        QVERIFY(QFileInfo(path).size() < kMaxBytes);
        QByteArray out;
        QVERIFY(encodeIdPicture(path, &out));
        QCOMPARE(decoded(out).size(), QSize(1600, 1200));
        // A file that does not exist and a BMP, though a valid picture, are both refused by a
        // false result.
        QVERIFY(!encodeIdPicture(m_dir->filePath("missing.jpg"), &out));
        QVERIFY(!encodeIdPicture(save("other.bmp", picture(10, 10, Qt::red)), &out));
    }

    // A picture cut short is refused with its name, in every format and
    // also when a thumbnail inside it carries an end marker of its own; a
    // whole file with bytes after its end is taken.
    void cutShortRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("keep");        // percent of the file kept
        QTest::addColumn<bool>("thumbnail");  // an APP1 segment holding a small JPEG
        QTest::addColumn<QByteArray>("tail"); // bytes appended after the end
        QTest::addColumn<bool>("taken");
        QTest::newRow("JPEG half") << "KX3000000001.jpg" << 50 << false << QByteArray() << false;
        // A negative keep is a number of bytes to cut, not a percentage. The last two bytes are
        // the JPEG end marker, so almost the entire picture is there and must still be refused.
        QTest::newRow("JPEG without its last two bytes")
            << "KX3000000001.jpg" << -2 << false << QByteArray() << false;
        QTest::newRow("JPEG half, thumbnail inside")
            << "KX3000000001.jpg" << 50 << true << QByteArray() << false;
        QTest::newRow("PNG half") << "KX3000000001.png" << 50 << false << QByteArray() << false;
        QTest::newRow("GIF half") << "KX3000000001.gif" << 50 << false << QByteArray() << false;
        QTest::newRow("JPEG whole, thumbnail inside")
            << "KX3000000001.jpg" << 100 << true << QByteArray() << true;
        QTest::newRow("JPEG whole, bytes after it")
            << "KX3000000001.jpg" << 100 << false << QByteArray(64, '\0') << true;
        QTest::newRow("PNG whole") << "KX3000000001.png" << 100 << false << QByteArray() << true;
        QTest::newRow("GIF whole") << "KX3000000001.gif" << 100 << false << QByteArray() << true;
    }

    void cutShortRefused()
    {
        QFETCH(QString, name);
        QFETCH(int, keep);
        QFETCH(bool, thumbnail);
        QFETCH(QByteArray, tail);
        QFETCH(bool, taken);
        // A photo-like picture: a gradient with some noise.
        QImage image = picture(640, 480, Qt::gray, true);
        // Only every second line gets the gradient; the lines between keep their noise, so the
        // compressed data is long enough for a cut at half to fall inside it.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        QByteArray bytes;
        const QString ext = name.section('.', -1).toUpper();
        if (ext == "GIF") {
            bytes = gif(image);
        } else {
            // The inner scope closes the buffer before the bytes are changed below; a QBuffer must
            // not stay open on an array that is edited directly.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, ext == "JPG" ? "JPEG" : qPrintable(ext)));
        }
        if (thumbnail) {
            QByteArray small;
            QBuffer buffer(&small);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture(16, 12, Qt::red).save(&buffer, "JPEG"));
            // This is the trap of the case: a search for the end marker anywhere in the file would
            // find the thumbnail's and take a picture that was cut in half.
            QVERIFY(small.endsWith("\xFF\xD9"));
            QByteArray app1("\xFF\xE1", 2);
            // The segment length counts its own 2 bytes, the 6 of the Exif mark and the thumbnail,
            // but not the marker before it. It is stored in two bytes, high byte first, so the
            // thumbnail has to stay small.
            const int length = 2 + 6 + small.size();
            app1 += char(length >> 8);
            app1 += char(length & 0xFF);
            app1 += QByteArray("Exif\0\0", 6) + small;
            // Offset 2 is right behind the start marker, where a JPEG may carry such a segment.
            // This happens before the cut, so the thumbnail survives in the half that is kept.
            bytes.insert(2, app1);
        }
        if (keep < 0)
            bytes.chop(-keep);
        else
            bytes.truncate(bytes.size() * keep / 100);
        bytes += tail;
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The same verdict is asked for at three levels: on the bytes, on encoding the file, and
        // on matching it to a row. They must agree, or a row could be sent with a picture that the
        // check refuses.
        QCOMPARE(pictureComplete(bytes), taken);

        QByteArray out;
        QString why;
        QCOMPARE(encodeIdPicture(file.fileName(), &out, &why), taken);
        const QList<Match> matched = matchPictures(
            {Candidate{"7001", "KX3000000001", "陈嘉欣", "85261234567"}}, {file.fileName()});
        if (taken) {
            QVERIFY(why.isEmpty());
            QCOMPARE(decoded(out).size(), QSize(640, 480));
            QVERIFY(matched.first().failure.isEmpty());
            return;
        }
        // The reason names the file without its folder; the matching then puts it in brackets
        // behind its own failure text.
        QCOMPARE(why, name + QStringLiteral(" 图片不完整"));
        QCOMPARE(matched.first().failure,
                 QStringLiteral("压缩图片失败（%1 图片不完整）").arg(name));
        QVERIFY(matched.first().image.isEmpty());
        // The same side in a pair.
        const QString other = save("KX3000000001-2.png", picture(30, 20, Qt::blue));
        // The damaged bytes are copied under a front's name. The whole file is not in the list
        // handed over, so it cannot win first, and the intact back comes before the front to show
        // that the refusal names the damaged side.
        const QString front = m_dir->filePath("KX3000000001-1." + name.section('.', -1));
        QVERIFY(QFile::copy(file.fileName(), front));
        QCOMPARE(matchPictures({Candidate{"7001", "KX3000000001", "", ""}}, {other, front})
                     .first()
                     .failure,
                 QStringLiteral("合并图片失败（KX3000000001-1.%1 图片不完整）")
                     .arg(name.section('.', -1)));
    }

    // A PNG that says it has 30000 x 30000 pixels is refused from its
    // header, before anything is decoded (4 bytes a pixel would be 3.6 GB).
    void tooManyPixelsRefused()
    {
        // Builds one PNG chunk. The length comes first, high byte first, and counts the data only,
        // while the checksum covers the type and the data.
        auto chunk = [](const QByteArray &type, const QByteArray &data) {
            QByteArray c;
            const quint32 n = quint32(data.size());
            c += char(n >> 24);
            c += char(n >> 16);
            c += char(n >> 8);
            c += char(n);
            c += type + data;
            const quint32 all = crc32(type + data);
            c += char(all >> 24);
            c += char(all >> 16);
            c += char(all >> 8);
            c += char(all);
            return c;
        };
        QByteArray header;
        for (quint32 v : {30000u, 30000u}) {
            header += char(v >> 24);
            header += char(v >> 16);
            header += char(v >> 8);
            header += char(v);
        }
        header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
        // The rows the file holds: a few white ones, deflated.
        QByteArray rows;
        // Each row is a filter byte of 0 and 4 bytes for each of 30000 pixels, 120,001 bytes in
        // all. Four rows are far fewer than the header promises, but the refusal must come before
        // they are read.
        for (int row = 0; row < 4; ++row)
            rows += '\0' + QByteArray(30000 * 4, '\xFF');
        // qCompress puts the unpacked length in 4 bytes before the zlib stream; PNG wants the
        // stream alone.
        QByteArray deflated = qCompress(rows, 9).mid(4); // zlib stream
        QByteArray png("\x89PNG\r\n\x1A\n", 8);
        png += chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", QByteArray());
        // The file counts as complete because its chunks are well formed, so the refusal below can
        // only be due to the pixel count and not to a picture cut short.
        QVERIFY(pictureComplete(png));
        const QString path = m_dir->filePath("KX3000000001.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        QCOMPARE(QImageReader(path).size(), QSize(30000, 30000));
        QByteArray out;
        QString why;
        QVERIFY(!encodeIdPicture(path, &out, &why));
        QCOMPARE(why, QStringLiteral("KX3000000001.png 图片像素过多"));
        QCOMPARE(matchPictures({Candidate{"7001", "KX3000000001", "", ""}}, {path}).first().failure,
                 QStringLiteral("压缩图片失败（KX3000000001.png 图片像素过多）"));
    }

    // A small file of many pixels is scaled by its pixel count: a plain
    // 50-megapixel PNG of a few kilobytes.
    void manyPixelsSmallFileScaled()
    {
        QString path;
        {
            // The block frees the writer and the image, 50 million bytes at one byte a pixel,
            // before the file is measured and encoded.
            QImage plain(10000, 5000, QImage::Format_Grayscale8);
            plain.fill(QColor(200, 200, 200));
            path = m_dir->filePath("KX3000000001.png");
            QImageWriter writer(path, "PNG");
            writer.setQuality(80); // zlib level 1: quick, still small
            QVERIFY(writer.write(plain));
        }
        QVERIFY2(QFileInfo(path).size() < kMaxBytes,
                 qPrintable(QString::number(QFileInfo(path).size())));
        QByteArray out;
        QString why;
        QVERIFY2(encodeIdPicture(path, &out, &why), qPrintable(why));
        QVERIFY(QByteArray::fromBase64(out).size() <= kMaxBytes);
        // 1400 / 10000 = 0.14 is smaller than 1000 / 5000 = 0.2, so the width decides: 10000 x
        // 5000 becomes 1400 x 700.
        QCOMPARE(decoded(out).size(), QSize(1400, 700));
    }

    void uploadBodiesInPairs_data()
    {
        QTest::addColumn<int>("matched");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("three") << 3 << QList<int>{2, 1};
        QTest::newRow("four") << 4 << QList<int>{2, 2};
    }

    void uploadBodiesInPairs()
    {
        QFETCH(int, matched);
        QFETCH(QList<int>, sizes);
        // The list always begins with a failed match, which must not be sent. In the row "none" it
        // is the only one, so no body at all may come out, not even an empty array.
        QList<Match> matches{Match{"1", {}, "此条未匹配到数据"}};
        for (int i = 0; i < matched; ++i)
            matches << Match{QString::number(10 + i), QByteArray("QUJD"), {}};
        QList<int> got;
        for (const QByteArray &body : uploadBodies(matches)) {
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            // Parsing the body and writing it again must give the same bytes, which shows that it
            // is valid JSON in the compact form.
            QCOMPARE(body, doc.toJson(QJsonDocument::Compact));
            got << doc.array().size();
            QCOMPARE(doc.array().first().toObject().value("image").toString(),
                     QStringLiteral("QUJD"));
            // The id has to stay a text although it consists of digits.
            QVERIFY(doc.array().first().toObject().value("seqId").isString());
        }
        QCOMPARE(got, sizes);
    }

    void uploadResults_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("uploaded") << QJsonObject{{"seqId", "7001"},
                                                 {"message", "上传成功"},
                                                 {"uploadStatus", true},
                                                 {"uploadTime", 1796000000000.0}}
                                  << QStringList{"7001", "上传成功", "已提交",
                                                 "2026-11-30 08:53:20"}
                                  << true;
        QTest::newRow("refused, time null")
            << QJsonObject{{"seqId", "7002"},
                           {"message", "图片格式错误"},
                           {"uploadStatus", false},
                           {"uploadTime", QJsonValue()}}
            << QStringList{"7002", "图片格式错误", "未提交", ""} << false;
        QTest::newRow("time as text")
            << QJsonObject{{"seqId", "7003"},
                           {"message", ""},
                           {"uploadStatus", true},
                           {"uploadTime", "1796000000000"}}
            << QStringList{"7003", "", "已提交", "2026-11-30 08:53:20"} << true;
    }

    void uploadResults()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QStringList, values);
        QFETCH(bool, uploaded);
        // Starts with the opposite of the expected value, so a function that never sets the flag
        // fails in every row.
        bool got = !uploaded;
        QCOMPARE(uploadResult(result, &got), values);
        QCOMPARE(got, uploaded);
    }

    // The list queries that settle uploads without an answer ask for the
    // rows' order times, stored as this machine's time, as the China time
    // the gateway reads: the same instants in every zone. A row without a
    // readable time takes the page's range (China time already).
    void settleQueriesAskChinaTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("China") << QByteArray("Asia/Shanghai");
    }

    void settleQueriesAskChinaTime()
    {
        QFETCH(QByteArray, zone);
        // The scope needs a name: an unnamed object would be destroyed at the end of this line and
        // put the old zone back before the test began.
        const ZoneScope scope(zone);
        // Stored as the list query stores them: this machine's texts.
        const auto local = [](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::OffsetFromUTC, 8 * 3600)
                .toLocalTime()
                .toString("yyyy-MM-dd hh:mm:ss");
        };
        // The later time comes first, so the range has to be found by comparing and not from the
        // first and last row. The second row has no waybill and must be asked for by its order
        // number, in a query of its own.
        const QList<SentRow> rows{{"7001", "KX3000000001", "LT7001", local(16, 1, 30)},
                                  {"7002", "", "LT7002", local(15, 23, 10)}};
        const QList<QJsonObject> queries = settleQueries(rows, "S", "E");
        QCOMPARE(queries.size(), 2);
        for (const QJsonObject &q : queries) {
            // Both queries carry the range of all rows together, from the earliest time to one
            // second after the latest: 01:30:00 becomes 01:30:01. "S" and "E" do not appear
            // because the rows have readable times.
            QCOMPARE(q.value("startTime").toString(), QStringLiteral("2026-12-15 23:10:00"));
            QCOMPARE(q.value("endTime").toString(), QStringLiteral("2026-12-16 01:30:01"));
        }
        QCOMPARE(queries.at(0).value("waybillNo").toArray(), QJsonArray{"KX3000000001"});
        QCOMPARE(queries.at(1).value("orderId").toArray(), QJsonArray{"LT7002"});
        // The empty time makes the page's range apply. It must come through unchanged in every
        // zone; converting it like a stored time would move it by the zone's distance from China.
        const QList<QJsonObject> fallback =
            settleQueries({{"7003", "KX3000000003", "LT7003", ""}}, "2026-12-13 00:00:00",
                          "2026-12-16 23:59:59");
        QCOMPARE(fallback.size(), 1);
        QCOMPARE(fallback.first().value("startTime").toString(), QStringLiteral("2026-12-13 00:00:00"));
        QCOMPARE(fallback.first().value("endTime").toString(), QStringLiteral("2026-12-16 23:59:59"));
    }
};

NQP_TEST_MAIN(IdPicturesTest)
#include "tst_idpictures.moc"
