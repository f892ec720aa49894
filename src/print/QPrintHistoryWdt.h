#pragma once

#include "PrintRunView.h"

#include <QDialog>
#include <QPointer>
#include <QSqlQueryModel>

class DatabaseOperator;
class OrderHeaderView;
class PageJumper;
class QCheckPrintResult;
class TitleBar;
class btn_list_delegate;

// The runs of the history, centred, with an empty operation column 5 after
// the five queried columns.
class QPrintSqlQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    using QSqlQueryModel::QSqlQueryModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static constexpr int kOperationColumn = 5;
};

class QPrintHistoryView : public PrintRunView
{
    Q_OBJECT

public:
    explicit QPrintHistoryView(QWidget *parent = nullptr);
};

// The current user's print runs, newest first, 50 to a page; "查看" opens a
// run in the print check dialog, "导出" writes its labels to a workbook.
class QPrintHistoryWdt : public QDialog
{
    Q_OBJECT

public:
    QPrintHistoryWdt(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent = nullptr);

    // Page 0 and the page count.
    void refresh();
    void loadPage(uint page);
    void onOperationClicked(int button, int row, int column);
    static bool exportPrintDetails(QWidget *parent, const QString &path,
                                   const QList<QVariantList> &rows, bool *diskFull = nullptr);
    void setOperationColumn(int column, const QString &viewText, const QString &exportText,
                            const QString &exportAlternate);

    static constexpr int pageSize = 50;

    QPrintHistoryView *view() const { return m_view; }
    QPrintSqlQueryModel *model() const { return m_model; }
    PageJumper *pager() const { return m_pager; }
    btn_list_delegate *delegate() const { return m_delegate; }
    QCheckPrintResult *checkDialog() const;

signals:
    void signal_close();

private:
    void applyHeaders();

    OrderHeaderView *m_header = nullptr;
    QPrintSqlQueryModel *m_model = nullptr;
    PageJumper *m_pager = nullptr;
    btn_list_delegate *m_delegate = nullptr;
    QPointer<QCheckPrintResult> m_checkDialog;
    QPrintHistoryView *m_view = nullptr;
    TitleBar *m_titleBar = nullptr;
    DatabaseOperator *m_db;
    QWidget *m_mainWindow;
};
