#pragma once

#include "AddressPickerBase.h"

#include <QModelIndex>

// The sender picker: the enabled senders of the address book, 20 to a page,
// searched by one column or all. It reads only. Accepted by a double-click
// on a row or by "确定" with a current row; the caller then reads the current
// row through the getters.
class SelectSender : public AddressPickerBase
{
    Q_OBJECT

public:
    explicit SelectSender(QWidget *parent = nullptr, DatabaseOperator *database = nullptr);

    // True when the table has a current row.
    bool hasSelection() const;
    QString selectedName() const;
    QString selectedCompany() const;
    QString selectedPhone() const;
    QString selectedAddress() const;
    QString selectedCountry() const;
    QString selectedEmail() const;
    QString selectedPostCode() const;
    QString selectedTaxNumber() const;

public slots:
    void slot_confirmClicked();
    void slot_jumpPageClicked(uint page);
    void slot_searchClicked();
    void slot_doubleClicked(const QModelIndex &index);

protected:
    void pageLoaded() override;

private:
    QString currentText(int column) const;
};
