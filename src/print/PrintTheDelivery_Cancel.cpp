// The delivery page's pick-up notification, cancellation and deletion.
#include "PrintTheDelivery.h"

#include "OrderOperations.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/message_box.h"
#include "common/widgets/OrderHeaderView.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/OrderJobRunner.h"
#include "database/SlicedDelete.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

const QString kPickupPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f40");
const QString kCancelPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f43");
const QString kDeletePath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f34");

} // namespace

// ---- pick-up ----

void PrintTheDelivery::slot_orderLanshouClicked()
{
    if (runAfterMarks(&PrintTheDelivery::slot_orderLanshouClicked))
        return;
    QList<int> seqIds;
    selectedSeqIds(seqIds, false);
    if (seqIds.isEmpty() || !m_db) {
        showButtonTip(m_pickupButton, tr("请选择订单！"));
        return;
    }
    QStringList mainland;
    int outside = 0;
    for (const DatabaseOperator::ServerOrderRef &ref : m_db->submittedOrderRefs(seqIds)) {
        if (ref.flow > 0)
            ++outside;
        else
            mainland << ref.serSeqId;
    }
    if (outside > 0 && !mainland.isEmpty()) {
        showButtonTip(m_pickupButton, tr("境外件不能通知揽收，仅会通知选择的国内件!"));
    } else if (outside > 0) {
        showButtonTip(m_pickupButton, tr("境外件不能通知揽收!"));
        return;
    } else if (mainland.isEmpty()) {
        showButtonTip(m_pickupButton, tr("没有提交的订单不能通知揽收！"));
        return;
    }
    mainland.removeDuplicates();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("通知揽收，列表") + OrderOperations::idListText(mainland));
    OrderOperations::SentIds sent;
    sent.ids = mainland;
    sendTracked(Request_Pickup, kPickupPath, OrderOperations::idArrayBody(mainland), sent);
}

void PrintTheDelivery::sendTracked(int type, const QString &path, const QByteArray &body,
                                   const OrderOperations::SentIds &sent)
{
    m_requestSerial = m_requestSerial % 0x7fff + 1;
    const int kind = type + m_requestSerial * kRequestSerialStep;
    m_sentRequests.insert(kind, sent);
    m_requestType = type;
    m_requester->sendRequest(GlobalData::hostUrl() + path, body, true, true, kind);
}

PrintTheDelivery::OrderReplyOutcome
PrintTheDelivery::applyOrderReply(const QJsonObject &reply, int type, const QStringList &sent)
{
    OrderReplyOutcome outcome;
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    if (obj.isEmpty() || !m_db) {
        // Nothing said about any order: every one stays as it was.
        outcome.unanswered = sent.size();
        return outcome;
    }
    const QSet<QString> sentSet(sent.cbegin(), sent.cend());
    // A failure names the order sent it is about; its reason becomes that
    // row's message. A failure of no order, or of one not sent, is no row's.
    QSet<QString> failed;
    for (const QJsonValue &v : obj.value(QStringLiteral("f400Bos")).toArray()) {
        const QJsonObject failure = v.toObject();
        const QString id = jsonText(failure.value(QStringLiteral("seqId")));
        const QString message = failure.value(QStringLiteral("errorMessage")).toString();
        if (id.trimmed().isEmpty()) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("[响应] 失败结果没有订单号，不记录：") + message);
            continue;
        }
        if (!sentSet.contains(id)) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("[响应] 失败结果的订单不在本次请求中，不记录：%1，%2")
                           .arg(id, message));
            continue;
        }
        if (failed.contains(id))
            continue;
        failed.insert(id);
        // Only the reason shown in the order's row; the cancellation's outcome is told below.
        refusalChangesNothing(m_db->setOperationMessage(id, message));
    }
    // A refused envelope is never read as a success.
    const bool refused = !reply.value(QStringLiteral("success")).toBool(true);
    outcome.succeeded = !refused && jsonInt(obj.value(QStringLiteral("success"))) >= 1;
    if (!outcome.succeeded) {
        outcome.unanswered = sent.size() - failed.size();
        return outcome;
    }
    const QJsonValue listed = obj.value(QStringLiteral("successIds"));
    const OrderOperations::ReplyIds ids = OrderOperations::replyIds(listed);
    const OrderOperations::ReplyMatch match = OrderOperations::matchSent(ids, sent);
    if (!match.foreign.isEmpty())
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 成功结果中有%1单不在本次请求中，不处理：")
                           .arg(match.foreign.size())
                       + OrderOperations::idListText(match.foreign));
    for (const QString &id : match.notNamed) {
        if (!failed.contains(id))
            ++outcome.unanswered;
    }
    if (type == Request_Pickup) {
        // A count alone (no list of ids) vouches for every order not refused.
        outcome.done = ids.isList ? match.named.size() : sent.size() - failed.size();
        if (!ids.isList)
            outcome.unanswered = 0;
        return outcome;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Only the rows the request sent and the reply names; each once. An id
    // not sent, or one no local row has, changes nothing and is counted for
    // the clerk as an order cancelled at the gateway. An entry that is no id
    // (null, "", an object) names no order: it is no cancelled order, and the
    // order sent that it may stand for is told as without a result.
    if (match.unnamed > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 撤销订单成功结果中有%1项不是订单号，不处理")
                       .arg(match.unnamed));
    outcome.unmatched = match.foreign.size();
    QStringList notFound = match.foreign;
    for (const QString &id : match.named) {
        int changed = 0;
        if (!m_db->markOrderCancelled(id, &changed)) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("更新失败：update order_waybill set order_status = 7 where "
                                      "ser_seq_id = '%1'")
                           .arg(id));
            ++outcome.unanswered;
        } else if (changed == 0) {
            ++outcome.unmatched;
            notFound << id;
        } else {
            ++outcome.done;
        }
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("撤销订单成功"));
    if (outcome.unmatched > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 撤销订单成功，%1单无法对应本地订单，订单号：")
                           .arg(outcome.unmatched)
                       + OrderOperations::idListText(notFound));
    return outcome;
}

void PrintTheDelivery::handlePickupReply(const QJsonObject &reply, const QStringList &sent)
{
    if (!m_db)
        return;
    const OrderReplyOutcome outcome = applyOrderReply(reply, Request_Pickup, sent);
    refreshCount();
    if (outcome.succeeded && outcome.done == sent.size()) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("通知揽收成功"));
        message_box::information(m_mainWindow, tr("提示"), tr("通知揽收成功"), tr("确定"));
        return;
    }
    // Refused orders show their reason in the list; the clerk is told of
    // the rest too when not every order sent was notified.
    if (!outcome.succeeded && outcome.unanswered == 0)
        return;
    const int notDone = sent.size() - outcome.done;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[响应] 通知揽收%1单，%2单未通知揽收").arg(outcome.done).arg(notDone));
    message_box::information(
        m_mainWindow, tr("提示"),
        tr("已通知揽收%1单，%2单未通知揽收，请查询订单确认。").arg(outcome.done).arg(notDone),
        tr("确定"));
}

// ---- cancel ----

void PrintTheDelivery::slot_orderCancelLanshouClicked()
{
    if (!m_db)
        return;
    if (runAfterMarks(&PrintTheDelivery::slot_orderCancelLanshouClicked))
        return;
    settleMarks();
    QList<int> flows;
    const QList<int> checked = m_db->selectedOrderSeqIds(m_listCondition, &flows);
    QList<int> cancellable;
    int international = 0;
    for (int i = 0; i < checked.size(); ++i) {
        if (flows.at(i) == 2)
            ++international;
        else
            cancellable << checked.at(i);
    }
    if (international > 0 && cancellable.isEmpty()) {
        message_box::information(m_mainWindow, tr("提示"), tr("境外件不能撤销！"), tr("确定"));
        return;
    }
    if (international > 0
        && message_box::question(m_mainWindow, tr("提示"),
                                 tr("内地件和港澳台件可以取消，境外件不能撤销！"), tr("取消"),
                                 tr("确定"))
               != 1)
        return;
    if (cancellable.isEmpty()) {
        showButtonTip(m_cancelButton, tr("请选择订单！"));
        return;
    }
    QStringList ids;
    for (const DatabaseOperator::ServerOrderRef &ref : m_db->submittedOrderRefs(cancellable))
        ids << ref.serSeqId;
    ids.removeDuplicates();
    if (ids.isEmpty()) {
        showButtonTip(m_cancelButton, tr("没有提交的订单不能撤销揽收！"));
        return;
    }
    if (m_requestThread->isRunning()) {
        showButtonTip(m_cancelButton, tr("上一批请求尚未完成，请稍后再撤销订单！"));
        return;
    }
    QStringList urls;
    QList<QByteArray> bodies;
    m_cancelBatches = OrderOperations::cancelBatches(ids);
    for (const QStringList &batch : qAsConst(m_cancelBatches)) {
        urls << GlobalData::hostUrl() + kCancelPath;
        bodies << OrderOperations::idArrayBody(batch);
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("撤销订单，列表") + OrderOperations::idListText(ids));
    m_requestType = Request_Cancel;
    startLoading();
    m_requestThread->addRequests(urls, bodies);
    m_requestThread->start();
}

void PrintTheDelivery::handleCancelReplies(const QVector<QByteArray> &bodies,
                                           const QVector<int> &batchIndexes)
{
    int unmatched = 0;
    int unanswered = 0;
    QSet<int> answered;
    for (int i = 0; i < bodies.size(); ++i) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const int batch = batchIndexes.value(i, -1);
        // Each batch is answered once; a reply of no batch sent acts on nothing.
        const QStringList sent = answered.contains(batch) ? QStringList()
                                                          : m_cancelBatches.value(batch);
        answered.insert(batch);
        const OrderReplyOutcome outcome =
            applyOrderReply(QJsonDocument::fromJson(bodies.at(i)).object(), Request_Cancel, sent);
        unmatched += outcome.unmatched;
        unanswered += outcome.unanswered;
    }
    // A batch without a reply: the gateway may have cancelled its orders or
    // not; they stay as they are until a search shows them.
    for (int batch = 0; batch < m_cancelBatches.size(); ++batch) {
        if (!answered.contains(batch))
            unanswered += m_cancelBatches.at(batch).size();
    }
    refreshCount();
    QStringList told;
    // Cancelled at the gateway, but no local row says so yet: a search shows them.
    if (unmatched > 0)
        told << tr("服务器已撤销%n单订单，但无法对应到本地订单，请查询订单确认。", nullptr, unmatched);
    if (unanswered > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 撤销订单，%1单没有收到撤销结果，未改变").arg(unanswered));
        told << tr("%n单订单没有收到撤销结果，状态未改变，请查询订单确认。", nullptr, unanswered);
    }
    if (!told.isEmpty())
        message_box::information(m_mainWindow, tr("提示"), told.join(QLatin1Char('\n')),
                                 tr("确定"));
}

// ---- delete ----

void PrintTheDelivery::initOrderJobs()
{
    m_orderJobs = new OrderJobRunner(this);
    connect(m_orderJobs, &OrderJobRunner::started, this, [this] {
        holdOverlay(OverlayJobs, true);
        if (m_busyOverlay && m_busyOverlay->progressBar) {
            m_busyOverlay->progressBar->setRange(0, 1);
            m_busyOverlay->progressBar->setValue(0);
        }
    });
    connect(m_orderJobs, &OrderJobRunner::progress, this, [this](int value, int maximum) {
        if (!m_busyOverlay || !m_busyOverlay->progressBar)
            return;
        m_busyOverlay->progressBar->setVisible(true);
        m_busyOverlay->progressBar->setRange(0, maximum);
        m_busyOverlay->progressBar->setValue(value);
    });
    connect(m_orderJobs, &OrderJobRunner::settled, this,
            [this] { holdOverlay(OverlayJobs, false); });
}

void PrintTheDelivery::slot_orderDeleteClicked()
{
    if (!m_db) {
        showButtonTip(m_deleteButton, tr("请选择订单！"));
        return;
    }
    if (runAfterMarks(&PrintTheDelivery::slot_orderDeleteClicked))
        return;
    settleMarks();
    // Reading which rows go passes over the whole table: off the GUI thread
    // too, and so does parting them into local and cancelled orders (200,000
    // rows took the GUI thread about 60 ms).
    // The question waits until the overlay is down again.
    struct Found
    {
        int checked = 0;
        QList<int> local;
        OrderOperations::SentIds server; // the cancelled ones, by nqp_order_id
    };
    auto found = std::make_shared<Found>();
    DatabaseOperator *db = m_db;
    m_orderJobs->start(
        [db, found](const OrderJobRunner::Progress &) {
            found->checked = db->countOrders({QStringLiteral("select_status = 1"), {}});
            const QVector<DatabaseOperator::ServerOrderRef> deletable =
                db->checkedDeletableOrders();
            found->local.reserve(deletable.size());
            for (const DatabaseOperator::ServerOrderRef &ref : deletable) {
                if (ref.status == QLatin1String("0"))
                    found->local << ref.seqId;
                else {
                    QList<int> &rows = found->server.rows[ref.nqpOrderId];
                    if (rows.isEmpty())
                        found->server.ids << ref.nqpOrderId; // each id once
                    rows << ref.seqId;
                }
            }
        },
        [this, found] {
            QMetaObject::invokeMethod(
                this,
                [this, found] { deleteCheckedOrders(found->checked, found->local, found->server); },
                Qt::QueuedConnection);
        });
}

void PrintTheDelivery::deleteCheckedOrders(int checkedCount, const QList<int> &local,
                                           const OrderOperations::SentIds &server)
{
    if (checkedCount <= 0) {
        showButtonTip(m_deleteButton, tr("请选择订单！"));
        return;
    }
    int serverRows = 0;
    for (const QList<int> &rows : server.rows)
        serverRows += rows.size();
    if (local.isEmpty() && serverRows == 0) {
        showButtonTip(m_deleteButton, tr("该订单已经提交了不能删除！"));
        return;
    }
    // The question counts the rows that go, not the submitted ones left
    // alone. Enter keeps them.
    if (message_box::question(m_mainWindow, tr("警告"),
                              tr("确定删除选中的%n条订单吗？", nullptr, local.size() + serverRows),
                              tr("取消"), tr("确定"), message_box::Default::Cancel)
        != 1)
        return;
    if (!local.isEmpty()) {
        // In short slices, so a write of the GUI thread meanwhile waits for
        // one slice at most; a failed slice stops the delete with the rows
        // before it gone and the rest kept.
        auto plan = std::make_shared<SlicedDelete>();
        plan->addOrders(local);
        auto deleted = std::make_shared<bool>(false);
        DatabaseOperator *db = m_db;
        const int count = local.size();
        m_orderJobs->start(
            [db, plan, deleted](const OrderJobRunner::Progress &progress) {
                *deleted = plan->run(db, progress);
            },
            [this, plan, deleted, count] { localOrdersDeleted(*plan, *deleted, count); });
    }
    if (serverRows > 0) {
        const QByteArray body = OrderOperations::idArrayBody(server.ids);
        sendTracked(Request_DeleteCancelled, kDeletePath, body, server);
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("删除已撤销订单， 总共删除%1条订单, 订单列表：[%2]")
                       .arg(server.ids.size())
                       .arg(QString::fromUtf8(body)));
    }
}

void PrintTheDelivery::handleDeleteCancelledReply(const QJsonObject &reply,
                                                  const OrderOperations::SentIds &sent)
{
    const QString message = reply.value(QStringLiteral("errorMessage")).toString();
    if (reply.value(QStringLiteral("success")).toBool() != true) {
        message_box::information(m_mainWindow, tr("提示"), message, tr("确定"));
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单失败, ") + message);
        return;
    }
    // Only the rows the list names go: an entry that is no id (null, "",
    // an object) names none, and a reply without its list deletes nothing.
    const OrderOperations::ReplyIds named =
        OrderOperations::replyIds(reply.value(QStringLiteral("obj")));
    if (!named.isList || (named.ids.isEmpty() && named.unnamed == 0)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单失败, 应答中没有已删除订单的列表"));
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("删除已撤销订单失败：服务器返回的数据无效！"), tr("确定"));
        return;
    }
    // And of those only the ones this request sent, each from the rows it
    // was taken from: an id not sent (another cancelled order, a submitted
    // one, one no row has) names no row here and is counted; an id sent and
    // not named stays.
    const OrderOperations::ReplyMatch match = OrderOperations::matchSent(named, sent.ids);
    if (!match.foreign.isEmpty())
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单，%1单不在本次请求中，不删除：")
                           .arg(match.foreign.size())
                       + OrderOperations::idListText(match.foreign));
    if (!match.notNamed.isEmpty())
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单，%1单没有确认删除，保留：")
                           .arg(match.notNamed.size())
                       + OrderOperations::idListText(match.notNamed));
    // An entry that is no id is no order the gateway deleted: it is logged,
    // not counted; the order sent that it may stand for stays and is told.
    if (match.unnamed > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单，应答中有%1项不是订单号，不处理")
                       .arg(match.unnamed));
    const int unnamed = match.foreign.size();
    const int notDone = match.notNamed.size();
    if (!m_db) {
        deletedCancelledOrders(false, message, 0, unnamed, notDone);
        return;
    }
    if (match.named.isEmpty()) {
        deletedCancelledOrders(true, message, 0, unnamed, notDone);
        return;
    }
    // After the local delete of the same click, when it still runs.
    auto plan = std::make_shared<SlicedDelete>();
    auto deleted = std::make_shared<bool>(false);
    auto gone = std::make_shared<int>(0); // named ids whose rows are no longer cancelled
    DatabaseOperator *db = m_db;
    const QStringList ids = match.named;
    const QHash<QString, QList<int>> rows = sent.rows;
    m_orderJobs->start(
        [db, plan, deleted, gone, ids, rows](const OrderJobRunner::Progress &progress) {
            // The rows each id was taken from, still cancelled with that id.
            QList<int> seqIds;
            for (const QString &id : ids) {
                const QList<int> found = db->cancelledOrderRows(id, rows.value(id));
                if (found.isEmpty())
                    ++*gone;
                seqIds += found;
            }
            plan->addOrders(seqIds);
            *deleted = plan->run(db, progress);
        },
        [this, plan, deleted, gone, message, unnamed, notDone] {
            const int removed = int(plan->deleted());
            const int unmatched = unnamed + *gone;
            const QSqlError failure = plan->failure();
            QMetaObject::invokeMethod(
                this,
                [this, deleted, message, removed, unmatched, notDone, failure] {
                    deletedCancelledOrders(*deleted, message, removed, unmatched, notDone,
                                           DatabaseOperator::refusalReason(failure));
                },
                Qt::QueuedConnection);
        });
}

void PrintTheDelivery::deletedCancelledOrders(bool deleted, const QString &message, int removed,
                                              int unmatched, int notDone, const QString &reason)
{
    refreshCount();
    if (!deleted) {
        // The gateway deleted them, the local rows are still there: say so,
        // and why when the store said.
        const QString text = tr("删除已撤销订单失败：本地数据删除失败！");
        message_box::information(m_mainWindow, tr("提示"),
                                 reason.isEmpty() ? text : text + QLatin1Char('\n') + reason,
                                 tr("确定"));
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单失败, 本地数据删除失败"));
        return;
    }
    m_headerView->setChecked(false);
    if (unmatched > 0 || notDone > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单，删除%1单，%2单无法对应本地订单，"
                                  "%3单没有确认删除")
                       .arg(removed)
                       .arg(unmatched)
                       .arg(notDone));
        QString text;
        if (notDone == 0)
            // Not every order the gateway deleted could be told locally.
            text = tr("已删除%1单已撤销订单，服务器返回的%2单订单无法对应到本地订单，请查询订单确认。")
                       .arg(removed)
                       .arg(unmatched);
        else if (unmatched == 0)
            text = tr("已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地，请查询订单确认。")
                       .arg(removed)
                       .arg(notDone);
        else
            text = tr("已删除%1单已撤销订单，%2单订单服务器没有确认删除，仍保留在本地；\n"
                      "服务器返回的%3单订单无法对应到本地订单，请查询订单确认。")
                       .arg(removed)
                       .arg(notDone)
                       .arg(unmatched);
        message_box::information(m_mainWindow, tr("提示"), text, tr("确定"));
        return;
    }
    message_box::information(m_mainWindow, tr("提示"),
                             message.isEmpty() ? tr("删除已撤销订单成功！") : message, tr("确定"));
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("[响应] 删除已撤销订单成功！"));
}
