#include "MainWindow.h"

#include "CloudTemplates.h"
#include "HourlyPurge.h"
#include "NewbieGuide.h"
#include "ReferenceHandlers.h"
#include "StartupDownloads.h"
#include "UpdateSwap.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "assistance/AssistDialog.h"
#include "assistance/feedbackwdt.h"
#include "CManager.h"
#include "common/widgets/TitleBarWidget.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/OrderJobRunner.h"
#include "login/UpdateCheck.h"
#include "print/PrintTheDelivery.h"
#include "monitor/MonitorWidget.h"
#include "settings/AccountInfoWidget.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/cards/card_number_manager.h"
#include "settings/importtemplate/template_import.h"
#include "settings/printtemplate/TemplatePrintBill.h"
#include "tool/ToolWidget.h"
#include "widgets/pickers/AddressPickerBase.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

DatabaseOperator *g_dbOperator = nullptr;

MainWindow::MainWindow(DatabaseOperator *db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/main/logo.ico")));
    setObjectName(QStringLiteral("MainWindow"));

    ReferenceHandlers::initPayMethods();
    g_dbOperator = db;
    setAddressBookDatabase(db); // the address-book pickers read it

    sUserInfo user;
    if (db)
        db->loadCurrentUser(user);
    g_sessionToken = user.token;

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    GlobalData::instance()->mainWindow = this;

    m_loading = new WaitLoadingWidget(this);
    m_loading->hide();
    m_hooks.stopLoading = [this] { slot_stopLoading(); };

    // The purge deletes off the GUI thread under the overlay, with its share
    // done on the progress bar. An overlay that was up already (the start-up
    // downloads) stays for what put it up.
    m_purgeRunner = new OrderJobRunner(this);
    connect(m_purgeRunner, &OrderJobRunner::started, this, [this] {
        m_purgeShowedOverlay = m_loading->isHidden();
        slot_startLoading();
        slot_setProgressBarValue(1, 0);
    });
    connect(m_purgeRunner, &OrderJobRunner::progress, this, [this](int value, int maximum) {
        // What put the overlay up before may have taken it down meanwhile.
        if (m_loading->isHidden()) {
            m_purgeShowedOverlay = true;
            slot_startLoading();
        }
        slot_setProgressBarValue(maximum, value);
    });
    connect(m_purgeRunner, &OrderJobRunner::settled, this, [this] {
        if (m_purgeShowedOverlay)
            slot_stopLoading();
        else
            m_loading->progressBar->hide();
    });

    // The first purge runs once the window is on the screen (showEvent).
    m_purgeTimer = new QTimer(this);
    connect(m_purgeTimer, &QTimer::timeout, this, &MainWindow::slot_deleteOrderSevenDays);
    m_purgeTimer->start(kPurgeIntervalMs);

    m_request = new HttpCommObject(this);
    connect(m_request, &HttpCommObject::replyReceived, this, &MainWindow::slot_networkFinished);
    connect(m_request, &HttpCommObject::netWorkError, this, &MainWindow::slot_networkError);

    m_initThread = new InitThread(this);
    connect(m_initThread, &InitThread::initFinishFinished, this, &MainWindow::slot_initThreadFinished);
    connect(m_initThread, &QThread::finished, this, &MainWindow::slot_initFinished);

    m_titleBar = new TitleBarWidget(this, this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setStyleSheet(QStringLiteral("QWidget#titleBar{background-color:rgb(14,127,222);}"));
    m_titleBar->setAccountName(GlobalData::instance()->userName());
    connect(m_titleBar, &TitleBarWidget::buttonClicked, this, &MainWindow::slot_changedWidget);
    connect(m_titleBar, &TitleBarWidget::userLogout, this, &MainWindow::userLogout);
    connect(m_titleBar, &TitleBarWidget::minimizeRequested, this, &MainWindow::slot_showMin);
    connect(m_titleBar, &TitleBarWidget::maximizeRequested, this, &MainWindow::showDialog);
    connect(m_titleBar, &TitleBarWidget::closeRequested, this, &MainWindow::slot_close);
    connect(m_titleBar, &TitleBarWidget::assistRequested, this, &MainWindow::showAssistDialog);
    m_titleBar->setFixedHeight(105);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    m_stack->setMinimumHeight(575);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_stack);

    // The delivery page, with the busy overlay whose bar its submit replies
    // advance. The other pages arrive with their own subsystems; until then
    // each is an empty frame under the name the rest of the program looks for.
    // The page is built inside the stack: moving a built tree of that size
    // into it would style every widget of it a second time.
    auto *delivery = new PrintTheDelivery(db, this, m_stack);
    delivery->setBusyOverlay(m_loading);
    m_deliveryPage = delivery;
    connect(delivery, &PrintTheDelivery::gotoAddressWidget, this, &MainWindow::slot_showAddressWidget);
    connect(delivery, &PrintTheDelivery::gotoPrintWidget, this, &MainWindow::slot_showTemplateBillWidget);
    connect(delivery, &PrintTheDelivery::showImportTemplate, this, &MainWindow::slot_showImTemplateWidget);
    m_hooks.refreshDelivery = [delivery] { delivery->refreshCount(); };
    m_hooks.fillDeliveryAccounts = [delivery](const QString &code) { delivery->fillAccountCombo(code); };
    m_hooks.reloadProvinceGroups = [delivery] { delivery->slot_groupProvinceGetData(); };
    // The settings page is not on the screen at start and is the costliest
    // to build: it takes its place between Delivery and Monitor when first
    // needed (settingsPage()).
    const auto settings = [this] { return static_cast<SettingsWidget *>(settingsPage()); };
    m_hooks.showSenderAddressBook = [settings] { settings()->slot_addr_book_send(); };
    m_hooks.showImportTemplates = [settings] { settings()->slot_template_import(); };
    m_hooks.showPrintTemplates = [settings] { settings()->slot_template_print_bill(); };
    m_hooks.showMonthlyCards = [settings] { settings()->slot_manager_monthly(); };
    m_hooks.refreshDepartments = [this](const QString &code) {
        callOnSettingsPage([this, code] {
            static_cast<SettingsWidget *>(m_settingsPage)->refreshDepartments(code);
        });
    };
    // The monitor and tool pages are not on the screen at start either: they
    // are built after the window's first frame, or when first asked for.
    const auto monitor = [this] { return static_cast<MonitorWidget *>(monitorPage()); };
    m_hooks.monitorFirstShow = [monitor] { monitor()->queryOnFirstShow(); };
    m_hooks.fillMonitorAccounts = [monitor](const QString &code) {
        monitor()->fillAccountComboBox(code);
    };
    const auto tools = [this] { return static_cast<ToolWidget *>(toolPage()); };
    m_hooks.refreshToolPages = [tools] { tools()->refreshToolPages(); };
    m_hooks.clearChildCountInput = [tools] { tools()->clearChildCount(); };
    m_stack->addWidget(m_deliveryPage);
    m_stack->setCurrentWidget(m_deliveryPage);

    startInitThread();
}

MainWindow::~MainWindow()
{
    if (m_initThread) {
        m_initThread->stop();
        m_initThread->wait();
    }
    if (GlobalData::instance()->mainWindow == this)
        GlobalData::instance()->mainWindow = nullptr;
    if (addressBookDatabase() == m_db)
        setAddressBookDatabase(nullptr);
}

void MainWindow::endSession()
{
    m_purgeTimer->stop();
    m_purgeRunner->stop();
    if (auto *delivery = qobject_cast<PrintTheDelivery *>(m_deliveryPage))
        delivery->endWork();
}

namespace {

// The pages the settings page hosts from libraries above its own. Pages of
// areas still to come stay empty frames there.
void registerSettingsPages()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerAddressBookPages();
    registerImportTemplatePage();
    SettingsPageFactory::setFactory(SettingsPageFactory::MonthlyCards,
                                    [](DatabaseOperator *database, QWidget *parent) -> QWidget * {
                                        return new card_number_manager(database, parent);
                                    });
    SettingsPageFactory::setFactory(SettingsPageFactory::PrintTemplates,
                                    [](DatabaseOperator *database, QWidget *parent) -> QWidget * {
                                        auto *page = new TemplatePrintBill(database, parent);
                                        page->initTable();
                                        return page;
                                    });
}

// The account page of the settings page, if there is one.
AccountInfoWidget *accountPageOf(QWidget *settingsPage)
{
    auto *settings = qobject_cast<SettingsWidget *>(settingsPage);
    return settings ? settings->accountPage() : nullptr;
}

} // namespace

QWidget *MainWindow::makeSettingsPage()
{
    registerSettingsPages();
    auto *settings = new SettingsWidget(m_db, this);
    settings->setObjectName(QStringLiteral("SettingsWidget"));
    connect(settings, &SettingsWidget::userLogout, this, &MainWindow::userLogout);
    // While the start-up downloads read the business configuration, the
    // account page waits for them instead of reading it a second time.
    AccountInfoWidget *account = settings->accountPage();
    if (account && !m_startupDownloadsDone)
        account->setBusinessConfigPending(true);
    return settings;
}

// The pages keep their order in the stack (delivery, settings, monitor,
// tools) whichever is built first.
void MainWindow::insertPage(QWidget *page)
{
    int index = 0;
    for (QWidget *before : {m_deliveryPage, m_settingsPage, m_monitorPage, m_toolPage}) {
        if (before == page)
            break;
        if (before && m_stack->indexOf(before) >= 0)
            ++index;
    }
    m_stack->insertWidget(index, page);
}

QWidget *MainWindow::monitorPage()
{
    if (!m_monitorPage) {
        m_monitorPage = new MonitorWidget(m_db, m_stack);
        m_monitorPage->setStyleSheet(QStringLiteral("QWidget#MonitorWidget{background:white;}"));
        insertPage(m_monitorPage);
    }
    return m_monitorPage;
}

QWidget *MainWindow::toolPage()
{
    if (!m_toolPage) {
        m_toolPage = new ToolWidget(m_db, m_stack);
        insertPage(m_toolPage);
    }
    return m_toolPage;
}

void MainWindow::setSizeLimits()
{
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setMinimumSize(1024, 680);
    setMaximumSize(1920, 1080);
}

QWidget *MainWindow::settingsPage()
{
    if (!m_settingsPage) {
        m_settingsPage = makeSettingsPage();
        insertPage(m_settingsPage);
        // What arrived for the page before it existed, in arrival order.
        const QList<std::function<void()>> calls = std::exchange(m_settingsPageCalls, {});
        for (const std::function<void()> &call : calls) {
            if (GlobalData::instance()->mainWindow == this)
                call();
        }
    }
    return m_settingsPage;
}

void MainWindow::callOnSettingsPage(std::function<void()> call)
{
    if (m_settingsPage)
        call();
    else
        m_settingsPageCalls.append(std::move(call));
}

QWidget *MainWindow::makePage(const QString &objectName)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("QWidget#%1{background:white;}").arg(objectName));
    return page;
}

// ---- start-up downloads ----

void MainWindow::startInitThread()
{
    slot_startLoading();
    m_startupUrls.clear();
    m_startupBodies.clear();
    buildStartupRequests();
    m_initThread->addRequests(m_startupUrls, m_startupBodies);
    // The replies wait for the window's first frame anyway: a window on its
    // way to the screen starts the downloads once that frame is drawn
    // (eventFilter), instead of drawing it beside them; one not shown starts
    // them once the events already queued are handled.
    callWhenIdle([this] {
        if (!waitingForFirstFrame())
            startDownloads();
    });
}

void MainWindow::startDownloads()
{
    if (m_startupDownloadsStarted)
        return;
    m_startupDownloadsStarted = true;
    m_initThread->start(QThread::InheritPriority);
}

void MainWindow::buildStartupRequests()
{
    StartupDownloads::buildRequests(m_db, m_startupUrls, m_startupBodies);
}

void MainWindow::requestCloudTemplates()
{
    CloudTemplates::request(m_db, m_startupUrls, m_startupBodies);
}

// Start-up replies that arrive before the window's first frame wait for it:
// storing them would keep the window off the screen.
void MainWindow::slot_initThreadFinished(const QByteArray &body, InitThread::InitThread_Task task)
{
    callAfterFirstFrame([this, body, task] { handleInitReply(body, task); });
}

void MainWindow::handleInitReply(const QByteArray &body, InitThread::InitThread_Task task)
{
    // After a logout or a session loss this window lives on until its
    // deletion; a late reply of its start-up thread belongs to the ended
    // session and must not reach the next session's data or user file.
    if (GlobalData::instance()->mainWindow != this)
        return;
    const GatewayReply reply = GatewayReply::read(body);
    switch (task) {
    case InitThread::Task_BusinessTypes:
        replyBusinessTypes(reply);
        break;
    case InitThread::Task_ExtraCards:
        replyExtraCards(reply);
        break;
    case InitThread::Task_CommitErrorTY:
    case InitThread::Task_ImportErrorTY:
    case InitThread::Task_CommitErrorOUT:
    case InitThread::Task_ImportErrorOUT:
        replyErrorWorkbook(reply, task);
        break;
    case InitThread::Task_ImportTemplates:
        callOnSettingsPage([body] { GlobalData::instance()->forwardImportTemplates(body); });
        break;
    case InitThread::Task_MonthlyCards:
        replyMonthlyCards(body);
        break;
    case InitThread::Task_AddressBook:
        GlobalData::instance()->setAddressBookReply(body);
        break;
    case InitThread::Task_PrintTemplates:
        callOnSettingsPage([envelope = reply.envelope] {
            GlobalData::instance()->forwardPrintTemplates(envelope);
        });
        break;
    case InitThread::Task_HsrAuthorizations:
        replyHsrAuthorizations(body);
        break;
    case InitThread::Task_HsrDeadlines:
        replyHsrDeadlines(body);
        break;
    case InitThread::Task_BusinessConfig:
        replyBusinessConfig(body);
        break;
    case InitThread::Task_Departments:
        replyDepartments(body);
        break;
    case InitThread::Task_WarmZones:
        replyWarmZones(body);
        break;
    case InitThread::Task_Countries:
        replyCountries(body);
        break;
    case InitThread::Task_Currencies:
        replyCurrencies(body);
        break;
    case InitThread::Task_CloudTemplates:
        replyCloudTemplates(body);
        break;
    case InitThread::Task_DefaultOrderSettings:
        replyDefaultOrderSettings(reply);
        break;
    default:
        break;
    }
}

void MainWindow::slot_initFinished()
{
    if (waitingForFirstFrame()) {
        callAfterFirstFrame([this] { slot_initFinished(); });
        return;
    }
    m_startupDownloadsDone = true;
    slot_stopLoading();
    // Whatever became of the business configuration's download, the account
    // page waits no longer.
    if (AccountInfoWidget *account = accountPageOf(m_settingsPage))
        account->setBusinessConfigPending(false);
}

void MainWindow::replyBusinessTypes(const GatewayReply &reply)
{
    tellListNotStored(ReferenceHandlers::replyBusinessTypes(m_db, reply, m_hooks));
}

void MainWindow::replyDepartments(const QByteArray &body)
{
    ReferenceHandlers::replyDepartments(m_db, body, m_hooks, this);
}

void MainWindow::replyCountries(const QByteArray &body)
{
    ReferenceHandlers::replyCountries(body);
}

void MainWindow::replyCurrencies(const QByteArray &body)
{
    ReferenceHandlers::replyCurrencies(body);
}

void MainWindow::replyWarmZones(const QByteArray &body)
{
    tellListNotStored(ReferenceHandlers::replyWarmZones(m_db, body));
}

void MainWindow::replyMonthlyCards(const QByteArray &body)
{
    tellListNotStored(ReferenceHandlers::replyMonthlyCards(m_db, body));
}

void MainWindow::replyHsrAuthorizations(const QByteArray &body)
{
    tellListNotStored(ReferenceHandlers::replyHsrAuthorizations(m_db, body));
}

void MainWindow::replyHsrDeadlines(const QByteArray &body)
{
    tellListNotStored(ReferenceHandlers::replyHsrDeadlines(m_db, body));
}

// A downloaded list the file did not take: told once a session for the
// lists the session reads from the file and once for those it holds as
// downloaded, where the clerk is; the file keeps the list it had and the
// next login downloads it again.
void MainWindow::tellListNotStored(const ReferenceHandlers::NotStored &notStored)
{
    const int told = 1 << int(notStored.inUse);
    if (notStored.isEmpty() || (m_listNotStoredTold & told))
        return;
    m_listNotStoredTold |= told;
    message_box::information(this, tr("提示"), ReferenceHandlers::notStoredMessage(notStored),
                             tr("确定"));
}

void MainWindow::replyErrorWorkbook(const GatewayReply &reply, InitThread::InitThread_Task task)
{
    StartupDownloads::replyErrorWorkbook(reply, task, this);
}

void MainWindow::replyExtraCards(const GatewayReply &reply)
{
    StartupDownloads::replyExtraCards(reply);
}

void MainWindow::replyBusinessConfig(const QByteArray &body)
{
    StartupDownloads::replyBusinessConfig(body, m_hooks);
    if (AccountInfoWidget *account = accountPageOf(m_settingsPage))
        account->setBusinessConfigPending(false);
}

void MainWindow::replyDefaultOrderSettings(const GatewayReply &reply)
{
    StartupDownloads::replyDefaultOrderSettings(m_db, reply);
}

void MainWindow::replyCloudTemplates(const QByteArray &body)
{
    CloudTemplates::handleReply(m_db, body);
}

void MainWindow::slot_networkFinished(int kind, const QByteArray &body)
{
    // The kind is the one the reply's request was sent with.
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.saysNothing() && kind == 1)
        replyBusinessTypes(reply);
}

void MainWindow::slot_networkError(const QString &)
{
    slot_stopLoading();
}

// ---- purge and exit ----

void MainWindow::slot_deleteOrderSevenDays()
{
    // Not inside a print run or a submission: it would take their orders.
    // The order list then shows what is left.
    QPointer<MainWindow> window(this);
    HourlyPurge::request(m_db, m_purgeRunner, [window] {
        if (auto *delivery =
                qobject_cast<PrintTheDelivery *>(window ? window->m_deliveryPage : nullptr))
            delivery->refreshCount();
    });
}

void MainWindow::applySilentUpgrade()
{
    UpdateSwap::applyDownloaded();
}

void MainWindow::slot_close()
{
    GlobalData *data = GlobalData::instance();
    if (data->isAddressBookThreadRunning()) {
        if (message_box::question(this, tr("提示"), tr("后台正在处理任务中，请您确定是否退出程序？"),
                                  tr("取消"), tr("确定"))
            != 1)
            return;
        data->stopAddressBookThreads();
    }
    if (message_box::question(this, tr("提示"), tr("确定退出程序？"), tr("取消"), tr("确定")) == 1)
        close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    if (GlobalData::instance()->isBackgroundSyncRunning()
        && message_box::question(this, tr("警告"), tr("后台数据正在同步中，确定要继续退出吗？！"),
                                 tr("取消"), tr("确定"))
               != 1) {
        event->ignore();
        return;
    }
    m_exiting = true;
    event->accept();
    applySilentUpgrade();
    UpdateSwap::requestQuit();
}

// ---- pages ----

void MainWindow::slot_showMin()
{
    if (!isMinimized())
        showMinimized();
}

void MainWindow::slot_changedWidget(const QString &page)
{
    QWidget *current = m_stack->currentWidget();
    if (page == QLatin1String("Delivery")) {
        if (current == m_deliveryPage)
            return;
        m_stack->setCurrentWidget(m_deliveryPage);
        PageHooks::call(m_hooks.refreshDelivery);
    } else if (page == QLatin1String("Settings")) {
        if (current && current == m_settingsPage)
            return;
        m_stack->setCurrentWidget(settingsPage());
    } else if (page == QLatin1String("Monitor")) {
        if (current && current == m_monitorPage)
            return;
        m_stack->setCurrentWidget(monitorPage());
        PageHooks::call(m_hooks.monitorFirstShow);
    } else if (page == QLatin1String("Tool")) {
        if (current && current == m_toolPage)
            return;
        PageHooks::call(m_hooks.refreshToolPages);
        PageHooks::call(m_hooks.clearChildCountInput);
        m_stack->setCurrentWidget(toolPage());
    }
}

void MainWindow::showSettingsPage()
{
    m_stack->setCurrentWidget(settingsPage());
    m_titleBar->setCurrentTab(TitleBarWidget::SettingsTab);
}

void MainWindow::slot_showAddressWidget()
{
    showSettingsPage();
    PageHooks::call(m_hooks.showSenderAddressBook);
}

void MainWindow::slot_showImTemplateWidget()
{
    showSettingsPage();
    PageHooks::call(m_hooks.showImportTemplates);
}

void MainWindow::slot_monthlyCard()
{
    showSettingsPage();
    PageHooks::call(m_hooks.showMonthlyCards);
}

void MainWindow::slot_showTemplateBillWidget()
{
    showSettingsPage();
    PageHooks::call(m_hooks.showPrintTemplates);
    if (m_guide) {
        showMaximized();
        // Called from the guide's own signal: it goes once that has returned.
        m_guide->deleteLater();
        m_guide = nullptr;
    }
}

void MainWindow::showNewbieGuide()
{
    if (m_guide)
        return;
    m_guide = new NewbieGuide(this);
    connect(m_guide.data(), &NewbieGuide::signalLoop, this, &MainWindow::slot_showTemplateBillWidget);
    m_guide->resize(width(), height());
    m_guide->init();
    m_guide->setAttribute(Qt::WA_DeleteOnClose);
    m_guide->show();
    m_guide->raise();
}

// ---- overlay ----

void MainWindow::slot_startLoading()
{
    m_loading->pictureLabel->setVisible(true);
    m_loading->textLabel->setVisible(true);
    m_loading->resize(size());
    m_loading->show();
    m_loading->raise();
    m_loading->startAnimation();
}

void MainWindow::slot_stopLoading()
{
    m_loading->progressBar->hide();
    m_loading->hide();
    m_loading->stopAnimation();
}

void MainWindow::slot_startBackground()
{
    m_loading->pictureLabel->hide();
    m_loading->textLabel->hide();
    m_loading->progressBar->hide();
    m_loading->resize(size());
    m_loading->show();
    m_loading->raise();
    m_loading->stopAnimation();
}

void MainWindow::slot_setProgressBarValue(int total, int done)
{
    m_loading->progressBar->setVisible(true);
    m_loading->progressBar->setRange(0, total);
    m_loading->progressBar->setValue(done);
}

// ---- window state and frame ----

void MainWindow::showDialog(bool)
{
    if (isMaximized()) {
        m_titleBar->maximizeButton()->setIcon(QIcon(QStringLiteral(":/images//main/max_main.png")));
        showNormal();
    } else if (windowState() == Qt::WindowNoState) {
        m_titleBar->maximizeButton()->setIcon(QIcon(QStringLiteral(":/images//main/reback_wind.png")));
        showMaximized();
    }
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_titleBar->geometry().contains(event->pos())) {
        m_dragging = true;
        m_dragOffset = event->pos();
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && event->buttons() != Qt::NoButton && !isMaximized()) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_titleBar->geometry().contains(event->pos()) && !m_guide)
        showDialog(true);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int w = width() - 1;
    const int h = height() - 1;
    painter.drawLine(1, 1, w, 1);
    painter.drawLine(1, 0, 1, h);
    painter.drawLine(1, h, w, h);
    painter.drawLine(w, h, w, 0);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstPurgeQueued && windowHandle())
        windowHandle()->installEventFilter(this);
}

// The first purge waits for the window's first exposure and runs after the
// frame that exposure paints and after whatever else already waits (the
// frame's own paint requests, replies): the rows it removes are not shown,
// and the window need not wait for the database. Before it: the start of
// the start-up downloads, the monitor and tool pages, the start-up replies
// held for the frame; the settings page, not shown at start, comes last.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_firstPurgeQueued && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        m_firstPurgeQueued = true;
        watched->removeEventFilter(this);
        m_firstFrameCallsQueued = true;
        callWhenIdle([this] { startDownloads(); });
        // The pages not shown at start come first: they are built as they
        // would have been with the window, before any start-up reply.
        callWhenIdle([this] {
            if (GlobalData::instance()->mainWindow == this) {
                monitorPage();
                toolPage();
            }
        });
        callWhenIdle([this] {
            m_firstFrameCallsQueued = false;
            const QList<std::function<void()>> calls = std::exchange(m_firstFrameCalls, {});
            for (const std::function<void()> &call : calls)
                call();
        });
        callWhenIdle([this] { slot_deleteOrderSevenDays(); });
        callWhenIdle([this] {
            if (GlobalData::instance()->mainWindow == this)
                settingsPage();
        });
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// A call posted to the window behind every event already waiting.
class IdleCall : public QEvent
{
public:
    explicit IdleCall(std::function<void()> call) : QEvent(type()), m_call(std::move(call)) {}
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    void run() const { m_call(); }

private:
    std::function<void()> m_call;
};
} // namespace

// From the window's show until the calls queued behind its first frame run.
bool MainWindow::waitingForFirstFrame() const
{
    return (isVisible() && !m_firstPurgeQueued) || m_firstFrameCallsQueued;
}

void MainWindow::callAfterFirstFrame(std::function<void()> call)
{
    if (waitingForFirstFrame())
        m_firstFrameCalls.append(std::move(call));
    else
        call();
}

void MainWindow::callWhenIdle(std::function<void()> call)
{
    // Dropped with the window if it goes first.
    QCoreApplication::postEvent(this, new IdleCall(std::move(call)), Qt::LowEventPriority);
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == IdleCall::type()) {
        static_cast<IdleCall *>(event)->run();
        return true;
    }
    return QWidget::event(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    m_loading->resize(size());
    if (m_guide)
        m_guide->resize(size());
    QWidget::resizeEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_titleBar->retranslateUi();
        return;
    }
    if (event->type() == QEvent::WindowStateChange)
        return;
    QWidget::changeEvent(event);
}

void MainWindow::showAssistDialog()
{
    // A new dialog on every click, with the title bar as parent; gone once it closes.
    CManager::finishRegionTable(); // read after the first frame
    FeedbackWdt::setRegionTree(&g_regionTable);
    QPointer<AssistDialog> dialog = new AssistDialog(m_db, m_titleBar);
    dialog->exec();
    delete dialog.data();
}
