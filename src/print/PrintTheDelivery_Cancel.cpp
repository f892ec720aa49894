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
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("通知揽收，列表") + OrderOperations::idListText(mainland));
    m_requestType = Request_Pickup;
    m_requester->sendRequest(GlobalData::hostUrl() + kPickupPath,
                             OrderOperations::idArrayBody(mainland), true, true, Request_Pickup);
}

int PrintTheDelivery::handlePickupReply(const QJsonObject &reply, int type)
{
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    if (obj.isEmpty() || !m_db)
        return 0;
    // A refused envelope is never read as a success.
    const bool refused = !reply.value(QStringLiteral("success")).toBool(true);
    if (refused || jsonInt(obj.value(QStringLiteral("success"))) < 1) {
        for (const QJsonValue &v : obj.value(QStringLiteral("f400Bos")).toArray()) {
            const QJsonObject failure = v.toObject();
            const QString id = jsonText(failure.value(QStringLiteral("seqId")));
            const QString message = failure.value(QStringLiteral("errorMessage")).toString();
            // A failure that names no order is no row's message.
            if (id.trimmed().isEmpty()) {
                CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                           QStringLiteral("[响应] 失败结果没有订单号，不记录：") + message);
                continue;
            }
            m_db->setOperationMessage(id, message);
        }
        refreshCount();
        return 0;
    }
    if (type == Request_Pickup) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("通知揽收成功"));
        message_box::information(m_mainWindow, tr("提示"), tr("通知揽收成功"), tr("确定"));
        return 0;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Only the rows the reply names: an entry that is no id, or an id no
    // local row has, changes nothing and is counted for the clerk.
    const OrderOperations::ReplyIds cancelled =
        OrderOperations::replyIds(obj.value(QStringLiteral("successIds")));
    int unmatched = cancelled.unnamed;
    QStringList notFound;
    for (const QString &id : cancelled.ids) {
        int changed = 0;
        if (!m_db->markOrderCancelled(id, &changed)) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("更新失败：update order_waybill set order_status = 7 where "
                                      "ser_seq_id = '%1'")
                           .arg(id));
        } else if (changed == 0) {
            ++unmatched;
            notFound << id;
        }
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint, QStringLiteral("撤销订单成功"));
    if (unmatched > 0)
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 撤销订单成功，%1单无法对应本地订单，订单号：")
                           .arg(unmatched)
                       + OrderOperations::idListText(notFound));
    return unmatched;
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
    for (const QStringList &batch : OrderOperations::cancelBatches(ids)) {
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

void PrintTheDelivery::handleCancelReplies(const QVector<QByteArray> &bodies)
{
    int unmatched = 0;
    for (const QByteArray &body : bodies) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        unmatched += handlePickupReply(QJsonDocument::fromJson(body).object(), Request_Cancel);
    }
    refreshCount();
    // Cancelled at the gateway, but no local row says so yet: a search shows them.
    if (unmatched > 0)
        message_box::information(
            m_mainWindow, tr("提示"),
            tr("服务器已撤销%1单订单，但无法对应到本地订单，请查询订单确认。").arg(unmatched),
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
        QStringList server;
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
                else
                    found->server << ref.nqpOrderId;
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
                                           const QStringList &server)
{
    if (checkedCount <= 0) {
        showButtonTip(m_deleteButton, tr("请选择订单！"));
        return;
    }
    if (local.isEmpty() && server.isEmpty()) {
        showButtonTip(m_deleteButton, tr("该订单已经提交了不能删除！"));
        return;
    }
    // The question counts the rows that go, not the submitted ones left
    // alone. Enter keeps them.
    if (message_box::question(m_mainWindow, tr("警告"),
                              tr("确定删除选中的%1条订单吗？").arg(local.size() + server.size()),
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
    if (!server.isEmpty()) {
        const QByteArray body = OrderOperations::idArrayBody(server);
        m_requestType = Request_DeleteCancelled;
        m_requester->sendRequest(GlobalData::hostUrl() + kDeletePath, body, true, true,
                                 Request_DeleteCancelled);
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("删除已撤销订单， 总共删除%1条订单, 订单列表：[%2]")
                       .arg(server.size())
                       .arg(QString::fromUtf8(body)));
    }
}

void PrintTheDelivery::handleDeleteCancelledReply(const QJsonObject &reply)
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
    if (!m_db) {
        deletedCancelledOrders(false, message, 0, named.unnamed);
        return;
    }
    if (named.ids.isEmpty()) {
        deletedCancelledOrders(true, message, 0, named.unnamed);
        return;
    }
    // After the local delete of the same click, when it still runs.
    auto plan = std::make_shared<SlicedDelete>();
    plan->addOrdersByNqpOrderId(named.ids);
    auto deleted = std::make_shared<bool>(false);
    DatabaseOperator *db = m_db;
    const int listed = named.ids.size();
    const int unnamed = named.unnamed;
    m_orderJobs->start(
        [db, plan, deleted](const OrderJobRunner::Progress &progress) {
            *deleted = plan->run(db, progress);
        },
        [this, plan, deleted, message, listed, unnamed] {
            // Ids of the list that no local row had.
            const int removed = int(plan->deleted());
            const int unmatched = unnamed + qMax(0, listed - removed);
            QMetaObject::invokeMethod(
                this,
                [this, deleted, message, removed, unmatched] {
                    deletedCancelledOrders(*deleted, message, removed, unmatched);
                },
                Qt::QueuedConnection);
        });
}

void PrintTheDelivery::deletedCancelledOrders(bool deleted, const QString &message, int removed,
                                              int unmatched)
{
    refreshCount();
    if (!deleted) {
        // The gateway deleted them, the local rows are still there: say so.
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("删除已撤销订单失败：本地数据删除失败！"), tr("确定"));
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单失败, 本地数据删除失败"));
        return;
    }
    m_headerView->setChecked(false);
    if (unmatched > 0) {
        // Not every order the gateway deleted could be told locally.
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 删除已撤销订单，删除%1单，%2单无法对应本地订单")
                       .arg(removed)
                       .arg(unmatched));
        message_box::information(
            m_mainWindow, tr("提示"),
            tr("已删除%1单已撤销订单，服务器返回的%2单订单无法对应到本地订单，请查询订单确认。")
                .arg(removed)
                .arg(unmatched),
            tr("确定"));
        return;
    }
    message_box::information(m_mainWindow, tr("提示"),
                             message.isEmpty() ? tr("删除已撤销订单成功！") : message, tr("确定"));
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("[响应] 删除已撤销订单成功！"));
}
