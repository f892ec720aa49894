#pragma once

#include "SenderRules.h"

#include <QRect>
#include <QString>

class CPromptLineEdit;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;
class SenderAbstractWidget;
class SelectSender;

// Building blocks the three sender panels share.
namespace SenderPanelParts {

// The phone pattern of every panel.
using ContactRules::phonePattern;

// The style of the panels' separator lines.
inline const QString kSeparator = QStringLiteral("background-color:#969696;");

// A labelled field at (x, y, w, h) with a caption and an object name.
CPromptLineEdit *makeField(QWidget *parent, const QString &objectName, bool required,
                           const QString &caption, const QRect &geometry);
// "从通讯录选择" in the name row.
QPushButton *makePickButton(QWidget *parent, int rowLeft, int rowTop);
// The address row: red star, caption "寄件地址：" and the editor.
QTextEdit *makeAddressRow(QWidget *parent, const QRect &row, int captionWidth);
// The field a verdict points at, focused.
void focusField(SenderAbstractWidget *panel, SenderField field);
// The input of a panel as its fields hold it.
SenderInput readInput(SenderAbstractWidget *panel);

} // namespace SenderPanelParts
