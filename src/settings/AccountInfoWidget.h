#pragma once

#include <QByteArray>
#include <QFrame>
#include <QPointer>
#include <QString>

#include "BusinessConfig.h"
#include "database/UserInfo.h"

class BaseComboBox;
class CheckBox;
class DatabaseOperator;
class HttpCommObject;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QUrl;
class QWidget;

// The "系统设置" page of the settings tab: the account line with logout and
// password change, the second-level password switch, the client language,
// the client version with its update button, and the account's business
// configuration, which is saved to the gateway whenever the page is hidden.
//
// The page never waits on the network: the business configuration comes from
// GlobalData's cache, from the main window's start-up downloads when they
// bring it, or from the page's own asynchronous read when it is shown with
// the cache empty. Until then its boxes are shown empty and disabled.
class AccountInfoWidget : public QFrame
{
    Q_OBJECT

public:
    // What a request object of this page was sent for.
    enum RequestKind {
        NoRequest = 0,
        LogoutRequest = 1,
        PasswordPageRequest = 2,
        SaveConfigRequest = 3,
        LoadConfigRequest = 4
    };

    AccountInfoWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    // The masked phone of a main account ("138****0001"), or the user name of
    // a sub-account.
    static QString accountLineText(const sUserInfo &user, bool subAccount);
    // "V2.5.SP6  程序版本: 64"
    static QString versionText(const QString &version, const QString &clientBits);
    // Whether the password-page address from the gateway may be opened.
    static bool isBrowserUrl(const QUrl &url);

    // Fills the business section unless it already shows the configuration:
    // from GlobalData's cache, or, with the cache empty, from an asynchronous
    // read of the gateway that fills the section when its reply arrives (not
    // while the start-up downloads are reading it, see below).
    void loadBusinessConfig();
    // Whether the main window's start-up downloads are reading the business
    // configuration into GlobalData's cache. While they are, the page does
    // not read it itself; when they have ended, the page fills in from the
    // cache, or, when it is shown and the cache is still empty, reads it.
    void setBusinessConfigPending(bool pending);
    // The business section shows the account's configuration.
    bool isBusinessConfigLoaded() const { return m_businessConfigLoaded; }
    // The page's own read of the configuration is on its way.
    bool isBusinessConfigRequested() const { return m_businessConfigRequested; }
    // Sends the business section when it differs from GlobalData's cache.
    void saveBusinessConfig();
    // The business section as it stands.
    QByteArray businessConfigText() const;

signals:
    void userLogout();
    // The user clicked the second-level password switch; whoever checks the
    // identity answers with onPrivacyVerified or onVerifyFailed.
    void privacyChanged(bool on);

public slots:
    void slot_modifyPassword();
    void OnLogoutClicked();
    void onPrivacyCheckBox(bool on);
    void onPrivacyBtnClicked();
    void slotLanguageChanged();
    void slotUpdateVersion();
    void slot_signBackCheck(int id, bool checked);
    void OnFinishedNetWork(const QByteArray &body);
    void OnNetWorkError(const QString &text);
    // The identity check for the switch passed: the choice is stored.
    void onPrivacyVerified(bool on);
    // The identity check failed: the switch goes back, nothing is stored.
    void onVerifyFailed(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeader(const QString &title, QWidget *right = nullptr);
    QWidget *buildAccountSection();
    QWidget *buildPrivacySection();
    QWidget *buildLanguageSection();
    QWidget *buildVersionSection();
    QWidget *buildBusinessSection();
    void applyBusinessConfig(const BusinessConfig &config);
    // Fills the business section from the text when it parses; true if it did.
    bool applyBusinessConfigText(const QByteArray &text);
    void requestBusinessConfig();
    void handleBusinessConfigReply(const QByteArray &body);
    // The page still belongs to the session it was built in: a reply that
    // arrives after that session ended changes nothing.
    bool inBuildingSession() const;
    // A request object tagged with its kind; replies reach OnFinishedNetWork
    // and OnNetWorkError, which tell the kinds apart by the tag.
    HttpCommObject *newRequest(RequestKind kind);
    QString tokenUrl(const QString &path) const;
    void handlePasswordPageReply(const QByteArray &body);

    DatabaseOperator *m_database = nullptr;
    sUserInfo m_user;
    bool m_subAccount = false;
    HttpCommObject *m_logoutRequest = nullptr;
    HttpCommObject *m_passwordRequest = nullptr;
    HttpCommObject *m_loadRequest = nullptr;
    // The session's main window when the page was built inside one.
    QPointer<QObject> m_sessionWindow;
    bool m_builtInSession = false;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_accountLine = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QPushButton *m_modifyPasswordButton = nullptr;
    QLabel *m_privacyText = nullptr;
    CheckBox *m_privacySwitch = nullptr;
    QPushButton *m_privacyButton = nullptr;
    BaseComboBox *m_languageCombo = nullptr;
    QPushButton *m_languageSave = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_updateState = nullptr;
    QPushButton *m_updateButton = nullptr;
    QWidget *m_businessBody = nullptr;
    QButtonGroup *m_businessGroup = nullptr;
    QLineEdit *m_remarkEdit = nullptr;
    bool m_businessConfigLoaded = false; // the boxes show the account's configuration
    bool m_businessConfigPending = false; // the start-up downloads are reading it
    bool m_businessConfigRequested = false; // the page's own read is on its way
};
