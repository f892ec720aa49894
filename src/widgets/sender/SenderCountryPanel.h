#pragma once

#include "SenderAbstractWidget.h"
#include "SenderRules.h"

#include <QList>

// What the Hong Kong/Macao/Taiwan and the overseas sender panels share: the
// country combo with its post code, the tax or identity number that Taiwan
// requires, the abbreviated-name tip, the 200-character address and the
// address-book pick that also sets the country.
class SenderCountryPanel : public SenderAbstractWidget
{
    Q_OBJECT

public:
    QPair<QString, QString> currentCountry() override;
    void loadOrder(OrderRecord *record) override;
    void saveOrder(OrderRecord *record) override;
    void loadTemplate(OrderRecord *record) override;

    // The items the combo was filled with, in its order.
    const QList<SenderRules::CountryItem> &countryItems() const { return m_items; }

signals:
    void cotactCountryChanged();
    void comboxTextChanged();

public slots:
    void slot_clicked();
    void slot_country_changed(int index);
    void checkSenderName();
    void on_textEdit_textChanged();

protected:
    // overseas: the overseas panel (all countries, e-mail, "_" removed).
    SenderCountryPanel(bool overseas, QWidget *parent);

    // Shows the verdict's message and focus; true when it passed.
    bool report(const SenderVerdict &verdict);
    static QStringList knownCodes();

private:
    void build();

    bool m_overseas = false;
    QList<SenderRules::CountryItem> m_items;
};
