// The grab-orders page driven as a clerk drives it, against the sandbox
// gateway over HTTPS and the encrypted user file.
#include "support/GrabFixture.h"
#include "GatewayHearing.h"
#include "support/ToolFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

#include "CatalogueScope.h"
#include "ChinaNoon.h"
#include "WaitBounds.h"
#include "ReplyRewriter.h"
#include "common/GlobalData.h"
#include "communication/ListPage.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/SearchLine.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "platform/Clock.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "printer/PrintBillDialog.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/GrabQueryWidget.h"
#include "tool/GrabWork.h"

namespace {

// Common start of the paths that list orders. The page number and the page size follow it, so the
// first page of a run is kOrders + "/1/20". Faults and request counts for one page need that full
// path.
const QString kOrders = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo");

// Counts by path prefix, since each page of a run has a path of its own. Repeated tries count as
// well: 45 orders in pages of 20 give 3 when nothing is asked twice.
int ordersAsked(SandboxGateway &gw)
{
    int n = 0;
    for (const SandboxRequest &r : gw.requests())
        n += r.path.startsWith(kOrders) ? 1 : 0;
    return n;
}

// A page with its rules loaded.
std::unique_ptr<GrabOrdersWidget> openPage(GrabFixture &f)
{
    auto page = std::make_unique<GrabOrdersWidget>(f.db());
    // Short pauses between tries, so that the tests which use up the retries finish well inside
    // their 20 second waits.
    page->controller->worker()->setRetryPauses(10, 20);
    // 50 rows a page (the table read the stored display settings).
    if (displayColumnFlags.isEmpty())
        displayColumnFlags = {50};
    // The last entry is the number of rows on a page. It is set after the page is built because
    // building it reads the stored settings over the global list, and last() needs a list that is
    // not empty, hence the check before it. The paging tests count on 50: 120 rows make pages of
    // 50, 50 and 20.
    displayColumnFlags.last() = 50;
    page->resize(1400, 900);
    // The rules come over HTTPS, so the combo fills while the event loop runs. If they do not come
    // in time the caller gets null and its own QVERIFY(page) ends the test.
    if (!QTest::qWaitFor([&] { return page->ruleCombo->count() > 0; }, 20000))
        return nullptr;
    return page;
}

// Rows of grab_order_waybill straight into the user file: count rows, every
// third one abroad, order times from base back by a minute each.
void addRows(GrabFixture &f, int count, const QDateTime &base)
{
    // Row 0 is the newest and abroad and has two parcels. With 120 rows, 40 are abroad (i % 3 ==
    // 0) and 30 have two parcels (i % 4 == 0), so the parcels come to 120 + 30 = 150. The tests
    // below take their expected counters from these numbers. A failed QVERIFY marks the test as
    // failed but returns from this helper alone.
    QSqlQuery q(f.db()->userDatabase());
    q.prepare("insert into grab_order_waybill (waybill_no, order_id, commit_time, create_time, "
              "waybill_order_flow, parcel_quantity, print_status, order_status, re_contact) "
              "values (?, ?, ?, ?, ?, ?, 0, '1', ?)");
    for (int i = 0; i < count; ++i) {
        const QDateTime t = base.addSecs(-60 * i);
        // The waybill number is padded to eight digits and the order number is not: row 7 is
        // KX7200000007 and GO727. The prefix KX72 tells these rows from those a run stores, which
        // begin with KX71.
        q.addBindValue(QStringLiteral("KX72%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("GO72%1").arg(i));
        q.addBindValue(t.toString("yyyy-MM-dd hh:mm:ss"));
        q.addBindValue(t.toString("yyyy-MM-dd hh:mm:ss.zzz"));
        q.addBindValue(i % 3 == 0 ? 2 : 0);
        q.addBindValue(i % 4 == 0 ? 2 : 1);
        q.addBindValue(QStringLiteral("顾客%1").arg(i));
        QVERIFY(q.exec());
    }
}

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around it, and runs a test once
// for each row its _data slot adds. Tests share no fixture: each builds its own gateway, user file
// and page, so what one leaves in the file cannot reach the next. The list of boxes shown grows
// during a test, which is why later checks in a test look at its size or at a later entry.
class TestGrabPage : public QObject
{
    Q_OBJECT

private slots:
    // The page's default range is China's today, and orders made a while
    // before now must fall inside it whenever the suite runs.
    void init()
    {
        // A global that outlives the page of the test before, so it is put back to one known entry
        // here.
        displayColumnFlags = {50};
        m_noon = std::make_unique<ChinaNoonScope>();
    }
    void cleanup() { m_noon.reset(); }
    void rulesFillTheCombos();
    void withoutRulesThePageCloses();
    void startRefusals_data();
    void startRefusals();
    void todayOnlyQuestion();
    void runEndsWithAQuestionAndAList();
    void repeatedOrderCountsOnce();
    void stopAsksWithTheCount();
    void declinedEndRepeatsTheRun();
    void failureLeavesThePageIdle();
    void oddPagesShowOnThePage_data();
    void oddPagesShowOnThePage();
    void laterPageShapes_data();
    void laterPageShapes();
    void rangeFollowsMidnight();
    void purgeOnOpening();
    void pagingSortAndCounters();
    void unreadableListIsTold();
    void selectionAcrossPagesAndPrintOrder();
    void refusedTicksTold();
    void selectionRefusedWhileSyncing();
    void scanListsEachWaybillOnce();
    void exportAfterTheIdentityCheck();
    void provinceGroupsAreSaved();
    void printCountsGoBeforeTheQuery();
    void refusedPrintCountsStopTheQuery();
    void screenshotWithGrabbedRows();

private:
    // Held as a member because the scope has to last from init through the whole test; cleanup
    // drops it before the next init makes a new one.
    std::unique_ptr<ChinaNoonScope> m_noon;
};

void TestGrabPage::rulesFillTheCombos()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    auto page = openPage(f);
    QVERIFY(page);
    QCOMPARE(page->ruleCombo->count(), 4);
    QCOMPARE(page->ruleCombo->itemText(0), QStringLiteral("商城订单"));
    // The query panel's combo holds one entry more than the page's own, so an index in one is not
    // the same rule in the other. Compare the two by text.
    QCOMPARE(page->queryPanel->ruleCombo->count(), 5);
    QCOMPARE(page->rules().value("旧版接口"), (GrabRule{2, "0210005678,T1001"}));
    // Hidden with a rule chosen, reloaded, shown: the rule stays chosen.
    page->show();
    page->ruleCombo->setCurrentText("直播专场");
    page->hide();
    QCOMPARE(page->ruleCombo->currentText(), QStringLiteral("直播专场"));
    QCOMPARE(shownBoxes(), QStringList());
}

void TestGrabPage::withoutRulesThePageCloses()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    // A rule with an empty catchName does not count as a rule. The page is built directly here
    // because openPage waits for a filled combo and would return null.
    f.state()["rules"] = QJsonArray{QJsonObject{{"catchName", ""}, {"customerCode", "C1"}}};
    GrabOrdersWidget page(f.db());
    QTRY_COMPARE_WITH_TIMEOUT(
        f.gateway().requestCount("/kx_nqp_toolbox/hrxOrderService/selectCatchNameList"), 1, 20000);
    // The count above rises when the gateway gets the request, not when the page has its reply.
    // The pause lets the page take in the first answer, so that showing it is what causes the
    // second request.
    QTest::qWait(200);
    // An answer has to be queued before the step that opens the box, because the box is answered
    // inside that step. The number picks the button: where a box has two, 0 and 1 lead to
    // different outcomes.
    DialogAnswers::queueMessageBox(0);
    page.show(); // no rules yet: asked again, then closed
    QTRY_VERIFY_WITH_TIMEOUT(!page.isVisible(), 20000);
    QCOMPARE(shownBoxes(), QStringList{"提示|您还未配置抓单规则"});
    QCOMPARE(f.gateway().requestCount("/kx_nqp_toolbox/hrxOrderService/selectCatchNameList"), 2);
}

void TestGrabPage::startRefusals_data()
{
    QTest::addColumn<bool>("headerChecked");
    // Boxes are compared as "title|text", the form in which shownBoxes() lists them.
    QTest::addColumn<QString>("box");
    QTest::newRow("check-all on") << true << "温馨提示|请先取消勾选，再进行数据同步！";
    QTest::newRow("end before start") << false << "提示|您选择的开始时间大于结束时间，请重新调整。";
}

void TestGrabPage::startRefusals()
{
    QFETCH(bool, headerChecked);
    QFETCH(QString, box);
    GrabFixture f;
    QVERIFY(f.isValid());
    auto page = openPage(f);
    QVERIFY(page);
    // Each data row sets up one reason to refuse and leaves the other out: either the header's box
    // is ticked, or the end lies 60 seconds before the start.
    if (headerChecked)
        page->header->setChecked(true);
    else
        page->endEdit->setDateTime(page->startEdit->dateTime().addSecs(-60));
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{box});
    QVERIFY(!page->syncButton->isChecked());
    QVERIFY(!page->isSyncing());
    QVERIFY(page->controller->worker()->isStopped());
    // Time for a request sent in spite of the refusal to reach the gateway; without it a count of
    // 0 would prove little.
    QTest::qWait(200);
    QCOMPARE(ordersAsked(f.gateway()), 0);
}

void TestGrabPage::todayOnlyQuestion()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, Clock::now().addSecs(-30));
    auto page = openPage(f);
    QVERIFY(page);
    const QDateTime today(Clock::now().date(), QTime(0, 0));
    // Yesterday at 01:00, early enough to bring up the question about a long range.
    page->startEdit->setDateTime(today.addDays(-1).addSecs(3600));
    // Kept to show that the answer "today only" moves the start to midnight and leaves the end
    // alone.
    const QDateTime end = page->endEdit->dateTime();
    DialogAnswers::queueMessageBox(0); // "只查当天"
    DialogAnswers::queueMessageBox(0); // the end question: cancel
    // The range question is asked and answered inside this click, so its box can be checked on the
    // next line. The run then goes on in the event loop, which is why the page can still be seen
    // syncing with its start picker locked.
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QCOMPARE(shownBoxes().value(0),
             QStringLiteral("提示|您选择的开始时间较长，可能需要很长时间，是否调整为只查询当天"));
    QCOMPARE(page->startEdit->dateTime(), today);
    QCOMPARE(page->endEdit->dateTime(), end);
    QVERIFY(page->isSyncing());
    QVERIFY(!page->startEdit->isEnabled());
    QCOMPARE(page->syncButton->text(), QStringLiteral("停止数据同步"));
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    // The request has to carry the changed start, not the one first chosen: what the picker shows
    // and what is asked for must agree.
    const QJsonObject body = f.gateway().lastRequest(kOrders + "/1/20").jsonBody();
    QCOMPARE(body.value("startTime").toString(), today.toString("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(body.value("clientCode").toString(), QStringLiteral("KXSHOP01"));
}

void TestGrabPage::runEndsWithAQuestionAndAList()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, Clock::now().addSecs(-60));
    auto page = openPage(f);
    QVERIFY(page);
    // Answer 1 ends the syncing and runs the query, so the button springs back and the list fills.
    // Answer 0 keeps the syncing on, as declinedEndRepeatsTheRun shows.
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
    // Only the start and the end of the text are compared; what stands between the first line and
    // the count is left open. The box's full text is printed if the check fails.
    QVERIFY2(shownBoxes().at(0).startsWith("温馨提示|数据同步已完成:\n"),
             qPrintable(shownBoxes().at(0)));
    QVERIFY(shownBoxes().at(0).endsWith(" 共 45 条数据\n是否停止数据同步并查询数据？"));
    QVERIFY(!page->syncButton->isChecked());
    QVERIFY(!page->isSyncing());
    QCOMPARE(page->syncButton->text(), QStringLiteral("开启数据同步"));
    QVERIFY(page->startEdit->isEnabled());
    QCOMPARE(page->model->rowCount(), 45);
    QCOMPARE(page->countersLabel->text(),
             QStringLiteral("订单数:45 (子母件共:45)  已选择:0  (子母件共:0)"));
    QCOMPARE(page->queryPanel->ruleCombo->currentText(), QStringLiteral("商城订单"));
    // 45 orders in pages of 20 are 20 + 20 + 5, so three requests and no fourth that would come
    // back empty.
    QCOMPARE(ordersAsked(f.gateway()), 3);
}

// The service names the last order of a page again at the head of the next
// one (a new order shifted the list meanwhile): 43 orders over three pages
// of 20, 21 and 4. The end of the run counts the orders stored, each once.
void TestGrabPage::repeatedOrderCountsOnce()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(43, Clock::now().addSecs(-60));
    // Shared and held by the lambda, since it has to carry the last order of one page over to the
    // reply for the next.
    auto lastOfPage = std::make_shared<QMap<int, QJsonValue>>();
    QVERIFY(rewriteReplies(f.gateway(), QByteArray(), kOrders + "/{page}/{size}",
                           [lastOfPage](const SandboxRequest &request, QJsonObject &envelope) {
                               const int page = request.pathParams.value("page").toInt();
                               editObjectAt(envelope, {"obj"}, [&](QJsonObject &obj) {
                                   QJsonArray lists = obj.value("lists").toArray();
                                   // The last order is noted before the repeat is put in front.
                                   // Page 1 notes order 20; page 2 gets it at its head and notes
                                   // order 40; page 3 gets that one ahead of its own three. In all
                                   // 45 entries are sent for 43 orders, so a count of entries
                                   // received would give 45 at the end and fail here.
                                   if (!lists.isEmpty())
                                       lastOfPage->insert(page, lists.last());
                                   if (lastOfPage->contains(page - 1))
                                       lists.prepend(lastOfPage->value(page - 1));
                                   obj.insert("lists", lists);
                               });
                           }));
    auto page = openPage(f);
    QVERIFY(page);
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
    QCOMPARE(ordersAsked(f.gateway()), 3);
    QCOMPARE(f.count("grab_order_waybill"), 43);
    QVERIFY2(shownBoxes().at(0).endsWith(" 共 43 条数据\n是否停止数据同步并查询数据？"),
             qPrintable(shownBoxes().at(0)));
    QCOMPARE(page->model->rowCount(), 43);
}

void TestGrabPage::stopAsksWithTheCount()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(95, Clock::now().addSecs(-200));
    // Page 3 is held back 400 ms, once. That leaves a gap after two pages, 40 of 95 orders, in
    // which the test can press stop while a request is still out.
    f.gateway().setFault(kOrders + "/3/20", SandboxFault::delay(400).times(1));
    auto page = openPage(f);
    QVERIFY(page);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->progressLabel->text() == QStringLiteral("数据同步中[40/95]"),
                             20000);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QCOMPARE(shownBoxes().size(), 1);
    QVERIFY2(shownBoxes().at(0).startsWith("温馨提示|数据同步已停止:\n"),
             qPrintable(shownBoxes().at(0)));
    QVERIFY(shownBoxes().at(0).endsWith(" 共 40 条数据是否查询数据？"));
    QVERIFY(page->progressLabel->text().isEmpty());
    // Twice the time page 3 was held, so its late reply comes in after the stop. It must bring up
    // no box and lead to no request for page 4: the count stays at the three already sent.
    QTest::qWait(800);
    QCOMPARE(shownBoxes().size(), 1); // no end question for the stopped run
    QCOMPARE(ordersAsked(f.gateway()), 3);

    // The next run counts afresh: its end is asked about, not swallowed.
    f.setOrders(5, Clock::now().addSecs(-30));
    // Declines the end question of the second run. The box of the stopped run is still in the
    // list, so the new one is the second entry.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    QVERIFY2(shownBoxes().at(1).startsWith("温馨提示|数据同步已完成:\n"), qPrintable(shownBoxes().at(1)));
}

void TestGrabPage::declinedEndRepeatsTheRun()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, Clock::now().addSecs(-30));
    auto page = openPage(f);
    QVERIFY(page);
    // The first interval is the pause before a run is repeated, the second that of the check on
    // the date range (rangeFollowsMidnight shortens that one instead). Here the repeats come
    // quickly and the range check stays out of the way.
    page->setTimerIntervals(150, 600000);
    // With the end at 23:59:59 the start brings up the range question too, so two boxes are due
    // and the answers are queued in the order they are asked.
    page->endEdit->setDateTime(QDateTime(Clock::now().date(), QTime(23, 59, 59)));
    DialogAnswers::queueMessageBox(1); // keep the chosen range
    DialogAnswers::queueMessageBox(0); // decline the end question
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    QVERIFY(page->isRepeatPending());
    // The repeats run without a question.
    QTRY_VERIFY_WITH_TIMEOUT(ordersAsked(f.gateway()) >= 3, 20000);
    QCOMPARE(shownBoxes().size(), 2);
    QVERIFY(page->syncButton->isChecked());
    // Nothing is outstanding between the repeats, so this click just ends them. No answer is
    // queued for it, and the number of boxes has to stay at two.
    QTest::mouseClick(page->syncButton, Qt::LeftButton); // all arrived: no stop question
    QVERIFY(!page->isRepeatPending());
    const int asked = ordersAsked(f.gateway());
    // More than three of the 150 ms pauses: a repeat still pending would have sent a request by
    // then.
    QTest::qWait(500);
    QCOMPARE(ordersAsked(f.gateway()), asked);
    QCOMPARE(shownBoxes().size(), 2);
}

void TestGrabPage::failureLeavesThePageIdle()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(5, Clock::now().addSecs(-30));
    // The fault has no limit on its uses, so the run cannot recover by asking again. The service's
    // own words follow the page's prefix in the label.
    f.gateway().setFault(kOrders + "/1/20", SandboxFault::failure("E100", "规则已停用"));
    auto page = openPage(f);
    QVERIFY(page);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->syncButton->isChecked(), 20000);
    QCOMPARE(page->progressLabel->text(), QStringLiteral("数据同步失败：规则已停用"));
    QVERIFY(!page->isSyncing());
    QVERIFY(page->startEdit->isEnabled());
    QCOMPARE(shownBoxes(), QStringList()); // never "数据同步已完成"
}

// What the clerk sees of a run the service answered oddly (the sandbox's
// pages changed by the rewriting proxy): orders left out for want of a
// waybill number, or new ones for want of an id, are counted beside the sync
// button after the run; a list that ended at an empty page is a failure,
// never "数据同步已完成".
void TestGrabPage::oddPagesShowOnThePage_data()
{
    QTest::addColumn<QString>(
        "odd"); // "numbers", "ids": every order's null; "pages": 1e9, no total
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("boxes");
    QTest::newRow("waybill numbers null") << "numbers" << listRowsWithoutKeyText(45) << 1;
    QTest::newRow("ids null") << "ids" << listRowsWithoutKeyText(45) << 1;
    QTest::newRow("page count 1e9 without a total")
        << "pages" << QStringLiteral("数据同步失败：") + listShortPageText(3) << 0;
    // In pages of 20, 20 and 5 the orders at even places lose their id: 10 + 10 + 3 = 23 left out,
    // 22 stored.
    QTest::newRow("half without ids") << "half ids" << listRowsWithoutKeyText(23) << 1;
}

void TestGrabPage::oddPagesShowOnThePage()
{
    QFETCH(QString, odd);
    QFETCH(QString, label);
    QFETCH(int, boxes);
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, Clock::now().addSecs(-60));
    // The placeholders make the rewriting apply to every page of the run, not just to the first.
    QVERIFY(rewriteReplies(f.gateway(), QByteArray(), kOrders + "/{page}/{size}",
                           [odd](const SandboxRequest &, QJsonObject &envelope) {
                               editObjectAt(envelope, {"obj"}, [&](QJsonObject &obj) {
                                   if (odd == "pages") {
                                       obj.insert("pages", 1e9);
                                       obj.remove("total");
                                       return;
                                   }
                                   QJsonArray lists = obj.value("lists").toArray();
                                   for (int i = 0; i < lists.size(); ++i) {
                                       if (odd == "half ids" && i % 2 == 1)
                                           continue;
                                       QJsonObject order = lists.at(i).toObject();
                                       // A null stands in the field instead of the field being
                                       // gone: waybillNo for "numbers", seqId for the two kinds
                                       // that concern ids.
                                       order.insert(odd == "numbers" ? "waybillNo" : "seqId",
                                                    QJsonValue());
                                       lists.replace(i, order);
                                   }
                                   obj.insert("lists", lists);
                               });
                           }));
    auto page = openPage(f);
    QVERIFY(page);
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    // The wait is on the label, because the failing row shows no box at all. There the answer
    // queued above stays unused.
    QTRY_COMPARE_WITH_TIMEOUT(page->progressLabel->text(), label, 20000);
    QTest::qWait(100);
    QCOMPARE(shownBoxes().size(), boxes);
    QVERIFY(!page->syncButton->isChecked());
    // A run told as failed keeps what it received: with the odd page count all 45 orders are in
    // the file although the label speaks of a failure. Without numbers or ids nothing can be
    // stored, and with half the ids 45 - 23 = 22 are.
    const int stored = odd == "pages" ? 45 : odd == "half ids" ? 22 : 0;
    QCOMPARE(f.count("grab_order_waybill"), stored);
    // The end of the run counts what was stored, not what the service counted.
    if (boxes > 0)
        QVERIFY2(shownBoxes().at(0).endsWith(
                     QStringLiteral(" 共 %1 条数据\n是否停止数据同步并查询数据？").arg(stored)),
                 qPrintable(shownBoxes().at(0)));
}

// Page 2 of a run over 45 orders (pages of 20) in every shape a later reply
// comes in, beside 3 orders an earlier run stored. A page that did not come
// (an empty "obj", no list, HTTP 500, a closed connection) is asked again
// and then told; a refusal is told at once; a short page keeps what came
// and is told. The run stops at page 2 (the next start asks for it again):
// the orders stored before stay, each once, and the page never says
// "数据同步已完成". A reply never answered once is asked again and the run
// stores every order once.
void TestGrabPage::laterPageShapes_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("asked2"); // tries of page 2
    QTest::addColumn<int>("asked3");
    QTest::addColumn<int>("stored"); // the run's orders in the file
    QTest::addColumn<QString>("label"); // empty: the run finished with its question
    const int zh = GlobalData::Language_SimplifiedChinese;
    // The first try and then every retry. A fault that never clears uses them all up, while a
    // refusal or a short page is not asked for again and so counts 1.
    const int retried = 1 + GrabWork::kMaxRetries;
    const QString failed = QStringLiteral("数据同步失败：");
    const QString retries = failed + QStringLiteral("第2页已重试%1次仍未取得").arg(GrabWork::kMaxRetries);
    QTest::newRow("obj empty") << "obj empty" << zh << retried << 0 << 20 << retries;
    QTest::newRow("obj empty, English")
        << "obj empty" << int(GlobalData::Language_English) << retried << 0 << 20
        << QStringLiteral("Sync failed: Page 2 still not received after %1 retries")
               .arg(GrabWork::kMaxRetries);
    QTest::newRow("no list") << "no list" << zh << retried << 0 << 20 << retries;
    // 20 orders of page 1 and the 15 left on page 2 make 35 stored.
    QTest::newRow("short") << "short" << zh << 1 << 0 << 35
                           << failed + QStringLiteral("第2页的数据不全，列表不完整");
    QTest::newRow("refused") << "refused" << zh << 1 << 0 << 20 << failed + QStringLiteral("规则已停用");
    QTest::newRow("HTTP 500") << "500" << zh << retried << 0 << 20 << retries;
    QTest::newRow("lost") << "lost" << zh << retried << 0 << 20 << retries;
    // Page 2 is asked twice, because the first request runs into the timeout. The run then goes on
    // to page 3 and ends with all 45 orders; the empty label tells the test to wait for the end
    // question instead.
    QTest::newRow("never answered once") << "held" << zh << 2 << 1 << 45 << QString();
}

void TestGrabPage::laterPageShapes()
{
    QFETCH(QString, shape);
    QFETCH(int, language);
    QFETCH(int, asked2);
    QFETCH(int, asked3);
    QFETCH(int, stored);
    QFETCH(QString, label);
    // Declared ahead of the fixture and the page, so it is destroyed after them and the row's
    // language holds for as long as either can write a text.
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    GrabFixture f;
    QVERIFY(f.isValid());
    f.setOrders(45, Clock::now().addSecs(-60));
    // The rows of the earlier run. They must outlast whatever happens to page 2, and are counted
    // below by their own prefix.
    addRows(f, 3, Clock::now().addSecs(-120));
    const QString page2 = kOrders + "/2/20";
    // Faults set without times() meet every retry as well. Only "held" is limited to one use, so
    // its second try gets a proper reply.
    if (shape == "obj empty")
        f.gateway().setFault(page2, SandboxFault::rewritten([](QJsonObject &reply) {
                                 reply.insert("obj", QJsonObject());
                             }));
    else if (shape == "no list")
        f.gateway().setFault(page2, SandboxFault::rewritten([](QJsonObject &reply) {
                                 QJsonObject obj = reply.value("obj").toObject();
                                 obj.remove("lists");
                                 reply.insert("obj", obj);
                             }));
    else if (shape == "short")
        f.gateway().setFault(page2, SandboxFault::rewritten([](QJsonObject &reply) {
                                 QJsonObject obj = reply.value("obj").toObject();
                                 QJsonArray lists = obj.value("lists").toArray();
                                 // Drops orders from the end of the page's 20 until 15 are left,
                                 // while the counts in the reply stay as they were. That
                                 // difference is what makes the page short.
                                 while (lists.size() > 15)
                                     lists.removeLast();
                                 obj.insert("lists", lists);
                                 reply.insert("obj", obj);
                             }));
    else if (shape == "refused")
        f.gateway().setFault(page2, SandboxFault::failure("E100", QStringLiteral("规则已停用")));
    else if (shape == "500")
        f.gateway().setFault(page2, SandboxFault::httpStatus(500));
    else if (shape == "lost")
        f.gateway().setFault(page2, SandboxFault::dropConnection());
    else if (shape == "held")
        f.gateway().setFault(page2, SandboxFault::delay(WaitBounds::kHeldBackMs).times(1));
    auto page = openPage(f);
    QVERIFY(page);
    // Shortened only where the gateway holds a reply back.
    if (shape == "held")
        page->controller->worker()->setRequestTimeout(3000);
    DialogAnswers::queueMessageBox(1); // a finished run: stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    // A finished run is known by its box and a failed one by its label, so the two cases wait for
    // different signs.
    if (label.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(page->progressLabel->text(), label, 20000);
    QVERIFY(!page->syncButton->isChecked());
    QVERIFY(!page->isSyncing());
    // Retries repeat the page that did not come and never go back to the first one.
    QCOMPARE(f.gateway().requestCount(kOrders + "/1/20"), 1);
    // Qt's network layer sends a query once more after its connection closed
    // without a reply: the gateway may see each try twice.
    const int sent2 = f.gateway().requestCount(page2);
    QVERIFY2(sent2 == asked2 || (shape == "lost" && sent2 > asked2 && sent2 <= 2 * asked2),
             qPrintable(QString::number(sent2)));
    QCOMPARE(f.gateway().requestCount(kOrders + "/3/20"), asked3);
    QCOMPARE(f.count("grab_order_waybill", "waybill_no like 'KX72%'"), 3);
    QCOMPARE(f.count("grab_order_waybill", "waybill_no like 'KX71%'"), stored);
    // The two counts above already add up to 3 + stored rows. The same number of distinct waybills
    // means that none is in the file twice: for "short", 3 + 35 = 38.
    QCOMPARE(f.column("select count(distinct waybill_no) from grab_order_waybill"),
             QStringList{QString::number(3 + stored)});
    if (label.isEmpty()) {
        QVERIFY2(shownBoxes().at(0).endsWith(
                     QStringLiteral(" 共 %1 条数据\n是否停止数据同步并查询数据？").arg(stored)),
                 qPrintable(shownBoxes().at(0)));
    } else {
        QCOMPARE(shownBoxes(), QStringList()); // never "数据同步已完成"
        QVERIFY(page->startEdit->isEnabled());
    }
}

void TestGrabPage::rangeFollowsMidnight()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(23, 55, 0)));
    // The clock is a local that the page reads through this pointer. The page therefore has to go
    // first, then the pointer, and both before the clock leaves its scope; the last two lines of
    // the test keep that order.
    Clock::install(&clock);
    auto page = std::make_unique<GrabOrdersWidget>(f.db());
    // The range check runs every 50 ms here, so the change of day is noticed soon after the clock
    // is moved. The long first interval keeps repeated runs out of the test.
    page->setTimerIntervals(300000, 50);
    QCOMPARE(page->endEdit->maximumDateTime(), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(0, 5, 0)));
    QTRY_COMPARE(page->endEdit->maximumDateTime(),
                 QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    // The start reaches back 15 days from now, to the minute: 14 December 00:05 less 15 days is 29
    // November 00:05. The end, by contrast, goes to the last second of the day.
    QCOMPARE(page->startEdit->minimumDateTime(), QDateTime(QDate(2026, 11, 29), QTime(0, 5, 0)));
    QCOMPARE(page->queryPanel->endEdit->maximumDateTime(),
             QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    QCOMPARE(page->queryPanel->startEdit->minimumDateTime(),
             QDateTime(QDate(2026, 11, 29), QTime(0, 5, 0)));
    page.reset();
    Clock::install(nullptr);
}

void TestGrabPage::purgeOnOpening()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    // The login heard the gateway's time: the purge goes by age.
    QVERIFY(hearTestGateway(f.gateway()));
    addRows(f, 3, Clock::now());
    QSqlQuery q(f.db()->userDatabase());
    // Makes row 2 sixteen days old, one day further back than the start picker reaches.
    QVERIFY(q.exec(
        QStringLiteral("update grab_order_waybill set select_status = 1, commit_time = '%1' "
                       "where waybill_no = 'KX7200000002'")
            .arg(Clock::now().addDays(-16).toString("yyyy-MM-dd hh:mm:ss"))));
    QVERIFY(q.exec("update grab_order_waybill set select_status = 1"));
    // Built directly and checked at once, without the event loop running: the old row and the
    // ticks left from before must be gone by the time the constructor returns. The ticks are
    // cleared on the two rows that stay as well.
    GrabOrdersWidget page(f.db());
    QCOMPARE(f.column("select waybill_no from grab_order_waybill order by waybill_no"),
             (QStringList{"KX7200000000", "KX7200000001"}));
    QCOMPARE(f.count("grab_order_waybill", "select_status = 1"), 0);
}

void TestGrabPage::pagingSortAndCounters()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 120, Clock::now().addSecs(-10));
    auto page = openPage(f);
    QVERIFY(page);
    page->refreshView(); // empty condition: every row
    QCOMPARE(page->totalPages(), 3);
    QCOMPARE(page->model->rowCount(), 50);
    page->refreshView(); // and again
    QCOMPARE(page->model->rowCount(), 50);
    // slot_pageJump counts pages from 0 while currentPage() counts from 1. Jumping to 2 shows the
    // third and last page with 120 - 100 = 20 rows.
    page->slot_pageJump(2);
    QCOMPARE(page->model->rowCount(), 20);
    // The first order: order status, then newest first.
    page->slot_pageJump(0);
    QCOMPARE(page->model->record(0).value("waybill_no").toString(), QStringLiteral("KX7200000000"));
    // The sort has to cover the whole result and not just the rows on show. By ascending seq_id
    // the rows stand in the order they were added, so the second page begins with row 50.
    page->model->sort(1, Qt::AscendingOrder); // a header click on seq_id
    page->slot_pageJump(1);
    QCOMPARE(page->model->record(0).value("waybill_no").toString(), QStringLiteral("KX7200000050"));

    // A panel query with a condition; the page shrinks to its rows.
    page->queryPanel->parcelCombo->setCurrentIndex(2);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QCOMPARE(page->totalPages(), 1);
    QCOMPARE(page->currentPage(), 1);
    QCOMPARE(page->model->rowCount(), 30);
    QCOMPARE(page->countersLabel->text(),
             QStringLiteral("订单数:30 (子母件共:60)  已选择:0  (子母件共:0)"));
}

// A list the file cannot read is told so, not counted as no orders.
void TestGrabPage::unreadableListIsTold()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    auto page = openPage(f);
    QVERIFY(page);
    // An empty table is read first and gives zeros, so the text after the table is dropped is
    // clearly something other than the count of an empty list.
    page->refreshView();
    QCOMPARE(page->countersLabel->text(),
             QStringLiteral("订单数:0 (子母件共:0)  已选择:0  (子母件共:0)"));
    QVERIFY(f.db()->exec(QStringLiteral("drop table grab_order_waybill")));
    page->refreshView();
    QCOMPARE(page->countersLabel->text(), QStringLiteral("本机的订单无法读取。"));
}

void TestGrabPage::selectionAcrossPagesAndPrintOrder()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 120, Clock::now().addSecs(-10));
    auto page = openPage(f);
    QVERIFY(page);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QCOMPARE(page->totalPages(), 3);
    page->header->setChecked(true); // all rows of the condition, every page
    QCOMPARE(f.count("grab_order_waybill", "select_status = 1"), 120);
    QVERIFY(page->model->isRowChecked(0));
    QCOMPARE(page->countersLabel->text(),
             QStringLiteral("订单数:120 (子母件共:150)  已选择:120  (子母件共:150)"));
    // Row 0 is the newest order, one of the 40 abroad. Taking its tick away leaves 39 abroad and
    // 80 at home, 119 in all, and the rest of the selection on all three pages must stay.
    page->slot_checkBoxClicked(page->model->index(0, 0)); // one row off
    QCOMPARE(f.count("grab_order_waybill", "select_status = 1"), 119);
    QVERIFY(!page->model->isRowChecked(0));

    const QList<int> intl = page->selectedSeqIds(true);
    const QList<int> dom = page->selectedSeqIds(false);
    QCOMPARE(intl.size() + dom.size(), 119);
    QCOMPARE(intl.size(), 39); // the newest row, abroad, was unchecked
    ModalSteps steps;
    QList<int> handed;
    QString counts;
    // The click on print does not return while the dialog is open, so the step runs inside it. It
    // copies the ids out, because the dialog may be gone afterwards, and closes the dialog so that
    // the click can return. That no step remains shows that the dialog did open.
    steps.add([&](QWidget *w) {
        auto *dialog = qobject_cast<PrintBillDialog *>(w);
        QVERIFY(dialog);
        handed = dialog->seqIds();
        dialog->reject();
    });
    QTest::mouseClick(page->printButton, Qt::LeftButton);
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(handed, intl + dom); // abroad first
}

// A tick and the header's box the read-only file refuses: each is told with
// why, the list and the counters show the ticks the file holds.
void TestGrabPage::refusedTicksTold()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 2, Clock::now().addSecs(-10));
    auto page = openPage(f);
    QVERIFY(page);
    page->show();
    // The clicks below go to positions on the screen, which need a page that is shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QCOMPARE(page->model->rowCount(), 2);
    // Row 1 is ticked while the file still takes writes. This gives one saved tick to compare
    // with: row 0 off, row 1 on.
    page->slot_checkBoxClicked(page->model->index(1, 0));
    QVERIFY(page->model->isRowChecked(1));
    const QString counters = page->countersLabel->text();
    QSqlQuery readOnly(f.db()->userDatabase());
    // SQLite refuses writes on this connection from here on but still reads, so the page can load
    // the saved ticks again after each refusal.
    QVERIFY(readOnly.exec("PRAGMA query_only = 1"));
    const QString told = QStringLiteral("提示|勾选没有保存，列表显示的是保存的勾选。\n")
                         + DatabaseOperator::readOnlyText();
    // Row 0 tries to set a tick and row 1 to remove one. Both are refused, and after each the list
    // has to show the same saved state, not the state the click asked for.
    for (const int row : {0, 1}) {
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(page->table->viewport(), Qt::LeftButton, {},
                          page->table->visualRect(page->model->index(row, 0)).center());
        QCOMPARE(shownBoxes().size(), row + 1);
        QCOMPARE(shownBoxes().last(), told);
        QVERIFY(!page->model->isRowChecked(0));
        QVERIFY(page->model->isRowChecked(1));
        QCOMPARE(page->countersLabel->text(), counters);
    }
    DialogAnswers::queueMessageBox(0);
    QHeaderView *header = page->header;
    // The middle of the header's first section, where its box is. A real click takes the path of a
    // clerk's click, which a call of setChecked would pass by.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                             header->height() / 2));
    QCOMPARE(shownBoxes(), (QStringList{told, told, told}));
    QVERIFY(!page->header->isChecked());
    QVERIFY(!page->model->isRowChecked(0));
    QCOMPARE(page->countersLabel->text(), counters);
    QVERIFY(readOnly.exec("PRAGMA query_only = 0"));
    QCOMPARE(f.count("grab_order_waybill", "select_status = 1"), 1);
}

void TestGrabPage::selectionRefusedWhileSyncing()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 5, Clock::now().addSecs(-10));
    f.setOrders(45, Clock::now().addSecs(-60));
    // Keeps the run waiting for its first page for 1.5 seconds, so it is surely under way when the
    // ticks are tried.
    f.gateway().setFault(kOrders + "/1/20", SandboxFault::delay(1500).times(1));
    auto page = openPage(f);
    QVERIFY(page);
    // Puts the five stored rows in the list, as there must be a row to tick while the run is on.
    page->refreshView();
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    page->slot_checkBoxClicked(page->model->index(0, 0));
    page->header->setChecked(true);
    QCOMPARE(shownBoxes(), (QStringList{"温馨提示|请先停止同步数据，再进行打印！",
                                        "温馨提示|请先停止同步数据，再进行打印！"}));
    QVERIFY(!page->header->isChecked());
    QCOMPARE(f.count("grab_order_waybill", "select_status = 1"), 0);
    // The run is stopped before the page goes; the answer is there for the stop question, since
    // the orders have not all arrived.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
}

void TestGrabPage::scanListsEachWaybillOnce()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 10, Clock::now().addSecs(-10));
    auto page = openPage(f);
    QVERIFY(page);
    page->show();
    // A scan then lists its waybill without printing it.
    page->noPrintBox->setChecked(true);
    page->codeTypeCombo->setCurrentIndex(1); // 运单号
    QLineEdit *edit = page->scanBox->searchEdit();
    // Typed keys reach the line only while it has the focus, and it gets the focus only in the
    // active window.
    QApplication::setActiveWindow(page.get());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // The third scan repeats the first. It must neither add a row nor change the order, so the
    // condition keeps two placeholders, one for each waybill listed.
    for (const char *number : {"KX7200000003", "KX7200000005", "KX7200000003"}) {
        edit->clear();
        QTest::keyClicks(edit, number);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QCOMPARE(page->scannedWaybills(), (QStringList{"KX7200000003", "KX7200000005"}));
    QCOMPARE(page->model->rowCount(), 2);
    QCOMPARE(page->listCondition().sql, QStringLiteral("waybill_no in (?,?)"));
    // By order number, and a text that matches nothing.
    page->codeTypeCombo->setCurrentIndex(0);
    edit->clear();
    // The order number of row 7, a waybill not scanned so far, so the list grows to three although
    // the search now goes by another column.
    QTest::keyClicks(edit, "GO727");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(page->scannedWaybills().size(), 3);
    DialogAnswers::queueMessageBox(0);
    edit->clear();
    // The quotes belong to the text looked for. Taken as part of the statement, '1'='1' would
    // match every row; as a text it matches none, and the three earlier scans stay listed.
    QTest::keyClicks(edit, "KX' or '1'='1");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(shownBoxes(), QStringList{"错误|未找到运单信息"});
    QCOMPARE(page->scannedWaybills().size(), 3);
    QCOMPARE(page->model->rowCount(), 3);
    // A panel query clears the scans.
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QVERIFY(page->scannedWaybills().isEmpty());
}

void TestGrabPage::exportAfterTheIdentityCheck()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 6, Clock::now().addSecs(-10));
    auto page = openPage(f);
    QVERIFY(page);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);

    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->exportButton, Qt::LeftButton);
    QCOMPARE(shownBoxes(), QStringList{"错误|请勾选需要导出的订单。"});
    DialogAnswers::clear();

    // The list shows the six orders before the clerk ticks them all.
    QTRY_COMPARE_WITH_TIMEOUT(page->model->rowCount(), 6, 20000);
    page->header->setChecked(true);
    auto click = [](QWidget *w, const char *name) {
        QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton);
    };
    // The password entry cancelled goes back to the choice; then the password.
    ModalSteps steps;
    // The steps are used up in the order the dialogs open: the choice, the entry that is
    // cancelled, the choice once more, and the entry that is filled in. A dialog too few leaves a
    // step over, which the check after the click finds.
    steps.add([&](QWidget *w) { click(w, "passwordButton"); });
    steps.add([&](QWidget *w) { click(w, "cancelButton"); });
    steps.add([&](QWidget *w) { click(w, "passwordButton"); });
    steps.add([&](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), "Parent#2024");
        click(w, "okButton");
    });
    const QString dir = f.appDir().path();
    // File names and boxes are queued in the order the export asks for them: the orders at home
    // first, then those abroad. Printing goes the other way round.
    DialogAnswers::queueFileName(dir + "/mainland.xlsx");
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueFileName(dir + "/abroad.xlsx");
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->exportButton, Qt::LeftButton);
    QCOMPARE(steps.remaining(), 0);
    // Read back by a second reader: the ticked orders of each flow, by number
    // (rows 0 and 3 of the six are international).
    const auto numbersIn = [](const QList<QStringList> &rows) {
        QStringList found;
        for (int r = 0; r < rows.size(); ++r)
            for (int i = 0; i < 6; ++i)
                if (rows.at(r).contains(QStringLiteral("KX72%1").arg(i, 8, 10, QLatin1Char('0'))))
                    found << QStringLiteral("KX72%1").arg(i, 8, 10, QLatin1Char('0'));
        found.sort();
        return found;
    };
    QCOMPARE(numbersIn(readXlsxBack(dir + "/mainland.xlsx")),
             (QStringList{"KX7200000001", "KX7200000002", "KX7200000004", "KX7200000005"}));
    QCOMPARE(numbersIn(readXlsxBack(dir + "/abroad.xlsx")),
             (QStringList{"KX7200000000", "KX7200000003"}));
    // The check sends the MD5 of the password as the end of the path. It is asked exactly once:
    // the cancelled entry sent nothing of this kind, and the second file needs no check of its
    // own.
    QCOMPARE(f.gateway().requestCount("/kx_nqp_sysbar/tiUserCore/f10/"
                                      + SandboxGateway::md5Hex("Parent#2024")),
             1);
}

void TestGrabPage::provinceGroupsAreSaved()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    auto page = openPage(f);
    QVERIFY(page);
    DialogAnswers::queueMessageBox(0);
    page->queryPanel->slotupdateProvinceData("华南:广东省+广西");
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), QStringList{"更新|更新省份编组成功！"}, 20000);
    // The box confirms the save, but the configuration held in memory may catch up later, so it
    // gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(GlobalData::instance()->businessConfig())
                                     .object()
                                     .value("userDefinedAddressGroup")
                                     .toString()
                                 == QStringLiteral("华南:广东省+广西"),
                             20000);
    QCOMPARE(f.gateway().lastRequest("/kx_nqp_toolbox/toolBoxService/f21").method,
             QByteArray("GET"));
}

namespace {

// Adds counts for the numbers 880000, 880001 and so on, padded to four digits after the 88. The
// tests find the rows in the file under waybillType = 2.
void addPrintCounts(GrabFixture &f, int count)
{
    for (int i = 0; i < count; ++i)
        QVERIFY(f.db()->incrementPrintCount(QStringLiteral("88%1").arg(i, 4, 10, QLatin1Char('0')),
                                            "2026-12-13 10:00:00", "2", "KXSHOP01", "0210001234"));
}

// The body of an upload is a JSON array with an entry for each count, so its length is the size of
// the batch. The sizes come in the order the requests were received.
QList<int> batchSizes(SandboxGateway &gw)
{
    QList<int> sizes;
    for (const SandboxRequest &r : gw.requests("/kx_nqp_toolbox/hrxOrderService/updatePrintNum"))
        sizes << QJsonDocument::fromJson(r.body).array().size();
    return sizes;
}

} // namespace

void TestGrabPage::printCountsGoBeforeTheQuery()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 3, Clock::now().addSecs(-10));
    addPrintCounts(f, 120);
    auto page = openPage(f);
    QVERIFY(page);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    // The rows appear once the upload is through, so after this wait the batches and the emptied
    // table can be checked without waiting again.
    QTRY_COMPARE_WITH_TIMEOUT(page->model->rowCount(), 3, 20000);
    // 120 counts go in batches of at most 50, and the rows taken are removed from the file.
    QCOMPARE(batchSizes(f.gateway()), (QList<int>{50, 50, 20}));
    QCOMPARE(f.count("tb_job_print_counts", "waybillType = 2"), 0);
    const QJsonObject first =
        QJsonDocument::fromJson(
            f.gateway().requests("/kx_nqp_toolbox/hrxOrderService/updatePrintNum").at(0).body)
            .array()
            .at(0)
            .toObject();
    QCOMPARE(first.value("clientCode").toString(), QStringLiteral("KXSHOP01"));
    QCOMPARE(first.value("customerCode").toString(), QStringLiteral("0210001234"));
    QCOMPARE(shownBoxes(), QStringList());
}

void TestGrabPage::refusedPrintCountsStopTheQuery()
{
    GrabFixture f;
    QVERIFY(f.isValid());
    addRows(f, 3, Clock::now().addSecs(-10));
    addPrintCounts(f, 120);
    // Both numbers lie in the first batch, 880000 to 880049. The other 48 of that batch are taken
    // and removed, which leaves 120 - 48 = 72, the two refused ones among them.
    f.gateway().state("printUpload")["refuse"] = QJsonArray{"880003", "880007"};
    auto page = openPage(f);
    QVERIFY(page);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), QStringList{"网络异常|数据同步失败, 请重试！"}, 20000);
    QTest::qWait(200);
    QCOMPARE(batchSizes(f.gateway()), QList<int>{50});               // no batch after the refusal
    QCOMPARE(f.count("tb_job_print_counts", "waybillType = 2"), 72); // 48 taken
    QCOMPARE(page->model->rowCount(), 0);                            // the query did not run
    // The condition of the panel is not taken over either, so the list does not claim a query that
    // never ran.
    QVERIFY(page->listCondition().isEmpty());
    // While the rows keep failing, every query stops at the upload.
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    QCOMPARE(page->model->rowCount(), 0);
}

void TestGrabPage::screenshotWithGrabbedRows()
{
    ClientFontScope font;
    GrabFixture f;
    QVERIFY(f.isValid());
    // With its list of orders removed the gateway falls back on the ones it makes itself, and
    // without the second entry it does not repeat orders by the fixture's setting.
    f.state().remove("orders"); // the gateway's own orders of the last hours
    f.state().remove("repeatAcrossPages");
    auto page = openPage(f);
    QVERIFY(page);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The gateway dates its orders by the machine's time, which may be up to
    // three hours past the page's clock: the range runs to the end of the day.
    page->startEdit->setDateTime(Clock::now().addDays(-1));
    page->endEdit->setDateTime(QDateTime(Clock::now().date(), QTime(23, 59, 59)));
    DialogAnswers::queueMessageBox(1); // keep the range
    DialogAnswers::queueMessageBox(1); // stop and list
    QTest::mouseClick(page->syncButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 2, 20000);
    // 46 orders less a child waybill, a sign-back waybill and a repeat.
    QCOMPARE(f.count("grab_order_waybill"), 43);
    // The panel has a start picker of its own. It is set back a day as well, so that orders from
    // before midnight are in the list.
    page->queryPanel->startEdit->setDateTime(Clock::now().addDays(-1));
    QTest::mouseClick(page->queryPanel->queryButton, Qt::LeftButton);
    QCOMPARE(page->model->rowCount(), 43);
    page->header->setChecked(true);
    QTest::qWait(50);
    // The picture is saved only if the variable names a directory. Without it the test still runs
    // the whole sync and checks that the table is visible and has room for its rows.
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page->grab().save(dir + QStringLiteral("/grab-page.png")));
    QVERIFY(page->table->isVisible());
    QVERIFY(page->table->height() > 200);
}

// Supplies the program's entry point for this class. The moc output is included after it because
// the class with Q_OBJECT is declared in a .cpp file, and Qt Test finds the slots through the
// meta-object defined there.
NQP_TEST_MAIN(TestGrabPage)
#include "tst_grabpage.moc"
