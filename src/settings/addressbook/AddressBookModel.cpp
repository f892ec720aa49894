/*
 * Feeds the table views of the settings lists from two kinds of model. The first owns its rows in
 * memory under the gapless keys 0 to n-1 and shows one page of them, adding the page offset to a
 * view's row before each lookup. Its methods that change rows, checks or the page emit nothing
 * themselves, apart from setData(), so refresh() is needed after them. The second shows the result
 * of a query, masks phone and address text on display and answers a sort request with a signal
 * that names the field.
 */
#include "AddressBookModel.h"

#include <QSqlRecord>
#include <algorithm>

#include "common/GlobalData.h"
#include "common/message_box.h"

// ---------------------------------------------------------------- AddressBookModel

AddressBookModel::AddressBookModel(QObject *parent) : QSqlQueryModel(parent) {}

AddressBookModel::~AddressBookModel()
{
    qDeleteAll(m_rows);
}

// Takes over record: the row's destructor deletes it, so the caller must not free it.
void AddressBookModel::addRow(int id, const QString &keyText, const QList<QVariant> &cells,
                              AddressBookRowRecord *record, bool isDefault)
{
    auto *row = new AddressBookRow;
    row->id = id;
    row->keyText = keyText;
    row->cells = cells;
    row->record = record;
    row->isDefault = isDefault;
    appendRowItem(row);
}

void AddressBookModel::appendRowItem(AddressBookRow *row)
{
    if (!row)
        return;
    // The size before the insert is the next free key. Paging and rowItem() rely on keys without
    // gaps.
    m_rows.insert(m_rows.size(), row);
    // Turns to the page of the new row: with 20 rows to a page, the 21st gives (21 - 1) / 20 = 1.
    m_currentPage = (m_rows.size() - 1) / m_pageSize;
}

void AddressBookModel::setRowValues(int row, const QList<QVariant> &cells)
{
    if (AddressBookRow *item = rowItem(row))
        item->cells = cells;
}

// Frees the old rows first, so pointers taken from rowItem() go stale. The keys of the argument
// become row ids and their ascending order the row order; the current page is left as it was.
void AddressBookModel::setRows(const QMap<int, QPair<QString, QList<QVariant>>> &rows)
{
    clearRows();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        auto *row = new AddressBookRow;
        row->id = it.key();
        row->keyText = it.value().first;
        row->cells = it.value().second;
        m_rows.insert(m_rows.size(), row);
    }
}

void AddressBookModel::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
}

AddressBookRow *AddressBookModel::rowItem(int row) const
{
    return m_rows.value(row, nullptr);
}

QList<QVariant> AddressBookModel::rowValues(int row) const
{
    const AddressBookRow *item = rowItem(row);
    return item ? item->cells : QList<QVariant>();
}

int AddressBookModel::rowId(int row) const
{
    const AddressBookRow *item = rowItem(row);
    return item ? item->id : 0;
}

// An empty list still has one page. 40 rows make 2 pages and 41 make 3.
int AddressBookModel::pageCount() const
{
    const int count = m_rows.size();
    if (m_pageSize > 0 && count > m_pageSize)
        return count / m_pageSize + (count % m_pageSize ? 1 : 0);
    return 1;
}

void AddressBookModel::setCurrentPage(int page)
{
    if (page >= 0 && page < pageCount())
        m_currentPage = page;
}

void AddressBookModel::setAllChecked(bool checked)
{
    for (AddressBookRow *row : qAsConst(m_rows))
        row->checked = checked;
}

QList<int> AddressBookModel::checkedIds() const
{
    QList<int> ids;
    for (const AddressBookRow *row : m_rows)
        if (row->checked)
            ids.append(row->id);
    return ids;
}

// Removes the checked rows of all pages, not just the shown one, and only from memory. The
// returned ids tell the caller which entries went; the list is empty when nothing was checked or
// the user did not confirm.
QList<int> AddressBookModel::confirmDeleteChecked()
{
    int checked = 0;
    int first = -1;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.value()->checked) {
            if (first < 0)
                first = it.key();
            ++checked;
        }
    }
    QWidget *parent = GlobalData::instance()->dialogParent();
    if (m_rows.isEmpty() || checked == 0) {
        message_box::information(parent, tr("温馨提示"), tr("请先勾选项"), tr("确定"));
        return {};
    }
    if (message_box::question(parent, tr("温馨提示"),
                              tr("是否确认删除选中的%n条数据？", nullptr, checked), tr("取消"),
                              tr("确定"))
        != 1)
        return {};

    QList<int> ids;
    QMap<int, AddressBookRow *> kept;
    for (AddressBookRow *row : qAsConst(m_rows)) {
        if (row->checked) {
            ids.append(row->id);
            delete row;
        } else {
            kept.insert(kept.size(), row);
        }
    }
    m_rows = kept;
    // Shows the page of the row before the first removed one, which was unchecked and so is still
    // there: a first of 20 gives 19 / 20 = 0. For a first of 0, -1 / 20 rounds towards zero and
    // gives page 0 as well.
    m_currentPage = (first - 1) / m_pageSize;
    return ids;
}

QList<QList<QVariant>> AddressBookModel::allRowValues() const
{
    QList<QList<QVariant>> all;
    for (const AddressBookRow *row : m_rows)
        all.append(row->cells);
    return all;
}

void AddressBookModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void AddressBookModel::addDelegateColumn(int column, bool checkable)
{
    delegateColumns.append(DelegateColumn{column, checkable});
}

const AddressBookModel::DelegateColumn *AddressBookModel::delegateColumn(int column) const
{
    for (const DelegateColumn &entry : delegateColumns)
        if (entry.column == column)
            return &entry;
    return nullptr;
}

int AddressBookModel::absoluteRow(const QModelIndex &index) const
{
    return index.row() + m_currentPage * m_pageSize;
}

int AddressBookModel::rowCount(const QModelIndex &parent) const
{
    // A table: no index has children.
    if (parent.isValid())
        return 0;
    // The last page may be short: with 45 rows, page 2 has min(20, 45 - 40) = 5. The lower bound
    // of 0 covers a current page left beyond the end after the rows were replaced.
    return std::max(0, std::min(m_pageSize, int(m_rows.size()) - m_currentPage * m_pageSize));
}

int AddressBookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant AddressBookModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    const AddressBookRow *row = rowItem(absoluteRow(index));
    if (!row)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (delegateColumn(column))
            return QVariant();
        QString text;
        // Columns run one ahead of the cells, as column 0 has none. Cell 3 is a flag shown as
        // overseas or mainland template, and columns past 4 give empty text.
        if (column >= 1 && column <= 3)
            text = row->cells.value(column - 1).toString();
        else if (column == 4)
            text = row->cells.value(3).toBool() ? tr("境外件模板") : tr("内地模板");
        return text;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt::CheckStateRole is not answered and falls to the default branch, so Qt's stock delegate
    // draws no check box of its own.
    case CheckRole: {
        const DelegateColumn *entry = delegateColumn(column);
        if (entry && entry->checkable)
            return row->checked;
        return QVariant();
    }
    case DefaultRole:
        return row->isDefault;
    default:
        return QVariant();
    }
}

bool AddressBookModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    AddressBookRow *row = rowItem(absoluteRow(index));
    if (!row)
        return false;
    // Reports success but stores nothing; cells change through setRowValues().
    if (role == Qt::DisplayRole)
        return true;
    if (role == Qt::CheckStateRole || role == CheckRole) {
        const DelegateColumn *entry = delegateColumn(index.column());
        if (!entry || !entry->checkable)
            return false;
        row->checked = value.toBool();
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

QVariant AddressBookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < headers.size())
        return headers.at(section);
    return QVariant();
}

Qt::ItemFlags AddressBookModel::flags(const QModelIndex &index) const
{
    // The root of a table model carries no flags (item-model rules).
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void AddressBookModel::sort(int column, Qt::SortOrder order)
{
    // The empty test must come before value(0), which gives null for an empty map and is
    // dereferenced at once.
    if (column <= 0 || column == 12 || m_rows.isEmpty() || column >= m_rows.value(0)->cells.size())
        return;
    QVector<AddressBookRow *> taken;
    taken.reserve(m_rows.size());
    for (AddressBookRow *row : qAsConst(m_rows))
        taken.append(row);
    // Greatest key first; equal keys keep their order (lowest index first).
    std::stable_sort(
        taken.begin(), taken.end(), [column](const AddressBookRow *a, const AddressBookRow *b) {
            // Keys compare as text, so "9" counts as greater than "10".
            return a->cells.value(column - 1).toString() > b->cells.value(column - 1).toString();
        });
    // Reversing turns equal keys round too: b1, a, b2 compared by letter give b1, b2, a descending
    // and a, b2, b1 ascending.
    if (order == Qt::AscendingOrder)
        std::reverse(taken.begin(), taken.end());
    // Empties only the map; the rows live on through taken and return under new keys.
    m_rows.clear();
    for (AddressBookRow *row : qAsConst(taken))
        m_rows.insert(m_rows.size(), row);
}

// ---------------------------------------------------------------- AddressModel

AddressModel::AddressModel(QObject *parent) : QSqlQueryModel(parent) {}

// Replaces the earlier rules. The order of fields matters, since maskText() stops at the first
// rule that yields a mask.
void AddressModel::setMaskFields(const QStringList &fields)
{
    m_rules.clear();
    for (const QString &field : fields) {
        m_rules.append(MaskRule{field, 2, true});
        m_rules.append(MaskRule{field, 3, true});
    }
}

QString AddressModel::maskText(int column, const QString &text) const
{
    if (!maskEnabled)
        return text;
    for (const MaskRule &rule : m_rules) {
        if (!rule.enabled || rule.column != column - 1)
            continue;
        if (rule.field == QLatin1String("address"))
            return (text.size() < 4 ? text : text.left(text.size() - 4)) + QStringLiteral("****");
        // Hides the fourth to seventh characters: 13800001234 becomes 138****1234. In column 4 a
        // rule for a field other than address changes nothing, and the loop goes on.
        if (column == 3)
            return text.left(3) + QStringLiteral("****") + text.mid(7);
    }
    return text;
}

QVariant AddressModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (column == 3 || column == 4)
            return maskText(column, QSqlQueryModel::data(index, role).toString());
        if (column == 9) {
            const QString type = QSqlQueryModel::data(index, role).toString();
            if (type == QLatin1String("ID"))
                return tr("身份证");
            if (type == QLatin1String("PASSPORT"))
                return tr("护照");
            return type;
        }
        // The check and button delegates paint columns 0 and 12.
        if (column == 0 || column == 12)
            return QString();
        return QSqlQueryModel::data(index, role);
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case DefaultRole:
        // The query must select is_default; without that field the value is invalid and reads as
        // false.
        return record(index.row()).value(QStringLiteral("is_default")).toBool();
    default:
        return QSqlQueryModel::data(index, role);
    }
}

void AddressModel::sort(int column, Qt::SortOrder order)
{
    if (column < 1 || column > 11)
        return;
    // The column number picks the field by position, so the query must select its fields in the
    // order of the shown columns. A position it lacks gives an empty name and no signal.
    const QString field = record().fieldName(column);
    if (!field.isEmpty())
        emit sortSignal(field, order);
}
