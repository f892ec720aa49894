/*
 * Creates the widgets that sender panels have in common and moves data between a panel's fields
 * and the rule checks. The make functions return children of the given parent, already named and
 * placed, and the panel stores the pointers. For a check, readInput() copies the fields into a
 * plain SenderInput, and focusField() later turns the verdict's field back into a widget. Both
 * work on any sender panel because they test for the fields that some panels do not create.
 */
#include "SenderPanelParts.h"

#include "SenderAbstractWidget.h"

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace SenderPanelParts {

namespace {

bool isEnglish()
{
    return GlobalData::instance()->language == GlobalData::Language_English;
}

} // namespace

// The parent owns the returned field. Pattern, length limit and placeholder are left to the
// caller.
CPromptLineEdit *makeField(QWidget *parent, const QString &objectName, bool required,
                           const QString &caption, const QRect &geometry)
{
    auto *field = new CPromptLineEdit(required, CPromptLineEdit::LineEditKind, parent);
    field->setObjectName(objectName);
    field->setLabelText(caption);
    field->setGeometry(geometry);
    return field;
}

// Sits 1 px to the right of the name field, which the panels make 318 px wide in English and 300
// px otherwise. A change to those widths has to be matched by the offsets 319 and 301 here.
QPushButton *makePickButton(QWidget *parent, int rowLeft, int rowTop)
{
    // A free function has no tr(), so the translation context is named explicitly. It must match
    // the context in the translation files, or the source text is shown.
    auto *button = new QPushButton(
        QCoreApplication::translate("SenderAbstractWidget", "从通讯录选择"), parent);
    button->setObjectName(QStringLiteral("pickButton"));
    button->setStyleSheet(Styles::outlineButton());
    if (isEnglish()) {
        QFont font = button->font();
        font.setPointSize(8);
        button->setFont(font);
        button->setGeometry(rowLeft + 319, rowTop + 9, 90, 22);
    } else {
        button->setGeometry(rowLeft + 301, rowTop + 9, 100, 22);
    }
    return button;
}

// captionWidth is a minimum, and in English 110 replaces it; a longer translated caption widens
// the column and narrows the editor.
QTextEdit *makeAddressRow(QWidget *parent, const QRect &row, int captionWidth)
{
    auto *star = new QLabel(QStringLiteral("<p style='color:red'>*</p>"), parent);
    star->setObjectName(QStringLiteral("addressStar"));
    star->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    star->setGeometry(row.x() + 11, row.y() + 4, 5, 24);
    auto *caption =
        new QLabel(QCoreApplication::translate("SenderAbstractWidget", "寄件地址："), parent);
    caption->setObjectName(QStringLiteral("addressCaption"));
    if (isEnglish()) {
        QFont font = caption->font();
        font.setPointSize(9);
        caption->setFont(font);
    }
    // Measured after the font is set, since sizeHint() depends on it.
    const int width = qMax(isEnglish() ? 110 : captionWidth, caption->sizeHint().width());
    caption->setGeometry(row.x() + 17, row.y() + 4, width, 24);
    auto *editor = new QTextEdit(parent);
    editor->setObjectName(QStringLiteral("addressEdit"));
    // Pasted text loses its formatting, so the editor shows what toPlainText() will return.
    editor->setAcceptRichText(false);
    const int left = row.x() + 17 + width;
    // QRect::right() is x + width - 1. With an 80 px caption the editor starts at x + 97 and is
    // row width - 98 wide, which leaves 1 px free at the right end of the row.
    editor->setGeometry(left, row.y() + 4, row.right() - left, row.height() - 8);
    if (isEnglish()) {
        QFont font = editor->font();
        font.setPointSize(9);
        editor->setFont(font);
    }
    return editor;
}

// Name, phone, company and address are used without a test, so a panel must have created them. The
// others are tested: the mainland panel has none of them, and the Hong Kong, Macao and Taiwan
// panel has no e-mail field.
void focusField(SenderAbstractWidget *panel, SenderField field)
{
    switch (field) {
    case SenderField::Name:
        panel->nameEdit->focusEditor();
        break;
    case SenderField::Phone:
        panel->phoneEdit->focusEditor();
        break;
    case SenderField::Company:
        panel->companyEdit->focusEditor();
        break;
    case SenderField::Country:
        if (panel->countryCombo)
            panel->countryCombo->setFocus();
        break;
    case SenderField::PostCode:
        if (panel->postCodeEdit)
            panel->postCodeEdit->focusEditor();
        break;
    case SenderField::TaxNumber:
        if (panel->taxNumberEdit)
            panel->taxNumberEdit->focusEditor();
        break;
    case SenderField::Email:
        if (panel->emailEdit)
            panel->emailEdit->focusEditor();
        break;
    case SenderField::Address:
        panel->addressEdit->setFocus();
        break;
    case SenderField::None:
        break;
    }
}

// Fields a panel lacks stay empty strings in the result. The address is passed on untrimmed; the
// checks trim it themselves.
SenderInput readInput(SenderAbstractWidget *panel)
{
    SenderInput input;
    input.name = panel->nameEdit->text();
    input.phone = panel->phoneEdit->text();
    input.company = panel->companyEdit->text();
    input.address = panel->addressEdit->toPlainText();
    if (panel->countryCombo) {
        input.countryText = panel->countryCombo->currentText();
        input.countryCode = panel->countryCombo->currentData().toString();
    }
    if (panel->postCodeEdit)
        input.postCode = panel->postCodeEdit->text();
    if (panel->taxNumberEdit)
        input.taxNumber = panel->taxNumberEdit->text();
    if (panel->emailEdit)
        input.email = panel->emailEdit->text();
    return input;
}

} // namespace SenderPanelParts
