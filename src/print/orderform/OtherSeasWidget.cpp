/*
 * Fixes the flavour values before the base panel is constructed from them, and afterwards ties the
 * fuel box's enabled and checked states to one switch.
 */
#include "OtherSeasWidget.h"

#include <QCheckBox>

namespace {

CustomsServicePanel::Flavour seasFlavour()
{
    CustomsServicePanel::Flavour flavour;
    flavour.firstCurrency = QStringLiteral("USD");
    flavour.flagCount = 16;
    flavour.checkBatch = true;
    flavour.fuelIndicator = true;
    return flavour;
}

} // namespace

OtherSeasWidget::OtherSeasWidget(int number, QWidget *parent)
    : CustomsServicePanel(number, seasFlavour(), parent)
{
}

void OtherSeasWidget::slot_set_fuelSurcbarge(bool on)
{
    fuelSurchargeBox->setEnabled(on);
    fuelSurchargeBox->setChecked(on);
}
