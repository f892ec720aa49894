#pragma once

#include "ReceiverCountryPanel.h"

// The receiver panel of international orders: one receiver with country,
// post code, e-mail, tax number and identity document. Its hidden list holds
// at most the entry's own row, which the order form builds the record from.
class ReceiverSeasWidget : public ReceiverCountryPanel
{
    Q_OBJECT

public:
    ReceiverSeasWidget(int mode, QWidget *parent = nullptr);

    void saveOrder(OrderRecord *record) override;
    void saveOrderRow(int row, OrderRecord *record) override;
    void loadTemplate(OrderRecord *record) override;
    void buildReceiverTable();

signals:
    void ReceiverSeasWidgetFBA();

public slots:
    void slot_tab_changed(int index);
    void slot_recognition_receiver(QString text);
    void slot_country_changed(int index);
    void slot_textChanged();

private:
    void buildEntryPage(QWidget *page);
};
