#pragma once

#include <QHeaderView>
#include <QIcon>
#include <QMap>
#include <QMenu>
#include <QPoint>
#include <QSqlQueryModel>
#include <QStringList>
#include <QTableView>
#include <QVariantList>
#include <QWidget>

class CheckBoxDelegate;
class DatabaseOperator;
class PageJumper;
class QLabel;

// What the result table lists: the WHERE part with its bound values, the
// order and the page window. The count of the pager uses the WHERE part only.
struct MonitorCondition
{
    QString where = QStringLiteral("1=1");
    QVariantList values;
    QString orderBy = QStringLiteral("commit_time DESC");
    int limit = 0;
    int offset = 0;

    // What follows "where " in the page's SELECT, given the number of rows
    // the WHERE part matches (-1 when unknown). The values bind in order.
    QString pageClause(int total) const;
};

// The query model of the result table: 53 columns of logistics_monitor and
// the rules that turn stored values into the texts shown.
class QKXMonitorResultModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXMonitorResultModel(int pageSize, QObject *parent = nullptr);

    static constexpr int kColumnCount = 53;
    static constexpr int kRouteColumn = 16;

    int currentPage() const { return m_currentPage; } // 1-based; 0 before the first query
    void setCurrentPage(int page) { m_currentPage = page; }
    int pageSize() const { return m_pageSize; }
    bool isChecked(int row) const;
    void setHeaderLabels(const QStringList &labels) { m_labels = labels; }
    // Names shown for business types in place of the stored maps' names
    // (the English ones under the English interface).
    void setShownBusinessNames(const QMap<int, QString> &names) { m_businessNames = names; }

    // Whether a column's stored value shows as 是/否.
    static bool isYesNoColumn(int column);
    static QString payMethodText(int code);
    static QString taxPayTypeText(int code);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sigSortData(int column, Qt::SortOrder order);

private:
    int m_currentPage = 0;
    int m_pageSize;
    QStringList m_labels;
    QMap<int, QString> m_businessNames;
};

// business_en_name of the business types that have one, by prd_id, when the
// interface is English; empty otherwise.
QMap<int, QString> shownBusinessNames(DatabaseOperator *db);

// The horizontal header: check-all box on section 0, "操作" on section 16;
// presses on sections 1 and 14 are swallowed.
class MonitorResultHeaderview : public QHeaderView
{
    Q_OBJECT

public:
    explicit MonitorResultHeaderview(QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);

signals:
    void checkStatus(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    bool swallowed(const QPoint &pos) const;
    void paintSeparator(QPainter *painter, const QRect &rect) const;

    bool m_checked = false;
    QIcon m_checkedIcon;
    QIcon m_uncheckedIcon;
};

// The table view with the copy menu.
class QKXMontionView : public QTableView
{
    Q_OBJECT

public:
    explicit QKXMontionView(QWidget *parent = nullptr);

    QMenu *contextMenu() const { return m_menu; }
    // The row's shown texts (hidden columns left out) joined by blanks.
    QString rowText(int row) const;
    QString cellText(const QPoint &pos) const;

public slots:
    void onCopyTriggered(bool checked = false);
    void onCopyLineTriggered(bool checked = false);
    void onContextMenu(const QPoint &pos);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu;
    QPoint m_menuPos;
};

// The paged, sortable, checkable list of the last monitoring result.
class MonitorResultViewer : public QWidget
{
    Q_OBJECT

public:
    MonitorResultViewer(DatabaseOperator *db, int pageSize, QWidget *parent = nullptr);

    // Delivery statuses 1..5 ("已揽收" .. "异常件"); empty for another number.
    static QString statusName(int status);
    // The start of the page's SELECT, up to its "where ".
    static QString selectPrefix();
    // Exception groups 1..7 as their SQL condition; empty for another number.
    static QString exceptionCondition(int group);
    // The condition queryPage() runs (page 0-based, empty order = newest first).
    MonitorCondition condition(int status, uint page, const QString &orderBy,
                               int exceptionGroup) const;

    void queryPage(int status, uint page, const QString &orderBy, int exceptionGroup);
    void runQuery(const MonitorCondition &condition, int page);
    void refreshTotal();
    void clearResults();
    void showRoute(const QString &waybillNo, const QJsonArray &barRecords,
                   const QString &notificationMsg);
    void applyColumnVisibility();
    // Flags as the display settings store them: character i governs column i + 1.
    // The shown columns are then widened to their whole titles and numbers,
    // on every change of the shown columns.
    void applyColumnFlags(const QString &flags);
    // Unchecks the header's check-all box (the page unchecked every row).
    void resetCheckAll();

    QKXMontionView *view() const { return m_view; }
    QKXMonitorResultModel *model() const { return m_model; }
    MonitorResultHeaderview *header() const { return m_header; }
    PageJumper *pager() const { return m_pager; }
    QLabel *totalLabel() const { return m_totalLabel; }
    int pageSize() const { return m_pageSize; }
    static QStringList headerLabels();
    static QString hotline();

signals:
    void pageIndexClicked(uint page);
    void queryRoutingDetail(const QString &waybillNo);
    void sigSortData(int column, Qt::SortOrder order);

private:
    void onCellClicked(const QModelIndex &index);
    void onRowCheckClicked(const QModelIndex &index);
    void onCheckAll(bool checked);
    void rerun();

    DatabaseOperator *m_db;
    QKXMontionView *m_view;
    PageJumper *m_pager;
    QKXMonitorResultModel *m_model;
    int m_pageSize;
    QString m_selectPrefix;
    QLabel *m_totalLabel;
    CheckBoxDelegate *m_delegate;
    MonitorCondition m_lastCondition;
    int m_lastPage = 0;
    MonitorResultHeaderview *m_header;
};
