/*
 * Shows the labels of a print run in a table and writes them to a workbook. The constructor sets
 * the look and the copy menu; showModel() then attaches a model with its own header. A right click
 * over a cell stores its position in m_menuPosition, and both copy actions look their cell up
 * again from that point. Apart from the widget, exportRun() loads rows and hands them to
 * exportRows(), which turns the invoice flag into text, asks for a path, calls the given Writer
 * and reports the outcome.
 */
#include "PrintRunView.h"

#include "database/PrintRunPages.h"

#include "common/widgets/OrderHeaderView.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/kx_excel_fast.h"
#include "common/message_box.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

PrintRunView::PrintRunView(QWidget *parent) : QTableView(parent)
{
    // Move events must arrive with no button held, since mouseMoveEvent() selects the row under
    // the pointer; without tracking only a drag would do so.
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    resizeColumnsToContents();
    resizeRowsToContents();
    verticalHeader()->setVisible(false);
    // This mode belongs to the header the table starts with. showModel() replaces that header, and
    // the new one stretches its last section instead.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QStringLiteral(
        "QTableView{color:black;selection-color:black;font:微软雅黑 13px;background-color:white;"
        "alternate-background-color:#fafafa;selection-background-color:#e8f2fb;border:0px solid "
        "#eeeeee;height:32px;}"));
    horizontalScrollBar()->setStyleSheet(Styles::scrollBarHorizontal());
    verticalScrollBar()->setStyleSheet(Styles::scrollBarVertical());

    m_menu = new QMenu(this);
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;width:100px;}"
        "QMenu::item {background-color: transparent;}QMenu::item:selected { "
        "background-color: #1c81db;color:white;}"));
    QAction *copy = m_menu->addAction(tr("复制"));
    QAction *copyLine = m_menu->addAction(tr("复制整行"));
    connect(copy, &QAction::triggered, this, &PrintRunView::onCopyTriggered);
    connect(copyLine, &QAction::triggered, this, &PrintRunView::onCopyLineTriggered);
    connect(this, &QWidget::customContextMenuRequested, this, &PrintRunView::onContextMenu);
}

// Each call builds a new header owned by the view and drops the former one, so a pointer returned
// earlier is not valid after the next call.
OrderHeaderView *PrintRunView::showModel(QAbstractItemModel *model)
{
    setMinimumHeight(150);
    auto *header = new OrderHeaderView(Qt::Horizontal, this);
    header->setDefaultAlignment(Qt::AlignCenter);
    // A title shortened for want of room keeps its start ("Return re…").
    header->setTextElideMode(Qt::ElideRight);
    header->setStretchLastSection(true);
    setModel(model);
    setHorizontalHeader(header);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    return header;
}

void PrintRunView::onContextMenu(const QPoint &position)
{
    if (!indexAt(position).isValid())
        return;
    // Kept in viewport coordinates, as indexAt() wants it in the copy slots; the menu itself opens
    // at the global cursor position.
    m_menuPosition = position;
    m_menu->popup(QCursor::pos());
}

// A position with no cell gives an invalid index, whose data() is an empty QVariant; that and a
// blank cell both end as empty text, which leaves the clipboard as it was.
void PrintRunView::onCopyTriggered(bool)
{
    const QString text = indexAt(m_menuPosition).data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void PrintRunView::onCopyLineTriggered(bool)
{
    const QModelIndex at = indexAt(m_menuPosition);
    if (!at.isValid() || !model())
        return;
    QString line;
    // Columns go by logical index, not by their order on screen. Cells "A", "" and "B" give "A  B
    // " and, once trimmed, "A  B": an empty cell in the middle shows as a second space.
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        line += model()->index(at.row(), column).data(Qt::DisplayRole).toString()
                + QLatin1Char(' ');
    }
    line = line.trimmed();
    if (!line.isEmpty())
        QApplication::clipboard()->setText(line);
}

void PrintRunView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && selectionModel())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                     | QItemSelectionModel::Rows);
    QTableView::mouseMoveEvent(event);
}

// Call this before the dialog is shown: setWindowFlags() hides a widget that is already visible.
void setupPrintRunDialog(QDialog *dialog, const QSize &minimum)
{
    dialog->setMinimumSize(minimum);
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptDrops(true);
    dialog->setAutoFillBackground(true);
    QPalette background = dialog->palette();
    background.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(background);
    // The class name of the concrete dialog serves as the style sheet selector, so the border goes
    // to the dialog and not to the widgets inside it.
    dialog->setStyleSheet(QLatin1String(dialog->metaObject()->className())
                          + QStringLiteral("{border-width: 1px;border-style: solid;"
                                           "border-color: rgb(245, 245, 245);}"));
}

namespace PrintRunExport {

// The titles stand in the order of the values in a row, so a column moved here must move in the
// rows too; exportRows() relies on 是否发票 being index 8.
QVariantList headerRow()
{
    return {QStringLiteral("打印顺序"), QStringLiteral("打印标签"), QStringLiteral("打印时间"),
            QStringLiteral("运单号"),   QStringLiteral("发件人姓名"), QStringLiteral("收件人姓名"),
            QStringLiteral("包裹件数"), QStringLiteral("是否签回单"), QStringLiteral("是否发票")};
}

bool writeRows(const QString &path, QList<QVariantList> rows, bool *diskFull)
{
    // rows is a copy, so the caller's list does not get the header.
    rows.prepend(headerRow());
    if (writeNewWorkbook(path, rows, diskFull))
        return true;
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("物流监控"),
               QStringLiteral("导出打印详情失败(libxl)."));
    return false;
}

bool exportRun(QWidget *parent, DatabaseOperator *db, const QString &printTime, Writer write,
               qint64 runId)
{
    QList<QVariantList> rows;
    // A runId of 0 or less reads by print time alone. A failed read ends here, before any dialog;
    // an empty result ends in exportRows().
    if (runId > 0 ? !PrintRunPages::runLabels(db, printTime, runId, rows)
                  : !db->loadPrintChecks(printTime, rows))
        return false;
    return exportRows(parent, rows, write);
}

bool exportRows(QWidget *parent, QList<QVariantList> rows, Writer write)
{
    if (rows.isEmpty())
        return false;
    // The table operation gives the sign-back flag as 是/否 and the invoice
    // flag as stored; the workbook shows both as 是/否.
    for (QVariantList &row : rows)
        if (row.size() > 8)
            row[8] = row.at(8).toString() == QLatin1String("1") ? QStringLiteral("是")
                                                                : QStringLiteral("否");
    GlobalData *global = GlobalData::instance();
    QString suggested = QCoreApplication::translate("PrintRunView", "打印详情导出")
                        + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    suggested = global->lastDirectory() + QLatin1Char('/') + suggested;
    const QString path = FileDialogs::getSaveWorkbookName(parent, QString(), suggested,
                                                          QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return false;
    // For D:/out/run.xlsx the slash is at 6 and the folder kept is D:/out; a path without a slash
    // keeps an empty folder.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    global->setLastDirectory(slash < 0 ? QString() : path.left(slash));
    bool diskFull = false;
    const bool written = write(path, rows, &diskFull);
    message_box::information(
        parent, QCoreApplication::translate("PrintRunView", "提示"),
        written ? QCoreApplication::translate("PrintRunView", "导出成功！")
                : DatabaseOperator::refusalText(
                    QCoreApplication::translate("PrintRunView", "导出失败！"), diskFull),
        QCoreApplication::translate("PrintRunView", "确定"));
    return written;
}

} // namespace PrintRunExport
