// The delivery page's frame: construction, look, layout, connections, the
// hover icons and destruction.
#include "PrintTheDelivery.h"

#include "CheckAllRunner.h"
#include "DeliveryListReader.h"
#include "PrintCountUpload.h"
#include "QOrderFilterWidget.h"
#include "SqlTableModel.h"
#include "TableView.h"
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
#include "communication/HttpThread.h"
#include "database/DisplaySettings.h"
#include "database/OrderJobRunner.h"
#include "database/OrderRecord.h"
#include "printer/PrintJobWatch.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Shared by the search-type and account combo boxes. The rules for the popup's items are appended
// here because setStyleSheet() takes one whole sheet.
const QString kComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;border-left:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();

const QString kMenuStyle = QStringLiteral(
    "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;}QMenu::item {background-color: "
    "transparent;}QMenu::item:selected { background-color: #1c81db;color:white;}");

// One way to search: the untranslated label, the key the combo box keeps as item data, and the
// column that initTable() files under that key in m_searchColumns.
struct SearchType
{
    const char *text;
    const char *key;
    const char *column;
};

// QT_TRANSLATE_NOOP only marks the labels for translation; tr() in initTable() turns them into the
// user's language when the page is built. The order here is the order in the combo box.
const SearchType kSearchTypes[] = {
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "运单号"), "waybillNos", "waybill_no"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "订单号"), "orderIds", "order_id"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "收件人公司"), "reCompanys", "re_company"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "收件人"), "reContacts", "re_contact"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "收件人电话(后4位)"), "reTels", "re_tel"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "收件人地址"), "reAddresss", "re_address"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "寄件人公司"), "deCompanys", "de_company"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "寄件人"), "deContacts", "de_contact"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "寄件人电话(后4位)"), "deTels", "de_tel"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "寄件人地址"), "deAddresss", "de_address"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "商品编码"), "itemIds", "item_id"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "商品名称"), "itemNames", "item_name"},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "商品属性"), "itemAttrs", "item_attr"},
};

// What one status tile needs. The width counts only when the language is not English.
struct TileSpec
{
    const char *title;
    const char *icon;
    int fixedWidthOther; // 0: none
};

// English tiles take the width of their title and count: the row of five
// and the buttons beside it fit the window at its smallest.
const TileSpec kTiles[] = {
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "订单数:"), ":/images/main/icon_table_title1.png", 0},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "未提交:"), ":/images/main/icon_table_title2.png", 0},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "未打印:"), ":/images/main/icon_table_title3.png", 0},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "已打印:"), ":/images/main/icon_table_title4.png", 215},
    {QT_TRANSLATE_NOOP("PrintTheDelivery", "已撤销:"), ":/images/main/icon_table_title5.png", 215},
};

} // namespace

// Builds the page in steps that depend on each other: the runners first, as initConnections()
// connects m_checkAll; the widgets before the layout and the connections that use them; the table
// before the first refreshCount(). The network objects follow once the page stands.
PrintTheDelivery::PrintTheDelivery(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent)
    : QWidget(parent), m_mainWindow(mainWindow), m_db(db)
{
    setObjectName(QStringLiteral("PrintTheDelivery"));
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(p);
    setAutoFillBackground(true);
    // The main window decides the page's size; a narrow window clips the
    // right end of the rows instead of growing.
    setMinimumSize(1, 1);

    m_checkAll = new CheckAllRunner(m_db, this);
    m_listReader = new DeliveryListReader(m_db, this);
    // More than one list read can be pending; the overlay goes only when the last of them has
    // ended.
    connect(m_listReader, &DeliveryListReader::ended, this, [this] {
        if (m_listReader->pending() == 0)
            holdOverlay(OverlayList, false);
    });
    initOrderJobs();
    initUi();
    initLayout();
    initConnections();
    initTable();
    refreshCount();
    // The marks a run left go (off the GUI thread when there are many).
    if (m_counters.selected > 0)
        checkAllNow(false);

    m_requester = new HttpCommObject(this);
    // The search says a reply of another shape was malformed; the other
    // requests take such a body as a failed request (slot_networkFinished).
    m_requester->setDeliverMalformedBodies(true);
    connect(m_requester, &HttpCommObject::replyReceived, this,
            &PrintTheDelivery::slot_networkFinished);
    connect(m_requester, &HttpCommObject::requestFailed, this,
            &PrintTheDelivery::slot_networkError);
    // The page is its parent and would destroy it along with its other children, so it has to be
    // stopped before that; endWork() does it.
    m_requestThread = new HttpThread(this);
    connect(m_requestThread, &QThread::finished, this, &PrintTheDelivery::slot_threadFinished);
    // Orders whose print jobs ended without printing, or wait for the clerk
    // to say, are unprinted again: the list and its tiles show them so.
    connect(PrintJobWatch::instance(), &PrintJobWatch::ordersSettled, this,
            [this](const QStringList &, const QStringList &notPrinted,
                   const QStringList &awaiting) {
                if (!notPrinted.isEmpty() || !awaiting.isEmpty())
                    refreshCount(true);
            });

    GlobalData *data = GlobalData::instance();
    // The two flags are counted from the end of the list: with 10 entries they are at 7 and 8.
    // With fewer than three entries the global settings keep their values.
    const int n = displayColumnFlags.size();
    if (n >= 3) {
        data->showPrintHistory = displayColumnFlags.at(n - 3).toBool();
        data->showPrintResult = displayColumnFlags.at(n - 2).toBool();
    }
    // One setting string carries the masking of contact, phone and address for both sender and
    // receiver; it is split here into the page's own flags.
    const OrderMaskFlags mask = OrderMaskFlags::fromDigits(data->childEncrypt());
    m_maskSenderContact = mask.senderContact;
    m_maskSenderPhone = mask.senderPhone;
    m_maskSenderAddress = mask.senderAddress;
    m_maskReceiverContact = mask.receiverContact;
    m_maskReceiverPhone = mask.receiverPhone;
    m_maskReceiverAddress = mask.receiverAddress;
}

// The work is stopped before the imported records go. When endWork() has run already, the call
// returns at once and the records, which the page owns through plain pointers, are still deleted
// here.
PrintTheDelivery::~PrintTheDelivery()
{
    endWork();
    for (OrderRecord *record : qAsConst(m_importedOrders))
        delete record;
}

// Ends the page's work in a fixed order: the runners, the upload, the network, and last a queued
// clearing of the list's marks. It takes effect once; a later call returns at m_workEnded.
void PrintTheDelivery::endWork()
{
    if (m_workEnded)
        return;
    // Set before anything is stopped, so that a call coming back in here during the steps below
    // would return at once.
    m_workEnded = true;
    // A check-all or a delete that still runs ends after its slice; the
    // marks of the list go on a pool thread, not in the window's way. When
    // the user's file closes or changes first, what is left of them stays
    // for the next page to take off.
    m_checkAll->stop();
    m_orderJobs->stop();
    m_listReader->stop();
    // A print-count batch out goes on alone: its reply, when it comes, takes
    // what the gateway took off this user's file (the next session would
    // send it again otherwise); nothing here waits for it.
    if (m_upload) {
        disconnect(m_sessionWatch);
        m_upload->endSession();
        m_upload.reset();
        m_afterUpload = nullptr;
    }
    // The requests of the page end too, and their replies reach no handler
    // (they would write into the file). A running thread must not be
    // destroyed either: it is stopped and waited for.
    if (m_requester)
        m_requester->blockSignals(true);
    if (m_requestThread && m_requestThread->isRunning()) {
        m_requestThread->stop();
        // requestInterruption() only raises a flag for the thread to look at; wait() without a
        // time limit then blocks until its run() has returned.
        m_requestThread->requestInterruption();
        m_requestThread->wait();
    }
    if (m_requestThread)
        m_requestThread->blockSignals(true);
    if (m_db) {
        // A search condition, when there is one, wins over the status filter. It is copied into
        // the job because the job runs later and may outlive the page; the lambda holds no pointer
        // to the page for the same reason.
        const DatabaseOperator::ListCondition condition =
            m_searchCondition.isEmpty() ? m_statusFilter : m_searchCondition;
        // The job works on the DatabaseOperator it is handed, not on m_db, and passes the stop
        // flag on so that the clearing can be broken off.
        m_db->writeUserFileLater([condition](DatabaseOperator &db, const std::atomic<bool> &stop) {
            // Marks left behind are cleared by the next page.
            refusalChangesNothing(db.checkOrdersUnder(condition, false, &stop));
        });
    }
}

// Creates the widgets, the model and the delegates and connects some of them on the spot. Nothing
// is placed yet; initLayout() does that, and initTable() joins the table, its model and its
// header.
void PrintTheDelivery::initUi()
{
    GlobalData *data = GlobalData::instance();
    const bool english = data->language == GlobalData::Language_English;

    m_searchTypeCombo = new BaseComboBox(this);
    m_searchTypeCombo->setObjectName(QStringLiteral("searchTypeCombo"));
    m_searchTypeCombo->setMinimumHeight(30);
    m_searchTypeCombo->setStyleSheet(kComboStyle);
    m_searchLine = new SearchLine(this);
    m_searchLine->setFixedHeight(32);

    // The account choice exists only for account type 1, or for type 2 with data permission 0 or
    // 1. Code that uses it must test m_accountCombo first, as initLayout() and initConnections()
    // do.
    if (data->accountType == 1
        || (data->accountType == 2 && (data->hasDataPermission(0) || data->hasDataPermission(1)))) {
        m_accountLabel = new QLabel(this);
        m_accountLabel->setObjectName(QStringLiteral("accountLabel"));
        m_accountCombo = new BaseComboBox(this);
        m_accountCombo->setObjectName(QStringLiteral("accountCombo"));
        m_accountCombo->setStyleSheet(kComboStyle);
    }

    // button points at the page's own member, so the loop below can store the new widget there.
    // The two numbers are the smallest widths in English and in other languages: 提交打印 gets at
    // least 135 or 90 pixels.
    struct ButtonSpec
    {
        QPushButton **button;
        const char *name;
        const char *text;
        int english;
        int other;
    };
    // A new button needs an entry here and a place in initLayout(); the order of this table does
    // not decide where it stands.
    const ButtonSpec buttons[] = {
        {&m_newOrderButton, "newOrderButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "手工新建"),
         128, 78},
        {&m_commitButton, "commitButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "提交打印"), 135,
         90},
        {&m_pickupButton, "pickupButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "通知揽收"), 135,
         90},
        {&m_exportButton, "exportButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "导出"), 65, 75},
        {&m_displaySettingsButton, "displaySettingsButton",
         QT_TRANSLATE_NOOP("PrintTheDelivery", "显示设置"), 110, 75},
        {&m_importButton, "importButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "批量导入"), 115,
         130},
        {&m_cancelButton, "cancelButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "撤销订单"), 115,
         90},
        {&m_deleteButton, "deleteButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "删除订单"), 115,
         90},
        {&m_copyButton, "copyButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "复制订单"), 105, 90},
        {&m_editButton, "editButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "编辑订单"), 100, 90},
        {&m_mergeButton, "mergeButton", QT_TRANSLATE_NOOP("PrintTheDelivery", "合并订单"), 115, 90},
        {&m_printHistoryButton, "printHistoryButton",
         QT_TRANSLATE_NOOP("PrintTheDelivery", "打印历史"), 115, 90},
    };
    for (const ButtonSpec &spec : buttons) {
        auto *b = new QPushButton(tr(spec.text), this);
        b->setObjectName(QString::fromLatin1(spec.name));
        b->setMinimumHeight(30);
        // A minimum only, so a longer text can still widen the button.
        b->setMinimumWidth(english ? spec.english : spec.other);
        *spec.button = b;
    }

    m_importMenu = new QMenu(this);
    m_importMenu->setStyleSheet(kMenuStyle);
    // The actions belong to the menu and no pointer to them is kept, so each one is connected as
    // it is added.
    connect(m_importMenu->addAction(tr("批量导入")), &QAction::triggered, this,
            &PrintTheDelivery::slot_BatchImportClicked);
    connect(m_importMenu->addAction(tr("导入模板设置")), &QAction::triggered, this,
            &PrintTheDelivery::slot_importSettingsClicked);
    connect(m_importMenu->addAction(tr("标准模板下载")), &QAction::triggered, this,
            &PrintTheDelivery::slot_importStandardDownload);
    if (data->hasFeature(GlobalData::Feature_HmtOverseas))
        connect(m_importMenu->addAction(tr("港澳台+海外件标准模板下载")), &QAction::triggered, this,
                &PrintTheDelivery::slot_importSeasStandardDownload);
    // With a menu set, pressing the button opens it, so the button needs no clicked connection of
    // its own.
    m_importButton->setMenu(m_importMenu);
    // setStyleSheet() replaces the whole sheet, so the outline rules are joined to those of the
    // arrow. initTable() leaves this button out of its outline loop; setting the plain outline
    // there would lose the arrow.
    m_importButton->setStyleSheet(
        QStringLiteral(
            "QPushButton::menu-indicator{image:url(:/images/main/downArrow.png);subcontrol-position:right "
            "center;subcontrol-origin:padding;left:-5px;}")
        + Styles::outlineButton());

    connect(m_cancelButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderCancelLanshouClicked);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderDeleteClicked);
    connect(m_copyButton, &QPushButton::clicked, this, &PrintTheDelivery::slot_copy_order_clicked);
    // The lambda keeps the bool of clicked() from reaching slot_orderEditClicked(), which is to
    // run without an argument here.
    connect(m_editButton, &QPushButton::clicked, this, [this] { slot_orderEditClicked(); });
    connect(m_mergeButton, &QPushButton::clicked, this, &PrintTheDelivery::slotMergeOrder);
    connect(m_printHistoryButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slotPrintHistoryClicked);
    m_mergeButton->setToolTip(tr("可将收寄件人信息相同的订单合并为子母单"));

    m_filterWidget = new QOrderFilterWidget(this); // "print_order", grey

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // A tile's position is its status: i = 2 is 未打印 and gets Task_Status(2). kTiles must therefore
    // keep the order of that enum, and its length must match the 5 here.
    for (int i = 0; i < 5; ++i) {
        const TileSpec &t = kTiles[i];
        auto *tile = new TableViewTitleLabel(english ? 0 : 45, QString::fromLatin1(t.icon),
                                             tr(t.title), this);
        tile->status = Task_Status(i);
        // Outside English, 已打印 and 已撤销 are held at 215 pixels; the other tiles have 0 and keep the
        // width they ask for.
        if (!english && t.fixedWidthOther > 0)
            tile->setFixedWidth(t.fixedWidthOther);
        connect(tile, &TableViewTitleLabel::clicked, this,
                &PrintTheDelivery::slotTabelTitleClicked);
        m_statusTiles << tile;
    }
    // The page opens on 订单数, so this tile is marked without a click.
    m_statusTiles.first()->selected = true;

    m_tableView = new TableView(this, 0);
    m_tableView->setObjectName(QStringLiteral("orderTable"));
    // Without a DatabaseOperator the model gets a default-constructed QSqlDatabase, which is not a
    // valid connection; the model object exists all the same, so later code can use the pointer.
    m_model = new SqlTableModel(this, m_db ? m_db->userDatabase() : QSqlDatabase());
    // Changed cells stay in the model until they are submitted explicitly, instead of being
    // written one by one as they change.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(QStringLiteral("order_waybill"));
    // Created here so that initConnections() can connect it; the table takes it as its header only
    // in initTable().
    m_headerView = new OrderHeaderView(Qt::Horizontal, m_tableView);
    m_checkDelegate = new CheckBoxDelegate(this);
    m_buttonDelegate = new ButtonDelegate(this);
    connect(m_model, &SqlTableModel::sort_filter_changed, this,
            &PrintTheDelivery::slot_sort_changed);
}

void PrintTheDelivery::initLayout()
{
    auto *top = new QHBoxLayout;
    top->addWidget(m_searchTypeCombo);
    // The one non-zero stretch factor of this row, so the search line is the first to take spare
    // width.
    top->addWidget(m_searchLine, 8);
    top->addStretch();
    // The label and the combo box are made together in initUi(), so one test covers both.
    if (m_accountCombo) {
        top->addWidget(m_accountLabel);
        top->addWidget(m_accountCombo);
        top->addStretch();
    }
    top->addWidget(m_newOrderButton);
    top->addSpacing(1);
    top->addWidget(m_importButton);

    auto *actions = new QHBoxLayout;
    // This list is the order on screen. A hidden button, such as 合并订单 without its feature, takes
    // no room in the layout.
    for (QPushButton *b : {m_commitButton, m_mergeButton, m_pickupButton, m_cancelButton,
                           m_deleteButton, m_copyButton, m_editButton, m_printHistoryButton})
        actions->addWidget(b);
    actions->addStretch();

    // The status tiles, and at the right the buttons of the list; where the
    // two do not fit side by side (a longer language, large counts) the
    // buttons go under the tiles instead of over them.
    auto *tileStrip = new QWidget(this);
    tileStrip->setObjectName(QStringLiteral("statusTiles"));
    auto *tiles = new QHBoxLayout(tileStrip);
    tiles->setContentsMargins(0, 0, 0, 0);
    for (TableViewTitleLabel *tile : qAsConst(m_statusTiles))
        tiles->addWidget(tile);
    tiles->addStretch();
    auto *listButtons = new QWidget(this);
    listButtons->setObjectName(QStringLiteral("listButtons"));
    auto *buttonRow = new QHBoxLayout(listButtons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_exportButton);
    buttonRow->addWidget(m_displaySettingsButton);
    auto *tileRow = new PagerRow(tileStrip, listButtons, this);
    tileRow->setObjectName(QStringLiteral("tileRow"));

    // Created here and not in initUi(), so nothing may use m_pageJumper before initLayout() has
    // run.
    m_pageJumper = new PageJumper(this);
    connect(m_pageJumper, &PageJumper::signalJump2Page, this, &PrintTheDelivery::slot_pageJump);
    auto *bottom = new PagerRow(m_countLabel, m_pageJumper, this);
    bottom->setObjectName(QStringLiteral("pagerRow"));
    bottom->setContentsMargins(0, 0, 20, 5);

    // Passing the page installs this as its layout. top and actions were built without a parent
    // and are taken over by addLayout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(top);
    layout->addWidget(m_filterWidget);
    layout->addLayout(actions);
    layout->addWidget(tileRow);
    // The list takes the height the rows over and under it leave; each of
    // them keeps its own.
    layout->addWidget(m_tableView, 1);
    layout->addWidget(bottom);
}

// Needs the widgets of initUi() to exist, and connects those that were not connected where they
// were made.
void PrintTheDelivery::initConnections()
{
    // currentIndexChanged has an int and a QString overload in Qt 5, so the one meant is named.
    // Without an account choice there is nothing to connect.
    if (m_accountCombo)
        connect(m_accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &PrintTheDelivery::slot_subComboBox);
    connect(m_newOrderButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderNewCreateClicked);
    connect(m_displaySettingsButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_onShowSettingclicked);
    connect(m_exportButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderExportClicked);
    connect(m_tableView, &QTableView::doubleClicked, this,
            &PrintTheDelivery::slotTableViewDoubleClicked);
    connect(m_buttonDelegate, &ButtonDelegate::clicked, this,
            &PrintTheDelivery::slotTableViewClicked);
    connect(m_headerView, &OrderHeaderView::checkStatus, this,
            &PrintTheDelivery::on_m_headerView_checkBox_clicked);
    // A check-all runs under the busy overlay; the page shown and the counters
    // follow each statement.
    connect(m_checkAll, &CheckAllRunner::started, this,
            [this] { holdOverlay(OverlayMarks, true); });
    // Three outcomes: refused, when the counters passed in are not used; done without counters,
    // when they are fetched anew; done with counters, which are taken over as they came.
    connect(m_checkAll, &CheckAllRunner::finished, this,
            [this](bool ok, bool counted, const DatabaseOperator::OrderCounters &counters,
                   const QString &reason) {
                // The runner changes marks without going through this model, so the rows are read
                // again whatever the outcome.
                m_model->select();
                m_tableView->viewport()->update();
                if (!ok) {
                    // Refused (the file held elsewhere, or a full disk): the
                    // box and the rows show what is stored, and the clerk is
                    // told which.
                    {
                        // Keeps setChecked() from emitting checkStatus, which would run
                        // on_m_headerView_checkBox_clicked() as if the clerk had clicked the box.
                        // The inner braces end the block before the counters are refreshed.
                        const QSignalBlocker blocker(m_headerView);
                        m_headerView->setChecked(false);
                    }
                    refreshStatusCounters();
                    // A reason given by the runner is shown as it is; without one the clerk reads
                    // that data is still being processed.
                    message_box::information(m_mainWindow, tr("提示"),
                                             !reason.isEmpty()
                                                 ? reason
                                                 : tr("后台正在处理数据，请稍后再试！"),
                                             tr("确定"));
                    return;
                }
                if (!counted) {
                    refreshStatusCounters();
                    return;
                }
                // These counters came with the result, so they are shown without being fetched a
                // second time.
                m_counters = counters;
                showCounters();
            });
    // A step queued behind the marks has started by then and holds the
    // overlay on.
    connect(m_checkAll, &CheckAllRunner::settled, this,
            [this] { holdOverlay(OverlayMarks, false); });
    connect(m_checkDelegate, &CheckBoxDelegate::clicked, this,
            &PrintTheDelivery::slot_checkBoxClicked);
    connect(m_headerView, &QHeaderView::sectionPressed, this,
            &PrintTheDelivery::slot_tableHeaderClicked);
    connect(m_commitButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderCommitClicked);
    connect(m_searchLine, &SearchLine::signalStartSearch, this,
            &PrintTheDelivery::slot_orderSearchClicked);
    connect(m_filterWidget, &QOrderFilterWidget::onFilter, this,
            &PrintTheDelivery::slot_filterOrderClicked);
    connect(m_filterWidget, &QOrderFilterWidget::onGroupProvincePost, this,
            &PrintTheDelivery::slot_groupProvinceData);
    connect(m_pickupButton, &QPushButton::clicked, this,
            &PrintTheDelivery::slot_orderLanshouClicked);
}

void PrintTheDelivery::initTable()
{
    // One table fills both the combo box and the map, so a chosen item always has its column: 运单号
    // carries the key waybillNos, which leads to waybill_no.
    for (const SearchType &t : kSearchTypes) {
        m_searchTypeCombo->addItem(tr(t.text), QString::fromLatin1(t.key));
        m_searchColumns.insert(QString::fromLatin1(t.key), QString::fromLatin1(t.column));
    }
    m_searchLine->setPlaceholderAndButtonText(tr("请输入信息"), tr("搜索"));
    m_searchLine->setButtonOutlineStyle();
    for (QPushButton *b : {m_newOrderButton, m_displaySettingsButton, m_exportButton,
                           m_pickupButton, m_commitButton, m_cancelButton, m_deleteButton,
                           m_copyButton, m_editButton, m_mergeButton, m_printHistoryButton})
        b->setStyleSheet(Styles::outlineButton());
    m_displaySettingsButton->setToolTip(tr("可设置订单列表展示的信息与一页显示的订单数量"));

    // The first icon of a pair is the resting one, the second the one under the pointer. The map
    // also decides which buttons eventFilter() acts on.
    m_hoverIcons = {
        {m_pickupButton,
         {":/images/main/icon_collected_n.png", ":/images/main/icon_collected_h.png"}},
        {m_commitButton, {":/images/main/icon_submit_n.png", ":/images/main/icon_submit_h.png"}},
        {m_cancelButton,
         {":/images/main/icon_unsubmit_n.png", ":/images/main/icon_unsubmit_h.png"}},
        {m_deleteButton, {":/images/main/icon_delete_n.png", ":/images/main/icon_delete_h.png"}},
        {m_copyButton, {":/images/main/icon_copy_n.png", ":/images/main/icon_copy_h.png"}},
        {m_editButton, {":/images/main/icon_edit_n.png", ":/images/main/icon_edit_h.png"}},
        {m_mergeButton,
         {":/images/new_hand_order/merge.png", ":/images/new_hand_order/merge2.png"}},
    };
    for (auto it = m_hoverIcons.cbegin(); it != m_hoverIcons.cend(); ++it) {
        it.key()->setIcon(QIcon(it.value().first));
        it.key()->setIconSize(QSize(16, 16));
        it.key()->installEventFilter(this);
    }
    // This button is not in m_hoverIcons, so its icon is set apart and eventFilter() leaves it
    // unchanged.
    m_printHistoryButton->setIcon(QIcon(QStringLiteral(":/images/main/icon_submit_n.png")));
    m_printHistoryButton->setIconSize(QSize(16, 16));
    m_printHistoryButton->installEventFilter(this);
    // The button is always created and placed; without the merge feature it is only hidden, so
    // code may use the pointer in either case.
    m_mergeButton->setVisible(GlobalData::instance()->hasFeature(GlobalData::Feature_Merge));

    m_headerView->setTextElideMode(Qt::ElideRight);
    m_headerView->setSectionsMovable(true);
    // The page's header takes the model once, and it is measured once its
    // hidden columns are hidden: the titles of all 147 columns are not laid
    // out for a height that the few shown ones decide.
    m_tableView->setHorizontalHeader(m_headerView);
    m_tableView->verticalHeader()->hide();
    m_headerView->hide();
    m_tableView->setModel(m_model);
    // Column 0 holds the check box and 146, the last of the 147, the buttons. Delegates go by
    // logical column, so they stay with their column when the user drags it elsewhere. The view
    // does not own them; the page does.
    m_tableView->setItemDelegateForColumn(0, m_checkDelegate);
    m_tableView->setItemDelegateForColumn(146, m_buttonDelegate);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setShowGrid(false);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate asks the model for a row's mark through this callback and so needs no copy of
    // it. Capturing the page is sound because the delegate is its child.
    m_checkDelegate->rowChecked = [this](int row) { return m_model->isRowChecked(row); };
    m_buttonDelegate->view = m_tableView;
    // Comes after setModel(), because the header has no sections to hide until the model gives it
    // columns.
    m_tableView->applyColumnVisibility();
    m_headerView->show();
    m_currentPage = 1;
    m_serverPageSize = 100;

    // Runs last, when the model is in place and the hidden columns are hidden.
    applyColumnWidths();
}

// English titles and values get fixed widths by logical column, so {3, 150} makes column 3 150
// pixels wide; a column missing from the list keeps the width it has. Other languages go straight
// to the two fitting steps.
void PrintTheDelivery::applyColumnWidths()
{
    if (GlobalData::instance()->language == GlobalData::Language_English) {
        m_tableView->resizeColumnToContents(0);
        const QPair<int, int> widths[] = {
            {1, 35},   {3, 150},  {4, 105},  {5, 75},   {6, 110},  {9, 135},  {10, 165}, {11, 140},
            {12, 195}, {13, 95},  {16, 125}, {22, 155}, {23, 85},  {24, 190}, {25, 157}, {33, 160},
            {34, 85},  {35, 190}, {36, 155}, {48, 190}, {55, 135}, {62, 135}, {63, 130}, {65, 237}};
        for (const auto &w : widths)
            m_tableView->setColumnWidth(w.first, w.second);
    }
    // Both steps run for every language and come after the fixed widths, so they have the last
    // word on the columns they adjust.
    m_headerView->fitSectionsToTitles();
    m_tableView->fitNumberColumns();
}

// Swaps a button's icon and then passes the event on. The base class's result is returned, so the
// button still gets its clicks. Entering, pressing and releasing show the second icon, the first
// and the second again.
bool PrintTheDelivery::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(watched);
    // Other watched objects, and buttons outside the map, fall through to the base class
    // untouched.
    if (button && m_hoverIcons.contains(button)) {
        const QPair<QString, QString> icons = m_hoverIcons.value(button);
        switch (event->type()) {
        case QEvent::Enter:
        // On release the pointer is normally still over the button, so the hover icon comes back
        // without a new Enter event.
        case QEvent::MouseButtonRelease:
            button->setIcon(QIcon(icons.second));
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // A widget without mouse tracking, which is Qt's default, gets this only while a mouse
        // button is held, so plain hovering keeps the second icon.
        case QEvent::MouseMove:
            button->setIcon(QIcon(icons.first));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PrintTheDelivery::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    // With a one-pixel pen, drawRect() reaches one pixel past the rectangle's width and height. On
    // a page 800 by 600 the frame is drawn as 799 by 599, which puts its right and bottom lines on
    // the last visible pixels; without the -1 they would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PrintTheDelivery::showEvent(QShowEvent *event)
{
    // Runs each time the page is shown, not only the first time, so the province groups are
    // fetched again when the user comes back to the page.
    slot_groupProvinceGetData();
    QWidget::showEvent(event);
}
