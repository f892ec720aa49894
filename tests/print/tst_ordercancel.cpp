// Pick-up notification, cancellation and deletion of the delivery page
// against the sandbox gateway over HTTPS, on a temporary encrypted file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolTip>

#include <algorithm>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/DialogAnswers.h"
#include "print/OrderOperations.h"
#include "print/PrintTheDelivery.h"

namespace {

// The gateway's recorded requests are looked up by these paths. A path that differed from the
// page's would read a count of 0, and the "nothing sent" cases would then pass without proving
// anything.
const QString kPickup = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f40");
const QString kCancel = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f43");
const QString kDelete = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f34");

// ids("So", 0, 3) gives So0, So1, So2; a count of 0 gives an empty list, which the "none" row of
// cancelBatches needs.
QStringList ids(const QString &prefix, int from, int count)
{
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << prefix + QString::number(i);
    return out;
}

// A body that is not a JSON array comes out as an empty list and an element that is not a string
// as an empty text, so a malformed request fails the comparison instead of stopping the test.
QStringList bodyIds(const QByteArray &body)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(body).array())
        out << v.toString();
    return out;
}

// A row spec: "name:status:flow:checked", the ids named after it: waybill
// "KX"+name (none when unsubmitted), ser_seq_id "S"+name, nqp_order_id "N"+name.
struct Row
{
    QString name;
    // Kept as text because it is compared with "0" and stored as it stands; it becomes a number
    // only for the gateway's JSON.
    QString status;
    // In the rows below 0 is a mainland order, 1 a Hong Kong one and 2 an international one.
    // Pick-up takes 0 alone, cancelling takes 0 and 1.
    int flow = 0;
    bool checked = false;
};

// "b:1:1:1" becomes name b, status 1, flow 1, checked. All four parts must be there, since at()
// does not accept an index past the end, and a name cannot hold a colon.
Row parseRow(const QString &spec)
{
    const QStringList p = spec.split(QLatin1Char(':'));
    return {p.at(0), p.at(1), p.at(2).toInt(), p.at(3) == QLatin1String("1")};
}

} // namespace

// Each page test runs in the same order: addRows, openPage, the answers queued, the click, a wait,
// then the comparison of the local table and the requests. Rows must be added before the page
// opens, because openPage ticks what addRows noted in checked.
class TestOrderCancel : public QObject
{
    Q_OBJECT

private:
    // The page is given pointers to the fixture's database and to mainWindow, so it has to go
    // before both; cleanup does this explicitly, and the reverse order of declaration gives the
    // same result.
    std::unique_ptr<DeliveryFixture> fx;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;
    QList<int> checked; // ticked once the page is open (it unticks every row when it opens)

    // Local rows, and the submitted ones (with inStore) in the gateway's store.
    void addRows(const QStringList &specs, bool inStore = true)
    {
        // toArray() gives a copy, so the orders appended below reach the gateway only when the
        // whole array is written back at the end.
        QJsonArray orders = fx->state().value(QStringLiteral("orders")).toArray();
        for (const QString &spec : specs) {
            const Row r = parseRow(spec);
            const QString waybill = r.status == "0" ? QString() : QStringLiteral("KX") + r.name;
            const int seqId = fx->addOrder(waybill, r.status, r.name, r.flow);
            // A failing QVERIFY returns from this helper only, not from the test that called it,
            // and the write to the gateway's store at the end is then skipped.
            QVERIFY(seqId > 0);
            // addOrder takes no gateway ids, so they are written afterwards. The two prefixes show
            // which id a request carries: pick-up and cancel send "S" ids, the deletion sends "N"
            // ids.
            QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set ser_seq_id = ?, "
                                                  "nqp_order_id = ? where seq_id = ?"),
                                   {QStringLiteral("S") + r.name, QStringLiteral("N") + r.name,
                                    seqId}));
            if (r.checked)
                checked << seqId;
            // An unsubmitted order is unknown to the gateway in any case. With inStore false the
            // submitted ones are missing too, which is how the "refused by the gateway" rows get
            // their refusal.
            if (r.status != "0" && inStore)
                orders.append(QJsonObject{{"seqId", QStringLiteral("S") + r.name},
                                          {"nqpOrderId", QStringLiteral("N") + r.name},
                                          {"waybillNo", waybill},
                                          {"orderStatus", r.status.toInt()},
                                          {"reContact", r.name}});
        }
        fx->state()[QStringLiteral("orders")] = orders;
    }

    // Opens the page on the rows already stored and then ticks them by SQL. Ticks set before the
    // page is built would be lost.
    void openPage()
    {
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        for (const int seqId : qAsConst(checked))
            QVERIFY(fx->db()->exec(
                QStringLiteral("update order_waybill set select_status = 1 where seq_id = ?"),
                {seqId}));
        // The ticks went straight into the table, past the page, so it has to count again before a
        // button is clicked.
        page->refreshCount();
    }

    // One text for each row, in the order addRows stored them: "a:7:" is order a, status 7, no
    // message. Joining a null gives null in SQL, so without ifnull a row that has no message would
    // lose its name and status too.
    QStringList statuses()
    {
        return fx->column(QStringLiteral("select re_contact || ':' || order_status || ':' || "
                                         "ifnull(operation_msg, '') from order_waybill order by "
                                         "seq_id"));
    }

    // The gateway's side of the same orders, as "name:status" without a message. Entries that have
    // no seqId are passed over.
    QStringList storeStatuses()
    {
        QStringList out;
        for (const QJsonValue &v : fx->state().value(QStringLiteral("orders")).toArray()) {
            const QJsonObject o = v.toObject();
            if (o.contains(QStringLiteral("seqId")))
                out << o.value(QStringLiteral("reContact")).toString() + QLatin1Char(':')
                           + QString::number(o.value(QStringLiteral("orderStatus")).toInt());
        }
        return out;
    }

    // Call it only after the click has started the thread: a thread not yet running passes the
    // wait at once, and the checks that follow would come too early.
    void waitForThread()
    {
        QTRY_VERIFY(!page->requestThread()->isRunning());
        QCoreApplication::processEvents(); // its finished() on the page's side
    }

private slots:
    void init()
    {
        // A new fixture for each test gives it its own file and gateway, so request counts start
        // from 0 and compare exactly.
        fx = std::make_unique<DeliveryFixture>();
        QVERIFY(fx->isValid());
        DialogAnswers::setScripted(true);
        // Only the orders of each test in the store.
        fx->state()[QStringLiteral("orders")] = QJsonArray();
        // The tip belongs to the whole application, so one left from the last test could satisfy
        // the next wait for the same text. hideText() does not take it down at once, hence the
        // wait.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Runs after a failed test as well. The noted ids must go, as they belong to the old file and
    // would tick unrelated rows in the next one. The page goes before the database it works on; a
    // test that opened no page resets null pointers, which does nothing.
    void cleanup()
    {
        checked.clear();
        page.reset();
        mainWindow.reset();
        fx.reset();
    }

    void cancelBatches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sizes");
        // 250 less the first 100 leaves 150, which is 99 and 51.
        QTest::newRow("250") << 250 << QList<int>{100, 99, 51};
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("1") << 1 << QList<int>{1};
        QTest::newRow("100") << 100 << QList<int>{100};
        QTest::newRow("101") << 101 << QList<int>{100, 1};
        QTest::newRow("199") << 199 << QList<int>{100, 99};
        // The two limits differ here: 100 and 99 make 199, so the 200th id needs a third request.
        // With 100 in every request two would do.
        QTest::newRow("200") << 200 << QList<int>{100, 99, 1};
        QTest::newRow("298") << 298 << QList<int>{100, 99, 99};
    }

    // Every id once, in order: 100 in the first request, 99 in every later one.
    void cancelBatches()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, sizes);
        const QStringList all = ids(QStringLiteral("C"), 0, count);
        const QList<QStringList> batches = OrderOperations::cancelBatches(all);
        QList<int> got;
        QStringList joined;
        // The sizes prove where the list is cut, the joined list that no id is lost, doubled or
        // moved at a cut.
        for (const QStringList &b : batches) {
            got << b.size();
            joined << b;
        }
        QCOMPARE(got, sizes);
        QCOMPARE(joined, all);
        // The body is a compact array without spaces, and a quote inside an id is escaped so that
        // it cannot end the string early.
        QCOMPARE(OrderOperations::idArrayBody({"S1", "S\"2"}), QByteArray("[\"S1\",\"S\\\"2\"]"));
    }

    void pickup_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("inStore");
        // An empty tip means none is waited for. sent holds the ids in the body, empty when
        // nothing may be sent; boxes are the message boxes in order; after is what statuses() must
        // give at the end.
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("after");
        // b is checked but goes by flow 1, so it is left out of the request and the tip says so; a
        // is still sent. c is neither checked nor submitted.
        QTest::newRow("mainland and Hong Kong")
            << QStringList{"a:1:0:1", "b:1:1:1", "c:0:0:0"} << true
            << "境外件不能通知揽收，仅会通知选择的国内件!" << QStringList{"Sa"}
            << QStringList{"提示|通知揽收成功"} << QStringList{"a:1:", "b:1:", "c:0:"};
        // Status 2 can be notified as well as status 1, and both orders travel in one request.
        QTest::newRow("mainland only") << QStringList{"a:1:0:1", "d:2:0:1"} << true << ""
                                       << QStringList{"Sa", "Sd"}
                                       << QStringList{"提示|通知揽收成功"}
                                       << QStringList{"a:1:", "d:2:"};
        QTest::newRow("Hong Kong only") << QStringList{"b:1:1:1"} << true
                                        << "境外件不能通知揽收!" << QStringList{} << QStringList{}
                                        << QStringList{"b:1:"};
        QTest::newRow("unsubmitted only") << QStringList{"c:0:0:1"} << true
                                          << "没有提交的订单不能通知揽收！" << QStringList{}
                                          << QStringList{} << QStringList{"c:0:"};
        QTest::newRow("nothing checked") << QStringList{"a:1:0:0"} << true << "请选择订单！"
                                         << QStringList{} << QStringList{}
                                         << QStringList{"a:1:"};
        // The order is missing from the gateway's store. The refusal shows no box: the gateway's
        // words land in the row's operation_msg, and the status stays 1.
        QTest::newRow("refused by the gateway")
            << QStringList{"a:1:0:1"} << false << "" << QStringList{"Sa"} << QStringList{}
            << QStringList{"a:1:订单不存在"};
    }

    void pickup()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, inStore);
        QFETCH(QString, tip);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, after);
        addRows(rows, inStore);
        openPage();
        // The answers must be queued before the click, one for each box expected, because the
        // boxes come up while the click and its reply are being handled.
        for (int i = 0; i < boxes.size(); ++i)
            DialogAnswers::queueMessageBox(0);
        ClientLogCapture log;
        QTest::mouseClick(page->m_pickupButton, Qt::LeftButton);
        if (!tip.isEmpty())
            QTRY_COMPARE(QToolTip::text(), tip);
        // In each row that sends nothing a tip is expected, so the refusal has already been seen
        // when the count is read.
        if (sent.isEmpty()) {
            QCOMPARE(fx->gateway().requestCount(kPickup), 0);
        } else {
            QTRY_COMPARE(fx->gateway().requestCount(kPickup), 1);
            QCOMPARE(bodyIds(fx->gateway().lastRequest(kPickup).body), sent);
            // The log puts a comma after every id, the last one too: Sa and Sd are logged as
            // "[Sa,Sd,]".
            QVERIFY(log.contains(QStringLiteral("通知揽收，列表[") + sent.join(',') + ",]"));
            // The request is counted before its reply has been worked through, so the wait is for
            // the last visible effect: the row's message on a refusal, the box on success.
            if (boxes.isEmpty())
                QTRY_COMPARE(statuses(), after);
            else
                QTRY_COMPARE(shownBoxes(), boxes);
        }
        QCOMPARE(shownBoxes(), boxes);
        QCOMPARE(statuses(), after);
        QCOMPARE(log.contains(QStringLiteral("通知揽收成功")), !boxes.isEmpty());
        // The gateway noted exactly the ids sent, in that order. Both sides are turned into
        // variant lists so that they compare as the same type.
        if (!boxes.isEmpty())
            QCOMPARE(fx->state().value(QStringLiteral("pickups")).toArray().toVariantList(),
                     QVariant(sent).toList());
    }

    // 250 orders go in three requests of 100, 99 and 51 on the request
    // thread; every order the gateway cancelled reads 7, locally and there.
    void cancelInBatches()
    {
        // i = 5 gives "o5:1:1:1" and i = 6 "o6:1:0:1": all submitted and checked, mainland and
        // Hong Kong by turns, so both kinds occur in each request.
        QStringList rows;
        for (int i = 0; i < 250; ++i)
            rows << QStringLiteral("o%1:1:%2:1").arg(i).arg(i % 2);
        addRows(rows);
        openPage();
        ClientLogCapture log;
        QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
        // The second click tests something only while the first list is still running, so that is
        // made sure of first.
        QVERIFY(page->requestThread()->isRunning());
        // A second cancel while the first list runs is not sent.
        QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("上一批请求尚未完成，请稍后再撤销订单！"));
        waitForThread();
        QTRY_COMPARE(fx->orderCount(QStringLiteral("order_status = 7")), 250);
        const QList<SandboxRequest> requests = fx->gateway().requests(kCancel);
        QCOMPARE(requests.size(), 3);
        // The ids that went out are "S" and the row's name, here So0 to So249, in the order the
        // rows were stored.
        const QStringList all = ids(QStringLiteral("So"), 0, 250);
        // The slices join without a gap: 0 to 99, 100 to 198, 199 to 249. They also show that the
        // second click added no id.
        QCOMPARE(bodyIds(requests.at(0).body), all.mid(0, 100));
        QCOMPARE(bodyIds(requests.at(1).body), all.mid(100, 99));
        QCOMPARE(bodyIds(requests.at(2).body), all.mid(199, 51));
        for (const QString &s : storeStatuses())
            QVERIFY2(s.endsWith(QStringLiteral(":7")), qPrintable(s));
        // Success is logged once for each request, not for each order or for the whole list.
        QCOMPARE(log.count(QStringLiteral("撤销订单成功")), 3);
        QVERIFY(log.contains(QStringLiteral("撤销订单，列表[So0,So1,")));
        QCOMPARE(shownBoxes(), QStringList());
    }

    void cancel_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("inStore");
        // The answer is queued for the question that mixed lists raise: 1 goes on with the orders
        // that can be cancelled, 0 stops everything.
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("after");
        // Unlike pick-up, cancelling takes Hong Kong orders too, without a question; the unchecked
        // c keeps status 1.
        QTest::newRow("mainland and Hong Kong")
            << QStringList{"a:1:0:1", "b:1:1:1", "c:1:0:0"} << true << -1 << QStringList{}
            << "" << QStringList{"Sa", "Sb"} << QStringList{"a:7:", "b:7:", "c:1:"};
        QTest::newRow("with international, go on")
            << QStringList{"a:1:0:1", "i:1:2:1"} << true << 1
            << QStringList{"提示|内地件和港澳台件可以取消，境外件不能撤销！"} << ""
            << QStringList{"Sa"} << QStringList{"a:7:", "i:1:"};
        QTest::newRow("with international, stop")
            << QStringList{"a:1:0:1", "i:1:2:1"} << true << 0
            << QStringList{"提示|内地件和港澳台件可以取消，境外件不能撤销！"} << ""
            << QStringList{} << QStringList{"a:1:", "i:1:"};
        // With nothing left to cancel the box is a plain notice. It still needs a queued answer,
        // which cancel() supplies as 0.
        QTest::newRow("international only") << QStringList{"i:1:2:1"} << true << -1
                                            << QStringList{"提示|境外件不能撤销！"} << ""
                                            << QStringList{} << QStringList{"i:1:"};
        QTest::newRow("unsubmitted only") << QStringList{"u:0:0:1"} << true << -1
                                          << QStringList{} << "没有提交的订单不能撤销揽收！"
                                          << QStringList{} << QStringList{"u:0:"};
        QTest::newRow("nothing checked") << QStringList{"a:1:0:0"} << true << -1
                                         << QStringList{} << "请选择订单！" << QStringList{}
                                         << QStringList{"a:1:"};
        // Without the order in the gateway's store the status stays 1 and the reason is written
        // into the row; no box and no tip appear.
        QTest::newRow("refused by the gateway")
            << QStringList{"a:1:0:1"} << false << -1 << QStringList{} << "" << QStringList{"Sa"}
            << QStringList{"a:1:订单不存在"};
    }

    void cancel()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, inStore);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, tip);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, after);
        addRows(rows, inStore);
        openPage();
        // An answer of -1 with a box expected means a notice, which is closed with 0. With no box
        // expected nothing is queued.
        if (answer >= 0)
            DialogAnswers::queueMessageBox(answer);
        else if (!boxes.isEmpty())
            DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
        if (!tip.isEmpty())
            QTRY_COMPARE(QToolTip::text(), tip);
        // The click has to have started the thread by the time it returns, because waitForThread
        // would otherwise see an idle thread and pass at once.
        if (!sent.isEmpty()) {
            waitForThread();
            QCOMPARE(fx->gateway().requestCount(kCancel), 1);
            QCOMPARE(bodyIds(fx->gateway().lastRequest(kCancel).body), sent);
        } else {
            // A refused list must not start the thread at all; a count of 0 alone could also mean
            // a request still on its way.
            QVERIFY(!page->requestThread()->isRunning());
            QCOMPARE(fx->gateway().requestCount(kCancel), 0);
        }
        QTRY_COMPARE(statuses(), after);
        QCOMPARE(shownBoxes(), boxes);
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("inStore");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("sent");
        // atOnce is the table after the local delete, after the table once the gateway has
        // answered. They differ only where the gateway confirms a deletion.
        QTest::addColumn<QStringList>("atOnce");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("store");
        // Four rows, three checked, but the question counts 2: s is submitted and cannot be
        // deleted. u goes locally, x goes once the gateway has confirmed Nx, and s stays in the
        // table and in the store.
        QTest::newRow("unsubmitted and cancelled")
            << QStringList{"u:0:0:1", "x:7:0:1", "s:1:0:1", "v:0:0:0"} << true << 1
            << "警告|确定删除选中的2条订单吗？"
            << "" << QStringList{"Nx"} << QStringList{"x:7:", "s:1:", "v:0:"}
            << "提示|删除已撤销订单成功！" << QStringList{"s:1:", "v:0:"} << QStringList{"s:1"};
        QTest::newRow("answered no") << QStringList{"u:0:0:1", "x:7:0:1"} << true << 0
                                     << "警告|确定删除选中的2条订单吗？"
                                     << "" << QStringList{} << QStringList{"u:0:", "x:7:"} << ""
                                     << QStringList{"u:0:", "x:7:"} << QStringList{"x:7"};
        QTest::newRow("submitted only") << QStringList{"s:1:0:1"} << true << -1 << ""
                                        << "该订单已经提交了不能删除！" << QStringList{}
                                        << QStringList{"s:1:"} << "" << QStringList{"s:1:"}
                                        << QStringList{"s:1"};
        QTest::newRow("nothing checked") << QStringList{"u:0:0:0"} << true << -1 << ""
                                         << "请选择订单！" << QStringList{}
                                         << QStringList{"u:0:"} << "" << QStringList{"u:0:"}
                                         << QStringList{};
        // The gateway does not know Nx, so nothing is confirmed: the cancelled row stays and the
        // reply says there was nothing to delete.
        QTest::newRow("refused by the gateway")
            << QStringList{"x:7:0:1"} << false << 1 << "警告|确定删除选中的1条订单吗？"
            << "" << QStringList{"Nx"} << QStringList{"x:7:"} << "提示|没有可删除的已撤销订单"
            << QStringList{"x:7:"} << QStringList{};
    }

    // Unsubmitted rows go at once; cancelled ones when the gateway confirms.
    void remove()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, inStore);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, tip);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, atOnce);
        QFETCH(QString, reply);
        QFETCH(QStringList, after);
        QFETCH(QStringList, store);
        addRows(rows, inStore);
        openPage();
        // The answers are used in the order queued: the question comes first, the notice with the
        // gateway's reply second.
        if (answer >= 0)
            DialogAnswers::queueMessageBox(answer);
        if (!reply.isEmpty())
            DialogAnswers::queueMessageBox(0);
        // The rows as each delete job starts: the reading, the local delete,
        // then the delete of what the gateway confirmed.
        QList<QStringList> atJobStart;
        // Reading the table when a job starts catches the state between two deletes, which is
        // already gone when the test can look again.
        connect(page->orderJobs(), &OrderJobRunner::started, this,
                [&] { atJobStart << statuses(); });
        QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
        if (!tip.isEmpty())
            QTRY_COMPARE(QToolTip::text(), tip);
        QStringList boxes;
        if (!question.isEmpty())
            boxes << question;
        if (!reply.isEmpty())
            boxes << reply;
        QTRY_COMPARE(shownBoxes(), boxes);
        // The reply box can be seen while a job is still waiting or running, so the table is
        // compared only once the runner has settled.
        QTRY_VERIFY(page->orderJobs()->isSettled());
        // The unsubmitted rows went before the confirmed ones were deleted.
        if (reply == QStringLiteral("提示|删除已撤销订单成功！"))
            QCOMPARE(atJobStart.last(), atOnce);
        else
            QCOMPARE(statuses(), atOnce);
        QCOMPARE(statuses(), after);
        // Enter on the question keeps the orders.
        if (!question.isEmpty())
            QCOMPARE(DialogAnswers::shownBoxes().first().enterAnswer, 0);
        QCOMPARE(fx->gateway().requestCount(kDelete), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(bodyIds(fx->gateway().lastRequest(kDelete).body), sent);
            // bodyIds would also accept a body with spaces or line breaks; this compares the
            // bytes, which must be the compact form.
            QCOMPARE(fx->gateway().lastRequest(kDelete).body,
                     QJsonDocument(QJsonArray::fromStringList(sent)).toJson(QJsonDocument::Compact));
        }
        // A deletion the gateway confirmed takes the order out of its store; in the other rows the
        // store is as it was.
        QCOMPARE(storeStatuses(), store);
    }

    // Deleting many checked orders runs under the busy overlay: its progress
    // bar rises to the end, every checked unsubmitted row goes and no other,
    // and the log line counts them.
    void removeManyWithProgress()
    {
        const int count = 3000;
        // One transaction for all 3010 inserts; on its own each insert would be a transaction of
        // its own and be written out separately. A failed insert returns false, which fails the
        // test.
        QVERIFY(DatabaseOperator::inTransaction(fx->db()->userDatabase(), [&] {
            QSqlQuery q(fx->db()->userDatabase());
            if (!q.prepare(QStringLiteral("insert into order_waybill (order_status, re_contact, "
                                          "re_address) values (?, ?, ?)")))
                return false;
            for (int i = 0; i < count + 10; ++i) {
                // The first 3000 are unsubmitted, the last 10 submitted. Those 10 are what must be
                // left.
                q.addBindValue(i < count ? 0 : 1);
                q.addBindValue(QStringLiteral("r%1").arg(i));
                q.addBindValue(QString(400, QLatin1Char('x')));
                if (!q.exec())
                    return false;
            }
            return true;
        }));
        openPage();
        WaitLoadingWidget overlay(mainWindow.get());
        page->setBusyOverlay(&overlay);
        // Ticks all 3010, the submitted ones included, and only after openPage, which clears the
        // ticks. The question must still speak of 3000.
        QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set select_status = 1")));
        page->refreshCount();
        QList<int> shares;
        connect(page->orderJobs(), &OrderJobRunner::progress, this,
                [&](int, int) { shares << overlay.progressBar->value(); });
        DialogAnswers::queueMessageBox(1);
        ClientLogCapture log;
        QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
        QTRY_COMPARE(shownBoxes(),
                     QStringList{QStringLiteral("警告|确定删除选中的%1条订单吗？").arg(count)});
        QTRY_VERIFY(page->orderJobs()->isSettled());
        QCOMPARE(fx->orderCount(QStringLiteral("1 = 1")), 10);
        QCOMPARE(fx->orderCount(QStringLiteral("order_status = 0")), 0);
        // An empty list counts as sorted, so without this the next check would pass even if no
        // progress had been reported.
        QVERIFY(!shares.isEmpty());
        // Equal neighbours are allowed, as several steps can fall on the same value; a bar that
        // moves back fails.
        QVERIFY(std::is_sorted(shares.cbegin(), shares.cend()));
        QCOMPARE(overlay.progressBar->value(), overlay.progressBar->maximum());
        QVERIFY(log.contains(
            QStringLiteral("删除本地未提交或已撤销订单， 总共删除%1条订单！").arg(count)));
        // No cancelled order was among the checked ones, so there was nothing to ask the gateway.
        QCOMPARE(fx->gateway().requestCount(kDelete), 0);
    }
};

// The class with Q_OBJECT stands in this .cpp, so the output of moc has to be included here, after
// the class it refers to.
NQP_TEST_MAIN(TestOrderCancel)
#include "tst_ordercancel.moc"
