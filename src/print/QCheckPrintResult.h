#pragma once

#include "PrintRunView.h"
#include "database/PrintHistoryRecord.h"
#include "printer/OwnRunRecord.h"

#include <QDialog>
#include <QSqlQueryModel>

#include <memory>

class DatabaseOperator;
class OrderHeaderView;
class PageJumper;
class PrintRunTally;
class QLabel;
class QPushButton;
class TitleBar;

// The labels of a print run: 是/否 for the two flag columns, centred, read only.
class QCheckSqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    using QSqlQueryModel::QSqlQueryModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

class QPrintCheckView : public PrintRunView
{
    Q_OBJECT

public:
    explicit QPrintCheckView(QWidget *parent = nullptr);

    // The text of the cell does not show whole in its column.
    bool isCut(const QModelIndex &index) const;

protected:
    // A cell whose text is cut shows the whole text on hover.
    bool viewportEvent(QEvent *event) override;
};

// "打印核对": the counts of one print run and its labels, 17 to a page, with
// an export of the run's labels to a workbook.
class QCheckPrintResult : public QDialog
{
    Q_OBJECT

public:
    // mainWindow decides the dialog's size (maximised: 1024 x 768), widened
    // where the table needs more room to show every column whole, and never
    // larger than the room of the screen it opens on.
    QCheckPrintResult(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent = nullptr);

    // Builds the dialog for run and shows its first page; once.
    // runId: the run's key (0 for a run found by its time alone).
    void initUi(const PrintHistoryRecord &run, qint64 runId = 0);
    // The same for a run of this process just ended (PrintJobWatch's run
    // key): its record as it stands, also the parts SysConfig.db has not
    // taken yet (OwnRunRecord), read again for each change and export.
    // False, nothing built, when its record could not be read.
    bool initUiForRun(int runKey);
    // What became of the run's orders: a line says how many the print queue
    // printed, how many did not print and how many still wait in it, and
    // changes as the queue ends their jobs; the counts and the labels are
    // read again when orders were taken back (their labels leave the list).
    void setTally(const std::shared_ptr<PrintRunTally> &tally);
    QLabel *outcomeLabel() const { return m_outcome; }
    // The line of setTally's tally (empty without one).
    static QString outcomeText(const PrintRunTally &tally);
    void showPage(uint page);
    void loadFirstPage();
    void onExportClicked();
    // Writes the header and rows to path (spreadsheet program, else library).
    static bool writeExport(const QString &path, const QList<QVariantList> &rows, bool *diskFull);

    QString printTime() const { return m_printTime; }
    static constexpr int pageSize = 17;
    // The sender and receiver columns: their names give up room to keep the
    // dialog within the screen.
    static constexpr int senderColumn = 5;
    static constexpr int receiverColumn = 6;

    // The available geometry of the screen the dialog opens on (its main
    // window's).
    QRect screenRoom() const;

    QPrintCheckView *view() const { return m_view; }
    QCheckSqlQueryModel *model() const { return m_model; }
    PageJumper *pager() const { return m_pager; }
    QLabel *summaryLabel() const { return m_summary; }
    // The width that shows every column whole, the names cut as far as a
    // narrow screen needs; the dialog is this wide unless the screen is
    // narrower still (then the table scrolls).
    int tableWidth() const { return m_tableWidth; }

signals:
    void signal_close();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setCheckHeaderLabels();
    // The columns as wide as their titles and the texts of the page; the
    // width the dialog needs to show them all (m_tableWidth). Where the
    // screen is narrower, the name columns narrow down to a few characters
    // (their titles whole); waybill numbers and times stay whole.
    void fitColumns();
    // Narrows the name columns by up to excess pixels, the wider one first;
    // returns what they gave.
    int narrowNames(int excess);
    QSize wantedSize() const;

    void showOutcome();
    static QString summaryText(const PrintHistoryRecord &run);

    DatabaseOperator *m_db;
    std::shared_ptr<PrintRunTally> m_tally;
    int m_notPrintedShown = 0; // taken back when the labels were read last
    QLabel *m_outcome = nullptr;
    QWidget *m_mainWindow;
    QString m_printTime;
    qint64 m_runId = 0; // the run's history row; 0 for a run kept without one
    int m_runKey = 0;   // a run of this process, read with its owed parts; 0: none
    OwnRunRecord m_ownRun; // its record as last read
    TitleBar *m_titleBar = nullptr;
    QLabel *m_summary = nullptr;
    QPrintCheckView *m_view = nullptr;
    OrderHeaderView *m_header = nullptr;
    QCheckSqlQueryModel *m_model = nullptr;
    PageJumper *m_pager = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    int m_tableWidth = 0; // the dialog's width that shows every column whole
};
