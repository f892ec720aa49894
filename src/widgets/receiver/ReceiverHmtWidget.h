#pragma once

#include "ReceiverCountryPanel.h"

// The receiver panel of Hong Kong, Macao and Taiwan orders: one receiver in
// the entry fields, with country, post code, tax number and, for mainland
// receivers, an identity document. The hidden receiver list holds at most the
// entry's own row, only to refuse checking the same receiver twice.
class ReceiverHmtWidget : public ReceiverCountryPanel
{
    Q_OBJECT

public:
    ReceiverHmtWidget(int mode, QWidget *parent = nullptr);
    ~ReceiverHmtWidget() override;

    void saveOrder(OrderRecord *record) override;
    // The row is not used: every record carries the entry's receiver.
    void saveOrderRow(int row, OrderRecord *record) override;
    void loadTemplate(OrderRecord *record) override;

public slots:
    void slot_recognition_receiver(QString text);
    void slot_country_changed(int index);
    void slot_textChanged();

private:
    void buildFields(QWidget *page);
};
