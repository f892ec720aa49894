/*
 * Runs the shared country panel in its non-overseas form, with checkHmt() as its rules.
 */
#include "senderHmtWidget.h"

#include "SenderPanelParts.h"

senderHmtWidget::senderHmtWidget(QWidget *parent) : SenderCountryPanel(false, parent) {}

bool senderHmtWidget::checkInput()
{
    return report(SenderRules::checkHmt(SenderPanelParts::readInput(this), knownCodes()));
}
