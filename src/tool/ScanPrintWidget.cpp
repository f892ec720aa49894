/*
 * Runs the page where a clerk scans orders into the scan_order_waybill table, ticks rows, and
 * prints or exports them. The ticks live in the table's select_status column, not in the widget,
 * so slots write there first and then reload the model and the count label. Filter, page and
 * counts meet in refreshCount, which ends in slot_pageJump, where the model is queried. Lookups
 * leave through m_request and come back as its signals. Printing goes through printOrders, which
 * keeps one dialog and remembers the print mode last accepted in it.
 */
#include "ScanPrintWidget.h"

#include "ScanPrintRules.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/SearchLine.h"
#include "communication/HttpCommObject.h"
#include "database/DisplaySettings.h"
#include "database/HeldPrintState.h"
#include "login/security/ExportAuthorization.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/show_setting.h"
#include "printer/PrintBillDialog.h"
#include "widgets/lists/TickRefusal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

QString comboStyle()
{
    return QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;"
        "border:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
           + Styles::comboPopupItems();
}

// The clause of a condition after "where" (its values bound apart).
QString whereOf(const DatabaseOperator::ListCondition &c)
{
    // Gives no "where" or "and" of its own, so callers must add the joining word and must leave it
    // out when the result is empty.
    return c.isEmpty() ? QString() : c.clause();
}

} // namespace

// The order of steps matters here: the widgets are built first, the table is emptied before the
// model reads it, and combo boxes are filled before their signals are connected, so that filling
// them runs no slot.
ScanPrintWidget::ScanPrintWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_db(database)
{
    setObjectName(QStringLiteral("ScanPrintWidget"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    buildUi();

    m_emptied = emptyTable();
    CLIENT_LOG("运行", LogModule::kToolbox,
               QStringLiteral("清除扫描打印表数据结果: %1").arg(m_emptied ? 1 : 0));

    m_printModeBox->addItems({tr("逐单打印"), tr("连续打印")});
    connect(m_printModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ScanPrintWidget::slot_printModeChanged);
    // Set by hand, since the slot was connected after the box was filled and has not run. The
    // hidden print button on the next line belongs to this mode.
    m_printMode = ScanPrintRules::PrintEach;
    m_printButton->hide();
    m_scanLine->setButtonVisible(false);

    m_codeTypeBox->addItems({tr("运单号"), tr("订单号")});
    m_scanLine->setPlaceholderAndButtonText(tr("请输入信息"), tr("搜索"));
    m_scanLine->setButtonOutlineStyle();
    for (QPushButton *b : {m_backButton, m_printButton, m_exportButton, m_settingsButton})
        b->setStyleSheet(Styles::outlineButton());

    connect(m_header, &OrderHeaderView::checkStatus, this, &ScanPrintWidget::slot_headviewCheckbox);
    connect(m_checkDelegate, &CheckBoxDelegate::clicked, this,
            &ScanPrintWidget::slot_checkBoxClicked);
    m_model = new SqlTableModel(this, m_db ? m_db->userDatabase() : QSqlDatabase());
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QString::fromLatin1(ScanPrintRules::kTable));
    m_view->setHorizontalHeader(m_header);
    m_view->verticalHeader()->hide();
    m_view->setModel(m_model);
    m_view->setItemDelegateForColumn(0, m_checkDelegate);
    m_view->setItemDelegateForColumn(121, m_buttonDelegate);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(true);
    m_view->setShowGrid(false);
    m_checkDelegate->rowChecked = [this](int row) { return m_model->isRowChecked(row); };
    m_buttonDelegate->view = m_view;
    m_view->applyColumnVisibility();
    // Hidden after applyColumnVisibility, so these two columns stay out of sight whatever that
    // call has just shown. refreshTable repeats this after each reload.
    m_view->hideColumn(121);
    m_view->hideColumn(133);

    m_currentPage = 1;
    // pageCount never returns less than 1, so starting at 0 makes the first refreshCount pass the
    // total to the pager.
    m_pageCount = 0;
    // Matches neither print mode, so the first print run opens the dialog.
    m_lastAcceptedMode = 0;
    m_statusBox->addItems({tr("全部状态"), tr("未打印"), tr("已打印")});
    connect(m_statusBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ScanPrintWidget::slotStatusChanged);

    // Loads the first page. The model and view must already be set up, while the pager is
    // connected only further down, so moving it here does not call slot_pageJump again.
    refreshCount();
    updateCountLabel();

    m_request = new HttpCommObject(this);
    connect(m_request, &HttpCommObject::finishedNetWork, this,
            &ScanPrintWidget::slot_networkFinished);
    connect(m_request, &HttpCommObject::netWorkError, this, &ScanPrintWidget::slot_networkError);
    connect(m_scanLine, &SearchLine::signalStartSearch, this,
            &ScanPrintWidget::slot_orderSearchClicked);
    connect(m_printButton, &QPushButton::clicked, this, &ScanPrintWidget::slot_printClicked);
    connect(m_exportButton, &QPushButton::clicked, this, &ScanPrintWidget::slot_orderExportClicked);
    connect(m_settingsButton, &QPushButton::clicked, this, &ScanPrintWidget::slotShowSettings);
    connect(m_pager, &PageJumper::signalJump2Page, this, &ScanPrintWidget::slot_pageJump);
    connect(m_backButton, &QPushButton::clicked, this, &QWidget::hide);
}

ScanPrintWidget::~ScanPrintWidget() = default;

bool ScanPrintWidget::emptyTable()
{
    if (!m_db)
        return false;
    // The table holds the orders scanned since the page began. An order
    // printed here whose jobs are still followed or whose count has not
    // reached the gateway keeps the print state its row holds: the gateway's
    // record, when the number is scanned again, would call it unprinted.
    return DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
        // The order is essential: the print states are read from the rows that the delete removes.
        // If keeping them fails, && skips the delete and the failure goes back to inTransaction.
        return HeldPrintState::keepScanned(m_db->userDatabase())
               && m_db->exec(QStringLiteral("delete  from scan_order_waybill;"));
    });
}

// Creates and lays out the child widgets but connects nothing. The constructor calls it before any
// other step that uses these pointers.
void ScanPrintWidget::buildUi()
{
    m_backButton = new QPushButton(tr("< 返回"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setMinimumSize(70, 28);
    auto *title = new QLabel(tr("扫描打印"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    m_printModeBox = new QComboBox(this);
    m_printModeBox->setObjectName(QStringLiteral("printModeBox"));
    m_printModeBox->setMinimumHeight(30);
    m_codeTypeBox = new BaseComboBox(this);
    m_codeTypeBox->setObjectName(QStringLiteral("codeTypeBox"));
    m_codeTypeBox->setMinimumHeight(30);
    m_scanLine = new SearchLine(this);
    m_scanLine->setObjectName(QStringLiteral("scanLine"));
    m_printButton = new QPushButton(tr("打印"), this);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setMinimumSize(70, 30);
    m_printButton->setCursor(Qt::PointingHandCursor);
    m_statusBox = new BaseComboBox(this);
    m_statusBox->setObjectName(QStringLiteral("statusBox"));
    m_exportButton = new QPushButton(tr("导出"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setMinimumSize(90, 30);
    m_settingsButton = new QPushButton(tr("显示设置"), this);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setMinimumSize(90, 30);
    // The casts give the list a single element type; without them the braces would mix QComboBox
    // and BaseComboBox pointers and the loop would not compile.
    for (QComboBox *box : {m_printModeBox, static_cast<QComboBox *>(m_codeTypeBox),
                           static_cast<QComboBox *>(m_statusBox)})
        box->setStyleSheet(comboStyle());

    m_view = new TableView(this, 0);
    m_view->setObjectName(QStringLiteral("scanTable"));
    m_view->setMinimumHeight(150);
    // Only created here; the constructor installs it on the view before the model is set.
    m_header = new OrderHeaderView(Qt::Horizontal, m_view);
    m_checkDelegate = new CheckBoxDelegate(this);
    m_buttonDelegate = new ButtonDelegate(this);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pager = new PageJumper(this);
    m_pager->setObjectName(QStringLiteral("pager"));

    auto *row1 = new QHBoxLayout;
    row1->addWidget(m_backButton);
    row1->addWidget(title);
    row1->addStretch();
    auto *row2 = new QHBoxLayout;
    row2->addWidget(m_printModeBox);
    row2->addWidget(m_codeTypeBox);
    row2->addWidget(m_scanLine);
    row2->addWidget(m_printButton);
    row2->addStretch();
    row2->addWidget(m_statusBox);
    row2->addStretch();
    row2->addWidget(m_exportButton);
    row2->addWidget(m_settingsButton);
    auto *row3 = new PagerRow(m_countLabel, m_pager, this);
    row3->setObjectName(QStringLiteral("pagerRow"));
    row3->setContentsMargins(0, 0, 20, 5);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(m_view);
    layout->addWidget(row3);
}

// ---- small queries ----

int ScanPrintWidget::rowsPerPage() const
{
    // The last entry of the display flags holds the page size, not a column flag. A missing,
    // non-numeric or non-positive value falls back to 20 rows.
    const int rows = displayColumnFlags.isEmpty() ? 0 : displayColumnFlags.last().toInt();
    return rows > 0 ? rows : 20;
}

// Collects the first column of each result row, in query order, so the caller's SQL must select
// seq_id first. Without a database the list is empty, which callers can't tell from no match.
QList<int> ScanPrintWidget::seqIds(const QString &sql, const QVariantList &values)
{
    QList<int> ids;
    if (!m_db)
        return ids;
    for (const QList<QVariant> &row : m_db->query(sql, values, false))
        if (!row.isEmpty())
            ids << row.first().toInt();
    return ids;
}

// Reads a single number from the first cell of the result. SUM over no rows yields one row holding
// NULL, which toInt turns into 0, so empty tables need no special case.
int ScanPrintWidget::intValue(const QString &sql, const QVariantList &values)
{
    if (!m_db)
        return 0;
    const DatabaseOperator::Rows rows = m_db->query(sql, values, false);
    return rows.isEmpty() || rows.first().isEmpty() ? 0 : rows.first().first().toInt();
}

// Writes the same tick state to each given row inside one transaction, and stops at the first
// refused update so that the failure reaches inTransaction. An empty list starts no transaction.
void ScanPrintWidget::setRowsSelected(const QList<int> &ids, bool selected)
{
    if (!m_db || ids.isEmpty())
        return;
    // The print takes the rows the file holds ticked, and the list shows those: a refused tick is
    // shown as not made and prints nothing it did not show.
    refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [&] {
        for (int id : ids)
            if (!m_db->exec(QStringLiteral(
                                "update scan_order_waybill set select_status = ? where seq_id = ?"),
                            {selected ? 1 : 0, id}))
                return false;
        return true;
    }));
}

// ---- refresh, paging, counts ----

void ScanPrintWidget::refreshTable()
{
    m_view->reloadColumns();
    m_view->hideColumn(121);
    m_view->hideColumn(133);
    refreshCount();
}

// Recounts the rows under the current filter, corrects the page number and reloads that page. Call
// it after anything that changes the filter, the rows or the page size.
void ScanPrintWidget::refreshCount()
{
    const QString where =
        m_statusFilter.isEmpty() ? QString() : QStringLiteral(" where ") + whereOf(m_statusFilter);
    const int count =
        intValue(QStringLiteral("select count(seq_id) from scan_order_waybill") + where,
                 m_statusFilter.values);
    const int pages = ScanPrintRules::pageCount(count, rowsPerPage());
    if (pages != m_pageCount)
        m_pager->setTotalPages(uint(pages));
    // The list may have shrunk below the page being shown. On page 5 with 41 rows left at 20 a
    // page there are 3 pages, so page 3 is loaded.
    if (m_currentPage > pages)
        m_currentPage = pages;
    m_pageCount = pages;
    // m_currentPage counts from 1, while the pager and slot_pageJump count from 0.
    slot_pageJump(uint(qMax(0, m_currentPage - 1)));
}

// Loads one page, both for the pager's signal and for refreshCount. The index counts from 0: index
// 2 at 20 rows a page skips 40 rows and becomes page 3.
void ScanPrintWidget::slot_pageJump(uint index)
{
    const int perPage = rowsPerPage();
    // The first query sets the order; later ones keep the order a column
    // sort has chosen.
    m_model->selectPage(m_statusFilter, perPage, int(index) * perPage,
                        m_paged ? QString() : QStringLiteral("seq_id ASC"));
    m_paged = true;
    m_currentPage = int(index) + 1;
    m_model->currentPage = m_currentPage;
    m_model->pageSize = perPage;
    // When the pager itself asked for the jump it already stands on this index. The test keeps the
    // two from calling each other in turn.
    if (m_pager->currentPage() != index)
        m_pager->setCurrentPage(index);
}

// Recounts straight from the table rather than from the model, which holds one page only. Orders
// are rows and pieces are the sum of parcel_quantity; the selected figures cover just the ticked
// rows that also meet the status filter. It must follow each change of ticks, rows or filter.
void ScanPrintWidget::updateCountLabel()
{
    const QString filter = whereOf(m_statusFilter);
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" where ") + filter;
    const QString andFilter = filter.isEmpty() ? QString() : QStringLiteral(" and ") + filter;
    // The four queries contain the filter once each and have no other placeholder, so the same
    // values serve them all.
    const QVariantList v = m_statusFilter.values;
    const int orders =
        intValue(QStringLiteral("select count(seq_id) from scan_order_waybill") + where, v);
    const int pieces =
        intValue(QStringLiteral("select SUM(parcel_quantity) from scan_order_waybill") + where, v);
    const int selected = intValue(
        QStringLiteral("select count(seq_id) from scan_order_waybill where select_status = 1")
            + andFilter,
        v);
    const int selectedPieces =
        intValue(QStringLiteral(
                     "select SUM(parcel_quantity) from scan_order_waybill where select_status = 1")
                     + andFilter,
                 v);
    m_countLabel->setText(ScanPrintRules::countLine(orders, pieces, selected, selectedPieces));
}

// ---- selection ----

void ScanPrintWidget::slot_checkBoxClicked(const QModelIndex &index)
{
    if (m_db && index.isValid() && index.model() == m_model) {
        const int row = index.row();
        const int seqId = m_model->record(row).value(QStringLiteral("seq_id")).toInt();
        // The new state is the opposite of what the model shows now, so it has to be read before
        // the row is refreshed.
        const bool checked = !m_model->isRowChecked(row);
        // The print takes the rows the file holds ticked, and the list shows those: a refused
        // tick is shown as not made and prints nothing it did not show; the clerk hears why.
        m_db->clearUserFileWriteError();
        const bool stored = m_db->exec(
            QStringLiteral("update scan_order_waybill set select_status = ? where seq_id = ?"),
            {checked ? 1 : 0, seqId});
        // Reads the row back even when the write was refused, so the box shows what is stored. If
        // the single row can't be refreshed, the whole page is selected again.
        if (!m_model->refreshRow(row))
            m_model->select();
        m_view->viewport()->update();
        updateCountLabel();
        // The message comes last, when the list and the counts behind it already show the stored
        // state.
        if (!stored)
            TickRefusal::tell(m_db, this);
        return;
    }
    updateCountLabel();
}

// Ticks or unticks the rows that meet the status filter on all pages, not just the page in view.
// slotStatusChanged also calls it to clear ticks.
void ScanPrintWidget::slot_headviewCheckbox(bool checked)
{
    if (m_db) {
        const int state = checked ? 1 : 0;
        // The second placeholder leaves out rows that already have the wanted state, so they are
        // not written again.
        QString sql = QStringLiteral(
            "update scan_order_waybill set select_status = ? where select_status != ?");
        if (!m_statusFilter.isEmpty())
            sql += QStringLiteral(" and ") + m_statusFilter.clause();
        // Values bind by position: the two states come first, then those of the filter, whose
        // clause was added at the end.
        QVariantList values{state, state};
        values += m_statusFilter.values;
        // The print takes the rows the file holds ticked, and the list shows those: a refused
        // tick is shown as not made and prints nothing it did not show; the clerk hears why.
        m_db->clearUserFileWriteError();
        const bool stored = DatabaseOperator::inTransaction(
            m_db->userDatabase(), [&] { return m_db->exec(sql, values); });
        m_model->select();
        if (!stored) {
            // Unticking the header could emit checkStatus and so run this slot again, which would
            // clear the ticks that are still stored.
            const QSignalBlocker quiet(m_header);
            m_header->setChecked(false);
        }
        m_view->viewport()->update();
        updateCountLabel();
        if (!stored)
            TickRefusal::tell(m_db, this);
        return;
    }
    updateCountLabel();
}

void ScanPrintWidget::slotStatusChanged(int index)
{
    // The rows the old filter covered become unselected.
    slot_headviewCheckbox(false);
    // Replaced only after the call above, which still needs the old filter. Going from unprinted
    // to printed clears the unprinted rows first; otherwise their ticks would stay set out of
    // sight and still be printed.
    m_statusFilter = ScanPrintRules::statusCondition(index);
    refreshCount();
    updateCountLabel();
}

// Both in one statement and one transaction: the rows they change are those
// the row-by-row selection of the same conditions would change.
void ScanPrintWidget::selectUnprintedRows()
{
    if (!m_db)
        return;
    // The print takes the rows the file holds ticked, and the list shows those: a refused tick is
    // shown as not made and prints nothing it did not show.
    refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
        // Rows with order_status 7 are left alone, because printOrders turns down a whole run that
        // contains one of them.
        return m_db->exec(QStringLiteral(
            "update scan_order_waybill set select_status = 1 where (select_status = 0 "
            "and print_status = 0) and (order_status != 7)"));
    }));
}

void ScanPrintWidget::deselectPrintedRows()
{
    if (!m_db)
        return;
    // The print takes the rows the file holds ticked, and the list shows those: a refused tick is
    // shown as not made and prints nothing it did not show.
    refusalChangesNothing(DatabaseOperator::inTransaction(m_db->userDatabase(), [this] {
        // The two groups are joined by "or": a printed row loses its tick, and a row with
        // order_status 7 loses it whatever its print state.
        return m_db->exec(QStringLiteral(
            "update scan_order_waybill set select_status = 0 where (select_status = 1 "
            "and print_status > 0) or (order_status = 7)"));
    }));
}

// ---- scan and lookup ----

QByteArray ScanPrintWidget::buildLookupBody(const QString &text) const
{
    return ScanPrintRules::lookupBody(m_codeTypeBox->currentIndex(), text);
}

// Sends the lookup and returns; the outcome arrives later through finishedNetWork or netWorkError.
// The print mode picks the path and the code type picks the body member, both read at the moment
// of sending.
void ScanPrintWidget::requestOrderLookup(const QString &text)
{
    if (text.isEmpty())
        return;
    m_request->sendRequest(GlobalData::hostUrl() + ScanPrintRules::lookupPath(m_printMode),
                           buildLookupBody(text), true, true);
}

void ScanPrintWidget::slot_orderSearchClicked()
{
    const QString text = m_scanLine->text();
    if (text.isEmpty())
        m_scanLine->searchRunning = false; // no lookup: the next scan starts one
    else
        requestOrderLookup(text);
    // Leaves the text marked, so the next scan overwrites it instead of being appended.
    m_scanLine->selectAll();
}

void ScanPrintWidget::slot_networkError(const QString &text)
{
    // Must be reset on failure too, or the scan line would go on treating the lookup as running.
    m_scanLine->searchRunning = false;
    CLIENT_LOG("错误", LogModule::kToolbox, QStringLiteral("网络异常，") + text);
}

void ScanPrintWidget::slot_printModeChanged(int index)
{
    // Box index 0 becomes PrintEach (1) and index 1 becomes PrintCollected (2), so the items must
    // stay in the order of the enum.
    m_printMode = index + 1;
    m_printButton->setVisible(m_printMode == ScanPrintRules::PrintCollected);
    m_scanLine->setButtonVisible(false);
}

// Picks the message for a scanned order that could not be used, by looking for it in the local
// order_waybill table. No match asks for a new scan, order_status 0 says the order was not
// submitted yet, and other states give the unknown-error text. Only the first match counts.
void ScanPrintWidget::explainMissingOrder(const QString &text)
{
    QString sql = QStringLiteral("select order_status from order_waybill where ");
    QVariant value;
    if (m_codeTypeBox->currentIndex() == ScanPrintRules::OrderId) {
        sql += QStringLiteral("order_id = ?");
        value = text;
    } else {
        // Any local order whose number contains the scanned text.
        QString escaped = text;
        // The backslash has to be doubled first; done later, it would also double the ones put
        // before % and _. The text A_1% becomes A\_1\% and is bound as %A\_1\%%, so its own signs
        // match literally.
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        sql += QStringLiteral("waybill_no like ? escape '\\'");
        value = QLatin1Char('%') + escaped + QLatin1Char('%');
    }
    const DatabaseOperator::Rows rows =
        m_db ? m_db->query(sql, {value}, false) : DatabaseOperator::Rows();
    QString message;
    if (rows.isEmpty() || rows.first().isEmpty())
        message = tr("订单信息不可用，请重新扫描！");
    else if (rows.first().first().toInt() == 0)
        message = tr("订单没有提交，请先提交打印再进行扫描！");
    else
        message = tr("未知错误");
    message_box::information(this, tr("提示"), message, tr("确定"));
}

// ---- printing ----

bool ScanPrintWidget::hasCancelledOrder(const QList<int> &ids)
{
    // Asks the table for each id, not the model, whose page may not hold the row. Ids without a
    // row are passed over, and the first order_status of 7 ends the search.
    for (int id : ids)
        if (m_db) {
            const DatabaseOperator::Rows rows = m_db->query(
                QStringLiteral("select order_status from scan_order_waybill where seq_id = ?"),
                {id}, false);
            if (!rows.isEmpty() && !rows.first().isEmpty() && rows.first().first().toInt() == 7)
                return true;
        }
    return false;
}

// Prints the given rows through the one shared dialog. A single cancelled order stops the whole
// run with a message, while an empty list or a run already under way returns without one.
void ScanPrintWidget::printOrders(const QList<int> &ids)
{
    if (hasCancelledOrder(ids)) {
        message_box::information(this, tr("提示"), tr("已撤销订单不能打印，请重新扫描！"),
                                 tr("确定"));
        return;
    }
    if (ids.isEmpty())
        return;
    // A run already open in its own event loop is not started twice.
    if (m_printDialog && (m_printDialog->isVisible() || m_printDialog->isRunning()))
        return;
    if (!m_printDialog)
        m_printDialog =
            new PrintBillDialog(m_db, QString::fromLatin1(ScanPrintRules::kTable), this);
    // exec runs a nested event loop in which the dialog may be destroyed. The QPointer then turns
    // null, which is why it is tested again before each later use.
    QPointer<PrintBillDialog> dialog = m_printDialog;
    dialog->setSeqIds(ids);
    // Copied because the mode box may change m_printMode while the dialog's event loop runs; the
    // accepted mode must be the one this run began with.
    const int mode = m_printMode;
    // Once the dialog was accepted in a mode, later runs in that mode print at once. Only the last
    // accepted mode is remembered: accept in 1, then accept in 2, and a return to 1 opens the
    // dialog again.
    if (mode == m_lastAcceptedMode) {
        dialog->onPrintClicked();
    } else {
        // runPrintDialog, when set, takes the place of the modal exec and must return a QDialog
        // result code.
        const int result = runPrintDialog ? runPrintDialog(dialog) : dialog->exec();
        if (dialog && result == QDialog::Accepted)
            m_lastAcceptedMode = mode;
    }
    if (dialog)
        dialog->setPrintButtonEnabled(true);
    if (mode == ScanPrintRules::PrintCollected)
        refreshCount();
}

// Asks before printing again and returns true unless the clerk agrees. Only the result 1 counts as
// agreement, so any other way of leaving the box is a refusal. With nothing printed before, no
// question is asked.
bool ScanPrintWidget::declinedReprint(int printedCount)
{
    if (printedCount <= 0)
        return false;
    return message_box::question(
               this, tr("提示"),
               tr("您选择的订单中有: %n 条订单已经被打印过,是否需要再次打印？", nullptr, printedCount),
               tr("否"), tr("是"))
           != 1;
}

void ScanPrintWidget::slot_printClicked()
{
    // The question box and the print dialog run their own event loops; while the button's signals
    // are blocked, another click can't start a second run from inside this one.
    const QSignalBlocker blocker(m_printButton);
    const int printed =
        seqIds(
            QStringLiteral(
                "select seq_id from scan_order_waybill where select_status = 1 and print_status > 0"))
            .size();
    const bool declined = declinedReprint(printed);
    // With three ticked rows of which two were printed, agreeing prints all three and declining
    // prints the one left.
    const QList<int> list =
        declined ? seqIds(QStringLiteral(
            "select seq_id from scan_order_waybill where select_status = 1 and print_status = 0"))
                 : seqIds(QStringLiteral(
                     "select seq_id from scan_order_waybill where select_status = 1"));
    // After a refusal the list may be empty, and printOrders then returns quietly. The request to
    // select an order is kept for clerks who had ticked nothing.
    if (!list.isEmpty() || declined)
        printOrders(list);
    else
        message_box::information(this, tr("提示"), tr("请选择一个需要打印的订单"), tr("确定"));
}

// ---- export ----

void ScanPrintWidget::selectedSeqIdsByFlow(QList<int> &ids, bool overseas)
{
    // Appends the ticked rows of one kind to ids: waybill_order_flow above 0 for overseas, exactly
    // 0 for mainland. Condition and sort order come from the model, so the export follows the
    // order shown in the list.
    QString sql =
        overseas
            ? QStringLiteral("select seq_id from scan_order_waybill where select_status = 1 and "
                             "waybill_order_flow > 0")
            : QStringLiteral("select seq_id from scan_order_waybill where select_status = 1 and "
                             "waybill_order_flow = 0");
    const DatabaseOperator::ListCondition filter = m_model->condition();
    if (!filter.isEmpty())
        sql += QStringLiteral(" and ") + filter.clause();
    if (!m_model->orderBy().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_model->orderBy();
    ids += seqIds(sql, filter.values);
}

void ScanPrintWidget::slot_orderExportClicked()
{
    QList<int> overseas;
    QList<int> mainland;
    selectedSeqIdsByFlow(overseas, true);
    selectedSeqIdsByFlow(mainland, false);
    // With no ticked row under the model's condition, the export falls back to the whole table,
    // without regard to the status filter. Here a flow below 1 counts as mainland.
    if (overseas.isEmpty() && mainland.isEmpty() && m_db) {
        for (const QList<QVariant> &row : m_db->query(
                 QStringLiteral("select seq_id,waybill_order_flow from scan_order_waybill ;"),
                 false)) {
            if (row.size() < 2)
                continue;
            (row.at(1).toInt() < 1 ? mainland : overseas) << row.at(0).toInt();
        }
    }
    if (overseas.isEmpty() && mainland.isEmpty()) {
        message_box::information(this, tr("提示"), tr("抱歉,没有可以导出的订单!"), tr("确定"));
        return;
    }
    // Asked only once there is something to export, and before either export starts; a refusal
    // ends the slot with nothing written.
    if (!authorizeExport(this, m_db, ExportAuthSettings::forOrders()))
        return;
    // A named copy, because the export takes a pointer to it. Copies of a QSqlDatabase refer to
    // the same connection.
    QSqlDatabase db = m_db->userDatabase();
    const QString table = QString::fromLatin1(ScanPrintRules::kTable);
    // The two kinds are exported by separate calls, each skipped when its list is empty. The bool
    // tells the export which kind it gets and must agree with the list passed.
    if (!mainland.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("内地件订单导出-"), table, mainland, &db, false,
                                                 QString());
    if (!overseas.isEmpty())
        m_db->orderOperator().exportFailedOrders(tr("境外件订单导出-"), table, overseas, &db, true,
                                                 QString());
}

// ---- display settings ----

void ScanPrintWidget::slotShowSettings()
{
    show_setting dialog(this, 0);
    // Has to be set before exec, so that the dialog can store what the clerk accepts.
    dialog.store = show_setting::storeInto(m_db);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The page size is among the display settings, so the pages are counted again as well as the
    // columns reloaded. The signal follows when this page is already up to date.
    refreshTable();
    emit updateHeaderSig();
}

void ScanPrintWidget::paintEvent(QPaintEvent *event)
{
    // A plain QWidget subclass does not draw its style sheet background by itself; PE_Widget does
    // it here. It comes before the lines, which it would otherwise paint over.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(240, 220, 230));
    // Draws the left, bottom and right edges; the top stays open.
    painter.drawLine(1, 1, 1, height());
    painter.drawLine(1, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, height(), width() - 1, 0);
    QWidget::paintEvent(event);
}

// Null until a run has passed the checks in printOrders, which creates the dialog and uses it
// again for later runs.
PrintBillDialog *ScanPrintWidget::printDialog() const
{
    return m_printDialog;
}
