/*
 * Edits the default values of an order form and keeps them on the gateway and in the local
 * database. The constructor builds one set of panels per tab and asks for the stored template; the
 * reply is read into an OrderRecord per tab, which fills the panels. Saving goes the other way:
 * the panels fill records, these become one JSON template, and the local copy is written only
 * after the gateway accepts it. While a goods request runs the dialog is locked, and a template or
 * an acceptance that arrives meanwhile waits until slot_signalSearchGoodsName frees it.
 */
#include "CDefaultSettingsWidget.h"

#include "CustomsServicePanel.h"
#include "DefaultTemplate.h"
#include "OtherHmtWidget.h"
#include "OtherSeasWidget.h"
#include "goods_widget.h"
#include "other_widget.h"
#include "package_widget.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"
#include "widgets/receiver/ReceiverHmtWidget.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/receiver/receiver_widget.h"
#include "widgets/sender/senderHmtWidget.h"
#include "widgets/sender/senderSeasWidget.h"
#include "widgets/sender/sender_widget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>

namespace {

const QString kLoadPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f71");
const QString kSavePath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f70");
// Shown when the save reply is no reply envelope, or a refusal without text.
QString networkText()
{
    return CDefaultSettingsWidget::tr("网络异常，请检查网络连接!");
}
const QString kDefaultsButtonStyle = QStringLiteral(
    "QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
    "QPushButton:hover{background-color:#1c81db;color:white;}"
    "QPushButton:pressed{background:white;color:#1c81db;}");

// An empty code is not one of these four, so it counts as abroad and slot_expressFlowChanged marks
// the fields as required for it.
bool isChinaArea(const QString &code)
{
    return code == QLatin1String("CN") || code == QLatin1String("TW") || code == QLatin1String("HK")
           || code == QLatin1String("MO");
}

// A null edit is passed over.
void markRequired(CPromptLineEdit *edit, bool required)
{
    if (edit)
        edit->setRequired(required);
}

} // namespace

// Accepts a save unless the body speaks against it. An error text refuses even beside "success":
// true and is shown as it came; "success": false without a text shows the network message. A JSON
// object with neither, such as {}, counts as accepted.
DefaultSettingsSaveVerdict judgeDefaultSettingsSave(const QByteArray &body)
{
    DefaultSettingsSaveVerdict verdict;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        verdict.message = networkText();
        return verdict;
    }
    const QJsonObject reply = doc.object();
    const QString error = reply.value(QStringLiteral("errorMessage")).toString();
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only a real boolean false refuses; a missing "success" or one of another type does not.
    const bool refused = success.isBool() && !success.toBool();
    if (!error.isEmpty() || refused) {
        verdict.message = error.isEmpty() ? networkText() : error;
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

// Reads the template out of a load reply. tpl is emptied first, so it never keeps a former value;
// false means there is nothing to fill the panels with.
bool templateOfLoadReply(const QByteArray &body, QJsonObject *tpl)
{
    *tpl = QJsonObject();
    // A body that is not JSON gives an empty object here, so it ends as "no template"; onLoadReply
    // then tells it apart from a real empty answer.
    const QJsonValue obj = QJsonDocument::fromJson(body).object().value(QStringLiteral("obj"));
    if (!obj.isObject() || obj.toObject().isEmpty())
        return false;
    const QJsonValue value = obj.toObject().value(QStringLiteral("template"));
    // The template may come as a JSON object or as a string that holds JSON text; the string goes
    // through parseTemplateText.
    if (value.isObject()) {
        *tpl = value.toObject();
        return true;
    }
    return DefaultTemplate::parseTemplateText(value.toString().toUtf8(), tpl);
}

// A null database falls back to the receiver panels' default one. m_abroadTabs has to be set
// before initUi, which reads it, and the title bar has to exist before initUi places the tabs
// under it.
CDefaultSettingsWidget::CDefaultSettingsWidget(QWidget *parent, DatabaseOperator *database)
    : QDialog(parent),
      m_database(database ? database : ReceiverAbstractWidget::defaultDatabase())
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The children are placed by fixed coordinates, which rely on this size.
    setFixedSize(900, 730);
    setObjectName(QStringLiteral("DefaultSettingsWidget"));
    setStyleSheet(QStringLiteral(
        "QWidget#DefaultSettingsWidget{background-color:#f2f2f2;border:5px #000000}"));
    m_abroadTabs = GlobalData::instance()->hasFeature(5);
    buildTitleBar();
    initUi();
}

CDefaultSettingsWidget::~CDefaultSettingsWidget() = default;

void CDefaultSettingsWidget::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setStyleSheet(QStringLiteral(
        "QWidget#titleBar{ background-image: url(:/images/new_hand_order/topbar.png);}"));
    auto *layout = new QHBoxLayout(m_titleBar);
    layout->setSpacing(3);

    auto *icon = new QLabel(m_titleBar);
    icon->setFixedSize(30, 30);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/new_hand_order/new_add.png"))
                        .scaled(30, 30));
    m_titleLabel = new QLabel(tr("默认设置"), m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // At least the width the Chinese title had, and as wide as a longer one
    // ("Default Settings") needs.
    m_titleLabel->setFixedHeight(30);
    m_titleLabel->setMinimumWidth(130);
    QFont font = m_titleLabel->font();
    font.setPixelSize(18);
    m_titleLabel->setFont(font);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    // Takes the free width, which keeps the close button at the right edge. slot_currentTabChanged
    // shrinks it to nothing when the customs tip needs the room.
    m_spacer = new QSpacerItem(300, 30, QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tipLabel = new QLabel(tr("由于海关清关限制，涉及到海外流向的快件，所有信息必须填写英文否则无法下单，望理解。"),
                            m_titleBar);
    m_tipLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    if (GlobalData::instance()->isEnglish()) {
        QFont small = m_tipLabel->font();
        small.setPointSize(8);
        m_tipLabel->setFont(small);
    }
    // Hidden until the overseas tab is clicked.
    m_tipLabel->hide();
    m_closeButton = new QPushButton(m_titleBar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(30, 30);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-color:rgb(14,127,222); color: #ffffff; border:none;border-radius: 3px}"
        "QPushButton:hover{ background-color:rgb(181,181,181)}"
        "QPushButton:pressed{ background-color:rgb(14, 127, 222)}"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    layout->addWidget(icon);
    layout->addWidget(m_titleLabel);
    layout->addSpacerItem(m_spacer);
    layout->addWidget(m_tipLabel);
    layout->addWidget(m_closeButton);
    m_titleBar->setGeometry(0, 0, 900, 44);
}

void CDefaultSettingsWidget::initUi()
{
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabwidget_express"));
    m_tabWidget->setStyleSheet(
        QStringLiteral("QTabBar::tab{height: 24px; width: %1px; background-color: lightgray; "
                       "color: black; padding: 0px; border: 1px solid #969696;}"
                       "QTabBar::tab:selected { background: white; }")
            .arg(GlobalData::instance()->isEnglish() ? 292 : 200));
    auto *domestic = new QWidget(this);
    auto *hmt = new QWidget(this);
    auto *overseas = new QWidget(this);

    m_cancelButton = new QPushButton(tr("取消"), this);
    m_saveButton = new QPushButton(tr("保存"), this);
    for (QPushButton *b : {m_cancelButton, m_saveButton}) {
        b->setFixedSize(56, 30);
        b->setStyleSheet(kDefaultsButtonStyle);
        b->setAutoDefault(false);
    }
    // Centres the pair: 450 - 122 / 2 = 389 for cancel and 389 + 56 + 9 = 454 for save. Both sit
    // at y = 730 - 30 - 6 = 694.
    const int cancelX = width() / 2 - (56 + 56 + 10) / 2;
    m_cancelButton->move(cancelX, height() - 30 - 6);
    m_saveButton->move(cancelX + 56 + 9, height() - 30 - 6);

    // All three pages are built even when the abroad tabs are off, so the panel arrays hold valid
    // pointers for every tab.
    buildDomesticTab(domestic);
    buildAbroadTab(HmtTab, hmt);
    buildAbroadTab(OverseasTab, overseas);

    m_tabWidget->setFixedSize(890, 650);
    // The title bar's bottom() is 43, so the tabs cover y 43 to 692 and end just above the buttons
    // at 694.
    m_tabWidget->move(5, m_titleBar->geometry().bottom());
    m_tabWidget->addTab(domestic, tr("内地互寄"));
    m_tabWidget->addTab(hmt, tr("港澳台件"));
    m_tabWidget->addTab(overseas, tr("海外件"));
    // Index 1 twice: once the first removal is done, the overseas page has moved from 2 to 1.
    // removeTab does not delete the page, so its panels live on.
    if (!m_abroadTabs) {
        m_tabWidget->removeTab(1);
        m_tabWidget->removeTab(1);
    }

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_saveButton, &QPushButton::clicked, this, &CDefaultSettingsWidget::slot_saveCliked);
    // tabBarClicked reports mouse clicks, not changes of the current tab made by code or keyboard,
    // and gives -1 for a click beside the tabs.
    connect(m_tabWidget, &QTabWidget::tabBarClicked, this,
            &CDefaultSettingsWidget::slot_currentTabChanged);

    // The signals are connected before the load request goes out below, so its reply cannot be
    // missed.
    m_request = new HttpCommObject(this);
    // A body that is not JSON is a refused save, not a transport failure.
    m_request->setDeliverMalformedBodies(true);
    connect(m_request, &HttpCommObject::replyReceived, this,
            &CDefaultSettingsWidget::slot_networkFinished);
    connect(m_request, &HttpCommObject::requestFailed, this,
            &CDefaultSettingsWidget::slot_networkError);

    // The panels keep their construction state until the reply comes.
    m_request->sendRequest(GlobalData::hostUrl() + kLoadPath, QByteArray(), false, true,
                           LoadRequest);
}

void CDefaultSettingsWidget::buildDomesticTab(QWidget *page)
{
    auto *sender = new sender_widget(page);
    sender->setFixedSize(437, 250);
    sender->move(1, 5);
    auto *receiver = new receiver_widget(1, page);
    receiver->setFixedSize(450, 250);
    receiver->move(447, 5);
    auto *goods = new goods_widget(3, 0, page);
    goods->setFixedSize(437, 155);
    goods->move(1, 259);
    auto *package = new package_widget(4, 1, 0, m_database, page);
    package->setFixedSize(450, 155);
    package->move(447, 259);
    auto *other = new other_widget(5, page);
    other->setFixedSize(880, 250);
    other->move(1, 418);

    connect(receiver, &receiver_widget::multiSelect, package, &package_widget::onMultiSelect);
    // The default holds a single receiver: no list, no add button.
    if (receiver->addButton)
        receiver->addButton->hide();
    // The count check keeps the removal from touching a receiver panel that has a single tab.
    if (receiver->tabWidget && receiver->tabWidget->count() > 1)
        receiver->tabWidget->removeTab(1);

    // applyTab and currentTemplate reach the panels through these arrays, indexed by tab.
    m_senders[DomesticTab] = sender;
    m_receivers[DomesticTab] = receiver;
    m_goods[DomesticTab] = goods;
    m_packages[DomesticTab] = package;
    m_others[DomesticTab] = other;
}

// Builds the Hong Kong, Macao and Taiwan page or the overseas one. Both have the same layout and
// wiring and differ in their panel classes, the flow number and the slot for country changes.
void CDefaultSettingsWidget::buildAbroadTab(int tab, QWidget *page)
{
    const bool hmt = tab == HmtTab;
    // The domestic page passes 0 in the same place.
    const int flow = hmt ? 1 : 2;
    // The cast gives both branches of the conditional one type; two unrelated pointer types would
    // not compile.
    SenderCountryPanel *sender = hmt ? static_cast<SenderCountryPanel *>(new senderHmtWidget(page))
                                     : new senderSeasWidget(page);
    sender->setFixedSize(440, 265);
    sender->move(0, 5);
    ReceiverCountryPanel *receiver =
        hmt ? static_cast<ReceiverCountryPanel *>(new ReceiverHmtWidget(1, page))
            : new ReceiverSeasWidget(1, page);
    receiver->setFixedSize(440, 265);
    receiver->move(449, 5);
    receiver->senderPanel = sender;
    auto *goods = new goods_widget(3, flow, page);
    goods->setFixedSize(440, 190);
    goods->move(0, 274);
    auto *package = new package_widget(4, 1, flow, m_database, page);
    package->setFixedSize(432, 190);
    package->move(449, 274);
    CustomsServicePanel *other = hmt ? static_cast<CustomsServicePanel *>(new OtherHmtWidget(5, page))
                                     : new OtherSeasWidget(5, page);
    other->setFixedSize(880, 150);
    other->move(0, 468);

    // The arrays have to be filled before the country signals can fire: the flow slots read this
    // tab's sender, receiver and service panel from them.
    m_senders[tab] = sender;
    m_receivers[tab] = receiver;
    m_goods[tab] = goods;
    m_packages[tab] = package;
    m_others[tab] = other;
    // The goods panel gets functions rather than values, so it reads the countries chosen at the
    // moment it asks. The captured panels are children of the same page.
    goods->setCountrySources([sender] { return sender->currentCountry(); },
                             [receiver] { return receiver->currentCountry(); });
    connect(goods, &goods_widget::signalSearchGoodsName, this,
            &CDefaultSettingsWidget::slot_signalSearchGoodsName);
    connect(other, &OtherAbstractWidget::currencyChanged, goods,
            &goods_widget::slotCurrencyChanged);
    // The total names the currency the panel starts with (USD on the international tab).
    if (!other->currencyCode().isEmpty())
        goods->slotCurrencyChanged(other->currencyCode());
    // The overseas slot also sets the required fields and the signature confirmation; the other
    // one sets only the origin and the sign-back box.
    const auto flowChanged = hmt ? &CDefaultSettingsWidget::slot_expressHmtFlowChanged
                                 : &CDefaultSettingsWidget::slot_expressFlowChanged;
    connect(sender, &SenderCountryPanel::cotactCountryChanged, this, flowChanged);
    connect(receiver, &ReceiverCountryPanel::cotactCountryChanged, this, flowChanged);
    package->loadAbroadBusinessTypes();
    // Comes after the connections, so a country change it causes reaches the flow slot and the
    // dependent fields start out matching.
    receiver->setDefaultCountry();
}

// ---- filling and saving ----

void CDefaultSettingsWidget::applyTemplate(const QJsonObject &tpl)
{
    applyDomesticTemplate(tpl);
    // Without the abroad tabs their panels are neither filled here nor read in currentTemplate.
    if (m_abroadTabs) {
        applyHmtTemplate(tpl);
        applyOverseasTemplate(tpl);
    }
}

void CDefaultSettingsWidget::applyDomesticTemplate(const QJsonObject &tpl)
{
    applyTab(DomesticTab, tpl);
}

void CDefaultSettingsWidget::applyHmtTemplate(const QJsonObject &tpl)
{
    applyTab(HmtTab, tpl);
}

void CDefaultSettingsWidget::applyOverseasTemplate(const QJsonObject &tpl)
{
    applyTab(OverseasTab, tpl);
}

void CDefaultSettingsWidget::applyTab(int tab, const QJsonObject &tpl)
{
    // The tab number doubles as the template set, so the two enumerations have to keep the same
    // order. Without a record for the set, the panels keep what they show.
    std::unique_ptr<OrderRecord> record =
        DefaultTemplate::readTemplate(DefaultTemplate::Set(tab), tpl);
    if (!record)
        return;
    // The record is destroyed when this function returns, so a panel must not hold on to the
    // pointers it gets here.
    m_goods[tab]->loadOrder(record->goods);
    m_packages[tab]->loadOrder(record->service.get());
    m_others[tab]->loadOrder(record->service.get());
    m_senders[tab]->loadTemplate(record.get());
    m_receivers[tab]->loadTemplate(record.get());
}

QJsonObject CDefaultSettingsWidget::currentTemplate() const
{
    QJsonObject tpl;
    // Without the abroad tabs only the first set goes into the template.
    const int tabs = m_abroadTabs ? 3 : 1;
    for (int tab = 0; tab < tabs; ++tab) {
        // A fresh record per tab keeps one tab's values out of the next tab's set; all sets are
        // written into the same JSON object.
        std::unique_ptr<OrderRecord> record = OrderRecord::createComplete();
        m_senders[tab]->saveOrder(record.get());
        m_receivers[tab]->saveOrder(record.get());
        m_goods[tab]->saveOrder(record->goods, false);
        m_packages[tab]->saveOrder(record->service.get());
        m_others[tab]->saveOrder(record->service.get());
        DefaultTemplate::writeTemplate(DefaultTemplate::Set(tab), tpl, *record);
    }
    return tpl;
}

void CDefaultSettingsWidget::slot_saveCliked()
{
    if (locked())
        return;
    // The stored template was never seen, so saving would replace it blindly. Only answer 1 goes
    // on; any other leaves the dialog open with nothing sent.
    if (m_loadFailed
        && message_box::question(this, tr("提示"),
                                 tr("未能读取已保存的默认设置，保存将覆盖原有默认设置，是否继续？"),
                                 tr("取消"), tr("确定"))
               != 1)
        return;
    const QJsonObject tpl = currentTemplate();
    // Kept until the reply comes, so storeLocally writes exactly what was sent even if the panels
    // have been edited since.
    m_pendingTemplate = QJsonDocument(tpl).toJson(QJsonDocument::Indented);
    const QJsonObject body{{"templateKey", m_database ? m_database->userName() : QString()},
                           {"template", tpl},
                           {"remark", ""}};
    // Nothing here clears this again, so after a first attempt, even a refused one, a late load
    // reply no longer overwrites the panels.
    m_saveSent = true;
    m_request->sendRequest(GlobalData::hostUrl() + kSavePath,
                           QJsonDocument(body).toJson(QJsonDocument::Compact), true, true,
                           SaveRequest);
}

void CDefaultSettingsWidget::slot_networkFinished(int kind, const QByteArray &body)
{
    // The kind is the tag given to sendRequest; it tells the two replies of the one request object
    // apart.
    if (kind == LoadRequest)
        onLoadReply(body);
    else if (kind == SaveRequest)
        onSaveReply(body);
}

void CDefaultSettingsWidget::slot_networkError(int kind, const QString &text)
{
    CLIENT_LOG("错误", "打印发货", QStringLiteral("网络异常,") + text);
    // Makes the next save ask before it overwrites the stored template.
    if (kind == LoadRequest)
        m_loadFailed = true;
}

void CDefaultSettingsWidget::onLoadReply(const QByteArray &body)
{
    QJsonObject tpl;
    if (!templateOfLoadReply(body, &tpl)) {
        // No template on the gateway is no failure; a body that is no reply
        // envelope, or a refusal, is.
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // For example {"success": true} without "obj" is a user with nothing saved yet, while
        // {"success": false} or a body that is no JSON object makes the next save ask first.
        const QJsonValue success = doc.object().value(QStringLiteral("success"));
        if (!doc.isObject() || (success.isBool() && !success.toBool()))
            m_loadFailed = true;
        return;
    }
    m_loadFailed = false;
    // Once the user has saved, what the panels hold wins over a late reply.
    if (m_saveSent) {
        CLIENT_LOG("运行", "打印发货", QStringLiteral("默认设置读取结果晚于保存，已忽略"));
        return;
    }
    // Filling the panels would disturb the goods request under way, so the template waits for
    // slot_signalSearchGoodsName.
    if (locked()) {
        m_deferredTemplate = tpl;
        m_hasDeferredTemplate = true;
        return;
    }
    applyTemplate(tpl);
}

void CDefaultSettingsWidget::onSaveReply(const QByteArray &body)
{
    const DefaultSettingsSaveVerdict verdict = judgeDefaultSettingsSave(body);
    // After a refusal the dialog stays open with the input in place, so the user can correct it
    // and save again.
    if (!verdict.accepted) {
        message_box::information(this, tr("保存失败"), verdict.message, tr("确定"));
        return;
    }
    // The gateway's copy counts: if the local write fails, the user is told and the dialog still
    // closes as accepted. accept ends in done, which puts the closing off while the dialog is
    // locked.
    storeLocally();
    accept();
}

void CDefaultSettingsWidget::storeLocally()
{
    if (!m_database) {
        CLIENT_LOG("错误", "打印发货", QStringLiteral("默认设置写入本地失败：没有数据库"));
        return;
    }
    const QString name = m_database->userName();
    // Asks only whether the user has a row already, which decides between insert and update below.
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select template_data from order_default_settings where template_name = ?;"),
        {name}, false);
    // Drops an earlier write's error, so that refusalText below speaks of this write.
    m_database->clearUserFileWriteError();
    const bool written = rows.isEmpty() ? m_database->insertDefaultSettings(name, m_pendingTemplate)
                                        : m_database->updateDefaultSettings(name, m_pendingTemplate);
    if (!written) {
        CLIENT_LOG("错误", "打印发货", QStringLiteral("默认设置写入本地失败"));
        message_box::information(
            this, tr("提示"), m_database->refusalText(tr("默认设置已保存到服务器，写入本地失败。")),
            tr("确定"));
    }
}

// ---- rules ----

void CDefaultSettingsWidget::slot_currentTabChanged(int index)
{
    if (index == 0 || index == 1) {
        m_spacer->changeSize(300, 30, QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_tipLabel->hide();
    } else if (index == 2) {
        // The spacer gives up its width so the long customs tip fits between the title and the
        // close button.
        m_spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_tipLabel->show();
    } else {
        // Reached for -1, a click beside the tabs.
        return;
    }
    // The layout caches its size hints and does not notice changeSize by itself; without this the
    // spacer would keep its old width.
    m_titleBar->layout()->invalidate();
}

// Presets the goods origin from the sender's country and allows or forbids a signed return slip. s
// and r are the country codes of the sender and the receiver.
void CDefaultSettingsWidget::applyOriginAndSignBack(int tab, const QString &s, const QString &r)
{
    // Valid for the two abroad tabs only; the domestic entry is an other_widget, which this cast
    // must not meet.
    auto *other = static_cast<CustomsServicePanel *>(m_others[tab]);
    // A reverse lookup from code to name; an unknown code gives an empty name, which clears the
    // origin below.
    const QString name = GlobalData::instance()->countries.key(s);
    QString text = name;
    if (GlobalData::instance()->isEnglish())
        text = name + QLatin1Char('(') + s + QLatin1Char(')');
    // The whole text has to match, so in English the code is added first: a name "China" with the
    // code "CN" is looked up as "China(CN)". No match gives -1, which leaves the combo without a
    // choice.
    const int origin = name.isEmpty() ? -1
                                      : other->goodsOriginCombo->findText(
                                          text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    other->goodsOriginCombo->setCurrentIndex(origin);

    // True from CN to HK, MO or TW and within HK or within MO; HK to MO or CN to US gives false.
    const bool signBack = (s == QLatin1String("CN")
                           && (r == QLatin1String("HK") || r == QLatin1String("MO")
                               || r == QLatin1String("TW")))
                          || (s == QLatin1String("HK") && r == QLatin1String("HK"))
                          || (s == QLatin1String("MO") && r == QLatin1String("MO"));
    other->signBackBox->setEnabled(signBack);
    // A disabled box that stayed checked would still be read into the saved template.
    if (!signBack)
        other->signBackBox->setChecked(false);
}

void CDefaultSettingsWidget::slot_expressFlowChanged()
{
    const QString s = m_senders[OverseasTab]->currentCountry().second;
    const QString r = m_receivers[OverseasTab]->currentCountry().second;
    auto *receiver = static_cast<ReceiverSeasWidget *>(m_receivers[OverseasTab]);
    // Both emails and the sender's postcode follow the sender, the receiver's postcode follows the
    // receiver. US to CN requires the first three and not the last; CN to US requires only the
    // receiver's postcode.
    const bool senderAbroad = !isChinaArea(s);
    markRequired(m_senders[OverseasTab]->emailEdit, senderAbroad);
    markRequired(receiver->emailEdit, senderAbroad);
    markRequired(m_senders[OverseasTab]->postCodeEdit, senderAbroad);
    markRequired(receiver->postCodeEdit, !isChinaArea(r));
    auto *other = static_cast<CustomsServicePanel *>(m_others[OverseasTab]);
    other->signConfirmBox->setEnabled(s == QLatin1String("CN") && r == QLatin1String("US"));
    applyOriginAndSignBack(OverseasTab, s, r);
}

void CDefaultSettingsWidget::slot_expressHmtFlowChanged()
{
    applyOriginAndSignBack(HmtTab, m_senders[HmtTab]->currentCountry().second,
                           m_receivers[HmtTab]->currentCountry().second);
}

// Called with false when a goods search starts and with true when it ends.
void CDefaultSettingsWidget::slot_signalSearchGoodsName(bool enabled)
{
    // Counts the searches under way, since both abroad tabs can have one: false, false, true
    // leaves 1, and a further true gives 0. The lower bound keeps an extra true from hiding a
    // later search.
    m_goodsBusy = qMax(0, m_goodsBusy + (enabled ? -1 : 1));
    const bool free = !locked();
    m_titleBar->setEnabled(free);
    m_cancelButton->setEnabled(free);
    m_saveButton->setEnabled(free);
    if (!free)
        return;
    // What arrived while a goods request waited is taken now.
    if (m_hasDeferredTemplate) {
        // Cleared before the template is applied, so this slot, if reached again from within
        // applyTemplate, does not apply it twice.
        m_hasDeferredTemplate = false;
        applyTemplate(m_deferredTemplate);
    }
    if (m_hasDeferredResult) {
        m_hasDeferredResult = false;
        // Last, because it closes the dialog. It calls the base class directly, as the lock has
        // just been checked.
        QDialog::done(m_deferredResult);
    }
}

// ---- window handling ----

void CDefaultSettingsWidget::done(int result)
{
    if (locked()) {
        // Only the gateway's acceptance of a save is kept for later; closing
        // is refused while a goods request waits.
        if (result == QDialog::Accepted) {
            m_hasDeferredResult = true;
            m_deferredResult = result;
        }
        return;
    }
    QDialog::done(result);
}

void CDefaultSettingsWidget::closeEvent(QCloseEvent *event)
{
    // A refused close has to be ignored explicitly, otherwise Qt would hide the window.
    if (locked()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CDefaultSettingsWidget::mousePressEvent(QMouseEvent *event)
{
    // The window has no system frame, so the strip of the title bar serves as the handle for
    // dragging.
    if (event->button() == Qt::LeftButton && event->pos().y() < m_titleBar->height()) {
        m_dragging = true;
        m_lastMousePos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void CDefaultSettingsWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Moves by the step since the last event: a mouse going from (100, 100) to (110, 95)
        // shifts the window by (10, -5). Global positions are used because local ones change as
        // the window moves.
        move(pos() + event->globalPos() - m_lastMousePos);
        m_lastMousePos = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void CDefaultSettingsWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

// Takes the keys that no child handled. QDialog never sees them, so Escape does not close the
// dialog and Enter does not press a default button.
void CDefaultSettingsWidget::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void CDefaultSettingsWidget::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void CDefaultSettingsWidget::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x96, 0x96, 0x96));
    // A one-pixel outline reaches one pixel past the given width and height, so both are reduced
    // by 1 to keep the right and bottom edges visible.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
