// The grab-orders page: layout, rules, the synchronisation and its timers.
#include "GrabOrdersWidget.h"

#include "GrabQueryWidget.h"
#include "GrabWork.h"
#include "GrabbedOrders.h"
#include "common/ChinaDays.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/ChinaDayEdits.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/SearchLine.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/ListPage.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "print/PrintCountUpload.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "printer/PrintBillDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kRulesPath = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectCatchNameList");
const QString kOrdersPath = QStringLiteral("/kx_nqp_toolbox/hrxOrderService/selectHrxOrderInfo");
const QString kComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;border-left:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();

// The gateway's today: China's, as this machine's clock shows it.
QDateTime startOfToday()
{
    return ChinaDays::startOf(ChinaDays::today());
}

// Reads the clock at each call, so the earliest time moves on while the page stays open. The
// constructor gives ChinaDayEdits the function itself, and slot_updateDateTimeRange passes a fresh
// value to the query panel.
QDateTime earliestGrab()
{
    return Clock::now().addDays(-kGrabbedKeptDays);
}

} // namespace

// The steps depend on each other: buildLayout makes the widgets that the later lines configure,
// buildTable needs its table view, and loadGrabRules needs comm with the reply signals connected.
// With a null parent, message boxes hang on the page itself.
GrabOrdersWidget::GrabOrdersWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_db(database), m_messageParent(parent ? parent->window() : this)
{
    qRegisterMetaType<DatabaseOperator::ListCondition>();
    buildLayout();

    for (QDateTimeEdit *e : {startEdit, endEdit}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(kDateTimeFormat);
    }
    m_dayEdits = new ChinaDayEdits({startEdit}, {endEdit}, earliestGrab, this);
    startEdit->setDateTime(startOfToday());
    endEdit->setDateTime(Clock::now());
    connect(scanBox, &SearchLine::signalStartSearch, this, &GrabOrdersWidget::slotOrderScanClicked);

    purgeOldOrders();
    buildTable();
    m_currentPage = 1;
    m_totalPages = 0;
    pager->setTotalPages(1);

    controller = new GrabController(m_db, this);
    // The button has two receivers: toggled runs slotSynButtonClicked first, then clicked tells
    // the controller. A start that the page refused has been unticked by then, so the controller
    // gets false.
    connect(syncButton, &QPushButton::clicked, controller, &GrabController::syncButtonClicked);
    connect(controller, &GrabController::grabFinished, this, &GrabOrdersWidget::slotGrabFinished);
    connect(controller, &GrabController::grabFailed, this, &GrabOrdersWidget::slotGrabFailed);
    comm = new HttpCommObject(this);
    connect(comm, &HttpCommObject::replyReceived, this, &GrabOrdersWidget::onReply);
    connect(comm, &HttpCommObject::requestFailed, this, &GrabOrdersWidget::onRequestFailed);
    // A session lost while counts are out ends the upload without a message.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this, [this] {
        if (m_upload) {
            m_upload->sessionLost(); // the batch out goes on alone
            printCountReply(false);
        }
    });

    loadGrabRules();

    m_rangeTimer = new QTimer(this);
    m_rangeTimer->setInterval(600000);
    connect(m_rangeTimer, &QTimer::timeout, this, &GrabOrdersWidget::slot_updateDateTimeRange);
    m_rangeTimer->start();
    m_repeatTimer = new QTimer(this);
    // Single shot, so the 300000 ms (five minutes) count from the end of a run, not from its
    // start: slotGrabFinished starts the timer anew when a run is to be repeated.
    m_repeatTimer->setSingleShot(true);
    m_repeatTimer->setInterval(300000);
    connect(m_repeatTimer, &QTimer::timeout, this, &GrabOrdersWidget::slotRepeatGrabTimer);
    connect(controller, &GrabController::showProcess, this, &GrabOrdersWidget::slot_updateProcess);
    connect(controller, &GrabController::ordersStored, this,
            [this](int stored) { m_storedCount = stored; });
}

GrabOrdersWidget::~GrabOrdersWidget() = default;

// The range timer already runs, so a new interval restarts it at once; an idle repeat timer uses
// its new interval at its next start.
void GrabOrdersWidget::setTimerIntervals(int repeatMs, int rangeMs)
{
    m_repeatTimer->setInterval(repeatMs);
    m_rangeTimer->setInterval(rangeMs);
}

void GrabOrdersWidget::buildLayout()
{
    auto button = [this](const QString &text, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setMinimumSize(w, h);
        b->setStyleSheet(Styles::outlineButton());
        return b;
    };
    backButton = button(QStringLiteral("<") + tr("返回"), 70, 28);
    auto *title = new QLabel(tr("运单抓取"), this);
    title->setStyleSheet(Styles::title(16));
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(backButton);
    titleRow->addWidget(title);
    titleRow->addStretch();
    // Going back only hides the page: the timers and a running synchronisation go on, and
    // hideEvent keeps the chosen rule name.
    connect(backButton, &QPushButton::clicked, this, &QWidget::hide);

    syncButton = button(tr("开启数据同步"), 150, 30);
    syncButton->setCheckable(true);
    startEdit = new QDateTimeEdit(this);
    endEdit = new QDateTimeEdit(this);
    ruleCombo = new BaseComboBox(this);
    ruleCombo->setStyleSheet(kComboStyle);
    ruleCombo->setMinimumWidth(100);
    progressLabel = new QLabel(this);
    progressLabel->setStyleSheet(QStringLiteral("color:#1c81db;"));
    auto *syncRow = new QHBoxLayout;
    syncRow->addWidget(syncButton);
    syncRow->addWidget(new QLabel(tr("开始时间"), this));
    syncRow->addWidget(startEdit);
    syncRow->addWidget(new QLabel(tr("结束时间"), this));
    syncRow->addWidget(endEdit);
    syncRow->addWidget(new QLabel(tr("抓单规则名"), this));
    syncRow->addWidget(ruleCombo);
    syncRow->addWidget(progressLabel);
    syncRow->addStretch();
    connect(syncButton, &QPushButton::toggled, this, &GrabOrdersWidget::slotSynButtonClicked);

    queryPanel = new GrabQueryWidget(this);
    // ifnull turns a missing English name into an empty one, so the filter drops both and the map
    // holds only non-empty names, keyed by prd_id. Without a database, or in another language, the
    // panel's names are left alone.
    if (m_db && GlobalData::instance()->isEnglish()) {
        QMap<int, QString> english;
        for (const QList<QVariant> &row :
             m_db->query(QStringLiteral("select prd_id,business_en_name from "
                                        "express_business_table where "
                                        "ifnull(business_en_name, '') <> '';"),
                         true))
            english.insert(row.value(0).toInt(), row.value(1).toString());
        queryPanel->showBusinessNames(english);
    }
    connect(queryPanel, &GrabQueryWidget::queryClicked, this, &GrabOrdersWidget::slotQueryClicked);
    connect(queryPanel, &GrabQueryWidget::onGroupProvincePost, this,
            &GrabOrdersWidget::slot_groupProvinceData);

    printButton = button(tr("打印"), 120, 30);
    exportButton = button(tr("导出"), 120, 30);
    settingsButton = button(tr("显示设置"), 120, 30);
    auto *note = new QLabel(tr("该页面显示的打印次数仅为抓单页面产生的打印次数"), this);
    note->setStyleSheet(QStringLiteral("color:gray;"));
    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(10, 0, 20, 0);
    actionRow->addWidget(printButton);
    actionRow->addWidget(exportButton);
    actionRow->addWidget(settingsButton);
    actionRow->addStretch();
    actionRow->addWidget(note);
    connect(printButton, &QPushButton::clicked, this, &GrabOrdersWidget::slotPrintClicked);
    connect(exportButton, &QPushButton::clicked, this, &GrabOrdersWidget::slotExportClicked);
    connect(settingsButton, &QPushButton::clicked, this, &GrabOrdersWidget::slotShowSettings);

    table = new TableView(this, 1);
    countersLabel = new QLabel(this);
    countersLabel->setObjectName(QStringLiteral("countLabel"));
    countersLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pager = new PageJumper(this);
    connect(pager, &PageJumper::signalJump2Page, this, &GrabOrdersWidget::slot_pageJump);
    auto *footer = new PagerRow(countersLabel, pager, this);
    footer->setObjectName(QStringLiteral("pagerRow"));
    footer->setContentsMargins(0, 0, 20, 5);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleRow);
    layout->addLayout(syncRow);
    layout->addWidget(queryPanel);
    layout->addWidget(buildScanBar());
    layout->addLayout(actionRow);
    layout->addWidget(table, 1);
    layout->addWidget(footer);
}

QWidget *GrabOrdersWidget::buildScanBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->addWidget(new QLabel(tr("扫描打印"), bar));
    codeTypeCombo = new BaseComboBox(bar);
    codeTypeCombo->setStyleSheet(kComboStyle);
    codeTypeCombo->addItem(tr("订单号"), QStringLiteral("order_id"));
    codeTypeCombo->addItem(tr("运单号"), QStringLiteral("waybill_no"));
    row->addWidget(codeTypeCombo);
    scanBox = new SearchLine(bar);
    scanBox->setMaximumWidth(250);
    scanBox->setPlaceholderAndButtonText(tr("请输入信息"), tr("搜索"));
    scanBox->setButtonOutlineStyle();
    scanBox->setButtonVisible(false);
    row->addWidget(scanBox);
    noPrintBox = new QCheckBox(tr("不打印"), bar);
    row->addWidget(noPrintBox);
    row->addStretch();
    return bar;
}

// Needs the table view from buildLayout. The delegate of column 0 asks the model through
// rowChecked, so the boxes follow the model's tick state instead of a copy.
void GrabOrdersWidget::buildTable()
{
    header = new OrderHeaderView(Qt::Horizontal, table);
    checkDelegate = new CheckBoxDelegate(this);
    // Without a database the model gets a default, invalid connection, so the page can still be
    // built.
    model = new SqlTableModel(this, m_db ? m_db->userDatabase() : QSqlDatabase());
    model->setTable(QStringLiteral("grab_order_waybill"));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    connect(model, &SqlTableModel::sort_filter_changed, this, &GrabOrdersWidget::slot_sort_changed);
    header->setSectionsMovable(true);
    table->setHorizontalHeader(header);
    table->verticalHeader()->hide();
    table->setModel(model);
    table->setItemDelegateForColumn(0, checkDelegate);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    checkDelegate->rowChecked = [this](int row) { return model->isRowChecked(row); };
    table->applyColumnVisibility();
    connect(header, &OrderHeaderView::checkStatus, this, &GrabOrdersWidget::slotHeadviewChecked);
    connect(checkDelegate, &CheckBoxDelegate::clicked, this,
            &GrabOrdersWidget::slot_checkBoxClicked);
    // Comes after applyColumnVisibility, so columns 132 to 135 end up hidden whatever that call
    // decided for them.
    for (int column = 132; column <= 135; ++column)
        table->hideColumn(column);
}

// Unticks the whole table, not just the page shown, before the old orders are purged. The
// constructor calls this before a model is put on the table.
void GrabOrdersWidget::purgeOldOrders()
{
    if (!m_db || !m_db->userDatabase().isOpen())
        return;
    // Each on its own; a failure leaves the rows as they are.
    // Refused, the rows keep their ticks and the list shows them so.
    refusalChangesNothing(m_db->exec(QStringLiteral("update grab_order_waybill set select_status = 0")));
    purgeOldGrabbedOrders(m_db->userDatabase());
}

// ---- rules ----

void GrabOrdersWidget::loadGrabRules()
{
    // One rules request at a time: the constructor and showEvent may both ask while the first is
    // out. applyGrabRules clears the flag, and since reply, refusal and failure all end there, a
    // later showing can ask again.
    if (m_rulesLoading)
        return;
    m_rulesLoading = true;
    comm->sendRequest(GlobalData::hostUrl() + kRulesPath, QByteArray(), true, false, Request_Rules);
}

void GrabOrdersWidget::applyGrabRules(const GrabRuleMap &rules)
{
    m_rulesLoading = false;
    {
        QSignalBlocker block(ruleCombo);
        ruleCombo->clear();
        for (auto it = rules.constBegin(); it != rules.constEnd(); ++it)
            ruleCombo->addItem(it.key(), it.value().code);
        // hideEvent stored the name last shown. If that rule is gone, findText gives -1 and the
        // first rule is chosen; with no rules at all the combo stays without a selection.
        const int index = ruleCombo->findText(m_lastRuleName);
        ruleCombo->setCurrentIndex(index >= 0 ? index : 0);
    }
    queryPanel->setRules(rules);
    m_grabRules = rules;
    // Only a visible page complains and closes itself. An empty result that arrives while the page
    // is hidden passes silently, and showEvent asks again at the next opening.
    if (m_grabRules.isEmpty() && isVisible()) {
        message_box::information(m_messageParent, tr("提示"), tr("您还未配置抓单规则"), tr("确定"));
        hide();
    }
}

void GrabOrdersWidget::showEvent(QShowEvent *event)
{
    if (m_grabRules.isEmpty())
        loadGrabRules();
    QWidget::showEvent(event);
}

void GrabOrdersWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_lastRuleName = ruleCombo->currentText();
}

// A QWidget subclass does not draw its style sheet background by itself, hence the PE_Widget
// primitive. The frame over it has left, bottom and right lines but no top; at a width of 800 the
// right line stands at x = 799.
void GrabOrdersWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(240, 220, 230));
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.drawLine(1, 0, 1, bottom);
    painter.drawLine(1, bottom, right, bottom);
    painter.drawLine(right, bottom, right, 0);
    QWidget::paintEvent(event);
}

void GrabOrdersWidget::refreshEndTime()
{
    // While the button is down the edits hold the range of the running synchronisation, which
    // requestSync reads again for a repeat, so they must stay as they are.
    if (syncButton->isChecked())
        return;
    // Now may lie past the latest time of the day the page was last shown.
    m_dayEdits->refresh();
    endEdit->setDateTime(Clock::now());
}

void GrabOrdersWidget::onRequestFailed(int kind, const QString &)
{
    // Only the rules request leaves something to undo: applying an empty map clears
    // m_rulesLoading. The other kinds end silently.
    if (kind == Request_Rules) {
        applyGrabRules({});
    }
}

void GrabOrdersWidget::onReply(int kind, const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    switch (kind) {
    case Request_Rules:
        // A refused reply counts as no rules, so on a visible page it ends in the same message and
        // hiding as an empty set.
        applyGrabRules(reply.accepted() ? GrabRules::parse(reply.envelope) : GrabRuleMap());
        break;
    case Request_ProvinceGroups:
        if (reply.accepted()) {
            queryPanel->fillProvinceCombos();
            message_box::information(m_messageParent, tr("更新"), tr("更新省份编组成功！"),
                                     tr("确认"));
            comm->sendRequest(GlobalData::hostUrl()
                                  + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f21"),
                              QByteArray(), false, false, Request_BusinessConfig);
        } else if (!reply.saysNothing()) {
            message_box::information(m_messageParent, tr("错误"), reply.errorMessage, tr("确认"));
        }
        break;
    case Request_BusinessConfig:
        // Only a configuration the gateway vouches for replaces the cached one.
        if (reply.accepted() && reply.obj.isObject())
            GlobalData::instance()->setBusinessConfig(
                QJsonDocument(reply.objObject()).toJson(QJsonDocument::Compact));
        break;
    default:
        break;
    }
}

// ---- synchronisation ----

void GrabOrdersWidget::resetSyncButton()
{
    // With signals on, unticking would emit toggled and run the stop branch of
    // slotSynButtonClicked, statistics and question included, for a run that never started or has
    // already failed.
    QSignalBlocker block(syncButton);
    syncButton->setChecked(false);
}

void GrabOrdersWidget::setRangeEditable(bool editable)
{
    startEdit->setEnabled(editable);
    endEdit->setEnabled(editable);
    ruleCombo->setEnabled(editable);
}

QString GrabOrdersWidget::rangeText() const
{
    return QStringLiteral("%1-%2").arg(startEdit->dateTime().toString(kDateTimeFormat),
                                       endEdit->dateTime().toString(kDateTimeFormat));
}

// Unticking stops the repeats, then offers to query what an unfinished run has stored. Ticking
// checks the range, resets the counters and starts. The button is already down when this slot
// runs, so a refusal has to go through resetSyncButton.
void GrabOrdersWidget::slotSynButtonClicked(bool checked)
{
    if (!checked) {
        statistical_recorder::instance()->addCount(8);
        syncButton->setText(tr("开启数据同步"));
        progressLabel->clear();
        m_syncing = false;
        m_repeatPending = false;
        m_repeatTimer->stop();
        // Asked only of a run cut short: with 100 of 300 done the question comes, with 300 of 300
        // or before any progress (0 of 0) it does not.
        if (m_doneCount < m_totalCount) {
            // Set before the question opens, because the run's grabFinished may arrive while it
            // waits for an answer; with m_askOnFinish set, slotGrabFinished then drops that end
            // instead of asking again.
            m_stoppedByUser = true;
            const QString text = tr("数据同步已停止:\n%1 共 %2 条数据是否查询数据？")
                                     .arg(rangeText(), QString::number(m_storedCount));
            const int answer = message_box::question(m_messageParent, tr("温馨提示"), text,
                                                     tr("取消"), tr("确定"));
            progressLabel->clear();
            if (answer == 1) {
                queryPanelRange();
                progressLabel->clear();
            }
        }
        statistical_recorder::instance()->addAmount(9, m_totalCount);
        setRangeEditable(true);
        return;
    }

    if (header->isChecked()) {
        message_box::information(m_messageParent, tr("温馨提示"),
                                 tr("请先取消勾选，再进行数据同步！"), tr("确定"));
        resetSyncButton();
        return;
    }
    // The range as of now: a page left open past China's midnight offers the
    // new day.
    m_dayEdits->refresh();
    if (endEdit->dateTime() < startEdit->dateTime()) {
        message_box::information(m_messageParent, tr("提示"),
                                 tr("您选择的开始时间大于结束时间，请重新调整。"), tr("确定"));
        resetSyncButton();
        return;
    }
    const QDateTime now = Clock::now();
    // An end later than now raises the question as well: at 15:00, an end of 18:00 does. Such an
    // end has a use, as slotGrabFinished repeats a run only while the end lies ahead.
    if (startEdit->dateTime() < startOfToday() || endEdit->dateTime() > now) {
        const int answer = message_box::question(
            m_messageParent, tr("提示"),
            tr("您选择的开始时间较长，可能需要很长时间，是否调整为只查询当天"), tr("只查当天"),
            tr("查询指定时间"));
        // Only the second button, answer 1, keeps the chosen range; any other answer moves the
        // start to China's midnight.
        if (answer != 1) {
            startEdit->setDateTime(startOfToday());
            // Today only: an end still on an earlier day (a page left open
            // past China's midnight) becomes now.
            if (endEdit->dateTime() < startEdit->dateTime())
                endEdit->setDateTime(now);
        }
    }
    // A new run counts afresh: no stale stop question, no swallowed end.
    m_doneCount = 0;
    m_totalCount = 0;
    m_storedCount = 0;
    m_stoppedByUser = false;
    syncButton->setText(tr("停止数据同步"));
    progressLabel->setText(tr("数据同步中..."));
    m_syncing = true;
    requestSync();
    setRangeEditable(false);
}

// Serves both the first run and the repeats. The body is built anew each time from the edits and
// the chosen rule, which setRangeEditable(false) keeps the user from changing between runs.
void GrabOrdersWidget::requestSync()
{
    const QByteArray body =
        GrabRules::syncBody(startEdit->dateTime(), endEdit->dateTime(), m_grabRules,
                            ruleCombo->currentText(), ruleCombo->currentData().toString());
    controller->startSync(GlobalData::hostUrl() + kOrdersPath, body);
}

void GrabOrdersWidget::slot_updateProcess(int page, int total)
{
    // The last page need not be full, hence qMin: if a page held 50 orders, page 3 of 120 would
    // count 150 and is cut to 120. Reaching the total tells the stop branch that the run was
    // complete.
    m_doneCount = qMin(page * kOrdersPerPage, total);
    m_totalCount = total;
    // Progress still arriving after a stop updates the counts but not the cleared label.
    if (m_syncing)
        progressLabel->setText(tr("数据同步中")
                               + QStringLiteral("[%1/%2]").arg(m_doneCount).arg(m_totalCount));
}

// Fills range and rule into the query panel before clicking its button, so the query takes the
// same way as one started by hand.
void GrabOrdersWidget::queryPanelRange()
{
    queryPanel->setDateRange(startEdit->dateTime(), endEdit->dateTime());
    queryPanel->selectRuleByCode(ruleCombo->currentData().toString());
    queryPanel->queryButton->click();
}

// While m_askOnFinish holds, the user chooses between stopping with a query and going on; going on
// clears the flag, and that lets the block below plan the repeat. An end that follows the user's
// own stop is swallowed once.
void GrabOrdersWidget::slotGrabFinished(int withoutNumber)
{
    if (m_askOnFinish) {
        if (m_stoppedByUser) {
            m_stoppedByUser = false;
            return;
        }
        // The orders stored, not those the service counted: orders left out
        // (no waybill number, new ones without an id) are told beside it.
        const QString text = tr("数据同步已完成:\n%1 共 %2 条数据\n是否停止数据同步并查询数据？")
                                 .arg(rangeText(), QString::number(m_storedCount));
        if (message_box::question(m_messageParent, tr("温馨提示"), text, tr("取消"), tr("确定"))
            == 1) {
            // The button may have been unticked while the question was open, and a click would
            // then start a run. click() is used because setChecked() emits no clicked signal, and
            // the controller has to hear of the stop too.
            if (syncButton->isChecked())
                syncButton->click();
            queryPanelRange();
        } else {
            m_askOnFinish = false;
        }
    }
    // With an end of 18:00, a run finished at 17:58 is repeated at 18:03, one finished at 18:01 is
    // not. m_syncing is false after a stop, so a late end plans nothing.
    if (Clock::now() < endEdit->dateTime() && !m_askOnFinish && m_syncing) {
        m_repeatPending = true;
        m_repeatTimer->start();
    }
    // The run's orders that could not be stored stay in sight after it.
    if (withoutNumber > 0)
        progressLabel->setText(listRowsWithoutKeyText(withoutNumber));
}

void GrabOrdersWidget::slotGrabFailed(const QString &reason)
{
    // The worker has stopped: the page goes idle and says why.
    m_repeatTimer->stop();
    m_repeatPending = false;
    m_syncing = false;
    m_stoppedByUser = false;
    resetSyncButton();
    // resetSyncButton emits nothing, so the controller, the button's text and the range fields,
    // otherwise handled through the signals, are set directly here.
    controller->syncButtonClicked(false);
    syncButton->setText(tr("开启数据同步"));
    setRangeEditable(true);
    progressLabel->setText(tr("数据同步失败：") + reason);
}

void GrabOrdersWidget::slotRepeatGrabTimer()
{
    // A stop or a failure while the timer waited clears both flags, so no run starts behind an
    // idle page.
    if (m_repeatPending && m_syncing)
        requestSync();
    m_repeatPending = false;
}

void GrabOrdersWidget::slot_updateDateTimeRange()
{
    // With the maximum at the end of 1 May, nothing happens until China's 2 May begins; the next
    // tick, by default up to ten minutes later, moves the edits' window on and gives the query
    // panel new bounds.
    if (endEdit->maximumDateTime() >= ChinaDays::endOfToday())
        return;
    m_dayEdits->takeWindow();
    queryPanel->setDateBounds(earliestGrab(), Clock::now());
}
