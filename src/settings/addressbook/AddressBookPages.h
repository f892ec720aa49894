#pragma once

#include "AddressBookBase.h"

// The sender address book of the settings page.
class AddressBookSender : public AddressBookBase
{
    Q_OBJECT

public:
    AddressBookSender(DatabaseOperator *database, QWidget *parent = nullptr);
    ~AddressBookSender() override;

    void setupUi();
    Q_INVOKABLE void initAccountComboBox(const QString &deptCode);

signals:
    void privacyChanged(bool on);
    void verifyFailed(bool on);

public slots:
    void slotJump2defaultPage();
    void slotSetDefaultItem(int row, int column);
    void slotExportExcel();
    void slotImportFromExcel();
    void onPrivacyChanged(bool on);
};

// The receiver address book of the settings page.
class AddressBookReceiver : public AddressBookBase
{
    Q_OBJECT

public:
    AddressBookReceiver(DatabaseOperator *database, QWidget *parent = nullptr);
    ~AddressBookReceiver() override;

    void setupUi();
    Q_INVOKABLE void initAccountComboBox(const QString &deptCode);

public slots:
    void slotNew();
    void slotExportExcel();
    void slotImportExcel();
    void onPrivacyChanged(bool on);
};

// Registers the two books with the settings page (SettingsPageFactory).
void registerAddressBookPages();
