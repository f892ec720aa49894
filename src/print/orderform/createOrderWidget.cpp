/*
 * Builds the frameless order window and keeps its three tabs of panels consistent while the clerk
 * types. The constructor makes the title bar, then fills m_tabs with one set of panels per tab and
 * connects their signals to the slots below. A tab change copies that tab's set into m_current and
 * its number into lastTabIndex, the state that form checks and record building read. Country,
 * currency, package and payment changes arrive as slots that enable, clear or restrict fields in
 * neighbouring panels. While a goods request runs, m_requestRunning blocks closing, because the
 * request's event loop still runs inside a panel of this window.
 */
#include "createOrderWidget.h"

#include "CustomsServicePanel.h"
#include "CDefaultSettingsWidget.h"
#include "OtherHmtWidget.h"
#include "OtherSeasWidget.h"
#include "goods_widget.h"
#include "other_widget.h"
#include "package_widget.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/CPromptLineEdit.h"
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
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <functional>

// An index into m_tabs, not a position in the tab widget. slot_currentTabChanged writes it, and
// buildTabs sets it back to 0 when the abroad pages are removed.
int createOrderWidget::lastTabIndex = 0;

namespace {

// A borrowed pointer that nothing here deletes, so it must outlive the windows that use it. Null
// makes database() fall back to the receiver panels' database.
DatabaseOperator *g_database = nullptr;

const QString kOrderButtonStyle =
    QStringLiteral("QPushButton{background-color:white;color:#1c81db;border:1px solid #1c81db;"
                   "border-radius:3px;}"
                   "QPushButton:hover{background-color:#1c81db;color:white;}"
                   "QPushButton:disabled{color:#a0a0a0;border-color:#a0a0a0;}");

// Accepts null, so callers can pass the result of receiverPostCode() or a panel field that was not
// created.
void setRequired(CPromptLineEdit *edit, bool required)
{
    if (edit)
        edit->setRequired(required);
}

// Reaches the field through the concrete abroad classes; for another kind of receiver the result
// is null, which setRequired() ignores.
CPromptLineEdit *receiverPostCode(ReceiverAbstractWidget *receiver)
{
    if (auto *hmt = qobject_cast<ReceiverHmtWidget *>(receiver))
        return hmt->postCodeEdit;
    if (auto *seas = qobject_cast<ReceiverSeasWidget *>(receiver))
        return seas->postCodeEdit;
    return nullptr;
}

} // namespace

void createOrderWidget::setDatabase(DatabaseOperator *database)
{
    g_database = database;
}

DatabaseOperator *createOrderWidget::database()
{
    // Chosen anew on each call, so a later setDatabase() takes effect in windows that are already
    // open. The result is tested for null before use in slot_close_window().
    return g_database ? g_database : ReceiverAbstractWidget::defaultDatabase();
}

createOrderWidget::DefaultSettingsRunner &createOrderWidget::defaultSettingsRunnerRef()
{
    // A function-local static is built on first use, so a runner can be set during static
    // initialisation as well. Until then the std::function is empty and tests false in
    // slot_defaultClicked().
    static DefaultSettingsRunner runner;
    return runner;
}

void createOrderWidget::setDefaultSettingsRunner(const DefaultSettingsRunner &runner)
{
    defaultSettingsRunnerRef() = runner;
}

// The title bar has to come first: buildTabs() places the tab widget by the bar's height, and the
// tab slot it calls resizes the bar's spacer and hint label.
createOrderWidget::createOrderWidget(int mode, QWidget *parent) : QWidget(parent), mode(mode)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    // Closing also destroys the window and, through the destructor, its orderRecords. Pointers to
    // either must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The button row in buildTabs() is computed from this size, so it must be set before that
    // call.
    setFixedSize(900, 730);
    setObjectName(QStringLiteral("CreateOrder"));
    // A QWidget subclass does not paint a style sheet background by itself, and paintEvent() draws
    // only the border. The attribute makes the #CreateOrder rule take effect.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#CreateOrder{background-color:#f2f2f2;border:5px #000000}"));
    buildTitleBar();
    buildTabs();
    m_hkRemoteFeePayer = 0;
}

createOrderWidget::~createOrderWidget()
{
    // The records belong to the window, so an owner that needs their data longer must copy it
    // before the window goes.
    freeRecords();
}

void createOrderWidget::buildTitleBar()
{
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setStyleSheet(QStringLiteral(
        "QWidget#titleBar{ background-image: url(:/images/new_hand_order/topbar.png);}"));
    // The bar is in no layout, so its size is set by hand. The 44 pixels also fix where the tab
    // widget starts and how far down a press begins a drag.
    m_titleBar->resize(900, 44);
    auto *layout = new QHBoxLayout(m_titleBar);
    layout->setSpacing(3);

    auto *icon = new QLabel(m_titleBar);
    icon->setFixedSize(30, 30);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/new_hand_order/new_add.png"))
                        .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(icon);

    m_titleLabel = new QLabel(mode == 1 ? tr("编辑订单") : tr("新建订单"), m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFixedSize(130, 30);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPixelSize(18);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setStyleSheet(QStringLiteral("color:white;"));
    layout->addWidget(m_titleLabel);

    // The layout owns the spacer once it is added. The member pointer stays so that
    // slot_currentTabChanged() can collapse it and give its width to the hint.
    m_spacer = new QSpacerItem(300, 30, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addItem(m_spacer);

    m_hintLabel =
        new QLabel(tr("由于海关清关限制，涉及到海外流向的快件，所有信息必须填写英文否则无法"
                      "下单，望理解。"),
                   m_titleBar);
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    m_hintLabel->setStyleSheet(QStringLiteral("color:white;"));
    // Hidden until the overseas tab is shown; slot_currentTabChanged() switches it.
    m_hintLabel->hide();
    // When editing, the text is emptied rather than the label left out, so the tab slot can still
    // show and hide it without a test.
    if (mode == 1)
        m_hintLabel->clear();
    if (GlobalData::instance()->isEnglish()) {
        QFont hintFont = m_hintLabel->font();
        hintFont.setPointSize(8);
        m_hintLabel->setFont(hintFont);
    }
    layout->addWidget(m_hintLabel);

    m_closeButton = new QPushButton(m_titleBar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(30, 30);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:rgb(14,127,222);color:white;border:none;border-radius:3px;}"
        "QPushButton:hover{background-color:rgb(181,181,181);}"));
    layout->addWidget(m_closeButton);
    connect(m_closeButton, &QPushButton::clicked, this, &createOrderWidget::slot_close_window);
}

// The order matters: pages first, then the panels in them, then the tabs, and the connections
// last, so that the signals raised by adding or removing tabs do not reach the slot half way.
void createOrderWidget::buildTabs()
{
    const bool english = GlobalData::instance()->isEnglish();
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setStyleSheet(
        QStringLiteral("QTabBar::tab{height:24px;width:%1px;background:#e6e6e6;"
                       "border:1px solid #969696;}"
                       "QTabBar::tab:selected{background:white;}")
            .arg(english ? 292 : 200));
    // Created without a parent; addTab() below hands each page to the tab widget.
    for (TabPanels &tab : m_tabs)
        tab.page = new QWidget;

    m_defaultButton = new QPushButton(tr("默认设置"), this);
    m_defaultButton->setObjectName(QStringLiteral("defaultButton"));
    m_cancelButton = new QPushButton(tr("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new QPushButton(tr("保存"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    const int widths[3] = {english ? 125 : 80, 56, 56};
    QPushButton *buttons[3] = {m_defaultButton, m_cancelButton, m_saveButton};
    // Centres the three buttons with two gaps of 10. With widths 80, 56 and 56 the row is 212
    // wide, so x starts at 450 - 106 = 344 and the buttons stand at 344, 434 and 500. Their top is
    // 730 - 36 = 694, exactly where the tab widget ends (44 + 650).
    int x = width() / 2 - (widths[0] + widths[1] + widths[2] + 20) / 2;
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setStyleSheet(kOrderButtonStyle);
        buttons[i]->setGeometry(x, height() - 6 - 30, widths[i], 30);
        x += widths[i] + 10;
    }

    buildDomesticTab();
    buildAbroadTab(1);
    buildAbroadTab(2);

    m_tabWidget->setObjectName(QStringLiteral("tabwidget_express"));
    m_tabWidget->setFixedSize(890, 650);
    m_tabWidget->move(5, m_titleBar->height());
    m_tabWidget->addTab(m_tabs[0].page, tr("内地互寄"));
    m_tabWidget->addTab(m_tabs[1].page, tr("港澳台件"));
    m_tabWidget->addTab(m_tabs[2].page, tr("海外件"));
    // A copy of the pointers, so it must be taken after the build functions have filled m_tabs. In
    // mode 1 it stays on the domestic set until loadOrder() picks a tab.
    m_current = m_tabs[0];

    // Removes the higher index first, because removing tab 1 would move the overseas page down to
    // index 1. removeTab() does not delete a page, so the pointers in m_tabs[1] and m_tabs[2] stay
    // valid.
    if (!GlobalData::instance()->hasFeature(5)) {
        m_tabWidget->removeTab(2);
        m_tabWidget->removeTab(1);
        // An earlier window may have left 1 or 2 here, which would no longer match the one page
        // left.
        lastTabIndex = 0;
    }

    connect(m_defaultButton, &QPushButton::clicked, this, &createOrderWidget::slot_defaultClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &createOrderWidget::slot_close_window);
    connect(m_saveButton, &QPushButton::clicked, this, &createOrderWidget::slot_saveCliked);
    // A mouse switch reaches the slot through both signals. That does no harm, as the slot only
    // sets state that depends on the index.
    connect(m_tabWidget, &QTabWidget::tabBarClicked, this,
            &createOrderWidget::slot_currentTabChanged);
    // A keyboard switch moves the current panels too, so that checks and
    // records never come from a hidden tab.
    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            &createOrderWidget::slot_currentTabChanged);

    if (mode == 0) {
        // Clamps the remembered tab to the tabs that exist: 2 stays 2 with three tabs and becomes
        // 0 with one.
        const int index = qBound(0, lastTabIndex, m_tabWidget->count() - 1);
        m_tabWidget->setCurrentIndex(index);
        // setCurrentIndex() emits nothing when the index is already current, as with tab 0, so the
        // slot is called directly to set the panels and the title bar.
        slot_currentTabChanged(index);
    }
}

void createOrderWidget::buildDomesticTab()
{
    TabPanels &t = m_tabs[0];
    auto *sender = new sender_widget(t.page);
    sender->setGeometry(1, 5, 437, 250);
    auto *receiver = new receiver_widget(mode, t.page);
    // QRect::right() is x + width - 1, hence the + 1 before the gap of 10: the sender ends at 437
    // and the receiver starts at 448. The vertical positions use bottom() the same way with a gap
    // of 5.
    receiver->setGeometry(sender->geometry().right() + 1 + 10, 5, 450, 250);
    auto *goods = new goods_widget(3, 0, t.page);
    goods->setGeometry(1, sender->geometry().bottom() + 1 + 5, 437, 155);
    auto *package = new package_widget(4, mode, 0, database(), t.page);
    package->setGeometry(goods->geometry().right() + 1 + 10, goods->y(), 450, 155);
    auto *other = new other_widget(5, t.page);
    other->setGeometry(1, goods->geometry().bottom() + 1 + 5, 880, 250);
    t.sender = sender;
    t.receiver = receiver;
    t.goods = goods;
    t.package = package;
    t.other = other;
    connect(receiver, &receiver_widget::multiSelect, package, &package_widget::onMultiSelect);
    connect(package, &package_widget::freshSig, this, &createOrderWidget::slot_freshCheck);
    // The payment check needs the pay method from the package panel and the tick boxes from the
    // value-added panel, so a change in either one leads to the same slot.
    connect(package, &package_widget::freshPaySig, this, &createOrderWidget::slot_freshPay);
    connect(other, &other_widget::freshPaySig, this, &createOrderWidget::slot_freshPay);
}

// Builds tab 1 (Hmt) or 2 (overseas). Both share this layout and differ in the sender, receiver
// and value-added classes, which the later static_casts rely on: they are valid only because they
// test the same overseas flag.
void createOrderWidget::buildAbroadTab(int tab)
{
    TabPanels &t = m_tabs[tab];
    const bool overseas = tab == 2;
    // The two branches have unrelated pointer types, so one is cast to the base to give the
    // conditional expression a common type.
    SenderAbstractWidget *sender =
        overseas ? static_cast<SenderAbstractWidget *>(new senderSeasWidget(t.page))
                 : new senderHmtWidget(t.page);
    sender->setGeometry(0, 5, 440, 265);
    ReceiverAbstractWidget *receiver = nullptr;
    if (overseas) {
        auto *seas = new ReceiverSeasWidget(mode, t.page);
        // Gives the receiver its sender panel before setDefaultCountry() runs at the end of this
        // function.
        seas->senderPanel = sender;
        receiver = seas;
    } else {
        auto *hmt = new ReceiverHmtWidget(mode, t.page);
        hmt->senderPanel = sender;
        receiver = hmt;
    }
    receiver->setGeometry(sender->geometry().right() + 1 + 10, 5, 440, 265);
    auto *goods = new goods_widget(3, tab, t.page);
    goods->setGeometry(0, sender->geometry().bottom() + 1 + 5, 440, 190);
    auto *package = new package_widget(4, mode, tab, database(), t.page);
    package->setGeometry(goods->geometry().right() + 1 + 10, goods->y(), 432, 190);
    package->loadAbroadBusinessTypes();
    CustomsServicePanel *other =
        overseas ? static_cast<CustomsServicePanel *>(new OtherSeasWidget(5, t.page))
                 : new OtherHmtWidget(5, t.page);
    other->setGeometry(0, goods->geometry().bottom() + 1 + 5, 880, 150);
    // Filled before any signal is connected, because the slots look the panels up in m_tabs and
    // not in these locals.
    t.sender = sender;
    t.receiver = receiver;
    t.goods = goods;
    t.package = package;
    t.other = other;

    // The goods panel gets functions rather than values, so it reads the countries chosen at the
    // moment it asks. The captured panels are children of the same page.
    goods->setCountrySources([sender] { return sender->currentCountry(); },
                             [receiver] { return receiver->currentCountry(); });
    connect(other, &OtherAbstractWidget::currencyChanged, goods,
            &goods_widget::slotCurrencyChanged);
    // The total names the currency the panel starts with (USD on the international tab).
    if (!other->currencyCode().isEmpty())
        goods->slotCurrencyChanged(other->currencyCode());
    connect(goods, &goods_widget::signalSearchGoodsName, this,
            &createOrderWidget::slot_signalSearchGoodsName);
    if (overseas) {
        auto *seasOther = static_cast<OtherSeasWidget *>(other);
        auto *seas = static_cast<ReceiverSeasWidget *>(receiver);
        connect(package, &package_widget::cotactexpressChanged, seasOther,
                &OtherSeasWidget::slot_set_fuelSurcbarge);
        // The string form is used because sender is held as its base type here. It is resolved at
        // run time, so renaming the signal or the slot breaks the connection with no compile
        // error.
        connect(sender, SIGNAL(cotactCountryChanged()), this, SLOT(slot_expressFlowChanged()));
        connect(seas, &ReceiverSeasWidget::cotactCountryChanged, this,
                &createOrderWidget::slot_expressFlowChanged);
        connect(seas, &ReceiverSeasWidget::ReceiverSeasWidgetFBA, this,
                &createOrderWidget::slot_signalFBA);
        connect(package, &package_widget::packageFBA, this, &createOrderWidget::slot_signalFBA);
        // The same signal feeds slot_signalFBA() above and this slot; Qt calls them in the order
        // they were connected.
        connect(seas, &ReceiverSeasWidget::ReceiverSeasWidgetFBA, this,
                &createOrderWidget::slot_signalJP);
        connect(seasOther, &OtherAbstractWidget::currencyChanged, this,
                &createOrderWidget::slot_signalJP);
        // Comes last, so that country changes it raises reach the slots connected above and the
        // first country pair gets its rules too.
        seas->setDefaultCountry();
    } else {
        auto *hmt = static_cast<ReceiverHmtWidget *>(receiver);
        connect(sender, SIGNAL(cotactCountryChanged()), this, SLOT(slot_expressHmtFlowChanged()));
        connect(hmt, &ReceiverHmtWidget::cotactCountryChanged, this,
                &createOrderWidget::slot_expressHmtFlowChanged);
        // Last for the same reason as on the overseas tab.
        hmt->setDefaultCountry();
    }
}

// Takes an index into m_tabs, so it also works for a tab that is not shown.
QPair<QString, QString> createOrderWidget::countryCodes(int tab) const
{
    const TabPanels &t = m_tabs[tab];
    return {t.sender->currentCountry().second, t.receiver->currentCountry().second};
}

// Finds the tab by its page and not by the index, then moves m_current and lastTabIndex together;
// the form check depends on the two naming the same tab.
void createOrderWidget::slot_currentTabChanged(int index)
{
    // A click on no tab or on a locked tab changes nothing.
    if (index < 0 || index > 2 || index >= m_tabWidget->count()
        || !m_tabWidget->isTabEnabled(index))
        return;
    // With switch 5 off only the domestic page is left.
    const int tab = m_tabWidget->widget(index) == m_tabs[1].page   ? 1
                    : m_tabWidget->widget(index) == m_tabs[2].page ? 2
                                                                   : 0;
    m_current = m_tabs[tab];
    if (tab == 2) {
        // The hint takes the spacer's place in the title bar, so the spacer shrinks to nothing
        // while the hint is shown.
        m_spacer->changeSize(0, 0);
        m_hintLabel->show();
    } else {
        m_spacer->changeSize(300, 30, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_hintLabel->hide();
    }
    // A layout does not notice QSpacerItem::changeSize() by itself; without this the old widths
    // would stay.
    m_titleBar->layout()->invalidate();
    lastTabIndex = tab;
}

// Applies the rules for the tab's current sender and receiver countries. requiredMarks is true for
// the overseas tab; for Hmt it is false, and the required marks of mail and post code are left as
// they are.
void createOrderWidget::applyCountryRules(int tab, bool requiredMarks)
{
    const TabPanels &t = m_tabs[tab];
    const QPair<QString, QString> codes = countryCodes(tab);
    const QString &s = codes.first;
    const QString &r = codes.second;
    const OrderWindowRules::CountryPairRules rules = OrderWindowRules::countryPairRules(s, r);
    if (requiredMarks) {
        setRequired(t.sender->emailEdit, rules.senderMailRequired);
        if (auto *seas = qobject_cast<ReceiverSeasWidget *>(t.receiver))
            setRequired(seas->emailEdit, rules.receiverMailRequired);
        setRequired(t.sender->postCodeEdit, rules.senderPostCodeRequired);
        setRequired(receiverPostCode(t.receiver), rules.receiverPostCodeRequired);
    }
    auto *other = static_cast<CustomsServicePanel *>(t.other);
    other->signConfirmBox->setEnabled(rules.signConfirmEnabled);
    const QString origin = OrderWindowRules::originItemText(GlobalData::instance()->countries, s,
                                                            GlobalData::instance()->isEnglish());
    // The origin follows the sender's country. With no text for it the selection is cleared
    // without a search, and findText() also returns -1 when the list lacks the text.
    other->goodsOriginCombo->setCurrentIndex(
        origin.isEmpty()
            ? -1
            : other->goodsOriginCombo->findText(origin, Qt::MatchExactly | Qt::MatchCaseSensitive));
    other->signBackBox->setEnabled(rules.signBackEnabled);
    // Unticked as well as disabled, or a tick made under an earlier country pair would remain in a
    // box the clerk can no longer change.
    if (!rules.signBackEnabled)
        other->signBackBox->setChecked(false);
    // Enabling touches just the box and leaves the mode combo as it is, while disabling locks
    // both.
    if (rules.customsServiceEnabled) {
        other->customsServiceBox->setEnabled(true);
    } else {
        other->customsServiceBox->setChecked(false);
        other->customsServiceBox->setEnabled(false);
        // The combo is locked after the box is unticked, so it ends up disabled whatever the
        // untick set off.
        other->customsModeCombo->setStyleSheet(comboDisabledStyle);
        other->customsModeCombo->setEnabled(false);
    }
}

void createOrderWidget::slot_expressFlowChanged()
{
    applyCountryRules(2, true);
}

void createOrderWidget::slot_expressHmtFlowChanged()
{
    applyCountryRules(1, false);
}

void createOrderWidget::slot_signalFBA()
{
    const TabPanels &t = m_tabs[2];
    const QPair<QString, QString> codes = countryCodes(2);
    // The rule reads the type's source name, not the shown one.
    const int state = OrderWindowRules::fbaTaxNumberState(t.package->currentExpressName(),
                                                          codes.first, codes.second);
    // A negative state means the rule has no say, and the field keeps its present state; 1 enables
    // it and 0 disables it.
    if (state >= 0 && t.receiver->taxNumberEdit)
        t.receiver->taxNumberEdit->setEnabled(state == 1);
}

// Gives each overseas price field a validator whose pattern depends on the receiver's country and
// the goods currency. It runs again whenever either signal reports a change.
void createOrderWidget::slot_signalJP()
{
    const TabPanels &t = m_tabs[2];
    auto *other = static_cast<CustomsServicePanel *>(t.other);
    const QString pattern = OrderWindowRules::unitPricePattern(
        countryCodes(2).second, other->goodsCurrencyCombo->currentData().toString());
    for (goods_child_widget *line : t.goods->lines()) {
        CPromptLineEdit *price = line->priceField();
        // operator[] adds an empty entry the first time a price field is seen. The reference is
        // used only before the next lookup, since a later insertion could move the entry.
        QPointer<QValidator> &slot = m_priceValidators[price];
        auto *validator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
        price->setValidator(validator);
        // Deleted after the new validator is installed, so the field does not hold a pointer to a
        // freed one in between. On the first pass the pointer is null and delete does nothing.
        delete slot.data();
        slot = validator;
    }
}

// The goods panel passes false when a search starts and true when it ends, so the flag is the
// reverse of the argument. Disabling the title bar disables its close button too.
void createOrderWidget::slot_signalSearchGoodsName(bool enabled)
{
    m_requestRunning = !enabled;
    m_titleBar->setEnabled(enabled);
    m_cancelButton->setEnabled(enabled);
    m_saveButton->setEnabled(enabled);
    m_defaultButton->setEnabled(enabled);
}

void createOrderWidget::slot_freshCheck()
{
    auto *other = static_cast<other_widget *>(m_tabs[0].other);
    const QString type = m_tabs[0].package->currentExpressType();
    static const QStringList freshTypes = {QStringLiteral("1"), QStringLiteral("5"),
                                           QStringLiteral("6"), QStringLiteral("199"),
                                           QStringLiteral("208")};
    const bool allowed = freshTypes.contains(type);
    other->freshServiceBox->setEnabled(allowed);
    // A service that is no longer offered must not stay ticked, since the record takes the panel's
    // state.
    if (!allowed)
        other->freshServiceBox->setChecked(false);
}

// Makes two separate checks. The fresh service with pay method 3 brings only a message and keeps
// its tick, while a discount that does not fit is also unticked.
void createOrderWidget::slot_freshPay()
{
    auto *other = static_cast<other_widget *>(m_tabs[0].other);
    package_widget *package = m_tabs[0].package;
    QWidget *mainWindow = GlobalData::instance()->dialogParent();
    const int pay = package->currentPayMethod();
    if (pay == 3 && other->freshServiceBox->isChecked())
        message_box::information(mainWindow, tr("提示"), tr("保鲜服务不支持到付！"), tr("确定"));
    if (!other->topayDiscountBox->isChecked())
        return;
    const QString type = package->currentExpressType();
    QString text;
    // The type is tested first, so one message appears at most: type "1" gives the first text
    // whatever the pay method, type "125" with pay method 1 gives the second, and "125" with 3
    // passes.
    if (type != QLatin1String("125") && type != QLatin1String("154")
        && type != QLatin1String("155"))
        text = tr("到付现结优惠只支持专线普运，重货包裹，小票零担！");
    else if (pay != 3)
        text = tr("到付现结优惠只支持到付！");
    if (text.isEmpty())
        return;
    message_box::information(mainWindow, tr("提示"), text, tr("确定"));
    other->topayDiscountBox->setChecked(false);
    other->topayDiscountCardCombo->setEnabled(false);
}

void createOrderWidget::slot_defaultClicked()
{
    const DefaultSettingsRunner &runner = defaultSettingsRunnerRef();
    // A runner replaces the dialog entirely: the function returns even when it reports false, and
    // the defaults are loaded again only after an acceptance.
    if (runner) {
        if (runner(this, lastTabIndex))
            loadDefaultSettings();
        return;
    }
    // The dialog lives only for this call; it opens on the tab last clicked here.
    CDefaultSettingsWidget dialog(this, database());
    // The dialog may have fewer tabs than the remembered index needs; it then stays on its own
    // first choice.
    if (lastTabIndex >= 0 && lastTabIndex < dialog.tabWidget()->count())
        dialog.tabWidget()->setCurrentIndex(lastTabIndex);
    if (dialog.exec() == QDialog::Accepted)
        loadDefaultSettings();
}

void createOrderWidget::slot_close_window()
{
    // Tested here as well as in closeEvent(), because otherwise the receiver ticks would be
    // cleared and the close counted although the window stays open.
    if (m_requestRunning)
        return;
    if (DatabaseOperator *db = database())
        // The picker's ticks are a choice for the next order: refused, they stay ticked and the
        // picker shows them so.
        refusalChangesNothing(db->clearSelectedReceivers());
    statistical_recorder::instance()->addCount(1);
    close();
}

void createOrderWidget::closeEvent(QCloseEvent *event)
{
    // A goods request spins a local loop under the goods panel's check.
    if (m_requestRunning) {
        // Catches closes that bypass slot_close_window(), such as one from the system. An ignored
        // event also keeps WA_DeleteOnClose from destroying the panels while one of them is still
        // waiting for its request.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
