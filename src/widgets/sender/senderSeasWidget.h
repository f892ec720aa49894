#pragma once

#include "SenderCountryPanel.h"

// The sender panel of international orders: any country, an e-mail address,
// no "_" in name, company and address, no post-office boxes.
class senderSeasWidget : public SenderCountryPanel
{
    Q_OBJECT

public:
    explicit senderSeasWidget(QWidget *parent = nullptr);

    bool checkInput() override;
};
