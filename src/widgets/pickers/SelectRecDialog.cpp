/*
 * Lets the user pick receivers by ticking them, with the ticks kept in the database rather than in
 * the dialog. A tick, the header box or a double click writes to the database first; the tick
 * slots then reload the page and the count from it, so the screen follows what was stored.
 * Confirming only checks that at least one receiver is ticked and accepts, and the caller finds
 * the choice in the database. In single mode the header box does nothing.
 */
#include "SelectRecDialog.h"

#include "cb_delegate.h"
#include "receiver_table_model.h"

#include "common/message_box.h"
#include "database/DatabaseOperator.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/TabAndPopup.h"
#include "widgets/lists/TickRefusal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlRecord>

// A mode other than SingleSelect is taken as MultiSelect. The constructor builds the window before
// it uses the part getters, and loads the first page last, when the header and the delegate are in
// place.
SelectRecDialog::SelectRecDialog(int mode, QWidget *parent, DatabaseOperator *database)
    : AddressPickerBase(1, database, parent)
    , m_mode(mode == SingleSelect ? SingleSelect : MultiSelect)
{
    const QList<FieldChoice> fields = {
        {tr("所有"), QString()},
        {tr("收件人"), QStringLiteral("addresser_name")},
        {tr("收件人公司"), QStringLiteral("compant")},
        {tr("收件人电话"), QStringLiteral("mobile")},
        {tr("收件人地址"), QStringLiteral("street_info")},
        {tr("国家/地区"), QStringLiteral("country_name")},
        {tr("邮箱"), QStringLiteral("email")},
        {tr("邮政编码"), QStringLiteral("post_code")},
        {tr("备注"), QStringLiteral("remark")},
        {tr("统编号"), QStringLiteral("serial_code")},
        {tr("证件类型"), QStringLiteral("id_type")},
        {tr("证件号码"), QStringLiteral("id_number")},
    };
    // Matched to the model's columns by position. The first two are blank because column 0 holds
    // the tick box and column 1 is hidden by pageLoaded(); a change in the column order has to be
    // followed here and there.
    const QStringList captions = {QString(),      QString(),      tr("收件人"),    tr("公司"),
                                  tr("联系电话"), tr("详细地址"), tr("国家/地区"), tr("邮箱"),
                                  tr("邮政编码"), tr("备注"),     tr("统编号"),    tr("证件类型"),
                                  tr("证件号码")};

    auto *countRowWidget = new QWidget(this);
    auto *countRow = new QHBoxLayout(countRowWidget);
    countRow->setContentsMargins(0, 0, 0, 0);
    m_countLabel = new QLabel(countRowWidget);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setFixedWidth(733);
    countRow->addStretch();
    countRow->addWidget(m_countLabel);
    countRow->addStretch();

    buildWindow(tr("收件人选择"), QStringLiteral(":/show_setting/show_setting/receiver_pop.png"),
                fields, tr("请输入关键字搜索收件人"), tr("查询"), captions, countRowWidget);

    m_header = new OrderHeaderView(Qt::Horizontal, tableView());
    // The style is read from the old header while it is still in the view; setHorizontalHeader()
    // on the next line replaces it.
    m_header->setStyleSheet(tableView()->horizontalHeader()->styleSheet());
    tableView()->setHorizontalHeader(m_header);
    m_delegate = new cb_delegate(model(), this);
    tableView()->setItemDelegateForColumn(0, m_delegate);

    connect(confirmButton(), &QPushButton::clicked, this, &SelectRecDialog::slot_confirmClicked);
    connect(pager(), &PageJumper::pageIndexClicked, this, &SelectRecDialog::slot_jumpPageClicked);
    connect(searchButton(), &QPushButton::clicked, this, &SelectRecDialog::slot_searchClicked);
    connect(tableView(), &QAbstractItemView::doubleClicked, this,
            &SelectRecDialog::slot_doubleClicked);
    connect(m_header, &OrderHeaderView::checkStatus, this,
            &SelectRecDialog::slot_headerCheckStatusClicked);
    connect(m_delegate, &cb_delegate::clicked, this, &SelectRecDialog::slot_checkBoxClicked);

    openFirstPage();
    showSelectedCount();
}

QString SelectRecDialog::countText(int count)
{
    // tr() puts count in place of %n and lets a translation choose its plural form by it.
    return tr("总共选择了 %n 个联系人", nullptr, count);
}

void SelectRecDialog::pageLoaded()
{
    // Set again after each load, because the model's reset drops them. Column 5 is the detailed
    // address, hence the large width.
    tableView()->setColumnWidth(0, 50);
    tableView()->setColumnHidden(1, true);
    tableView()->setColumnWidth(5, 500);
}

void SelectRecDialog::showSelectedCount()
{
    // Asked of the database, without the filter or the page, so ticks the table does not show at
    // the moment are not left out by a search.
    const int count = m_database ? m_database->selectedReceiverCount() : 0;
    m_countLabel->setText(countText(count));
}

int SelectRecDialog::seqIdAt(const QModelIndex &index) const
{
    // Looks the value up by column name in the clicked row, so it works whichever cell was
    // clicked. A value that is no number gives 0.
    return model()->record(index.row()).value(QStringLiteral("seq_id")).toInt();
}

void SelectRecDialog::slot_confirmClicked()
{
    // The stored ticks decide, not the highlighted row: with nothing ticked the dialog stays open
    // and shows the tip.
    if (m_database && m_database->selectedReceiverCount() > 0) {
        accept();
        return;
    }
    showTipAbove(confirmButton(), tr("请选择一列。"));
}

void SelectRecDialog::slot_jumpPageClicked(uint page)
{
    showPage(page);
}

void SelectRecDialog::slot_searchClicked()
{
    runSearch();
}

void SelectRecDialog::slot_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_database)
        return;
    // The order window takes the receivers the file holds ticked: a refused
    // tick keeps the picker open, and the clerk hears why.
    m_database->clearUserFileWriteError();
    // Sets the tick instead of toggling it, so double clicking a row that is already ticked still
    // chooses it. The last argument tells the database whether this is a single choice.
    if (!m_database->setReceiverSelected(seqIdAt(index), true, m_mode == SingleSelect)) {
        message_box::information(this, tr("提示"),
                                 m_database->refusalText(tr("本地数据库更新失败!")), tr("确定"));
        reloadPage();
        return;
    }
    accept();
}

void SelectRecDialog::slot_headerCheckStatusClicked(bool checked)
{
    if (m_mode == SingleSelect || !m_database)
        return;
    // The page is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_database->clearUserFileWriteError();
    // Takes the current filter but no page index, so the request is not limited to the rows on
    // screen.
    const bool stored = m_database->setReceiversSelected(checked, filter());
    reloadPage();
    showSelectedCount();
    if (!stored) {
        {
            // A checkStatus signal from setChecked(false) would enter this slot again and write an
            // untick for the whole filter. The inner block ends the silence before the message box
            // opens.
            const QSignalBlocker quiet(m_header);
            m_header->setChecked(false);
        }
        TickRefusal::tell(m_database, this);
    }
}

void SelectRecDialog::slot_checkBoxClicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_database)
        return;
    // Read before the reload, from the row as the user saw it; its opposite is what gets written.
    const bool selected = model()->isSelected(index.row());
    // The page is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_database->clearUserFileWriteError();
    const bool stored =
        m_database->setReceiverSelected(seqIdAt(index), !selected, m_mode == SingleSelect);
    // Needed after success as well: the delegate's click changes no row here, so the new tick
    // appears only through this read.
    reloadPage();
    showSelectedCount();
    if (!stored)
        TickRefusal::tell(m_database, this);
}
