/*
 * Carries a check's result onto the screen and holds small set-up helpers for the panels' fonts,
 * fields and validators. A passed result returns before anything is touched; a failed one moves
 * the focus first and then opens the box.
 */
#include "PanelFaultView.h"

#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/widgets/CPromptLineEdit.h"

#include "OtherAbstractWidget.h"

#include <QCoreApplication>
#include <QDoubleValidator>
#include <QLayout>
#include <QWidget>

bool showPanelFault(QWidget *panel, const PanelFault &fault)
{
    if (fault.passed)
        return true;
    if (!fault.focus.isEmpty() && panel) {
        // CPromptLineEdit is tried first because the plain QWidget search would match it as well
        // and focus the field rather than its editor.
        if (auto *field = panel->findChild<CPromptLineEdit *>(fault.focus))
            field->focusEditor();
        else if (auto *widget = panel->findChild<QWidget *>(fault.focus))
            widget->setFocus();
    }
    // Title and text both empty means a focus-only failure, so no box opens.
    if (!fault.title.isEmpty() || !fault.text.isEmpty()) {
        QWidget *parent = fault.parent == PanelFault::PanelParent
                              ? panel
                              : GlobalData::instance()->dialogParent();
        message_box::information(parent, fault.title, fault.text,
                                 QCoreApplication::translate("PanelFaultView", "确定"));
    }
    return false;
}

void usePanelFont(QWidget *panel)
{
    QFont font = panel->font();
    font.setPixelSize(12);
    panel->setFont(font);
}

void tightenField(CPromptLineEdit *field)
{
    if (QLayout *layout = field->layout()) {
        layout->setContentsMargins(2, 3, 2, 3);
        layout->setSpacing(3);
    }
}


QDoubleValidator *newCappedValidator(double bottom, double top, int decimals, QWidget *parent)
{
    auto *validator = new MyValidator(bottom, top, decimals, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    return validator;
}
