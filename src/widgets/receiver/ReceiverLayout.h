#pragma once

#include <QList>
#include <QString>

class CPromptLineEdit;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

// Building blocks of the receiver pages (the phone pattern serves all three,
// the rest the Hmt and overseas pages).
namespace ReceiverLayout {

CPromptLineEdit *field(QWidget *parent, const QString &objectName, const QString &caption,
                       bool required);
QPushButton *button(QWidget *parent, const QString &objectName, const QString &text, int width);
QLabel *caption(QWidget *parent, const QString &text, int width);
// The red required mark.
QLabel *star(QWidget *parent);
// A 411 × 1 line in #969696.
QWidget *separator(QWidget *parent);
// A row of the widgets, left aligned; fill lets the row take the height.
QHBoxLayout *row(const QList<QWidget *> &widgets, bool fill = false);
// "身份证" (ID) and "护照" (PASSPORT), disabled.
QComboBox *idTypeCombo(QWidget *parent, int width);
QLineEdit *idNumberEdit(QWidget *parent, int width);
// The address editor of the Hmt and overseas pages: plain text only.
QTextEdit *foreignAddressEdit(QWidget *parent);
void useFont(QWidget *widget, int points);
// The phone pattern of every contact panel (ContactRules) as the field's validator.
void usePhonePattern(CPromptLineEdit *phoneEdit);
QString greyComboStyle();
QString lightComboStyle();
// The customs notice of Taiwan shipments.
QString taiwanNotice();

} // namespace ReceiverLayout
