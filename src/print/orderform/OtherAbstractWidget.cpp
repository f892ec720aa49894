/*
 * Gives panels a common way to report a failed check and to set up combo boxes, together with an
 * icon that shows a red tool tip on mouse entry and a line edit with a line drawn beneath it.
 * reportFault is the end of a check: it moves the focus, shows the message and tells the caller
 * whether to go on. The tip and the underlined input position their child widgets by hand, without
 * a layout.
 */
#include "OtherAbstractWidget.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

const QString comboEnabledStyle =
    QStringLiteral(
        "QComboBox{border: 1px solid gray;border-radius: 3px;color: black;font-size: 12px;padding: 1px 3px 1px 3px; }"
        "QComboBox:on{padding-left: 4px;padding-top: 3px; }"
        "QComboBox::drop-down{border-bottom-right-radius: 3px;border-left-color: darkgray;border-left-style: solid;"
        "border-left-width: 1px;border-top-right-radius: 3px;subcontrol-origin: padding;subcontrol-position: top right;"
        "width: 15px; }QComboBox::down-arrow{image: url(:/images/main/downArrow.png);}"
        "QComboBox::down-arrow:on{left: 1px;top: 1px; }")
    + Styles::comboPopupItems();

// Derived by replacing this exact piece of comboEnabledStyle. If the colour or font size there is
// edited without this text, replace finds nothing and both states look alike. It must also stay
// below comboEnabledStyle, since the strings are initialized in order of definition.
const QString comboDisabledStyle = QString(comboEnabledStyle)
                                       .replace(QStringLiteral("color: black;font-size: 12px;"),
                                                QStringLiteral("color: gray;font-size: 11px;"));

// ---------------------------------------------------------------- OtherAbstractWidget

OtherAbstractWidget::OtherAbstractWidget(QWidget *parent) : QWidget(parent) {}

QWidget *OtherAbstractWidget::faultParent(const ValueAdded::Fault &fault)
{
    if (fault.parent == ValueAdded::FaultParent::Panel)
        return this;
    return GlobalData::instance()->dialogParent();
}

// Returns true when there is nothing to report, so a check can return this result directly. focus
// may be null when no field is to blame.
bool OtherAbstractWidget::reportFault(const ValueAdded::Fault &fault, QWidget *focus)
{
    if (fault.isNull())
        return true;
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    message_box::information(faultParent(fault), fault.title, fault.message, tr("确定"));
    return false;
}

void OtherAbstractWidget::setComboEnabled(QComboBox *combo, bool enabled)
{
    combo->setEnabled(enabled);
    combo->setStyleSheet(enabled ? comboEnabledStyle : comboDisabledStyle);
}

void OtherAbstractWidget::makeCardEditor(QComboBox *combo)
{
    // This must come first: lineEdit() is null while the combo box is not editable.
    combo->setEditable(true);
    combo->setDuplicatesEnabled(true);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->lineEdit()->setMaxLength(10);
    // The validator matches the whole text, so only digits can be typed, at most ten with the
    // length limit above. The combo box owns it.
    combo->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), combo));
}

// ---------------------------------------------------------------- QLabelTip

QLabelTip::QLabelTip(QWidget *parent) : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("tipIcon"));
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/images/assist/question.png")));
}

void QLabelTip::setTipText(const QString &text)
{
    m_tipText = text;
}

void QLabelTip::showTip()
{
    // The icon's geometry is in this widget's coordinates, so the point is mapped by this widget
    // and not by m_icon.
    const QPoint corner = mapToGlobal(QPoint(m_icon->x(), m_icon->geometry().bottom()));
    showRedToolTip(corner, m_tipText);
}

void QLabelTip::enterEvent(QEvent *event)
{
    m_icon->setStyleSheet(QStringLiteral("border:1px solid blue;"));
    showTip();
    QWidget::enterEvent(event);
}

void QLabelTip::leaveEvent(QEvent *event)
{
    m_icon->setStyleSheet(QStringLiteral("border:0px ;"));
    QWidget::leaveEvent(event);
}

void QLabelTip::resizeEvent(QResizeEvent *event)
{
    // No layout manages the icon, so it has to follow each new size here.
    m_icon->setGeometry(rect());
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------- UnderlinedInput

void UnderlinedInput::place(int x, int y, int width, int height) const
{
    edit->setGeometry(x, y, width, height);
    // The line lies just below the edit: place(10, 5, 80, 20) puts it at y 25, so the pair takes
    // height + 1 pixels.
    underline->setGeometry(x, y + height, width, 1);
}

void UnderlinedInput::setVisible(bool visible) const
{
    // Both are children of the same parent, so hiding the edit alone would leave its line on
    // screen.
    edit->setVisible(visible);
    underline->setVisible(visible);
}

// parent owns both widgets, and the returned struct only points to them. They have no position
// until place is called.
UnderlinedInput makeUnderlinedInput(QWidget *parent, const QString &style, const QString &name)
{
    UnderlinedInput input;
    input.edit = new QLineEdit(parent);
    input.edit->setObjectName(name);
    input.edit->setStyleSheet(style);
    input.edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    input.underline = new QLabel(parent);
    input.underline->setObjectName(name + QStringLiteral("Underline"));
    input.underline->setStyleSheet(QStringLiteral("background-color: black;"));
    input.underline->setFixedHeight(1);
    return input;
}
