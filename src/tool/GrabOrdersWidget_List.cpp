// The grab-orders page's list: query, paging, counters, selection, printing,
// scan-printing, export, display settings, province groups and the
// print-count upload before each query.
#include "GrabOrdersWidget.h"

#include "GrabQueryWidget.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/DisplaySettings.h"
#include "database/OrderWaybillOperator.h"
#include "login/security/ExportAuthorization.h"
#include "print/DeliveryTabs.h"
#include "print/PrintCountUpload.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/show_setting.h"
#include "printer/PrintBillDialog.h"
#include "widgets/lists/TickRefusal.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Handed to the print dialogs and the exports. The SQL statements below spell the table name out
// themselves, so a rename has to touch both.
const QString kGrabTable = QStringLiteral("grab_order_waybill");

} // namespace

// ---- query and paging ----

void GrabOrdersWidget::slotQueryClicked(const DatabaseOperator::ListCondition &condition)
{
    // Stored before the pending check, so clicks with conditions A, B and C during one upload end
    // in a single query with C.
    m_pendingCondition = condition;
    if (m_queryPending)
        return; // the upload under way runs the newest condition
    // Set before the upload starts, because uploadGrabPrintCounts may call runQuery at once, and
    // that clears the flag. Set afterwards, it would stay true and every later query would be
    // swallowed.
    m_queryPending = true;
    uploadGrabPrintCounts();
}

void GrabOrdersWidget::runQuery()
{
    m_queryPending = false;
    if (m_db)
        // Refused, the rows keep their ticks and the list shows them so.
        refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
            // There is no list condition here: ticks are cleared in the whole table, so rows
            // outside the old or new condition lose theirs too.
            return m_db->exec(QStringLiteral("update grab_order_waybill set select_status = 0"));
        }));
    m_scannedWaybills.clear();
    // Until this point paging, counters and selection keep working with the previous condition,
    // even while the upload for the new one is under way.
    m_queryCondition = m_pendingCondition;
    refreshList();
}

void GrabOrdersWidget::refreshView()
{
    table->reloadColumns();
    // Done after the reload, so that these four columns end up hidden whatever the reload did with
    // them. slotShowSettings repeats the same pair of steps.
    for (int column = 132; column <= 135; ++column)
        table->hideColumn(column);
    refreshList();
}

void GrabOrdersWidget::refreshList()
{
    if (!m_db || !m_db->userDatabase().isOpen())
        return;
    const QSqlDatabase db = m_db->userDatabase();
    QSqlQuery q(db);
    const bool counted = q.prepare(
        QStringLiteral("select count(seq_id) from grab_order_waybill where ")
        + m_queryCondition.clause());
    // The values are bound in the order of the placeholders in clause(). Every statement built
    // from the condition depends on the two staying in step.
    for (const QVariant &v : m_queryCondition.values)
        q.addBindValue(v);
    if (!counted || !q.exec() || !q.next()) {
        // The list and the pager stay as they were; the counter tells the
        // list unread.
        slot_updateSelectedText();
        return;
    }
    const int rows = q.value(0).toInt();
    const int pages = DeliveryTabs::pageCount(rows, DeliveryTabs::pageSize(displayColumnFlags));
    if (pages != m_totalPages)
        pager->setTotalPages(uint(pages));
    // Keeps the user's page while it still exists. On page 5 of a list that has shrunk to 3 pages,
    // page 3 is shown.
    m_currentPage = qBound(1, m_currentPage, pages);
    m_totalPages = pages;
    // m_currentPage counts from 1, slot_pageJump and the pager from 0, hence the minus one here
    // and the plus one there.
    slot_pageJump(uint(m_currentPage - 1));
    slot_updateSelectedText();
}

void GrabOrdersWidget::slot_pageJump(uint page)
{
    m_currentPage = int(page) + 1;
    pager->setCurrentPage(page);
    if (!m_db)
        return;
    // Must be the same size that refreshList used for the page count, or the offsets would not fit
    // the pages. With a size of 20, page 2 is the third page and starts at row offset 40.
    const int size = DeliveryTabs::pageSize(displayColumnFlags);
    model->currentPage = int(page) + 1;
    model->pageSize = size;
    // The order stays the one the model has (its first, or a column's).
    model->selectPage(m_queryCondition, size, int(page) * size);
    table->viewport()->update();
}

void GrabOrdersWidget::slot_sort_changed(const QString &, int)
{
    // The model keeps its ORDER BY; selectedSeqIds reads it from there.
}

void GrabOrdersWidget::slot_updateSelectedText()
{
    // Orders and parcels under the condition, and the checked ones: one pass
    // over the rows (four statements each read every row again).
    qlonglong values[4] = {0, 0, 0, 0};
    bool read = false;
    if (m_db && m_db->userDatabase().isOpen()) {
        QSqlQuery q(m_db->userDatabase());
        // A comparison yields 1 or 0, so its sum is the number of ticked rows. Three orders with
        // 2, 1 and 4 parcels, the first and last ticked, give 3, 7, 2 and 6.
        if (q.prepare(QStringLiteral("select count(seq_id), SUM(parcel_quantity), "
                                     "SUM(select_status = 1), "
                                     "SUM(case when select_status = 1 then parcel_quantity end) "
                                     "from grab_order_waybill where ")
                      + m_queryCondition.clause())) {
            for (const QVariant &v : m_queryCondition.values)
                q.addBindValue(v);
            if (q.exec() && q.next()) {
                read = true;
                // Sums over no rows come back as null, which toLongLong turns into 0, so an empty
                // list shows zeros.
                for (int i = 0; i < 4; ++i)
                    values[i] = q.value(i).toLongLong();
            }
        }
    }
    // A count always gives a row: none is a list that could not be read,
    // told so rather than shown as empty.
    if (!read) {
        countersLabel->setText(tr("本机的订单无法读取。"));
        return;
    }
    countersLabel->setText(tr("订单数:%1 (子母件共:%2)  已选择:%3  (子母件共:%4)")
                               .arg(values[0])
                               .arg(values[1])
                               .arg(values[2])
                               .arg(values[3]));
}

// ---- selection ----

void GrabOrdersWidget::slot_checkBoxClicked(const QModelIndex &index)
{
    if (syncButton->isChecked()) {
        message_box::information(m_messageParent, tr("温馨提示"),
                                 tr("请先停止同步数据，再进行打印！"), tr("确定"));
        return;
    }
    // The row number is used directly on the model below, so an index that belongs to another
    // model could tick the wrong order.
    if (!m_db || !index.isValid() || index.model() != model)
        return;
    const int row = index.row();
    const int seqId = model->record(row).value(QStringLiteral("seq_id")).toInt();
    // The new mark is the opposite of the one the model shows for the row now.
    const bool checked = !model->isRowChecked(row);
    // Refused, the row shows the mark the file holds, which the print takes,
    // and the clerk hears why.
    m_db->clearUserFileWriteError();
    const bool stored = m_db->exec(
        QStringLiteral("update grab_order_waybill set select_status = ? where seq_id = ?"),
        {checked ? 1 : 0, seqId});
    // Rereading the one row is enough as a rule; the whole page is selected again only when that
    // does not succeed.
    if (!model->refreshRow(row))
        model->select();
    table->viewport()->update();
    slot_updateSelectedText();
    if (!stored)
        TickRefusal::tell(m_db, m_messageParent);
}

void GrabOrdersWidget::slotHeadviewChecked(bool checked)
{
    // Only ticking is refused while the sync button is down; clearing the ticks goes through.
    if (syncButton->isChecked() && checked) {
        header->setChecked(false);
        message_box::information(m_messageParent, tr("温馨提示"),
                                 tr("请先停止同步数据，再进行打印！"), tr("确定"));
        return;
    }
    if (!m_db)
        return;
    // Two values come before those of the condition: the mark to set, and the same mark for the
    // "!=" test that leaves rows already carrying it untouched. Ticking all binds 1, 1 and then
    // the condition's values. The update covers every page of the condition, not just the one
    // shown.
    QVariantList values{checked ? 1 : 0, checked ? 1 : 0};
    values += m_queryCondition.values;
    const QSqlDatabase db = m_db->userDatabase();
    // The list is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_db->clearUserFileWriteError();
    const bool stored = DatabaseOperator::inTransaction(db, [&] {
        return m_db->exec(QStringLiteral("update grab_order_waybill set select_status = ? where "
                                         "select_status != ? and ")
                              + m_queryCondition.clause(),
                          values);
    });
    model->select();
    if (!stored) {
        // With the header's signals held back, taking its tick away cannot start another pass
        // through this slot that would clear the rows' ticks.
        const QSignalBlocker quiet(header);
        header->setChecked(false);
    }
    table->viewport()->update();
    slot_updateSelectedText();
    if (!stored)
        TickRefusal::tell(m_db, m_messageParent);
}

QList<int> GrabOrdersWidget::selectedSeqIds(bool international)
{
    QList<int> ids;
    if (!m_db)
        return ids;
    // Read from the table, since the model is filled page by page. The groups do not overlap: a
    // flow of 0 is domestic, a flow of 2 is international.
    QString sql =
        QStringLiteral("select seq_id from grab_order_waybill where select_status = 1 and ")
        + (international ? QStringLiteral("waybill_order_flow > 0")
                         : QStringLiteral("waybill_order_flow = 0"))
        + QStringLiteral(" and ") + m_queryCondition.clause();
    if (!model->orderBy().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + model->orderBy();
    QSqlQuery q(m_db->userDatabase());
    // A statement that cannot be prepared or run gives an empty list, which the print and export
    // slots handle like no ticks at all.
    if (!q.prepare(sql))
        return ids;
    for (const QVariant &v : m_queryCondition.values)
        q.addBindValue(v);
    if (!q.exec())
        return ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// ---- printing ----

void GrabOrdersWidget::slotPrintClicked()
{
    // International orders come first, then domestic ones, each group in list order. Ticked rows 1
    // domestic, 2 international, 3 domestic are passed on as 2, 1, 3.
    const QList<int> ids = selectedSeqIds(true) + selectedSeqIds(false);
    if (ids.isEmpty()) {
        message_box::information(m_messageParent, tr("错误"), tr("请勾选需要打印的订单"),
                                 tr("确定"));
        return;
    }
    auto *dialog = new PrintBillDialog(m_db, kGrabTable, this);
    dialog->setSeqIds(ids);
    dialog->setOrderCounts(ids.size(), ids.size());
    // Recorded before the dialog opens, so the amount does not depend on how the dialog ends.
    statistical_recorder::instance()->addAmount(10, ids.size());
    if (dialog->exec() == QDialog::Accepted)
        refreshList();
    // The page is the dialog's parent, so without this each print would keep one more dialog alive
    // until the page itself goes.
    dialog->deleteLater();
}

void GrabOrdersWidget::showScannedWaybills()
{
    DatabaseOperator::ListCondition c;
    QStringList marks;
    for (const QString &number : m_scannedWaybills) {
        // One placeholder per scanned number: two numbers give "waybill_no in (?,?)".
        marks << QStringLiteral("?");
        c.values << number;
    }
    c.sql = QStringLiteral("waybill_no in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Takes the place of the filter panel's condition, so counters, ticks, printing and export
    // follow the scanned orders until the next query runs.
    m_queryCondition = c;
    refreshList();
}

void GrabOrdersWidget::slotOrderScanClicked()
{
    // Leaves the text selected, so that the next scan overwrites it instead of being appended.
    scanBox->selectAll();
    const QString text = scanBox->text();
    if (!text.isEmpty() && m_db) {
        // The column comes from the code-type list, the text is bound.
        const QString column = codeTypeCombo->currentData().toString() == QLatin1String("order_id")
                                   ? QStringLiteral("order_id")
                                   : QStringLiteral("waybill_no");
        QSqlQuery q(m_db->userDatabase());
        q.prepare(QStringLiteral("select seq_id, waybill_no from grab_order_waybill where %1 = ? "
                                 "limit 1")
                      .arg(column));
        q.addBindValue(text);
        if (q.exec()) {
            if (!q.next()) {
                message_box::information(m_messageParent, tr("错误"), tr("未找到运单信息"),
                                         tr("确认"));
            } else {
                const int seqId = q.value(0).toInt();
                const QString number = q.value(1).toString();
                // A number scanned twice is listed once, but the rest of the branch still runs, so
                // the order can be printed again.
                if (!m_scannedWaybills.contains(number))
                    m_scannedWaybills << number;
                showScannedWaybills();
                // Listing without printing ends here. showScannedWaybills has already refreshed
                // the list, so the refresh at the end is not needed.
                if (noPrintBox->isChecked()) {
                    scanBox->searchRunning = false;
                    return;
                }
                // Unlike the dialog of slotPrintClicked, this one is kept and reused from scan to
                // scan.
                if (!scanPrintDialog)
                    scanPrintDialog = new PrintBillDialog(m_db, kGrabTable, this);
                scanPrintDialog->setSeqIds({seqId});
                scanPrintDialog->setOrderCounts(1, 1);
                // The dialog is shown for each scan until it has been accepted once. From then on
                // its print action is called directly, without showing it.
                if (m_firstScanPrint) {
                    if (scanPrintDialog->exec() == QDialog::Accepted)
                        m_firstScanPrint = false;
                } else {
                    scanPrintDialog->onPrintClicked();
                }
                // The dialog is reused, so its button is enabled again for the next scan.
                scanPrintDialog->setPrintButtonEnabled(true);
            }
        }
    }
    scanBox->searchRunning = false;
    refreshList();
}

// ---- export, settings, groups ----

void GrabOrdersWidget::slotExportClicked()
{
    const QList<int> intl = selectedSeqIds(true);
    const QList<int> dom = selectedSeqIds(false);
    if (intl.isEmpty() && dom.isEmpty()) {
        message_box::information(m_messageParent, tr("错误"), tr("请勾选需要导出的订单。"),
                                 tr("确定"));
        return;
    }
    // Asked after the check for ticks and before either export, so one confirmation covers both
    // groups.
    if (!authorizeExport(m_messageParent, m_db, ExportAuthSettings::forOrders()))
        return;
    // Taken from the edits as they stand now, not from the list condition, and passed to both
    // exports.
    const QString range = startEdit->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                          + QStringLiteral("--")
                          + endEdit->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QSqlDatabase db = m_db->userDatabase();
    if (!dom.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("内地件订单导出-"), kGrabTable, dom, &db, false,
                                                 range);
    if (!intl.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("境外件订单导出-"), kGrabTable, intl, &db, true,
                                                 range);
}

void GrabOrdersWidget::slotShowSettings()
{
    show_setting dialog(this, 0);
    dialog.store = show_setting::storeInto(m_db);
    if (dialog.exec() != QDialog::Accepted || !m_db)
        return;
    table->reloadColumns();
    for (int column = 132; column <= 135; ++column)
        table->hideColumn(column);
    // The page size is derived from the display flags, so the page count and current page are
    // worked out again along with the columns.
    refreshList();
    emit updateHeaderSig();
}

void GrabOrdersWidget::slot_groupProvinceData(const QByteArray &body)
{
    // The request kind goes along with the request, so that its reply can be told apart from the
    // others on the shared request object.
    comm->sendRequest(GlobalData::hostUrl() + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f20"),
                      body, true, true, Request_ProvinceGroups);
}

// ---- print counts ----

void GrabOrdersWidget::uploadGrabPrintCounts()
{
    m_upload = std::make_unique<PrintCountUpload>(m_db, m_messageParent, PrintCountUpload::Grabbed);
    // With no batch to wait for, the query runs at once, within the click that asked for it.
    if (!m_upload->begin()) {
        m_upload.reset();
        runQuery();
        return;
    }
    sendPrintCountBatch();
}

void GrabOrdersWidget::sendPrintCountBatch()
{
    // The batch goes on a post of its own, which settles this user's file
    // also when the page has gone meanwhile (~PrintCountUpload).
    m_upload->sendCurrent(this, [this](bool more) { printCountReply(more); });
}

void GrabOrdersWidget::printCountReply(bool more)
{
    // A reply that arrives when no upload is held is dropped.
    if (!m_upload)
        return;
    // Batches go out one at a time, each sent only when the one before has settled. Three batches
    // bring true, true and false, and the last ends the upload.
    if (more) {
        sendPrintCountBatch();
        return;
    }
    // Read before the reset, which destroys the upload object together with its result.
    const bool ok = m_upload->result();
    m_upload.reset();
    if (ok)
        runQuery();
    else
        m_queryPending = false; // the list stays as it was
}
