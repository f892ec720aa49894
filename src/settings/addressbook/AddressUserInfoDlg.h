/*
 * Declares the address-book form as an abstract base with a sender and a receiver variant. The
 * base owns the common fields, the checks and the busy overlay, while the variants supply the name
 * label and one extra row through virtual methods. A caller constructs a variant, sets page,
 * database and the edit state, calls setupUi, then loadRecord for a stored entry.
 */
#pragma once

#include <QDialog>
#include <QString>

#include "database/AddressInfo.h"

class AddressBookBase;
class BaseComboBox;
class CLineEdit;
class DatabaseOperator;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SearchLine;
class WaitLoadingWidget;

// The modal form in which a clerk creates or edits one address-book entry.
// OK checks the fields and hands the entry to the page, which closes the
// form once the gateway has answered.
class AddressUserInfoDlgBase : public QDialog
{
    Q_OBJECT

public:
    AddressUserInfoDlgBase(int addressType, QWidget *parent = nullptr);
    ~AddressUserInfoDlgBase() override;

    // Until this has run, the widget pointers below are null and loadRecord must not be called.
    void setupUi(const QString &iconPath, const QString &title);
    void loadRecord(const sAddressInfo &info);

    virtual QString nameLabelText() const = 0;
    // Overrides first write their extra widgets into record, then return a copy of it; slotOK
    // relies on that side effect.
    virtual sAddressInfo addressInfo();
    virtual QHBoxLayout *createExtraRow() = 0;
    virtual void loadExtraFields(const sAddressInfo &info) = 0;

    // 1 a field missing, 2 a text empty, 3 duplicate, 4 no duplicate.
    int checkDuplicate(QLineEdit *name, QLineEdit *phone, QLineEdit *address);
    bool validateEdit(QLineEdit *edit, const QString &characters);
    void hideBusy();
    bool isBusy() const;
    WaitLoadingWidget *busyOverlay() const { return m_busyOverlay; }

    // The entry as loaded, overwritten field by field on OK.
    sAddressInfo record;
    int addressType = 0;
    // With 1, checkDuplicate accepts a match whose id is editSeqId.
    int mode = 0;
    int editSeqId = -1;
    // Not owned. When null, OK accepts the dialog instead of handing the entry on.
    AddressBookBase *page = nullptr;
    // Not owned. When null, the duplicate search is skipped.
    DatabaseOperator *database = nullptr;

    SearchLine *recognitionLine = nullptr;
    CLineEdit *nameEdit = nullptr;
    CLineEdit *companyEdit = nullptr;
    CLineEdit *phoneEdit = nullptr;
    CLineEdit *addressEdit = nullptr;
    CLineEdit *remarkEdit = nullptr;
    CLineEdit *emailEdit = nullptr;
    CLineEdit *postCodeEdit = nullptr;
    QLabel *postCodeLabel = nullptr;
    BaseComboBox *countryCombo = nullptr;
    CLineEdit *serialEdit = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    // The tool tip of the last duplicate refusal.
    QString lastToolTip;

public slots:
    void slotOK();
    void slotRecognition();
    void slotCountryChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void markError(QLineEdit *edit, const QString &placeholder);

    WaitLoadingWidget *m_busyOverlay = nullptr;
};

class AddressSenderInfoDlg : public AddressUserInfoDlgBase
{
    Q_OBJECT

public:
    explicit AddressSenderInfoDlg(int addressType, QWidget *parent = nullptr);
    QString nameLabelText() const override;
    sAddressInfo addressInfo() override;
    QHBoxLayout *createExtraRow() override;
    void loadExtraFields(const sAddressInfo &info) override;

    // Null until createExtraRow has run.
    QRadioButton *defaultYes = nullptr;
    QRadioButton *defaultNo = nullptr;
};

class AddressReceiverInfoDlg : public AddressUserInfoDlgBase
{
    Q_OBJECT

public:
    explicit AddressReceiverInfoDlg(int addressType, QWidget *parent = nullptr);
    QString nameLabelText() const override;
    sAddressInfo addressInfo() override;
    QHBoxLayout *createExtraRow() override;
    void loadExtraFields(const sAddressInfo &info) override;

    // Its item data, not the translated text, is what goes into id_type.
    QComboBox *idTypeCombo = nullptr;
    QLineEdit *idNumberEdit = nullptr;
};
