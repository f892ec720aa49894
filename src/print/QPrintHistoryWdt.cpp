/*
 * Shows the stored print runs in a paged table and lets the user check or export one of them.
 * loadPage() puts one page of the database into the model and applyHeaders() then restores the
 * labels and widths. The model adds a column of its own for the buttons drawn by the delegate. A
 * click there comes back to onOperationClicked(), which finds the run behind the row and opens the
 * check dialog or starts the export.
 */
#include "QPrintHistoryWdt.h"

#include "QCheckPrintResult.h"

#include "common/TitleBar.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

// Adds one column to the queried ones for the buttons: five queried columns give six, 0 to 5.
// Without a query it stays at 0, so no lone button column appears. A valid parent has no children
// in a table.
int QPrintSqlQueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int queried = QSqlQueryModel::columnCount(parent);
    return queried > 0 ? queried + 1 : 0;
}

QVariant QPrintSqlQueryModel::data(const QModelIndex &index, int role) const
{
    // Answered before the column test, so that the added column is centred as well.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Calls the base class by name to get the queried count. The override counts the added column
    // too and would let it through to the query.
    if (index.column() >= QSqlQueryModel::columnCount())
        return QVariant();
    return QSqlQueryModel::data(index, role);
}

QPrintHistoryView::QPrintHistoryView(QWidget *parent) : PrintRunView(parent)
{
    setObjectName(QStringLiteral("printHistoryView"));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QPrintHistoryWdt::QPrintHistoryWdt(DatabaseOperator *db, QWidget *mainWindow, QWidget *parent)
    : QDialog(parent), m_db(db), m_mainWindow(mainWindow)
{
    setupPrintRunDialog(this, QSize(1024, 768));

    m_titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                              tr("打印核对"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                    QStringLiteral(":/show_setting/show_setting/close.png"));
    // Only passed on as signal_close; nothing in this class closes the dialog on it.
    connect(m_titleBar, &TitleBar::titleClose, this, &QPrintHistoryWdt::signal_close);

    auto *noticeRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/settings/info.png"))
                        .scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setMaximumWidth(25);
    noticeRow->addWidget(icon);
    noticeRow->addWidget(new QLabel(tr("为方便你核对，打印历史将保留最近50次打印记录。"), this), 1);

    m_pager = new PageJumper(this);
    auto *pagerRow = new PagerRow(nullptr, m_pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    pagerRow->setContentsMargins(0, 0, 20, 5);
    connect(m_pager, &PageJumper::signalJump2Page, this, &QPrintHistoryWdt::loadPage);

    m_view = new QPrintHistoryView(this);
    m_model = new QPrintSqlQueryModel(this);
    m_header = m_view->showModel(m_model);

    // Needs the pager, view and model built above, since it fills the model, sets the columns and
    // gives the pager its total.
    refresh();
    setOperationColumn(QPrintSqlQueryModel::kOperationColumn, tr("查看"), tr("导出"), tr("导出"));
    // m_delegate is created by setOperationColumn(), so the connection has to come after it.
    connect(m_delegate, &btn_list_delegate::click_bt_index, this,
            &QPrintHistoryWdt::onOperationClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 8);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addLayout(noticeRow);
    layout->addWidget(m_view, 1);
    layout->addWidget(pagerRow);
}

QCheckPrintResult *QPrintHistoryWdt::checkDialog() const
{
    return m_checkDialog;
}

// Has to run after each load. Labels and widths start at section 1 because column 0 is hidden. The
// widths add up to 1000, which fits the dialog's 1024.
void QPrintHistoryWdt::applyHeaders()
{
    const QStringList labels{tr("序号"), tr("打印时间"), tr("打印数量"), tr("子母件数"),
                             tr("操作")};
    for (int i = 0; i < labels.size(); ++i)
        m_model->setHeaderData(i + 1, Qt::Horizontal, labels.at(i), Qt::EditRole);
    // A new query resets the header: column 0 stays hidden, widths stay.
    m_view->setColumnHidden(0, true);
    const int widths[] = {150, 250, 200, 200, 200};
    for (int i = 0; i < 5; ++i)
        m_view->setColumnWidth(i + 1, widths[i]);
}

// Goes back to the first page and counts the runs anew.
void QPrintHistoryWdt::refresh()
{
    loadPage(0);
    const int count = PrintRunPages::historyCount(m_db);
    // Rounds up to whole pages: with a page size of 20, 40 runs give 2 pages and 41 give 3. On a
    // negative count the pager keeps its old total.
    if (count >= 0)
        m_pager->setTotalPages(uint(count / pageSize + (count % pageSize ? 1 : 0)));
}

// Pages count from 0. If the page can't be read the model is emptied, so the rows of the previous
// page don't stay on screen under the new page number.
void QPrintHistoryWdt::loadPage(uint page)
{
    QSqlQuery query;
    if (PrintRunPages::historyPage(m_db, int(page), pageSize, query))
        m_model->setQuery(query);
    else
        m_model->clear();
    applyHeaders();
    m_view->viewport()->update();
}

void QPrintHistoryWdt::setOperationColumn(int column, const QString &viewText,
                                          const QString &exportText,
                                          const QString &exportAlternate)
{
    // One delegate serves the dialog and is reused by later calls. The view doesn't take ownership
    // of it, so the dialog is its parent.
    if (!m_delegate)
        m_delegate = new btn_list_delegate(this);
    DelegateButton second;
    second.text = exportText;
    second.alternateText = exportAlternate;
    m_delegate->addColumnButtons(column, viewText, second);
    m_view->setItemDelegateForColumn(column, m_delegate);
}

// Button 0 shows the run and button 1 exports it. The run is identified by the id found for the
// row's rowNum, with the print time as the fallback.
void QPrintHistoryWdt::onOperationClicked(int button, int row, int)
{
    const QString printTime = m_model->record(row).value(QStringLiteral("print_time")).toString();
    const qint64 runId = PrintRunPages::historyRunId(
        m_db, m_model->record(row).value(QStringLiteral("rowNum")).toInt());
    if (button == 0) {
        PrintHistoryRecord run{QString(),        QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0")};
        // This row's run, whatever other run shares its second.
        if (runId > 0 ? !PrintRunPages::loadRun(m_db, runId, run)
                      : !m_db->loadPrintHistory(printTime, run, false))
            return;
        if (!m_checkDialog) {
            m_checkDialog = new QCheckPrintResult(m_db, m_mainWindow, this);
            m_checkDialog->initUi(run, runId);
            QCheckPrintResult *dialog = m_checkDialog;
            // The signal comes from the dialog itself, so it is deleted later and not inside its
            // own emit. The captured pointer makes sure that only this dialog's entry in
            // m_checkDialog is cleared, after which the next click builds a new one.
            connect(dialog, &QCheckPrintResult::signal_close, this, [this, dialog] {
                dialog->deleteLater();
                if (m_checkDialog == dialog)
                    m_checkDialog = nullptr;
            });
        }
        m_checkDialog->show();
        m_checkDialog->setGeometry(geometry());
    } else if (button == 1) {
        // The lambda supplies the file writer. exportPrintDetails() ignores its widget argument,
        // so nullptr will do.
        PrintRunExport::exportRun(
            this, m_db, printTime,
            [](const QString &path, const QList<QVariantList> &rows, bool *diskFull) {
                return QPrintHistoryWdt::exportPrintDetails(nullptr, path, rows, diskFull);
            },
            runId);
    }
}

bool QPrintHistoryWdt::exportPrintDetails(QWidget *, const QString &path,
                                          const QList<QVariantList> &rows, bool *diskFull)
{
    return PrintRunExport::writeRows(path, rows, diskFull);
}
