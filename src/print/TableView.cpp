/*
 * Shows order rows, chooses and captions their columns, and copies cells or rows to the clipboard.
 * initColumns fills the two column maps, applyColumnVisibility pushes them into the model and the
 * view, and the width fitting runs last, once the shown columns are known. setModel ties the order
 * id width to the model's signals, so it follows reloads, inserts and edits. Editing takes two
 * steps that share m_openedSeqId: recordFromRow remembers the row's seq_id, and updateCurrentRow
 * finds that row again and stores into it.
 */
#include "TableView.h"

#include "common/widgets/NumberColumns.h"
#include "common/widgets/OrderHeaderView.h"

#include "OrderRowConversion.h"
#include "SqlTableModel.h"

#include "database/DisplaySettings.h"
#include "database/OrderRecord.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSqlRecord>

namespace {

// Model columns run from 0 to 146; initColumns gives each of them an entry, so
// applyColumnVisibility decides on every one.
const int kColumnCount = 147;
// Written into the map after the user's settings, so a setting that hides one of these columns has
// no effect.
const int kAlwaysShown[] = {0, 1, 146};
// order_id, and the columns of coded values: order_status, order_source,
// pay_method.
const int kOrderIdColumn = 6;
const int kCodedColumns[] = {4, 5, 63};

const char kTableMenuStyle[] =
    "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;width:100px;}"
    "QMenu::item {background-color: transparent;}"
    "QMenu::item:selected { background-color: #1c81db;color:white;}";
const char kViewStyle[] =
    "QTableView{color:black;selection-color:black;font:微软雅黑 13px;background-color:white;"
    "alternate-background-color:#fafafa;selection-background-color:#e8f2fb;"
    "border:0px solid #eeeeee;height:32px;}";
const char kHorizontalBarStyle[] =
    "QScrollBar:horizontal{background:#FFFFFF;padding-left:3px;padding-right:3px;padding-top:1px;"
    "padding-bottom:3px;border-top:1px solid #d7d7d7;}"
    "QScrollBar::handle:horizontal{background:#dbdbdb;border-radius:0px;min-height:80px;}"
    "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:horizontal{background:url() center no-repeat;}"
    "QScrollBar::sub-line:horizontal{background:url() center no-repeat;}";
const char kVerticalBarStyle[] =
    "QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;padding-left:3px;"
    "padding-right:3px;border-left:1px solid #d7d7d7;}"
    "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:0px;min-height:80px;}"
    "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
    "QScrollBar::add-line:vertical{background:url() center no-repeat;}"
    "QScrollBar::sub-line:vertical{background:url() center no-repeat;}";

} // namespace

// m_kind has to be set in the initializer list, because initColumns reads it for the caption of
// column 6.
TableView::TableView(QWidget *parent, int kind) : QTableView(parent), m_kind(kind)
{
    initColumns();

    // Without tracking, move events come only while a button is held, and mouseMoveEvent could not
    // select the row under a resting hand.
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    resizeColumnsToContents();
    resizeRowsToContents();
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setSortingEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // This policy makes the view emit customContextMenuRequested, which onContextMenu needs, in
    // place of calling contextMenuEvent.
    setContextMenuPolicy(Qt::CustomContextMenu);
    contextMenu = new QMenu(this);
    contextMenu->setStyleSheet(QString::fromUtf8(kTableMenuStyle));
    QAction *copy = contextMenu->addAction(tr("复制"));
    copy->setObjectName(QStringLiteral("copyCell"));
    connect(copy, &QAction::triggered, this, &TableView::onCopyTriggered);
    QAction *copyLine = contextMenu->addAction(tr("复制整行"));
    copyLine->setObjectName(QStringLiteral("copyRow"));
    connect(copyLine, &QAction::triggered, this, &TableView::onCopyLineTriggered);
    connect(this, &QWidget::customContextMenuRequested, this, &TableView::onContextMenu);

    setStyleSheet(QString::fromUtf8(kViewStyle));
    horizontalScrollBar()->setStyleSheet(QString::fromUtf8(kHorizontalBarStyle));
    verticalScrollBar()->setStyleSheet(QString::fromUtf8(kVerticalBarStyle));
}

void TableView::initColumns()
{
    // Three passes, where a later insert overwrites an earlier one: all hidden, then the user's
    // settings, then the fixed columns. With a setting of 1 -> false and none for 20, column 1
    // ends up shown and column 20 hidden.
    columnVisible.clear();
    for (int c = 0; c < kColumnCount; ++c)
        columnVisible.insert(c, false);
    for (auto it = displayColumnMap.constBegin(); it != displayColumnMap.constEnd(); ++it)
        columnVisible.insert(it.key(), it.value());
    for (int c : kAlwaysShown)
        columnVisible.insert(c, true);

    // Caption and model column. A column that can be shown needs an entry here or below, otherwise
    // applyColumnVisibility gives it an empty caption, as it does for column 0.
    const QVector<QPair<QString, int>> titles = {
        {tr("操作备注"), 3},       {tr("订单状态"), 4},
        {tr("来源"), 5},           {m_kind == 1 ? tr("凌途订单号") : tr("订单号"), 6},
        {tr("运单号"), 9},         {tr("子单号"), 10},
        {tr("提交时间"), 11},      {tr("打印次数"), 12},
        {tr("打印时间"), 13},      {tr("创建时间"), 16},
        {tr("寄件人公司"), 22},    {tr("寄件人"), 23},
        {tr("寄件人电话"), 24},    {tr("寄件人地址"), 25},
        {tr("收件人公司"), 33},    {tr("收件人"), 34},
        {tr("收件人电话"), 35},    {tr("收件人地址"), 36},
        {tr("目的地代码"), 37},    {tr("商品信息"), 48},
        {tr("寄件人备注"), 55},    {tr("包裹件数"), 62},
        {tr("支付方式"), 63},      {tr("第三方月结"), 65},
        {tr("包裹重量"), 66},      {tr("业务类型"), 68},
        {tr("是否保价"), 69},      {tr("保价金额"), 70},
        {tr("是否代收货款"), 71},  {tr("代收货款金额"), 72},
        // standard_pack and individuality_pack: one title here, told apart
        // in the other languages.
        {tr("代收货款卡号"), 73},
        {tr("包装服务费/元", "standard packaging fee"), 75},
        {tr("包装服务费/元", "custom packaging fee"), 77},
        {tr("是否易碎件"), 78},
        {tr("易碎宝/元"), 79},     {tr("其他费用/元"), 81},
        {tr("是否签回单"), 85},    {tr("签回单号"), 86},
        {tr("是否电子验收"), 87},  {tr("是否保单配送"), 88},
        {tr("是否拍照验证"), 90},  {tr("是否票据专送"), 92},
        {tr("是否超长超重"), 93},  {tr("超长超重服务费"), 94},
        {tr("是否双人派送"), 95},  {tr("体积"), 99},
        {tr("是否上门安装"), 100}, {tr("扩展字段1"), 102},
        {tr("扩展字段2"), 103},    {tr("扩展字段3"), 104},
        {tr("扩展字段4"), 105},    {tr("是否定时派送"), 109},
        {tr("派送日期"), 110},     {tr("派送时间"), 111},
        {tr("运费"), 118},         {tr("扩展字段5"), 130},
        {tr("KEJ基础"), 140},      {tr("KEJ尊享"), 141},
        {tr("保鲜服务"), 142},     {tr("揽收时间"), 143},
        {tr("优惠月结卡号"), 145},
    };
    columnTitles.clear();
    for (const auto &title : titles)
        columnTitles.insert(title.second, title.first);
    columnTitles.insert(146, tr("操作"));
    columnTitles.insert(1, tr("序号"));
}

// Null when the view has no model or one of another type; callers check for it before they use the
// model.
SqlTableModel *TableView::orderModel() const
{
    return qobject_cast<SqlTableModel *>(model());
}

void TableView::applyColumnVisibility()
{
    SqlTableModel *m = orderModel();
    if (!m)
        return;
    // Hidden columns get no caption, so a column that becomes visible receives its own in the same
    // pass that shows it.
    for (auto it = columnVisible.constBegin(); it != columnVisible.constEnd(); ++it) {
        if (it.value()) {
            m->setHeaderData(it.key(), Qt::Horizontal, columnTitles.value(it.key()), Qt::EditRole);
            setColumnHidden(it.key(), false);
        } else {
            setColumnHidden(it.key(), true);
        }
    }
    // The fit to the captions comes before the fit to the numbers, so the widening below starts
    // from the widths set here. A plain QHeaderView skips this step.
    if (auto *header = qobject_cast<OrderHeaderView *>(horizontalHeader()))
        header->fitSectionsToTitles();
    fitNumberColumns();
}

void TableView::fitNumberColumns()
{
    NumberColumns::widen(this, {{9, NumberColumns::MarkedWaybill},
                                {10, NumberColumns::Waybill},
                                {11, NumberColumns::DateTime},
                                {13, NumberColumns::DateTime},
                                {16, NumberColumns::DateTimeMillis},
                                {24, NumberColumns::Phone},
                                {35, NumberColumns::Phone},
                                {86, NumberColumns::Waybill},
                                {143, NumberColumns::DateTime}});
    // These columns are measured by every text their codes can show, not by the rows, so their
    // width needs no new fit when rows change.
    for (const int column : kCodedColumns)
        NumberColumns::widenToTexts(this, column, SqlTableModel::codeTexts(column));
    fitOrderIdColumn();
}

void TableView::fitOrderIdColumn()
{
    // An empty model gives a last row of -1, so no id is collected and the width stays as it is.
    fitOrderIds(0, model() ? model()->rowCount() - 1 : -1);
}

// Measures the ids of rows first to last, both included. The range is cut to the rows the model
// has: with 5 rows, 3 to 9 reads rows 3 and 4.
void TableView::fitOrderIds(int first, int last)
{
    const QAbstractItemModel *m = model();
    // A hidden column is passed over; when it is shown later, applyColumnVisibility unhides it
    // first and then measures all rows.
    if (!m || kOrderIdColumn >= m->columnCount() || isColumnHidden(kOrderIdColumn))
        return;
    QStringList ids;
    for (int row = qMax(first, 0); row <= last && row < m->rowCount(); ++row)
        ids << m->index(row, kOrderIdColumn).data().toString();
    if (!ids.isEmpty())
        NumberColumns::widenToTexts(this, kOrderIdColumn, ids, NumberColumns::kOrderIdLength);
}

void TableView::setModel(QAbstractItemModel *model)
{
    // Setting the same model again must not connect its signals a second time.
    if (model == this->model())
        return;
    // The old model may live on. Its signals would otherwise make this view measure row numbers
    // that belong to another model.
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(model);
    if (!model)
        return;
    // After the view has taken the model's rows (its own handlers of these
    // signals were connected first). The column only grows, so rows added or
    // changed are measured alone.
    m_modelConnections
        << connect(model, &QAbstractItemModel::modelReset, this, &TableView::fitOrderIdColumn)
        << connect(model, &QAbstractItemModel::rowsInserted, this,
                   [this](const QModelIndex &, int first, int last) { fitOrderIds(first, last); })
        << connect(model, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                       // Only a change whose column range covers the order id is measured: columns
                       // 4 to 5 are skipped, 0 to 146 are not.
                       if (topLeft.column() <= kOrderIdColumn
                           && bottomRight.column() >= kOrderIdColumn)
                           fitOrderIds(topLeft.row(), bottomRight.row());
                   });
}

// The order matters: applyColumnVisibility reads the maps that initColumns fills anew.
void TableView::reloadColumns()
{
    initColumns();
    applyColumnVisibility();
}

// Selects the row under the mouse as a click would. The Current flag makes the new row replace the
// one hovered before instead of joining it; over empty space the last row stays selected.
void TableView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && selectionModel())
        setSelection(visualRect(index), QItemSelectionModel::Select | QItemSelectionModel::Current
                                            | QItemSelectionModel::Rows);
    QTableView::mouseMoveEvent(event);
}

void TableView::onContextMenu(const QPoint &pos)
{
    // A request outside the rows opens no menu and leaves menuPos at the last cell.
    if (!indexAt(pos).isValid())
        return;
    // popup returns at once, so the position is kept in a member for the copy slots, which run
    // later and look the cell up from it again.
    menuPos = pos;
    contextMenu->popup(QCursor::pos());
}

void TableView::onCopyTriggered(bool)
{
    const QModelIndex index = indexAt(menuPos);
    if (!index.isValid() || !orderModel())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty cell leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TableView::onCopyLineTriggered(bool)
{
    const QModelIndex index = indexAt(menuPos);
    SqlTableModel *m = orderModel();
    if (!index.isValid() || !m)
        return;
    QString line;
    // Goes by model column, so the copied order does not follow sections the user may have moved.
    // Each shown cell adds its text and a space: "A", "" and "B" give "A  B" with two spaces, and
    // trimming removes only those at the ends.
    for (int c = 0; c < m->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        line += m->index(index.row(), c).data(Qt::DisplayRole).toString() + QLatin1Char(' ');
    }
    line = line.trimmed();
    if (!line.isEmpty())
        QGuiApplication::clipboard()->setText(line);
}

void TableView::writeRecordToRow(int row, const OrderRecord &record)
{
    OrderRowConversion::writeRecordToRow(orderModel(), row, record);
}

std::unique_ptr<OrderRecord> TableView::recordFromRow(const QModelIndex &index)
{
    SqlTableModel *m = orderModel();
    // The seq_id is kept rather than the row number, since a sort or a reload can move the order
    // to another row. An invalid index leaves the remembered row unchanged.
    if (m && index.isValid())
        m_openedSeqId = m->record(index.row()).value(QStringLiteral("seq_id")).toInt();
    return OrderRowConversion::recordFromRow(m, index.row());
}

bool TableView::updateCurrentRow(const OrderRecord &record, QString *error)
{
    SqlTableModel *m = orderModel();
    // Without an order model this returns false and leaves error untouched.
    if (!m)
        return false;
    // With no row remembered, or its seq_id no longer in the model, row is negative and the first
    // checked row is taken instead.
    int row = m_openedSeqId >= 0 ? OrderRowConversion::rowOfSeqId(m, m_openedSeqId) : -1;
    if (row < 0)
        row = OrderRowConversion::firstCheckedRow(m);
    if (row < 0) {
        if (error)
            *error = tr("未找到要修改的订单");
        return false;
    }
    const bool stored = OrderRowConversion::storeRecordInRow(m, row, record, error);
    // A refused write may be tried again on the same row.
    if (stored)
        m_openedSeqId = -1;
    // Runs after a refused store too, because the model has been read again by then and the
    // captions, hidden columns and widths have to match it.
    applyColumnVisibility();
    return stored;
}
