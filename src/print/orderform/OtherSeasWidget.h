#pragma once

#include "CustomsServicePanel.h"

// The value-added section of the overseas (international) tab: USD first
// among the currencies, 16 flags, the declaration batch checked as a number,
// and a fuel-surcharge indicator that the express type drives.
class OtherSeasWidget : public CustomsServicePanel
{
    Q_OBJECT

public:
    // number: the caption's badge number.
    OtherSeasWidget(int number, QWidget *parent);

public slots:
    // Shows (on) or clears the fuel-surcharge indicator; the user cannot
    // change it and it is not saved.
    void slot_set_fuelSurcbarge(bool on);
};
