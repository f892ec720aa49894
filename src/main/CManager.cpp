#include "CManager.h"

#include "MainWindow.h"
#include "UpdateSwap.h"
#include "WaitWindow.h"
#include "statistical_commit.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/message_box.h"
#include "communication/HttpCommObject.h"
#include "communication/NetworkSecurity.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseKeys.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "database/StoredLanguage.h"
#include "database/SysSettingsRecord.h"
#include "database/UserInfo.h"
#include "login/LoginPictures.h"
#include "login/LoginWidget.h"
#include "login/ProxySettings.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/sqlcipher/SqlCipherKeys.h"
#include "printer/CPrintCountsProcesser.h"
#include "printer/PrintCountBatch.h"
#include "printer/PrintCountPost.h"
#include "printer/PrintJobWatch.h"
#include "printer/PrintRunPlan.h"
#include "printer/UnbookedPrints.h"
#include "settings/addressbook/Controller.h"
#include "tool/IdPictureHolds.h"
#include "tool/PullSignback_controller.h"
#include "widgets/address/AddressParser.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLayout>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QPushButton>
#include <QWidget>
#include <QtConcurrentRun>

#include <memory>
#include <utility>

RegionTable g_regionTable;

namespace {

const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
constexpr quint32 kSessionTakeoverLimitSecs = 86401;

QString regionTablePath()
{
    return AppPaths::appDir() + QStringLiteral("/pcd.csv");
}

// The rows of "pcd.csv", or why it could not be read.
struct RegionTableRead
{
    RegionTable table;
    QString error;
    bool ok = false;
};

RegionTableRead readRegionTable(const QString &path)
{
    RegionTableRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        read.error = file.errorString();
        return read;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        if (fields.size() < 3)
            continue;
        read.table[fields.at(0)][fields.at(1)].append(fields.at(2));
    }
    read.ok = true;
    return read;
}

void applyRegionTable(const RegionTableRead &read)
{
    if (!read.ok) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("初始化省市区数据失败，错误： ") + read.error);
        return;
    }
    g_regionTable = read.table;
}

// The region table read on a worker thread while the program starts.
struct PendingRegionTable
{
    QString path;
    QFuture<RegionTableRead> read;
};

PendingRegionTable &pendingRegionTable()
{
    static PendingRegionTable pending;
    return pending;
}

// The system's fonts read on a worker thread while the program starts.
QFuture<void> &fontDatabaseRead()
{
    static QFuture<void> read;
    return read;
}

// The city base data read on a worker thread after the first main window.
struct AddressDataRead
{
    bool started = false;
    QFuture<void> read;
};

AddressDataRead &addressDataRead()
{
    static AddressDataRead pending;
    return pending;
}

} // namespace

CManager *CManager::instance()
{
    static CManager *manager = new CManager;
    return manager;
}

CManager::CManager()
{
    // Reports of an ended session reach the manager on the GUI thread, also
    // when a request thread makes them.
    connect(SessionEvents::instance(), &SessionEvents::sessionInvalid, this,
            &CManager::endSessionWhenIdle, Qt::QueuedConnection);
}

CManager::~CManager()
{
    shutdown();
}

void CManager::prepareStart()
{
    // Qt's font database reads the system's fonts once, under its own lock,
    // here on a worker while the GUI thread opens the log and the system
    // files (see waitForFontDatabase()).
    fontDatabaseRead() = QtConcurrent::run([] { QFontDatabase().families(); });
    const QString key = DatabaseKeys::databaseKey();
    for (const char *file : {"/UserConfig.db", "/SysConfig.db"})
        SqlCipherKeys::prepare(AppPaths::appDir() + QLatin1String(file), key);
    NetworkSecurity::prepare();
    LoginPictures::preload();
}

bool CManager::regionTableReadPending()
{
    return !pendingRegionTable().path.isEmpty();
}

void CManager::waitForFontDatabase()
{
    fontDatabaseRead().waitForFinished();
}

bool CManager::init()
{
    if (!ClientLog::openLogFile(AppPaths::appDir() + QStringLiteral("/NQPClient.log"))) {
        loadStoredTranslation();
        m_errorText =
            tr("初始化日志失败，请联系系统管理员放开捷寄客户端安装目录读写权限后再启动！");
        return false;
    }

    m_database = new DatabaseOperator(this);
    if (!m_database->openUserConfigDatabase() || !m_database->openSystemDatabase()) {
        // Told in the clerk's language, read from the file as it lies: the
        // disk may have no room for what an open writes.
        loadStoredTranslation();
        // A full disk, or a file another program holds, is no fault of the installation: the
        // clerk frees space or waits.
        const QString reason = m_database->lastOpenRefusal();
        m_errorText = !reason.isEmpty()
                          ? reason
                          : tr("初始化系统配置出错，请尝试卸载捷寄客户端后重新安装使用！");
        return false;
    }

    // Nothing of a session exists before the first login.
    SessionEvents::instance()->setSessionActive(false);
    loadTranslation();
    applyProxySettings();

    m_uploadTimer = new QTimer;
    connect(m_uploadTimer, &QTimer::timeout, this, &CManager::onTimeout);
    m_uploadTimer->setInterval(kUploadIntervalMs);
    m_uploadTimer->start();

    if (m_beforeLoginDialog)
        m_beforeLoginDialog();
    m_loginWidget = new LoginWidget(m_database);
    if (runLogin() != 1)
        return false;
    afterLogin();

    m_userDatabaseExisted = userDatabaseExists(stringMd5Hex(m_loginWidget->loggedInUserName()));
    if (!m_database->openUserDatabase(m_loginWidget->loggedInUserName())) {
        m_errorText = userFileOpenFailureText();
        return false;
    }
    createMainWindow();
    readRegionTableAfterFirstFrame();
    readAddressDataAfterFirstFrame();
    showAnnouncement();

    // Usage events go to the user's file; the statistics upload runs once
    // per process (from the first session's workers on) and lives until the
    // manager shuts down.
    m_database->attachStatisticalRecorder();
    new statistical_commit(m_database, this);
    startSessionWorkersAfterFirstFrame();
    SessionEvents::instance()->setSessionActive(true);
    return true;
}

QString CManager::userFileOpenFailureText() const
{
    const QString text = tr("初始用户配置出错。");
    // Why, where the store said: a full disk, a file another program holds, a read-only file.
    const QString reason = m_database ? m_database->lastOpenRefusal() : QString();
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

void CManager::loadTranslation()
{
    SysSettingsRecord settings;
    if (!m_database->loadSysSettings(settings))
        return;
    installTranslation(settings.sys_language.toInt());
}

void CManager::loadStoredTranslation()
{
    const int language = StoredLanguage::read(AppPaths::appDir() + QStringLiteral("/SysConfig.db"),
                                              DatabaseKeys::databaseKey());
    if (language >= 0)
        installTranslation(language);
}

void CManager::installTranslation(int language)
{
    GlobalData::instance()->language = language;
    QString file;
    if (language == GlobalData::Language_TraditionalChinese)
        file = QStringLiteral("/zh_ch.qm");
    else if (language == GlobalData::Language_English)
        file = QStringLiteral("/en_us.qm");
    if (file.isEmpty())
        return;
    auto *translator = new QTranslator(this);
    if (translator->load(AppPaths::appDir() + file))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void CManager::applyProxySettings()
{
    ProxySettings::applyStored(m_database);
}

int CManager::runLogin()
{
    return m_loginRunner ? m_loginRunner(m_loginWidget) : m_loginWidget->exec();
}

// The notice that follows a login, and the login time of the new session.
void CManager::afterLogin()
{
    const GlobalData *data = GlobalData::instance();
    if (data->accountUpgraded || data->resetPwdFlag() == QLatin1String("2"))
        m_loginWidget->showAccountUpgradeNotice();
    // The main window that follows reuses the memory of the dialog's window.
    m_loginWidget->releaseWindow();

    sUserInfo user;
    m_loginTime = m_database->loadCurrentUser(user) ? user.login_time : QString();
}

// The login's announcement stays on top of every window and blocks nothing:
// it follows the main window's first frame instead of holding it back.
void CManager::showAnnouncement()
{
    QPointer<LoginWidget> login = m_loginWidget;
    const auto show = [login] {
        if (login)
            login->showAnnouncement();
    };
    if (m_mainWindow)
        m_mainWindow->callAfterFirstFrame(show);
    else
        show();
}

void CManager::createMainWindow()
{
    auto *window = new MainWindow(m_database);
    window->setSizeLimits();
    if (m_userDatabaseExisted) {
        window->showMaximized();
    } else {
        const QRect available = QGuiApplication::primaryScreen()
                                    ? QGuiApplication::primaryScreen()->availableGeometry()
                                    : QRect(0, 0, 1024, 680);
        window->move(available.width() / 2 - window->width() / 2,
                     available.height() / 2 - window->height() / 2);
        window->showNormal();
        window->showNewbieGuide();
    }
    connect(window, &MainWindow::userLogout, this, &CManager::OnUserLogout);
    m_mainWindow = window;
    m_userDatabaseExisted = true;
}

// The workers download, upload and read the user's file on threads of their
// own: they start once the window's first frame is on the screen instead of
// competing with it. A window that goes before its first frame takes the
// start with it; the next session's window starts its own.
void CManager::startSessionWorkersAfterFirstFrame()
{
    const QPointer<MainWindow> window = m_mainWindow;
    if (!window) {
        startSessionWorkers();
        return;
    }
    window->callAfterFirstFrame([this, window] {
        if (window && window == m_mainWindow && !m_addressSync)
            startSessionWorkers();
    });
}

void CManager::startSessionWorkers()
{
    if (auto *upload = findChild<statistical_commit *>(QString(), Qt::FindDirectChildrenOnly))
        upload->startThread(); // once per process
    m_addressSync = new Controller(this);
    m_addressSync->startWork(m_database);
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_SignBack))
        m_signbackPuller = new PullSignback_controller(m_database, this);
    m_printCountUploader = new CPrintCountsProcesser(m_database);
    // Print jobs an earlier session left unfinished are asked about again.
    PrintJobWatch::instance()->start(m_database);
}

// The workers end side by side, and the GUI thread waits for none of them:
// the login dialog comes at once. The address upload's end (it waits for its
// pages out and joins its threads) runs on a thread of its own, and the next
// user's file opens only after it (waitForSessionEnd()). The print-count
// upload's batch out keeps waiting for its reply and settles its own user's
// file (CPrintCountsProcesser::endSession()); the exit waits for it.
void CManager::stopSessionWorkers()
{
    PrintJobWatch::instance()->stop();
    endAddressSync();
    delete m_signbackPuller;
    m_signbackPuller = nullptr;
    if (CPrintCountsProcesser *uploader = std::exchange(m_printCountUploader, nullptr)) {
        uploader->endSession();
        connect(uploader, &QThread::finished, uploader, &QObject::deleteLater);
        if (!uploader->isRunning())
            uploader->deleteLater();
        PrintCountPost::keepUntilDone(
            uploader, [uploader] { return uploader->replyWaitLeftMs(); },
            [uploader] { uploader->giveUp(); }, [uploader] { return uploader->addingBatchOut(); });
    }
}

void CManager::endAddressSync()
{
    Controller *controller = std::exchange(m_addressSync, nullptr);
    if (!controller)
        return;
    // Forgotten here, on the GUI thread: the controller's end then touches
    // nothing the GUI thread reads.
    GlobalData *data = GlobalData::instance();
    if (data->addressSyncWorker == controller->syncWorker())
        data->addressSyncWorker = nullptr;
    if (data->addressUploader == controller->uploader())
        data->addressUploader = nullptr;
    if (data->addressBookController == controller)
        data->addressBookController = nullptr;
    controller->setParent(nullptr);
    QThread *end = QThread::create([controller] { delete controller; });
    end->setObjectName(QStringLiteral("AddressSyncEnd"));
    controller->moveToThread(end);
    connect(end, &QThread::finished, end, &QObject::deleteLater);
    m_addressSyncEnd = end;
    end->start();
}

bool CManager::addressSyncEnding() const
{
    return m_addressSyncEnd && !m_addressSyncEnd->isFinished();
}

bool CManager::waitForSessionEnd(int ms)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (addressSyncEnding()) {
        connect(m_addressSyncEnd.data(), &QThread::finished, &loop, &QEventLoop::quit);
        limit.start(ms);
        loop.exec();
    }
    return !addressSyncEnding();
}

// The address upload's end and the print-count batches out end by their own
// time-outs. Without a main window the clerk would see nothing of a wait
// that may last half a minute: from a moment on, while batches are out, a
// window says what the exit waits for and lets the clerk end it. Given up,
// a batch is one whose answer never came: its counts stay in the user's file
// and go with the next upload, as after a time-out. A reply already read
// is still taken off the file first.
// The gateway adds the counts of the order list and of child waybills to
// what it holds and has no path that tells which it holds: such a batch that
// it took and whose reply never came is counted twice when it goes again.
// The window says so before the clerk gives the wait up, and, when the wait
// ends by itself with such batches unanswered, says so once more for a
// while (kExitNoticeMs) before the exit goes on.
int CManager::waitForExitWork(int ms, std::unique_ptr<WaitWindow> &window)
{
    if (!addressSyncEnding() && PrintCountPost::workLeft() == 0)
        return 0;
    const QDeadlineTimer limit(ms);
    QElapsedTimer since;
    since.start();
    bool givenUp = false;
    QEventLoop loop;
    QTimer check;
    QDeadlineTimer told = limit; // the end last told to the observer
    // Batches whose counts add up and whose answer never came, by the end.
    const int unansweredBefore = PrintCountPost::unansweredAddingBatches();
    int addingOut = 0;
    const auto look = [&] {
        const int batches = PrintCountPost::workLeft();
        addingOut = PrintCountPost::workAddingCountsOut();
        if ((batches == 0 && !addressSyncEnding()) || limit.hasExpired()) {
            loop.quit();
            return;
        }
        // Once the address upload's end is over (about a second), the
        // batches' time-outs bound the wait.
        const qint64 batchWaitMs =
            qMin<qint64>(PrintCountPost::workWaitLeftMs(), limit.remainingTime());
        const qint64 boundMs = addressSyncEnding() ? limit.remainingTime() : batchWaitMs;
        if (m_exitBoundObserver && boundMs < told.remainingTime() - 1000) {
            told.setRemainingTime(boundMs);
            m_exitBoundObserver(boundMs);
        }
        if (batches == 0 || since.elapsed() < kExitWindowDelayMs) {
            if (window)
                window->hide();
            return;
        }
        if (!window) {
            window = std::make_unique<WaitWindow>(tr("提示"), tr("正在等待打印次数上传的回复…"),
                                                  tr("立即退出"));
            connect(window.get(), &WaitWindow::buttonClicked, this, [&] {
                if (givenUp)
                    return;
                givenUp = true;
                window->button()->setEnabled(false);
                CLIENT_LOG("运行", "窗口主体",
                           QStringLiteral("退出时不再等待打印次数的回复，未收到回复的留待下次上传"));
                if (addingOut > 0)
                    CLIENT_LOG("运行", "窗口主体",
                               QStringLiteral("%1批打印次数未收到回复，下次上传时可能被重复计算")
                                   .arg(addingOut));
                PrintCountPost::giveUpWorkLeft();
            });
        }
        window->setDetail(tr("还有%n批打印次数未收到回复，最多再等%1秒。", nullptr, batches)
                              .arg((batchWaitMs + 999) / 1000));
        window->setWarning(addingOut > 0 ? exitWarningText(addingOut) : QString());
        if (!window->isVisible())
            window->showCentred();
    };
    connect(&check, &QTimer::timeout, &loop, look);
    check.start(100);
    loop.exec();
    check.stop();
    if (givenUp)
        return 0; // told before the clerk gave the wait up
    // Ended by itself: the batches' time-outs, or the exit's limit with
    // batches still out (they end with the process).
    const int unanswered = PrintCountPost::unansweredAddingBatches() - unansweredBefore
                           + (limit.hasExpired() ? PrintCountPost::workAddingCountsOut() : 0);
    if (unanswered <= 0)
        return 0;
    CLIENT_LOG("运行", "窗口主体",
               QStringLiteral("退出时%1批打印次数未收到回复，下次上传时可能被重复计算")
                   .arg(unanswered));
    return unanswered;
}

QString CManager::exitWarningText(int batches)
{
    return tr("若未收到回复就退出，其中%n批打印次数下次上传时可能被重复计算。", nullptr, batches);
}

void CManager::showExitNotice(std::unique_ptr<WaitWindow> &window, const ExitNotice &notice)
{
    if (!window)
        window = std::make_unique<WaitWindow>(tr("提示"), QString(), QString());
    // What may be counted twice (a reply that never came) in grey; what is
    // certain (counted twice, labels lost) in red.
    const bool unanswered = notice.unanswered > 0;
    const bool picturesOnly = notice.unconfirmedPictures > 0 && !unanswered
                              && notice.heldAdding <= 0 && notice.unbooked.isEmpty()
                              && notice.unkeptRuns.isEmpty() && notice.unsavedAnswers.isEmpty();
    window->setTexts(
        unanswered     ? tr("未收到打印次数上传的回复")
        : picturesOnly ? tr("部分证件上传记录未能写入本地")
                       : tr("部分打印数据未能写入本地"),
        unanswered
            ? tr("%n批打印次数可能已被计入，下次上传时可能被重复计算。", nullptr, notice.unanswered)
            : QString(),
        tr("确定"));
    QStringList certain;
    if (notice.heldAdding > 0)
        certain << tr("%n批打印次数已被服务器计入，但未能从本地删除，下次上传时会被重复计算。", nullptr,
                          notice.heldAdding);
    if (!notice.unbooked.isEmpty())
        certain << printrun::unbookedAtExitMessage(notice.unbooked);
    if (!notice.unkeptRuns.isEmpty())
        certain << printrun::unkeptRunsAtExitMessage(notice.unkeptRuns);
    if (!notice.unsavedAnswers.isEmpty())
        certain << PrintJobWatch::unsavedAnswersAtExitMessage(notice.unsavedAnswers);
    if (notice.unconfirmedPictures > 0)
        certain << IdPictureHolds::unconfirmedAtExitMessage(notice.unconfirmedPictures);
    window->setWarning(certain.join(QLatin1Char('\n')));
    // The button now only closes the notice.
    disconnect(window.get(), &WaitWindow::buttonClicked, this, nullptr);
    const int noticeMs = notice.unbooked.isEmpty() && notice.unsavedAnswers.isEmpty()
                                 && notice.unkeptRuns.isEmpty()
                             ? kExitNoticeMs
                             : kExitLabelsNoticeMs;
    if (m_exitBoundObserver)
        m_exitBoundObserver(noticeMs);
    QEventLoop loop;
    QTimer::singleShot(noticeMs, &loop, &QEventLoop::quit);
    connect(window.get(), &WaitWindow::buttonClicked, &loop, &QEventLoop::quit);
    if (window->isVisible())
        window->adjustSize();
    else
        window->showCentred();
    loop.exec();
    window->hide();
}

bool CManager::sessionWindowBusy() const
{
    if (HttpCommObject::blockingRequestsWaiting() > 0)
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // The login flow's own windows (the dialog, its announcement) do not hold
    // the session's window.
    for (const QObject *object = modal; object; object = object->parent()) {
        if (object == m_loginWidget)
            return false;
    }
    return true;
}

// Ending the session frees the main window and its pages. While one of them
// waits below us in a nested event loop (a blocking request, a dialog, a
// message box) that would pull the ground from under it, so the end waits
// until the nested loop has returned.
void CManager::endSessionWhenIdle()
{
    if (m_sessionEndPending)
        return;
    if (sessionWindowBusy()) {
        m_sessionEndPending = true;
        QTimer::singleShot(kSessionEndRetryMs, this, [this] {
            m_sessionEndPending = false;
            endSessionWhenIdle();
        });
        return;
    }
    onSessionInvalid(false);
}

void CManager::onSessionInvalid(bool loggedOut)
{
    SessionEvents *events = SessionEvents::instance();
    // A second report while the first is handled, or one that arrives while
    // the login dialog waits, changes nothing.
    if (!events->isSessionActive() || m_changingSession)
        return;
    m_changingSession = true;

    if (m_mainWindow) {
        hideWidgetTree(m_mainWindow);
        // The window goes once the event loop is back (after the next login
        // and its file): its work on this session's file ends now.
        m_mainWindow->endSession();
        m_mainWindow->deleteLater();
        m_mainWindow = nullptr;
    }
    GlobalData::instance()->resetSession();
    stopSessionWorkers();
    hsrAuthorizations.clear();
    hsrDeadlinesByCity.clear();
    CLIENT_LOG("运行", "窗口主体", QStringLiteral("用户会话失效，清除系统内存成功!"));
    if (m_loginWidget)
        m_loginWidget->loadUsers();

    if (!loggedOut) {
        events->setSessionActive(false);
        message_box::information(nullptr, tr("连接断开"), sessionEndText(m_loginTime, Clock::now()),
                                 tr("确定"));
    }

    if (!m_loginWidget || runLogin() != 1) {
        // Nothing is left on the screen: the program ends.
        m_changingSession = false;
        UpdateSwap::requestQuit();
        return;
    }
    // The last session's address upload has left the user's file first
    // (its end takes about a second; the clerk's login longer).
    waitForSessionEnd(kSessionEndLimitMs);
    afterLogin();
    if (m_database->openUserDatabase(m_loginWidget->loggedInUserName())) {
        createMainWindow();
        showAnnouncement();
        startSessionWorkersAfterFirstFrame();
    } else {
        m_loginWidget->showAnnouncement();
        message_box::information(nullptr, tr("提示"), userFileOpenFailureText(), tr("确定"));
    }
    events->setSessionActive(true);
    m_changingSession = false;
    if (!m_mainWindow) {
        // Back to the login, so the clerk is never left without a window.
        QTimer::singleShot(0, this, [this] { onSessionInvalid(true); });
    }
}

void CManager::logout()
{
    sUserInfo session;
    const bool found = m_database && m_database->loadCurrentUser(session);
    sUserInfo user;
    // The stored row of the session's clerk, as the file keeps it (its login may not have been
    // kept): the row takes the logout, nothing of the session is written into it.
    if (found && m_database->loadUser(session.name, user)) {
        user.logout_time = Clock::now().toString(QLatin1String(kTimeFormat));
        user.token.clear();
        user.curr_user = 0;
        // Refused, the stored token is one the gateway no longer takes: the next start asks for a
        // login as after an expired session.
        refusalChangesNothing(m_database->saveUser(user));
    }
    if (m_database)
        m_database->endSession();
    CLIENT_LOG("运行", "窗口主体", (found ? session.name : QString()) + QStringLiteral(" 登出成功!"));
    onSessionInvalid(true);
}

void CManager::OnUserLogout()
{
    logout();
}

void CManager::onTimeout()
{
    if (m_printCountUploader)
        m_printCountUploader->startUpload(loginToken());
}

QString CManager::loginToken() const
{
    return m_loginWidget ? m_loginWidget->sessionToken() : QString();
}

QString CManager::sessionEndText(const QString &loginTime, const QDateTime &now)
{
    const QDateTime login = QDateTime::fromString(loginTime, QLatin1String(kTimeFormat));
    if (login.isValid()) {
        const quint32 elapsed = quint32(now.toSecsSinceEpoch()) - quint32(login.toSecsSinceEpoch());
        if (elapsed < kSessionTakeoverLimitSecs)
            return tr("您的账号在别处登录，您已被迫下线，若不是您本人操作请及时更改账号密码。");
    }
    return tr("登录超过24小时，请重新登录");
}

void CManager::shutdown()
{
    // The statistics upload ends before the database it reads and deletes.
    delete findChild<statistical_commit *>(QString(), Qt::FindDirectChildrenOnly);
    stopSessionWorkers();
    delete m_mainWindow.data();
    m_mainWindow = nullptr;
    delete m_loginWidget;
    m_loginWidget = nullptr;
    delete m_uploadTimer;
    m_uploadTimer = nullptr;
    // The job watch's thread ends with its question (what it follows stays
    // in the user's file for the next start).
    const bool watchEnded = PrintJobWatch::instance()->stopAndWait(kSessionEndLimitMs);
    ExitNotice notice;
    // Labels printed whose booking the user's file refused get a last try
    // while the file is open; what stays held is lost with the process.
    UnbookedPrints *unbooked = UnbookedPrints::instance();
    if (unbooked->heldCount() > 0) {
        if (m_database)
            // What stays held is listed just below and told at the exit.
            refusalChangesNothing(unbooked->book(m_database));
        notice.unbooked = unbooked->allLabels();
        if (!notice.unbooked.isEmpty())
            CLIENT_LOG("错误", "窗口主体",
                       QStringLiteral("退出时以下面单已打印，未能记为已打印：")
                           + notice.unbooked.join(QLatin1Char(',')));
        // What the runs' records owe and the user's file keeps is written
        // at the next start; what it did not take ends here.
        notice.unkeptRuns = unbooked->heldRunTimes();
        if (!notice.unkeptRuns.isEmpty())
            CLIENT_LOG("错误", "窗口主体",
                       QStringLiteral("退出时以下打印的打印记录未能保存：")
                           + notice.unkeptRuns.join(QLatin1Char(',')));
    }
    // The clerk's answers to the print question that the file refused get
    // a last try while the file is open (once the watch wrote nothing any
    // more); what stays held ends with the process, and the question comes
    // again at the next start.
    PrintJobWatch *watch = PrintJobWatch::instance();
    if (watchEnded && m_database)
        watch->writeHeldAnswers(m_database);
    notice.unsavedAnswers = watch->endHeldAnswers();
    if (!notice.unsavedAnswers.isEmpty())
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("退出时以下订单面单是否打出的确认未能保存，下次启动时再次确认：")
                       + notice.unsavedAnswers.join(QLatin1Char(',')));
    // Identity pictures whose upload got no answer and whose note the file
    // refused: a last try while the file is open; what stays held ends with
    // the process.
    IdPictureHolds &pictures = IdPictureHolds::instance();
    if (m_database)
        // What stays held is counted just below and told at the exit.
        refusalChangesNothing(pictures.write(m_database));
    notice.unconfirmedPictures = pictures.allSent();
    if (notice.unconfirmedPictures > 0)
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("退出时%1条证件上传未收到应答，待核对记录未能保存")
                       .arg(notice.unconfirmedPictures));
    // What the session's end left going: the address upload's end, and the
    // print-count batches out, which wait for their replies up to their own
    // time-outs and take what the gateway took off their users' files. The
    // event loop runs meanwhile.
    std::unique_ptr<WaitWindow> window;
    notice.unanswered = waitForExitWork(kSessionEndLimitMs, window);
    // Counts the gateway accepted whose rows the file refused to take off
    // (a full disk) get a last try: left in the file, they would go again
    // with the next process's upload.
    if (const int held = PrintCountBatch::settleAllTakeOffs()) {
        CLIENT_LOG("错误", "窗口主体",
                   QStringLiteral("%1批已被接受的打印次数未能从本地删除，下次上传时会重复计算")
                       .arg(held));
        notice.heldAdding = PrintCountBatch::heldAddingTakeOffs();
    }
    if (!m_exitTold && !notice.isEmpty())
        showExitNotice(window, notice);
    m_exitTold = true;
    window.reset();
    // Not beyond the application object: the read logs what it refuses.
    addressDataRead().read.waitForFinished();
}

bool CManager::userDatabaseExists(const QString &md5Hex)
{
    if (md5Hex.isEmpty()) {
        CLIENT_LOG("错误", "窗口主体", QStringLiteral("用户登录名为空！"));
        return true;
    }
    return QFileInfo(AppPaths::appDir() + QStringLiteral("/data/") + md5Hex + QStringLiteral(".db"))
        .isFile();
}

void CManager::hideWidgetTree(QWidget *widget)
{
    if (!widget)
        return;
    const auto children = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        hideWidgetTree(child);
    widget->hide();
}

void CManager::loadRegionTable()
{
    applyRegionTable(readRegionTable(regionTablePath()));
}

void CManager::prepareRegionTable()
{
    const QString path = regionTablePath();
    pendingRegionTable() = {path, QtConcurrent::run(readRegionTable, path)};
}

void CManager::finishRegionTable()
{
    if (!pendingRegionTable().path.isEmpty())
        takeRegionTable();
    else if (g_regionTable.isEmpty())
        loadRegionTable(); // the window went before its first frame
}

// Only the assistance dialog reads the region table: it is read once the
// main window's first frame is drawn, and taken when the read is done.
void CManager::readRegionTableAfterFirstFrame()
{
    const auto read = [this] {
        prepareRegionTable();
        auto *watcher = new QFutureWatcher<RegionTableRead>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher] {
            finishRegionTable();
            watcher->deleteLater();
        });
        watcher->setFuture(pendingRegionTable().read);
    };
    if (m_mainWindow)
        m_mainWindow->callAfterFirstFrame(read);
    else
        read();
}

// The city base data and the index of its names are read once per process,
// on the first address that is parsed: about a tenth of a second, which the
// clerk's first import (its rail check), first order window or first
// submission used to wait for. A worker reads them once the first main
// window's first frame is drawn; a parse that comes meanwhile waits only for
// the rest of that read.
void CManager::readAddressDataAfterFirstFrame()
{
    if (addressDataRead().started)
        return;
    const auto read = [] {
        AddressDataRead &pending = addressDataRead();
        if (pending.started)
            return;
        pending.started = true;
        pending.read = QtConcurrent::run([] { cityNameTrie(); });
    };
    if (m_mainWindow)
        m_mainWindow->callAfterFirstFrame(read);
    else
        read();
}

void CManager::takeRegionTable()
{
    PendingRegionTable pending = std::exchange(pendingRegionTable(), PendingRegionTable());
    if (!pending.path.isEmpty() && pending.path == regionTablePath())
        applyRegionTable(pending.read.result());
    else
        loadRegionTable();
}
