// The sign-back picture page: limits and names checked before anything is
// sent, uploads and deletes against the gateway over HTTPS, the map.
#include "WaitBounds.h"
#include "support/ToolFixture.h"

#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpCommObject.h"
#include "tool/SignbackRules.h"
#include "tool/SignbackWidget.h"

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kAdd = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f31");
const QString kDelete = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f33");
const QString kListFirst = QStringLiteral("/kx_nqp_toolbox/toolBoxService/f32/1/5");

// A file of exactly size bytes that starts as a PNG picture.
QString writeSized(TestAppDir &dir, const QString &relative, qint64 size)
{
    // The padding is zero bytes after the picture, so size must be at least the length of the
    // picture itself; with less, nothing is appended and the file comes out larger than asked.
    QByteArray bytes = pictureBytes("PNG");
    bytes.append(QByteArray(int(size - bytes.size()), '\0'));
    return dir.write(relative, bytes);
}

} // namespace

// Drives SignbackWidget against the fixture's gateway. A test fills the shared map if it needs
// kept pictures, builds the page, queues the dialog answers and only then triggers the slot or
// button, because the dialogs are answered from that queue while the slot runs. Afterwards it
// compares four views of the result: the requests received, the boxes shown, the page's own
// pictures and the map in GlobalData.
class TestSignbackPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;

    // n kept pictures p00.png .. in the shared map, files on disk.
    QMap<QString, QString> keep(int n)
    {
        // Maps the path on disk to the address at the gateway. Tests call this before they build
        // the page, which takes its pictures from the shared map.
        QMap<QString, QString> map;
        for (int i = 0; i < n; ++i) {
            // Two digits padded with zeros: keep(2) makes p00.png and p01.png, and duplicateNames
            // relies on the second.
            const QString name = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            map.insert(fx->data.app.write("images/" + name, pictureBytes("PNG")),
                       "https://files.lingtu.example/signback/" + name);
        }
        GlobalData::instance()->setSignBackImages(map);
        return map;
    }
    // Writes a picture below chosen/, apart from the kept ones in images/, and returns its path. A
    // subfolder in relative lets two files share a name, as in x/a.png and y/a.png.
    QString chosen(const QString &relative, const char *format = "PNG")
    {
        return fx->data.app.write("chosen/" + relative, pictureBytes(format));
    }
    // Reads the names out of the recorded request bodies, so refused uploads are listed as well as
    // accepted ones.
    QStringList uploadedNames() const
    {
        QStringList names;
        for (const SandboxRequest &r : fx->gateway.requests(kAdd))
            names << r.jsonBody().value("imgName").toString();
        return names;
    }

private slots:
    void init()
    {
        // Qt Test runs init and cleanup around each data row too, so requests, faults and gateway
        // state never carry over from one row to the next.
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        // The queued answers and the map are reached through static calls, not through the
        // fixture, so a new fixture alone would not reset them.
        DialogAnswers::clear();
        GlobalData::instance()->setSignBackImages({});
    }
    void cleanup()
    {
        // The keys are paths of files written through the fixture, so the map is emptied before
        // the fixture is dropped.
        GlobalData::instance()->setSignBackImages({});
        fx.reset();
    }

    void pictureNames_data();
    void pictureNames();
    void sizeLimit_data();
    void sizeLimit();
    void duplicateNames_data();
    void duplicateNames();
    void countLimits_data();
    void countLimits();
    void formatByExtension();
    void oneOfThreeUnanswered();
    void refusalOfTheSecond();
    void lostReplyShowsHeldPicture_data();
    void lostReplyShowsHeldPicture();
    void listUnreadThenRefusedRetry();
    void deleteTicked();
    void counters();
};

void TestSignbackPage::pictureNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("slashes") << "/app/images/a.jpg"
                             << "a.jpg";
    QTest::newRow("backslashes") << "C:\\app\\images\\b.png"
                                 << "b.png";
    QTest::newRow("mixed") << "C:\\app/images\\c.png"
                           << "c.png";
    QTest::newRow("bare") << "d.png"
                          << "d.png";
}

// Both separators count, even mixed in one path, and a path without any is returned whole.
void TestSignbackPage::pictureNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(SignbackRules::pictureName(path), name);
}

// The limit is 300 * 1024 = 307,200 bytes and is itself refused: 307,199 is the largest size that
// passes.
void TestSignbackPage::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("307,199 bytes") << qint64(307199) << true;
    QTest::newRow("307,200 bytes") << qint64(307200) << false;
}

void TestSignbackPage::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, sent);
    SignbackWidget page;
    const QString path = writeSized(fx->data.app, "chosen/big.png", size);
    DialogAnswers::queueFileNames({path});
    // One box appears in either case, the success note or the refusal, so one answer is enough.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    QCOMPARE(fx->gateway.requestCount(kAdd), sent ? 1 : 0);
    // Boxes are recorded as title|text. The blank at the end of the success text is part of what
    // the page shows.
    QCOMPARE(toolShownBoxes(),
             QStringList{sent ? "提示|新增成功 " : "提示|图片大小不能超过300KB，请重新选择！"});
    QCOMPARE(page.pictures().size(), sent ? 1 : 0);
}

void TestSignbackPage::duplicateNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("refused");
    // The folder does not matter, only the file name: x/a.png clashes with y/a.png, and x/p01.png
    // with the kept images/p01.png. Names are compared with case, so A.png, a.png and P01.png all
    // go through beside p01.png.
    QTest::newRow("two folders, one name") << QStringList{"x/a.png", "y/a.png"} << true;
    QTest::newRow("name of a kept picture") << QStringList{"x/p01.png"} << true;
    QTest::newRow("case differs") << QStringList{"x/A.png", "y/a.png", "z/P01.png"} << false;
}

void TestSignbackPage::duplicateNames()
{
    QFETCH(QStringList, files);
    QFETCH(bool, refused);
    keep(2);
    SignbackWidget page;
    QStringList paths;
    for (const QString &f : files)
        paths << chosen(f);
    DialogAnswers::queueFileNames(paths);
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    // One clash refuses the whole choice: in the first row neither file is sent. In the last row
    // all three are, which makes 2 + 3 = 5 pictures.
    QCOMPARE(fx->gateway.requestCount(kAdd), refused ? 0 : files.size());
    QCOMPARE(toolShownBoxes().last(),
             refused ? QString("提示|存在相同文件名文件，请修改文件名后重新添加！")
                     : QString("提示|新增成功 "));
    QCOMPARE(page.pictures().size(), refused ? 2 : 2 + files.size());
}

void TestSignbackPage::countLimits_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("dialog");
    // 22 is allowed and 23 is not. 21 + 1 reaches the limit and is sent; with 22 kept the page
    // refuses before it opens the file dialog; 20 + 3 = 23 is refused after the choice, and none
    // of the three is sent, although two would fit.
    QTest::newRow("21 + 1") << 21 << 1 << "提示|新增成功 " << true;
    QTest::newRow("22") << 22 << 0 << "提示|图片数量已超最大限制 22 张，请先删除！" << false;
    QTest::newRow("20 + 3") << 20 << 3 << "提示|图片数量已超最大限制 22 张，请重新选择！" << true;
}

void TestSignbackPage::countLimits()
{
    QFETCH(int, kept);
    QFETCH(int, chosen);
    QFETCH(QString, box);
    QFETCH(bool, dialog);
    const QMap<QString, QString> before = keep(kept);
    SignbackWidget page;
    QStringList paths;
    // The local number chosen hides the method of that name, hence this-> in the call.
    for (int i = 0; i < chosen; ++i)
        paths << this->chosen(QStringLiteral("n%1.png").arg(i));
    if (dialog)
        DialogAnswers::queueFileNames(paths);
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked(); // a dialog without a queued answer would end the test
    QCOMPARE(toolShownBoxes(), QStringList{box});
    // The expected outcome is read from the box text: only the success message contains this word.
    const bool uploaded = box.contains("成功");
    QCOMPARE(fx->gateway.requestCount(kAdd), uploaded ? chosen : 0);
    QCOMPARE(page.pictures().size(), uploaded ? kept + chosen : kept);
    QCOMPARE(GlobalData::instance()->signBackImages().size(), uploaded ? kept + chosen : kept);
    if (!uploaded)
        QCOMPARE(page.pictures(), before);
}

void TestSignbackPage::formatByExtension()
{
    SignbackWidget page;
    const QString jpg = chosen("a.jpg", "JPG");
    const QString upper = chosen("b.JPG", "JPG");
    const QString png = chosen("c.png", "PNG");
    DialogAnswers::queueFileNames({jpg, upper, png});
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    const QList<SandboxRequest> requests = fx->gateway.requests(kAdd);
    QCOMPARE(requests.size(), 3);
    // The first four bytes of the decoded picture tell the formats apart: ffd8ffe0 opens a JPEG,
    // 89504e47 a PNG.
    QStringList heads;
    for (const SandboxRequest &r : requests) {
        // The indented form of the body.
        QVERIFY(r.body.contains("\n    \"imgName\""));
        heads << QString::fromLatin1(
            QByteArray::fromBase64(r.jsonBody().value("fileBase").toString().toLatin1())
                .left(4)
                .toHex());
    }
    QCOMPARE(heads, QStringList({"ffd8ffe0", "89504e47", "89504e47"}));
    QCOMPARE(uploadedNames(), QStringList({"a.jpg", "b.JPG", "c.png"}));
    // The gateway keeps them: the next pull would find them.
    QCOMPARE(fx->gateway.state("toolbox").value("pictures").toArray().size(), 3);
    // The map keys are the chosen paths, with an empty address.
    QCOMPARE(GlobalData::instance()->signBackImages().value(jpg), QString(""));
    QCOMPARE(GlobalData::instance()->signBackImages().size(), 3);
}

void TestSignbackPage::oneOfThreeUnanswered()
{
    const QMap<QString, QString> before = keep(2);
    SignbackWidget page;
    // The other uploads and the list share the time-out: long enough for
    // their replies on a loaded machine, far short of the one held back.
    page.requestObject()->setTimeout(3000);
    const QStringList paths{chosen("a.png"), chosen("b.png"), chosen("c.png")};
    // Counts uploads only; the path test keeps other requests, such as the list, out of it.
    int seen = 0;
    // The fault is set when the second upload comes in, not beforehand, because a fault set
    // earlier would hit the first. With remaining at 1 it is used up by b.png, and c.png is
    // answered normally.
    connect(&fx->gateway, &SandboxGateway::requestReceived, this,
            [&](const QString &, const QString &path) {
                if (path == kAdd && ++seen == 2)
                    fx->gateway.setFault(kAdd, [] {
                        // The gateway keeps the picture, but its reply never arrives.
                        SandboxFault f = SandboxFault::delay(WaitBounds::kHeldBackMs);
                        f.remaining = 1;
                        return f;
                    }());
            });
    DialogAnswers::queueFileNames(paths);
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    QCOMPARE(fx->gateway.requestCount(kAdd), 3);
    // The gateway's list settles the unanswered one: it holds it.
    QCOMPARE(fx->gateway.requestCount(kListFirst), 1);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|新增成功 "});
    // Accepted uploads get an empty address, as no list was needed for them. Only b.png, settled
    // by the list, carries the address the gateway gave it. With the two kept pictures that makes
    // five tiles.
    QMap<QString, QString> expected = before;
    expected.insert(paths.at(0), "");
    expected.insert(paths.at(1), "https://files.lingtu.example/signback/b.png");
    expected.insert(paths.at(2), "");
    QCOMPARE(page.pictures(), expected);
    QCOMPARE(GlobalData::instance()->signBackImages(), expected);
    QCOMPARE(page.tiles().size(), 5);
}

void TestSignbackPage::refusalOfTheSecond()
{
    // One kept picture, then a.png accepted, b.png refused and c.png never sent: three tiles at
    // the end.
    const QMap<QString, QString> before = keep(1);
    SignbackWidget page;
    const QStringList paths{chosen("a.png"), chosen("b.png"), chosen("c.png")};
    // The gateway already keeps a picture named b.png: it refuses the second.
    fx->gateway.state("toolbox")["pictures"] =
        QJsonArray{QJsonObject{{"imgName", "b.png"}, {"fileBase", "AAAA"}, {"url", "u"}}};
    DialogAnswers::queueFileNames(paths);
    DialogAnswers::queueMessageBox(0);
    // Has to exist before the upload starts, or the line about the refusal would be missed.
    ClientLogCapture log;
    page.slot_add_cliecked();
    // Nothing more is sent, and no summary follows the refusal's own message.
    QCOMPARE(uploadedNames(), QStringList({"a.png", "b.png"}));
    // The box carries the gateway's own text under the error title.
    QCOMPARE(toolShownBoxes(), QStringList{"错误|图片名称已存在"});
    QVERIFY(log.contains("[响应] 上传图片失败, 错误: 图片名称已存在, 文件名: b.png"));
    // The earlier pictures, the accepted one and the one the gateway holds
    // under the refused name (its list read after the refusal): shown, and
    // so deletable; never one the gateway does not hold.
    QCOMPARE(fx->gateway.requestCount(kListFirst), 1);
    // The address "u" comes from the entry placed in the gateway above, which shows that b.png was
    // filled in from the list and not from the upload.
    QMap<QString, QString> expected = before;
    expected.insert(paths.at(0), "");
    expected.insert(paths.at(1), "u");
    QCOMPARE(page.pictures(), expected);
    QCOMPARE(GlobalData::instance()->signBackImages(), expected);
    QCOMPARE(page.tiles().size(), 3);
}

// Replies that leave the outcome open. A refusal counts as one only if it brings a text, so a bare
// success:false is handled like a lost reply, and so is a success value that is not a boolean.
void TestSignbackPage::lostReplyShowsHeldPicture_data()
{
    QTest::addColumn<SandboxFault>("fault");
    QTest::newRow("reply lost") << SandboxFault::dropConnection();
    QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500, "<html>oops</html>");
    QTest::newRow("not JSON") << SandboxFault::rawBody("<html>busy</html>");
    QTest::newRow("empty object") << SandboxFault::rawBody("{}");
    QTest::newRow("empty obj only") << SandboxFault::rawBody(R"({"obj":{}})");
    QTest::newRow("success not a boolean") << SandboxFault::rawBody(R"({"success":"x"})");
    QTest::newRow("refusal without text") << SandboxFault::rawBody(R"({"success":false})");
}

// The gateway kept the first picture and its answer was lost or spoiled
// (neither an acceptance nor a refusal): the upload goes on with the second,
// and the list read then holds the first, so both are shown (and can be
// ticked for deletion).
void TestSignbackPage::lostReplyShowsHeldPicture()
{
    QFETCH(SandboxFault, fault);
    keep(1);
    SignbackWidget page;
    const QStringList paths{chosen("a.png"), chosen("b.png")};
    // Limited to one use, so only a.png is affected and b.png gets a proper answer.
    fx->gateway.setFault(kAdd, fault.times(1));
    DialogAnswers::queueFileNames(paths);
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    QCOMPARE(uploadedNames(), QStringList({"a.png", "b.png"}));
    // Both pictures are stored: the fault spoils the reply, not the upload.
    QCOMPARE(fx->gateway.state("toolbox").value("pictures").toArray().size(), 2);
    QCOMPARE(fx->gateway.requestCount(kListFirst), 1);
    QCOMPARE(toolShownBoxes(), QStringList{"提示|新增成功 "});
    QCOMPARE(page.pictures().value(paths.at(0)),
             QStringLiteral("https://files.lingtu.example/signback/a.png"));
    // The default "absent" separates a missing key from a present one with an empty address;
    // without it both would read as an empty string.
    QCOMPARE(page.pictures().value(paths.at(1), "absent"), QString(""));
    QCOMPARE(page.tiles().size(), 3);
    QVERIFY(GlobalData::instance()->signBackImages().contains(paths.at(0)));
}

// Neither the answer nor the list come: the picture is counted as failed and
// not shown. The next try is refused by name; the list read then shows it.
void TestSignbackPage::listUnreadThenRefusedRetry()
{
    SignbackWidget page;
    const QString path = chosen("a.png");
    // Both faults last for one request, so the second try below meets a gateway that answers
    // normally.
    fx->gateway.setFault(kAdd, SandboxFault::dropConnection().times(1));
    fx->gateway.setFault(kListFirst, SandboxFault::httpStatus(500).times(1));
    DialogAnswers::queueFileNames({path});
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    // Other than the plain success note, this summary gives both counts, because one picture could
    // not be confirmed.
    QCOMPARE(toolShownBoxes(), QStringList{"提示|新增成功 0 张， 失败 1 张"});
    QVERIFY(page.pictures().isEmpty());
    QCOMPARE(page.tiles().size(), 0);

    // Also forgets the boxes already shown, so the check after the second try sees that try alone.
    DialogAnswers::clear();
    DialogAnswers::queueFileNames({path});
    DialogAnswers::queueMessageBox(0);
    page.slot_add_cliecked();
    QCOMPARE(toolShownBoxes(), QStringList{"错误|图片名称已存在"});
    QCOMPARE(fx->gateway.requestCount(kAdd), 2);
    // Still one picture: the first try had stored it, and the refused second one added nothing.
    QCOMPARE(fx->gateway.state("toolbox").value("pictures").toArray().size(), 1);
    QCOMPARE(page.pictures().keys(), QStringList{path});
    QCOMPARE(page.tiles().size(), 1);
}

void TestSignbackPage::deleteTicked()
{
    // QMap is sorted by key and the files share a folder, so the tiles come in the order a, b, c,
    // d. The clicks by index and the expected list of names depend on this.
    QMap<QString, QString> map;
    for (const char *name : {"a.jpg", "b.png", "c.jpg", "d.png"})
        map.insert(fx->data.app.write(QStringLiteral("images/") + name, pictureBytes("PNG")), name);
    GlobalData::instance()->setSignBackImages(map);
    fx->gateway.state("toolbox")["pictures"] =
        QJsonArray{QJsonObject{{"imgName", "a.jpg"}}, QJsonObject{{"imgName", "b.png"}},
                   QJsonObject{{"imgName", "c.jpg"}}, QJsonObject{{"imgName", "d.png"}}};
    SignbackWidget page;
    page.show();

    // Nothing ticked: nothing asked, nothing sent.
    page.slot_del_clicked();
    QVERIFY(toolShownBoxes().isEmpty());

    const QList<check_picture_box_t *> tiles = page.tiles();
    QCOMPARE(tiles.size(), 4);
    // A check box reacts only within its indicator and label, so the click goes near the top left
    // corner; the default, the centre of the widget, could miss on a wide tile.
    for (int i : {0, 1, 2})
        QTest::mouseClick(tiles.at(i)->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(page.selectedCount(), 3);

    // "取消", and a stray Enter, keep everything.
    DialogAnswers::queueMessageBox(0);
    page.slot_del_clicked();
    // Enter presses whatever button is the default, so this proves that the default is not the
    // deleting one.
    DialogAnswers::queueEnter();
    page.slot_del_clicked();
    QCOMPARE(toolShownBoxes().size(), 2);
    QCOMPARE(fx->gateway.requestCount(kDelete), 0);

    // Answer 1 confirms, where 0 cancelled above. The ticks have survived both cancelled tries, so
    // the box still speaks of three pictures.
    DialogAnswers::queueMessageBox(1);
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    QCOMPARE(toolShownBoxes().last(), QString("删除|确定删除所选的3个模板?"));
    // All names travel in one request, joined by commas and without their folders.
    QCOMPARE(fx->gateway.lastRequest(kDelete).jsonBody().value("imgNames").toString(),
             QString("a.jpg,b.png,c.jpg"));
    // Of the four only d.png is left, in the map, on the page and at the gateway.
    QCOMPARE(GlobalData::instance()->signBackImages().size(), 1);
    QCOMPARE(page.tiles().size(), 1);
    // The files stay on disk.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        QVERIFY(QFile::exists(it.key()));
    QCOMPARE(fx->gateway.state("toolbox").value("pictures").toArray().size(), 1);

    // A refusal and a lost reply keep the map.
    QTest::mouseClick(page.tiles().first()->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
    fx->gateway.setFault(kDelete, SandboxFault::failure("T0140", "删除失败了"));
    // Two boxes follow each other here: 1 confirms the deletion, 0 closes the failure message.
    DialogAnswers::queueMessageBox(1);
    DialogAnswers::queueMessageBox(0);
    page.slot_del_clicked();
    QCOMPARE(toolShownBoxes().last(), QString("删除失败|删除失败了"));
    // With no usable answer from the gateway the page shows its general network text; the refusal
    // before it showed the gateway's message. The tile is still ticked, so no new click is needed.
    fx->gateway.setFault(kDelete, SandboxFault::httpStatus(502, "bad gateway"));
    DialogAnswers::queueMessageBox(1);
    DialogAnswers::queueMessageBox(0);
    page.slot_del_clicked();
    QCOMPARE(toolShownBoxes().last(), QString("删除失败|网络异常，请稍后再试！ "));
    QCOMPARE(GlobalData::instance()->signBackImages().size(), 1);
}

// Follows the counter through select all, a single untick and a second showing of the page, then
// opens and closes the full size viewer.
void TestSignbackPage::counters()
{
    keep(3);
    SignbackWidget page;
    page.resize(900, 700);
    page.show();
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 3, 已选择 0 项"));
    // A click on the counter box ticks all the pictures, taking the count from 0 to 3; unticking
    // one tile below brings it to 2.
    QTest::mouseClick(page.counterBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 3, 已选择 3 项"));
    for (check_picture_box_t *tile : page.tiles())
        QVERIFY(tile->isChecked());
    QTest::mouseClick(page.tiles().at(1)->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 3, 已选择 2 项"));
    // Shown again: the shared map anew, nothing selected.
    keep(5);
    // show() on a visible widget does nothing, so the page has to be hidden first for the new map
    // of five to be picked up.
    page.hide();
    page.show();
    QCOMPARE(page.counterBox()->text(), QString("当前图片数量: 5, 已选择 0 项"));
    // A double click shows the picture full size until clicked.
    page.slot_show_picture(page.pictureList()->item(0));
    QVERIFY(page.viewer() && page.viewer()->isVisible());
    QCOMPARE(page.viewer()->size(), page.size());
    QTest::mouseClick(page.viewer(), Qt::LeftButton);
    // The viewer need not be gone when the click returns, so this check is repeated while events
    // are processed.
    QTRY_VERIFY(!page.viewer());
}

NQP_TEST_MAIN(TestSignbackPage)
#include "tst_signbackpage.moc"
