// A reply acts only on what its own request sent. The gateway may name ids
// it was not sent (another cancelled or submitted order of the account, an
// unsubmitted row's seq_id, an id no order has), name one twice, leave out
// one it was sent, or never answer after it acted: no row the request did
// not send changes, each row sent changes at most once, and what was sent
// and not done stays as it was and is told to the clerk. Deleting cancelled
// orders, cancelling, notifying pick-up and submitting, through the delivery
// page over HTTPS to the sandbox gateway with its fault modes, on a real
// encrypted user file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>

#include "ReplyRewriter.h"
#include "SandboxOptions.h"
#include "TestSupport.h"
#include "support/DeliveryFixture.h"
#include "support/SubmitRun.h"

#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"

#include <algorithm>

namespace {

const QString kPickup = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f40");
const QString kCancel = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f43");
const QString kDelete = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f34");

const QString kDeleted = QStringLiteral("提示|删除已撤销订单成功！");
const QString kNotified = QStringLiteral("提示|通知揽收成功");

QString deleteQuestion(int n)
{
    return QStringLiteral("警告|确定删除选中的%1条订单吗？").arg(n);
}

QString unmatchedDeleteBox(int removed, int unmatched)
{
    return QStringLiteral("提示|已删除%1单已撤销订单，服务器返回的%2单订单无法对应到本地订单，"
                          "请查询订单确认。")
        .arg(removed)
        .arg(unmatched);
}

QString keptDeleteBox(int removed, int kept)
{
    return QStringLiteral("提示|已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地，"
                          "请查询订单确认。")
        .arg(removed)
        .arg(kept);
}

QString unmatchedCancelText(int n)
{
    return QStringLiteral("服务器已撤销%1单订单，但无法对应到本地订单，请查询订单确认。").arg(n);
}

QString unansweredCancelText(int n)
{
    return QStringLiteral("%1单订单没有收到撤销结果，状态未改变，请查询订单确认。").arg(n);
}

QString pickupPartBox(int done, int notDone)
{
    return QStringLiteral("提示|已通知揽收%1单，%2单未通知揽收，请查询订单确认。")
        .arg(done)
        .arg(notDone);
}

// A list of the envelope's "obj" (or "obj" itself when key is empty) with
// the first id named twice, or with an entry that names no order put in.
void editList(QJsonObject &envelope, const QString &key, const QString &edit)
{
    const auto change = [&edit](QJsonArray list) {
        if (edit == QLatin1String("twice") && !list.isEmpty())
            list.append(list.first());
        else if (edit == QLatin1String("null"))
            list.append(QJsonValue(QJsonValue::Null));
        else if (edit == QLatin1String("empty"))
            list.append(QString());
        else if (edit == QLatin1String("object"))
            list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}});
        return list;
    };
    if (key.isEmpty()) {
        envelope[QStringLiteral("obj")] = change(envelope.value(QStringLiteral("obj")).toArray());
        return;
    }
    editObjectAt(envelope, {QStringLiteral("obj")}, [&](QJsonObject &obj) {
        obj[key] = change(obj.value(key).toArray());
    });
}

} // namespace

class TestSentIds : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeliveryFixture> fx;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<PrintTheDelivery> page;
    QMap<QString, int> seqIds; // of the rows by name

    // Rows "name:status:checked" (mainland): waybill "KX"+name unless
    // unsubmitted, ser_seq_id "S"+name and nqp_order_id "N"+name unless
    // unsubmitted (the row writer leaves them empty); the submitted and
    // cancelled ones in the gateway's store too, unless named in notInStore.
    void addRows(const QStringList &specs, const QStringList &notInStore = {})
    {
        QJsonArray orders = fx->state().value(QStringLiteral("orders")).toArray();
        for (const QString &spec : specs) {
            const QStringList p = spec.split(QLatin1Char(':'));
            const QString name = p.at(0);
            const QString status = p.at(1);
            const bool submitted = status != QLatin1String("0");
            const int seqId =
                fx->addOrder(submitted ? QStringLiteral("KX") + name : QString(), status, name);
            QVERIFY(seqId > 0);
            seqIds[name] = seqId;
            if (submitted)
                QVERIFY(fx->db()->exec(QStringLiteral("update order_waybill set ser_seq_id = ?, "
                                                      "nqp_order_id = ? where seq_id = ?"),
                                       {QStringLiteral("S") + name, QStringLiteral("N") + name,
                                        seqId}));
            if (submitted && !notInStore.contains(name))
                orders.append(QJsonObject{{"seqId", QStringLiteral("S") + name},
                                          {"nqpOrderId", QStringLiteral("N") + name},
                                          {"waybillNo", QStringLiteral("KX") + name},
                                          {"orderStatus", status.toInt()},
                                          {"reContact", name}});
        }
        fx->state()[QStringLiteral("orders")] = orders;
    }

    void openPage()
    {
        mainWindow = std::make_unique<QWidget>();
        page = std::make_unique<PrintTheDelivery>(fx->db(), mainWindow.get());
        page->resize(1200, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    // The page unticks every row when it opens: the ticks come after.
    void tick(const QStringList &names, bool on = true)
    {
        for (const QString &name : names)
            QVERIFY(fx->db()->exec(
                QStringLiteral("update order_waybill set select_status = ? where seq_id = ?"),
                {on ? 1 : 0, seqIds.value(name)}));
        page->refreshCount();
    }

    void setModes(const QStringList &modes)
    {
        QString error;
        for (const QString &mode : modes)
            QVERIFY2(sandboxApplyFaultMode(fx->gateway(), QStringLiteral("delivery:") + mode,
                                           &error),
                     qPrintable(error));
    }

    // "name:status:operation_msg" of every row.
    QStringList rows()
    {
        return fx->column(QStringLiteral("select re_contact || ':' || order_status || ':' || "
                                         "ifnull(operation_msg, '') from order_waybill order by "
                                         "seq_id"));
    }

    QStringList storeIds()
    {
        QStringList out;
        for (const QJsonValue &v : fx->state().value(QStringLiteral("orders")).toArray())
            out << v.toObject().value(QStringLiteral("reContact")).toString() + QLatin1Char(':')
                       + QString::number(v.toObject().value(QStringLiteral("orderStatus")).toInt());
        return out;
    }

    void waitForThread()
    {
        QTRY_VERIFY(!page->requestThread()->isRunning());
        QCoreApplication::processEvents(); // its finished() on the page's side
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
        seqIds.clear();
        DialogAnswers::clear();
    }

    void deleteCancelled_data();
    void deleteCancelled();
    void deleteLostReply_data();
    void deleteLostReply();
    void deleteLateReply();
    void cancel_data();
    void cancel();
    void cancelLostBatch_data();
    void cancelLostBatch();
    void pickup_data();
    void pickup();
    void submitUnsentIds_data();
    void submitUnsentIds();
};

void TestSentIds::deleteCancelled_data()
{
    QTest::addColumn<QStringList>("modes"); // fault modes of the gateway
    QTest::addColumn<QString>("edit");      // of the deleted list on its way
    QTest::addColumn<QStringList>("left");  // rows afterwards
    QTest::addColumn<QString>("box");

    const QStringList bothGone{"u2:0:", "y:7:", "s:1:"};
    QTest::newRow("as sent") << QStringList{} << "" << bothGone << kDeleted;
    QTest::newRow("another cancelled order")
        << QStringList{"answerOtherCancelled"} << "" << bothGone << unmatchedDeleteBox(2, 1);
    QTest::newRow("a submitted order")
        << QStringList{"answerOtherSubmitted"} << "" << bothGone << unmatchedDeleteBox(2, 1);
    QTest::newRow("a made-up id") << QStringList{"answerMadeUpId"} << "" << bothGone
                                  << unmatchedDeleteBox(2, 1);
    QTest::newRow("all three")
        << QStringList{"answerOtherCancelled", "answerOtherSubmitted", "answerMadeUpId"} << ""
        << bothGone << unmatchedDeleteBox(2, 3);
    QTest::newRow("a sent id twice") << QStringList{} << "twice" << bothGone << kDeleted;
    // An entry that is no id names no order: nothing is told of it.
    QTest::newRow("an unsubmitted order (no id)")
        << QStringList{} << "empty" << bothGone << kDeleted;
    QTest::newRow("null") << QStringList{} << "null" << bothGone << kDeleted;
    QTest::newRow("an object") << QStringList{} << "object" << bothGone << kDeleted;
    // The gateway deleted both and names one: the other stays here, told.
    QTest::newRow("a sent id left out")
        << QStringList{"answerLeavesOutFirst"} << "" << QStringList{"x:7:", "u2:0:", "y:7:", "s:1:"}
        << keptDeleteBox(1, 1);
    QTest::newRow("left out, another named instead")
        << QStringList{"answerLeavesOutFirst", "answerOtherCancelled"} << ""
        << QStringList{"x:7:", "u2:0:", "y:7:", "s:1:"}
        << QStringLiteral("提示|已删除1单已撤销订单，1单订单服务器没有确认删除，仍保留在本地；\n"
                          "服务器返回的1单订单无法对应到本地订单，请查询订单确认。");
}

// 删除 on a ticked unsubmitted order and two ticked cancelled ones (x, z);
// the account also has an unticked cancelled order (y), a submitted one (s)
// and an unsubmitted one (u2).
void TestSentIds::deleteCancelled()
{
    QFETCH(QStringList, modes);
    QFETCH(QString, edit);
    QFETCH(QStringList, left);
    QFETCH(QString, box);
    addRows({"u1:0", "x:7", "u2:0", "y:7", "z:7", "s:1"});
    setModes(modes);
    if (!edit.isEmpty())
        QVERIFY(rewriteReplies(fx->gateway(), "POST", kDelete,
                               [&](const SandboxRequest &, QJsonObject &envelope) {
                                   editList(envelope, QString(), edit);
                               }));
    openPage();
    tick({"u1", "x", "z"});
    DialogAnswers::queueMessageBox(1);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
    QTRY_COMPARE(shownBoxes(), (QStringList{deleteQuestion(3), box}));
    QTRY_VERIFY(page->orderJobs()->isSettled());
    QCOMPARE(fx->gateway().requestCount(kDelete), 1);
    QCOMPARE(QJsonDocument::fromJson(fx->gateway().lastRequest(kDelete).body).array(),
             (QJsonArray{"Nx", "Nz"}));
    QCOMPARE(rows(), left);
    // The gateway deleted what it was sent, and only that.
    QCOMPARE(storeIds(), (QStringList{"y:7", "s:1"}));
}

void TestSentIds::deleteLostReply_data()
{
    QTest::addColumn<QString>("fault"); // of the gateway's reply, after it deleted the order
    QTest::addColumn<QStringList>("boxes");
    const QString kept =
        QStringLiteral("错误|没有收到删除结果，1单已撤销订单仍保留在本地，请查询订单确认。");
    QTest::newRow("lost") << "lost" << QStringList{deleteQuestion(1), kept};
    QTest::newRow("held past the time-out") << "hold:30000" << QStringList{deleteQuestion(1), kept};
    // The session ends instead: the login comes again, the page says nothing.
    QTest::newRow("session ended") << "expired" << QStringList{deleteQuestion(1)};
}

// The gateway deletes the order and its reply never comes: the row stays,
// and the clerk is told it does.
void TestSentIds::deleteLostReply()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    addRows({"x:7", "y:7"});
    QString error;
    if (fault == QLatin1String("expired"))
        fx->gateway().setFault(kDelete, SandboxFault::sessionExpired());
    else
        QVERIFY2(sandboxApplyPathFault(fx->gateway(), kDelete + QLatin1Char('=') + fault, &error),
                 qPrintable(error));
    openPage();
    // Long enough for the refusal of an ended session on a loaded machine,
    // far short of the reply held back.
    page->requester()->setTimeout(3000);
    tick({"x"});
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(i == 0 ? 1 : 0);
    QSignalSpy ended(SessionEvents::instance(), &SessionEvents::sessionInvalid);
    QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(fx->gateway().requestCount(kDelete), 1, 20000);
    if (fault == QLatin1String("expired"))
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes(), boxes, 20000);
    QTRY_VERIFY(page->orderJobs()->isSettled());
    QCOMPARE(storeIds(), QStringList{"y:7"}); // the gateway took it
    QCOMPARE(rows(), (QStringList{"x:7:", "y:7:"}));
}

// A reply held past the next delete: each of the two replies acts on what
// its own request sent, whichever comes first. The held one also names the
// unticked y.
void TestSentIds::deleteLateReply()
{
    addRows({"x:7", "y:7", "z:7"});
    setModes({"answerOtherCancelled"});
    // Held long enough for the second delete to be asked and sent meanwhile.
    fx->gateway().setFault(kDelete, SandboxFault::delay(1500).times(1));
    openPage();
    tick({"x"});
    DialogAnswers::queueMessageBox(1);
    QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
    QTRY_COMPARE(fx->gateway().requestCount(kDelete), 1);
    QCOMPARE(storeIds(), (QStringList{"y:7", "z:7"}));
    fx->state()[QStringLiteral("answerOtherCancelled")] = false;
    tick({"x"}, false);
    tick({"z"});
    DialogAnswers::queueMessageBox(1);
    DialogAnswers::queueMessageBox(0);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_deleteButton, Qt::LeftButton);
    QTRY_COMPARE(fx->gateway().requestCount(kDelete), 2);
    QTRY_COMPARE(shownBoxes().size(), 4);
    QTRY_VERIFY(page->orderJobs()->isSettled());
    QStringList boxes = shownBoxes();
    std::sort(boxes.begin(), boxes.end());
    QStringList wanted{deleteQuestion(1), deleteQuestion(1), kDeleted, unmatchedDeleteBox(1, 1)};
    std::sort(wanted.begin(), wanted.end());
    QCOMPARE(boxes, wanted);
    QCOMPARE(rows(), QStringList{"y:7:"});
    QCOMPARE(storeIds(), QStringList{"y:7"});
}

void TestSentIds::cancel_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("edit"); // of "successIds" on its way
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("told"); // in one box

    const QStringList both{"a:7:", "a2:7:", "b:1:", "c:7:", "u:0:"};
    QTest::newRow("as sent") << QStringList{} << "" << both << QStringList{};
    QTest::newRow("an unticked submitted order")
        << QStringList{"answerOtherSubmitted"} << "" << both
        << QStringList{unmatchedCancelText(1)};
    QTest::newRow("a cancelled order") << QStringList{"answerOtherCancelled"} << "" << both
                                       << QStringList{unmatchedCancelText(1)};
    QTest::newRow("a made-up id") << QStringList{"answerMadeUpId"} << "" << both
                                  << QStringList{unmatchedCancelText(1)};
    QTest::newRow("a sent id twice") << QStringList{} << "twice" << both << QStringList{};
    // An entry that is no id is no cancelled order: nothing is told of it.
    QTest::newRow("an unsubmitted order (no id)")
        << QStringList{} << "empty" << both << QStringList{};
    QTest::newRow("null") << QStringList{} << "null" << both << QStringList{};
    QTest::newRow("a sent id left out")
        << QStringList{"answerLeavesOutFirst"} << ""
        << QStringList{"a:1:", "a2:7:", "b:1:", "c:7:", "u:0:"}
        << QStringList{unansweredCancelText(1)};
    QTest::newRow("left out, another named instead")
        << QStringList{"answerLeavesOutFirst", "answerOtherSubmitted"} << ""
        << QStringList{"a:1:", "a2:7:", "b:1:", "c:7:", "u:0:"}
        << QStringList{unmatchedCancelText(1), unansweredCancelText(1)};
}

// 撤销订单 on two ticked submitted orders (a, a2); the account also has an
// unticked submitted order (b), a cancelled one (c) and an unsubmitted one (u).
void TestSentIds::cancel()
{
    QFETCH(QStringList, modes);
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    QFETCH(QStringList, told);
    addRows({"a:1", "a2:1", "b:1", "c:7", "u:0"});
    setModes(modes);
    if (!edit.isEmpty())
        QVERIFY(rewriteReplies(fx->gateway(), "POST", kCancel,
                               [&](const SandboxRequest &, QJsonObject &envelope) {
                                   editList(envelope, QStringLiteral("successIds"), edit);
                               }));
    openPage();
    tick({"a", "a2"});
    if (!told.isEmpty())
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
    QTRY_COMPARE(fx->gateway().requestCount(kCancel), 1);
    waitForThread();
    QCOMPARE(QJsonDocument::fromJson(fx->gateway().lastRequest(kCancel).body).array(),
             (QJsonArray{"Sa", "Sa2"}));
    QCOMPARE(rows(), after);
    QCOMPARE(shownBoxes(), told.isEmpty() ? QStringList{}
                                          : QStringList{QStringLiteral("提示|") + told.join('\n')});
    // The gateway cancelled what it was sent, and only that.
    QCOMPARE(storeIds(), (QStringList{"a:7", "a2:7", "b:1", "c:7"}));
}

void TestSentIds::cancelLostBatch_data()
{
    QTest::addColumn<int>("orders");
    QTest::newRow("the only batch") << 1;
    QTest::newRow("the first of two") << 101;
}

// The first cancel batch's reply is lost after the gateway cancelled its
// orders: they stay submitted here, the rest are cancelled, and the clerk is
// told once, after the last batch.
void TestSentIds::cancelLostBatch()
{
    QFETCH(int, orders);
    QStringList specs;
    QStringList names;
    for (int i = 0; i < orders; ++i) {
        specs << QStringLiteral("o%1:1").arg(i);
        names << QStringLiteral("o%1").arg(i);
    }
    addRows(specs);
    // Only the first request is lost.
    fx->gateway().setFault(kCancel, SandboxFault::dropConnection().times(1));
    openPage();
    page->requestThread()->setTimeout(10000);
    tick(names);
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_cancelButton, Qt::LeftButton);
    QTRY_COMPARE(fx->gateway().requestCount(kCancel), orders > 100 ? 2 : 1);
    waitForThread();
    const int lost = std::min(orders, 100);
    QCOMPARE(fx->orderCount(QStringLiteral("order_status = 1")), lost);
    QCOMPARE(fx->orderCount(QStringLiteral("order_status = 7")), orders - lost);
    QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + unansweredCancelText(lost)});
    QCOMPARE(storeIds().filter(QStringLiteral(":7")).size(), orders);
}

void TestSentIds::pickup_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("fault");         // "lost": the reply never comes
    QTest::addColumn<QStringList>("notInStore"); // refused by the gateway
    QTest::addColumn<bool>("failureNamesB");    // a failure is rewritten to name b
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("box");

    const QStringList untouched{"a:1:", "a2:1:", "b:1:"};
    QTest::newRow("as sent") << QStringList{} << "" << QStringList{} << false << untouched
                             << kNotified;
    // A success naming an order not sent changes no row.
    QTest::newRow("an unticked submitted order")
        << QStringList{"answerOtherSubmitted"} << "" << QStringList{} << false << untouched
        << kNotified;
    QTest::newRow("a made-up id") << QStringList{"answerMadeUpId"} << "" << QStringList{} << false
                                  << untouched << kNotified;
    QTest::newRow("a sent id left out")
        << QStringList{"answerLeavesOutFirst"} << "" << QStringList{} << false << untouched
        << pickupPartBox(1, 1);
    QTest::newRow("one refused, one notified")
        << QStringList{} << "" << QStringList{"a"} << false
        << QStringList{"a:1:订单不存在", "a2:1:", "b:1:"} << pickupPartBox(1, 1);
    // Both refused; one refusal names b instead: b keeps its message, and a
    // is told as not notified.
    QTest::newRow("a refusal naming an unticked order")
        << QStringList{} << "" << QStringList{"a", "a2"} << true
        << QStringList{"a:1:", "a2:1:订单不存在", "b:1:"} << pickupPartBox(0, 2);
    QTest::newRow("lost reply")
        << QStringList{} << "lost" << QStringList{} << false << untouched
        << QStringLiteral("错误|没有收到通知揽收结果，2单订单是否已通知揽收未知，请查询订单确认。");
}

// 通知揽收 on two ticked submitted orders (a, a2); b is not ticked.
void TestSentIds::pickup()
{
    QFETCH(QStringList, modes);
    QFETCH(QString, fault);
    QFETCH(QStringList, notInStore);
    QFETCH(bool, failureNamesB);
    QFETCH(QStringList, after);
    QFETCH(QString, box);
    addRows({"a:1", "a2:1", "b:1"}, notInStore);
    setModes(modes);
    QString error;
    if (!fault.isEmpty())
        QVERIFY2(sandboxApplyPathFault(fx->gateway(), kPickup + QLatin1Char('=') + fault, &error),
                 qPrintable(error));
    if (failureNamesB)
        QVERIFY(rewriteReplies(
            fx->gateway(), "POST", kPickup, [](const SandboxRequest &, QJsonObject &envelope) {
                editObjectAt(envelope, {QStringLiteral("obj")}, [](QJsonObject &obj) {
                    QJsonArray failures = obj.value(QStringLiteral("f400Bos")).toArray();
                    QJsonObject first = failures.at(0).toObject();
                    first[QStringLiteral("seqId")] = QStringLiteral("Sb");
                    failures[0] = first;
                    obj[QStringLiteral("f400Bos")] = failures;
                });
            }));
    openPage();
    tick({"a", "a2"});
    DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(page->m_pickupButton, Qt::LeftButton);
    QTRY_COMPARE(shownBoxes(), QStringList{box});
    QCOMPARE(QJsonDocument::fromJson(fx->gateway().lastRequest(kPickup).body).array(),
             (QJsonArray{"Sa", "Sa2"}));
    QCOMPARE(rows(), after);
}

void TestSentIds::submitUnsentIds_data()
{
    QTest::addColumn<bool>("numeric"); // the gateway sends the ids as numbers
    QTest::newRow("ids as text") << false;
    QTest::newRow("ids as numbers") << true;
}

// Two ticked orders of four go; the gateway answers them and also accepts
// the third (not sent) and refuses the fourth (not sent). The unsent rows
// stay as they were: not deleted, not replaced, no message.
void TestSentIds::submitUnsentIds()
{
    QFETCH(bool, numeric);
    using namespace SubmitRun;
    QVERIFY(addTemplate(*fx));
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << addUnsubmitted(*fx, i);
    QVERIFY(!ids.contains(-1));
    QCOMPARE(ids.at(2), ids.at(1) + 1);
    fx->state()[QStringLiteral("numericIds")] = numeric;
    QString error;
    QVERIFY2(sandboxApplyFaultMode(fx->gateway(), QStringLiteral("submit:answerUnsentIds"), &error),
             qPrintable(error));
    QJsonObject answered;
    QVERIFY(rewriteReplies(fx->gateway(), "POST", kSubmitPath,
                           [&](const SandboxRequest &, QJsonObject &envelope) {
                               answered = envelope.value(QStringLiteral("obj")).toObject();
                           }));
    Submission run(*fx);
    QVERIFY(fx->db()->exec("update order_waybill set select_status = 1 where seq_id in (?, ?)",
                           {ids.at(0), ids.at(1)}));
    run.page.slot_orderCommitClicked();
    QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 30000);
    QTRY_VERIFY(!run.page.requestThread()->isRunning());
    // The gateway did answer the two others.
    QCOMPARE(answered.value(QStringLiteral("f30Bos")).toArray().size(), 3);
    QCOMPARE(answered.value(QStringLiteral("f210Bos")).toArray().size(), 1);
    QCOMPARE(shownBoxes(), QStringList{});
    QCOMPARE(fx->column("select seq_id || ':' || ifnull(operation_msg, '') from order_waybill "
                        "where order_status = '0' order by seq_id"),
             (QStringList{QString::number(ids.at(2)) + ':', QString::number(ids.at(3)) + ':'}));
    QCOMPARE(fx->column("select re_contact from order_waybill where order_status = '1' "
                        "order by re_contact"),
             (QStringList{"收件人0", "收件人1"}));
    QCOMPARE(run.printed.size(), 2);
    QCOMPARE(run.page.failedMainlandSeqIds(), QList<int>{0});
}

NQP_TEST_MAIN(TestSentIds)
#include "tst_sentids.moc"
