#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "MainWindow.h"

class CPrintCountsProcesser;
class Controller;
class DatabaseOperator;
class LoginWidget;
class PullSignback_controller;
class QDateTime;
class QThread;
class QTimer;
class QWidget;
class WaitWindow;

// Province → city → districts, read from "pcd.csv" after the first login.
using RegionTable = QMap<QString, QMap<QString, QStringList>>;
extern RegionTable g_regionTable;

// The one application manager. It runs the start-up that follows the creation
// of the application object, owns what lives for a login session (main window,
// background workers) and what survives from one session to the next
// (database object, login dialog, upload timer), ends a session when the
// gateway declares it invalid or the user logs out, and logs in again without
// restarting the process.
class CManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kUploadIntervalMs = 300000;
    static constexpr int kSessionEndRetryMs = 200;
    // The longest the next login or the exit waits for what a session's end
    // left going (each part ends by its own time-out well before).
    static constexpr int kSessionEndLimitMs = 45000;
    // How long the exit waits for print-count replies before it says so in
    // a window of its own (most replies come sooner).
    static constexpr int kExitWindowDelayMs = 300;
    // How long the exit's window, when the wait ended by itself with
    // print counts unanswered, says so before the exit goes on (unless the
    // clerk closes it first).
    static constexpr int kExitNoticeMs = 8000;
    // The same when it lists labels printed and not booked, or answers not
    // saved: time to note their numbers.
    static constexpr int kExitLabelsNoticeMs = 30000;

    // The process's manager. Tests may build managers of their own.
    static CManager *instance();
    CManager();
    ~CManager() override;

    // Starts on worker threads what the start-up needs and no window: the
    // font database, the keys of the two system files, the TLS library and
    // the login dialog's pictures. Called as soon as the configuration is
    // loaded. The region table, which only the assistance dialog uses, is
    // read after the main window's first frame instead of competing with it.
    static void prepareStart();
    // Whether the region table's read has been started and not taken yet.
    // For tests.
    static bool regionTableReadPending();
    // Waits until the worker prepareStart() started has read the system's
    // fonts. Until then the GUI thread touches no font: the font library
    // would read its whole configuration a second time beside the worker.
    static void waitForFontDatabase();

    // The start-up sequence; on false errorText() says why (empty when the user
    // closed the login dialog).
    bool init();
    QString errorText() const { return m_errorText; }

    // Ends the current session and runs the login again: loggedOut is false
    // when the gateway ended the session, true when the user logged out.
    void onSessionInvalid(bool loggedOut);
    // Records the logout of the current user and opens the login again.
    void logout();
    // Creates and shows the main window of the session.
    void createMainWindow();
    // Applies the proxy stored in the system settings.
    void applyProxySettings();
    // The token held by the login dialog; empty before the first login.
    QString loginToken() const;

    // Stops the session's workers and frees the windows; called once the
    // event loop has ended. It then waits, with the event loop running, for
    // what the session's end left going; while print-count batches are out
    // a small window says so (how many, how long at most) and offers
    // "立即退出": the batches whose answer has not come are given up, their
    // counts stay in the user's file for the next upload. The window goes
    // by itself when the replies come. Batches the gateway adds up and may
    // have taken are named in the window as ones that may be counted twice,
    // and when the wait ends by itself with such batches unanswered the
    // window says so for kExitNoticeMs.
    // Labels printed whose booking the user's file refused (UnbookedPrints)
    // get a last try while the file is still open; accepted counts whose
    // take-off the file refused (PrintCountBatch's held take-offs) get one
    // too. What is still held then is lost with the process: the window says
    // which labels came out without being booked (they show as unprinted
    // and their counts never go), for kExitLabelsNoticeMs, and how many
    // batches the next upload counts twice. The clerk's answers to the
    // print question that the file refused (PrintJobWatch's held answers)
    // get a last try as well; those still held are named in the window as
    // not saved, to be asked again at the next start. Told once, by the
    // first call.
    void shutdown();

    // Whether appDir/data/<md5Hex>.db is a regular file. An empty name is
    // logged and counts as existing.
    static bool userDatabaseExists(const QString &md5Hex);
    // Hides every child of the widget, depth first, then the widget itself.
    static void hideWidgetTree(QWidget *widget);
    // Reads appDir/pcd.csv into g_regionTable.
    static void loadRegionTable();
    // Starts reading appDir/pcd.csv on a worker thread.
    static void prepareRegionTable();
    // Puts the table prepareRegionTable() read into g_regionTable (waiting for
    // it), once, when it read the file of the current application folder;
    // otherwise loadRegionTable().
    static void takeRegionTable();
    // Takes the table of a read started and not taken yet (waiting for it);
    // with none, reads the file when g_regionTable is empty.
    static void finishRegionTable();
    // The message shown when the gateway ends a session: a login younger than
    // 86,401 seconds was taken over elsewhere; an older, missing, unreadable
    // or future login time ran out.
    static QString sessionEndText(const QString &loginTime, const QDateTime &now);

    // How the login dialog is run; the default is its modal exec(). Tests
    // drive the real dialog through this.
    using LoginRunner = std::function<int(LoginWidget *)>;
    void setLoginRunner(LoginRunner runner) { m_loginRunner = std::move(runner); }
    // What init() runs once the log and the system files are open, just
    // before it builds the login dialog (the program sets its font there).
    void setBeforeLoginDialog(std::function<void()> call) { m_beforeLoginDialog = std::move(call); }
    // Told, while the exit waits (shutdown()), within how many ms it will
    // have ended at the latest, each time that comes sooner than told
    // before, and once more when a notice at the wait's end lengthens it
    // (the program notes it for a start meanwhile).
    void setExitBoundObserver(std::function<void(qint64 ms)> call)
    {
        m_exitBoundObserver = std::move(call);
    }

    // What the manager holds, for the program and for tests.
    DatabaseOperator *database() const { return m_database; }
    MainWindow *mainWindow() const { return m_mainWindow; }
    LoginWidget *loginWidget() const { return m_loginWidget; }
    QString loginTime() const { return m_loginTime; }
    QTimer *uploadTimer() const { return m_uploadTimer; }
    Controller *addressSyncController() const { return m_addressSync; }
    PullSignback_controller *signbackPuller() const { return m_signbackPuller; }
    CPrintCountsProcesser *printCountUploader() const { return m_printCountUploader; }

public slots:
    void OnUserLogout();
    void onTimeout();

private:
    void endSessionWhenIdle();
    bool sessionWindowBusy() const;
    int runLogin();
    // Told when the user's file cannot be opened after a login.
    QString userFileOpenFailureText() const;
    void afterLogin();
    void showAnnouncement();
    void readRegionTableAfterFirstFrame();
    void readAddressDataAfterFirstFrame();
    void startSessionWorkersAfterFirstFrame();
    void startSessionWorkers();
    void stopSessionWorkers();
    void endAddressSync();
    // Waits, with the event loop running, for the end endAddressSync()
    // started; true when it has ended.
    bool waitForSessionEnd(int ms);
    bool addressSyncEnding() const;
    // What the exit tells the clerk once its wait is over.
    struct ExitNotice
    {
        int unanswered = 0;   // batches that add counts, answer never came
        int heldAdding = 0;   // accepted batches that add counts, still in the file
        QStringList unbooked; // labels printed and never booked
        // Print times of runs part of whose record neither file took.
        QStringList unkeptRuns;
        // Orders whose clerk's answer (did their labels come out) the file
        // never took: asked again at the next start.
        QStringList unsavedAnswers;
        // Identity pictures sent without an answer whose note the file never
        // took: nothing keeps them from going again after the exit.
        int unconfirmedPictures = 0;
        bool isEmpty() const
        {
            return unanswered <= 0 && heldAdding <= 0 && unbooked.isEmpty() && unkeptRuns.isEmpty()
                   && unsavedAnswers.isEmpty() && unconfirmedPictures <= 0;
        }
    };
    // The exit's wait of shutdown(), in window (made when needed): the
    // batches that add counts and whose answer never came, when the wait
    // ended by itself (0 when the clerk gave it up: told before).
    int waitForExitWork(int ms, std::unique_ptr<WaitWindow> &window);
    static QString exitWarningText(int batches);
    // The window of the exit's wait (made when there is none) says what the
    // notice holds, until the clerk closes it or kExitNoticeMs (with labels,
    // kExitLabelsNoticeMs) passed.
    void showExitNotice(std::unique_ptr<WaitWindow> &window, const ExitNotice &notice);
    void loadTranslation();
    // The language of the system file read without writing anything, for
    // the texts of a start that cannot open its files.
    void loadStoredTranslation();
    void installTranslation(int language);

    bool m_userDatabaseExisted = true;
    bool m_changingSession = false;
    bool m_sessionEndPending = false;
    bool m_exitTold = false; // see shutdown()
    DatabaseOperator *m_database = nullptr;
    QPointer<MainWindow> m_mainWindow;
    LoginWidget *m_loginWidget = nullptr;
    QString m_errorText;
    Controller *m_addressSync = nullptr;
    QString m_loginTime;
    PullSignback_controller *m_signbackPuller = nullptr;
    CPrintCountsProcesser *m_printCountUploader = nullptr;
    QPointer<QThread> m_addressSyncEnd; // see endAddressSync()
    QTimer *m_uploadTimer = nullptr;
    LoginRunner m_loginRunner;
    std::function<void()> m_beforeLoginDialog;
    std::function<void(qint64)> m_exitBoundObserver;
};
