#pragma once

#include <QMap>
#include <QString>

// One cell of a workbook sheet as the workbook access keeps it in memory.
struct WorkbookCell
{
    enum Type { Blank, Number, Text, Boolean, Error };

    Type type = Blank;
    double number = 0.0;  // Number; Boolean as 0 or 1
    QString text;         // Text

    static WorkbookCell ofNumber(double value)
    {
        WorkbookCell cell;
        cell.type = Number;
        cell.number = value;
        return cell;
    }
    static WorkbookCell ofText(const QString &value)
    {
        WorkbookCell cell;
        cell.type = Text;
        cell.text = value;
        return cell;
    }
    static WorkbookCell ofBoolean(bool value)
    {
        WorkbookCell cell;
        cell.type = Boolean;
        cell.number = value ? 1.0 : 0.0;
        return cell;
    }
    static WorkbookCell ofError()
    {
        WorkbookCell cell;
        cell.type = Error;
        return cell;
    }
};

Q_DECLARE_TYPEINFO(WorkbookCell, Q_MOVABLE_TYPE);

// A sparse sheet: the cells present, by 0-based row and column, and the sheet's
// name. The used rectangle is that of the cells present.
class WorkbookSheet
{
public:
    // The limits of the XML workbook format.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    explicit WorkbookSheet(const QString &name = QStringLiteral("Sheet1")) : m_name(name) {}

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Places a cell; false (nothing placed) outside the format's limits.
    bool setCell(int row, int column, const WorkbookCell &cell)
    {
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return false;
        const bool first = m_rows.isEmpty();
        m_rows[row].insert(column, cell);
        if (first) {
            m_firstRow = m_lastRow = row;
            m_firstColumn = m_lastColumn = column;
        } else {
            m_firstRow = qMin(m_firstRow, row);
            m_lastRow = qMax(m_lastRow, row);
            m_firstColumn = qMin(m_firstColumn, column);
            m_lastColumn = qMax(m_lastColumn, column);
        }
        return true;
    }

    // The cell at row and column; a Blank cell where none is present.
    WorkbookCell cell(int row, int column) const
    {
        const auto rowIt = m_rows.constFind(row);
        if (rowIt == m_rows.constEnd())
            return {};
        return rowIt->value(column);
    }

    bool isEmpty() const { return m_rows.isEmpty(); }

    // The used rectangle: first row and column, and the row and column after
    // the last used ones. All 0 for an empty sheet.
    int firstRow() const { return isEmpty() ? 0 : m_firstRow; }
    int rowEnd() const { return isEmpty() ? 0 : m_lastRow + 1; }
    int firstColumn() const { return isEmpty() ? 0 : m_firstColumn; }
    int columnEnd() const { return isEmpty() ? 0 : m_lastColumn + 1; }

    // Rows in ascending order, each with its cells by column in ascending order.
    const QMap<int, QMap<int, WorkbookCell>> &rows() const { return m_rows; }

private:
    QString m_name;
    QMap<int, QMap<int, WorkbookCell>> m_rows;
    int m_firstRow = 0;
    int m_lastRow = 0;
    int m_firstColumn = 0;
    int m_lastColumn = 0;
};
