/*
 * Runs the shared country panel in its overseas form, with checkOverseas() as its rules.
 */
#include "senderSeasWidget.h"

#include "SenderPanelParts.h"

senderSeasWidget::senderSeasWidget(QWidget *parent) : SenderCountryPanel(true, parent) {}

bool senderSeasWidget::checkInput()
{
    return report(SenderRules::checkOverseas(SenderPanelParts::readInput(this), knownCodes()));
}
