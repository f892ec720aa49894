/*
 * Makes the small widgets, rows and style strings from which the receiver entry pages are put
 * together. Each widget is created with the given parent, which then owns and deletes it. A row
 * comes back as a layout without a parent, so the caller has to add it to the page's layout. Sizes
 * are fixed here or by the caller, and the identity document fields start disabled until a country
 * rule enables them.
 */
#include "ReceiverLayout.h"

#include "common/Styles.h"
#include "common/widgets/CPromptLineEdit.h"
#include "widgets/contact/ContactRules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTextEdit>

namespace ReceiverLayout {

// Only the height is fixed; a caller that needs a certain width sets it afterwards, as the post
// code and phone fields do.
CPromptLineEdit *field(QWidget *parent, const QString &objectName, const QString &caption,
                       bool required)
{
    auto *edit = new CPromptLineEdit(required, CPromptLineEdit::LineEditKind, parent);
    edit->setObjectName(objectName);
    edit->setLabelText(caption);
    edit->setFixedHeight(30);
    // Rows are narrow: the field's own margins shrink to give the editor room.
    if (QLayout *inner = edit->layout()) {
        inner->setContentsMargins(4, 0, 2, 0);
        inner->setSpacing(3);
    }
    return edit;
}

QPushButton *button(QWidget *parent, const QString &objectName, const QString &text, int width)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setFixedSize(width, 22);
    b->setStyleSheet(Styles::outlineButton());
    return b;
}

QLabel *caption(QWidget *parent, const QString &text, int width)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    return label;
}

QLabel *star(QWidget *parent)
{
    // QLabel detects the markup and shows it as rich text, so the colour needs no style sheet.
    auto *label = new QLabel(QStringLiteral("<p style='color:red'>*</p>"), parent);
    label->setFixedWidth(5);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    // The line is nothing but its background, so the style sheet colour has to be painted for it
    // to be seen.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setFixedSize(411, 1);
    line->setStyleSheet(QStringLiteral("background-color: #969696;"));
    return line;
}

// Adding the result with addLayout hands it over to the page's layout. Without fill, widgets keep
// their place at the left because the trailing stretch takes the spare width. With fill, a
// QTextEdit grows in both directions and its neighbours stay at the top edge.
QHBoxLayout *row(const QList<QWidget *> &widgets, bool fill)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *w : widgets) {
        if (fill && qobject_cast<QTextEdit *>(w))
            layout->addWidget(w, 1);
        else
            layout->addWidget(w, 0, fill ? Qt::AlignTop : Qt::Alignment());
    }
    // Left out when filling: a stretch of factor 1 would share the spare width equally with an
    // editor of factor 1.
    if (!fill)
        layout->addStretch(1);
    return layout;
}

// The item data holds the fixed code, so stored values do not depend on the translated captions.
// The first item added becomes current, which means a type is selected even before a number is
// typed.
QComboBox *idTypeCombo(QWidget *parent, int width)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("idTypeCombo"));
    combo->addItem(QCoreApplication::translate("ReceiverLayout", "身份证"), QStringLiteral("ID"));
    combo->addItem(QCoreApplication::translate("ReceiverLayout", "护照"),
                   QStringLiteral("PASSPORT"));
    combo->setFixedSize(width, 25);
    combo->setStyleSheet(greyComboStyle());
    combo->setEnabled(false);
    return combo;
}

QLineEdit *idNumberEdit(QWidget *parent, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("idNumberEdit"));
    edit->setPlaceholderText(QCoreApplication::translate("ReceiverLayout", "请填写证件号码"));
    edit->setStyleSheet(QStringLiteral("border-width:0;border-style:outset;color:black;"));
    edit->setFixedSize(width, 25);
    edit->setEnabled(false);
    return edit;
}

// No size is set, so the editor can grow in a filling row. Refusing rich text drops the formatting
// of pasted text, and what is seen matches what toPlainText returns.
QTextEdit *foreignAddressEdit(QWidget *parent)
{
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(QStringLiteral("addressEdit"));
    edit->setAcceptRichText(false);
    const QString tip = QCoreApplication::translate(
        "ReceiverLayout",
        "请输入收件人的详细地址, 例如 the XX Road, XX District, XX District, XX Province, XX.");
    edit->setPlaceholderText(tip);
    edit->setToolTip(tip);
    edit->setStyleSheet(QStringLiteral(
        "QTextEdit{background:transparent;border-width:0;border-style:outset;color:#252525;}"));
    return edit;
}

// Starts from the widget's own font, so family and weight stay and only the size changes. Points
// must be greater than zero.
void useFont(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

void usePhonePattern(CPromptLineEdit *phoneEdit)
{
    // The field is the validator's parent, so the validator is deleted with it.
    phoneEdit->setValidator(
        new QRegExpValidator(QRegExp(ContactRules::phonePattern(), Qt::CaseSensitive), phoneEdit));
}

// Styling the drop-down replaces the native arrow, hence the image, which must be present in the
// compiled resources. The popup rules are appended as further complete rules.
QString greyComboStyle()
{
    return QStringLiteral(
               "QComboBox{border: 1px solid gray;border-radius: 3px;color:black;font-size:12px;padding-left:3px;}"
               "QComboBox::drop-down{border:0px;width:18px;}"
               "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
           + Styles::comboPopupItems();
}

QString lightComboStyle()
{
    return QStringLiteral(
               " QComboBox { border: 1px solid #e5e5e5; padding: 3px;padding-left: 5px; min-width: 6em; "
               "background:white;}"
               "QComboBox::drop-down{border:0px;width:18px;}"
               "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
           + Styles::comboPopupItems();
}

// The text contains HTML line breaks, so it has to be shown by something that renders rich text.
QString taiwanNotice()
{
    return QCoreApplication::translate(
        "ReceiverLayout",
        "我司台湾区接当地海关通知，2020年1月16日起，寄往该地区收方为当地户<br>籍个人的快件，"
        "未经实名认证委托将无法通关，请如实填写收方信息并告知<br>收方提前手机下载EZ WAY易利委APP实名认证！");
}

} // namespace ReceiverLayout
