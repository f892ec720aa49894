#pragma once

#include "OrderFilterCondition.h"
#include "OrderOperations.h"
#include "OrderSearchTerms.h"
#include "ServerOrderImport.h"
#include "ServerOrderJson.h"
#include "SubmitWriteBack.h"
#include "common/widgets/Tiles.h"
#include "database/DatabaseOperator.h"
#include "database/OrderListRead.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class BaseComboBox;
class CheckAllRunner;
class DeliveryListReader;
class ButtonDelegate;
class CheckBoxDelegate;
class HttpCommObject;
class HttpThread;
class OrderHeaderView;
class OrderJobRunner;
class OrderRecord;
class PrintRunTally;
class PageJumper;
class SlicedDelete;
struct GatewayReply;
class PrintBillDialog;
class PrintCountUpload;
class QCheckPrintResult;
class QPrintHistoryWdt;
class QAction;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QOrderFilterWidget;
class SearchLine;
class SqlTableModel;
class SubmitResult;
class TableView;
class WaitLoadingWidget;

// The "打印发货" page: the local orders (order_waybill) with the toolbar,
// status tiles, order table, pager and filter panel. One header; each concern
// has its own source file (PrintTheDelivery.cpp the frame, _Tabs.cpp the
// list, _Search.cpp the server search, _Import.cpp the import, _Filter.cpp
// the province groups and the replies, and the files named below). Logic
// that needs no widget lives in the plain classes it uses
// (OrderFilterCondition, ServerOrderJson, ServerOrderImport, PrintCountUpload,
// RailCheck).
class PrintTheDelivery : public QWidget
{
    Q_OBJECT
public:
    // Request kinds of the page's replies.
    enum RequestType {
        Request_None = 0,
        Request_Search = 1,
        Request_Filter = 2,
        Request_Pages = 3,
        Request_Submit = 4,
        Request_MainlandWorkbook = 5,
        Request_Pickup = 6,
        Request_Cancel = 7,
        Request_ProvinceGroups = 8,
        Request_AddressGroups = 9,
        Request_DeleteCancelled = 10,
        Request_OverseasWorkbook = 11,
        Request_BusinessConfig = 13, // the business configuration after a group save
    };

    PrintTheDelivery(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent = nullptr);
    ~PrintTheDelivery() override;

    void setBusyOverlay(WaitLoadingWidget *overlay) { m_busyOverlay = overlay; }
    // Ends the page's work on the user's file before that file closes or
    // changes (a new session): a running check-all and delete stop after
    // their slice, the page's requests end and their replies are dropped,
    // and the marks of the list go on a pool thread the database object
    // stops and waits for at the change. Nothing of it starts again. The
    // destructor does the same when nothing called it.
    void endWork();

    // ---- print counts before a search (PrintTheDelivery_Search.cpp) ----
    // Uploads the unsent print counts batch by batch on the request thread,
    // then calls done with true when there was nothing to send or every batch
    // was taken. While an upload runs a second one (and so a second search)
    // does not start.
    void uploadPrintCounts(std::function<void(bool ok)> done);
    bool isUploadingPrintCounts() const { return m_upload != nullptr; }
    // ---- submission and print hand-off (PrintTheDelivery_Submit.cpp) ----
    // The object and the request bodies of a submission, with the session's
    // switches (SubmitOrderJson).
    static QJsonObject buildSubmitOrderJson(const QVariantMap &row);
    static QList<QByteArray> buildSubmitBatches(const QList<QVariantMap> &rows, bool seas);
    // Sends the unsubmitted orders among seqIds; opens the print dialog at
    // once when none is sent and printWhenNothingSent is true.
    void submitOrders(const QList<int> &seqIds, bool printWhenNothingSent);
    // Bodies answering the first of the submit batches given (the seq_ids
    // each batch sent), in the order of the batches; the rest got no reply.
    void handleSubmitReplies(const QVector<QByteArray> &bodies, const QList<QList<int>> &batches);
    // The same with the replies parsed (off the GUI thread) and, for each,
    // the batch it answers (-1 unknown).
    void handleSubmitReplies(const QVector<QJsonDocument> &documents,
                             const QVector<int> &batchIndexes, int batchesSent);
    // One reply to the batch that sent sentSeqIds: it acts on those orders
    // only; an answer naming another order is one that names none.
    // True when the file took the reply (SubmitWriteBack).
    bool handleSubmitReply(const QJsonObject &reply, const QList<int> &sentSeqIds);
    // Orders of the last submission that have their waybill at the gateway
    // but not in the file (the reply's write-back failed).
    const QList<SubmitWriteBack::Unkept> &unkeptOrders() const { return m_unkeptOrders; }
    // Runs the print dialog modally and returns its result; tests replace it.
    std::function<int(PrintBillDialog *)> runPrintDialog;
    const QList<int> &submitSeqIds() const { return m_submitSeqIds; }
    const QList<int> &printSeqIds() const { return m_printSeqIds; }
    const QList<int> &failedMainlandSeqIds() const { return m_failedMainlandSeqIds; }
    const QList<int> &failedSeasSeqIds() const { return m_failedSeasSeqIds; }
    // operation_msg of an order left out of its batch's reply, and of one
    // held back because its last submission got no answer.
    static QString omittedOrderMessage();
    static QString unansweredOrderMessage();
    QString lastPrinterName() const { return m_lastPrinterName; }
    SubmitResult *submitResultDialog() const;

    // ---- new and edited orders (PrintTheDelivery_Edit.cpp) ----
    // Opens the order window on the index's row when that order is unsubmitted.
    void slot_orderEditClicked(const QModelIndex &index);
    // Stores what the order window that sent saveClicked built.
    void slot_create_order_close();
    // New rows for the records in one transaction; false (nothing stored,
    // the database's reason in error) when it is refused.
    bool storeNewOrders(const QList<OrderRecord *> &records, QString *error);
    // Writes the record into the row opened for editing; false when not
    // stored, with the reason in error.
    bool storeEditedOrder(const OrderRecord &record, QString *error);
    // What a refused store of the order window is told with, in the
    // clerk's words (DatabaseOperator::failureReason).
    QString refusalReason();

    // ---- pick-up, cancel, delete (PrintTheDelivery_Cancel.cpp) ----
    // Each reply acts on what its own request sent and on nothing else: an
    // id it names that was not sent counts as one that matches no order, and
    // what was sent and not answered is told to the clerk and left as it was.
    // The reply of f40 to the ser_seq_ids sent.
    void handlePickupReply(const QJsonObject &reply, const QStringList &sent);
    // Bodies of the cancel batches that were answered, each with the place
    // of its batch in the list sent (HttpThread::getReplyIndexes); a batch
    // without a reply changed nothing and is told.
    void handleCancelReplies(const QVector<QByteArray> &bodies, const QVector<int> &batchIndexes);
    // The ids of each cancel batch of the list last sent.
    const QList<QStringList> &cancelBatches() const { return m_cancelBatches; }
    // The reply of f34 to the nqp_order_ids (and their rows) sent.
    void handleDeleteCancelledReply(const QJsonObject &reply, const OrderOperations::SentIds &sent);
    // Deletes of many orders (the checked ones, the cancelled ones the
    // gateway deleted) and the reading before them, off the GUI thread under
    // the busy overlay with their progress.
    OrderJobRunner *orderJobs() const { return m_orderJobs; }

    // ---- merge and copy (PrintTheDelivery_Merge.cpp) ----

    // ---- export (PrintTheDelivery_Export.cpp) ----
    // 1 verified, 0 the gateway refused or did not answer, -2 the password
    // page was left (ask again), -1 otherwise.
    int verifyExportIdentity();
    // Blocking GETs through the page's request object; each shows what went
    // wrong (title "错误") and returns true only for "success": true.
    bool sendExportSmsCode();
    bool requestExportAuthorization(const QString &path, const QString &suffix);
    // Statistic of type 0 for count exported orders (nothing below 1).
    void recordExportStatistics(int count);
    // The checked rows of the list (all pages, in the list's order): flow 0
    // into mainland, any other flow into other.
    void selectedSeqIdsByFlow(QList<int> &mainland, QList<int> &other);
    // ---- checked rows, rail check (PrintTheDelivery_Operations.cpp) ----
    void selectedSeqIds(QList<int> &out, bool all);
    bool hasCancelledOrder(const QList<int> &seqIds);
    bool checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error);
    // ---- import (PrintTheDelivery_Import.cpp) ----
    void openBatchImport();
    void downloadImportWorkbook(const QJsonObject &reply, bool international);
    void showTipAt(QWidget *widget, const QString &text);
    // ---- province groups (PrintTheDelivery_Filter.cpp) ----
    // Province groups: the reply of the save, a reply carrying the groups in
    // "obj", and the blocking reload of the business configuration.
    void handleProvinceGroupReply(const QJsonObject &reply);
    void handleAddressGroupReply(const QJsonObject &reply);
    // Asks for the business configuration; its reply replaces the cached one
    // only when the gateway vouches for it.
    void refreshBusinessConfig();
    void handleBusinessConfigReply(const GatewayReply &reply);
    // ---- the list (PrintTheDelivery_Tabs.cpp) ----
    // Recounts the list and its pages, reloads the current page and the
    // counters (with countersShown, see selectTile, those shown stay).
    void refreshCount(bool countersShown = false);
    // The tile counts and the selection line only (one count of the table).
    void refreshStatusCounters();
    // Columns after the display settings, then refreshCount (page shown again).
    void refreshView();
    // A red hint just below a tool button.
    void showButtonTip(QWidget *button, const QString &text);
    // Check-all (or un-check-all) of the list, off the GUI thread like the
    // header's box, after a check-all that still runs; exceptSeqId, when
    // given, keeps its mark (the order a step stores right after).
    void checkAllNow(bool checked, int exceptSeqId = -1);
    // Un-check-all of the list as checkAllNow(false) does, of the orders
    // stored now only: one stored after it returns keeps its mark, whenever
    // the statement (off the GUI thread) starts.
    void uncheckStoredOrders();
    // Marks or unmarks the rows under condition as checkAllNow() does.
    void markUnder(const DatabaseOperator::ListCondition &condition, bool checked);
    // Runs the header's check-all and what waits behind it.
    CheckAllRunner *checkAllRunner() const { return m_checkAll; }
    // Reads a search's or a filter's list when that is too long for the GUI
    // thread (see readSearchList).
    DeliveryListReader *listReader() const { return m_listReader; }
    // The SQLite steps a read of a search's list may take on the GUI thread
    // (a few thousand orders: a full order row is wide, and reading a column
    // far in it costs a step dearly); a longer one is left to listReader().
    // 0: every such read goes there.
    static constexpr qint64 kGuiReadSteps = 10000;
    qint64 guiReadSteps = kGuiReadSteps;
    // Waits for a check-all that still runs. The steps a clerk starts do not
    // get here with one running (runAfterMarks); it is the last guard of the
    // functions that read the checked rows.
    void settleMarks();
    // While a check-all runs or waits: step is run again once the marks are
    // stored (once, however often it was asked meanwhile), and true is
    // returned; the window goes on under the busy overlay meanwhile. False
    // when nothing runs: the step goes on at once.
    bool runAfterMarks(void (PrintTheDelivery::*step)());
    void fillAccountCombo(const QString &departmentCode = QString());

    // ---- server search (PrintTheDelivery_Search.cpp) ----
    // The quick-search body of the terms with the account keys; adds the
    // account's restriction to the search condition.
    QByteArray buildSearchBody(const QStringList &terms);
    // Bodies of the search pages; expectedPages of them were asked for.
    // True when they came whole and their orders went to be stored (see
    // storeSearchOrders); the page is settled once orderJobs() is.
    bool importSearchPages(const QVector<QByteArray> &bodies, int expectedPages);
    // The same with the pages parsed on the request thread.
    bool importSearchPages(const QVector<QJsonDocument> &bodies, int expectedPages);
    // The first reply of a quick or filter search.
    void handleListReply(const GatewayReply &reply);
    // A search page answered on the single-request channel: collected until
    // the search's total is reached, then stored in place of the submitted rows.
    void importServerOrders(const GatewayReply &reply);
    // Stores a search's records (taken over; see ServerOrderImport::store)
    // on orderJobs(), then calls then() on the GUI thread, or says the store
    // failed; the search stays running meanwhile. Nothing is called when the
    // page ends first.
    void storeSearchOrders(QVector<OrderRecord *> records, bool whole, std::function<void()> then);
    // A search's rows are being stored (see storeSearchOrders).
    bool storingSearch() const { return m_storingSearch; }
    // Logs and shows how many orders of a search were not stored for want of
    // a waybill number (nothing when none).
    void reportSkippedOrders(const QStringList &orderIds);
    const QStringList &searchTerms() const { return m_searchTerms; }
    const QByteArray &searchBody() const { return m_searchBody; }
    const DatabaseOperator::ListCondition &searchCondition() const { return m_searchCondition; }
    int requestType() const { return m_requestType; }
    void setRequestType(int type) { m_requestType = type; }
    int collectedServerOrders() const { return m_serverPages.count(); }

    // The converter with the page's masking state.
    void orderFromServerJson(OrderRecord &record, const QJsonObject &order);
    OrderMaskFlags maskFlags() const;

    // For the hook-up and tests.
    QOrderFilterWidget *filterWidget() const { return m_filterWidget; }
    QMenu *importMenu() const { return m_importMenu; }
    HttpThread *requestThread() const { return m_requestThread; }
    HttpCommObject *requester() const { return m_requester; }
    const DatabaseOperator::ListCondition &listCondition() const { return m_listCondition; }
    QString statusFilter() const { return m_statusFilter.sql; }
    QList<TableViewTitleLabel *> statusTiles() const { return m_statusTiles; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    SqlTableModel *model() const { return m_model; }
    // Runs the batch import dialog; tests replace it. Returns whether the
    // dialog stored rail next-morning orders.
    std::function<bool(QWidget *parent)> runBatchImportDialog;

    // Members named as the page's parts (see the frame's construction).
    TableView *m_tableView = nullptr;
    OrderHeaderView *m_headerView = nullptr;
    CheckBoxDelegate *m_checkDelegate = nullptr;
    ButtonDelegate *m_buttonDelegate = nullptr;
    SqlTableModel *m_model = nullptr;
    BaseComboBox *m_searchTypeCombo = nullptr;
    SearchLine *m_searchLine = nullptr;
    QPushButton *m_newOrderButton = nullptr;
    QLabel *m_accountLabel = nullptr;
    BaseComboBox *m_accountCombo = nullptr;
    QPushButton *m_commitButton = nullptr;
    QPushButton *m_pickupButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_displaySettingsButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_mergeButton = nullptr;
    QPushButton *m_printHistoryButton = nullptr;
    PageJumper *m_pageJumper = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QOrderFilterWidget *m_filterWidget = nullptr;
    QLabel *m_countLabel = nullptr;

    bool m_maskOrders = false;
    bool m_maskSenderContact = false;
    bool m_maskSenderPhone = false;
    bool m_maskSenderAddress = false;
    bool m_maskReceiverContact = false;
    bool m_maskReceiverPhone = false;
    bool m_maskReceiverAddress = false;

signals:
    void handNewOrder();
    void gotoAddressWidget();
    void gotoPrintWidget();
    void showImportTemplate();

public slots:
    void slot_orderNewCreateClicked();
    void slot_onShowSettingclicked();
    void slotTableViewClicked(const QModelIndex &index);
    void slotTableViewDoubleClicked(const QModelIndex &index);
    void on_m_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_orderExportClicked();
    void slot_BatchImportClicked();
    void slot_importSettingsClicked();
    void slot_importStandardDownload();
    void slot_importSeasStandardDownload();
    void slot_orderCommitClicked();
    void slot_printBtnClicked();
    // "订单打印结果" of the run whose orders tally tells, kept up to date
    // while the queue ends their jobs.
    void slotResultWidget(int submitted, const std::shared_ptr<PrintRunTally> &tally, int pieces);
    void slotExportErrorOrder();
    void slotPrintWidgetClose();
    void slot_orderSearchClicked();
    void slot_filterOrderClicked(QJsonObject &query,
                                 const DatabaseOperator::ListCondition &condition);
    void slot_groupProvinceData(const QByteArray &body);
    void slot_groupProvinceGetData();
    void slot_orderDeleteClicked();
    void slot_orderLanshouClicked();
    void slot_orderCancelLanshouClicked();
    void slot_orderEditClicked();
    void slotMergeOrder();
    void slotPrintHistoryClicked();
    void slotPrintHistoryClose();
    // The print check of a run, modal (after a print run), with what became
    // of its orders (tally) when it has it: the run runKey of this process
    // (with the parts of its record SysConfig.db has not taken yet), or,
    // without one, the user's latest run SysConfig.db holds.
    void resultCheckWdt(const std::shared_ptr<PrintRunTally> &tally = {}, int runKey = 0);
    void slotCheckPrintClose();
    QPrintHistoryWdt *printHistoryDialog() const;
    QCheckPrintResult *printCheckDialog() const;
    // A reply of the page's request channel, handled by the kind it was sent
    // with (not by the kind of whatever request is current when it arrives).
    void slot_networkFinished(int kind, const QByteArray &body);
    void slot_networkError(int kind, const QString &text);
    void slot_threadFinished();
    void slot_pageJump(uint page);
    void slot_copy_order_clicked();
    void slot_tableHeaderClicked(int section);
    void slotTabelTitleClicked();
    void slot_subComboBox(int index);
    void slot_sort_changed(const QString &filter, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The columns' widths as the page starts with them, each at least as wide as its title
    // and the columns of waybill and mobile numbers wide enough for a whole number.
    void applyColumnWidths();
    void initUi();
    // The order jobs' signals to the busy overlay (PrintTheDelivery_Cancel.cpp).
    void initOrderJobs();
    // The delete question and the delete, once the checked rows are read:
    // the seq_ids of the unsubmitted ones, the order ids of the cancelled ones.
    void deleteCheckedOrders(int checkedCount, const QList<int> &local,
                             const OrderOperations::SentIds &server);
    // After the sliced delete of count checked local orders: the list, the
    // log, and when a slice was refused (the rows before it gone, the rest
    // kept and still checked) the clerk is told how many went and that the
    // rest did not (PrintTheDelivery_Operations.cpp).
    void localOrdersDeleted(const SlicedDelete &plan, bool deleted, int count);
    // The end of handleDeleteCancelledReply once its rows are deleted (or not).
    // removed: the rows deleted; unmatched: entries of the reply's list that
    // named no local row.
    // notDone: orders sent that the reply did not name, kept.
    // reason: why the store refused the local delete, in the clerk's words
    // (DatabaseOperator::refusalReason; empty when it did not say).
    void deletedCancelledOrders(bool deleted, const QString &message, int removed = 0,
                                int unmatched = 0, int notDone = 0,
                                const QString &reason = QString());
    // What one pick-up or cancel reply did with the orders its request sent.
    struct OrderReplyOutcome
    {
        bool succeeded = false; // obj "success" 1 or more
        int done = 0;           // sent orders it names as done
        int unmatched = 0;      // names of no order sent, or of no local row
        int unanswered = 0;     // sent orders it names neither done nor failed
    };
    OrderReplyOutcome applyOrderReply(const QJsonObject &reply, int type, const QStringList &sent);
    // The page's single channel carries a request's type plus a serial as its
    // kind, so that a reply meets what its own request sent.
    static constexpr int kRequestSerialStep = 256;
    static int requestTypeOfKind(int kind) { return kind % kRequestSerialStep; }
    // Sends body to the path as a request of type whose reply acts on sent.
    void sendTracked(int type, const QString &path, const QByteArray &body,
                     const OrderOperations::SentIds &sent);
    void initLayout();
    void initConnections();
    void initTable();
    // Shows the tile's list. With countersShown (a
    // search's switch to 订单数, whose answer brings the counters), the list
    // of every order takes its pages from the counters shown when they are a
    // count, without a pass over the table on the GUI thread.
    void selectTile(int index, bool countersShown = false);
    // The tiles' counts and the selection line from m_counters.
    void showCounters();
    // The list of a search or a filter (m_searchCondition, which no index
    // serves): its page, and with count its rows and pages, read on the GUI
    // thread within guiReadSteps, else by listReader() under the busy overlay,
    // the page shown when the answer comes (the rows by their seq_ids, so
    // that reading the page again costs a lookup per row).
    void readSearchList(bool count);
    void showSearchList(bool read, bool counted, const OrderListRead::Page &page);
    // Check-all (checked) or un-check-all of a search's list that the page
    // shows whole and that has few rows: row by row at once, the counters
    // taking each row's change, instead of slices over every order. False
    // when it does not apply (nothing done).
    bool markShownSearchList(bool checked);
    // After a search's orders are stored every order is unticked: the ticked
    // ones alone, in slices off the GUI thread as the header's check-all; no
    // write when none is ticked.
    void uncheckAfterSearch();
    // Turns the mark of the order seqId as stored; row is its row on the page
    // shown, or -1 when the page is looked up by seqId.
    void toggleOrderMark(int seqId, int row);
    void sendFirstRequest(int type, int pageSize);
    OrderSearchTerms::Account searchAccount() const;
    void applyAccountKeys(QJsonObject &body);
    static QString networkErrorText();
    void queuePageRequests(int pages);
    // The busy overlay of the main window has one owner on this page: it is
    // up while any of the page's running steps holds it (the requests of
    // startLoading()/stopLoading(), the marks of a check-all, the order
    // jobs) and goes down when the last of them lets it go.
    enum OverlayOwner { OverlayRequests = 1, OverlayMarks = 2, OverlayJobs = 4, OverlayList = 8 };
    void holdOverlay(int owner, bool held);
    void startLoading();
    void stopLoading();
    void sendPrintCountBatch();
    void handlePrintCountReply(bool more);

    QMenu *m_importMenu = nullptr;
    int m_currentPage = 1;
    int m_totalPages = 0;
    QMap<QString, QString> m_searchColumns;
    DatabaseOperator::ListCondition m_statusFilter;
    // The filter panel's condition while a filter search is shown, else empty.
    DatabaseOperator::ListCondition m_searchCondition;
    // The rows of the search's list last counted (-1: none counted).
    int m_searchRows = -1;
    int m_serverPageSize = 100;
    QWidget *m_mainWindow;
    DatabaseOperator *m_db;
    int m_requestType = Request_None;
    QList<int> m_submitSeqIds;
    QList<int> m_printSeqIds;
    QList<int> m_failedMainlandSeqIds;
    QList<int> m_failedSeasSeqIds;
    HttpCommObject *m_requester = nullptr;
    QByteArray m_searchBody;
    QVector<OrderRecord *> m_importedOrders;
    ServerOrderImport::Pages m_serverPages; // pages answered on the single channel
    QStringList m_searchTerms;
    HttpThread *m_requestThread = nullptr;
    int m_pagesQueued = 0;
    int m_batchesSent = 0;
    // The orders of each submit batch, in the order the batches are sent.
    struct SubmitBatch
    {
        QList<int> seqIds;
        QList<int> flows;
    };
    QList<SubmitBatch> m_submitBatches;
    // The ids of each cancel batch of the list running (or last run).
    QList<QStringList> m_cancelBatches;
    // Requests of the single channel waiting for their reply, by kind, with
    // what they sent (see sendTracked).
    QHash<int, OrderOperations::SentIds> m_sentRequests;
    int m_requestSerial = 0;
    // Waybill numbers stored by the replies of the current submission.
    QSet<QString> m_submittedWaybills;
    // A reply refusing its whole batch ("success" false, no answer per
    // order): its message goes to the batch's orders and the log, and into
    // messages for the clerk. False for any other reply.
    bool applyBatchRefusal(const QJsonObject &reply, int batchIndex, QStringList &messages);
    // The notes of sending (DatabaseOperator::markOrdersSent) after the reply
    // to batch batchIndex: the orders it refused are settled; the orders it
    // leaves out (no refusal, no acceptance) get their message, join the
    // refused lists and stay noted. Returns those left out.
    QList<int> settleSubmitBatch(const QJsonObject &reply, int batchIndex, bool refusedWhole,
                                 bool written);
    // The print list takes each row once.
    void addToPrintList(int seqId);
    // Tells the clerk which orders the gateway made that the file could not
    // keep, and sets up the search that stores them once there is room.
    void reportUnkeptOrders();
    QList<SubmitWriteBack::Unkept> m_unkeptOrders;
    bool m_unkeptDiskFull = false;
    // Why the store refused a reply's write-back, in the clerk's words (a
    // full disk outweighs a busy or read-only file).
    QString m_unkeptReason;
    // Orders among the rows about to go that went before without an answer:
    // the clerk is asked; on "否" they are taken out of the lists, get their
    // message, and false is returned.
    bool confirmResubmission(QList<QVariantMap> &mainland, QList<QVariantMap> &seas);
    // A submission in progress (replies not yet applied) holds the orders.
    OrderRuns::Hold m_submitHold;
    QList<TableViewTitleLabel *> m_statusTiles;
    DatabaseOperator::ListCondition m_listCondition;
    // The numbers last shown: counted by refreshStatusCounters, changed by
    // each check click.
    DatabaseOperator::OrderCounters m_counters;
    WaitLoadingWidget *m_busyOverlay = nullptr;
    // m_counters holds a count of the table (none failed since).
    bool m_countersRead = false;
    CheckAllRunner *m_checkAll = nullptr;
    DeliveryListReader *m_listReader = nullptr;
    qint64 m_lastListSteps = 0; // steps of the last read of a search's list
    OrderJobRunner *m_orderJobs = nullptr;
    bool m_workEnded = false;                                // see endWork()
    int m_overlayHolds = 0;                                  // OverlayOwner bits, see holdOverlay()
    QVector<void (PrintTheDelivery::*)()> m_stepsAfterMarks; // see runAfterMarks
    bool m_storingSearch = false;                            // see storeSearchOrders
    QVector<void (PrintTheDelivery::*)()> m_stepsAfterStore; // see runAfterMarks
    QMap<QPushButton *, QPair<QString, QString>> m_hoverIcons;
    std::unique_ptr<PrintCountUpload> m_upload;
    QNetworkAccessManager *m_downloads = nullptr; // the standard import workbooks
    std::function<void(bool)> m_afterUpload;
    QMetaObject::Connection m_sessionWatch;
    QPointer<QCheckPrintResult> m_printCheckDialog;
    QPointer<QPrintHistoryWdt> m_printHistoryDialog;
    // The print run of a submission and its result (PrintTheDelivery_Submit.cpp).
    QString m_lastPrinterName;
    QPointer<PrintBillDialog> m_printDialog;
    QPointer<SubmitResult> m_submitResultDialog;
    // What the result window tells: the selection, the orders handed over,
    // their labels, and what became of them.
    struct ResultOf
    {
        int selected = 0;
        int submitted = 0;
        int pieces = 0;
        std::shared_ptr<PrintRunTally> tally;
        QMetaObject::Connection changes;
    } m_result;
    void showResult();
};
