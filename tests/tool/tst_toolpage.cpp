// The tools page: its tiles by account type and switches, the portal links
// over HTTPS, the framed and kept pages and the refresh hooks.
#include "support/ToolFixture.h"

#include "common/widgets/SearchLine.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpCommObject.h"
#include "platform/SystemHooks.h"
#include "print/SqlTableModel.h"
#include "tool/AutoFix.h"
#include "tool/ChildPrintWidget.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/ScanPrintWidget.h"
#include "tool/SignbackWidget.h"
#include "tool/ToolTiles.h"
#include "tool/ToolWidget.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Keeps the order of tiles(), which the tests compare along with the names.
QStringList tileNames(const ToolWidget &page)
{
    QStringList names;
    for (RichButton *tile : page.tiles())
        names << tile->objectName();
    return names;
}

// Gives nullptr when the page has no such tile. Callers pass the result straight to mouseClick, so
// the account type and switches that bring the tile must be set before the page is made.
RichButton *tileOf(const ToolWidget &page, const QString &name)
{
    for (RichButton *tile : page.tiles())
        if (tile->objectName() == name)
            return tile;
    return nullptr;
}

} // namespace

// Each test makes its own ToolWidget over a fresh fixture and drives it by tile clicks or by
// calling its slots. Links the page would open in the browser end up in opened, and pages are
// watched through QPointers, which show whether a page was kept, replaced or destroyed.
class TestToolPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    // Addresses handed to the browser hook since init(), in order.
    QList<QUrl> opened;

private slots:
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::clear();
        opened.clear();
        // Stands in for the browser: the address is recorded and reported as opened, so no test
        // starts a real one.
        SystemHooks::setOpenUrl([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void cleanup()
    {
        // The hook captures this test object and lives outside it, so it is dropped after each
        // test.
        SystemHooks::setOpenUrl({});
        fx.reset();
    }

    void tilesByAccountAndSwitches_data();
    void tilesByAccountAndSwitches();
    void portalAddresses_data();
    void portalAddresses();
    void portalOpensHttpOnly_data();
    void portalOpensHttpOnly();
    void framedPageReplacedAndDestroyed();
    void keptPagesStayAndResize();
    void pagesOfOtherAreas();
    void refreshHooksReachTheScanList();
};

void TestToolPage::tilesByAccountAndSwitches_data()
{
    QTest::addColumn<int>("accountType");
    QTest::addColumn<QList<int>>("switches");
    QTest::addColumn<QStringList>("names");
    // Follows from three tiles per row at 300 a row: 7 or 8 tiles fill three rows (900), 12 fill
    // four (1200).
    QTest::addColumn<int>("height");
    // The tiles that need neither a main account nor a switch, in display order. Each row's
    // expectation starts with them.
    const QStringList seven{"enterScanPrint", "slotSkyview",  "print_driver",    "billingInquiries",
                            "pick_area_find", "freight_find", "slotIDCardUpload"};
    QTest::newRow("sub-account, no switch") << 2 << QList<int>{} << seven << 900;
    QTest::newRow("type 0, switches off") << 0 << QList<int>{} << seven << 900;
    // Account type 1 adds group management; types 0 and 2 don't have it.
    QTest::newRow("main account") << 1 << QList<int>{} << seven + QStringList{"group_management"}
                                  << 900;
    // Seven, plus one for the main account, plus one for each of the four switches.
    QTest::newRow("all twelve") << 1 << QList<int>{1, 2, 3, 6}
                                << seven
                                       + QStringList{"group_management", "slotWaybillsGrab",
                                                     "slot_sign_back", "slotWeightConfirm",
                                                     "slotChildPrint"}
                                << 1200;
    // With the other optional tiles absent, the weighing tile moves up to directly follow the
    // seven.
    QTest::newRow("switch 1 off, 2 on")
        << 2 << QList<int>{2} << seven + QStringList{"slotWeightConfirm"} << 900;
    // None of these switches adds a tile.
    QTest::newRow("other switches alone") << 2 << QList<int>{0, 4, 5, 7, 8, 9, 10} << seven << 900;
}

void TestToolPage::tilesByAccountAndSwitches()
{
    QFETCH(int, accountType);
    QFETCH(QList<int>, switches);
    QFETCH(QStringList, names);
    QFETCH(int, height);
    // Account type and switches are set before the page is built, so its first layout already
    // reflects them.
    GlobalData::instance()->accountType = accountType;
    for (int s : switches)
        GlobalData::instance()->setFeature(s, true);

    ToolWidget page(fx->db());
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(tileNames(page), names);
    QCOMPARE(page.gridContent()->height(), height);
    // Three per row, no gap where a tile is missing.
    const QList<RichButton *> tiles = page.tiles();
    // Every third index starts a row. With seven tiles, 3 and 6 must lie below their predecessor
    // and line up with tile 0, while 1, 2, 4 and 5 continue to the right at the same height.
    for (int i = 1; i < tiles.size(); ++i) {
        if (i % 3 == 0) {
            QVERIFY2(tiles.at(i)->y() > tiles.at(i - 1)->y(),
                     qPrintable(tiles.at(i)->objectName()));
            QCOMPARE(tiles.at(i)->x(), tiles.first()->x());
        } else {
            QCOMPARE(tiles.at(i)->y(), tiles.at(i - 1)->y());
            QVERIFY(tiles.at(i)->x() > tiles.at(i - 1)->x());
        }
    }
    // The title and the description of the table.
    RichButton *scan = tileOf(page, "enterScanPrint");
    QCOMPARE(scan->titleLabel->text(), QString("扫描打印"));
    QCOMPARE(scan->subtitleLabel->text(), QString("扫描订单，打印运单"));
    // The tile may have no badge at all or a hidden one; both pass.
    QVERIFY(!scan->badgeLabel || !scan->badgeLabel->isVisible());
}

void TestToolPage::portalAddresses_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("opens");
    const QString portal = "https://portal.lingtu.example/";
    // The number after f100 picks the portal page. For range and freight, language 0 adds nothing
    // to the path, while 1 adds zh-TW and 2 adds en_US.
    QTest::newRow("range zh") << "pick_area_find" << 0 << "/kx_nqp_deliver/sendOrderWaybill/f100/0"
                              << portal + "range";
    QTest::newRow("range zh-TW") << "pick_area_find" << 1
                                 << "/kx_nqp_deliver/sendOrderWaybill/f100/0/zh-TW"
                                 << portal + "range?lang=zh-TW";
    QTest::newRow("range en") << "pick_area_find" << 2
                              << "/kx_nqp_deliver/sendOrderWaybill/f100/0/en_US"
                              << portal + "range?lang=en_US";
    QTest::newRow("freight zh") << "freight_find" << 0 << "/kx_nqp_deliver/sendOrderWaybill/f100/1"
                                << portal + "freight";
    QTest::newRow("freight en") << "freight_find" << 2
                                << "/kx_nqp_deliver/sendOrderWaybill/f100/1/en_US"
                                << portal + "freight?lang=en_US";
    // From here on the language is 1 or 2, yet the path has no language part: these three pages
    // are asked for alike in the languages tested.
    QTest::newRow("group en") << "group_management" << 2
                              << "/kx_nqp_deliver/sendOrderWaybill/f100/2" << portal + "department";
    QTest::newRow("bills zh-TW") << "billingInquiries" << 1
                                 << "/kx_nqp_deliver/sendOrderWaybill/f100/3"
                                 << "https://billing.lingtu.example/bills";
    QTest::newRow("skyview en") << "slotSkyview" << 2 << "/kx_nqp_deliver/sendOrderWaybill/f100/4"
                                << "https://skyview.lingtu.example/board";
}

void TestToolPage::portalAddresses()
{
    QFETCH(QString, tile);
    QFETCH(int, language);
    QFETCH(QString, path);
    QFETCH(QString, opens);
    // The group management tile exists for account type 1 only; without it tileOf would return
    // nullptr for that row.
    GlobalData::instance()->accountType = 1;
    GlobalData::instance()->language = language;
    ToolWidget page(fx->db());
    page.resize(1200, 800);
    page.show();
    // Clears what was sent while the page was set up, so the count at the end covers the click
    // alone.
    fx->gateway.clearRequests();
    QTest::mouseClick(tileOf(page, tile), Qt::LeftButton);
    // The address comes from the gateway's reply, so the browser hook is called some time after
    // the click.
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), QUrl(opens));
    const SandboxRequest request = fx->gateway.lastRequest();
    QCOMPARE(request.path, path);
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.tls);
    QVERIFY(request.body.isEmpty());
    QCOMPARE(request.header("token"), QByteArray("print-token"));
    QVERIFY(request.hasHeader("x-gray-flag"));
    QCOMPARE(fx->gateway.requestCount(), 1);
}

void TestToolPage::portalOpensHttpOnly_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Empty means that nothing may be opened.
    QTest::addColumn<QString>("opens");
    QTest::newRow("https") << QByteArray(
        R"({"success":true,"obj":"https://a.lingtu.example/x?y=1"})")
                           << "https://a.lingtu.example/x?y=1";
    QTest::newRow("http") << QByteArray(R"({"success":true,"obj":"http://a.lingtu.example/"})")
                          << "http://a.lingtu.example/";
    QTest::newRow("file") << QByteArray(R"({"success":true,"obj":"file:///etc/passwd"})") << "";
    // The raw string needs the delimiter j because the script address contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    QTest::newRow("script") << QByteArray(R"j({"success":true,"obj":"javascript:alert(1)"})j")
                            << "";
    // Without a scheme this is a relative address to QUrl, so it is refused although it looks like
    // a host.
    QTest::newRow("no scheme") << QByteArray(R"({"success":true,"obj":"a.lingtu.example/x"})")
                               << "";
    // The address is fine here; the refused success flag alone stops it.
    QTest::newRow("refused") << QByteArray(R"({"success":false,"obj":"https://a.lingtu.example/"})")
                             << "";
    // A missing success flag counts as a refusal.
    QTest::newRow("no success") << QByteArray(R"({"obj":"https://a.lingtu.example/"})") << "";
    QTest::newRow("not json") << QByteArray("<html>https://a.lingtu.example/</html>") << "";
}

void TestToolPage::portalOpensHttpOnly()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, opens);
    // For the refused rows QUrl(opens) is an empty address, which is what portalAddress must then
    // return.
    QCOMPARE(ToolTiles::portalAddress(reply), QUrl(opens));

    // The same reply from the gateway reaches the browser only as an http(s) link.
    fx->gateway.setFault("/kx_nqp_deliver/sendOrderWaybill/f100/4", SandboxFault::rawBody(reply));
    ToolWidget page(fx->db());
    page.requestObject()->setDeliverMalformedBodies(true);
    page.slotSkyview();
    // This shows that the request arrived, not that the reply was handled. Rows that open nothing
    // give no event to wait for, so a fixed 100 ms follows before the list is checked.
    QTRY_COMPARE(fx->gateway.requestCount("/kx_nqp_deliver/sendOrderWaybill/f100/4"), 1);
    QTest::qWait(100);
    QCOMPARE(opened, opens.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opens)});
}

void TestToolPage::framedPageReplacedAndDestroyed()
{
    ToolWidget page(fx->db());
    page.resize(1100, 700);
    page.show();
    QTest::mouseClick(tileOf(page, "print_driver"), Qt::LeftButton);
    QPointer<QWidget> frame = page.currentFramedPage();
    QVERIFY(frame);
    auto *toolFrame = qobject_cast<ToolWdt *>(frame.data());
    QVERIFY(toolFrame);
    // The driver page sits inside the frame's content widget, so it is destroyed along with its
    // frame.
    QPointer<QWidget> driver = toolFrame->widget();
    QVERIFY(driver);
    QCOMPARE(driver->parentWidget(), toolFrame->content());
    QCOMPARE(frame->size(), page.size());
    QVERIFY(frame->isVisible());

    // Opening it again replaces the open frame.
    page.print_driver();
    QPointer<QWidget> second = page.currentFramedPage();
    // At most one framed page is current: opening another puts a new frame in the place of the old
    // one.
    QVERIFY(second && second != frame);
    // Waited for, since the old frame and its page may be deleted later from the event loop.
    QTRY_VERIFY(!frame);
    QTRY_VERIFY(!driver);

    // "< 返回" destroys the frame and its page, after the click.
    QPointer<QWidget> secondDriver = qobject_cast<ToolWdt *>(second.data())->widget();
    QTest::mouseClick(qobject_cast<ToolWdt *>(second.data())->backButton(), Qt::LeftButton);
    // The page lets go of the frame at once, while the frame itself may live a little longer. Its
    // back button is part of it, and deleting it during that button's own click would pull the
    // object away from under the running handler.
    QVERIFY(!page.currentFramedPage());
    QTRY_VERIFY(!second);
    QTRY_VERIFY(!secondDriver);
    // The next click builds a new one.
    page.print_driver();
    QVERIFY(page.currentFramedPage());
}

void TestToolPage::keptPagesStayAndResize()
{
    // Brings the sign-back tile, which is clicked further down; it must be set before the page is
    // made.
    GlobalData::instance()->setFeature(GlobalData::Feature_SignBack, true);
    ToolWidget page(fx->db());
    page.resize(1000, 700);
    page.show();
    QTest::mouseClick(tileOf(page, "enterScanPrint"), Qt::LeftButton);
    ScanPrintWidget *scan = page.scanPrintPage();
    QVERIFY(scan && scan->isVisible());
    QCOMPARE(scan->size(), page.size());
    // Hidden by its back button, the same page comes back with what was typed.
    QTest::keyClicks(scan->scanLine()->findChild<QLineEdit *>(), "KX123");
    QTest::mouseClick(scan->backButton(), Qt::LeftButton);
    QVERIFY(!scan->isVisible());
    QTest::mouseClick(tileOf(page, "enterScanPrint"), Qt::LeftButton);
    // The same pointer means the page was only hidden, not built anew.
    QCOMPARE(page.scanPrintPage(), scan);
    QVERIFY(scan->isVisible());
    QCOMPARE(scan->scanLine()->text(), QString("KX123"));

    QTest::mouseClick(tileOf(page, "slot_sign_back"), Qt::LeftButton);
    SignbackWidget *signback = page.signbackPage();
    QVERIFY(signback && signback->isVisible());
    // Opens a framed page besides the two kept ones, so the resize below has both kinds to reach.
    page.print_driver();

    page.resize(1300, 900);
    // The pages are sized from the tools page's own resize, so all three must follow, not just the
    // one opened last.
    QCOMPARE(scan->size(), QSize(1300, 900));
    QCOMPARE(signback->size(), QSize(1300, 900));
    QCOMPARE(page.currentFramedPage()->size(), QSize(1300, 900));
    QCOMPARE(page.scrollArea()->geometry(), page.rect());
}

void TestToolPage::pagesOfOtherAreas()
{
    GlobalData::instance()->accountType = 1;
    // Together with account type 1 these switches give all twelve tiles, so each tile clicked
    // below exists.
    for (int s : {1, 2, 3, 6})
        GlobalData::instance()->setFeature(s, true);
    fx->db()->initDisplaySettings(true);
    ToolWidget page(fx->db());
    page.resize(1000, 700);
    page.show();

    // The weighing frame and the ID-upload page: made on the first click,
    // sized to the tools page, and the same page shown again after "返回".
    const int children = page.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    for (const char *tile : {"slotWeightConfirm", "slotIDCardUpload"})
        QTest::mouseClick(tileOf(page, tile), Qt::LeftButton);
    QPointer<QWidget> weighing = page.weighingPage().widget;
    QPointer<QWidget> idCard = page.idCardUploadPage().widget;
    QVERIFY(weighing && idCard);
    // The pages are held here as plain QWidget pointers, so their type is checked by its
    // meta-object name.
    QCOMPARE(QString(weighing->metaObject()->className()), QStringLiteral("QKXWeightConfirm"));
    QCOMPARE(QString(idCard->metaObject()->className()), QStringLiteral("QKXIDCardUpload"));
    QCOMPARE(weighing->size(), page.size());
    // Exactly two new direct children: each click made one page, and the tools page is its parent.
    QCOMPARE(page.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(),
             children + 2);
    weighing->hide();
    QTest::mouseClick(tileOf(page, "slotWeightConfirm"), Qt::LeftButton);
    // The second click shows the existing page instead of making another.
    QCOMPARE(page.weighingPage().widget.data(), weighing.data());
    QVERIFY(weighing->isVisible());
    weighing->hide();
    idCard->hide();

    // The child-print page: kept, its count emptied on every click.
    QTest::mouseClick(tileOf(page, "slotChildPrint"), Qt::LeftButton);
    auto *child = qobject_cast<ChildPrintWidget *>(page.childPrintPage().widget.data());
    QVERIFY(child && child->isVisible());
    QCOMPARE(child->size(), page.size());
    // Something must be in the field for the next click to empty it; the 4 below does the same for
    // clearChildCount(), which works without a click.
    child->countEdit()->setText("3");
    child->hide();
    QTest::mouseClick(tileOf(page, "slotChildPrint"), Qt::LeftButton);
    QCOMPARE(page.childPrintPage().widget.data(), child);
    QVERIFY(child->countEdit()->text().isEmpty());
    child->countEdit()->setText("4");
    page.clearChildCount();
    QVERIFY(child->countEdit()->text().isEmpty());

    // The grab page: kept, under its own object name.
    QTest::mouseClick(tileOf(page, "slotWaybillsGrab"), Qt::LeftButton);
    auto *grab = qobject_cast<GrabOrdersWidget *>(page.grabOrdersPage().widget.data());
    QVERIFY(grab && grab->isVisible());
    QCOMPARE(grab->objectName(), QString("GrabWidget"));
    // Both are callables stored beside the page, and both must be set once it exists.
    QVERIFY(page.grabOrdersPage().refresh && page.grabOrdersPage().resetEndTime);

    // The automatic repair: a framed page that goes when it asks to.
    page.print_driver();
    QPointer<QWidget> driverFrame = page.currentFramedPage();
    // The repair page takes the single framed place, so the driver frame goes just as when a frame
    // is reopened.
    page.fix_dev_bug();
    QPointer<QWidget> repair = page.currentFramedPage();
    QVERIFY(qobject_cast<AutoFix *>(repair.data()));
    QCOMPARE(repair->size(), page.size());
    QTRY_VERIFY(!driverFrame);
    // Emitted here in the page's stead. The tools page must let go of it at once; its deletion may
    // follow later.
    emit qobject_cast<AutoFix *>(repair.data())->return_src();
    QVERIFY(!page.currentFramedPage());
    QTRY_VERIFY(!repair);

    // A column change on one list page refreshes the others.
    page.enterScanPrint();
    // Rows written straight to the table stay unseen until the list reloads, so a count of 2
    // proves that the child page's signal reached the scan list.
    fx->addOrders(2, {}, "scan_order_waybill");
    emit child->updateHeaderSig();
    QCOMPARE(page.scanPrintPage()->model()->rowCount(), 2);
    // Two rows plus one gives 3, which the list can show only after another reload, this time
    // through the grab page's signal.
    fx->addOrders(1, {}, "scan_order_waybill", 2);
    emit grab->updateHeaderSig();
    QCOMPARE(page.scanPrintPage()->model()->rowCount(), 3);
}

void TestToolPage::refreshHooksReachTheScanList()
{
    ToolWidget page(fx->db());
    page.resize(1000, 700);
    page.show();
    page.refreshToolPages(); // no page yet: nothing to do
    page.enterScanPrint();
    ScanPrintWidget *scan = page.scanPrintPage();
    QCOMPARE(scan->model()->rowCount(), 0);
    fx->addOrders(3, {}, "scan_order_waybill");
    // The scan list was loaded while empty; three rows in the table appear in it only through this
    // refresh.
    page.refreshToolPages();
    QCOMPARE(scan->model()->rowCount(), 3);
    // A column setting changed on the scan page refreshes the other lists,
    // not its own (it reloaded itself), and makes none of them: they do not
    // exist yet.
    fx->addOrders(1, {}, "scan_order_waybill", 3);
    emit scan->updateHeaderSig();
    // The table now holds four rows, so staying at 3 shows that the scan page's own signal did not
    // reload it.
    QCOMPARE(scan->model()->rowCount(), 3);
    QVERIFY(!page.childPrintPage().widget);
    QVERIFY(!page.grabOrdersPage().widget);
    // The general refresh does include the scan list, and the 4 confirms that the extra row was
    // there all along.
    page.refreshToolPages();
    QCOMPARE(scan->model()->rowCount(), 4);
}

NQP_TEST_MAIN(TestToolPage)
#include "tst_toolpage.moc"
