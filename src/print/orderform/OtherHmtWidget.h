#pragma once

#include "CustomsServicePanel.h"

// The value-added section of the Hong Kong/Macao/Taiwan tab: CNY first among
// the currencies, 17 flags, the declaration batch not checked, and a fuel box
// that nothing enables.
class OtherHmtWidget : public CustomsServicePanel
{
    Q_OBJECT

public:
    // number: the caption's badge number.
    OtherHmtWidget(int number, QWidget *parent);
};
