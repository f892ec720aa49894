#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

#include "LoginReply.h"

class BaseComboBox;
class CheckBox;
class DatabaseOperator;
class HttpCommObject;
class LabButton;
class LoginWidget;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QTimer;
class SilentDownload;
class downloadUpdateDialog;
class hyper_label;

// True from the moment a login is submitted until its outcome is known.
extern bool loginInProgress;

// The modal steps the login reply may open. Each member defaults to the real
// dialog; tests replace them to answer without a window.
struct LoginDialogHooks
{
    // First password of a sub-account (QSubAccountsPassword): exec result.
    // The dialog's new password goes to LoginWidget::subChangePassword.
    std::function<int(LoginWidget *, const QString &account, const QString &password)> firstPassword;
    // Phone binding (QKXbindPhone): 1 when a phone was bound.
    std::function<int(LoginWidget *)> bindPhone;
    // Account upgrade (QKXChangePwd).
    std::function<int(LoginWidget *)> accountUpgrade;
    // Profile completion (ComplationWidget) for the user name.
    std::function<int(LoginWidget *, const QString &userName)> completeProfile;
    // SMS verification (VerificationWidget) for the phone: 1 with *code set.
    std::function<int(LoginWidget *, const QString &phone, QString *code)> smsVerification;
    // Runs the forced-update dialog modally.
    std::function<int(LoginWidget *, downloadUpdateDialog *)> forcedUpdate;
    // Shows the account-upgrade notice (QSChangePwdResult) with its texts.
    std::function<void(LoginWidget *, const QString &title, const QString &text)> upgradeNotice;

    // The real dialogs.
    static LoginDialogHooks defaults();
};

// The login dialog: remembered users, the login form with captcha, the
// request to the gateway and the handling of its reply, the security steps,
// the version check, the announcement and the system settings of the login
// screen. Accepted once a login and its version check have succeeded.
class LoginWidget : public QDialog
{
    Q_OBJECT
public:
    explicit LoginWidget(DatabaseOperator *database, QWidget *parent = nullptr);
    ~LoginWidget() override;

    void loadUsers();
    QString loggedInUserName() const { return m_loggedInUserName; }
    QString sessionToken() const { return m_token; }

    void showError(const QString &text);
    // Checks the reply envelope; false after reporting a malformed reply.
    bool parseReply(const QByteArray &body, GatewayReply &reply);
    void showCaptcha(const QByteArray &base64Jpg);

    void handleLoginReply(const QByteArray &body);
    void passwordChangeReply(const QByteArray &body);
    void runPhoneBinding();
    void showAccountUpgradeNotice();
    void showAnnouncement();
    // Once a login is done the dialog stays hidden for the session: its
    // window and the picture memory behind it go back until it shows again,
    // where it was.
    void releaseWindow();

    void checkVersion();
    int systemBits() const;
    void startUpgrade(const QString &md5, const QString &url, int updateType);

    // Time-out of every request of the dialog (tests shorten it).
    void setRequestTimeout(int ms);

    LoginDialogHooks hooks;
    int replyKind = 0; // kind of the last login-requester request: 0 login, 1 password change

    BaseComboBox *userCombo = nullptr;
    QLineEdit *passwordEdit = nullptr;
    CheckBox *rememberBox = nullptr;
    QPushButton *loginButton = nullptr;
    QLineEdit *captchaEdit = nullptr;
    hyper_label *captchaPicture = nullptr;
    QLabel *errorLabel = nullptr;

    const LoginRequest &request() const { return m_request; }
    QJsonObject announcement() const { return m_announcement; }
    SilentDownload *silentDownload() const { return m_silentDownload; }
    int pictureIndex() const { return m_pictureIndex; }

public slots:
    void OnLoginClicked();
    void OnForgetPasswdClicked();
    void OnFreeRegisterClicked();
    void OnSettingsClicked();
    void OnUserChanged();
    void OnFinishedRequest(int kind, const QByteArray &body);
    void OnNetWorkError(const QString &text);
    void replyVersion(const QByteArray &body);
    void replyOther(const QByteArray &body);
    void OnTimeout();
    void OnPicturesChanged();
    void refreshAuthCode();
    void subChangePassword(const QString &newPassword);
    void slot_labBtnTip1Clicked();
    void slot_labBtnTip2Clicked();
    void slotUserChanged(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void initUi();
    void initPictures();
    void showPicture(int index);
    void collectMachineInfo();
    void handleRefusal(const GatewayReply &reply);
    void resetLoginButton();
    void openProvision(const QString &path);
    void replyFrom(QObject *requester, const QByteArray &body);

    QLabel *m_groupPicture = nullptr;
    LabButton *m_forgotLink = nullptr;
    LabButton *m_registerLink = nullptr;
    QLabel *m_brandLabel = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QPushButton *m_minButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_captchaSeparator = nullptr;
    bool m_dragging = false;
    QPoint m_dragPosition;
    QNetworkAccessManager *m_network = nullptr; // shared by the dialog's requests
    HttpCommObject *m_loginRequester = nullptr;
    HttpCommObject *m_linkRequester = nullptr;
    HttpCommObject *m_versionRequester = nullptr;
    HttpCommObject *m_captchaRequester = nullptr;
    LoginRequest m_request;
    DatabaseOperator *m_database = nullptr;
    QString m_loggedInUserName;
    QString m_token;
    QLabel *m_fontPicture = nullptr;
    QLabel *m_backPicture = nullptr;
    hyper_label *m_dots[4] = {nullptr, nullptr, nullptr, nullptr};
    QTimer *m_pictureTimer = nullptr;
    int m_pictureIndex = 0;
    QString m_host;
    SilentDownload *m_silentDownload = nullptr;
    QJsonObject m_announcement;
    LabButton *m_privacyLink = nullptr;
    LabButton *m_termsLink = nullptr;
};
