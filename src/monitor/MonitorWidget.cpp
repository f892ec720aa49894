/*
 * Runs the shipment monitoring page: it builds the controls, fetches waybill records from a server
 * page by page and stores them in the local database, from which the result viewer lists them. A
 * day choice, a changed account or a number search starts a chain of requests through sendQuery;
 * onQueryReply stores a page and asks for the next until the chain ends or fails. m_queryNumber
 * marks the current query, so late replies of an older one are dropped. Route details travel on a
 * second connection object with their own counter, while both share one timeout timer.
 */
#include "MonitorWidget.h"

#include "MonitorJsonParse.h"
#include "MonitorResultViewer.h"
#include "MonitorSearchWidget.h"
#include "MonitorTiles.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/ReplyValues.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/DateTimeCouple.h"
#include "common/widgets/InputWidgets.h"
#include "communication/GatewayReply.h"
#include "communication/ListPage.h"
#include "communication/HttpCommObject.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"
#include "print/show_setting.h"

#include <QButtonGroup>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// Among rules of equal weight the last match wins, so :checked stands after :hover and a checked
// button keeps its blue face under the pointer.
const char kDayStyle[] = "QPushButton{background:white;border:none;}QPushButton:hover{border:1px "
                         "solid #1c81db;}QPushButton:checked{background:#1c81db;color:white;"
                         "border:none;}";

QString comboStyle()
{
    return QStringLiteral("QComboBox{background:white;border:1px solid #e5e5e5;padding:3px;"
                          "padding-left:5px;min-width:6em;}QComboBox::drop-down{width:15px;"
                          "border:none;}QComboBox::down-arrow{image:url(:/images/main/"
                          "downArrow.png);}")
           + Styles::comboPopupItems();
}

} // namespace

MonitorWidget::MonitorWidget(DatabaseOperator *db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("MonitorWidget"));
    JsonConfig *config = JsonConfig::instance();
    const QJsonValue host = config->value(QStringLiteral("monitor"), QStringLiteral("host_url"),
                                          JsonConfig::defaultMonitorHostUrl());
    m_monitorUrl = host.isString() ? host.toString() : QString();
    m_pageSize = config->monitorPageSize();
    m_timeoutTimer.setInterval(MonitorRequests::usableTimeout(config->monitorTimeout()));
    // A repeating timer: it goes on firing finishBusyState until a reply handler stops it.
    m_timeoutTimer.setSingleShot(false);
    // buildPage hands m_pageSize and m_db to the result viewer and connects m_timeoutTimer, so it
    // comes after the settings are read.
    buildPage();
}

MonitorWidget::~MonitorWidget() = default;

QPushButton *MonitorWidget::actionButton(const QString &text, const QString &icon, const char *name)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(Styles::outlineButton());
    button->setMinimumSize(76, 30);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

void MonitorWidget::buildPage()
{
    m_forwardButton =
        actionButton(tr("转  寄"), QStringLiteral(":/images/main/forward.png"), "forwardButton");
    m_returnButton =
        actionButton(tr("退  回"), QStringLiteral(":/images/main/sendback.png"), "returnButton");
    m_settingsButton = actionButton(tr("显示设置"), QString(), "settingsButton");
    m_changeLogButton =
        actionButton(tr("变更记录"), QStringLiteral(":/images/main/change.png"), "changeLogButton");
    m_viewPhotosButton = actionButton(tr("查看图片"), QString(), "viewPhotosButton");
    m_downloadPhotosButton = actionButton(tr("下载图片"), QString(), "downloadPhotosButton");
    m_viewPhotosButton->hide();
    m_downloadPhotosButton->hide();
    for (QPushButton *b : {m_forwardButton, m_returnButton, m_changeLogButton})
        b->installEventFilter(this);

    m_searchBox = new MonitorSearchWidget(this);
    m_exportButton = new QPushButton(tr("导出"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setStyleSheet(Styles::outlineButton());
    m_exportButton->setFixedSize(62, 30);

    GlobalData *global = GlobalData::instance();
    // Without an account choice neither widget is created; the layout, the connections and
    // fillAccountComboBox test m_accountCombo for that before using it.
    if (MonitorRequests::hasAccountChoice(global->accountType, global->hasDataPermission(6),
                                          global->hasDataPermission(7))) {
        m_accountLabel = new QLabel(this);
        m_accountLabel->setObjectName(QStringLiteral("accountLabel"));
        m_accountCombo = new BaseComboBox(this);
        m_accountCombo->setObjectName(QStringLiteral("accountCombo"));
        m_accountCombo->setStyleSheet(comboStyle());
    }

    // Date strip.
    auto *dateStrip = new QWidget(this);
    dateStrip->setObjectName(QStringLiteral("SecondWidget"));
    dateStrip->setStyleSheet(QStringLiteral("QWidget#SecondWidget{background:#eeeeee}"));
    dateStrip->setAttribute(Qt::WA_StyledBackground);
    auto *dateRow = new QHBoxLayout(dateStrip);
    dateRow->addWidget(new QLabel(tr("发货时间："), dateStrip));
    // The ids of the day buttons are the day counts themselves, so idClicked hands
    // slotDeliverDaySelected the number of days directly. The apply button joins under 8, a number
    // no day button uses.
    m_dayGroup = new QButtonGroup(this);
    m_dayGroup->setExclusive(true);
    for (int days : {30, 15, 7, 3}) {
        auto *button = new QPushButton(tr("%n 天", nullptr, days), dateStrip);
        button->setObjectName(QStringLiteral("days%1").arg(days));
        button->setCheckable(true);
        button->setStyleSheet(QString::fromLatin1(kDayStyle));
        // Wide enough for the text in every language ("30 days"), with room
        // on either side.
        button->ensurePolished();
        // The button is already polished, so the metrics are those of the text as drawn. A text 30
        // pixels wide keeps the minimum of 62; one of 60 gets 80.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        button->setFixedSize(qMax(62, textWidth + 20), 30);
        button->setChecked(days == 3);
        m_dayGroup->addButton(button, days);
        dateRow->addWidget(button);
    }
    dateRow->addStretch();
    dateRow->addWidget(new QLabel(tr("发货时间："), dateStrip));
    m_startEdit = new DateTimeEditLine(true, dateStrip);
    m_startEdit->setObjectName(QStringLiteral("startDate"));
    m_endEdit = new DateTimeEditLine(false, dateStrip);
    m_endEdit->setObjectName(QStringLiteral("endDate"));
    dateRow->addWidget(m_startEdit);
    dateRow->addWidget(new QLabel(QStringLiteral(" --- "), dateStrip));
    dateRow->addWidget(m_endEdit);
    auto *apply = new QPushButton(tr("确定"), dateStrip);
    apply->setObjectName(QStringLiteral("applyDates"));
    // Checkable, so that in the exclusive group applying typed dates unchecks the day buttons, and
    // checkedId returns 8 when the query is repeated later.
    apply->setCheckable(true);
    apply->setStyleSheet(Styles::outlineButton());
    apply->setMinimumWidth(50);
    apply->setFixedHeight(m_startEdit->sizeHint().height());
    m_dayGroup->addButton(apply, 8);
    dateRow->addWidget(apply);
    m_dateRange = new DateTimeCouple(this);
    m_dateRange->setEditLines(m_startEdit, m_endEdit);
    m_dateRange->setRecentDays(3);

    // Status strip.
    auto *statusStrip = new QWidget(this);
    auto *statusRow = new QHBoxLayout(statusStrip);
    statusRow->setSpacing(1);
    m_statusGroup = new MonitorBtnGroup(this);
    const QStringList titles{tr("已揽收"), tr("运输中"), tr("派送中"), tr("已签收"), tr("异常件")};
    const QStringList icons{"consignee", "transit", "delivery", "signed", "abnormal"};
    // Ids run from 1 while the lists start at 0, so tile 5 takes titles[4] and icons[4]. Id 0 is
    // left free: as m_statusFilter it stands for no status chosen.
    for (int id = 1; id <= 5; ++id) {
        auto *tile = new MonitorStatusWidget(statusStrip);
        tile->setObjectName(QStringLiteral("statusTile%1").arg(id));
        tile->setIcon(QStringLiteral(":/images/monitor/%1.png").arg(icons[id - 1]));
        tile->setTitle(titles[id - 1]);
        tile->popup()->setDatabase(m_db);
        if (id < 5)
            tile->hideDetailButton();
        m_statusGroup->addButton(tile, id);
        statusRow->addWidget(tile);
        m_tiles << tile;
    }

    m_resultViewer = new MonitorResultViewer(m_db, m_pageSize, this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addWidget(m_searchBox);
    top->addStretch();
    if (m_accountCombo) {
        top->addWidget(m_accountLabel);
        top->addWidget(m_accountCombo);
        top->addStretch();
    }
    layout->addLayout(top);
    layout->addWidget(dateStrip);
    layout->addWidget(statusStrip);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    for (QPushButton *b : {m_forwardButton, m_returnButton, m_changeLogButton, m_viewPhotosButton,
                           m_downloadPhotosButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_settingsButton);
    layout->addLayout(buttons);
    layout->addWidget(m_resultViewer);

    connect(m_searchBox, &MonitorSearchWidget::startSearch, this, &MonitorWidget::slotStartSearch);
    connect(m_dayGroup, &QButtonGroup::idClicked, this, &MonitorWidget::slotDeliverDaySelected);
    connect(m_statusGroup, &MonitorBtnGroup::buttonClicked, this,
            &MonitorWidget::slotStatusSelected);
    connect(m_resultViewer, &MonitorResultViewer::pageIndexClicked, this,
            &MonitorWidget::slotPageIndexClicked);
    connect(m_resultViewer, &MonitorResultViewer::queryRoutingDetail, this,
            &MonitorWidget::slotQueryRoutingDetail);
    connect(m_resultViewer, &MonitorResultViewer::sigSortData, this,
            &MonitorWidget::slotSortChanged);
    connect(m_settingsButton, &QPushButton::clicked, this, &MonitorWidget::slotShowSettingclicked);
    // The last tile is number 5, the one with the exception groups; a tile added after it in the
    // loop would take over this connection.
    connect(m_tiles.last(), &MonitorStatusWidget::AbCode, this, &MonitorWidget::slot_readabcode);
    if (m_accountCombo)
        connect(m_accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &MonitorWidget::slot_subComboBox);
    connect(this, &MonitorWidget::searchFinished, m_searchBox,
            &MonitorSearchWidget::slotSearchFinished);

    m_queryComm = new HttpCommObject(this);
    m_routeComm = new HttpCommObject(this);
    connect(m_queryComm, &HttpCommObject::replyReceived, this, &MonitorWidget::onQueryReply);
    connect(m_queryComm, &HttpCommObject::requestFailed, this, &MonitorWidget::onQueryFailed);
    connect(m_routeComm, &HttpCommObject::replyReceived, this, &MonitorWidget::onRouteReply);
    connect(m_routeComm, &HttpCommObject::requestFailed, this, &MonitorWidget::onRouteFailed);
    // The timeout ends the busy display alone: it neither stops the chain nor changes
    // m_queryNumber, so a reply that comes later is still taken.
    connect(&m_timeoutTimer, &QTimer::timeout, this, &MonitorWidget::finishBusyState);
    connectActions();
}

// ---- account choice ----

void MonitorWidget::fillAccountComboBox(const QString &deptCode)
{
    if (!m_accountCombo)
        return;
    GlobalData *global = GlobalData::instance();
    // Clearing and refilling the box would emit currentIndexChanged, and slot_subComboBox would
    // start a query each time.
    const QSignalBlocker blocker(m_accountCombo);
    m_accountCombo->clear();
    // Type 1 is unrestricted by itself, type 2 only with permission 6. Such an account starts on
    // entry 1, the others on entry 0.
    const bool unrestricted =
        global->accountType == 1 || (global->accountType == 2 && global->hasDataPermission(6));
    AccountChoice::fill(m_accountCombo, AccountChoice::items(unrestricted, tr("全部"), tr("本账号"),
                                                             1, global->departments(), deptCode));
    m_accountLabel->show();
    m_accountCombo->show();
    m_accountCombo->setCurrentIndex(unrestricted ? 1 : 0);
    m_accountLabel->setText(tr("账户选择  "));
}

// Reads the choice at the moment of the call, once per page of a date query; number searches are
// sent without these keys.
QJsonObject MonitorWidget::appendAccountKeys() const
{
    MonitorRequests::AccountSelection choice;
    const GlobalData *global = GlobalData::instance();
    choice.accountType = global->accountType;
    choice.mayChooseAll = global->hasDataPermission(6);
    choice.mayChooseOwnDept = global->hasDataPermission(7);
    choice.entry = AccountChoice::current(m_accountCombo);
    return MonitorRequests::accountKeys(choice);
}

// ---- queries ----

void MonitorWidget::queryOnFirstShow()
{
    if (m_firstShown)
        return;
    m_firstShown = true;
    slotDeliverDaySelected(3);
}

// List requests go out here, first sends and retries alike. A request that differs from the last
// in kind, page or body gets the full number of retries; an identical one is a retry and keeps
// what retryQueryPage has left. Without that test a page that keeps failing would be asked for
// without end.
void MonitorWidget::sendQuery(MonitorRequests::Kind kind, int page, const QByteArray &body)
{
    if (kind != MonitorRequests::Kind(m_lastQueryKind) || page != m_lastQueryPage
        || body != m_lastQueryBody) {
        m_queryRetriesLeft = MonitorRequests::kPageRetries;
    }
    m_lastQueryKind = kind;
    m_lastQueryPage = page;
    m_lastQueryBody = body;
    m_queryComm->sendRequest(MonitorRequests::queryUrl(m_monitorUrl, page, m_rowsPerRequest), body,
                             true, true, MonitorRequests::requestTag(m_queryNumber, kind));
}

// Starts a date query from a clean state: counts, results, search text, filter and sort order are
// reset before the first request. The id is a day count, or 8 from the apply button; when
// setRecentDays refuses it, the query ends with an empty list and nothing is sent.
void MonitorWidget::slotDeliverDaySelected(int id)
{
    for (int tile = 1; tile <= 5; ++tile)
        m_statusGroup->setCount(tile, 0);
    m_resultViewer->clearResults();
    m_searchBox->clearText();
    m_pendingNumbers.clear();
    m_totalPages = 0;
    m_statusFilter = 0;
    m_sortClause.clear();
    m_viewPage = 0;
    // A new query: replies of the one before are no longer stored.
    ++m_queryNumber;
    m_withoutNumber = 0;
    m_chainRunning = false;
    // sendQuery compares with this value. Reset to 0, it makes a repeat of the same dates count as
    // a new request with full retries, given that no Kind is 0.
    m_lastQueryKind = 0;
    // The range as of now: one up to China's today stays so past midnight.
    m_dateRange->followToday();
    if (!m_dateRange->setRecentDays(id)) {
        m_resultViewer->queryPage(0, 0, QString(), 0);
        emit searchFinished();
        return;
    }
    // Server pages count from 1, whereas m_viewPage, the page of the local list, counts from 0.
    m_requestPage = 1;
    m_chainRunning = true;
    sendQuery(MonitorRequests::DateRange, m_requestPage,
              MonitorRequests::dateBody(m_dateRange->startDateTime(), m_dateRange->endDateTime(),
                                        appendAccountKeys()));
    m_statusGroup->clearSelection();
    m_resultViewer->resetCheckAll();
    m_timeoutTimer.start();
}

void MonitorWidget::slotStartSearch(const QStringList &numbers)
{
    for (int tile = 1; tile <= 5; ++tile)
        m_statusGroup->setCount(tile, 0);
    m_resultViewer->clearResults();
    m_sortClause.clear();
    m_viewPage = 0;
    m_pendingNumbers = numbers;
    // Empty input means a date query again: with the id of the checked button, or 3 when none is
    // checked and checkedId gives -1.
    if (numbers.isEmpty()) {
        const int checked = m_dayGroup->checkedId();
        slotDeliverDaySelected(checked < 0 ? 3 : checked);
        return;
    }
    m_nextNumberIndex = 0;
    m_statusFilter = 0;
    m_statusTotals = MonitorRequests::StatusTotals();
    m_totalPages = 0;
    m_requestPage = 1;
    ++m_queryNumber;
    m_withoutNumber = 0;
    m_chainRunning = false;
    m_lastQueryKind = 0;
    // Tested after ++m_queryNumber, so that even a refused search drops the replies of the query
    // before it.
    if (numbers.size() > MonitorRequests::kMaxNumbers) {
        m_resultViewer->queryPage(0, 0, QString(), 0);
        m_resultViewer->refreshTotal();
        message_box::information(this, tr("提示"), tr("运单数量超过1000，请调整后再试！"),
                                 tr("确定"));
        emit searchFinished();
        return;
    }
    m_chainRunning = true;
    sendNextNumbers();
    m_statusGroup->clearSelection();
    m_resultViewer->resetCheckAll();
    m_timeoutTimer.start();
}

// Sends the next slice of the numbers as one request and moves the index past it at once. With 45
// numbers and a page size of 20, the calls send 20, 20 and 5. The caller makes sure that numbers
// are left. A retry resends the stored body and does not come through here, so it skips no slice.
void MonitorWidget::sendNextNumbers()
{
    const int k = qMin(m_pageSize, m_pendingNumbers.size() - m_nextNumberIndex);
    const QStringList chunk = m_pendingNumbers.mid(m_nextNumberIndex, k);
    m_nextNumberIndex += k;
    sendQuery(MonitorRequests::NumberSearch, 1, MonitorRequests::numbersBody(chunk));
}

// Saves one page and relists. The viewer is handed no records, just a filter and page 0, so the
// insert has to come before queryPage. It runs once per page, which lets the list grow while the
// chain goes on.
void MonitorWidget::storeAndShow(const QJsonObject &f00Bos)
{
    QList<MonitorRecord> records;
    MonitorJsonParse::instance()->parseRouteList(ListPage::read(f00Bos).lists, records);
    const int before = records.size();
    // Rows without a waybill number are dropped before saving and counted: 20 parsed with 2 empty
    // leaves 18 to store and adds 2 to m_withoutNumber, which is reported when the chain ends.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const MonitorRecord &r) { return r.waybillNo.isEmpty(); }),
                  records.end());
    if (records.size() < before) {
        m_withoutNumber += before - records.size();
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("[响应] %1条数据缺少运单号，未保存").arg(before - records.size()));
    }
    m_db->clearUserFileWriteError();
    const bool stored = m_db->insertMonitorRecords(records);
    m_resultViewer->queryPage(m_statusFilter, 0, QString(), 0);
    if (!stored)
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("查询结果未能保存到本机，列表不完整。")),
                                 tr("确定"));
}

void MonitorWidget::showTotals(const MonitorRequests::StatusTotals &totals)
{
    for (int i = 0; i < 5; ++i)
        m_statusGroup->setCount(i + 1, totals.n[i]);
}

void MonitorWidget::endChain()
{
    m_chainRunning = false;
}

// Handles one page: check, count, store, then ask for the next or end the chain. A malformed or
// incomplete page is not stored; it goes through retryQueryPage like a network failure.
void MonitorWidget::onQueryReply(int tagged, const QByteArray &body)
{
    if (MonitorRequests::tagNumber(tagged) != m_queryNumber)
        return; // a page of a query that a newer one replaced
    m_timeoutTimer.stop();
    const QJsonObject env = MonitorJsonParse::instance()->parseEnvelope(body);
    if (env.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("[响应] JSON数据格式异常."));
        retryQueryPage();
        return;
    }
    const int kind = MonitorRequests::tagKind(tagged);
    const QJsonObject f00Bos = env.value(QLatin1String("f00Bos")).toObject();
    if (kind == MonitorRequests::DateRange ? !MonitorRequests::datePageUsable(f00Bos)
                                           : !MonitorRequests::numberPageUsable(f00Bos)) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("[响应] 第%1页数据不完整，缺少lists或pages").arg(m_requestPage));
        retryQueryPage();
        return;
    }
    bool done = false;
    if (kind == MonitorRequests::NumberSearch) {
        // Totals are added up here, as each reply covers its own slice of the numbers: 3 signed in
        // the first and 2 in the second show 5. The totals of a date page replace the former ones
        // instead.
        m_statusTotals.add(MonitorRequests::readTotals(env));
        showTotals(m_statusTotals);
        storeAndShow(f00Bos);
        if (m_nextNumberIndex < m_pendingNumbers.size()) {
            sendNextNumbers();
        } else {
            endChain();
            done = true;
        }
    } else if (kind == MonitorRequests::DateRange) {
        showTotals(MonitorRequests::readTotals(env));
        const ListPage page = ListPage::read(f00Bos);
        m_totalPages = page.pages;
        storeAndShow(f00Bos);
        // step weighs the page just received against the page number asked for and the rows per
        // request. Next fetches the following page, Last ends the chain normally, EndedEarly ends
        // it as incomplete.
        switch (page.step(m_requestPage, m_rowsPerRequest)) {
        case ListPage::Next:
            ++m_requestPage;
            sendQuery(MonitorRequests::DateRange, m_requestPage,
                      MonitorRequests::dateBody(m_dateRange->startDateTime(),
                                                m_dateRange->endDateTime(), appendAccountKeys()));
            break;
        case ListPage::Last:
            endChain();
            done = true;
            break;
        case ListPage::EndedEarly:
            // The pages the count claims beyond this one never come.
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                       QStringLiteral("[响应] 第%1页没有数据或数据不全，总页数为%2")
                           .arg(m_requestPage)
                           .arg(m_totalPages));
            // m_chainRunning has to be still true here, because endIncomplete shows its message
            // only for a running chain. The return skips the lines below, as endIncomplete
            // refreshes the total and emits searchFinished itself.
            endIncomplete();
            return;
        }
    }
    m_resultViewer->refreshTotal();
    // Goes out after each usable page, not just the last; only done marks the end of the chain.
    emit searchFinished();
    if (done)
        reportLeftOut();
}

void MonitorWidget::reportLeftOut()
{
    if (m_withoutNumber <= 0)
        return;
    message_box::information(this, tr("提示"), listRowsWithoutKeyText(m_withoutNumber),
                             tr("确定"));
}

void MonitorWidget::onQueryFailed(int tagged, const QString &text)
{
    if (MonitorRequests::tagNumber(tagged) != m_queryNumber)
        return;
    m_timeoutTimer.stop();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor, QStringLiteral("网络异常，") + text);
    retryQueryPage();
}

// Takes over after a failed page: waits and sends the same request again while retries are left,
// otherwise gives up through endIncomplete. The callers have stopped the timer, so the pause does
// not count towards the timeout; it starts again with the resend.
void MonitorWidget::retryQueryPage()
{
    if (m_chainRunning && m_queryRetriesLeft > 0) {
        --m_queryRetriesLeft;
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor,
                   QStringLiteral("物流监控数据获取失败，%1毫秒后重试")
                       .arg(MonitorRequests::retryPauseMs()));
        // The number is copied because a new query may start during the pause and raise
        // m_queryNumber; the comparison in the lambda then drops this retry. With the widget as
        // context, the call is cancelled if the widget is destroyed first.
        const int number = m_queryNumber;
        QTimer::singleShot(MonitorRequests::retryPauseMs(), this, [this, number] {
            if (number != m_queryNumber || !m_chainRunning)
                return; // a newer query took over meanwhile
            sendQuery(MonitorRequests::Kind(m_lastQueryKind), m_lastQueryPage, m_lastQueryBody);
            m_timeoutTimer.start();
        });
        return;
    }
    endIncomplete();
}

void MonitorWidget::endIncomplete()
{
    // Remembered before endChain clears it: outside a running chain the busy state ends without
    // the log entry and the message.
    const bool wasRunning = m_chainRunning;
    endChain();
    m_resultViewer->refreshTotal();
    finishBusyState();
    if (!wasRunning)
        return;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
               QStringLiteral("物流监控数据未能全部获取，查询结束"));
    QString text = tr("部分运单数据未能获取，列表不完整，请稍后重新查询！");
    if (m_withoutNumber > 0)
        text += QLatin1Char('\n') + listRowsWithoutKeyText(m_withoutNumber);
    message_box::information(this, tr("提示"), text, tr("确定"));
}

// ---- route detail ----

void MonitorWidget::slotQueryRoutingDetail(const QString &waybillNo)
{
    if (waybillNo.isEmpty())
        return;
    // Each click raises the number, so of several quick clicks only the reply to the last opens a
    // dialog.
    ++m_routeNumber;
    m_routeComm->sendRequest(
        MonitorRequests::routeUrl(m_monitorUrl), MonitorRequests::routeBody(waybillNo), true, true,
        MonitorRequests::requestTag(m_routeNumber, MonitorRequests::RouteDetail));
    m_timeoutTimer.start();
}

void MonitorWidget::onRouteReply(int tagged, const QByteArray &body)
{
    if (MonitorRequests::tagNumber(tagged) != m_routeNumber)
        return; // the route of an earlier click
    // The timer is shared; while a list chain runs it has to go on for that chain.
    if (!m_chainRunning)
        m_timeoutTimer.stop();
    const QJsonObject env = MonitorJsonParse::instance()->parseEnvelope(body);
    if (env.isEmpty()) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("[响应] JSON数据格式异常."));
        emit searchFinished();
        return;
    }
    const QJsonValue list = env.value(QLatin1String("barRecordList"));
    if (list.isArray()) {
        const QString notification = env.value(QLatin1String("notificationMsg")).toString();
        // For an empty array at(0) gives an undefined value, which becomes an empty object and
        // then an empty number, so no dialog opens.
        const QJsonObject first = list.toArray().at(0).toObject();
        const QString number = jsonText(first.value(QLatin1String("waybillNo")));
        const QJsonArray records = first.value(QLatin1String("barRecords")).toArray();
        if (!number.isEmpty()) {
            // Opened after the reply's handling is over: the dialog runs its
            // own event loop, in which the query chain goes on.
            QMetaObject::invokeMethod(
                this,
                [this, number, records, notification] {
                    m_resultViewer->showRoute(number, records, notification);
                },
                Qt::QueuedConnection);
        }
    }
    m_resultViewer->refreshTotal();
    emit searchFinished();
}

void MonitorWidget::onRouteFailed(int tagged, const QString &text)
{
    if (MonitorRequests::tagNumber(tagged) != m_routeNumber)
        return;
    if (!m_chainRunning)
        m_timeoutTimer.stop();
    CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor, QStringLiteral("网络异常，") + text);
    // Route requests are not retried; a failure ends the busy state and leaves the list as it is.
    finishBusyState();
}

void MonitorWidget::finishBusyState()
{
    emit searchFinished();
    MainWindowCalls::stopLoading();
}

// ---- result table commands ----

void MonitorWidget::uncheckAllRows()
{
    // Refused, the rows keep their ticks and the list shows them so.
    refusalChangesNothing(m_db->exec(
        QStringLiteral("update logistics_monitor set select_status = 0 where select_status = 1 ")));
    m_resultViewer->resetCheckAll();
}

void MonitorWidget::slotStatusSelected(int id)
{
    // Comes before the relisting, so that the new list is read after the ticks are cleared in the
    // database.
    uncheckAllRows();
    m_statusFilter = id;
    m_viewPage = 0;
    m_resultViewer->queryPage(m_statusFilter, 0, m_sortClause, 0);
}

void MonitorWidget::slot_readabcode(int group)
{
    // Runs slotStatusSelected(5) at once, as a direct connection within one thread, and so
    // m_statusFilter is 5 when queryPage below narrows the list to the group. Emitted last, it
    // would relist with group 0 and lose the choice.
    emit m_statusGroup->buttonClicked(5);
    uncheckAllRows();
    m_viewPage = 0;
    m_resultViewer->queryPage(m_statusFilter, 0, m_sortClause, group);
}

void MonitorWidget::slotSortChanged(int column, Qt::SortOrder order)
{
    QString field;
    switch (column) {
    case 2:
        field = QStringLiteral("waybill_no");
        break;
    case 11:
        field = QStringLiteral("commit_time");
        break;
    case 12:
        field = QStringLiteral("waybill_status");
        break;
    case 13:
        field = QStringLiteral("current_location");
        break;
    default:
        return;
    }
    // Column 11 in descending order gives "commit_time DESC". The field is one of the fixed names
    // above; a column without a case has already returned, with the former order kept.
    m_sortClause =
        field + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // The page stays where it is. The clause is kept for later page and status changes until a new
    // query clears it.
    m_resultViewer->queryPage(m_statusFilter, uint(m_viewPage), m_sortClause, 0);
}

void MonitorWidget::slotPageIndexClicked(uint page)
{
    m_viewPage = int(page);
    m_resultViewer->queryPage(m_statusFilter, page, m_sortClause, 0);
}

void MonitorWidget::slot_subComboBox(int)
{
    // The account keys are part of the request body, so another account needs the date query sent
    // again rather than a new filter on the stored rows.
    const int checked = m_dayGroup->checkedId();
    slotDeliverDaySelected(checked < 0 ? 3 : checked);
}

void MonitorWidget::slotShowSettingclicked()
{
    show_settingRoute dialog(this, m_db);
    if (dialog.exec() == QDialog::Accepted)
        slotUpdateHide();
}

void MonitorWidget::slotUpdateHide()
{
    // Newly shown columns as wide as when the page was built.
    m_resultViewer->applyColumnFlags(GlobalData::instance()->routeDisplayFlags);
}

// ---- looks ----

bool MonitorWidget::eventFilter(QObject *watched, QEvent *event)
{
    QString normal, highlighted;
    if (watched == m_forwardButton) {
        normal = QStringLiteral(":/images/main/forward.png");
        highlighted = QStringLiteral(":/images/main/forward-select.png");
    } else if (watched == m_returnButton) {
        normal = QStringLiteral(":/images/main/sendback.png");
        highlighted = QStringLiteral(":/images/main/sendback-select.png");
    } else if (watched == m_changeLogButton) {
        normal = QStringLiteral(":/images/main/change.png");
        highlighted = QStringLiteral(":/images/main/change-select.png");
    }
    // An empty path marks an object that is not one of the three buttons. The cast holds because
    // watched was matched to one of them.
    if (!normal.isEmpty()) {
        auto *button = static_cast<QPushButton *>(watched);
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonRelease:
            button->setIcon(QIcon(highlighted));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Leave:
            button->setIcon(QIcon(normal));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    // A QWidget subclass with its own paintEvent has to draw its style sheet background through
    // the style like this, or it would not show.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(240, 220, 230));
    // With a one-pixel pen drawRect covers one pixel more than the given size: at width 100 the
    // sides fall on columns 1 and 99, the latter being the last one visible.
    painter.drawRect(1, 1, width() - 2, height() - 2);
    QWidget::paintEvent(event);
}
