#pragma once

#include "OtherAbstractWidget.h"

class CPromptLineEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class cvTitleWidget;

// What the value-added sections of the overseas and the Hmt tab share: the
// remark, the customs data (origin, currency, who pays duties and taxes with
// which account, declaration batch), cash on delivery, insured value, sign
// confirmation, sign-back, customs service and the fuel-surcharge indicator.
// The two tabs differ in the first currency, the size of the flag set,
// whether the batch is checked and whether the fuel box is an indicator.
class CustomsServicePanel : public OtherAbstractWidget
{
    Q_OBJECT

public:
    struct Flavour
    {
        QString firstCurrency; // put on top of the currency list and made current
        int flagCount = 16;
        bool checkBatch = true;
        bool fuelIndicator = true; // a read-only box driven by the express type
    };

    void loadOrder(OrderServiceRecord *record) override;
    void saveOrder(OrderServiceRecord *record) override;
    bool checkInput() override;

    ValueAdded::CustomsValues values() const;
    ValueAdded::Fault firstFault() const;
    QWidget *fieldWidget(int field) const;
    bool taxAccountShown() const;
    // The code of the chosen goods currency ("USD").
    QString currencyCode() const;

    CPromptLineEdit *remarkEdit = nullptr;
    QComboBox *goodsOriginCombo = nullptr;
    QComboBox *goodsCurrencyCombo = nullptr;
    QComboBox *taxPayTypeCombo = nullptr;
    QLabel *taxAccountLabel = nullptr;
    QLineEdit *taxAccountEdit = nullptr;
    QLineEdit *declarationBatchEdit = nullptr;
    QCheckBox *codBox = nullptr;
    QLineEdit *codAmountEdit = nullptr;
    QComboBox *codCardCombo = nullptr;
    QCheckBox *insuredBox = nullptr;
    QLineEdit *insuredAmountEdit = nullptr;
    QLabelTip *declaredValueTip = nullptr;
    QCheckBox *signConfirmBox = nullptr;
    QCheckBox *fuelSurchargeBox = nullptr;
    QCheckBox *signBackBox = nullptr;
    QCheckBox *customsServiceBox = nullptr;
    QComboBox *customsModeCombo = nullptr;

public slots:
    void slot_checkbox_clicked(bool checked);
    void slot_combobox(int index);
    void slotCurrencyChanged(int index);

protected:
    CustomsServicePanel(int number, const Flavour &flavour, QWidget *parent);

private:
    void setupUi(int number);
    void layoutChinese();
    void layoutEnglish();

    Flavour m_flavour;
    QLabel *m_background = nullptr;
    cvTitleWidget *m_caption = nullptr;
    QLabel *m_rule = nullptr;
    QLabel *m_originLabel = nullptr;
    QLabel *m_currencyLabel = nullptr;
    QLabel *m_taxPayLabel = nullptr;
    QLabel *m_batchLabel = nullptr;
    UnderlinedInput m_taxAccount;
    UnderlinedInput m_batch;
    UnderlinedInput m_codAmount;
    UnderlinedInput m_insuredAmount;
};
