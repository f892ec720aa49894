/*
 * Runs the login dialog: it builds the form and the picture carousel, sends the login to the
 * gateway and turns each reply into the next step. OnLoginClicked posts the request,
 * handleLoginReply stores the session or hands over to handleRefusal, and checkVersion then asks
 * for updates; the dialog is accepted in replyVersion, not when the login itself succeeds. Four
 * requesters share one network manager, and their bodies pass through parseReply first.
 * loginInProgress blocks a second submission, so the paths that end an attempt have to clear it.
 * Windows shown along the way come from the hooks, several of which may be unset.
 */
#include "LoginWidget.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "LoginConfig.h"
#include "LoginPictures.h"
#include "MachineInfo.h"
#include "SysSettingsWidget.h"
#include "UpdateCheck.h"
#include "downloadUpdateDialog.h"
#include "sys_notification_t.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/QProvisionWidget.h"
#include "communication/HttpCommObject.h"
#include "communication/NetworkSecurity.h"
#include "database/DatabaseKeys.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/SystemHooks.h"
#include "platform/sqlcipher/SqlCipherDriver.h"
#include "platform/sqlcipher/SqlCipherKeys.h"

// Set by OnLoginClicked before its checks and cleared wherever an attempt ends: an empty field, a
// network error, an unusable or refused reply, a finished login. A path that forgets to clear it
// leaves the dialog ignoring further clicks. handleLoginReply also reads it after runPhoneBinding,
// as the sign whether to go on.
bool loginInProgress = false;

namespace {
const char *const kEditStyle =
    "QLineEdit{background:transparent;border-width:0;border-style:outset;font-size:12px;color:#252525;}";
const char *const kLinkStyle =
    "background:transparent;border-width:0;border-style:outset;font-size:12px;color:#a0a0a0;";
// Width of the input column in pixels. The separators, the error line and the login button span
// it, and the consent line is centred within it.
constexpr int kFormWidth = 232;

// Orders the rows newest first, so "2024-05-02 08:00:00" comes before "2024-05-01 23:00:00". The
// comparison is strict, as the sort requires: rows with equal times count as equivalent.
bool compareLoginTime(const sUserInfo &a, const sUserInfo &b)
{
    return a.login_time > b.login_time; // "yyyy-MM-dd hh:mm:ss" sorts as text
}

// Draws a one-pixel line below an input row. The parent owns the label, so callers may drop the
// returned pointer.
QLabel *separator(QWidget *parent, int x, int y)
{
    auto *line = new QLabel(parent);
    line->setStyleSheet(QStringLiteral("background-color:rgb(226,226,226);"));
    line->setGeometry(x, y, kFormWidth, 1);
    return line;
}
} // namespace

// The order matters. initPictures places the carousel by the right panel that initUi creates, and
// loadUsers writes into the form fields, so both need the form first. The host is read before the
// connection is opened, because the later requests build their addresses from the same m_host.
LoginWidget::LoginWidget(DatabaseOperator *database, QWidget *parent)
    : QDialog(parent), hooks(LoginDialogHooks::defaults()), m_database(database)
{
    setObjectName(QStringLiteral("LoginWidget"));
    GlobalData::instance()->setClientBits(QStringLiteral("64"));
    // The dialog's requests share one connection to the gateway, opened
    // first: its TLS handshake runs on Qt's network thread while the dialog
    // is built and the user types, and the version check that follows a
    // login needs no handshake of its own.
    m_host = GlobalData::hostUrl();
    m_network = new QNetworkAccessManager(this);
    NetworkSecurity::openConnection(m_network, QUrl(m_host));
    initUi();
    initPictures();

    // Separate requesters let a reply be told apart by the object that delivers it, so a captcha
    // or link reply is not taken for a login or version reply.
    m_loginRequester = new HttpCommObject(m_network, this);
    m_linkRequester = new HttpCommObject(m_network, this);
    m_versionRequester = new HttpCommObject(m_network, this);
    m_captchaRequester = new HttpCommObject(m_network, this);
    // The login requester carries both the login and the password change: each
    // reply comes back with the kind it was sent with.
    connect(m_loginRequester, &HttpCommObject::replyReceived, this, &LoginWidget::OnFinishedRequest);
    connect(m_versionRequester, &HttpCommObject::finishedNetWork, this, &LoginWidget::replyVersion);
    // The lambda passes the requester along, since replyFrom treats the same kind of body as a
    // link or as a picture depending on who fetched it.
    connect(m_linkRequester, &HttpCommObject::finishedNetWork, this,
            [this](const QByteArray &body) { replyFrom(m_linkRequester, body); });
    connect(m_captchaRequester, &HttpCommObject::finishedNetWork, this,
            [this](const QByteArray &body) { replyFrom(m_captchaRequester, body); });
    for (HttpCommObject *requester :
         {m_loginRequester, m_linkRequester, m_versionRequester, m_captchaRequester}) {
        connect(requester, &HttpCommObject::netWorkError, this, &LoginWidget::OnNetWorkError);
        // parseReply judges the body: a malformed one is the server's fault, not the network's.
        requester->setDeliverMalformedBodies(true);
    }

    // The database may be null. The dialog then works without remembered users, and a login saves
    // no row.
    if (m_database) {
        m_database->ensureUserConfigDatabaseOpen();
        m_database->ensureSystemDatabaseOpen();
    }
    collectMachineInfo();
    loadUsers();
}

// startUpgrade creates the silent download without a parent, so Qt's object tree does not free it.
// It lives as long as the dialog object, which lets a download go on after the dialog has been
// accepted.
LoginWidget::~LoginWidget()
{
    delete m_silentDownload;
}

// Frees the native window while the widget object, with its fields and requesters, stays alive.
// The position is read before destroy() and set again afterwards, so that a window created later
// appears at the same place.
void LoginWidget::releaseWindow()
{
    const QPoint at = pos();
    destroy();
    move(at);
}

// Applies one timeout, in milliseconds, to the four requesters. A requester added to the dialog
// has to be added to this list and to the one in the constructor.
void LoginWidget::setRequestTimeout(int ms)
{
    for (HttpCommObject *requester :
         {m_loginRequester, m_linkRequester, m_versionRequester, m_captchaRequester})
        requester->setTimeout(ms);
}

// ---------------------------------------------------------------------------
// Form

void LoginWidget::initUi()
{
    // The language changes widths only; the texts themselves come from tr().
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    // Without a system frame there is no title bar: the buttons made below replace its controls,
    // and the mouse handlers at the end move the window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(tr("登录"));
    setWindowIcon(QIcon(QStringLiteral(":/images/main/logo.ico")));
    const QPixmap background =
        LoginPictures::pixmap(QStringLiteral(":/login/login/login/login.png"));
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(background));
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#LoginWidget{ border:1px blue;}"));
    // The size has to be fixed before anything is placed, because the positions below are computed
    // from width() and height(). If the background picture can't be loaded, 900 x 550 stands in
    // for its size.
    setFixedSize(background.isNull() ? QSize(900, 550) : background.size());

    // Window buttons, right to left.
    auto makeButton = [this](const QString &picture, const QString &name, int index) {
        auto *button = new QPushButton(this);
        button->setObjectName(name);
        button->setFlat(true);
        button->setFixedSize(20, 20);
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(20, 20));
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
        // Index 0 is the rightmost button and each further one sits 32 pixels to the left: in a
        // window 900 wide, x is 868, 836 and 804.
        button->move(width() - 12 - 20 - index * 32, 12);
        return button;
    };
    m_closeButton = makeButton(QStringLiteral(":/login/login/login/close.png"), QStringLiteral("closeButton"), 0);
    m_minButton = makeButton(QStringLiteral(":/login/login/login/min.png"), QStringLiteral("minButton"), 1);
    m_settingsButton =
        makeButton(QStringLiteral(":/login/login/login/setting.png"), QStringLiteral("settingsButton"), 2);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_settingsButton, &QPushButton::clicked, this, &LoginWidget::OnSettingsClicked);

    // Right panel.
    const QPixmap group = LoginPictures::pixmap(QStringLiteral(":/login/login/login/group.png"));
    m_groupPicture = new QLabel(this);
    m_groupPicture->setObjectName(QStringLiteral("groupPicture"));
    m_groupPicture->setPixmap(group);
    // Leaves 75 pixels free to the right of the panel. Its left edge is also the width of the area
    // in which the carousel centres its pictures and dots.
    m_groupPicture->setGeometry(width() - 1 - group.width() - 74, 75, group.width(), group.height());
    const QPixmap brand =
        LoginPictures::pixmap(QStringLiteral(":/register/login/register/brisklet.png"));
    m_brandLabel = new QLabel(this);
    m_brandLabel->setPixmap(brand);
    m_brandLabel->setStyleSheet(QStringLiteral("background-color:#ffffff;"));
    m_brandLabel->setGeometry(m_groupPicture->x() + (group.width() - brand.width()) / 2,
                              m_groupPicture->y() + 30, brand.width(), brand.height());

    // left is the common left edge of the form, and y runs down it: each row is placed at y, which
    // then moves on by the row's height and spacing. Inserting a row therefore shifts the ones
    // below.
    const int left = m_groupPicture->x() + 70;
    int y = m_groupPicture->y() + 126;

    auto icon = [this, left](const QString &picture, int top) {
        auto *label = new QLabel(this);
        label->setPixmap(LoginPictures::pixmap(picture));
        // Seven pixels down centres the 16-pixel icon in its 30-pixel row: (30 - 16) / 2 = 7.
        label->setGeometry(left, top + 7, 16, 16);
    };
    icon(QStringLiteral(":/login/login/login/user.png"), y);
    userCombo = new BaseComboBox(this);
    userCombo->setObjectName(QStringLiteral("userCombo"));
    userCombo->setEditable(true);
    userCombo->lineEdit()->setPlaceholderText(tr("请输入用户名/手机号"));
    // Refuses a typed blank anywhere in the user name, while an empty field stays valid and is
    // dealt with in OnLoginClicked.
    userCombo->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[^ ]*$")), userCombo));
    userCombo->setStyleSheet(
        QStringLiteral(
            "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:20px;"
            "border:none;}QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
            "QComboBox{background:transparent;border-width:0;border-style:outset;font-size:12px;"
            "color:#252525;}")
        + Styles::comboPopupItems());
    userCombo->setGeometry(left + 26, y, kFormWidth - 26, 30);
    y += 31;
    separator(this, left, y);
    y += 12;

    icon(QStringLiteral(":/login/login/login/passwd.png"), y);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setPlaceholderText(tr("请输入密码"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QLatin1String(kEditStyle));
    // Refuses characters from U+4E00 to U+9FA5, the common Chinese ideographs, so that text from
    // an input method does not end up unseen in the masked field.
    passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[^\\x{4e00}-\\x{9fa5}]*$")), passwordEdit));
    passwordEdit->setGeometry(left + 26, y, kFormWidth - 26, 30);
    y += 31;
    separator(this, left, y);
    y += 4;

    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorLabel->setStyleSheet(QStringLiteral("color:red;font-size:12px"));
    errorLabel->setGeometry(left, y, kFormWidth, 18);
    y += 20;

    captchaEdit = new QLineEdit(this);
    captchaEdit->setObjectName(QStringLiteral("captchaEdit"));
    captchaEdit->setPlaceholderText(tr("请输入验证码"));
    // Accepts up to four ASCII letters or digits as typed input.
    captchaEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9a-zA-Z]{0,4}")), captchaEdit));
    captchaEdit->setStyleSheet(
        QStringLiteral("background:transparent;border-width:0;border-style:outset;font-size:12px;color:#252525;"));
    captchaEdit->setGeometry(left, y, 110, 30);
    captchaPicture = new hyper_label(this);
    captchaPicture->setObjectName(QStringLiteral("captchaPicture"));
    captchaPicture->move(left + 110 + 15, y);
    m_captchaSeparator = new QLabel(this);
    m_captchaSeparator->setStyleSheet(QStringLiteral("background-color:rgb(226,226,226);"));
    m_captchaSeparator->setGeometry(left, y + 31, 110, 1);
    // The three captcha widgets are shown and hidden together. OnLoginClicked takes the visibility
    // of the edit as the sign that a code is required.
    captchaEdit->hide();
    captchaPicture->hide();
    m_captchaSeparator->hide();
    y += 40;

    m_forgotLink = new LabButton(this);
    m_forgotLink->setObjectName(QStringLiteral("forgotLink"));
    m_forgotLink->setText(tr("忘记密码?"));
    m_forgotLink->setNormalStyleSheet(QStringLiteral("color:#a0a0a0;font-size:12px;background-color:#ffffff;"));
    m_forgotLink->setHoverUnderline(true);
    m_forgotLink->setGeometry(left, y, english ? 106 : 70, 20);
    m_registerLink = new LabButton(this);
    m_registerLink->setObjectName(QStringLiteral("registerLink"));
    m_registerLink->setText(tr("免费注册"));
    m_registerLink->setNormalStyleSheet(QStringLiteral("color:#1c81db;font-size:12px;background-color:#ffffff;"));
    m_registerLink->setHoverUnderline(true);
    m_registerLink->setGeometry(left + 80, y, 60, 20);
    m_registerLink->hide();
    rememberBox = new CheckBox(tr("记住密码"), this);
    rememberBox->setObjectName(QStringLiteral("rememberBox"));
    const int rememberWidth = english ? 126 : 150;
    // In English the box starts at left + 232 - 126 = left + 106, exactly where the 106-pixel
    // forgot link ends. Otherwise it starts at left + 232 - 150 + 60 = left + 142. Starting 10
    // pixels higher with a height of 40 puts its middle level with that of the 20-pixel link.
    rememberBox->setGeometry(left + kFormWidth - rememberWidth + (english ? 0 : 60), y - 10, rememberWidth, 40);
    y += 30;

    loginButton = new QPushButton(tr("登录"), this);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    loginButton->setFlat(true);
    loginButton->setStyleSheet(Styles::filledButton());
    loginButton->setGeometry(left, y, kFormWidth, 47);
    y += 47 + 10;

    // Plain text in the shape of a flat button: no click is connected to it, and NoFocus keeps it
    // out of the tab order.
    auto *consent = new QPushButton(tr("登录即代表同意:"), this);
    consent->setObjectName(QStringLiteral("consentText"));
    consent->setFlat(true);
    consent->setStyleSheet(QLatin1String(kLinkStyle) + QStringLiteral("padding:0px;text-align:left;"));
    consent->setFocusPolicy(Qt::NoFocus);
    auto link = [this](const QString &text, const QString &name) {
        auto *label = new LabButton(this);
        label->setObjectName(name);
        label->setText(text);
        label->setNormalStyleSheet(QLatin1String(kLinkStyle));
        label->setHoverUnderline(true);
        return label;
    };
    m_privacyLink = link(tr("《凌途隐私政策》"), QStringLiteral("privacyLink"));
    m_termsLink = link(tr("《凌途服务条款》"), QStringLiteral("termsLink"));
    // The line is centred under the login button.
    QFont consentFont = consent->font();
    consentFont.setPixelSize(12); // the size its style sheet gives it
    const int consentWidth = QFontMetrics(consentFont).horizontalAdvance(consent->text()) + 2;
    const int privacyWidth = m_privacyLink->sizeHint().width();
    const int termsWidth = m_termsLink->sizeHint().width();
    // Half of the unused width goes to each side. With widths of 100, 60 and 60 the line starts at
    // left + (232 - 220) / 2 = left + 6. Texts wider than the form give a negative offset, so the
    // line sticks out equally on both sides.
    int x = left + (kFormWidth - consentWidth - privacyWidth - termsWidth) / 2;
    consent->setGeometry(x, y, consentWidth, 20);
    x += consentWidth;
    m_privacyLink->setGeometry(x, y, privacyWidth, 20);
    x += privacyWidth;
    m_termsLink->setGeometry(x, y, termsWidth, 20);

    // Qt reports the main Return key and the Enter key of the number pad as different keys, so
    // each needs its own shortcut. Both call OnLoginClicked directly and go past the disabled
    // login button, which is why that method checks loginInProgress itself.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, &LoginWidget::OnLoginClicked);
    auto *enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    connect(enterKey, &QShortcut::activated, this, &LoginWidget::OnLoginClicked);
    connect(loginButton, &QPushButton::clicked, this, &LoginWidget::OnLoginClicked);
    connect(m_forgotLink, &LabButton::clicked, this, &LoginWidget::OnForgetPasswdClicked);
    connect(m_registerLink, &LabButton::clicked, this, &LoginWidget::OnFreeRegisterClicked);
    // Fires for each change of the text, typed characters included, not just for a pick from the
    // list. The database is therefore asked for the name as it stands after every keystroke.
    connect(userCombo, &QComboBox::currentTextChanged, this, &LoginWidget::slotUserChanged);
    connect(captchaPicture, &hyper_label::clicked, this, &LoginWidget::refreshAuthCode);
    connect(m_privacyLink, &LabButton::clicked, this, &LoginWidget::slot_labBtnTip1Clicked);
    connect(m_termsLink, &LabButton::clicked, this, &LoginWidget::slot_labBtnTip2Clicked);

    userCombo->setFocus();
}

// ---------------------------------------------------------------------------
// Carousel

void LoginWidget::initPictures()
{
    // Needs m_groupPicture, whose left edge bounds the carousel area.
    m_fontPicture = new QLabel(this);
    m_fontPicture->setObjectName(QStringLiteral("carouselFont"));
    m_backPicture = new QLabel(this);
    m_backPicture->setObjectName(QStringLiteral("carouselBack"));
    const int area = m_groupPicture->x();
    const QPixmap dot = LoginPictures::pixmap(QStringLiteral(":/login/login/login/unselected.png"));
    const QSize dotSize = dot.isNull() ? QSize(8, 8) : dot.size();
    // Four dots with three gaps of 15 pixels: for 8-pixel dots that makes 4 * 8 + 3 * 15 = 77, and
    // the dots start 23 pixels apart.
    const int groupWidth = 4 * dotSize.width() + 3 * 15;
    for (int i = 0; i < 4; ++i) {
        m_dots[i] = new hyper_label(this);
        m_dots[i]->setObjectName(QStringLiteral("carouselDot%1").arg(i));
        m_dots[i]->setGeometry((area - groupWidth) / 2 + i * (dotSize.width() + 15),
                               height() - 1 - dotSize.height() - 67, dotSize.width(), dotSize.height());
        connect(m_dots[i], &hyper_label::clicked, this, &LoginWidget::OnPicturesChanged);
    }
    m_pictureTimer = new QTimer(this);
    connect(m_pictureTimer, &QTimer::timeout, this, &LoginWidget::OnTimeout);
    m_pictureTimer->start(5000);
    // The timer first fires after five seconds, so the first picture has to be shown here.
    showPicture(0);
}

// Shows one headline with its picture and marks the matching dot. The index must be 0 to 3, since
// it selects the resource files as well as the dot. The headline is loaded in the current
// language.
void LoginWidget::showPicture(int index)
{
    m_pictureIndex = index;
    const int area = m_groupPicture->x();
    const QPixmap font =
        LoginPictures::pixmap(LoginPictures::headlinePath(index, GlobalData::instance()->language));
    const QPixmap back =
        LoginPictures::pixmap(QStringLiteral(":/login/login/login/login_back_%1.png").arg(index));
    m_fontPicture->setPixmap(font);
    m_fontPicture->setGeometry((area - font.width()) / 2, 98, font.width(), font.height());
    // The first two pictures sit 8 pixels below their headline, the last two 48.
    const int gap = index < 2 ? 8 : 48;
    m_backPicture->setPixmap(back);
    m_backPicture->setGeometry((area - back.width()) / 2, 98 + font.height() + gap, back.width(),
                               back.height());
    for (int i = 0; i < 4; ++i)
        m_dots[i]->setPixmap(LoginPictures::pixmap(
            i == index ? QStringLiteral(":/login/login/login/selected.png")
                       : QStringLiteral(":/login/login/login/unselected.png")));
}

void LoginWidget::OnTimeout()
{
    // Wraps around after the last picture: index 3 gives (3 + 1) % 4 = 0.
    showPicture((m_pictureIndex + 1) % 4);
}

// The dots share this slot, so sender() tells which one was clicked. The timer is not restarted,
// so the next automatic change can follow a click in less than five seconds.
void LoginWidget::OnPicturesChanged()
{
    for (int i = 0; i < 4; ++i)
        if (sender() == m_dots[i])
            showPicture(i);
}

// ---------------------------------------------------------------------------
// Users and machine

void LoginWidget::collectMachineInfo()
{
    // Fills the part of the request that stays the same between attempts; OnLoginClicked adds the
    // user's input each time. The MAC address serves as the device id too.
    m_request.sourceIp = localIPv4Address();
    m_request.sourceMac = localMacAddress();
    m_request.deviceId = m_request.sourceMac;
    m_request.computerName = MachineInfo::computerName();
    CLIENT_LOG("运行", LogModule::kLogin, QStringLiteral("计算机名称：") + m_request.computerName);
    m_request.language = MachineInfo::systemLanguage();
}

// Fills the user list with the latest login first and preselects that user. Without a usable
// database or any saved row, the form stays as it was built.
void LoginWidget::loadUsers()
{
    if (!m_database || !m_database->ensureUserConfigDatabaseOpen())
        return;
    QVector<sUserInfo> users;
    m_database->loadUsers(users);
    if (users.isEmpty())
        return;
    std::stable_sort(users.begin(), users.end(), compareLoginTime);
    // Clearing and refilling the combo box would emit currentTextChanged and run slotUserChanged
    // for intermediate texts. The signals stay blocked until the function returns, hence the
    // direct call below for the name finally chosen.
    const QSignalBlocker blocker(userCombo);
    userCombo->clear();
    for (const sUserInfo &user : users)
        userCombo->addItem(user.name);
    userCombo->setCurrentIndex(0);
    userCombo->setEditText(users.first().name);
    slotUserChanged(users.first().name);
    // The last user's file is the one most likely opened after this login:
    // its key is derived while the dialog waits.
    SqlCipherKeys::prepare(DatabaseOperator::userDatabasePath(users.first().name),
                           DatabaseKeys::databaseKey());
}

// Removes what belonged to the previous name: its password, its error text and its captcha.
// Otherwise one user's password could be submitted under another name.
void LoginWidget::OnUserChanged()
{
    passwordEdit->clear();
    errorLabel->clear();
    captchaEdit->hide();
    captchaPicture->hide();
    m_captchaSeparator->hide();
}

// Clears the form first and then fills in the saved password, in that order because OnUserChanged
// empties the password field. A name with no row, or a row without the remember choice, leaves the
// password empty.
void LoginWidget::slotUserChanged(const QString &text)
{
    OnUserChanged();
    sUserInfo user;
    if (m_database && m_database->loadUser(text, user) && user.remember) {
        passwordEdit->setText(user.password);
        rememberBox->setChecked(true);
    }
}

// ---------------------------------------------------------------------------
// Submission

void LoginWidget::OnLoginClicked()
{
    // Checks the input, locks the form and posts the login; the answer arrives later in
    // OnFinishedRequest with kind 0. A press during a running attempt is dropped.
    if (loginInProgress)
        return;
    // Set ahead of the checks, so each early return below has to clear it again.
    loginInProgress = true;
    errorLabel->clear();

    const QString user = userCombo->currentText().simplified();
    const QString password = passwordEdit->text();
    if (user.isEmpty()) {
        userCombo->setFocus();
        loginInProgress = false;
        return;
    }
    if (password.isEmpty()) {
        passwordEdit->setFocus();
        loginInProgress = false;
        return;
    }
    // A captcha on screen must be filled in before anything is sent. While it is hidden, an empty
    // code is accepted.
    if (captchaEdit->isVisible() && captchaEdit->text().isEmpty()) {
        m_request.authCode.clear();
        loginInProgress = false;
        return;
    }
    // The password travels in the request body: only over https, whose peer is verified.
    if (QUrl(m_host).scheme() != QLatin1String("https")) {
        CLIENT_LOG("错误", LogModule::kLogin,
                   QStringLiteral("登录地址不是https：") + ClientLog::loggableUrl(QUrl(m_host)));
        // Takes the network-error path because that one restores the button, clears
        // loginInProgress and tells the user.
        OnNetWorkError(QStringLiteral("登录地址不是https"));
        return;
    }
    // The user's file opens right after a successful login: its key is
    // derived while the gateway answers.
    SqlCipherKeys::prepare(DatabaseOperator::userDatabasePath(userCombo->currentText()),
                           DatabaseKeys::databaseKey());
    // Read even when the field is hidden: after an SMS check, handleRefusal puts the code into the
    // hidden field, and it goes out here with the next login.
    m_request.authCode = captchaEdit->text().simplified();
    m_request.userName = user;
    m_request.password = password;
    // Names the form in which the password is sent, which is as typed. subChangePassword, in
    // contrast, sends MD5 hex digests.
    m_request.encrpyType = QStringLiteral("Plaintext");
    m_request.appKey = LoginConfig::appKey();
    m_request.appSecret = m_request.appKey;

    const QByteArray body = buildLoginRequestBody(m_request);
    // Kind 0 marks a login and kind 1 a password change. The number is sent along with the request
    // and comes back with its reply.
    replyKind = 0;
    loginButton->setEnabled(false);
    m_loginRequester->post(m_host + QStringLiteral("/user/auth/login"), body, QString(), false,
                           replyKind);
    loginButton->setText(tr("正在登录..."));
}

// Goes by the kind delivered with the reply rather than the member replyKind, which holds the kind
// set last. A reply of another kind is dropped.
void LoginWidget::OnFinishedRequest(int kind, const QByteArray &body)
{
    if (kind == 0)
        handleLoginReply(body);
    else if (kind == 1)
        passwordChangeReply(body);
}

// Undoes the two changes OnLoginClicked makes to the button while a login is running.
void LoginWidget::resetLoginButton()
{
    loginButton->setText(tr("登录"));
    loginButton->setEnabled(true);
}

// Common end for failures of the four requesters. The details go to the log and the user gets a
// general text. Button and flag are restored before the message box opens, so the form is ready
// for another attempt when it closes.
void LoginWidget::OnNetWorkError(const QString &text)
{
    CLIENT_LOG("错误", LogModule::kLogin, QStringLiteral("网络异常，") + text);
    resetLoginButton();
    loginInProgress = false;
    showError(tr("网络异常，请检查网络连接"));
}

void LoginWidget::showError(const QString &text)
{
    message_box::information(this, tr("错误"), text, tr("确定"));
}

// Reads a body into reply and returns true when the caller can work with it. That includes refused
// replies, so callers still have to test accepted(). When it returns false, the user has already
// been told if there was anything to tell: an empty body is passed over silently, so callers
// simply return.
bool LoginWidget::parseReply(const QByteArray &body, GatewayReply &reply)
{
    reply = GatewayReply::read(body);
    switch (loginReplyUse(reply)) {
    case LoginReplyUse::Use:
        return true;
    case LoginReplyUse::Ignore:
        return false;
    case LoginReplyUse::ServerError:
        // Valid JSON that lacks a required key also ends here but has no parse error, so there is
        // nothing to log for it.
        if (!reply.parseError.isEmpty())
            CLIENT_LOG("错误", LogModule::kLogin,
                       QStringLiteral("[响应] 请求系统版本失败，错误: ") + reply.parseError);
        showError(tr("服务器数据异常。"));
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Login reply

void LoginWidget::handleLoginReply(const QByteArray &body)
{
    // First restores the button, whatever the reply says, and then takes one of four ways:
    // unusable, refused, first password of a sub-account, or a full login.
    resetLoginButton();
    GatewayReply reply;
    if (!parseReply(body, reply)) {
        loginInProgress = false;
        return;
    }
    if (!reply.accepted()) {
        loginInProgress = false;
        handleRefusal(reply);
        return;
    }
    const QJsonObject obj = reply.objObject();
    const int accountType = replyNumber(obj, QStringLiteral("accountType"));
    const QString account = userCombo->currentText();

    // Account type 2 with activate other than 1 has to choose a password first. The token is kept
    // because subChangePassword needs it, but no session is opened and no row is saved. For
    // example, type 2 with activate 0 stops here, while type 2 with activate 1 logs in normally.
    if (accountType == 2 && replyNumber(obj, QStringLiteral("activate")) != 1) {
        m_token = replyText(obj, QStringLiteral("token"));
        if (hooks.firstPassword)
            hooks.firstPassword(this, account, passwordEdit->text());
        loginInProgress = false;
        return;
    }

    CLIENT_LOG("运行", LogModule::kLogin, QStringLiteral("用户 %1 登录成功！").arg(account));
    errorLabel->clear();

    // The time has to keep this format, because loadUsers sorts the saved rows by comparing it as
    // text.
    const sUserInfo row = buildLoginUserRow(account, passwordEdit->text(), rememberBox->checked, obj,
                                            Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    GlobalData *data = GlobalData::instance();
    data->setPhoneNumber(row.phone);
    if (m_database) {
        // The session is the clerk the answer names, whatever the file of users takes of the row:
        // a row still marked current there may be an earlier login's, of another clerk.
        m_database->beginSession(row);
        // The session goes by the token held in memory; refused, only what the next start offers
        // (the remembered name and password, the last login) stays as it was; the row holds the
        // clerk's 记住密码 choice, so the clerk reads that it was not kept.
        SqlCipherDriver *users = sqlCipherDriver(m_database->userConfigDatabase());
        // Forgets an older write error, so that the message below reports the one from this save.
        if (users)
            users->clearLastWriteError();
        if (!m_database->saveUser(row))
            message_box::information(
                this, tr("提示"),
                DatabaseOperator::refusalText(
                    tr("这次登录的账号和“记住密码”的选择没有保存，下次启动仍按之前保存的显示。"),
                    users ? users->lastWriteError() : QSqlError()),
                tr("确定"));
    }

    // The token is kept in two places: m_token for the dialog's own version check, and the global
    // g_sessionToken.
    m_loggedInUserName = account;
    m_token = row.token;
    g_sessionToken = m_token;
    // Only stored here; showAnnouncement displays it when called later.
    if (obj.contains(QStringLiteral("tcAdminAnnounce")))
        m_announcement = obj.value(QStringLiteral("tcAdminAnnounce")).toObject();

    // Must run before the two flags are read below, since it writes them from this reply.
    applyLoginSession(obj, systemBits());
    showCaptcha(QByteArray());

    // Flag "1" makes binding a phone a condition of the login. runPhoneBinding returns nothing and
    // reports a failure by clearing loginInProgress, which is why the flag is tested right after
    // it.
    if (data->bindPhoneFlag() == QLatin1String("1")) {
        runPhoneBinding();
        if (!loginInProgress)
            return; // the program was told to end
    }
    if (data->resetPwdFlag() == QLatin1String("1") && hooks.accountUpgrade)
        hooks.accountUpgrade(this);

    // Only sends the request. The dialog stays open until replyVersion has judged the answer.
    checkVersion();
    loginInProgress = false;
}

// Result 1 means that a phone was bound; its number then replaces the one from the login reply.
// Any other result, or an unset hook, which counts as 0, ends the program.
void LoginWidget::runPhoneBinding()
{
    const int result = hooks.bindPhone ? hooks.bindPhone(this) : 0;
    if (result != 1) {
        CLIENT_LOG("运行", LogModule::kLogin, QStringLiteral("未绑定手机号，程序退出"));
        // Cleared before terminate, so that the caller stops too if that call returns.
        loginInProgress = false;
        SystemHooks::terminate(0);
        return;
    }
    GlobalData::instance()->setPhoneNumber(GlobalData::instance()->boundPhone());
}

// Chooses the reaction by error code: some codes put their text into the form, some open a further
// window through a hook, and codes not listed show the gateway's message in a box. loginInProgress
// is already cleared, so the user can try again straight away.
void LoginWidget::handleRefusal(const GatewayReply &reply)
{
    const QString code = reply.errorCode;
    const QString message = reply.errorMessage;
    const QJsonObject obj = reply.objObject();
    const QString wrongPassword = tr("用户名或密码错误");

    if (code == QLatin1String("A0001")) {
        errorLabel->setText(tr("验证码错误"));
        // The refusal brings a new picture with it. The password stays, since just the code was
        // wrong.
        showCaptcha(replyText(obj, QStringLiteral("authCode")).toLatin1());
    } else if (code == QLatin1String("A0002")) {
        // A message of "1" is a marker, not a text, and is replaced by the wrong-password wording.
        // Other messages are shown as received.
        errorLabel->setText(message == QLatin1String("1") ? wrongPassword : message);
        showCaptcha(replyText(obj, QStringLiteral("authCode")).toLatin1());
        passwordEdit->clear();
        // Has to come after showCaptcha, which moves the focus to the captcha field.
        passwordEdit->setFocus();
    } else if (code == QLatin1String("A0009")) {
        if (hooks.completeProfile)
            hooks.completeProfile(this, userCombo->currentText());
    } else if (code == QLatin1String("A0014")) {
        showCaptcha(QByteArray());
        errorLabel->setText(message == QLatin1String("1") ? wrongPassword : QString());
        QString smsCode;
        // With no hook set the result is 0, and the form is left without a code.
        const int result = hooks.smsVerification
                               ? hooks.smsVerification(this, replyText(obj, QStringLiteral("phoneNumber")), &smsCode)
                               : 0;
        if (result == 1) {
            // showCaptcha has hidden this field above, yet it still carries the code:
            // OnLoginClicked sends its text as authCode once the user has typed the password
            // again.
            captchaEdit->setText(smsCode);
            passwordEdit->clear();
            passwordEdit->setFocus();
        }
    } else if (code == QLatin1String("A0015")) {
        errorLabel->setText(message);
    } else {
        showError(message);
    }
}

// Shows the captcha row with the given base64 JPG, or hides it for a null array. The test is
// isNull(), not isEmpty(): callers hide the row with QByteArray(), while an array that is empty
// but not null still brings up the input field.
void LoginWidget::showCaptcha(const QByteArray &base64Jpg)
{
    if (base64Jpg.isNull()) {
        captchaEdit->hide();
        captchaPicture->hide();
        m_captchaSeparator->hide();
        return;
    }
    // A code typed for the previous picture does not fit the new one.
    captchaEdit->clear();
    captchaEdit->show();
    m_captchaSeparator->show();
    const QImage image = base64ToImage(base64Jpg, "JPG");
    const QPixmap picture = QPixmap::fromImage(image);
    captchaPicture->setPixmap(picture);
    // The picture label takes the size of the image and stands 15 pixels to the right of the input
    // field.
    captchaPicture->setGeometry(captchaEdit->x() + captchaEdit->width() + 15, captchaEdit->y(),
                                picture.width(), picture.height());
    captchaPicture->show();
    captchaEdit->setFocus();
}

// ---------------------------------------------------------------------------
// Password change of a sub-account

void LoginWidget::subChangePassword(const QString &newPassword)
{
    // Sends the old and the new password as MD5 hex, authorised by the token that handleLoginReply
    // kept for the account. The old password is taken from the form, so the field must still hold
    // it. The reply arrives as kind 1 in passwordChangeReply.
    replyKind = 1;
    const QJsonObject body{{QStringLiteral("userName"), userCombo->currentText()},
                           {QStringLiteral("password"), stringMd5Hex(passwordEdit->text())},
                           {QStringLiteral("newPassword"), stringMd5Hex(newPassword)}};
    m_loginRequester->post(m_host + QStringLiteral("/kx_nqp_authority/login/f80"),
                           QJsonDocument(body).toJson(QJsonDocument::Indented), m_token, true,
                           replyKind);
    // The token serves for one change; a new login supplies the next.
    m_token.clear();
}

// A successful change does not log the user in: the password field is emptied for a login with the
// new password. For an unusable reply parseReply has already shown what there was to show, so just
// the state is reset.
void LoginWidget::passwordChangeReply(const QByteArray &body)
{
    GatewayReply reply;
    if (parseReply(body, reply)) {
        if (reply.accepted()) {
            message_box::information(this, tr("提示"), tr("密码修改成功，请用新密码重新登录"), tr("确定"));
            passwordEdit->clear();
        } else {
            showError(reply.errorMessage);
        }
    }
    replyKind = 0;
    loginInProgress = false;
}

// Picks the texts by what happened: a completed upgrade takes precedence over reset flag "2". In
// other cases title and text stay empty, and the hook is called all the same.
void LoginWidget::showAccountUpgradeNotice()
{
    GlobalData *data = GlobalData::instance();
    QString title;
    QString text;
    if (data->accountUpgraded) {
        title = tr("账户升级成功");
        text = tr("为更方便使用凌途产品，升级后此账号也可以登录凌途的以下平台");
    } else if (data->resetPwdFlag() == QLatin1String("2")) {
        title = tr("登陆成功");
        text = tr("为方便用户账号管理凌途账号体系进行全面升级，<br>您的账号以后也可以用于以下平台登录");
    }
    if (hooks.upgradeNotice)
        hooks.upgradeNotice(this, title, text);
}

// ---------------------------------------------------------------------------
// Version check

int LoginWidget::systemBits() const
{
    return MachineInfo::systemBits();
}

void LoginWidget::checkVersion()
{
    // Used for the log line alone. The address carries the bits of the client, which the
    // constructor sets to "64", so it ends in the client version followed by "/64".
    const int bits = systemBits();
    const QString url = m_host + QStringLiteral("/kx_nqp_sysbar/tcUpgradeVersion/f10/")
                        + QLatin1String(LoginConfig::clientVersion()) + QLatin1Char('/')
                        + GlobalData::instance()->clientBits();
    m_versionRequester->get(url, m_token);
    CLIENT_LOG("运行", LogModule::kLogin, QStringLiteral("系统位数：%1").arg(bits));
}

// Last step of the login. An unusable, refused or invalid answer leaves the dialog open, so that
// the user can log in again; otherwise the update kind decides.
void LoginWidget::replyVersion(const QByteArray &body)
{
    loginInProgress = false;
    GatewayReply reply;
    if (!parseReply(body, reply))
        return;
    if (!reply.accepted()) {
        showError(reply.errorMessage);
        return;
    }
    const UpdateDecision decision = decideUpdate(reply.objObject(),
                                                 QLatin1String(LoginConfig::clientVersion()));
    if (decision.kind == UpdateDecision::Invalid) {
        showError(tr("服务器数据异常。"));
        return;
    }
    CLIENT_LOG("运行", LogModule::kLogin,
               QStringLiteral("系统升级信息, 升级类型: %1， 远程版本号：%2，本地版本号：%3")
                   .arg(decision.updateType)
                   .arg(decision.versionNo, QLatin1String(LoginConfig::clientVersion())));
    if (decision.kind == UpdateDecision::Forced) {
        startUpgrade(decision.md5, decision.url, decision.updateType);
        return; // the program ends after the forced update
    }
    // A silent update downloads in the background while the dialog is accepted just as it is
    // without an update.
    if (decision.kind == UpdateDecision::Silent)
        startUpgrade(decision.md5, decision.url, decision.updateType);
    accept();
}

// Type 1 starts a background download and returns at once. Type 2 runs the update dialog and then
// ends the program. Other types do nothing.
void LoginWidget::startUpgrade(const QString &md5, const QString &url, int updateType)
{
    if (updateType == 1) {
        CLIENT_LOG("运行", LogModule::kLogin,
                   QStringLiteral("[系统升级] 系统开始下载静默升级文件, md5: ") + md5);
        // Drops the download of an earlier login in this dialog, so that one at most is held.
        delete m_silentDownload;
        m_silentDownload = new SilentDownload;
        m_silentDownload->startDownload(md5, url);
    } else if (updateType == 2) {
        CLIENT_LOG("运行", LogModule::kLogin,
                   QStringLiteral("[系统升级] 系统强制升级， 下载路径: ")
                       + ClientLog::loggableUrl(QUrl(url)));
        // Address and checksum are set before the hook gets the dialog. The hook must be finished
        // with it on return, because it is deleted right afterwards.
        auto *dialog = new downloadUpdateDialog(this);
        dialog->url = url;
        dialog->md5 = md5;
        if (hooks.forcedUpdate)
            hooks.forcedUpdate(this, dialog);
        delete dialog;
        // Reached whether or not the hook is set and however the update went: a forced update does
        // not let the old client carry on.
        SystemHooks::terminate(0);
    }
}

// ---------------------------------------------------------------------------
// Links, captcha, settings

void LoginWidget::refreshAuthCode()
{
    // The gateway is asked for a captcha by user name, so without one the focus goes to that field
    // instead. The new picture comes back through replyFrom.
    if (userCombo->currentText().isEmpty()) {
        userCombo->setFocus();
        return;
    }
    const QJsonObject body{{QStringLiteral("userName"), userCombo->currentText()}};
    m_captchaRequester->post(m_host + QStringLiteral("/kx_nqp_authority/login/f60"),
                             QJsonDocument(body).toJson(QJsonDocument::Indented), QString(), true);
}

// Asks the gateway for the address of the page; replyFrom opens it in the browser.
void LoginWidget::OnForgetPasswdClicked()
{
    m_linkRequester->get(m_host + QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12"), QString());
}

void LoginWidget::OnFreeRegisterClicked()
{
    m_linkRequester->get(m_host + QStringLiteral("/kx_nqp_sysbar/tiUserCore/f13"), QString());
}

// Meant to be called by a signal, as sender() then names the requester. Where sender() is null,
// replyFrom matches neither requester and an accepted body has no effect.
void LoginWidget::replyOther(const QByteArray &body)
{
    replyFrom(sender(), body);
}

// Handles the requests whose accepted reply carries a plain text: a web address for
// m_linkRequester, a base64 picture for m_captchaRequester.
void LoginWidget::replyFrom(QObject *requester, const QByteArray &body)
{
    GatewayReply reply;
    if (!parseReply(body, reply))
        return;
    if (!reply.accepted()) {
        showError(reply.errorMessage);
        return;
    }
    const QString obj = reply.obj.toString();
    if (requester == m_linkRequester) {
        const QUrl link(obj);
        if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"))
            SystemHooks::openUrl(link);
        else
            CLIENT_LOG("错误", LogModule::kLogin,
                       QStringLiteral("链接无效：") + ClientLog::loggableUrl(link));
    } else if (requester == m_captchaRequester) {
        showCaptcha(obj.toLatin1());
    }
}

// Shows one of the built-in legal texts in its own window without blocking the dialog. The viewer
// deletes itself when closed; otherwise each click on a link would leave one behind until the
// dialog goes. Its sendData signal closes the login dialog.
void LoginWidget::openProvision(const QString &path)
{
    auto *viewer = new QProvisionWidget(path, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setFixedSize(600, 650);
    viewer->setBrowserSize(590, 590);
    connect(viewer, &QProvisionWidget::sendData, this, &QDialog::close);
    viewer->show();
}

void LoginWidget::slot_labBtnTip1Clicked()
{
    openProvision(QStringLiteral(":/images/login/file/KXPrivacyPolicy.htm"));
}

void LoginWidget::slot_labBtnTip2Clicked()
{
    openProvision(QStringLiteral(":/images/login/file/KXTermOfService.html"));
}

void LoginWidget::OnSettingsClicked()
{
    // Lives on the stack: exec() blocks until the settings are closed.
    SysSettingsWidget settings(m_database, this);
    settings.exec();
}

// ---------------------------------------------------------------------------
// Announcement

void LoginWidget::showAnnouncement()
{
    // Shows the notice that came with the login reply, if there was one.
    if (m_announcement.isEmpty())
        return;
    const QJsonValue jumpValue = m_announcement.value(QStringLiteral("jumpd"));
    // Counts as set just for a JSON number other than 0: 1 gives true, while 0, the text "1" and
    // the JSON value true give false.
    const bool jumpd = jumpValue.isDouble() && jumpValue.toDouble() != 0;
    const QString link = replyText(m_announcement, QStringLiteral("link"));
    const QString title = replyText(m_announcement, QStringLiteral("title"));
    const QString detail = replyText(m_announcement, QStringLiteral("detail"));
    const QString seqId = replyText(m_announcement, QStringLiteral("seqId"));
    // The id is what tells whether a notice has been shown before. Without an id or a database
    // that can't be known, so no popup appears.
    if (seqId.isEmpty() || !m_database || m_database->notificationShown(seqId))
        return;
    auto *popup = new sys_notification_t(title, detail, jumpd, link, seqId, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setDatabase(m_database);
    popup->show();
}

// ---------------------------------------------------------------------------
// Dragging

void LoginWidget::mousePressEvent(QMouseEvent *event)
{
    // Starts dragging the frameless window with the left button. Pressing another button ends a
    // drag in progress.
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragPosition = event->globalPos();
    } else {
        m_dragging = false;
    }
    QDialog::mousePressEvent(event);
}

void LoginWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Moves by the distance since the last event. With the window at (100,100), a press at
        // (300,200) and the mouse now at (310,205), it goes to (110,105). The reference point must
        // then follow the mouse, or the same distance would be added again with the next event.
        move(pos() + event->globalPos() - m_dragPosition);
        m_dragPosition = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void LoginWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
