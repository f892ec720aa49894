#pragma once

#include "SenderCountryPanel.h"

// The sender panel of the Hong Kong/Macao/Taiwan tab: the sender is in Hong
// Kong, Macao, Taiwan or the mainland.
class senderHmtWidget : public SenderCountryPanel
{
    Q_OBJECT

public:
    explicit senderHmtWidget(QWidget *parent = nullptr);

    bool checkInput() override;
};
