#pragma once

#include "SenderAbstractWidget.h"

// The sender panel of the mainland tab: name, phone, company, address and
// the remark printed on the waybill, with the address-book pick.
class sender_widget : public SenderAbstractWidget
{
    Q_OBJECT

public:
    explicit sender_widget(QWidget *parent = nullptr);

    bool checkInput() override;
    void loadOrder(OrderRecord *record) override;
    void saveOrder(OrderRecord *record) override;
    void loadTemplate(OrderRecord *record) override;

public slots:
    void slot_clicked();
};
