#pragma once

#include "database/DatabaseOperator.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class BaseComboBox;
class ButtonDelegate;
class CheckBoxDelegate;
class HttpCommObject;
class QJsonArray;
class OrderHeaderView;
class PageJumper;
class PrintBillDialog;
class QComboBox;
class QLabel;
class QPushButton;
class SearchLine;
class SqlTableModel;
class TableView;

// The "扫描打印" page of the toolbox: a scanned waybill number or order id
// is looked up at the gateway, the order is kept in scan_order_waybill and
// its label printed at once ("逐单打印") or with the "打印" button
// ("连续打印"). The list pages, filters by print status, selects, counts and
// exports the scanned rows.
class ScanPrintWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ScanPrintWidget(DatabaseOperator *database, QWidget *parent = nullptr);
    ~ScanPrintWidget() override;

    // Reload the columns, then the page count and the current page.
    void refreshTable();
    void requestOrderLookup(const QString &text);
    QByteArray buildLookupBody(const QString &text) const;
    // The local explanation of a lookup that found nothing.
    void explainMissingOrder(const QString &text);
    bool hasCancelledOrder(const QList<int> &seqIds);
    void printOrders(const QList<int> &seqIds);
    void selectUnprintedRows();
    void deselectPrintedRows();
    // Selected rows of one flow group under the current status filter, in
    // the order of the list.
    void selectedSeqIdsByFlow(QList<int> &seqIds, bool overseas);
    void refreshCount();
    void updateCountLabel();

    // How the print dialog runs when it is shown (tests answer it); the
    // dialog's exec() when empty.
    std::function<int(PrintBillDialog *)> runPrintDialog;

    int printMode() const { return m_printMode; }
    int lastAcceptedPrintMode() const { return m_lastAcceptedMode; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    DatabaseOperator::ListCondition statusFilter() const { return m_statusFilter; }
    SqlTableModel *model() const { return m_model; }
    TableView *tableView() const { return m_view; }
    OrderHeaderView *headerView() const { return m_header; }
    SearchLine *scanLine() const { return m_scanLine; }
    QComboBox *printModeBox() const { return m_printModeBox; }
    BaseComboBox *codeTypeBox() const { return m_codeTypeBox; }
    BaseComboBox *statusBox() const { return m_statusBox; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    QPushButton *backButton() const { return m_backButton; }
    QLabel *countLabel() const { return m_countLabel; }
    PageJumper *pager() const { return m_pager; }
    HttpCommObject *requestObject() const { return m_request; }
    PrintBillDialog *printDialog() const;

signals:
    void updateHeaderSig();

public slots:
    void slot_networkFinished(const QByteArray &body);
    void slot_networkError(const QString &text);
    void slot_orderSearchClicked();
    void slot_pageJump(uint index);
    void slot_printModeChanged(int index);
    void slot_printClicked();
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_headviewCheckbox(bool checked);
    void slot_orderExportClicked();
    void slotShowSettings();
    void slotStatusChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildUi();
    int rowsPerPage() const;
    QList<int> seqIds(const QString &sql, const QVariantList &values = {});
    int intValue(const QString &sql, const QVariantList &values = {});
    // Sets select_status of the rows in one transaction.
    void setRowsSelected(const QList<int> &seqIds, bool selected);
    // The re-print question; true when the clerk declined.
    bool declinedReprint(int printedCount);
    // Empties the table, keeping the print state the program holds of its
    // rows (HeldPrintState::keepScanned); false when the file refused it.
    bool emptyTable();
    // Stores the orders of one reply; the seq_ids to print (mode 1).
    // withoutNumber: orders left out for want of a waybill number; refused:
    // the numbers of the orders the file did not take.
    QList<int> storeReplyOrders(const QJsonArray &orders, int *withoutNumber,
                                QStringList *refused);
    // Tells the clerk which scanned orders were not printed and why: not
    // stored (stored false) or not ticked, by the file's last refusal.
    void tellNotPrinted(const QStringList &numbers, bool stored);
    // The waybill number of a row of the table.
    QString seqIdNumber(int seqId);

    DatabaseOperator *m_db = nullptr;
    int m_printMode = 1;
    int m_lastAcceptedMode = 0;
    DatabaseOperator::ListCondition m_statusFilter;
    int m_currentPage = 1;
    int m_pageCount = 0;
    bool m_emptied = false; // the table held only this page's scans
    bool m_paged = false; // the first page query set the order
    QPointer<PrintBillDialog> m_printDialog;
    HttpCommObject *m_request = nullptr;

    QPushButton *m_backButton = nullptr;
    QComboBox *m_printModeBox = nullptr;
    BaseComboBox *m_codeTypeBox = nullptr;
    SearchLine *m_scanLine = nullptr;
    QPushButton *m_printButton = nullptr;
    BaseComboBox *m_statusBox = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    TableView *m_view = nullptr;
    SqlTableModel *m_model = nullptr;
    OrderHeaderView *m_header = nullptr;
    CheckBoxDelegate *m_checkDelegate = nullptr;
    ButtonDelegate *m_buttonDelegate = nullptr;
    QLabel *m_countLabel = nullptr;
    PageJumper *m_pager = nullptr;
};
