#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A record a list page attaches to one row of an AddressBookModel (a print or
// import template). The row owns it; setDefaultRow() keeps its flag in step
// with the row's default mark.
struct AddressBookRowRecord
{
    virtual ~AddressBookRowRecord() = default;
    bool isDefault = false;
};

// One row of an AddressBookModel.
struct AddressBookRow
{
    AddressBookRow() = default;
    AddressBookRow(const AddressBookRow &) = delete;
    AddressBookRow &operator=(const AddressBookRow &) = delete;
    ~AddressBookRow() { delete record; }

    QList<QVariant> cells; // cell k shows in column k + 1; column 0 is the check column
    bool awaitingServerKey = false;
    bool defaultChanged = false;
    bool checked = false;
    QString keyText;
    int id = 0;
    bool isDefault = false;
    AddressBookRowRecord *record = nullptr; // owned
};

// Item roles of the settings lists: the check state of a check-box column
// and the default mark of a row.
enum AddressBookRoles { CheckRole = Qt::UserRole, DefaultRole = Qt::UserRole + 1 };

// The in-memory paged model of the template lists: 20 rows to a page, check
// flags and default marks answered through two user roles.
class AddressBookModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    struct DelegateColumn
    {
        int column = 0;
        bool checkable = false;
    };

    explicit AddressBookModel(QObject *parent = nullptr);
    ~AddressBookModel() override;

    virtual void addRow(int id, const QString &keyText, const QList<QVariant> &cells,
                        AddressBookRowRecord *record = nullptr, bool isDefault = false);
    virtual void appendRowItem(AddressBookRow *row);
    virtual void setRowValues(int row, const QList<QVariant> &cells);
    virtual void setRows(const QMap<int, QPair<QString, QList<QVariant>>> &rows);

    void clearRows();
    AddressBookRow *rowItem(int row) const;
    QList<QVariant> rowValues(int row) const;
    int rowId(int row) const;
    int totalRows() const { return m_rows.size(); }
    int pageSize() const { return m_pageSize; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const;
    void setCurrentPage(int page);
    void setAllChecked(bool checked);
    QList<int> checkedIds() const;
    QList<int> confirmDeleteChecked();
    QList<QList<QVariant>> allRowValues() const;
    void refresh();
    QMap<int, AddressBookRow *> &rowMap() { return m_rows; }
    void addDelegateColumn(int column, bool checkable);

    // Absolute row of an index of the shown page.
    int absoluteRow(const QModelIndex &index) const;

    QStringList headers;
    QList<DelegateColumn> delegateColumns;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const DelegateColumn *delegateColumn(int column) const;

    QMap<int, AddressBookRow *> m_rows;
    int m_currentPage = 0;
    const int m_pageSize = 20;
};

// The model of the sender and receiver books: the rows of the page's query,
// with phone and address masked while masking is on. A header click becomes
// sortSignal(field, order); the page queries again.
class AddressModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    struct MaskRule
    {
        QString field;
        int column = 0; // applies to the shown column column + 1
        bool enabled = true;
    };

    explicit AddressModel(QObject *parent = nullptr);

    // Each name adds its two rules (shown columns 3 and 4).
    void setMaskFields(const QStringList &fields);
    const QList<MaskRule> &maskRules() const { return m_rules; }
    QString maskText(int column, const QString &text) const;

    bool maskEnabled = true;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void sortSignal(const QString &field, Qt::SortOrder order);

private:
    QList<MaskRule> m_rules;
};
