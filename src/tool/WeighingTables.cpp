/*
 * Shows pages of a query's rows in lists with a tick box, and keeps each tick both in the model,
 * by row number, and in the table's select_status column. A click flips the tick in the model
 * first; tickOneRow then writes that state to the row whose seq_id is in column 1. The tick of the
 * header goes the other way: tickAllRows writes the whole table and then sets the rows shown. When
 * either write is refused, the rows shown are read again from the table and the clerk is told. The
 * rest sets up the views, their column widths, the bottom row and the date range editors.
 */
#include "WeighingTables.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "common/message_box.h"
#include "common/widgets/HeaderFit.h"
#include "common/widgets/NumberColumns.h"
#include "common/Styles.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "database/DatabaseOperator.h"

// ---------------------------------------------------------------------------
// Model

QKXWeightSqlQueryModel::QKXWeightSqlQueryModel(QObject *parent) : QSqlQueryModel(parent) {}

QKXWeightSqlQueryModel::~QKXWeightSqlQueryModel() = default;

// For the tick column the value passed in is ignored: each accepted call flips the row's tick, so
// two calls for one click would cancel out. Code that needs a definite state uses setRowTicked
// instead.
bool QKXWeightSqlQueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    if (index.column() == 0
        && (role == Qt::DisplayRole || role == Qt::CheckStateRole || role == Qt::UserRole)) {
        tickedRows.insert(index.row(), !isRowTicked(index.row()));
        emit dataChanged(index, index);
        return true;
    }
    // The base class stores nothing and returns false, so the other cells stay read-only.
    return QAbstractItemModel::setData(index, value, role);
}

Qt::ItemFlags QKXWeightSqlQueryModel::flags(const QModelIndex &index) const
{
    // The root (an invalid index) has no flags: item views and the model
    // checks take "enabled" there as a parent that accepts items.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither editable nor user-checkable: the tick column is drawn and changed through its
    // delegate and setData, not through the standard check box of the item.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void QKXWeightSqlQueryModel::syncTicksFromRows()
{
    // Ticks are keyed by row number, not by seq_id, so those of the former rows would land on
    // whatever rows now have their numbers. This has to run after the query has been set.
    tickedRows.clear();
    for (int row = 0; row < rowCount(); ++row)
        tickedRows.insert(row, record(row).value(0).toInt() == 1);
}

QVariant QKXWeightSqlQueryModel::baseData(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // The number counts on over the pages: with pageSize 20, the first row of page 3 shows 0 + 1 +
    // 2 * 20 = 41. Only the display is replaced; record(row).value(1) still gives the seq_id,
    // which the tick functions rely on.
    if (role == Qt::DisplayRole && index.column() == 1)
        return QString::number(index.row() + 1 + (currentPage - 1) * pageSize);
    // This is not the row's tick, which the delegate gets from isRowTicked.
    if (role == Qt::UserRole && index.column() == 0)
        return false;
    return QSqlQueryModel::data(index, role);
}

// ---------------------------------------------------------------------------
// View

namespace {

// The selection colours serve as the hover colours too, because the row under the pointer is
// selected as the mouse moves.
const char kViewStyle[] =
    "QTableView{color:black;font-size:13px;font-family:\"微软雅黑\";background:white;"
    "alternate-background-color:#fafafa;selection-background-color:#e8f2fb;"
    "selection-color:black;border:none;}"
    "QScrollBar:vertical{background:white;border-left:1px solid #d7d7d7;width:10px;}"
    "QScrollBar:horizontal{background:white;border-top:1px solid #d7d7d7;height:10px;}"
    "QScrollBar::handle{background:#dbdbdb;min-height:80px;min-width:80px;}"
    "QScrollBar::handle:hover{background:#d0d0d0;}"
    "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}";

const char kMenuStyle[] = "QMenu{background:white;border:1px solid gray;color:#1c81db;width:100px;}"
                          "QMenu::item:selected{background:#1c81db;color:white;}";

} // namespace

QKXTableView::QKXTableView(QWidget *parent, bool copyMenu) : QTableView(parent)
{
    // Without tracking, move events come only while a button is held, and the selection would not
    // follow the pointer.
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QString::fromUtf8(kViewStyle));
    // The menu exists only when asked for, and showCopyMenu is connected only here, so it can use
    // m_menu unchecked.
    if (copyMenu) {
        m_menu = new QMenu(this);
        m_menu->setStyleSheet(QString::fromUtf8(kMenuStyle));
        QAction *copy = m_menu->addAction(tr("复制"));
        connect(copy, &QAction::triggered, this, &QKXTableView::copyCurrentCell);
        connect(this, &QWidget::customContextMenuRequested, this, &QKXTableView::showCopyMenu);
    }
}

void QKXTableView::showCopyMenu(const QPoint &pos)
{
    if (!indexAt(pos).isValid())
        return;
    // The position is kept because the pointer is over the menu, not the cell, by the time the
    // copy action is chosen.
    m_menuPos = pos;
    m_menu->exec(QCursor::pos());
}

void QKXTableView::copyCurrentCell()
{
    // The cell is looked up again from the kept position, as the rows may have changed while the
    // menu was open.
    const QModelIndex index = indexAt(m_menuPos);
    if (!index.isValid() || !model())
        return;
    const QString text = model()->data(index, Qt::DisplayRole).toString();
    // An empty cell leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void QKXTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // The Current flag makes each move replace the selection of the move before, so a single row
    // follows the pointer; Rows widens the cell to its whole row. Over empty space the last row
    // stays selected.
    if (index.isValid())
        setSelection(visualRect(index), QItemSelectionModel::Select | QItemSelectionModel::Current
                                            | QItemSelectionModel::Rows);
    QTableView::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------
// Delegate

QKXCheckBoxDelegate::QKXCheckBoxDelegate(QObject *parent) : CheckBoxDelegate(parent)
{
    checkedIcon = QIcon(QStringLiteral(":/show_setting/show_setting/check.png"));
    uncheckedIcon = QIcon(QStringLiteral(":/show_setting/show_setting/uncheck.png"));
}

void QKXCheckBoxDelegate::setWeightModel(QKXWeightSqlQueryModel *model)
{
    weightModel = model;
    // The lambda reads weightModel when a cell is drawn, so a model set later is used without a
    // new lambda; with none set, every row is unticked.
    rowChecked = [this](int row) { return weightModel && weightModel->isRowTicked(row); };
}

// ---------------------------------------------------------------------------
// Helpers

void setWeightTableHeaders(QTableView *view, const QStringList &captions)
{
    // A missing view or a model of another type leaves everything as it is. The query must already
    // be set, since QSqlQueryModel refuses captions for columns it does not have yet.
    auto *model = view ? qobject_cast<QKXWeightSqlQueryModel *>(view->model()) : nullptr;
    if (!model)
        return;
    view->hideColumn(2);
    // Captions start after the tick, number and hidden columns: captions.at(0) goes to column 3.
    for (int i = 0; i < captions.size(); ++i)
        model->setHeaderData(3 + i, Qt::Horizontal, captions.at(i));
    model->setHeaderData(1, Qt::Horizontal, QCoreApplication::translate("WeighingTables", "序号"));
    // Evenly stretched columns cut long titles (English) to alike stumps
    // ("Submission …" twice): each column is as wide as its title instead,
    // at least the usual width, and the last one takes what is left.
    QHeaderView *header = view->horizontalHeader();
    // Only stretched columns are reset, so a resize mode chosen elsewhere is kept. The mode is
    // changed before the width, because a stretched section does not keep a width set by code.
    for (int i = 0; i < header->count(); ++i) {
        if (header->sectionResizeMode(i) != QHeaderView::Stretch)
            continue;
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        header->resizeSection(i, header->defaultSectionSize());
    }
    HeaderFit::widenToTitles(header);
}

void fitTextColumn(QTableView *view, int column, int maxWidth)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    QHeaderView *header = view ? view->horizontalHeader() : nullptr;
    if (!model || column < 0 || column >= model->columnCount() || view->isColumnHidden(column))
        return;
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        widest = std::max(widest,
                          NumberColumns::cellWidth(view, model->index(row, column).data().toString()));
    const int title = HeaderFit::titleWidth(header, column);
    // maxWidth limits the cells' text but never the title. With a title of 80 and a limit of 200,
    // a widest text of 300 gives 200 and one of 50 gives 80; a title of 250 gives 250.
    header->resizeSection(column, std::max(title, std::min(widest, maxWidth)));
    // What is wider than the column wraps; each row is as high as its
    // lines need, and no lower than the list's rows are.
    view->setWordWrap(true);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::WrapText;
    // The delegate wraps the text to this rectangle's width, so the column has to have its final
    // width before the rows are measured.
    option.rect = QRect(0, 0, header->sectionSize(column), view->verticalHeader()->defaultSectionSize());
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const int needed = view->itemDelegate(index)->sizeHint(option, index).height();
        // The height is set for every row, also where one line is enough, so a row made high by an
        // earlier fit shrinks again. With a default of 30, a need of 48 gives 48 and a need of 20
        // gives 30.
        view->setRowHeight(row, std::max(rowHeight, needed));
    }
}

void showErrorTip(QWidget *owner, QWidget *target, const QString &text)
{
    if (!owner || !target)
        return;
    QPalette palette = QToolTip::palette();
    // All three groups are set, so the text is red whether or not the window is active.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::ToolTipText, QBrush(Qt::red));
    // The target's own bottom-left corner, wherever it sits below the owner.
    const QPoint pos = target->mapToGlobal(target->rect().bottomLeft());
    QToolTip::showText(pos, text, owner);
    QToolTip::setPalette(palette);
}

QString weighingComboStyle()
{
    return QStringLiteral(
        "QComboBox{background:white;border:1px solid #e5e5e5;padding:3px 3px 3px 5px;"
        "min-width:6em;}"
        "QComboBox::drop-down{width:15px;border:none;}"
        "QComboBox::down-arrow{image:url(:/images/main/downArrow.png);}")
           + Styles::comboPopupItems();
}

bool tickWeightRow(DatabaseOperator *db, const QString &table, qint64 seqId, bool ticked)
{
    if (!db)
        return false;
    // A table name cannot be bound as a parameter, so it is put into the SQL text; the values are
    // bound.
    return db->exec(QStringLiteral("update %1 set select_status = ? where seq_id = ?").arg(table),
                    {ticked ? 1 : 0, seqId});
}

bool tickWeightTable(DatabaseOperator *db, const QString &table, bool ticked)
{
    if (!db)
        return false;
    // This covers the rows of all pages, not just those shown. Rows already in the wanted state
    // are left out: ticking binds 1 and 1, so rows holding 1 are not written again.
    return DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        return db->exec(
            QStringLiteral("update %1 set select_status = ? where select_status != ?").arg(table),
            {ticked ? 1 : 0, ticked ? 1 : 0});
    });
}

OrderHeaderView *setupWeighingTable(QKXTableView *view, QKXWeightSqlQueryModel *model, int pageSize,
                                    bool grid)
{
    view->setMinimumHeight(150);
    // The new header takes the place of the view's first one, and what the view's constructor set
    // on that one, such as the stretch mode, does not carry over.
    auto *header = new OrderHeaderView(Qt::Horizontal, view);
    header->setTextElideMode(Qt::ElideRight);
    header->setStretchLastSection(true);
    view->setHorizontalHeader(header);
    // The row numbers are counted with this size, so it must match the number of rows each page's
    // query fetches.
    model->pageSize = pageSize;
    view->setModel(model);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->setShowGrid(grid);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return header;
}

QKXCheckBoxDelegate *addTickDelegate(QKXTableView *view, QKXWeightSqlQueryModel *model)
{
    // A view does not take ownership of its delegate, so the view is made its parent to have it
    // deleted along.
    auto *delegate = new QKXCheckBoxDelegate(view);
    delegate->setWeightModel(model);
    view->setItemDelegateForColumn(0, delegate);
    return delegate;
}

QWidget *weighingBottomRow(QWidget *parent, QLabel **counter, PageJumper **pager)
{
    *counter = new QLabel(parent);
    (*counter)->setObjectName(QStringLiteral("countLabel"));
    (*counter)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    *pager = new PageJumper(parent);
    (*pager)->setObjectName(QStringLiteral("pageJumper"));
    (*pager)->setTotalPages(1);
    auto *bottom = new PagerRow(*counter, *pager, parent);
    bottom->setObjectName(QStringLiteral("pagerRow"));
    bottom->setContentsMargins(0, 0, 20, 5);
    return bottom;
}

void keepDateRangeOrdered(QDateTimeEdit *start, QDateTimeEdit *end, const QObject *changed,
                          const QDateTime &value)
{
    // Signals are blocked so that moving the other editor does not run the handlers of its change
    // again.
    const QSignalBlocker a(start);
    const QSignalBlocker b(end);
    // The editor the clerk did not touch gives way: with the end on the 3rd, a start moved to the
    // 5th takes the end to the 5th as well. Equal times are allowed. Any sender other than start
    // counts as the end.
    if (end->dateTime() < start->dateTime()) {
        if (changed == start)
            end->setDateTime(value);
        else
            start->setDateTime(value);
    }
}

void setChinaRange(QDateTimeEdit *start, QDateTimeEdit *end, const ChinaRange::Limits &limits,
                   const ChinaRange::Range &range)
{
    const QSignalBlocker a(start);
    const QSignalBlocker b(end);
    for (QDateTimeEdit *edit : {start, end}) {
        // UTC has no daylight saving, so no clock time is skipped or doubled by the zone of the
        // computer.
        edit->setTimeSpec(Qt::UTC);
        // The limits go in before the values, because the editor holds its value within its limits
        // and the old ones could cut the new range.
        edit->setDateTimeRange(limits.minimum, limits.maximum);
    }
    end->setDateTime(range.end);
    start->setDateTime(range.start);
}

void moveChinaRangeOn(QDateTimeEdit *start, QDateTimeEdit *end, const ChinaRange::Limits &now)
{
    // The old limits are read from the editor before setChinaRange overwrites them. Both editors
    // carry the same limits, so the end's stand for both; they must have been set by setChinaRange
    // earlier.
    const ChinaRange::Limits before{end->minimumDateTime(), end->maximumDateTime()};
    setChinaRange(start, end, now,
                  ChinaRange::movedOn({start->dateTime(), end->dateTime()}, before, now));
}

namespace {

// The ticks of the rows shown read again from the table: what is drawn
// ticked is what the file holds (a row that cannot be read shows unticked).
void redrawStoredTicks(DatabaseOperator *db, const QString &table, QKXWeightSqlQueryModel *model)
{
    // Each shown row is queried by its seq_id, because the model's own record still holds the
    // select_status from when the page was loaded.
    for (int row = 0; row < model->rowCount(); ++row) {
        const DatabaseOperator::Rows stored =
            db->query(QStringLiteral("select select_status from %1 where seq_id = ?").arg(table),
                      {model->record(row).value(1).toLongLong()}, false);
        model->setRowTicked(row, !stored.isEmpty() && stored.first().value(0).toInt() == 1);
    }
}

void tellTickRefused(DatabaseOperator *db, QWidget *owner)
{
    message_box::information(owner, QCoreApplication::translate("WeighingTables", "提示"),
                             db->refusalText(QCoreApplication::translate(
                                 "WeighingTables", "勾选没有保存，列表显示的是保存的勾选。")),
                             QCoreApplication::translate("WeighingTables", "确定"));
}

} // namespace

bool tickAllRows(DatabaseOperator *db, const QString &table, QKXWeightSqlQueryModel *model,
                 QTableView *view, bool checked, QWidget *owner)
{
    // Cleared before the write, so that an error left by an earlier write is not given as the
    // reason for this one. db must not be null here.
    db->clearUserFileWriteError();
    const bool stored = tickWeightTable(db, table, checked);
    if (stored) {
        for (int row = 0; row < model->rowCount(); ++row)
            model->setRowTicked(row, checked);
    } else {
        redrawStoredTicks(db, table, model);
        if (auto *header = qobject_cast<OrderHeaderView *>(view->horizontalHeader())) {
            // The header's box already shows the state that was refused, so it is set back. Its
            // signals are blocked, or the change could be taken for another click and start a
            // second write.
            const QSignalBlocker quiet(header);
            header->setChecked(!checked);
        }
    }
    // The repaint is asked for before the message, so the list behind it shows the stored ticks.
    view->viewport()->update();
    if (!stored)
        tellTickRefused(db, owner);
    return stored;
}

bool tickOneRow(DatabaseOperator *db, const QString &table, QKXWeightSqlQueryModel *model,
                const QModelIndex &index, QWidget *owner)
{
    // No row means nothing to store, which is not a refusal, so no message follows.
    if (!index.isValid())
        return true;
    db->clearUserFileWriteError();
    // The model must already hold the new tick, since it is written as it stands. If a row stored
    // as 0 is ticked and the write is refused, the model holds 1 until redrawStoredTicks reads the
    // 0 back.
    if (tickWeightRow(db, table, model->record(index.row()).value(1).toLongLong(),
                      model->isRowTicked(index.row())))
        return true;
    redrawStoredTicks(db, table, model);
    // An empty model has no last row to name in the signal. Only column 0 is announced, as nothing
    // else has changed.
    if (model->rowCount() > 0)
        emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, 0));
    tellTickRefused(db, owner);
    return false;
}

QPushButton *weighingActionButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // This is a minimum, so a longer caption can still widen the button.
    b->setMinimumSize(70, 28);
    b->setStyleSheet(Styles::outlineButton());
    return b;
}
