#pragma once

#include "ReceiverAbstractWidget.h"

// The receiver panel of international orders: one receiver with country,
// post code, e-mail, tax number and identity document. Its hidden list holds
// at most the entry's own row, which the order form builds the record from.
class ReceiverSeasWidget : public ReceiverAbstractWidget
{
    Q_OBJECT

public:
    ReceiverSeasWidget(int mode, QWidget *parent = nullptr);

    bool checkInput() override;
    void saveOrder(OrderRecord *record) override;
    void saveOrderRow(int row, OrderRecord *record) override;
    QPair<QString, QString> currentCountry() override;
    void loadTemplate(OrderRecord *record) override;

    void setDefaultCountry();
    bool validateEntry();
    bool checkDuplicate(QString &key);
    void addReceiverRow(const QString &key);
    void buildReceiverTable();

    CPromptLineEdit *postCodeEdit = nullptr;
    CPromptLineEdit *emailEdit = nullptr;
    QComboBox *countryCombo = nullptr;
    SenderAbstractWidget *senderPanel = nullptr;

signals:
    void cotactCountryChanged();
    void comboxTextChanged();
    void ReceiverSeasWidgetFBA();

public slots:
    void slot_tab_changed(int index);
    void slot_receiver_select();
    void slot_delete_receiver();
    void slot_add_receiver();
    void slot_recognition_receiver(QString text);
    void slot_country_changed(int index);
    void slot_checkReceierName();
    void slot_textChanged();

protected:
    QWidget *fieldWidget(ReceiverRules::Field field) const override;

private:
    ReceiverRules::Entry entry() const;
    void buildEntryPage(QWidget *page);
};
