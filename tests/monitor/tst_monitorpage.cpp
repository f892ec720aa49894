// The monitoring page against the sandbox gateway over HTTPS, driven as a
// clerk does: the first showing, date presets, number searches, the account
// choice, the route link during a running query, superseded queries and the
// time-out.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include "CatalogueScope.h"
#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/widgets/DateTimeCouple.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"
#include "communication/ListPage.h"
#include "communication/NetworkSecurity.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorRequests.h"
#include "monitor/MonitorResultViewer.h"
#include "monitor/MonitorSearchWidget.h"
#include "monitor/MonitorTiles.h"
#include "monitor/MonitorWidget.h"
#include "monitor/TracerouteDlg.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

namespace {

// Upper bound in milliseconds for the waits on the gateway. They return as soon as their condition
// holds, so only a failing test takes this long.
constexpr int kWait = 20000;

// A body that is no JSON object yields an empty object, so a malformed request fails the
// comparison of its fields.
QJsonObject bodyOf(const SandboxRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Closes route dialogs as they open and remembers what they showed.
class RouteDialogCloser : public QObject
{
public:
    // The timer also fires inside the event loop of a modal dialog, so a dialog can be read and
    // closed while the code that opened it is still waiting.
    RouteDialogCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<TracerouteDlg *>(QApplication::activeModalWidget());
            // Other modal widgets are left alone, and a route dialog not yet visible is tried
            // again at the next tick, 10 ms later.
            if (!dialog || !dialog->isVisible())
                return;
            // Counted before the dialog is closed, while its timeline surely still exists.
            rows << dialog->timeline()->view()->rows().size();
            dialog->close();
        });
        m_timer.start(10);
    }
    // One entry for each dialog closed, in the order they opened: the size tells how many opened,
    // the value how many timeline rows were shown.
    QList<int> rows;

private:
    QTimer m_timer;
};

// How the rewriting proxy changes the monitoring service's pages.
enum class OddShape {
    HugePageCount, // every page: "pages" 1e9
    NumbersNull    // every record: "waybillNo" null
};

} // namespace

// The test data table keeps its values as variants, which need the enum known as a metatype. The
// macro has to stand outside the namespace above.
Q_DECLARE_METATYPE(OddShape)

class TestMonitorPage : public QObject
{
    Q_OBJECT

private slots:
    void firstShowSendsOneQuery();
    void datePagesAreChained();
    void numberSearchInChunks();
    void tooManyNumbersSendNothing();
    void emptySearchRunsDateQuery();
    void accountKeys_data();
    void accountKeys();
    void departmentNamedWithAColon_data();
    void departmentNamedWithAColon();
    void pageSize_data();
    void pageSize();
    void timeoutSetting_data();
    void timeoutSetting();
    void routeClickDuringChain();
    void routeOfAWaybillNumberSentAsNumber();
    void newQueryDropsOldPages();
    void timeoutEndsBusyStateLateRowsAppear();
    void failedReplyKeepsRows();
    void lostPageIsAskedAgain();
    void brokenPageEndsWithAReport_data();
    void brokenPageEndsWithAReport();
    void oddShapesOfTheService_data();
    void oddShapesOfTheService();
    void statusChangeResetsChecks();
    void exceptionCategoryLists();
    void configuredMonitorHostCarriesToken();
};

// The page may be shown many times but queries by itself just once. It is asked twice before the
// reply is in and once after the query has ended, and only one request may reach the gateway.
void TestMonitorPage::firstShowSendsOneQuery()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QVERIFY(!page.accountCombo()); // type 0 chooses nothing
    page.queryOnFirstShow();
    page.queryOnFirstShow();
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    page.queryOnFirstShow();
    // Gives a wrongly started second query time to reach the gateway before the requests are
    // counted.
    QTest::qWait(50);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(1)), 1);
    QCOMPARE(fx.gateway().requestCount(), 1);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    const QDate today = Clock::now().date();
    // The default range runs from midnight three days ago to the last second of today, so it
    // touches four calendar days.
    QCOMPARE(body.value("inputTimeStart").toString(),
             today.addDays(-3).toString("yyyy-MM-dd") + " 00:00:00");
    QCOMPARE(body.value("inputTimeEnd").toString(), today.toString("yyyy-MM-dd") + " 23:59:59");
    // The two times are the whole body: without an account choice no account key is sent.
    QCOMPARE(body.size(), 2);
    QVERIFY(!fx.gateway().lastRequest().header("token").isEmpty());
    const int stored = fx.rowCount();
    // Fewer than 1,000 rows fit on one page of the service, which is why a single request is
    // enough; the lower bound keeps the counts below from passing on an almost empty list.
    QVERIFY(stored > 200 && stored < 1000);
    int tiles = 0;
    // The five tiles share out the stored rows: their numbers add up to the row count, so no row
    // is missing or counted twice.
    for (int id = 1; id <= 5; ++id)
        tiles += page.statusGroup()->button(id)->countText().toInt();
    QCOMPARE(tiles, stored);
    // The viewer shows its first page of 50 while the label gives the total of all stored rows.
    QCOMPARE(page.resultViewer()->model()->rowCount(), 50);
    QVERIFY(page.resultViewer()->totalLabel()->text().endsWith(QString::number(stored)));
}

// A 30-day range brings 3,000 rows in three pages of 1,000. Page 3 is requested last, so the test
// waits for it first and then for the end of the query.
void TestMonitorPage::datePagesAreChained()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QTest::mouseClick(page.dayGroup()->button(30), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // Leaves time for a request of page 4, which must not come.
    QTest::qWait(50);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(1)), 1);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(2)), 1);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(4)), 0);
    QCOMPARE(fx.rowCount(), 3000);
    // Every page asked for the same range.
    const QJsonObject first = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    QCOMPARE(bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(3))), first);
    // 3,000 rows at 50 a page make 60 pages in the viewer, unlike the three pages of the service.
    QCOMPARE(page.resultViewer()->pager()->totalPages(), 60u);
    QCOMPARE(page.statusGroup()->button(5)->countText(), QStringLiteral("450"));
}

// Numbers typed into the box are split into requests of at most 50, the default page size. All of
// them go to the path of page 1, so the bodies alone tell them apart.
void TestMonitorPage::numberSearchInChunks()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QStringList numbers;
    // Steps of 7 take numbers from 0 to 833, spread over the sandbox's waybills instead of one
    // unbroken run.
    for (int i = 0; i < 120; ++i)
        numbers << MonitorFixture::sandboxNumber(i * 7);
    page.searchBox()->lineEdit()->setText(numbers.join(QStringLiteral(", ")));
    QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    const QList<SandboxRequest> sent = fx.gateway().requests(MonitorFixture::queryPath(1));
    QCOMPARE(sent.size(), 3);
    QList<int> sizes;
    QStringList asked;
    for (const SandboxRequest &r : sent) {
        const QJsonArray chunk = bodyOf(r).value("waybillNos").toArray();
        sizes << chunk.size();
        for (const QJsonValue &n : chunk)
            asked << n.toString();
    }
    // 120 numbers give two full requests and a rest of 20, in this order.
    QCOMPARE(sizes, (QList<int>{50, 50, 20}));
    // Joined again, the chunks equal the typed list: none lost, doubled or moved.
    QCOMPARE(asked, numbers);
    QCOMPARE(fx.rowCount(), 120);
    // The tiles show the sums of the three replies.
    const int statusCount[5] = {
        fx.rowCount("waybill_status = '已揽收'"), fx.rowCount("waybill_status = '运输中'"),
        fx.rowCount("waybill_status = '派送中'"), fx.rowCount("waybill_status = '已签收'"),
        fx.rowCount("waybill_status = '异常件'")};
    // Button ids start at 1 and the array at 0, hence the shift by one.
    for (int id = 1; id <= 5; ++id)
        QCOMPARE(page.statusGroup()->button(id)->countText().toInt(), statusCount[id - 1]);
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
}

void TestMonitorPage::tooManyNumbersSendNothing()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // Rows stored beforehand make the clearing visible; without them the zero count further down
    // would prove nothing.
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(5)));
    MonitorWidget page(fx.db());
    QStringList numbers;
    // 1,001 is one more than the limit of 1,000 that the message names.
    for (int i = 0; i < 1001; ++i)
        numbers << MonitorFixture::sandboxNumber(i);
    page.searchBox()->lineEdit()->setText(numbers.join(QLatin1Char(' ')));
    // The box is modal, so its answer has to wait in the queue before the click.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(fx.gateway().requestCount(), 0);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QCOMPARE(DialogAnswers::shownBoxes().first().text,
             QStringLiteral("运单数量超过1000，请调整后再试！"));
    QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("提示"));
    QCOMPARE(fx.rowCount(), 0); // cleared before the count was checked
    // A refused search must not leave the page busy: the button stays usable and the time-out is
    // not running.
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
    QVERIFY(!page.timeoutTimer()->isActive());
}

void TestMonitorPage::emptySearchRunsDateQuery()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    // Choosing 7 days first gives the empty search a range to repeat that differs from the three
    // days of the first showing.
    QTest::mouseClick(page.dayGroup()->button(7), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // Drops the request of the preset, so that the count of 1 below belongs to the search alone.
    fx.gateway().clearRequests();
    page.searchBox()->lineEdit()->setText(QStringLiteral("   "));
    QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(1)), 1);
    const QJsonObject body = bodyOf(fx.gateway().lastRequest());
    QCOMPARE(body.value("inputTimeStart").toString(),
             Clock::now().date().addDays(-7).toString("yyyy-MM-dd") + " 00:00:00");
}

// Each row sets the account type and permissions, the combo item to choose, the single account key
// expected in the request and the items the combo must list. An empty key means that none is sent;
// index -1 goes with a page that has no combo.
void TestMonitorPage::accountKeys_data()
{
    QTest::addColumn<int>("accountType");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QStringList>("items");
    // The order matters, as the rows choose by index: all accounts, the own one, then each
    // department followed by its users.
    const QStringList all{
        "全部", "本账号", "华南业务部", "华南业务部:zhangsan", "华南业务部:lisi", "华东业务部"};
    // Without the entry for all accounts and the other department everything moves up by one: lisi
    // is item 4 above and item 3 here.
    const QStringList own{"本账号", "华南业务部", "华南业务部:zhangsan", "华南业务部:lisi"};
    // The permission string is read by position, counted from 0: this one has its "1" at position
    // 6, the next at position 7.
    const QString p6 = QStringLiteral("000000100000");
    const QString p7 = QStringLiteral("000000010000");
    QTest::newRow("main, all") << 1 << "000000000000" << 0 << "" << QJsonValue() << all;
    QTest::newRow("main, own account")
        << 1 << "000000000000" << 1 << "isLoginUser" << QJsonValue(1) << all;
    QTest::newRow("main, department")
        << 1 << "000000000000" << 2 << "deptRelateCode" << QJsonValue("D001") << all;
    QTest::newRow("main, user") << 1 << "000000000000" << 3 << "orderUserId" << QJsonValue("u1001")
                                << all;
    QTest::newRow("main, other department")
        << 1 << "000000000000" << 5 << "deptRelateCode" << QJsonValue("D002") << all;
    QTest::newRow("sub 6, all") << 2 << p6 << 0 << "" << QJsonValue() << all;
    QTest::newRow("sub 6, user") << 2 << p6 << 4 << "orderUserId" << QJsonValue("u1002") << all;
    QTest::newRow("sub 7, own account") << 2 << p7 << 0 << "isLoginUser" << QJsonValue(1) << own;
    QTest::newRow("sub 7, department")
        << 2 << p7 << 1 << "deptRelateCode" << QJsonValue("D001") << own;
    QTest::newRow("sub 7, user") << 2 << p7 << 3 << "orderUserId" << QJsonValue("u1002") << own;
    // A sub-account with neither permission gets no combo, and its query carries no account key.
    QTest::newRow("sub without permission")
        << 2 << "000000000000" << -1 << "" << QJsonValue() << QStringList();
}

void TestMonitorPage::accountKeys()
{
    QFETCH(int, accountType);
    QFETCH(QString, permissions);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QStringList, items);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    GlobalData *global = GlobalData::instance();
    // The account data is set before the page is built and the combo filled from it.
    global->accountType = accountType;
    global->setDataPermissions(permissions);
    global->setDepartments({{"D001", "华南业务部", {{"u1001", "zhangsan"}, {"u1002", "lisi"}}},
                            {"D002", "华东业务部", {}}});
    MonitorWidget page(fx.db());
    page.fillAccountComboBox(QStringLiteral("D001"));
    if (items.isEmpty()) {
        QVERIFY(!page.accountCombo());
        page.slotDeliverDaySelected(3);
    } else {
        QComboBox *combo = page.accountCombo();
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, items);
        // The own account is preselected wherever it stands in the list: item 1 of the long list,
        // item 0 of the short one.
        QCOMPARE(combo->currentText(), QStringLiteral("本账号"));
        QCOMPARE(fx.gateway().requestCount(), 0); // filling sends nothing
        // Choosing an item re-runs the date query at once (the current
        // item again through the day preset).
        if (combo->currentIndex() == index)
            page.slotDeliverDaySelected(3);
        else
            combo->setCurrentIndex(index);
    }
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(1)), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QJsonObject body = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    // With the time range taken out, the account key must be all that is left of the body.
    body.remove("inputTimeStart");
    body.remove("inputTimeEnd");
    if (key.isEmpty())
        QCOMPARE(body, QJsonObject());
    else
        QCOMPARE(body, (QJsonObject{{key, value}}));
    // The sandbox answered with that account's rows only.
    if (key == QLatin1String("orderUserId"))
        QVERIFY(fx.rowCount() > 0);
}

// A department whose name holds ":" (the combo shows a sub-account as
// "department:name") is asked for as the department, in every language: the
// item's kind decides, never its text.
void TestMonitorPage::departmentNamedWithAColon_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << int(GlobalData::Language_SimplifiedChinese);
    QTest::newRow("中文繁体") << int(GlobalData::Language_TraditionalChinese);
    QTest::newRow("English") << int(GlobalData::Language_English);
}

void TestMonitorPage::departmentNamedWithAColon()
{
    QFETCH(int, language);
    // Declared before the page is built, so that its texts come from the chosen language; it stays
    // in force to the end of the test.
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    GlobalData *global = GlobalData::instance();
    global->accountType = 1;
    global->setDataPermissions(QStringLiteral("000000000000"));
    // The second name looks like "department:name" although it is a department without users.
    // Splitting the text at the colon would take it for a sub-account.
    global->setDepartments(
        {{"D001", "华南业务部", {{"u1001", "zhangsan"}}}, {"D002", "华东:二部", {}}});
    MonitorWidget page(fx.db());
    page.fillAccountComboBox(QStringLiteral("D001"));
    QComboBox *combo = page.accountCombo();
    QVERIFY(combo);
    const int department = combo->findText(QStringLiteral("华东:二部"));
    // findText gives -1 when nothing matches. Item 0 is ruled out as well, being the entry for all
    // accounts.
    QVERIFY(department > 0);
    combo->setCurrentIndex(department);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(1)), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QJsonObject body = bodyOf(fx.gateway().lastRequest(MonitorFixture::queryPath(1)));
    body.remove("inputTimeStart");
    body.remove("inputTimeEnd");
    QCOMPARE(body, (QJsonObject{{"deptRelateCode", "D002"}}));
    // The department's waybills (every fourth of the sandbox's) and no
    // other, counted on the tiles.
    const int stored = fx.rowCount();
    QVERIFY(stored > 0);
    // substr counts from 1, so position 3 skips the two letters in front of the digits. Every
    // stored number has to leave the remainder 3.
    QCOMPARE(fx.rowCount("cast(substr(waybill_no, 3) as integer) % 4 = 3"), stored);
    int tiles = 0;
    for (int id = 1; id <= 5; ++id)
        tiles += page.statusGroup()->button(id)->countText().toInt();
    QCOMPARE(tiles, stored);
    // The departments live in the shared instance and would otherwise be there for the next test.
    global->setDepartments({});
}

// Sizes outside the accepted range and values of another type fall back to 50, while 10 and 100
// are taken as they are. The text "20" is refused although its number would fit.
void TestMonitorPage::pageSize_data()
{
    QTest::addColumn<QJsonValue>("configured");
    QTest::addColumn<int>("used");
    QTest::newRow("5") << QJsonValue(5) << 50;
    QTest::newRow("101") << QJsonValue(101) << 50;
    QTest::newRow("text") << QJsonValue("20") << 50;
    QTest::newRow("10") << QJsonValue(10) << 10;
    QTest::newRow("100") << QJsonValue(100) << 100;
}

void TestMonitorPage::pageSize()
{
    QFETCH(QJsonValue, configured);
    QFETCH(int, used);
    MonitorFixture fx(true, QJsonObject{{"pageSize", configured}});
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QCOMPARE(page.pageSize(), used);
    QCOMPARE(page.resultViewer()->pageSize(), used);
    QStringList numbers;
    // One number more than fits in a request forces a second one: a size of 10 gives 11 numbers,
    // sent as 10 and 1.
    for (int i = 0; i < used + 1; ++i)
        numbers << MonitorFixture::sandboxNumber(i);
    page.slotStartSearch(numbers);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    const QList<SandboxRequest> sent = fx.gateway().requests(MonitorFixture::queryPath(1));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(bodyOf(sent.first()).value("waybillNos").toArray().size(), used);
    // The same setting limits the viewer: it lists a full page and leaves the one row over for the
    // next.
    QCOMPARE(page.resultViewer()->model()->rowCount(), used);
}

void TestMonitorPage::timeoutSetting_data()
{
    QTest::addColumn<QJsonValue>("configured");
    QTest::addColumn<int>("interval");
    // An undefined value marks the row in which the key is left out of the configuration
    // altogether.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 10000;
    QTest::newRow("0") << QJsonValue(0) << 10000; // would fire without end
    QTest::newRow("negative") << QJsonValue(-5) << 10000;
    // A number written as text is not converted; the default of 10 seconds applies.
    QTest::newRow("text") << QJsonValue("3000") << 10000;
    QTest::newRow("250") << QJsonValue(250) << 250;
}

void TestMonitorPage::timeoutSetting()
{
    QFETCH(QJsonValue, configured);
    QFETCH(int, interval);
    // The page size keeps the monitor section present, so the row "absent" lacks the one key and
    // not the section.
    QJsonObject monitor{{"pageSize", 20}};
    if (!configured.isUndefined())
        monitor.insert("timeout", configured);
    MonitorFixture fx(false, monitor);
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    QCOMPARE(page.timeoutTimer()->interval(), interval);
    // The timer repeats, so the page itself has to stop it; an interval of 0 would keep firing.
    QVERIFY(!page.timeoutTimer()->isSingleShot());
}

void TestMonitorPage::routeClickDuringChain()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    fx.state()["notificationMsg"] = QStringLiteral("受天气影响，部分地区派送将延迟");
    // Holding page 2 back for 600 ms keeps the query running while the route link is clicked.
    fx.gateway().setFault(MonitorFixture::queryPath(2), SandboxFault::delay(600));
    MonitorWidget page(fx.db());
    page.resize(1400, 800);
    page.show();
    // The cells need a laid-out window, or the rectangle of the link would give no place to click.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Must exist before the click, as nothing else would close the modal dialog.
    RouteDialogCloser closer;
    page.slotDeliverDaySelected(30);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(2)), 1, kWait);
    QVERIFY(page.isQueryRunning());
    // The clerk clicks the route link of the first row.
    MonitorResultViewer *viewer = page.resultViewer();
    // Column 16 of the viewer holds the route link.
    const QModelIndex link = viewer->model()->index(0, 16);
    // The link can lie outside the visible part of the table; the click is aimed inside the
    // viewport, so it has to be scrolled there first.
    viewer->view()->scrollTo(link);
    QTest::mouseClick(viewer->view()->viewport(), Qt::LeftButton, {},
                      viewer->view()->visualRect(link).center());
    QTRY_COMPARE_WITH_TIMEOUT(closer.rows.size(), 1, kWait);
    QCOMPARE(closer.rows.first(), 2); // the newest waybill is collected: two events
    // The route request is a bare JSON array with the one waybill number, which the viewer shows
    // in column 2.
    const QJsonDocument routeBody =
        QJsonDocument::fromJson(fx.gateway().lastRequest(MonitorFixture::routePath()).body);
    QCOMPARE(routeBody.array(), (QJsonArray{viewer->model()->index(0, 2).data().toString()}));
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // Page 3 asked once and all 3,000 rows stored: the route request and its dialog neither broke
    // the chain nor repeated a page.
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 1);
    QCOMPARE(fx.rowCount(), 3000);
}

// A route reply that names its waybill as a JSON number still opens the
// route; one that names none opens nothing.
void TestMonitorPage::routeOfAWaybillNumberSentAsNumber()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorWidget page(fx.db());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.slotDeliverDaySelected(30);
    // The list has to be complete first, so that the later waits for an idle page are about the
    // route requests.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    RouteDialogCloser closer;
    MonitorResultViewer *viewer = page.resultViewer();
    const QModelIndex link = viewer->model()->index(0, 16);
    // The rectangle is worked out anew for each click, as the view may have scrolled in between.
    const auto click = [&] {
        viewer->view()->scrollTo(link);
        QTest::mouseClick(viewer->view()->viewport(), Qt::LeftButton, {},
                          viewer->view()->visualRect(link).center());
    };
    // Makes a fault that swaps the waybill number in the first route record. Qt's JSON objects and
    // arrays are values, so each changed copy is put back into its parent, from the record
    // outwards. The value is captured by copy because the fault runs later, when the reply is
    // made.
    const auto waybillAs = [](const QJsonValue &value) {
        return SandboxFault::rewritten([value](QJsonObject &reply) {
            QJsonObject obj = reply.value("obj").toObject();
            QJsonArray list = obj.value("barRecordList").toArray();
            QJsonObject first = list.at(0).toObject();
            first.insert("waybillNo", value);
            list.replace(0, first);
            obj.insert("barRecordList", list);
            reply.insert("obj", obj);
        });
    };
    // Twelve digits exceed a 32-bit integer but are exact in a double, so a conversion through int
    // would damage the number.
    fx.gateway().setFault(MonitorFixture::routePath(), waybillAs(double(123456789012)));
    click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.rows.size(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    fx.gateway().setFault(MonitorFixture::routePath(), waybillAs(QJsonValue::Null));
    // The first click has already made a route request, so the second is recognised by the count
    // going up by one.
    const int routes = fx.gateway().requestCount(MonitorFixture::routePath());
    click();
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::routePath()), routes + 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // A route dialog would open from a posted call, after the reply.
    QCoreApplication::processEvents();
    // Still the one dialog of the first click; a second entry would mean that the reply without a
    // number opened one too.
    QCOMPARE(closer.rows.size(), 1);
}

void TestMonitorPage::newQueryDropsOldPages()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // Page 2 of the first query is under way for 500 ms, long enough for the search to overtake
    // it.
    fx.gateway().setFault(MonitorFixture::queryPath(2), SandboxFault::delay(500));
    MonitorWidget page(fx.db());
    page.slotDeliverDaySelected(30);
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(2)), 1, kWait);
    const QStringList numbers{MonitorFixture::sandboxNumber(2999),
                              MonitorFixture::sandboxNumber(2998),
                              MonitorFixture::sandboxNumber(5)};
    page.slotStartSearch(numbers);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // Wait for the old page 2 to come in, then look.
    QTest::qWait(800);
    // Only the searched rows are left: page 1 of the old query was cleared, and its late page 2
    // would have added up to 1,000 more.
    QCOMPARE(fx.rowCount(), 3);
    QStringList stored = fx.column("select waybill_no from logistics_monitor");
    // The order in which rows are stored is not part of the check, so both lists are sorted.
    std::sort(stored.begin(), stored.end());
    QStringList expected = numbers;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(stored, expected);
    // The late page must not carry the old chain on to page 3 either.
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 0);
}

void TestMonitorPage::timeoutEndsBusyStateLateRowsAppear()
{
    // The time-out of 150 ms is far shorter than the reply's delay of 900 ms, so it strikes first.
    MonitorFixture fx(true, QJsonObject{{"timeout", 150}});
    QVERIFY(fx.isValid());
    fx.gateway().setFault(MonitorFixture::queryPath(1), SandboxFault::delay(900));
    MonitorWidget page(fx.db());
    QCOMPARE(page.timeoutTimer()->interval(), 150);
    // The trailing comma leaves an empty part behind it, which must not count as a second number.
    page.searchBox()->lineEdit()->setText(MonitorFixture::sandboxNumber(1) + QLatin1Char(','));
    QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
    QVERIFY(!page.searchBox()->searchButton()->isEnabled());
    // The limit of 700 ms lies below the delay of 900 ms: the button can only have come back
    // through the time-out, not through the reply.
    QTRY_VERIFY_WITH_TIMEOUT(page.searchBox()->searchButton()->isEnabled(), 700);
    QCOMPARE(fx.rowCount(), 0);
    // The time-out ends the busy state but does not give up the request: its row is still stored
    // and shown.
    QTRY_COMPARE_WITH_TIMEOUT(fx.rowCount(), 1, kWait);
    QTRY_VERIFY(!page.timeoutTimer()->isActive());
    QCOMPARE(page.resultViewer()->model()->rowCount(), 1);
}

// A page that keeps failing is asked again kPageRetries times; then the
// chain ends, the rows of the pages before stay, and the clerk is told that
// the list is not whole.
void TestMonitorPage::failedReplyKeepsRows()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    // The pause is a setting shared by all pages, shortened to keep the test quick and put back to
    // 0 at the end.
    MonitorRequests::setRetryPauseMs(20);
    DialogAnswers::clear();
    // Set without a number of times, the fault meets each repeated request as well, so the retries
    // run out.
    fx.gateway().setFault(MonitorFixture::queryPath(2), SandboxFault::failure("E500", "忙"));
    MonitorWidget page(fx.db());
    ClientLogCapture log;
    DialogAnswers::queueMessageBox(0);
    page.slotDeliverDaySelected(30);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QCOMPARE(fx.rowCount(), 1000); // page 1 stays, the chain ends
    // The first request and its repeats are counted together: with two retries this would be 3.
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(2)),
             1 + MonitorRequests::kPageRetries);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 0);
    QVERIFY(log.contains(QStringLiteral("[响应] JSON数据格式异常.")));
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QVERIFY(DialogAnswers::shownBoxes().first().text.contains(QStringLiteral("列表不完整")));
    // The second half lets page 1 itself fail, by a closed connection instead of an error reply,
    // which is logged with another message.
    fx.gateway().setFault(MonitorFixture::queryPath(1), SandboxFault::dropConnection());
    DialogAnswers::queueMessageBox(0);
    page.slotDeliverDaySelected(3);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QVERIFY(log.contains(QStringLiteral("网络异常，")));
    // Each of the two queries reports once, however many of its requests failed.
    QCOMPARE(DialogAnswers::shownBoxes().size(), 2);
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
    MonitorRequests::setRetryPauseMs(0);
}

// A page lost once (the connection closed, a refusal) is asked again after
// the pause, and the query lists all its rows.
void TestMonitorPage::lostPageIsAskedAgain()
{
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorRequests::setRetryPauseMs(20);
    DialogAnswers::clear();
    // The fault is used up by the first request for page 2, so the repeat gets the real page.
    fx.gateway().setFault(MonitorFixture::queryPath(2), SandboxFault::dropConnection().times(1));
    MonitorWidget page(fx.db());
    page.slotDeliverDaySelected(30);
    // Page 3 is reached only if the repeat of page 2 succeeded; waiting for it first keeps the
    // pause before the repeat out of the check for an idle page.
    QTRY_COMPARE_WITH_TIMEOUT(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    MonitorRequests::setRetryPauseMs(0);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(2)), 2);
    QCOMPARE(fx.rowCount(), 3000);
    // A loss made good by the repeat is no matter for the clerk, so no box appears.
    QCOMPARE(DialogAnswers::shownBoxes().size(), 0);
}

// A page whose "f00Bos" lacks its page count or its list would end the
// query as if it were the last one: it is asked again and then reported.
void TestMonitorPage::brokenPageEndsWithAReport_data()
{
    // Every body says success and carries no error code, so only its shape can give it away.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("pages missing")
        << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f00Bos":{"lists":[]}}})");
    QTest::newRow("pages null")
        << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f00Bos":{"pages":null,"lists":[]}}})");
    // The page count is good here, but the rows come as an object with the key "0" instead of an
    // array.
    QTest::newRow("lists an object")
        << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f00Bos":{"pages":3,"lists":{"0":{"waybillNo":"KX1"}}}}})");
    QTest::newRow("lists missing")
        << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":{"f00Bos":{"pages":3}}})");
    QTest::newRow("no f00Bos")
        << QByteArray(R"({"success":true,"errorCode":"","errorMessage":"","obj":{}})");
}

void TestMonitorPage::brokenPageEndsWithAReport()
{
    QFETCH(QByteArray, body);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorRequests::setRetryPauseMs(20);
    DialogAnswers::clear();
    fx.gateway().setFault(MonitorFixture::queryPath(2), SandboxFault::rawBody(body));
    MonitorWidget page(fx.db());
    DialogAnswers::queueMessageBox(0);
    page.slotDeliverDaySelected(30);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    MonitorRequests::setRetryPauseMs(0);
    // A broken shape uses up the same number of repeats as a refused or lost page.
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(2)),
             1 + MonitorRequests::kPageRetries);
    QCOMPARE(fx.gateway().requestCount(MonitorFixture::queryPath(3)), 0);
    // The 1,000 rows of page 1 stay, although the query ended early.
    QCOMPARE(fx.rowCount(), 1000);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
}

// The sandbox's own pages of a 30-day query (3,000 records, pages of 1,000),
// changed by the rewriting proxy. A page count of 1e9 ends at the first
// empty page and says the list is not whole; records without a waybill
// number are left out, and the clerk is told how many.
void TestMonitorPage::oddShapesOfTheService_data()
{
    QTest::addColumn<OddShape>("shape");
    QTest::addColumn<QList<int>>("asked"); // requests of pages 1 to 4
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("box"); // the one box shown
    // A page whose "lists" is not an array: brokenPageEndsWithAReport.
    QTest::newRow("page count 1e9") << OddShape::HugePageCount << QList<int>{1, 1, 1, 1} << 3000
                                    << QStringLiteral("列表不完整");
    // The page count is untouched, so page 4 is not asked for. All 3,000 records lack their
    // number, and none is stored.
    QTest::newRow("waybill numbers null") << OddShape::NumbersNull << QList<int>{1, 1, 1, 0} << 0
                                          << listRowsWithoutKeyText(3000);
}

void TestMonitorPage::oddShapesOfTheService()
{
    QFETCH(OddShape, shape);
    QFETCH(QList<int>, asked);
    QFETCH(int, rows);
    QFETCH(QString, box);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    MonitorRequests::setRetryPauseMs(20);
    DialogAnswers::clear();
    // The path is a pattern with places for page and row count, so one rule changes the replies
    // for all pages of the query.
    QVERIFY(rewriteReplies(
        fx.gateway(), "POST", QStringLiteral("/kx_nqp_transportation/tlWaybillBarRecord/f13/{page}/{rows}"),
        [shape](const SandboxRequest &, QJsonObject &envelope) {
            editObjectAt(envelope, {"obj", "f00Bos"}, [&](QJsonObject &f00Bos) {
                switch (shape) {
                case OddShape::HugePageCount:
                    f00Bos.insert("pages", 1e9);
                    break;
                case OddShape::NumbersNull: {
                    QJsonArray lists = f00Bos.value("lists").toArray();
                    for (int i = 0; i < lists.size(); ++i) {
                        QJsonObject record = lists.at(i).toObject();
                        // A default QJsonValue is JSON null: the key stays in the record but has
                        // no value.
                        record.insert("waybillNo", QJsonValue());
                        // The record is a copy, so it has to be put back into the array, as the
                        // array is into its parent below.
                        lists.replace(i, record);
                    }
                    f00Bos.insert("lists", lists);
                    break;
                }
                }
            });
        }));
    MonitorWidget page(fx.db());
    DialogAnswers::queueMessageBox(0);
    page.slotDeliverDaySelected(30);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    // The box is waited for separately, since it need not be there at the moment the query stops
    // running.
    QTRY_COMPARE_WITH_TIMEOUT(DialogAnswers::shownBoxes().size(), 1, kWait);
    // Time for a second box or one more page request, either of which would break the counts
    // below.
    QTest::qWait(100);
    MonitorRequests::setRetryPauseMs(0);
    QList<int> requests;
    for (int p = 1; p <= 4; ++p)
        requests << fx.gateway().requestCount(MonitorFixture::queryPath(p));
    QCOMPARE(requests, asked);
    QCOMPARE(fx.rowCount(), rows);
    // Covers both a null and an empty number, so neither may have been stored.
    QCOMPARE(fx.rowCount("ifnull(waybill_no, '') = ''"), 0);
    QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
    QVERIFY2(DialogAnswers::shownBoxes().first().text.contains(box),
             qPrintable(DialogAnswers::shownBoxes().first().text));
    QVERIFY(page.searchBox()->searchButton()->isEnabled());
}

void TestMonitorPage::statusChangeResetsChecks()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    // 150 rows are three pages of the viewer, so that checking them all reaches beyond the page on
    // show.
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(150)));
    MonitorWidget page(fx.db());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MonitorResultViewer *viewer = page.resultViewer();
    // The rows went straight into the database, so the viewer has to be told to read them.
    viewer->queryPage(0, 0, QString(), 0);
    QHeaderView *header = viewer->header();
    // Five pixels into the first section, at half the header's height, lies its check box.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    // One click on the header marks all 150 stored rows, not just the 50 listed.
    QCOMPARE(fx.rowCount("select_status = 1"), 150);
    QTest::mouseClick(page.statusGroup()->button(2), Qt::LeftButton);
    // Choosing another tile takes the marks off every row, also those the new list does not show;
    // otherwise hidden rows would stay selected.
    QCOMPARE(fx.rowCount("select_status = 1"), 0);
    QVERIFY(!viewer->header()->isChecked());
    QCOMPARE(viewer->model()->index(0, 12).data().toString(), QStringLiteral("运输中"));
    QVERIFY(page.statusGroup()->button(2)->isSelected());
}

void TestMonitorPage::exceptionCategoryLists()
{
    MonitorFixture fx(false);
    QVERIFY(fx.isValid());
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(150)));
    MonitorWidget page(fx.db());
    MonitorStatusWidget *tile = page.statusGroup()->button(5);
    // The page is never shown, so isVisible would be false for everything. isVisibleTo asks
    // whether the button would appear if its tile did.
    QVERIFY(tile->detailButton()->isVisibleTo(tile));
    QVERIFY(
        !page.statusGroup()->button(1)->detailButton()->isVisibleTo(page.statusGroup()->button(1)));
    tile->slotCliecked();
    // The expected count is taken from the database by the same category code and status; two
    // blanks follow the number.
    QCOMPARE(tile->popup()->counters()[1]->text(),
             QStringLiteral("%1  ").arg(
                 fx.rowCount("barOptCode = '99A' and waybill_status = '异常件'")));
    QTest::mouseClick(tile->popup()->categoryButtons()[1], Qt::LeftButton);
    // Choosing a category selects its tile too, although the tile itself was not clicked.
    QVERIFY(tile->isSelected());
    const int rows = page.resultViewer()->model()->rowCount();
    // The model holds one page at most, so this equality also relies on the category having no
    // more than 50 of the 150 sample rows.
    QCOMPARE(rows, fx.rowCount("barOptCode = '99A' and waybill_status = '异常件'"));
    for (int r = 0; r < rows; ++r)
        QCOMPARE(page.resultViewer()->model()->index(r, 12).data().toString(),
                 QStringLiteral("异常件"));
    tile->slottoclose();
}

void TestMonitorPage::configuredMonitorHostCarriesToken()
{
    // The monitoring service named by its host name while the gateway is
    // named by its address: a configured address, so the token goes with it.
    MonitorFixture probe;
    QVERIFY(probe.isValid());
    // Same gateway and port under the name localhost: to the token rule this is a different host.
    const QString other =
        QStringLiteral("https://localhost:%1/kx_nqp_transportation/tlWaybillBarRecord")
            .arg(probe.gateway().port());
    QVERIFY(NetworkSecurity::mayCarryToken(QUrl(probe.gateway().url("/x"))));
    // Before the new configuration is loaded the name is unknown, so the token would be held back.
    // This shows that the later change comes from the configuration.
    QVERIFY(!NetworkSecurity::mayCarryToken(QUrl(other + "/f13/1/1000")));
    // The test certificate has to be named again, since the page talks to the gateway over HTTPS
    // under the new configuration as well.
    JsonConfig::instance()->load(writeTestConfig(
        probe.appDir().path(),
        QJsonObject{{"public", QJsonObject{{"host", probe.gateway().baseUrl()},
                                           {"caCertificates",
                                            QJsonArray{SandboxGateway::testCertificateFile()}}}},
                    {"monitor", QJsonObject{{"host_url", other}}}}));
    QVERIFY(NetworkSecurity::mayCarryToken(QUrl(other + "/f13/1/1000")));
    // Configuring the host does not open it for every address: plain HTTP on another port is still
    // refused.
    QVERIFY(!NetworkSecurity::mayCarryToken(QUrl("http://localhost:1/f13")));
    MonitorWidget page(probe.db());
    // The page is built after the load and so takes its address from the new configuration.
    QCOMPARE(page.monitorUrl(), other);
    page.slotDeliverDaySelected(3);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isQueryRunning(), kWait);
    QCOMPARE(probe.gateway().lastRequest(MonitorFixture::queryPath(1)).header("token"),
             QByteArray("monitor-session"));
    // Rows in the database prove that the query under the host name was answered, not merely sent.
    QVERIFY(probe.rowCount() > 0);
}

// Creates the QApplication that the widgets and the event-driven waits above depend on.
QTEST_MAIN(TestMonitorPage)
#include "tst_monitorpage.moc"
