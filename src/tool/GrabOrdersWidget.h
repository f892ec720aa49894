#pragma once

#include "GrabRules.h"

#include <QDateTime>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <memory>

class BaseComboBox;
class ChinaDayEdits;
class CheckBoxDelegate;
class DatabaseOperator;
class GrabController;
class GrabQueryWidget;
class HttpCommObject;
class OrderHeaderView;
class PageJumper;
class PrintBillDialog;
class PrintCountUpload;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTimer;
class SearchLine;
class SqlTableModel;
class TableView;

// The "运单抓取" page of the tools page: pulls the customer's orders of a grab
// rule and a time range into grab_order_waybill on the worker's thread
// (GrabController), with progress, an end question and a five-minute repeat
// while the range reaches into the future; lists them under the filter
// panel's condition with paging, sorting, selection and counters; prints the
// selected orders, scan-prints single ones and exports them after the
// identity check. Requests go out on the page's request object and come back
// as signals: the page never waits on the network.
//
// Sync and layout in GrabOrdersWidget.cpp; list, printing, export, province
// groups and the print-count upload in GrabOrdersWidget_List.cpp.
class GrabOrdersWidget : public QWidget
{
    Q_OBJECT
public:
    // Request kinds of the page's request object.
    enum RequestKind {
        Request_Rules = 1,
        Request_ProvinceGroups,
        Request_BusinessConfig,
    };
    static constexpr int kOrdersPerPage = 20;

    GrabOrdersWidget(DatabaseOperator *database, QWidget *parent = nullptr);
    ~GrabOrdersWidget() override;

    // Unless a sync runs, the end of the range becomes now (the tools page
    // calls it whenever it shows the page).
    void refreshEndTime();
    // Columns from the display settings, then the list.
    void refreshView();
    // Count, page count and the current page of the list.
    void refreshList();
    // seq_id of the checked rows of one flow group under the list condition,
    // in list order, over all pages.
    QList<int> selectedSeqIds(bool international);
    void showScannedWaybills();
    // The repeat after a finished run and the range refresh (tests shorten them).
    void setTimerIntervals(int repeatMs, int rangeMs);

    const GrabRuleMap &rules() const { return m_grabRules; }
    DatabaseOperator::ListCondition listCondition() const { return m_queryCondition; }
    QStringList scannedWaybills() const { return m_scannedWaybills; }
    int totalPages() const { return m_totalPages; }
    int currentPage() const { return m_currentPage; }
    bool isSyncing() const { return m_syncing; }
    bool isRepeatPending() const { return m_repeatPending; }

    // The controls, for the tools page's tests and the page's own.
    QPushButton *backButton = nullptr;
    QPushButton *syncButton = nullptr;
    QLabel *progressLabel = nullptr;
    QDateTimeEdit *startEdit = nullptr;
    QDateTimeEdit *endEdit = nullptr;
    BaseComboBox *ruleCombo = nullptr;
    BaseComboBox *codeTypeCombo = nullptr;
    SearchLine *scanBox = nullptr;
    QCheckBox *noPrintBox = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *settingsButton = nullptr;
    PageJumper *pager = nullptr;
    TableView *table = nullptr;
    SqlTableModel *model = nullptr;
    OrderHeaderView *header = nullptr;
    CheckBoxDelegate *checkDelegate = nullptr;
    GrabController *controller = nullptr;
    HttpCommObject *comm = nullptr;
    GrabQueryWidget *queryPanel = nullptr;
    QLabel *countersLabel = nullptr;
    PrintBillDialog *scanPrintDialog = nullptr;

signals:
    void updateHeaderSig();

public slots:
    void slotSynButtonClicked(bool checked);
    void slotHeadviewChecked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slotQueryClicked(const DatabaseOperator::ListCondition &condition);
    void slot_pageJump(uint page);
    void slotPrintClicked();
    void slotExportClicked();
    void slotOrderScanClicked();
    // withoutNumber: orders of the run left out for want of a waybill number
    // or, new ones, of an id; the count stays on the page after the run.
    void slotGrabFinished(int withoutNumber = 0);
    void slotGrabFailed(const QString &reason);
    void slotShowSettings();
    void slotRepeatGrabTimer();
    void slot_groupProvinceData(const QByteArray &body);
    void slot_sort_changed(const QString &clause, int column = 0);
    void slot_updateSelectedText();
    void slot_updateDateTimeRange();
    void slot_updateProcess(int page, int total);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    QWidget *buildScanBar();
    void buildTable();
    void purgeOldOrders();
    void loadGrabRules();
    void applyGrabRules(const GrabRuleMap &rules);
    void requestSync();
    void setRangeEditable(bool editable);
    void resetSyncButton();
    void queryPanelRange();
    void onReply(int kind, const QByteArray &body);
    void onRequestFailed(int kind, const QString &text);
    // The print-count upload before each list query; runs the query when it
    // ends well.
    void uploadGrabPrintCounts();
    void sendPrintCountBatch();
    // A batch settled: more is true when the next one is to be sent.
    void printCountReply(bool more);
    void runQuery();
    QString rangeText() const;

    DatabaseOperator *m_db;
    QWidget *m_messageParent;
    bool m_syncing = false;
    bool m_stoppedByUser = false;
    int m_doneCount = 0;   // orders of the run received (whole pages, at most the total)
    int m_totalCount = 0;  // the total the service reports
    int m_storedCount = 0; // orders of the run stored: what its end and stop questions count
    int m_totalPages = 0;
    int m_currentPage = 1;
    bool m_firstScanPrint = true;
    bool m_repeatPending = false;
    bool m_askOnFinish = true;
    bool m_rulesLoading = false;
    QString m_lastRuleName;
    GrabRuleMap m_grabRules;
    QStringList m_scannedWaybills;
    DatabaseOperator::ListCondition m_queryCondition;
    DatabaseOperator::ListCondition m_pendingCondition;
    bool m_queryPending = false;
    std::unique_ptr<PrintCountUpload> m_upload;
    QTimer *m_rangeTimer = nullptr;
    ChinaDayEdits *m_dayEdits = nullptr;
    QTimer *m_repeatTimer = nullptr;
};
