// The delivery page's submission: "提交打印", the replies of the gateway and the
// hand-off of the submitted orders to the print dialog.
#include "PrintTheDelivery.h"

#include "OrderOperations.h"
#include "SubmitOrderJson.h"
#include "PrintResultCounts.h"
#include "printer/PrintRunTally.h"
#include "SubmitResult.h"
#include "SubmitWriteBack.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpThread.h"
#include "database/HsrRecords.h"
#include "database/OrderMessages.h"
#include "database/OrderRecord.h"
#include "platform/Clock.h"
#include "printer/PrintBillDialog.h"
#include "widgets/address/AddressParser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <algorithm>

namespace {

const QString kSubmitPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f21");

// The page's request thread still runs a list (or the print-count upload
// before a search goes on): its replies belong to that list's kind.
bool requestListRunning(PrintTheDelivery &page)
{
    return page.isUploadingPrintCounts()
           || (page.requestThread() && page.requestThread()->isRunning());
}

void invokeMainWindow(QWidget *mainWindow, const char *slot)
{
    if (mainWindow
        && mainWindow->metaObject()->indexOfSlot(QByteArray(slot).append("()").constData()) >= 0)
        QMetaObject::invokeMethod(mainWindow, slot, Qt::DirectConnection);
}

// The address book's country of an order's country column. The rows of
// submitted orders hold the code the submission sent ("JP"); other rows may
// hold the name. Empty, "CN" or "中国" is the mainland. A text the session's
// country table does not know gives an empty text: such an entry is left out
// rather than filed under another country.
QString addressBookCountry(const QString &text)
{
    const QString country = text.trimmed();
    const QMap<QString, QString> &countries = GlobalData::instance()->countries;
    if (country.isEmpty() || country == QLatin1String("CN") || country == QStringLiteral("中国"))
        return QStringLiteral("中国内地");
    if (countries.contains(country))
        return country;
    return countries.key(country); // the name of a code; empty when unknown
}

// The sender or receiver of a submitted order as an address-book entry;
// false when its country is not known.
bool addressBookEntry(const QList<QVariant> &row, bool receiver, const sUserInfo &user,
                      sAddressInfo &info)
{
    // Columns: contact, company, tel, address per side (sender 0-3, receiver
    // 4-7), then country, post code, mailbox per side (8-10, 11-13).
    const int side = receiver ? 4 : 0;
    const int extra = receiver ? 11 : 8;
    info = sAddressInfo();
    info.country_name = addressBookCountry(row.value(extra).toString());
    if (info.country_name.isEmpty())
        return false;
    info.addresser_name = row.value(side).toString();
    info.compant = row.value(side + 1).toString();
    info.phone = row.value(side + 2).toString();
    info.mobile = info.phone;
    info.address = row.value(side + 3).toString();
    info.post_code = row.value(extra + 1).toString();
    info.email = row.value(extra + 2).toString();
    info.operate_type = 1;
    info.address_type = receiver ? 1 : 0;
    info.user_name = user.name;
    info.order_user_id = user.userId;
    info.dept_relate_code = user.dept_relate_code;
    return true;
}

} // namespace

// ---- the objects sent ----

QJsonObject PrintTheDelivery::buildSubmitOrderJson(const QVariantMap &row)
{
    return ::buildSubmitOrderJson(row, SubmitJsonOptions::fromSession());
}

QList<QByteArray> PrintTheDelivery::buildSubmitBatches(const QList<QVariantMap> &rows, bool seas)
{
    return ::buildSubmitBatches(rows, seas, SubmitJsonOptions::fromSession());
}

// ---- submission ----

void PrintTheDelivery::slot_orderCommitClicked()
{
    if (runAfterMarks(&PrintTheDelivery::slot_orderCommitClicked))
        return;
    QList<int> seqIds;
    selectedSeqIds(seqIds, false);
    if (hasCancelledOrder(seqIds)) {
        message_box::information(m_mainWindow, tr("警告"),
                                 tr("已撤销的订单不能打印，请去掉已撤销订单后重试！"), tr("确定"));
        return;
    }
    if (seqIds.isEmpty()) {
        showButtonTip(m_commitButton, tr("请选择订单！"));
        return;
    }
    // A failed count is taken as no template: printing could not go on.
    if (!m_db || m_db->enabledPrintTemplateCount() <= 0) {
        if (message_box::question(m_mainWindow, tr("提示"),
                                  tr("您还没有设置面单模板，是否前往设置？"), tr("否"), tr("是"))
            == 1)
            emit gotoPrintWidget();
        return;
    }
    // The lists of a running submission stay its own.
    if (requestListRunning(*this)) {
        message_box::information(m_mainWindow, tr("提示"), tr("正在处理上一个请求，请稍后再试！"),
                                 tr("确定"));
        return;
    }
    m_submitSeqIds = seqIds;
    m_printSeqIds.clear();
    submitOrders(seqIds, true);
}

void PrintTheDelivery::submitOrders(const QList<int> &seqIds, bool printWhenNothingSent)
{
    if (requestListRunning(*this)) {
        message_box::information(m_mainWindow, tr("提示"), tr("正在处理上一个请求，请稍后再试！"),
                                 tr("确定"));
        return;
    }
    m_failedMainlandSeqIds.clear();
    m_failedSeasSeqIds.clear();
    m_submittedWaybills.clear();
    m_unkeptOrders.clear();
    m_unkeptDiskFull = false;
    m_unkeptReason.clear();
    if (!m_db)
        return;
    const bool railSwitch = GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail);
    QList<QVariantMap> mainland; // flows 0 and 1
    QList<QVariantMap> seas;     // flow 2
    int refused = 0;
    int unreadable = 0;
    for (const int seqId : seqIds) {
        QVariantMap row;
        const int found = m_db->readUnsubmittedOrder(seqId, row);
        if (found < 0) {
            ++unreadable;
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("提交订单，读取本地订单失败，seq_id：%1").arg(seqId));
            continue;
        }
        if (found == 0) {
            addToPrintList(seqId); // submitted already
            continue;
        }
        if (railSwitch && row.value(QStringLiteral("express_type")).toString().toInt() == 151) {
            QStringList regions;
            splitAddressRegions(row.value(QStringLiteral("de_address")).toString(), regions);
            if (regions.size() < 2 || !hsrDeadlinesByCity.contains(regions.at(1))) {
                ++refused;
                // Only the reason shown in the order's row: the run's message tells the clerk the
                // same, and the order's state does not depend on it.
                refusalChangesNothing(m_db->setOrderOperationMessage(seqId, OrderMessages::outsideRailArea()));
                continue;
            }
        }
        (row.value(QStringLiteral("waybill_order_flow")).toInt() == 2 ? seas : mainland)
            .append(row);
    }
    // Nothing of the selection is left to send: show the refusal messages.
    if (railSwitch && !seqIds.isEmpty()
        && seqIds.size() - m_printSeqIds.size() - unreadable == refused)
        refreshCount();

    // Orders sent before without an answer may have their waybills already:
    // the clerk decides before they go again.
    const bool declined = !confirmResubmission(mainland, seas);

    if (mainland.isEmpty() && seas.isEmpty()) {
        if (declined && m_printSeqIds.isEmpty())
            return;
        if (printWhenNothingSent) {
            CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                       QStringLiteral("无需上传订单，直接启动打印界面"));
            slot_printBtnClicked();
        }
        return;
    }
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("提交内地件订单数:%1, 境外件订单数:%2")
                   .arg(mainland.size())
                   .arg(seas.size()));
    startLoading();
    const QList<QByteArray> bodies =
        buildSubmitBatches(mainland, false) + buildSubmitBatches(seas, true);
    // The orders of each body, in the same cut, so that an answer about a
    // whole batch reaches its orders.
    m_submitBatches.clear();
    for (const auto &kind : {qMakePair(&mainland, 20), qMakePair(&seas, 10)}) {
        const QList<QVariantMap> &rows = *kind.first;
        for (int i = 0; i < rows.size(); i += kind.second) {
            SubmitBatch batch;
            for (const QVariantMap &row : rows.mid(i, kind.second)) {
                batch.seqIds << row.value(QStringLiteral("seq_id")).toInt();
                batch.flows << row.value(QStringLiteral("waybill_order_flow")).toInt();
            }
            m_submitBatches << batch;
        }
    }
    // Noted before they go: a reply that never comes leaves them noted.
    QList<int> sending;
    for (const SubmitBatch &batch : qAsConst(m_submitBatches))
        sending += batch.seqIds;
    m_db->clearUserFileWriteError();
    if (!m_db->markOrdersSent(sending,
                              Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))) {
        stopLoading();
        m_submitBatches.clear();
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("提交订单，记录提交状态失败，未提交"));
        message_box::information(m_mainWindow, tr("错误"),
                                 m_db->refusalText(tr("保存订单提交状态失败，订单未提交，请重试！")),
                                 tr("确定"));
        return;
    }
    m_requestType = Request_Submit;
    m_batchesSent = bodies.size();
    // From the batches sent to the print run of their orders, nothing else
    // deletes or rewrites the orders (the hourly purge waits).
    m_submitHold = OrderRuns::Hold(&m_db->orderRuns());
    if (m_busyOverlay && m_busyOverlay->progressBar) {
        m_busyOverlay->progressBar->setRange(0, bodies.size());
        m_busyOverlay->progressBar->setValue(0);
    }
    QStringList urls;
    for (int i = 0; i < bodies.size(); ++i)
        urls << GlobalData::hostUrl() + kSubmitPath;
    m_requestThread->addRequests(urls, bodies);
    m_requestThread->start(QThread::InheritPriority);
}

bool PrintTheDelivery::confirmResubmission(QList<QVariantMap> &mainland, QList<QVariantMap> &seas)
{
    QList<int> candidates;
    for (const QList<QVariantMap> *rows : {&mainland, &seas})
        for (const QVariantMap &row : *rows)
            candidates << row.value(QStringLiteral("seq_id")).toInt();
    const QList<int> unanswered = m_db->ordersSentUnanswered(candidates);
    if (unanswered.isEmpty())
        return true;
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
               QStringLiteral("提交订单，%1单上次提交没有收到结果").arg(unanswered.size()));
    // A second waybill cannot be taken back: Enter keeps the orders here.
    if (message_box::question(
            m_mainWindow, tr("提示"),
            tr("有%n单订单上次提交后没有收到结果，可能已经生成运单，重新提交可能重复下单。"
               "建议先查询订单确认。是否仍要重新提交？",
               nullptr, unanswered.size()),
            tr("否"), tr("是"), message_box::Default::Cancel)
        == 1) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   QStringLiteral("提交订单，用户确认重新提交%1单").arg(unanswered.size()));
        return true;
    }
    const QSet<int> held(unanswered.cbegin(), unanswered.cend());
    for (QList<QVariantMap> *rows : {&mainland, &seas}) {
        for (int i = rows->size() - 1; i >= 0; --i) {
            if (held.contains(rows->at(i).value(QStringLiteral("seq_id")).toInt()))
                rows->removeAt(i);
        }
    }
    for (const int seqId : unanswered)
        // Only the reason shown in the order's row: the run's message tells the clerk the same,
        // and the order's state does not depend on it.
        refusalChangesNothing(m_db->setOrderOperationMessage(seqId, unansweredOrderMessage()));
    refreshCount();
    return false;
}

QString PrintTheDelivery::unansweredOrderMessage()
{
    return OrderMessages::unanswered();
}

QList<int> PrintTheDelivery::settleSubmitBatch(const QJsonObject &reply, int batchIndex,
                                               bool refusedWhole, bool written)
{
    // Without its batch a reply says nothing about the orders it leaves out.
    if (batchIndex < 0 || batchIndex >= m_submitBatches.size())
        return {};
    const SubmitBatch &batch = m_submitBatches.at(batchIndex);
    if (refusedWhole) {
        // Refused, the orders stay noted as sent: the next submission of them asks the clerk
        // first, and nothing goes twice blind.
        refusalChangesNothing(m_db->clearOrdersSent(batch.seqIds));
        return {};
    }
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    QSet<int> refused;
    QSet<int> answered;
    for (const QJsonValue &value : obj.value(QStringLiteral("f210Bos")).toArray()) {
        // The local seq_id echoed as a text or a number (0: no row).
        const int id =
            OrderOperations::echoedSeqId(value.toObject().value(QStringLiteral("temporaryId")));
        refused.insert(id);
        answered.insert(id);
    }
    for (const QJsonValue &value : obj.value(QStringLiteral("f30Bos")).toArray())
        answered.insert(
            OrderOperations::echoedSeqId(value.toObject().value(QStringLiteral("temporaryId"))));
    // A refused order has no waybill: it may go again without a question.
    QList<int> settled;
    QList<int> omitted;
    for (int i = 0; i < batch.seqIds.size(); ++i) {
        const int seqId = batch.seqIds.at(i);
        if (refused.contains(seqId))
            settled << seqId;
        if (answered.contains(seqId))
            continue;
        omitted << seqId;
        // Only the reason shown in the order's row: the run's message tells the clerk the same,
        // and the order's state does not depend on it.
        refusalChangesNothing(m_db->setOrderOperationMessage(seqId, omittedOrderMessage()));
        (batch.flows.value(i) == 0 ? m_failedMainlandSeqIds : m_failedSeasSeqIds).append(seqId);
    }
    // A reply the file could not take settles nothing: its orders stay
    // noted as sent, as if it had not come.
    if (written)
        // Refused, the orders stay noted as sent: the next submission of them asks the clerk
        // first, and nothing goes twice blind.
        refusalChangesNothing(m_db->clearOrdersSent(settled));
    if (!omitted.isEmpty()) {
        QStringList ids;
        for (const int seqId : qAsConst(omitted))
            ids << QString::number(seqId);
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单结果缺少%1单，seq_id：").arg(omitted.size())
                       + ids.join(QLatin1Char(',')));
    }
    return omitted;
}

QString PrintTheDelivery::omittedOrderMessage()
{
    return OrderMessages::omitted();
}

// ---- replies ----

void PrintTheDelivery::handleSubmitReplies(const QVector<QByteArray> &bodies,
                                           const QList<QList<int>> &batches)
{
    m_submitBatches.clear();
    for (const QList<int> &seqIds : batches) {
        SubmitBatch batch;
        batch.seqIds = seqIds;
        for (int i = 0; i < seqIds.size(); ++i)
            batch.flows << 0;
        m_submitBatches << batch;
    }
    QVector<QJsonDocument> documents;
    QVector<int> indexes;
    for (const QByteArray &body : bodies) {
        indexes << documents.size();
        documents << QJsonDocument::fromJson(body);
    }
    handleSubmitReplies(documents, indexes, batches.size());
}

bool PrintTheDelivery::applyBatchRefusal(const QJsonObject &reply, int batchIndex,
                                         QStringList &messages)
{
    // Only a refusal of the whole batch: "success" false and no answer per
    // order. An answer per order is applied whatever "success" says: the
    // gateway may have made waybills.
    if (reply.value(QStringLiteral("success")) != QJsonValue(false))
        return false;
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    if (!obj.value(QStringLiteral("f210Bos")).toArray().isEmpty()
        || !obj.value(QStringLiteral("f30Bos")).toArray().isEmpty())
        return false;
    QString message = reply.value(QStringLiteral("errorMessage")).toString().trimmed();
    if (message.isEmpty())
        message = OrderMessages::batchRefused();
    const QString shown = OrderMessages::shown(message); // for the box
    if (!messages.contains(shown))
        messages << shown;
    const SubmitBatch batch = m_submitBatches.value(batchIndex);
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
               QStringLiteral("[响应] 提交订单被拒绝，%1单：").arg(batch.seqIds.size()) + message);
    for (int i = 0; i < batch.seqIds.size(); ++i) {
        const int seqId = batch.seqIds.at(i);
        if (m_db)
            // Only the reason shown in the order's row: the run's message tells the clerk the
            // same, and the order's state does not depend on it.
            refusalChangesNothing(m_db->setOrderOperationMessage(seqId, message));
        (batch.flows.value(i) == 0 ? m_failedMainlandSeqIds : m_failedSeasSeqIds).append(seqId);
    }
    return true;
}

void PrintTheDelivery::handleSubmitReplies(const QVector<QJsonDocument> &documents,
                                           const QVector<int> &batchIndexes, int batchesSent)
{
    // The submission ends with this call, the print hand-off included.
    const OrderRuns::Hold hold = std::move(m_submitHold);
    if (documents.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单，没有收到任何回复"));
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("连接失败或者网络异常，请检查网络后重试！"), tr("确定"));
        return;
    }
    QProgressBar *bar = m_busyOverlay ? m_busyOverlay->progressBar : nullptr;
    QStringList refusals;
    int omitted = 0;
    bool unwritten = false; // a reply the file could not take
    for (int i = 0; i < documents.size(); ++i) {
        // Between replies only: each reply is applied in one transaction.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QJsonObject reply = documents.at(i).object();
        const int batchIndex = batchIndexes.value(i, -1);
        const bool refusedWhole = applyBatchRefusal(reply, batchIndex, refusals);
        // A reply of no batch sent acts on no order.
        const bool written = handleSubmitReply(reply, m_submitBatches.value(batchIndex).seqIds);
        unwritten = unwritten || (m_db && !written);
        if (m_db)
            omitted += settleSubmitBatch(reply, batchIndex, refusedWhole, written).size();
        if (bar)
            bar->setValue(bar->value() + 1);
    }
    if (!refusals.isEmpty())
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("订单提交失败：%1").arg(refusals.join(QStringLiteral("；"))),
                                 tr("确定"));
    if (omitted > 0)
        message_box::information(
            m_mainWindow, tr("提示"),
            tr("提交结果中缺少%n单订单，可能已生成运单，请查询后再试！", nullptr, omitted), tr("确定"));
    const int missing = batchesSent - documents.size();
    if (missing > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单，%1批订单没有收到回复").arg(missing));
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("有%n批订单没有收到提交结果，请查询后再试！", nullptr, missing),
                                 tr("确定"));
    }
    if (!m_unkeptOrders.isEmpty()) {
        reportUnkeptOrders();
    } else if (unwritten) {
        // No waybill is missing from the file, yet what the replies said of
        // their orders (refusals, their messages) is not in it: the orders
        // stay noted as sent.
        const QString text = tr("提交结果保存失败：服务器返回的提交结果未能写入本地，"
                                "订单的失败原因可能未更新。");
        message_box::information(
            m_mainWindow, tr("提示"),
            m_unkeptReason.isEmpty() ? text : m_unkeptReason + QLatin1Char('\n') + text,
            tr("确定"));
    }
    if (bar)
        bar->setValue(bar->maximum());
    refreshCount();
    slot_printBtnClicked();
}

void PrintTheDelivery::addToPrintList(int seqId)
{
    // One label run per order: a row is never handed on twice.
    if (seqId > 0 && !m_printSeqIds.contains(seqId))
        m_printSeqIds.append(seqId);
}

void PrintTheDelivery::reportUnkeptOrders()
{
    if (m_unkeptOrders.isEmpty())
        return;
    // The orders keep their unsubmitted rows, noted as sent: a new
    // submission asks first, and the search of their numbers stores them
    // in place of those rows (replaceSubmittedOrders). The search is set
    // up for the clerk to run once there is room again, after the print
    // run of the orders kept.
    QStringList numbers;
    QStringList named;
    for (const SubmitWriteBack::Unkept &order : qAsConst(m_unkeptOrders)) {
        if (!order.waybillNo.isEmpty() && !numbers.contains(order.waybillNo))
            numbers << order.waybillNo;
        if (named.size() < 10)
            named << (order.orderId.isEmpty() ? order.waybillNo : order.orderId);
    }
    if (m_unkeptOrders.size() > named.size())
        named << QStringLiteral("…");
    if (m_searchTypeCombo && m_searchLine && !numbers.isEmpty()) {
        const int waybillSearch = m_searchTypeCombo->findData(QStringLiteral("waybillNos"));
        if (waybillSearch >= 0)
            m_searchTypeCombo->setCurrentIndex(waybillSearch);
        m_searchLine->searchEdit()->setText(numbers.join(QLatin1Char(',')));
    }
    const QString list = named.join(QStringLiteral("、"));
    const QString text =
        m_unkeptDiskFull
            ? DatabaseOperator::diskFullText() + QLatin1Char('\n')
                  + tr("%n单订单已在服务器生成运单，但没能保存到本地：%1。\n请不要重新提交这些订单。"
                       "释放磁盘空间后点击“搜索”，查询已填入搜索框的运单号，查到的运单会保存到本地。",
                       nullptr, m_unkeptOrders.size())
                        .arg(list)
            : (m_unkeptReason.isEmpty() ? QString() : m_unkeptReason + QLatin1Char('\n'))
                  + tr("%n单订单已在服务器生成运单，但没能保存到本地：%1。\n请不要重新提交这些订单，"
                       "点击“搜索”查询已填入搜索框的运单号，查到的运单会保存到本地。",
                       nullptr, m_unkeptOrders.size())
                        .arg(list);
    message_box::information(m_mainWindow, tr("提示"), text, tr("确定"));
}

bool PrintTheDelivery::handleSubmitReply(const QJsonObject &reply, const QList<int> &sentSeqIds)
{
    if (!m_db)
        return false;
    m_maskOrders = false;
    const SubmitWriteBack::Result result =
        SubmitWriteBack::apply(*m_db, reply, sentSeqIds, m_submittedWaybills, maskFlags());
    // Only what the file holds goes on: the new rows to the print list (each
    // once), their numbers to those stored, the refusals to the export.
    for (const SubmitWriteBack::Stored &order : result.stored) {
        if (!order.waybillNo.isEmpty())
            m_submittedWaybills.insert(order.waybillNo);
        addToPrintList(order.newSeqId);
        const int at = m_submitSeqIds.indexOf(order.sentSeqId);
        if (at >= 0)
            m_submitSeqIds[at] = order.newSeqId;
        else if (!m_submitSeqIds.contains(order.newSeqId))
            m_submitSeqIds.append(order.newSeqId);
    }
    m_failedMainlandSeqIds += result.refusedMainland;
    m_failedSeasSeqIds += result.refusedSeas;
    // A write-back that failed on a full disk says so, with or without
    // orders it could not keep.
    m_unkeptDiskFull = m_unkeptDiskFull || result.diskFull;
    if (!m_unkeptDiskFull || result.diskFull) {
        if (!result.reason.isEmpty())
            m_unkeptReason = result.reason;
    }
    // An order a later reply stored after all (the same reply again) is
    // kept; one that two replies failed to store is named once.
    for (int i = m_unkeptOrders.size() - 1; i >= 0; --i) {
        if (m_submittedWaybills.contains(m_unkeptOrders.at(i).waybillNo))
            m_unkeptOrders.removeAt(i);
    }
    if (!result.unkept.isEmpty()) {
        QStringList numbers;
        for (const SubmitWriteBack::Unkept &order : result.unkept) {
            numbers << order.waybillNo;
            const bool named = std::any_of(
                m_unkeptOrders.cbegin(), m_unkeptOrders.cend(),
                [&order](const SubmitWriteBack::Unkept &u) { return u.seqId == order.seqId; });
            if (!named)
                m_unkeptOrders << order;
        }
        CLIENT_LOG(
            QStringLiteral("错误"), LogModule::kPrint,
            QStringLiteral("提交订单结果，%1单已在服务器生成运单，本地未能保存（%2），运单号：")
                    .arg(result.unkept.size())
                    .arg(result.failure)
                + numbers.join(QLatin1Char(',')));
    }

    // The tab of what the file now holds: a reply whose write-back failed
    // left every order unsubmitted.
    const bool accepted = result.accepted && result.committed;
    const int tile = accepted ? 2 : 1;
    if (tile < m_statusTiles.size())
        emit m_statusTiles.at(tile)->clicked(accepted ? Task_Unprinted : Task_Unsubmitted);

    // The senders and receivers of the accepted orders into the address book.
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();
    if (config.isEmpty() || config.value(QStringLiteral("isSaveReceiverInfo")).toInt() == 0)
        return result.committed;
    const QStringList acceptedNumbers = result.storedNumbers();
    if (acceptedNumbers.isEmpty())
        return result.committed;
    const DatabaseOperator::Rows rows = m_db->submittedOrderContacts(acceptedNumbers);
    sUserInfo user;
    if (GlobalData::instance()->accountType == 2)
        m_db->loadCurrentUser(user);
    const sUserInfo noUser;
    QList<sAddressInfo> entries;
    for (const QList<QVariant> &row : rows) {
        const sUserInfo &owner = GlobalData::instance()->accountType == 2 ? user : noUser;
        for (const bool receiver : {false, true}) {
            sAddressInfo info;
            if (addressBookEntry(row, receiver, owner, info))
                entries << info;
            else
                CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                           QStringLiteral("提交订单结果，国家/地区未知，不保存到地址簿：")
                               + row.value(receiver ? 11 : 8).toString());
        }
    }
    if (!m_db->saveReceiverAddresses(entries))
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("提交订单结果，保存地址簿失败"));
    return result.committed;
}

// ---- print hand-off ----

void PrintTheDelivery::slot_printBtnClicked()
{
    // A run is open in its own event loop: it is not started twice.
    if (m_printDialog && m_printDialog->isVisible())
        return;
    if (!m_printDialog)
        m_printDialog = new PrintBillDialog(m_db, QStringLiteral("order_waybill"), this);
    // The orders handed over stay as they are while the dialog is open.
    const OrderRuns::Hold hold(m_db ? &m_db->orderRuns() : nullptr);
    invokeMainWindow(m_mainWindow, "slot_startBackground");
    QPointer<PrintBillDialog> dialog = m_printDialog;
    dialog->setSeqIds(m_printSeqIds);
    dialog->setOrderCounts(m_submitSeqIds.size(), m_printSeqIds.size());
    if (!m_lastPrinterName.isEmpty())
        dialog->printerCombo()->setCurrentText(m_lastPrinterName);
    const int result = runPrintDialog ? runPrintDialog(dialog) : dialog->exec();
    if (dialog && result == QDialog::Accepted) {
        if (!m_printSeqIds.isEmpty()) {
            if (m_statusTiles.size() > 3)
                emit m_statusTiles.at(3)->clicked(Task_Printed);
            checkAllNow(false);
        }
        const std::shared_ptr<PrintRunTally> tally = dialog->tally();
        const int runKey = dialog->runKey();
        if (GlobalData::instance()->showPrintHistory)
            resultCheckWdt(tally, runKey);
        if (dialog && GlobalData::instance()->showPrintResult) {
            // Submitted: the orders handed to the print dialog with all
            // their mother and child labels, whether or not the run came to
            // them.
            slotResultWidget(dialog->seqIds().size(), tally,
                             PrintResultCounts::orderPieces(m_db, dialog->tableName(),
                                                            dialog->seqIds()));
        }
        if (dialog)
            m_lastPrinterName = dialog->printerName();
    }
    if (dialog)
        dialog->deleteLater();
    m_printDialog = nullptr;
    stopLoading();
}

SubmitResult *PrintTheDelivery::submitResultDialog() const
{
    return m_submitResultDialog;
}

void PrintTheDelivery::slotResultWidget(int submitted, const std::shared_ptr<PrintRunTally> &tally,
                                        int pieces)
{
    if (!m_submitResultDialog) {
        m_submitResultDialog = new SubmitResult(this);
        connect(m_submitResultDialog, &SubmitResult::signal_download, this,
                &PrintTheDelivery::slotExportErrorOrder);
        connect(m_submitResultDialog, &SubmitResult::signal_close, this,
                &PrintTheDelivery::slotPrintWidgetClose);
    }
    disconnect(m_result.changes);
    m_result = ResultOf{m_submitSeqIds.size(), submitted, pieces, tally, {}};
    // The lines follow the queue as it ends the run's jobs.
    if (tally)
        m_result.changes = connect(tally.get(), &PrintRunTally::changed, m_submitResultDialog,
                                   [this] { showResult(); });
    showResult();
    m_submitResultDialog->show();
}

void PrintTheDelivery::showResult()
{
    if (!m_submitResultDialog)
        return;
    // The selection less the orders handed over got no waybill; of those
    // handed over, what the queue printed, what still waits in it, and what
    // did not print.
    using Outcome = PrintRunTally::Outcome;
    const PrintRunTally *tally = m_result.tally.get();
    const PrintResultCounts counts = PrintResultCounts::of(
        m_result.selected, m_result.submitted, tally ? tally->count(Outcome::Printed) : 0,
        m_result.pieces, tally ? tally->count(Outcome::Waiting) : 0,
        tally ? tally->count(Outcome::Unconfirmed) : 0);
    m_submitResultDialog->setResult(counts);
    m_submitResultDialog->exportButton->setEnabled(counts.failed > 0);
}

void PrintTheDelivery::slotExportErrorOrder()
{
    if (!m_db)
        return;
    QSqlDatabase db = m_db->userDatabase();
    if (!m_failedMainlandSeqIds.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("提交失败内地件订单导出-"),
                                                 QStringLiteral("order_waybill"),
                                                 m_failedMainlandSeqIds, &db, false, QString());
    if (!m_failedSeasSeqIds.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("提交失败境外件订单导出-"),
                                                 QStringLiteral("order_waybill"),
                                                 m_failedSeasSeqIds, &db, true, QString());
}

void PrintTheDelivery::slotPrintWidgetClose()
{
    if (auto *dialog = qobject_cast<PrintBillDialog *>(sender()))
        dialog->deleteLater();
    stopLoading();
}
