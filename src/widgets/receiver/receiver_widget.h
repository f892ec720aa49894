#pragma once

#include "ReceiverAbstractWidget.h"

// The receiver panel of mainland orders: an entry form with a paste box and a
// list of added receivers; the order form makes one order per listed
// receiver. With feature switch 7 on it takes exactly one receiver.
class receiver_widget : public ReceiverAbstractWidget
{
    Q_OBJECT

public:
    receiver_widget(int mode, QWidget *parent = nullptr);

    bool checkInput() override;
    void saveOrder(OrderRecord *record) override;
    void saveOrderRow(int row, OrderRecord *record) override;
    void loadTemplate(OrderRecord *record) override;

    bool validateEntry();
    bool checkDuplicate(QString &key);
    void addReceiverRow(const QString &key);
    void buildReceiverTable();

signals:
    void multiSelect(int count);

public slots:
    void slot_tab_changed(int index);
    void slot_receiver_select();
    void slot_delete_receiver();
    void slot_add_receiver();
    void slot_recognition_receiver(QString text);

private:
    void fillEntry(const QList<QVariant> &row);
    void buildEntryPage(QWidget *page);
    // The multi-select run of the picker (new order, switch 7 off).
    void pickMany();
};
