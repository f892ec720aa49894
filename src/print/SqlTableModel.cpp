/*
 * Shows a table of orders in a Qt view, a page at a time, with stored codes turned into readable
 * texts. selectPage() keeps the condition, range and order, and select() runs them as a prepared
 * query; until selectPage() is called the model behaves as a plain QSqlTableModel. For display,
 * data() takes the raw value from storedValue() and passes it to displayText(). refreshRow() puts
 * a newly read row into m_rereadRows, which storedValue() and record() consult before the base
 * class, and the next select() empties that map because its row numbers no longer hold.
 */
#include "SqlTableModel.h"

#include "common/GlobalData.h"
#include "database/BusinessTypes.h"
#include "database/OrderMessages.h"

#include <QColor>
#include <QIcon>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Column indexes of the order-row layout that the model interprets.
enum Column {
    // These are positions in the result of "select *", as are the bare numbers in the switches
    // below. Adding or moving a table column before the last of them means changing them all.
    SelectStatus = 0,
    SeqId = 1,
    OperationMsg = 3,
    OrderStatus = 4,
    OrderSource = 5,
    WaybillNo = 9,
    PrintStatus = 12,
    OrderFlow = 17,
    PayMethod = 63,
    ExpressType = 68,
    FreightFee = 118,
    OperationStatus = 146,
};

// "是" when the value is not 0.
bool isNonZeroFlag(int column)
{
    // displayText() tests these with toInt(), so null, empty or non-numeric values count as 0 and
    // show "否".
    switch (column) {
    case 69:
    case 71:
    case 74:
    case 76:
    case 78:
    case 80:
    case 85:
    case 87:
    case 88:
    case 90:
    case 92:
    case 93:
    case 100:
    case 109:
    case 142:
        return true;
    default:
        return false;
    }
}

// "是" only when the value is exactly 1.
bool isExactlyOneFlag(int column)
{
    // A stored 2 shows "否" in these columns but "是" in those of isNonZeroFlag().
    return column == 95 || column == 140 || column == 141;
}

bool isAmount(int column)
{
    switch (column) {
    case 70:
    case 72:
    case 75:
    case 77:
    case 79:
    case 81:
    case 94:
        return true;
    default:
        return false;
    }
}

} // namespace

SqlTableModel::SqlTableModel(QObject *parent, const QSqlDatabase &db)
    : QSqlTableModel(parent, db), m_db(db), m_orderBy(defaultOrderBy())
{
}

QString SqlTableModel::defaultOrderBy()
{
    // Status 0, the unsubmitted orders, comes first, and the newest order leads within each
    // status.
    return QStringLiteral("order_status ASC, create_time DESC");
}

// Returns the model to the unpaged state: condition, range and a sort chosen by the user are
// dropped until selectPage() is called again.
void SqlTableModel::setTable(const QString &tableName)
{
    m_paged = false;
    m_condition = {};
    m_orderBy = defaultOrderBy();
    m_limit = 0;
    m_offset = 0;
    QSqlTableModel::setTable(tableName);
}

// The tail of the page query as text. Limit and offset are written in as numbers, " limit 50
// offset 100" for instance, whereas selectStatement() leaves placeholders for them.
QString SqlTableModel::pageFilter() const
{
    QString text = m_condition.clause();
    if (!m_orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + m_orderBy;
    if (m_limit > 0)
        text += QStringLiteral(" limit %1 offset %2").arg(m_limit).arg(m_offset);
    return text;
}

QString SqlTableModel::selectStatement() const
{
    // A search of the key that finds no row ("= null" matches none).
    if (m_cacheDropping)
        return QStringLiteral("select * from ") + tableName()
               + QStringLiteral(" where rowid = null");
    // The base class calls this method from its own select(), so an unpaged model must get the
    // statement that class would build itself.
    if (!m_paged)
        return QSqlTableModel::selectStatement();
    QString sql = QStringLiteral("select * from ") + tableName() + QStringLiteral(" where ")
                  + m_condition.clause();
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    // These two placeholders come after those of the condition, and select() binds its values in
    // that same order.
    if (m_limit > 0)
        sql += QStringLiteral(" limit ? offset ?");
    return sql;
}

bool SqlTableModel::select()
{
    m_rereadRows.clear();
    if (!m_paged)
        return QSqlTableModel::select();
    // QSqlTableModel keeps the rows it wrote in its cache, and shows them,
    // until its own select() drops them (revertAll() leaves them). A row
    // written in a transaction that did not commit (a full disk) would go on
    // showing what the file does not hold, and a written row would stand in
    // for whichever row takes its place on another page. Its select() runs
    // first, on a statement that reads no row, to drop them.
    m_cacheDropping = true;
    QSqlTableModel::select();
    // Must be off again before selectStatement() is called below, or the page query would be the
    // one that finds no row.
    m_cacheDropping = false;
    QSqlQuery query(database());
    if (!query.prepare(selectStatement()))
        return false;
    // Values are bound by position from 0: with two condition values the limit goes to position 2
    // and the offset to 3.
    QVariantList values = m_condition.values;
    if (m_limit > 0)
        values << m_limit << m_offset;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        return false;
    setQuery(query);
    // For a driver that cannot tell the size of a result, QSqlQueryModel loads rows in batches.
    // Without this loop rowCount() could be smaller than the page.
    while (canFetchMore())
        fetchMore();
    return true;
}

// Reads one row again by its primary key without resetting the model, so the view keeps its
// selection and position. If the row is out of range, the table has no key, the query fails or the
// row is gone, it returns false and what is shown stays the same.
bool SqlTableModel::refreshRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    const QSqlIndex key = primaryKey();
    if (key.isEmpty())
        return false;
    const QSqlRecord current = record(row);
    QStringList terms;
    // A key of two fields gives "a = ? and b = ?"; the values are added below in the same field
    // order.
    for (int i = 0; i < key.count(); ++i)
        terms << key.fieldName(i) + QStringLiteral(" = ?");
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("select * from ") + tableName() + QStringLiteral(" where ")
                       + terms.join(QStringLiteral(" and "))))
        return false;
    for (int i = 0; i < key.count(); ++i)
        query.addBindValue(current.value(key.fieldName(i)));
    if (!query.exec() || !query.next())
        return false;
    m_rereadRows.insert(row, query.record());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

// A row read again by refreshRow() wins over the base class's copy, so the checks made through
// record() see the same values as the view.
QSqlRecord SqlTableModel::record(int row) const
{
    const auto reread = m_rereadRows.constFind(row);
    return reread != m_rereadRows.constEnd() ? *reread : QSqlTableModel::record(row);
}

// Gives the value before displayText() changes it. Code in this class that tests a code or a
// neighbouring cell has to use this and not data(), which would return the shown text.
QVariant SqlTableModel::storedValue(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const auto reread = m_rereadRows.constFind(index.row());
        if (reread != m_rereadRows.constEnd())
            return reread->value(index.column());
    }
    return QSqlTableModel::data(index, role);
}

bool SqlTableModel::selectPage(const DatabaseOperator::ListCondition &condition, int limit,
                               int offset, const QString &orderBy)
{
    m_paged = true;
    m_condition = condition;
    // A limit of 0 or less means no limit, and the offset then has no effect, since the query adds
    // both together or not at all.
    m_limit = qMax(0, limit);
    m_offset = qMax(0, offset);
    // A null orderBy keeps the current order. An empty one that is not null removes it, and sort()
    // then does nothing either.
    if (!orderBy.isNull())
        m_orderBy = orderBy;
    return select();
}

bool SqlTableModel::isRowChecked(int row) const
{
    return record(row).value(QStringLiteral("select_status")).toBool();
}

int SqlTableModel::orderStatusCode(const QVariant &stored)
{
    // Null or unreadable text gives 0, the code for unsubmitted.
    return stored.toString().toInt();
}

bool SqlTableModel::isRowUnsubmitted(int row) const
{
    // The range test is needed because a row that does not exist has no status value, which would
    // read as 0 and count as unsubmitted.
    return row >= 0 && row < rowCount()
           && orderStatusCode(record(row).value(QStringLiteral("order_status"))) == 0;
}

namespace {

// The codes of a coded column and the texts they show.
QVector<QPair<QString, QString>> columnCodes(int column)
{
    // Built anew on each call, so tr() uses the language set at that time. The order of the
    // entries is the order in which codeTexts() lists them.
    switch (column) {
    case OrderStatus:
        return {{QStringLiteral("0"), SqlTableModel::tr("未提交")},
                {QStringLiteral("1"), SqlTableModel::tr("已提交")},
                {QStringLiteral("2"), SqlTableModel::tr("已揽收")},
                {QStringLiteral("3"), SqlTableModel::tr("运输中")},
                {QStringLiteral("4"), SqlTableModel::tr("派送中")},
                {QStringLiteral("5"), SqlTableModel::tr("已签收")},
                {QStringLiteral("6"), SqlTableModel::tr("异常")},
                {QStringLiteral("7"), SqlTableModel::tr("已撤销")}};
    case OrderSource:
        return {{QStringLiteral("0"), SqlTableModel::tr("手工新建")},
                {QStringLiteral("1"), SqlTableModel::tr("批量导入")}};
    case PayMethod:
        return {{QStringLiteral("1"), SqlTableModel::tr("寄付月结")},
                {QStringLiteral("2"), SqlTableModel::tr("寄付现结")},
                {QStringLiteral("3"), SqlTableModel::tr("到付现结")},
                {QStringLiteral("4"), SqlTableModel::tr("第三方月结")}};
    default:
        return {};
    }
}

// The text of a code of a coded column; empty for a code it does not know.
// The order status reads its code as a number ("01" is 1), the payment
// method as the text stored.
QString codeText(int column, const QString &code)
{
    const QString key =
        column == OrderStatus ? QString::number(SqlTableModel::orderStatusCode(code)) : code;
    for (const auto &entry : columnCodes(column))
        if (entry.first == key)
            return entry.second;
    return QString();
}

} // namespace

// The position in the list is not always the code: for the order status they agree, but payment
// codes start at 1, so position 0 stands for "1".
QStringList SqlTableModel::codeTexts(int column)
{
    QStringList texts;
    for (const auto &entry : columnCodes(column))
        texts << entry.second;
    return texts;
}

QVariant SqlTableModel::displayText(const QModelIndex &index, const QVariant &stored) const
{
    const int column = index.column();
    const auto cell = [&](int c) { return storedValue(index.sibling(index.row(), c)); };
    switch (column) {
    case SeqId:
        // Shows the running number over all pages, not the stored id: with 50 rows a page, row 3
        // of page 2 shows 3 + 50 + 1 = 54.
        return QString::number(index.row() + (currentPage - 1) * pageSize + 1);
    case OrderStatus: {
        const QString text = codeText(column, stored.toString());
        // A code without a known text is shown as stored, not hidden.
        return text.isEmpty() ? stored : QVariant(text);
    }
    case OrderSource:
        return stored.toInt() == 0 ? codeText(column, QStringLiteral("0"))
                                   : codeText(column, QStringLiteral("1"));
    case PrintStatus:
        return stored.toInt() == 0 ? QVariant(QStringLiteral("0")) : stored;
    case PayMethod: {
        const QString text = codeText(column, stored.toString());
        return text.isEmpty() ? stored : QVariant(text);
    }
    case ExpressType: {
        const int id = stored.toInt();
        // The order flow of the same row decides which list of names the id is looked up in: 0
        // uses grabBusinessTypes, other flows the international list.
        if (cell(OrderFlow).toInt() == 0)
            return grabBusinessTypes.value(id);
        return GlobalData::instance()->internationalBusinessTypes.value(id);
    }
    case FreightFee: {
        const QString text = stored.toString();
        // Only the part before the first comma is shown, without its prefix: "freightFee-12,x"
        // gives "12". A text without a comma shows nothing.
        if (!text.contains(QLatin1Char(',')))
            return QString();
        return text.section(QLatin1Char(','), 0, 0).remove(QStringLiteral("freightFee-"));
    }
    case OperationStatus:
        return QString();
    case OperationMsg:
        return stored.isNull() ? stored : QVariant(OrderMessages::shown(stored.toString()));
    default:
        break;
    }
    if (isNonZeroFlag(column))
        return stored.toInt() != 0 ? tr("是") : tr("否");
    if (isExactlyOneFlag(column))
        return stored.toInt() == 1 ? tr("是") : tr("否");
    // 12.5 shows as "12.50"; an empty or unreadable amount shows as "0.00".
    if (isAmount(column))
        return QString::number(stored.toString().toDouble(), 'f', 2);
    return stored;
}

QVariant SqlTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const QVariant base = storedValue(index, role);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index, base);
    case Qt::DecorationRole: {
        if (column != WaybillNo)
            return base;
        // Compares the stored id, since the shown text of that column is a name. The icon also
        // needs a waybill number in the cell, so an order without one gets none.
        const int type = storedValue(index.sibling(index.row(), ExpressType))
                             .toString()
                             .toInt(nullptr, 10);
        if (GlobalData::instance()->higherExpressTypes().contains(type)
            && !storedValue(index).toString().isEmpty())
            return QIcon(QStringLiteral(":/images/main/higer_express.png"));
        return QIcon();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The message is red only while the order is still unsubmitted; after its status changes,
        // the same text has the normal colour.
        if (column == OperationMsg && !storedValue(index).toString().isEmpty()
            && storedValue(index.sibling(index.row(), OrderStatus)).toInt() == 0)
            return QColor(Qt::red);
        return base;
    case Qt::UserRole:
        return column == SelectStatus ? QVariant(false) : base;
    default:
        return base;
    }
}

bool SqlTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // For these roles the passed value is not used and the base class writes nothing to the table;
    // checkedRows takes the opposite of the row's select_status. An edit with Qt::EditRole still
    // goes to the base class.
    if (index.column() == SelectStatus
        && (role == Qt::DisplayRole || role == Qt::CheckStateRole || role == Qt::UserRole)) {
        checkedRows.insert(index.row(), !isRowChecked(index.row()));
        emit dataChanged(index, index, {});
        return true;
    }
    return QSqlTableModel::setData(index, value, role);
}

QVariant SqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row 0 is labelled with headerBase itself, so numbering can go on from page to page.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return headerBase + section;
    return QSqlTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SqlTableModel::flags(const QModelIndex &index) const
{
    // An invalid index (the root) carries no flags: item models must not
    // make the root selectable, editable or enabled.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void SqlTableModel::sort(int column, Qt::SortOrder order)
{
    // Without a page query the model holds the whole table, unordered.
    if (!m_paged || m_orderBy.isEmpty())
        return;
    const QString field = record().fieldName(column);
    // A column outside the record, such as the -1 a view uses for no sorting, has no field name
    // and leaves the order as it is.
    if (field.isEmpty())
        return;
    const QString clause =
        field + (order == Qt::AscendingOrder ? QStringLiteral(" ASC ") : QStringLiteral(" DESC "));
    // Replaces the whole previous order, including the two-field default. Condition, limit and
    // offset stay, so the same page position is read under the new order, and the signal goes out
    // after the rows are loaded.
    m_orderBy = clause;
    sortClause = clause;
    select();
    emit sort_filter_changed(clause, 0);
}

void SqlTableModel::slot_rowInserted(const QModelIndex &, int, int) {}
