#pragma once

#include "OtherAbstractWidget.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class cvTitleWidget;

// The value-added section of the domestic tab: cash on delivery, insured
// value, timed delivery, packing, sign-back with sample pictures, two-person
// delivery and the KEJ tiers, fresh service, the to-pay discount and five
// extension fields. It writes all 17 flags of the service part.
class other_widget : public OtherAbstractWidget
{
    Q_OBJECT

public:
    // number: the caption's badge number.
    other_widget(int number, QWidget *parent);

    void loadOrder(OrderServiceRecord *record) override;
    void saveOrder(OrderServiceRecord *record) override;
    bool checkInput() override;

    // The panel's values as the rules read them.
    ValueAdded::DomesticValues values() const;
    // The first rule the panel's values break (null when none).
    ValueAdded::Fault firstFault() const;
    // The input a field of the rules names.
    QWidget *fieldWidget(int field) const;

    QCheckBox *codBox = nullptr;
    QLineEdit *codAmountEdit = nullptr;
    QComboBox *codCardCombo = nullptr;
    QCheckBox *insuredBox = nullptr;
    QLineEdit *insuredAmountEdit = nullptr;
    QLabelTip *declaredValueTip = nullptr;
    QCheckBox *signConfirmBox = nullptr;
    QCheckBox *timedDeliveryBox = nullptr;
    QDateEdit *deliveryDateEdit = nullptr;
    QComboBox *deliveryTimeCombo = nullptr;
    QCheckBox *fragileBox = nullptr;
    QLineEdit *fragileFeeEdit = nullptr;
    QCheckBox *packingBox = nullptr;
    QLineEdit *packingFeeEdit = nullptr;
    QCheckBox *standardPackingBox = nullptr;
    QLineEdit *standardPackingFeeEdit = nullptr;
    QCheckBox *overLengthBox = nullptr;
    QLineEdit *overLengthFeeEdit = nullptr;
    QCheckBox *selfPickupBox = nullptr;
    QCheckBox *installationBox = nullptr;
    QCheckBox *policyDeliveryBox = nullptr;
    QCheckBox *billDeliveryBox = nullptr;
    QCheckBox *paperSignBackBox = nullptr;
    QComboBox *signBackPictureCombo = nullptr;
    QListWidget *signBackPictureList = nullptr;
    QLineEdit *signBackPictureEdit = nullptr;
    QCheckBox *twoPersonDeliveryBox = nullptr;
    QCheckBox *kejBasicBox = nullptr;
    QCheckBox *kejPremiumBox = nullptr;
    QCheckBox *freshServiceBox = nullptr;
    QCheckBox *topayDiscountBox = nullptr;
    QComboBox *topayDiscountCardCombo = nullptr;
    QList<QLineEdit *> extFieldEdits;

signals:
    // The fresh-service or the to-pay discount box was clicked.
    void freshPaySig();

public slots:
    void slot_checkbox_clicked(bool checked);
    void slot_checkbox(bool checked);
    void stateChanged(int state);
    void textChanged(const QString &text);

private:
    void setupUi(int number);
    void layoutChinese();
    void layoutEnglish();
    // The picture boxes of the sign-back list, in row order.
    QList<QCheckBox *> pictureBoxes() const;
    bool picturesOffered() const;
    bool twoPersonAllowed() const;

    QLabel *m_background = nullptr;
    cvTitleWidget *m_caption = nullptr;
    UnderlinedInput m_codAmount;
    UnderlinedInput m_insuredAmount;
    UnderlinedInput m_fragileFee;
    UnderlinedInput m_packingFee;
    UnderlinedInput m_standardPackingFee;
    UnderlinedInput m_overLengthFee;
    QList<UnderlinedInput> m_extFields;
    QList<QLabel *> m_extLabels;
    QLabel *m_codUnit = nullptr;
    QLabel *m_insuredUnit = nullptr;
    QLabel *m_fragileUnit = nullptr;
    QLabel *m_packingUnit = nullptr;
    QLabel *m_standardPackingUnit = nullptr;
    QLabel *m_overLengthUnit = nullptr;
    MyValidator *m_packingValidator = nullptr;
};
