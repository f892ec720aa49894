#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

class CLineEdit;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class TitleBar;

// The dialog "新增月结卡号": an existing monthly card number with the company
// data the courier checks against the signed agreement. "确定" checks the
// fields and emits signalCommit(); the card page then reads values(), sends
// them and closes the dialog when the card was added.
class MonthlyCardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MonthlyCardDialog(QWidget *parent = nullptr);

    // Seven texts as typed: card number, company name, company address,
    // registration number, registration type ("1" to "4"), business contact,
    // contact phone.
    QList<QVariant> values() const;

    // 1 "税务登记号", 2 "统一社会信用代码", 3 "组织机构代码", 4 "个人身份证".
    int registrationType() const { return m_registrationType; }
    static QString registrationTypeName(int type);

    // Runs the checks; emits signalCommit() when all pass. The dialog stays open.
    void accept() override;

signals:
    void signalCommit();

public slots:
    void on_rbtn_clicked(QAbstractButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Gives a refused field the focus and the red focus border.
    void markInvalid(CLineEdit *field);

    TitleBar *m_titleBar = nullptr;
    CLineEdit *m_companyName = nullptr;
    CLineEdit *m_companyAddress = nullptr;
    CLineEdit *m_cardNumber = nullptr;
    CLineEdit *m_contact = nullptr;
    CLineEdit *m_contactPhone = nullptr;
    CLineEdit *m_registrationNumber = nullptr;
    QLabel *m_registrationLabel = nullptr;
    QButtonGroup *m_typeGroup = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    int m_registrationType = 1;
};
