#pragma once

// The list pieces shared by the weighing tool's pages: the table view, the
// check-box delegate, the query model base with its ticks and running
// numbers, the captions and the red input tip.

#include <QHash>
#include <QMap>
#include <QPoint>
#include <QSqlQueryModel>
#include <QStringList>
#include <QTableView>

#include "ChinaRange.h"
#include "common/widgets/ItemDelegates.h"

class OrderHeaderView;
class PageJumper;
class QHBoxLayout;
class QDateTime;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPushButton;

// A query model of a weighing list: column 0 select_status (the tick),
// column 1 seq_id (running number), column 2 ser_seq_id (hidden), then the
// page's columns.
class QKXWeightSqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXWeightSqlQueryModel(QObject *parent = nullptr);
    ~QKXWeightSqlQueryModel() override;

    // Display, check-state and user roles on column 0 flip the row's tick
    // (the value passed is not looked at).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool isRowTicked(int row) const { return tickedRows.value(row, false); }
    void setRowTicked(int row, bool ticked) { tickedRows.insert(row, ticked); }
    // The ticks of the rows shown become the table's select_status of those
    // rows (column 0 of the query), so what is shown ticked is what edit,
    // delete and submit take.
    void syncTicksFromRows();

    QMap<int, bool> tickedRows;
    QMap<int, QString> codeNames;
    // Business names as stored → as shown (the notes beside records name them).
    QHash<QString, QString> shownTypeNames;
    int currentPage = 0;
    int pageSize = 50;

protected:
    // The pattern of the lists: alignment, the running number in column 1,
    // false for the user role of column 0; the query's value otherwise.
    QVariant baseData(const QModelIndex &index, int role) const;
};

class QKXTableView : public QTableView
{
    Q_OBJECT

public:
    explicit QKXTableView(QWidget *parent = nullptr, bool copyMenu = false);

    QMenu *copyMenu() const { return m_menu; }

public slots:
    void showCopyMenu(const QPoint &pos);
    void copyCurrentCell();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    QPoint m_menuPos;
};

// The table of the volume chooser.
class QKXVolumeTableView : public QKXTableView
{
    Q_OBJECT

public:
    explicit QKXVolumeTableView(QWidget *parent = nullptr) : QKXTableView(parent, false) {}
};

class QKXCheckBoxDelegate : public CheckBoxDelegate
{
    Q_OBJECT

public:
    explicit QKXCheckBoxDelegate(QObject *parent = nullptr);

    void setWeightModel(QKXWeightSqlQueryModel *model);
    QKXWeightSqlQueryModel *weightModel = nullptr;
};

// Captions from column 3 on, "序号" on column 1, column 2 hidden; nothing for
// a model that is no weighing model.
void setWeightTableHeaders(QTableView *view, const QStringList &captions);

// The column of free texts (the reason a record was not submitted) read whole
// in the list: as wide as the longest text of the rows shown, up to maxWidth,
// and never narrower than its title; a longer text wraps onto more lines of
// its row, which grows to hold them.
void fitTextColumn(QTableView *view, int column, int maxWidth);
// The widest the reasons column of a list grows to fit its texts.
constexpr int kReasonColumnWidth = 380;

// The text as a red tool tip under the target's bottom-left corner.
void showErrorTip(QWidget *owner, QWidget *target, const QString &text);

// The outline buttons and the combo box look of the weighing pages.
QString weighingComboStyle();

// The statements that tick rows of one table: one row by seq_id, and all rows.
bool tickWeightRow(class DatabaseOperator *db, const QString &table, qint64 seqId, bool ticked);
bool tickWeightTable(DatabaseOperator *db, const QString &table, bool ticked);

// Sets a weighing list's table up: the check-all header (text elided at the
// right, last section stretched), the model with its page size, alternating
// rows, no row header, whole-row single selection, no editing, the grid as
// told. Returns the header.
OrderHeaderView *setupWeighingTable(QKXTableView *view, QKXWeightSqlQueryModel *model, int pageSize,
                                    bool grid = false);
// The tick delegate on column 0 of the view, for the model.
QKXCheckBoxDelegate *addTickDelegate(QKXTableView *view, QKXWeightSqlQueryModel *model);
// The bottom row of a list (a PagerRow): the counter ("countLabel") at the
// left and the pager ("pageJumper", one page) at the right, or under the
// counter where the two do not fit side by side.
QWidget *weighingBottomRow(QWidget *parent, QLabel **counter, PageJumper **pager);
// An outlined action button of a list (at least 70 x 28) with an object name.
QPushButton *weighingActionButton(const QString &text, const QString &name, QWidget *parent);

// After one of the two edits of a date range changed to value: when the end
// lies before the start, the other edit takes the value too (signals of both
// blocked meanwhile).
void keepDateRangeOrdered(QDateTimeEdit *start, QDateTimeEdit *end, const QObject *changed,
                          const QDateTime &value);
// The two edits of a range the gateway is asked for: China's wall time
// (ChinaRange), limited to limits, the start and end given.
void setChinaRange(QDateTimeEdit *start, QDateTimeEdit *end, const ChinaRange::Limits &limits,
                   const ChinaRange::Range &range);
// The edits moved on to the limits of now (ChinaRange::movedOn, from the
// limits they have), before a search.
void moveChinaRangeOn(QDateTimeEdit *start, QDateTimeEdit *end, const ChinaRange::Limits &now);
// Check-all of a list: every row of the table takes the state, also rows on
// other list pages; the rows shown follow. Refused by the file: the rows
// shown and the header keep what the file holds, and the clerk is told (a
// box over owner); false then.
bool tickAllRows(DatabaseOperator *db, const QString &table, QKXWeightSqlQueryModel *model,
                 QTableView *view, bool checked, QWidget *owner);
// The row of a clicked tick (the delegate has flipped it) into the table;
// refused, as tickAllRows.
bool tickOneRow(DatabaseOperator *db, const QString &table, QKXWeightSqlQueryModel *model,
                const QModelIndex &index, QWidget *owner);
