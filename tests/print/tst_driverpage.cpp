// The printer-driver page of the tools window; with NQP_SCREENSHOT_DIR set
// its picture is written there.
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include "TestSupport.h"

#include "common/JsonConfig.h"
#include "common/widgets/Tiles.h"
#include "print/PrintDriver.h"

namespace {

// Stands in for the web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Grows over the whole run of the class, so init() empties it before each test.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name "open" given at registration; it has to stay a
    // slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Compared verbatim with the tile's style sheet, so a change in spacing or colour on either side
// fails the test.
const QString kSelected = QStringLiteral("QWidget{background:#edf6fd;}");
const QString kUnselected = QStringLiteral("QWidget{background:white;}");

void click(RichButton *tile)
{
    QTest::mouseClick(tile, Qt::LeftButton);
}

} // namespace

class TestDriverPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selection();
    void links_data();
    void links();
    void group();

private:
    std::unique_ptr<TestAppDir> m_appDir;
    UrlCatcher m_catcher;
};

// Runs before each test function and each data row. "ftp" and "file" are caught too, so a link
// that ought to be refused would be recorded here instead of reaching the desktop.
void TestDriverPage::init()
{
    m_appDir = std::make_unique<TestAppDir>();
    m_catcher.opened.clear();
    for (const char *scheme : {"https", "http", "ftp", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_catcher, "open");
}

void TestDriverPage::cleanup()
{
    for (const char *scheme : {"https", "http", "ftp", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    m_appDir.reset();
}

void TestDriverPage::selection()
{
    // The configuration names a host but no "tool" links, so the page falls back to its default
    // driver links.
    QVERIFY(JsonConfig::instance()->load(
        m_appDir->write("config.json", "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}")));
    PrintDriver page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!page.downloadButton()->isEnabled());
    QCOMPARE(page.downloadButton()->text(), QStringLiteral("下载"));
    QCOMPARE(page.group()->checkedId(), -1);
    QCOMPARE(page.group()->button(2)->titleLabel->text(), QStringLiteral("汉印HLP106S驱动"));
    QCOMPARE(page.group()->button(2)->subtitleLabel->text(), QStringLiteral("HLP106S"));
    QVERIFY(page.group()->button(0)->badgeLabel->isHidden());

    // Without a selection "下载" opens nothing, even when clicked from code.
    page.slotClicked();
    QVERIFY(m_catcher.opened.isEmpty());

    click(page.group()->button(3));
    QVERIFY(page.downloadButton()->isEnabled());
    QCOMPARE(page.group()->checkedId(), 3);
    QCOMPARE(page.group()->button(3)->styleSheet(), kSelected);
    QCOMPARE(page.group()->button(0)->styleSheet(), kUnselected);
    // Hovering leaves the selected tile's background alone.
    QEvent leave(QEvent::Leave);
    // Sent directly, so the check does not depend on where the real cursor is. sendEvent returns
    // after the tile has handled the event, and the style can be read at once.
    QCoreApplication::sendEvent(page.group()->button(3), &leave);
    QCOMPARE(page.group()->button(3)->styleSheet(), kSelected);

    click(page.group()->button(1));
    QCOMPARE(page.group()->checkedId(), 1);
    // The choice is exclusive: picking tile 1 must reset both the flag and the background of tile
    // 3.
    QVERIFY(!page.group()->button(3)->selected);
    QCOMPARE(page.group()->button(3)->styleSheet(), kUnselected);
    QTest::mouseClick(page.downloadButton(), Qt::LeftButton);
    // Comparing the whole list also proves that exactly one address was opened, and that the
    // earlier clicks on tiles opened none.
    QCOMPARE(m_catcher.opened, QList<QUrl>{QUrl(PrintDriver::defaultDriverUrl(1))});

    // The picture is optional; without the variable the test ends here.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page.grab().save(dir + QStringLiteral("/driverpage.png")));
}

// Tile ids count from 0 while the configuration keys count from 1: "printer_3_url" belongs to id
// 2, so the row "HLP106S configured" expects the mirror address there, and id 0 with the same
// configuration still expects its default.
void TestDriverPage::links_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("opened"); // empty: nothing opened

    const QByteArray none = "{\"public\": {\"host\": \"https://0.0.0.0:1\"}}";
    const QByteArray one =
        R"({"tool": {"printer_3_url": "https://mirror.example.org/HLP106S.zip"}})";
    // One unusable value per tile: an ftp address for id 0, a number for id 1, an empty text for
    // id 3 and a file address for id 4. These rows expect nothing to open, not even the default
    // link, since the key is present.
    const QByteArray odd = R"({"tool": {"printer_1_url": "ftp://mirror.example.org/V540L.rar",
                                       "printer_2_url": 5, "printer_4_url": "",
                                       "printer_5_url": "file:///etc/passwd"}})";
    QTest::newRow("V540L default")
        << none << 0 << "https://download.lingtu.example.com/doc/download/SNBC_BTP_V540L.rar";
    QTest::newRow("668E default")
        << none << 1 << "https://www.lingtu.example.com/cn/sc/download/QR-668E_Printer_driver.zip";
    QTest::newRow("HLP106S default")
        << none << 2
        << "https://www.lingtu.example.com/cn/sc/download/HPRT_HLP106S-UE_Printer_driver.zip";
    QTest::newRow("L540H default")
        << none << 3
        << "https://download.lingtu.example.com/doc/download/Beta_Setup_BTP-L540H(BPLZ)%20V1.029.rar";
    QTest::newRow("GK888 default")
        << none << 4 << "https://www.lingtu.example.com/cn/sc/download/Zebra_Printer_driver.zip";
    QTest::newRow("HLP106S configured") << one << 2 << "https://mirror.example.org/HLP106S.zip";
    QTest::newRow("others keep the default")
        << one << 0 << "https://download.lingtu.example.com/doc/download/SNBC_BTP_V540L.rar";
    QTest::newRow("ftp link") << odd << 0 << "";
    QTest::newRow("not a text") << odd << 1 << "";
    QTest::newRow("empty link") << odd << 3 << "";
    QTest::newRow("file link") << odd << 4 << "";
}

void TestDriverPage::links()
{
    QFETCH(QByteArray, config);
    QFETCH(int, id);
    QFETCH(QString, opened);
    QVERIFY(JsonConfig::instance()->load(m_appDir->write("config.json", config)));
    // Created before the page, so that whatever the click logs is captured.
    ClientLogCapture log;
    PrintDriver page;
    click(page.group()->button(id));
    // The button is enabled by the selection alone, also for an unusable link; such a link is
    // turned down only when the button is clicked.
    QVERIFY(page.downloadButton()->isEnabled());
    QTest::mouseClick(page.downloadButton(), Qt::LeftButton);
    if (opened.isEmpty()) {
        QVERIFY(m_catcher.opened.isEmpty());
    } else {
        QCOMPARE(m_catcher.opened.size(), 1);
        // The encoded form keeps "%20" as it stands in the expected text of the L540H row; a
        // decoded form would show a space and not match.
        QCOMPARE(m_catcher.opened.first().toString(QUrl::FullyEncoded), opened);
    }
    // Only the two rows with a well-formed address of another scheme must leave this message. For
    // the number and the empty text the test asks only that nothing opens.
    if (QTest::currentDataTag() == QLatin1String("ftp link")
        || QTest::currentDataTag() == QLatin1String("file link"))
        QVERIFY2(log.contains(QStringLiteral("打印驱动链接不是网页地址")), qPrintable(log.all()));
}

// Registrations that must be ignored: a second tile for a taken id, a negative id and a null tile.
// Tile b is tried under 0 and -1 and so never joins the group, which `grouped` shows.
void TestDriverPage::group()
{
    ToolBtnGroup group;
    RichButton a(QString(), true);
    RichButton b(QString(), true);
    group.addButton(&a, 0);
    group.addButton(&b, 0); // the first tile keeps the id
    group.addButton(&b, -1);
    group.addButton(nullptr, 1);
    QVERIFY(a.grouped);
    QVERIFY(!b.grouped);
    QCOMPARE(group.button(0), &a);
    QCOMPARE(group.button(1), nullptr);
    QSignalSpy selected(&group, &ToolBtnGroup::selected);
    // The signal is emitted directly, as the tiles are never shown. A click on b, which is outside
    // the group, leaves the count at 0 and the id at -1; the click on a then brings them to 1 and
    // 0.
    emit b.clicked();
    QCOMPARE(selected.count(), 0);
    QCOMPARE(group.checkedId(), -1);
    emit a.clicked();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(group.checkedId(), 0);
}

NQP_TEST_MAIN(TestDriverPage)
#include "tst_driverpage.moc"
