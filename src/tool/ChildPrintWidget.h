#pragma once

#include "ChildPrintRules.h"
#include "database/DatabaseOperator.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class CheckBoxDelegate;
class ChildAddSettler;
class HttpCommObject;
class OrderHeaderView;
class OrderRecord;
class PageJumper;
class PrintBillDialog;
class PrintCountUpload;
class QComboBox;
class ChinaDayEdits;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class SqlTableModel;
class TableView;
class WaitLoadingWidget;

// The tool box page "补打子单": adds child waybills to up to 20 mother
// waybills, or looks up the mothers and children of a time range, keeps the
// orders in tb_child_print and prints the ticked ones. Before each query, add
// and print the page's own print counts (kind 1) go to the gateway; the action
// starts only once they were taken, and a click meanwhile starts nothing.
// An add whose answer never came is settled by a query of its mothers
// (ChildAddSettler): the page stores and shows the children the gateway
// holds, ticks the ones that add made, and adds nothing to those mothers
// again before a query settled it, in this session or a later one.
class ChildPrintWidget : public QWidget
{
    Q_OBJECT

public:
    // The kinds of the page's requests.
    enum RequestKind {
        Request_None = -1,
        Request_Add = 0,
        Request_Query = 1,
        Request_Codes = 2,
        Request_Settle = 3, // the query of an unanswered add's mothers
        Request_Before = 4  // the query of the mothers right before an add
    };

    ChildPrintWidget(DatabaseOperator *db, QWidget *parent = nullptr);
    ~ChildPrintWidget() override;

    // Fills a record that has its three parts from one order object of the
    // child-waybill service (ChildPrintRules::parseOrder).
    static void parseOrder(OrderRecord *record, const QJsonObject &order);

    // The widgets a person uses (tests drive them).
    QLineEdit *numbersEdit() const { return m_numbersEdit; }
    QLineEdit *countEdit() const { return m_countEdit; }
    QComboBox *clientCodeBox() const { return m_clientCodeBox; }
    QDateTimeEdit *startEdit() const { return m_startEdit; }
    QDateTimeEdit *endEdit() const { return m_endEdit; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *queryButton() const { return m_queryButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    QPushButton *backButton() const { return m_backButton; }
    TableView *tableView() const { return m_tableView; }
    SqlTableModel *model() const { return m_model; }
    OrderHeaderView *headerView() const { return m_headerView; }
    PageJumper *pageJumper() const { return m_pageJumper; }
    // What the page waits for, or that an add's outcome is unknown.
    QLabel *settleNote() const { return m_settleNote; }

    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    DatabaseOperator::ListCondition condition() const { return m_condition; }
    QString lastPrinter() const { return m_lastPrinter; }
    // An upload, a request or a print is under way: a click starts nothing.
    bool isBusy() const;
    HttpCommObject *requester() const { return m_http; }
    // An add whose answer never came and that no query settled yet (this
    // session's or an earlier one's).
    bool addUnsettled() const { return !m_unsettled.isEmpty(); }
    // What the busy layer says while an add is out, or a null text.
    QString waitText() const;

    // Runs the print dialog; exec() unless a test puts its own run here.
    std::function<int(PrintBillDialog *)> runPrintDialog;

public slots:
    // Columns from the display settings again, then the list.
    void refreshView();
    // Empties the count field (the tools page on each opening).
    void clearCount();
    void refreshPaging();
    void slot_pageJump(uint page);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_headviewCheckbox(bool checked);
    void slotSubmitAndPrint();
    void slotSelect();
    void slotPrint();
    void slotShowSettings();

signals:
    // The display settings changed here; the other lists reload theirs.
    void updateHeaderSig();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void initTable();
    void fillClientCodes();

    // The upload of the page's print counts, then action when it was taken.
    void uploadThen(std::function<void()> action);
    void sendCountBatch();
    void onCountBatchDone(bool more);

    void startQuery();
    void startAdd();
    void sendAdd();
    // Prints the ticked rows under the condition.
    void startPrint();
    // Prints the rows ids (seq_id).
    void startPrint(const QList<int> &ids);
    void sendRequest(RequestKind kind, const QString &path, const QByteArray &body,
                     bool overlay = true);
    void requestResultPage(int page);
    void onReply(int kind, const QByteArray &body);
    void onRequestFailed(int kind, const QString &text);
    void onResultPage(const QJsonObject &obj);
    void onAddReply(const QJsonObject &obj);
    void updateRecentClientCodes(const QString &code);
    // The add's answer never came: its mothers are asked for.
    void addUnanswered();
    void startSettle(const QStringList &mothers);
    void onSettleFinished(const QString &text);
    void showSettleNote();
    // The mothers of the unsettled adds read again from the file. When it
    // cannot be read, the ones known stay (their note too): false.
    bool readUnsettled();
    // The add's answer came and its records left the file: its mothers are
    // no longer unsettled.
    void forgetAnswered();
    // The busy layer says what it waits for while an add is out; its 取消
    // gives the answer up as the time-out does.
    void beginAddWait();
    void endAddWait();
    WaitLoadingWidget *waitOverlay();
    void message(const QString &title, const QString &text);
    // A query's page that did not come whole: what was said of it, and on a
    // later page that the list holds only the pages stored.
    void queryPageLost(const QString &title, const QString &said);
    void showPage(int index);

    DatabaseOperator *m_db;

    QPushButton *m_backButton = nullptr;
    QLineEdit *m_numbersEdit = nullptr;
    QLineEdit *m_countEdit = nullptr;
    QComboBox *m_clientCodeBox = nullptr;
    QDateTimeEdit *m_startEdit = nullptr;
    QDateTimeEdit *m_endEdit = nullptr;
    ChinaDayEdits *m_dayEdits = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_queryButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    TableView *m_tableView = nullptr;
    SqlTableModel *m_model = nullptr;
    OrderHeaderView *m_headerView = nullptr;
    CheckBoxDelegate *m_checkDelegate = nullptr;
    PageJumper *m_pageJumper = nullptr;
    QLabel *m_settleNote = nullptr;

    DatabaseOperator::ListCondition m_condition;
    int m_currentPage = 1;
    int m_pageCount = 0;
    int m_replyPage = 1;
    int m_replyPages = 0;
    RequestKind m_requestKind = Request_None;
    bool m_requestOut = false;
    QStringList m_queryNumbers;
    QString m_queryClientCode;
    QString m_queryStart; // China time, as the gateway was sent it
    QString m_queryEnd;
    int m_queryWithoutId = 0; // orders of the query's pages left out for want of a key
    int m_queryPagesStored = 0; // the query's pages stored so far
    QList<QJsonObject> m_queryUnsettled; // orders of the query's pages of unsettled mothers
    QString m_addClientCode;
    QStringList m_addNumbers; // the add about to go or out
    int m_addCount = 0;
    QStringList m_unsettled; // mothers of unsettled adds, as the file holds them
    // An add held back while the earlier adds of some of its mothers are
    // settled: those mothers, and every mother of the add.
    QStringList m_heldPending;
    QStringList m_heldMothers;
    ChildAddSettler *m_settler = nullptr;
    QPointer<WaitLoadingWidget> m_addWait;
    WaitLoadingWidget *m_ownOverlay = nullptr;
    QMetaObject::Connection m_waitCancel;
    QString m_lastPrinter;
    QPointer<PrintBillDialog> m_printDialog;
    bool m_printing = false;

    HttpCommObject *m_http = nullptr;
    std::unique_ptr<PrintCountUpload> m_upload;
    std::function<void()> m_afterUpload;
    QMetaObject::Connection m_sessionWatch;
};
