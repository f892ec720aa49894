/*
 * Shows the rows of the local logistics_monitor table page by page and lets the clerk sort, tick
 * and copy them. condition() turns status, page, order and exception group into a
 * MonitorCondition; runQuery() counts the matches, lets pageClause() word the row window and gives
 * the executed query to the model, which turns stored codes into texts as the view asks for them.
 * Ticks go the other way: the delegate or the header reports a click, the table is updated, and
 * rerun() reads the same page again. Page, sort and route clicks leave as signals, and the owner
 * answers them with new calls.
 */
#include "MonitorResultViewer.h"

#include "TracerouteDlg.h"

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/Styles.h"
#include "common/widgets/HeaderFit.h"
#include "common/widgets/ItemDelegates.h"
#include "common/widgets/NumberColumns.h"
#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "widgets/lists/TickRefusal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

// The order of these columns is the numbering used throughout this code: 2 is the waybill number,
// 3 its kind, 12 the status, 16 an empty text that holds the place of the action column, 18 the
// business type, 52 the tax payment. Adding or moving a column shifts the tests in data(),
// kYesNoColumns, headerLabels() and the widened columns. The text ends in "where ", so a condition
// has to follow.
const char kSelectPrefix[] =
    "select select_status, id, waybill_no, waybillType, deContact, de_tel, de_address,reContact, "
    "reTel, reCompany, reAddress, commit_time, waybill_status, current_location, "
    "update_time,current_monitor,'',item_name,express_type_code,pay_method,actual_weight,parcel_"
    "quantity,chargeable_weight,print_freight_fee,is_insure,insure_fee,is_cod,cod_fee,cod_card_no,"
    "standard_pack,individuality_pack,fragile_fee,other_fee,is_self_pickup,is_return_receipt,"
    "return_tracking_no,is_policy,photo_type,is_photo_verification,is_fragile,is_bill,is_"
    "overweight,is_merge,overweight_fee,is_timing_delivery,delivery_date,delivery_time,is_msg,is_"
    "sms,is_word_sigin,is_installation,installation_type,tax_pay_type  from logistics_monitor "
    "where ";

// Positions in kSelectPrefix whose value is shown as yes or no, from is_insure (24) to
// is_installation (50).
constexpr int kYesNoColumns[] = {24, 26, 33, 34, 36, 38, 39, 40, 41, 42, 44, 47, 48, 49, 50};

// The orders the sort slot of the page understands come as these fixed
// texts; anything else is replaced by the default order.
bool isKnownOrder(const QString &order)
{
    // The order becomes part of the SQL text, where a bound value cannot name a column, so only a
    // listed field and a direction in capitals pass: "commit_time DESC" does, "commit_time desc"
    // and "id ASC" do not.
    static const QStringList fields{"waybill_no", "commit_time", "waybill_status",
                                    "current_location", "update_time"};
    const QStringList parts = order.split(QLatin1Char(' '));
    return parts.size() == 2 && fields.contains(parts[0])
           && (parts[1] == QLatin1String("ASC") || parts[1] == QLatin1String("DESC"));
}

const QString kDefaultHotline = QStringLiteral("400-000-0000");

} // namespace

// ---- condition ----

// The page's rows are picked by their rowids in the list's order (an index
// read alone when the order has one), then read from the table: the rows
// before the page are stepped over, never read. A page in the second half is
// counted from the end of the list in the opposite order, so page 900 of
// 1,000 steps over 4,950 entries instead of 45,000. The rowid breaks ties,
// so both directions give one and the same order.
QString MonitorCondition::pageClause(int total) const
{
    // Relies on the form "<field> <direction>" with one blank between; condition() lets no other
    // form replace the default order.
    const int space = orderBy.indexOf(QLatin1Char(' '));
    const QString field = orderBy.left(space);
    const bool descending = orderBy.mid(space + 1) == QLatin1String("DESC");
    // Both keys turn together. If the rowid stayed ascending, rows with equal field values would
    // not be mirrored, and pages counted from the end could repeat or miss some of them.
    const auto order = [&field](bool desc) {
        const QString direction = desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        return field + direction + QStringLiteral(", rowid") + direction;
    };
    int innerLimit = limit;
    int innerOffset = offset;
    bool innerDescending = descending;
    // With 45 rows and 20 a page, offset 40 gives 2 * 40 + 20 > 45: the inner offset becomes
    // max(0, 45 - 40 - 20) = 0 and the limit min(20, 5) = 5, so the last five rows are picked from
    // the front of the reversed order. Without the smaller limit the page would fill up with rows
    // of the page before. An offset past the end gives limit 0, and a total of -1 keeps counting
    // from the front.
    if (total >= 0 && 2 * offset + limit > total) {
        innerDescending = !descending;
        innerOffset = qMax(0, total - offset - limit);
        innerLimit = qMax(0, qMin(limit, total - offset));
    }
    // The inner order only picks the rowids; the outer one puts the picked rows back into the
    // list's direction. The condition stands in the inner select alone, so each of its
    // placeholders is bound once.
    return QStringLiteral("rowid in (select rowid from logistics_monitor where %1 ORDER BY %2 "
                          "limit %3 offset %4) ORDER BY %5")
        .arg(where, order(innerDescending))
        .arg(innerLimit)
        .arg(innerOffset)
        .arg(order(descending));
}

// ---- model ----

QKXMonitorResultModel::QKXMonitorResultModel(int pageSize, QObject *parent)
    : QSqlQueryModel(parent), m_pageSize(pageSize)
{
}

// Gives the tick as the last query read it; a change made in the table shows here only after the
// query has run again.
bool QKXMonitorResultModel::isChecked(int row) const
{
    return record(row).value(QStringLiteral("select_status")).toBool();
}

bool QKXMonitorResultModel::isYesNoColumn(int column)
{
    for (int c : kYesNoColumns)
        if (c == column)
            return true;
    return false;
}

// An unknown code, and the 0 an empty cell converts to, give an empty cell.
QString QKXMonitorResultModel::payMethodText(int code)
{
    switch (code) {
    case 1:
        return tr("寄付月结");
    case 2:
        return tr("寄付现结");
    case 3:
        return tr("到付现结");
    case 4:
        return tr("第三方月结");
    default:
        return QString();
    }
}

QString QKXMonitorResultModel::taxPayTypeText(int code)
{
    switch (code) {
    case 1:
        return tr("寄付");
    case 2:
        return tr("到付");
    case 3:
        return tr("第三方付");
    default:
        return QString();
    }
}

QVariant QKXMonitorResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant stored = QSqlQueryModel::data(index, role);
        // The number runs on across pages instead of showing the stored id: with 20 rows a page,
        // the first row of page 3 gets 0 + 2 * 20 + 1 = 41. m_currentPage counts from 1.
        if (column == 1)
            return index.row() + (m_currentPage - 1) * m_pageSize + 1;
        if (column == kRouteColumn)
            return tr("路由详情");
        if (column == 18) {
            const int code = stored.toInt();
            // The first source with a name wins: the names loaded for the interface language, then
            // the shared business types, then the international ones. A code unknown to all of
            // them gives an empty cell.
            QString name = m_businessNames.value(code);
            if (name.isEmpty()) {
                // The shared map is read under its mutex; the block ends the lock before the next
                // source is asked.
                QMutexLocker lock(&businessTypesMutex);
                name = orderBusinessTypes.value(code);
            }
            if (name.isEmpty())
                name = GlobalData::instance()->internationalBusinessTypes.value(code);
            return name;
        }
        // The status is stored as statusName() gives it (the filters
        // compare with that); it is shown in the interface language.
        if (column == 12) {
            const QString status = stored.toString();
            // The context must be the one statusName() marks its texts with; otherwise no
            // translation is found and the Chinese text appears as stored.
            return status.isEmpty() ? status
                                    : QCoreApplication::translate("MonitorResultViewer",
                                                                  status.toUtf8().constData());
        }
        // The waybill's kind likewise (MonitorJsonParse stores it in Chinese).
        if (column == 3) {
            const QString kind = stored.toString();
            return kind.isEmpty() ? kind
                                  : QCoreApplication::translate("MonitorJsonParse",
                                                                kind.toUtf8().constData());
        }
        if (column == 19)
            return payMethodText(stored.toInt());
        if (column == 52)
            return taxPayTypeText(stored.toInt());
        if (isYesNoColumn(column))
            return stored.toBool() ? tr("是") : tr("否");
        return stored;
    }
    case Qt::DecorationRole:
        if (column == 2) {
            // Calls the base class on purpose: this class's own data() gives the name of the type
            // for column 18, and toInt() would read that as 0.
            const int code = QSqlQueryModel::data(index.siblingAtColumn(18)).toInt();
            const QString number = QSqlQueryModel::data(index).toString();
            if (!number.isEmpty() && GlobalData::instance()->higherExpressTypes().contains(code))
                return QIcon(QStringLiteral(":/images/main/higer_express.png"));
            return QIcon();
        }
        return QSqlQueryModel::data(index, role);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column == kRouteColumn)
            return QColor(QStringLiteral("#1c81db"));
        return QSqlQueryModel::data(index, role);
    default:
        return QSqlQueryModel::data(index, role);
    }
}

QMap<int, QString> shownBusinessNames(DatabaseOperator *db)
{
    QMap<int, QString> names;
    // With an empty map data() goes straight to its other name sources. The query leaves out types
    // without an English name, so these fall back in the same way.
    if (!db || !GlobalData::instance()->isEnglish())
        return names;
    for (const QList<QVariant> &row :
         db->query(QStringLiteral("select prd_id,business_en_name from express_business_table "
                                  "where ifnull(business_en_name, '') <> '';"),
                   true))
        names.insert(row.value(0).toInt(), row.value(1).toString());
    return names;
}

QVariant QKXMonitorResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The labels answer before the base class, which would show the field names of the query; a
    // section beyond the labels still gets those.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)
        && section >= 0 && section < m_labels.size())
        return m_labels.at(section);
    return QSqlQueryModel::headerData(section, orientation, role);
}

// Moves no rows: the model holds one page only, so a sort needs a new query over the whole list,
// which the signal asks for. The tick, the running number, the current route and the action column
// have no order.
void QKXMonitorResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 2 || column == 15 || column == kRouteColumn || column >= kColumnCount)
        return;
    emit sigSortData(column, order);
}

// ---- header ----

MonitorResultHeaderview::MonitorResultHeaderview(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_checkedIcon(QStringLiteral(":/show_setting/show_setting/check.png"))
    , m_uncheckedIcon(QStringLiteral(":/show_setting/show_setting/uncheck.png"))
{
    setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color: #eaeaea;border: 0px solid white;color: "
        "black;min-height: 40px;min-width: 32px;padding-left:5px;}QHeaderView{background-color: "
        "#eaeaea;font:bold 12px;}"));
    setSectionsClickable(true);
    setStretchLastSection(true);
    setDragEnabled(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Changes the picture without emitting checkStatus(), so the box can be corrected without touching
// the ticks in the table.
void MonitorResultHeaderview::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    updateSection(0);
}

// Clicks on the running number and the route update time go nowhere. Press and release both ask
// here, so the base class never sees half a click. The logical index keeps the rule with its
// column after the user has moved it.
bool MonitorResultHeaderview::swallowed(const QPoint &pos) const
{
    const int section = logicalIndexAt(pos);
    return isEnabled() && (section == 1 || section == 14);
}

void MonitorResultHeaderview::mousePressEvent(QMouseEvent *event)
{
    if (swallowed(event->pos()))
        return;
    // The box flips before anything is stored; onCheckAll() takes it back if the table refuses the
    // update. The press still goes on to the base class, and a sort of column 0 that follows from
    // it is turned away by the model's sort().
    if (logicalIndexAt(event->pos()) == 0) {
        m_checked = !m_checked;
        updateSection(0);
        emit checkStatus(m_checked);
    }
    QHeaderView::mousePressEvent(event);
}

void MonitorResultHeaderview::mouseReleaseEvent(QMouseEvent *event)
{
    if (swallowed(event->pos()))
        return;
    QHeaderView::mouseReleaseEvent(event);
}

void MonitorResultHeaderview::paintSeparator(QPainter *painter, const QRect &rect) const
{
    painter->save();
    painter->setPen(QColor(Qt::lightGray));
    painter->drawLine(rect.left(), rect.top() + 12, rect.left(), rect.bottom() - 11);
    painter->restore();
}

void MonitorResultHeaderview::paintSection(QPainter *painter, const QRect &rect,
                                           int logicalIndex) const
{
    if (logicalIndex == 0) {
        drawCheckPicture(painter, rect, m_checked ? m_checkedIcon : m_uncheckedIcon, isEnabled(),
                         m_checked, this);
        return;
    }
    // Drawn by hand to centre the title and to leave out the sort arrow the base class could add.
    if (logicalIndex == QKXMonitorResultModel::kRouteColumn) {
        style()->drawItemText(painter, rect, Qt::AlignCenter, QApplication::palette(), isEnabled(),
                              tr("操作"), QPalette::NoRole);
        paintSeparator(painter, rect);
        return;
    }
    // Keeps whatever the base class does to the painter from reaching the separator drawn
    // afterwards.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    paintSeparator(painter, rect);
}

// ---- view ----

QKXMontionView::QKXMontionView(QWidget *parent) : QTableView(parent), m_menu(new QMenu(this))
{
    // Without tracking, move events arrive only while a button is held, and the highlight set in
    // mouseMoveEvent() would not follow the pointer.
    setMouseTracking(true);
    setAlternatingRowColors(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QStringLiteral(
        "QTableView{color:black;selection-color:black;font:微软雅黑 "
        "13px;background-color:white;alternate-background-color:#fafafa;selection-background-"
        "color:#e8f2fb;border:0px solid #eeeeee;height:32px;}"));
    horizontalScrollBar()->setStyleSheet(Styles::scrollBarHorizontal());
    verticalScrollBar()->setStyleSheet(Styles::scrollBarVertical());
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;width:100px;}QMenu::"
        "item {background-color: transparent;}QMenu::item:selected { background-color: "
        "#1c81db;color:white;}"));
    QAction *copy = m_menu->addAction(tr("复制"));
    copy->setObjectName(QStringLiteral("copyCell"));
    QAction *copyLine = m_menu->addAction(tr("复制整行"));
    copyLine->setObjectName(QStringLiteral("copyRow"));
    connect(copy, &QAction::triggered, this, &QKXMontionView::onCopyTriggered);
    connect(copyLine, &QAction::triggered, this, &QKXMontionView::onCopyLineTriggered);
    connect(this, &QWidget::customContextMenuRequested, this, &QKXMontionView::onContextMenu);
}

QString QKXMontionView::cellText(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

QString QKXMontionView::rowText(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return QString();
    QString line;
    for (int column = 0; column < model()->columnCount(); ++column) {
        // The copied line holds the columns left visible, in the model's order even when the user
        // has moved sections.
        if (isColumnHidden(column))
            continue;
        line += model()->index(row, column).data(Qt::DisplayRole).toString() + QLatin1Char(' ');
    }
    return line.trimmed();
}

void QKXMontionView::onCopyTriggered(bool)
{
    // Uses the point where the menu was opened; by now the cursor is over the menu entry.
    const QString text = cellText(m_menuPos);
    // An empty cell leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void QKXMontionView::onCopyLineTriggered(bool)
{
    const QModelIndex index = indexAt(m_menuPos);
    if (!index.isValid())
        return;
    const QString text = rowText(index.row());
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void QKXMontionView::onContextMenu(const QPoint &pos)
{
    // No menu opens over the empty area, so m_menuPos is set only to a point that lies on a cell.
    // The point is in viewport coordinates, as indexAt() expects.
    if (!indexAt(pos).isValid())
        return;
    m_menuPos = pos;
    m_menu->popup(QCursor::pos());
}

void QKXMontionView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // The Current flag replaces the selection made by the move before, so the highlight travels
    // with the pointer instead of piling up rows.
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Current
                                            | QItemSelectionModel::Rows);
    QTableView::mouseMoveEvent(event);
}

// ---- viewer ----

MonitorResultViewer::MonitorResultViewer(DatabaseOperator *db, int pageSize, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_view(new QKXMontionView(this))
    , m_pager(new PageJumper(this))
    , m_model(new QKXMonitorResultModel(pageSize, this))
    , m_pageSize(pageSize)
    , m_selectPrefix(QString::fromUtf8(kSelectPrefix))
    , m_totalLabel(new QLabel(this))
    , m_delegate(new CheckBoxDelegate(this))
    , m_header(new MonitorResultHeaderview(m_view))
{
    // Loaded once here, so data() needs no database access for each cell it draws.
    m_model->setShownBusinessNames(shownBusinessNames(db));
    setMinimumHeight(100);
    m_view->setObjectName(QStringLiteral("monitorTable"));
    m_view->setModel(m_model);
    m_view->setSortingEnabled(true);

    m_header->setSectionsMovable(true);
    m_header->setSortIndicator(2, Qt::DescendingOrder);
    m_view->setHorizontalHeader(m_header);
    m_header->setSortIndicatorShown(true);
    // Sorting is tied to the header in place when it is switched on.
    m_view->setSortingEnabled(false);
    // Switching sorting on sorts at once by the header's indicator. The model's sigSortData is
    // connected further down, so this first sort does not leave the viewer.
    m_view->setSortingEnabled(true);
    QKXMonitorResultModel *model = m_model;
    // The delegate learns the tick through the model, so it draws what the last query read.
    // Delegate and model both belong to this viewer.
    m_delegate->rowChecked = [model](int row) { return model->isChecked(row); };
    m_view->setItemDelegateForColumn(0, m_delegate);

    m_pager->setTotalPages(1);
    m_totalLabel->setObjectName(QStringLiteral("monitorTotal"));
    m_totalLabel->setText(tr("总订单数: 0"));
    m_totalLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    // The page around the viewer keeps the margins: nested ones would make
    // the main window wider than its smallest width.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    auto *bottom = new PagerRow(m_totalLabel, m_pager, this);
    bottom->setObjectName(QStringLiteral("pagerRow"));
    layout->addWidget(bottom);

    connect(m_view, &QAbstractItemView::clicked, this, &MonitorResultViewer::onCellClicked);
    connect(m_pager, &PageJumper::pageIndexClicked, this, &MonitorResultViewer::pageIndexClicked);
    connect(m_model, &QKXMonitorResultModel::sigSortData, this, &MonitorResultViewer::sigSortData);
    connect(m_header, &MonitorResultHeaderview::checkStatus, this,
            &MonitorResultViewer::onCheckAll);
    connect(m_delegate, &CheckBoxDelegate::clicked, this, &MonitorResultViewer::onRowCheckClicked);

    // The first query gives the model its columns; without them the widths and hidden flags set
    // below would have no sections to act on. Status 0 and the empty order keep the defaults of
    // the condition.
    queryPage(0, 0, QString(), 0);
    m_model->setHeaderLabels(headerLabels());
    if (GlobalData::instance()->language == GlobalData::Language_English) {
        // widths[i] belongs to column i + 1, so 135 is the waybill number's. The loop's 14 has to
        // match the length of the array.
        const int widths[] = {40, 135, 115, 75, 75, 190, 160, 155, 140, 130, 140, 160, 120, 200};
        for (int i = 0; i < 14; ++i)
            m_view->setColumnWidth(i + 1, widths[i]);
    }
    applyColumnVisibility();
}

QStringList MonitorResultViewer::headerLabels()
{
    // One label for each column of kSelectPrefix, 53 in the same order. The first is empty because
    // the header paints its tick box there.
    return {QString(),
            tr("序号"),
            tr("运单号"),
            tr("运单类型"),
            tr("寄件人"),
            tr("寄方电话"),
            tr("寄方地址"),
            tr("收件人"),
            tr("收方电话"),
            tr("收方公司"),
            tr("收方地址"),
            tr("提交时间"),
            tr("寄送状态"),
            tr("当前地点"),
            tr("路由更新时间"),
            tr("当前路由"),
            tr("操作"),
            tr("商品名称"),
            tr("业务类型"),
            tr("付款方式"),
            tr("实际重量"),
            tr("包裹数"),
            tr("计费重量"),
            tr("运费"),
            tr("是否保价"),
            tr("保价金额"),
            tr("是否代收货款"),
            tr("代收货款金额"),
            tr("代收卡号"),
            tr("(标准)包装服务"),
            tr("(个性化)包装服务"),
            tr("易碎宝"),
            tr("其他费用"),
            tr("是否自取"),
            tr("是否签回单"),
            tr("签回单号"),
            tr("是否保单配送"),
            tr("电子验收拍照类型"),
            tr("是否拍照验证"),
            tr("是否易碎件"),
            tr("是否票据专送"),
            tr("是否超长超重服务"),
            tr("是否合单"),
            tr("超长超重服务费"),
            tr("是否定时派送"),
            tr("派送日期"),
            tr("派送时间"),
            tr("是否签收短信通知"),
            tr("是否派件出仓短信"),
            tr("是否签收确认"),
            tr("是否上门安装"),
            tr("安装类型"),
            tr("税金付款方式")};
}

QString MonitorResultViewer::hotline()
{
    const QJsonValue v = JsonConfig::instance()->value(QStringLiteral("monitor"),
                                                       QStringLiteral("hotline"), kDefaultHotline);
    // A configured value that is empty or no text counts as not set, so the route dialog is not
    // handed an empty number.
    return v.isString() && !v.toString().isEmpty() ? v.toString() : kDefaultHotline;
}

// The texts are stored and compared untranslated, so changing one would cut it off from the rows
// already in the table. An unknown status gives an empty text, which condition() takes as no
// status filter.
QString MonitorResultViewer::statusName(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorResultViewer", "已揽收"));
    case 2:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorResultViewer", "运输中"));
    case 3:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorResultViewer", "派送中"));
    case 4:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorResultViewer", "已签收"));
    case 5:
        return QStringLiteral(QT_TRANSLATE_NOOP("MonitorResultViewer", "异常件"));
    default:
        return QString();
    }
}

// Splits the exceptions by scan code. Each text tests the status too, because condition() uses it
// in place of the status test, not beside it; "异常件" must stay equal to statusName(5). There are no
// placeholders, so nothing is bound for a group.
QString MonitorResultViewer::exceptionCondition(int group)
{
    switch (group) {
    case 1:
        return QStringLiteral("((barOptCode = '99B' or barOptCode = '99C' or barOptCode = "
                              "'8000C') and waybill_status = '异常件')");
    case 2:
        return QStringLiteral(
            "((barOptCode = '99A' or barOptCode = '8000B') and waybill_status = '异常件')");
    case 3:
        return QStringLiteral("((barOptCode = '626') and waybill_status = '异常件')");
    case 4:
        return QStringLiteral("((barOptCode = '70') and waybill_status = '异常件')");
    case 5:
        return QStringLiteral("((barOptCode = '33') and waybill_status = '异常件')");
    case 6:
        return QStringLiteral(
            "((barOptCode = '8000A' or barOptCode = '8000G') and waybill_status = '异常件')");
    case 7:
        return QStringLiteral("((barOptCode = '18' or barOptCode = '8000D' or barOptCode = "
                              "'8000F' or barOptCode = '8000E') and waybill_status = '异常件')");
    default:
        return QString();
    }
}

QString MonitorResultViewer::selectPrefix()
{
    return QString::fromUtf8(kSelectPrefix);
}

MonitorCondition MonitorResultViewer::condition(int status, uint page, const QString &orderBy,
                                                int exceptionGroup) const
{
    MonitorCondition c;
    // An empty or unknown order leaves the default of MonitorCondition standing.
    if (isKnownOrder(orderBy))
        c.orderBy = orderBy;
    c.limit = m_pageSize;
    // Pages count from 0 here: page 2 with 20 rows a page starts at offset 40.
    c.offset = int(page) * m_pageSize;
    const QString name = statusName(status);
    if (!name.isEmpty()) {
        const QString group = exceptionCondition(exceptionGroup);
        // Group 0 or an unknown group filters by status alone; a known group takes over
        // completely, whatever named status came with it. Without a named status the group is not
        // looked at and the default condition stays.
        if (exceptionGroup == 0 || group.isEmpty()) {
            c.where = QStringLiteral("waybill_status = ?");
            c.values = {name};
        } else {
            c.where = group;
        }
    }
    return c;
}

void MonitorResultViewer::queryPage(int status, uint page, const QString &orderBy,
                                    int exceptionGroup)
{
    runQuery(condition(status, page, orderBy, exceptionGroup), int(page));
}

void MonitorResultViewer::runQuery(const MonitorCondition &condition, int page)
{
    // Kept for rerun(), which has to repeat this very page after a tick has changed.
    m_lastCondition = condition;
    m_lastPage = page;
    // The count ignores the page window, so it is right on every page. The
    // whole list is counted without a condition: SQLite then counts the
    // entries of an index's pages instead of stepping through every row.
    const bool whole = condition.where == QLatin1String("1=1") && condition.values.isEmpty();
    const DatabaseOperator::Rows rows =
        m_db->query(whole ? QStringLiteral("select count(*) from logistics_monitor")
                          : QStringLiteral("select count(*) from logistics_monitor where ")
                                + condition.where,
                    condition.values, false);
    const bool counted = !rows.isEmpty() && !rows.first().isEmpty();
    // -1 marks a failed count: pageClause() then counts from the front, and the pager below keeps
    // its old state.
    const int count = counted ? rows.first().first().toInt() : -1;

    QSqlQuery select(m_db->userDatabase());
    select.prepare(m_selectPrefix + condition.pageClause(count));
    // Bound by position, in the order of the placeholders in the condition, the same values the
    // count was given.
    for (const QVariant &value : condition.values)
        select.addBindValue(value);
    select.exec();
    m_model->setQuery(select);
    // The model counts pages from 1, this function from 0. The running numbers depend on it, so
    // the repaint comes after it.
    m_model->setCurrentPage(page + 1);
    m_view->viewport()->update();
    if (counted) {
        // Rounds up: 41 rows at 20 a page give 2 + 1 = 3 pages, 40 give 2, and an empty result
        // gives 0.
        const int pages = count / m_pageSize + (count % m_pageSize ? 1 : 0);
        m_pager->setTotalPages(uint(pages));
        m_pager->setCurrentPage(uint(page));
    }
}

void MonitorResultViewer::rerun()
{
    // Same condition, order and page, so the list does not jump when only the ticks have changed.
    runQuery(m_lastCondition, m_lastPage);
}

void MonitorResultViewer::refreshTotal()
{
    // Counts the whole table, whatever filter is in use, while the pager counts the matches only.
    // If the count fails, the old text stays.
    const DatabaseOperator::Rows rows =
        m_db->query(QStringLiteral("select count(*) from logistics_monitor;"), false);
    if (!rows.isEmpty() && !rows.first().isEmpty())
        m_totalLabel->setText(tr("总订单数：%1").arg(rows.first().first().toInt()));
}

void MonitorResultViewer::clearResults()
{
    // Refused, the last results stay in the file; the next query's results
    // are stored after them and the clerk is told if they are refused too.
    refusalChangesNothing(m_db->clearLogisticsMonitor());
    // Only the pager is set back; the rows on screen change with the next runQuery().
    m_pager->setTotalPages(1);
}

void MonitorResultViewer::showRoute(const QString &waybillNo, const QJsonArray &barRecords,
                                    const QString &notificationMsg)
{
    if (waybillNo.isEmpty())
        return;
    // The dialog is a local object, so exec() has to hold this function until it is closed. show()
    // comes before setRoutes(), so the routes go into a dialog that is already on screen.
    TracerouteDlg dialog(waybillNo, hotline(), notificationMsg, nullptr);
    dialog.show();
    dialog.setRoutes(barRecords);
    dialog.exec();
}

void MonitorResultViewer::applyColumnVisibility()
{
    applyColumnFlags(m_db->routeDisplaySetting());
}

void MonitorResultViewer::applyColumnFlags(const QString &flags)
{
    // Character i is the flag of column i + 1, so the tick column cannot be hidden. Without a
    // setting, 17 ones show columns 1 to 17 and the rest are hidden.
    QString text = flags.isEmpty() ? QString(17, QLatin1Char('1')) : flags;
    for (int i = 0; i < QKXMonitorResultModel::kColumnCount; ++i) {
        // One "0" is added in each round, so text.at(i) exists however short the setting is: "101"
        // shows columns 1 and 3 and hides all after them.
        text += QLatin1Char('0');
        if (i + 1 < QKXMonitorResultModel::kColumnCount)
            m_view->setColumnHidden(i + 1, text.at(i) == QLatin1Char('0'));
    }
    // The shown columns keep their whole titles (English ones are long), and
    // the numbers a clerk looks up stay whole in every language.
    HeaderFit::widenToTitles(m_header);
    NumberColumns::widen(m_view, {{2, NumberColumns::MarkedWaybill},
                                  {5, NumberColumns::Phone},
                                  {8, NumberColumns::Phone},
                                  {11, NumberColumns::DateTime},
                                  {14, NumberColumns::DateTime},
                                  {28, NumberColumns::CardNumber},
                                  {35, NumberColumns::Waybill}});
}

void MonitorResultViewer::resetCheckAll()
{
    // Clears the header's picture alone; the ticks stored in the table stay.
    m_header->setChecked(false);
}

void MonitorResultViewer::onCellClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.column() != QKXMonitorResultModel::kRouteColumn)
        return;
    // The viewer does not fetch the route itself: it sends the number out, and the owner hands the
    // records to showRoute().
    const QString number = index.siblingAtColumn(2).data(Qt::DisplayRole).toString();
    if (!number.isEmpty())
        emit queryRoutingDetail(number);
}

void MonitorResultViewer::onRowCheckClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Tick and number are read before rerun(), which replaces the model's contents and leaves
    // index pointing into the old ones.
    const bool checked = m_model->isChecked(index.row());
    const QString number = m_model->QSqlQueryModel::data(index.siblingAtColumn(2)).toString();
    // The list is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_db->clearUserFileWriteError();
    // Writes the opposite of the tick that was shown. The waybill number is the key, so rows that
    // share a number change together.
    const bool stored = m_db->exec(
        QStringLiteral("update logistics_monitor set select_status = ? where waybill_no = ?"),
        {checked ? 0 : 1, number});
    rerun();
    m_view->viewport()->update();
    if (!stored)
        TickRefusal::tell(m_db, this);
}

void MonitorResultViewer::onCheckAll(bool checked)
{
    // The list is read again just below and shows the ticks the file holds: a refused tick is
    // shown as not made, and the clerk hears why.
    m_db->clearUserFileWriteError();
    // There is no condition, so this ticks or clears the whole table, including other pages and
    // rows outside the current filter.
    const bool stored = m_db->exec(
        QStringLiteral("update logistics_monitor set select_status = ?"), {checked ? 1 : 0});
    rerun();
    if (!stored) {
        // The press has already flipped the box in the header. After a refusal it is drawn
        // unticked, with the header's signals held back so that nothing reacts to the correction.
        const QSignalBlocker quiet(m_header);
        m_header->setChecked(false);
    }
    m_view->reset();
    if (!stored)
        TickRefusal::tell(m_db, this);
}
