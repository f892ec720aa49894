#pragma once

#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "MonitorRequests.h"

class DatabaseOperator;
class DateTimeCouple;
class DateTimeEditLine;
class HttpCommObject;
class MonitorBtnGroup;
class MonitorResultViewer;
class MonitorSearchWidget;
class MonitorStatusWidget;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;

// The "物流监控" page: asks the monitoring service for the account's
// shipments of a date range or of a list of waybill numbers, keeps every reply
// page in logistics_monitor, shows the status totals on five tiles and the
// rows in the result table, and opens a waybill's route.
//
// A query runs as a chain of requests on one request object: the pages of a
// date range, or the chunks of a number search, each sent when the reply of
// the one before has been stored. Every request carries the number of the
// query it belongs to, so a reply of a superseded query is dropped and never
// stored into a newer result. The route detail has a request object of its own
// and leaves a running chain alone.
class MonitorWidget : public QWidget
{
    Q_OBJECT

public:
    MonitorWidget(DatabaseOperator *db, QWidget *parent = nullptr);
    ~MonitorWidget() override;

    void queryOnFirstShow();
    void fillAccountComboBox(const QString &deptCode);

    // For tests and the window around the page.
    MonitorSearchWidget *searchBox() const { return m_searchBox; }
    MonitorBtnGroup *statusGroup() const { return m_statusGroup; }
    MonitorResultViewer *resultViewer() const { return m_resultViewer; }
    QComboBox *accountCombo() const { return m_accountCombo; }
    QButtonGroup *dayGroup() const { return m_dayGroup; }
    DateTimeCouple *dateRange() const { return m_dateRange; }
    HttpCommObject *queryComm() const { return m_queryComm; }
    HttpCommObject *routeComm() const { return m_routeComm; }
    QTimer *timeoutTimer() { return &m_timeoutTimer; }
    int pageSize() const { return m_pageSize; }
    QString monitorUrl() const { return m_monitorUrl; }
    bool isQueryRunning() const { return m_chainRunning; }
    HttpCommObject *actionComm() const { return m_actionComm; }
    QPushButton *forwardButton() const { return m_forwardButton; }
    QPushButton *returnButton() const { return m_returnButton; }
    QPushButton *changeLogButton() const { return m_changeLogButton; }
    QPushButton *viewPhotosButton() const { return m_viewPhotosButton; }
    QPushButton *downloadPhotosButton() const { return m_downloadPhotosButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    int statusFilter() const { return m_statusFilter; }

    // Writes the title row and rows into a workbook at path: through the
    // spreadsheet program when it answers, else through the workbook library.
    static bool writeMonitorWorkbook(const QString &path, QList<QList<QVariant>> rows,
                                     bool *diskFull = nullptr);
    // The 50 titles of the export.
    static QList<QVariant> exportTitles();

signals:
    void searchFinished();
    // A forwarding or return entry, or the change-record window, was opened.
    void infoWriteOpened(QWidget *dialog);
    void changeLogOpened(QWidget *dialog);

public slots:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void slotStartSearch(const QStringList &numbers);
    void slotDeliverDaySelected(int id);
    void slotStatusSelected(int id);
    void slotPageIndexClicked(uint page);
    void slotQueryRoutingDetail(const QString &waybillNo);
    void slot_subComboBox(int index);
    void slotSortChanged(int column, Qt::SortOrder order);
    void slotShowSettingclicked();
    void slotUpdateHide();
    void slot_readabcode(int group);

    // Actions on the checked rows and on the whole result.
    void slotforward();
    void slotsendback();
    void slotshowchangelog();
    void slot_export_excel();
    void slotthreadfinish(const QByteArray &body);
    void slotthreadfailed(const QString &text);
    void slotstartforward(const QString &cusId);
    void slotstartsendback(const QString &cusId);
    void slotreadlogs(const QJsonObject &obj);
    void slotreadrestlogdatas(const QJsonObject &obj);
    void slot_viewPhotos();
    void slot_downPhotos();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPage();
    QPushButton *actionButton(const QString &text, const QString &icon, const char *name);
    QJsonObject appendAccountKeys() const;
    void sendQuery(MonitorRequests::Kind kind, int page, const QByteArray &body);
    void sendNextNumbers();
    void onQueryReply(int kind, const QByteArray &body);
    void onQueryFailed(int kind, const QString &text);
    void onRouteReply(int kind, const QByteArray &body);
    void onRouteFailed(int kind, const QString &text);
    // Stores the page's records; a record without a waybill number is left
    // out and counted in m_withoutNumber.
    void storeAndShow(const QJsonObject &f00Bos);
    // The query ended without some of its pages: says its list is not whole.
    void endIncomplete();
    // The query is done: says how many records it left out, if any.
    void reportLeftOut();
    void showTotals(const MonitorRequests::StatusTotals &totals);
    void uncheckAllRows();
    void endChain();
    void finishBusyState();
    // A page of the running query was lost or malformed: asks for it again
    // after a pause, or ends the query and says its list is not whole.
    void retryQueryPage();
    void connectActions();
    void startCheck(int mode);
    void sendAction(int kind, const QString &path, const QByteArray &body);
    void onActionReply(int tagged, const QByteArray &body);
    void onActionFailed(int tagged, const QString &text);
    void openInfoWrite(int mode, const QString &cusId);
    void storeChangePage(const QJsonObject &obj, bool first);
    void requestChangeRecordPage(int page);
    void openChangeLogWindow();
    void recordExportStatistic(int count);
    QList<QList<QVariant>> checkedNumbers() const;

    DatabaseOperator *m_db;
    QString m_monitorUrl;
    int m_pageSize;
    int m_rowsPerRequest = MonitorRequests::kRowsPerRequest;
    QString m_queryPath = QStringLiteral("/f13");
    QTimer m_timeoutTimer;
    HttpCommObject *m_queryComm = nullptr;
    HttpCommObject *m_routeComm = nullptr;
    MonitorSearchWidget *m_searchBox = nullptr;
    QButtonGroup *m_dayGroup = nullptr;
    DateTimeCouple *m_dateRange = nullptr;
    DateTimeEditLine *m_startEdit = nullptr;
    DateTimeEditLine *m_endEdit = nullptr;
    MonitorBtnGroup *m_statusGroup = nullptr;
    QList<MonitorStatusWidget *> m_tiles;
    MonitorResultViewer *m_resultViewer = nullptr;
    QLabel *m_accountLabel = nullptr;
    QComboBox *m_accountCombo = nullptr;
    QStringList m_pendingNumbers;
    int m_totalPages = 0;
    int m_requestPage = 0;
    int m_nextNumberIndex = 0;
    int m_statusFilter = 0;
    MonitorRequests::StatusTotals m_statusTotals;
    QString m_sortClause;
    int m_viewPage = 0;
    bool m_firstShown = false;
    // Number of the running query; its requests carry it in their kind.
    int m_queryNumber = 0;
    int m_routeNumber = 0;
    bool m_chainRunning = false;
    // The request of the running query sent last, and its retries left.
    int m_lastQueryKind = 0;
    int m_lastQueryPage = 0;
    QByteArray m_lastQueryBody;
    int m_queryRetriesLeft = 0;
    int m_withoutNumber = 0; // records of the running query without a waybill number
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_returnButton = nullptr;
    QPushButton *m_changeLogButton = nullptr;
    QPushButton *m_viewPhotosButton = nullptr;
    QPushButton *m_downloadPhotosButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    // The actions' request object; each request carries its action number
    // and kind, and only the replies of the newest action are read.
    HttpCommObject *m_actionComm = nullptr;
    int m_actionKind = 0;
    int m_actionNumber = 0;
    int m_changePage = 0;
    int m_changePages = 0;
    QString m_changeStart;
    QString m_changeEnd;
};
