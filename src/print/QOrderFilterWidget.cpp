/*
 * Builds the filter panel and turns what the user enters into a query. Values go from the fields
 * through currentInput() and buildOrderFilter() to the onFilter signal, and a press on the query
 * button starts that path. In between, slots keep the date and weight pairs in order and tie the
 * print times to the print status. The named region groups sit in m_provinceGroups until the
 * province window is built and in that window's map from then on; edits made there leave as a JSON
 * body through onGroupProvincePost. The constructor has to create the fields and the day edits
 * before reset() can run.
 */
#include "QOrderFilterWidget.h"

#include "ProvinceGroups.h"
#include "QDestinationProvinceWidget.h"
#include "common/ChinaDays.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/ChinaDayEdits.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace {

// The interval of dateTimer in milliseconds: 600000 / 1000 / 60 gives 10 minutes between two timed
// calls of updateDateRange().
constexpr int kDateWindowMs = 600000;

// Joined during static initialisation, so Styles::comboPopupItems() cannot count on a QApplication
// when it runs here.
const QString kFilterComboStyle =
    QStringLiteral(
        "QComboBox{border:1px solid #e5e5e5;padding:3px 3px 3px 5px;min-width:6em;background:white;}"
        "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:15px;border-left:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{top:1px;left:1px;}")
    + Styles::comboPopupItems();

// Shown texts are translated; the item data is what the filter uses.
void addItems(BaseComboBox *combo,
              std::initializer_list<std::pair<const char *, const char *>> items)
{
    // The context has to be the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing
    // and the source text shows. Texts are looked up once, when the item is added.
    for (const auto &item : items)
        combo->addItem(QCoreApplication::translate("QOrderFilterWidget", item.first),
                       QString::fromLatin1(item.second));
}

} // namespace

QOrderFilterWidget::QOrderFilterWidget(QWidget *parent) : QWidget(parent)
{
    qRegisterMetaType<DatabaseOperator::ListCondition>();
    // Styled before its children exist: a style sheet set on a built panel
    // restyles every field and list in it.
    setObjectName(QStringLiteral("print_order"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the grey off the child widgets, which a bare QWidget rule would reach
    // too.
    setStyleSheet(QStringLiteral("QWidget#print_order{background:#eeeeee}"));
    dateTimer = new QTimer(this);
    setupUi();
    // Times of this machine's clock, over the last three months of China's
    // days up to China's today as of the moment (a press on an edit, a query).
    m_dayEdits = new ChinaDayEdits({createFrom, printFrom}, {createTo, printTo},
                                   [] {
                                       // From 15 August this gives 16 May. From 31 May,
                                       // addMonths() stops at the last day of February and the
                                       // extra day makes it 1 March. The conversion to local time
                                       // comes last, after the calendar arithmetic.
                                       return ChinaTime::now().addMonths(-3).addDays(1).toLocalTime();
                                   },
                                   this);
    fillCombos();
    // Needs m_dayEdits and the filled combos, so it follows both. It comes before
    // connectSignals(), so the first values set off none of the slots.
    reset();
    connectSignals();
    setTexts();
    setExpanded(false);
    // slotOrderPrintChanged() was not connected while reset() ran, so the print times are switched
    // off here to match the first print status.
    printFrom->setEnabled(false);
    printTo->setEnabled(false);
    dateTimer->start(kDateWindowMs);
}

QOrderFilterWidget::~QOrderFilterWidget()
{
    // The window is created without a parent, so no QObject parent deletes it. The pointer is null
    // if the window was never asked for, which delete accepts.
    delete m_provinceWindow;
}

// Lays the controls out in grid rows 0 to 3 through small helpers that create, style and place one
// control each. A label takes one column and the edit or combo after it two, so a field in columns
// 1 and 2 is followed by a label in column 3. The combos are still empty afterwards and nothing is
// connected.
void QOrderFilterWidget::setupUi()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("filterGrid"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#filterGrid{background:rgb(242,242,242);}"));
    auto *grid = new QGridLayout(panel);
    // Read once while building; it decides the fixed widths of the labels in column 3.
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;

    auto label = [&](const QString &text, int row, int column, int width = 0) {
        auto *l = new QLabel(text, panel);
        if (width > 0)
            l->setFixedWidth(width);
        grid->addWidget(l, row, column);
        return l;
    };
    auto edit = [&](int row, int column) {
        auto *e = new QLineEdit(panel);
        e->setFixedWidth(140);
        e->setStyleSheet(Styles::field());
        grid->addWidget(e, row, column, 1, 2);
        return e;
    };
    auto combo = [&](int row, int column) {
        auto *c = new BaseComboBox(panel);
        c->setFixedWidth(140);
        c->setStyleSheet(kFilterComboStyle);
        grid->addWidget(c, row, column, 1, 2);
        return c;
    };
    auto dateEdit = [&](int row, int column, bool formatted) {
        auto *d = new QDateTimeEdit(panel);
        d->setCalendarPopup(true);
        if (formatted)
            d->setDisplayFormat(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        grid->addWidget(d, row, column);
        return d;
    };
    QList<QWidget *> rowWidgets[4];
    // Call it after the row's last widget is placed: one added later would stay visible when the
    // panel is collapsed. Spacer items have no widget and are passed over.
    auto track = [&](int row) {
        // Everything placed in the grid so far that sits in this row.
        for (int i = 0; i < grid->count(); ++i) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            if (r == row && grid->itemAt(i)->widget())
                rowWidgets[row] << grid->itemAt(i)->widget();
        }
    };

    label(tr("运单号"), 0, 0);
    waybillEdit = edit(0, 1);
    waybillEdit->setPlaceholderText(tr("请输入完整运单号"));
    waybillEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[KX0-9]+$")), waybillEdit));
    label(tr("订单号"), 0, 3, english ? 96 : 70);
    orderIdEdit = edit(0, 4);
    orderIdEdit->setPlaceholderText(tr("请输入完整订单号"));
    label(tr("收件人"), 0, 6);
    receiverEdit = edit(0, 7);
    label(tr("创建时间"), 0, 14);
    createFrom = dateEdit(0, 15, true);
    grid->addWidget(new QLabel(QStringLiteral("-"), panel), 0, 17);
    createTo = dateEdit(0, 18, true);
    // The expanding spacer takes the spare width in column 9, between the text fields on the left
    // and the date fields on the right.
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 9);

    label(tr("收件人电话"), 1, 0);
    phoneEdit = edit(1, 1);
    phoneEdit->setPlaceholderText(tr("请输入电话后四位"));
    phoneEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,}\\-*[0-9]{0,}")), phoneEdit));
    // onQueryClicked() turns down one to three characters, so a query goes out with either four or
    // none.
    phoneEdit->setMaxLength(4);
    label(tr("收件市"), 1, 3, english ? 80 : 70);
    cityEdit = edit(1, 4);
    label(tr("商品名称"), 1, 6);
    itemEdit = edit(1, 7);
    track(1);

    label(tr("订单状态"), 2, 0);
    orderStatusCombo = combo(2, 1);
    label(tr("打印状态"), 2, 3, english ? 90 : 70);
    printStatusCombo = combo(2, 4);
    label(tr("订单来源"), 2, 6);
    sourceCombo = combo(2, 7);
    label(tr("打印时间"), 2, 14);
    printFrom = dateEdit(2, 15, false);
    grid->addWidget(new QLabel(QStringLiteral("-"), panel), 2, 17);
    printTo = dateEdit(2, 18, false);
    track(2);

    label(tr("收件地区"), 3, 0);
    regionCombo = combo(3, 1);
    label(tr("包裹件数"), 3, 3, english ? 100 : 70);
    parcelCombo = combo(3, 4);
    label(tr("增值服务"), 3, 6);
    serviceCombo = combo(3, 7);
    label(tr("包裹重量"), 3, 14);
    weightFrom = new QDoubleSpinBox(panel);
    weightTo = new QDoubleSpinBox(panel);
    // Three decimals allow steps of 0.001 kg, one gram, by typing, while the arrows move by 0.1.
    // The ranges do not keep the pair in order; slotGoodsWeightChanged() does.
    for (QDoubleSpinBox *box : {weightFrom, weightTo}) {
        box->setDecimals(3);
        box->setSingleStep(0.1);
        box->setRange(0, 10000);
        box->setToolTip(QStringLiteral("kg"));
    }
    grid->addWidget(weightFrom, 3, 15);
    grid->addWidget(new QLabel(QStringLiteral("-"), panel), 3, 17);
    grid->addWidget(weightTo, 3, 18);
    track(3);
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    // Row 0 is not in the list, so waybill number, order number, receiver and creation time stay
    // visible when setExpanded(false) hides the others.
    m_expandedRows = rowWidgets[1] + rowWidgets[2] + rowWidgets[3];

    queryButton = new QPushButton(this);
    resetButton = new QPushButton(this);
    for (QPushButton *b : {queryButton, resetButton}) {
        b->setStyleSheet(Styles::outlineButtonHoverOnly());
        b->setMinimumSize(90, 30);
    }
    toggle = new ArrowLabel(false, 300, this);
    toggle->setFixedSize(90, 30);
    toggle->setArrowCount(3);
    toggle->setArrowAlignment(Qt::AlignLeft);
    toggle->setArrowGeometry(10, 6, 5);
    toggle->setArrowColors(Qt::gray, QColor(QStringLiteral("#1c81db")));
    toggle->setAlignment(Qt::AlignCenter);
    toggle->setStyleSheet(QStringLiteral(
        "QLabel{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px;}"));

    // The buttons in a row of their own under the fields: side by side at
    // the right however narrow the fields above are squeezed.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(queryButton);
    buttons->addWidget(resetButton);
    buttons->addWidget(toggle);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The fields and buttons at their own height: the list under them
    // takes the height to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->setSpacing(0);
    outer->addWidget(panel);
    outer->addLayout(buttons);
}

// Index 0 has to stay "全部" with empty data, since reset() returns each combo to index 0. The codes
// given as data are what currentInput() reads, except for the print status, which it takes by
// index.
void QOrderFilterWidget::fillCombos()
{
    addItems(orderStatusCombo, {{QT_TRANSLATE_NOOP("QOrderFilterWidget", "全部"), ""},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "未提交"), "0"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "已提交"), "1"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "已揽收"), "2"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "运输中"), "3"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "派送中"), "4"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "已签收"), "5"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "异常件"), "6"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "已撤销"), "7"}});
    // The order matters here: slotOrderPrintChanged() tests for index 2, "已打印", and currentInput()
    // hands on the index. An entry inserted before it would shift both.
    addItems(printStatusCombo, {{QT_TRANSLATE_NOOP("QOrderFilterWidget", "全部"), ""},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "未打印"), "0"},
                                {QT_TRANSLATE_NOOP("QOrderFilterWidget", "已打印"), "999"}});
    addItems(sourceCombo, {{QT_TRANSLATE_NOOP("QOrderFilterWidget", "全部"), ""},
                           {QT_TRANSLATE_NOOP("QOrderFilterWidget", "手工创建"), "0"},
                           {QT_TRANSLATE_NOOP("QOrderFilterWidget", "批量导入"), "1"}});
    // Text and data differ for ">1", whose data is "2"; currentInput() hands on both.
    addItems(parcelCombo,
             {{QT_TRANSLATE_NOOP("QOrderFilterWidget", "全部"), ""}, {"1", "1"}, {">1", "2"}});
    addItems(serviceCombo, {{QT_TRANSLATE_NOOP("QOrderFilterWidget", "全部"), ""},
                            {QT_TRANSLATE_NOOP("QOrderFilterWidget", "保价"), "1"},
                            {QT_TRANSLATE_NOOP("QOrderFilterWidget", "代收货款"), "2"},
                            {QT_TRANSLATE_NOOP("QOrderFilterWidget", "签回单"), "3"}});
    refreshGroupCombo();
}

void QOrderFilterWidget::connectSignals()
{
    connect(toggle, &ArrowLabel::toggled, this, &QOrderFilterWidget::setExpanded);
    connect(resetButton, &QPushButton::clicked, this, &QOrderFilterWidget::reset);
    connect(printStatusCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QOrderFilterWidget::slotOrderPrintChanged);
    connect(dateTimer, &QTimer::timeout, this, &QOrderFilterWidget::updateDateRange);
    // Bound to editingFinished, not valueChanged, so a half-typed number does not move the other
    // field. With 5 in weightFrom, typing 12 into weightTo would otherwise pull weightFrom down to
    // 1 at the first digit.
    connect(weightFrom, &QDoubleSpinBox::editingFinished, this,
            &QOrderFilterWidget::slotGoodsWeightChanged);
    connect(weightTo, &QDoubleSpinBox::editingFinished, this,
            &QOrderFilterWidget::slotGoodsWeightChanged);
    for (QDateTimeEdit *e : {createFrom, createTo, printFrom, printTo})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, &QOrderFilterWidget::onDateTimeChanged);
    connect(queryButton, &QPushButton::clicked, this, &QOrderFilterWidget::onQueryClicked);
    connect(regionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QOrderFilterWidget::slotProvinceChanged);
}

// Builds the window on the first call and returns the same one afterwards. The caller must not
// delete it; the destructor does.
QDestinationProvinceWidget *QOrderFilterWidget::provinceWindow()
{
    if (!m_provinceWindow) {
        m_provinceWindow = new QDestinationProvinceWidget(nullptr);
        // Moves the groups into the window and leaves m_provinceGroups empty, so there is one copy
        // to keep up to date. The buttons are built from the map, so it has to be filled first.
        m_provinceWindow->groupMap = std::exchange(m_provinceGroups, {});
        m_provinceWindow->rebuildGroupButtons();
        connect(m_provinceWindow, &QDestinationProvinceWidget::updateProvinceData, this,
                &QOrderFilterWidget::slotupdateProvinceData);
    }
    return m_provinceWindow;
}

// Don't hold the reference across a first call of provinceWindow(): it would then refer to the
// emptied m_provinceGroups.
const QMap<QString, QString> &QOrderFilterWidget::provinceGroups() const
{
    return m_provinceWindow ? m_provinceWindow->groupMap : m_provinceGroups;
}

// The toggle's text is not set here because it depends on the state; setExpanded() sets it.
void QOrderFilterWidget::setTexts()
{
    queryButton->setText(tr("查询"));
    resetButton->setText(tr("重置"));
}

// Hides or shows widgets and leaves their values alone: a value entered in a row that is now
// hidden still counts in currentInput().
void QOrderFilterWidget::setExpanded(bool expanded)
{
    m_expanded = expanded;
    for (QWidget *w : qAsConst(m_expandedRows))
        w->setVisible(expanded);
    toggle->setText(expanded ? tr("收起") : tr("展开"));
}

// Neither branch emits, so groups handed in here are not posted back. The window's own setter
// leaves its list as it was; refreshGroupCombo() rebuilds it along with the combo.
void QOrderFilterWidget::setProvinceGroups(const QString &groups)
{
    if (m_provinceWindow)
        m_provinceWindow->setProvinceGroups(groups);
    else
        m_provinceGroups = ProvinceGroups::parse(groups);
    refreshGroupCombo();
}

// Rebuilds the region list as "全部", the groups in key order, a divider and "自定义". With two groups
// that makes five entries: the groups at 1 and 2, the divider at 3 and "自定义" at 4.
// slotProvinceChanged() and currentInput() count from the end and rely on those last two places.
// The selection falls back to "全部".
void QOrderFilterWidget::refreshGroupCombo()
{
    {
        // Without the blocker, adding the first item would make index 0 current while the count is
        // 1. slotProvinceChanged() would take that for the last entry and open the province
        // window.
        const QSignalBlocker blocker(regionCombo);
        regionCombo->clear();
        regionCombo->addItem(tr("全部"), QString());
        const QMap<QString, QString> &groups = provinceGroups();
        for (auto it = groups.cbegin(); it != groups.cend(); ++it)
            regionCombo->addItem(it.key(), it.value());
        regionCombo->addItem(QStringLiteral("----------------"), QString());
        // QStandardItemModel keeps an item's flags under this role; 0 clears them, so the divider
        // can't be picked.
        regionCombo->setItemData(regionCombo->count() - 1, 0, Qt::UserRole - 1);
        regionCombo->addItem(tr("自定义"), QString());
        regionCombo->setItemData(regionCombo->count() - 1, QColor(0, 0, 255), Qt::ForegroundRole);
    }
    if (m_provinceWindow)
        m_provinceWindow->rebuildGroupButtons();
}

// Puts the fields back to their defaults: the last seven days up to the end of today, empty texts,
// first entries and zero weights. It emits no onFilter, so the list stays as it is until the next
// query. Stopping and restarting the timer counts the next interval from here.
void QOrderFilterWidget::reset()
{
    dateTimer->stop();
    updateDateRange();
    const QDateTime now = Clock::now();
    const QDateTime endOfToday = ChinaDays::endOfToday();
    for (QDateTimeEdit *to : {createTo, printTo})
        to->setDateTime(endOfToday);
    // The ends already stand at the end of today, so a start seven days back lies before its end
    // and onDateTimeChanged() has nothing to correct.
    for (QDateTimeEdit *from : {createFrom, printFrom})
        from->setDateTime(now.addDays(-7));
    for (QLineEdit *e : {waybillEdit, orderIdEdit, receiverEdit, phoneEdit, cityEdit, itemEdit})
        e->clear();
    // Once connected, leaving another print status also disables the print times through
    // slotOrderPrintChanged(). Index 0 of regionCombo is not its last entry, so no window opens.
    for (BaseComboBox *c :
         {orderStatusCombo, printStatusCombo, sourceCombo, regionCombo, parcelCombo, serviceCombo})
        c->setCurrentIndex(0);
    weightFrom->setValue(0);
    weightTo->setValue(0);
    dateTimer->start(kDateWindowMs);
}

void QOrderFilterWidget::updateDateRange()
{
    m_dayEdits->takeWindow();
}

// Keeps each from/to pair in order by moving the partner of the edit just changed. If createFrom
// is 10 May and createTo is set to 8 May, createFrom becomes 8 May too. It depends on sender(), so
// a direct call outside a signal does nothing.
void QOrderFilterWidget::onDateTimeChanged()
{
    auto *changed = qobject_cast<QDateTimeEdit *>(sender());
    if (!changed)
        return;
    const QList<QDateTimeEdit *> edits{createFrom, createTo, printFrom, printTo};
    // Keeps the correction below from calling this slot again; other listeners of dateTimeChanged
    // don't hear of the corrected value either.
    for (QDateTimeEdit *e : edits)
        e->blockSignals(true);
    QDateTimeEdit *from = (changed == createFrom || changed == createTo) ? createFrom : printFrom;
    QDateTimeEdit *to = from == createFrom ? createTo : printTo;
    if (to->dateTime() < from->dateTime()) {
        if (changed == from)
            to->setDateTime(from->dateTime());
        else
            from->setDateTime(to->dateTime());
    }
    for (QDateTimeEdit *e : edits)
        e->blockSignals(false);
}

// Index 2 is "已打印"; a print time can be entered only for printed orders.
void QOrderFilterWidget::slotOrderPrintChanged(int index)
{
    printFrom->setEnabled(index == 2);
    printTo->setEnabled(index == 2);
}

// The weight just edited wins and the other follows. With 5 and 2, finishing in weightTo makes
// both 2, and finishing in weightFrom makes both 5. Equal weights are left alone.
void QOrderFilterWidget::slotGoodsWeightChanged()
{
    const QSignalBlocker a(weightFrom);
    const QSignalBlocker b(weightTo);
    if (weightFrom->value() <= weightTo->value())
        return;
    if (sender() == weightTo)
        weightFrom->setValue(weightTo->value());
    else
        weightTo->setValue(weightFrom->value());
}

void QOrderFilterWidget::slotProvinceChanged(int index)
{
    // The last entry, "自定义", is a command and not a filter value; other choices simply stay
    // selected.
    if (index != regionCombo->count() - 1)
        return;
    provinceWindow()->show();
    // Returns to "全部" so that "自定义" can be chosen again: picking an entry that is already current
    // sends no currentIndexChanged.
    const QSignalBlocker blocker(regionCombo);
    regionCombo->setCurrentIndex(0);
}

// The group string goes in as one JSON string value. This slot leaves regionCombo alone; new
// groups show there after setProvinceGroups() or refreshGroupCombo().
void QOrderFilterWidget::slotupdateProvinceData(const QString &groups)
{
    const QJsonObject body{{QStringLiteral("userDefinedAddressGroup"), groups}};
    emit onGroupProvincePost(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

OrderFilterInput QOrderFilterWidget::currentInput() const
{
    OrderFilterInput in;
    in.waybillNo = waybillEdit->text();
    in.orderId = orderIdEdit->text();
    in.receiver = receiverEdit->text();
    in.createFrom = createFrom->dateTime();
    in.createTo = createTo->dateTime();
    in.phone = phoneEdit->text();
    in.itemName = itemEdit->text();
    in.orderStatus = orderStatusCombo->currentData().toString();
    // The index, 0 to 2, and not the item's data as for the other combos.
    in.printStatus = printStatusCombo->currentIndex();
    in.orderSource = sourceCombo->currentData().toString();
    in.printFrom = printFrom->dateTime();
    in.printTo = printTo->dateTime();
    in.parcelCount = parcelCombo->currentData().toString();
    in.parcelText = parcelCombo->currentText();
    in.service = serviceCombo->currentData().toString();
    in.weightFrom = weightFrom->value();
    in.weightTo = weightTo->value();
    // True for a named group only: above "全部" and below the divider at count - 2. With two groups
    // the count is 5, so indexes 1 and 2 qualify.
    in.regionGroup =
        regionCombo->currentIndex() > 0 && regionCombo->currentIndex() < regionCombo->count() - 2;
    in.regionProvinces = regionCombo->currentData().toString();
    in.city = cityEdit->text();
    in.childEncrypt = GlobalData::instance()->childEncrypt();
    return in;
}

void QOrderFilterWidget::onQueryClicked()
{
    // An empty phone means no phone filter and passes. One to three characters show the hint under
    // the field and stop before the dates are refreshed or anything is emitted.
    if (!phoneEdit->text().isEmpty() && phoneEdit->text().size() != 4) {
        QToolTip::showText(phoneEdit->mapToGlobal(phoneEdit->rect().bottomLeft()),
                           QStringLiteral("<font color='red'>%1</font>").arg(tr("请输入4位数字！")),
                           phoneEdit);
        return;
    }
    m_dayEdits->refresh(); // up to China's today as of the query
    // Read after the refresh so that the renewed dates go into the filter. It is not const because
    // onFilter passes the query by non-const reference: receivers may change it during the emit,
    // and it is gone when this method returns.
    OrderFilter filter = buildOrderFilter(currentInput());
    emit onFilter(filter.query, filter.condition);
}
