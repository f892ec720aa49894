#pragma once

#include <QJsonObject>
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

signals:
    void searchFinished();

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
    void storeAndShow(const QJsonObject &f00Bos);
    void showTotals(const MonitorRequests::StatusTotals &totals);
    void uncheckAllRows();
    void endChain();
    void finishBusyState();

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
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_returnButton = nullptr;
    QPushButton *m_changeLogButton = nullptr;
    QPushButton *m_viewPhotosButton = nullptr;
    QPushButton *m_downloadPhotosButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QPushButton *m_exportButton = nullptr;
};
