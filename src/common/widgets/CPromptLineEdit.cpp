/*
 * Builds a form field from a required star, a caption, a help icon and one editor, which is either
 * a line edit or a combo box. The constructor picks the editor; later calls tell the kinds apart
 * by which editor pointer is set, and some act on one kind only. Line edit signals are passed on
 * as the field's own, and typed text also runs through a slot that trims it and writes it back. A
 * combo choice goes out as a goods record. The help text appears as a red tool tip, from mouse
 * moves near the icon or from changes in the combo's text.
 */
#include "CPromptLineEdit.h"

#include "common/GlobalData.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QToolTip>

namespace {

const char kStar[] = "<p style='color:red'>*</p>";
const char kMarker[] = "^&^";

bool isEnglish()
{
    return GlobalData::instance()->language == GlobalData::Language_English;
}

void useSmallFont(QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSize(9);
    widget->setFont(font);
}

} // namespace

// The palette set here belongs to the whole application, so tool tips shown elsewhere turn red as
// well. It is set after showText(), and Qt applies it to the tip already on screen.
void showRedToolTip(const QPoint &pos, const QString &text)
{
    QToolTip::showText(pos, text);
    QPalette palette = QToolTip::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(palette);
}

LineEditPlus::LineEditPlus(QWidget *parent)
    : QLineEdit(parent)
{
}

void LineEditPlus::focusInEvent(QFocusEvent *event)
{
    emit editStart(true);
    QLineEdit::focusInEvent(event);
}

// The signal goes out before the base class runs, so listeners get editStart(false) ahead of the
// editingFinished that QLineEdit emits on losing focus.
void LineEditPlus::focusOutEvent(QFocusEvent *event)
{
    emit editStart(false);
    QLineEdit::focusOutEvent(event);
}

InputComboBox::InputComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

// Return and the keypad's Enter both count, but only with text in the box. The key still goes on
// to QComboBox, so its normal handling is kept.
void InputComboBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !currentText().isEmpty())
        emit returnPressed();
    QComboBox::keyPressEvent(event);
}

void InputComboBox::focusInEvent(QFocusEvent *event)
{
    emit editStart(true);
    QComboBox::focusInEvent(event);
}

CPromptLineEdit::CPromptLineEdit(bool required, int kind, QWidget *parent)
    : QWidget(parent)
{
    // Registering the type by name lets goodsNameComboxChanged carry it through queued
    // connections.
    qRegisterMetaType<GoodsInfoSearch>("GoodsInfoSearch");
    m_starLabel = new QLabel(required ? QString::fromLatin1(kStar) : QString(), this);
    m_starLabel->setObjectName(QStringLiteral("starLabel"));
    m_starLabel->setAlignment(Qt::AlignCenter);
    // The fixed width keeps the star's place when its text is empty, so setRequired() can switch
    // it without shifting the caption.
    m_starLabel->setFixedWidth(5);
    m_captionLabel = new QLabel(this);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_helpIcon = new QLabel(this);
    m_helpIcon->setObjectName(QStringLiteral("helpIcon"));
    m_helpIcon->setAlignment(Qt::AlignCenter);
    m_helpIcon->setPixmap(QPixmap(QStringLiteral(":/images/assist/question.png")));
    m_helpIcon->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_starLabel);
    layout->addWidget(m_captionLabel);
    layout->addWidget(m_helpIcon);

    if (kind == ComboBoxKind) {
        m_comboBox = new InputComboBox(this);
        m_comboBox->setObjectName(QStringLiteral("comboBox"));
        if (isEnglish())
            m_comboBox->setFixedWidth(120);
        // Text typed into an editable combo and confirmed with Enter must not become a new list
        // item.
        m_comboBox->setInsertPolicy(QComboBox::NoInsert);
        layout->addWidget(m_comboBox);
        connect(m_comboBox, &InputComboBox::returnPressed, this, &CPromptLineEdit::returnPressed);
        connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &CPromptLineEdit::slot_comboxCurrentText);
        m_kind = ComboBoxKind;
        return;
    }

    m_lineEdit = new LineEditPlus(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setStyleSheet(QStringLiteral("border-width:0;border-style:outset;color:black;"));
    layout->addWidget(m_lineEdit);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &CPromptLineEdit::textChanged);
    connect(m_lineEdit, &QLineEdit::cursorPositionChanged, this,
            &CPromptLineEdit::cursorPositionChanged);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &CPromptLineEdit::returnPressed);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &CPromptLineEdit::editingFinished);
    connect(m_lineEdit, &QLineEdit::selectionChanged, this, &CPromptLineEdit::selectionChanged);
    connect(m_lineEdit, &LineEditPlus::editStart, this, &CPromptLineEdit::editStart);
    connect(m_lineEdit, &QLineEdit::textEdited, this, &CPromptLineEdit::slotTextEdited);
    m_kind = LineEditKind;
}

// The constructor creates one of the two editors in either branch, which is why callers here use
// the result without a null check.
QWidget *CPromptLineEdit::editor() const
{
    if (m_lineEdit)
        return m_lineEdit;
    return m_comboBox;
}

void CPromptLineEdit::setLabelText(const QString &text)
{
    if (isEnglish())
        useSmallFont(m_captionLabel);
    m_captionLabel->setText(text);
}

void CPromptLineEdit::setRequired(bool required)
{
    m_starLabel->setText(required ? QString::fromLatin1(kStar) : QString());
}

void CPromptLineEdit::setText(const QString &text)
{
    if (isEnglish())
        useSmallFont(editor());
    // On an editable combo this replaces the typed text; on a fixed list it selects the matching
    // item and changes nothing if there is none.
    if (m_lineEdit)
        m_lineEdit->setText(text);
    else if (m_comboBox)
        m_comboBox->setCurrentText(text);
}

// For a line edit the result can differ from what is displayed: simplified() trims the ends and
// turns each inner run of white space into one space, so "a   b " gives "a b". Combo text is
// returned as it is.
QString CPromptLineEdit::text() const
{
    if (m_lineEdit)
        return m_lineEdit->text().simplified();
    if (m_comboBox)
        return m_comboBox->currentText();
    return QString();
}

void CPromptLineEdit::clear()
{
    if (m_lineEdit)
        m_lineEdit->clear();
}

void CPromptLineEdit::setPlaceholderText(const QString &text)
{
    // The font is set on the field itself, and its children inherit it unless they have a font of
    // their own.
    if (isEnglish())
        useSmallFont(this);
    if (m_lineEdit)
        m_lineEdit->setPlaceholderText(text);
}

void CPromptLineEdit::setEditorToolTip(const QString &text)
{
    if (isEnglish())
        useSmallFont(this);
    editor()->setToolTip(text);
}

// A combo has an inner line edit only while it is editable, so call setComboEditable(true) first
// or the limit is dropped.
void CPromptLineEdit::setMaxLength(int length)
{
    if (m_lineEdit)
        m_lineEdit->setMaxLength(length);
    else if (m_comboBox && m_comboBox->lineEdit())
        m_comboBox->lineEdit()->setMaxLength(length);
}

// QLineEdit doesn't take ownership of the validator, so the caller has to keep it alive as long as
// it is in use.
void CPromptLineEdit::setValidator(const QValidator *validator)
{
    if (m_lineEdit)
        m_lineEdit->setValidator(validator);
}

void CPromptLineEdit::setRegExp(const QString &pattern)
{
    // The field owns the validator; a later call replaces it on the editor.
    m_regExpValidator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
    if (m_lineEdit)
        m_lineEdit->setValidator(m_regExpValidator);
    else if (m_comboBox)
        m_comboBox->setValidator(m_regExpValidator);
}

void CPromptLineEdit::focusEditor()
{
    editor()->setFocus();
}

void CPromptLineEdit::setHelpText(const QString &text)
{
    m_helpText = text;
}

void CPromptLineEdit::setHelpIconVisible(bool visible)
{
    m_helpIcon->setVisible(visible);
}

void CPromptLineEdit::setComboItems(const QStringList &items)
{
    if (!m_comboBox)
        return;
    // Refilling moves the current index, to -1 if an item was current and then to 0 with the first
    // new item, so goodsNameComboxChanged is emitted while the list is being rebuilt.
    m_comboBox->clear();
    for (const QString &item : items)
        m_comboBox->addItem(item);
}

void CPromptLineEdit::setGoodsItems(const QList<GoodsInfoSearch> &items)
{
    if (!m_comboBox)
        return;
    m_comboBox->clear();
    // The whole record travels as the item's user data, where currentData() and
    // slot_comboxCurrentText() find it again.
    for (const GoodsInfoSearch &goods : items)
        m_comboBox->addItem(goods.matchName, QVariant::fromValue(goods));
}

void CPromptLineEdit::setComboEditable(bool editable)
{
    if (!m_comboBox)
        return;
    m_comboBox->setEditable(editable);
    // The unique connection keeps a repeated call from connecting the same line edit twice, which
    // would run the tip slot twice per change.
    if (m_comboBox->lineEdit())
        connect(m_comboBox->lineEdit(), &QLineEdit::textChanged, this,
                &CPromptLineEdit::slotComboBoxFocus, Qt::UniqueConnection);
}

QVariant CPromptLineEdit::currentData() const
{
    if (!m_comboBox)
        return QVariant();
    return m_comboBox->currentData(Qt::UserRole);
}

void CPromptLineEdit::showHelpTip()
{
    showRedToolTip(m_helpIcon->mapToGlobal(m_helpIcon->rect().bottomLeft()), m_helpText);
}

// Items from setComboItems() carry no record, and neither does an empty selection; both emit a
// default-constructed GoodsInfoSearch, so receivers must expect one.
void CPromptLineEdit::slot_comboxCurrentText()
{
    GoodsInfoSearch goods;
    if (m_comboBox) {
        const QVariant data = m_comboBox->currentData(Qt::UserRole);
        if (data.canConvert<GoodsInfoSearch>())
            goods = data.value<GoodsInfoSearch>();
    }
    emit goodsNameComboxChanged(goods);
}

void CPromptLineEdit::slotComboBoxFocus(const QString &text)
{
    if (text.isEmpty() || !m_comboBox || m_helpText.isEmpty())
        return;
    showRedToolTip(m_helpIcon->mapToGlobal(m_helpIcon->rect().bottomRight()), m_helpText);
}

void CPromptLineEdit::slotTextEdited(const QString &text)
{
    if (!m_lineEdit)
        return;
    // White space at both ends goes as the user types, except white space
    // directly in front of the cursor at the end or behind it at the start.
    // The cursor is followed by position, not by a marker written into the
    // text: a marker could join with characters the user typed ("^&" before
    // the cursor) and scramble them. A marker the user typed is dropped.
    const QString marker = QString::fromLatin1(kMarker);
    QString edited = text;
    int cursor = qBound(0, m_lineEdit->cursorPosition(), edited.size());
    // With "a^&^b" and the cursor at 4, the marker at 1 is removed and the cursor moves to 1. A
    // cursor inside the marker also lands on its start. The search resumes at the same index, so a
    // marker directly behind is found too.
    for (int at = edited.indexOf(marker); at >= 0; at = edited.indexOf(marker, at)) {
        edited.remove(at, marker.size());
        if (cursor > at)
            cursor = qMax(at, cursor - marker.size());
    }
    int start = 0;
    // Neither loop passes the cursor, so start <= cursor <= end holds and the new position is
    // valid. For "  ab " with the cursor at 5, start becomes 2 and end stays 5: the text is "ab "
    // with the cursor at 3, and the space before the next word survives.
    while (start < cursor && edited.at(start).isSpace())
        ++start;
    int end = edited.size();
    while (end > cursor && edited.at(end - 1).isSpace())
        --end;
    // setText() doesn't emit textEdited, so this slot isn't entered again. It does move the cursor
    // to the end, which is why the position is set afterwards.
    m_lineEdit->setText(edited.mid(start, end - start));
    m_lineEdit->setCursorPosition(cursor - start);
}

// Emits the text as text() returns it, with white space simplified for a line edit, unlike the
// editor's own signal, which is passed on unchanged.
void CPromptLineEdit::slotTextChanged()
{
    emit textChanged(text());
}

void CPromptLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QRect icon = m_helpIcon->geometry();
    // The sensitive area is larger than the icon. An icon at (50, 10) sized 20 by 20 reacts from x
    // 45 to 74 and y 9 to 34; the left and top margins grow with the icon's distance from the
    // field's origin.
    const int left = int(0.9 * icon.x());
    const int top = int(0.9 * icon.y());
    const int right = int(icon.x() + 1.2 * icon.width());
    const int bottom = int(icon.y() + 1.2 * icon.height());
    const QPoint pos = event->pos();
    if (pos.x() >= left && pos.x() <= right && pos.y() >= top && pos.y() <= bottom) {
        m_helpIcon->setStyleSheet(QStringLiteral("border:1px solid blue;"));
        showHelpTip();
    } else {
        m_helpIcon->setStyleSheet(QStringLiteral("border:0px solid red;"));
    }
}
