/*
 * Builds the settings page of the signed-in account, with sections for the account, the
 * second-level password, language, version and business configuration stacked in one scroll area.
 * Gateway calls go out through request objects tagged with a kind, and all their answers meet in
 * one slot for replies and one for network errors, which branch on that tag. The business boxes
 * stay disabled until a configuration from the cache or the gateway has been applied. Showing the
 * page loads that configuration if needed, and hiding it sends changes back. Business replies that
 * outlive the session window the page was built in are ignored.
 */
#include "AccountInfoWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/Styles.h"
#include "common/VersionCompare.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "communication/NetworkSecurity.h"
#include "database/DatabaseOperator.h"
#include "database/SystemFileError.h"
#include "database/SysSettingsRecord.h"
#include "login/downloadUpdateDialog.h"
#include "platform/SystemHooks.h"
#include "Version.h"

namespace {

// Names of the dynamic properties on a request object. The body is attached to save requests
// alone, so that their reply can be matched with what was sent.
const char kRequestKind[] = "requestKind";
const char kRequestBody[] = "requestBody";

const char kScrollBarStyle[] =
    "QScrollBar:vertical{background:white;border:1px solid #d7d7d7;width:10px;margin:0px;}"
    "QScrollBar::handle:vertical{background:#dbdbdb;min-height:80px;border-radius:4px;}"
    "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"
    "QScrollBar:horizontal{background:white;border:1px solid #d7d7d7;height:10px;margin:0px;}"
    "QScrollBar::handle:horizontal{background:#dbdbdb;min-width:80px;border-radius:4px;}"
    "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;}"
    "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:none;}";

// The first two are fetched through tokenUrl() with the token in the query; the two configuration
// paths are called with sendRequest() on the plain address.
const char *const kPathLogout = "/user/auth/logout";
const char *const kPathPasswordPage = "/kx_nqp_sysbar/tiUserCore/f11";
const char *const kPathLoadConfig = "/kx_nqp_toolbox/toolBoxService/f21";
const char *const kPathSaveConfig = "/kx_nqp_toolbox/toolBoxService/f20";

} // namespace

// Besides the window itself, the constructor notes whether there was one at all. The window
// reference may turn null later, and inBuildingSession() must tell that case from a page built
// without a window.
AccountInfoWidget::AccountInfoWidget(DatabaseOperator *database, QWidget *parent)
    : QFrame(parent),
      m_database(database),
      m_sessionWindow(GlobalData::instance()->mainWindow),
      m_builtInSession(GlobalData::instance()->mainWindow != nullptr)
{
    setObjectName(QStringLiteral("AccountInfoWidget"));
    setStyleSheet(Styles::whiteBackground());
    // The account type and the user record have to be known before the sections are built, because
    // the account line, the privacy text and the enabled state of the privacy controls are derived
    // from them once.
    m_subAccount = GlobalData::instance()->accountType == 2;
    if (m_database)
        m_database->loadCurrentUser(m_user);

    // The scroll area is in no layout; resizeEvent() gives it its geometry.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("accountScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    m_scrollArea->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));

    // Created without a parent because setWidget() below takes ownership of it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("accountContent"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAccountSection());
    layout->addWidget(buildPrivacySection());
    layout->addWidget(buildLanguageSection());
    layout->addWidget(buildVersionSection());
    layout->addWidget(buildBusinessSection());
    // The expanding spacer takes up spare height, so the sections stay together at the top.
    layout->addItem(new QSpacerItem(40, 500, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_scrollArea->setWidget(m_content);
    setMinimumHeight(1000);

    // These widgets are created by the section builders, so the connections can only be made after
    // the builders have run.
    connect(m_modifyPasswordButton, &QPushButton::clicked, this, &AccountInfoWidget::slot_modifyPassword);
    connect(m_logoutButton, &QPushButton::clicked, this, &AccountInfoWidget::OnLogoutClicked);
    connect(m_privacySwitch, &CheckBox::clicked, this, &AccountInfoWidget::onPrivacyCheckBox);
    connect(m_privacyButton, &QPushButton::clicked, this, &AccountInfoWidget::onPrivacyBtnClicked);

    // The stored value is used directly as the combo index. A number outside the known languages
    // is pulled to the nearest one, and without a readable record the combo keeps its first entry.
    SysSettingsRecord settings;
    if (m_database && m_database->loadSysSettings(settings))
        m_languageCombo->setCurrentIndex(qBound<int>(GlobalData::Language_SimplifiedChinese,
                                                     settings.sys_language.toInt(), GlobalData::Language_English));

    // These three objects are reused for the life of the page. Saves are different: each one
    // creates its own request and frees it afterwards.
    m_logoutRequest = newRequest(LogoutRequest);
    m_passwordRequest = newRequest(PasswordPageRequest);
    m_loadRequest = newRequest(LoadConfigRequest);

    // Only what is cached now: a read of the gateway waits until the page is
    // shown, so that building the page sends nothing.
    applyBusinessConfigText(GlobalData::instance()->businessConfig());
}

// ---------------------------------------------------------------- helpers

QString AccountInfoWidget::accountLineText(const sUserInfo &user, bool subAccount)
{
    // A sub-account is shown by name. Otherwise the phone number appears with characters four to
    // seven masked: "13800001234" becomes "138****1234". A number of four to seven characters
    // keeps its first three, followed by the four stars; one of three or fewer is shown as it is.
    if (subAccount)
        return user.name;
    QString phone = user.phone;
    if (phone.size() > 3)
        phone.replace(3, 4, QStringLiteral("****"));
    return phone;
}

QString AccountInfoWidget::versionText(const QString &version, const QString &clientBits)
{
    // The last part of the version gets the prefix SP: "2.1.7" is shown as "V2.1.SP7", followed by
    // the program's bits. A version without a dot just gets the V.
    QString shown = version;
    const int dot = shown.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        shown.insert(dot + 1, QStringLiteral("SP"));
    return QStringLiteral("V") + shown + QStringLiteral("  ") + tr("程序版本: %1").arg(clientBits);
}

// Accepts absolute http and https addresses with a host. The addresses tested here come from a
// gateway reply or the configuration and are handed to the system to open, which would also act on
// other schemes such as file.
bool AccountInfoWidget::isBrowserUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

HttpCommObject *AccountInfoWidget::newRequest(RequestKind kind)
{
    // The page owns the request, and the kind travels with it as a property because the shared
    // slots learn nothing but the sender. Both signals must be connected, since the flags and
    // objects tied to a request are reset in either one.
    auto *request = new HttpCommObject(this);
    request->setProperty(kRequestKind, int(kind));
    connect(request, &HttpCommObject::finishedNetWork, this, &AccountInfoWidget::OnFinishedNetWork);
    connect(request, &HttpCommObject::netWorkError, this, &AccountInfoWidget::OnNetWorkError);
    return request;
}

QString AccountInfoWidget::tokenUrl(const QString &path) const
{
    // The token travels in the query here; like the session header it goes
    // only to the configured gateway over https.
    const QString url = GlobalData::hostUrl() + path;
    // An address that may not carry the token is returned bare; the callers still send the
    // request, just without the token.
    if (!NetworkSecurity::mayCarryToken(QUrl(url, QUrl::TolerantMode)))
        return url;
    // Percent-encoding keeps characters such as "+" and "&" in the token from being read as part
    // of the query syntax.
    return url + QStringLiteral("?token=") + QString::fromLatin1(QUrl::toPercentEncoding(m_user.token));
}

QWidget *AccountInfoWidget::buildHeader(const QString &title, QWidget *right)
{
    auto *header = new QWidget;
    header->setFixedHeight(35);
    header->setStyleSheet(QStringLiteral("QWidget{background:#f7f7f7}"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    auto *label = new QLabel(title, header);
    label->setStyleSheet(QStringLiteral("color:#252525;font-weight:bold;"));
    row->addWidget(label);
    row->addStretch();
    // The widget on the right is optional. Adding it to the row makes the header its parent, which
    // is how a button created without a parent gets an owner.
    if (right)
        row->addWidget(right);
    return header;
}

// Joins a header and a body into one widget and becomes the parent of both through the layout. The
// result has no parent yet; the caller has to add it to a layout.
static QWidget *section(QWidget *header, QWidget *body, bool indented)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setSpacing(0);
    layout->setContentsMargins(indented ? 2 : 0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(body);
    return widget;
}

// ---------------------------------------------------------------- account

QWidget *AccountInfoWidget::buildAccountSection()
{
    // No parent is given here; the button is handed to buildHeader() at the end, which places it
    // at the right of the title.
    m_logoutButton = new QPushButton(tr("注销"));
    m_logoutButton->setObjectName(QStringLiteral("logoutButton"));
    m_logoutButton->setStyleSheet(Styles::linkButton());
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    m_logoutButton->setFlat(true);

    auto *body = new QWidget;
    body->setMinimumHeight(140);
    auto *row = new QHBoxLayout(body);
    row->setSpacing(10);
    auto *icon = new QPushButton(body);
    icon->setObjectName(QStringLiteral("userIcon"));
    icon->setFixedSize(128, 128);
    icon->setIcon(QIcon(QStringLiteral(":/images/main/user_default_icon.png")));
    icon->setIconSize(QSize(124, 124));
    icon->setStyleSheet(QStringLiteral("QPushButton{border:2px solid rgb(14,127,222);background:white;}"));
    row->addWidget(icon);
    row->addSpacing(30);
    m_accountLine = new QLabel(accountLineText(m_user, m_subAccount), body);
    m_accountLine->setObjectName(QStringLiteral("accountLine"));
    m_accountLine->setStyleSheet(QStringLiteral("color:#252525;font-size:16px;"));
    row->addWidget(m_accountLine, 0, Qt::AlignVCenter);
    row->addSpacing(30);
    m_modifyPasswordButton = new QPushButton(tr("修改密码"), body);
    m_modifyPasswordButton->setObjectName(QStringLiteral("modifyPasswordButton"));
    m_modifyPasswordButton->setFixedSize(GlobalData::instance()->isEnglish() ? 150 : 100, 30);
    m_modifyPasswordButton->setStyleSheet(Styles::outlineButtonPressedPicture());
    m_modifyPasswordButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_modifyPasswordButton);
    row->addSpacing(15);
    row->addStretch();

    return section(buildHeader(tr("账户信息"), m_logoutButton), body, true);
}

// Only asks the gateway to end the session. The userLogout signal follows from the reply or from
// the network error, so an unreachable gateway does not keep the user signed in.
void AccountInfoWidget::OnLogoutClicked()
{
    CLIENT_LOG("运行", "用户登录", QStringLiteral("用户注销"));
    m_logoutRequest->get(tokenUrl(QLatin1String(kPathLogout)), QString());
}

void AccountInfoWidget::slot_modifyPassword()
{
    m_passwordRequest->get(tokenUrl(QLatin1String(kPathPasswordPage)), QString());
}

// An empty or unreadable reply is dropped without a message. An accepted one carries the address
// of the password page, which is opened in the browser; a refusal is shown with the gateway's own
// text.
void AccountInfoWidget::handlePasswordPageReply(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (reply.kind == GatewayReply::Empty || !reply.parseError.isEmpty())
        return;
    if (reply.accepted()) {
        // Strict parsing turns a malformed address into an invalid QUrl, which isBrowserUrl() then
        // refuses, instead of having Qt repair it.
        const QUrl url(reply.obj.toString(), QUrl::StrictMode);
        if (!isBrowserUrl(url)) {
            CLIENT_LOG("错误", "用户登录",
                       QStringLiteral("修改密码页面地址无效：") + ClientLog::loggableUrl(url));
            return;
        }
        SystemHooks::openUrl(url);
        return;
    }
    message_box::information(this, tr("提示"), reply.errorMessage, tr("确定"));
}

// ---------------------------------------------------------------- second-level password

QWidget *AccountInfoWidget::buildPrivacySection()
{
    auto *body = new QWidget;
    body->setMinimumHeight(100);
    auto *layout = new QVBoxLayout(body);
    m_privacyText = new QLabel(body);
    m_privacyText->setObjectName(QStringLiteral("privacyText"));
    m_privacyText->setWordWrap(true);
    m_privacyText->setStyleSheet(Styles::smallText("#838383"));
    m_privacyText->setText(
        m_subAccount ? tr("开启二级密码后，将可以使用母账号的二级密码进行导出和显示完整信息验证，"
                          "请联系母账号咨询二级密码。")
                     : tr("开启二级密码后，将可以使用二级密码进行导出和显示完整信息验证。"));
    layout->addWidget(m_privacyText);
    layout->addSpacing(15);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_privacySwitch = new CheckBox(tr("开启二级密码"), body);
    m_privacySwitch->setObjectName(QStringLiteral("privacySwitch"));
    // Starts as true, so without a database to ask the switch shows the second-level password as
    // on.
    bool on = true;
    if (m_database)
        m_database->secondPasswordFlag(on);
    m_privacySwitch->setChecked(on);
    row->addWidget(m_privacySwitch);
    m_privacyButton = new QPushButton(tr("设置二级密码"), body);
    m_privacyButton->setObjectName(QStringLiteral("privacyButton"));
    m_privacyButton->setFixedSize(GlobalData::instance()->isEnglish() ? 200 : 100, 30);
    m_privacyButton->setStyleSheet(Styles::outlineButtonPressedPicture());
    m_privacyButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_privacyButton);
    row->addStretch();
    layout->addLayout(row);

    // A sub-account works with the mother account's second-level password, so it can see the
    // setting but not change it.
    if (m_subAccount) {
        m_privacySwitch->setEnabled(false);
        m_privacyButton->setEnabled(false);
    }
    return section(buildHeader(tr("保密设置")), body, true);
}

// By the time this runs the switch has already moved to the new position. The outcome of the
// identity check comes back through onPrivacyVerified() or onVerifyFailed(), which settle where
// the switch ends up.
void AccountInfoWidget::onPrivacyCheckBox(bool on)
{
    // The choice is stored only once the identity check has passed. Without
    // anyone to run the check the switch goes back at once.
    if (receivers(SIGNAL(privacyChanged(bool))) == 0) {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("无法验证身份，二级密码开关未修改"));
        m_privacySwitch->setChecked(!on);
        return;
    }
    emit privacyChanged(on);
}

// Stores the choice after the identity check and returns silently on success. On failure the
// switch is set from what the file holds, and the message is worded for that state.
void AccountInfoWidget::onPrivacyVerified(bool on)
{
    m_privacySwitch->setChecked(on);
    // An error left by an earlier write is cleared first, so that the reason added to the message
    // below belongs to this write.
    if (m_database)
        m_database->clearUserFileWriteError();
    if (m_database && m_database->setSecondPasswordFlag(on))
        return;
    CLIENT_LOG("错误", "用户登录", QStringLiteral("保存二级密码开关失败"));
    // Refused (another program holds the file, a full disk): the switch shows
    // what the file keeps, and the clerk, who passed the identity check for
    // the change, reads that it was not kept, and why.
    bool stored = !on;
    // The variable starts as the opposite of the requested value, which is the state before the
    // click; that remains the answer when there is no database to read.
    if (m_database)
        m_database->secondPasswordFlag(stored);
    m_privacySwitch->setChecked(stored);
    const QString text = stored ? tr("二级密码开关未能保存，二级密码仍为开启。")
                                : tr("二级密码开关未能保存，二级密码仍未开启。");
    message_box::information(this, tr("提示"), m_database ? m_database->refusalText(text) : text,
                             tr("确定"));
}

// The argument is the value the user asked for, so its opposite is the position from before the
// click.
void AccountInfoWidget::onVerifyFailed(bool on)
{
    m_privacySwitch->setChecked(!on);
}

void AccountInfoWidget::onPrivacyBtnClicked()
{
    // An unset or malformed address fails the check and leaves nothing but a log entry; the button
    // then has no visible effect.
    const QUrl url(JsonConfig::instance()->modifyL2Passwd(), QUrl::StrictMode);
    if (!isBrowserUrl(url)) {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("未配置二级密码设置地址"));
        return;
    }
    SystemHooks::openUrl(url);
}

// ---------------------------------------------------------------- language

QWidget *AccountInfoWidget::buildLanguageSection()
{
    auto *body = new QWidget;
    body->setMinimumHeight(75);
    auto *row = new QHBoxLayout(body);
    m_languageCombo = new BaseComboBox(body);
    m_languageCombo->setObjectName(QStringLiteral("languageCombo"));
    // The order of the items matters as well as their data: the constructor selects the stored
    // language by index, while saving reads the item's data. A new language has to keep both in
    // step with the enum.
    m_languageCombo->addItem(tr("中文简体"), GlobalData::Language_SimplifiedChinese);
    m_languageCombo->addItem(tr("中文繁体"), GlobalData::Language_TraditionalChinese);
    m_languageCombo->addItem(QStringLiteral("English"), GlobalData::Language_English);
    m_languageCombo->setFixedSize(GlobalData::instance()->isEnglish() ? 160 : 108, 30);
    m_languageCombo->setStyleSheet(
        QStringLiteral("QComboBox{border:1px solid #e5e5e5;background:white;padding-left:6px;}"
                       "QComboBox::drop-down{border:none;width:22px;}"
                       "QComboBox::down-arrow{image:url(:/settings/login/settings/down.png);}")
        + Styles::comboPopupItems());
    row->addWidget(m_languageCombo);
    row->addSpacing(30);
    auto *hint = new QLabel(tr("客户端语言修改"), body);
    hint->setStyleSheet(Styles::smallText("#b2b2b2"));
    row->addWidget(hint);
    row->addSpacing(30);
    m_languageSave = new QPushButton(tr("保存"), body);
    m_languageSave->setObjectName(QStringLiteral("languageSaveButton"));
    m_languageSave->setFixedSize(60, 30);
    m_languageSave->setStyleSheet(Styles::outlineButtonHoverOnly());
    m_languageSave->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_languageSave);
    row->addStretch();
    // Choosing an entry changes nothing by itself; the language is written when this button is
    // pressed.
    connect(m_languageSave, &QPushButton::clicked, this, &AccountInfoWidget::slotLanguageChanged);
    return section(buildHeader(tr("语言")), body, true);
}

void AccountInfoWidget::slotLanguageChanged()
{
    const int language = m_languageCombo->currentData().toInt();
    CLIENT_LOG("运行", "用户登录", QStringLiteral("保存语言设置%1").arg(language));
    // The whole settings record is read first and written back with one field changed, so that
    // saving the language leaves the other settings in the record as they were read.
    SysSettingsRecord record;
    if (m_database)
        m_database->loadSysSettings(record);
    CLIENT_LOG("运行", "用户登录", QStringLiteral("获取语言设置%1").arg(record.sys_language));
    record.sys_language = QString::number(language);
    // Without a database this is false and the user gets the failure message. After a successful
    // save the running client keeps its language until it is restarted.
    const bool saved = m_database && m_database->saveSysSettings(record);
    message_box::information(this, tr("设置"),
                             saved ? tr("语言切换成功, 重新启动客户端后生效！")
                                   : DatabaseOperator::refusalText(
                                       tr("设置失败！"), systemFileWriteError(m_database)),
                             tr("确定"));
}

// ---------------------------------------------------------------- version

QWidget *AccountInfoWidget::buildVersionSection()
{
    auto *body = new QWidget;
    body->setMinimumHeight(35);
    auto *grid = new QGridLayout(body);
    auto *caption = new QLabel(tr("当前版本："), body);
    caption->setStyleSheet(Styles::smallText("#838383"));
    grid->addWidget(caption, 0, 0);
    m_versionLabel = new QLabel(versionText(QLatin1String(NQP_CLIENT_VERSION),
                                            GlobalData::instance()->clientBits()), body);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setStyleSheet(Styles::smallText("#252525"));
    m_versionLabel->setFixedWidth(150);
    grid->addWidget(m_versionLabel, 0, 1);
    m_updateState = new QLabel(body);
    m_updateState->setObjectName(QStringLiteral("updateStateLabel"));
    m_updateState->setStyleSheet(Styles::smallText("#FF0000"));
    m_updateState->setFixedWidth(150);
    grid->addWidget(m_updateState, 0, 2);
    m_updateButton = new QPushButton(tr("立即升级"), body);
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_updateButton->setFixedSize(80, 30);
    m_updateButton->setStyleSheet(Styles::outlineButtonHoverOnly());
    m_updateButton->setCursor(Qt::PointingHandCursor);
    grid->addWidget(m_updateButton, 0, 3);
    // The stretching column takes the remaining width and keeps the labels and the button together
    // at the left.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    connect(m_updateButton, &QPushButton::clicked, this, &AccountInfoWidget::slotUpdateVersion);

    // Compared once, while the page is being built; a newer version that becomes known later does
    // not change this label. The upgrade button is visible only when the known latest version is
    // newer than the running one.
    const QString latest = GlobalData::instance()->latestVersion();
    if (isNewerVersion(latest, QLatin1String(NQP_CLIENT_VERSION))) {
        m_updateState->setText(tr("最新版本：V%1").arg(latest));
        m_updateButton->setVisible(true);
    } else {
        m_updateState->setText(tr("已经是最新版本"));
        m_updateButton->setVisible(false);
    }
    return section(buildHeader(tr("版本更新")), body, true);
}

void AccountInfoWidget::slotUpdateVersion()
{
    auto *dialog = new downloadUpdateDialog(this);
    // Nothing keeps a pointer to the dialog after this slot, so it frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The address and checksum have to be in place before slot_clicked(), which is called without
    // arguments.
    dialog->url = GlobalData::instance()->installerUrl();
    dialog->md5 = GlobalData::instance()->installerMd5();
    dialog->slot_clicked();
}

// ---------------------------------------------------------------- business configuration

QWidget *AccountInfoWidget::buildBusinessSection()
{
    // The position in the table is the box id, so the order must follow the ids in BusinessConfig.
    // A missing text at the end would leave a null pointer for tr() below. Texts occur twice
    // because the mainland and the Hong Kong and Macau groups have boxes of the same name.
    static const char *const kTexts[BusinessConfig::BoxCount] = {
        QT_TRANSLATE_NOOP("AccountInfoWidget", "签名"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "盖章"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "收取身份证复印件"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "登记身份证号"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "其他"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "提交订单保存收寄方信息"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "打印溯源二维码"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "打印凌途Logo"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "境外单是否打印形式发票"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "签名"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "盖章"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "登记身份证号"),
        QT_TRANSLATE_NOOP("AccountInfoWidget", "收取派件存根")};

    auto *body = new QWidget;
    // Kept so that applyBusinessConfigText() can enable the whole section at once.
    m_businessBody = body;
    // Nothing to edit until the boxes show the account's configuration.
    body->setEnabled(false);
    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    m_businessGroup = new QButtonGroup(this);
    // A button group is exclusive by default, which would allow just one box to be checked at a
    // time.
    m_businessGroup->setExclusive(false);
    QCheckBox *boxes[BusinessConfig::BoxCount];
    for (int id = 0; id < BusinessConfig::BoxCount; ++id) {
        boxes[id] = new QCheckBox(tr(kTexts[id]), body);
        boxes[id]->setObjectName(QStringLiteral("box_") + BusinessConfig::key(id));
        boxes[id]->setStyleSheet(QStringLiteral("QCheckBox{color:#252525;font-size:12px;}"));
        // Loading and saving find the boxes again by this id and do not test for a missing one, so
        // every id up to BoxCount needs a button.
        m_businessGroup->addButton(boxes[id], id);
    }
    // Places boxes by id, so the order on screen is independent of the order of the ids. The extra
    // widget, if given, follows the last box of the row.
    auto addRow = [&](std::initializer_list<int> ids, QWidget *extra) {
        auto *row = new QHBoxLayout;
        row->setSpacing(20);
        for (int id : ids)
            row->addWidget(boxes[id]);
        if (extra)
            row->addWidget(extra);
        row->addStretch();
        layout->addLayout(row);
    };
    auto caption = [&](const QString &text) {
        auto *label = new QLabel(text, body);
        label->setStyleSheet(Styles::smallText("#838383"));
        layout->addWidget(label);
    };

    addRow({BusinessConfig::SaveReceiverInfo, BusinessConfig::Traceable, BusinessConfig::Logo,
            BusinessConfig::PrintInvoice},
           nullptr);
    caption(tr("中国内地件签回单操作要求"));
    m_remarkEdit = new QLineEdit(body);
    m_remarkEdit->setObjectName(QStringLiteral("remarkEdit"));
    m_remarkEdit->setMaximumWidth(200);
    m_remarkEdit->setFixedHeight(26);
    m_remarkEdit->setStyleSheet(QStringLiteral(
        "QLineEdit{border:1px solid #d9d9d9;padding-left:4px;}"
        "QLineEdit:focus{border:2px solid #1c81db;}"
        "QLineEdit:disabled{background:#f5f5f5;color:#a0a0a0;}"));
    // The remark belongs to the "other" box and starts disabled with it; slot_signBackCheck()
    // enables it when that box is checked.
    m_remarkEdit->setEnabled(false);
    addRow({BusinessConfig::Sign, BusinessConfig::Stamp, BusinessConfig::IdCopy,
            BusinessConfig::RegisterIdentity, BusinessConfig::OtherInfo},
           m_remarkEdit);
    caption(tr("中国香港/中国澳门签回单操作要求"));
    addRow({BusinessConfig::SignZhHk, BusinessConfig::StampZhHk, BusinessConfig::RegisterIdentityZhHk,
            BusinessConfig::CollectStubZhHk},
           nullptr);

    // The logo switch is carried through loading and saving but never offered.
    boxes[BusinessConfig::Logo]->setVisible(false);
    // A hidden box is still filled by applyBusinessConfig() and read by businessConfigText(), so
    // its value survives a save although the user cannot see it.
    boxes[BusinessConfig::Traceable]->setVisible(GlobalData::instance()->hasFeature(GlobalData::Feature_TraceableQrcode));

    // idToggled also fires when code changes a box, so applying a loaded configuration brings the
    // remark field into the right state without extra work.
    connect(m_businessGroup, &QButtonGroup::idToggled, this, &AccountInfoWidget::slot_signBackCheck);
    return section(buildHeader(tr("业务配置")), body, false);
}

void AccountInfoWidget::slot_signBackCheck(int id, bool checked)
{
    if (id == BusinessConfig::OtherInfo)
        m_remarkEdit->setEnabled(checked);
}

void AccountInfoWidget::applyBusinessConfig(const BusinessConfig &config)
{
    for (int id = 0; id < BusinessConfig::BoxCount; ++id)
        m_businessGroup->button(id)->setChecked(config.boxes.at(id));
    m_remarkEdit->setText(config.remark);
}

// Returns false when the text cannot be parsed and then leaves the boxes as they are. Success
// marks the configuration as loaded, which enables the section and permits saveBusinessConfig() to
// send.
bool AccountInfoWidget::applyBusinessConfigText(const QByteArray &text)
{
    BusinessConfig config;
    if (!BusinessConfig::parse(text, config))
        return false;
    applyBusinessConfig(config);
    m_businessConfigLoaded = true;
    m_businessBody->setEnabled(true);
    return true;
}

void AccountInfoWidget::loadBusinessConfig()
{
    // Once loaded, showing the page again must not reload, or edits made since would be lost.
    if (m_businessConfigLoaded)
        return;
    // The cache is preferred over the gateway, so no request is sent when the text is already
    // there.
    const QByteArray cached = GlobalData::instance()->businessConfig();
    if (!cached.isEmpty()) {
        applyBusinessConfigText(cached);
        return;
    }
    // While a download is marked as pending, no second request is started;
    // setBusinessConfigPending(false) comes back here when it has ended.
    if (!m_businessConfigPending)
        requestBusinessConfig();
}

// Called with false when the pending download is over, whatever its outcome. A visible page then
// does a full load, which may ask the gateway; a hidden one looks in the cache only and sends
// nothing until it is shown.
void AccountInfoWidget::setBusinessConfigPending(bool pending)
{
    m_businessConfigPending = pending;
    if (pending || m_businessConfigLoaded || !inBuildingSession())
        return;
    if (isVisible())
        loadBusinessConfig();
    else
        applyBusinessConfigText(GlobalData::instance()->businessConfig());
}

void AccountInfoWidget::requestBusinessConfig()
{
    // Allows one load at a time. The flag takes the result of sendRequest(), so a request that did
    // not start leaves it false and a later attempt is possible; the reply and the network error
    // both reset it.
    if (m_businessConfigRequested)
        return;
    m_businessConfigRequested =
        m_loadRequest->sendRequest(GlobalData::hostUrl() + QLatin1String(kPathLoadConfig), QByteArray(), false,
                                   false);
}

void AccountInfoWidget::handleBusinessConfigReply(const QByteArray &body)
{
    // The configuration may have come from the cache meanwhile, and the user
    // may have changed it since: the late reply does not overwrite that.
    if (m_businessConfigLoaded || !inBuildingSession())
        return;
    const GatewayReply reply = GatewayReply::read(body);
    // After a refusal the boxes stay disabled and nothing can be saved from them. The next time
    // the page is shown the load is tried again.
    if (!reply.accepted()) {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("获取业务配置失败：") + reply.errorMessage);
        return;
    }
    // Shown on this page only; the cache stays as the start-up downloads and
    // the saves leave it.
    const QJsonObject obj = reply.objObject();
    // The object is written out as text again because applyBusinessConfigText() takes the form in
    // which the cache holds it. An empty object counts as no answer.
    if (!obj.isEmpty())
        applyBusinessConfigText(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

bool AccountInfoWidget::inBuildingSession() const
{
    // A page built outside a session window has no session to outlive.
    if (!m_builtInSession)
        return true;
    // The window reference is tested first because after a logout both sides could be null, and
    // two null pointers would compare as equal. A new login with another window makes the
    // comparison fail, which ends this page's claim to the cache.
    return m_sessionWindow && GlobalData::instance()->mainWindow == m_sessionWindow.data();
}

// The counterpart of applyBusinessConfig(): it reads the boxes by the same ids, hidden ones
// included, together with the remark even when its field is disabled.
QByteArray AccountInfoWidget::businessConfigText() const
{
    BusinessConfig config;
    for (int id = 0; id < BusinessConfig::BoxCount; ++id)
        config.boxes[id] = m_businessGroup->button(id)->isChecked();
    config.remark = m_remarkEdit->text();
    return config.toJson();
}

void AccountInfoWidget::saveBusinessConfig()
{
    // Boxes that never showed the account's configuration must not overwrite
    // it on the server.
    if (!m_businessConfigLoaded)
        return;
    const QByteArray body = businessConfigText();
    // Compared as JSON objects rather than as text, so spacing and the order of keys do not count
    // as a change. Leaving the page unedited thus sends nothing when it matches the cache.
    const QJsonObject shown = QJsonDocument::fromJson(body).object();
    if (shown == BusinessConfig::normalized(GlobalData::instance()->businessConfig()))
        return;
    // One request object per save, carrying its own body, so that a late reply
    // of an earlier save never caches a later body.
    HttpCommObject *request = newRequest(SaveConfigRequest);
    request->setProperty(kRequestBody, body);
    // A request that could not be started brings no reply to clean up after it, so it is freed
    // here. Otherwise OnFinishedNetWork() or OnNetWorkError() frees it.
    if (!request->sendRequest(GlobalData::hostUrl() + QLatin1String(kPathSaveConfig), body, true, true))
        request->deleteLater();
}

// ---------------------------------------------------------------- replies

void AccountInfoWidget::OnFinishedNetWork(const QByteArray &body)
{
    // sender() is valid only while a signal is being delivered. Called in any other way it is
    // null, the kind becomes NoRequest and nothing happens.
    QObject *request = sender();
    const int kind = request ? request->property(kRequestKind).toInt() : NoRequest;
    switch (kind) {
    case LogoutRequest:
        // The body is not looked at: any reply ends the session on the client, also one in which
        // the gateway refuses.
        emit userLogout();
        break;
    case PasswordPageRequest:
        handlePasswordPageReply(body);
        break;
    case LoadConfigRequest:
        // Reset before the reply is examined, so that a refused or unusable answer does not block
        // the next attempt.
        m_businessConfigRequested = false;
        handleBusinessConfigReply(body);
        break;
    case SaveConfigRequest: {
        const GatewayReply reply = GatewayReply::read(body);
        // The cache also holds keys this page does not show (the order list's
        // province groups): the save replaces only the page's own keys. The
        // cache of a later session is not this page's.
        if (!inBuildingSession())
            CLIENT_LOG("运行", "用户登录", QStringLiteral("会话已结束，忽略业务配置保存结果"));
        else if (reply.accepted())
            GlobalData::instance()->setBusinessConfig(BusinessConfig::merged(
                GlobalData::instance()->businessConfig(), request->property(kRequestBody).toByteArray()));
        else
            CLIENT_LOG("错误", "用户登录", QStringLiteral("保存业务配置失败：") + reply.errorMessage);
        // The object is still emitting the signal that led here, so it must not be destroyed
        // before control has returned to it.
        request->deleteLater();
        break;
    }
    default:
        break;
    }
}

void AccountInfoWidget::OnNetWorkError(const QString &text)
{
    QObject *request = sender();
    const int kind = request ? request->property(kRequestKind).toInt() : NoRequest;
    // A logout that cannot reach the gateway still signs the user out locally.
    if (kind == LogoutRequest) {
        emit userLogout();
        return;
    }
    CLIENT_LOG("错误", "用户登录", QStringLiteral("网络异常，") + text);
    // Without this a single network failure would keep the page from ever asking for the
    // configuration again.
    if (kind == LoadConfigRequest)
        m_businessConfigRequested = false;
    if (kind == SaveConfigRequest)
        request->deleteLater();
}

// ---------------------------------------------------------------- events

void AccountInfoWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // At 100 pixels or less the scroll area keeps its previous geometry.
    if (width() > 100) {
        m_scrollArea->setGeometry(rect());
        // The content fills the viewport but never goes below its own minimum: a viewport of 800
        // by 600 and a minimum of 700 by 900 give 800 by 900, and the vertical scroll bar covers
        // the difference.
        m_content->resize(m_scrollArea->viewport()->size().expandedTo(m_content->minimumSizeHint()));
    }
}

void AccountInfoWidget::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Not cached when the page was built: the start-up downloads may have
    // filled the cache meanwhile; otherwise the page reads it now.
    loadBusinessConfig();
}

// The business section has no save button; leaving the page is what stores it. The reply therefore
// usually arrives while the page is hidden, and a failure is logged rather than shown.
void AccountInfoWidget::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    saveBusinessConfig();
}
