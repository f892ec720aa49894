// The compiled-in pictures: every picture the picture resource file lists is
// compiled in and decodes, and the pictures whose size drives a layout have
// exactly that size.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSet>
#include <QXmlStreamReader>

#include "TestSupport.h"

namespace {

// Resource paths listed (as aliases) in resources/images.qrc.
QStringList qrcAliases(const QString &qrcFile)
{
    // An unreadable file gives an empty list rather than an error. The caller's minimum of six
    // paths turns that into a failure, where a loop over no paths would pass.
    QStringList aliases;
    QFile f(qrcFile);
    if (!f.open(QIODevice::ReadOnly))
        return aliases;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // The alias is the part of the path after ":/", so alias "images/a.png" becomes
        // ":/images/a.png". A malformed document ends the loop as well, since atEnd() is also true
        // after a parse error, and leaves the list cut short.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("file"))
            aliases << QStringLiteral(":/") + xml.attributes().value(QStringLiteral("alias")).toString();
    }
    return aliases;
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills a table
// first, and the slot of the same name then runs once per row, reading its columns with QFETCH.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyListedPictureLoads();
    void layoutSizes_data();
    void layoutSizes();
    void framesOfNumberedSeries_data();
    void framesOfNumberedSeries();
    void loginHeadlinesSpeakTheLanguage();
};

void TestPictures::everyListedPictureLoads()
{
    const QString qrc = QFINDTESTDATA("../../resources/images.qrc");
    QVERIFY2(!qrc.isEmpty(), "resources/images.qrc not found beside the sources");
    const QStringList paths = qrcAliases(qrc);
    QVERIFY(paths.size() >= 6);
    // The set drops repeats, so the two sizes differ as soon as one alias is listed twice.
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    for (const QString &path : paths) {
        // Checked before decoding so that a picture left out of the binary is reported differently
        // from one that is present but broken.
        QVERIFY2(QFile::exists(path), qPrintable(path + " is not compiled in"));
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
        // the file's format matches its name (a .jpg really is a JPEG, ...)
        const QByteArray suffix = path.section(QLatin1Char('.'), -1).toLatin1();
        // The format is detected from the content. Qt reports "jpeg" for a file named .jpg, hence
        // the one accepted mismatch; a PNG renamed to .jpg gives "png" and fails.
        const QByteArray format = QImageReader::imageFormat(path);
        QVERIFY2(format == suffix || (suffix == "jpg" && format == "jpeg"),
                 qPrintable(path + " holds " + QString::fromLatin1(format)));
        // a picture is never an empty canvas
        bool anyInk = false;
        // One common format makes the alpha test below work for any source format. A picture
        // without an alpha channel becomes opaque and passes at its first pixel; only a fully
        // transparent one is scanned to the end.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height() && !anyInk; ++y)
            for (int x = 0; x < argb.width() && !anyInk; ++x)
                anyInk = qAlpha(argb.pixel(x, y)) != 0;
        QVERIFY2(anyInk, qPrintable(path + " is fully transparent"));
    }
}

void TestPictures::layoutSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    // Width and height in pixels. The path doubles as the row name, so a failure names the
    // picture.
    struct Row { const char *path; int w; int h; };
    static const Row rows[] = {
        {":/images/settings/info.png", 20, 20},
        {":/show_setting/show_setting/gray_bt.png", 126, 38},
        {":/show_setting/show_setting/hover_bt.png", 126, 38},
        {":/images/assist/question.png", 11, 11},
        {":/images/main/selected.png", 92, 74},
        {":/login/login/login/brisklet.png", 114, 45},
        {":/images/new_hand_order/close.png", 9, 9},
        {":/images/assist/assist-clicked.png", 100, 24},
        {":/images/assist/assist-hover.png", 100, 24},
        {":/images/assist/assist-normal.png", 100, 24},
        {":/images/settings/cardnull.png", 206, 192},
        {":/images/login/login/JT.png", 150, 40},
        {":/im_export/im_export/save.png", 140, 35},
        {":/images/main/user_default_icon.png", 128, 128},
        {":/images/main/load1.png", 128, 128},
        {":/images/main/load2.png", 128, 128},
        {":/guide/guide/bg1.png", 1070, 721},
        {":/guide/guide/icon_1.png", 108, 105},
        // a doubled slash in a resource path still finds the picture
        {":/images//main/close_main.png", 16, 16},
        {":/images//main/reback_wind.png", 16, 16},
    };
    for (const Row &r : rows)
        QTest::newRow(r.path) << QString::fromLatin1(r.path) << QSize(r.w, r.h);
}

void TestPictures::layoutSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QPixmap pixmap(path);
    // A picture that failed to load would otherwise show up only as a wrong size of 0 by 0.
    QVERIFY2(!pixmap.isNull(), qPrintable(path));
    QCOMPARE(pixmap.size(), size);
}

void TestPictures::framesOfNumberedSeries_data()
{
    // In the pattern %1 stands for the frame number; first and last are both included. Some series
    // count from 0 and others from 1, so each row gives its own range.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("busy frames") << QStringLiteral(":/images/main/load%1.png") << 1 << 2;
    QTest::newRow("login headlines") << QStringLiteral(":/login/login/login/login_font_%1.png") << 0 << 3;
    QTest::newRow("login headlines 中文繁体") << QStringLiteral(":/login/login/login/login_font_%1_tw.png") << 0 << 3;
    QTest::newRow("login headlines English") << QStringLiteral(":/login/login/login/login_font_%1_en.png") << 0 << 3;
    QTest::newRow("login pictures") << QStringLiteral(":/login/login/login/login_back_%1.png") << 0 << 3;
    QTest::newRow("guide backgrounds") << QStringLiteral(":/guide/guide/bg%1.png") << 1 << 4;
}

void TestPictures::framesOfNumberedSeries()
{
    QFETCH(QString, pattern);
    QFETCH(int, first);
    QFETCH(int, last);
    // A default QSize is invalid, so the first frame has nothing to match. Each later frame is
    // compared with the one before it, which makes the whole series one size.
    QSize frameSize;
    for (int i = first; i <= last; ++i) {
        const QPixmap frame(pattern.arg(i));
        QVERIFY2(!frame.isNull(), qPrintable(pattern.arg(i)));
        if (frameSize.isValid())
            QCOMPARE(frame.size(), frameSize);
        frameSize = frame.size();
    }
}

// Each interface language has its own login headlines (the text is part of the
// picture): read from the drawings the pictures are rendered from, the
// Chinese ones are Han characters, 中文繁体 being what the catalogue's OpenCC
// conversion makes of the Simplified text, and the English ones are Latin.
namespace {
QString headlineOf(const QString &suffix, int index)
{
    // Index 2 with suffix "_tw" gives login_font_2_tw.svg, and an empty suffix selects the
    // Simplified drawing. The file is read from the source tree at run time, not from the
    // compiled-in resources.
    QFile source(QStringLiteral(NQP_SOURCE_DIR "/resources/svg/login/login/login/login_font_%1%2.svg")
                     .arg(index)
                     .arg(suffix));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&source);
    QString headline;
    while (!xml.atEnd()) {
        // Several text elements are joined without a separator. By default readElementText()
        // accepts plain text only: a child element such as tspan raises a reader error, which ends
        // the loop.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            headline += xml.readElementText();
    }
    return headline;
}
} // namespace

void TestPictures::loginHeadlinesSpeakTheLanguage()
{
    QStringList simplified, traditional;
    for (int i = 0; i <= 3; ++i) {
        const QString chinese = headlineOf(QString(), i);
        const QString taiwan = headlineOf(QStringLiteral("_tw"), i);
        const QString english = headlineOf(QStringLiteral("_en"), i);
        // The character loops below would accept an empty headline without checking anything, so a
        // missing or textless drawing has to be caught here.
        QVERIFY2(!chinese.isEmpty() && !taiwan.isEmpty() && !english.isEmpty(), qPrintable(QString::number(i)));
        // Every character has to be Han, which also rules out blanks, digits and Chinese
        // punctuation, as Unicode gives those the Common script.
        for (const QString &headline : {chinese, taiwan})
            for (const QChar c : headline)
                QVERIFY2(c.script() == QChar::Script_Han, qPrintable(headline));
        for (const QChar c : english)
            QVERIFY2(c.script() == QChar::Script_Latin || c == QLatin1Char(' '), qPrintable(english));
        simplified << chinese;
        traditional << taiwan;
    }
    // The two steps of scripts/fill-traditional.py.
    QByteArray text = (simplified.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // The output of the first conversion is the input of the second, so the order of the two
    // configurations matters. The opencc program must be installed and on the search path.
    for (const char *step : {"s2t-courier.json", "t2tw-courier.json"}) {
        QProcess opencc;
        opencc.start(QStringLiteral("opencc"),
                     {QStringLiteral("-c"), QStringLiteral(NQP_SOURCE_DIR "/translations/opencc/") + QLatin1String(step)});
        QVERIFY(opencc.waitForStarted());
        opencc.write(text);
        // Closing the channel signals the end of input. Without it opencc could go on waiting for
        // more text and waitForFinished() would time out.
        opencc.closeWriteChannel();
        QVERIFY(opencc.waitForFinished());
        text = opencc.readAllStandardOutput();
    }
    // trimmed() removes the line break added after the last headline; otherwise split() would give
    // a fifth, empty entry. Line i of the result must equal the Traditional headline i.
    QCOMPARE(QString::fromUtf8(text).trimmed().split(QLatin1Char('\n')), traditional);
}

NQP_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
