// The delivery page's new and edited orders: the order window opens on the
// page, and what it builds becomes new rows or overwrites the row opened.
#include "PrintTheDelivery.h"

#include "OrderOperations.h"
#include "OrderRowConversion.h"
#include "QOrderFilterWidget.h"
#include "SqlTableModel.h"
#include "TableView.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "communication/GatewayClock.h"
#include "database/OrderGatewayTime.h"
#include "database/OrderRecord.h"
#include "orderform/createOrderWidget.h"
#include "platform/Clock.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlError>

namespace {

const QString kRailExpressType = QStringLiteral("151");

} // namespace

void PrintTheDelivery::slot_orderNewCreateClicked()
{
    auto *window = new createOrderWidget(0, this);
    window->loadDefaultSettings();
    connect(window, &createOrderWidget::saveClicked, this,
            &PrintTheDelivery::slot_create_order_close);
    window->show();
}

void PrintTheDelivery::slot_orderEditClicked()
{
    if (!m_db)
        return;
    if (runAfterMarks(&PrintTheDelivery::slot_orderEditClicked))
        return;
    settleMarks();
    if (m_db->countOrders({QStringLiteral("select_status = 1"), {}}) >= 2) {
        showButtonTip(m_editButton, tr("不能同时对多条订单进行编辑。"));
        return;
    }
    const int unsubmitted = m_db->countOrders(
        {QStringLiteral("select_status = 1 and (waybill_no is null or waybill_no = '' ) and "
                        "order_status = 0"),
         {}});
    if (unsubmitted <= 0) {
        showButtonTip(m_editButton, tr("请选择一条未提交订单进行编辑(或双击未提交订单编辑)。"));
        return;
    }
    const int row = OrderRowConversion::firstCheckedRow(m_model);
    if (row < 0) {
        showButtonTip(m_editButton, tr("请在未提交或者订单数页面选择一条未提交订单进行编辑(或双击"
                                       "未提交订单编辑)。"));
        return;
    }
    slot_orderEditClicked(m_model->index(row, 0));
}

void PrintTheDelivery::slot_orderEditClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // The stored status decides, never the text the list shows for it (which
    // is the clerk's language).
    if (!m_model->isRowUnsubmitted(index.row())) {
        message_box::information(this, tr("提示"), tr("订单已经提交了不能编辑或者修改！"),
                                 tr("确定"));
        return;
    }
    std::unique_ptr<OrderRecord> record = m_tableView->recordFromRow(m_model->index(index.row(), 0));
    auto *window = new createOrderWidget(1, this);
    window->loadOrder(record.get());
    connect(window, &createOrderWidget::saveClicked, this,
            &PrintTheDelivery::slot_create_order_close);
    window->show();
    // The window keeps its own copy of the order.
    record->releaseParts();
}

bool PrintTheDelivery::storeNewOrders(const QList<OrderRecord *> &records, QString *error)
{
    const int createTimeColumn = m_model->fieldIndex(QStringLiteral("create_time"));
    QSqlDatabase db = m_model->database();
    bool stored = db.transaction();
    // The rows after it are the new ones: the gateway's time goes beside them.
    const qint64 before = stored ? OrderGatewayTime::lastSeqId(db) : 0;
    for (OrderRecord *record : records) {
        const int row = m_model->rowCount();
        m_model->insertRow(row);
        m_model->setData(m_model->index(row, 0), record->selectStatus ? 1 : 0);
        record->createTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        m_model->setData(m_model->index(row, createTimeColumn), record->createTime);
        m_tableView->writeRecordToRow(row, *record);
    }
    stored = stored && m_model->submitAll()
             && OrderGatewayTime::note(db, before, GatewayClock::now()) && db.commit();
    if (stored) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   OrderOperations::newOrdersLogLine(records));
    } else {
        *error = m_model->lastError().databaseText();
        if (error->isEmpty())
            *error = db.lastError().text();
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("手工新建订单失败：") + *error);
        db.rollback();
        m_model->revertAll();
    }
    // The page shown again, not the whole table: a select of every order
    // would keep its statement (and a read of the file) open while the
    // writes that follow run.
    m_model->setTable(QStringLiteral("order_waybill"));
    slot_pageJump(uint(std::max(0, m_currentPage - 1)));
    m_tableView->applyColumnVisibility();
    // The table set anew gave every column the default width.
    applyColumnWidths();
    return stored;
}

bool PrintTheDelivery::storeEditedOrder(const OrderRecord &record, QString *error)
{
    // The row opened for editing, wherever the list has moved since.
    const int seqId = m_tableView->openedSeqId();
    if (seqId >= 0)
        m_model->selectPage({QStringLiteral("seq_id = ?"), {seqId}}, 0, 0);
    const bool stored = m_tableView->updateCurrentRow(record, error);
    if (stored)
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kPrint,
                   OrderOperations::editedOrderLogLine(record));
    return stored;
}

QString PrintTheDelivery::refusalReason()
{
    // In the clerk's words (a full disk, a file another program holds, a
    // read-only one), never the store's: its own text is in the log.
    return DatabaseOperator::failureReason(m_db->userFileWriteError());
}

void PrintTheDelivery::slot_create_order_close()
{
    auto *window = qobject_cast<createOrderWidget *>(sender());
    if (!window || !m_db)
        return;
    window->buildOrderRecords();
    QList<OrderRecord *> &records = window->orderRecords;
    if (records.isEmpty())
        return;

    GlobalData *data = GlobalData::instance();
    const bool railSwitch = data->hasFeature(GlobalData::Feature_HighSpeedRail);
    bool railOrder = false;
    if (railSwitch && records.first()->service
        && records.first()->service->expressType == kRailExpressType) {
        QString error;
        if (!checkHsrNextMorning(records, error)) {
            // Nothing stored: the window keeps its input for another save.
            message_box::information(window, tr("温馨提示"), error, tr("确定"));
            return;
        }
        {
            const QSignalBlocker blocker(m_headerView);
            m_headerView->setChecked(false);
        }
        // The order stored below keeps the mark it is stored with, whenever
        // the un-check-all (off the GUI thread) reaches its row: an edited
        // row is left out by its seq_id, a new one by coming after the rows
        // stored now.
        if (window->mode == 0)
            uncheckStoredOrders();
        else
            checkAllNow(false, m_tableView->openedSeqId());
        records.first()->selectStatus = true;
        railOrder = true;
    }

    m_db->clearUserFileWriteError();
    if (window->mode == 0) {
        QString error;
        if (!storeNewOrders(records, &error)) {
            // The list shows what is stored; the window keeps its input.
            refreshCount();
            message_box::information(window, tr("提示"),
                                     tr("手工新建订单失败：%1").arg(refusalReason()),
                                     tr("确定"));
            return;
        }
    } else {
        QString error;
        if (!storeEditedOrder(*records.first(), &error)) {
            // Nothing changed: the list shows what is stored, the window
            // keeps its input for another save.
            refreshCount();
            message_box::information(window, tr("提示"),
                                     tr("修改订单失败：%1").arg(refusalReason()),
                                     tr("确定"));
            return;
        }
    }

    for (OrderRecord *record : qAsConst(records)) {
        record->releaseParts();
        delete record;
    }
    records.clear();
    window->hide();
    window->close();
    window->deleteLater();

    m_filterWidget->reset();
    if (m_accountCombo) {
        const QSignalBlocker blocker(m_accountCombo);
        m_accountCombo->setCurrentIndex(0);
    }
    // The picker's ticks are a choice for the next order: refused, they stay ticked and the
    // picker shows them so.
    refusalChangesNothing(m_db->clearSelectedReceivers());
    selectTile(1); // 未提交, the page shown reloaded

    if (railSwitch && railOrder) {
        const int answer = message_box::question(
            m_mainWindow, tr("温馨提示"),
            tr("感谢您选择dozev次晨业务，高铁不等人，请您尽快打印快递单，是否马上提交打印并通知收派"
               "员上门取件"),
            tr("取消"), tr("提交打印"));
        if (answer == 1) {
            // The un-check-all above ran while the question was open; the
            // submission follows it once it ends, the window going on
            // meanwhile.
            slot_orderCommitClicked();
        } else {
            m_headerView->setChecked(false);
            checkAllNow(false);
        }
    }
}
