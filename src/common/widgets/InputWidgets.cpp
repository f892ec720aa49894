/*
 * Small input widgets that change how the Qt ones react. The two text editors show their state
 * through the border, thin grey or thick blue, by swapping style sheets on focus and text changes;
 * the plain-text one also carries a button that sends its text out. The remaining widgets hold
 * back wheel or mouse handling of their base class.
 */
#include "InputWidgets.h"

#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

// ---------------------------------------------------------------- CLineEdit

CLineEdit::CLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setStyleSheet(QStringLiteral("CLineEdit{border:1px solid #d9d9d9}"));
    connect(this, &QLineEdit::textChanged, this, &CLineEdit::slot_textChanged);
}

void CLineEdit::focusInEvent(QFocusEvent *event)
{
    // emitFlag silences only the signal; the border changes either way.
    if (emitFlag)
        emit editStart(true);
    setStyleSheet(QStringLiteral("CLineEdit{border:2px solid #1c81db}"));
    QLineEdit::focusInEvent(event);
}

void CLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (emitFlag)
        emit editStart(false);
    setStyleSheet(QStringLiteral("CLineEdit{border:1px solid #d9d9d9}"));
    QLineEdit::focusOutEvent(event);
}

void CLineEdit::slot_textChanged(const QString &text)
{
    // textChanged also fires for setText(), so a field filled by code turns blue without the focus
    // until it next loses it. Emptying the field leaves the border as it is.
    if (!text.isEmpty())
        setStyleSheet(QStringLiteral("CLineEdit{border:2px solid #1c81db}"));
}

// ---------------------------------------------------------------- CPlainEdit

CPlainEdit::CPlainEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setStyleSheet(QStringLiteral("CPlainEdit{border:1px solid #d9d9d9}"));
    m_button = new QPushButton(tr("识别"), this);
    m_button->setObjectName(QStringLiteral("recogniseButton"));
    m_button->setMinimumSize(60, 22);
    m_button->setStyleSheet(Styles::outlineButton());
    // The language is read once, here; a later switch does not change the font.
    if (GlobalData::instance()->language == GlobalData::Language_English) {
        QFont font = m_button->font();
        font.setPointSize(8);
        m_button->setFont(font);
    }
    connect(m_button, &QPushButton::clicked, this, &CPlainEdit::slot_buttonClicked);
}

void CPlainEdit::setButtonSize(qint16 width, qint16 height)
{
    m_button->resize(width, height);
    placeButton();
}

void CPlainEdit::focusInEvent(QFocusEvent *event)
{
    setStyleSheet(QStringLiteral("CPlainEdit{border:2px solid #1c81db}"));
    QPlainTextEdit::focusInEvent(event);
}

void CPlainEdit::focusOutEvent(QFocusEvent *event)
{
    // Unlike CLineEdit, a filled box keeps the blue border after losing the focus.
    if (!toPlainText().isEmpty())
        setStyleSheet(QStringLiteral("CPlainEdit{border:2px solid #1c81db}"));
    else
        setStyleSheet(QStringLiteral("CPlainEdit{border:1px solid #d9d9d9}"));
    QPlainTextEdit::focusOutEvent(event);
}

void CPlainEdit::placeButton()
{
    // Bottom right corner, one pixel in: a 60 x 22 button in a 300 x 100 box lands at (239, 77).
    // It depends on both sizes, so it must run again after either changes.
    m_button->move(width() - m_button->width() - 1, height() - m_button->height() - 1);
}

void CPlainEdit::paintEvent(QPaintEvent *event)
{
    placeButton();
    QPlainTextEdit::paintEvent(event);
}

void CPlainEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeButton();
}

void CPlainEdit::slot_buttonClicked()
{
    // Line breaks and runs of spaces become single spaces, so receivers get one line; text of
    // white space alone sends nothing.
    const QString text = toPlainText().simplified();
    if (!text.isEmpty())
        emit parseTextEnabled(text);
}

// ---------------------------------------------------------------- BaseComboBox

BaseComboBox::BaseComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void BaseComboBox::wheelEvent(QWheelEvent *event)
{
    // Left unaccepted: the wheel goes on to the page behind the box.
    event->ignore();
}

// ---------------------------------------------------------------- QKX_QCheckBox

QKX_QCheckBox::QKX_QCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
}

// The base handlers are not called, so the mouse cannot toggle the box; setChecked() and the
// keyboard still can.
void QKX_QCheckBox::mousePressEvent(QMouseEvent *) {}
void QKX_QCheckBox::mouseReleaseEvent(QMouseEvent *) {}
void QKX_QCheckBox::mouseMoveEvent(QMouseEvent *) {}

// ---------------------------------------------------------------- combobox_expand

combobox_expand::combobox_expand(QWidget *parent)
    : QComboBox(parent)
{
}

void combobox_expand::showPopup()
{
    QComboBox::showPopup();
}

void combobox_expand::hidePopup()
{
    QComboBox::hidePopup();
}

void combobox_expand::mousePressEvent(QMouseEvent *event)
{
    // Without the base call a press does not open the list.
    m_pressPos = event->pos();
}

void combobox_expand::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint delta = event->pos() - m_pressPos;
    // Counts as a click if the mouse moved at most one pixel on each axis: from (10, 10) a release
    // at (11, 9) emits, one at (12, 10) does not.
    if (qAbs(delta.x()) <= 1 && qAbs(delta.y()) <= 1)
        emit click_es();
}
