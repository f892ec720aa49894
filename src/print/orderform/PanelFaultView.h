#pragma once

#include "PanelFault.h"

class QWidget;

// Carries a check's outcome out on a panel: focuses the named field (a
// CPromptLineEdit focuses its editor) and shows the information box with the
// button "确定", parented by the main window or by the panel. Returns passed.
bool showPanelFault(QWidget *panel, const PanelFault &fault);

// The panels' text size (12 px) on a panel and its children, and a field
// whose caption and editor fill its height without the layout's margins.
void usePanelFont(QWidget *panel);
class CPromptLineEdit;
void tightenField(CPromptLineEdit *field);

// A MyValidator in standard notation and the C locale: the measure fields of
// the package panel.
class QDoubleValidator;
QDoubleValidator *newCappedValidator(double bottom, double top, int decimals, QWidget *parent);
