#pragma once

#include "ReceiverAbstractWidget.h"

struct OrderAddressRecord;
class QLabel;
class QVBoxLayout;

// What the Hong Kong/Macao/Taiwan and the overseas receiver panels share: one
// receiver in the entry fields with a country combo and a post code, a
// hidden receiver list that holds at most the entry's own row, and the order
// in which the entry is checked and listed.
class ReceiverCountryPanel : public ReceiverAbstractWidget
{
    Q_OBJECT

public:
    using ReceiverAbstractWidget::ReceiverAbstractWidget;

    bool checkInput() override;
    QPair<QString, QString> currentCountry() override;

    // Hong Kong, when the combo lists it.
    void setDefaultCountry();
    // The entry against the panel's rules; a failure is shown.
    virtual bool validateEntry() = 0;
    // The entry's key when it may be listed; false (shown) when not.
    virtual bool checkDuplicate(QString &key) = 0;
    virtual void addReceiverRow(const QString &key) = 0;

    CPromptLineEdit *postCodeEdit = nullptr;
    QComboBox *countryCombo = nullptr;
    SenderAbstractWidget *senderPanel = nullptr;

signals:
    void cotactCountryChanged();
    void comboxTextChanged();

public slots:
    void slot_add_receiver();
    void slot_checkReceierName();

protected:
    QWidget *fieldWidget(ReceiverRules::Field field) const override;
    // baseEntry() with the country, the sender's country and the post code.
    ReceiverRules::Entry countryEntry() const;
    // The editable country combo with its contains-completer, on page.
    QComboBox *makeCountryCombo(QWidget *page, bool english);
    // The combo's changes reach the two signals; call after filling it.
    void connectCountrySignals();
    // The rows both entry pages hold, each followed by its separator (the
    // address row, last, without): company; tax number with the identity
    // document (taxHint as placeholder and tooltip); address with the add
    // button, whose caption is returned.
    void addCompanyRow(QWidget *page, QVBoxLayout *layout);
    void addTaxRow(QWidget *page, QVBoxLayout *layout, const QString &taxHint);
    QLabel *addAddressRow(QWidget *page, QVBoxLayout *layout, bool english);
    // The receiver texts of a stored order (the fields both panels hold).
    void loadCommonFields(const OrderAddressRecord &r);
};
