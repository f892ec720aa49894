// Route photos against the sandbox gateway over HTTPS: the downloader into a
// chosen folder, the viewer with its cache folder and session cache, and
// what neither may do (write outside its folder, keep a former user's
// photos, claim success for photos it could not save).
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FailingDevice.h"
#include "TestSupport.h"
#include "support/ActionsSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/Tiles.h"
#include "monitor/MonitorWidget.h"
#include "monitor/RoutePhotos.h"
#include "platform/DialogAnswers.h"

using namespace ActionsSupport;

namespace {

// Upper limit in milliseconds for a wait on the gateway. A wait returns as soon as its signal or
// condition arrives, so the size of the limit costs time only when a test fails.
constexpr int kWait = 20000;

// Makes the row list both photo windows take: one row per index, with the waybill number as its
// single column. The order is kept, so rowsOf({2, 0}) makes waybill 2 the first one handled.
QList<QList<QVariant>> rowsOf(const QList<int> &waybills)
{
    QList<QList<QVariant>> rows;
    for (int i : waybills)
        rows << QList<QVariant>{MonitorFixture::sandboxNumber(i)};
    return rows;
}

// format() looks no further than what kind of picture the file seems to be, so the picture is
// decoded as well: a file with a proper start but no readable image does not pass.
bool isJpeg(const QString &path)
{
    QImageReader reader(path);
    return reader.format() == "jpeg" && !reader.read().isNull();
}

// Lists plain files only, so a subfolder such as kximages does not appear when its parent is
// listed. A folder that does not exist gives an empty list, the same as an empty one. The sort is
// by text, which puts "_10" before "_2"; lists compared as a whole must be written in that order.
QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files);
    names.sort();
    return names;
}

// Encodes a small picture in memory and returns it as bare Base64, the form the replies below
// carry in "fileBases". The tests with made-up replies need a real JPEG because the clients are
// expected to save it.
QString smallJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Each test builds its own MonitorFixture, so the request counts compared here are absolute
// numbers that start from zero with that fixture's gateway. Answers to dialogs are queued before
// the step that opens them, since a dialog comes up while the test is waiting.
class TestRoutePhotos : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void downloadCounts_data();
    void downloadCounts();
    void cancelledFolderAskedAgain();
    void failedWriteIsCounted();
    void unsafeNumberWritesNothing();
    void numberShapes_data();
    void numberShapes();
    void downloadStopsAtFailure_data();
    void downloadStopsAtFailure();
    void viewerShowsTenAndCaches();
    void viewerTakesOnlyTheAskedWaybill();
    void secondViewSendsNoRequest();
    void previewOverDialog();
    void cacheEmptiedAtLogout();
    void pageNeedsACheckedRow_data();
    void pageNeedsACheckedRow();
};

// Qt Test runs this after each test function and each data row, after failed ones too. The opener
// is static and outlives the test that set it; the one in failedWriteIsCounted refers to a local
// list, so it must be gone before another test saves a picture.
void TestRoutePhotos::cleanup()
{
    RoutePictureFiles::setOpenerForTest({});
}

// Each row pairs a sandbox waybill with its number of photos. "none" covers the batch that has
// nothing to save, and "twelve" brings two-digit picture numbers.
void TestRoutePhotos::downloadCounts_data()
{
    QTest::addColumn<int>("waybill");
    QTest::addColumn<int>("photos");
    QTest::newRow("three") << 0 << 3;
    QTest::newRow("none") << 1 << 0;
    QTest::newRow("twelve") << 2 << 12;
}

void TestRoutePhotos::downloadCounts()
{
    QFETCH(int, waybill);
    QFETCH(int, photos);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString chosen = fx.appDir().file(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    // A waybill without photos should finish without asking for a folder, so no answer is queued
    // for it.
    if (photos)
        DialogAnswers::queueDirectory(chosen);
    QKXroutePicDownload download(rowsOf({waybill}));
    // The spy can be attached only after the constructor has run. The tests therefore rely on
    // batchEnded coming from the event loop; emitted inside the constructor it would be missed and
    // the wait would time out.
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    // The waybill number travels as an array, even when only one is asked for.
    QCOMPARE(bodyOf(fx.gateway().lastRequest(basePath("/f23"))),
             (QJsonObject{{"waybillNos", QJsonArray{MonitorFixture::sandboxNumber(waybill)}}}));
    QCOMPARE(download.statusLabel()->text(), QStringLiteral("下载完成！"));
    // Progress counts waybills, not pictures: twelve photos of one waybill still give 1.
    QCOMPARE(download.progressBar()->value(), 1);
    QVERIFY(download.closeButton()->isVisibleTo(&download));
    // The photos go into a kximages folder below the chosen one. With no photos that folder may be
    // absent, which filesIn reports as no files.
    const QStringList files = filesIn(chosen + QStringLiteral("/kximages"));
    QCOMPARE(files.size(), photos);
    // Picture numbers start at 1 and are not padded, so twelve photos end in _1.JPG to _12.JPG.
    // Together with the size check above, finding each name proves that there is no extra file.
    for (int n = 1; n <= photos; ++n) {
        const QString name =
            MonitorFixture::sandboxNumber(waybill) + QStringLiteral("_%1.JPG").arg(n);
        QVERIFY2(files.contains(name), qPrintable(name));
        QVERIFY(isJpeg(chosen + QStringLiteral("/kximages/") + name));
    }
}

// Cancelling the folder dialog gives up the photos of the current waybill only. The batch goes on,
// and since no folder is known yet, the next waybill with photos asks again.
void TestRoutePhotos::cancelledFolderAskedAgain()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString chosen = fx.appDir().file(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    // Waybill 1 has no photos, 0 and 3 three each: the folder is asked for at
    // 0 (cancelled) and again at 3.
    DialogAnswers::queueDirectory(QString());
    DialogAnswers::queueDirectory(chosen);
    QKXroutePicDownload download(rowsOf({1, 0, 3}));
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    // One request per waybill, including the one without photos and the one whose folder was
    // cancelled.
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 3);
    QCOMPARE(download.progressBar()->value(), 3);
    // Waybill 1 adds 0, the cancelled waybill 0 adds its three photos and waybill 3 adds 0. The
    // final text must report this sum instead of plain success.
    QCOMPARE(download.unsavedCount(), 3);
    QCOMPARE(download.statusLabel()->text(), QStringLiteral("下载结束，3 张图片未能保存！"));
    const QString n3 = MonitorFixture::sandboxNumber(3);
    QCOMPARE(filesIn(chosen + QStringLiteral("/kximages")),
             (QStringList{n3 + "_1.JPG", n3 + "_2.JPG", n3 + "_3.JPG"}));
}

void TestRoutePhotos::failedWriteIsCounted()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString chosen = fx.appDir().file(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    // The disk fills up while the second photo is written.
    QStringList opened;
    // The opener supplies the device for each picture path. Only the second picture gets the
    // failing device; the others get an ordinary QFile, handed over unopened, so opening it is
    // left to the code that saves.
    RoutePictureFiles::setOpenerForTest([&](const QString &path) -> std::unique_ptr<QIODevice> {
        opened << QFileInfo(path).fileName();
        if (path.endsWith(QLatin1String("_2.JPG")))
            return std::make_unique<FailingDevice>(100);
        return std::make_unique<QFile>(path);
    });
    DialogAnswers::queueDirectory(chosen);
    QKXroutePicDownload download(rowsOf({0}));
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    // Three openings for three photos: the failed second one does not keep the third from being
    // tried.
    QCOMPARE(opened.size(), 3);
    QCOMPARE(download.unsavedCount(), 1);
    QCOMPARE(download.statusLabel()->text(), QStringLiteral("下载结束，1 张图片未能保存！"));
    const QString n0 = MonitorFixture::sandboxNumber(0);
    // The third photo keeps the number 3. Numbers follow the position in the reply, not the count
    // of files saved so far, so a gap shows which photo is absent.
    QCOMPARE(filesIn(chosen + QStringLiteral("/kximages")),
             (QStringList{n0 + "_1.JPG", n0 + "_3.JPG"}));
}

void TestRoutePhotos::unsafeNumberWritesNothing()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString chosen = fx.appDir().file(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    const QString picture = smallJpeg();
    // The entries with path parts come first and the proper one last, so KX-7 is saved only if the
    // earlier entries are skipped one by one and do not end the handling of the reply.
    const QJsonObject reply{
        {"success", true},
        {"errorCode", ""},
        {"errorMessage", ""},
        {"obj",
         QJsonArray{QJsonObject{{"waybillNo", "../x"}, {"fileBases", QJsonArray{picture}}},
                    QJsonObject{{"waybillNo", "..\\\\y"}, {"fileBases", QJsonArray{picture}}},
                    QJsonObject{{"waybillNo", "KX-7"}, {"fileBases", QJsonArray{picture}}}}}};
    // This body answers both requests of the test, the downloader's and later the viewer's.
    fx.gateway().setFault(basePath("/f23"), SandboxFault::rawBody(QJsonDocument(reply).toJson(
                                                QJsonDocument::Compact)));
    // The capture has to exist before the download starts, or the message about the skipped
    // entries would not be in it.
    ClientLogCapture log;
    DialogAnswers::queueDirectory(chosen);
    const QList<QList<QVariant>> asked{{QStringLiteral("KX-7")}};
    QKXroutePicDownload download(asked);
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(filesIn(chosen + QStringLiteral("/kximages")), QStringList{"KX-7_1.JPG"});
    // Used as a file name unchecked, "../x" would turn chosen/kximages/../x_1.JPG into
    // chosen/x_1.JPG. That is why the chosen folder itself is checked as well as kximages.
    QCOMPARE(filesIn(chosen), QStringList{});
    QVERIFY(!QFile::exists(chosen + QStringLiteral("/x_1.JPG")));
    QVERIFY(log.contains(QStringLiteral("已跳过")));
    // The viewer keeps to its folder the same way.
    QKXviewPhotosWidget viewer(asked);
    // The request is counted before its photos are on disk, so the files are waited for
    // separately.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(basePath("/f23")), 2, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(fx.appDir().file(QStringLiteral("routePics"))).size(), 1,
                              kWait);
    // The viewer's folder is routePics in the application folder, so one step up would land here.
    QVERIFY(!QFile::exists(fx.appDir().file(QStringLiteral("x_1.JPG"))));
    // A cache key is the waybill number, an underscore and the picture number, without the file
    // extension.
    QCOMPARE(GlobalData::instance()->routePhotoFiles().keys(), QStringList{"KX-7_1"});
}

void TestRoutePhotos::numberShapes_data()
{
    QTest::addColumn<QJsonValue>("number"); // "waybillNo" of the reply's entry
    QTest::addColumn<QStringList>("files");
    QTest::newRow("text") << QJsonValue("7100000001") << QStringList{"7100000001_1.JPG"};
    // 7100000001 does not fit in 32 bits, whose largest unsigned value is 4294967295, and must
    // come out as plain digits. A narrow integer or an exponent form would not match the waybill
    // asked for.
    QTest::newRow("number") << QJsonValue(7100000001.0) << QStringList{"7100000001_1.JPG"};
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringList{};
    QTest::newRow("empty text") << QJsonValue("") << QStringList{};
    // The object and the array below both contain the right number inside. They must still write
    // nothing, so a conversion that digs the text out of a nested value fails here.
    QTest::newRow("object") << QJsonValue(QJsonObject{{"no", "7100000001"}}) << QStringList{};
    QTest::newRow("array") << QJsonValue(QJsonArray{"7100000001"}) << QStringList{};
    QTest::newRow("another waybill") << QJsonValue("7100000002") << QStringList{};
}

// The photos' entry names its waybill as text or as a number; one that names
// none, or another waybill than the one asked for, writes nothing.
void TestRoutePhotos::numberShapes()
{
    QFETCH(QJsonValue, number);
    QFETCH(QStringList, files);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString chosen = fx.appDir().file(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    const QString picture = smallJpeg();
    // Only "obj" is replaced; the rest of the sandbox's reply stays. The lambda takes copies
    // because it runs when the request arrives, not here.
    fx.gateway().setFault(basePath("/f23"), SandboxFault::rewritten([=](QJsonObject &reply) {
                              reply["obj"] = QJsonArray{QJsonObject{
                                  {"waybillNo", number}, {"fileBases", QJsonArray{picture}}}};
                          }));
    DialogAnswers::queueDirectory(chosen);
    QKXroutePicDownload download(QList<QList<QVariant>>{{QStringLiteral("7100000001")}});
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(filesIn(chosen + QStringLiteral("/kximages")), files);
    QCOMPARE(filesIn(chosen), QStringList{});
}

void TestRoutePhotos::downloadStopsAtFailure_data()
{
    QTest::addColumn<int>("faultKind"); // 0 refusal, 1 dropped connection
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // A refusal shows the gateway's own message under the notice title, while a lost connection
    // shows the client's fixed text under the error title.
    QTest::newRow("refused") << 0 << "提示"
                             << "图片服务维护中";
    QTest::newRow("dropped") << 1 << "错误"
                             << "连接失败或者网络异常，请检查网络后重试！";
}

void TestRoutePhotos::downloadStopsAtFailure()
{
    QFETCH(int, faultKind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    fx.gateway().setFault(basePath("/f23"), faultKind
                                                ? SandboxFault::dropConnection()
                                                : SandboxFault::failure("503", "图片服务维护中"));
    // The box appears during the wait below, so its answer must be queued now.
    DialogAnswers::queueMessageBox(0);
    // Two waybills are needed to tell a stopped batch from a finished one: going on after the
    // failure would send a second request.
    QKXroutePicDownload download(rowsOf({0, 3}));
    QSignalSpy ended(&download, &QKXroutePicDownload::batchEnded);
    QVERIFY(ended.wait(kWait));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().title, title);
    QCOMPARE(DialogAnswers::shownBoxes().first().text, message);
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 1); // the batch stops
    // The failed waybill does not count as done, so progress stays at 0 although the batch has
    // ended.
    QCOMPARE(download.progressBar()->value(), 0);
    QVERIFY(download.closeButton()->isVisibleTo(&download));
    QVERIFY(download.statusLabel()->text() != QStringLiteral("下载完成！"));
}

void TestRoutePhotos::viewerShowsTenAndCaches()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QKXviewPhotosWidget viewer(rowsOf({2, 0}));
    QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
    QVERIFY(shown.wait(kWait));
    const QString n2 = MonitorFixture::sandboxNumber(2);
    QCOMPARE(viewer.waybillLabel()->text(), QStringLiteral(" 运单号：") + n2);
    // Twelve photos arrive but the list shows ten at most. All twelve are nevertheless saved and
    // entered in the cache, as the checks below require.
    QCOMPARE(viewer.pictureList()->count(), 10);
    // A page stands for a waybill, not for a group of ten pictures: the second page further down
    // shows the three photos of waybill 0.
    QCOMPARE(viewer.pager()->totalPages(), 2u);
    const QString folder = fx.appDir().file(QStringLiteral("routePics"));
    QCOMPARE(filesIn(folder).size(), 12);
    const QMap<QString, QString> cache = GlobalData::instance()->routePhotoFiles();
    QCOMPARE(cache.size(), 12);
    // Cached paths use the platform's own separators, so the expected path is converted before it
    // is compared.
    QCOMPARE(cache.value(n2 + "_12"), QDir::toNativeSeparators(folder + "/" + n2 + "_12.JPG"));
    QVERIFY(isJpeg(cache.value(n2 + "_12")));
    // The tiles show pictures 1..10 in order.
    auto *tile = qobject_cast<check_picture_box_t *>(
        viewer.pictureList()->itemWidget(viewer.pictureList()->item(9)));
    QVERIFY(tile);
    // Item 9 is the tenth tile. Sorted as text the order would be _1, _10, _11, _12, _2 and so on,
    // with _7 in this place, so the name proves the order by number.
    QCOMPARE(QFileInfo(tile->imagePath()).fileName(), n2 + "_10.JPG");
    // The second waybill through the pager.
    viewer.pager()->setCurrentPage(1);
    // The signal is emitted by hand in place of a click on the pager. Pages count from 0, so 1 is
    // the second waybill of the rows.
    emit viewer.pager()->signalJump2Page(1);
    QVERIFY(shown.wait(kWait));
    QCOMPARE(viewer.pictureList()->count(), 3);
}

// The gateway answers the first waybill with a picture of the second: that
// picture is no picture of either. The second waybill is asked for when it
// is shown, and takes its picture then.
void TestRoutePhotos::viewerTakesOnlyTheAskedWaybill()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const QString n0 = MonitorFixture::sandboxNumber(0);
    const QString picture = smallJpeg();
    // The same reply answers both requests. It is wrong for waybill 2, which is asked for first,
    // and right for waybill 0.
    fx.gateway().setFault(basePath("/f23"), SandboxFault::rewritten([=](QJsonObject &reply) {
                              reply["obj"] = QJsonArray{QJsonObject{
                                  {"waybillNo", n0}, {"fileBases", QJsonArray{picture}}}};
                          }));
    ClientLogCapture log;
    QKXviewPhotosWidget viewer(rowsOf({2, 0}));
    QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
    // picturesShown is expected even when no picture was accepted, so it can end the wait for an
    // empty result too.
    QVERIFY(shown.wait(kWait));
    QCOMPARE(viewer.pictureList()->count(), 0);
    QVERIFY(GlobalData::instance()->routePhotoFiles().isEmpty());
    QVERIFY(filesIn(fx.appDir().file(QStringLiteral("routePics"))).isEmpty());
    QVERIFY(log.contains(QStringLiteral("路由图片不属于所查询的运单")));

    viewer.pager()->setCurrentPage(1);
    emit viewer.pager()->signalJump2Page(1);
    QVERIFY(shown.wait(kWait));
    // Had the stray picture been kept from the first reply, the second waybill would come from the
    // cache and the count would stay at 1.
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 2);
    QCOMPARE(viewer.pictureList()->count(), 1);
    QCOMPARE(GlobalData::instance()->routePhotoFiles().keys(), QStringList{n0 + "_1"});
}

void TestRoutePhotos::secondViewSendsNoRequest()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    {
        // This viewer is gone at the end of the block, so what the next one shows without a
        // request can come only from the session cache.
        QKXviewPhotosWidget viewer(rowsOf({0}));
        QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
        QVERIFY(shown.wait(kWait));
        QCOMPARE(viewer.pictureList()->count(), 3);
    }
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 1);
    QKXviewPhotosWidget again(rowsOf({0, 1}));
    QCOMPARE(again.pictureList()->count(), 3); // from the cache, at once
    // Gives the event loop time to send a request that should not be there. Without the pause the
    // count could be read too early to notice it.
    QTest::qWait(100);
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 1);
    // A waybill without photos is asked for every time it is shown.
    QSignalSpy shown(&again, &QKXviewPhotosWidget::picturesShown);
    again.showWaybill(1);
    QVERIFY(shown.wait(kWait));
    QCOMPARE(again.pictureList()->count(), 0);
    // No photos means no cache entry that could answer the second call. The count goes from 1 to
    // 3, one request for each of the two calls.
    again.showWaybill(1);
    QVERIFY(shown.wait(kWait));
    QCOMPARE(fx.gateway().requestCount(basePath("/f23")), 3);
}

void TestRoutePhotos::previewOverDialog()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QKXviewPhotosWidget viewer(rowsOf({0}));
    QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
    QVERIFY(shown.wait(kWait));
    // A child widget counts as visible only while its parents are, so the viewer has to be on
    // screen before the preview is checked.
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.onItemDoubleClicked(viewer.pictureList()->item(1));
    QVERIFY(viewer.preview());
    QVERIFY(viewer.preview()->isVisible());
    // A child's geometry is relative to its parent. Equality with rect() means that the preview
    // lies inside the viewer and covers it completely.
    QCOMPARE(viewer.preview()->geometry(), viewer.rect());
    QTest::mouseClick(viewer.preview(), Qt::LeftButton);
    // The click may remove the preview only in a later turn of the event loop, so the test polls
    // until the pointer is null.
    QTRY_VERIFY(!viewer.preview());
}

void TestRoutePhotos::cacheEmptiedAtLogout()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    {
        QKXviewPhotosWidget viewer(rowsOf({0}));
        QSignalSpy shown(&viewer, &QKXviewPhotosWidget::picturesShown);
        QVERIFY(shown.wait(kWait));
    }
    QCOMPARE(GlobalData::instance()->routePhotoFiles().size(), 3);
    // Ends the session as a logout does. The paths are forgotten here while the files remain on
    // disk, so the cache and not the folder decides whether photos are fetched.
    GlobalData::instance()->resetSession();
    QVERIFY(GlobalData::instance()->routePhotoFiles().isEmpty());
    // The files stay; the next user fetches again.
    QCOMPARE(filesIn(fx.appDir().file(QStringLiteral("routePics"))).size(), 3);
    QKXviewPhotosWidget viewer(rowsOf({0}));
    // Empty at once, where a filled cache would show three pictures from the constructor on, as in
    // secondViewSendsNoRequest.
    QCOMPARE(viewer.pictureList()->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(basePath("/f23")), 2, kWait);
}

void TestRoutePhotos::pageNeedsACheckedRow_data()
{
    QTest::addColumn<bool>("view");
    QTest::newRow("view") << true;
    QTest::newRow("download") << false;
}

void TestRoutePhotos::pageNeedsACheckedRow()
{
    QFETCH(bool, view);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertMonitorRecords({sandboxRow(0, 1, QStringLiteral("运输中"))}));
    MonitorWidget page(fx.db());
    // The button is hidden on this page, so the slots are called directly instead of being
    // clicked.
    QVERIFY(!page.viewPhotosButton()->isVisibleTo(&page));
    DialogAnswers::queueMessageBox(0);
    view ? page.slot_viewPhotos() : page.slot_downPhotos();
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text, QStringLiteral("未选择任何一条订单！"));
    // The refusal comes before a window is made: the page has no dialog as a child, not even a
    // hidden one.
    QVERIFY(!page.findChild<QDialog *>());
    // Checked, the window opens as the page's child.
    QVERIFY(tick(fx.db(), MonitorFixture::sandboxNumber(0)));
    // Only the download asks for a folder; waybill 0 has photos, so the question does come.
    if (!view)
        DialogAnswers::queueDirectory(fx.appDir().path());
    view ? page.slot_viewPhotos() : page.slot_downPhotos();
    QDialog *opened = view ? static_cast<QDialog *>(page.findChild<QKXviewPhotosWidget *>())
                           : static_cast<QDialog *>(page.findChild<QKXroutePicDownload *>());
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    // One request in all, so the refused call before the row was checked sent none.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(basePath("/f23")), 1, kWait);
    QTest::qWait(100);
    opened->close();
}

NQP_TEST_MAIN(TestRoutePhotos)
#include "tst_routephotos.moc"
