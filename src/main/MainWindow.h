#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "NewbieGuide.h"
#include "PageHooks.h"
#include "ReferenceHandlers.h"
#include "communication/GatewayReply.h"
#include "communication/InitThread.h"

class DatabaseOperator;
class HttpCommObject;
class QStackedWidget;
class QTimer;
class TitleBarWidget;
class OrderJobRunner;
class WaitLoadingWidget;

// The process-wide database object of the session, set by the main window.
extern DatabaseOperator *g_dbOperator;

// The one top-level window of a logged-in session: title bar with the page
// tabs above a stack of the four pages, the busy overlay, the start-up
// downloads, the hourly purge (first run once the window is on the screen)
// and the exit questions.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPurgeIntervalMs = 3600000;

    explicit MainWindow(DatabaseOperator *db, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the first-use guide over the window.
    void showNewbieGuide();
    // Shows the overlay and starts the start-up downloads.
    void startInitThread();
    // Whether every start-up download has been answered (or given up).
    bool startupDownloadsDone() const { return m_startupDownloadsDone; }
    // Fills the start-up URL and body lists.
    void buildStartupRequests();
    // The silent-update swap and the goodbye line, at exit.
    void applySilentUpgrade();

    // Start-up reply handlers.
    void replyBusinessTypes(const GatewayReply &reply);
    void replyDepartments(const QByteArray &body);
    void replyCountries(const QByteArray &body);
    void replyCurrencies(const QByteArray &body);
    void replyWarmZones(const QByteArray &body);
    void replyMonthlyCards(const QByteArray &body);
    void replyHsrAuthorizations(const QByteArray &body);
    void replyHsrDeadlines(const QByteArray &body);
    void replyErrorWorkbook(const GatewayReply &reply, InitThread::InitThread_Task task);
    void replyExtraCards(const GatewayReply &reply);
    void replyBusinessConfig(const QByteArray &body);
    void replyDefaultOrderSettings(const GatewayReply &reply);
    void replyCloudTemplates(const QByteArray &body);
    void requestCloudTemplates();

    // The limits of the window's size: 1024 x 680 to 1920 x 1080. A first
    // login shows the window at its normal size, the smallest, so every
    // page's texts fit there in every language. The window's own layout
    // would replace these limits with its contents' at every activation; it
    // keeps its contents' minimum only below them.
    void setSizeLimits();

    // What the pages offer the window (see PageHooks).
    PageHooks &pageHooks() { return m_hooks; }

    // Parts, for tests and for the pages.
    TitleBarWidget *titleBar() const { return m_titleBar; }
    QStackedWidget *pageStack() const { return m_stack; }
    WaitLoadingWidget *loadingWidget() const { return m_loading; }
    NewbieGuide *newbieGuide() const { return m_guide; }
    InitThread *initThread() const { return m_initThread; }
    // Runs the call now, or after the window's first frame while the window
    // is shown and still waits for it (then in the order of the calls).
    void callAfterFirstFrame(std::function<void()> call);
    QTimer *purgeTimer() const { return m_purgeTimer; }
    // Runs the hourly purge off the GUI thread.
    OrderJobRunner *purgeRunner() const { return m_purgeRunner; }
    QStringList startupUrls() const { return m_startupUrls; }
    QList<QByteArray> startupBodies() const { return m_startupBodies; }
    QWidget *deliveryPage() const { return m_deliveryPage; }
    // Ends the window's work on the user's file (the delivery page's marks,
    // its deletes, the purge) before the session's file closes or changes;
    // the window itself may go later (deleteLater).
    void endSession();
    // The settings page is built when first asked for, at the latest once
    // the window's first frame is on the screen.
    QWidget *settingsPage();
    // The monitor and tool pages likewise.
    QWidget *monitorPage();
    QWidget *toolPage();

signals:
    void userLogout();

public slots:
    void slot_showMin();
    void slot_changedWidget(const QString &page);
    void showDialog(bool checked);
    void slot_showAddressWidget();
    void slot_showTemplateBillWidget();
    void slot_showImTemplateWidget();
    void slot_deleteOrderSevenDays();
    void slot_networkFinished(int kind, const QByteArray &body);
    void slot_networkError(const QString &text);
    void slot_initThreadFinished(const QByteArray &body, InitThread::InitThread_Task task);
    void slot_initFinished();
    void slot_close();
    // The title bar's help button: runs the help-and-feedback dialog.
    void showAssistDialog();
    void slot_monthlyCard();
    void slot_startLoading();
    void slot_stopLoading();
    void slot_startBackground();
    void slot_setProgressBarValue(int total, int done);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tellListNotStored(const ReferenceHandlers::NotStored &notStored);
    QWidget *makePage(const QString &objectName);
    QWidget *makeSettingsPage();
    void insertPage(QWidget *page);
    void showSettingsPage();
    // Runs the call on the settings page's behalf now, or once it is built.
    void callOnSettingsPage(std::function<void()> call);
    // Runs the call once every event already queued has been handled.
    void callWhenIdle(std::function<void()> call);
    bool waitingForFirstFrame() const;
    void handleInitReply(const QByteArray &body, InitThread::InitThread_Task task);
    void startDownloads();

    QStackedWidget *m_stack = nullptr;
    TitleBarWidget *m_titleBar = nullptr;
    QWidget *m_deliveryPage = nullptr;
    QWidget *m_settingsPage = nullptr;
    QWidget *m_monitorPage = nullptr;
    QWidget *m_toolPage = nullptr;
    QPointer<NewbieGuide> m_guide;
    DatabaseOperator *m_db = nullptr;
    QTimer *m_purgeTimer = nullptr;
    OrderJobRunner *m_purgeRunner = nullptr;
    bool m_purgeShowedOverlay = false;
    HttpCommObject *m_request = nullptr;
    QStringList m_startupUrls;
    QList<QByteArray> m_startupBodies;
    InitThread *m_initThread = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
    WaitLoadingWidget *m_loading = nullptr;
    PageHooks m_hooks;
    bool m_exiting = false;
    bool m_firstPurgeQueued = false;
    QList<std::function<void()>> m_settingsPageCalls;
    QList<std::function<void()>> m_firstFrameCalls;
    bool m_firstFrameCallsQueued = false;
    bool m_startupDownloadsDone = false;
    int m_listNotStoredTold = 0; // see tellListNotStored(): a bit per InUse
    bool m_startupDownloadsStarted = false;
};
