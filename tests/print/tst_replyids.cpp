// Ids in the gateway's replies, of every JSON shape. A number or a text names
// the local rows with that id (a number by its digits); null, "", an object or
// an array names none and changes no row, and a row whose own id is empty is
// never named. Deleting cancelled orders, cancelling (successes and
// failures), submitting and searching, through the delivery page over HTTPS
// to the sandbox gateway, on a real encrypted user file. The gateway sends
// numbers itself where it may ("numericIds"); the other shapes come from a
// proxy that rewrites its replies.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <ctime>

#include "ReplyRewriter.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/PageSettled.h"
#include "support/SubmitRun.h"

#include "common/ReplyValues.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"

namespace {

using namespace SubmitRun;

const QString kCancel = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f43");
const QString kDelete = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f34");
const QString kSearchPattern = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f31/{page}/{size}");

// An id in the shape a row of a table names. "number" and "text" are left to
// the gateway itself; the others the proxy puts in.
QJsonValue shaped(const QString &shape, const QString &id)
{
    if (shape == QLatin1String("number"))
        return double(id.toLongLong());
    if (shape == QLatin1String("null"))
        return QJsonValue(QJsonValue::Null);
    if (shape == QLatin1String("empty"))
        return QString();
    if (shape == QLatin1String("blank"))
        return QStringLiteral("  ");
    if (shape == QLatin1String("object"))
        return QJsonObject{{QStringLiteral("id"), id}};
    if (shape == QLatin1String("array"))
        return QJsonArray{id};
    return id;
}

bool gatewaySends(const QString &shape)
{
    return shape == QLatin1String("number") || shape == QLatin1String("text");
}

void addShapeRows()
{
    for (const char *shape : {"null", "empty", "blank", "object", "array"})
        QTest::newRow(shape) << QString::fromLatin1(shape);
}

// The order sent stays and is told.
QString notConfirmedBox(int removed, int notDone)
{
    return QStringLiteral("提示|已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地，"
                          "请查询订单确认。")
        .arg(removed)
        .arg(notDone);
}

// The order sent stays and is told, and so is the name of no order sent.
QString notDeletedBox(int removed, int notDone, int unmatched)
{
    return QStringLiteral("提示|已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地；\n"
                          "服务器返回的%3单订单无法对应到本地订单，请查询订单确认。")
        .arg(removed)
        .arg(notDone)
        .arg(unmatched);
}

QString unmatchedCancelText(int n)
{
    return QStringLiteral("服务器已撤销%1单订单，但无法对应到本地订单，请查询订单确认。").arg(n);
}

QString unansweredCancelText(int n)
{
    return QStringLiteral("%1单订单没有收到撤销结果，状态未改变，请查询订单确认。").arg(n);
}

const QString kDeleteQuestion = QStringLiteral("警告|确定删除选中的2条订单吗？");
const QString kDeleted = QStringLiteral("提示|删除已撤销订单成功！");
const QString kNoList = QStringLiteral("提示|删除已撤销订单失败：服务器返回的数据无效！");
const QString kNoReply = QStringLiteral("提示|连接失败或者网络异常，请检查网络后重试！");

QString omittedBox(int n)
{
    return QStringLiteral("提示|提交结果中缺少%1单订单，可能已生成运单，请查询后再试！").arg(n);
}

QString questionBox(int n)
{
    return QStringLiteral("提示|有%1单订单上次提交后没有收到结果，可能已经生成运单，重新提交可能"
                          "重复下单。建议先查询订单确认。是否仍要重新提交？")
        .arg(n);
}

// The process's zone for one scope. The gateway reads the times a client
// sends as China time, whatever the client's zone.
struct ZoneScope
{
    explicit ZoneScope(const QByteArray &zone) : old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", old);
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;
    const QByteArray old;
};

// Zones of machines other than China's: UTC, and one eight hours the other
// way that moves its clocks.
const char *const kOtherZones[] = {"UTC", "America/New_York"};

} // namespace

class TestReplyIds : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeliveryFixture> fx;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;

    // A row of the delivery page: unsubmitted rows carry no ids (as the row
    // writer leaves them), submitted and cancelled ones their ser_seq_id and
    // nqp_order_id, and are in the gateway's store unless told.
    int addRow(const QString &name, const QString &status, const QString &serSeqId = QString(),
               const QString &nqpOrderId = QString(), bool inStore = true)
    {
        const QString waybill = status == "0" ? QString() : QStringLiteral("KX") + name;
        const int seqId = fx->addOrder(waybill, status, name);
        if (seqId <= 0
            || !fx->db()->exec(QStringLiteral("update order_waybill set ser_seq_id = ?, "
                                              "nqp_order_id = ? where seq_id = ?"),
                               {serSeqId, nqpOrderId, seqId}))
            return -1;
        if (status != "0" && inStore) {
            QJsonArray orders = fx->state().value(QStringLiteral("orders")).toArray();
            orders.append(QJsonObject{{"seqId", serSeqId},
                                      {"nqpOrderId", nqpOrderId},
                                      {"waybillNo", waybill},
                                      {"orderStatus", status.toInt()},
                                      {"reContact", name}});
            fx->state()[QStringLiteral("orders")] = orders;
        }
        return seqId;
    }

    void openPage(const QList<int> &checked)
    {
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        // The page unticks every row when it opens.
        for (const int seqId : checked)
            QVERIFY(fx->db()->exec(
                QStringLiteral("update order_waybill set select_status = 1 where seq_id = ?"),
                {seqId}));
        page->refreshCount();
    }

    QStringList rows()
    {
        return fx->column(QStringLiteral("select re_contact || ':' || order_status || ':' || "
                                         "ifnull(operation_msg, '') from order_waybill order by "
                                         "seq_id"));
    }

private slots:
    void init()
    {
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        fx = std::make_unique<DeliveryFixture>();
        QVERIFY(fx->isValid());
        fx->state()[QStringLiteral("orders")] = QJsonArray();
    }

    void cleanup()
    {
        page.reset();
        mainWindow.reset();
        fx.reset();
        DialogAnswers::clear();
    }

    void deleteCancelled_data();
    void deleteCancelled();
    void cancel_data();
    void cancel();
    void submit_data();
    void submit();
    void searchAfterLostReply_data();
    void searchAfterLostReply();
    void anotherOrderOfTheSameIdTakesNoRow_data();
    void anotherOrderOfTheSameIdTakesNoRow();
};

void TestReplyIds::deleteCancelled_data()
{
    QTest::addColumn<QString>("shape"); // of the id in the reply's list
    QTest::newRow("number") << "number";
    QTest::newRow("text") << "text";
    QTest::newRow("another order's number") << "other";
    addShapeRows();
    // "obj" in place of the list.
    QTest::newRow("obj a text") << "obj:\"700001\"";
    QTest::newRow("obj an object") << "obj:{\"ids\":[\"700001\"]}";
    QTest::newRow("obj null") << "obj:null";
    QTest::newRow("obj an empty list") << "obj:[]";
}

// 删除 on a checked unsubmitted and a checked cancelled order: the
// unsubmitted one goes at once, the cancelled one only when the reply names
// it; when it does not, the clerk is told it stays. Nothing else goes: not
// the unchecked unsubmitted rows (no id of their own), not the unchecked
// cancelled one.
void TestReplyIds::deleteCancelled()
{
    QFETCH(QString, shape);
    const int u = addRow("u", "0");
    addRow("v", "0");
    addRow("w", "0");
    const int x = addRow("x", "7", "880001", "700001");
    addRow("y", "7", "880002", "700002");
    addRow("s", "1", "880003", "700003");
    QVERIFY(u > 0 && x > 0);
    fx->state()[QStringLiteral("numericIds")] = shape == "number";
    QJsonValue sent; // the list as the gateway sent it
    QVERIFY(rewriteReplies(
        fx->gateway(), "POST", kDelete, [&](const SandboxRequest &, QJsonObject &envelope) {
            sent = envelope.value(QStringLiteral("obj"));
            if (shape.startsWith(QLatin1String("obj:")))
                envelope[QStringLiteral("obj")] =
                    QJsonDocument::fromJson("[" + shape.mid(4).toUtf8() + "]").array().first();
            else if (shape == QLatin1String("other"))
                envelope[QStringLiteral("obj")] = QJsonArray{700009.0};
            else if (!gatewaySends(shape))
                envelope[QStringLiteral("obj")] =
                    QJsonArray{shaped(shape, QStringLiteral("700001"))};
        }));
    openPage({u, x});

    const bool named = gatewaySends(shape);
    // An entry that is no id is no order the gateway deleted: only another
    // order's id is told as one that names no row here.
    const QString box = named                                     ? kDeleted
                        : shape.startsWith(QLatin1String("obj:")) ? kNoList
                        : shape == QLatin1String("other")         ? notDeletedBox(0, 1, 1)
                                                                  : notConfirmedBox(0, 1);
    DialogAnswers::queueMessageBox(1);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
    QTRY_COMPARE(shownBoxes(), (QStringList{kDeleteQuestion, box}));
    QTRY_VERIFY(page->orderJobs()->isSettled());
    QCOMPARE(fx->gateway().requestCount(kDelete), 1);
    QCOMPARE(sent, QJsonValue(QJsonArray{shaped(shape == "number" ? shape : "text", "700001")}));
    QCOMPARE(rows(), named ? (QStringList{"v:0:", "w:0:", "y:7:", "s:1:"})
                           : (QStringList{"v:0:", "w:0:", "x:7:", "y:7:", "s:1:"}));
}

void TestReplyIds::cancel_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("fails"); // the gateway refuses the order: a failure entry names it

    for (const bool fails : {false, true}) {
        const char *kind = fails ? "failure, " : "success, ";
        QTest::addRow("%snumber", kind) << "number" << fails;
        QTest::addRow("%stext", kind) << "text" << fails;
        QTest::addRow("%sanother order's number", kind) << "other" << fails;
        for (const char *shape : {"null", "empty", "blank", "object", "array"})
            QTest::addRow("%s%s", kind, shape) << QString::fromLatin1(shape) << fails;
    }
}

// 撤销订单 on a checked submitted order and a checked unsubmitted one (which is
// not sent). The reply's success names the order, or its failure does: only
// the row it names changes. A success that names another order is told to
// the clerk as cancelled at the gateway; one that names no order (no id) is
// not; a failure that names none is no row's message. Either way the order
// sent and not named is told as not done.
void TestReplyIds::cancel()
{
    QFETCH(QString, shape);
    QFETCH(bool, fails);
    // Without the order in its store the gateway answers with a failure.
    const int a = addRow("a", "1", "880101", "700101", !fails);
    addRow("b", "1", "880102", "700102");
    addRow("u1", "0");
    const int u2 = addRow("u2", "0");
    QVERIFY(a > 0 && u2 > 0);
    fx->state()[QStringLiteral("numericIds")] = shape == "number";
    QJsonObject sent; // "obj" as the gateway sent it
    QVERIFY(rewriteReplies(
        fx->gateway(), "POST", kCancel, [&](const SandboxRequest &, QJsonObject &envelope) {
            sent = envelope.value(QStringLiteral("obj")).toObject();
            if (gatewaySends(shape))
                return;
            const QJsonValue id = shape == QLatin1String("other")
                                      ? QJsonValue(880109.0)
                                      : shaped(shape, QStringLiteral("880101"));
            editObjectAt(envelope, {QStringLiteral("obj")}, [&](QJsonObject &obj) {
                if (fails)
                    obj[QStringLiteral("f400Bos")] = QJsonArray{
                        QJsonObject{{"seqId", id}, {"errorMessage", QStringLiteral("订单不存在")}}};
                else
                    obj[QStringLiteral("successIds")] = QJsonArray{id};
            });
        }));
    openPage({a, u2});
    if (!gatewaySends(shape))
        DialogAnswers::queueMessageBox(0);
    ClientLogCapture log;
    QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
    QTRY_COMPARE(fx->gateway().requestCount(kCancel), 1);
    QTRY_VERIFY(!page->requestThread()->isRunning());
    QCoreApplication::processEvents(); // the thread's finished() on the page's side
    const bool named = gatewaySends(shape);
    QCOMPARE(log.contains(QStringLiteral("撤销订单成功")), !fails);
    QCOMPARE(log.contains(QStringLiteral("[响应] 失败结果没有订单号，不记录：订单不存在")),
             fails && !named && shape != "other");

    // What the gateway itself sent: the id as a number or as the text sent.
    const QJsonValue own = shaped(shape == "number" ? shape : "text", "880101");
    QCOMPARE(fails ? sent.value("f400Bos").toArray().first().toObject().value("seqId")
                   : sent.value("successIds").toArray().first(),
             own);
    QStringList after{"a:1:", "b:1:", "u1:0:", "u2:0:"};
    if (named)
        after[0] = fails ? QStringLiteral("a:1:订单不存在") : QStringLiteral("a:7:");
    QTRY_COMPARE(rows(), after);
    QStringList told;
    // Only an id is a cancelled order: null, "", blanks, an object or a list
    // in its place count as none.
    if (shape == QLatin1String("other") && !fails)
        told << unmatchedCancelText(1);
    if (!named)
        told << unansweredCancelText(1);
    QCOMPARE(shownBoxes(), told.isEmpty() ? QStringList{}
                                          : QStringList{QStringLiteral("提示|") + told.join('\n')});
}

void TestReplyIds::submit_data()
{
    QTest::addColumn<QString>("shape"); // of "temporaryId" in both the refusal and the acceptance
    QTest::newRow("number") << "number";
    QTest::newRow("text") << "text";
    QTest::newRow("another row's number") << "other";
    addShapeRows();
}

// Two orders in one batch: the gateway refuses the one without a receiver
// phone and accepts the other. Echoed as a number or a text, each answer
// reaches its own row; echoed as no id, neither does, and both orders are
// told as left out of the reply (a search finds the accepted one).
void TestReplyIds::submit()
{
    QFETCH(QString, shape);
    QVERIFY(addTemplate(*fx));
    const int accepted = addUnsubmitted(*fx, 0);
    const int refused = addUnsubmitted(*fx, 1);
    QVERIFY(accepted > 0 && refused > 0);
    QVERIFY(fx->db()->exec("update order_waybill set re_tel = '' where seq_id = ?", {refused}));
    fx->state()[QStringLiteral("numericIds")] = shape == "number";
    QList<QJsonValue> sent; // each "temporaryId" as the gateway sent it
    QVERIFY(rewriteReplies(
        fx->gateway(), "POST", kSubmitPath, [&](const SandboxRequest &, QJsonObject &envelope) {
            for (const char *list : {"f210Bos", "f30Bos"}) {
                QJsonObject obj = envelope.value(QStringLiteral("obj")).toObject();
                QJsonArray answers = obj.value(QLatin1String(list)).toArray();
                for (int i = 0; i < answers.size(); ++i) {
                    QJsonObject answer = answers.at(i).toObject();
                    const QJsonValue id = answer.value(QStringLiteral("temporaryId"));
                    sent << id;
                    if (shape == QLatin1String("other"))
                        answer[QStringLiteral("temporaryId")] = 99999.0;
                    else if (!gatewaySends(shape))
                        answer[QStringLiteral("temporaryId")] = shaped(shape, jsonText(id));
                    answers[i] = answer;
                }
                obj[QLatin1String(list)] = answers;
                envelope[QStringLiteral("obj")] = obj;
            }
        }));
    const bool named = gatewaySends(shape);
    if (!named)
        DialogAnswers::queueMessageBox(0);

    Submission run(*fx);
    run.submitAll(*fx);
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    const QJsonValue own = shaped(shape == "number" ? shape : "text", QString::number(refused));
    QCOMPARE(sent.value(0), own);
    QCOMPARE(sent.value(1), shaped(shape == "number" ? shape : "text", QString::number(accepted)));
    QCOMPARE(gatewayOrders(*fx).size(), 1);
    if (named) {
        QCOMPARE(shownBoxes(), QStringList{});
        QCOMPARE(fx->orderCount("order_status = 1"), 1);
        QCOMPARE(fx->column("select seq_id || ':' || operation_msg from order_waybill where "
                            "order_status = 0"),
                 QStringList{QString::number(refused) + QStringLiteral(":收件人电话不能为空")});
        QCOMPARE(run.printed.size(), 1);
        QCOMPARE(run.page.failedMainlandSeqIds(), QList<int>{refused});
    } else {
        QCOMPARE(shownBoxes(), QStringList{omittedBox(2)});
        QCOMPARE(fx->orderCount("order_status = 1"), 0);
        QCOMPARE(fx->column("select distinct operation_msg from order_waybill"),
                 QStringList{PrintTheDelivery::omittedOrderMessage()});
        QCOMPARE(run.printed.size(), 0);
    }
}

void TestReplyIds::searchAfterLostReply_data()
{
    QTest::addColumn<QString>("key");     // "temporaryId" of the searched orders; "none": not kept
    QTest::addColumn<bool>("orderIds");   // the orders carry order ids
    QTest::addColumn<bool>("timeText");   // "createTime" comes as the text the client sent
    QTest::addColumn<bool>("reconciled"); // the search puts each order in place of its row
    QTest::addColumn<QByteArray>("zone"); // this machine's

    const QByteArray china = "Asia/Shanghai";
    for (const bool timeText : {false, true}) {
        const char *time = timeText ? ", time as text" : "";
        QTest::addRow("key a text%s", time) << "text" << false << timeText << true << china;
        QTest::addRow("key a number%s", time) << "number" << false << timeText << true << china;
        QTest::addRow("no key, order ids%s", time) << "none" << true << timeText << true << china;
        QTest::addRow("no key, no order ids%s", time)
            << "none" << false << timeText << false << china;
    }
    // The gateway's times in milliseconds are the ones a local text would misread.
    for (const char *zone : kOtherZones) {
        QTest::addRow("key a text, %s", zone) << "text" << false << false << true << QByteArray(zone);
        QTest::addRow("no key, order ids, %s", zone)
            << "none" << true << false << true << QByteArray(zone);
    }
    QTest::addRow("no key, order ids, time as text, UTC")
        << "none" << true << true << true << QByteArray("UTC");
    for (const char *shape : {"null", "empty", "object"}) {
        QTest::addRow("key %s, order ids", shape)
            << QString::fromLatin1(shape) << true << false << true << china;
        QTest::addRow("key %s, no order ids", shape)
            << QString::fromLatin1(shape) << false << false << false << china;
    }
}

// Three orders whose submission lost its reply after the gateway made their
// waybills, then a search: one row per order when the search can tell which
// row sent each order (its "temporaryId", else its order id and creation
// time), in any zone of this machine's. Rows it cannot tell keep their note,
// and their next submission asks.
void TestReplyIds::searchAfterLostReply()
{
    QFETCH(QString, key);
    QFETCH(bool, orderIds);
    QFETCH(bool, timeText);
    QFETCH(bool, reconciled);
    QFETCH(QByteArray, zone);
    const ZoneScope machineZone(zone);

    QVERIFY(addTemplate(*fx));
    QList<int> sent;
    for (int i = 0; i < 3; ++i)
        sent << addUnsubmitted(*fx, i, orderIds ? QStringLiteral("*") : QString());
    QVERIFY(!sent.contains(-1));
    fx->state()[QStringLiteral("numericIds")] = key == "number";
    fx->gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    DialogAnswers::queueMessageBox(0);
    Submission run(*fx);
    run.page.requestThread()->setTimeout(10000);
    run.submitAll(*fx);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), QStringList{kNoReply}, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(run.printRuns, 0);
    QCOMPARE(fx->orderCount("order_status = 0"), 3);
    QCOMPARE(gatewayOrders(*fx).size(), 3);

    fx->state()[QStringLiteral("searchKeepsNoTemporaryId")] = key == "none";
    fx->state()[QStringLiteral("createTimeAsText")] = timeText;
    QList<QJsonValue> keys;  // as the gateway sent them
    QList<QJsonValue> times; // "createTime" of the same orders
    QVERIFY(rewriteReplies(
        fx->gateway(), "POST", kSearchPattern, [&](const SandboxRequest &, QJsonObject &envelope) {
            editObjectAt(envelope, {QStringLiteral("obj")}, [&](QJsonObject &obj) {
                QJsonArray lists = obj.value(QStringLiteral("lists")).toArray();
                for (int i = 0; i < lists.size(); ++i) {
                    QJsonObject order = lists.at(i).toObject();
                    if (!order.contains(QStringLiteral("temporaryId")))
                        continue;
                    keys << order.value(QStringLiteral("temporaryId"));
                    if (key != "text" && key != "number")
                        order[QStringLiteral("temporaryId")] = shaped(key, QString());
                    times << order.value(QStringLiteral("createTime"));
                    lists[i] = order;
                }
                obj[QStringLiteral("lists")] = lists;
            });
        }));
    DialogAnswers::clear();
    QJsonObject query{{"orderStatus", "1"}};
    run.page.slot_filterOrderClicked(query, {});
    QTRY_VERIFY_WITH_TIMEOUT(
        fx->orderCount("order_status = 1") == 3 && pageSettled(run.page), 20000);
    QCoreApplication::processEvents();
    for (const QJsonValue &k : keys)
        QCOMPARE(k.type(), key == "number" ? QJsonValue::Double : QJsonValue::String);
    QCOMPARE(keys.isEmpty(), key == "none");
    for (const QJsonValue &t : times)
        QCOMPARE(t.type(), timeText ? QJsonValue::String : QJsonValue::Double);

    // One row per order, or the rows that could not be told, with their note.
    QCOMPARE(fx->orderCount("order_status = 0"), reconciled ? 0 : 3);
    QCOMPARE(fx->orderCount(), reconciled ? 3 : 6);
    QCOMPARE(fx->db()->ordersSentUnanswered(sent), reconciled ? QList<int>{} : sent);
    if (reconciled)
        return;
    // Submitted again: the question first; Enter keeps them, with the note.
    DialogAnswers::queueEnter();
    run.submitAll(*fx);
    QTRY_COMPARE(shownBoxes(), QStringList{questionBox(3)});
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(fx->gateway().servedCount(kSubmitPath), 1);
    QCOMPARE(fx->orderCount("order_status = 0"), 3);
    QCOMPARE(fx->column("select distinct operation_msg from order_waybill where order_status = 0"),
             QStringList{PrintTheDelivery::unansweredOrderMessage()});
}

void TestReplyIds::anotherOrderOfTheSameIdTakesNoRow_data()
{
    QTest::addColumn<bool>("timeText");
    QTest::addColumn<QByteArray>("zone"); // this machine's
    QTest::newRow("time in milliseconds") << false << QByteArray("Asia/Shanghai");
    QTest::newRow("time as text") << true << QByteArray("Asia/Shanghai");
    for (const char *zone : kOtherZones)
        QTest::addRow("time in milliseconds, %s", zone) << false << QByteArray(zone);
}

// Two orders whose submission lost its reply; the gateway made only the
// second. It keeps no "temporaryId", and holds another order of the first
// one's order id, created the day before (order ids are the customer's own).
// The search puts the second in place of its row; the first row stays with
// its note, and its next submission asks.
void TestReplyIds::anotherOrderOfTheSameIdTakesNoRow()
{
    QFETCH(bool, timeText);
    QFETCH(QByteArray, zone);
    const ZoneScope machineZone(zone);
    QVERIFY(addTemplate(*fx));
    const QList<int> sent{addUnsubmitted(*fx, 0), addUnsubmitted(*fx, 1)};
    QVERIFY(!sent.contains(-1));
    fx->gateway().setFault(kSubmitPath, SandboxFault::dropConnection().times(1));
    DialogAnswers::queueMessageBox(0);
    Submission run(*fx);
    run.page.requestThread()->setTimeout(10000);
    run.submitAll(*fx);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), QStringList{kNoReply}, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());

    QJsonArray orders = fx->state().value(QStringLiteral("orders")).toArray();
    QCOMPARE(orders.size(), 2);
    QJsonObject other = orders.at(0).toObject();
    QCOMPARE(other.value(QStringLiteral("orderId")).toString(), QStringLiteral("K0000"));
    other[QStringLiteral("createTime")] =
        other.value(QStringLiteral("createTime")).toDouble() - 86400000.0;
    other[QStringLiteral("waybillNo")] = QStringLiteral("KX0000009000");
    other[QStringLiteral("allWaybillNo")] = QStringLiteral("KX0000009000");
    other[QStringLiteral("waybillSubNo")] = QStringLiteral("KX0000009000");
    other[QStringLiteral("reContact")] = QStringLiteral("昨天的收件人");
    orders[0] = other;
    fx->state()[QStringLiteral("orders")] = orders;
    fx->state()[QStringLiteral("searchKeepsNoTemporaryId")] = true;
    fx->state()[QStringLiteral("createTimeAsText")] = timeText;

    DialogAnswers::clear();
    QJsonObject query{{"orderStatus", "1"}};
    run.page.slot_filterOrderClicked(query, {});
    QTRY_VERIFY_WITH_TIMEOUT(fx->orderCount("order_status = 1") == 2 && pageSettled(run.page),
                             20000);
    QCoreApplication::processEvents();
    QCOMPARE(fx->column("select re_contact || ':' || order_status from order_waybill order by "
                        "order_status, re_contact"),
             (QStringList{"收件人0:0", "收件人1:1", "昨天的收件人:1"}));
    QCOMPARE(fx->db()->ordersSentUnanswered(sent), QList<int>{sent.first()});

    DialogAnswers::queueEnter();
    run.submitAll(*fx);
    QTRY_COMPARE(shownBoxes(), QStringList{questionBox(1)});
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    QCOMPARE(fx->gateway().servedCount(kSubmitPath), 1);
    QCOMPARE(fx->orderCount("order_status = 0"), 1);
}

NQP_TEST_MAIN(TestReplyIds)
#include "tst_replyids.moc"
