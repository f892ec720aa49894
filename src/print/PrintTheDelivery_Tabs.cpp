// The delivery page's list: status tiles, counts and pages, check marks, the
// selection line, the account combo, the table clicks and the display
// settings.
#include "PrintTheDelivery.h"

#include "CheckAllRunner.h"
#include "DeliveryListReader.h"
#include "DeliveryTabs.h"
#include "QOrderFilterWidget.h"
#include "SqlTableModel.h"
#include "TableView.h"
#include "show_setting.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "database/DeliveryCounters.h"
#include "database/DisplaySettings.h"
#include "widgets/lists/TickRefusal.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QToolTip>

namespace {

// The orders of a page of the list: the search's or filter's when one is
// shown, else the selected tile's.
DatabaseOperator::ListCondition currentCondition(const DatabaseOperator::ListCondition &search,
                                                 const DatabaseOperator::ListCondition &tile)
{
    return search.isEmpty() ? tile : search;
}

} // namespace

// ---- tiles, counts, pages ----

void PrintTheDelivery::refreshCount(bool countersShown)
{
    if (!m_db)
        return;
    if (!m_searchCondition.isEmpty()) {
        readSearchList(true);
        return;
    }
    const DatabaseOperator::ListCondition condition = m_statusFilter;
    // Each count passes over the orders: the list of every order takes its
    // number from the counters' pass instead of a pass of its own, or from
    // the counters shown when the caller takes them as they are.
    DatabaseOperator::OrderCounters counters = m_counters;
    const bool cached = countersShown && condition.isEmpty() && m_countersRead;
    const bool counted = condition.isEmpty() && (cached || m_db->orderCounters(counters));
    const int rows = counted ? counters.total : m_db->countOrders(condition);
    if (rows < 0)
        return; // the count failed: the page stays as it is
    const int pages = DeliveryTabs::pageCount(rows, DeliveryTabs::pageSize(displayColumnFlags));
    if (pages != m_totalPages)
        m_pageJumper->setTotalPages(uint(pages));
    m_currentPage = qBound(1, m_currentPage, pages);
    m_totalPages = pages;
    slot_pageJump(uint(m_currentPage - 1));
    if (cached) {
        // The numbers shown stay until the caller's read brings new ones.
    } else if (counted) {
        m_counters = counters;
        m_countersRead = true;
        showCounters();
    } else {
        refreshStatusCounters();
    }
    slot_sort_changed(m_statusFilter.sql, 1);
}

void PrintTheDelivery::refreshStatusCounters()
{
    if (!m_db)
        return;
    DatabaseOperator::OrderCounters counters; // all 0 when the query fails
    m_countersRead = m_db->orderCounters(counters);
    m_counters = counters;
    showCounters();
}

void PrintTheDelivery::showCounters()
{
    const QStringList texts = DeliveryTabs::tileTexts(m_counters);
    for (int i = 0; i < m_statusTiles.size() && i < texts.size(); ++i)
        m_statusTiles.at(i)->setCount(texts.at(i));
    m_countLabel->setText(DeliveryTabs::selectionText(m_counters));
}

void PrintTheDelivery::slot_pageJump(uint page)
{
    m_currentPage = int(page) + 1;
    // The pager shows the page the list shows (a clamped tab switch included).
    m_pageJumper->setCurrentPage(page);
    if (!m_db)
        return;
    const int size = DeliveryTabs::pageSize(displayColumnFlags);
    // The model numbers the rows across pages with these.
    m_model->currentPage = int(page) + 1;
    m_model->pageSize = size;
    if (!m_searchCondition.isEmpty()) {
        readSearchList(false);
        return;
    }
    m_listReader->newTicket(); // a search's page still to come is not shown
    // A row kept only for its print state is not listed.
    m_model->selectPage(m_statusFilter & DatabaseOperator::listedOrders(), size,
                        int(page) * size);
    m_listCondition = m_model->condition();
    m_tableView->viewport()->update();
}

void PrintTheDelivery::slot_sort_changed(const QString &, int)
{
    if (m_searchCondition.isEmpty()) {
        m_listCondition = m_model->condition();
        return;
    }
    // The model put the rows of the page shown in the new order: the page
    // of that order is read.
    readSearchList(false);
}

void PrintTheDelivery::readSearchList(bool count)
{
    const quint64 ticket = m_listReader->newTicket();
    const int size = DeliveryTabs::pageSize(displayColumnFlags);
    const QString orderBy = m_model->orderBy();
    m_listCondition = m_searchCondition;
    OrderListRead::Page page;
    page.page = std::max(0, m_currentPage - 1);
    if (guiReadSteps > 0 && m_lastListSteps <= guiReadSteps) {
        OrderListRead::Page here = page;
        const DatabaseOperator::BookRead outcome =
            OrderListRead::read(*m_db, m_searchCondition, orderBy, size, count, here,
                                {guiReadSteps, {}, &m_lastListSteps});
        if (outcome != DatabaseOperator::BookRead::Stopped) {
            // The tiles and the selection line count the whole table.
            if (count)
                refreshStatusCounters();
            showSearchList(outcome == DatabaseOperator::BookRead::Done, count, here);
            return;
        }
    }
    // Too long for the GUI thread: the page shown stays under the overlay
    // until the answer comes, and the counters come with it (a pass over
    // every order too). Until then the numbers shown are not a count.
    if (count)
        m_countersRead = false;
    holdOverlay(OverlayList, true);
    m_listReader->read(ticket, m_searchCondition, orderBy, size, count, page,
                       [this, count](const DeliveryListReader::Answer &answer) {
                           m_lastListSteps = answer.steps;
                           if (answer.counted) {
                               m_counters = answer.counters;
                               m_countersRead = true;
                               showCounters();
                           }
                           showSearchList(answer.outcome == DatabaseOperator::BookRead::Done, count,
                                          answer.page);
                       });
}

void PrintTheDelivery::showSearchList(bool read, bool counted, const OrderListRead::Page &page)
{
    if (!read)
        return; // logged; the page stays as it is
    const int size = DeliveryTabs::pageSize(displayColumnFlags);
    if (counted) {
        m_searchRows = page.rows;
        const int pages = DeliveryTabs::pageCount(page.rows, size);
        if (pages != m_totalPages)
            m_pageJumper->setTotalPages(uint(pages));
        m_totalPages = pages;
    }
    m_currentPage = page.page + 1;
    m_pageJumper->setCurrentPage(uint(page.page));
    m_model->currentPage = m_currentPage;
    m_model->pageSize = size;
    QStringList marks;
    QVariantList values;
    for (const int seqId : page.seqIds) {
        marks << QStringLiteral("?");
        values << seqId;
    }
    m_model->selectPage(marks.isEmpty()
                            ? DatabaseOperator::ListCondition{QStringLiteral("0 = 1"), {}}
                            : DatabaseOperator::ListCondition{QStringLiteral("seq_id in (")
                                                                  + marks.join(QLatin1Char(','))
                                                                  + QLatin1Char(')'),
                                                              values},
                        0, 0);
    m_tableView->viewport()->update();
}

void PrintTheDelivery::selectTile(int index, bool countersShown)
{
    for (int i = 0; i < m_statusTiles.size(); ++i) {
        m_statusTiles.at(i)->selected = i == index;
        m_statusTiles.at(i)->repaint();
    }
    m_statusFilter = DeliveryTabs::tileCondition(index);
    m_searchCondition = {};
    m_searchRows = -1;
    // The page number stays unless the new list has fewer pages.
    refreshCount(countersShown);
}

void PrintTheDelivery::slotTabelTitleClicked()
{
    const int index = m_statusTiles.indexOf(qobject_cast<TableViewTitleLabel *>(sender()));
    if (index < 0)
        return;
    selectTile(index);
    // Rows checked under another tile keep their marks.
    const QSignalBlocker blocker(m_headerView);
    m_headerView->setChecked(false);
}

// ---- check marks ----

void PrintTheDelivery::on_m_headerView_checkBox_clicked(bool checked)
{
    if (!m_db)
        return;
    if (markShownSearchList(checked))
        return;
    // On a large table the statement takes seconds: it runs off the GUI
    // thread under the busy overlay, and the page and the counters follow
    // when it ends (finished, connected in the frame).
    m_checkAll->start(currentCondition(m_searchCondition, m_statusFilter), checked);
}

bool PrintTheDelivery::markShownSearchList(bool checked)
{
    // A search's condition reaches its rows by a pass over every order: when
    // the page shows the whole list (as last counted) and it is short, its
    // rows are the list, and each takes its mark as a click would.
    constexpr int kRowsMarkedAtOnce = 20;
    const int rows = m_model->rowCount();
    if (m_searchCondition.isEmpty() || !m_checkAll->isSettled() || m_listReader->pending() > 0
        || m_searchRows < 0 || m_searchRows != rows || rows > kRowsMarkedAtOnce)
        return false;
    // Every row, whatever mark the page shows for it: a row that kept its
    // mark changes no counter.
    QVector<int> seqIds;
    for (int row = 0; row < rows; ++row)
        seqIds << m_model->record(row).value(QStringLiteral("seq_id")).toInt();
    m_db->clearUserFileWriteError();
    bool ok = true;
    for (const int seqId : qAsConst(seqIds)) {
        DatabaseOperator::OrderCounters change;
        ok = DeliveryCounters::checkOrder(*m_db, seqId, checked, change);
        if (!ok)
            break; // logged
        m_counters += change;
    }
    m_model->select();
    m_tableView->viewport()->update();
    showCounters();
    if (!ok) {
        // Refused (the file held elsewhere, or a full disk): as after
        // check-all's slices, the box and the rows show what is stored, and
        // the clerk is told which.
        {
            const QSignalBlocker blocker(m_headerView);
            m_headerView->setChecked(false);
        }
        message_box::information(m_mainWindow, tr("提示"),
                                 m_db->writeFailureText(tr("后台正在处理数据，请稍后再试！")),
                                 tr("确定"));
    }
    return true;
}

void PrintTheDelivery::settleMarks()
{
    m_checkAll->settle();
}

bool PrintTheDelivery::runAfterMarks(void (PrintTheDelivery::*step)())
{
    // A search's rows still being stored: the step comes again after them
    // (and so waits for the un-tick that follows).
    if (m_storingSearch) {
        if (!m_stepsAfterStore.contains(step))
            m_stepsAfterStore.append(step);
        return true;
    }
    if (m_checkAll->isSettled())
        return false;
    if (!m_stepsAfterMarks.contains(step)) {
        m_stepsAfterMarks.append(step);
        m_checkAll->whenSettled([this, step] {
            m_stepsAfterMarks.removeAll(step);
            (this->*step)();
        });
    }
    return true;
}

void PrintTheDelivery::checkAllNow(bool checked, int exceptSeqId)
{
    if (!m_db)
        return;
    DatabaseOperator::ListCondition condition = currentCondition(m_searchCondition, m_statusFilter);
    if (exceptSeqId >= 0)
        condition = condition
                    & DatabaseOperator::ListCondition{QStringLiteral("seq_id != ?"), {exceptSeqId}};
    markUnder(condition, checked);
}

void PrintTheDelivery::uncheckStoredOrders()
{
    if (!m_db)
        return;
    // seq_id grows with each new row: the rows stored now are those up to
    // the highest one (none of an empty table).
    const DatabaseOperator::Rows last = m_db->query(
        QStringLiteral("select coalesce(max(seq_id), 0) from order_waybill"), {}, false);
    if (last.isEmpty()) {
        checkAllNow(false); // unread: the list as it stands
        return;
    }
    markUnder(currentCondition(m_searchCondition, m_statusFilter)
                  & DatabaseOperator::ListCondition{QStringLiteral("seq_id <= ?"),
                                                    {last.first().value(0).toLongLong()}},
              false);
}

void PrintTheDelivery::markUnder(const DatabaseOperator::ListCondition &condition, bool checked)
{
    // An un-check of a few marks on a small table (well under a frame's
    // time) runs at once; otherwise the statement (which passes over every
    // row, marked or not) takes up to seconds: it runs off the GUI thread,
    // the page and the counters following when it ends, as after the
    // header's box.
    constexpr int kMarksClearedAtOnce = 2000;
    constexpr int kOrdersPassedAtOnce = 10000;
    if (!checked && m_checkAll->isSettled() && m_counters.selected <= kMarksClearedAtOnce
        && m_counters.total <= kOrdersPassedAtOnce) {
        // The page and the counters are read again just below: a refused change shows the marks
        // the file holds.
        refusalChangesNothing(m_db->checkOrdersUnder(condition, false));
        m_model->select();
        m_tableView->viewport()->update();
        refreshStatusCounters();
        return;
    }
    m_checkAll->start(condition, checked);
}

void PrintTheDelivery::slot_checkBoxClicked(const QModelIndex &index)
{
    if (!m_db || !index.isValid() || index.model() != m_model)
        return;
    const int seqId = m_model->record(index.row()).value(QStringLiteral("seq_id")).toInt();
    if (!m_checkAll->isSettled()) {
        // A click while a check-all runs turns the mark the check-all leaves,
        // as a click just after it would; the page is read again by then.
        m_checkAll->whenSettled([this, seqId] { toggleOrderMark(seqId, -1); });
        return;
    }
    toggleOrderMark(seqId, index.row());
}

void PrintTheDelivery::toggleOrderMark(int seqId, int row)
{
    if (row < 0) {
        for (int r = 0; r < m_model->rowCount() && row < 0; ++r)
            if (m_model->record(r).value(QStringLiteral("seq_id")).toInt() == seqId)
                row = r;
    }
    bool checked = false;
    if (row >= 0) {
        checked = !m_model->isRowChecked(row);
    } else {
        // Not on the page shown (a tile switch came meanwhile): its stored mark.
        const DatabaseOperator::Rows stored =
            m_db->query(QStringLiteral("select select_status from order_waybill where seq_id = ?"),
                        {seqId}, false);
        if (stored.isEmpty())
            return; // the order is gone
        checked = stored.first().value(0).toInt() == 0;
    }
    // The click changes one row: that row is read again, and the counters
    // take the change it made, without a pass over the table.
    DatabaseOperator::OrderCounters change;
    m_db->clearUserFileWriteError();
    if (!DeliveryCounters::checkOrder(*m_db, seqId, checked, change)) {
        // Logged; the row shows the mark the file holds, which every action
        // takes, and the clerk is told why the tick did not stay.
        if (row >= 0 && !m_model->refreshRow(row))
            m_model->select();
        m_tableView->viewport()->update();
        TickRefusal::tell(m_db, m_mainWindow);
        return;
    }
    if (row >= 0 && !m_model->refreshRow(row))
        m_model->select(); // the whole page, then
    m_tableView->viewport()->update();
    m_counters += change;
    showCounters();
}

void PrintTheDelivery::slot_tableHeaderClicked(int) {}

// ---- account combo ----

void PrintTheDelivery::fillAccountCombo(const QString &departmentCode)
{
    if (!m_accountCombo)
        return;
    const QSignalBlocker blocker(m_accountCombo);
    m_accountCombo->clear();
    GlobalData *data = GlobalData::instance();
    AccountChoice::fill(m_accountCombo,
                        DeliveryTabs::accountItems(data->accountType, data->hasDataPermission(0),
                                                   data->departments(), departmentCode));
    m_accountLabel->setText(tr("账户选择"));
    m_accountLabel->setVisible(m_accountCombo->count() > 0);
    m_accountCombo->setVisible(m_accountCombo->count() > 0);
}

void PrintTheDelivery::slot_subComboBox(int)
{
    m_filterWidget->reset();
    QJsonObject empty;
    slot_filterOrderClicked(empty, {});
}

// ---- table clicks, view refresh ----

void PrintTheDelivery::slotTableViewClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The row's own "编辑": that row, whichever rows are checked.
    m_tableView->setCurrentIndex(index);
    slot_orderEditClicked(index);
}

void PrintTheDelivery::slotTableViewDoubleClicked(const QModelIndex &index)
{
    // The check box and column 132 are not a request to edit.
    if (!index.isValid() || index.column() == 0 || index.column() == 132)
        return;
    m_tableView->setCurrentIndex(index);
    slot_orderEditClicked(index);
}

void PrintTheDelivery::refreshView()
{
    m_tableView->reloadColumns();
    refreshCount();
}

void PrintTheDelivery::showButtonTip(QWidget *button, const QString &text)
{
    QPalette tipPalette = QToolTip::palette();
    tipPalette.setColor(QPalette::All, QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(tipPalette);
    QToolTip::showText(button->mapToGlobal(button->rect().bottomLeft()), text, button);
}

// ---- display settings ----

void PrintTheDelivery::slot_onShowSettingclicked()
{
    show_setting dialog(m_mainWindow, 0);
    dialog.store = show_setting::storeInto(m_db);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_tableView->reloadColumns();
    refreshCount();
}
