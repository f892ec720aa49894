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
    // Which rules the entry follows: the Hong Kong/Macao/Taiwan panel, or the
    // overseas one (e-mail, a receiver list that shows e-mail and post code,
    // no "_" in picked names).
    enum class Region { Hmt, Overseas };

    ReceiverCountryPanel(int mode, Region region, QWidget *parent = nullptr);

    bool checkInput() override;
    QPair<QString, QString> currentCountry() override;

    // Hong Kong, when the combo lists it.
    void setDefaultCountry();
    // The entry against the panel's rules; a failure is shown.
    bool validateEntry();
    // The entry's key when it may be listed; false (shown) when not. The Hmt
    // panel refuses a receiver it already lists; the overseas one lists the
    // entry's own row again (a repeated check after a failed save).
    bool checkDuplicate(QString &key);
    void addReceiverRow(const QString &key);

    CPromptLineEdit *postCodeEdit = nullptr;
    QComboBox *countryCombo = nullptr;
    SenderAbstractWidget *senderPanel = nullptr;
    CPromptLineEdit *emailEdit = nullptr; // overseas only

signals:
    void cotactCountryChanged();
    void comboxTextChanged();

public slots:
    void slot_add_receiver();
    void slot_checkReceierName();
    // Fills the entry from the receiver picked in the address book.
    void slot_receiver_select();
    void slot_delete_receiver();

protected:
    QWidget *fieldWidget(ReceiverRules::Field field) const override;
    // baseEntry() with the country, the sender's country, the post code and
    // the e-mail.
    ReceiverRules::Entry entry() const;
    // The customs notice of Taiwan, once a session.
    void showTaiwanNoticeOnce();
    // The identity document is asked for mainland receivers only.
    void enableIdDocument(const QString &countryCode);
    // Type and number of the identity document into r (no type without a number).
    void saveIdDocument(OrderAddressRecord &r) const;
    // The editable country combo with its contains-completer, on page.
    QComboBox *makeCountryCombo(QWidget *page, bool english);
    // The combo's changes reach the two signals; call after filling it.
    void connectCountrySignals();
    // The rows both entry pages hold, each followed by its separator (the
    // address row, last, without): name with the pick button; company; tax
    // number with the identity document (taxHint as placeholder and tooltip);
    // address with the add button, whose caption is returned.
    void addNameRow(QWidget *page, QVBoxLayout *layout, bool english);
    void addCompanyRow(QWidget *page, QVBoxLayout *layout);
    void addTaxRow(QWidget *page, QVBoxLayout *layout, const QString &taxHint);
    QLabel *addAddressRow(QWidget *page, QVBoxLayout *layout, bool english);
    // The receiver texts of a stored order (the fields both panels hold,
    // the identity document included).
    void loadCommonFields(const OrderAddressRecord &r);

    const Region m_region;
};
