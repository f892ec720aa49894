// The feedback form's plain parts: the picture archive as other zip readers
// see it, the picture limits, the request body and the reading of the reply.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <string>

#include "TestSupport.h"
#include "assistance/FeedbackLogic.h"
#include "common/HelperFunctions.h"

namespace {

// Reads the archive with Python's zipfile and prints one line per entry:
// name, method, DOS date, DOS time, extra length, comment length, md5 of the
// content; then the archive comment's length.
const char *kListScript = R"(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    print(i.filename, i.compress_type, (i.date_time[0]-1980)<<9 | i.date_time[1]<<5 | i.date_time[2],
          i.date_time[3]<<11 | i.date_time[4]<<5 | i.date_time[5]//2, len(i.extra), len(i.comment),
          i.external_attr, hashlib.md5(z.read(i.filename)).hexdigest())
print("comment", len(z.comment))
)";

// Lower-case hex digits, the form Python's hexdigest() prints, so the two can be compared as text.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A linear congruential generator: unsigned arithmetic wraps at 32 bits, so a seed gives the same
// bytes on every run. Bits 16 to 23 are used because the lowest bits of such a generator repeat
// after a short cycle.
QByteArray pseudoRandomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// An archive of n entries gives n + 1 lines, since the script ends with the line for the archive
// comment. When Python fails, its error output comes back as the only line, so the cause appears
// in the failed comparison.
QStringList pythonListing(const QString &archive)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kListScript), archive});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestFeedbackLogic : public QObject
{
    Q_OBJECT

private slots:
    // Entry names, method, zero date fields and contents as zipfile reads
    // them; the file in the application folder is the bytes returned.
    void archiveReadByOtherTools()
    {
        TestAppDir app;
        const QString small = app.write(QStringLiteral("pics/a.png"), "tiny picture");
        // Larger than one copy buffer: the chunks must follow each other.
        const QByteArray bigBytes = pseudoRandomBytes(1048576 + 4096, 7);
        const QString big = app.write(QStringLiteral("pics/大图.png"), bigBytes);
        const QString emptyFile = app.write(QStringLiteral("pics/empty.png"), QByteArray());
        const QString missing = app.file(QStringLiteral("pics/missing.png"));
        const QString folder = app.file(QStringLiteral("pics"));

        // Five paths give three entries: the missing file and the folder are passed over without
        // failing the rest, while the empty file is packed like any other.
        const QByteArray archive = zipPictureFiles({small, missing, big, folder, emptyFile});
        QVERIFY(!archive.isEmpty());
        QFile written(app.file(QStringLiteral("~tmp.zip")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), archive);

        // In the script's order: method 8 (deflate), date 32, time 0, then zero for the extra
        // length, the comment length and the external attributes. A DOS date holds the month from
        // bit 5 up, so 32 is 1 << 5: year 1980, month 1, day 0.
        const QString entry = QStringLiteral(" 8 32 0 0 0 0 ");
        const QStringList expected{
            stringMd5Hex(QStringLiteral("a.png")) + QStringLiteral(".png") + entry + md5Hex("tiny picture"),
            stringMd5Hex(QStringLiteral("大图.png")) + QStringLiteral(".png") + entry + md5Hex(bigBytes),
            stringMd5Hex(QStringLiteral("empty.png")) + QStringLiteral(".png") + entry + md5Hex(QByteArray()),
            QStringLiteral("comment 0")};
        // Comparing the whole list also fixes the order of the entries, which follows the order of
        // the paths passed in.
        QCOMPARE(pythonListing(written.fileName()), expected);
        // The name in the archive is the md5 of the file name, folder left out, with its suffix
        // kept. This leaves only ASCII characters in the entry, also for a Chinese file name.
        QVERIFY(feedbackEntryName(small).contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$"))));

        // A second reader of the archive: Debian's unzip (scripts/setup installs it).
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/unzip")))
            QSKIP("/usr/bin/unzip is missing (scripts/setup installs it): the archive was not "
                  "tested with a second reader");
        QProcess unzip;
        // With -t unzip unpacks every entry without writing it and checks its CRC; exit code 0
        // means that no error was found.
        unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), written.fileName()});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
    }

    // Packing again replaces the previous archive instead of adding to it;
    // the same file name from two folders gives two entries of that name.
    void archiveRewrittenEachTime()
    {
        TestAppDir app;
        const QString first = app.write(QStringLiteral("x/p.png"), "first");
        const QString second = app.write(QStringLiteral("y/p.png"), "second");
        QVERIFY(!zipPictureFiles({first, second}).isEmpty());
        // Two entries and the closing comment line. Only the count is checked, because the script
        // reads contents by name, and for a doubled name zipfile returns the later entry both
        // times.
        QCOMPARE(pythonListing(app.file(QStringLiteral("~tmp.zip"))).size(), 3);
        QVERIFY(!zipPictureFiles({second}).isEmpty());
        const QStringList listing = pythonListing(app.file(QStringLiteral("~tmp.zip")));
        // One entry and the comment line; if the first archive had been extended, there would be
        // four lines.
        QCOMPARE(listing.size(), 2);
        QVERIFY(listing.first().endsWith(md5Hex("second")));
    }

    void nothingToPack()
    {
        TestAppDir app;
        // Without any picture no archive is begun, so the next line finds no file in the
        // application folder.
        QVERIFY(zipPictureFiles({}).isEmpty());
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("~tmp.zip"))));
        // An archive that cannot be created gives no bytes.
        const QString picture = app.write(QStringLiteral("p.png"), "x");
        QVERIFY(zipPictureFilesTo(app.file(QStringLiteral("no/such/folder/a.zip")), {picture}).isEmpty());
    }

    // A Chinese path and a 1,200-character path pack, and the process locale
    // stays what it was.
    void longAndChinesePaths()
    {
        TestAppDir app;
        // Copied into a std::string because the pointer that setlocale() returns may be
        // overwritten by a later call.
        const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
        // Past 1,200 characters wherever the temporary folder lies.
        QString deep = QStringLiteral("中文目录");
        const QString name = QStringLiteral("/图片.png");
        // Each turn adds a slash and 100 letters, so the path ends up between 1,200 and 1,300
        // characters long. It grows by many short folders because common file systems limit a
        // single name to 255 bytes.
        while (app.file(deep + name).size() < 1200)
            deep += QStringLiteral("/") + QString(100, QLatin1Char('d'));
        const QString longPath = app.write(deep + name, "deep picture");
        QVERIFY2(longPath.size() >= 1200, qPrintable(QString::number(longPath.size())));

        const auto converted = toLocal8BitPath(longPath);
        QVERIFY(converted);
        // Decoding the converted bytes must give back the same path, which shows that neither the
        // length nor the Chinese characters were lost on the way.
        QCOMPARE(QFile::decodeName(converted.get()), longPath);
        // A null string gives no buffer, so a caller has to test the result before using it.
        QVERIFY(!toLocal8BitPath(QString()));

        const QByteArray archive = zipPictureFiles({longPath});
        QVERIFY(!archive.isEmpty());
        const QStringList listing = pythonListing(app.file(QStringLiteral("~tmp.zip")));
        QCOMPARE(listing.size(), 2);
        QCOMPARE(listing.first(), stringMd5Hex(QStringLiteral("图片.png")) + QStringLiteral(".png 8 32 0 0 0 0 ")
                                      + md5Hex("deep picture"));
        QCOMPARE(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);
    }

    // Both limits are inclusive: 15 pictures pass and 16 do not; twice 524288 is 1048576 bytes and
    // passes, one byte more is refused.
    void pictureLimits_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("15 pictures") << QVector<int>(15, 10).toList() << QString();
        QTest::newRow("16 pictures") << QVector<int>(16, 10).toList() << QStringLiteral("图片不超过15张!");
        QTest::newRow("1 MiB in total") << QList<int>{524288, 524288} << QString();
        QTest::newRow("1 MiB and a byte") << QList<int>{524288, 524289} << QStringLiteral("图片大小不能大于1M!");
    }
    void pictureLimits()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QString, refusal);
        TestAppDir app;
        QStringList paths;
        qint64 total = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            paths << app.write(QStringLiteral("p%1.png").arg(i), QByteArray(sizes.at(i), 'p'));
            total += sizes.at(i);
        }
        // A path that is gone is skipped when summing (the count is of chosen paths).
        if (sizes.size() < kFeedbackMaxPictures)
            paths << app.file(QStringLiteral("gone.png"));
        // The missing path is appended only below the maximum, since it counts as a chosen one:
        // added to the row of 15 pictures, it would make 16 and change the expected answer.
        const PictureChoice choice = checkPictureChoice(paths);
        QCOMPARE(choice.refusal, refusal);
        // The names and the sum are filled in even when the size is refused: the last row still
        // expects two names and 1048577 bytes. For too many pictures only the refusal is checked.
        if (sizes.size() <= kFeedbackMaxPictures) {
            // The missing file is left out of the names as well, so their number equals that of
            // the files written.
            QCOMPARE(choice.names.size(), sizes.size());
            QCOMPARE(choice.names.first(), QStringLiteral("p0.png"));
            QCOMPARE(choice.totalBytes, total);
        }
    }

    void bodyKeysSortedAndIndented()
    {
        FeedbackFields fields;
        fields.city = QStringLiteral("北京市");
        fields.contacts = QStringLiteral("张三");
        fields.contactsPhone = QStringLiteral("+86 138-0000");
        fields.creator = QStringLiteral("U100");
        fields.exceptionType = QStringLiteral("3");
        fields.province = QStringLiteral("北京市");
        fields.question = QStringLiteral("要一个新功能");
        // Bytes of any value, zero included, so the archive must come through the Base64 step as
        // binary data and not as text.
        fields.archive = pseudoRandomBytes(1000, 3);
        const QByteArray body = buildFeedbackBody(fields);
        QVERIFY(body.contains("\n    \"city\""));
        QStringList keys;
        int at = 0;
        // The search text is six bytes long: a line break, four spaces and a quote. Moving on by 6
        // lands on the key's first letter, and mid() then reads up to the closing quote. Keys are
        // thus collected in the order in which they stand in the body.
        while ((at = body.indexOf("\n    \"", at)) >= 0) {
            at += 6;
            keys << QString::fromLatin1(body.mid(at, body.indexOf('"', at) - at));
        }
        // The email was not set above, yet its key is in the body; the check further down expects
        // its value to be empty.
        QCOMPARE(keys, (QStringList{"city", "contacts", "contactsPhone", "creator", "email", "exceptionType",
                                    "pictures", "province", "question"}));
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        // With this option a character outside the Base64 alphabet makes the decoding return
        // nothing, so line breaks inside the encoded text would fail the comparison.
        QCOMPARE(QByteArray::fromBase64(object.value("pictures").toString().toLatin1(),
                                        QByteArray::AbortOnBase64DecodingErrors),
                 fields.archive);
        QCOMPARE(object.value("email").toString(), QString());
        QCOMPARE(object.value("question").toString(), fields.question);
        QCOMPARE(object.value("contactsPhone").toString(), fields.contactsPhone);

        fields.archive.clear();
        // Without an archive the key stays and holds an empty string; a missing key would read as
        // undefined and a null as null, and neither equals it.
        QCOMPARE(QJsonDocument::fromJson(buildFeedbackBody(fields)).object().value("pictures"),
                 QJsonValue(QString()));
    }

    // Success needs the exact text "SUCCESS"; lower case or a boolean counts as failure. A failure
    // with a message carries that message, one without or with an empty message becomes
    // FailureDialog. An empty body, a reply that is not an object, or one without a status is
    // Malformed, with a text that says why.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The kind travels as an int, so the enum needs no metatype declaration for the data
        // table.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << QByteArray(R"({"status":"SUCCESS","message":"ok"})") << int(FeedbackReply::Success)
                                 << QString();
        QTest::newRow("lower-case success fails") << QByteArray(R"({"status":"success","message":"忙"})")
                                                  << int(FeedbackReply::FailureMessage) << QStringLiteral("忙");
        QTest::newRow("failure without message") << QByteArray(R"({"status":"FAIL"})")
                                                 << int(FeedbackReply::FailureDialog) << QString();
        QTest::newRow("status not text") << QByteArray(R"({"status":true,"message":""})")
                                         << int(FeedbackReply::FailureDialog) << QString();
        QTest::newRow("empty") << QByteArray() << int(FeedbackReply::Malformed)
                               << QStringLiteral("数据异常，服务器返回数据为空!");
        QTest::newRow("array") << QByteArray("[1]") << int(FeedbackReply::Malformed)
                               << QStringLiteral("JSON数据格式错误！");
        QTest::newRow("no status") << QByteArray(R"({"message":"x"})") << int(FeedbackReply::Malformed)
                                   << QStringLiteral("[响应] 服务器数据异常， 找不到status信息");
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const FeedbackReply reply = readFeedbackReply(body);
        QCOMPARE(int(reply.kind), kind);
        QCOMPARE(reply.text, text);
    }

    // Kept apart from the table above, which compares whole texts. Here the parser's own words
    // follow the fixed beginning, so the test asks only that something comes after it.
    void notJsonIsLoggedWithTheParserError()
    {
        const FeedbackReply reply = readFeedbackReply("<html>");
        QCOMPARE(int(reply.kind), int(FeedbackReply::Malformed));
        QVERIFY(reply.text.startsWith(QStringLiteral("JSON数据格式错误，")));
        QVERIFY(reply.text.size() > QStringLiteral("JSON数据格式错误，").size());
    }
};

NQP_TEST_MAIN(TestFeedbackLogic)
#include "tst_feedbacklogic.moc"
