#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class BaseComboBox;
class DatabaseOperator;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the print runs of one dialog added up (never reset: a dialog kept by
// its page accumulates). Kinds: main label, child label, sign-back label,
// invoice page.
struct PrintRunCounters
{
    int labelsTotal = 0;
    int labelsPrinted = 0;
    int labelsFailed = 0;
    int signBackTotal = 0;
    int signBackPrinted = 0;
    int signBackFailed = 0;
    int mainTotal = 0;
    int mainPrinted = 0;
    int mainFailed = 0;
    int childTotal = 0;
    int childPrinted = 0;
    int childFailed = 0;
    int invoiceTotal = 0;
};

// The "打印运单" dialog: printer, print template and options for the orders a
// page hands over (by seq_id of its order table); "打印订单" starts the run.
// Pages run it modally and read printerName() and counters after Accepted, or
// keep it hidden and call onPrintClicked() themselves.
class PrintBillDialog : public QDialog
{
    Q_OBJECT

public:
    // tableName: "order_waybill", "scan_order_waybill", "grab_order_waybill"
    // or "tb_child_print".
    PrintBillDialog(DatabaseOperator *database, const QString &tableName,
                    QWidget *parent = nullptr);
    ~PrintBillDialog() override;

    void setSeqIds(const QList<int> &seqIds) { m_seqIds = seqIds; }
    const QList<int> &seqIds() const { return m_seqIds; }
    // "已选%1条订单，%2条获取运单号成功"
    void setOrderCounts(int selected, int withWaybill);
    void setPrintButtonEnabled(bool enabled);
    // The printer of the last run; empty before the first.
    QString printerName() const { return m_printerName; }
    const QString &tableName() const { return m_tableName; }
    void setSourceMode(int mode) { m_sourceMode = mode; }
    int sourceMode() const { return m_sourceMode; }

    QPushButton *printButton() const { return m_printButton; }
    BaseComboBox *templateCombo() const { return m_templateCombo; }
    BaseComboBox *printerCombo() const { return m_printerCombo; }
    QLabel *summaryLabel() const { return m_summaryLabel; }

    PrintRunCounters counters;

public slots:
    void onPrintClicked();

protected:
    DatabaseOperator *m_database;
    QString m_tableName;
    QList<int> m_seqIds;
    QString m_printerName;
    int m_sourceMode = 0;

    QPushButton *m_printButton = nullptr;
    BaseComboBox *m_templateCombo = nullptr;
    BaseComboBox *m_printerCombo = nullptr;
    QRadioButton *m_rotateButton = nullptr;
    QCheckBox *m_checkStatusBox = nullptr;
    QLabel *m_summaryLabel = nullptr;
};
