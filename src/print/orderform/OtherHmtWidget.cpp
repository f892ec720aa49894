/*
 * Supplies the flavour values that the CustomsServicePanel constructor receives; the widget itself
 * adds no further behaviour to that base.
 */
#include "OtherHmtWidget.h"

namespace {

CustomsServicePanel::Flavour hmtFlavour()
{
    CustomsServicePanel::Flavour flavour;
    flavour.firstCurrency = QStringLiteral("CNY");
    flavour.flagCount = 17;
    flavour.checkBatch = false;
    flavour.fuelIndicator = false;
    return flavour;
}

} // namespace

OtherHmtWidget::OtherHmtWidget(int number, QWidget *parent)
    : CustomsServicePanel(number, hmtFlavour(), parent)
{
}
