// The delivery page's submission: "提交打印", the replies of the gateway and the
// hand-off of the submitted orders to the print dialog.
#include "PrintTheDelivery.h"

#include "OrderOperations.h"
#include "SubmitOrderJson.h"
#include "SubmitResult.h"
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
            m_printSeqIds.append(seqId); // submitted already
            continue;
        }
        if (railSwitch && row.value(QStringLiteral("express_type")).toString().toInt() == 151) {
            QStringList regions;
            splitAddressRegions(row.value(QStringLiteral("de_address")).toString(), regions);
            if (regions.size() < 2 || !hsrDeadlinesByCity.contains(regions.at(1))) {
                ++refused;
                m_db->setOrderOperationMessage(seqId, OrderMessages::outsideRailArea());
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
    if (!m_db->markOrdersSent(sending,
                              Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))) {
        stopLoading();
        m_submitBatches.clear();
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("提交订单，记录提交状态失败，未提交"));
        message_box::information(m_mainWindow, tr("错误"),
                                 tr("保存订单提交状态失败，订单未提交，请重试！"), tr("确定"));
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
            tr("有%1单订单上次提交后没有收到结果，可能已经生成运单，重新提交可能重复下单。"
               "建议先查询订单确认。是否仍要重新提交？")
                .arg(unanswered.size()),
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
        m_db->setOrderOperationMessage(seqId, unansweredOrderMessage());
    refreshCount();
    return false;
}

QString PrintTheDelivery::unansweredOrderMessage()
{
    return OrderMessages::unanswered();
}

QList<int> PrintTheDelivery::settleSubmitBatch(const QJsonObject &reply, int batchIndex,
                                               bool refusedWhole)
{
    // Without its batch a reply says nothing about the orders it leaves out.
    if (batchIndex < 0 || batchIndex >= m_submitBatches.size())
        return {};
    const SubmitBatch &batch = m_submitBatches.at(batchIndex);
    if (refusedWhole) {
        m_db->clearOrdersSent(batch.seqIds);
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
        m_db->setOrderOperationMessage(seqId, omittedOrderMessage());
        (batch.flows.value(i) == 0 ? m_failedMainlandSeqIds : m_failedSeasSeqIds).append(seqId);
    }
    m_db->clearOrdersSent(settled);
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
            m_db->setOrderOperationMessage(seqId, message);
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
    for (int i = 0; i < documents.size(); ++i) {
        // Between replies only: each reply is applied in one transaction.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QJsonObject reply = documents.at(i).object();
        const int batchIndex = batchIndexes.value(i, -1);
        const bool refusedWhole = applyBatchRefusal(reply, batchIndex, refusals);
        // A reply of no batch sent acts on no order.
        handleSubmitReply(reply, m_submitBatches.value(batchIndex).seqIds);
        if (m_db)
            omitted += settleSubmitBatch(reply, batchIndex, refusedWhole).size();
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
            tr("提交结果中缺少%1单订单，可能已生成运单，请查询后再试！").arg(omitted), tr("确定"));
    const int missing = batchesSent - documents.size();
    if (missing > 0) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单，%1批订单没有收到回复").arg(missing));
        message_box::information(m_mainWindow, tr("提示"),
                                 tr("有%1批订单没有收到提交结果，请查询后再试！").arg(missing),
                                 tr("确定"));
    }
    if (bar)
        bar->setValue(bar->maximum());
    refreshCount();
    slot_printBtnClicked();
}

void PrintTheDelivery::handleSubmitReply(const QJsonObject &reply, const QList<int> &sentSeqIds)
{
    // The order an answer is about: one its batch sent. Any other id (an
    // unsubmitted row the batch did not send, a row of an earlier batch)
    // reads as no id at all, 0, which no row has.
    const QSet<int> sent(sentSeqIds.cbegin(), sentSeqIds.cend());
    const auto sentOrder = [&sent](const QJsonValue &temporaryId) {
        const int seqId = OrderOperations::echoedSeqId(temporaryId);
        if (seqId == 0 || sent.contains(seqId))
            return seqId;
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 提交订单结果中的订单不在本批提交中，不处理，seq_id：%1")
                       .arg(seqId));
        return 0;
    };
    const QJsonObject obj = reply.value(QStringLiteral("obj")).toObject();
    const QJsonArray refusals = obj.value(QStringLiteral("f210Bos")).toArray();
    const QJsonArray accepted = obj.value(QStringLiteral("f30Bos")).toArray();
    QStringList acceptedNumbers;
    if (m_db && (!refusals.isEmpty() || !accepted.isEmpty())) {
        QSqlDatabase db = m_db->userDatabase();
        const bool began = db.transaction();
        QSet<int> refused; // each order once
        for (const QJsonValue &value : refusals) {
            const QJsonObject refusal = value.toObject();
            const int seqId = sentOrder(refusal.value(QStringLiteral("temporaryId")));
            if (seqId > 0 && refused.contains(seqId))
                continue;
            refused.insert(seqId);
            QString message = refusal.value(QStringLiteral("errorMessage")).toString();
            if (message.startsWith(QLatin1String("1:")))
                message.remove(0, 2);
            if (refusal.value(QStringLiteral("orderType")).toInt() == 0)
                m_failedMainlandSeqIds.append(seqId);
            else
                m_failedSeasSeqIds.append(seqId);
            if (seqId > 0)
                m_db->setOrderOperationMessage(seqId, message);
        }
        QString lastWaybill;
        QString lastAll;
        for (const QJsonValue &value : accepted) {
            const QJsonObject order = value.toObject();
            const int seqId = sentOrder(order.value(QStringLiteral("temporaryId")));
            acceptedNumbers << jsonText(order.value(QStringLiteral("waybillNo")));
            auto record = OrderRecord::createComplete();
            m_maskOrders = false;
            orderFromServerJson(*record, order);
            record->operationMsg = OrderMessages::success();
            if (record->waybillNo == lastWaybill && record->allWaybillNo == lastAll)
                continue; // the element before it again
            lastWaybill = record->waybillNo;
            lastAll = record->allWaybillNo;
            // A waybill this submission stored already (a reply that came
            // again, or the same number for another order) gets no second row.
            if (!record->waybillNo.isEmpty() && m_submittedWaybills.contains(record->waybillNo)) {
                CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                           QStringLiteral("提交订单结果，运单已保存，不再保存：")
                               + record->waybillNo);
                continue;
            }
            int newSeqId = -1;
            if (!m_db->storeAcceptedOrder(record.get(), seqId, &newSeqId)) {
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                           QStringLiteral("提交订单结果，插入本地订单表失败！ 运单号：")
                               + record->waybillNo);
                continue;
            }
            // Its unsubmitted row was gone: a repeated reply.
            if (newSeqId < 0) {
                CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                           QStringLiteral("提交订单结果，订单已不在未提交列表，不再保存：")
                               + record->waybillNo);
                continue;
            }
            if (!record->waybillNo.isEmpty())
                m_submittedWaybills.insert(record->waybillNo);
            m_printSeqIds.append(newSeqId);
            const int at = m_submitSeqIds.indexOf(seqId);
            if (at >= 0)
                m_submitSeqIds[at] = newSeqId;
            else
                m_submitSeqIds.append(newSeqId);
        }
        if (began && !db.commit())
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("提交订单结果，提交事务失败：") + db.lastError().text());
    }

    const int tile = accepted.isEmpty() ? 1 : 2;
    if (tile < m_statusTiles.size())
        emit m_statusTiles.at(tile)->clicked(accepted.isEmpty() ? Task_Unsubmitted
                                                                : Task_Unprinted);

    // The senders and receivers of the accepted orders into the address book.
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();
    if (!m_db || config.isEmpty()
        || config.value(QStringLiteral("isSaveReceiverInfo")).toInt() == 0)
        return;
    acceptedNumbers.removeAll(QString());
    if (acceptedNumbers.isEmpty())
        return;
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
        if (GlobalData::instance()->showPrintHistory)
            resultCheckWdt();
        if (dialog && GlobalData::instance()->showPrintResult) {
            // Submitted: the orders handed to the print dialog, whether or
            // not their labels were attempted.
            const PrintRunCounters &counts = dialog->counters;
            slotResultWidget(dialog->seqIds().size(), counts.mainPrinted,
                             counts.mainTotal + counts.childTotal);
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

void PrintTheDelivery::slotResultWidget(int submitted, int printed, int pieces)
{
    if (!m_submitResultDialog) {
        m_submitResultDialog = new SubmitResult(this);
        connect(m_submitResultDialog, &SubmitResult::signal_download, this,
                &PrintTheDelivery::slotExportErrorOrder);
        connect(m_submitResultDialog, &SubmitResult::signal_close, this,
                &PrintTheDelivery::slotPrintWidgetClose);
    }
    const int failed = m_submitSeqIds.size() - printed;
    m_submitResultDialog->setResult(failed, submitted, printed, pieces);
    m_submitResultDialog->exportButton->setEnabled(failed > 0);
    m_submitResultDialog->show();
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
