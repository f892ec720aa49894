/*
 * Builds one goods line and turns the user's edits into signals for the panel that holds it. Flow
 * 0 gets a plain name editor; every other flow gets a name list plus unit and price fields. A
 * finished name goes out as goodsNameEditFinished, the answers come back through setSuggestions,
 * and picking one fills in name and unit. Count and price edits merge into countOrPriceChanged. In
 * flow 0 m_unitField and m_priceField stay null, so code that uses them must test them first.
 */
#include "goods_child_widget.h"

#include "PanelFaultView.h"
#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString kGoodsLineButtonStyle =
    QStringLiteral("QPushButton{background-color:#ffffff;border:1px solid #1c81db;color:#1c81db;}"
                   "QPushButton:hover{background-color:#1c81db;color:#ffffff;}");
constexpr int kLeft = 5;
constexpr int kFieldWidth = 250;
// Fields are 30 high in rows of 32, which leaves the gaps at y 31, 63 and 95 where paintEvent
// draws its lines.
constexpr int kGoodsLineRowHeight = 32;
constexpr int kRight = 262;

// Shared set-up of the line's input fields; required is the only flag that differs by flow, since
// flow 2 makes unit and price mandatory.
CPromptLineEdit *field(const QString &name, bool required, int kind, QWidget *parent)
{
    auto *f = new CPromptLineEdit(required, kind, parent);
    f->setObjectName(name);
    f->setHelpIconVisible(false);
    tightenField(f);
    return f;
}

void smallFont(QWidget *widget)
{
    if (!GlobalData::instance()->isEnglish())
        return;
    QFont font = widget->font();
    font.setPointSize(9);
    widget->setFont(font);
}

} // namespace

goods_child_widget::goods_child_widget(int flow, int number, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_number(number)
{
    usePanelFont(this);
    const bool abroad = flow != 0;
    setFixedSize(402, abroad ? 154 : 120);
    // A QWidget subclass paints the background from its style sheet only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "goods_child_widget{background-color:#ffffff;} QLabel, QLineEdit, QComboBox, QDoubleSpinBox{font-size:12px;}"));

    m_nameField =
        field(QStringLiteral("nameField"), true,
              abroad ? CPromptLineEdit::ComboBoxKind : CPromptLineEdit::LineEditKind, this);
    if (abroad) {
        m_nameField->setComboEditable(true);
        m_nameField->setEditorToolTip(tr("输入信息,回车查询"));
        m_nameField->setHelpText(tr("输入信息,回车查询"));
        // The pattern matches one or more characters other than an underscore: "ab" fits, "a_b"
        // and an empty name do not.
        if (flow == 2)
            m_nameField->setRegExp(QStringLiteral("^[^_]+$"));
        // With a list, the start of an edit is reported by the inner combo box, not by the field;
        // both cases feed the same editStart signal, so the panel needs one handler.
        connect(m_nameField->comboBox(), &InputComboBox::editStart, this,
                &goods_child_widget::editStart);
        connect(m_nameField, &CPromptLineEdit::goodsNameComboxChanged, this,
                &goods_child_widget::slot_goodsNameComboxSelected);
    } else {
        connect(m_nameField, &CPromptLineEdit::editStart, this, &goods_child_widget::editStart);
    }
    connect(m_nameField, &CPromptLineEdit::returnPressed, this,
            &goods_child_widget::slot_goodsNameEditFinished);
    m_nameField->setGeometry(kLeft, 0, kFieldWidth, 30);
    // Must come after m_nameField is created, because setNumber writes the caption into it.
    setNumber(number);

    m_codeField = field(QStringLiteral("codeField"), false, CPromptLineEdit::LineEditKind, this);
    m_codeField->setLabelText(tr("商品编码："));
    m_codeField->setMaxLength(abroad ? 13 : 50);
    m_codeField->setGeometry(kLeft, kGoodsLineRowHeight, kFieldWidth, 30);

    // Next free row: the attribute field lands on row 2 (y 64) in flow 0 and on row 3 (y 96) when
    // the unit field has taken row 2.
    int row = 2;
    if (abroad) {
        m_unitField =
            field(QStringLiteral("unitField"), flow == 2, CPromptLineEdit::ComboBoxKind, this);
        m_unitField->setLabelText(tr("单位:"));
        m_unitField->setComboEditable(true);
        m_unitField->setGeometry(kLeft, row * kGoodsLineRowHeight, kFieldWidth, 30);
        ++row;
    }
    m_attributeField =
        field(QStringLiteral("attributeField"), false, CPromptLineEdit::LineEditKind, this);
    m_attributeField->setLabelText(tr("商品属性："));
    m_attributeField->setMaxLength(50);
    m_attributeField->setGeometry(kLeft, row * kGoodsLineRowHeight, kFieldWidth, 30);

    auto *countCaption = new QLabel(tr("数量："), this);
    smallFont(countCaption);
    countCaption->setGeometry(kRight, 4, 40, 24);
    m_countBox = new QDoubleSpinBox(this);
    m_countBox->setObjectName(QStringLiteral("countBox"));
    m_countBox->setDecimals(0);
    // The minimum of 1 rules out a zero count; the upper limit is beyond a 32-bit int, so a
    // QSpinBox could not hold it.
    m_countBox->setRange(1, 9999999999.0);
    m_countBox->setGeometry(kRight + 40, 4, 95, 24);

    int buttonsY = 40;
    if (abroad) {
        m_priceField =
            field(QStringLiteral("priceField"), flow == 2, CPromptLineEdit::LineEditKind, this);
        m_priceField->setLabelText(tr("单价:"));
        m_priceField->setRegExp(QStringLiteral("^([0-9]{1,17}[.][0-9]{1,10})$"));
        m_priceField->setMaxLength(17);
        m_priceField->setGeometry(kRight - 4, kGoodsLineRowHeight + 2, 140, 30);
        connect(m_priceField, &CPromptLineEdit::textChanged, this,
                &goods_child_widget::slotPriceChanged);
        // Connected only where a price exists, as the count affects nothing but the total.
        connect(m_countBox, &QDoubleSpinBox::textChanged, this,
                &goods_child_widget::slotCountChanged);
        // 2 * 32 + 8 = 72 puts the buttons below the price field, which ends at y 63.
        buttonsY = 2 * kGoodsLineRowHeight + 8;
    }
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_addButton = new QPushButton(tr("添加商品"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    for (QPushButton *b : {m_deleteButton, m_addButton}) {
        b->setStyleSheet(kGoodsLineButtonStyle);
        b->setCursor(Qt::PointingHandCursor);
        smallFont(b);
    }
    m_deleteButton->setGeometry(kRight + 4, buttonsY, 60, 26);
    m_addButton->setGeometry(kRight + 70, buttonsY, 64, 26);
    // Deleting goes through a slot because the signal must carry the number the line has at the
    // time of the click.
    connect(m_deleteButton, &QPushButton::clicked, this, &goods_child_widget::slot_del);
    connect(m_addButton, &QPushButton::clicked, this, &goods_child_widget::signal_add);
}

void goods_child_widget::setNumber(int number)
{
    // The number is the line's 1-based position, and the panel uses it as an index on deletion, so
    // the two must stay in step.
    m_number = number;
    m_nameField->setLabelText(tr("商品名称%1:").arg(number));
}

QString goods_child_widget::name() const
{
    return m_nameField->text();
}

void goods_child_widget::setName(const QString &name)
{
    m_nameField->setText(name);
}

QString goods_child_widget::unit() const
{
    return m_unitField ? m_unitField->text() : QString();
}

void goods_child_widget::setUnit(const QString &unit)
{
    if (m_unitField)
        m_unitField->setText(unit);
}

QString goods_child_widget::price() const
{
    // Without a price field the result is empty, which the panel's total reads as 0.
    return m_priceField ? m_priceField->text() : QString();
}

// Writes to out only when it returns true, so callers must check the result before using the
// value.
bool goods_child_widget::currentSuggestion(GoodsInfoSearch *out) const
{
    const QVariant data = m_nameField->currentData();
    if (!data.canConvert<GoodsInfoSearch>())
        return false;
    // A name typed over the picked suggestion is no longer that suggestion.
    const GoodsInfoSearch goods = data.value<GoodsInfoSearch>();
    if (m_nameField->comboBox() && m_nameField->comboBox()->currentText() != goods.matchName)
        return false;
    *out = goods;
    return true;
}

void goods_child_widget::setSuggestions(const QList<GoodsInfoSearch> &items)
{
    m_nameField->clear();
    if (!items.isEmpty())
        m_nameField->setGoodsItems(items);
}

void goods_child_widget::slot_del()
{
    // The line does not remove itself; the panel decides, and keeps it if it is the last one.
    emit signal_del(m_number);
}

void goods_child_widget::slot_mulitcast(int)
{
    // The panel renumbers the lines after a deletion itself.
}

// Pressing Enter twice on the same name sends one search. An empty field sends nothing at first,
// since it equals the initial empty m_lastSearchedName.
void goods_child_widget::slot_goodsNameEditFinished()
{
    const QString text = m_nameField->text();
    if (text == m_lastSearchedName)
        return;
    m_lastSearchedName = text;
    emit goodsNameEditFinished(text);
}

void goods_child_widget::slot_goodsNameComboxSelected(const GoodsInfoSearch &goods)
{
    // An entry with neither name nor units carries nothing to fill in, so the current input stays.
    if (goods.matchName.isEmpty() && goods.matchUnit.isEmpty())
        return;
    m_nameField->setText(goods.matchName);
    if (m_unitField && m_unitField->comboBox()) {
        // Keeps the combo box quiet while its items are swapped, until the end of this block.
        const QSignalBlocker block(m_unitField->comboBox());
        m_unitField->setComboItems(goods.matchUnit);
        // Index -1 means no selection, the only valid state for an empty list; otherwise the first
        // unit is preselected.
        m_unitField->comboBox()->setCurrentIndex(goods.matchUnit.isEmpty() ? -1 : 0);
    }
}

void goods_child_widget::slotPriceChanged(const QString &)
{
    emit countOrPriceChanged();
}

void goods_child_widget::slotCountChanged(const QString &)
{
    // The text is ignored because the panel reads the count and price of all lines again.
    emit countOrPriceChanged();
}

void goods_child_widget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x96, 0x96, 0x96));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(kLeft, 31, kLeft + kFieldWidth, 31);
    painter.drawLine(kLeft, 63, kLeft + kFieldWidth, 63);
    int bottom = 63;
    // Follows the field's own geometry: top 34 and height 30 give a bottom of 63, level with the
    // second line on the left.
    if (m_priceField)
        painter.drawLine(kRight, m_priceField->geometry().bottom(), width() - 4,
                         m_priceField->geometry().bottom());
    if (m_unitField) {
        painter.drawLine(kLeft, 95, kLeft + kFieldWidth, 95);
        bottom = 95;
    }
    // The vertical divider at x 258 runs between the left column, which ends at 255, and the right
    // one, which starts at 262.
    painter.drawLine(kLeft + kFieldWidth + 3, 0, kLeft + kFieldWidth + 3, bottom);
}
