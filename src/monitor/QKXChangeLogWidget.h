#pragma once

#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QSqlQueryModel>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"

struct GatewayReply;
class DatabaseOperator;
class DateTimeCouple;
class DateTimeEditLine;
class HttpCommObject;
class PageJumper;
class QLabel;
class QLineEdit;
class QPushButton;
class TitleBar;

// The stored change records (order_waybill_change_recode) of one page:
// centred cells, the fee with "￥", the business type's name, "转寄"/"退回"
// and the deal status as words. Column 0 carries the tick (select_staue).
class QKXrecodeSqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXrecodeSqlQueryModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool isChecked(int row) const;
    // Names shown in place of the stored map's (English ones under English).
    QMap<int, QString> businessNames;
};

// The table with a copy menu: "复制" copies the cell, "复制整行" the row.
class QKXRecodeCheckView : public QTableView
{
    Q_OBJECT

public:
    explicit QKXRecodeCheckView(QWidget *parent = nullptr);

    // Where the last right click was, in viewport coordinates.
    void setMenuPoint(const QPoint &point) { m_point = point; }

public slots:
    void onCopyTriggered(bool checked = false);
    void onCopyLineTriggered(bool checked = false);
    void onContextMenu(const QPoint &point);

private:
    QPoint m_point;
};

// The header with the check-all box in section 0.
class QKXChangelogHeaderView : public OrderHeaderView
{
    Q_OBJECT

public:
    explicit QKXChangelogHeaderView(QWidget *parent = nullptr);
};

// Paints column 0 as the tick that select_staue holds.
class QKXCheckBoxDelegate2 : public CheckBoxDelegate
{
    Q_OBJECT

public:
    QKXCheckBoxDelegate2(QKXrecodeSqlQueryModel *model, QObject *parent = nullptr);

private:
    QKXrecodeSqlQueryModel *m_model;
};

// The change records: downloads those of a time range or of up to 20 waybill
// numbers page by page into order_waybill_change_recode, lists them 20 a
// page newest first, cancels the ticked request and exports the list.
// A cancellation that is not accepted is settled by reading the records of
// its waybill again, which take the place of its rows in the list (the rest
// stays, unticked), so the list shows what the gateway holds: after a refusal
// (of a change already dealt with) without a word more, after no answer (or
// one that cannot be read) with what the records say of the change.
class QKXChangeLogWidget : public QWidget
{
    Q_OBJECT

public:
    QKXChangeLogWidget(DatabaseOperator *db, QWidget *parent = nullptr);

    void showPage(uint page);

    QLineEdit *searchEdit() const { return m_searchEdit; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QKXRecodeCheckView *view() const { return m_view; }
    QKXrecodeSqlQueryModel *model() const { return m_model; }
    QKXChangelogHeaderView *header() const { return m_header; }
    PageJumper *pager() const { return m_pager; }
    DateTimeCouple *dateRange() const { return m_dateRange; }
    QLabel *tipLabel() const { return m_tip; }
    HttpCommObject *requester() const { return m_comm; }
    bool isBusy() const { return m_busy; }

    // The export's twelve titles.
    static QList<QVariant> exportTitles();

signals:
    // A download, search or cancellation has ended (either way).
    void requestEnded();

public slots:
    void slot_pageJump(uint page);
    void slotPraseJsonData(const QByteArray &body);
    void slotSetJsonFailed(const QString &text);
    void slotok();
    void slot_clicked();
    void slot_search();
    void on_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_cancel();

private:
    enum Kind { RangeFirst = 0, RangeLater = 1, Numbers = 2, Cancel = 3 };
    void setupUi();
    void send(int kind, const QString &path, const QByteArray &body);
    void onReply(int tagged, const QByteArray &body);
    void onFailed(int tagged, const QString &text);
    void readPage(const QJsonObject &obj);
    void giveButtonsBack();
    void runQuery();
    // The cancellation was not accepted: the records of its waybill are read.
    void settleCancel(bool unanswered, const GatewayReply &reply);
    // What the records read after an unanswered cancellation say of it.
    void tellCancelOutcome();

    DatabaseOperator *m_db;
    int m_pageSize = 20;
    int m_kind = RangeFirst;
    int m_requestNumber = 0;
    int m_currentPage = 0;
    int m_pageCount = 0;
    bool m_busy = false;
    enum class CancelSettle { None, Refused, Unanswered };
    CancelSettle m_cancelSettle = CancelSettle::None;
    QString m_cancelNumber; // the waybill of the cancellation on its way
    QByteArray m_chainBody;
    QString m_baseSelect;
    QString m_shownQuery;
    TitleBar *m_titleBar = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QPushButton *m_searchButton = nullptr;
    DateTimeEditLine *m_startEdit = nullptr;
    DateTimeEditLine *m_endEdit = nullptr;
    DateTimeCouple *m_dateRange = nullptr;
    QPushButton *m_okButton = nullptr;
    QLabel *m_tip = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QKXRecodeCheckView *m_view = nullptr;
    QKXChangelogHeaderView *m_header = nullptr;
    QKXrecodeSqlQueryModel *m_model = nullptr;
    QKXCheckBoxDelegate2 *m_delegate = nullptr;
    PageJumper *m_pager = nullptr;
    HttpCommObject *m_comm = nullptr;
};

// Writes the title row and the rows of a change-record export at path:
// through the spreadsheet program when it answers, else through the
// workbook library (the half-written file removed first).
bool writeChangeRecordWorkbook(const QString &path, QList<QList<QVariant>> rows,
                               bool *diskFull = nullptr);
