// The sign-back picture puller: pages from the gateway over HTTPS, files in
// the images folder, the shared map, and its end with the session.
#include "support/ToolFixture.h"
#include "WaitBounds.h"

#include "tool/PullSignback_controller.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QThread>

namespace {

// %1 takes the page number. The trailing 5 fits what the tests see: 12 pictures need pages 1 to 3,
// and a run that fails on page 2 has kept 5.
const QString kPage = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f32/%1/5");

// Builds one entry of the gateway's picture list. The image format is passed apart from the name,
// so the two may disagree. The address ends in the name, so a test can work out the expected map
// value from the name alone.
QJsonObject picture(const QString &name, const char *format, QRgb colour = 0xff3366cc)
{
    return QJsonObject{
        {"imgName", name},
        {"fileBase", QString::fromLatin1(pictureBytes(format, 30, 20, colour).toBase64())},
        {"url", "https://files.lingtu.example/signback/" + name}};
}

// Eight bytes cover the whole PNG signature; the JPEG check cuts them to two. A file that can't be
// opened gives an empty array, so the comparison fails as for wrong content.
QByteArray fileHead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
}

} // namespace

// Each test fills the gateway's picture list, runs a puller against it, then checks the images
// folder and the path-to-address map in GlobalData. That map and the worker's request time-out
// belong to the whole process, so init() and cleanup() reset them around each test.
class TestSignbackPuller : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    // Replaces the whole list. Call it before a controller is made, because making one is all it
    // takes to start a run.
    void setPictures(const QJsonArray &pictures)
    {
        fx->gateway.state("toolbox")["pictures"] = pictures;
    }
    // Runs one puller until its run has ended.
    bool pull()
    {
        // Declared before the controller, so it is still there while the controller is being
        // destroyed on return.
        bool done = false;
        PullSignback_controller controller(fx->db());
        // With the test object as context, a signal from the worker's thread is queued to this one
        // and handled inside qWaitFor, so a plain bool will do.
        connect(controller.worker(), &PullSignbackWorker::finished, this, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 20000);
    }
    // The map's keys are these same full paths, so the string serves for both file checks and map
    // lookups.
    QString imagePath(const QString &name) const { return fx->data.app.path() + "/images/" + name; }

private slots:
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        AppPaths::setAppDir(fx->data.app.path());
        GlobalData::instance()->setSignBackImages({});
    }
    void cleanup()
    {
        // The time-out is static: without this the 300 ms of requestTimesOut would carry over into
        // later tests. It also runs when a test stops at a failed check.
        PullSignbackWorker::setRequestTimeout(0);
        GlobalData::instance()->setSignBackImages({});
        fx.reset();
    }

    void twelvePicturesInThreePages();
    void failedPageKeepsTheEarlierOnes_data();
    void failedPageKeepsTheEarlierOnes();
    void formatsByExtension();
    void unsafeNamesSkipped();
    void noPicturesKeepsTheMap();
    void requestTimesOut();
    void destroyedWhileWaiting();
};

void TestSignbackPuller::twelvePicturesInThreePages()
{
    QJsonArray pictures;
    // Zero-padded to two digits: p00.png to p11.png.
    for (int i = 0; i < 12; ++i)
        pictures.append(picture(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), "PNG"));
    setPictures(pictures);
    QVERIFY(pull());

    QStringList paths;
    for (const SandboxRequest &r : fx->gateway.requests()) {
        // Requests for other addresses don't count towards the pages.
        if (!r.path.contains("/f32/"))
            continue;
        paths << r.path;
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.tls);
        QVERIFY(r.body.isEmpty());
        QCOMPARE(r.header("token"), QByteArray("print-token"));
        QVERIFY(r.hasHeader("x-gray-flag"));
    }
    // Twelve at five a page is 5 + 5 + 2. The comparison also fixes the order and shows that no
    // fourth page is asked for.
    QCOMPARE(paths, QStringList({kPage.arg(1), kPage.arg(2), kPage.arg(3)}));
    const QMap<QString, QString> map = GlobalData::instance()->signBackImages();
    QCOMPARE(map.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(map.value(imagePath(name)), "https://files.lingtu.example/signback/" + name);
        QImage image(imagePath(name));
        // Read back from disk; a missing or unreadable file would give a null image of size 0 x 0.
        QCOMPARE(image.size(), QSize(30, 20));
    }
}

void TestSignbackPuller::failedPageKeepsTheEarlierOnes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("network") << "drop";
    QTest::newRow("refused") << "refused";
}

void TestSignbackPuller::failedPageKeepsTheEarlierOnes()
{
    QFETCH(QString, fault);
    QJsonArray pictures;
    for (int i = 0; i < 12; ++i)
        pictures.append(picture(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), "PNG"));
    setPictures(pictures);
    // "drop" is an HTTP 502 reply, "refused" a business error carrying its own message; the two
    // end in different log lines below.
    fx->gateway.setFault(kPage.arg(2), fault == "drop"
                                           ? SandboxFault::httpStatus(502, "bad gateway")
                                           : SandboxFault::failure("T0150", "系统繁忙"));
    ClientLogCapture log;
    QVERIFY(pull());
    // The first failed page ends the run, so page 3 is never requested.
    QCOMPARE(fx->gateway.requestCount(kPage.arg(3)), 0);
    const QMap<QString, QString> map = GlobalData::instance()->signBackImages();
    // Page 1 brought p00 to p04; p05 would have been the first of page 2.
    QCOMPARE(map.size(), 5);
    QVERIFY(map.contains(imagePath("p04.png")));
    QVERIFY(!QFile::exists(imagePath("p05.png")));
    if (fault == "drop")
        QVERIFY(log.contains("网络异常, "));
    else
        QVERIFY(log.contains("[响应] 拉取签单返还范本图片数据失败，错误： 系统繁忙"));
}

void TestSignbackPuller::formatsByExtension()
{
    // The same name twice: the later one replaces the earlier.
    setPictures({picture("a.jpg", "JPG"), picture("b.JPG", "JPG"), picture("c.png", "PNG"),
                 picture("a.jpg", "JPG", 0xff00ff00)});
    QVERIFY(pull());
    QCOMPARE(fileHead(imagePath("a.jpg")).left(2), QByteArray("\xff\xd8"));
    // Sent as JPG data but stored as PNG: the upper-case extension is not treated like the
    // lower-case one of a.jpg.
    QCOMPARE(fileHead(imagePath("b.JPG")), QByteArray("\x89PNG\r\n\x1a\n"));
    QCOMPARE(fileHead(imagePath("c.png")), QByteArray("\x89PNG\r\n\x1a\n"));
    const QImage a(imagePath("a.jpg"));
    // The first a.jpg has green 0x66 (102), the second 255, so green above 200 proves the later
    // one won. Limits are used since JPEG doesn't keep exact colours.
    QVERIFY(qGreen(a.pixel(5, 5)) > 200 && qRed(a.pixel(5, 5)) < 60);
    QCOMPARE(GlobalData::instance()->signBackImages().size(), 3);
}

void TestSignbackPuller::unsafeNamesSkipped()
{
    QJsonObject undecodable = picture("broken.png", "PNG");
    undecodable["fileBase"] = "bm90IGEgcGljdHVyZQ==";
    // Six entries at five a page, so the undecodable one arrives on page 2.
    setPictures({picture("../evil.png", "PNG"), picture("sub/evil.png", "PNG"),
                 picture("..\\evil.png", "PNG"), picture("", "PNG"), picture("ok.png", "PNG"),
                 undecodable});
    ClientLogCapture log;
    QVERIFY(pull());
    const QMap<QString, QString> map = GlobalData::instance()->signBackImages();
    // An undecodable picture still has its entry; the unsafe names have none.
    QCOMPARE(map.keys(), QStringList({imagePath("broken.png"), imagePath("ok.png")}));
    QVERIFY(!QFile::exists(fx->data.app.path() + "/evil.png"));
    QVERIFY(!QFile::exists(imagePath("sub/evil.png")));
    // broken.png is in the map but has no file.
    QCOMPARE(QDir(fx->data.app.path() + "/images").entryList(QDir::Files), QStringList{"ok.png"});
    QCOMPARE(log.count("签单返还范本图片名称不可用"), 4);
}

void TestSignbackPuller::noPicturesKeepsTheMap()
{
    const QMap<QString, QString> before{
        {imagePath("old.png"), "https://files.lingtu.example/signback/old.png"}};
    GlobalData::instance()->setSignBackImages(before);
    setPictures({});
    QVERIFY(pull());
    // An empty first page ends the run at once, leaving the map as it was and creating no images
    // folder.
    QCOMPARE(fx->gateway.requestCount(kPage.arg(1)), 1);
    QCOMPARE(fx->gateway.requestCount(kPage.arg(2)), 0);
    QCOMPARE(GlobalData::instance()->signBackImages(), before);
    QVERIFY(!QDir(fx->data.app.path() + "/images").exists());
}

void TestSignbackPuller::requestTimesOut()
{
    setPictures({picture("a.png", "PNG")});
    fx->gateway.setFault(kPage.arg(1), SandboxFault::delay(WaitBounds::kHeldBackMs));
    PullSignbackWorker::setRequestTimeout(300);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(pull());
    // Ended by its time-out, not by the reply held back.
    QVERIFY2(WaitBounds::wellBefore(clock.elapsed(), WaitBounds::kHeldBackMs),
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(GlobalData::instance()->signBackImages().isEmpty());
}

void TestSignbackPuller::destroyedWhileWaiting()
{
    setPictures({picture("a.png", "PNG")});
    // Far longer than the stop limit, so a quick end below can't come from the reply arriving.
    fx->gateway.setFault(kPage.arg(1), SandboxFault::delay(60000));
    QPointer<QThread> thread;
    {
        auto controller = std::make_unique<PullSignback_controller>(fx->db());
        thread = controller->thread();
        // Destroying the controller before the request has reached the gateway would not test a
        // pending one.
        QTRY_COMPARE(fx->gateway.requestCount(kPage.arg(1)), 1);
        QElapsedTimer clock;
        clock.start();
        controller.reset();
        // The pending request is aborted: no wait for the 3000 ms limit.
        QVERIFY2(clock.elapsed() < PullSignback_controller::kStopWaitMs,
                 qPrintable(QString::number(clock.elapsed())));
    }
    // The QPointer turns null when the thread object is deleted, so the thread did not outlive its
    // controller.
    QVERIFY(!thread);
    QVERIFY(GlobalData::instance()->signBackImages().isEmpty());
}

NQP_TEST_MAIN(TestSignbackPuller)
#include "tst_signbackpuller.moc"
