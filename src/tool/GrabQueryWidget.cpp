/*
 * Builds the filter panel of the grabbed orders, keeps its choices filled and turns the fields
 * into a list condition. The constructor lays out the controls, folds the extra rows away and
 * fills the fixed choices; the rules come later through setRules. A click on the query button
 * renews the date limits, reads the fields through currentInput and emits what buildGrabFilter
 * makes of them. Both province combos draw on the groups held by provinceEditor, and their last
 * row opens that editor. Edited groups leave as a JSON body, and loadProvinceGroups reads the
 * groups from the business configuration whenever the panel is shown.
 */
#include "GrabQueryWidget.h"

#include "common/ChinaDays.h"
#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "common/Styles.h"
#include "common/widgets/ChinaDayEdits.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/BusinessTypes.h"
#include "platform/Clock.h"
#include "print/QDestinationProvinceWidget.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

const QString kQueryComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;border-left:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();
const QString kEditStyle = QStringLiteral(
    "QLineEdit{border:1px solid #d9d9d9}\t\t\t\t\t\t\t\t\tQLineEdit:focus{border:2px solid #1c81db}");

// Handed to ChinaDayEdits as a function, not as a value, so the limit can follow the clock. Called
// on the 20th at noon, it gives the 5th at noon.
QDateTime earliestListed()
{
    return Clock::now().addDays(-15);
}

} // namespace

GrabQueryWidget::GrabQueryWidget(QWidget *parent) : QWidget(parent)
{
    // Lets queryClicked be delivered over a queued connection too, which has to copy its argument
    // by type.
    qRegisterMetaType<DatabaseOperator::ListCondition>();
    setObjectName(QStringLiteral("GrabQueryWidget"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(242, 242, 242));
    setPalette(p);

    // Captions arrive as source texts marked with QT_TRANSLATE_NOOP and are translated only here.
    // Without the marker the translation tools would not find them.
    auto label = [this](const char *text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
        auto *l = new QLabel(tr(text), this);
        l->setAlignment(align);
        return l;
    };
    // English captions are wider: the fields give up the difference.
    const int fieldWidth = GlobalData::instance()->isEnglish() ? 150 : 190;
    auto edit = [this, fieldWidth]() {
        auto *e = new QLineEdit(this);
        e->setStyleSheet(kEditStyle);
        e->setFixedWidth(fieldWidth);
        return e;
    };
    auto combo = [this, fieldWidth]() {
        auto *c = new BaseComboBox(this);
        c->setStyleSheet(kQueryComboStyle);
        c->setFixedWidth(fieldWidth);
        return c;
    };
    startEdit = new QDateTimeEdit(this);
    endEdit = new QDateTimeEdit(this);
    for (QDateTimeEdit *e : {startEdit, endEdit}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Wide enough for the whole "yyyy-MM-dd hh:mm:ss" beside the drop-down
        // button in the font in use.
        e->setFixedWidth(qMax(165, e->sizeHint().width()));
    }
    senderNameEdit = edit();
    receiverNameEdit = edit();
    receiverPhoneEdit = edit();
    receiverCityEdit = edit();
    itemNameEdit = edit();
    senderCityEdit = edit();
    ruleCombo = combo();
    // combo() has set minimum and maximum width to the same value. These two calls loosen that
    // again, so the rule box may range from 100 to 190 in either language.
    ruleCombo->setMaximumWidth(190);
    ruleCombo->setMinimumWidth(100);
    printStatusCombo = combo();
    parcelCombo = combo();
    businessCombo = combo();
    payCombo = combo();
    receiverProvinceCombo = combo();
    senderProvinceCombo = combo();
    orderStatusCombo = combo();
    queryButton = new QPushButton(tr("查询"), this);
    queryButton->setMinimumSize(100, 30);
    queryButton->setStyleSheet(Styles::outlineButton());
    toggle = new ArrowLabel(false, 300, this);
    toggle->setText(tr("展开"));
    toggle->setFixedSize(90, 30);
    toggle->setArrowAlignment(Qt::AlignLeft);
    toggle->setArrowColors(Qt::gray, QColor(QStringLiteral("#1c81db")));
    toggle->setAlignment(Qt::AlignCenter);
    toggle->setArrowGeometry(10, 6, 5);
    toggle->setArrowCount(3);
    toggle->setStyleSheet(QStringLiteral(
        "QLabel{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px;}"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 8, 20, 8);
    auto *range = new QHBoxLayout;
    range->setSpacing(2);
    range->addWidget(startEdit);
    auto *to = label(QT_TRANSLATE_NOOP("GrabQueryWidget", "至"), Qt::AlignCenter);
    to->setFixedWidth(20);
    range->addWidget(to);
    range->addWidget(endEdit);
    auto *rangeBox = new QWidget(this);
    rangeBox->setLayout(range);
    rangeBox->setMinimumWidth(300);
    range->setContentsMargins(0, 0, 0, 0);
    auto *first = label(QT_TRANSLATE_NOOP("GrabQueryWidget", "下单时间"));
    first->setMaximumWidth(100);
    grid->addWidget(first, 0, 0);
    grid->addWidget(rangeBox, 0, 1, Qt::AlignLeft);
    grid->addWidget(label(QT_TRANSLATE_NOOP("GrabQueryWidget", "规则名称")), 0, 2);
    grid->addWidget(ruleCombo, 0, 3);
    grid->addWidget(label(QT_TRANSLATE_NOOP("GrabQueryWidget", "打印状态")), 0, 4);
    grid->addWidget(printStatusCombo, 0, 5);
    grid->addWidget(label(QT_TRANSLATE_NOOP("GrabQueryWidget", "收件省")), 0, 6);
    grid->addWidget(receiverProvinceCombo, 0, 7);

    // Each inner list becomes one folding row of the grid. Grid row 0, filled above, is not among
    // them and stays visible.
    const QList<QList<QPair<const char *, QWidget *>>> rows = {
        {{QT_TRANSLATE_NOOP("GrabQueryWidget", "寄件人"), senderNameEdit},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "收件人"), receiverNameEdit},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "收件电话"), receiverPhoneEdit},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "收件城市"), receiverCityEdit}},
        {{QT_TRANSLATE_NOOP("GrabQueryWidget", "商品名称"), itemNameEdit},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "包裹数"), parcelCombo},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "业务类型"), businessCombo},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "付款方式"), payCombo}},
        {{QT_TRANSLATE_NOOP("GrabQueryWidget", "寄件人省份"), senderProvinceCombo},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "寄件人城市"), senderCityEdit},
         {QT_TRANSLATE_NOOP("GrabQueryWidget", "订单状态"), orderStatusCombo}}};
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            QLabel *l = label(rows[r][c].first);
            if (c == 0)
                l->setMaximumWidth(
                    r == 1 && GlobalData::instance()->language == GlobalData::Language_English
                        ? 120
                        : 100);
            // Grid row 0 is taken, and each pair needs two columns: "业务类型" with r = 1 and c = 2
            // lands in row 2, its caption in column 4 and its combo in column 5.
            grid->addWidget(l, r + 1, c * 2);
            grid->addWidget(rows[r][c].second, r + 1, c * 2 + 1, Qt::AlignLeft);
            m_foldingRows << l << rows[r][c].second;
        }
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(queryButton);
    buttons->addWidget(toggle);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0, 1, 8);

    connect(toggle, &ArrowLabel::toggled, this, &GrabQueryWidget::slotExpandClick);
    connect(queryButton, &QPushButton::clicked, this, &GrabQueryWidget::slotQueryClicked);
    connect(receiverProvinceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GrabQueryWidget::slotProvinceChanged);
    connect(senderProvinceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GrabQueryWidget::slotProvinceChanged);
    // Starts folded, in agreement with the false given to ArrowLabel. It has to follow the loop
    // that fills m_foldingRows, or the rows would stay visible.
    slotExpandClick(false);

    // The orders are listed by their times on this machine's clock; the days
    // offered are China's.
    m_dayEdits = new ChinaDayEdits({startEdit}, {endEdit}, earliestListed, this);
    const QDate today = ChinaDays::today();
    // setDateRange works through m_dayEdits and may be called only once that object exists.
    setDateRange(ChinaDays::startOf(today), ChinaDays::endOf(today));

    // The editor belongs to the panel as a child but is a window of its own through Qt::Dialog. It
    // must exist before loadProvinceGroups, which puts the groups into it and fills both province
    // combos from it.
    provinceEditor = new QDestinationProvinceWidget(this);
    provinceEditor->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    provinceEditor->hide();
    loadProvinceGroups();
    connect(provinceEditor, &QDestinationProvinceWidget::updateProvinceData, this,
            &GrabQueryWidget::slotupdateProvinceData);

    // The data 0, 1 and 2 of this combo and the next are the values buildGrabFilter tells apart.
    // Texts may change, the numbers may not.
    printStatusCombo->addItem(tr("所有"), 0);
    printStatusCombo->addItem(tr("未打印"), 1);
    printStatusCombo->addItem(tr("已打印"), 2);
    parcelCombo->addItem(tr("所有"), 0);
    parcelCombo->addItem(tr("1件"), 1);
    parcelCombo->addItem(tr("大于一件"), 2);
    const char *const statuses[] = {QT_TRANSLATE_NOOP("GrabQueryWidget", "所有"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "已提交"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "已揽收"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "运输中"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "派送中"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "已签收"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "异常"),
                                    QT_TRANSLATE_NOOP("GrabQueryWidget", "已撤销")};
    // The position in the array is the status code sent to the query: "运输中" is entry 3 and carries
    // "3". Reordering the texts would change what each of them finds.
    for (int i = 0; i < 8; ++i)
        orderStatusCombo->addItem(tr(statuses[i]), i == 0 ? QString() : QString::number(i));
    // The "-1" does not reach the query, because currentInput reads this combo's data only for
    // rows above 0.
    businessCombo->addItem(tr("所有"), QStringLiteral("-1"));
    for (auto it = orderBusinessTypes.constBegin(); it != orderBusinessTypes.constEnd(); ++it)
        businessCombo->addItem(it.value(), QString::number(it.key()));
    GlobalData::instance()->markHigherExpressItems(businessCombo);
    payCombo->addItem(tr("所有"), QStringLiteral("-1"));
    for (auto it = payMethodNames.constBegin(); it != payMethodNames.constEnd(); ++it)
        payCombo->addItem(payMethodText(it.value()), QString::number(it.key()));
}

// Only the shown text changes; the data stay, so the query is the same under either name. The row
// must be above 0 because findData returns -1 for an unknown key and row 0 is "所有". An empty name
// leaves the old one standing.
void GrabQueryWidget::showBusinessNames(const QMap<int, QString> &names)
{
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const int row = businessCombo->findData(QString::number(it.key()));
        if (row > 0 && !it.value().isEmpty())
            businessCombo->setItemText(row, it.value());
    }
}

// Unreadable JSON, a missing key and a value that is not a string all reach the editor as an empty
// text. The editor is set first because fillProvinceCombos reads its groupMap.
void GrabQueryWidget::loadProvinceGroups()
{
    const QJsonObject config =
        QJsonDocument::fromJson(GlobalData::instance()->businessConfig()).object();
    const QJsonValue groups = config.value(QStringLiteral("userDefinedAddressGroup"));
    provinceEditor->setProvinceGroups(groups.isString() ? groups.toString() : QString());
    fillProvinceCombos();
}

// Picks up groups changed in the configuration since the last show. The refill also puts both
// province combos back to "所有", so a province choice does not outlast hiding the panel.
void GrabQueryWidget::showEvent(QShowEvent *event)
{
    loadProvinceGroups();
    QWidget::showEvent(event);
}

void GrabQueryWidget::slotExpandClick(bool expanded)
{
    for (QWidget *w : m_foldingRows)
        w->setVisible(expanded);
    toggle->setText(expanded ? tr("收起") : tr("展开"));
}

void GrabQueryWidget::setRules(const GrabRuleMap &rules)
{
    // The choice is carried over by the rule's name, not by row or code. If that name is gone, the
    // combo falls back to "所有".
    const QString current = ruleCombo->currentText();
    QSignalBlocker block(ruleCombo);
    ruleCombo->clear();
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it)
        ruleCombo->addItem(it.key(), GrabRules::panelCode(it.value()));
    // Placed at row 0 after the rules are in, so "所有" leads the list. With rules present this
    // pushes the current row on to 1, which is why the row is set explicitly below.
    ruleCombo->insertItem(0, tr("所有"), QString());
    const int index = ruleCombo->findText(current);
    ruleCombo->setCurrentIndex(index > 0 ? index : 0);
}

void GrabQueryWidget::setDateRange(const QDateTime &start, const QDateTime &end)
{
    // Within the window of now, not of the day the panel last took.
    m_dayEdits->refresh();
    // A QDateTimeEdit forces a value into its limits, so the limits are renewed before the values
    // are set. The other way round, a valid time could be cut to an outdated limit.
    startEdit->setDateTime(start);
    endEdit->setDateTime(end);
}

void GrabQueryWidget::setDateBounds(const QDateTime &min, const QDateTime &max)
{
    ChinaDayEdits::apply({startEdit}, {endEdit}, min, ChinaDays::endOf(ChinaDays::dateOf(max)));
}

void GrabQueryWidget::selectRuleByCode(const QString &code)
{
    // "C1,T9" is sought as "T9", since panelCode lists such a rule under its template alone. An
    // empty code matches row 0 and so selects "所有".
    const QString wanted =
        code.contains(QLatin1Char(',')) ? code.section(QLatin1Char(','), 1) : code;
    // The loop runs on after a match, so of several rules listed under one code the last is
    // selected.
    for (int i = 0; i < ruleCombo->count(); ++i)
        if (ruleCombo->itemData(i).toString() == wanted)
            ruleCombo->setCurrentIndex(i);
}

// The rows are "所有", the groups, a dash line and "自定义"; two groups make five rows, 0 to 4.
// slotProvinceChanged knows "自定义" by its being last, so no row may be added after it.
void GrabQueryWidget::fillProvinceCombos()
{
    for (BaseComboBox *combo : {receiverProvinceCombo, senderProvinceCombo}) {
        // Without the block, the first addItem would make row 0 current while the count is 1.
        // slotProvinceChanged would take that for the last row and open the editor.
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItem(tr("所有"), QString());
        for (auto it = provinceEditor->groupMap.constBegin();
             it != provinceEditor->groupMap.constEnd(); ++it)
            combo->addItem(it.key(), it.value());
        combo->addItem(QStringLiteral("----------------"), QString());
        // QStandardItemModel keeps an item's flags under Qt::UserRole - 1. Setting them to 0 makes
        // the dash line impossible to choose.
        combo->setItemData(combo->count() - 1, 0, Qt::UserRole - 1);
        combo->addItem(tr("自定义"), QString());
        combo->setItemData(combo->count() - 1, QColor(0, 0, 255), Qt::ForegroundRole);
    }
    provinceEditor->rebuildGroupButtons();
}

void GrabQueryWidget::slotProvinceChanged(int index)
{
    // Both combos are filled alike and have equal counts, so one index can be tested against
    // either. With five rows, 0 to 3 return here and 4 opens the editor.
    if (index + 1 != receiverProvinceCombo->count() && index + 1 != senderProvinceCombo->count())
        return;
    provinceEditor->show();
    // "自定义" is an action and not a filter value, so the selection must not rest on it. Both combos
    // go back to "所有", also the one the user did not touch.
    for (BaseComboBox *combo : {receiverProvinceCombo, senderProvinceCombo}) {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(0);
    }
}

void GrabQueryWidget::slotupdateProvinceData(const QString &groups)
{
    // The groups travel as one string under the key that loadProvinceGroups reads. The combos are
    // not refilled here.
    emit onGroupProvincePost(QJsonDocument(QJsonObject{{"userDefinedAddressGroup", groups}})
                                 .toJson(QJsonDocument::Compact));
}

GrabFilterInput GrabQueryWidget::currentInput() const
{
    GrabFilterInput in;
    in.from = startEdit->dateTime();
    in.to = endEdit->dateTime();
    // Row 0 is "所有". For the rule, business type, payment and order status the field then stays
    // empty, and for the provinces the group flag stays false, which makes buildGrabFilter leave
    // out the clause.
    if (ruleCombo->currentIndex() > 0)
        in.ruleCode = ruleCombo->currentData().toString();
    in.printStatus = printStatusCombo->currentData().toInt();
    in.parcels = parcelCombo->currentData().toInt();
    in.receiverGroup = receiverProvinceCombo->currentIndex() > 0;
    in.receiverProvinces = receiverProvinceCombo->currentData().toString();
    in.senderGroup = senderProvinceCombo->currentIndex() > 0;
    in.senderProvinces = senderProvinceCombo->currentData().toString();
    in.senderName = senderNameEdit->text();
    in.receiverName = receiverNameEdit->text();
    in.receiverPhone = receiverPhoneEdit->text();
    in.receiverCity = receiverCityEdit->text();
    in.senderCity = senderCityEdit->text();
    in.itemName = itemNameEdit->text();
    if (businessCombo->currentIndex() > 0)
        in.businessType = businessCombo->currentData().toString();
    if (payCombo->currentIndex() > 0)
        in.payMethod = payCombo->currentData().toString();
    if (orderStatusCombo->currentIndex() > 0)
        in.orderStatus = orderStatusCombo->currentData().toString();
    return in;
}

void GrabQueryWidget::slotQueryClicked()
{
    // The limits are renewed before the fields are read, so the condition takes dates fitted to
    // the present window even if the panel has long stood open.
    m_dayEdits->refresh();
    emit queryClicked(buildGrabFilter(currentInput()));
}
