#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

#include "WorkbookLimits.h"

// Reads the first sheet of an order workbook (".xlsx", ".xls", ".et") or the
// lines of a ".csv" file one row at a time, for imports that check and store
// as they read: the room taken follows the shared texts of a workbook and one
// slice of the file, not the file's length (a binary workbook, at most 65,536
// rows, is read whole first). The kind follows the extension as
// libxl_controller takes it (case-sensitive).
//
// The rows are those libxl_controller::importRows() gives, with two
// differences that no reader by column titles sees: a row of an ".xlsx"
// workbook starts at column A and is as wide as its last cell (rows without
// cells inside the used range come empty). CSV fields are split as
// libxl_controller splits them (RFC 4180 quoting; UTF-8, or GBK when the
// file is not valid UTF-8, checked to its end before the first row), without
// its size limit; a quote left open ends the read as a failure whose reason()
// names the row where it opened, a file neither encoding reads as one whose
// reason() says so.
class ImportRowStream
{
public:
    // row may be moved from; position is the share of the file read (0 to 1).
    // Giving false stops the read.
    using RowHandler = std::function<bool(QVariantList &row, double position)>;

    // True when the file was read to its end or the handler stopped it;
    // false with errorString() when it cannot be read as its kind.
    bool read(const QString &path, const RowHandler &onRow);

    QString errorString() const { return m_error; }
    // After a failed read: a reason the clerk is shown, naming the row where
    // the file went wrong; empty when there is none (the file could not be
    // read as its kind at all).
    QString reason() const { return m_reason; }
    // The limit of a workbook that the read failed on; none when it failed
    // otherwise.
    WorkbookLimitHit limitHit() const { return m_limitHit; }
    // The sheet row (0-based) of the first row handed over.
    int firstRow() const { return m_firstRow; }

private:
    bool readCsv(const QString &path, const RowHandler &onRow);

    QString m_error;
    QString m_reason;
    WorkbookLimitHit m_limitHit;
    int m_firstRow = 0;
};
