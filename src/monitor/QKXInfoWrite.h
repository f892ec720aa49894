#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "communication/GatewayReply.h"

class CPromptLineEdit;
class DatabaseOperator;
class HttpCommObject;
class QKXCostFee;
class QLabel;
class QPushButton;
class QTextEdit;
class TitleBar;

// A monitoring reply that is no acceptance, logged and told in a box over
// parent: the gateway's refusal text, or "网络异常！" (logged "网络异常.").
void showMonitorRefusal(QWidget *parent, const GatewayReply &reply);

// Moves the window so that its centre is the centre of over's window (the
// main window, or the page when it stands alone); nothing without over.
void placeOverWindow(QWidget *window, const QWidget *over);

// The receiver entry of a forwarding (mode 0) or a return (mode 1) of the
// checked monitored waybill: shows the waybill, takes the new receiver (in
// forwarding mode also from the address book) and asks the transportation
// service for the fee, which QKXCostFee then shows for confirmation. While
// the fee dialog is up this one stays hidden with its input.
class QKXInfoWrite : public QWidget
{
    Q_OBJECT

public:
    QKXInfoWrite(int mode, DatabaseOperator *db, QWidget *parent = nullptr);
    ~QKXInfoWrite() override;

    void setCustomerId(const QString &cusId) { m_cusId = cusId; }

    int mode() const { return m_mode; }
    QString waybillNo() const { return m_waybillNo; }
    CPromptLineEdit *payField() const { return m_payField; }
    CPromptLineEdit *businessField() const { return m_businessField; }
    CPromptLineEdit *goodsField() const { return m_goodsField; }
    CPromptLineEdit *nameField() const { return m_nameField; }
    CPromptLineEdit *phoneField() const { return m_phoneField; }
    QTextEdit *addressEdit() const { return m_addressEdit; }
    QPushButton *addressBookButton() const { return m_addressBookButton; }
    QPushButton *submitButton() const { return m_submitButton; }
    TitleBar *titleBar() const { return m_titleBar; }
    // The fee dialog opened by the last fee reply (null when none is open).
    QKXCostFee *feeDialog() const { return m_feeDialog; }
    HttpCommObject *requester() const { return m_comm; }

public slots:
    void selectaddressbook();
    void slotcommit();
    void slotPraseJsonData(const QByteArray &body);
    void slotSetJsonFailed(const QString &text);

private:
    void setupUi();
    void loadSelectedWaybill();
    void onReply(int kind, const QByteArray &body);
    void onFailed(int kind, const QString &text);

    DatabaseOperator *m_db;
    int m_mode;
    int m_requestMode = 0;
    QString m_cusId;
    QString m_payText;
    QString m_waybillNo;
    QString m_reContact;
    QString m_reTel;
    QString m_reAddress;
    QString m_deContact;
    QString m_deTel;
    QString m_deAddress;
    QString m_businessName;
    QString m_goods;
    QString m_enteredName;
    QString m_enteredPhone;
    QString m_enteredAddress;
    HttpCommObject *m_comm = nullptr;
    QPointer<QKXCostFee> m_feeDialog;
    TitleBar *m_titleBar = nullptr;
    CPromptLineEdit *m_payField = nullptr;
    CPromptLineEdit *m_businessField = nullptr;
    CPromptLineEdit *m_goodsField = nullptr;
    CPromptLineEdit *m_nameField = nullptr;
    CPromptLineEdit *m_phoneField = nullptr;
    QTextEdit *m_addressEdit = nullptr;
    QLabel *m_lockedNote = nullptr;
    QPushButton *m_addressBookButton = nullptr;
    QPushButton *m_submitButton = nullptr;
};

// The fee of a forwarding or return with the former and the new address;
// "确认转寄"/"确认退回" submits the change, "取消转寄"/"取消退回" closes this
// dialog and the entry dialog, the title bar's close brings the entry dialog
// back.
//
// A submission that is not accepted (no answer, a late or spoiled one, or a
// refusal, such as one of a change the gateway already holds) is settled by
// the waybill's change records: when they hold the change as it was sent,
// the clerk is told it stands and both dialogs close; else the failure is
// told and the confirmation can be given again.
class QKXCostFee : public QWidget
{
    Q_OBJECT

public:
    QKXCostFee(int mode, QWidget *parent = nullptr);

    // The fee and, in this order: currency, waybill number, customer id,
    // standardised new destination, former-receiver block, new-address block,
    // entered address.
    void setFeeData(double fee, const QStringList &texts);

    double fee() const { return m_fee; }
    QLabel *feeLabel() const { return m_feeLabel; }
    QTextEdit *formerBox() const { return m_formerBox; }
    QTextEdit *newBox() const { return m_newBox; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TitleBar *titleBar() const { return m_titleBar; }
    HttpCommObject *requester() const { return m_comm; }
    // The change-record query that settles a submission not accepted.
    HttpCommObject *settleRequester() const { return m_settleComm; }

signals:
    void showWind();
    void toclose();

public slots:
    void slotPraseJsonData(const QByteArray &body);
    void slotSetJsonFailed(const QString &text);

private:
    void submit();
    // Asks for the waybill's change records; when they do not hold the
    // change, the network failure (networkFailure) or the reply is told.
    void settle(bool unanswered, bool networkFailure, const GatewayReply &reply,
                const QString &failureText);
    void onSettleReply(int kind, const QByteArray &body);
    void onSettleFailed(int kind, const QString &text);
    void tellFailure();

    int m_mode;
    double m_fee = 0.0;
    QStringList m_texts;
    HttpCommObject *m_comm = nullptr;
    HttpCommObject *m_settleComm = nullptr;
    bool m_unanswered = false;     // the submission got no answer the client could read
    bool m_networkFailure = false; // ... because the network failed
    GatewayReply m_failedReply;    // the reply that was not an acceptance
    QString m_failureText;         // the network's failure text
    TitleBar *m_titleBar = nullptr;
    QTextEdit *m_formerBox = nullptr;
    QTextEdit *m_newBox = nullptr;
    QLabel *m_feeLabel = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
