#pragma once

// The page 数据审核 of the weighing tool: the local weighing records
// (tb_weight_data_review) in pages of 50, the gateway's records fetched by
// time range and filters or by waybill numbers, and the edit, delete,
// submission and export of marked records.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include "WeighingSettle.h"
#include "WeighingTables.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"

class DatabaseOperator;
class HttpThread;
class MonitorSearchWidget;
class OrderHeaderView;
class PageJumper;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class WaitLoadingWidget;

class QKXWeightReviewSqlQueryModel : public QKXWeightSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXWeightReviewSqlQueryModel(QObject *parent = nullptr)
        : QKXWeightSqlQueryModel(parent)
    {
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class QKXDataReview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    enum RequestKind { QueryKind = 0, SubmitKind = 1, SearchKind = 2 };

    // settleOnOpening: the weighings out are asked of the gateway now (the
    // weighing tool asks once for its pages, through 称重操作).
    explicit QKXDataReview(DatabaseOperator *db, QWidget *parent = nullptr,
                           bool settleOnOpening = true);
    ~QKXDataReview() override;

    // Refills the configuration filter and reloads the list (the frame's 数据审核).
    void reloadConfigurations();
    void loadPage(uint index);
    void refreshList();
    void updateCountLabel();
    void requestPage(int page);

    QKXWeightReviewSqlQueryModel *model() const { return m_model; }
    HttpThread *requestThread() const { return m_thread; }
    // A run of requests is on its way: from its start until its answers are
    // taken in (its thread ends before that). No other run starts meanwhile.
    bool runOnItsWay() const;
    WeighingSettler *settler() const { return m_settler; }
    WaitLoadingWidget *overlay() const { return m_overlay; }
    PageJumper *pager() const { return m_pager; }
    MonitorSearchWidget *searchBox() const { return m_search; }
    bool isBusy() const { return m_busy; }
    int requestKind() const { return m_requestKind; }
    QMap<int, QString> businessNames() const { return m_names; }

public slots:
    void slot_startBackground();
    void slot_startLoading();
    void slot_setProgressBarValue(int total, int value);
    void slot_stopLoading();
    void slotEdit();
    void slotDelete();
    void slotSubmit();
    void slotExport();
    void slotQuery();
    void slot_threadFinished();
    void slotSearch(const QStringList &numbers);
    void slotBussnessName(int index);
    void slotDateTimeChanged(const QDateTime &value);
    void on_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void initModel();
    void limitDateRange();
    // The range's limits moved on to China's today of now; an end at the end
    // of the day that was today follows (before each query).
    void moveRangeOn();
    void fillConfigurations();
    void layoutFilters(bool grid);
    void endQuery();
    // False (told) when the records could not be marked as out: nothing went.
    bool sendSubmission(const QList<QList<QVariant>> &rows);
    // Sends records already marked as out.
    void sendMarked(const QList<QList<QVariant>> &rows);
    // The records stored to go after the run or look on its way (m_sendQueued),
    // once none is.
    void sendQueued();
    // A page's records added to the list under way (m_gathered).
    void gather(const QJsonArray &lists);
    // Stores a whole list's records in one transaction, the submitted
    // records deleted first when purgeSubmitted; false when the file did not
    // take them (or the rows could not be looked at): nothing of the list is
    // stored, and tellListRefused() tells it.
    [[nodiscard]] bool storeList(const QJsonArray &lists, bool purgeSubmitted);
    void tellListRefused();
    // A list of which a page (or a search's reply) never came: not stored.
    void tellNotRefreshed();
    void parseQueryReply(const QByteArray &body);
    void parseSearchReplies(const QVector<QByteArray> &bodies);
    // Tells the records a list found at the gateway in an earlier version
    // than the clerk's edit (kept as the clerk's).
    void tellKeptEdits();
    void parseSubmitReplies(const QVector<QByteArray> &bodies);
    // Ticked records sent without an answer go to the gateway's records
    // first: true when some are (nothing else is done then).
    bool settleFirst(const DatabaseOperator::Rows &rows, QWidget *button);
    // Sends the records; those whose last request went unanswered past its
    // wait are looked for at the gateway once more first (a request held on
    // its way may have been taken late): found, it is stored instead of sent.
    void submitRows(const DatabaseOperator::Rows &rows, QWidget *button);
    // The records waiting for that look, once it has ended.
    void sendChecked(const WeighingSettle::Outcome &outcome);
    void settled(const WeighingSettle::Outcome &outcome);
    // A reply of a list judged (PageReply): one unreadable or refused is told
    // at once (toldAlready), the others are logged.
    PageReply readPage(const QByteArray &body, const PageReply::Asked &asked);
    static bool toldAlready(const PageReply &page);
    void ask(const QString &text);
    // Export.
    void writeExportFile(const QList<QVariantList> &rows);

    DatabaseOperator *m_db;
    int m_serverPage = 1;
    int m_requestKind = SearchKind;
    bool m_runOnItsWay = false; // see runOnItsWay()
    bool m_busy = false;
    // A query or search asked: the records submitted before (states 0 and
    // 1) are deleted when its whole list is stored, not before.
    bool m_purgePending = false;
    QJsonArray m_gathered;       // the records of the list's pages come so far
    int m_searchSent = 0;        // the requests of the search on its way
    QString m_listSql;
    QMap<int, QString> m_names;
    QList<QStringList> m_submitted; // the waybills of each submission request on its way
    QStringList m_checking;         // the lapsed waybills looked for before the records go
    QStringList m_sendAfterCheck;   // the waybills of the records that go after that look
    WeighingSettle::Outcome m_checked; // what that look found so far
    QList<Weighing::KeptEdit> m_keptEdits; // found so far by the list under way
    QList<Weighing::KeptEdit> m_overtaken; // rows an earlier request overtook, found so far
    QString m_listRefusal; // why the file refused the list under way (the clerk's words)
    QStringList m_sendQueued;              // the waybills stored to go after the run on its way
    HttpThread *m_thread = nullptr;
    WeighingSettler *m_settler = nullptr;
    WaitLoadingWidget *m_overlay = nullptr;

    MonitorSearchWidget *m_search = nullptr;
    QWidget *m_filterArea = nullptr;
    bool m_gridFilters = false;
    QList<QWidget *> m_filterWidgets; // label, input pairs in their order
    QDateTimeEdit *m_startEdit = nullptr;
    QDateTimeEdit *m_endEdit = nullptr;
    QLineEdit *m_cardEdit = nullptr;
    QLineEdit *m_employeeEdit = nullptr;
    QComboBox *m_configBox = nullptr;
    QComboBox *m_wayBox = nullptr;
    QComboBox *m_lightBox = nullptr;
    QComboBox *m_stateBox = nullptr;
    QPushButton *m_queryButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_submitButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QKXTableView *m_table = nullptr;
    OrderHeaderView *m_header = nullptr;
    QKXWeightReviewSqlQueryModel *m_model = nullptr;
    QKXCheckBoxDelegate *m_delegate = nullptr;
    QLabel *m_countLabel = nullptr;
    PageJumper *m_pager = nullptr;
};

// A red tool tip under the button, placed as the review page places it.
void showButtonTip(QWidget *page, QWidget *button, const QString &text);
