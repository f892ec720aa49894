#pragma once

// The dialog 修改信息 in which a stored weighing record is corrected before
// it is sent: it shows one row of tb_weight_data_review and writes the
// fields back into it; it stores nothing itself. Its caller's store runs
// while it is open, so that a refused store leaves the clerk's values where
// the clerk typed them.

#include <QDialog>
#include <QList>
#include <QVariant>

#include <functional>

class DatabaseOperator;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class QKXDataReviewEdit : public QDialog
{
    Q_OBJECT

public:
    // Columns of a tb_weight_data_review row.
    enum Column {
        SeqId = 1,
        SubmitStatus = 4,
        WaybillNo = 5,
        WaybillSubNo = 6,
        BusinessName = 7,
        CustomerCode = 8,
        EmployeeCode = 10,
        ParcelQuantity = 12,
        ActualWeight = 13,
        IsLightWeight = 14,
        LightWeight = 15,
        CargoLength = 16,
        CargoWidth = 17,
        CargoHeight = 18,
        CargoVolume = 19,
        ExpressType = 22,
        RowSize = 24
    };

    explicit QKXDataReviewEdit(DatabaseOperator *db, QWidget *parent = nullptr);

    void loadRecord(const QList<QVariant> &row);
    void saveRecord(QList<QVariant> &row) const;
    bool submitRequested = false;
    // Called by 保存 and 保存并提交 (submit) once the fields passed their
    // checks: stores what the clerk wrote, and answers an empty text when it
    // is stored, otherwise the refusal the clerk is told while the dialog
    // stays open with the values. Unset: the buttons only accept.
    std::function<QString(bool submit)> store;

    QLineEdit *waybillEdit = nullptr;
    QLineEdit *childEdit = nullptr;
    QLineEdit *cardEdit = nullptr;
    QLineEdit *employeeEdit = nullptr;
    QLineEdit *lengthEdit = nullptr;
    QLineEdit *widthEdit = nullptr;
    QLineEdit *heightEdit = nullptr;
    QLineEdit *volumeEdit = nullptr;
    QLineEdit *weightEdit = nullptr;
    QLineEdit *lightWeightEdit = nullptr;
    QComboBox *expressBox = nullptr;
    QCheckBox *lightBox = nullptr;
    QComboBox *configBox = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *saveSubmitButton = nullptr;
    QPushButton *chooseButton = nullptr;

public slots:
    void slotChooseVolume();
    void slotTextChanged();
    void slotLightWeight(bool checked);
    void slotBussnessName(int index);
    void slotBtnClicked();

private:
    void setupUi();

    DatabaseOperator *m_db;
};
